// Menus and toolbars (Menus.h).
#include "platform/cad/Menus.h"

#include <algorithm>
#include <map>

#include "platform/cad/Diesel.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Profiles.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {

// The handle of a menu that goes away is forgotten (MenuHandles.cpp).
void forgetMenuHandle(const PopupMenu* menu);
// MenuHandles.cpp: the loaded menus changed (a menu made, removed or let go).
void menusChanged();
// The command item of an identifier in a menu or its sub-menus, and the
// menu that holds it.
MenuItem* findItemIn(PopupMenu* m, unsigned id, PopupMenu** holder, int depth = 0);

namespace {

// Groups own their menus and toolbars; bar holds plain pointers to menus. nextId numbers menu
// commands and toolbar buttons alike, so the two do not share ids, and unloading does not reset
// it.
struct MenuState {
    std::vector<PopupMenu*> bar;  // outlives the groups, whose menus leave it
    std::vector<std::unique_ptr<MenuGroup>> groups;
    std::map<std::u16string, std::u16string> areas;
    unsigned nextId = 100;
};

MenuState& M()
{
    static MenuState s;
    return s;
}

// Changes code units below 256 one for one and keeps the rest, so the result has the length of the
// input. groupNameOf relies on that to use a position found in the upper-case copy on the original
// text.
std::u16string upper(std::u16string_view s)
{
    std::u16string o(s);
    for (char16_t& c : o)
        if (c < 256) c = static_cast<char16_t>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return o;
}

// A name as compared: upper case, without the mnemonic's '&'.
std::u16string key(std::u16string_view s)
{
    std::u16string o;
    for (char16_t c : upper(s))
        if (c != u'&') o += c;
    return o;
}

// Clamps an insertion index: with 3 entries, -1 becomes 0 and 7 becomes 3, the end.
size_t at(int index, size_t size) { return index < 0 ? 0 : std::min(static_cast<size_t>(index), size); }

// A menu or a toolbar of a list by its name or alias.
template <class T>
T* byName(const std::vector<std::unique_ptr<T>>& list, std::u16string_view nameOrTag)
{
    // key is applied to both sides, so "&Outils" finds "OUTILS". An empty alias is skipped, or an
    // empty search text would match the first entry without one.
    const std::u16string k = key(nameOrTag);
    for (auto& x : list)
        if (key(x->name()) == k || (!x->tag().empty() && key(x->tag()) == k)) return x.get();
    return nullptr;
}

}  // namespace

// --- Pop-up menus ------------------------------------------------------------------------

PopupMenu::PopupMenu(MenuGroup* group, std::u16string_view name, std::u16string_view tag)
    : group_(group), name_(name), tag_(tag)
{
}

// The bar and the handle maps hold plain pointers to this menu, so both must let go of it here.
// menusChanged then makes the loaded set be gathered again. The sub-menus in subs_ are destroyed
// after this body and go through the same steps.
PopupMenu::~PopupMenu()
{
    removeFromMenuBar();
    forgetMenuHandle(this);
    menusChanged();
}

