// Listings made pages, the file combo and the current date.
#include "widgal/widgets/TxtToHtml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "platform/ui/Dialog.h"
#include "widgal/chantier/Cchantier.h"

namespace {

std::string page(const std::string& listing, unsigned flags = 0, const char* name = "C:\\LST\\liste.txt")
{
    sys::createDirectories("C:\\LST");
    sys::replaceFile(name, listing);
    const char* out = TxtToHtml(name, flags);
    std::string html;
    if (out) sys::readFile(out, html);
    return html;
}

std::string lineOf(std::size_t chars)
{
    return std::string(chars, 'x') + "\r\n";
}

}  // namespace

TEST(TxtToHtml, TheLongestLineSizesThePage)
{
    const struct {
        std::size_t chars;
        const char* width;
        const char* font;
    } kCases[] = {
        {80, "<B2c LenLigne=80>", "font-size:10.0pt;font-family:Courier New;letter-spacing:0;"},
        {121, "<B2c LenLigne=120>", "font-size:8.0pt;font-family:Courier New;letter-spacing:-1;"},
        {135, "<B2c LenLigne=-134>", "font-size:9.0pt;font-family:Courier New;letter-spacing:0;"},
        {201, "<B2c LenLigne=-200>", "font-size:8.0pt;font-family:Courier New;letter-spacing:-1;"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.chars);
        const std::string html = page("court\r\n" + lineOf(c.chars) + "fin\r\n");
        EXPECT_EQ(html.substr(0, std::strlen(c.width)), c.width);
        EXPECT_NE(html.find(c.font), std::string::npos) << html;
    }
    // Only the first ten ordinary lines count.
    std::string late;
    for (int i = 0; i < 10; ++i) late += "ligne\r\n";
    EXPECT_EQ(page(late + lineOf(200)).substr(0, 17), "<B2c LenLigne=80>");
}

TEST(TxtToHtml, BodyTitleAndMarks)
{
    const std::string listing = std::string("\x0C") + "premier\r\n" + "ab\x0E Titre\x01 du listing\r\n" +
                                "a < b && c > d\r\n" + "\x0E" + "gras" + "\r\n" + "\x0C" + "suite\r\nreste sans fin";
    const std::string html = page(listing);
    EXPECT_NE(html.find("<title> Titre  du listing</title>"), std::string::npos) << html;
    const std::size_t body = html.find("<span class='No'>");
    ASSERT_NE(body, std::string::npos);
    const std::string expected =
        "<span class='No'>&nbsp;premier<br>\nab</span>\n<span class='Ep'>&nbsp;Titre\x01&nbsp;du&nbsp;listing"
        "</span>\n<span class='No'><br>\na&nbsp;&lt;&nbsp;b&nbsp;&amp;&amp;&nbsp;c&nbsp;&gt;&nbsp;d<br>\n"
        "</span>\n<span class='Ep'>gras</span>\n<span class='No'><br>\n"
        "<DIV clear='all' style='page-break-before:always;height:0px;line-height:0px'> </DIV>suite<br>\n</BODY>";
    EXPECT_EQ(html.substr(body), expected);
}

