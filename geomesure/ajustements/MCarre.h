// The least-squares fits of geometric objects to survey points, each
// writing its French listing on the console (mprintf) and, while the set's
// drawing flag is on, its construction into the set's DXF trace.
//   points: a points table whose records all take part (coordinates and
//   RMS present, RMS components positive: the fit driver prepares them).
//   Every fit restores the points' coordinates exactly, success or not.
//   Answer: 1 converged, 0 failed (no or too few points, singular normal
//   system, divergence, a value that is not finite); a failed fit leaves
//   its object in the reset state its Part gives, never partial values.
//   Threads: one thread.
#pragma once

#include "geomesure/api.h"

class CDialGeometrie;
class CLinesPoints;
class sObjetsGeom;

// Plane a.x + b.y + c.z + d = 0 into set->m_Plan (unit normal, RMS).
GEOMESURE_API int C_MCarrePlan(sObjetsGeom* set, CLinesPoints* points);
// Circle in space into set->m_Cercle (start normal from the plane fit).
GEOMESURE_API int C_MCarreCercle(sObjetsGeom* set, CLinesPoints* points);
// Cylinder into set->m_Cylindre from the start direction (ax, ay, az) of
// its central line; its RMS in m_Emq[2].
GEOMESURE_API int C_MCarreCylindre(sObjetsGeom* set, CLinesPoints* points, double ax,
                                   double ay, double az);
// Ellipse in space into set->m_Ellipse (start frame from the plane fit).
GEOMESURE_API int C_MCarreEllipse(sObjetsGeom* set, CLinesPoints* points);
// Any kind but Helmert (1, 2, 3, 4, 5, 7) through the object's own
// equations: the new object becomes set->m_pObjetCourant (reset to its
// defaults on failure; null for a kind it does not handle, answer 0).
// The fourth argument is not used.
GEOMESURE_API int C_MCarreGenerique(sObjetsGeom* set, int type, CLinesPoints* points,
                                    const void* inutilise = nullptr);
