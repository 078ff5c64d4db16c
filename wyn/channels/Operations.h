// Operations on entity records: moving, rounding and reversing records,
// a polyline's width and vertex clean-up, chain owners, and the
// conversion of a record into a calculation record for the line and arc
// elements.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <vector>

struct _UENT;

// The displacement added to the points of every record of the chain from
// the record on; the number of points moved, -1 for a record that is not
// live. A POLYLINE's elevation follows its first vertex.
int e_deplace(_UENT* record, double dx, double dy, double dz);
// Rounded in every record of the chain: points (coordinate decimals above
// 0), reals 38-43 and 48 (real decimals above 0), angles 50-51 (angle
// decimals 1 or more); empty values are left. The number of records.
int e_arrondi(_UENT* record, int decimales_pt, int decimales_reel, int decimales_angle);
// The direction reversed: 2 LINE or ARC, 1 POINT, CIRCLE, INSERT and
// ELLIPSE, the polyline reversal's result for POLYLINE and VERTEX, 4, 3 or
// 0 for a 3DFACE (points kept), -2 another type, 0 not a main record.
int e_invsens(_UENT* record);
// Plan distance of two vertices; the bearing a -> b when asked.
double e_vertex_dist(const _UENT* a, const _UENT* b, double* gisement);
// Widths of every vertex to 0, forms and qualifiers too unless garde_formes
// is 1: the number cleared when a non-vertex is met, 1 at the end of the
// chain, 0 for a record that is not a POLYLINE.
int e_poly_larg0(_UENT* polyligne, int garde_formes);
// The width of a POLYLINE record: its 42, else (a linetype starting with
// 'P' when type_p) its first vertex's width, else the width coded by its
// first segment (no longer than |maxi|, length over width at most
// max(ratio, 1.001)); with stocke, mode 0 stores it as 42 and frees the
// first vertex, mode 1 frees the first vertex. 0 when none.
double e_rlarg(_UENT* polyligne, int type_p, int mode, double maxi, double ratio, int stocke);
// Every live record behind the main record up to its SEQEND owned by the
// main record, which names the last of them; their number.
int e_chaine_proprio(_UENT* principal);
// Splits a POLYLINE at its marked vertices into pieces, the polyline
// first in the array (source kind 0, completed): a vertex of mark 2 or 3
// (form + 256 x qualifier) ends its piece and the following vertices go
// to a new numbered copy of the polyline (source kind the mark, source
// reference the vertex and -1; the segment between is dropped; the
// vertex's form becomes 0); a vertex of mark 6 opens a loop up to the
// next vertex within 0.0004 of it: the vertices between go to a new copy
// (source kind 6) closed by the returning vertex as its SEQEND, whose
// fields the looping vertex takes. Loops are split in their turn. The
// number of pieces; 1 with the record alone for anything else.
int e_poly_decoupe(_UENT* polyligne, std::vector<_UENT*>& tableau);
// Puts the pieces of e_poly_decoupe back into their polylines (inner
// pieces first) and drops their entries: a cut vertex takes its mark back
// with qualifier 1, a loop is closed on its first vertex (the looping
// vertex and the loop's last vertex of form 6) and followed by a copy of
// its looping vertex, another piece starting
// within TOL of its vertex replaces that vertex. 0; the size of the array
// when below 2; 0 without effect when the first entry is not a POLYLINE.
int e_poly_recolle(std::vector<_UENT*>& tableau);
// Records of the array whose source reference names the old record name
// the new one.
void e_tab_remplace(_UENT* nouveau, const _UENT* ancien, std::vector<_UENT*>& tableau);
// The source record as a calculation record (made or reused in cible,
// kind 4, state 1, source reference the source's handle), then completed
// (elem_calcule with the tolerance): the element's state, -2 refused.
int e_vers_calcul(_UENT*& cible, _UENT* source, double tolerance);

// Whether b lies off the line a-c: 1 when b's plan distance from it
// reaches the tolerance, or a's from the line b-c or c's from a-b reaches
// twice the tolerance; with dimension 3 and every z non-zero, the same in
// the vertical plane through them (b' off from half the tolerance on, a'
// and c' from the tolerance on). 0 when b lies within the tube.
int pt_hors_tube(double tolerance, const double a[3], const double b[3], const double c[3], int dimension);
// Thins out a POLYLINE's vertices: a last vertex closer than dmin to its
// previous one takes that one's place; then, over the inner vertices (the
// soft ones first, then all), a vertex closer than dmin to its previous
// one is freed, one whose two segments together exceed smax (not 0) is
// kept, and one lying within the tube of width tube around its
// neighbours' line is freed unless that puts a neighbour out of its own
// tube. A vertex on another linetype than its previous one stays with
// meme_ltype. Distances in 3D with en_3d. The vertices left, -1 when
// fewer than 2, 0 for a record that is not a POLYLINE.
int e_tube(_UENT* polyligne, double dmin, double smax, double tube, int en_3d, int meme_ltype);

// A value placed into a template text: without a template "S = %.0f";
// with one, its digits ("+-0123456789") take the value's digits from the
// right (blanks keep their places), the decimals after a '.' giving the
// rounding (4 printed at most), and the text around kept.
std::string texte_nombre_formate(double valeur, const char* modele);

// The callback of the point walks: (code, value, result type: 5001 a
// double, 5002 three doubles, 5008 an orientation angle, context); the
// value may be changed in place.
using rappel_valeur = int (*)(int code, void* valeur, int type, void* contexte);
// Every coordinate-like value of one record through the callback: kind 1
// points 10-13 when set, 50 (an empty one of a TEXT, INSERT, ATTRIB,
// ATTDEF or MTEXT first set to 0), 40, and 41-43 of INSERT and SHAPE;
// kind 2 its point; kind 4 its points when set and 50 when not 0. The
// number of calls.
int e_pour_points(_UENT* record, rappel_valeur rappel, int mode, void* contexte);
// e_pour_points over the chain from the record (to a null next or a spare):
// the sum. Mode 1 with a frame (repere_plan) as context sets the frame's
// flags per record: a CIRCLE under a scaling frame (bit 0) adds bit 2;
// with bit 4 an INSERT adds bits 0 and 1 when bit 1 is set, or bit 3 is
// set and it is rotated, else drops bits 0-2, and its attributes keep
// their offsets from its point (scaled with bit 0, inverted with 256).
int e_repere_tran(_UENT* record, rappel_valeur rappel, int mode, void* contexte);
// The record's text and frame released, both pointers cleared.
void e_texte_libere(_UENT* principal);
// Frees the vertex (null: the last one); with continuer, goes on with the
// neighbouring soft vertex (70 bit 0; the previous first) while there is
// one. The last neighbour seen (previous, else next), or null.
_UENT* e_vertex_purge(_UENT* polyligne, _UENT* vertex, int continuer);
