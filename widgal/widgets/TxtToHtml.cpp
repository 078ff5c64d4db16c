/*
 * Turns a text listing into an HTML page, fills a combo box with file names and formats the date.
 * TxtToHtml goes over the text twice: first over the head, to settle width, title, styles, scripts
 * and the start of the body, then character by character to write the page. The head pass has to
 * come first because the page's style rules stand before its text. ComboFich gathers matches from
 * several folders and then drops the repeats. The page path and the date are kept in two globals,
 * so the pointers returned outlive the call.
 */
#include "widgal/widgets/TxtToHtml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr char kSO = 14, kSI = 15, kFF = 12, kCR = 13, kLF = 10, kETX = 3;

bool startsNoCase(std::string_view line, std::string_view word)
{
    // The size test comes first, so a line shorter than the word is refused instead of being
    // compared in part.
    return line.size() >= word.size() && sys::equalsNoCase(line.substr(0, word.size()), word);
}

// A text of the listing that stands in the page's markup.
std::string escapedText(std::string_view text)
{
    // Quotes pass unchanged, so the result is fit for text between tags and not for an attribute
    // value.
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The arguments of a "MepDoc(" line, kept only when they are the page's
// window followed by plain texts (no quote, backslash, angle bracket nor
// control character inside) and numbers: the line goes into a script.
bool plainMepDoc(std::string_view line)
{
    // The caller must have checked the prefix: with fewer than 7 characters, the compare below
    // would start past the end and throw.
    std::size_t p = 7;  // after "MepDoc("
    const auto blanks = [&] {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    };
    blanks();
    if (line.compare(p, 6, "window") != 0) return false;
    p += 6;
    // Each turn takes a comma and one argument, until the closing parenthesis. MepDoc(window, "a",
    // -2.5); passes, while MepDoc(window, x) fails because x is neither quoted nor a number.
    for (;;) {
        blanks();
        if (p >= line.size()) return false;
        if (line[p] == ')') break;
        if (line[p] != ',') return false;
        ++p;
        blanks();
        if (p >= line.size()) return false;
        const char c = line[p];
        if (c == '"' || c == '\'') {
            const std::size_t close = line.find(c, p + 1);
            if (close == std::string_view::npos) return false;
            for (std::size_t i = p + 1; i < close; ++i) {
                // Unsigned, so that accented letters, 128 and up, do not count as negative and
                // fall under the control character test.
                const unsigned char u = static_cast<unsigned char>(line[i]);
                if (u < 32 || u == '\\' || u == '<' || u == '>' || u == '"' || u == '\'') return false;
            }
            p = close + 1;
        } else {
            const std::size_t start = p;
            if (line[p] == '-' || line[p] == '+') ++p;
            bool digits = false, point = false;
            // One decimal point is taken at most. For 1.2.3 the number ends before the second
            // point, and the next turn refuses the line because it finds no comma there.
            while (p < line.size() && (std::isdigit(static_cast<unsigned char>(line[p])) || (line[p] == '.' && !point))) {
                if (line[p] == '.') point = true;
                else digits = true;
                ++p;
            }
            if (!digits || p == start) return false;
        }
    }
    ++p;  // the ')'
    blanks();
    if (p < line.size() && line[p] == ';') ++p;
    blanks();
    // Anything left after the optional semicolon refuses the line, so no second statement can ride
    // along into the script.
    return p == line.size();
}

std::string g_page;     // TxtToHtml's result
std::string g_curDate;  // GetCurDate's

}  // namespace

