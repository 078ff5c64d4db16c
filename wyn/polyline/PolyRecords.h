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

// --- Nearest points (plan, offsets positive on the right of travel).
// The projection of p on the line a-b: out values abscissa from a, offset
// and the plan length of a-b (each 1e10 until set); the foot at that
// abscissa with z interpolated from a to b (into p itself when pied is
// null). 1 when the abscissa lies within -0.0005 .. length + 0.0005.
int pt_proj_segment(double* pied, double* valeurs, const double a[3], const double b[3], double p[3]);
// The nearest point of the segment or arc a-b (bulge) to p: the foot (on
// the carrier when p lies beyond an end), out values abscissa from a,
// offset and length (along the slope with mode bit 0). 1 inside, -1 at
// the start, -2 at the end, 0 beyond an end (CArc3d::ptprox).
int pt_proche_arc(double pied[3], double valeurs[3], const double a[3], const double b[3], double bulge,
                  const double p[3], int mode);
// The VERTEX starting the segment of a POLYLINE (from its first vertex)
// or of the chain from a VERTEX nearest to p, within |tolerance| (0:
// _ecpt) beside or past its ends: the foot, the abscissa on that segment,
// the offset and the abscissa from the start (each optional). On the
// common vertex of two segments the second one answers. A LINE or ARC
// record answers itself when p lies within the tolerance of it. Null when
// nothing lies within the tolerance or for another record.
_UENT* ent_pt_proche(_UENT* record, const double p[3], double tolerance, double* pied, double* abscisse,
                     double* decalage, double* depuis_debut, int mode);
