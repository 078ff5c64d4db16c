// Window layouts kept in the registry: a window's place, size and show
// state under a key, and back, kept on the virtual screen's monitors.
//   Values (REG_DWORD): "Left", "Top", "Width", "Height" (signed numbers
//   stored in 32 bits), "Etat" (0 normal, 1 minimised, 2 maximised).
#pragma once

#include <string_view>

#include "platform/sys/registry.h"
#include "platform/ui/Window.h"

namespace ui {

// false when the key cannot be written.
UI_API bool saveWindowLayout(Hwnd h, sys::RegRoot root, std::string_view keyPath);
// Places the window as saved, moved onto a monitor's work area when the
// monitors changed; false (the window unchanged) when the key or a value
// is missing or the size is below 1.
UI_API bool loadWindowLayout(Hwnd h, sys::RegRoot root, std::string_view keyPath);

}  // namespace ui
