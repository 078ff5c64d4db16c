// Earthwork figures of face layers: the volume between the faces (type 54)
// of a layer or application and a horizontal plane, split into the parts
// below and above it with their plan and 3D areas, and the total plan or
// 3D area of the faces.
//   Figures in metres, m² and m³ from the vertices without the project
//   origin (the reference height is a relative height). A face's volume is
//   (mean height - h) x |plan area|.
//   Volume record (ten doubles): h, total volume, total plan area, volume
//   below (negative), plan area below, volume above, plan area above,
//   total 3D area, 3D area below, 3D area above.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Base.h"

namespace terrain {

void volume_init(double r[10], double h);
// Adds the faces passing the selection filter to the record; the total
// volume of the record. Mode 0 splits each face by the plane z = h (a face
// touching the plane from above counts above, from below below); mode 1
// puts a face marked above (bit 16 of its mark bytes) above, else one
// marked below (32) below, else only in the totals.
double maille_volume(double r[10], void* faces, int filtre, int mode);
// Mode 0: twice the signed plan area halved, positive for a clockwise
// triangle; another mode: the 3D area (Heron).
double triangle_surface(const double p[3][3], int mode);
// The sum over the faces passing the filter of |plan area| (mode 0) or of
// the 3D area (another mode); 0 for anything but a layer or application.
double maille_surface(void* faces, int mode, int filtre);

}  // namespace terrain
