// The browser window: a page in a top-level window of the bus.
#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/sys/window.h"
#include "platform/web/BrowserWindow.h"
#include "platform/web/tests/Web.h"

using namespace web;

TEST(BrowserWindow, NavigatesIntoNamedTargetsAndEndsWithItsWindow)
{
    webtest::page("C:\\Pages\\bas.htm", "<html><head><title>Bas</title></head>"
                                         "<body onload=\"parent.postMessage('bas chargé', '*')\">bas</body></html>");
    webtest::page("C:\\Pages\\cadres.htm",
                  "<html><head><title>Cadres</title></head><body><iframe name=bas src='about:blank'></iframe>"
                  "<script>window.addEventListener('message', function (e) { document.title = e.data; });</script>"
                  "</body></html>");
    BrowserWindow w(640, 480);
    ASSERT_TRUE(w.alive());
    EXPECT_FALSE(w.visible());
    w.setVisible(true);
    EXPECT_TRUE(w.visible());
    ASSERT_EQ(w.navigate("C:\\Pages\\cadres.htm"), com::S_OK);
    ASSERT_EQ(w.waitReady(10000), com::S_OK);
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(w.readyState(), Complete);
    EXPECT_EQ(sys::getWindowText(w.handle()), "Cadres");
    // Into the frame of that name, then into a window of a new name.
    ASSERT_EQ(w.navigate("C:\\Pages\\bas.htm", "bas"), com::S_OK) << w.page()->lastError().text;
    com::Variant v;
    for (int i = 0; i < 200 && w.page()->title() != "bas chargé"; ++i) w.page()->runScript("0");
    EXPECT_EQ(w.page()->title(), "bas chargé");
    EXPECT_TRUE(w.page()->openedPages().empty());
    ASSERT_EQ(w.navigate("C:\\Pages\\bas.htm", "ailleurs"), com::S_OK);
    for (int i = 0; i < 200 && w.page()->openedPages().empty(); ++i) w.page()->runScript("0");
    EXPECT_EQ(w.page()->openedPages().size(), 1u);
    EXPECT_EQ(w.stop(), com::S_OK);
    // Closing the window ends it.
    const sys::Hwnd h = w.handle();
    sys::sendMessage(h, sys::WM_CLOSE, 0, 0);
    EXPECT_FALSE(sys::isWindow(h));
    EXPECT_FALSE(w.alive());
    EXPECT_EQ(w.handle(), 0u);
    EXPECT_EQ(w.page(), nullptr);
    EXPECT_EQ(w.navigate("C:\\Pages\\bas.htm"), com::RPC_E_DISCONNECTED);
}