const char* TxtToHtml(const char* path, unsigned flags)
{
    if (!path || !*path) return nullptr;
    const std::vector<sys::DirEntry> found = sys::findFiles(path);
    // The path may be a pattern; the first match that is not a folder is used.
    const auto first = std::find_if(found.begin(), found.end(), [](const sys::DirEntry& e) { return !e.isDirectory; });
    if (first == found.end()) return nullptr;
    std::string folder(path);
    const std::size_t cut = folder.find_last_of("\\/:");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    const std::string file = sys::fullPath(folder + first->name);
    std::string text;
    if (!sys::readFile(file, text)) return nullptr;
    if (text.size() <= 2) return g_page.c_str();

    // The head: the line width, the title, the style and script lines.
    int width = 80;
    std::string title, styleNo, styleEp, scripts;
    std::size_t body = 0, start = 0;
    bool special = false;
    int ordinary = 0;
    // Style and MepDoc lines do not count towards the ten, but once ten ordinary lines are read,
    // later ones are no longer recognised and print as text.
    while (ordinary < 10) {
        const std::size_t cr = text.find(static_cast<char>(kCR), start);
        if (cr == std::string::npos) break;
        // A page break at the very start would give an empty first page. The blank is put into the
        // text itself, so the body pass sees it too.
        if (ordinary < 2 && start < cr && text[start] == kFF) text[start] = ' ';
        const std::string_view line(text.data() + start, cr - start);
        const int chars = static_cast<int>(line.size()) - 1;
        if (line.compare(0, 8, "StyleNo=") == 0 || line.compare(0, 8, "StyleEp=") == 0) {
            const std::string style(line.substr(8));
            const bool markup = style.find_first_of("<>") != std::string::npos;
            (line[5] == 'N' ? styleNo : styleEp) = markup ? std::string() : style;
            special = true;
            // The body starts after the last special line found, so ordinary lines above it serve
            // for width and title but are not printed.
            body = cr + 2;
        } else if (startsNoCase(line, "MepDoc(")) {
            if (plainMepDoc(line))
                scripts += "<script>\nvar tavikHtml = new ActiveXObject('tavik.Html');\ntavikHtml." + std::string(line) +
                           "\n</script>\n";
            special = true;
            body = cr + 2;
        } else {
            ++ordinary;
            width = std::max(width, chars);
            if (title.size() < 2 && chars >= 5) {
                // The title is what follows an emphasis mark standing in the first four characters
                // of a line; the search goes on until a title of at least two characters is found.
                const std::size_t so = line.substr(0, 4).find(kSO);
                if (so != std::string_view::npos && line.size() - so >= 5) {
                    title.assign(line.substr(so + 1));
                    for (char& c : title)
                        if (static_cast<unsigned char>(c) < 32) c = ' ';
                }
            }
        }
        start = cr + 2;
    }
    if (!special) body = 0;
    // When the text ends in a bare CR, cr + 2 lies one past the end.
    body = std::min(body, text.size());

    // The normal font's size.
    int size = 936 / width;
    // Whole-number division: 133 columns give 7 and stay portrait. 134 give 6, so the size becomes
    // 1330 / 134 = 9 and the width turns negative, which marks landscape in the page's first line.
    if (size < 7) {
        size = std::max(7, 1330 / width);
        width = -width;
    }
    int spacing = 0;
    // A size of 7 is shown as 8 with the letters drawn one unit closer, as for 120 columns.
    if (size < 8) {
        ++size;
        spacing = -1;
    }
    size = std::min(size, 10);

    if (flags & 2) sys::deleteFile(file);
    const std::string page = std::string(DOS::GetPName(file.c_str(), "URN")) + ".htm";

    char head[512];
    std::string out;
    std::snprintf(head, sizeof head, "<B2c LenLigne=%d>\n<HTML>\n<HEAD>\n<title>", width);
    out += head;
    out += escapedText(title) + "</title>\n</HEAD>\n<BODY>\n";
    // The listing's own style comes last in the rule, so its settings win over the defaults before
    // it.
    out += "<style>\nspan.No{font-size:" + std::to_string(size) + ".0pt;font-family:Courier New;letter-spacing:" +
           std::to_string(spacing) + ";font-weight:normal;margin:0;" + styleNo + "}";
    out += "\nspan.Ep{font-size:11pt;font-family:Times New Roman;letter-spacing:0;font-weight: bold;margin:0;" + styleEp +
           "}\n</style>\n<span>\n";
    out += scripts;
    out += "</span>\n<span class='No'>";
    std::string line;
    bool emphasis = false;
    for (std::size_t i = body; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        // The CR alone makes the line break, so the LF after it is dropped.
        case kETX:
        case kLF:
            break;
        case kFF:
            line += "<DIV clear='all' style='page-break-before:always;height:0px;line-height:0px'> </DIV>";
            break;
        case kCR:
            // Emphasis does not run on past the end of its line.
            if (emphasis) {
                line += "</span>\n<span class='No'>";
                emphasis = false;
            }
            line += "<br>\n";
            out += line;
            line.clear();
            break;
        case kSO:
            line += "</span>\n<span class='Ep'>";
            emphasis = true;
            break;
        case kSI:
            line += "</span>\n<span class='No'>";
            break;
        case ' ':
            // A browser merges runs of plain blanks; no-break ones keep the columns aligned.
            line += "&nbsp;";
            break;
        case '&':
            line += "&amp;";
            break;
        case '<':
            line += "&lt;";
            break;
        case '>':
            line += "&gt;";
            break;
        default:
            line += c;
        }
    }
    out += "</BODY>";
    if (!sys::replaceFile(page, out)) return nullptr;
    // Set only once the page is written, so a failed write leaves the previous result in place.
    g_page = page;
    if (flags & 1) DOS::Shell(("explorer \"" + page + "\"").c_str(), 0);
    return g_page.c_str();
}

