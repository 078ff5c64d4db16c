// The menu bar's titles under the mouse of a ui::Driver: the messages of a
// pull-down opened and closed, through the thread's message filters, on
// the driver's clock; and demand loading on command.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/DemandLoad.h"
#include "platform/cad/Editor.h"
#include "platform/cad/MenuLoop.h"
#include "platform/cad/Menus.h"
#include "platform/cad/ResourceStack.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "platform/ui/messages.h"

namespace {

using cadtest::winPath;

std::vector<sys::Msg> g_vus;
sys::Hhook g_hook = 0;
sys::LResult note(int code, sys::WParam w, sys::LParam l)
{
    if (code == static_cast<int>(cad::kMsgfMenu)) g_vus.push_back(*reinterpret_cast<sys::Msg*>(l));
    return sys::callNextHookEx(g_hook, code, w, l);
}

ui::Point centre(const sys::Rect& r) { return ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(CadMenuLoop, TitlesOpenAndCloseTheirPullDownsThroughTheFilters)
{
    cad::setOutputSink([](std::u16string_view) {});
    sys::createDirectories(winPath(""));
    cad::newDocument();
    cad::createHostWindows();
    ASSERT_TRUE(sys::replaceFile(winPath("barre.mns"), "***MENUGROUP=BARRE\r\n***POP1\r\n[&Fichier]\r\n[Ouvrir]_OPEN\r\n"
                                                       "***POP2\r\n[Outils]\r\n[Régénérer]_REGEN\r\n"));
    ASSERT_TRUE(cad::loadMenuGroup(sys::toUtf16(winPath("barre.mns")), true));
    // Side by side in the strip above the view: 6 pixels a character, 12 more.
    const sys::Rect fichier = cad::menuBarTitleRect(0), outils = cad::menuBarTitleRect(1);
    EXPECT_EQ(fichier.right - fichier.left, 7 * 6 + 12);
    EXPECT_EQ(outils.left, fichier.right);
    EXPECT_EQ(outils.right - outils.left, 6 * 6 + 12);
    const ui::Point vue = ui::clientToScreen(static_cast<sys::Hwnd>(cad::documentWindow()), ui::Point{0, 0});
    EXPECT_LE(fichier.bottom, vue.y);
    EXPECT_EQ(cad::menuBarTitleRect(2).right, 0);

    g_vus.clear();
    g_hook = sys::setWindowsHookEx(sys::WH_MSGFILTER, note, sys::getCurrentThreadId());
    ui::Driver d;
    d.leftClickScreen(centre(outils)).wait(250).leftClickScreen(centre(outils));
    d.leftClickScreen(centre(fichier)).leftClickScreen(ui::Point{outils.right + 40, outils.top + 2});
    cad::runInput(false);
    ASSERT_TRUE(sys::unhookWindowsHookEx(g_hook));
    EXPECT_TRUE(d.done());
    ASSERT_EQ(g_vus.size(), 6u);
    const cad::MenuHandle pull = cad::getSubMenu(cad::menuBarHandle(), 1);
    EXPECT_EQ(g_vus[0].message, cad::kWmMenuSelect);
    EXPECT_EQ(g_vus[0].wParam, 1u | (static_cast<sys::WParam>(0x8090) << 16));
    EXPECT_EQ(static_cast<cad::MenuHandle>(g_vus[0].lParam), pull);
    EXPECT_EQ(g_vus[0].hwnd, static_cast<sys::Hwnd>(cad::mainWindow()));
    EXPECT_EQ(g_vus[1].message, cad::kWmMouseLeave);
    EXPECT_EQ(g_vus[1].pt.x, centre(outils).x);
    EXPECT_EQ(g_vus[2].message, cad::kWmMenuSelect);
    EXPECT_EQ(g_vus[2].wParam, 0xFFFF0000u);
    EXPECT_EQ(g_vus[2].lParam, 0);
    EXPECT_EQ(g_vus[2].time - g_vus[1].time, 250u) << "the driver's clock";
    EXPECT_EQ(g_vus[3].wParam, 0u | (static_cast<sys::WParam>(0x8090) << 16));
    // A press beside the titles closes what is open.
    EXPECT_EQ(g_vus[5].wParam, 0xFFFF0000u);
    EXPECT_EQ(cad::openMenuTitle(), -1);
    cad::shutdownHost();
}

TEST(CadMenuLoop, ResourceHandleStack)
{
    int a = 0, b = 0;
    EXPECT_EQ(cad::currentResourceHandle(), nullptr);
    EXPECT_FALSE(cad::popResourceHandle());
    cad::pushResourceHandle(&a);
    cad::pushResourceHandle(&b);
    EXPECT_EQ(cad::currentResourceHandle(), &b);
    EXPECT_EQ(cad::resourceHandleDepth(), 2);
    EXPECT_TRUE(cad::popResourceHandle());
    EXPECT_EQ(cad::currentResourceHandle(), &a);
    EXPECT_TRUE(cad::popResourceHandle());
    EXPECT_EQ(cad::resourceHandleDepth(), 0);
}

}  // namespace
