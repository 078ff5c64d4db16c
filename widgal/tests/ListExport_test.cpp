// The list export: the HTML page, read back by headless Chromium, and the
// clipboard's formats.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/fVar.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/CVekListCtrl.h"

namespace {

constexpr int kList = 100;

// Rows whose cell (r, 2) carries display bits: 4 and 16 on row 1.
class Colours : public CVekListCtrl {
public:
    int GetValue(int item, int col, CString& text) override
    {
        const int r = CVekListCtrl::GetValue(item, col, text);
        return (item == 1 && col == 2) ? (r | 4 | 16) : r;
    }
};

struct Page {
    ui::Dialog dialog;
    Colours list;
    explicit Page(int rows)
    {
        ui::DialogTemplate t;
        t.title = "Export";
        t.cx = 200;
        t.cy = 100;
        t.controls = {ui::listView(kList, 0, 0, 200, 100, ui::LVS_REPORT)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        list.InsertColumn(0, " ", ui::LVCFMT_LEFT, 15, 'T', 0, 0);  // row headers: left out
        list.InsertColumn(1, "No<1>", ui::LVCFMT_RIGHT, 40, 'I', 0, 0);
        list.InsertColumn(2, "Nom", ui::LVCFMT_LEFT, 80, 'T', 20, 0);
        list.InsertColumn(3, "Côté", ui::LVCFMT_CENTER, 60, 'T', 20, 0);
        for (int r = 0; r < rows; ++r) {
            list.InsertItem(r, "");
            list.setItemText(r, 1, std::to_string(r + 1));
            list.setItemText(r, 2, r == 0 ? "<script>alert(1)</script>" : r == 2 ? "cœur & âme" : "P" + std::to_string(r));
            list.setItemText(r, 3, r == 3 ? "" : "x");
        }
        list.UpdateItemCount();
    }
};

std::size_t count(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::string> pages(const std::string& html)
{
    std::vector<std::string> out;
    const std::string cut = "page-break-before:always";
    std::size_t start = 0;
    for (std::size_t at = html.find(cut); at != std::string::npos; at = html.find(cut, start)) {
        out.push_back(html.substr(start, at - start));
        start = at + cut.size();
    }
    out.push_back(html.substr(start));
    return out;
}

}  // namespace

TEST(ListExport, PagesOf60LinesHold54Rows)
{
    Page p(120);
    CString html;
    EXPECT_EQ(p.list.PrintToHtml(nullptr, 60, html, 2), 120);
    EXPECT_EQ(html.find('\n'), html.find("\r\n") + 1);  // CR LF line ends
    const std::vector<std::string> parts = pages(html);
    ASSERT_EQ(parts.size(), 3u);
    const std::size_t kRows[] = {54, 54, 12};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count(parts[i], "<tr >"), kRows[i]);
        EXPECT_EQ(count(parts[i], " Page:" + std::to_string(i + 1) + "</td>"), 1u);
        EXPECT_EQ(count(parts[i], "<TD align=center>"), 3u);  // three titles, no row header
    }
    EXPECT_EQ(html.substr(html.size() - 37), "</tr>\r\n</table></DIV>\r\n</body></html>");
}

