// Files dropped on a window: a window whose extended style holds
// WS_EX_ACCEPTFILES (or whose parent chain has one) receives WM_DROPFILES;
// its wParam is the handle of the drop, which lists the files (Windows
// paths) and the point of the drop, and which the receiver frees with
// dragFinish. The ui::Driver makes drops (Driver::dropFiles).
// Threads: a drop is read on the thread that received it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

// A new drop handle (what a drag source gives).
UI_API WParam makeDrop(std::vector<std::string> files, Point client);
// The files of a drop, in order; none for a handle that is not a live drop.
UI_API std::vector<std::string> droppedFiles(WParam drop);
// The point of the drop in the receiver's client area.
UI_API Point dropPoint(WParam drop);
// Frees the drop; the handle is dead afterwards.
UI_API void dragFinish(WParam drop);

}  // namespace ui
