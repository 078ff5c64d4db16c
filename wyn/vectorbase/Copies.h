// Copies of vectors within and between layers and projects, and of their
// attribute values.
//   Attribute values are written by their code's result type: a text is
//   cut to its length - 1 characters and always terminated, a binary chunk
//   takes the smaller of its length and its first 16-bit word + 2 bytes,
//   any other value exactly its length.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Base.h"

// Where the attribute of that code lies in the vector, and its length;
// null when the vector's layer does not declare it.
void* vect_attribut(Vecteur* v, int code, int* longueur = nullptr);
// Writes an attribute value (the rules above); its length, 0 when the
// layer does not declare the code or the value is null.
int vect_attribut_ecrit(Vecteur* v, int code, const void* valeur);
void vect_copie_attributs(Vecteur* source, Vecteur* cible);
// cible is a vector or a layer (then vect_copie_vc with flags 1). flags: 1
// boxes propagated when the copy lies in another block; 2 points carried
// between the projects when their origins differ. The copy, or null.
Vecteur* vect_copie(Vecteur* source, void* cible, int flags);
// A new slot of the vector's type in the layer receives the copy; null when
// the layer is not a live unprotected layer or a slot cannot be had.
Vecteur* vect_copie_vc(Vecteur* v, Couche* couche, int flags);
// Every vector of the source (the five base types of a layer, an
// application's own mask) copied into the layer, deleted once copied with
// the flag. The number copied; a failed copy stops the walk (negative).
int vc_copie(Couche* cible, void* source, int supprime, int filtre);
// A new layer of the source's name in the target project with the source's
// definition (AutoCAD layers, attribute table, allowed and present types,
// block size, serial, contour sign, negative-arc mode), empty box, then
// every vector copied as vc_copie does. Null when the target project is
// null or the source's own, or the source is not a live layer.
Couche* vc_prj_copie(Projet* cible, Couche* source, int filtre);
// A line or an arc reversed: points 1 and 2 and the two mark bytes
// swapped, an arc's angle negated; 2. Other vectors unchanged: 1.
int vect_inverse(Vecteur* v);
// Every line and arc of the layer, from the last to the first, copied
// reversed into a new slot at the end of the layer, the original deleted;
// points and faces stay. The number reversed (those copied before a
// failure: the rest of the layer is left as it was).
int vc_inverse_sens(Couche* couche);
