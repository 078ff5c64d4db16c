// The recording canvas, its SVG and PDF forms, and window layouts.
#include "platform/ui/Canvas.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Print.h"
#include "platform/ui/dump.h"
#include "testsupport/child.h"

// Fontconfig, under cairo, keeps caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer reads one pattern per line and drops a leak whose stack passes through a
    // matching module, so leaks from the canvas itself are still reported.
    return "leak:libfontconfig\n";
}

TEST(Canvas, TextIsLaidOutWithTheFixedMetrics)
{
    // Centring puts the 13-pixel line at (20 - 13) / 2 = 3, and right alignment starts "Nom" at 60
    // - 18 = 42. A width of 36 holds six characters, three of which go to the dots when an
    // ellipsis is asked for. In "&Ouvrir" the ampersand is a prefix mark and takes no width.
    const struct {
        const char* text;
        ui::Rect rect;
        unsigned format;
        const char* expected;
    } kCases[] = {
        {"Nom", {0, 0, 60, 20}, ui::DT_LEFT | ui::DT_SINGLELINE | ui::DT_VCENTER, "text 0,3-18,16 #000000 \"Nom\"\n"},
        {"Nom", {0, 0, 60, 20}, ui::DT_RIGHT | ui::DT_SINGLELINE, "text 42,0-60,13 #000000 \"Nom\"\n"},
        {"Altitude", {0, 0, 36, 13}, ui::DT_END_ELLIPSIS | ui::DT_SINGLELINE, "text 0,0-36,13 #000000 \"Alt...\"\n"},
        {"Altitude", {0, 0, 36, 13}, ui::DT_SINGLELINE, "text 0,0-36,13 #000000 \"Altitu\"\n"},
        // A line cut by the bottom still shows; one below it does not.
        {"a\nbb\ncc\nd", {0, 0, 60, 30}, ui::DT_LEFT,
         "text 0,0-6,13 #000000 \"a\"\ntext 0,13-12,26 #000000 \"bb\"\ntext 0,26-12,39 #000000 \"cc\"\n"},
        {"&Ouvrir", {0, 0, 60, 13}, ui::DT_LEFT, "text 0,0-36,13 #000000 \"Ouvrir\"\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A new canvas for each case, since text() gives back all the operations recorded so far.
        ui::Canvas canvas;
        canvas.drawText(c.text, c.rect, c.format);
        EXPECT_EQ(canvas.text(), c.expected);
    }
    ui::Canvas c;
    ui::Rect r{0, 0, 0, 0};
    // With DT_CALCRECT the call measures and records nothing: it returns two lines of 13 and sets
    // the right edge to the longest line, "deux", 4 x 6 = 24.
    EXPECT_EQ(c.drawText("un\ndeux", r, ui::DT_CALCRECT), 26);
    EXPECT_EQ(r.right, 24);
    EXPECT_TRUE(c.ops().empty());
}

TEST(Canvas, ClipAndOriginApply)
{
    ui::Canvas c;
    c.setOrigin(ui::Point{10, 10});
    // The clip is set after the origin and is counted from it, so 0..20 here becomes 10..30 in the
    // recorded operations.
    c.setClip(ui::Rect{0, 0, 20, 20});
    // Shifted by the origin this is 5,5-60,15, and the clip cuts it to 10,10-30,15.
    c.fillRect(ui::Rect{-5, -5, 50, 5}, ui::rgb(255, 0, 0));
    c.fillRect(ui::Rect{30, 30, 40, 40}, ui::rgb(0, 255, 0));  // outside: nothing
    c.selectPen(ui::Pen{ui::rgb(0, 0, 255), 1, false});
    // Moving the pen records nothing; the operation comes with lineTo, which starts from this
    // point.
    c.moveTo(0, 0);
    c.lineTo(5, 5);
    EXPECT_EQ(c.text(), "fill 10,10-30,15 #ff0000\nline 10,10-15,15 #0000ff\n");
}

TEST(Canvas, SvgIsWellFormed)
{
    ui::Canvas c(100, 40);
    c.fillRect(ui::Rect{0, 0, 100, 40}, ui::rgb(240, 240, 240));
    // The text holds an ampersand, angle brackets and quotes, which have to be escaped in XML.
    // DT_NOPREFIX keeps the ampersand from being taken as a prefix mark.
    c.drawText("Côte <5> & \"Z\"", ui::Rect{0, 0, 100, 13}, ui::DT_LEFT | ui::DT_NOPREFIX);
    c.drawFrameControl(ui::Rect{2, 20, 15, 33}, ui::DFC_BUTTON, ui::DFCS_BUTTONCHECK | ui::DFCS_CHECKED);
    tavik::test::writeHostFile(tavik::test::rootPath() + "/c.svg", c.svg());
    int rc = -1;
    // Python's parser stops with an error on malformed XML, which shows as a non-zero exit code.
    // It also undoes the escapes, so the printed text can be compared with what was drawn.
    const std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, xml.dom.minidom as m\n"
         "d = m.parse(sys.argv[1])\n"
         "print(d.getElementsByTagName('text')[0].firstChild.data, len(d.getElementsByTagName('rect')))",
         tavik::test::rootPath() + "/c.svg"},
        &rc);
    EXPECT_EQ(rc, 0) << out;
    // The comparison is byte for byte, hence the conversion of the accented literal to UTF-8. The
    // 3 counts the rect elements of the whole picture.
    EXPECT_EQ(out, sys::toUtf8("Côte <5> & \"Z\" 3\n"));
}

