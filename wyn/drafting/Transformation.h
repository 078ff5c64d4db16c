// Moving, rescaling and reprojecting drawing objects without touching
// heights: the engine ut_transforme_objet (a 3D matrix, or a point mapping
// such as a change of projection, which is not affine) with its rules per
// object kind, and the commands STRANSFORM and SSYSPROJ.
//   With a mapping, each entity has a keep mode (bits: 1 move by the mapped
//   movement of its centre, 2 turn by the mapping's local rotation, 4 scale
//   by its local scale; 0 each stretch point moved by itself), so that
//   symbols, texts, images, polylines and layout viewports keep a usable
//   look under a non-uniform change.
//   Threads: the host's main thread only.
#pragma once

#include "platform/cad/Geometry.h"

namespace cad {
class Entity;
class Object;
}  // namespace cad
class CDialProjections;

// A world point mapped; the context is the caller's.
using fonction_point = cad::Point3 (*)(cad::Point3 point, void* contexte);

// The viewports SSYSPROJ recentres: a centre and a radius (0: no zone,
// every viewport). Set for one SSYSPROJ run only.
struct ZoneRecentrage {
    cad::Point3 centre;
    double rayon = 0;
};
extern ZoneRecentrage zone_recentrage;

// The object (open for write) transformed by f with contexte, or by the
// matrix *static_cast<const cad::Matrix3d*>(contexte) when f is null. The
// status of the last change made (0 success).
int ut_transforme_objet(cad::Object* objet, fonction_point f, void* contexte);
// Scaled by (sx, sy, sz) then moved by (tx, ty, tz); mode is not read.
void ut_transforme_echelle(cad::Entity* e, double sx, double sy, double sz, double tx, double ty, double tz,
                           int mode);
// The point converted by the dialog's projections; unchanged when the
// conversion fails.
cad::Point3 proj_point_convertit(cad::Point3 point, CDialProjections* dialogue);

void STRANSFORM();
void SSYSPROJ();
