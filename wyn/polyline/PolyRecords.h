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

#include <cstdint>
#include <vector>

struct liste_codee;
class CPolyArc3D;

// --- Structure, closure, forms and cleaning. Records of the wrong type get
// the small codes said; nothing prints, nothing raises. A caller keeps no
// vertex pointer across a call that may free vertices.

// The SEQEND of the chain of a POLYLINE or VERTEX record, or null.
_UENT* ent_poly_fin(_UENT* record);
// Consecutive VERTEX records from a start: |sens| 2 first goes back to the
// POLYLINE; a POLYLINE starts at its first (sens >= 1) or last vertex;
// forward for sens >= 1. 0 for another record.
int ent_poly_compte_vertex(_UENT* record, int sens);
// From the record (a POLYLINE: its first vertex), the first VERTEX whose
// kind is in formes or qualifier in qualifs (egal != 0), or matching
// neither (egal 0). Lists end with the byte 16; null matches nothing.
_UENT* ent_poly_vertex_formes(_UENT* record, const uint8_t* formes, const uint8_t* qualifs, int egal);
_UENT* ent_poly_vertex_forme(_UENT* record, const uint8_t* formes, int egal);
// 3D (70 bit 3, vertices bit 5) or 2D, then the elevation rule: 1, 0.
int ent_poly_2d3d(_UENT* polyligne);
int ent_poly_3d2d(_UENT* polyligne);
// Heights interpolated between the bounds through the polyline object;
// -2 for another record.
int ent_poly_interpole_z(_UENT* polyligne, double z_bas, double z_haut);

// 1 closed (flag, or last vertex exactly on the first), 0, -1 wrong type.
int ent_poly_fermee(_UENT* record);
// Ends the polyline where it starts (dropping a first or last vertex
// within 0.0002 of the other end, else appending a copy of the first):
// 1; 0 already closed; -1 wrong type or fewer than three vertices.
int ent_poly_cloture(_UENT* polyligne);
// A last vertex exactly on the first freed: 1; 0; -1.
int ent_poly_retire_doublon_fin(_UENT* polyligne);
// Spikes and near-repeats at the closure removed (tolerance <= 0: 0.001;
// en_3d: points both with heights count at least 1 apart). The number
// of vertices freed.
int ent_poly_nettoie_fermeture(_UENT* record, int en_3d, double tolerance);
// Reversed (a closed one keeps its closure): the vertex count.
int ent_poly_inverse(_UENT* polyligne);
// Appends itself backwards: the vertices appended; -1 wrong type; 0
// with fewer than two vertices.
int ent_poly_double(_UENT* polyligne);
// Rotates a polyline whose ends meet (within _ecpt) by n vertices
// (n 0 from a VERTEX: that vertex becomes the first): 1, else 0.
int ent_poly_permute(_UENT* record, int n, int sens);

// Widths (40) to w rounded to 0.01, TalusInt and Fictif vertices kept
// unless w is 0: the count changed, else minus the forms propagated.
int ent_poly_epaisseur(_UENT* polyligne, double largeur);
int ent_poly_durs(_UENT* polyligne, int bouts_seuls);
// Soft vertices dropped: their number; -1, -10 wrong type.
int ent_poly_retrouve(_UENT* polyligne);
// Option bit 0: bulges to 0 along the chain (a lone soft vertex is
// freed): the bulges cleared.
int ent_poly_droit(_UENT* record, int options);

// Repeated points and spikes removed: the spike vertices freed.
int ent_poly_epure(_UENT* record);
// Segments shorter than longueur merged (options bit 0 3D lengths, bit 1
// lower z, bit 2 higher z): their number, negative when fewer than two
// vertices remain; 0 wrong type.
int ent_poly_segments_courts(_UENT* polyligne, double longueur, int options);
// Aligned vertices removed: their number; -1 wrong type.
int ent_poly_tend(_UENT* polyligne, double tolerance, int hauteur, int memes_attributs);
// 1 when every vertex strictly between a and b may give way to a-b.
int ent_poly_alignes(_UENT* a, _UENT* b, double tolerance, int hauteur, int memes_attributs);

