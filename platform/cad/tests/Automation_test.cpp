// The application object as plug-ins call it: toolbars shown and docked
// from a list, toolbars switched, a pop-up menu built and put on the menu
// bar, a menu file loaded, a plot to PDF read back by pdfinfo, a command
// sent; stale objects and bad indexes answer their status.
#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Automation.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/tests/ComCalls.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/com/Variant.h"
#include "platform/sys/encoding.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/ui/messages.h"

namespace {

using com::Variant;
using cadtest::hostPath;
using cadtest::winPath;
using cadtest::obj;
using cadtest::statusOf;

const char* kMenu =
    "***MENUGROUP=ESSAI\r\n***POP1\r\n**FICHIER\r\n[&Fichier]\r\n[&Ligne]_line \r\n"
    "***TOOLBARS\r\n"
    "**TB_STANDARD\r\n[_Toolbar(\"Standard\", _Left, _Hide, 0, 0, 1)]\r\n[_Button(\"Ligne\", \"I\", \"I\")]_line \r\n"
    "**TB_CALQUES\r\n[_Toolbar(\"Calques\", _Right, _Hide, 0, 0, 1)]\r\n"
    "**TB_DESSIN\r\n[_Toolbar(\"Dessin\", _Bottom, _Show, 0, 0, 1)]\r\n";

TEST(CadAutomation, MenuGroupsToolbarsAndTheMenuBarAsPlugInsWalkThem)
{
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    sys::createDirectories(winPath(""));
    ASSERT_TRUE(sys::replaceFile(winPath("essai.mns"), kMenu));
    cad::newDocument();
    com::Ptr<com::Dispatch> app = cad::applicationObject();
    Variant groups = com::get(app.get(), u"MenuGroups");
    // Loaded through the collection, as the menu plug-in loads its file.
    Variant loaded = com::call(obj(groups), u"Load", {Variant(sys::toUtf16(winPath("essai.mns"))), Variant(true)});
    EXPECT_EQ(com::get(obj(loaded), u"Name").str(), u"ESSAI");
    EXPECT_EQ(com::get(obj(groups), u"Count").whole(), 1);

    // The start-up's list: hidden toolbars shown, "T" ones docked at the top.
    Variant bars = com::get(obj(com::call(obj(groups), u"Item", {Variant(0)})), u"Toolbars");
    const std::u16string list = u"TStandard;LCalques; ";
    size_t from = 0;
    for (size_t semi; (semi = list.find(u';', from)) != std::u16string::npos; from = semi + 1) {
        const std::u16string entry = list.substr(from, semi - from);
        Variant bar = com::call(obj(bars), u"Item", {Variant(entry.substr(1))});
        if (com::get(obj(bar), u"Visible").whole() == 0) {
            com::put(obj(bar), u"Visible", Variant(true));
            if (entry[0] == u'T') com::call(obj(bar), u"Dock", {Variant(0)});
        }
    }
    cad::MenuGroup* g = cad::menuGroup(u"ESSAI");
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->toolbar(u"Standard")->visible());
    EXPECT_EQ(g->toolbar(u"Standard")->dockStatus(), cad::Toolbar::Top);
    EXPECT_TRUE(g->toolbar(u"Calques")->visible());
    EXPECT_EQ(g->toolbar(u"Calques")->dockStatus(), cad::Toolbar::Right);