MenuItem* PopupMenu::item(int index)
{
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Items are held by unique_ptr, so the returned pointer survives later insertions. The set of
// loaded menus is unaffected, hence no menusChanged.
MenuItem* PopupMenu::addMenuItem(int index, std::u16string_view label, std::u16string_view macro)
{
    auto it = std::make_unique<MenuItem>();
    it->label = label;
    it->macro = macro;
    it->id = M().nextId++;
    MenuItem* p = it.get();
    items_.insert(items_.begin() + static_cast<long>(at(index, items_.size())), std::move(it));
    return p;
}

MenuItem* PopupMenu::addSeparator(int index)
{
    auto it = std::make_unique<MenuItem>();
    it->type = MenuItem::Separator;
    MenuItem* p = it.get();
    items_.insert(items_.begin() + static_cast<long>(at(index, items_.size())), std::move(it));
    return p;
}

// subs_ owns the child and the item merely points at it. menusChanged is needed before the child
// can get a handle, since menuLoaded would otherwise answer from the old set.
PopupMenu* PopupMenu::addSubMenu(int index, std::u16string_view label)
{
    subs_.push_back(std::make_unique<PopupMenu>(group_, label, u""));
    auto it = std::make_unique<MenuItem>();
    it->type = MenuItem::SubMenu;
    it->label = label;
    it->subMenu = subs_.back().get();
    items_.insert(items_.begin() + static_cast<long>(at(index, items_.size())), std::move(it));
    menusChanged();
    return subs_.back().get();
}

// Removing a sub-menu's item leaves the PopupMenu in subs_ until this menu is destroyed, but with
// no item leading to it, the next gathering omits it and its handle stops resolving.
bool PopupMenu::removeItem(int index)
{
    if (index < 0 || index >= count()) return false;
    items_.erase(items_.begin() + index);
    menusChanged();
    return true;
}

bool PopupMenu::onMenuBar() const
{
    const auto& bar = M().bar;
    return std::find(bar.begin(), bar.end(), this) != bar.end();
}

bool PopupMenu::insertInMenuBar(int index)
{
    // Keeps a menu on the bar at most once and shortcut menus off it. The loaded menus stay the
    // same, so the version is not raised.
    if (onMenuBar() || shortcut_) return false;
    auto& bar = M().bar;
    bar.insert(bar.begin() + static_cast<long>(at(index, bar.size())), this);
    return true;
}

bool PopupMenu::removeFromMenuBar()
{
    auto& bar = M().bar;
    const auto it = std::find(bar.begin(), bar.end(), this);
    if (it == bar.end()) return false;
    bar.erase(it);
    return true;
}

// --- Toolbars ------------------------------------------------------------------------------

const Toolbar::Button* Toolbar::item(int index) const
{
    return index >= 0 && index < count() ? &buttons_[static_cast<size_t>(index)] : nullptr;
}

// Buttons are stored by value, unlike menu items, so a returned pointer can be relied on only
// until the next insertion.
Toolbar::Button* Toolbar::addButton(int index, std::u16string_view label, std::u16string_view macro)
{
    Button b;
    b.label = label;
    b.macro = macro;
    b.id = M().nextId++;
    return &*buttons_.insert(buttons_.begin() + static_cast<long>(at(index, buttons_.size())), std::move(b));
}

// --- Groups ----------------------------------------------------------------------------------

MenuGroup::MenuGroup(std::u16string_view name, std::u16string_view file, bool base)
    : name_(name), file_(file), base_(base)
{
}

MenuGroup::~MenuGroup() = default;

PopupMenu* MenuGroup::menu(int index)
{
    return index >= 0 && index < menuCount() ? menus_[static_cast<size_t>(index)].get() : nullptr;
}

PopupMenu* MenuGroup::menu(std::u16string_view nameOrTag) { return byName(menus_, nameOrTag); }

PopupMenu* MenuGroup::addMenu(std::u16string_view name, std::u16string_view tag)
{
    menus_.push_back(std::make_unique<PopupMenu>(this, name, tag));
    menusChanged();
    return menus_.back().get();
}

Toolbar* MenuGroup::toolbar(int index)
{
    return index >= 0 && index < toolbarCount() ? toolbars_[static_cast<size_t>(index)].get() : nullptr;
}

Toolbar* MenuGroup::toolbar(std::u16string_view nameOrTag) { return byName(toolbars_, nameOrTag); }

Toolbar* MenuGroup::addToolbar(std::u16string_view name, std::u16string_view tag)
{
    toolbars_.push_back(std::make_unique<Toolbar>(name, tag));
    return toolbars_.back().get();
}

int menuGroupCount() { return static_cast<int>(M().groups.size()); }

MenuGroup* menuGroup(int index)
{
    return index >= 0 && index < menuGroupCount() ? M().groups[static_cast<size_t>(index)].get() : nullptr;
}

MenuGroup* menuGroup(std::u16string_view name)
{
    const std::u16string k = key(name);
    for (auto& g : M().groups)
        if (key(g->name()) == k) return g.get();
    return nullptr;
}

// --- Menu files ------------------------------------------------------------------------------

namespace {

// Dropping '\r' as well lets files with CRLF line ends be split at '\n' alone.
std::u16string trim(std::u16string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'\r')) ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r')) --b;
    return std::u16string(s.substr(a, b - a));
}

