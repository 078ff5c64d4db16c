// Vector slots of a layer: taken new or reused, deleted, and the blocks
// and groups that hold them; the boxes of blocks, groups and layers; the
// compaction of a layer and the listing of its storage.
//   A layer's blocks are buffers of (attributes + 73) x 50 bytes, fifty
//   descriptors to a group (Base.h). Slots are cut from the current block
//   in order; one chain runs through every slot of the layer in the order
//   they were taken, deleted slots included. A vector stays where it is
//   until its block is released (CTR on and its last live vector deleted),
//   the layer is emptied, or compacted.
//   A group that a walk is in is never released by a deletion (walks note
//   the groups they are in, nested walks included).
//   Numbers of handles given to vectors are retired when the vector is
//   deleted or its block released.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/channels/Listes.h"
#include "wyn/vectorbase/Base.h"

// A new slot of code 51 to 55, initialised; null when the layer is null or
// protected, the code is not 51 to 55 or a buffer cannot be had.
Vecteur* vect_alloue(Couche* couche, int code);
// A deleted slot large enough (its size becomes the code's), else a new one.
Vecteur* vect_reutilise(Couche* couche, int code);
// Type code, marker, marks (right 1), and every byte after the head 0.
int vect_init(int code, Vecteur* slot);
// 2, or 1 when the layer is protected (nothing done).
int vect_supprime(Vecteur* v);
// The index of the block opened (a new group when needed), -1 when a buffer
// cannot be had.
int bloc_ouvre(Couche* couche);
// A new empty group at the end of the layer's groups; null when out of
// memory.
GroupeBlocs* groupe_alloue(Couche* couche);
// Releases the vector's block, or its whole group when that holds no live
// vector and no walk is in it (the group record then deleted); 1.
int bloc_libere(Vecteur* v);
// Unlinks the group and frees its buffers; the caller deletes the record.
void groupe_libere(GroupeBlocs* g);
// Deletes a group record released by groupe_libere.
void groupe_supprime(GroupeBlocs* g);
// 2 when the block's box grew, else 1.
int vect_boite_propage(Vecteur* v);
// A vector's box (an arc's widened by its sagitta + 1); false for a
// vector without points.
bool vect_boite(const Vecteur* v, int32_t boite[6]);
int vc_boite_recalcule(void* couche_ou_appli, int complet);
// The vectors kept; -1 when a layer could not be compacted (it is then
// left as it was).
long vc_comprime(void* couche_ou_appli);
// The slots met (live and deleted); 0 at an invalid layer.
long vcanalys(Couche* couche, Application* appli, Projet* projet);

// Boxes of six integers (minima, maxima), such as the packed boxes of
// layers, groups and blocks, read and written by copy: empties one; widens
// a by b (1 when a changed).
void boite6_vide(void* b);
int boite6_union(void* a, const void* b);

// Walks in progress note the groups they are in.
void vb_groupe_entre(GroupeBlocs* g);
void vb_groupe_sort(GroupeBlocs* g);
bool vb_groupe_parcouru(const GroupeBlocs* g);

// Allocation of groups and block buffers: the tests make the n-th from now
// fail (0: none).
void vb_echec_allocation(long n);
// The handle of a vector: every vector handed out goes through here, so
// that its number is retired with it.
void vect_poignee(ent_handle h, const Vecteur* v);
// Frees a block buffer after retiring the numbers of its vectors' handles.
void vb_tampon_libere(BlocVecteurs* b);
// Frees every group of a layer (the layer emptied); the groups freed.
long vb_groupes_liberes(Couche* c);
