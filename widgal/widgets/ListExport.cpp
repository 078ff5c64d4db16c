// The list's rows as an HTML page (a file opened with its program, or the
// text itself) and on the clipboard (tab-separated text and "HTML
// Format").
//   Cells, titles and the values put in the page header (firm, computer,
//   project, service) are escaped, so that a cell holding markup shows as
//   text. The caller's own text is the program's and is taken as it is.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/CVekListCtrl.h"
#include "widgal/widgets/TxtToHtml.h"

namespace {

// One exported column: index is the column number that GetValue expects, not its place on the
// screen, and width is in pixels.
struct Printed {
    int index;
    std::string title;
    int width;
    char align;  // 'C', 'R' or 'L'
};

// The search goes on behind the inserted text, so a replacement may contain what it replaces, as
// "\n" to "\r\n" does. from must not be empty, since an empty string is found at every position.
void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Works in one pass over the characters, so the ampersands it adds are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Quotes stay as they are, so the result belongs between tags and not
// inside an attribute.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Lists the columns in display order, as the user has arranged them, leaving out hidden ones. The
// column shown first is also left out when its title is blank.
std::vector<Printed> printedColumns(CVekListCtrl& list)
{
    std::vector<Printed> out;
    const std::vector<int> order = list.columnOrder();
    for (std::size_t p = 0; p < order.size(); ++p) {
        const int c = order[p];
        if (list.columnWidth(c) <= 1 || !list.GetMyListHeader(c)) continue;
        const std::string title = list.columnTitle(c).substr(0, 254);
        if (p == 0 && trimmed(title).empty()) continue;
        const int fmt = list.columnFormat(c);
        out.push_back({c, title, list.columnWidth(c),
                       fmt == ui::LVCFMT_CENTER ? 'C' : fmt == ui::LVCFMT_RIGHT ? 'R' : 'L'});
    }
    return out;
}

// Without flag 1 all rows are taken. With it a row that merely has the focus counts as chosen too.
bool rowChosen(CVekListCtrl& list, int row, int flags)
{
    return !(flags & 1) || list.itemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED) != 0;
}

const char kHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><head>"
    "\n</head>\n<body>"
    "\n<style>\ntable{ TABLE-LAYOUT:fixed;white-space:nowrap;overflow:hidden;line-height:15px;padding:0px;"
    "border:black 2px solid; margin: 0px;text-align:right; word-spacing: 0;BORDER-COLLAPSE:collapse;}"
    "\nTR {height:18px;}"
    "\nTR.rose {background-color:#ffd8d8;height:18px;}"
    "\nTR.jaune {background-color:#d8d864;height:18px;}"
    "\nTD {white-space:nowrap;overflow:hidden;font-family:Courier New;font-size:14px;border:black 1px solid;"
    "border-top-width:0px;vertical-align:top;padding:2px;}\n</style>";

const char kPageHeader[] =
    "<DIV CONTENTEDITABLE='true' style='font-family:Times New Roman;font-size:16px' border='0'><table "
    "width='98%' style='border:black 0px solid'><tr><td  align='left' style='border:black 0px solid;"
    "font-family:Times New Roman;font-size:12px'>#SOCIETY#</td><td width='110' align='right' "
    "style='border:black 0px solid;'> Page:#PAGE#</td></tr></table>"
    "\nListé le :#DATE# ;Poste:#COMPUTER#</DIV>";

const char kPageBreak[] =
    "</table></DIV>\n\n<DIV clear='all' style='page-break-before:always;height:0px;line-height:0px'> </DIV>";

// Changes the caller's text in place, turning line ends into <br> and double spaces into a space
// and &nbsp;. The marks are filled in after that text is joined on, so it may use them too;
// #AFFAIRE# and #SERVICE# can come only from there. #PAGE# is left for PrintToHtml, as it differs
// from page to page.
std::string pageHeader(CString& text)
{
    std::string header = kPageHeader;
    if (!text.empty()) {
        replaceAll(text, "\n", "<br>");
        replaceAll(text, "  ", " &nbsp;");
        header += "<DIV CONTENTEDITABLE='true' style='font-family:Courier New;font-size:14px;'>" + text + "</DIV>";
    }
    replaceAll(header, "#DATE#", GetCurDate());
    replaceAll(header, "#SOCIETY#", escaped(vfVar.CodSoc));
    replaceAll(header, "#AFFAIRE#", escaped(DOS::GetPName(chtdef.m_NomCht.c_str(), "N")));
    replaceAll(header, "#SERVICE#", escaped(chtdef.m_Service));
    char computer[501];
    std::snprintf(computer, sizeof computer, "%s", sys::computerName().c_str());
    replaceAll(header, "#COMPUTER#", escaped(computer));
    return header;
}

std::string tableStart(const std::vector<Printed>& columns)
{
    std::string s = "\n<DIV CONTENTEDITABLE='true' >\n<table id='tableTOPO' CONTENTEDITABLE='true'>\n";
    // With a fixed table layout the first row decides the column widths, so this row of no height
    // carries them and the titles follow in the next.
    s += "<tr border=0 style='height:0px;line-height:0px;'>\n";
    for (const Printed& c : columns) s += "<TD style=\"padding:0px;\" width='" + std::to_string(c.width) + "'>";
    s += "</tr>\n<tr style='height:36px;'>\n";
    for (const Printed& c : columns) s += "<TD align=center>" + escaped(c.title) + "</td>\n";
    s += "</tr>\n";
    return s;
}

