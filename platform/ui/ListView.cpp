/*
 * Implements a column header and a report list as two window procedures, each with its state held
 * in the window's record, and the Header and ListView wrappers that reach this state through the
 * window handle. The list creates the header as a child window and reads column widths and display
 * order straight from its state when it paints, measures or hit-tests. Input messages change the
 * state and notify the parent, which can veto row state changes, column tracking and column moves.
 * WM_CREATE installs the state; without it the wrappers return neutral values such as 0 or false.
 */
#include "platform/ui/ListView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/sys/encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

// ---------------------------------------------------------------- header

struct HeaderEntry {
    std::string text;
    int width = 0;
    // HDF_ bits: the justification and HDF_OWNERDRAW are the ones read here.
    int fmt = 0;
    LParam lParam = 0;
};

// items is in index order, the order callers and cell texts use, while order holds each index
// exactly once. Every insertion, deletion or move has to keep order a permutation of 0 to
// items.size() - 1, since the drawing and hit-test loops use its entries as subscripts without a
// check. The remaining fields describe a mouse gesture between button down and button up.
struct HeaderState : ControlState {
    std::vector<HeaderEntry> items;
    std::vector<int> order;  // display position -> item index
    // Index of the item held down, -1 for none. It is an item index, not a display position.
    int pressed = -1;
    bool dragging = false;
    bool tracking = false;
    int trackItem = -1;
    // Width when the tracking began; the final width is this plus the distance the mouse moved
    // from down.
    int trackStart = 0;
    Point down;

    // The inverse of order: with order {2, 0, 1}, item 0 is at position 1. An index that is not
    // there gives -1.
    int position(int index) const
    {
        const auto it = std::find(order.begin(), order.end(), index);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            out += indent + "[" + std::to_string(i) + "] \"" + items[i].text + "\" largeur " +
                   std::to_string(items[i].width) + " ordre " + std::to_string(position(static_cast<int>(i))) +
                   ((items[i].fmt & HDF_OWNERDRAW) ? " dessiné" : "") + "\n";
    }
};

// Adds up the widths of the items displayed before this one. With widths 100 and 50 and order {1,
// 0}, item 0 spans x 50 to 150. A negative width counts as 0 and an unknown index gives an empty
// rectangle.
Rect headerItemRect(Hwnd h, const HeaderState& s, int index)
{
    const int height = clientRect(h).bottom;
    int x = 0;
    for (int i : s.order) {
        const int w = std::max(0, s.items[static_cast<std::size_t>(i)].width);
        if (i == index) return Rect{x, 0, x + w, height};
        x += w;
    }
    return Rect{};
}

// A divider reaches 4 pixels to either side of an item's right edge and beats the header area
// under it. With widths 100 and 50, x 96 to 103 is the divider of the first item, even where it
// lies over the second. The loop runs on after a hit, so where the zones of narrow items overlap
// the later item wins. flags may be null.
int headerHitTest(Hwnd h, const HeaderState& s, Point p, unsigned* flags)
{
    const int height = clientRect(h).bottom;
    unsigned f = HHT_NOWHERE;
    int found = -1;
    if (p.y >= 0 && p.y < height) {
        int x = 0;
        for (int i : s.order) {
            const int w = std::max(0, s.items[static_cast<std::size_t>(i)].width);
            // The edge belongs to the item left of it; a hidden item's edge
            // to the visible one before it.
            if (w > 0 && p.x >= x + w - 4 && p.x < x + w + 4) {
                found = i;
                f = HHT_ONDIVIDER;
            } else if (f != HHT_ONDIVIDER && p.x >= x && p.x < x + w) {
                found = i;
                f = HHT_ONHEADER;
            }
            x += w;
        }
    }
    if (flags) *flags = f;
    return found;
}

// Returns the parent's answer, which callers of the tracking and drag codes take as a veto when it
// is not 0. pitem points at the caller's own item, so a width or position the parent changes in it
// is seen after the call.
LResult notifyHeader(Hwnd h, unsigned code, int item, int button, HdItem* pitem)
{
    NmHeader nm;
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem;
    return notifyParent(h, code, nm.hdr);
}

void paintHeader(Hwnd h, HeaderState& s)
{
    Canvas& c = beginPaint(h);
    const Rect rc = clientRect(h);
    c.fillRect(rc, getSysColor(COLOR_3DFACE));
    const unsigned id = static_cast<unsigned>(sys::getDlgCtrlID(h));
    for (int i : s.order) {
        const HeaderEntry& e = s.items[static_cast<std::size_t>(i)];
        const Rect r = headerItemRect(h, s, i);
        // A hidden column has no area: neither the parent nor the default drawing is called for
        // it.
        if (r.right <= r.left) continue;
        if (e.fmt & HDF_OWNERDRAW) {
            DrawItemStruct d;
            d.ctlType = ODT_HEADER;
            d.ctlId = id;
            d.itemId = static_cast<unsigned>(i);
            d.itemAction = ODA_DRAWENTIRE;
            d.itemState = s.pressed == i ? ODS_SELECTED : 0;
            d.hwndItem = h;
            d.dc = &c;
            d.rcItem = r;
            d.itemData = static_cast<std::uintptr_t>(e.lParam);
            // The parent draws on the same canvas; saving and restoring keeps its colours and
            // modes away from the items drawn next.
            c.saveState();
            sys::sendMessage(sys::getParent(h), WM_DRAWITEM, id, reinterpret_cast<LParam>(&d));
            c.restoreState();
            continue;
        }
        c.drawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | (s.pressed == i ? DFCS_PUSHED : 0u));
        c.setBkMode(TRANSPARENT);
        c.setTextColor(getSysColor(COLOR_BTNTEXT));
        unsigned fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        if ((e.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) fmt |= DT_RIGHT;
        else if ((e.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) fmt |= DT_CENTER;
        c.drawText(e.text, Rect{r.left + 6, r.top, r.right - 6, r.bottom}, fmt);
    }
}

}  // namespace

