// Selection of vectors (bit value 8 in both mark bytes) by contour, path
// corridor, face marks, face slope and group-code value, whole-layer
// selection, and the other mark operations: saving and restoring the marks,
// deleting unused vectors, sorting out the leftovers of a cumulation.
//   Selection actions: 0 clear, 1 set, 2 invert.
//   Contour methods: 0 crossing, 1 inclusion (barycentre rule on the
//   boundary), 2 barycentre, 3 and 4 box overlap (3D off, on), 5 face
//   marks (the action is the mask).
//   A contour in a project of another origin is copied into the temporary
//   layer "#CNTCop" for the time of one call.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

// The copy-layer argument meaning "set options without a copy layer".
inline Couche* const VC_SANS_COPIE = reinterpret_cast<Couche*>(~std::uintptr_t{1});

// The state a selection walk hands to its test functions.
struct EtatSelection {
    void* contour = nullptr;   // layer or application, null for none
    int action = 1;            // 0 clear, 1 set, 2 invert
    Couche* copie = nullptr;   // null, VC_SANS_COPIE or a layer
    int supprime = 0;
    int drapeaux = 0;
    int resultat = 2;
};

int vc_sel_contour(void* couche_ou_appli, void* contour, int32_t masque, int methode, int action,
                   int seulement_changes, Couche* copie, int supprime, int drapeaux);
int vc_sel_oui(void* couche_ou_appli, void* contour, int32_t masque, int methode, int seulement_changes,
               Couche* copie = nullptr, int supprime = 0, int drapeaux = 0);
int vc_sel_non(void* couche_ou_appli, void* contour, int32_t masque, int methode, int seulement_changes);
int vc_sel_inv(void* couche_ou_appli, void* contour, int32_t masque, int methode);
// Methods 0 and 1 for one vector: the action applied and 2 when taken, 1
// otherwise.
int vect_sel_croise(Vecteur* v, EtatSelection* etat);
int vect_sel_inclus(Vecteur* v, EtatSelection* etat);
// The action (with the set options) applied to a vector taken; 2, or 0
// when a copy failed.
int vect_sel_applique(Vecteur* v, EtatSelection* etat);
// 1 when an edge of the vector crosses a line or arc chord of the contour.
int vect_croise_contour(void* contour, const Vecteur* v);
// Three-point faces by their marks: 1 above, 2 below, 4 neither; the count.
int vc_sel_dessus_dessous(void* couche_ou_appli, int masque);
// The unselected vectors along the path layer's vectors within the width
// (base units), oblique corridors with the flag; side mode bits 1 right, 2
// left. The number selected.
int vc_sel_polyligne(void* couche_ou_appli, void* chemin, int32_t largeur, int oblique, int mode_cotes);
// Three-point faces whose slope (grads) lies in the interval: '[' opens
// inclusive, ']' opens exclusive; ']' closes inclusive, '[' exclusive.
// Selected with a sign >= 0, cleared below 0; the count.
int vc_sel_faces_angle(void* couche_ou_appli, char ouvrant, double angle1, double angle2, char fermant,
                       int signe);
// The vectors whose value for the code equals the value (points within
// TOL, a coordinate >= 1e98 matching anything); the count.
int vc_sel_code(void* couche_ou_appli, int code, const void* valeur);
int vc_sel_tout(void* couche_ou_appli);
int vc_desel_tout(void* couche_ou_appli);
int vc_inv_tout(void* couche_ou_appli);
// The selected vectors copied into the target (null: none), deleted with
// the flag; the walk's result.
int vc_extrait_sel(Couche* cible, void* couche_ou_appli, int supprime);
int vc_dg_sauve(void* couche_ou_appli);
int vc_dg_restaure(void* couche_ou_appli);
int vc_dg_inverse(void* couche_ou_appli);
// Deletes the vectors whose two mark bytes both lack bits 2 and 4.
int vc_efface_dg0(void* couche_ou_appli);
// "_vcumul1X": found once on one side, never on the other; "_vcumul2X":
// found twice or more on a side. Both deleted first, made on first need;
// the layers (or null) in the out arguments. The vectors copied.
int vc_dg_faux(void* couche, Couche** couche1, Couche** couche2);
// Walk functions of the selections of unused (dg0) and used (dg1) vectors.
int vect_sel_dg0(Vecteur* v);
int vect_sel_dg1(Vecteur* v);
