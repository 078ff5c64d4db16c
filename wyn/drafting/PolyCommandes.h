// Commands on the plug-in's polylines and on picked points:
//   SDECALEARC offsets contours with arcs at their vertices, left-turning
//   vertices beside a short side removed first when asked;
//   SRACARC joins two polyline segments by an arc of a given radius (the
//   tangent circle nearest to the two picks);
//   SZPOLYPROX gives vertices the height of the nearest point, insert or
//   circle within a distance;
//   SGETCOORD draws numbered crosses at picked points, keeps their
//   coordinates in a work file of the user's own temporary folder (made
//   0700, opened without following links) and exports it;
//   SPTOFL hands polylines to the host's feature-line command, when the
//   host has it.
//   Threads: the host's main thread only.
#pragma once

#include <string>

// Values kept between calls.
extern double sdecalearc_distance;
extern int sdecalearc_elimine;
extern double sracarc_rayon;
extern double szpolyprox_distance;

// The work file of SGETCOORD (Windows path) in the user's own temporary
// folder, the folder made (mode 0700) when missing; "" when it cannot be
// made or is not the user's own folder.
std::string sgetcoord_fichier();

void SDECALEARC();
void SRACARC();
void SZPOLYPROX();
void SGETCOORD();
void SPTOFL();
