// The split rules of zone texts shared by the LISP and BASIC functions
// that read the zone state of the drawing.
#pragma once

#include <string>

// Mode 1: the title of a "title,operator" text (before its first comma,
// when the comma comes after the first character; else ""). Mode 2: the
// operator (after the first comma; "" without one). Mode 3: the plain
// layer of a zone layer "prefix$layer" (after the first "$" found from the
// second character on with at least one character after it; "" for "$X",
// "A$" or a name without one). Mode 4: the layer of a zone prefix and a
// layer name "Z$NAME": the name alone when it starts with "$" itself
// ("Z$$X" gives "$X"), else the whole text. Mode 5: the zone before the
// first "$" ("" without one). Mode 6: the layer after the first "$" ("" without
// one). Mode 7: the zone prefix of a layer (up to and including its first
// "$"; "" without one). Any other mode: "".
std::string zone_nom_separe(const std::string& nom, int mode);
