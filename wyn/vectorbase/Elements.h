// Line and arc elements: one line, arc, circle or point held in a
// calculation entity record (kind 4), completed from the data that define
// it, and the projection, nearest-point classification and intersection
// that work on such elements.
//   Groups of an element: 10 start, 11 end, 12 centre, 13 middle point,
//   40 radius, 41 chord, 42 signed sweep (markers below), 43 developed
//   length, 44 sagitta, 50 start angle, 51 chord bearing; tag 812 the
//   shape ('3' point, '4' line, '5' arc, '8' circle), tag 813 the state.
//   Sweep markers, compared exactly: -2pi point, 2pi full circle, 5pi/2
//   vertical line, -5pi/2 degenerate line (state -1).
//   States: 0 empty or degenerate fragment, 1 to compute, 2 computed, 3
//   computed and changed, 4 fresh split fragment, -1 degenerate mark. Only
//   states 2 and above count as computed.
//   A query record is a calculation record naming a first and optionally a
//   second element (references, not owned); its group 10 is the point
//   asked about, the answers go to its groups 11 and 40-51 and its state.
//   Angles are radians counter-clockwise; offsets are positive on the left
//   of the element's direction. A height of exactly 0 is no height.
//   Tolerances: max(|tolerance|, _ecpt).
//   Threads: the host's main thread; no state of their own.
#pragma once

struct _UENT;

// The element's state after the computation, or -2 (record missing or not
// a calculation record, state below 1, mode outside -1..7: unchanged).
// Modes: 0 from 10-11, 1 from 10, 41, 51, 2 arc from 10, 11, 42, 3 arc
// from 12, 40, 50, 42, 4 circle from 12, 40, 5 point from 10, 6 vertical
// line from 10-11, 7 arc from 10, 11, 12 and the sign of 42, -1 degenerate.
int elem_calcule(_UENT* element, int mode, double tolerance);
int elem_calcule_m0(_UENT* element, double tolerance);
int elem_calcule_m1(_UENT* element, double tolerance);
int elem_calcule_m2(_UENT* element, double tolerance);
int elem_calcule_m3(_UENT* element, double tolerance);
int elem_calcule_m4(_UENT* element, double tolerance);
int elem_calcule_m5(_UENT* element, double tolerance);

// The references of a query record.
void elem_references(_UENT* requete, _UENT* premier, _UENT* second);
_UENT* elem_premier(const _UENT* requete);
_UENT* elem_second(const _UENT* requete);

// The query's point projected onto its first element: 11 foot, 40
// abscissa, 41 offset, 42 and 43 their copies. 1, or -1 without a
// computed first element.
int elem_projete_point(_UENT* requete);
// The position code of the query's point on its first element (also in
// the query's state): 99 point, 50 circle, 90/80 start of a line/arc,
// 95/85 end, 70/60 inside, 10 before the start, 20 beyond the end, 0 off a
// point or circle, negated when farther than the tolerance. -1 as above.
int elem_point_proche(_UENT* requete, double tolerance);
// Whether the point of the first element at a developed distance slightly
// inside its start (state 0) or end (state 1) lies nearer the second
// element than that end: 1 (11 and 40 moved there), 2 the other end is
// nearer, 0 the end stands, -1 not applicable.
int prox_arbitre_bout(_UENT* requete, double tolerance);
// The crossings of the first and second elements: -1, or the number (0 to
// 2) lying on both, the valid first; 10, 11 points with heights on the
// first, 40, 42 abscissae on the first, 41, 43 on the second, 50, 51
// heights on the second. The state becomes 100 plus the number.
int elem_intersection(_UENT* requete, double tolerance);

// --- Element chains: calculation records linked by their next links, the
// first record's owner naming the last. Only computed elements take part;
// a record of another kind ends a walk. Splits append the new fragment at
// the end of the element's chain.

// Moves the start (query shape byte 0) or end (otherwise) of the query's
// second element onto its foot point (11), then recomputes it. The
// element's state, or -2 (query state below 1, element missing, not
// computed or a full circle).
int elem_cale_sur_pied(_UENT* requete, double tolerance);
// For a query state 80-99: moves the end (85, 95) or start (others) of
// the query's first element onto the query's point (10). As above; -2
// also for another state.
int elem_cale_extremite(_UENT* requete, double tolerance);
// Splits the first, then the second element at the query's point (10)
// when it differs from both ends: the element keeps the part after the
// point, a copy appended to its chain the part before (state 4). 1, or -2
// when neither element is a computed line or arc.
int elem_coupe_point(_UENT* requete, double tolerance);
// A computed line or arc split at its middle, the first half appended to
// its chain. 1, or -2.
int elem_coupe_milieu(_UENT* element, double tolerance);
// The first record of the chain carrying the degenerate mark, or null.
_UENT* chaine_premier_degenere(_UENT* chaine);
// Joins the degenerate elements of a list end to end: 1 when at least one
// became a proper line, else -1 (also for a missing list or no degenerate
// element).
int chaine_raccorde(_UENT* liste, double tolerance);
// Makes two chains agree: ends snapped onto the other chain, elements
// split at the other's vertices and at crossings, arcs of the same curve
// given the same sweep. 1, or -1 when a chain is missing.
int chaine_compare(_UENT* a, _UENT* b, double tolerance);
