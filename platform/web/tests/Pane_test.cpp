// A page in a page pane of the dialog layer: dump, picture and a driver's
// input in the page.
#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "platform/web/Page.h"

using namespace web;

TEST(Pane, PageShownDrivenAndDumped)
{
    ui::Dialog dialog;
    ui::DialogTemplate t;
    t.title = "Carte";
    t.cx = 300;
    t.cy = 200;
    t.controls = {ui::pagePane(100, 0, 0, 200, 120)};
    dialog.setTemplate(t);
    dialog.createModeless();
    Page p;
    ASSERT_EQ(p.loadText("<html><head><title>Plan</title></head><body style='margin:0'>"
                         "<button id=ok style='position:absolute;left:20px;top:30px;width:60px;height:20px'>OK</button>"
                         "<input id=nom style='position:absolute;left:20px;top:80px'></body></html>"),
              com::S_OK);
    p.showIn(dialog.item(100));
    int w = 0, h = 0;
    p.viewport(w, h);
    EXPECT_EQ(w, 298);  // 200 dialog units of 1.5 pixels, less the border
    EXPECT_EQ(h, 193);  // 120 of 1.625
    std::vector<std::string> seen;
    p.onEvent("ok", "click", [&](Page&, const Event& e) { seen.push_back("click " + std::to_string(e.modifiers)); });
    p.onEvent("ok", "dblclick", [&](Page&, const Event&) { seen.push_back("dblclick"); });
    p.onEvent("ok", "mouseover", [&](Page&, const Event&) { seen.push_back("over"); });
    ui::Driver d;
    d.hoverElement(100, "ok").clickElement(100, "ok", ui::kCtrl).doubleClickElement(100, "ok").typeElement(100, "nom", "Léa\r");
    d.run(dialog.hwnd());
    std::string value;
    EXPECT_EQ(p.value("nom", value), com::S_OK);
    EXPECT_EQ(value, "Léa");
    const std::vector<std::string> expected{"over", "click 1", "click 0", "click 0", "dblclick"};
    EXPECT_EQ(seen, expected);
    const std::string dump = ui::dump(dialog.hwnd());
    EXPECT_NE(dump.find("titre \"Plan\" état 4"), std::string::npos) << dump;
    const std::string picture = ui::snapshot(dialog.hwnd()).text();
    EXPECT_NE(picture.find("image 1,1-299,194 png"), std::string::npos) << picture;
    d.clickElement(100, "absent");
    d.run(dialog.hwnd());
    ASSERT_FALSE(d.log().empty());
    EXPECT_EQ(d.log().back(), "élément \"absent\" introuvable dans la page 100");
}
