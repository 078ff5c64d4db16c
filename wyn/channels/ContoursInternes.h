// What the contour engine's files share: vector fields read by copy, the
// source of a temporary copy, the link-segment stack, the node choice and
// the follower's copies.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

class IndexExtremites;

namespace contours {

// The index of the innermost NoeudsIndexes alive on that layer or
// application, null when none.
const IndexExtremites* index_noeuds(const void* couche);

void points(const Vecteur* v, int32_t p[2][3]);
// An arc's signed central angle; 0 for any other vector.
double angle(const Vecteur* v);
// The 16-bit word after the marks (turn-back word, ring number).
uint16_t mot(const Vecteur* v);
void pose_mot(Vecteur* v, uint16_t n);
// The source vector of a temporary copy (attribute 855), null when none.
Vecteur* source(Vecteur* x);
// The project of a layer or of an application's first layer.
Projet* projet_de(void* couche);
bool vivante(void* couche);
void pile_alloue();
void pile_libere();
int tpc();
int32_t tolerance_noeud();
void supprime_couche(Couche*& c);
int marque_dg_source(Vecteur* x);
// The node choice at etat_contour.noeud by the rule of CDG: the walk's
// count, the choice in etat_contour.choisi and .sens.
int choix_noeud(void* couche);
Vecteur* copie_suivie(Vecteur* s, Couche* cible);
// The current node and its back bearing from a copy's second point.
void noeud_de(const Vecteur* x);
// The next-line filters: false when the candidate is refused.
bool filtre_ligne(Vecteur* v);

}  // namespace contours
