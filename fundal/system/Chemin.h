// Paths taken apart and put together again (library-internal): the C run
// time's _splitpath and _makepath on Windows paths.
#pragma once

#include <string>

namespace fundal {

struct Chemin {
    std::string lecteur;    // "C:" or empty
    std::string dossier;    // "\A\B\" (leading and trailing separators kept)
    std::string nom;        // "PLAN"
    std::string extension;  // ".DWG" (with its dot) or empty

    // Splits as _splitpath: the drive is a letter and ':'; the folder runs
    // to the last '\' or '/'; the extension from the last '.' after it.
    // Each part is cut to 255 characters.
    static Chemin decoupe(const std::string& path);
    // drive + folder (a '\' added when it lacks one) + name + extension
    // (a '.' added in front when it lacks one), as _makepath.
    std::string assemble() const;
};

// '/' turned into '\'.
std::string barresWindows(std::string path);

// path with '/' read as '\', made absolute (the platform's full path name,
// relative to the current folder); a trailing separator is kept. A path
// that cannot be made absolute is returned as it came.
std::string absolu(const std::string& path);

// Whether texte begins with debut, without regard to case.
bool commencePar(const std::string& texte, const std::string& debut);

// A name for a temporary file beside path: ".~" + its name + "." + the
// process id + ".tmp" (a name beginning with '.', which folder walks skip).
std::string temporaireACote(const std::string& path);

}  // namespace fundal
