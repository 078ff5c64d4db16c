// Hatching of a closed contour held in a layer of the vector base: scan
// lines of the drawing variables' direction and spacing, cut where they
// cross the contour's lines and arcs, kept where their middles lie inside,
// stored as line vectors of a new temporary layer "_HACH<serial>".
//   Lines lie on multiples of the spacing measured from the drawing's
//   origin, so that neighbouring contours continue each other's hatches.
//   The general variables are saved in slot 0 and restored on every exit;
//   a hatch layer not finished (stop, fault) is deleted.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Base.h"

// The hatch layer, or null (no temporary layer, or the user stopped).
Couche* vc_hachure(Couche* contour);

// LISP S_HACHURE (layer): the hatch layer's name, nil when none was made.
int S_HACHURE();