TEST(Canvas, PrintingWritesAPdfThatReadsBack)
{
    // The title also names the file. A colon cannot stand in a Windows file name, so it becomes an
    // underscore in the expected path.
    ui::PdfDocument doc("Liste: des points");
    for (int page = 1; page <= 2; ++page) {
        ui::Canvas& c = doc.addPage();
        c.drawText("Page " + std::to_string(page) + " Côté", ui::Rect{50, 50, 400, 70}, ui::DT_LEFT);
        c.frameRect(ui::Rect{40, 40, 500, 100}, 0);
    }
    const std::string path = doc.print();
    ASSERT_EQ(path, ui::printFolder() + "\\Liste_ des points.pdf");
    // print answers a path in Windows form, which has to be turned into a host path before the
    // host's PDF tools can open it.
    const std::string host = sys::hostPath(path);
    int rc = -1;
    const std::string info = tavik::test::runProgram({"/usr/bin/pdfinfo", host}, &rc);
    ASSERT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    // The page is 794 x 1123 pixels, and at 72 points for 96 dots that gives 794 x 0.75 = 595.5
    // and 1123 x 0.75 = 842.25.
    EXPECT_NE(info.find("595.5 x 842.25 pts"), std::string::npos) << info;  // A4 at 96 dots an inch
    // The dash sends the extracted text to standard output, where runProgram collects it.
    const std::string text = tavik::test::runProgram({"/usr/bin/pdftotext", host, "-"}, &rc);
    EXPECT_NE(text.find(sys::toUtf8("Page 1 Côté")), std::string::npos) << text;
    EXPECT_NE(text.find(sys::toUtf8("Page 2 Côté")), std::string::npos) << text;
    // A document without pages has nothing to print and answers an empty path.
    EXPECT_EQ(ui::PdfDocument("vide").print(), "");
}

TEST(Canvas, SnapshotPutsChildrenInPlace)
{
    ui::DialogTemplate t;
    t.title = "Vue";
    t.cx = 100;
    t.cy = 40;
    // Dialog units become pixels at 6/4 across and 13/8 down. The label at 10,8 lands on 15,13,
    // and its nine letters end at 15 + 54 = 69. The button's top, 20 units or 32.5 pixels, gives
    // 33; its bottom, 34 units or 55.25, gives 55.
    t.controls = {ui::label(1, "Étiquette", 10, 8, 60, 10), ui::defPushButton(ui::IDOK, "OK", 10, 20, 40, 14)};
    ui::Dialog d(t);
    ASSERT_TRUE(d.createModeless());
    // The positions count from the client area, without the caption or border.
    const std::string ops = ui::snapshot(d.hwnd()).text();
    EXPECT_NE(ops.find("text 15,13-69,26 #000000 \"Étiquette\""), std::string::npos) << ops;
    EXPECT_NE(ops.find("control 15,33-75,55 push"), std::string::npos) << ops;
}

TEST(Canvas, IconsAreSetPerSizeDrawnAtTheirSizeAndDumped)
{
    // Eight bytes of PNG signature and ten of plain text: enough for an icon, so creating one does
    // not require a picture that decodes.
    const std::string png("\x89PNG\r\n\x1a\n-une-image", 18);
    const ui::Icon a = ui::createIcon(png, 32);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(ui::createIcon(png, 32), a);  // the same picture, the same handle
    // The size is part of what identifies an icon: the same bytes at 16 get another handle.
    EXPECT_NE(ui::createIcon(png, 16), a);
    EXPECT_EQ(ui::createIcon("", 32), 0u);
    EXPECT_EQ(ui::iconImage(a), png);
    EXPECT_EQ(ui::iconSize(a), 32);
    EXPECT_EQ(ui::iconSize(0), 0);

    ui::DialogTemplate t;
    t.title = "Icône";
    t.cx = 100;
    t.cy = 40;
    ui::Dialog d(t);
    ASSERT_TRUE(d.createModeless());
    EXPECT_EQ(d.icon(true), 0u);
    EXPECT_EQ(ui::dump(d.hwnd()).find("icône"), std::string::npos);
    EXPECT_EQ(d.setIcon(a, true), 0u);
    EXPECT_EQ(d.setIcon(a, true), a);  // answers the former one
    EXPECT_EQ(d.icon(true), a);
    EXPECT_EQ(d.icon(false), 0u);  // the small one is apart
    const std::string arbre = ui::dump(d.hwnd());
    // The search stops at the first newline, so the icon has to be named on the dialog's own line
    // and not further down the tree.
    EXPECT_NE(arbre.substr(0, arbre.find('\n')).find(" icône 32"), std::string::npos) << arbre;

    ui::Canvas c(64, 64);
    ui::drawIcon(c, {10, 20}, a);
    ui::drawIcon(c, {0, 0}, 0);  // none: nothing
    ASSERT_EQ(c.ops().size(), 1u);
    EXPECT_EQ(c.ops()[0].kind, ui::Canvas::Kind::Image);
    EXPECT_EQ(c.ops()[0].rect.left, 10);
    // The bottom is the given top plus the icon's size, 20 + 32.
    EXPECT_EQ(c.ops()[0].rect.bottom, 52);
    EXPECT_EQ(c.ops()[0].text, png);
}

