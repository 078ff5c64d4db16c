// Menus and toolbars of the CAD host: menu groups loaded from menu files,
// their pop-up menus (items, separators, sub-menus) and toolbars, and the
// menu bar. An item's macro runs as typed input when the item is chosen (a
// WM_COMMAND with its identifier sent or posted to the main window, or
// runMenuItem): ';' is Enter, "^C" cancels, '\' pauses.
//   Menu files (.mns, .mnu; Windows-1252): "***MENUGROUP=name", sections
//   "***POPn" (the first line is the menu's title, then items
//   "[label]macro", optionally after an identifier "ID_x "; a label
//   beginning "->" opens a sub-menu, "<-" closes it after this item, "--"
//   is a separator; "**alias" lines name the menu), and "***TOOLBARS" with
//   "**alias" then "[_Toolbar("name", _Top, _Show, ...)]" and
//   "[_Button("label", ...)]macro" lines. "//" starts a comment line.
//   Loading the base menu (MENU) replaces every group and puts its menus
//   POP1 to POP499 on the menu bar in order; a partial menu (MENULOAD)
//   adds a group whose menus go on the bar only when inserted. A name
//   without folder is looked for as written, then along the support path
//   of the current profile (Profiles.h).
//   menuDump() writes the whole model as text, one line per element.
//   Failure: null or false, with a line on the command line for a menu
//   file that cannot be read. Threads: the host's thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/api.h"

namespace cad {

class MenuGroup;
class PopupMenu;

struct CAD_API MenuItem {
    enum Type { Command, Separator, SubMenu };
    Type type = Command;
    std::u16string label, macro, tag;
    unsigned id = 0;              // the command identifier (0 for a separator)
    PopupMenu* subMenu = nullptr;  // of a SubMenu item
    bool enabled = true, checked = false;
};

class CAD_API PopupMenu {
public:
    PopupMenu(MenuGroup* group, std::u16string_view name, std::u16string_view tag);
    ~PopupMenu();
    const std::u16string& name() const { return name_; }
    const std::u16string& tag() const { return tag_; }
    MenuGroup* parent() const { return group_; }
    int count() const { return static_cast<int>(items_.size()); }
    MenuItem* item(int index);
    // index past the end appends; the new item.
    MenuItem* addMenuItem(int index, std::u16string_view label, std::u16string_view macro);
    MenuItem* addSeparator(int index);
    // The new sub-menu.
    PopupMenu* addSubMenu(int index, std::u16string_view label);
    bool removeItem(int index);
    bool isShortcutMenu() const { return shortcut_; }
    void setShortcutMenu(bool s) { shortcut_ = s; }
    // The menu bar: position from 0; past the end appends.
    bool onMenuBar() const;
    bool insertInMenuBar(int index);
    bool removeFromMenuBar();

private:
    MenuGroup* group_;
    std::u16string name_, tag_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::vector<std::unique_ptr<PopupMenu>> subs_;
    bool shortcut_ = false;
};

class CAD_API Toolbar {
public:
    enum Dock { Top = 0, Bottom = 1, Left = 2, Right = 3, Floating = 4 };
    struct Button {
        std::u16string label, macro;
        unsigned id = 0;
    };
    Toolbar(std::u16string_view name, std::u16string_view tag) : name_(name), tag_(tag) {}
    const std::u16string& name() const { return name_; }
    const std::u16string& tag() const { return tag_; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    Dock dockStatus() const { return dock_; }
    void dock(Dock side) { dock_ = side; }
    void floatAt() { dock_ = Floating; }
    int count() const { return static_cast<int>(buttons_.size()); }
    const Button* item(int index) const;
    Button* addButton(int index, std::u16string_view label, std::u16string_view macro);

private:
    std::u16string name_, tag_;
    std::vector<Button> buttons_;
    bool visible_ = true;
    Dock dock_ = Top;
};

class CAD_API MenuGroup {
public:
    MenuGroup(std::u16string_view name, std::u16string_view file, bool base);
    ~MenuGroup();
    const std::u16string& name() const { return name_; }
    const std::u16string& menuFileName() const { return file_; }
    bool isBaseMenu() const { return base_; }
    // Pop-up menus: by position, or by name or alias (ignoring case and
    // the '&' of the mnemonic).
    int menuCount() const { return static_cast<int>(menus_.size()); }
    PopupMenu* menu(int index);
    PopupMenu* menu(std::u16string_view nameOrTag);
    PopupMenu* addMenu(std::u16string_view name, std::u16string_view tag = u"");
    int toolbarCount() const { return static_cast<int>(toolbars_.size()); }
    Toolbar* toolbar(int index);
    Toolbar* toolbar(std::u16string_view nameOrTag);
    Toolbar* addToolbar(std::u16string_view name, std::u16string_view tag = u"");

private:
    std::u16string name_, file_;
    bool base_;
    std::vector<std::unique_ptr<PopupMenu>> menus_;
    std::vector<std::unique_ptr<Toolbar>> toolbars_;
};

// The loaded groups, base menu first.
CAD_API int menuGroupCount();
CAD_API MenuGroup* menuGroup(int index);
CAD_API MenuGroup* menuGroup(std::u16string_view name);  // ignoring case
// Loads a menu file (a Windows path); the new group, or null (not found,
// unreadable, or a group of that name already loaded).
CAD_API MenuGroup* loadMenuGroup(std::u16string_view file, bool baseMenu);
CAD_API bool unloadMenuGroup(std::u16string_view name);
CAD_API void unloadAllMenus();

// The menu bar, left to right.
CAD_API int menuBarCount();
CAD_API PopupMenu* menuBarItem(int index);

// The platform's menu command: "Pn=+group.alias" places a menu of a group
// on the bar at pop-up position n (from 1), "Pn=-" removes the menu there;
// "P0=group.alias" makes a menu the shortcut menu; "An=" and "Bn=" set the
// auxiliary and button areas (kept, see menuArea). RTNORM or RTERROR.
// "M=expression" evaluates a DIESEL expression (Diesel.h) and answers
// RTKWORD, getInput then giving its result.
CAD_API int menuCommand(std::u16string_view command);
CAD_API std::u16string menuArea(std::u16string_view area);  // "A1", "B1", "P0"

// Runs the macro of the item or button of that identifier; false when
// none has it.
CAD_API bool runMenuItem(unsigned id);
// Finds the item of an identifier and the menu holding it.
CAD_API MenuItem* findMenuItem(unsigned id, PopupMenu** holder = nullptr);

CAD_API std::u16string menuDump();

}  // namespace cad
