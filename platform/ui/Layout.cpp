/*
 * Writes a window's rectangle and show state to a registry key and applies them again. Both
 * functions use the same five value names, so a change to one needs the same change in the other.
 */
#include "platform/ui/Layout.h"

#include <cstdint>

namespace ui {

bool saveWindowLayout(Hwnd h, sys::RegRoot root, std::string_view keyPath)
{
    Rect r;
    if (!sys::getWindowRect(h, r)) return false;
    sys::RegKey key;
    if (sys::RegKey::create(root, keyPath, key) != sys::kErrorSuccess) return false;
    const std::uint32_t state = sys::isIconic(h) ? 1 : sys::isZoomed(h) ? 2 : 0;
    // The chain stops at the first write that fails; values written before it stay in the key.
    return key.setDword("Left", static_cast<std::uint32_t>(r.left)) == sys::kErrorSuccess &&
           key.setDword("Top", static_cast<std::uint32_t>(r.top)) == sys::kErrorSuccess &&
           key.setDword("Width", static_cast<std::uint32_t>(r.right - r.left)) == sys::kErrorSuccess &&
           key.setDword("Height", static_cast<std::uint32_t>(r.bottom - r.top)) == sys::kErrorSuccess &&
           key.setDword("Etat", state) == sys::kErrorSuccess;
}

bool loadWindowLayout(Hwnd h, sys::RegRoot root, std::string_view keyPath)
{
    sys::RegKey key;
    if (sys::RegKey::open(root, keyPath, key) != sys::kErrorSuccess) return false;
    std::uint32_t left = 0, top = 0, width = 0, height = 0, state = 0;
    if (key.getDword("Left", left) != sys::kErrorSuccess || key.getDword("Top", top) != sys::kErrorSuccess ||
        key.getDword("Width", width) != sys::kErrorSuccess || key.getDword("Height", height) != sys::kErrorSuccess)
        return false;
    // The cast brings back the sign lost in the DWORD: a left of 0xFFFFFFF6 is -10 again.
    const int w = static_cast<int>(width), hgt = static_cast<int>(height);
    if (w < 1 || hgt < 1) return false;
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    Rect r{x, y, x + w, y + hgt};
    // A child window is placed as saved, without the screen correction.
    if (!(sys::getWindowStyle(h) & WS_CHILD)) r = keepOnScreen(r);
    sys::moveWindow(h, r);
    // "Etat" is optional: without it the window is placed and its show state left alone.
    if (key.getDword("Etat", state) == sys::kErrorSuccess && state != 0)
        sys::showWindow(h, state == 1 ? sys::SW_MINIMIZE : sys::SW_MAXIMIZE);
    return true;
}

}  // namespace ui
