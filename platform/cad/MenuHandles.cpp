// Menu handles (Menus.h): opaque numbers for the menu bar and the loaded
// menus, and the platform's menu functions over them.
#include <cstdint>
#include <map>
#include <unordered_set>

#include "platform/cad/Application.h"
#include "platform/cad/Menus.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Menu.h"

namespace cad {

// Gives menus numeric handles on first request, turns the numbers back into menus, and answers
// item queries and changes through that lookup. Two maps link number and pointer, while a set of
// loaded menus, rebuilt after menusChanged raises the version counter, decides whether a pointer
// may still be used. Code that adds or destroys menus must therefore call menusChanged, and a
// dying menu must be passed to forgetMenuHandle. The bar has a fixed number and no PopupMenu
// behind it, so functions that accept it branch on it first.
void forgetMenuHandle(const PopupMenu* menu);
MenuItem* findItemIn(PopupMenu* m, unsigned id, PopupMenu** holder, int depth = 0);  // Menus.cpp

namespace {

// Loaded menus are numbered from kBar + 1, so no menu can collide with the bar, and
// menuOfHandle(kBar) finds nothing.
constexpr MenuHandle kBar = 0x1000;
constexpr unsigned kNone = 0xFFFFFFFF;

// The maps mirror each other: menuHandleOf adds to both and forgetMenuHandle erases from both.
// next is not wound back, so a forgotten menu's number does not pass to a later one.
struct Handles {
    std::map<const PopupMenu*, MenuHandle> byMenu;
    std::map<MenuHandle, PopupMenu*> byHandle;
    MenuHandle next = kBar + 1;
};
Handles& handles()
{
    static Handles h;
    return h;
}

bool holds(PopupMenu* in, const PopupMenu* m, int depth = 0)
{
    if (in == m) return true;
    if (depth > 32) return false;
    for (int k = 0; k < in->count(); ++k)
        if (MenuItem* it = in->item(k); it && it->subMenu && holds(it->subMenu, m, depth + 1)) return true;
    return false;
}

// An item of a menu by position or by command (searching sub-menus); its
// menu in holder.
MenuItem* itemOf(PopupMenu* m, unsigned item, unsigned flags, PopupMenu** holder = nullptr)
{
    if (!m || !(flags & ui::MF_BYPOSITION)) return findItemIn(m, item, holder);
    if (holder) *holder = m;
    // An unsigned position too large for int turns negative, 0xFFFFFFFF becoming -1, and item()
    // answers null.
    return m->item(static_cast<int>(item));
}

// Every item of a handle by command: the bar searches its pull-downs.
MenuItem* itemOfHandle(MenuHandle h, unsigned item, unsigned flags, PopupMenu** holder = nullptr)
{
    if (h != kBar) return itemOf(menuOfHandle(h), item, flags, holder);
    if (flags & ui::MF_BYPOSITION) return nullptr;  // the bar's items are pull-downs
    for (int k = 0; k < menuBarCount(); ++k)
        if (MenuItem* it = itemOf(menuBarItem(k), item, flags, holder)) return it;
    return nullptr;
}

// Fills a child completely before appending it. From 32 levels down a sub-menu entry is added as a
// plain item, which bounds the recursion.
void toUiMenu(PopupMenu* m, ui::Menu& out, int depth = 0)
{
    for (int k = 0; k < m->count(); ++k) {
        const MenuItem* it = m->item(k);
        const unsigned state = (it->checked ? ui::MF_CHECKED : 0) | (it->enabled ? 0 : ui::MF_GRAYED);
        if (it->type == MenuItem::Separator) {
            out.appendItem(ui::MF_SEPARATOR);
        } else if (it->subMenu && depth < 32) {
            ui::Menu sub;
            toUiMenu(it->subMenu, sub, depth + 1);
            out.appendPopup(sys::fromUtf16(it->label), sub, state);
        } else {
            out.appendItem(state, static_cast<int>(it->id), sys::fromUtf16(it->label));
        }
    }
}

bool filter(sys::Msg msg)
{
    msg.hwnd = static_cast<sys::Hwnd>(mainWindow());
    return sys::callMsgFilter(msg, kMsgfMenu);
}

}  // namespace

namespace {

// The loaded menus, gathered again after each change: a handle is looked
// up at every menu call, and a bar of thousands of items is walked by
// handle.
std::uint64_t g_version = 1;
struct Loaded {
    std::uint64_t version = 0;
    std::unordered_set<const PopupMenu*> menus;
};

void gather(PopupMenu* m, std::unordered_set<const PopupMenu*>& out, int depth = 0)
{
    // A failed insert means the menu was already visited, so a shared or looping sub-menu is
    // walked once.
    if (!m || depth > 32 || !out.insert(m).second) return;
    for (int k = 0; k < m->count(); ++k)
        if (MenuItem* it = m->item(k); it && it->subMenu) gather(it->subMenu, out, depth + 1);
}

}  // namespace

// Does no gathering itself: a run of changes costs one rebuild at the next menuLoaded.
void menusChanged() { ++g_version; }

bool menuLoaded(const PopupMenu* m)
{
    if (!m) return false;
    static Loaded cache;
    // The cache starts at version 0 and g_version at 1, so the first call gathers.
    if (cache.version != g_version) {
        cache.menus.clear();
        for (int g = 0; g < menuGroupCount(); ++g) {
            MenuGroup* group = menuGroup(g);
            for (int k = 0; k < group->menuCount(); ++k) gather(group->menu(k), cache.menus);
        }
        cache.version = g_version;
    }
    return cache.menus.count(m) != 0;
}

namespace {

// The last handle looked up: menu calls come in runs on one menu (a walk
// of its items), each asking for it again.
struct LastLookup {
    MenuHandle handle = 0;
    PopupMenu* menu = nullptr;
    std::uint64_t version = 0;
};
LastLookup g_last;

}  // namespace

void forgetMenuHandle(const PopupMenu* menu)
{
    Handles& h = handles();
    // ~PopupMenu calls this before menusChanged, so the version may still match here and the
    // remembered pointer must be dropped by hand.
    if (g_last.menu == menu) g_last = LastLookup{};
    auto it = h.byMenu.find(menu);
    if (it == h.byMenu.end()) return;
    h.byHandle.erase(it->second);
    h.byMenu.erase(it);
}

MenuHandle menuBarHandle() { return kBar; }

// Repeated calls for one menu give the same number: the first menu asked for gets 0x1001, the next
// 0x1002. Null or a menu outside the loaded groups gives 0.
MenuHandle menuHandleOf(const PopupMenu* menu)
{
    if (!menuLoaded(menu)) return 0;
    Handles& h = handles();
    auto it = h.byMenu.find(menu);
    if (it != h.byMenu.end()) return it->second;
    const MenuHandle n = h.next++;
    h.byMenu[menu] = n;
    h.byHandle[n] = const_cast<PopupMenu*>(menu);
    return n;
}

PopupMenu* menuOfHandle(MenuHandle h)
{
    // An equal version means no loaded menu was added or destroyed since the entry was checked, so
    // the map and menuLoaded can be skipped.
    if (h && h == g_last.handle && g_last.version == g_version) return g_last.menu;
    auto it = handles().byHandle.find(h);
    if (it == handles().byHandle.end() || !menuLoaded(it->second)) return nullptr;
    g_last = LastLookup{h, it->second, g_version};
    return it->second;
}

// -1 marks an unknown handle, as 0 is a valid count for an empty menu.
int getMenuItemCount(MenuHandle h)
{
    if (h == kBar) return menuBarCount();
    PopupMenu* m = menuOfHandle(h);
    return m ? m->count() : -1;
}

unsigned getMenuItemID(MenuHandle h, int position)
{
    if (h == kBar) return kNone;
    const MenuItem* it = menuOfHandle(h) ? menuOfHandle(h)->item(position) : nullptr;
    if (!it || it->type == MenuItem::SubMenu) return kNone;
    return it->id;
}

MenuHandle getSubMenu(MenuHandle h, int position)
{
    if (h == kBar) return position >= 0 && position < menuBarCount() ? menuHandleOf(menuBarItem(position)) : 0;
    const MenuItem* it = menuOfHandle(h) ? menuOfHandle(h)->item(position) : nullptr;
    return it && it->subMenu ? menuHandleOf(it->subMenu) : 0;
}

int getMenuString(MenuHandle h, unsigned item, std::u16string& text, unsigned flags)
{
    text.clear();
    if (h == kBar && (flags & ui::MF_BYPOSITION)) {
        if (static_cast<int>(item) >= menuBarCount()) return 0;
        text = menuBarItem(static_cast<int>(item))->name();
        return static_cast<int>(text.size());
    }
    const MenuItem* it = itemOfHandle(h, item, flags);
    if (!it) return 0;
    text = it->label;
    return static_cast<int>(text.size());
}

unsigned getMenuState(MenuHandle h, unsigned item, unsigned flags)
{
    if (h == kBar && (flags & ui::MF_BYPOSITION))
        return static_cast<int>(item) < menuBarCount() ? ui::MF_POPUP : kNone;
    const MenuItem* it = itemOfHandle(h, item, flags);
    if (!it) return kNone;
    unsigned s = (it->checked ? ui::MF_CHECKED : 0) | (it->enabled ? 0 : ui::MF_GRAYED) |
                 (it->highlighted ? kMfHilite : 0) | (it->isDefault ? kMfDefault : 0);
    if (it->type == MenuItem::Separator) s |= ui::MF_SEPARATOR;
    if (it->subMenu) s |= ui::MF_POPUP;
    return s;
}

// flags carries both how item is read and the new state. The result is the state before the
// change, MF_CHECKED or 0, and -1 when no item is found.
int checkMenuItem(MenuHandle h, unsigned item, unsigned flags)
{
    MenuItem* it = itemOfHandle(h, item, flags);
    if (!it) return -1;
    const int before = it->checked ? static_cast<int>(ui::MF_CHECKED) : 0;
    it->checked = (flags & ui::MF_CHECKED) != 0;
    return before;
}

int enableMenuItem(MenuHandle h, unsigned item, unsigned flags)
{
    MenuItem* it = itemOfHandle(h, item, flags);
    if (!it) return -1;
    // Grayed and disabled share one field: an item set with MF_DISABLED reports MF_GRAYED at the
    // next call.
    const int before = it->enabled ? 0 : static_cast<int>(ui::MF_GRAYED);
    it->enabled = (flags & (ui::MF_GRAYED | ui::MF_DISABLED)) == 0;
    return before;
}

bool setMenuDefaultItem(MenuHandle h, unsigned item, bool byPosition)
{
    PopupMenu* m = menuOfHandle(h);
    if (!m) return false;
    MenuItem* chosen = nullptr;
    // kNone leaves chosen null, which equals no item, so the loop clears the default. A failed
    // lookup returns before the loop and keeps the old one.
    if (item != kNone) {
        chosen = itemOf(m, item, byPosition ? ui::MF_BYPOSITION : ui::MF_BYCOMMAND);
        if (!chosen) return false;
    }
    // One default item a menu: its own items only.
    for (int k = 0; k < m->count(); ++k) m->item(k)->isDefault = m->item(k) == chosen;
    return true;
}

unsigned getMenuDefaultItem(MenuHandle h, bool byPosition)
{
    PopupMenu* m = menuOfHandle(h);
    if (!m) return kNone;
    for (int k = 0; k < m->count(); ++k)
        if (m->item(k)->isDefault) return byPosition ? static_cast<unsigned>(k) : m->item(k)->id;
    return kNone;
}

bool hiliteMenuItem(MenuHandle h, unsigned item, unsigned flags)
{
    MenuItem* it = itemOfHandle(h, item, flags);
    if (!it) return false;
    it->highlighted = (flags & kMfHilite) != 0;
    return true;
}

int trackPopupMenu(MenuHandle h, unsigned flags, int x, int y, std::uintptr_t owner)
{
    PopupMenu* m = menuOfHandle(h);
    if (!m) return 0;
    ui::Menu menu;
    toUiMenu(m, menu);
    return ui::trackPopupMenu(menu, flags, x, y, static_cast<ui::Hwnd>(owner));
}

// Plays a pick as messages: the pull-down is selected, the item is selected, the menu closes, then
// the command is posted. A filter that returns true on either selection cancels the pick; the
// result for the closing message is ignored.
bool pickMenuItem(unsigned id)
{
    PopupMenu* holder = nullptr;
    MenuItem* it = itemOfHandle(kBar, id, ui::MF_BYCOMMAND, &holder);
    if (!it || !it->enabled) return false;
    // The pull-down of the bar that holds it, at any depth.
    int position = -1;
    for (int k = 0; k < menuBarCount() && position < 0; ++k)
        if (holds(menuBarItem(k), holder)) position = k;
    if (position < 0) return false;
    sys::Msg msg;
    msg.message = kWmMenuSelect;
    msg.wParam = static_cast<sys::WParam>(position) | static_cast<sys::WParam>(ui::MF_POPUP | kMfHilite | kMfMouseSelect) << 16;
    msg.lParam = static_cast<sys::LParam>(kBar);
    if (filter(msg)) return false;
    // The low word has room for 16 bits of the id, 0x10064 leaving 0x0064; WM_COMMAND below
    // carries the whole id.
    msg.wParam = static_cast<sys::WParam>(id & 0xFFFF) | static_cast<sys::WParam>(kMfHilite | kMfMouseSelect) << 16;
    msg.lParam = static_cast<sys::LParam>(menuHandleOf(holder));
    if (filter(msg)) return false;
    msg.wParam = 0xFFFF0000;
    msg.lParam = 0;
    filter(msg);
    return sys::postMessage(static_cast<sys::Hwnd>(mainWindow()), ui::WM_COMMAND, id, 0);
}

}  // namespace cad
