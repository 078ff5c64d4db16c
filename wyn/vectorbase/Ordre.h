// Draw order: SREGEN re-orders the entities of the current space by kind
// and style (grids and images at the bottom, then hatches, surfaces, lines,
// layers' own graphics, blocks, texts on top; per style through the "df"
// item of the carto lines in mode 2), SORDRE puts one selection at the
// bottom and another on top. Both write the draw-order table of the
// current space and regenerate.
//   Draw-order mode: the screen carto parameters' entity order mode (1 by
//   kind, 2 by kind and user; any other value: only the regeneration).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cad/Object.h"

class IterateurIds;

// One entity's working entry: the style it is ordered by (text style,
// block record, linetype or layer id, 9000 / 8990 for grid layers), its
// layer, its kind (2 insert, 6 linetype, 7 text, 8 layer, 9 image, 10
// hatch, 1000 grid), its key (smaller drawn first), its place in the space
// and its id.
struct ordre_entite {
    uint64_t style;
    uint64_t calque;
    uint16_t genre;
    int32_t cle;
    int32_t sequence;
    uint64_t entite;
};

// The key computation's state: the last style and kind, the current key.
struct ordre_etat {
    uint64_t style = 0;
    int genre = -1;
    int32_t cle = 0;
    int mode = 0;
};

// The current space: model when TILEMODE is 1 or CVPORT is not 1, else
// paper. Its block record; a new iterator over it (the caller deletes it)
// and its entity count when asked. false when there is no database.
bool espace_courant(cad::ObjectId& espace, IterateurIds** iterateur, int* nombre);
// -1, 0 or 1: by style then layer; by key then sequence (the order
// functions of the two sorts, in the sort engine's form).
int ordre_compare_style(const void* a, const void* b, const void* param);
int ordre_compare_cle(const void* a, const void* b, const void* param);
// The entry's key by the state's run rule (a style object opened once per
// run of entries sharing style and kind).
void ordre_cle(ordre_entite* e, ordre_etat* etat);
// Mode 2: the "df" item of the carto line of that name (or, failing it,
// of the entity's layer) as the state's key.
void ordre_cle_style(ordre_entite* e, ordre_etat* etat, const char* nom);

// Commands SREGEN (also called directly) and SORDRE.
void SREGEN();
void SORDRE();