// The quoted arguments of "_Toolbar(...)" or "_Button(...)".
std::vector<std::u16string> arguments(std::u16string_view s)
{
    // Commas inside quotes do not split, and the quotes are dropped: _Button("A, B", "x") gives
    // two arguments, the first being A, B with its comma. Empty parentheses give one empty
    // argument; text without parentheses gives none.
    std::vector<std::u16string> out;
    const size_t open = s.find(u'('), close = s.rfind(u')');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < open) return out;
    std::u16string cur;
    bool quoted = false;
    for (size_t i = open + 1; i < close; ++i) {
        const char16_t c = s[i];
        if (c == u'"') quoted = !quoted;
        else if (c == u',' && !quoted) { out.push_back(trim(cur)); cur.clear(); }
        else cur += c;
    }
    out.push_back(trim(cur));
    return out;
}

// A menu line: "[label]macro", after an optional identifier.
bool splitItem(const std::u16string& line, std::u16string& label, std::u16string& macro)
{
    // Text before '[' is dropped and the first ']' after it ends the label: "ID_X [&Ouvrir]_open"
    // gives label "&Ouvrir" and macro "_open".
    const size_t open = line.find(u'['), close = line.find(u']', open == std::u16string::npos ? 0 : open);
    if (open == std::u16string::npos || close == std::u16string::npos) return false;
    label = line.substr(open + 1, close - open - 1);
    macro = line.substr(close + 1);
    while (!macro.empty() && (macro.back() == u'\r' || macro.back() == u'\n')) macro.pop_back();
    return true;
}

std::u16string baseName(std::u16string_view file)
{
    const size_t slash = file.find_last_of(u"\\/:");
    std::u16string name(slash == std::u16string_view::npos ? file : file.substr(slash + 1));
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
    return name;
}

// The name of "***MENUGROUP=name" ("" when the file has none).
std::u16string groupNameOf(const std::string& bytes)
{
    const std::u16string text = sys::toUtf16(bytes);
    const std::u16string up = upper(text);
    const size_t at = up.find(u"***MENUGROUP=");
    if (at == std::u16string::npos) return {};
    const size_t end = text.find(u'\n', at);
    // 13 is the length of "***MENUGROUP=". Without a line break, npos as the count takes the rest
    // of the text.
    return trim(std::u16string_view(text).substr(at + 13, end == std::u16string::npos ? end : end - at - 13));
}

