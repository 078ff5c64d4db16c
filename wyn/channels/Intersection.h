// Intersection of applications: the network of a result application cut
// into faces (drawn as polylines, or the network as lines), a centroid
// block in each face, and the attributes of the centroid blocks of up to
// four source applications merged into the faces they cover.
//   The point layer "$PCENTRO" stays in the base, one point a face, its
//   codes: 860 the face polyline (empty with the line output), 861 the
//   centroid block, 862 to 865 the block of sources 1 to 4 that covers the
//   face (empty when none does), 45 the area (m2); the point and the
//   centroid block stand at least 0.5 mm clear of the face's edges, and a
//   face thinner than that is left out. The working layer
//   "$FUSION12" is deleted on every exit. The result name is kept as
//   typed; the source names are upper-cased.
//   Threads: the host's main thread only (the remembered answers).
#pragma once

// Remembered between runs: the output answer (2 lines, else faces), the
// result application and up to four sources.
extern int inters_sortie;
extern char inters_resultat[33];
extern char inters_sources[4][33];

// Command SVCINTERS.
void SVCINTERS();
