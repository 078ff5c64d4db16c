// The tab control ("SysTabControl32"): a row of tabs along the top, each
// with a text and an application value. Tabs are as wide as their text
// plus 12 pixels and 20 pixels high; the display area lies below them,
// inset by 2 pixels. A click on a tab (or Left and Right while it has the
// focus) sends TCN_SELCHANGING (a non-zero answer vetoes), moves the
// selection and the focus tab, then sends TCN_SELCHANGE. setCurSel moves
// the selection without notification, as on the platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Window.h"

namespace ui {

constexpr int kTabHeight = 20;

class UI_API TabControl : public Window {
public:
    using Window::Window;
    // Inserts before index (at the end when past it); its index, -1.
    int insertItem(int index, std::string_view text, LParam param = 0) const;
    bool deleteItem(int index) const;
    bool deleteAllItems() const;
    int itemCount() const;
    std::string itemText(int index) const;
    bool setItemText(int index, std::string_view text) const;
    // false when the tab does not exist.
    bool itemParam(int index, LParam& param) const;
    bool setItemParam(int index, LParam param) const;
    int curSel() const;
    int setCurSel(int index) const;  // the former selection, -1
    int curFocus() const;
    void setCurFocus(int index) const;
    bool itemRect(int index, Rect& rect) const;
    // The display area of a window rectangle (larger false), or the window
    // rectangle of a display area (larger true).
    void adjustRect(bool larger, Rect& rect) const;
    int hitTest(Point client) const;
    std::string_view typeName() const override { return "TabControl"; }
};

}  // namespace ui
