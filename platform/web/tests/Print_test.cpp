// Printing: a listing made a page by TxtToHtml sets up its printing through
// the report object of its "MepDoc(" line (a test "tavik.Html"), and its PDF
// is read back by poppler's pdfinfo and pdftotext.
#include <charconv>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/com/Classes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/web/Page.h"
#include "platform/web/tests/Web.h"
#include "testsupport/child.h"
#include "widgal/widgets/TxtToHtml.h"

using namespace web;

namespace {

std::string inchesText(double mm)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, mm / 25.4, std::chars_format::fixed, 5);
    return std::string(buf, r.ptr);
}

// The page setup part of the report object: the registry as the platform's
// page setup keeps it, then the page printed once the call is answered.
class Html : public com::Object {
public:
    Html() : Object(u"Html")
    {
        method(u"MepDoc", 36, 10, 9, [](Call& c) {
            Page* page = pageOf(c.arg(0).object());
            if (!page) throw com::Error(com::E_INVALIDARG);
            sys::RegKey k;
            sys::RegKey::create(sys::RegRoot::CurrentUser, pageSetupKey(), k);
            int n = 0;
            if (!c.text(1).empty()) n += k.setString("paper_size", c.text(1)) == 0;
            const int orientation = c.int32(5);
            if ((orientation & 3) == 1 || (orientation & 3) == 2)
                n += k.setString("orientation", std::to_string(orientation & 3)) == 0;
            if (orientation & 4) k.setString("Shrink_To_Fit", "no");
            if (orientation & 8) k.setString("Shrink_To_Fit", "yes");
            if (!c.text(3).empty()) n += k.setString("header", c.text(3)) == 0;
            if (!c.text(4).empty()) n += k.setString("footer", c.text(4)) == 0;
            const char* names[] = {"margin_left", "margin_right", "margin_top", "margin_bottom"};
            for (int i = 0; i < 4; ++i)
                if (c.real(6 + i) > 0) n += k.setString(names[i], inchesText(c.real(6 + i))) == 0;
            page->execCommand(OLECMDID_PRINT);
            return com::Variant(n);
        });
    }
};

std::string run(const std::vector<std::string>& argv)
{
    int rc = -1;
    const std::string out = tavik::test::runProgram(argv, &rc, 30000);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

}  // namespace

TEST(Print, ListingPageSetsUpItsPrintingThroughMepDoc)
{
    ASSERT_EQ(com::registerClass({"{0A1B2C3D-0000-4000-8000-00000000C001}", "tavik.Html.1", "tavik.Html", "Html Class",
                                  "Apartment", "", [] { return com::Ptr<com::Dispatch>::adopt(new Html); }}),
              com::S_OK);
    std::string listing = "MepDoc(window,\"A4\",\"\",\"&w&bPage &p\",\"Pied de page\",2,20,20,15,15)\r\n";
    listing += "ab\x0E Implantation Borne\r\n";
    for (int i = 1; i <= 5; ++i) listing += "Borne B" + std::to_string(i) + "   1000.00   2000.00\r\n";
    ASSERT_TRUE(sys::createDirectories("C:\\Listes"));
    ASSERT_TRUE(sys::replaceFile("C:\\Listes\\bornes.txt", listing));
    const char* html = TxtToHtml("C:\\Listes\\bornes.txt", 0);
    ASSERT_NE(html, nullptr);
    Page p;
    ASSERT_EQ(p.load(html), com::S_OK);
    p.runScript("0");  // the print that followed the call has run
    // Named after the page's title.
    const std::string file = tavik::test::rootPath() + "/print/Implantation Borne.pdf";
    ASSERT_TRUE(sys::fileExists(sys::windowsPath(file))) << file;
    const std::string info = run({"/usr/bin/pdfinfo", file});
    // A4 landscape, as the browser rounds it (841.92 x 595.92 pts).
    EXPECT_NE(info.find("Page size:       841.9"), std::string::npos) << info;
    EXPECT_NE(info.find(" x 595.9"), std::string::npos) << info;
    EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const std::string text = run({"/usr/bin/pdftotext", "-layout", file, "-"});
    EXPECT_NE(text.find("Implantation Borne"), std::string::npos) << text;  // the title in the header
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Pied de page"), std::string::npos) << text;
    // The body's words lie inside the margins: 20 mm left (56.7 pt), 15 mm
    // top (42.5 pt).
    const std::string boxes = run({"/usr/bin/pdftotext", "-bbox", file, "-"});
    std::istringstream in(boxes);
    std::string line;
    int words = 0;
    while (std::getline(in, line)) {
        if (line.find(">B1<") == std::string::npos && line.find(">B5<") == std::string::npos) continue;
        const double xMin = std::stod(line.substr(line.find("xMin=\"") + 6));
        const double yMin = std::stod(line.substr(line.find("yMin=\"") + 6));
        EXPECT_GE(xMin, 56.6) << line;
        EXPECT_GE(yMin, 42.5) << line;
        ++words;
    }
    EXPECT_EQ(words, 2);
}