// --- Measures, nearest points, cutting and conversion.

// The length (plan, or 3D with en_3d; purge frees the end vertex of a
// zero-length segment); the area into *surface when asked. 0 wrong type.
double ent_poly_longueur(_UENT* polyligne, int en_3d, int purge, double* surface);
// Where the line through p in the direction (radians) meets the segment
// or arc a-b: the number of crossings (<= 0 none); values as
// pt_proche_arc, the length always written.
int pt_proche_direction(double pied[3], double valeurs[3], const double a[3], const double b[3], double bulge,
                        const double p[3], double direction, int mode);
// ent_pt_proche along a direction: the first segment met in chain order.
_UENT* ent_pt_proche_g(_UENT* record, const double p[3], double tolerance, double direction, double* pied,
                       double* abscisse, double* decalage, double* depuis_debut, int mode);
// The point at a plan distance along a polyline record, opened as the
// plug-in's polyline (ptAtdist within the tolerance), and the tangent
// bearing there (at a segment's end, that segment's end bearing): 1, or 0
// when the record opens to no polyline.
int ent_point_a_distance(_UENT* polyligne, double distance, double tolerance, double point[3], double* gisement);
// The cut at a distance (point null; negative: from the end) or at the
// point within |d|: the second part (a new POLYLINE), the cut vertex in
// insert-only mode (mode >= 10), or null. Lines, arcs, circles and
// ellipses are converted first (and lines and arcs back after).
_UENT* ent_coupe(_UENT* record, double d, const double* point, int mode);
// Pieces of the record cut by the boundaries (a list of records or one
// record; *seuils a boundary list kept by the caller, built when null):
// a list of 5006 names, null when not cut. A piece's end on a boundary
// holds its 1-based number in its name field (804).
liste_codee* ent_ajuste(const void* limites, liste_codee** seuils, _UENT* record);
liste_codee* ent_seuils_construit(_UENT* limite, liste_codee* seuils);
// Box (x, y, z min then max) of the segment from a: 1, -1.
int segment_boite(double boite[6], const _UENT* a);
// 1 cut (pieces appended), 0 uncut.
int poly_clippe(_UENT* polyligne, liste_codee* seuils, liste_codee** pieces, int profondeur);
int ent_seuils_libere(liste_codee* seuils);
// 1 POLYLINE, 2 LINE/CIRCLE/ARC/ELLIPSE rebuilt in place, 0 other.
int ent_en_polyligne(_UENT* record);
// A two-vertex POLYLINE replaced in place by a LINE or ARC: 1, else 0.
int ent_poly_en_ligne(_UENT* polyligne);
_UENT* ent_divise_arcs(_UENT* record, double fleche);

// --- Courtyards, hole links and smoothing. Ring arrays hold POLYLINE
// records owned by the array's owner.

int ent_ebati(_UENT* polyligne, int mode, liste_codee** pieces);
int ent_anneaux_oriente(_UENT* record, int mode);
int ent_anneaux_liste(_UENT* polyligne, std::vector<_UENT*>& anneaux);
int ent_anneaux_relie(_UENT* polyligne, std::vector<_UENT*>& anneaux, int mode);
int ent_boucles_extrait(_UENT* anneau, std::vector<_UENT*>& anneaux, int en_3d);
_UENT* ent_vertex_extrait(_UENT* a, _UENT* b, int options);
int ent_vertex_insere_poly(_UENT* apres, _UENT* polyligne);
// "X" 1, "T" 2, "E" 4, "S" 8, "3" 16, "L" 32.
int trou_options(const char* texte);
int ent_link_trou(_UENT* polyligne, std::vector<_UENT*>& anneaux, int options);
// Smoothing of an open polyline object: the vertices treated; -1 null.
int poly_lissage(CPolyArc3D* poly, int mode, double angle);
