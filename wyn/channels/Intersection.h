// Intersection of applications: the network of a result application cut
// into faces (drawn as polylines, or the network as lines), a centroid
// block in each face, and the attributes of the centroid blocks of up to
// four source applications merged into the faces they cover.
//   The point layer "$PCENTRO" (codes 860 polyline, 861 centroid block,
//   862 the first source's block, 45 area) stays in the base; the blocks
//   of the other sources are kept for the run only (the code table has no
//   slot for them). The working layer "$FUSION12" is deleted on every exit.
//   Threads: the host's main thread only (the remembered answers).
#pragma once

// Remembered between runs: the output answer (2 lines, else faces), the
// result application and up to four sources.
extern int inters_sortie;
extern char inters_resultat[33];
extern char inters_sources[4][33];

// Command SVCINTERS.
void SVCINTERS();
