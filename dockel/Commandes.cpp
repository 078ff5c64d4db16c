// Dockel's commands (Dockel.h): the recent-commands pop-up and the four
// commands on the host's menus and toolbars through its automation objects.
#include <vector>

#include "dockel/Dockel.h"
#include "dockel/menu_cwnd.h"
#include "platform/cad/Automation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace {

// The application's own automation interface.
constexpr const char* kIidApplication = "{070AA05D-DFC1-4E64-8379-432269B48B07}";

using Objet = com::Ptr<com::Dispatch>;

Objet application()
{
    Objet app = cad::applicationObject();
    if (!app || app->interfaceId() != kIidApplication) return nullptr;
    return app;
}

// The object a value holds, with a reference of its own; an empty value
// is an automation error too.
Objet objet(const com::Variant& v)
{
    if (v.vt() != com::VT_DISPATCH || !v.object()) throw com::Error(com::E_FAIL);
    return Objet(v.object());
}

com::Variant i2(int v) { return com::Variant::typed(com::VT_I2, v); }

// Runs an automation command: any automation error ends it silently.
template <class Corps>
void automation(Corps&& corps)
{
    try {
        const Objet app = application();
        if (app) corps(app.get());
    } catch (...) {
    }
}

// The menus toggleMnu took off the bar, in their order.
std::vector<Objet>& menusRetires()
{
    static std::vector<Objet> v;
    return v;
}

}  // namespace

void CmdSDC() { MenuCwnd().Popup(); }

void CmdToggleToolbar()
{
    automation([](com::Dispatch* app) {
        const Objet groupes = objet(com::get(app, u"MenuGroups"));
        const Objet acad = objet(com::call(groupes.get(), u"Item", {com::Variant(u"ACAD")}));
        const Objet barres = objet(com::get(acad.get(), u"Toolbars"));
        const auto n = static_cast<std::int16_t>(com::get(barres.get(), u"Count").whole());
        for (std::int16_t i = 0; i < n; ++i) {
            const Objet barre = objet(com::call(barres.get(), u"Item", {i2(i)}));
            const bool visible = com::get(barre.get(), u"Visible").whole() != 0;
            com::put(barre.get(), u"Visible", com::Variant(!visible));
        }
    });
}

void CmdAddMnu()
{
    automation([](com::Dispatch* app) {
        const Objet groupes = objet(com::get(app, u"MenuGroups"));
        const Objet groupe = objet(com::call(groupes.get(), u"Item", {i2(0)}));
        const Objet menus = objet(com::get(groupe.get(), u"PopupMenus"));
        const Objet barre = objet(com::get(app, u"MenuBar"));
        const auto n = static_cast<std::int32_t>(com::get(barre.get(), u"Count").whole());
        const Objet menu = objet(com::call(menus.get(), u"Add", {com::Variant(u"VekAddFromArx")}));
        com::call(menu.get(), u"AddMenuItem", {i2(0), com::Variant(u"line"), com::Variant(u"_line ")});
        const Objet arcs = objet(com::call(menu.get(), u"AddSubMenu", {i2(1), com::Variant(u"Arcs")}));
        com::call(arcs.get(), u"AddMenuItem", {i2(0), com::Variant(u"Arc"), com::Variant(u"_arc ")});
        com::call(menu.get(), u"InsertInMenuBar", {com::Variant::typed(com::VT_I4, n + 1)});
    });
}

void CmdLoadMnu()
{
    automation([](com::Dispatch* app) {
        const Objet groupes = objet(com::get(app, u"MenuGroups"));
        // The group it gives is let go at once.
        com::call(groupes.get(), u"Load", {com::Variant(u"Vek.mns"), i2(-1)});
    });
}

void CmdToggleMnu()
{
    automation([](com::Dispatch* app) {
        const Objet barre = objet(com::get(app, u"MenuBar"));
        const auto n = static_cast<int>(com::get(barre.get(), u"Count").whole());
        std::vector<Objet>& retires = menusRetires();
        if (n > 0) {
            // Off: every menu taken off the bar and kept, left to right.
            std::vector<Objet> menus;
            for (int i = 0; i < n; ++i) menus.push_back(objet(com::call(barre.get(), u"Item", {i2(i)})));
            retires.clear();
            for (const Objet& m : menus) {
                com::call(m.get(), u"RemoveFromMenuBar");
                retires.push_back(m);
            }
            return;
        }
        // On: those kept put back in order; one whose group is gone is
        // skipped.
        std::vector<Objet> remis;
        remis.swap(retires);
        int place = 0;
        for (const Objet& m : remis) {
            try {
                com::call(m.get(), u"InsertInMenuBar", {com::Variant::typed(com::VT_I4, place)});
                ++place;
            } catch (const com::Error&) {
            }
        }
    });
}

void CmdTPADD() {}

void OublieBarre() { menusRetires().clear(); }
