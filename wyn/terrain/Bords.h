// Tools on face layers: the border and holes of a face layer, the closing
// of small gaps between faces that should touch, the fold lines where the
// surface bends, four-point faces split into three-point faces, and the
// count of vertical faces.
//   Faces: three-point faces (type 54) of a layer or an application;
//   coordinates in base units (1/10000 m) of its project.
//   Work layers of the faces' project: "_REJETS" (the border: line vectors
//   with the handle of their face's drawing entity under 804), "#tempo"
//   (deleted at the end), "#sommets#" (the border vertices of an
//   adjustment, attributes 62 faces using the point, 804, 805 and 210 its
//   position in relative metres; it stays), "_VCFRUPT" (fold lines).
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Base.h"

namespace terrain {

// "_REJETS": every edge of the faces passing the filter (and whose
// linetype, group 6, is ltype when one is given; "*" or "" is none) that
// no other such face shares, within 1 unit in plan and height; null, no
// layer left, when every edge is shared.
Couche* maille_bord(void* faces, const char* ltype, int filtre);

// The border's vertices (those of bord, else of maille_bord) closer than
// the tolerance (m) to another merge at their weighted mean, the faces
// follow them, and the faces left with two equal vertices are deleted
// (their neighbours' back links cleared). Prints "\n%d face(s)
// effacée(s)\n"; the number deleted.
int maille_ajuste(void* faces, Couche* bord, double tolerance);

// "_VCFRUPT" (made on the first line): every edge shared by two faces
// whose upward unit normals differ by a chord at least the minimum and
// below the maximum angle (grads; 0 no limit). Null when no line was made.
Couche* maille_rupture(void* faces, double angle_min, double angle_max);

// Every four-point face (type 55) passing the filter replaced by two
// three-point faces along its shorter 3D diagonal (0-2 on a tie), with its
// attributes; a face linked to a drawing entity (804) has the first face
// made as a new entity and the old one showing the second. The number of
// faces split.
int maille_face43(void* couche, int filtre);

// The faces (type 54) of non-positive plan area, of no 3D extent, or
// whose area over their longest 3D edge is below _ecpt.
int maille_faces_verticales(void* faces);

}  // namespace terrain
