// CMonitors: the display monitors, at most 5, in the order the system lists
// them (sys::monitors(): the virtual screen of platform.ini). The exported
// instance g_Monitors is filled when the library starts.
//   A monitor's handle is its place in the system's list plus 1; a handle
//   the system no longer knows gives no working area.
// Threads: one object serves one thread at a time.
#pragma once

#include <cstdint>

#include "fundal/api.h"
#include "platform/sys/screen.h"
#include "platform/sys/window.h"

class FUNDAL_API CMonitors {
public:
    static constexpr int kMax = 5;

    CMonitors();  // fills the list
    // Fills the list again; the number of monitors (at most 5).
    int Update();
    // The index of the monitor that best holds the point: with fewer than 2
    // monitors 0 (inside 1); else the first whose rectangle holds it (bounds
    // included, inside 1), or the nearest (inside 0): the score of a point
    // outside is the sum, for each coordinate outside its bounds, of the
    // smaller of (coordinate - low) and (high - coordinate); the highest
    // score wins, the first on a tie. The list is filled when empty.
    int GetBestMonitor(sys::Point point, int* inside);
    // The same for the rectangle's centre ((left + right) / 2, (top + bottom) / 2).
    int GetBestMonitor(const sys::Rect& rect, int* inside);
    // The working area of monitor n (reduced modulo the count); 0, 0, 600,
    // 600 when no monitor is known or the system does not give it.
    sys::Rect GetWorkArea(int n);

    int m_Nombre;                     // number of monitors
    std::uintptr_t m_hMonitor[kMax];  // their handles
    sys::Rect m_Rect[kMax];           // their rectangles
};

FUNDAL_C CMonitors g_Monitors;
