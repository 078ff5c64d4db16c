// The text scans of the portal exchange, standing alone so that they can
// be fuzzed alone (Geofoncier.h uses them).
//   CheminDansTexte: the dossier path held by a reply: with parId, base
//   path + "/" + the text after "<id>" up to "</" when "<id>" lies in the
//   first 100 characters (empty without "</"); the text itself when it starts with
//   the base path; else the text from the base path, found at position 11
//   or later, up to the next '"'; else empty.
//   ErreursReponse: for each "<commentaire>" and then each "<erreur>", the
//   text after it up to "</" (or the end) as "** text\n".
//   ReecritPost: a P... verb without a body whose path holds '?' at
//   position 11 or later: the body becomes the text after '?', the path
//   the text before it + "/". true when rewritten.
//   NomDocument: a document's label as a file name: without folder
//   separators, "..", ':', "*?\"<>|" or control characters, no dot or blank
//   at either end,
//   "MyDoc" when nothing is left, ending in ".pdf".
//   ReponseExisteDeja / ReponseUnicite: the reply scans of the dossier
//   sending ("<erreur" ... "existe déjà" at 11 or later; "unicite_point" at
//   1 or later).
#pragma once

#include <string>

#include "tavikgen/api.h"

TAVIKGEN_API std::string CheminDansTexte(const std::string& texte, bool parId = true);
TAVIKGEN_API std::string ErreursReponse(const char* reponse);
TAVIKGEN_API bool ReecritPost(const std::string& verbe, std::string& chemin, std::string& corps);
TAVIKGEN_API std::string NomDocument(const std::string& libelle);
TAVIKGEN_API bool ReponseExisteDeja(const std::string& reponse);
TAVIKGEN_API bool ReponseUnicite(const std::string& reponse);
