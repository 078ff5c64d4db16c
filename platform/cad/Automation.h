// The host's automation objects (com::): what a plug-in reaches through
// the application object's dispatch interface.
//   Application: ActiveDocument (put activates), Documents, MenuGroups,
//     MenuBar, Preferences, Visible, WindowState (1 normal, 2 minimised,
//     3 maximised), Name, Version, GetInterfaceObject(progId) (an object of
//     the class registry, Classes.h); its interface id (interfaceId) is
//     {070AA05D-DFC1-4E64-8379-432269B48B07}.
//   Documents: Count, Item(index or name) (default), Add, Open(path).
//   Document: Name, FullName, Path, Plot, SendCommand(text), Save,
//     SaveAs(path, [format]), Close([save], [path]), Activate.
//   Plot: PlotToFile(path, [configuration]) -> True (Plot.h's plotToFile).
//   MenuGroups: Count, Item(index or name) (default), Load(file, [base]).
//   MenuGroup: Name, MenuFileName, Menus (also PopupMenus), Toolbars, Unload.
//   PopupMenus: Count, Item(index or name) (default), Add(name),
//     InsertMenuInMenuBar(name, index), RemoveMenuFromMenuBar(index).
//   PopupMenu: Name, NameNoMnemonic, TagString, Count, Item(index)
//     (default), AddMenuItem(index, label, macro), AddSubMenu(index, label),
//     AddSeparator(index), InsertInMenuBar(index), RemoveFromMenuBar,
//     OnMenuBar, ShortcutMenu.
//   PopupMenuItem: Label, Macro, TagString, Type (0 command, 1 separator,
//     2 sub-menu), SubMenu, Enable, Check, Index, Delete.
//   MenuBar: Count, Item(index) (default).
//   Toolbars: Count, Item(index or name) (default), Add(name).
//   Toolbar: Name, TagString, Visible, DockStatus (0 top, 1 bottom, 2
//     left, 3 right, 4 floating), Dock(side), Float, Count.
//   Preferences: Files (SupportPath), Profiles (ActiveProfile, put
//     switches; GetAllProfileNames(&names)).
//   GetInterfaceObject also gives the dbConnect objects of LinkTemplates.h.
// Indexes count from 0; names ignore case. Objects look their element up
// at each call: one whose element is gone (a menu group unloaded, a
// document closed) answers E_FAIL "objet supprimé". A failure of the host
// (a plot, a file) answers E_FAIL with the host's reason.
// Threads: the host's thread only.
#pragma once

#include "platform/cad/api.h"
#include "platform/com/Dispatch.h"

namespace cad {

// The application object (a new reference, as the platform's GetIDispatch
// of the main window's application gives).
CAD_API com::Ptr<com::Dispatch> applicationObject();

}  // namespace cad
