// One line of a .LOC file beside a raster image: "column,row,label" as the
// C library's "%lf,%lf,%s" reads it (blanks skipped before each number and
// before the label, the commas right behind the numbers), whatever the
// process locale. The label runs to the first blank or the end of the
// line and is cut at kLocLabelMax characters.
//   No state; any thread.
#pragma once

#include <string>
#include <string_view>

constexpr size_t kLocLabelMax = 99;

struct LocLigne {
    double colonne = 0, ligne = 0;
    std::string etiquette;
};

// The number of fields read (0 to 3, as the format would count them: a
// field that does not read stops the reading and keeps its default).
int loc_ligne_lit(std::string_view texte, LocLigne& sortie);