namespace detail {

LResult headerProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    // The common handling comes first; when it has dealt with the message, its result is returned
    // unchanged.
    if (prologue(h, message, wParam, lParam, &result, headerProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) r->state = std::make_unique<HeaderState>();
        return 0;
    }
    // Until WM_CREATE has stored the state, messages get the default handling.
    auto* s = stateOf<HeaderState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case HDM_LAYOUT: {
        auto* lay = reinterpret_cast<HdLayout*>(lParam);
        if (!lay || !lay->prc || !lay->pwpos) return 0;
        // The header takes its strip off the top of the caller's rectangle and reports it in
        // pwpos. A hidden header takes 0 pixels but still answers 1, so the caller places it all
        // the same.
        const int height = (sys::getWindowStyle(h) & HDS_HIDDEN) ? 0 : kHeaderHeight;
        *lay->pwpos = WindowPos{h, 0, lay->prc->left, lay->prc->top, lay->prc->right - lay->prc->left,
                                height, SWP_NOZORDER | SWP_NOACTIVATE};
        lay->prc->top += height;
        return 1;
    }
    case HDM_GETITEMCOUNT:
        return static_cast<LResult>(s->items.size());
    case HDM_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        auto* out = reinterpret_cast<Rect*>(lParam);
        if (i < 0 || i >= static_cast<int>(s->items.size()) || !out) return 0;
        *out = headerItemRect(h, *s, i);
        return 1;
    }
    case WM_LBUTTONDOWN: {
        const Point p = pointOf(lParam);
        unsigned flags = 0;
        const int i = headerHitTest(h, *s, p, &flags);
        if (i < 0) return 0;
        s->down = p;
        // With the capture, moves and the release still arrive when the mouse leaves the header.
        // WM_LBUTTONUP gives it back first thing, whatever gesture was under way.
        setCapture(h);
        if (flags == HHT_ONDIVIDER) {
            HdItem item;
            item.mask = HDI_WIDTH;
            item.cxy = s->items[static_cast<std::size_t>(i)].width;
            // A veto leaves both tracking and pressed unset, so the release that follows changes
            // nothing.
            if (notifyHeader(h, HDN_BEGINTRACKW, i, 0, &item)) return 0;
            s->tracking = true;
            s->trackItem = i;
            // Read after the notification, so a width the parent put into the item becomes the
            // starting width.
            s->trackStart = item.cxy;
        } else {
            s->pressed = i;
            invalidate(h);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        // A drag starts once the mouse is more than 4 pixels from the press sideways, and only
        // with HDS_DRAGDROP; a shaky click stays a click. Tracking a divider does nothing here, as
        // the width is worked out at the release.
        const Point p = pointOf(lParam);
        if (s->pressed >= 0 && !s->dragging && (sys::getWindowStyle(h) & HDS_DRAGDROP) &&
            std::abs(p.x - s->down.x) > 4) {
            if (notifyHeader(h, HDN_BEGINDRAG, s->pressed, 0, nullptr)) {
                // A refused drag also forgets the press, so the release does not turn into a
                // column click.
                s->pressed = -1;
                invalidate(h);
                return 0;
            }
            s->dragging = true;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const Point p = pointOf(lParam);
        releaseCapture();
        if (s->tracking) {
            s->tracking = false;
            HdItem item;
            item.mask = HDI_WIDTH;
            // Starting at width 80 with the press at x 82, a release at x 20 gives 18; one at x
            // -10 would give -12 and is held at 0.
            item.cxy = std::max(0, s->trackStart + p.x - s->down.x);
            // The parent may refuse the width or change item.cxy; what the item holds after the
            // call is stored. HDN_ITEMCHANGEDW follows once the new width is in place.
            if (!notifyHeader(h, HDN_ENDTRACKW, s->trackItem, 0, &item)) {
                s->items[static_cast<std::size_t>(s->trackItem)].width = item.cxy;
                notifyHeader(h, HDN_ITEMCHANGEDW, s->trackItem, 0, &item);
                invalidate(h);
            }
            return 0;
        }
        // Cleared before the notifications below, so a message arriving while the parent handles
        // them finds no item pressed.
        const int pressed = std::exchange(s->pressed, -1);
        invalidate(h);
        if (pressed < 0) return 0;
        if (std::exchange(s->dragging, false)) {
            // Starts from the last position, so a release to the right of all columns moves the
            // item to the end. With widths 100, 50 and 80 a release at x 120 passes the first
            // edge, lies below the second at 150 and gives position 1.
            int target = static_cast<int>(s->order.size()) - 1;
            int x = 0;
            for (std::size_t pos = 0; pos < s->order.size(); ++pos) {
                x += std::max(0, s->items[static_cast<std::size_t>(s->order[pos])].width);
                if (p.x < x) {
                    target = static_cast<int>(pos);
                    break;
                }
            }
            HdItem item;
            item.mask = HDI_ORDER;
            item.iOrder = target;
            if (notifyHeader(h, HDN_ENDDRAG, pressed, 0, &item)) return 0;
            const int from = s->position(pressed);
            // The parent may have put another position into the item, hence the clamp after the
            // call and not before it.
            const int to = std::clamp(item.iOrder, 0, static_cast<int>(s->order.size()) - 1);
            // The position counts in the order as it is after the move: taking the first of {0, 1,
            // 2} to 2 gives {1, 2, 0}. The erase has to come first, or moves to the right would
            // land one place short.
            s->order.erase(s->order.begin() + from);
            s->order.insert(s->order.begin() + to, pressed);
            // The parent lays out its cells by this order and has to repaint along with the
            // header.
            invalidate(sys::getParent(h));
            return 0;
        }
        unsigned flags = 0;
        // A click needs the release on the item that was pressed; letting go over another one
        // cancels it.
        if (headerHitTest(h, *s, p, &flags) == pressed) notifyHeader(h, HDN_ITEMCLICKW, pressed, 0, nullptr);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        unsigned flags = 0;
        const int i = headerHitTest(h, *s, pointOf(lParam), &flags);
        if (i < 0) return 0;
        notifyHeader(h, flags == HHT_ONDIVIDER ? HDN_DIVIDERDBLCLICKW : HDN_ITEMDBLCLICKW, i, 0, nullptr);
        return 0;
    }
    case WM_RBUTTONUP: {
        NmHdr nm;
        notifyParent(h, NM_RCLICK, nm);
        return 0;
    }
    case WM_PAINT:
        paintHeader(h, *s);
        return 0;
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// ------------------------------------------------------------ list view

namespace {

// texts is indexed by column and may be shorter than the number of columns: a cell beyond its end
// reads as empty. In an LVS_OWNERDATA list the texts stay unused, since the parent supplies them,
// but the row still carries its state.
struct Row {
    std::vector<std::string> texts;
    std::uintptr_t data = 0;
    // LVIS_ bits. The check box sits in the state image bits from bit 12 on: 1 is unchecked, 2 is
    // checked, 0 is no image set yet.
    unsigned state = 0;
    int image = -1;
};

// The edit box over a label being edited: Enter ends the edit with its
// text, Escape cancels it, the focus lost ends it with its text; the list
// tells its parent (LVN_ENDLABELEDIT) and drops the box afterwards.
class LabelEditor : public Window {
public:
    LabelEditor(Hwnd list, int item) : list_(list), item_(item) {}
    LResult windowProc(unsigned message, WParam wParam, LParam lParam) override;
    void finish(bool cancelled);
    // Set once the edit has ended. It makes further calls of finish return at once and hides the
    // box from editControl until it is destroyed.
    bool done = false;

private:
    Hwnd list_;
    int item_;
};

// State of one list. Coordinates come from three of its fields: rows start at headerHeight, top is
// the row drawn first, and scrollX pixels of the columns lie off the left edge. Vertical scrolling
// thus goes by whole rows, horizontal scrolling by pixels.
struct ListState : ControlState {
    Hwnd header = 0;
    std::unique_ptr<LabelEditor> editor;
    int tipRow = -1;   // the row whose info tip is shown
    std::string tip;   // its text
    std::vector<Row> rows;
    std::uint32_t ex = 0;
    int top = 0;
    int scrollX = 0;
    // 0 means no images; otherwise rows grow to fit it and hit-testing takes the image as a square
    // of this side.
    int imageHeight = 0;
    int headerHeight = 0;
    // The row a Shift selection extends from, -1 for none. Insertion, deletion and sorting adjust
    // it so that it stays on the same row.
    int anchor = -1;
    void dump(Hwnd h, std::string& out, const std::string& indent) const override;
};

bool ownerData(Hwnd h)
{
    return (sys::getWindowStyle(h) & LVS_OWNERDATA) != 0;
}

// Reaches into the header window's state without a message. The result is null when there is no
// header, so callers have to test it.
HeaderState* headerOf(const ListState& s)
{
    return stateOf<HeaderState>(s.header);
}

// Images can only make rows taller: 32 pixel images ask for at least 33, the extra pixel keeping
// neighbours apart.
int rowHeightOf(const ListState& s)
{
    return std::max(kListRowHeight, s.imageHeight > 0 ? s.imageHeight + 1 : 0);
}

LResult LabelEditor::windowProc(unsigned message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Inside a dialog this keeps Enter and Escape with the box; otherwise they would press the
        // dialog's default and cancel buttons.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            finish(wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_KILLFOCUS: {
        // The edit control deals with the loss of focus first, as finish then hides it and calls
        // the parent.
        const LResult r = Window::windowProc(message, wParam, lParam);
        finish(false);
        return r;
    }
    default:
        break;
    }
    return Window::windowProc(message, wParam, lParam);
}

// Ends the edit and reports it to the list's parent. The list does not store the new text and
// ignores the answer, so writing it to the row is up to the LVN_ENDLABELEDIT handler. A cancelled
// edit reports an empty text.
void LabelEditor::finish(bool cancelled)
{
    if (done) return;
    // Set before anything else: hiding the box and moving the focus below can bring WM_KILLFOCUS
    // and so this method again.
    done = true;
    NmLvDispInfo info;
    info.iItem = item_;
    info.cancelled = cancelled;
    info.text = cancelled ? std::string() : Edit(hwnd()).text();
    sys::showWindow(hwnd(), sys::SW_HIDE);
    // The focus goes back to the list only if the box still has it; a click into another window
    // keeps its focus there.
    if (sys::getFocus() == hwnd()) sys::setFocus(list_);
    notifyParent(list_, LVN_ENDLABELEDIT, info.hdr);
    // The box goes once its own message is over.
    sys::postMessage(list_, LVM_CANCELEDITLABEL, 0, 0);
}

int totalWidth(const ListState& s)
{
    const HeaderState* hs = headerOf(s);
    int w = 0;
    if (hs)
        for (const HeaderEntry& e : hs->items) w += std::max(0, e.width);
    return w;
}

// A column's left and right edges in the list's client coordinates.
bool columnSpan(const ListState& s, int column, int& left, int& right)
{
    const HeaderState* hs = headerOf(s);
    if (!hs || column < 0 || column >= static_cast<int>(hs->items.size())) return false;
    // Starts left of the client area by the scrolled distance. With widths 100 and 50 in index
    // order and scrollX 30, column 1 spans 70 to 120. The edges are set only when the result is
    // true.
    int x = -s.scrollX;
    for (int i : hs->order) {
        const int w = std::max(0, hs->items[static_cast<std::size_t>(i)].width);
        if (i == column) {
            left = x;
            right = x + w;
            return true;
        }
        x += w;
    }
    return false;
}

// Counts whole rows: 180 pixels below the header with rows of 17 give 10. A list lower than its
// header gives 0, which is why callers that page use at least 1.
int countPerPageOf(Hwnd h, const ListState& s)
{
    return std::max(0, (clientRect(h).bottom - s.headerHeight) / rowHeightOf(s));
}

// Asks the header how much room it wants, moves it there and records the height on which the row
// positions rest. It runs on creation, on resizing, after column changes and before each paint.
void layoutHeader(Hwnd h, ListState& s)
{
    if (!s.header) return;
    if (sys::getWindowStyle(h) & LVS_NOCOLUMNHEADER) {
        sys::showWindow(s.header, sys::SW_HIDE);
        s.headerHeight = 0;
        return;
    }
    const Rect client = clientRect(h);
    Rect prc = client;
    WindowPos wp;
    HdLayout lay{&prc, &wp};
    // The header fills wp with its place and lowers prc.top by its height, which is read back
    // below.
    if (!sys::sendMessage(s.header, HDM_LAYOUT, 0, reinterpret_cast<LParam>(&lay))) return;
    const Rect place{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    Rect now;
    sys::getWindowRect(s.header, now);
    const int height = prc.top - client.top;
    // Returning when nothing changed is vital: WM_PAINT calls this function, and an invalidate on
    // each call would make the list repaint without end.
    if (now.left == place.left && now.top == place.top && now.right == place.right &&
        now.bottom == place.bottom && height == s.headerHeight)
        return;
    sys::moveWindow(s.header, place);
    s.headerHeight = height;
    invalidate(s.header);
    invalidate(h);
}

// In an LVS_OWNERDATA list the parent is asked each time and nothing is cached, so a loop over all
// rows costs one notification per cell. A row outside the list or a negative column gives an empty
// text.
std::string cellText(Hwnd h, const ListState& s, int item, int sub)
{
    if (item < 0 || item >= static_cast<int>(s.rows.size()) || sub < 0) return {};
    if (ownerData(h)) {
        NmLvDispInfo info;
        info.iItem = item;
        info.iSubItem = sub;
        notifyParent(h, LVN_GETDISPINFO, info.hdr);
        return info.text;
    }
    const Row& r = s.rows[static_cast<std::size_t>(item)];
    return sub < static_cast<int>(r.texts.size()) ? r.texts[static_cast<std::size_t>(sub)] : std::string();
}

void ListState::dump(Hwnd h, std::string& out, const std::string& indent) const
{
    const HeaderState* hs = headerOf(*this);
    std::vector<int> order = hs ? hs->order : std::vector<int>{};
    out += indent + "lignes " + std::to_string(rows.size()) + ", première visible " + std::to_string(top) +
           ", hauteur " + std::to_string(rowHeightOf(*this)) + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const unsigned st = rows[i].state;
        std::string line = indent + std::to_string(i) + ((st & LVIS_SELECTED) ? " *" : "  ") +
                           ((st & LVIS_FOCUSED) ? "f" : " ");
        if (ex & LVS_EX_CHECKBOXES) line += ((st & LVIS_STATEIMAGEMASK) >> 12) == 2 ? " [x]" : " [ ]";
        // order is empty when there is no header, which keeps hs from being used while null.
        // Hidden columns are left out.
        for (int c : order) {
            if (hs->items[static_cast<std::size_t>(c)].width <= 0) continue;
            line += " | " + cellText(h, *this, static_cast<int>(i), c);
        }
        out += line + "\n";
    }
}

// uChanged is set only when the two states differ, so insertion, deletion and column clicks, which
// pass equal states, carry 0.
LResult notifyList(Hwnd h, unsigned code, int item, int sub, unsigned newState, unsigned oldState,
                   LParam data)
{
    NmListView nm;
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = newState != oldState ? 0x8u : 0u;  // LVIF_STATE
    nm.lParam = data;
    return notifyParent(h, code, nm.hdr);
}

// One row's state; false when vetoed or unchanged.
bool changeState(Hwnd h, ListState& s, int item, unsigned state, unsigned mask)
{
    // No range check here: callers pass an index they have tested.
    Row& r = s.rows[static_cast<std::size_t>(item)];
    const unsigned old = r.state;
    // Only bits in mask take their value from state. With old 3 (focused and selected), state 0
    // and mask 2 the result is 1, still focused.
    const unsigned now = (old & ~mask) | (state & mask);
    if (now == old) return false;
    // Asked before the change: any answer but 0 keeps the old state. LVN_ITEMCHANGED follows only
    // after the new state is stored.
    if (notifyList(h, LVN_ITEMCHANGING, item, 0, now, old, static_cast<LParam>(r.data))) return false;
    r.state = now;
    invalidate(h);
    notifyList(h, LVN_ITEMCHANGED, item, 0, now, old, static_cast<LParam>(r.data));
    return true;
}

// The way for state changes that must respect the limits on focus and selection. Item -1 means
// every row. The result tells whether the index was valid, not whether anything changed: a vetoed
// change still gives true.
bool setState(Hwnd h, ListState& s, int item, unsigned state, unsigned mask)
{
    const int n = static_cast<int>(s.rows.size());
    if (item == -1) {
        bool any = false;
        for (int i = 0; i < n; ++i) any |= changeState(h, s, i, state, mask);
        return true;
    }
    if (item < 0 || item >= n) return false;
    // One focused row; one selected row in a single-selection list.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int i = 0; i < n; ++i)
            if (i != item && (s.rows[static_cast<std::size_t>(i)].state & LVIS_FOCUSED))
                changeState(h, s, i, 0, LVIS_FOCUSED);
    // The other rows are cleared before this one is set, so the parent hears of the old row going
    // off before the new one comes on.
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (sys::getWindowStyle(h) & LVS_SINGLESEL))
        for (int i = 0; i < n; ++i)
            if (i != item && (s.rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED))
                changeState(h, s, i, 0, LVIS_SELECTED);
    changeState(h, s, item, state, mask);
    return true;
}

