// A page in a page pane of the dialog layer: dump, picture and a driver's
// input in the page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "platform/web/Page.h"
#include "testsupport/loopback.h"

using namespace web;

namespace {

// A modeless dialog with page pane 100 (200 x 120 dialog units).
void openWithPane(ui::Dialog& dialog)
{
    ui::DialogTemplate t;
    t.title = "Carte";
    t.cx = 300;
    t.cy = 200;
    t.controls = {ui::pagePane(100, 0, 0, 200, 120)};
    dialog.setTemplate(t);
    dialog.createModeless();
}

}  // namespace

TEST(Pane, PageShownDrivenAndDumped)
{
    ui::Dialog dialog;
    openWithPane(dialog);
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

// A page still loading is shown without a picture (no screenshot while the
// browser is busy loading); the end of its load paints it without anyone
// invalidating the pane.
TEST(Pane, NoPictureWhileThePageLoads)
{
    std::atomic<bool> release{false};
    tavik::test::LoopbackServer server([&](int fd) {
        tavik::test::receiveSome(fd, 5000);
        for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        tavik::test::sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    ui::Dialog dialog;
    openWithPane(dialog);
    Page p;
    p.showIn(dialog.item(100));
    ui::pump();
    const std::string image = "image 1,1-299,194 png";
    // The page's image is held by the server: its load cannot end.
    const std::string page = sys::rootHostPath() + "/plan.htm";
    ASSERT_TRUE(sys::replaceFile(sys::windowsPath(page), "<html><body><img src='http://" + server.address() + ":" +
                                                              std::to_string(server.port()) + "/plan.png'></body></html>"));
    ASSERT_EQ(p.navigate("file://" + page), com::S_OK);
    for (int i = 0; i < 500 && server.accepted() == 0; ++i) {
        ui::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(server.accepted(), 1);
    ui::PagePane(dialog.item(100)).invalidate();
    std::string picture = ui::snapshot(dialog.hwnd()).text();
    EXPECT_EQ(picture.find(image), std::string::npos) << picture;
    EXPECT_NE(picture.find("fill 1,1-299,194"), std::string::npos) << picture;
    release = true;
    for (int i = 0; i < 1000 && picture.find(image) == std::string::npos; ++i) {
        ui::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        picture = ui::snapshot(dialog.hwnd()).text();
    }
    EXPECT_NE(picture.find(image), std::string::npos) << picture;
}

// The pane's picture is taken from the browser when its canvas is read, of
// the page as it is then, not each time the pane paints.
TEST(Pane, PictureTakenWhenTheCanvasIsRead)
{
    ui::Dialog dialog;
    openWithPane(dialog);
    auto p = std::make_unique<Page>();
    ASSERT_EQ(p->loadText("<html><body style='margin:0;background:#00ff00'></body></html>"), com::S_OK);
    p->showIn(dialog.item(100));
    ui::pump();
    ui::PagePane(dialog.item(100)).invalidate();
    ui::pump();
    const std::uint64_t painted = p->commandsSent();
    const ui::Canvas& canvas = ui::PagePane(dialog.item(100)).canvas();
    const ui::Canvas snapshot = ui::snapshot(dialog.hwnd());
    EXPECT_EQ(p->commandsSent(), painted);  // nothing asked of the browser yet
    std::string png;
    for (const ui::Canvas::Op& op : snapshot.ops())
        if (op.kind == ui::Canvas::Kind::Image) png = op.text;
    EXPECT_EQ(p->commandsSent(), painted + 1);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The pane's own canvas shares the picture taken.
    EXPECT_NE(canvas.text().find("image 0,0-298,193 png " + std::to_string(png.size()) + " octets"), std::string::npos)
        << canvas.text();
    EXPECT_EQ(p->commandsSent(), painted + 1);

    // A page gone before anyone read its picture leaves none.
    ui::PagePane(dialog.item(100)).invalidate();
    ui::pump();
    ui::Canvas painting = ui::PagePane(dialog.item(100)).canvas();
    p.reset();
    EXPECT_NE(painting.text().find("image 0,0-298,193 png 0 octets"), std::string::npos) << painting.text();
}