TEST(ListExport, CellsAndTitlesAreEscapedAndColoured)
{
    vfVar.CodSoc[0] = 0;
    std::strcat(vfVar.CodSoc, "GEO<SA>");
    chtdef.m_NomCht = "C:\\AFF\\1234\\PROJET.CHT";
    chtdef.m_Service = "TOPO";
    Page p(4);
    // The caller's text in, the page out.
    CString html = "Affaire #AFFAIRE#\nService  #SERVICE#";
    EXPECT_EQ(p.list.PrintToHtml(nullptr, 0, html, 2), 4);
    EXPECT_NE(html.find("Affaire PROJET<br>Service &nbsp;TOPO"), std::string::npos);
    EXPECT_NE(html.find(">GEO&lt;SA&gt;</td>"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("<td align='Left'>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("<TD align=center>No&lt;1&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("<td align='Left'BGCOLOR='#F06464' COLSPAN='1' >P1</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td >4</td>"), std::string::npos);            // right-aligned: the table's own
    EXPECT_NE(html.find("<td align='center'>&nbsp;</td>"), std::string::npos);  // an empty cell
    EXPECT_NE(html.find("<td align='Left'>cœur &amp; âme</td>"), std::string::npos);

    CString none;
    EXPECT_EQ(p.list.PrintToHtml(nullptr, 60, none, 1 | 2), 0);  // selection only, none selected
    EXPECT_EQ(none.find("<table"), std::string::npos);
    EXPECT_EQ(none.substr(none.size() - 22), "</style></body></html>");
}

TEST(ListExport, TheFileReadsInChromiumWithItsRows)
{
    ASSERT_TRUE(sys::fileExists("Z:\\usr\\bin\\chromium")) << "the test command installs chromium";
    Page p(120);
    sys::setEnv("PATH", "/nonexistent");  // no xdg-open: the opening is recorded
    CString text;
    EXPECT_EQ(p.list.PrintToHtml("C:\\TEMP\\Listes\\points.htm", 60, text, 0), 120);
    std::string log;
    ASSERT_TRUE(sys::readFile(sys::windowsPath(tavik::test::rootPath() + "/trace/documents.log"), log));
    EXPECT_EQ(log, "C:\\TEMP\\Listes\\points.htm\n");
    const std::string host = sys::hostPath("C:\\TEMP\\Listes\\points.htm");
    int rc = -1;
    const std::string dom = tavik::test::runProgram(
        {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--user-data-dir=" + tavik::test::rootPath() + "/chromium", "--dump-dom", "file://" + host},
        &rc, 120000);
    ASSERT_EQ(rc, 0) << dom;
    tavik::test::writeHostFile(tavik::test::rootPath() + "/dom.html", dom);
    const std::string counted = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\n"
         "from html.parser import HTMLParser\n"
         "class P(HTMLParser):\n"
         "    def __init__(s):\n"
         "        super().__init__(); s.depth = 0; s.rows = 0; s.scripts = 0; s.text = ''\n"
         "    def handle_starttag(s, tag, attrs):\n"
         "        if tag == 'table' and ('id', 'tableTOPO') in attrs: s.depth += 1\n"
         "        if tag == 'tr' and s.depth: s.rows += 1\n"
         "        if tag == 'script': s.scripts += 1\n"
         "    def handle_endtag(s, tag):\n"
         "        if tag == 'table' and s.depth: s.depth -= 1\n"
         "    def handle_data(s, d): s.text += d\n"
         "p = P(); p.feed(open(sys.argv[1], encoding='utf-8', errors='replace').read())\n"
         "print(p.rows, p.scripts, '<script>alert(1)</script>' in p.text)",
         tavik::test::rootPath() + "/dom.html"},
        &rc);
    EXPECT_EQ(rc, 0) << counted;
    // 120 rows and, on each of the 3 pages, the width row and the titles.
    EXPECT_EQ(counted, "126 0 True\n");
}

TEST(ListExport, ClipboardHoldsTextAndHtmlWithExactOffsets)
{
    Page p(4);
    p.list.setItemState(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    p.list.setItemState(3, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
    EXPECT_EQ(p.list.CopyToClipBoard(1), 2);
    ASSERT_TRUE(sys::openClipboard(0));
    std::string text, html;
    ASSERT_TRUE(sys::getClipboardData(sys::CF_TEXT, text));
    ASSERT_TRUE(sys::getClipboardData(sys::registerClipboardFormat("HTML Format"), html));
    sys::closeClipboard();
    EXPECT_EQ(text, std::string("No<1>\tNom\tCôté\r\n3\tcœur & âme\tx\r\n4\tP3\t \r\n") + '\0');
    ASSERT_GT(html.size(), 101u);
    const std::string head = html.substr(0, 101);
    EXPECT_EQ(head.substr(0, 45), "Version:1.0\r\nStartHTML:000000101\r\nEndHTML:000");
    const long end = std::strtol(head.substr(42, 9).c_str(), nullptr, 10);
    EXPECT_EQ(end, static_cast<long>(html.size()) - 1);  // the terminator is not counted
    EXPECT_EQ(head.substr(53, 48), "StartFragment:000000101\r\nEndFragment:" + head.substr(42, 9) + "\r\n");
    const std::string body = html.substr(101, static_cast<std::size_t>(end) - 101);
    EXPECT_NE(body.find("c\xC5\x93ur &amp; \xC3\xA2me"), std::string::npos);  // UTF-8, œ included
    EXPECT_EQ(html.back(), '\0');

    // Nothing to copy: the clipboard is left as it was.
    ASSERT_TRUE(sys::openClipboard(0));
    sys::emptyClipboard();
    sys::setClipboardData(sys::CF_TEXT, std::string("avant") + '\0');
    sys::closeClipboard();
    p.list.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    EXPECT_EQ(p.list.CopyToClipBoard(1), 0);
    ASSERT_TRUE(sys::openClipboard(0));
    ASSERT_TRUE(sys::getClipboardData(sys::CF_TEXT, text));
    sys::closeClipboard();
    EXPECT_EQ(text, std::string("avant") + '\0');
}
