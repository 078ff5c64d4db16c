// The list control in report view and its header control.
//
//   ListView ("SysListView32"): rows of cells under a header (a child
//   window, control id 0, kept by the header control: the columns are its
//   items, their display order its order). Rows hold a text per column, a
//   data value, states (LVIS_SELECTED, LVIS_FOCUSED, the check state image
//   1 unchecked / 2 checked of LVS_EX_CHECKBOXES) and an image index.
//   Owner data (LVS_OWNERDATA): the list holds only a row count and the
//   rows' states; their texts are asked of the parent (LVN_GETDISPINFO).
//   Geometry: rows are kListRowHeight (17) pixels high, or the height of
//   the small image list plus 1 when that is taller; the header is at the
//   top of the client area at the height its HDM_LAYOUT answer gives
//   (asked when the list is made, sized, painted, or its columns change). Row i
//   lies at headerHeight + (i - top) * rowHeight. Hit tests find the row
//   as the platform does, (y - headerHeight) / rowHeight truncated toward
//   zero from the top row, and the column by the header items' extents.
//   Drawing: with LVS_OWNERDRAWFIXED each visible row is drawn by the
//   parent (WM_DRAWITEM, ODT_LISTVIEW); otherwise the list draws its
//   cells, asking NM_CUSTOMDRAW first.
//   Images: a row's image index (-1 none) shows in the first column's left
//   part, as wide as the small image list is high (setImageHeight); a
//   click there hits LVHT_ONITEMICON. The parent draws the images (no image
//   list here): the index is the row's state the parent reads.
//   Label editing: editLabel puts an edit box over a row's first cell;
//   Enter or the focus lost ends it with the box's text, Escape or
//   LVM_CANCELEDITLABEL cancels it; either way the parent gets
//   LVN_ENDLABELEDIT (NmLvDispInfo) and the row keeps its text.
//   Input: a click selects (Ctrl toggles, Shift extends from the anchor),
//   a click on a row's check box toggles it; then NM_CLICK (NM_DBLCLK,
//   NM_RCLICK). The arrows, Page Up/Down, Home and End move the focused
//   row and the selection (LVN_KEYDOWN first); Space toggles the check.
//   State changes send LVN_ITEMCHANGING (a non-zero answer vetoes) and
//   LVN_ITEMCHANGED. A click on a header item sends LVN_COLUMNCLICK.
//   Sorting (sortItems) orders the rows by a compare function of two data
//   values; during the sort the rows stay where they were, so a compare
//   function may read them.
//
//   Header ("SysHeader32"): items with a text, a width (0 hides), a format
//   (HDF_LEFT, HDF_RIGHT, HDF_CENTER, HDF_OWNERDRAW: WM_DRAWITEM to the
//   parent, ODT_HEADER), an application value and a display order. A click
//   sends HDN_ITEMCLICKW; a double click within 4 pixels of an item's right
//   edge HDN_DIVIDERDBLCLICKW; a drag with HDS_DRAGDROP sends
//   HDN_BEGINDRAG then HDN_ENDDRAG (each vetoed by a non-zero answer; the
//   new display order in the item's iOrder) and reorders; a drag of an
//   edge resizes (HDN_BEGINTRACKW, HDN_ENDTRACKW); a right click sends
//   NM_RCLICK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

class UI_API Header : public Window {
public:
    using Window::Window;
    int itemCount() const;
    // Inserts before index (at the end when index is past it); its index.
    int insertItem(int index, const HdItem& item) const;
    bool deleteItem(int index) const;
    // The fields of item.mask.
    bool getItem(int index, HdItem& item) const;
    bool setItem(int index, const HdItem& item) const;
    Rect itemRect(int index) const;  // client coordinates
    std::vector<int> orderArray() const;
    bool setOrderArray(const std::vector<int>& order) const;
    int orderToIndex(int order) const;
    // Index of the item at a point (-1 none); flags HHT_...
    int hitTest(Point client, unsigned* flags = nullptr) const;
    std::string_view typeName() const override { return "Header"; }
};

class UI_API ListView : public Window {
public:
    using Window::Window;

    // Columns. The format's bits beyond the alignment are the header
    // item's (HDF_OWNERDRAW).
    int insertColumn(int column, std::string_view title, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1) const;
    bool deleteColumn(int column) const;
    int columnCount() const;
    int columnWidth(int column) const;
    bool setColumnWidth(int column, int width) const;
    std::string columnTitle(int column) const;
    int columnFormat(int column) const;
    std::vector<int> columnOrder() const;
    bool setColumnOrder(const std::vector<int>& order) const;
    Hwnd header() const;

    // Rows.
    int itemCount() const;
    // Owner data: the number of rows.
    bool setItemCount(int count) const;
    int insertItem(int item, std::string_view text, int image = -1) const;
    bool deleteItem(int item) const;
    bool deleteAllItems() const;
    std::string itemText(int item, int subItem) const;
    bool setItemText(int item, int subItem, std::string_view text) const;
    std::uintptr_t itemData(int item) const;
    bool setItemData(int item, std::uintptr_t data) const;
    unsigned itemState(int item, unsigned mask) const;
    // item -1: every row.
    bool setItemState(int item, unsigned state, unsigned mask) const;
    int itemImage(int item) const;
    bool setItemImage(int item, int image) const;
    // The edit box of the label (null when the row is not there).
    Hwnd editLabel(int item) const;
    Hwnd editControl() const;
    bool check(int item) const;
    bool setCheck(int item, bool on) const;
    // The next row after start (-1: from the first) with the LVNI_ flags.
    int nextItem(int start, unsigned flags) const;
    int selectedCount() const;
    std::uint32_t extendedStyle() const;
    std::uint32_t setExtendedStyle(std::uint32_t style) const;
    // The small image list's height (0: none).
    int setImageHeight(int height) const;
    int imageHeight() const;
    int rowHeight() const;

    // Geometry and scrolling.
    bool itemRect(int item, Rect& rect, int code) const;
    bool subItemRect(int item, int subItem, int code, Rect& rect) const;
    int hitTest(LvHitTestInfo& info) const;
    // The info tip shown for the row under the mouse ("" when none).
    std::string infoTip() const;
    int subItemHitTest(LvHitTestInfo& info) const;
    int topIndex() const;
    int countPerPage() const;
    bool ensureVisible(int item) const;
    // dy in pixels (rounded to rows), dx in pixels.
    bool scroll(int dx, int dy) const;
    int scrollX() const;
    bool redrawItems(int first, int last) const;

    // Sorting by data values: compare(data a, data b, context).
    using Compare = int (*)(LParam, LParam, LParam);
    bool sortItems(Compare compare, LParam context) const;

    std::string_view typeName() const override { return "ListView"; }
};

}  // namespace ui
