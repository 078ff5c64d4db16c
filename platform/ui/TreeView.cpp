/*
 * Stores the tree as a map from item handles to nodes, each holding its parent's handle and its
 * ordered children; top-level items have parent 0 and are listed in roots. Painting, hit testing,
 * the arrow keys and itemRect flatten the open part of the tree into rows with visibleItems, so
 * they agree on where an item is. User actions go through select and userExpand, which ask the
 * parent window before a change and tell it afterwards. The public selectItem notifies as well,
 * while expand, setCheck and deletion are silent. Any change of structure must keep the map and
 * the child lists in step.
 */
#include "platform/ui/TreeView.h"

#include <algorithm>
#include <map>

#include "platform/sys/encoding.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

// children is in display order. data belongs to the application and is only stored and handed
// back. expanded is kept while an ancestor is collapsed, so a reopened branch looks as it did
// before.
struct Node {
    std::string text;
    std::uintptr_t data = 0;
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    bool expanded = false;
    bool checked = false;
};

// Handle 0 means "no item", which is why next starts at 1. Handles only count up and are not
// reused after a deletion. Being a std::map, nodes keeps Node pointers valid while other items are
// inserted or erased.
struct TreeState : ControlState {
    std::map<TreeItem, Node> nodes;
    std::vector<TreeItem> roots;
    TreeItem next = 1;
    TreeItem selected = 0;
    // Index, among the visible rows, of the row drawn at y 0. Hit testing adds it and itemRect
    // subtracts it.
    int top = 0;

    Node* node(TreeItem i) { auto it = nodes.find(i); return it == nodes.end() ? nullptr : &it->second; }
    const Node* node(TreeItem i) const { auto it = nodes.find(i); return it == nodes.end() ? nullptr : &it->second; }
    // parent must be 0 or an existing item: operator[] would otherwise add an empty node under
    // that handle. Callers check this first.
    std::vector<TreeItem>& siblings(TreeItem parent) { return parent ? nodes[parent].children : roots; }
    // The list that holds the item itself, or null for an unknown handle. Since a node's handle is
    // always in its parent's list, a search for the item in a non-null result succeeds.
    const std::vector<TreeItem>* siblingsOf(TreeItem item) const
    {
        const Node* n = node(item);
        if (!n) return nullptr;
        return n->parent ? &node(n->parent)->children : &roots;
    }
    // Steps up to the top level: 0 for a top-level item, 2 for a grandchild of one.
    int depth(TreeItem item) const
    {
        int d = 0;
        for (const Node* n = node(item); n && n->parent; n = node(n->parent)) ++d;
        return d;
    }
    // Walks depth first, each item before its children, and skips what lies under a collapsed
    // item. The order of out is the order of the rows on screen.
    void visible(const std::vector<TreeItem>& list, std::vector<TreeItem>& out) const
    {
        for (TreeItem i : list) {
            out.push_back(i);
            const Node* n = node(i);
            if (n && n->expanded) visible(n->children, out);
        }
    }
    std::vector<TreeItem> visibleItems() const
    {
        std::vector<TreeItem> out;
        visible(roots, out);
        return out;
    }
    // Writes the visible rows only, indented by two spaces a level, with "> " for the selection,
    // "+ " or "- " for items with children, and the check marks when the style shows them.
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        const bool checks = (sys::getWindowStyle(h) & TVS_CHECKBOXES) != 0;
        for (TreeItem i : visibleItems()) {
            const Node* n = node(i);
            out += indent + std::string(static_cast<std::size_t>(depth(i)) * 2, ' ') + (i == selected ? "> " : "  ") +
                   (n->children.empty() ? "  " : n->expanded ? "- " : "+ ") +
                   (checks ? (n->checked ? "[x] " : "[ ] ") : "") + "\"" + n->text + "\"\n";
        }
    }
};

// Removes the item with its whole subtree, children first.
void erase(TreeState& s, TreeItem item)
{
    Node* n = s.node(item);
    if (!n) return;
    // Iterates over a copy, because each recursive call removes its handle from n->children.
    for (TreeItem c : std::vector<TreeItem>(n->children)) erase(s, c);
    // Must come before the node is erased, since n->parent is read from it.
    std::erase(s.siblings(n->parent), item);
    // The selection is cleared without a notification, also when it was on a descendant.
    if (s.selected == item) s.selected = 0;
    s.nodes.erase(item);
}

