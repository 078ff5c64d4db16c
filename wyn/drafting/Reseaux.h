// Network drafting: STAMPON annotates a manhole (name, level blocks,
// pipe diameters, recolouring around it); SDECALEDZ duplicates a polyline
// at an offset, with a vertical offset, a linetype and the layer the style
// tables give that linetype. The level block helper and the plane-name
// look-up of the style tables are shared with the section command.
//   Threads: the host's main thread only.
#pragma once

#include <string>

namespace cad {
class ObjectId;
}
struct wau_jeu;

// Inserts the level block "1COTEASS" on the level-block layer (the zone
// prefix and "HYDRAUZ4", made when missing) at the point, rotation in
// radians, scale 1, colour; its attribute ALTI gets the text, the position
// (right-aligned on it with the flag) and the linetype BYLAYER. 1, or 0
// when the block has no ALTI attribute (the reference is then deleted).
int tampon_cote_place(const char* texte, const double point[3], const double position[3], double rotation,
                      int droite, int couleur);

// The name of the plane of a style-table element (type 2 symbol, 6 line,
// 7 style) into nom; jeu null: the current set. False when the element or
// its plane index is missing; true otherwise (nom unchanged when the
// plane element itself is missing).
bool wau_plan_nom(std::string& nom, const char* element, int type, const wau_jeu* jeu = nullptr);

void STAMPON();
void SDECALEDZ();