void ensureVisibleRow(Hwnd h, ListState& s, int item)
{
    // At least 1, so that in a list too low for a whole row the item still becomes the top row.
    const int page = std::max(1, countPerPageOf(h, s));
    const int before = s.top;
    // Scrolls by the least needed: with top 0 and a page of 10, item 12 gives top 3, which makes
    // it the last whole row.
    if (item < s.top) s.top = item;
    else if (item >= s.top + page) s.top = item - page + 1;
    s.top = std::max(0, s.top);
    if (s.top != before) invalidate(h);
}

int focusedRow(const ListState& s)
{
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        if (s.rows[i].state & LVIS_FOCUSED) return static_cast<int>(i);
    return -1;
}

// The selection a click or a key makes on a row.
void selectByUser(Hwnd h, ListState& s, int item, bool ctrl, bool shift)
{
    const int n = static_cast<int>(s.rows.size());
    if (item < 0 || item >= n) return;
    // A single-selection list ignores Ctrl and Shift and takes the plain branch.
    const bool single = (sys::getWindowStyle(h) & LVS_SINGLESEL) != 0;
    // Ctrl flips this one row and leaves the others as they are; the row becomes the new anchor
    // even when it was switched off.
    if (ctrl && !single) {
        const bool on = (s.rows[static_cast<std::size_t>(item)].state & LVIS_SELECTED) != 0;
        setState(h, s, item, (on ? 0u : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.anchor = item;
    } else if (shift && !single && s.anchor >= 0 && s.anchor < n) {
        // The range runs from the anchor to the row in either direction and replaces the old
        // selection. The anchor does not move: from anchor 3, a click on 6 selects 3 to 6 and a
        // following one on 1 selects 1 to 3.
        const int a = std::min(s.anchor, item), b = std::max(s.anchor, item);
        for (int i = 0; i < n; ++i) changeState(h, s, i, (i >= a && i <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        setState(h, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        // The plain case: the other rows go off, this one gets selection and focus and is the next
        // anchor. It also serves Shift while there is no anchor yet.
        for (int i = 0; i < n; ++i)
            if (i != item) changeState(h, s, i, 0, LVIS_SELECTED);
        setState(h, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.anchor = item;
    }
    ensureVisibleRow(h, s, item);
}

void hitTestList(Hwnd h, const ListState& s, LvHitTestInfo& info)
{
    info.iItem = -1;
    info.iSubItem = 0;
    info.flags = 0;
    const Rect rc = clientRect(h);
    const Point p = info.pt;
    // Outside the client area the flags can combine, for instance to the right and below, and no
    // row is given.
    if (p.x < 0) info.flags |= LVHT_TOLEFT;
    if (p.x >= rc.right) info.flags |= LVHT_TORIGHT;
    if (p.y >= rc.bottom) info.flags |= LVHT_BELOW;
    if (info.flags) return;
    // As the platform computes it: truncated toward zero from the top row.
    const int row = s.top + (p.y - s.headerHeight) / rowHeightOf(s);
    // With top 0, rows of 17 and a header of 20, y 2 gives -18 / 17 = -1 and counts as above; y 10
    // gives -10 / 17 = 0, the top row.
    if (row < 0) {
        info.flags = LVHT_ABOVE;
        return;
    }
    if (row >= static_cast<int>(s.rows.size())) {
        info.flags = LVHT_NOWHERE;
        return;
    }
    const HeaderState* hs = headerOf(s);
    int x = -s.scrollX;
    // A row is reported only at a point inside a visible column. Right of the last column the
    // answer is LVHT_NOWHERE with item -1, even level with a row.
    if (hs) {
        for (int c : hs->order) {
            const int w = std::max(0, hs->items[static_cast<std::size_t>(c)].width);
            if (p.x >= x && p.x < x + w) {
                info.iItem = row;
                info.iSubItem = c;
                const int box = (s.ex & LVS_EX_CHECKBOXES) ? kSmallIconSize : 0;
                const bool image = s.rows[static_cast<std::size_t>(row)].image >= 0 && s.imageHeight > 0;
                // Only column 0 has parts: first the check box, then the image, then the label.
                // Elsewhere, and without box or image, the whole cell is label.
                info.flags = (c == 0 && box && p.x < x + box)                              ? LVHT_ONITEMSTATEICON
                             : (c == 0 && image && p.x >= x + box && p.x < x + box + s.imageHeight) ? LVHT_ONITEMICON
                                                                                            : LVHT_ONITEMLABEL;
                return;
            }
            x += w;
        }
    }
    info.flags = LVHT_NOWHERE;
}

bool rowRect(Hwnd h, const ListState& s, int item, int code, Rect& r)
{
    (void)h;
    if (item < 0 || item >= static_cast<int>(s.rows.size())) return false;
    const int rh = rowHeightOf(s);
    // The row need not be in view. With a header of 20, rows of 17 and top 2, item 5 is at 20 + 3
    // * 17 = 71; a row before top gets a place above the first visible one.
    const int top = s.headerHeight + (item - s.top) * rh;
    r = Rect{-s.scrollX, top, totalWidth(s) - s.scrollX, top + rh};
    if (code == LVIR_LABEL || code == LVIR_ICON) {
        int left = 0, right = 0;
        // Without a column 0 the whole row's rectangle is kept and the call still succeeds.
        if (!columnSpan(s, 0, left, right)) return true;
        const int box = (s.ex & LVS_EX_CHECKBOXES) ? kSmallIconSize : 0;
        // The icon part is the strip of the check box at the left of column 0, empty without check
        // boxes; the label takes the rest of the column.
        r.left = code == LVIR_ICON ? left : left + box;
        r.right = code == LVIR_ICON ? left + box : right;
    }
    return true;
}

bool cellRect(Hwnd h, const ListState& s, int item, int sub, int code, Rect& r)
{
    if (!rowRect(h, s, item, LVIR_BOUNDS, r)) return false;
    // Column 0 with LVIR_BOUNDS is the whole row, as on the platform.
    if (sub == 0 && code == LVIR_BOUNDS) return true;
    if (sub == 0) return rowRect(h, s, item, code, r);
    int left = 0, right = 0;
    // For the other columns code plays no part: the cell has the row's height and the column's
    // edges.
    if (!columnSpan(s, sub, left, right)) return false;
    r.left = left;
    r.right = right;
    return true;
}

void toggleCheck(Hwnd h, ListState& s, int item)
{
    if (item < 0 || item >= static_cast<int>(s.rows.size())) return;
    const bool on = ((s.rows[static_cast<std::size_t>(item)].state & LVIS_STATEIMAGEMASK) >> 12) == 2;
    // Goes through setState, so the parent is told and can refuse. A row with no state image yet
    // counts as unchecked and becomes checked.
    setState(h, s, item, indexToStateImageMask(on ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void notifyClick(Hwnd h, unsigned code, const LvHitTestInfo& ht)
{
    NmItemActivate nm;
    nm.iItem = ht.iItem;
    nm.iSubItem = ht.iSubItem;
    nm.ptAction = ht.pt;
    // The keys are read when the notification is built, not taken from the mouse message.
    nm.uKeyFlags = (ctrlDown() ? LVKF_CONTROL : 0u) | (shiftDown() ? LVKF_SHIFT : 0u);
    notifyParent(h, code, nm.hdr);
}

void paintList(Hwnd h, ListState& s)
{
    Canvas& c = beginPaint(h);
    const Rect rc = clientRect(h);
    c.fillRect(rc, getSysColor(COLOR_WINDOW));
    const std::uint32_t style = sys::getWindowStyle(h);
    const unsigned id = static_cast<unsigned>(sys::getDlgCtrlID(h));
    const Hwnd parent = sys::getParent(h);
    const HeaderState* hs = headerOf(s);
    const bool focused = sys::getFocus() == h;
    const int rh = rowHeightOf(s);
    LResult custom = CDRF_DODEFAULT;
    // The parent is asked once per paint, and its answer decides whether it is asked again for
    // each row. Owner-drawn lists skip this, as the parent draws their rows itself.
    if (!(style & LVS_OWNERDRAWFIXED)) {
        NmLvCustomDraw cd;
        cd.dwDrawStage = CDDS_PREPAINT;
        cd.dc = &c;
        cd.rc = rc;
        custom = notifyParent(h, NM_CUSTOMDRAW, cd.hdr);
    }
    for (int i = s.top; i < static_cast<int>(s.rows.size()); ++i) {
        const int y = s.headerHeight + (i - s.top) * rh;
        // Only rows that start above the bottom edge are drawn, a cut-off last one included, so
        // the cost depends on the window's height and not on the number of rows.
        if (y >= rc.bottom) break;
        const Row& row = s.rows[static_cast<std::size_t>(i)];
        const Rect bounds{-s.scrollX, y, totalWidth(s) - s.scrollX, y + rh};
        if (style & LVS_OWNERDRAWFIXED) {
            DrawItemStruct d;
            d.ctlType = ODT_LISTVIEW;
            d.ctlId = id;
            d.itemId = static_cast<unsigned>(i);
            d.itemAction = ODA_DRAWENTIRE;
            // The focus is shown only while the list has it, though the row keeps LVIS_FOCUSED.
            d.itemState = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                          ((row.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0u);
            d.hwndItem = h;
            d.dc = &c;
            d.rcItem = bounds;
            d.itemData = row.data;
            c.saveState();
            sys::sendMessage(parent, WM_DRAWITEM, id, reinterpret_cast<LParam>(&d));
            c.restoreState();
            continue;
        }
        // Without the focus the selection is painted like ordinary rows, unless LVS_SHOWSELALWAYS
        // is set; the state itself stays.
        const bool selected = (row.state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
        Color text = selected ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_WINDOWTEXT);
        Color back = selected ? getSysColor(COLOR_HIGHLIGHT) : getSysColor(COLOR_WINDOW);
        if (custom & CDRF_NOTIFYITEMDRAW) {
            NmLvCustomDraw cd;
            cd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.dc = &c;
            cd.rc = bounds;
            cd.dwItemSpec = static_cast<std::uintptr_t>(i);
            cd.uItemState = row.state;
            cd.lItemlParam = static_cast<LParam>(row.data);
            cd.clrText = text;
            cd.clrTextBk = back;
            // CDRF_SKIPDEFAULT means the parent has drawn the row. Otherwise the colours are read
            // back, as it may have changed them for this row only.
            if (notifyParent(h, NM_CUSTOMDRAW, cd.hdr) & CDRF_SKIPDEFAULT) continue;
            text = cd.clrText;
            back = cd.clrTextBk;
        }
        c.fillRect(bounds, back);
        if (!hs) continue;
        int x = -s.scrollX;
        for (int col : hs->order) {
            const HeaderEntry& e = hs->items[static_cast<std::size_t>(col)];
            const int w = std::max(0, e.width);
            const Rect cell{x, y, x + w, y + rh};
            x += w;
            if (w == 0) continue;
            Rect textRect{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
            if (col == 0 && (s.ex & LVS_EX_CHECKBOXES)) {
                const bool on = ((row.state & LVIS_STATEIMAGEMASK) >> 12) == 2;
                // Centres the 13 pixel box: in a row of 17 it starts 2 pixels down.
                const int top = y + (rh - 13) / 2;
                c.drawFrameControl(Rect{cell.left + 2, top, cell.left + 15, top + 13}, DFC_BUTTON,
                                   DFCS_BUTTONCHECK | (on ? DFCS_CHECKED : 0u));
                textRect.left = cell.left + kSmallIconSize + 2;
            }
            unsigned fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
            if ((e.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) fmt |= DT_RIGHT;
            else if ((e.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) fmt |= DT_CENTER;
            c.setBkMode(TRANSPARENT);
            c.setTextColor(text);
            c.drawText(cellText(h, s, i, col), textRect, fmt);
            if (s.ex & LVS_EX_GRIDLINES) c.frameRect(cell, getSysColor(COLOR_3DLIGHT));
        }
    }
}

// The default answer to a divider double click: the widest cell.
void autosizeColumn(Hwnd h, ListState& s, int column)
{
    HeaderState* hs = headerOf(s);
    if (!hs || column < 0 || column >= static_cast<int>(hs->items.size())) return;
    // The title counts too, so the column never gets narrower than its own heading. The 12 added
    // below are the same margin insertColumn gives: a widest text of 80 makes the column 92.
    int widest = textWidth(hs->items[static_cast<std::size_t>(column)].text);
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
        widest = std::max(widest, textWidth(cellText(h, s, i, column)));
    hs->items[static_cast<std::size_t>(column)].width = widest + 12;
    invalidate(s.header);
    invalidate(h);
}

// Stable merge sort that stays within bounds whatever the compare
// function answers.
template <class Less>
void mergeSort(std::vector<int>& v, Less less)
{
    // Works bottom-up: runs of 1, 2, 4 and so on are merged into tmp, which then changes places
    // with v. {3, 1, 2} becomes {1, 3} and {2}, then {1, 2, 3}. Each index is tested against its
    // run's end before use, so contradictory answers can only give a wrong order. On a tie the
    // left entry goes first, which keeps equal rows in their old order.
    std::vector<int> tmp(v.size());
    for (std::size_t width = 1; width < v.size(); width *= 2) {
        for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
            // Both ends are cut at the size, so a last run without a partner is simply copied.
            const std::size_t mid = std::min(lo + width, v.size());
            const std::size_t hi = std::min(lo + 2 * width, v.size());
            std::size_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi) tmp[k++] = less(v[b], v[a]) ? v[b++] : v[a++];
            while (a < mid) tmp[k++] = v[a++];
            while (b < hi) tmp[k++] = v[b++];
        }
        v.swap(tmp);
    }
}

}  // namespace

namespace detail {

LResult listViewProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, listViewProc)) return result;
    if (message == WM_CREATE) {
        Record* r = record(h);
        // Without a record there is nowhere to keep the state, and -1 makes the creation fail.
        if (!r) return -1;
        auto st = std::make_unique<ListState>();
        const Rect rc = clientRect(h);
        // Created with height 0; layoutHeader gives it its real place once the state is stored.
        st->header = ui::createWindow(kHeaderClass, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ,
                                  Rect{0, 0, rc.right, 0}, h, 0);
        // Taken before the move: the pointer changes owner, but the object stays where it is and
        // the reference holds.
        ListState& s = *st;
        r->state = std::move(st);
        layoutHeader(h, s);
        return 0;
    }
    auto* s = stateOf<ListState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    const int n = static_cast<int>(s->rows.size());
    switch (message) {
    case WM_SIZE:
        layoutHeader(h, *s);
        return 0;
    case LVM_CANCELEDITLABEL:
        // Serves both ends of an edit. After the message finish posted, the call of finish returns
        // at once and the box is destroyed; while an edit is running it is cancelled and reported
        // first. The message that this second case posts finds no editor and does nothing.
        if (s->editor) {
            s->editor->finish(true);
            s->editor->destroy();
            s->editor.reset();
        }
        return 0;
    case WM_DESTROY:
        if (s->editor) {
            // Marked as done first, so the box sends no LVN_ENDLABELEDIT while the list is being
            // taken down.
            s->editor->done = true;
            s->editor.reset();
        }
        return sys::defWindowProc(h, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        invalidate(h);
        NmHdr nm;
        notifyParent(h, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, nm);
        return 0;
    }
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NmHeader*>(lParam);
        // Notifications of other children, such as the label's edit box, are not for this code.
        if (!nm || nm->hdr.hwndFrom != s->header) return 0;
        switch (nm->hdr.code) {
        case HDN_ITEMCLICKW:
        case HDN_ITEMCLICKA:
            // The column goes in iSubItem and the item is -1, as a column click belongs to no row.
            // The list does not sort by itself.
            if (!(sys::getWindowStyle(h) & LVS_NOSORTHEADER))
                notifyList(h, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0);
            return 0;
        case HDN_BEGINDRAG:
            // Here 1 is the veto: without LVS_EX_HEADERDRAGDROP the header drops the gesture.
            return (s->ex & LVS_EX_HEADERDRAGDROP) ? 0 : 1;
        case HDN_DIVIDERDBLCLICKW:
        case HDN_DIVIDERDBLCLICKA:
            autosizeColumn(h, *s, nm->iItem);
            return 0;
        case HDN_ENDDRAG:
        case HDN_ITEMCHANGEDW:
        case HDN_ENDTRACKW:
            // The 0 returned accepts the new width or order; the cells are drawn again to match.
            invalidate(h);
            return 0;
        default:
            return 0;
        }
    }
    case WM_DRAWITEM:
        // The header's owner drawing goes to the list's parent.
        return sys::sendMessage(sys::getParent(h), WM_DRAWITEM, wParam, lParam);
    case WM_KEYDOWN: {
        NmLvKeyDown kd;
        kd.wVKey = static_cast<unsigned>(wParam);
        notifyParent(h, LVN_KEYDOWN, kd.hdr);
        if (n == 0) return 0;
        const int cur = focusedRow(*s);
        const int page = std::max(1, countPerPageOf(h, *s));
        // With no focused row cur is -1: Up, Down and Page Up then lead to row 0, and Page Down to
        // row page - 1 or the last one.
        int to = cur;
        switch (wParam) {
        case VK_UP: to = std::max(0, cur - 1); break;
        case VK_DOWN: to = std::min(n - 1, cur + 1); break;
        case VK_PRIOR: to = std::max(0, cur - page); break;
        case VK_NEXT: to = std::min(n - 1, cur + page); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
            // Check boxes take precedence over Ctrl+Space, which otherwise switches the selection
            // of the focused row.
            if (cur >= 0 && (s->ex & LVS_EX_CHECKBOXES)) toggleCheck(h, *s, cur);
            else if (cur >= 0 && ctrlDown()) selectByUser(h, *s, cur, true, false);
            return 0;
        default:
            return 0;
        }
        if (to < 0) to = 0;
        // Ctrl moves the focus alone and leaves selection and anchor, so a following Ctrl+Space
        // can add a distant row.
        if (ctrlDown()) {
            setState(h, *s, to, LVIS_FOCUSED, LVIS_FOCUSED);
            ensureVisibleRow(h, *s, to);
        } else {
            selectByUser(h, *s, to, false, shiftDown());
        }
        return 0;
    }
    case WM_SETCURSOR:
        // The mouse at rest on a row of a list with info tips: the parent
        // gives the tip (once per row reached).
        if ((s->ex & LVS_EX_INFOTIP) && static_cast<unsigned>(lParam >> 16) == WM_MOUSEMOVE &&
            static_cast<Hwnd>(wParam) == h) {
            LvHitTestInfo ht;
            ht.pt = screenToClient(h, getCursorPos());
            hitTestList(h, *s, ht);
            // Each row is asked for once when the mouse reaches it. The text sent along is that of
            // column 0; the parent may replace it, and what it leaves there is kept.
            if (ht.iItem >= 0 && ht.iItem != s->tipRow) {
                s->tipRow = ht.iItem;
                NmLvGetInfoTip tip;
                tip.iItem = ht.iItem;
                tip.iSubItem = ht.iSubItem;
                tip.text = cellText(h, *s, ht.iItem, 0);
                notifyParent(h, LVN_GETINFOTIP, tip.hdr);
                s->tip = tip.text;
            } else if (ht.iItem < 0) {
                // Forgetting the row makes a return to it ask again.
                s->tipRow = -1;
            }
        }
        return sys::defWindowProc(h, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (!focusWithin(h)) sys::setFocus(h);
        LvHitTestInfo ht;
        ht.pt = pointOf(lParam);
        hitTestList(h, *s, ht);
        if (message == WM_RBUTTONDOWN) {
            // A right click inside a selection keeps it, so a menu can act on all the selected
            // rows; on an unselected row it selects that row alone.
            if (ht.iItem >= 0 && !(s->rows[static_cast<std::size_t>(ht.iItem)].state & LVIS_SELECTED))
                selectByUser(h, *s, ht.iItem, false, false);
            notifyClick(h, NM_RCLICK, ht);
            return 0;
        }
        // A click on the box changes the check and leaves selection and focus as they are.
        if (ht.iItem >= 0 && (ht.flags & LVHT_ONITEMSTATEICON) && (s->ex & LVS_EX_CHECKBOXES)) {
            toggleCheck(h, *s, ht.iItem);
        } else if (ht.iItem >= 0) {
            selectByUser(h, *s, ht.iItem, ctrlDown(), shiftDown());
        } else if (!ctrlDown() && !shiftDown()) {
            // A plain click off the rows clears the selection; with Ctrl or Shift it is kept.
            setState(h, *s, -1, 0, LVIS_SELECTED);
        }
        // Sent after the state changes, so a handler that reads the selection sees the new one. It
        // is sent for clicks off the rows too, with item -1.
        notifyClick(h, message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, ht);
        return 0;
    }
    case WM_PAINT:
        // Brings the header's height up to date before the rows are placed below it.
        layoutHeader(h, *s);
        paintList(h, *s);
        return 0;
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// -------------------------------------------------------------- objects

namespace {

// Null when the handle has no list state; each wrapper below tests this before it goes on.
ListState* listOf(Hwnd h)
{
    return stateOf<ListState>(h);
}

}  // namespace

int Header::itemCount() const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    return s ? static_cast<int>(s->items.size()) : 0;
}

// Puts the item in at index, or at the end when index is larger, and returns where it went. Fields
// whose mask bit is not set start empty or 0.
int Header::insertItem(int index, const HdItem& item) const
{
    auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || index < 0) return -1;
    index = std::min(index, static_cast<int>(s->items.size()));
    HeaderEntry e;
    if (item.mask & HDI_TEXT) e.text = item.text;
    if (item.mask & HDI_WIDTH) e.width = item.cxy;
    if (item.mask & HDI_FORMAT) e.fmt = item.fmt;
    if (item.mask & HDI_LPARAM) e.lParam = item.lParam;
    s->items.insert(s->items.begin() + index, e);
    // Existing entries are renumbered before the new one goes in, to keep order a permutation.
    // Inserting at 1 into order {1, 0} gives {2, 0} and then {2, 1, 0}.
    for (int& o : s->order)
        if (o >= index) ++o;
    int pos = static_cast<int>(s->order.size());
    // Without HDI_ORDER the display position equals the index, whatever order the other columns
    // are in.
    if (item.mask & HDI_ORDER) pos = std::clamp(item.iOrder, 0, pos);
    else pos = std::min(index, pos);
    s->order.insert(s->order.begin() + pos, index);
    ui::invalidate(hwnd_);
    ui::invalidate(parent());
    return index;
}

bool Header::deleteItem(int index) const
{
    auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    s->items.erase(s->items.begin() + index);
    // Removes the index and closes the gap in the numbers: deleting item 0 from order {2, 0, 1}
    // leaves {2, 1}, which becomes {1, 0}.
    std::erase(s->order, index);
    for (int& o : s->order)
        if (o > index) --o;
    ui::invalidate(hwnd_);
    ui::invalidate(parent());
    return true;
}

// The mask chooses the fields to fill; the others keep what the caller had in them.
bool Header::getItem(int index, HdItem& item) const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    const HeaderEntry& e = s->items[static_cast<std::size_t>(index)];
    if (item.mask & HDI_TEXT) item.text = e.text;
    if (item.mask & HDI_WIDTH) item.cxy = e.width;
    if (item.mask & HDI_FORMAT) item.fmt = e.fmt;
    if (item.mask & HDI_LPARAM) item.lParam = e.lParam;
    if (item.mask & HDI_ORDER) item.iOrder = s->position(index);
    return true;
}

bool Header::setItem(int index, const HdItem& item) const
{
    auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    HeaderEntry& e = s->items[static_cast<std::size_t>(index)];
    if (item.mask & HDI_TEXT) e.text = item.text;
    if (item.mask & HDI_WIDTH) e.width = std::max(0, item.cxy);
    if (item.mask & HDI_FORMAT) e.fmt = item.fmt;
    if (item.mask & HDI_LPARAM) e.lParam = item.lParam;
    if (item.mask & HDI_ORDER) {
        // The index is taken out before it is put back, so to is its position in the finished
        // order; the last place is size - 1.
        const int to = std::clamp(item.iOrder, 0, static_cast<int>(s->order.size()) - 1);
        std::erase(s->order, index);
        s->order.insert(s->order.begin() + to, index);
    }
    ui::invalidate(hwnd_);
    ui::invalidate(parent());
    return true;
}

Rect Header::itemRect(int index) const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return Rect{};
    return headerItemRect(hwnd_, *s, index);
}

std::vector<int> Header::orderArray() const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    return s ? s->order : std::vector<int>{};
}

bool Header::setOrderArray(const std::vector<int>& order) const
{
    auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || order.size() != s->items.size()) return false;
    // A sorted copy has to read 0, 1, 2 and so on: {2, 0, 1} is accepted, {0, 0, 1} or an index
    // out of range is refused and the old order stays.
    std::vector<int> check = order;
    std::sort(check.begin(), check.end());
    for (std::size_t i = 0; i < check.size(); ++i)
        if (check[i] != static_cast<int>(i)) return false;
    s->order = order;
    ui::invalidate(hwnd_);
    ui::invalidate(parent());
    return true;
}

int Header::orderToIndex(int order) const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    if (!s || order < 0 || order >= static_cast<int>(s->order.size())) return -1;
    return s->order[static_cast<std::size_t>(order)];
}

int Header::hitTest(Point client, unsigned* flags) const
{
    const auto* s = stateOf<HeaderState>(hwnd_);
    if (!s) return -1;
    return headerHitTest(hwnd_, *s, client, flags);
}

int ListView::insertColumn(int column, std::string_view title, int format, int width, int subItem) const
{
    ListState* s = listOf(hwnd_);
    if (!s || column < 0) return -1;
    Header header(s->header);
    HdItem item;
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    item.text.assign(title);
    item.fmt = format | HDF_STRING;  // other bits go to the header as they are (HDF_OWNERDRAW)
    // A negative width asks for one that fits the title, with 12 pixels to spare.
    item.cxy = width >= 0 ? width : textWidth(title) + 12;
    const int at = header.insertItem(column, item);
    if (at < 0) return -1;
    (void)subItem;
    // Cell texts follow their columns to the right. Rows that end before the new column need
    // nothing, as missing cells read as empty.
    for (Row& r : s->rows)
        if (static_cast<int>(r.texts.size()) > at) r.texts.insert(r.texts.begin() + at, std::string());
    layoutHeader(hwnd_, *s);
    return at;
}

bool ListView::deleteColumn(int column) const
{
    ListState* s = listOf(hwnd_);
    // The header checks the index, a negative one included, before any row is touched.
    if (!s || !Header(s->header).deleteItem(column)) return false;
    for (Row& r : s->rows)
        if (static_cast<int>(r.texts.size()) > column) r.texts.erase(r.texts.begin() + column);
    layoutHeader(hwnd_, *s);
    return true;
}

int ListView::columnCount() const
{
    const ListState* s = listOf(hwnd_);
    return s ? Header(s->header).itemCount() : 0;
}

// 0 can mean a hidden column as well as a missing one.
int ListView::columnWidth(int column) const
{
    const ListState* s = listOf(hwnd_);
    HdItem item;
    item.mask = HDI_WIDTH;
    return s && Header(s->header).getItem(column, item) ? item.cxy : 0;
}

bool ListView::setColumnWidth(int column, int width) const
{
    const ListState* s = listOf(hwnd_);
    HdItem item;
    item.mask = HDI_WIDTH;
    // Header::setItem raises a negative width to 0 and repaints header and list.
    item.cxy = width;
    return s && Header(s->header).setItem(column, item);
}

std::string ListView::columnTitle(int column) const
{
    const ListState* s = listOf(hwnd_);
    HdItem item;
    item.mask = HDI_TEXT;
    return s && Header(s->header).getItem(column, item) ? item.text : std::string();
}

int ListView::columnFormat(int column) const
{
    const ListState* s = listOf(hwnd_);
    HdItem item;
    item.mask = HDI_FORMAT;
    return s && Header(s->header).getItem(column, item) ? (item.fmt & HDF_JUSTIFYMASK) : 0;
}

std::vector<int> ListView::columnOrder() const
{
    const ListState* s = listOf(hwnd_);
    return s ? Header(s->header).orderArray() : std::vector<int>{};
}

bool ListView::setColumnOrder(const std::vector<int>& order) const
{
    const ListState* s = listOf(hwnd_);
    return s && Header(s->header).setOrderArray(order);
}

Hwnd ListView::header() const
{
    const ListState* s = listOf(hwnd_);
    return s ? s->header : 0;
}

int ListView::itemCount() const
{
    const ListState* s = listOf(hwnd_);
    return s ? static_cast<int>(s->rows.size()) : 0;
}

bool ListView::setItemCount(int count) const
{
    ListState* s = listOf(hwnd_);
    if (!s || count < 0) return false;
    // Only an LVS_OWNERDATA list gets its rows from this call; there, new rows start without state
    // and shrinking drops the state of the rows cut off.
    if (!ownerData(hwnd_)) return true;  // a hint for other lists
    s->rows.resize(static_cast<std::size_t>(count));
    // Keeps the first visible row inside the new count; an empty list goes back to 0.
    s->top = std::clamp(s->top, 0, std::max(0, count - 1));
    if (s->anchor >= count) s->anchor = -1;
    invalidate();
    return true;
}

int ListView::insertItem(int item, std::string_view text, int image) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || ownerData(hwnd_)) return -1;
    const int n = static_cast<int>(s->rows.size());
    const std::uint32_t st = style();
    // In a sorted list the index asked for is ignored. The scan stops at the first row that
    // belongs after the new text, so one equal to existing rows goes behind them: "b" between "a"
    // and "c" gets index 1.
    if (st & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool down = (st & LVS_SORTDESCENDING) != 0;
        item = 0;
        while (item < n) {
            const int c = collate(s->rows[static_cast<std::size_t>(item)].texts.empty()
                                                 ? std::string()
                                                 : s->rows[static_cast<std::size_t>(item)].texts[0],
                                             text);
            if (down ? c < 0 : c > 0) break;
            ++item;
        }
    }
    item = std::min(item, n);
    Row r;
    r.texts.emplace_back(text);
    r.image = image;
    // Starts unchecked, like the rows setExtendedStyle finds when it turns the boxes on.
    if (s->ex & LVS_EX_CHECKBOXES) r.state = indexToStateImageMask(1);
    s->rows.insert(s->rows.begin() + item, std::move(r));
    // Rows from this index on move down by one, and the anchor with them; an anchor of -1 is below
    // any item and stays.
    if (s->anchor >= item) ++s->anchor;
    notifyList(hwnd_, LVN_INSERTITEM, item, 0, 0, 0, 0);
    invalidate();
    return item;
}

