// The virtual screen: the monitors a headless run pretends to have, from
// the section [SCREEN] of $TAVIK_ROOT/platform.ini:
//   Monitors=2
//   Monitor1=0,0,1920,1080        left, top, width, height
//   WorkArea1=0,0,1920,1040       optional; the monitor's rectangle when absent
// Without Monitors (or when it is not a number), Monitor1 alone is read; at
// most 64 monitors. A monitor whose line is missing or is not four whole
// numbers with a width and a height of at least 1 is left out, and so is a
// malformed work area. Without any monitor (no file, no section): one
// monitor of 1920 x 1080 at 0,0.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/api.h"

namespace sys {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Monitor {
    Rect bounds;
    Rect work;
};

// The monitors in their order (read again at each call); never empty.
SYS_API std::vector<Monitor> monitors();
// The bounding rectangle of all monitors.
SYS_API Rect virtualScreen();

// Path (Windows form) of the platform's own settings file under the root.
SYS_API std::string platformIni();

}  // namespace sys
