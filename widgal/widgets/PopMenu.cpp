// The pop-up menus of the base library's settings (fundal/system/PopMenu.h)
// are shown by the dialog layer once this library is loaded.
#include "fundal/system/PopMenu.h"

#include "platform/ui/Menu.h"

namespace {

ui::Menu built(const PopMenu& pm, int index)
{
    ui::Menu menu;
    for (const PopMenu::Item& item : pm.menus[static_cast<std::size_t>(index)].items) {
        if (item.isSubmenu && item.submenu > 0 && item.submenu < static_cast<int>(pm.menus.size()))
            menu.appendPopup(item.label, built(pm, item.submenu));
        else
            menu.appendItem(ui::MF_STRING, item.command, item.label);
    }
    return menu;
}

int showPopMenu(const PopMenu& pm)
{
    if (pm.empty()) return 0;
    const ui::Point at = ui::getCursorPos();
    return ui::trackPopupMenu(built(pm, 0), ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, at.x, at.y,
                              sys::getActiveWindow());
}

struct Install {
    Install()
    {
        if (!g_PopMenuMontre) g_PopMenuMontre = showPopMenu;
    }
} g_install;

}  // namespace
