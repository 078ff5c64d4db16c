// Polylines held as entity records (a POLYLINE main record, its VERTEX
// sub-records and a SEQEND): finding the end vertices, the form
// propagation of soft vertices and the elevation rule.
//   Form code of a vertex: the form kind in the low byte, the qualifier in
//   the high byte. A soft vertex has bit 0 of its flags (70) set.
#pragma once

struct _UENT;

// From a POLYLINE or VERTEX record: the first / last VERTEX of the chain,
// null when none.
_UENT* ent_poly_premier_vertex(_UENT* record);
_UENT* ent_poly_dernier_vertex(_UENT* record);
// Soft vertices take form kind 0 with the qualifier of the last hard vertex
// before them (the first vertex counting as hard) when their form code
// differs from it; their number, -1 for a record that is not a POLYLINE.
int ent_poly_formes_propage(_UENT* polyligne);
// Group 10's x and y set to 0; a 3D polyline (70 bit 3) gets elevation 0
// (1, or 1001 when it had another), a 2D one its first vertex's z (0, or
// 1000 when that changed it); -1 for a record that is not a POLYLINE, 0
// unchanged for a POLYLINE without vertex.
int ent_poly_elevation(_UENT* polyligne);
// The signed area of a POLYLINE record's vertices (positive clockwise;
// bulged segments add their circular segments) and its perimeter added to
// *perimetre (first set to 0), coordinates and lengths rounded to the step
// when it is not 0; options 3: 3D lengths. A ring ends at the last vertex,
// or at a vertex of qualifier 'S' followed by a vertex of form 2. 0 for
// another record or no vertex.
double ent_poly_surface(_UENT* polyligne, double* perimetre, double pas, int options);
