// The user's temporary files: the scratch database of the commune import,
// the text the variable editor hands to the editor, the owners' buffer of
// the cadastral service and the portal's documents.
//   Folder: TEMP, else TMP (a value of more than 2 characters holding none
//   of the characters a caller refuses, read as the suite reads the
//   environment: a host path as Z:\...), else the caller's default
//   ("C:\TEMP" unless given); it ends with '\' and is created.
//   Names: <tete><s><process id><s><n><extension>, s '.' unless given, n a
//   count of the process; a name that exists is passed over.
//   Failure: creeFichier gives an empty path when the file could not be
//   made (errno says why), or after 1000 names that exist.
// Threads: any (the count is atomic).
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/files.h"
#include "tavikgen/api.h"

namespace temporaires {

// The folder, ending with '\'. refuse: characters its path may not hold
// (a path put between quotes or brackets).
TAVIKGEN_API std::string dossierUtilisateur(std::string_view refuse = {}, const char* defaut = "C:\\TEMP");

// A path of dossier (ending with '\') that no file has, for a maker that
// refuses an existing file; nothing is reserved.
TAVIKGEN_API std::string nomLibre(const std::string& dossier, std::string_view tete, std::string_view extension,
                                  char separateur = '.');

// A new file of dossier made exclusively and left open for writing in f
// (flags added to Write, Create and Exclusive: sys::File::Private for a
// file of the user alone); its path, or empty.
TAVIKGEN_API std::string creeFichier(sys::File& f, const std::string& dossier, std::string_view tete,
                                     std::string_view extension, unsigned flags = 0, char separateur = '.');

}  // namespace temporaires
