// The pop-up menus of DOS::popmenu: the model built from a settings
// section, and the seam through which the dialog layer shows it.
//
// A menu is a section of a settings file: each key is an entry, in the
// section's order; the key is the label, its value the command. A key
// beginning with '*' is a sub-menu labelled without the '*', whose value
// (upper-cased) names its section, or a settings name, ';' and a section.
// Keys beginning with an apostrophe are left out. Every entry, sub-menus
// included, takes the next index i from 1 and the command 5000 + i; a menu
// holds at most 1,000 entries and 1,000 sub-menus in all.
#pragma once

#include <string>
#include <vector>

#include "fundal/api.h"

struct FUNDAL_API PopMenu {
    struct Item {
        std::string label;
        int command = 0;        // 5000 + index
        bool isSubmenu = false;
        int submenu = -1;       // index in PopMenu::menus when isSubmenu
    };
    struct Menu {
        std::string nom;        // settings name
        std::string section;
        std::vector<Item> items;
    };

    // menus[0] is the top menu; empty sub-menus are left out.
    std::vector<Menu> menus;

    // Builds the menu of [section] of the settings nom (stores L then R).
    static PopMenu build(const char* nom, const char* section);
    bool empty() const { return menus.empty() || menus[0].items.empty(); }
    // The entry of a command and its menu; null when none.
    const Item* find(int command, const Menu** menu) const;
};

// Shows the menu at the mouse (200, 200 when it cannot be read) and
// returns the chosen command, 0 for none. Set by the dialog layer; while
// null, no menu shows and nothing is chosen.
FUNDAL_C int (*g_PopMenuMontre)(const PopMenu& menu);
