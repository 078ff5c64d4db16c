// The texts the map dialogs exchange with their pages, apart from any page:
// the head of a drawing call (SetTitre), the drawing calls of an office
// object text (DrawObj), the escaping of the drawing buffer, a list of
// web-map coordinates turned into office coordinates, and the reading of
// a page command and of its arguments.
//   Conversions are passed in (a point of 3 doubles converted in place,
//   non-zero when done) so that these helpers stay free of projections.
// Threads: any; no shared state.
#pragma once

#include <string>
#include <string_view>

#include "tavikgen/api.h"

namespace carte {

using Conversion = int (*)(double* point);

// "%s('%s','%s',%d,'black'": the function, the title, the tip (the title
// when empty or null) and the larger of size and 2; in title and tip "'"
// becomes "&#39;", '"' "&quot;" and '\' "&#47;". A null title is empty.
TAVIKGEN_API std::string teteDessin(std::string_view fonction, const char* titre, const char* tip, long taille);

// The colour of an object kind ("SG_TOPO" ...).
TAVIKGEN_API const char* couleurSorte(std::string_view sorte);

// Appends to out one "DrawObj(...)" call per drawable record of the object
// text (records ended by '}'; see the map dialogs). conv turns a point of
// office coordinates into web-map ones (null, or 0 returned: the raw values
// are written). The number of calls appended.
TAVIKGEN_API int dessinObjets(std::string& out, std::string_view objets, const char* suffixe, const char* tip,
                              Conversion conv);

// The drawing buffer made safe for one script: '"' becomes "&quot;", CR and
// '$' blanks, LF removed, a backslash before "'" removed.
TAVIKGEN_API std::string scriptTampon(std::string_view tampon);

// Web-map coordinates to office ones: an optional part up to "((" skipped,
// numbers separated by blanks, commas or semicolons read in pairs, each
// pair converted (conv) and written "%d,%d;" truncated toward zero. The
// number of points; texte replaced by the result.
TAVIKGEN_API int polyVersXY(std::string& texte, Conversion conv);

// A page command "NAME=argument": false without '=' after the first
// character.
TAVIKGEN_API bool litCommande(std::string_view valeur, std::string& commande, std::string& argument);
// sscanf-like readers of the arguments: "%d,%d" and "%lf,%lf" (the count
// of numbers read, the outputs left as given for the missing ones), the
// leading integer of a text (atoi).
TAVIKGEN_API int litDeuxEntiers(std::string_view texte, int& a, int& b);
TAVIKGEN_API int litDeuxReels(std::string_view texte, double& a, double& b);
TAVIKGEN_API int litEntier(std::string_view texte);

// Whether an address is an https page of the portal's own host (the host
// of serveur, case ignored, any port): the only pages where the portal's
// login form may be filled.
TAVIKGEN_API bool pageDuPortail(std::string_view adresse, std::string_view serveur);

// Every occurrence of de replaced by par.
TAVIKGEN_API std::string remplace(std::string texte, std::string_view de, std::string_view par);

// What lies between "<script>" and "</script>" when the text begins with
// the first tag (to its end without the second); the text itself otherwise.
TAVIKGEN_API std::string_view sansBalise(std::string_view script);

}  // namespace carte
