// The lines of a commune file (the communes import of the commune chooser).
// Threads: any.
#pragma once

#include <string>
#include <string_view>

#include "tavikgen/api.h"

// One line of a commune file, fixed columns from 0: code 0-4, name 5-34
// (trimmed), X 46-52 and Y 53-59 (whole metres), postcode 60-64 (trimmed).
struct LigneCommune {
    std::string insee, nom, codePostal;
    long x = 0, y = 0;
};
// False for a line too short to hold its coordinates or whose coordinates
// are not whole 32-bit numbers (blanks around them allowed); a final '\r' is no
// part of the line.
TAVIKGEN_API bool LitLigneCommune(std::string_view ligne, LigneCommune& out);

