// The mouse on the menu bar's titles (MenuLoop.h).
#include "platform/cad/MenuLoop.h"

#include <algorithm>

#include "platform/cad/Application.h"
#include "platform/cad/Menus.h"
#include "platform/sys/bus.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace cad {

namespace {

// Turns a press on the strip above the client area into the opening or closing of a pull-down.
// Title rectangles are not stored: they are worked out at each call from the window's place and
// the menus now on the bar. The one piece of state is g_open, which pressMenuBar changes before
// reporting the change as menu messages to the host's message filters.
constexpr int kTitlePadding = 12;

int g_open = -1;  // the position of the open pull-down

sys::Rect strip()
{
    const auto main = static_cast<sys::Hwnd>(mainWindow());
    sys::Rect r{};
    // Without a main window the empty rectangle makes pressMenuBar refuse every point.
    if (!main || !sys::getWindowRect(main, r)) return sys::Rect{};
    const ui::Point client = ui::clientToScreen(main, ui::Point{0, 0});
    return sys::Rect{client.x, r.top, r.right, client.y};
}

int titleWidth(const PopupMenu* m)
{
    // With kCharWidth 6, "&File" counts 4 characters: 4 * 6 + 12 = 36 pixels.
    const auto chars = static_cast<int>(std::count_if(m->name().begin(), m->name().end(),
                                                      [](char16_t c) { return c != u'&'; }));
    return chars * ui::kCharWidth + kTitlePadding;
}

void filter(unsigned message, sys::WParam w, sys::LParam l, sys::Point pt)
{
    sys::Msg m;
    m.hwnd = static_cast<sys::Hwnd>(mainWindow());
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.time = ui::getTickCount();
    m.pt = pt;
    sys::callMsgFilter(m, static_cast<int>(kMsgfMenu));
}

void close(sys::Point pt)
{
    g_open = -1;
    filter(kWmMenuSelect, 0xFFFF0000, 0, pt);
}

}  // namespace

sys::Rect menuBarTitleRect(int position)
{
    if (position < 0 || position >= menuBarCount()) return sys::Rect{};
    const sys::Rect s = strip();
    if (s.bottom <= s.top) return sys::Rect{};
    int x = s.left;
    for (int k = 0; k < position; ++k) x += titleWidth(menuBarItem(k));
    return sys::Rect{x, s.top, x + titleWidth(menuBarItem(position)), s.bottom};
}

int openMenuTitle()
{
    // The bar may have lost menus since the pull-down opened.
    if (g_open >= menuBarCount()) g_open = -1;
    return g_open;
}

bool pressMenuBar(sys::Point p)
{
    const sys::Rect s = strip();
    if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) return false;
    if (openMenuTitle() >= 0) {
        // A press on another title also just closes; opening that one takes a second press.
        close(p);
        return true;
    }
    for (int k = 0; k < menuBarCount(); ++k) {
        const sys::Rect r = menuBarTitleRect(k);
        if (p.x < r.left || p.x >= r.right) continue;
        const MenuHandle pull = menuHandleOf(menuBarItem(k));
        if (!pull) return true;
        // Set before the messages, so a filter that asks openMenuTitle sees the new position.
        g_open = k;
        const auto flags = static_cast<sys::WParam>(ui::MF_POPUP | kMfHilite | kMfMouseSelect);
        filter(kWmMenuSelect, static_cast<sys::WParam>(k) | flags << 16, static_cast<sys::LParam>(pull), p);
        filter(kWmMouseLeave, 0, 0, p);
        return true;
    }
    return true;
}

}  // namespace cad