LResult notifyTree(Hwnd h, unsigned code, unsigned action, TreeItem oldItem, TreeItem newItem)
{
    NmTreeView nm;
    nm.action = action;
    nm.itemOld = oldItem;
    nm.itemNew = newItem;
    return notifyParent(h, code, nm.hdr);
}

// Returns whether item is now the selection. Item 0 clears the selection, and choosing the current
// item again succeeds without notifying.
bool select(Hwnd h, TreeState& s, TreeItem item, unsigned action)
{
    if (item == s.selected) return true;
    if (item && !s.node(item)) return false;
    // A non-zero answer vetoes the change before anything was modified.
    if (notifyTree(h, TVN_SELCHANGING, action, s.selected, item)) return false;
    // Keeps the former handle for TVN_SELCHANGED. The ancestors opened next send no expansion
    // notifications.
    const TreeItem old = std::exchange(s.selected, item);
    // The selection is shown: its ancestors open.
    for (Node* n = s.node(item); n && n->parent; n = s.node(n->parent)) s.node(n->parent)->expanded = true;
    invalidate(h);
    notifyTree(h, TVN_SELCHANGED, action, old, item);
    return true;
}

// Ignores items without children and requests that would change nothing, so the parent hears only
// of real changes. The notifications name the resulting direction, TVE_EXPAND or TVE_COLLAPSE,
// never TVE_TOGGLE.
void userExpand(Hwnd h, TreeState& s, TreeItem item, unsigned code)
{
    Node* n = s.node(item);
    if (!n || n->children.empty()) return;
    // A code other than toggle and expand collapses.
    const bool open = code == TVE_TOGGLE ? !n->expanded : code == TVE_EXPAND;
    if (open == n->expanded) return;
    if (notifyTree(h, TVN_ITEMEXPANDING, open ? TVE_EXPAND : TVE_COLLAPSE, 0, item)) return;
    n->expanded = open;
    invalidate(h);
    notifyTree(h, TVN_ITEMEXPANDED, open ? TVE_EXPAND : TVE_COLLAPSE, 0, item);
}

// Finds the row from y alone, then names the part of the row from x. The item is returned wherever
// x falls, so callers that care must look at the flags.
TreeItem treeHit(Hwnd h, const TreeState& s, Point p, unsigned* flags)
{
    const std::vector<TreeItem> rows = s.visibleItems();
    const int row = s.top + p.y / kListRowHeight;
    unsigned f = TVHT_NOWHERE;
    TreeItem found = 0;
    // p.y is tested by itself because integer division rounds toward zero: a y of -5 would
    // otherwise count as the top row.
    if (p.y >= 0 && row >= 0 && row < static_cast<int>(rows.size())) {
        found = rows[static_cast<std::size_t>(row)];
        // TVS_LINESATROOT shifts everything by one level to make room for the buttons of top-level
        // items. Without it their x0 is 0 and they have no button zone.
        const int depth = s.depth(found) + ((sys::getWindowStyle(h) & TVS_LINESATROOT) ? 1 : 0);
        const int x0 = depth * kTreeIndent;
        const bool checks = (sys::getWindowStyle(h) & TVS_CHECKBOXES) != 0;
        const int label = x0 + (checks ? kSmallIconSize : 0);
        // The zones run from left to right, so the order of the tests matters. At depth 2 the
        // first indent is TVHT_ONITEMINDENT, the second is the button, then come the check box if
        // there is one, the label and the rest of the row.
        if (p.x < x0 - kTreeIndent) f = TVHT_ONITEMINDENT;
        else if (p.x < x0) f = TVHT_ONITEMBUTTON;
        else if (checks && p.x < label) f = TVHT_ONITEMSTATEICON;
        else if (p.x < label + textWidth(s.node(found)->text) + 4) f = TVHT_ONITEMLABEL;
        else f = TVHT_ONITEMRIGHT;
    }
    if (flags) *flags = f;
    return found;
}

}  // namespace

