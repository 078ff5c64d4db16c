// Helpers of the project layer shared by its sources (not installed).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "widgal/chantier/Cchantier.h"

namespace widgal {

// Upper case without accents (STR::Majuscules).
std::string majuscules(std::string texte);
// Equal without regard to case (STR::Majuscules on both).
bool egalSansCasse(const std::string& a, const std::string& b);
// Drive and folder of a path, made absolute, ending with '\'.
std::string dossierDe(const std::string& chemin);
// The rest of a stream from its start, the position put back at the start.
std::string lisTout(std::FILE* f);

}  // namespace widgal

struct ChantierInterne {
    // A rewrite of the project file: locates it, takes its write lock,
    // opens it again under the lock, and hands the stream and the file's bytes to
    // edit, which fills the new bytes; when edit returns true the file is
    // replaced atomically. The stream is closed at the end. Returns -1 when
    // the file cannot be opened or locked, 0 when edit declined, 1 written,
    // -2 when the write failed (the old file is whole).
    static int reecrit(Cchantier& c,
                       const std::function<bool(const std::string& octets, std::string& nouveau)>& edit);
};