// Reads line by line with a current section, so a line's meaning depends on those before it: "***"
// starts a section, "**" gives an alias, and a bracketed line is a title, item, toolbar or button.
// Lines that fit nowhere are skipped without an error. g need not be loaded yet.
void parseMenu(const std::string& bytes, MenuGroup& g)
{
    enum { None, Pop, Toolbars, Other } section = None;
    PopupMenu* pop = nullptr;
    std::vector<PopupMenu*> nest;  // sub-menus open
    Toolbar* tb = nullptr;
    std::u16string tbTag, popTag;
    int popNumber = -1;
    size_t from = 0;
    while (from < bytes.size()) {
        size_t to = bytes.find('\n', from);
        if (to == std::string::npos) to = bytes.size();
        const std::u16string line = trim(sys::toUtf16(bytes.substr(from, to - from)));
        from = to + 1;
        if (line.empty() || line.rfind(u"//", 0) == 0) continue;
        // Tested before "**", which would also match these lines. The open menu and toolbar are
        // dropped so that nothing leaks into the next section.
        if (line.rfind(u"***", 0) == 0) {
            const std::u16string head = upper(line.substr(3));
            pop = nullptr;
            nest.clear();
            tb = nullptr;
            popTag.clear();
            if (head.rfind(u"MENUGROUP=", 0) == 0) section = None;
            else if (head.rfind(u"POP", 0) == 0) {
                section = Pop;
                popTag = head;
                popNumber = 0;
                // Gathers the digits and passes over other characters: "POP12" gives 12, and a
                // head without digits gives 0, a shortcut menu.
                for (char16_t c : head.substr(3)) popNumber = c >= u'0' && c <= u'9' ? popNumber * 10 + (c - u'0') : popNumber;
            }
            else if (head == u"TOOLBARS") section = Toolbars;
            else section = Other;
            continue;
        }
        if (line.rfind(u"**", 0) == 0) {
            // An alias replaces the "POPn" tag while the menu's title line is still to come;
            // afterwards it is ignored.
            if (section == Pop && !pop) popTag = trim(line.substr(2));
            if (section == Toolbars) { tbTag = trim(line.substr(2)); tb = nullptr; }
            continue;
        }
        std::u16string label, macro;
        if (!splitItem(line, label, macro)) continue;
        if (section == Pop) {
            if (!pop) {
                pop = g.addMenu(label, popTag);
                // POP0 and POP500 on are shortcut menus.
                pop->setShortcutMenu(popNumber == 0 || popNumber >= 500);
                nest = {pop};
                continue;
            }
            PopupMenu* into = nest.back();
            if (label.rfind(u"--", 0) == 0) {
                into->addSeparator(into->count());
                continue;
            }
            if (label.rfind(u"->", 0) == 0) {
                nest.push_back(into->addSubMenu(into->count(), label.substr(2)));
                continue;
            }
            // The item belongs to the sub-menu it closes, so it is added before the levels are
            // popped. With nest at {pop, A, B}, "<-<-Fin" puts "Fin" in B and leaves {pop}.
            // Surplus closings stop at the title menu, so nest.back() stays valid.
            size_t closes = 0;
            while (label.compare(0, 2, u"<-") == 0) { label.erase(0, 2); ++closes; }
            into->addMenuItem(into->count(), label, macro);
            while (closes-- && nest.size() > 1) nest.pop_back();
        } else if (section == Toolbars) {
            const std::u16string u = upper(label);
            if (u.rfind(u"_TOOLBAR", 0) == 0) {
                const auto args = arguments(label);
                tb = g.addToolbar(args.empty() ? tbTag : args[0], tbTag);
                // Placement words are recognised at any position among the arguments; other
                // arguments are passed over.
                for (const auto& a : args) {
                    const std::u16string ua = upper(a);
                    if (ua == u"_HIDE") tb->setVisible(false);
                    if (ua == u"_SHOW") tb->setVisible(true);
                    if (ua == u"_BOTTOM") tb->dock(Toolbar::Bottom);
                    if (ua == u"_LEFT") tb->dock(Toolbar::Left);
                    if (ua == u"_RIGHT") tb->dock(Toolbar::Right);
                    if (ua == u"_FLOATING") tb->floatAt();
                }
            } else if (tb && (u.rfind(u"_BUTTON", 0) == 0 || u.rfind(u"_FLYOUT", 0) == 0)) {
                const auto args = arguments(label);
                tb->addButton(tb->count(), args.empty() ? u"" : args[0], macro);
            }
        }
    }
}

}  // namespace

namespace {
bool g_quiet = false;  // the automation's Load reports through its error alone
}  // namespace

MenuGroup* loadMenuGroupQuietly(std::u16string_view file, bool baseMenu)
{
    g_quiet = true;
    MenuGroup* g = loadMenuGroup(file, baseMenu);
    g_quiet = false;
    return g;
}

// Parses the file into a group that stays outside the loaded list until the checks have passed, so
// a missing file leaves the present menus alone. Null means an empty file name, an unreadable file
// or a group name already in use.
MenuGroup* loadMenuGroup(std::u16string_view file, bool baseMenu)
{
    std::string path = sys::fromUtf16(file), bytes;
    if (path.empty()) return nullptr;
    if (const std::string found = findSupportFile(path); !found.empty()) path = found;
    if (!sys::readFile(path, bytes)) {
        if (!g_quiet) printText(u"\nFichier de menu \"" + std::u16string(file) + u"\" introuvable.\n");
        return nullptr;
    }
    std::u16string name = groupNameOf(bytes);
    if (name.empty()) name = baseName(file);
    auto built = std::make_unique<MenuGroup>(name, sys::toUtf16(path), baseMenu);
    parseMenu(bytes, *built);
    // A base menu replaces everything. Unloading comes after the read and before the name check,
    // so a base menu can be loaded over itself.
    if (baseMenu) unloadAllMenus();
    if (menuGroup(name)) {
        if (!g_quiet) printText(u"\nLe groupe de menus \"" + name + u"\" est déjà chargé.\n");
        return nullptr;
    }
    MenuGroup* out = built.get();
    M().groups.push_back(std::move(built));
    // Parsing raised the version before the group was listed; a set gathered meanwhile would lack
    // it, so the version is raised again here.
    menusChanged();
    if (baseMenu) {
        std::rotate(M().groups.begin(), M().groups.end() - 1, M().groups.end());
        // Appended in file order; groups loaded without baseMenu put nothing on the bar here.
        for (int i = 0; i < out->menuCount(); ++i)
            if (!out->menu(i)->isShortcutMenu()) out->menu(i)->insertInMenuBar(menuBarCount());
    }
    return out;
}