    // Every toolbar switched by index.
    Variant essaiBars = com::get(obj(com::call(obj(groups), u"Item", {Variant(u"essai")})), u"Toolbars");
    const long long n = com::get(obj(essaiBars), u"Count").whole();
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        Variant bar = com::call(obj(essaiBars), u"Item", {Variant::typed(com::VT_I2, i)});
        com::put(obj(bar), u"Visible", Variant(com::get(obj(bar), u"Visible").whole() == 0));
    }
    EXPECT_FALSE(g->toolbar(0)->visible());
    EXPECT_FALSE(g->toolbar(1)->visible());
    EXPECT_FALSE(g->toolbar(2)->visible());

    // A pop-up menu with an item and a sub-menu, after the last of the bar.
    Variant menus = com::get(obj(com::call(obj(groups), u"Item", {Variant(0)})), u"PopupMenus");
    Variant bar = com::get(app.get(), u"MenuBar");
    const long long before = com::get(obj(bar), u"Count").whole();
    Variant menu = com::call(obj(menus), u"Add", {Variant(u"VekAddFromArx")});
    com::call(obj(menu), u"AddMenuItem", {Variant(0), Variant(u"line"), Variant(u"_line ")});
    Variant arcs = com::call(obj(menu), u"AddSubMenu", {Variant(1), Variant(u"Arcs")});
    com::call(obj(arcs), u"AddMenuItem", {Variant(0), Variant(u"Arc"), Variant(u"_arc ")});
    com::call(obj(menu), u"InsertInMenuBar", {Variant(static_cast<int>(before + 1))});
    EXPECT_EQ(com::get(obj(bar), u"Count").whole(), before + 1);
    Variant last = com::call(obj(bar), u"Item", {Variant(static_cast<int>(before))});
    EXPECT_EQ(com::get(obj(last), u"Name").str(), u"VekAddFromArx");
    Variant sub = com::get(obj(com::call(obj(last), u"Item", {Variant(1)})), u"SubMenu");
    EXPECT_EQ(com::get(obj(com::call(obj(sub), u"Item", {Variant(0)})), u"Macro").str(), u"_arc ");
    const std::string dump = sys::fromUtf16(cad::menuDump());
    EXPECT_NE(dump.find("VekAddFromArx"), std::string::npos) << dump;
    // A checked, disabled item as the menu helper marks it.
    Variant line = com::call(obj(last), u"Item", {Variant(0)});
    com::put(obj(line), u"Check", Variant(true));
    com::put(obj(line), u"Enable", Variant(false));
    EXPECT_TRUE(cad::menuBarItem(static_cast<int>(before))->item(0)->checked);
    EXPECT_FALSE(cad::menuBarItem(static_cast<int>(before))->item(0)->enabled);

    // Bad indexes, unknown names and objects whose group is gone.
    EXPECT_EQ(statusOf([&] { com::call(obj(groups), u"Item", {Variant(7)}); }), com::DISP_E_BADINDEX);
    EXPECT_EQ(statusOf([&] { com::call(obj(groups), u"Item", {Variant(u"ABSENT")}); }), com::DISP_E_BADINDEX);
    EXPECT_EQ(statusOf([&] { com::call(obj(essaiBars), u"Item", {Variant(-1)}); }), com::DISP_E_BADINDEX);
    EXPECT_EQ(statusOf([&] { com::call(obj(groups), u"Load", {Variant(u"C:\\absent.mns")}); }), com::E_FAIL);
    Variant standard = com::call(obj(essaiBars), u"Item", {Variant(u"Standard")});
    EXPECT_EQ(statusOf([&] { com::call(obj(standard), u"Dock", {Variant(9)}); }), com::E_INVALIDARG);
    com::call(obj(loaded), u"Unload");
    EXPECT_EQ(statusOf([&] { com::get(obj(standard), u"Visible"); }), com::E_FAIL);
    EXPECT_EQ(statusOf([&] { com::get(obj(menu), u"Count"); }), com::E_FAIL);
    EXPECT_EQ(statusOf([&] { com::get(obj(sub), u"Count"); }), com::E_FAIL);
    EXPECT_EQ(com::get(obj(groups), u"Count").whole(), 0);
    cad::shutdownHost();
}