namespace detail {

LResult treeProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, treeProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) r->state = std::make_unique<TreeState>();
        return 0;
    }
    auto* s = stateOf<TreeState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys and characters to the tree.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidate(h);
        return 0;
    case WM_KEYDOWN: {
        const std::vector<TreeItem> rows = s->visibleItems();
        const auto at = std::find(rows.begin(), rows.end(), s->selected);
        // -1 when nothing is selected or the selection is hidden in a collapsed branch. Down then
        // goes to row 0 and Up does nothing.
        const int i = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
        Node* n = s->node(s->selected);
        switch (wParam) {
        case VK_UP:
            if (i > 0) select(h, *s, rows[static_cast<std::size_t>(i - 1)], TVC_BYKEYBOARD);
            break;
        case VK_DOWN:
            if (i + 1 < static_cast<int>(rows.size())) select(h, *s, rows[static_cast<std::size_t>(i + 1)], TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            if (n) userExpand(h, *s, s->selected, TVE_EXPAND);
            break;
        case VK_LEFT:
            // Left first closes an open item; on a closed one it moves to the parent.
            if (n && n->expanded) userExpand(h, *s, s->selected, TVE_COLLAPSE);
            else if (n && n->parent) select(h, *s, n->parent, TVC_BYKEYBOARD);
            break;
        case VK_SPACE:
            if (n && (sys::getWindowStyle(h) & TVS_CHECKBOXES)) {
                // Checking by key or mouse sends no notification of its own.
                n->checked = !n->checked;
                invalidate(h);
            }
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        sys::setFocus(h);
        unsigned flags = 0;
        const TreeItem item = treeHit(h, *s, pointOf(lParam), &flags);
        if (item && message == WM_LBUTTONDOWN) {
            // The button toggles and the check box flips; a click anywhere else on the row selects
            // the item.
            if (flags == TVHT_ONITEMBUTTON) {
                userExpand(h, *s, item, TVE_TOGGLE);
            } else if (flags == TVHT_ONITEMSTATEICON) {
                s->node(item)->checked = !s->node(item)->checked;
                invalidate(h);
            } else {
                select(h, *s, item, TVC_BYMOUSE);
            }
        } else if (item && message == WM_LBUTTONDBLCLK) {
            // A double click toggles the item wherever it falls on the row. A right click changes
            // neither selection nor expansion.
            userExpand(h, *s, item, TVE_TOGGLE);
        }
        NmHdr nm;
        // Sent even when the click hit no item.
        notifyParent(h, message == WM_LBUTTONDOWN ? NM_CLICK : message == WM_RBUTTONDOWN ? NM_RCLICK : NM_DBLCLK, nm);
        return 0;
    }
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        paintFrame(c, h);
        const Rect rc = clientRect(h);
        const bool checks = (sys::getWindowStyle(h) & TVS_CHECKBOXES) != 0;
        const bool atRoot = (sys::getWindowStyle(h) & TVS_LINESATROOT) != 0;
        const std::vector<TreeItem> rows = s->visibleItems();
        // Starts at the row top and stops at the bottom edge; the last row may be cut.
        for (int i = s->top, y = 0; i < static_cast<int>(rows.size()) && y < rc.bottom; ++i, y += kListRowHeight) {
            const TreeItem item = rows[static_cast<std::size_t>(i)];
            const Node* n = s->node(item);
            // The same column as x0 in treeHit; change both together, and itemRect with them.
            int x = (s->depth(item) + (atRoot ? 1 : 0)) * kTreeIndent;
            // For a top-level item without TVS_LINESATROOT this is x -12, outside the window, so
            // no sign shows.
            if (!n->children.empty()) c.textOut(x - 12, y + 2, n->expanded ? "-" : "+");
            if (checks) {
                c.drawFrameControl(Rect{x, y + 2, x + 13, y + 15}, DFC_BUTTON,
                                   DFCS_BUTTONCHECK | (n->checked ? DFCS_CHECKED : 0u));
                x += kSmallIconSize;
            }
            const bool on = item == s->selected;
            const Rect label{x, y, x + textWidth(n->text) + 4, y + kListRowHeight};
            if (on) c.fillRect(label, getSysColor(COLOR_HIGHLIGHT));
            c.setBkMode(TRANSPARENT);
            c.setTextColor(on ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_WINDOWTEXT));
            // DT_NOPREFIX draws an ampersand as it is, and widths are measured on the unaltered
            // text too.
            c.drawText(n->text, Rect{label.left + 2, label.top, label.right, label.bottom},
                       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

namespace {

TreeState* treeOf(Hwnd h)
{
    return stateOf<TreeState>(h);
}

}  // namespace

// Returns the new handle, or 0 when the parent does not exist. The item starts collapsed and
// unchecked, and its parent is not opened.
TreeItem TreeView::insertItem(std::string_view text, TreeItem parent, TreeItem after) const
{
    TreeState* s = treeOf(hwnd_);
    if (!s) return 0;
    if (parent == TVI_ROOT) parent = 0;
    if (parent && !s->node(parent)) return 0;
    const TreeItem item = s->next++;
    Node n;
    n.text.assign(text);
    n.parent = parent;
    std::vector<TreeItem>& list = s->siblings(parent);
    std::size_t at = list.size();
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Goes after the items that sort before or equal to it and stops at the first greater one,
        // so the list should already be sorted: "b" among "a", "c" lands at index 1.
        at = 0;
        while (at < list.size() && collate(s->nodes[list[at]].text, text) <= 0) ++at;
    } else if (after != TVI_LAST) {
        // An after that is not among these siblings leaves the item at the end.
        const auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) at = static_cast<std::size_t>(it - list.begin()) + 1;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    s->nodes.emplace(item, std::move(n));
    invalidate();
    return item;
}

bool TreeView::deleteItem(TreeItem item) const
{
    TreeState* s = treeOf(hwnd_);
    if (!s || !s->node(item)) return false;
    erase(*s, item);
    invalidate();
    return true;
}

// next is not reset, so a handle kept from before does not come to name a new item.
bool TreeView::deleteAllItems() const
{
    TreeState* s = treeOf(hwnd_);
    if (!s) return false;
    s->nodes.clear();
    s->roots.clear();
    s->selected = 0;
    s->top = 0;
    invalidate();
    return true;
}

int TreeView::count() const
{
    const TreeState* s = treeOf(hwnd_);
    return s ? static_cast<int>(s->nodes.size()) : 0;
}

// Answers 0 when there is no such item, the handle is unknown or the code is not handled.
TreeItem TreeView::nextItem(TreeItem item, unsigned code) const
{
    TreeState* s = treeOf(hwnd_);
    if (!s) return 0;
    switch (code) {
    case TVGN_ROOT:
        return s->roots.empty() ? 0 : s->roots.front();
    case TVGN_CARET:
        return s->selected;
    case TVGN_CHILD: {
        // Both TVI_ROOT and 0 stand for the invisible root, whose first child is the first
        // top-level item.
        const Node* n = item == TVI_ROOT || item == 0 ? nullptr : s->node(item);
        if (item == TVI_ROOT || item == 0) return s->roots.empty() ? 0 : s->roots.front();
        return n && !n->children.empty() ? n->children.front() : 0;
    }
    case TVGN_PARENT: {
        const Node* n = s->node(item);
        return n ? n->parent : 0;
    }
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const std::vector<TreeItem>* list = s->siblingsOf(item);
        if (!list) return 0;
        const auto it = std::find(list->begin(), list->end(), item);
        if (code == TVGN_NEXT) return it + 1 < list->end() ? *(it + 1) : 0;
        return it != list->begin() ? *(it - 1) : 0;
    }
    case TVGN_NEXTVISIBLE: {
        const std::vector<TreeItem> rows = s->visibleItems();
        const auto it = std::find(rows.begin(), rows.end(), item);
        // 0 also when the item itself is hidden in a collapsed branch.
        return it != rows.end() && it + 1 != rows.end() ? *(it + 1) : 0;
    }
    default:
        return 0;
    }
}

std::string TreeView::itemText(TreeItem item) const
{
    const TreeState* s = treeOf(hwnd_);
    const Node* n = s ? s->node(item) : nullptr;
    return n ? n->text : std::string();
}

bool TreeView::setItemText(TreeItem item, std::string_view text) const
{
    TreeState* s = treeOf(hwnd_);
    Node* n = s ? s->node(item) : nullptr;
    if (!n) return false;
    n->text.assign(text);
    invalidate();
    return true;
}

std::uintptr_t TreeView::itemData(TreeItem item) const
{
    const TreeState* s = treeOf(hwnd_);
    const Node* n = s ? s->node(item) : nullptr;
    return n ? n->data : 0;
}

bool TreeView::setItemData(TreeItem item, std::uintptr_t data) const
{
    TreeState* s = treeOf(hwnd_);
    Node* n = s ? s->node(item) : nullptr;
    if (!n) return false;
    n->data = data;
    return true;
}

// Unlike userExpand it does not notify and cannot be vetoed. It also accepts an item without
// children, whose flag takes effect once children are added.
bool TreeView::expand(TreeItem item, unsigned code) const
{
    TreeState* s = treeOf(hwnd_);
    Node* n = s ? s->node(item) : nullptr;
    if (!n) return false;
    n->expanded = code == TVE_TOGGLE ? !n->expanded : code == TVE_EXPAND;
    invalidate();
    return true;
}

bool TreeView::expanded(TreeItem item) const
{
    const TreeState* s = treeOf(hwnd_);
    const Node* n = s ? s->node(item) : nullptr;
    return n && n->expanded;
}

// Notifies like a user's choice, with action TVC_UNKNOWN, so the parent may veto it and the result
// is then false.
bool TreeView::selectItem(TreeItem item) const
{
    TreeState* s = treeOf(hwnd_);
    return s && select(hwnd_, *s, item, TVC_UNKNOWN);
}

bool TreeView::check(TreeItem item) const
{
    const TreeState* s = treeOf(hwnd_);
    const Node* n = s ? s->node(item) : nullptr;
    return n && n->checked;
}

// The flag is stored whether or not the style shows check boxes.
bool TreeView::setCheck(TreeItem item, bool on) const
{
    TreeState* s = treeOf(hwnd_);
    Node* n = s ? s->node(item) : nullptr;
    if (!n) return false;
    n->checked = on;
    invalidate();
    return true;
}

// Sorts one level only, the top level for 0 or TVI_ROOT; deeper levels keep their order. Equal
// texts keep their relative order too.
bool TreeView::sortChildren(TreeItem item) const
{
    TreeState* s = treeOf(hwnd_);
    if (!s || (item && item != TVI_ROOT && !s->node(item))) return false;
    std::vector<TreeItem>& list = s->siblings(item == TVI_ROOT ? 0 : item);
    std::stable_sort(list.begin(), list.end(), [s](TreeItem a, TreeItem b) {
        return collate(s->nodes[a].text, s->nodes[b].text) < 0;
    });
    invalidate();
    return true;
}

std::vector<TreeItem> TreeView::visibleItems() const
{
    const TreeState* s = treeOf(hwnd_);
    return s ? s->visibleItems() : std::vector<TreeItem>{};
}

// The rectangle of the label alone, without button or check box; false when the item is hidden by
// a collapsed ancestor.
bool TreeView::itemRect(TreeItem item, Rect& rect) const
{
    const TreeState* s = treeOf(hwnd_);
    if (!s) return false;
    const std::vector<TreeItem> rows = s->visibleItems();
    const auto it = std::find(rows.begin(), rows.end(), item);
    if (it == rows.end()) return false;
    // Relative to top: row 5 with top 3 lies two row heights down, and a row above top gets a
    // negative y.
    const int y = (static_cast<int>(it - rows.begin()) - s->top) * kListRowHeight;
    const int x = (s->depth(item) + ((style() & TVS_LINESATROOT) ? 1 : 0)) * kTreeIndent +
                  ((style() & TVS_CHECKBOXES) ? kSmallIconSize : 0);
    rect = Rect{x, y, x + textWidth(s->node(item)->text) + 4, y + kListRowHeight};
    return true;
}

// Without a state object the answer is 0 and flags is not written.
TreeItem TreeView::hitTest(Point client, unsigned* flags) const
{
    const TreeState* s = treeOf(hwnd_);
    return s ? treeHit(hwnd_, *s, client, flags) : 0;
}

}  // namespace ui