std::string rowHtml(CVekListCtrl& list, int row, const std::vector<Printed>& columns)
{
    std::string s = "<tr >";
    for (const Printed& c : columns) {
        CString text;
        // The result of GetValue steers the look: 16 forces left alignment on a right-aligned
        // column, and for the background 4 goes before 2, and 2 before 8.
        const int bits = list.GetValue(row, c.index, text);
        s += "<td ";
        if (c.align == 'C') s += "align='center'";
        else if (c.align != 'R' || (bits & 16)) s += "align='Left'";
        if (bits & 4) s += "BGCOLOR='#F06464' ";
        else if (bits & 2) s += "BGCOLOR='#F0b4b4' ";
        else if (bits & 8) s += "BGCOLOR='#F0F064' ";
        if (bits & 16) s += "COLSPAN='" + std::to_string(static_cast<int>(columns.size()) - c.index) + "' ";
        // An empty cell gets &nbsp; so that it still has content to draw.
        s += ">" + (text.empty() ? std::string("&nbsp;") : escaped(text)) + "</td>";
    }
    return s + "</tr>\n";
}

// The default file of a list's page.
std::string defaultPath(const std::string& regName)
{
    // Only the part behind the last slash is used, as the name may be a whole key path.
    // "Suite\Points" on thread 0x1a2c gives C:\TEMP\Points_1a2c.HTM.
    std::string last = regName.substr(regName.find_last_of("\\/") == std::string::npos ? 0 : regName.find_last_of("\\/") + 1);
    if (regName.empty()) last = "VekListCtrl";
    char name[400];
    std::snprintf(name, sizeof name, "C:\\TEMP\\%s_%04x.HTM", last.c_str(), static_cast<unsigned>(sys::getCurrentThreadId()));
    return name;
}

}  // namespace

// text is input and, with flag 2, output: it comes in as the extra header text and goes out as the
// finished page, with no file written. Without flag 2 the page goes to path, or to a default file,
// and is opened. Returns the number of rows laid out.
int CVekListCtrl::PrintToHtml(const char* path, int linesPerPage, CString& text, int flags)
{
    const std::vector<Printed> columns = printedColumns(*this);
    const std::string header = pageHeader(text);
    std::string page = kHead;
    int printed = 0, pages = 0, lines = 0;
    const int rows = itemCount();
    for (int row = 0; row < rows; ++row) {
        if (!rowChosen(*this, row, flags)) continue;
        // A linesPerPage of 0 puts everything on one page. The break is tested before a row is
        // added, so no page starts without a row.
        if (printed == 0 || (linesPerPage != 0 && lines >= linesPerPage)) {
            if (pages > 0) page += kPageBreak;
            ++pages;
            std::string h = header;
            replaceAll(h, "#PAGE#", std::to_string(pages));
            page += h + tableStart(columns);
            // The header and titles count as 6 lines, so with 40 lines a page holds 34 rows.
            lines = 6;
        }
        page += rowHtml(*this, row, columns);
        ++lines;
        ++printed;
    }
    // The table is opened by the first row, so there is one to close only if a row was printed.
    if (printed > 0) page += "</table></DIV>\n";
    page += "</body></html>";
    if (flags & 2) {
        replaceAll(page, "\n", "\r\n");
        text = page;
        return printed;
    }
    const std::string file = path && *path ? std::string(path) : defaultPath(m_strRegName);
    DOS::CreateDir(DOS::GetPName(file.c_str(), "UR"), 10);
    // If the file can't be written nothing is opened; the result is the row count all the same.
    if (!sys::replaceFile(file, page)) return printed;
    sys::openDocument(file);
    return printed;
}

int CVekListCtrl::CopyToClipBoard(int flags)
{
    // From here on each way out has to close the clipboard, or other programs stay locked out of
    // it.
    if (!sys::openClipboard(hwnd_)) return 0;
    const std::vector<Printed> columns = printedColumns(*this);
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) text += (i ? "\t" : "") + columns[i].title;
    text += "\r\n";
    int copied = 0;
    const int rows = itemCount();
    for (int row = 0; row < rows; ++row) {
        if (!rowChosen(*this, row, flags)) continue;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            CString cell;
            GetValue(row, columns[i].index, cell);
            // An empty cell is written as one space, so the column still holds something between
            // its tabs.
            text += (i ? "\t" : "") + (cell.empty() ? std::string(" ") : cell);
        }
        text += "\r\n";
        ++copied;
    }
    // The count is tested first, so with no row to copy the clipboard keeps what it held.
    if (copied == 0 || !sys::emptyClipboard()) {
        sys::closeClipboard();
        return 0;
    }
    sys::setClipboardData(sys::CF_TEXT, text + std::string(1, '\0'));
    CString page;
    // The page is taken as a string, on a single page and without extra header text. Flag 1 passes
    // through, so both formats hold the same rows.
    if (PrintToHtml(nullptr, 0, page, flags | 2) > 0) {
        std::string head = "Version:1.0;StartHTML:$_START_$;EndHTML:$__END__$;StartFragment:$_START_$;"
                           "EndFragment:$__END__$;";
        // This must come before the sizes are taken, because each ";" grows by one byte.
        replaceAll(head, ";", "\r\n");
        // The page in UTF-8: the offsets count bytes of what is stored.
        const std::string body = sys::toUtf8(page);
        char start[16], end[16];
        // The marks are 9 characters long, like the "%09d" numbers that replace them, so the size
        // measured now stays true. The head is 101 bytes: with a body of 2000 bytes the start is
        // 000000101 and the end 000002101.
        std::snprintf(start, sizeof start, "%09d", static_cast<int>(head.size()));
        std::snprintf(end, sizeof end, "%09d", static_cast<int>(head.size() + body.size()));
        replaceAll(head, "$_START_$", start);
        replaceAll(head, "$__END__$", end);
        sys::setClipboardData(sys::registerClipboardFormat("HTML Format"), head + body + std::string(1, '\0'));
    }
    sys::closeClipboard();
    return copied;
}