TEST(TxtToHtml, MepDocOnlyWithPlainArguments)
{
    const struct {
        const char* line;
        bool kept;
    } kCases[] = {
        {"MepDoc(window,\"A4\",\"\",2,\"&w&bPage &p\",\"\",10,10,10.5,-10)", true},
        {"mepdoc( window , 'A3' ) ;", true},
        {"MepDoc(window);alert(document.cookie)", false},
        {"MepDoc(window,\"x\"+document.cookie)", false},
        {"MepDoc(window,\"</script><script>alert(1)\")", false},
        {"MepDoc(document.body,1)", false},
        {"MepDoc(window,\"a\\\"b\")", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        const std::string html = page(std::string(c.line) + "\r\ncorps\r\n");
        EXPECT_EQ(html.find("tavikHtml." + std::string(c.line)) != std::string::npos, c.kept) << html;
        EXPECT_EQ(html.find("<script>") != std::string::npos, c.kept);
        EXPECT_EQ(html.find("cookie"), std::string::npos);
        // Kept or not, the line is no part of the body.
        EXPECT_NE(html.find("<span class='No'>corps<br>\n</BODY>"), std::string::npos) << html;
    }
    const std::string styled = page("StyleNo=color:red\r\nStyleEp=</style><script>x</script>\r\ncorps\r\n");
    EXPECT_NE(styled.find("margin:0;color:red}"), std::string::npos);
    EXPECT_EQ(styled.find("<script>"), std::string::npos);
}

TEST(TxtToHtml, MissingSmallAndDeletedFiles)
{
    EXPECT_EQ(TxtToHtml("C:\\LST\\absent*.txt", 0), nullptr);
    const std::string first = page("un\r\n", 0, "C:\\LST\\a1.txt");
    ASSERT_FALSE(first.empty());
    sys::replaceFile("C:\\LST\\petit.txt", "ab");
    const char* again = TxtToHtml("C:\\LST\\petit.txt", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again), "C:\\LST\\a1.htm");  // the previous result
    EXPECT_FALSE(sys::fileExists("C:\\LST\\petit.htm"));
    sys::replaceFile("C:\\LST\\Z9.TXT", "deux\r\n");
    const char* made = TxtToHtml("C:\\LST\\z?.txt", 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made), "C:\\LST\\Z9.htm");
    EXPECT_FALSE(sys::fileExists("C:\\LST\\Z9.TXT"));
}

// A listing name that is a named pipe: refused as a missing file, at once.
TAVIK_CHILD(pageDUnTube)
{
    std::printf("%s\n", TxtToHtml(args.at(0).c_str(), 0) ? "page" : "refuse");
    return 0;
}

TEST(TxtToHtml, ANamedPipeIsRefusedNeverWaitedOn)
{
    ASSERT_TRUE(sys::createDirectories("C:\\LST"));
    ASSERT_EQ(::mkfifo((sys::hostPath("C:\\LST") + "/tube.txt").c_str(), 0600), 0);
    int rc = -1;
    const std::string out = tavik::test::runChild("pageDUnTube", {"C:\\LST\\tube.txt"}, &rc, 20000);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "refuse\n");
}

TEST(CurDate, DayMonthYearAndTime)
{
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(CurDateOf(1709370303), "02/03/2024 09:05:03\n");  // 2 March 2024, 9:05:03
    const std::string now = GetCurDate();
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now[2], '/');
    EXPECT_EQ(now[10], ' ');
    EXPECT_EQ(now.back(), '\n');
}

TEST(ComboFich, FilesOfSeveralFoldersListedOnce)
{
    for (const char* f : {"C:\\A\\x1.cht", "C:\\A\\x2.cht", "C:\\B\\x2.cht", "C:\\B\\y.txt", "C:\\P\\q.cht",
                          "C:\\Q\\w.cht"}) {
        std::string folder(f);
        sys::createDirectories(folder.substr(0, folder.rfind('\\')));
        sys::replaceFile(f, "x");
    }
    chtdef.m_NomCht = "C:\\P\\PROJET.CHT";
    ui::DialogTemplate t;
    t.title = "Fichiers";
    t.cx = 100;
    t.cy = 100;
    t.controls = {ui::comboBox(1001, 0, 0, 100, 80, ui::CBS_DROPDOWN | ui::CBS_SORT)};
    ui::Dialog dialog(t);
    dialog.createModeless();
    CComboBox combo;
    combo.subclass(dialog.item(1001));
    combo.SetWindowText("x2");
    EXPECT_EQ(ComboFich(&combo, "*.cht", "C:\\A;;C:\\B", 1), 1);
    std::vector<std::string> items;
    std::string s;
    for (int i = 0; i < combo.GetCount(); ++i) {
        combo.GetLBText(i, s);
        items.push_back(s);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"q.cht", "x1.cht", "x2.cht"}));
    EXPECT_EQ(combo.GetCurSel(), 2);  // the text it held
    EXPECT_EQ(ComboFich(&combo, "C:\\Q\\*.cht", nullptr, 0), 1);  // its own folder only
    EXPECT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(ComboFich(nullptr, "*.cht", nullptr, 0), -1);
    EXPECT_EQ(ComboFich(&combo, nullptr, nullptr, 0), -1);
}
