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
#include "platform/cad/tests/Fixture.h"
#include "platform/com/Variant.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace {

using com::Variant;
using cadtest::hostPath;
using cadtest::winPath;

com::Dispatch* obj(const Variant& v)
{
    EXPECT_EQ(v.vt(), com::VT_DISPATCH);
    return v.object();
}

// The status a member answers.
template <class Fn>
com::HResult statusOf(Fn&& fn)
{
    try {
        fn();
    } catch (const com::Error& e) {
        return e.code();
    }
    return com::S_OK;
}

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

}  // namespace
