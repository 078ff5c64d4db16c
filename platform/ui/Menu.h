// Menus: the model of a pop-up menu or a dialog's menu bar (items with a
// command id, a text, check and grey states, separators and sub-menus),
// and the showing of a pop-up menu.
//   Nothing is shown on a screen: while a ui::Driver runs (Driver.h) the
//   choice is the one its script gives; in a batch run no entry is chosen.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

class UI_API Menu {
public:
    struct Item {
        unsigned flags = MF_STRING;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
        int id = 0;
        std::string text;
        std::shared_ptr<Menu> popup;
    };

    bool appendItem(unsigned flags, int id = 0, std::string_view text = {});
    bool appendPopup(std::string_view text, const Menu& popup, unsigned flags = 0);
    // Before the item at position (at the end when past it).
    bool insertItem(int position, unsigned flags, int id, std::string_view text);
    // By command (MF_BYCOMMAND, searching sub-menus) or position.
    bool removeItem(int item, unsigned by);
    int itemCount() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    const Item* itemAt(int position) const;
    // The item of a command, in this menu or a sub-menu; null when none.
    const Item* find(int id) const;
    // The previous state (MF_CHECKED / MF_GRAYED), -1 when no such command.
    int checkItem(int id, bool on);
    int enableItem(int id, bool on);
    bool setItemText(int id, std::string_view text);
    // The text of the item at a position (a sub-menu's caption).
    bool setItemTextAt(int position, std::string_view text);
    std::string itemText(int id) const;
    // One line per item: "11 Tri Croissant", "--", "> Sous-menu" ...
    std::string dump(const std::string& indent = "") const;

private:
    Item* findItem(int id);
    std::vector<Item> items_;
};

// Shows a pop-up menu at a screen point for an owner window. With
// TPM_RETURNCMD the chosen command is returned (0: none); otherwise it is
// posted to the owner as WM_COMMAND and the result is non-zero when one
// was chosen. A greyed or absent command is never chosen.
UI_API int trackPopupMenu(const Menu& menu, unsigned flags, int x, int y, Hwnd owner);

}  // namespace ui
