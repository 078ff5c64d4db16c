// What the cadastre gives the vector base: the selections by right/left
// marks and the current zone in ZON.
//   Marks: in each of a vector's two bytes (right, left) the bits of value
//   6 say the side is marked, 8 is the selection flag, 128 the flag of the
//   blank-marks selection.
//   Threads: the host's main thread only.
#pragma once

#include <string>

// Vectors of a layer or application whose two sides are blank selected
// (8 and 128 on the right, 128 on the left), the others' right selection
// flag cleared; the number selected.
int vc_sel_dg0(void* couche_ou_appli);
// Vectors with a marked side selected (8 on both sides), the others' flags
// cleared; the number selected.
int vc_sel_dg1(void* couche_ou_appli);
// ZON as it was; when a zone is active, ZON becomes its name followed by
// "$".
std::string zon_courante();
// The layer-name prefix of the active zone (its name and "$"), "" when no
// zone is active (the zones manager's NomCalque).
std::string zone_nom_calque();
