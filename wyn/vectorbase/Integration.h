// Integration of drawing entities into the vector base: each entity routed
// to the layer whose AutoCAD-layer pattern and allowed types accept it,
// broken into vectors (points, lines, arcs, faces), filtered by a zoning
// contour and, with ITG bit value 1, made consistent with its neighbours
// (ends snapped, crossings split, duplicates merged) through calculation
// records written back into the base.
//   A target is a layer or an application; an application's ITG, ECF,
//   TOL, NBC, TC3 and TC4 become the general variables and stay there.
//   Calculation records carry points in metres without origin.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Base.h"

struct _UENT;

// One full entity record (kind 1): the vectors added, negative on a slot
// refused, 0 when nothing was stored or the arguments are wrong.
int vc_integre_entite(_UENT* entite, void* couche_ou_appli);
// The entities given as arguments of the running LISP or BASIC function
// (sets expanded), with the meter "Mise en Base" when progress is on.
int vc_integre_dessin(void* couche_ou_appli);
// The entities of a read channel (1 to 50) up to its end.
int vc_integre_canal(int canal, void* couche_ou_appli);
// The engine of the three: canal -1 the one record, 100 the drawing's
// arguments, else a read channel. The vectors added; 0 on the user's stop
// ("\nBreak...         " printed, the vectors added staying); minus the
// vectors added when a slot was refused.
int mise_en_base(int canal, void* couche_ou_appli, _UENT* entite);

// One entity record (kind 1, or a VERTEX: the segment to the next vertex)
// into a layer; the record may be changed in place. The vectors added
// (neighbour passes included), -1 when a slot could not be taken.
int vc_integre_une(Couche* couche, _UENT* entite, _UENT*& chaine_vecteur, _UENT*& chaine_voisins, void* cible,
                   Couche* zonage);
// A slot filled from a full entity record (points 10-13 with the layer's
// project; 822 and 70 of lines and arcs; an arc's angle from 42), then its
// boxes; the attribute part copied from attributs when not null. Null when
// the record is not kind 1 or the layer is protected.
Vecteur* vect_depuis_entite(Vecteur* slot, _UENT* entite, const void* attributs);
// The same from a calculation record (points in metres without origin).
Vecteur* vect_depuis_calcul(Vecteur* slot, _UENT* calcul, const void* attributs);
// Compares a vector with its neighbours in the target and writes the agreed
// geometry back: the vectors added, less 1 when the vector itself ends
// deleted, 0 when nothing changed.
int vect_integre_voisins(void* cible, Vecteur* v, _UENT*& chaine_vecteur, _UENT*& chaine_voisins);
// A chain of calculation records written back into their vectors by
// state (255 deleted, 3 changed, 4 new); the vectors added.
int calcul_vers_base(_UENT* chaine);
// One calculation record written into its vector (in place when the size
// allows, else a new slot), the marks, attributes and segment codes kept.
Vecteur* vect_reecrit(Couche* couche, _UENT* calcul);
// The type (54 or 55) of a 3DFACE record by its distinct corners within
// TOL; with serre the corners are moved down over a duplicate.
int face_type(_UENT* face, int serre);
// A four-point face split along its shorter diagonal: the new face, the
// old one changed in place; null for another face. With maj_dessin and a
// drawing entity behind the face, the drawing follows.
_UENT* face_coupe(_UENT* face, int maj_dessin);
// 1 when the entity may be stored as a vector of that code with the
// zoning contour.
int zone_filtre(_UENT* entite, int code, Couche* contour);
// Every vector whose box meets the box as a calculation record in world
// coordinates appended to the chain; the walk's count.
int vc_boite_liste(void* couche_ou_appli, Boite* boite, int32_t masque, _UENT*& chaine);

// A contour layer "#CNTR<n>" holding the one entity (tolerance 0.0001,
// integration off, every segment code), its contour sign from the turn of
// the contour with signe, else 1. Null for a record that is not kind 1 or
// without a project.
Couche* vc_contour_cree(_UENT* entite, int signe, Projet* projet);

// Whether an integration runs (tests).
bool vc_integration_en_cours();