// A picture given by its source is taken at the first read, once for the
// canvas and its copies; one painted over before anyone read it, never.
TEST(Canvas, PicturesGivenByTheirSourceAreTakenWhenRead)
{
    // Counts the calls of the source, which is how the test tells when the picture is really
    // fetched.
    int taken = 0;
    const auto source = [&taken] {
        ++taken;
        return std::string("\x89PNG-abc", 8);
    };
    ui::Canvas c(40, 30);
    c.setClip(ui::Rect{0, 0, 40, 30});
    c.setOrigin(ui::Point{5, 5});
    c.drawImage(ui::Rect{0, 0, 20, 10}, source);
    c.drawImage(ui::Rect{100, 100, 120, 110}, source);  // cut away: no picture to take
    // Copied before the first read, so it can show the picture later without a second call if the
    // two share it.
    const ui::Canvas copy = c;
    ui::Canvas placed;
    // Appending shifts the operations by the given point: the image goes from 5,5-25,15 to
    // 6,6-26,16, still without calling the source.
    placed.append(c, ui::Point{1, 1});
    EXPECT_EQ(taken, 0);
    // Writing the operation out needs the picture's size, so this is the read that calls the
    // source.
    EXPECT_EQ(placed.text(), "image 6,6-26,16 png 8 octets\n");
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(copy.ops().size(), 1u);
    EXPECT_EQ(copy.ops()[0].text, std::string("\x89PNG-abc", 8));
    EXPECT_NE(c.svg().find("base64,iVBORy1hYmM=\""), std::string::npos) << c.svg();
    EXPECT_EQ(taken, 1);

    ui::Canvas unread;
    unread.drawImage(ui::Rect{0, 0, 10, 10}, source);
    // clear drops the image together with its source, so the later read finds just the fill and
    // the count stays at 1.
    unread.clear();
    unread.fillRect(ui::Rect{0, 0, 10, 10}, ui::rgb(255, 255, 255));
    EXPECT_EQ(unread.text(), "fill 0,0-10,10 #ffffff\n");
    EXPECT_EQ(taken, 1);

    // A source that reads its own canvas while it is taken sees no picture.
    ui::Canvas self;
    std::string inside;
    // The outer text() calls this source, which calls text() again. The inner call has to show an
    // empty picture, or the two would call one another without end.
    self.drawImage(ui::Rect{0, 0, 4, 4}, [&] {
        inside = self.text();
        return std::string("png");
    });
    EXPECT_EQ(self.text(), "image 0,0-4,4 png 3 octets\n");
    EXPECT_EQ(inside, "image 0,0-4,4 png 0 octets\n");
}

TEST(Layout, SavedAndLoadedBackOnAMonitor)
{
    // Two monitors side by side, the second covering x from 1920 to 3200. The work area of the
    // first ends 40 pixels above its bottom edge.
    tavik::test::PlatformIni ini("[SCREEN]\r\nMonitors=2\r\nMonitor1=0,0,1920,1080\r\nMonitor2=1920,0,1280,1024\r\n"
                                 "WorkArea1=0,0,1920,1040\r\n");
    ui::DialogTemplate t;
    t.title = "Place";
    t.cx = 100;
    t.cy = 50;
    ui::Dialog d(t);
    ASSERT_TRUE(d.createModeless());
    d.move(ui::Rect{2000, 100, 2300, 300});
    ASSERT_TRUE(ui::saveWindowLayout(d.hwnd(), sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Fenetres\\Place"));
    // Moved away first, so that the position checked below can come only from the saved layout.
    d.move(ui::Rect{0, 0, 10, 10});
    ASSERT_TRUE(ui::loadWindowLayout(d.hwnd(), sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Fenetres\\Place"));
    EXPECT_EQ(d.windowRect().left, 2000);
    EXPECT_EQ(d.windowRect().bottom, 300);
    // Saved where a monitor no longer is: brought onto the nearest one.
    sys::RegKey key;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Fenetres\\Place", key), 0);
    // Stored as an unsigned word, so loading has to read it back as signed to get -5000.
    key.setDword("Left", static_cast<std::uint32_t>(-5000));
    key.setDword("Top", 1035);
    ASSERT_TRUE(ui::loadWindowLayout(d.hwnd(), sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Fenetres\\Place"));
    EXPECT_EQ(d.windowRect().left, 0);
    // The window is held inside the work area, which ends at 1040, and not the full monitor, which
    // ends at 1080.
    EXPECT_EQ(d.windowRect().bottom, 1040);
    EXPECT_FALSE(ui::loadWindowLayout(d.hwnd(), sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\Absente"));
}