bool ListView::deleteItem(int item) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
    // Sent while the row still exists and with its data, so the parent can read the row or release
    // what the data refers to.
    notifyList(hwnd_, LVN_DELETEITEM, item, 0, 0, 0, static_cast<LParam>(s->rows[static_cast<std::size_t>(item)].data));
    s->rows.erase(s->rows.begin() + item);
    // An anchor on the deleted row is lost; one further down moves up with its row.
    if (s->anchor == item) s->anchor = -1;
    else if (s->anchor > item) --s->anchor;
    s->top = std::clamp(s->top, 0, std::max(0, static_cast<int>(s->rows.size()) - 1));
    invalidate();
    return true;
}

bool ListView::deleteAllItems() const
{
    ListState* s = listOf(hwnd_);
    if (!s) return false;
    NmListView nm;
    // One notification stands for all rows: no LVN_DELETEITEM is sent, so a parent that owns what
    // the data refers to has to release it here.
    nm.iItem = -1;
    notifyParent(hwnd_, LVN_DELETEALLITEMS, nm.hdr);
    s->rows.clear();
    s->top = 0;
    s->anchor = -1;
    invalidate();
    return true;
}

std::string ListView::itemText(int item, int subItem) const
{
    const ListState* s = listOf(hwnd_);
    return s ? cellText(hwnd_, *s, item, subItem) : std::string();
}

