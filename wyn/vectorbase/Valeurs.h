// Vector values by group code, their lists and printing, the barycentre,
// and the conversions of vectors into calculation records (elements) and
// into entity records for drawing; the reference point of an entity.
//   Codes of a vector: 800 its own handle, 801/802 the previous/next slot
//   of its layer's chain, 810 its type code, 851 the marks word (right
//   byte, then left), 857 the segment codes and 70 the vertex word of lines
//   and arcs (listed only), 10-13 its points in world coordinates, 42 an
//   arc's central angle (radians, signed), 860-862 a three-point face's
//   neighbours, and the attribute codes its layer declares.
//   Reads give the address of a copy: points in one buffer per code 10-13,
//   the handles, the type, the marks and the angle in buffers of their own,
//   each overwritten by the next read of that code. Attribute values are
//   given at their place in the slot, which may be unaligned: callers copy
//   them out. A code the vector's type lacks (10-13, 42, 860-862) reads
//   null even when the layer declares it as an attribute.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

struct _UENT;
struct liste_codee;

void* vect_lit_code(Vecteur* v, int code);
// 12 a point (base units of the vector's project, boxes propagated), 8 the
// angle (the sagitta is kept), 2 the marks word, 4 a face link (the
// value is the handle of a vector, or {0, 0} for none), an attribute's
// length; 0 when the vector has no such code or the value is null.
int vect_ecrit_code(Vecteur* v, int code, const void* valeur);

// fonction(code, value, place in the slot, contexte) for 800, 801, 802,
// 810, 851, then 857 and 70 of lines and arcs, the points (and 42 of an
// arc), the non-null face links with avec_liens, the attributes; with
// avec_liens a last call (-999, null). The calls before the last, 857 and
// 70 not counted.
using vect_rappel = void (*)(int code, const void* valeur, const void* place, void* contexte);
int vect_codes(Vecteur* v, vect_rappel fonction, int avec_liens, void* contexte = nullptr);
// Every value (links left out) appended to the list; the number appended,
// 0 for a null list.
int vect_vers_liste(Vecteur* v, liste_codee* liste);
// Every value, links included, through the element printer.
int vect_dump(Vecteur* v);
// Every vector (all codes) passing the filter printed; the walk's result,
// 0 for anything but a layer or an application.
int vc_dump(void* couche_ou_appli, int filtre);

// The mean of the vector's points (an arc's two ends) in metres without
// origin, and rounded to base units; the number of points, 0 for an
// unknown type.
int vect_barycentre(const Vecteur* v, int32_t base[3], double reel[3]);

// Integration's keeping of degenerate elements (set by the integration
// while it runs with the keeping on): a degenerate element's copy is
// appended to the list (made when null).
struct GardeDegeneres {
    int actif = 0;
    _UENT* liste = nullptr;
    // While an integration runs its records name their vectors by address
    // (804 = -2), taking no handle number for each vector they meet.
    int directe = 0;
};
// The vector a calculation record names (by handle or by address), null
// when it is gone.
Vecteur* vect_de_calcul(const _UENT* r);
// Names the vector in the record (804/805) as vect_vers_entite does.
void vect_nomme(_UENT* r, Vecteur* v);
extern GardeDegeneres garde_degeneres;

// The vector as a calculation record: made when chaine is null, else the
// record in hand, or a new one appended to its chain when that is in use
// (state not 0). The record's element code (pseudo-code 811) is the
// vector's code; it names the vector (804/805). Points in world
// coordinates, or metres without origin; lines, arcs and points computed
// with TOL. The element code, 0 for a failed calculation (or a vector
// kept as degenerate).
int vect_vers_entite(Vecteur* v, _UENT*& chaine, int sans_origine);
// Fills an entity record (kind 1) to draw the vector: linetype, layer,
// points (an arc as centre, radius and angles), attributes, type. The
// values written, + 1 when the type was set; 0 for a record that is not a
// live kind-1 record.
int vect_entget(Vecteur* v, _UENT* entite, const char* calque, const char* ltype);
// One drawing entity made per vector of codes 50-59 passing the filter
// (e_make): flags 2 take the screen drawing's colour, 1 write the new
// entity's name into the vector's 804. The entities made.
int vc_emake(void* couche_ou_appli, int drapeaux, int filtre);
// The same written to a DXF write channel: the drawing output redirected
// there for the time of the call, then put back. The entities written.
int vc_dxf_copie(void* couche_ou_appli, int canal, int filtre);
// One code written into every vector passing the filter; the vectors
// changed.
int vc_modifie_code(void* couche_ou_appli, int code, const void* valeur, int filtre);

// A reference point of an INSERT (its insertion point) or a POLYLINE
// (linetype not beginning with S: the middle of its longest segment in
// plan; with S: a point inside it), in world coordinates. 1, 0 when none.
int ent_point_reference(double point[3], _UENT* entite, Projet* projet);
