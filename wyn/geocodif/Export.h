// Drawing entities written as survey points: symbols at their insertion
// (named by an attribute), texts at their position (named by their text),
// polyline vertices and entity points (named from the prefix).
//   Prefix: "AC0001" at first; its trailing digits the next free number (a
//   number outgrowing its digits takes one more: AC99, AC100). A prefix
//   without digits names one point; the unnamed points after it are not
//   added and counted in one line.
//   Tolerance: 0.0001 at first; negative, no merging.
//   Threads: the host's main thread only.
#pragma once

#include <string>

class CDialCodif;
class CLinesPoints;

// The menu command: 1 when points were exported, 0 stopped.
int acad_vers_points(CDialCodif* d);
// One point into the table: 1 added or replaced, 0 not. reponse: the
// answer of the replace question (6 yes).
int point_ajoute_tol(CLinesPoints* table, std::string& prefixe, int reponse, const double xyz[3], const char* code,
                     double tolerance, const char* nom);
// The prefix and tolerance kept for the plug-in's life.
std::string& export_prefixe();
double& export_tolerance();
// Both back to their first values (the plug-in's unload).
void export_reinitialise();
