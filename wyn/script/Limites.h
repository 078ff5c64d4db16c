// C:S_LIMITES: the drawing limits set round the drawing's extents.
#pragma once

// LIMMIN and LIMMAX from EXTMIN and EXTMAX enlarged about their centre by
// the larger of a margin and half the extent (the view centre for an
// empty drawing); the margin is 0.08 F + 0.1 with the carto parameters
// loaded, else 10. 1.
int S_LIMITES();
