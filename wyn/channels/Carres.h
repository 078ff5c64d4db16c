// Zone squares: channel DXF files whose title block (LIMIT$) gives a
// square of a zone, drawn as the block CARRE on the layer "$ZONE" labelled
// with the file's name, and measured against a filter contour: the part of
// each square the contour covers.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

struct liste_codee;
struct Couche;

// The reserved filter argument meaning "no filter contour".
inline Couche* const DZ_SANS_FILTRE = reinterpret_cast<Couche*>(intptr_t(-2));

// The files of the list (string values) in order, until one is missing.
// Flags: 1 each covered piece (its entity handle, 5006), 2 the path
// (5005), 4 the covered percentage (5001), 8 the covered area, the
// square's and the filter's (5001 each). Mode: 0 draw nothing, 1 every
// square listed even without overlap, 2 draw the squares the contour
// covers; without a filter any mode but 0 draws every square. The box
// (when given) cleared, then widened by the corners of every valid square.
// The result list (the caller frees it), or null.
liste_codee* dz_fich(Couche* filtre, liste_codee* fichiers, int drapeaux, int mode, double boite[6]);

// The percentage of the square layer the contour layer covers; the flags
// of dz_fich add its pieces (1) and areas (8) to *liste (made when null).
// 0 when the two layers are not in the same project.
double vc_recouvrement(Couche* filtre, Couche* carre, int drapeaux, liste_codee** liste);
