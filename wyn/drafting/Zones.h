// The split rules of zone texts shared by the LISP and BASIC functions
// that read the zone state of the drawing.
#pragma once

#include <string>

// Mode 1: the title of a "title,operator" text (before its first comma,
// when the comma comes after the first character; else ""). Mode 2: the
// operator (after the first comma; "" without one). Any other mode: "".
std::string zone_nom_separe(const std::string& nom, int mode);