bool ListView::setItemText(int item, int subItem, std::string_view text) const
{
    ListState* s = listOf(hwnd_);
    if (!s || ownerData(hwnd_) || item < 0 || item >= static_cast<int>(s->rows.size()) || subItem < 0)
        return false;
    Row& r = s->rows[static_cast<std::size_t>(item)];
    // Cells between the old end and the new one are created empty: with one text present, setting
    // column 3 makes four.
    if (static_cast<int>(r.texts.size()) <= subItem) r.texts.resize(static_cast<std::size_t>(subItem) + 1);
    r.texts[static_cast<std::size_t>(subItem)].assign(text);
    invalidate();
    return true;
}

// The caller's own value. The list passes it on in its state, deletion and drawing notifications
// and hands it to the compare function of sortItems.
std::uintptr_t ListView::itemData(int item) const
{
    const ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return 0;
    return s->rows[static_cast<std::size_t>(item)].data;
}

bool ListView::setItemData(int item, std::uintptr_t data) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
    s->rows[static_cast<std::size_t>(item)].data = data;
    return true;
}

// A missing row gives 0, the same as a row with none of the bits asked.
unsigned ListView::itemState(int item, unsigned mask) const
{
    const ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return 0;
    return s->rows[static_cast<std::size_t>(item)].state & mask;
}

