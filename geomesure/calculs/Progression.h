// The progress bar of the long computations: the bar of the computations
// tab while that tab is shown (it registers it), null otherwise. The
// computations set its range and position and, where they would keep the
// user interface waiting, dispatch one pending window message at a time.
// Without a bar every call does nothing (headless runs).
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/api.h"

namespace ui {
class ProgressBar;
}

// The registered bar, or null.
extern GEOMESURE_API ui::ProgressBar* g_pProgressCalculs;

namespace progression {

GEOMESURE_API void plage(int haut);  // range 0..haut, position 0
GEOMESURE_API void position(int pos);
GEOMESURE_API void avance();         // one step further
// Handles at most one pending window message of the thread (while a bar
// is shown).
GEOMESURE_API void pompe();

}  // namespace progression
