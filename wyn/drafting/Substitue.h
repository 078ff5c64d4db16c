// SSUBSTITUE: the chosen polylines take the line style of the tablet's
// current cell: its name as their linetype, its plan as their layer,
// inside the zone of their own layer (its prefix up to the first "$"
// kept). The suite's LISP command C:stoxdt then follows each one, when
// the LISP interpreter defines it (else one line names it).
//   No cell chosen since the start: nothing, no prompt. Names the host
//   refuses leave the entity with what it had.
//   Threads: the host's main thread only.
#pragma once

void SSUBSTITUE();
