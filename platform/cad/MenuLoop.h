// The mouse on the menu bar's titles, as the host's menu bar delivers it
// from version 17.2 on (a bar of its own over the frame, each pull-down
// shown by the menu loop).
//   Place: the titles lie left to right in the strip of the main window
//   above its client area (the caption strip: the view fills the client
//   area), from the client's left edge, each 6 pixels a character of its
//   title (without the '&' of the mnemonic) and 12 more.
//   A left button pressed on a title (a person's click or a ui::Driver's
//   leftClickScreen, taken by the main window):
//   - no pull-down open: that title's pull-down opens: WM_MENUSELECT
//     (position | (MF_POPUP | MF_HILITE | MF_MOUSESELECT) << 16, the
//     pull-down's menu handle), then WM_MOUSELEAVE (the bar hands the mouse
//     to the menu; pt the cursor in screen coordinates);
//   - a pull-down open: it closes: WM_MENUSELECT (0xFFFF0000, menu 0).
//   Each message goes through the host thread's message filters (sys
//   WH_MSGFILTER, code MSGF_MENU) with the main window as its window and
//   the dialog layer's time. So a double click on a title is the
//   pull-down's WM_MENUSELECT, WM_MOUSELEAVE, then the closing, the two
//   presses apart; a title clicked once and again later is opened and
//   closed by the mouse.
//   A press on the strip beside the titles closes an open pull-down.
//   Threads: the host's thread.
#pragma once

#include "platform/cad/api.h"
#include "platform/sys/window.h"

namespace cad {

constexpr unsigned kWmMouseLeave = 0x02A3;

// A title's screen rectangle; empty (all 0) when there is no such title
// or no main window.
CAD_API sys::Rect menuBarTitleRect(int position);
// The position of the open pull-down, -1 when none.
CAD_API int openMenuTitle();
// A press of the left button on the bar at a screen point, as above;
// false when the point is not on the strip.
CAD_API bool pressMenuBar(sys::Point screen);

}  // namespace cad
