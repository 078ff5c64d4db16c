// Sorting the vectors of a layer: one key through a sorted index (CTri)
// with a compare function of the key table, and vc_trie, which regroups
// the vectors cell by cell of a square grid, each cell in the order of a
// second key. Sorted vectors are copied into a twin layer (not linked into
// the project) whose content the layer's record then takes over, so the
// record keeps its address and name. Until then a copied vector stays in
// place, passed over by walks, and three-point faces keep the address of
// their copy; at the exchange the face links are re-pointed to the copies
// and the old blocks freed.
//   A sort that cannot finish (a slot refused, Escape, vectors left over,
//   an exception) leaves the layer as it was: no twin stays, no name keeps
//   byte 219.
//   Threads: the host's main thread only.
#pragma once

#include <vector>

#include <cstdint>

#include "widgal/sort/CTri.h"
#include "wyn/vectorbase/Base.h"

// The key table: X1, Y1, Z1, X_MIL_LIG, ZB, ZB_INV, XMINI, YMINI,
// XMINI_INV, ZMINI_INV, XMINI_Y, XMINI_TOL, then the end row "fin du
// tableau" (null compare function). Compare functions take two vectors and
// give -1, 0 or 1.
extern const TableFminmax CleTriVect[];
// The key tolerance of XMINI_Y and XMINI_TOL, base units (epuration sets
// it to its plan tolerance).
extern int32_t vc_tolerance_cle;

// Every vector of codes 50 to 55 of the layer or application entered into
// the index, forward, every selection; an index whose name begins with
// "~BIS" drops repeats (vect_egal). The number entered, -1 when the index
// could not grow.
int vc_tri_charge(void* couche_ou_appli, CTri* index, const char* nom = nullptr);
// The same vectors in the order the index would walk them (its compare
// function and parameter; equal keys in the order they were met), without
// building the tree.
std::vector<Vecteur*> vc_tri_liste(void* couche_ou_appli, const CTri& index);
// The same vectors in the order they were met, and in `ordre` their places
// in that list in the index's order.
std::vector<Vecteur*> vc_tri_ordre(void* couche_ou_appli, const CTri& index, std::vector<uint32_t>& ordre);
// Same code, points within 1 unit, an arc's angle within 0.0001.
bool vect_egal(const Vecteur* a, const Vecteur* b);
// Writes the index's vectors in order into their layers' twins, then
// exchanges the twins of the project; the number moved. On a failure the
// layers are put back as they were and the result is negative.
int vc_tri_applique(CTri* index, Projet* projet);
// The index's vectors copied in order into their layers' twins (made on
// first need); the number treated, negative (minus the number treated, -1
// for none) when a slot was refused.
int vc_tri_ecrit(CTri* index);
// Every layer of the project being sorted takes over its twin's content;
// 1.
int vc_tri_echange(Projet* projet);
// Every layer of the project being sorted put back as it was before the
// sort (the twin's copies freed); the layers restored.
int vc_tri_abandonne(Projet* projet);
// Sorts a layer by cells (strip of the first key's axis, then cell of the
// second's), each cell by the second key, then the first, then the order
// met; a layer of 10 vectors or fewer by the first key only. The cell
// size in metres of the final pass; 0 for a small layer or a sort that did
// not finish.
double vc_trie(Couche* couche, const char* cle1, const char* cle2, int passes);
