// The document view's pixels, cursor and right button (ViewInput.h).
#include "platform/cad/ViewInput.h"

#include <map>
#include <string>

#include "platform/cad/Application.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Window.h"
#include "platform/ui/messages.h"

namespace cad {
namespace {

struct Registered {
    std::u16string group;
    CommandFunction fn = nullptr;
    UIContext* context = nullptr;
};

struct ViewInputState {
    bool cursorSeen = false;
    sys::Point cursor;
    std::map<std::u16string, Registered> contexts;  // by upper-case global name
};

// Never destroyed: contexts of plug-ins may outlive the host's statics.
ViewInputState& V()
{
    static ViewInputState* s = new ViewInputState;
    return *s;
}

std::u16string upper(std::u16string_view s)
{
    std::u16string u(s);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return u;
}

double pixelSize()
{
    double w, h;
    screenSize(w, h);
    return h > 0 ? currentView().height / h : 1;
}

// A host menu as the dialog layer's model, with the items' identifiers.
void copyMenu(PopupMenu* from, ui::Menu& to)
{
    for (int i = 0; i < from->count(); ++i) {
        const MenuItem* it = from->item(i);
        const std::string label = sys::fromUtf16(it->label);
        switch (it->type) {
        case MenuItem::Separator: to.appendItem(ui::MF_SEPARATOR); break;
        case MenuItem::SubMenu: {
            ui::Menu sub;
            if (it->subMenu) copyMenu(it->subMenu, sub);
            to.appendPopup(label, sub, it->enabled ? 0 : ui::MF_GRAYED);
            break;
        }
        case MenuItem::Command:
            to.appendItem(ui::MF_STRING | (it->enabled ? 0 : ui::MF_GRAYED) | (it->checked ? ui::MF_CHECKED : 0),
                          static_cast<int>(it->id), label);
            break;
        }
    }
}

// The menu named by the P0 area ("group.alias"), or null.
PopupMenu* areaMenu()
{
    std::u16string p0 = menuArea(u"P0");
    if (!p0.empty() && p0[0] == u'+') p0.erase(0, 1);
    const size_t dot = p0.find(u'.');
    if (dot == std::u16string::npos) return nullptr;
    MenuGroup* g = menuGroup(std::u16string_view(p0).substr(0, dot));
    return g ? g->menu(std::u16string_view(p0).substr(dot + 1)) : nullptr;
}

}  // namespace

UIContext::~UIContext()
{
    std::erase_if(V().contexts, [this](const auto& e) { return e.second.context == this; });
}

int addCommand(std::u16string_view group, std::u16string_view globalName, std::u16string_view localName,
               int flags, CommandFunction fn, UIContext* context)
{
    const int rc = addCommand(group, globalName, localName, flags, fn);
    if (rc == RTNORM) {
        if (context) V().contexts[upper(globalName)] = {upper(group), fn, context};
        else V().contexts.erase(upper(globalName));
    }
    return rc;
}

UIContext* commandUIContext(std::u16string_view globalName)
{
    std::u16string name = upper(globalName);
    while (!name.empty() && (name[0] == u'_' || name[0] == u'.' || name[0] == u'\'')) name.erase(0, 1);
    const auto it = V().contexts.find(name);
    if (it == V().contexts.end()) return nullptr;
    // Still the command it was registered with.
    CommandInfo info;
    if (!lookupCommand(u"_" + name, info) || info.builtin || info.group != it->second.group ||
        info.fn != it->second.fn)
        return nullptr;
    return it->second.context;
}

sys::Point viewCursor()
{
    if (V().cursorSeen) return V().cursor;
    const ui::Point p = ui::screenToClient(documentWindow(), ui::getCursorPos());
    return {p.x, p.y};
}

Point3 viewPixelToDisplay(double x, double y)
{
    double w, h;
    screenSize(w, h);
    const ViewState v = currentView();
    const double s = pixelSize();
    return {v.center.x + (x - w / 2) * s, v.center.y + (h / 2 - y) * s, 0};
}

Point3 viewPixelToWorld(double x, double y)
{
    Point3 world;
    trans(viewPixelToDisplay(x, y), 2, 0, false, world);
    return world;
}

void worldToViewPixel(const Point3& world, double& x, double& y)
{
    double w, h;
    screenSize(w, h);
    Point3 d;
    trans(world, 0, 2, false, d);
    const ViewState v = currentView();
    const double s = pixelSize();
    x = w / 2 + (d.x - v.center.x) / s;
    y = h / 2 - (d.y - v.center.y) / s;
}

void viewMouseMoved(int x, int y)
{
    V().cursorSeen = true;
    V().cursor = {x, y};
    if (const std::uintptr_t view = documentWindow())
        ui::setCursorPos(ui::clientToScreen(static_cast<sys::Hwnd>(view), ui::Point{x, y}));
}

void viewRightClick(int x, int y)
{
    int mode = 11;
    getVarInt(u"SHORTCUTMENU", mode);
    const auto view = static_cast<sys::Hwnd>(documentWindow());
    const ui::Point at = ui::clientToScreen(view, ui::Point{x, y});
    const std::vector<std::u16string> running = activeCommands();
    if (!running.empty() && (mode & 12))
        if (UIContext* c = commandUIContext(running.back()))
            if (const ui::Menu* m = c->getMenuContext(); m && !m->empty()) {
                if (const int chosen = ui::trackPopupMenu(*m, ui::TPM_RETURNCMD, at.x, at.y, view))
                    c->onCommand(static_cast<unsigned>(chosen));
                return;
            }
    if (mode == 0) {
        typeText(u"\n");
        return;
    }
    if (PopupMenu* p = areaMenu()) {
        ui::Menu m;
        copyMenu(p, m);
        if (const int chosen = ui::trackPopupMenu(m, ui::TPM_RETURNCMD, at.x, at.y, view))
            runMenuItem(static_cast<unsigned>(chosen));
    }
}

}  // namespace cad