// Erasing destroys the group, and its menus leave the bar and lose their handles through
// ~PopupMenu. Pointers to its menus, items and buttons are invalid afterwards.
bool unloadMenuGroup(std::u16string_view name)
{
    auto& gs = M().groups;
    const std::u16string k = key(name);
    for (auto it = gs.begin(); it != gs.end(); ++it)
        if (key((*it)->name()) == k) {
            gs.erase(it);
            return true;
        }
    return false;
}

void unloadAllMenus()
{
    M().groups.clear();
    M().bar.clear();
    M().areas.clear();
}

int menuBarCount() { return static_cast<int>(M().bar.size()); }

PopupMenu* menuBarItem(int index)
{
    return index >= 0 && index < menuBarCount() ? M().bar[static_cast<size_t>(index)] : nullptr;
}

// Carries out "area=value". "P3=GRP.POP5" puts that menu third on the bar, "P3=-" removes the
// third, and the A, B and P0 areas store the text for menuArea. Malformed text or an unknown group
// or menu gives RTERROR.
int menuCommand(std::u16string_view command)
{
    // "M=": a DIESEL expression, its result read with getInput.
    if (command.size() >= 2 && (command[0] == u'M' || command[0] == u'm') && command[1] == u'=') {
        setInputText(evalDiesel(command.substr(2)));
        return RTKWORD;
    }
    const size_t eq = command.find(u'=');
    // At least a letter and one further character must precede '=', and the loop below requires
    // digits there.
    if (eq == std::u16string_view::npos || eq < 2) return RTERROR;
    const std::u16string area = upper(command.substr(0, eq));
    std::u16string value = trim(command.substr(eq + 1));
    int n = 0;
    for (char16_t c : area.substr(1)) {
        if (c < u'0' || c > u'9') return RTERROR;
        n = n * 10 + (c - u'0');
    }
    if (area[0] == u'A' || area[0] == u'B' || (area[0] == u'P' && n == 0)) {
        M().areas[area] = value;
        return RTNORM;
    }
    if (area[0] != u'P') return RTERROR;
    if (value == u"-") {
        // Areas count from 1, the bar from 0.
        PopupMenu* m = menuBarItem(n - 1);
        return m && m->removeFromMenuBar() ? RTNORM : RTERROR;
    }
    if (value == u"*") return RTNORM;
    if (!value.empty() && value[0] == u'+') value.erase(0, 1);
    const size_t dot = value.find(u'.');
    if (dot == std::u16string::npos) return RTERROR;
    MenuGroup* g = menuGroup(std::u16string_view(value).substr(0, dot));
    PopupMenu* m = g ? g->menu(std::u16string_view(value).substr(dot + 1)) : nullptr;
    if (!m) return RTERROR;
    // insertInMenuBar refuses a menu already on the bar, so it is taken off first, and the place
    // counts in the shortened bar: with A, B, C, moving A to P3 gives B, C, A.
    m->removeFromMenuBar();
    return m->insertInMenuBar(n - 1) ? RTNORM : RTERROR;
}

// Areas are stored under upper-case names. An unset area and one set to nothing both give an empty
// text.
std::u16string menuArea(std::u16string_view area)
{
    const auto it = M().areas.find(upper(area));
    return it == M().areas.end() ? std::u16string() : it->second;
}