// Item -1 applies the change to every row; see setState for what the result means.
bool ListView::setItemState(int item, unsigned state, unsigned mask) const
{
    ListState* s = listOf(hwnd_);
    return s && setState(hwnd_, *s, item, state, mask);
}

int ListView::itemImage(int item) const
{
    const ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return -1;
    return s->rows[static_cast<std::size_t>(item)].image;
}

bool ListView::setItemImage(int item, int image) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
    s->rows[static_cast<std::size_t>(item)].image = image;
    invalidate();
    return true;
}

Hwnd ListView::editLabel(int item) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return 0;
    if (s->editor) {
        s->editor->finish(true);
        s->editor->destroy();
        s->editor.reset();
    }
    Rect r;
    // The box covers column 0 to the right of the check box.
    if (!rowRect(hwnd_, *s, item, LVIR_LABEL, r)) return 0;
    auto editor = std::make_unique<LabelEditor>(hwnd_, item);
    const Hwnd e = ui::createWindow(kEditClass, cellText(hwnd_, *s, item, 0),
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, hwnd_, 1);
    // Without a subclassed box, Enter, Escape and the loss of focus would not end the edit, so the
    // call gives 0.
    if (!e || !editor->subclass(e)) return 0;
    s->editor = std::move(editor);
    sys::setFocus(e);
    // Selects the whole text, so that typing replaces it.
    Edit(e).setSel(0, -1);
    return e;
}

