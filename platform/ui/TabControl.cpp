/*
 * Keeps the tabs in a state object attached to the window at WM_CREATE, which both the window
 * procedure and the TabControl methods work on. A user's choice, by click, arrow key or
 * UIM_SELECT, goes through chooseTab, which asks the parent before the change and tells it
 * afterwards; the methods change the state directly and send no notification. Painting, hit
 * testing and itemRect all start from tabRect, so they share one geometry. Without a state object
 * the methods change nothing and return their failure or empty value.
 */
#include "platform/ui/TabControl.h"

#include <algorithm>

#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

struct Tab {
    std::string text;
    LParam param = 0;
};

// sel and focus are indexes into tabs, -1 for none. They move together except through setCurFocus,
// which moves focus alone.
struct TabState : ControlState {
    std::vector<Tab> tabs;
    int sel = -1;
    int focus = -1;
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        for (std::size_t i = 0; i < tabs.size(); ++i)
            out += indent + (static_cast<int>(i) == sel ? "> " : "  ") + "\"" + tabs[i].text + "\"\n";
    }
};

// Adds up the widths of the tabs before index, measured without their mnemonic marks. With texts
// 30 and 40 pixels wide, tab 0 spans x 2 to 44 and tab 1 spans 44 to 96, both from y 2 to 22. r is
// untouched when the index is out of range.
bool tabRect(const TabState& s, int index, Rect& r)
{
    if (index < 0 || index >= static_cast<int>(s.tabs.size())) return false;
    int x = 2;
    for (int i = 0; i < index; ++i) x += textWidth(withoutMnemonic(s.tabs[static_cast<std::size_t>(i)].text)) + 12;
    r = Rect{x, 2, x + textWidth(withoutMnemonic(s.tabs[static_cast<std::size_t>(index)].text)) + 12, 2 + kTabHeight};
    return true;
}

int tabAt(const TabState& s, Point p)
{
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        Rect r;
        tabRect(s, i, r);
        // Right and bottom edges are excluded, so a point on the border of two tabs belongs to the
        // right one only.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
}

// A user's choice of a tab.
void chooseTab(Hwnd h, TabState& s, int index)
{
    // Choosing the current tab again notifies nobody. The arrow keys rely on the range check at
    // both ends of the row.
    if (index < 0 || index >= static_cast<int>(s.tabs.size()) || index == s.sel) return;
    NmHdr nm;
    if (notifyParent(h, TCN_SELCHANGING, nm)) return;
    s.sel = s.focus = index;
    invalidate(h);
    NmHdr done;
    notifyParent(h, TCN_SELCHANGE, done);
}

}  // namespace