// Searches depth first in item order. holder is written on a match and otherwise left alone.
MenuItem* findItemIn(PopupMenu* m, unsigned id, PopupMenu** holder, int depth)
{
    if (!m || depth > 32) return nullptr;
    for (int i = 0; i < m->count(); ++i) {
        MenuItem* it = m->item(i);
        if (it->type == MenuItem::Command && it->id == id) {
            if (holder) *holder = m;
            return it;
        }
        if (it->subMenu)
            if (MenuItem* found = findItemIn(it->subMenu, id, holder, depth + 1)) return found;
    }
    return nullptr;
}

namespace {

}  // namespace

// Covers the menus of all groups, on the bar or not, so shortcut menus are included.
MenuItem* findMenuItem(unsigned id, PopupMenu** holder)
{
    for (auto& g : M().groups)
        for (int i = 0; i < g->menuCount(); ++i)
            if (MenuItem* it = findItemIn(g->menu(i), id, holder)) return it;
    return nullptr;
}

// Looks in the menus first, then in the toolbars; the shared counter keeps their ids apart. A
// disabled menu item gives false, while buttons have no such test. The macro is copied out before
// it is handed to pushText.
bool runMenuItem(unsigned id)
{
    std::u16string macro;
    if (MenuItem* it = findMenuItem(id)) {
        if (!it->enabled) return false;
        macro = it->macro;
    } else {
        bool found = false;
        for (auto& g : M().groups)
            for (int t = 0; t < g->toolbarCount() && !found; ++t)
                for (int b = 0; b < g->toolbar(t)->count() && !found; ++b)
                    if (g->toolbar(t)->item(b)->id == id) {
                        macro = g->toolbar(t)->item(b)->macro;
                        found = true;
                    }
        if (!found) return false;
    }
    pushText(macro, u"", 1, true);
    return true;
}

// --- Dump ------------------------------------------------------------------------------------

namespace {

// Indents two spaces a level; menuDump starts at 2, so top items stand 4 spaces in.
void dumpMenu(std::u16string& o, PopupMenu* m, int depth)
{
    const std::u16string pad(static_cast<size_t>(depth) * 2, u' ');
    for (int i = 0; i < m->count(); ++i) {
        const MenuItem* it = m->item(i);
        if (it->type == MenuItem::Separator) {
            o += pad + u"--\n";
        } else if (it->type == MenuItem::SubMenu) {
            o += pad + u"-> \"" + it->label + u"\"\n";
            dumpMenu(o, it->subMenu, depth + 1);
        } else {
            o += pad + u"[" + sys::toUtf16(std::to_string(it->id)) + u"] \"" + it->label + u"\" " + it->macro +
                 (it->enabled ? u"" : u" (grisé)") + u"\n";
        }
    }
}

}  // namespace

std::u16string menuDump()
{
    // Indexed by dockStatus(), so the order must follow the values of that enumeration.
    static const char16_t* kDock[] = {u"haut", u"bas", u"gauche", u"droite", u"flottante"};
    std::u16string o;
    for (auto& g : M().groups) {
        o += u"GROUPE " + g->name() + (g->isBaseMenu() ? u" (base) " : u" ") + g->menuFileName() + u"\n";
        for (int i = 0; i < g->menuCount(); ++i) {
            PopupMenu* m = g->menu(i);
            o += u"  MENU " + (m->tag().empty() ? u"-" : m->tag()) + u" \"" + m->name() + u"\"" +
                 (m->isShortcutMenu() ? u" contextuel" : u"") + u"\n";
            dumpMenu(o, m, 2);
        }
        for (int t = 0; t < g->toolbarCount(); ++t) {
            Toolbar* tb = g->toolbar(t);
            o += u"  BARRE \"" + tb->name() + u"\" " + (tb->visible() ? u"visible " : u"cachée ") +
                 kDock[tb->dockStatus()] + u"\n";
            for (int b = 0; b < tb->count(); ++b)
                o += u"    [" + sys::toUtf16(std::to_string(tb->item(b)->id)) + u"] \"" + tb->item(b)->label + u"\" " +
                     tb->item(b)->macro + u"\n";
        }
    }
    o += u"BARRE DE MENUS";
    for (PopupMenu* m : M().bar) o += u" \"" + m->name() + u"\"";
    o += u"\n";
    // The map is sorted, so areas come out in the order of their names, not of their setting.
    for (const auto& [area, value] : M().areas) o += area + u"=" + value + u"\n";
    return o;
}

}  // namespace cad