TEST(CadAutomation, PlotToFileSendCommandSaveAndPreferences)
{
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    sys::createDirectories("C:\\TAVIK_32\\PLOTTERS");
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\PLOTTERS\\T_PDF.PC3",
                                 "[PLOTTER]\r\nFORMAT=PDF\r\nMEDIA=ISO_A4\r\n[MEDIA]\r\nISO_A4=A4,210,297\r\n"));
    sys::createDirectories(winPath(""));
    cad::newDocument();
    cadtest::append(cad::workingDatabase(), new cad::Line({0, 0, 0}, {100, 50, 0}));
    com::Ptr<com::Dispatch> app = cad::applicationObject();
    Variant doc = com::get(app.get(), u"ActiveDocument");
    Variant plot = com::get(obj(doc), u"Plot");
    Variant ok = com::call(obj(plot), u"PlotToFile", {Variant(sys::toUtf16(winPath("plan.pdf"))), Variant(u"T_PDF.PC3")});
    EXPECT_EQ(ok.vt(), com::VT_BOOL);
    EXPECT_NE(ok.whole(), 0);
    int status = 0;
    const std::string info = cadtest::shell("pdfinfo '" + hostPath("plan.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // A configuration that does not exist: the call fails, nothing written.
    EXPECT_EQ(statusOf([&] {
                  com::call(obj(plot), u"PlotToFile", {Variant(sys::toUtf16(winPath("non.pdf"))), Variant(u"ABSENT")});
              }),
              com::E_FAIL);
    EXPECT_FALSE(sys::fileExists(winPath("non.pdf")));

    // A command sent runs after the current one.
    com::call(obj(doc), u"SendCommand", {Variant(u"_SETVAR USERI1 42\n")});
    cad::runInput(false);
    int sent = 0;
    EXPECT_TRUE(cad::getVarInt(u"USERI1", sent));
    EXPECT_EQ(sent, 42) << sys::fromUtf16(said);

    // Saved under a name, shown by the collection under that name.
    com::call(obj(doc), u"SaveAs", {Variant(sys::toUtf16(winPath("essai.dxf")))});
    EXPECT_EQ(com::get(obj(doc), u"FullName").str(), sys::toUtf16(winPath("essai.dxf")));
    Variant docs = com::get(app.get(), u"Documents");
    const std::u16string name = com::get(obj(doc), u"Name").str();
    EXPECT_EQ(com::get(obj(com::call(obj(docs), u"Item", {Variant(name)})), u"FullName").str(),
              sys::toUtf16(winPath("essai.dxf")));
    Variant other = com::call(obj(docs), u"Add");
    EXPECT_EQ(com::get(obj(docs), u"Count").whole(), 2);
    com::call(obj(other), u"Close");
    EXPECT_EQ(statusOf([&] { com::get(obj(other), u"Name"); }), com::E_FAIL);
    EXPECT_EQ(statusOf([&] { com::call(obj(docs), u"Open", {Variant(u"C:\\absent.dxf")}); }), com::E_FAIL);

    // Preferences, window state, and objects of the class registry.
    Variant files = com::get(obj(com::get(app.get(), u"Preferences")), u"Files");
    EXPECT_NE(sys::fromUtf16(com::get(obj(files), u"SupportPath").str()).find("TAVIK_32"), std::string::npos);
    com::put(app.get(), u"WindowState", Variant(3));
    EXPECT_EQ(com::get(app.get(), u"WindowState").whole(), 3);
    EXPECT_EQ(statusOf([&] { com::put(app.get(), u"WindowState", Variant(5)); }), com::E_INVALIDARG);
    Variant connection = com::call(app.get(), u"GetInterfaceObject", {Variant(u"ADODB.Connection")});
    EXPECT_EQ(obj(connection)->typeName(), u"Connection");
    EXPECT_NE(statusOf([&] { com::call(app.get(), u"GetInterfaceObject", {Variant(u"Absent.Classe")}); }),
              com::S_OK);
    cad::shutdownHost();
}

// The menus under a handle as menuDump writes them (without macros).
void walk(cad::MenuHandle h, int depth, std::string& out)
{
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    for (int k = 0; k < cad::getMenuItemCount(h); ++k) {
        std::u16string label;
        cad::getMenuString(h, static_cast<unsigned>(k), label, ui::MF_BYPOSITION);
        const unsigned state = cad::getMenuState(h, static_cast<unsigned>(k), ui::MF_BYPOSITION);
        if (state & ui::MF_SEPARATOR) {
            out += pad + "--\n";
        } else if (const cad::MenuHandle sub = cad::getSubMenu(h, k)) {
            EXPECT_EQ(cad::getMenuItemID(h, k), 0xFFFFFFFFu);
            out += pad + "-> \"" + sys::fromUtf16(label) + "\"\n";
            walk(sub, depth + 1, out);
        } else {
            out += pad + "[" + std::to_string(cad::getMenuItemID(h, k)) + "] \"" + sys::fromUtf16(label) + "\"\n";
        }
    }
}

std::vector<sys::Msg> filtered;
sys::Hhook hook = 0;
sys::LResult menuFilter(int code, sys::WParam w, sys::LParam l)
{
    if (code == static_cast<int>(cad::kMsgfMenu)) filtered.push_back(*reinterpret_cast<sys::Msg*>(l));
    return sys::callNextHookEx(hook, code, w, l);
}

TEST(CadAutomation, MenuHandlesWalkTheMenuBarAsMenuDumpPrintsIt)
{
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    sys::createDirectories(winPath(""));
    cad::newDocument();
    cad::createHostWindows();
    ASSERT_TRUE(sys::replaceFile(winPath("base.mns"),
                                 "***MENUGROUP=BASE\r\n***POP1\r\n**FICHIER\r\n[&Fichier]\r\n"
                                 "ID_Ouvrir [&Ouvrir]^C^C_OPEN\r\n[--]\r\n[->Exporter]\r\n[DXF]_SAVEAS\r\n"
                                 "[<-SVG]_SVGOUT\r\n[Fermer]_CLOSE\r\n***POP2\r\n**OUTILS\r\n[Outils]\r\n"
                                 "[Régénérer]_REGEN\r\n[Variable]_SETVAR USERI2 7\r\n"));
    ASSERT_TRUE(cad::loadMenuGroup(sys::toUtf16(winPath("base.mns")), true));
    const cad::MenuHandle bar = cad::menuBarHandle();
    ASSERT_EQ(cad::getMenuItemCount(bar), 2);
    std::string walked;
    walk(bar, 1, walked);
    // Each pull-down's lines are those menuDump prints for its menu.
    std::string dump = sys::fromUtf16(cad::menuDump());
    for (size_t at; (at = dump.find("\" _")) != std::string::npos || (at = dump.find("\" ^")) != std::string::npos;)
        dump.erase(at + 1, dump.find('\n', at) - at - 1);  // the macros
    std::string expected;
    for (size_t from = dump.find("  MENU FICHIER"); from < dump.find("BARRE DE MENUS");) {
        const size_t to = dump.find('\n', from) + 1;
        const std::string line = dump.substr(from, to - from);
        if (line.rfind("  MENU", 0) == 0) expected += "  -> \"" + line.substr(line.find('"') + 1);
        else expected += line;
        from = to;
    }
    EXPECT_EQ(walked, expected) << dump;

    // Checks, greys, defaults and highlights on the items the file defines.
    const cad::MenuHandle fichier = cad::getSubMenu(bar, 0);
    ASSERT_NE(fichier, 0u);
    const unsigned ouvrir = cad::getMenuItemID(fichier, 0);
    EXPECT_EQ(cad::checkMenuItem(bar, ouvrir, ui::MF_CHECKED), 0);  // by command through the bar
    EXPECT_EQ(cad::checkMenuItem(fichier, 0, ui::MF_BYPOSITION), static_cast<int>(ui::MF_CHECKED));
    EXPECT_EQ(cad::enableMenuItem(fichier, ouvrir, ui::MF_GRAYED), 0);
    EXPECT_EQ(cad::getMenuState(fichier, ouvrir, 0) & ui::MF_GRAYED, ui::MF_GRAYED);
    EXPECT_NE(sys::fromUtf16(cad::menuDump()).find("\"&Ouvrir\" ^C^C_OPEN (grisé)"), std::string::npos);
    EXPECT_EQ(cad::enableMenuItem(fichier, ouvrir, 0), static_cast<int>(ui::MF_GRAYED));
    const cad::MenuHandle exporter = cad::getSubMenu(fichier, 2);
    const unsigned svg = cad::getMenuItemID(exporter, 1);
    EXPECT_EQ(cad::checkMenuItem(fichier, svg, ui::MF_CHECKED), 0);  // found in the sub-menu
    EXPECT_TRUE(cad::setMenuDefaultItem(fichier, 3, true));
    EXPECT_EQ(cad::getMenuDefaultItem(fichier, false), cad::getMenuItemID(fichier, 3));
    EXPECT_TRUE(cad::hiliteMenuItem(fichier, 3, ui::MF_BYPOSITION | cad::kMfHilite));
    EXPECT_EQ(cad::getMenuState(fichier, 3, ui::MF_BYPOSITION) & (cad::kMfHilite | cad::kMfDefault),
              cad::kMfHilite | cad::kMfDefault);
    // Stale and forged handles answer as none.
    EXPECT_EQ(cad::getMenuItemCount(0xDEAD), -1);
    EXPECT_EQ(cad::checkMenuItem(0xDEAD, ouvrir, 0), -1);
    EXPECT_EQ(cad::getSubMenu(bar, 5), 0u);
    EXPECT_EQ(cad::getMenuItemID(fichier, 99), 0xFFFFFFFFu);

    // A pick from the bar passes through the message filter hook, then runs.
    const cad::MenuHandle outils = cad::getSubMenu(bar, 1);
    const unsigned variable = cad::getMenuItemID(outils, 1);
    filtered.clear();
    hook = sys::setWindowsHookEx(sys::WH_MSGFILTER, menuFilter, sys::getCurrentThreadId());
    ASSERT_NE(hook, 0u);
    ASSERT_TRUE(cad::pickMenuItem(variable));
    cad::runInput(false);
    ASSERT_TRUE(sys::unhookWindowsHookEx(hook));
    int value = 0;
    EXPECT_TRUE(cad::getVarInt(u"USERI2", value));
    EXPECT_EQ(value, 7) << sys::fromUtf16(said);
    ASSERT_EQ(filtered.size(), 3u);
    EXPECT_EQ(filtered[0].message, cad::kWmMenuSelect);
    EXPECT_EQ(filtered[0].wParam, 1u | (static_cast<sys::WParam>(0x8090) << 16));
    EXPECT_EQ(static_cast<cad::MenuHandle>(filtered[0].lParam), bar);
    EXPECT_EQ(filtered[1].wParam, variable | (static_cast<sys::WParam>(0x8080) << 16));
    EXPECT_EQ(static_cast<cad::MenuHandle>(filtered[1].lParam), outils);
    EXPECT_EQ(filtered[2].wParam, 0xFFFF0000u);
    EXPECT_EQ(filtered[2].lParam, 0);
    // A greyed item is not picked.
    cad::enableMenuItem(outils, variable, ui::MF_GRAYED);
    EXPECT_FALSE(cad::pickMenuItem(variable));

    // Unloaded, its handles are stale.
    ASSERT_TRUE(cad::unloadMenuGroup(u"BASE"));
    EXPECT_EQ(cad::getMenuItemCount(fichier), -1);
    EXPECT_EQ(cad::getMenuItemCount(bar), 0);
    cad::shutdownHost();
}

}  // namespace