namespace {

// Drive, folder, name and extension as the C run time splits a path.
void split(const std::string& path, std::string& drive, std::string& folder, std::string& name, std::string& ext)
{
    std::string rest = path;
    drive.clear();
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    const std::size_t slash = rest.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
    rest = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // Looked for after the folder is cut off, so a dot in a folder name does not count.
    const std::size_t dot = rest.rfind('.');
    name = dot == std::string::npos ? rest : rest.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : rest.substr(dot);
}

constexpr unsigned kReadWriteAndReadOnly = 1;

}  // namespace

int ComboFich(CComboBox* combo, const char* pattern, const char* folders, int flag)
{
    if (!combo || !pattern) return -1;
    std::string copy = pattern;
    STR::C92_47(copy.data());
    std::string drive, folder, name, ext;
    split(copy, drive, folder, name, ext);
    std::string before;
    // Read before the list is emptied, so that the user's entry can be selected again at the end.
    combo->GetWindowText(before);
    combo->ResetContent();
    // A pattern without a folder is not looked up by itself, only in the project's folder and the
    // listed ones.
    if (!folder.empty()) combo->Dir(kReadWriteAndReadOnly, pattern);
    if (flag && !chtdef.m_NomCht.empty()) {
        const std::string there = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + name + ext;
        combo->Dir(kReadWriteAndReadOnly, there.c_str());
    }
    if (folders && *folders) {
        std::string list = folders;
        MyPCharArray parts;
        STR::Separe(list.data(), ';', parts, 0);
        for (int i = 0; i < parts.GetSize(); ++i) {
            std::string f = parts[static_cast<unsigned>(i)] ? parts[static_cast<unsigned>(i)] : "";
            if (f.empty()) continue;
            if (f.back() != '\\' && f.back() != '/') f += '\\';
            std::string full = sys::fullPath(f + name + ext);
            STR::C47_92(full.data());
            combo->Dir(kReadWriteAndReadOnly, full.c_str());
        }
    }
    std::string previous, current;
    // Only neighbours are compared, so equal names must stand together. After a deletion the next
    // entry moves into place i, hence i stays: in a, a, b the b is examined at 1.
    for (int i = 0; i < combo->GetCount();) {
        combo->GetLBText(i, current);
        if (i > 0 && current == previous) {
            combo->DeleteString(i);
            continue;
        }
        previous = current;
        ++i;
    }
    combo->SelectString(0, before.c_str());
    combo->RedrawWindow();
    return 1;
}

std::string CurDateOf(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 100 print as 01 and 2000.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%d %02d:%02d:%02d\n", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

const char* GetCurDate()
{
    g_curDate = CurDateOf(std::time(nullptr));
    return g_curDate.c_str();
}
