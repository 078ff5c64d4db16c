// Offsets of entity records: a parallel copy of a line, point, insertion,
// circle or arc, four-point face or polyline of lines and arcs at a
// distance, the joins of a polyline rebuilt and its loops cut away.
//   Distances are positive to the right of the direction of travel (the
//   elements of Elements.h count theirs positive to the left).
//   Mode word: its sign says that the distance comes from the given point;
//   its absolute value holds the mode number in the low byte and the
//   rounded-corner flag 0x100. Mode numbers: 0, 1 plain; 2, 3, 5, 6 the
//   polyline cut at its break marks first (3 with a point: only the part
//   holding the vertex nearest the point); 4 slope offset (the distance is
//   a target height, the factor a slope); 104 slope offset to the other
//   side.
//   Tolerance: the general variable TOL (at least _ecpt).
//   Threads: the host's main thread (the general variables).
#pragma once

struct _UENT;

// The offset of source (LINE, POINT, INSERT, CIRCLE, ARC, 3DFACE,
// POLYLINE, or a VERTEX for its polyline) into a new record stored in
// *resultat (a record held there before is reused or freed). point is
// null or its x 0 when none is given. The offset of a polyline segment is
// d + facteur x w, w its first vertex's width, else the polyline's 42.
// regard is the look-ahead of the loop removal (0 keeps the loops).
// Answers 0 on failure (no result pointer, not an entity record, another
// type, a polyline without segment: *resultat then null or a partial
// record for the caller to free), 2 LINE, 1 POINT or INSERT, 2 CIRCLE or
// ARC (-2 when the radius came out negative, stored positive), 3 x the
// corners written for a 3DFACE, the vertex count of a polyline.
int poly_decale(_UENT** resultat, _UENT* source, const double* point, double d, double facteur, int mode,
                int regard);

// The offset element of the segment from vertex to suivant built in the
// calculation record element (shape, ends, sweep, computed with TOL): the
// offset applied at its start. mode is the mode number (4 and 104 slope);
// largeur_defaut stands for a vertex width of 0. 0 without effect for
// records of the wrong kinds.
double seg_decale(_UENT* element, const _UENT* vertex, const _UENT* suivant, double d, double facteur, int mode,
                  double largeur_defaut);
