// The document view's pixels, the mouse over it, and what its right button
// shows: the shortcut menus of commands that have a UI context.
//   Pixels: the view's client area is SCREENSIZE pixels (x to the right, y
//   downwards, (0, 0) its top left corner) showing the current view of the
//   current viewport: the middle of the area is the view's centre and the
//   area's height is VIEWSIZE drawing units.
//   Cursor: where the last mouse message the view received (posted to it,
//   as a person's mouse or a ui::Driver gives them) put it; before any,
//   where the dialog layer's cursor lies over the view.
//   Right click (WM_RBUTTONUP in the view): while a command with a UI
//   context runs and SHORTCUTMENU has bit 4 or 8 (command-mode menus), the
//   context's pop-up menu is shown at the click through ui::trackPopupMenu
//   (a ui::Driver chooses, a batch run chooses nothing) and the choice goes
//   back to the context; otherwise, with SHORTCUTMENU 0, the click is Enter
//   typed into the view; with any other value the menu of the P0 area
//   (menuCommand "P0=group.alias") is shown and its item's macro runs.
//   Threads: the host's thread.
#pragma once

#include <string_view>

#include "platform/cad/Commands.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/api.h"
#include "platform/sys/window.h"
#include "platform/ui/Menu.h"

namespace cad {

// The cursor over the view, in its client pixels.
CAD_API sys::Point viewCursor();
// A client pixel as a point of the display coordinate system (z 0), and
// of the world (the display point taken to the world).
CAD_API Point3 viewPixelToDisplay(double x, double y);
CAD_API Point3 viewPixelToWorld(double x, double y);
// A world point's client pixel.
CAD_API void worldToViewPixel(const Point3& world, double& x, double& y);

// The shortcut menu of a command while it runs.
class CAD_API UIContext {
public:
    UIContext() = default;
    UIContext(const UIContext&) = delete;
    UIContext& operator=(const UIContext&) = delete;
    // Forgets the commands registered with it.
    virtual ~UIContext();
    // The menu to show; null or empty shows none (the other rules apply).
    virtual const ui::Menu* getMenuContext() = 0;
    // The command chosen in it.
    virtual void onCommand(unsigned command) = 0;
};

// addCommand (Commands.h) with a UI context (null: none); the context
// lives until the command is removed or it is destroyed.
CAD_API int addCommand(std::u16string_view group, std::u16string_view globalName,
                       std::u16string_view localName, int flags, CommandFunction fn, UIContext* context);
// The context of a command by its global name, null when none.
CAD_API UIContext* commandUIContext(std::u16string_view globalName);

}  // namespace cad
