// SDMPCCOTE: a measured distance between two picked points drawn as the
// dimension block "2COTEDMPC" (at the middle, turned to the bearing, on
// the layer of the default zone + "DMPCCOTE", colour 200), whose EXT
// attributes hold the two ends and DIST the distance, as the DMPC export
// reads them back.
//   Threads: the host's main thread only.
#pragma once

void SDMPCCOTE();
