// The vector base drawn on the screen (into the drawing target) with a
// colouring that shows one property of its vectors, and the adjacency of
// the faces of a mesh; the LISP functions S_DB ... S_VCDRAW.
//   Modes of vc_dessine: 0 each vector in turn (colours 1-15, or 1-255
//   with entier 256), 1 right/left marks (value: use the saved copies), 2
//   the vector's own colour (62, 7 without), 3 each storage block in turn,
//   4 one colour (value) dotted or not (entier), 5 slope classes of
//   three-point faces (value: the colour list ended by -10, each face's
//   62 written), 6 above/below marks of faces (value: the class mask), 7
//   the mark filter (value), 8 the adjacent faces (value: the flags). Any
//   other mode is 0.
//   Slope classes: trunc(s / 100 x n) capped at n - 1, s the face's slope
//   in grads, n the length of the list; a horizontal face the first.
//   The repeating display draws and erases until Escape is held down,
//   without waiting: the ratio it prints tells how the pass compared with
//   the target period.
//   While vc_dessine runs, walks poll Escape; the flag is restored on
//   every exit.
//   Settings read: COL, AID (general variables), CDD (drawing variables).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

struct Projet;

// Vectors drawn (in the repeating display, by its last walk).
int vc_dessine(void* couche_ou_appli, int mode, const void* valeur, int entier, int repete, int filtre);
// Faces for which something was drawn by the flags 4-64.
int vc_faces_adjacentes(void* couche_ou_appli, int drapeaux, int filtre);
// A polyline through base-unit points (const int32_t[3]) of the project,
// ended by a null pointer; closed: a last line back to the first. 1.
int ed_polyligne_base(const Projet* projet, int ferme, ...);
// The target period of the repeating display, tenths of a second.
extern double vc_periode_dessin;

int S_DB();
int S_DB256();
int S_DBC();
int S_DBCLIMP();
int S_DRGV();
int S_VISUDG();
int S_DBP();
int S_VCDRAW();
