// Heights on a face layer: the height of a plan point (optionally inserted
// into the face that holds it), every point of a vector layer given the
// surface's height, a polyline draped on the faces, and the marks of a
// layer cleared.
//   Points asked: metres relative to the face layer's project (x, y; z is
//   not read). Heights: metres; the empty value _RVIDE when no face holds
//   the point. A vertex height of exactly 0 is answered as _ecpt, a
//   computed height of exactly 0 as 0.0001.
//   Tolerance: _ecpt (0.0001 m) in plan; a point within 1.4 _ecpt of an
//   edge lies on it.
//   Faces: type 54 only; a face thinner than 2 _ecpt (twice its area over
//   its longest edge) answers nothing, gets the pass mark for the query
//   and sets maille_faces_verticales_vues.
//   Threads: the host's main thread only.
#pragma once

#include <vector>

#include "wyn/vectorbase/Base.h"

struct _UENT;

namespace terrain {

// Modes: 0 reads; 1 also inserts the point into the faces that hold it
// (one new face for each edge the point is not on; the old face deleted,
// its neighbours' links to it cleared, the new faces without links); 2
// inserts without saving the general variables (the caller saves them
// around a series). The face that answered first in *face when asked.
double maille_z_point(Couche* faces, const double point[3], int mode, Vecteur** face = nullptr);
// The read of mode 0 without saving the general variables.
double maille_z_lit(Couche* faces, const double point[3], Vecteur** face = nullptr);

// Every unmarked vector of types 51 to 55 of the vector layer (or
// application) takes, at each of its points, the face layer's height
// (asked with the mode); a vector linked to a drawing entity (804) that
// is no polyline gets that entity rebuilt. The vectors changed.
int maille_vc_pose(Couche* faces, void* vecteurs, int mode);

// The polyline record's vertices take the faces' heights (a vertex
// outside keeps its own); with insere a vertex is added at each crossing
// of a segment with a face edge. The vertices inserted; -1, nothing
// changed, when a segment has a bulge.
int poly_pose(_UENT* polyligne, Couche* faces, int mode, int insere);

// Every marked vector (types 60 and above) of a layer or application back
// to its base type.
void maille_demarque(void* couche_ou_appli);

// The crossings of the plan segment v-w (metres relative to the face
// layer's project) with the edges of the faces whose boxes meet it, each
// edge with no end within 1.4 _ecpt of v or w, at most two a face, none
// within 1.4 _ecpt of v or w; each with its position along the segment
// (units from v, at least 1), in the order found.
struct Croisement {
    double x, y;
    long position;
};
void segment_croisements(Couche* faces, const double v[3], const double w[3], std::vector<Croisement>& croisements);

}  // namespace terrain
