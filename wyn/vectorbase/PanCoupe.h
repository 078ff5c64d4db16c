// Cut corners on the vector base: at the corner vertex of two line
// vectors nearest a point, a straight cut at a distance along both lines or
// a rounded corner of a radius, drawn as a new tavik_poly with the
// properties of the entities linked to the lines; optionally merged into
// the polyline holding both lines, or the neighbouring polylines' ends
// moved onto it.
//   Threads: the host's main thread only (the kept option letters).
#pragma once

#include "platform/cad/Object.h"

// The option letters kept between calls ("DB" at load): C rounded corner
// (the number a radius), N joined into the neighbouring polylines.
extern char pan_coupe_options[32];

// The corner about point (x, y; z ignored) among the line vectors of a
// layer or application: 1 drawn or merged (id: the corner appended, null
// when merged), 0 no corner. Layer and linetype of the corner: null or
// empty for none.
int pan_coupe(void* couche_ou_appli, double nombre, const double point[3], const char* options,
              const char* calque, const char* ltype, cad::ObjectId* id);

// LISP S_PANCOUPE ([options] lay real point [layer] [linetype]): nothing.
int S_PANCOUPE();
