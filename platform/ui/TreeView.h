// The tree ("SysTreeView32"): items with a text, a data value, children,
// an expanded state and, with TVS_CHECKBOXES, a check. Rows are 17 pixels
// high; a level is indented by 19 pixels; the visible items are those
// whose ancestors are all expanded, in depth-first order.
//   A click on an item selects it (TVN_SELCHANGING may veto, then
//   TVN_SELCHANGED); on its button (the indent before it) expands or
//   collapses it (TVN_ITEMEXPANDING may veto, then TVN_ITEMEXPANDED); on
//   its check box toggles it. Up and Down move the selection among the
//   visible items, Right expands, Left collapses or goes to the parent,
//   Space toggles the check. NM_CLICK, NM_DBLCLK, NM_RCLICK follow clicks.
//   Item handles are numbers of this control, never reused by it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

constexpr int kTreeIndent = 19;

class UI_API TreeView : public Window {
public:
    using Window::Window;
    // parent TVI_ROOT for a top item; after TVI_FIRST, TVI_LAST, TVI_SORT
    // or a sibling. 0 on failure.
    TreeItem insertItem(std::string_view text, TreeItem parent = TVI_ROOT, TreeItem after = TVI_LAST) const;
    bool deleteItem(TreeItem item) const;  // with its children
    bool deleteAllItems() const;
    int count() const;
    TreeItem nextItem(TreeItem item, unsigned code) const;  // TVGN_...
    TreeItem root() const { return nextItem(0, TVGN_ROOT); }
    TreeItem child(TreeItem item) const { return nextItem(item, TVGN_CHILD); }
    TreeItem nextSibling(TreeItem item) const { return nextItem(item, TVGN_NEXT); }
    TreeItem parentItem(TreeItem item) const { return nextItem(item, TVGN_PARENT); }
    TreeItem selection() const { return nextItem(0, TVGN_CARET); }
    std::string itemText(TreeItem item) const;
    bool setItemText(TreeItem item, std::string_view text) const;
    std::uintptr_t itemData(TreeItem item) const;
    bool setItemData(TreeItem item, std::uintptr_t data) const;
    bool expand(TreeItem item, unsigned code) const;  // TVE_... (no notification)
    bool expanded(TreeItem item) const;
    bool selectItem(TreeItem item) const;  // notifies as a program's change
    bool check(TreeItem item) const;
    bool setCheck(TreeItem item, bool on) const;
    bool sortChildren(TreeItem item) const;
    std::vector<TreeItem> visibleItems() const;
    bool itemRect(TreeItem item, Rect& rect) const;
    TreeItem hitTest(Point client, unsigned* flags = nullptr) const;
    std::string_view typeName() const override { return "TreeView"; }
};

}  // namespace ui
