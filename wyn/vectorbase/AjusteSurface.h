// Area adjustment of a closed parcel polyline: one side moved, parallel to
// itself or turned about one of its ends, its ends sliding along the
// carriers of the two adjacent sides, until the area is the wanted one.
//   Shrinking, the side may sweep past vertices (dropped); growing, the
//   sliding ends may be continued by a neighbour's line or arc found in a
//   layer of the vector base (in the three modes).
//   The result is the rest of the outline (an open POLYLINE from the new
//   start of the side round to its new end) and the new side (a two-vertex
//   POLYLINE), both new records the caller owns.
//   Threads: the host's main thread (prompts, the remembered area).
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

struct _UENT;

// The five result slots, 16 bytes each.
struct SlotsAjuste {
    int64_t poly[2] = {0, 0};    // (1) handle of the adjusted polyline
    int64_t cote[2] = {0, 0};    // (2) handle of the new-side polyline
    int64_t lien[2] = {0, 0};    // (3) link of the picked side's vertex
    int64_t entite[2] = {0, 0};  // (4) drawing entity of a linked vector
    int64_t sommets[2] = {0, 0}; // (5) vertex count of that entity (2 a LINE)
};

// The remembered wanted area (1000 at load), offered by the prompt.
extern double ajuste_surface_memo;

// Fills the slots; 1 done, 0 refused or failed (a message for a record
// that is not a closed POLYLINE, a wanted area out of range or a side not
// found; slots 1 and 2 empty). A wanted area of at most 0.05 is asked.
int poly_ajuste_surface(int drapeau, _UENT* polyligne, const double point[3], double surface, Couche* couche,
                        SlotsAjuste* slots);
