// A picture of a window as text: what a test checks and what a user of a
// headless run reads in place of the screen.
//   One line per window: its class (and the object's kind when one is
//   attached), control id, text and rectangle, and whether it is hidden,
//   disabled or has the focus; then the lines of its contents (items,
//   selection, checks, rows ...); then its children, indented, in
//   creation order.
#pragma once

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"

namespace ui {

UI_API std::string dump(Hwnd h);
// The last painting of a window and of its visible descendants, each at
// its place, in the window's client coordinates (invalid windows are
// painted first).
UI_API Canvas snapshot(Hwnd h);

}  // namespace ui