namespace detail {

LResult tabProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, tabProc)) return result;
    if (message == WM_CREATE) {
        // Messages that arrive before this state exists fall through to the default procedure
        // below.
        if (Record* r = record(h)) r->state = std::make_unique<TabState>();
        return 0;
    }
    auto* s = stateOf<TabState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move between its controls, and
        // WM_KEYDOWN would not see them.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        const int i = tabAt(*s, pointOf(lParam));
        if (i < 0) return 0;
        sys::setFocus(h);
        chooseTab(h, *s, i);
        // NM_CLICK follows a click on any tab, even when the selection did not change or was
        // vetoed.
        NmHdr nm;
        notifyParent(h, NM_CLICK, nm);
        return 0;
    }
    case WM_KEYDOWN:
        // With nothing selected (-1), Right asks for tab 0 and Left for -2, which chooseTab
        // rejects.
        if (wParam == VK_LEFT) chooseTab(h, *s, s->sel - 1);
        else if (wParam == VK_RIGHT) chooseTab(h, *s, s->sel + 1);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidate(h);
        return 0;
    case UIM_SELECT:
        chooseTab(h, *s, static_cast<int>(wParam));
        // Answers with the selection after the attempt, so the sender can tell whether the choice
        // was accepted.
        return s->sel;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        const Rect rc = clientRect(h);
        c.fillRect(rc, getSysColor(COLOR_3DFACE));
        c.frameRect(Rect{0, 2 + kTabHeight, rc.right, rc.bottom}, getSysColor(COLOR_3DSHADOW));
        for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
            Rect r;
            tabRect(*s, i, r);
            // The selected tab is drawn 2 pixels taller, up to y 0; its hit area stays that of
            // tabRect.
            if (i == s->sel) r.top -= 2;
            c.drawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | (i == s->sel ? DFCS_PUSHED : 0u));
            c.setBkMode(TRANSPARENT);
            c.drawText(s->tabs[static_cast<std::size_t>(i)].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

namespace {

TabState* tabsOf(Hwnd h)
{
    return stateOf<TabState>(h);
}

}  // namespace

int TabControl::insertItem(int index, std::string_view text, LParam param) const
{
    TabState* s = tabsOf(hwnd_);
    if (!s || index < 0) return -1;
    index = std::min(index, static_cast<int>(s->tabs.size()));
    s->tabs.insert(s->tabs.begin() + index, Tab{std::string(text), param});
    // A control without a selection gets tab 0. Otherwise the same tab stays selected: with sel 1,
    // inserting at 0 makes it 2.
    if (s->sel < 0) s->sel = s->focus = 0;
    else if (s->sel >= index && static_cast<int>(s->tabs.size()) > 1) ++s->sel, s->focus = s->sel;
    invalidate();
    return index;
}

bool TabControl::deleteItem(int index) const
{
    TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return false;
    s->tabs.erase(s->tabs.begin() + index);
    // Deleting the selected tab leaves none selected. Deleting an earlier one shifts the index:
    // sel 2 becomes 1 when tab 0 goes.
    if (s->sel == index) s->sel = -1;
    else if (s->sel > index) --s->sel;
    s->focus = s->sel;
    invalidate();
    return true;
}

bool TabControl::deleteAllItems() const
{
    TabState* s = tabsOf(hwnd_);
    if (!s) return false;
    s->tabs.clear();
    s->sel = s->focus = -1;
    invalidate();
    return true;
}

int TabControl::itemCount() const
{
    const TabState* s = tabsOf(hwnd_);
    return s ? static_cast<int>(s->tabs.size()) : 0;
}

std::string TabControl::itemText(int index) const
{
    const TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return {};
    return s->tabs[static_cast<std::size_t>(index)].text;
}

bool TabControl::setItemText(int index, std::string_view text) const
{
    TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return false;
    s->tabs[static_cast<std::size_t>(index)].text.assign(text);
    invalidate();
    return true;
}

bool TabControl::itemParam(int index, LParam& param) const
{
    const TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return false;
    param = s->tabs[static_cast<std::size_t>(index)].param;
    return true;
}

bool TabControl::setItemParam(int index, LParam param) const
{
    TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return false;
    s->tabs[static_cast<std::size_t>(index)].param = param;
    return true;
}

int TabControl::curSel() const
{
    const TabState* s = tabsOf(hwnd_);
    return s ? s->sel : -1;
}

// The answer -1 means either a refused index or that no tab was selected before.
int TabControl::setCurSel(int index) const
{
    TabState* s = tabsOf(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->tabs.size())) return -1;
    const int old = s->sel;
    s->sel = s->focus = index;
    invalidate();
    return old;
}

int TabControl::curFocus() const
{
    const TabState* s = tabsOf(hwnd_);
    return s ? s->focus : -1;
}

// Moves the focus index alone: the selection stays and nothing is repainted.
void TabControl::setCurFocus(int index) const
{
    TabState* s = tabsOf(hwnd_);
    if (s && index >= 0 && index < static_cast<int>(s->tabs.size())) s->focus = index;
}

bool TabControl::itemRect(int index, Rect& rect) const
{
    const TabState* s = tabsOf(hwnd_);
    return s && tabRect(*s, index, rect);
}

// The two directions are exact inverses, with 24 pixels at the top and 2 on the other sides. The
// window 0, 0, 200, 100 has the display area 2, 24, 198, 98. Needs no state and does not check for
// rectangles too small to shrink.
void TabControl::adjustRect(bool larger, Rect& rect) const
{
    const int top = 2 + kTabHeight + 2;
    if (larger) {
        rect.left -= 2;
        rect.top -= top;
        rect.right += 2;
        rect.bottom += 2;
    } else {
        rect.left += 2;
        rect.top += top;
        rect.right -= 2;
        rect.bottom -= 2;
    }
}

int TabControl::hitTest(Point client) const
{
    const TabState* s = tabsOf(hwnd_);
    return s ? tabAt(*s, client) : -1;
}

}  // namespace ui