Hwnd ListView::editControl() const
{
    const ListState* s = listOf(hwnd_);
    // A finished edit counts as gone although its box exists until the posted message arrives.
    return s && s->editor && !s->editor->done ? s->editor->hwnd() : 0;
}

bool ListView::check(int item) const
{
    return (itemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

bool ListView::setCheck(int item, bool on) const
{
    return setItemState(item, indexToStateImageMask(on ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// Looks behind start, so -1 begins at row 0 and passing each result back in walks through the
// matches. With both flags a row must be focused and selected; with neither, each row matches and
// the next one is returned.
int ListView::nextItem(int start, unsigned flags) const
{
    const ListState* s = listOf(hwnd_);
    if (!s) return -1;
    const unsigned want = (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0u) | (flags & LVNI_SELECTED ? LVIS_SELECTED : 0u);
    for (int i = std::max(0, start + 1); i < static_cast<int>(s->rows.size()); ++i)
        if ((s->rows[static_cast<std::size_t>(i)].state & want) == want) return i;
    return -1;
}

int ListView::selectedCount() const
{
    const ListState* s = listOf(hwnd_);
    if (!s) return 0;
    return static_cast<int>(std::count_if(s->rows.begin(), s->rows.end(),
                                          [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; }));
}

std::uint32_t ListView::extendedStyle() const
{
    const ListState* s = listOf(hwnd_);
    return s ? s->ex : 0;
}

// Replaces the whole style, so a caller that wants to add a bit has to combine it with
// extendedStyle first. Returns the previous style.
std::uint32_t ListView::setExtendedStyle(std::uint32_t style) const
{
    ListState* s = listOf(hwnd_);
    if (!s) return 0;
    const std::uint32_t old = std::exchange(s->ex, style);
    // Only rows without a state image become unchecked; rows that had one keep it. The bits are
    // set directly, without notifications.
    if ((style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (Row& r : s->rows)
            if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= indexToStateImageMask(1);
    if (Hwnd hd = s->header) {
        const std::uint32_t hs = sys::getWindowStyle(hd);
        // The header tests its own HDS_DRAGDROP before it starts a drag, so the list's setting is
        // mirrored there.
        sys::setWindowStyle(hd, (style & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~HDS_DRAGDROP));
    }
    invalidate();
    return old;
}

int ListView::setImageHeight(int height) const
{
    ListState* s = listOf(hwnd_);
    if (!s) return 0;
    const int old = std::exchange(s->imageHeight, std::max(0, height));
    invalidate();
    return old;
}

int ListView::imageHeight() const
{
    const ListState* s = listOf(hwnd_);
    return s ? s->imageHeight : 0;
}

int ListView::rowHeight() const
{
    const ListState* s = listOf(hwnd_);
    return s ? rowHeightOf(*s) : kListRowHeight;
}

bool ListView::itemRect(int item, Rect& rect, int code) const
{
    const ListState* s = listOf(hwnd_);
    return s && rowRect(hwnd_, *s, item, code, rect);
}

bool ListView::subItemRect(int item, int subItem, int code, Rect& rect) const
{
    const ListState* s = listOf(hwnd_);
    return s && cellRect(hwnd_, *s, item, subItem, code, rect);
}

// The last text is kept after the mouse has left the rows, but tipRow is then -1 and an empty text
// is returned.
std::string ListView::infoTip() const
{
    const auto* s = stateOf<ListState>(hwnd_);
    return s && s->tipRow >= 0 ? s->tip : std::string();
}

int ListView::hitTest(LvHitTestInfo& info) const
{
    const ListState* s = listOf(hwnd_);
    if (!s) return -1;
    hitTestList(hwnd_, *s, info);
    return info.iItem;
}

// The common hit test already fills in the column, so both methods give the same answer.
int ListView::subItemHitTest(LvHitTestInfo& info) const
{
    return hitTest(info);
}

int ListView::topIndex() const
{
    const ListState* s = listOf(hwnd_);
    return s ? s->top : 0;
}

int ListView::countPerPage() const
{
    const ListState* s = listOf(hwnd_);
    return s ? countPerPageOf(hwnd_, *s) : 0;
}

bool ListView::ensureVisible(int item) const
{
    ListState* s = listOf(hwnd_);
    if (!s || item < 0 || item >= static_cast<int>(s->rows.size())) return false;
    ensureVisibleRow(hwnd_, *s, item);
    return true;
}

bool ListView::scroll(int dx, int dy) const
{
    ListState* s = listOf(hwnd_);
    if (!s) return false;
    const Rect rc = clientRect();
    // Stops where the last column meets the right edge, or at 0 when the columns fit.
    s->scrollX = std::clamp(s->scrollX + dx, 0, std::max(0, totalWidth(*s) - rc.right));
    const int rows = static_cast<int>(s->rows.size());
    // The last page stays full: 25 rows with 10 to a page allow a top of at most 15.
    const int maxTop = std::max(0, rows - countPerPageOf(hwnd_, *s));
    // dy is in pixels but the list moves by whole rows, rounded toward zero: with rows of 17, 40
    // scrolls two rows and 10 none.
    s->top = std::clamp(s->top + dy / rowHeightOf(*s), 0, maxTop);
    invalidate();
    return true;
}

int ListView::scrollX() const
{
    const ListState* s = listOf(hwnd_);
    return s ? s->scrollX : 0;
}

// The range is ignored and the whole list repainted.
bool ListView::redrawItems(int, int) const
{
    invalidate();
    return true;
}

// Orders the rows by what compare says of their data values, not of their texts or indices, so the
// data has to be set before. An LVS_OWNERDATA list is refused, as its contents belong to the
// parent.
bool ListView::sortItems(Compare compare, LParam context) const
{
    ListState* s = listOf(hwnd_);
    if (!s || !compare || ownerData(hwnd_)) return false;
    // Indices are sorted first, so the rows stay in place while compare runs and each is moved
    // just once afterwards.
    std::vector<int> idx(s->rows.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    const std::vector<Row>& rows = s->rows;
    mergeSort(idx, [&](int a, int b) {
        return compare(static_cast<LParam>(rows[static_cast<std::size_t>(a)].data),
                       static_cast<LParam>(rows[static_cast<std::size_t>(b)].data), context) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(idx.size());
    int anchor = -1;
    for (std::size_t k = 0; k < idx.size(); ++k) {
        // Follows the anchor to its row's new index. Selection, focus and check marks need no such
        // care: they are part of the row and move with it.
        if (idx[k] == s->anchor) anchor = static_cast<int>(k);
        sorted.push_back(std::move(s->rows[static_cast<std::size_t>(idx[k])]));
    }
    s->rows.swap(sorted);
    s->anchor = anchor;
    invalidate();
    return true;
}

}  // namespace ui
