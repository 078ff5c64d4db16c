// OOXML workbooks: read with the pull scanner, written back over a copy of
// the package in which only the changed parts are made again.
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/db/Error.h"
#include "platform/db/Value.h"
#include "platform/db/workbook/Book.h"
#include "platform/db/workbook/Edits.h"
#include "platform/db/workbook/Package.h"
#include "platform/db/workbook/Xml.h"
#include "platform/sys/encoding.h"

namespace db::xl {

namespace {

// Reading matches relationship types by their tail alone, so these full URIs serve the writing
// side: the two namespaces head a sheet or workbook made here, and the type and content type
// register a new sheet in the package.
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kSheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kSheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// The slash stays on the result, so it can be put straight before a file name: "xl/workbook.xml"
// gives "xl/", and a part at the root gives an empty string.
std::string dirOf(const std::string& part)
{
    const size_t slash = part.find_last_of('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part name stands for the package
// itself and gives "_rels/.rels", which is how loadOoxml finds the main part.
std::string relsOf(const std::string& part)
{
    const size_t slash = part.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// A relationship's target as a member name.
std::string memberOf(const std::string& base, const std::string& target)
{
    // A target with a leading slash counts from the package root, any other from the folder of the
    // part that holds the relationship. Member names have no leading slash, so it is cut off.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : dirOf(base) + target;
    std::vector<std::string> parts;
    size_t i = 0;
    // The path is cut at its slashes and put together again without empty, "." and ".." steps:
    // base "xl/workbook.xml" with target "../a/b.xml" becomes "xl/../a/b.xml", then "a/b.xml".
    // After the last piece j is the path's size, so i goes one past it and the loop ends.
    while (i <= path.size()) {
        const size_t j = std::min(path.find('/', i), path.size());
        const std::string p = path.substr(i, j - i);
        if (p == "..") {
            // A ".." at the root has nothing to take back and is ignored.
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}


struct Rel {
    std::string id, type, target;
};

std::vector<Rel> readRels(ZipReader& zip, const std::string& part)
{
    std::vector<Rel> rels;
    const std::string name = relsOf(part);
    // A part without a relationships member simply has none; that is no error.
    if (!zip.find(name)) return rels;
    XmlScan x(zip.stream(name), name, zip.file());
    while (x.next() != XmlScan::Eof) {
        if (x.kind() != XmlScan::Start || x.name() != "Relationship") continue;
        Rel r;
        x.attr("Id", r.id);
        x.attr("Type", r.type);
        x.attr("Target", r.target);
        std::string mode;
        // An external target lies outside the package, so memberOf could not turn it into a member
        // name.
        if (x.attr("TargetMode", mode) && mode == "External") continue;
        rels.push_back(r);
    }
    return rels;
}

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Reads a reference such as "AB12" as row 12, column 28 (A is 1, then 1 * 26 + 2). row and col are
// set only on success, so a caller's defaults survive a failure. Dollar signs, sheet names and
// areas are refused.
bool parseRef(std::string_view r, int& row, int& col)
{
    size_t i = 0;
    long c = 0, n = 0;
    while (i < r.size() && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
        c = c * 26 + ((r[i] & ~0x20) - 'A' + 1);
        // Checking the limit inside the loop, here and for the row below, also keeps a long run of
        // letters or digits from overflowing the sum.
        if (c > 16384) return false;
        ++i;
    }
    const size_t digits = i;
    while (i < r.size() && r[i] >= '0' && r[i] <= '9') {
        n = n * 10 + (r[i] - '0');
        if (n > 1048576) return false;
        ++i;
    }
    // Refuses trailing characters, a reference without letters ("12"), one without digits ("AB")
    // and row 0.
    if (i != r.size() || digits == 0 || i == digits || n < 1) return false;
    row = static_cast<int>(n), col = static_cast<int>(c);
    return true;
}

// std::from_chars ignores the locale, so a decimal point is read alike on every machine. The whole
// text must be used up: "1,5" stops at the comma and fails, and so does an empty text.
double parseDouble(const XmlScan& x, const std::string& text)
{
    double v = 0;
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\n')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) x.fail("nombre invalide : " + text.substr(0, 40));
    return v;
}

// The characters OOXML writes as _xHHHH_ in cell texts (a carriage return
// _x000D_, an underscore before such a sequence _x005F_), decoded.
std::string unescapeText(std::string t)
{
    if (t.find("_x") == std::string::npos) return t;
    // Tests for a full sequence at i and gives its code in v. The first check makes sure that all
    // seven characters are there before they are looked at. On a failure v may hold a partial
    // value, which the callers do not use.
    auto hex = [&](size_t i, char32_t& v) {
        if (i + 6 >= t.size() || t[i] != '_' || t[i + 1] != 'x' || t[i + 6] != '_') return false;
        v = 0;
        for (size_t k = i + 2; k < i + 6; ++k) {
            const char c = t[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<char32_t>(d);
        }
        return true;
    };
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t v = 0, low = 0;
        if (!hex(i, v)) {
            out += t[i];
            continue;
        }
        // Goes to the closing underscore, and the loop's own step passes it. That underscore can
        // therefore not begin another sequence: "_x005F_x000D_" gives "_" and then the plain
        // characters "x000D_", so the result is the literal text "_x000D_".
        i += 6;
        // A character beyond U+FFFF comes as two sequences, one for each UTF-16 surrogate.
        // _xD83D__xDE00_ gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second sequence must
        // follow at once, and i then moves on to its closing underscore.
        if (v >= 0xD800 && v < 0xDC00 && hex(i + 1, low) && low >= 0xDC00 && low < 0xE000) {
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
            i += 7;
        } else if (v >= 0xD800 && v < 0xE000) {
            // Half a surrogate pair is no character and has no valid UTF-8 form.
            v = '?';
        }
        sys::appendUtf8(out, v);
    }
    return out;
}

// The text of an element (its <t> children; phonetic runs left out), the
// scanner on its end tag afterwards.
std::string richText(XmlScan& x, std::string_view element)
{
    // run gathers one <t>, which may reach us in several Text events, and out joins the finished
    // ones. Formatting elements between them are passed over, so only the characters of a rich
    // text remain.
    std::string out, run;
    int phonetic = 0;
    bool inT = false;
    while (x.next() != XmlScan::Eof) {
        if (x.kind() == XmlScan::Start) {
            // A depth rather than a flag. A self-closing tag is not counted, because no end tag
            // would come to take it back.
            if (x.name() == "rPh") phonetic += !x.selfClosing();
            else if (x.name() == "t" && !x.selfClosing()) inT = true, run.clear();
        } else if (x.kind() == XmlScan::End) {
            if (x.name() == "rPh") --phonetic;
            else if (x.name() == "t" && inT) {
                inT = false;
                // Decoded per <t>, so a sequence is never put together from the end of one run and
                // the start of the next. The moved-from run is cleared when the next <t> begins.
                if (phonetic == 0) out += unescapeText(std::move(run));
            } else if (x.name() == element) {
                return out;
            }
        } else if (x.kind() == XmlScan::Text && inT && phonetic == 0) {
            run += x.text();
        }
    }
    // The part ended before the element's end tag. The function has no return here: it counts on
    // fail not coming back.
    x.fail("fin inattendue");
}

}  // namespace

Shown builtinFormat(unsigned id)
{
    if (id == 46) return Shown::Duration;  // [h]:mm:ss
    // Built-in formats are known by their number alone and need no numFmt entry in the styles
    // part, so the answer has to come from this table.
    const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58);
    return date ? Shown::Date : Shown::Number;
}

// A format code shows a date when, outside quotes, brackets and escapes,
// it holds d, m, y, h or s (and is not only a colour or an elapsed count);
// a duration when an elapsed count ([h], [mm], [s]) comes first.
Shown formatCode(const std::string& code)
{
    // The first telling character decides: "dd/mm/yyyy" is a date at its first d, "#,##0.00" runs
    // to the end and is a number, and 0.0" h" is a number because the h is quoted.
    bool quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            if (c == '"') quoted = false;
            continue;
        }
        // A backslash, an underscore and a star each take the next character as a literal, a width
        // or a filler, so that character is skipped too: 0\d is no date.
        if (c == '"') quoted = true;
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == '[') {
            const size_t end = code.find(']', i);
            // A bracket that is never closed leaves nothing to judge by, so the code counts as a
            // plain number format.
            if (end == std::string::npos) return Shown::Number;
            const std::string in = code.substr(i + 1, end - i - 1);
            if (!in.empty() && (in[0] == 'h' || in[0] == 'H' || in[0] == 'm' || in[0] == 'M' || in[0] == 's' || in[0] == 'S'))
                return Shown::Duration;
            i = end;
        } else if (c == ';') {
            break;  // the positive section decides
        } else {
            // Setting this bit turns an ASCII capital into its small letter, so one comparison
            // serves both cases.
            const char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return Shown::Date;
            if (l == 'e' || l == 'g') {
                // "General" and exponents are no dates.
                if (code.compare(i, 7, "General") == 0 || code.compare(i, 7, "general") == 0) i += 6;
            }
        }
    }
    return Shown::Number;
}

// ---------------------------------------------------------------- reading

void Book::loadOoxml(const std::string& bytes)
{
    // The whole package is kept: writeOoxml opens it again and takes from it the members that did
    // not change.
    original_ = bytes;
    ZipReader zip(bytes, path_);
    // The main part, by the package's relationships.
    std::string main;
    for (const Rel& r : readRels(zip, ""))
        if (endsWith(r.type, "/officeDocument")) main = memberOf("", r.target);
    // A package whose relationships name no main part can still be opened when the workbook lies
    // in its usual place.
    if (main.empty() && zip.find("xl/workbook.xml")) main = "xl/workbook.xml";
    if (endsWith(main, ".bin") || zip.find("xl/workbook.bin"))
        throw Error(kErrFail, "'" + path_ + "' est un classeur binaire (.xlsb) : enregistrez-le au format .xlsx pour l'ouvrir.");
    if (zip.find("EncryptedPackage"))
        throw Error(kErrFail, "'" + path_ + "' est un classeur protégé par mot de passe : il ne s'ouvre pas ici.");
    if (main.empty() || !zip.find(main)) throw Error(kErrFail, "'" + path_ + "' est une archive ZIP qui n'est pas un classeur.");
    // The name is taken from the package's own list, because writeOoxml looks changed parts up by
    // member name.
    workbookPart_ = zip.find(main)->name;
    // Sheets are found later through relTargets_ by their relationship id; styles and shared
    // strings are found by type, whatever their file names.
    for (const Rel& r : readRels(zip, workbookPart_)) {
        const std::string m = memberOf(workbookPart_, r.target);
        relTargets_[r.id] = m;
        if (endsWith(r.type, "/styles")) stylesPart_ = m;
        if (endsWith(r.type, "/sharedStrings")) sharedPart_ = m;
    }
    struct SheetRef {
        std::string name, rid;
    };
    // Holds the sheet elements in workbook order, including those that are left out further down.
    // localSheetId counts in this list and not in sheets_.
    std::vector<SheetRef> refs;
    {
        XmlScan x(zip.stream(workbookPart_), workbookPart_, path_);
        bool root = false, inName = false;
        DefinedName current;
        std::string nameText;
        while (x.next() != XmlScan::Eof) {
            if (x.kind() == XmlScan::Start) {
                // The root element tells a workbook from some other XML part. If none is met at
                // all, the check after the loop refuses the file in the same words.
                if (!root) {
                    if (x.name() != "workbook") throw Error(kErrFail, "'" + path_ + "' est une archive ZIP qui n'est pas un classeur.");
                    root = true;
                } else if (x.name() == "workbookPr") {
                    std::string v;
                    if (x.attr("date1904", v)) date1904_ = v == "1" || v == "true";
                } else if (x.name() == "sheet") {
                    SheetRef r;
                    x.attr("name", r.name);
                    x.attr("id", r.rid);
                    refs.push_back(r);
                } else if (x.name() == "definedName" && !x.selfClosing()) {
                    // Starts from the defaults, or a name without localSheetId or hidden would
                    // keep the values of the name before it.
                    current = DefinedName();
                    x.attr("name", current.name);
                    std::string v;
                    if (x.attr("localSheetId", v)) current.localSheet = std::atoi(v.c_str());
                    if (x.attr("hidden", v)) current.hidden = v == "1" || v == "true";
                    nameText.clear();
                    inName = true;
                }
            } else if (x.kind() == XmlScan::Text && inName) {
                // A formula can come in several Text events, so it is stored only at its end tag.
                nameText += x.text();
            } else if (x.kind() == XmlScan::End && x.name() == "definedName" && inName) {
                current.formula = nameText;
                names_.push_back(current);
                inName = false;
            }
        }
        if (!root) throw Error(kErrFail, "'" + path_ + "' est une archive ZIP qui n'est pas un classeur.");
    }
    if (zip.find("xl/workbook.xml") == nullptr && workbookPart_.empty())
        throw Error(kErrFail, "'" + path_ + "' est une archive ZIP qui n'est pas un classeur.");
    // Styles: which cell formats show dates.
    if (!stylesPart_.empty() && zip.find(stylesPart_)) {
        // Filled before it is needed: the schema puts numFmts ahead of cellXfs.
        std::map<int, Shown> custom;
        XmlScan x(zip.stream(stylesPart_), stylesPart_, path_);
        // xf elements also stand in cellStyleXfs. A cell's s attribute counts those of cellXfs
        // alone, so the others must not be added to the vectors.
        bool inXfs = false;
        while (x.next() != XmlScan::Eof) {
            if (x.kind() == XmlScan::Start) {
                if (x.name() == "numFmt") {
                    std::string id, code;
                    x.attr("numFmtId", id);
                    x.attr("formatCode", code);
                    custom[std::atoi(id.c_str())] = formatCode(code);
                } else if (x.name() == "cellXfs" && !x.selfClosing()) {
                    inXfs = true;
                } else if (x.name() == "xf" && inXfs) {
                    std::string id;
                    x.attr("numFmtId", id);
                    const int n = std::atoi(id.c_str());
                    xfNumFmt_.push_back(n);
                    const auto it = custom.find(n);
                    // A format defined in the file goes before the built-in one of the same
                    // number. A negative number is sorted out before the cast, which would make it
                    // a huge unsigned one.
                    const Shown shown = it != custom.end() ? it->second : n >= 0 ? builtinFormat(static_cast<unsigned>(n)) : Shown::Number;
                    // The three xf vectors grow together and are indexed by a cell's s attribute.
                    // A duration is marked in xfDate_ as well, and the cell reader relies on that:
                    // it looks at xfDuration_ only when xfDate_ is set.
                    xfDate_.push_back(shown != Shown::Number);
                    xfDuration_.push_back(shown == Shown::Duration);
                    if (xfNumFmt_.size() > 65536) x.fail("trop de styles");
                }
            } else if (x.kind() == XmlScan::End && x.name() == "cellXfs") {
                inXfs = false;
            }
        }
    }
    // Shared strings.
    if (!sharedPart_.empty() && zip.find(sharedPart_)) {
        XmlScan x(zip.stream(sharedPart_), sharedPart_, path_);
        while (x.next() != XmlScan::Eof) {
            if (x.kind() == XmlScan::Start && x.name() == "si") {
                // An empty entry still takes its place, or the indexes of all later strings would
                // shift by one.
                if (x.selfClosing()) strings_.emplace_back();
                else strings_.push_back(richText(x, "si"));
            }
        }
    }
    // Inline texts are appended to strings_ while the sheets are read, so the number of real
    // shared strings is kept aside. A t="s" index is checked against it and cannot reach an inline
    // text.
    const size_t shared = strings_.size();
    // Sheets.
    std::vector<SheetCells> cells;
    for (const SheetRef& r : refs) {
        const auto it = relTargets_.find(r.rid);
        if (it == relTargets_.end() || !zip.find(it->second)) continue;  // a chart sheet or a missing part
        Sheet s;
        s.name = r.name;
        s.part = zip.find(it->second)->name;
        SheetCells sc;
        XmlScan x(zip.stream(s.part), s.part, path_);
        bool root = false, worksheet = false;
        int row = 0, col = 0;
        while (x.next() != XmlScan::Eof) {
            if (x.kind() != XmlScan::Start) continue;
            const std::string_view n = x.name();
            if (!root) {
                root = true;
                // The root element decides again: a part with another root is given up here and
                // left out of sheets_ after the loop.
                worksheet = n == "worksheet";
                if (!worksheet) break;
                continue;
            }
            // The r attribute is optional. A row without it follows the row before, and its cells
            // start again from the first column.
            if (n == "row") {
                std::string v;
                if (x.attr("r", v)) {
                    const long k = std::atol(v.c_str());
                    if (k < 1 || k > 1048576) x.fail("numéro de ligne hors limites : " + v);
                    row = static_cast<int>(k);
                } else {
                    ++row;
                }
                col = 0;
                continue;
            }
            if (n != "c") continue;
            Cell c;
            std::string ref, type, style;
            if (x.attr("r", ref)) {
                if (!parseRef(ref, c.row, c.col)) x.fail("référence de cellule invalide : " + ref.substr(0, 20));
            } else {
                // A cell without a reference stands right of the one before it. The row is at
                // least 1, even when no row element has set it yet.
                c.row = std::max(row, 1), c.col = col + 1;
                if (c.col > 16384) x.fail("colonne hors limites");
            }
            // The cell's own reference wins over its row element, and what follows without a
            // reference counts on from it.
            row = c.row, col = c.col;
            x.attr("t", type);
            bool isDate = false, isDuration = false;
            if (x.attr("s", style)) {
                const long k = std::atol(style.c_str());
                // Style 0 is accepted even when the workbook has no styles, since max makes the
                // bound 1; a higher index must exist in cellXfs. This keeps the two lookups below
                // within their vectors.
                if (k < 0 || static_cast<size_t>(k) >= std::max<size_t>(xfDate_.size(), 1) ||
                    (xfDate_.empty() && k != 0))
                    x.fail("index de style invalide : " + style.substr(0, 20));
                isDate = !xfDate_.empty() && xfDate_[static_cast<size_t>(k)];
                isDuration = isDate && xfDuration_[static_cast<size_t>(k)];
            }
            // A cell with a style but no content is not stored, here or at the hasValue check
            // below.
            if (x.selfClosing()) continue;
            std::string value;
            bool hasValue = false, inline_ = false;
            // Reads up to the cell's end tag. Of a formula just its presence is noted: its text
            // matches none of the branches, and the cell's value is the result saved in <v>.
            while (x.next() != XmlScan::Eof) {
                if (x.kind() == XmlScan::Start && x.name() == "v" && !x.selfClosing()) {
                    // The value may come in several Text events; the inner loop ends on the event
                    // after them, normally the end tag of <v>.
                    value.clear();
                    while (x.next() == XmlScan::Text) value += x.text();
                    hasValue = true;
                } else if (x.kind() == XmlScan::Start && x.name() == "f") {
                    c.formula = true;
                } else if (x.kind() == XmlScan::Start && x.name() == "is" && !x.selfClosing()) {
                    value = richText(x, "is");
                    hasValue = inline_ = true;
                } else if (x.kind() == XmlScan::End && x.name() == "c") {
                    break;
                }
            }
            if (!hasValue) continue;
            if (type == "s") {
                const long k = std::atol(value.c_str());
                // The test for an empty value is needed because atol turns it into 0, which would
                // pass for the first shared string.
                if (value.empty() || k < 0 || static_cast<size_t>(k) >= shared) x.fail("index de chaîne invalide : " + value.substr(0, 20));
                c.kind = Cell::Text;
                c.text = static_cast<unsigned>(k);
            } else if (type == "inlineStr" || type == "str" || inline_) {
                c.kind = Cell::Text;
                // Inline texts and formula results join the shared strings, so a text cell holds
                // an index into strings_ wherever its text came from.
                c.text = static_cast<unsigned>(strings_.size());
                // richText has already decoded an inline text. Decoding it twice would change it:
                // "_x005F_x000D_" becomes "_x000D_" the first time and a carriage return the
                // second.
                strings_.push_back(inline_ ? value : unescapeText(value));
            } else if (type == "b") {
                c.kind = Cell::Bool;
                c.number = value == "1" || value == "true";
            } else if (type == "e") {
                c.kind = Cell::Error;
            } else if (type == "d") {
                std::string t = value;
                // An ISO date is brought to the form handed to parseDate:
                // "2024-03-05T10:30:00.000Z" becomes "2024-03-05 10:30:00", 19 characters, so
                // fractions of a second and the zone are dropped.
                std::replace(t.begin(), t.end(), 'T', ' ');
                if (t.size() > 19) t.resize(19);
                double day = 0;
                if (!db::parseDate(t, day)) x.fail("date invalide : " + value.substr(0, 30));
                c.kind = Cell::Date;
                c.number = day;
            } else {
                c.number = parseDouble(x, value);
                // A date format does not make every number a date: one that isDateSerial refuses
                // stays a plain number, whatever its style.
                if (isDate && !isDateSerial(c.number)) isDate = isDuration = false;
                c.kind = isDuration ? Cell::Duration : isDate ? Cell::Date : Cell::Number;
                if (c.kind == Cell::Date) c.number = fromSerial(c.number, date1904_);  // a duration has no calendar
            }
            // Error cells are dropped, so for the tables they are as good as empty.
            if (c.kind != Cell::Error) sc.cells.push_back(c);
        }
        if (!worksheet) continue;
        // A file may list its cells in any order. The stable sort keeps two cells with the same
        // reference in file order.
        std::stable_sort(sc.cells.begin(), sc.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
        // sheets_ and cells are filled side by side, so one index serves both. A sheet that is
        // left out must be missing from both.
        sheets_.push_back(s);
        cells.push_back(std::move(sc));
    }
    // Names over one area of a sheet.
    for (DefinedName& d : names_) {
        std::string sheet;
        // A name over a constant, a formula or several areas is no table; it stays in names_
        // without an area.
        if (!parseArea(d.formula, sheet, d.top, d.left, d.bottom, d.right)) continue;
        for (size_t i = 0; i < sheets_.size(); ++i)
            if (sheets_[i].name == sheet) d.sheet = static_cast<int>(i);
        // An index beyond the sheet list would reach outside refs below, so the name is treated as
        // global.
        if (d.localSheet >= static_cast<int>(refs.size())) d.localSheet = -1;
        // localSheetId counts every sheet of the workbook; chart sheets were left out.
        if (d.localSheet >= 0) {
            // The index is translated by way of the sheet's name: with a chart sheet in second
            // place, localSheetId 2 becomes index 1 in sheets_.
            const std::string& local = refs[static_cast<size_t>(d.localSheet)].name;
            d.localSheet = -1;
            for (size_t i = 0; i < sheets_.size(); ++i)
                if (sheets_[i].name == local) d.localSheet = static_cast<int>(i);
            // The name belongs to a sheet that was left out, so it is detached from its area too.
            if (d.localSheet < 0) d.sheet = -1;
        }
    }
    buildTables(cells);
}

// ---------------------------------------------------------------- writing

namespace {

// Date and duration styles added to a styles part: the new cellXfs entries.
struct Styles {
    size_t count = 0;                     // cellXfs entries in the part
    std::vector<bool> isDate, isDuration;
    std::map<std::pair<int, int>, int> made;  // (base xf, numFmtId) -> new xf
    std::vector<std::pair<int, int>> added;   // in order
    // Built-in 14 is a date and 22 a date with its time. Both lie in a range that builtinFormat
    // reads as dates, so the cells come back as dates.
    int style(int base, bool withTime) { return styleOf(base, withTime ? 22 : 14, isDate); }
    int durationStyle(int base) { return styleOf(base, 46, isDuration); }  // [h]:mm:ss

private:
    int styleOf(int base, int fmt, const std::vector<bool>& already)
    {
        // A cell whose format already shows the right kind keeps it, so a date format chosen by
        // the user survives a new value.
        if (base >= 0 && static_cast<size_t>(base) < already.size() && already[static_cast<size_t>(base)]) return base;
        const auto key = std::make_pair(base, fmt);
        const auto it = made.find(key);
        if (it != made.end()) return it->second;
        // The place the entry will have once appended: with 3 entries in the part the first new
        // one is 3, the next 4. A part without entries counts as 1, because addStyles then makes a
        // plain one at index 0 first.
        const int index = static_cast<int>(std::max<size_t>(count, 1) + added.size());
        made[key] = index;
        added.push_back(key);
        return index;
    }
};

void appendInt(std::string& out, long long v)
{
    // The longest value, the lowest 64-bit one, takes 20 characters, so to_chars cannot run out of
    // room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// "AB12"
void appendRef(std::string& out, int col, int row)
{
    char buf[8];
    size_t n = 0;
    // Letters are digits from 1 to 26 with no zero, hence the c - 1. They come out last first: 28
    // gives B, then A, and the loop below turns them round to "AB". Eight places are enough for
    // any int.
    for (int c = col; c > 0; c = (c - 1) / 26) buf[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n) out += buf[--n];
    appendInt(out, row);
}

// Excel keeps a text's outer blanks only when told to.
bool needsPreserve(std::string_view t)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !t.empty() && (blank(t.front()) || blank(t.back()));
}

// A cell's text as OOXML holds it: controls that XML cannot hold as
// _xHHHH_, and an underscore that would begin such a sequence as _x005F_.
void escapeCellText(std::string& out, std::string_view t)
{
    std::string s;
    s.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const auto u = static_cast<unsigned char>(t[i]);
        // The unsigned value keeps the bytes of UTF-8 sequences out of this branch. A vertical tab
        // becomes "_x000B_", seven characters and the closing zero, which just fills the buffer.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
            char b[8];
            std::snprintf(b, sizeof b, "_x%04X_", u);
            s += b;
            continue;
        }
        // A text that already reads "_x000D_" must not come back as a carriage return. "_x005F"
        // goes in front and the underscore itself follows below, giving "_x005F_x000D_", which
        // unescapeText turns back into the original.
        if (u == '_' && i + 6 < t.size() && t[i + 1] == 'x' && t[i + 6] == '_' &&
            std::all_of(t.begin() + static_cast<long>(i) + 2, t.begin() + static_cast<long>(i) + 6,
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            s += "_x005F";
        s += t[i];
    }
    escapeXml(out, s);
}

// style is the s value of the cell being replaced, or -1 for a new cell. The cell is made entirely
// from the edit, so the old type, formula and value go, and the format is what remains.
void writeCell(std::string& out, const SheetEdits& se, const Edit& e, int style, Styles& styles, bool date1904)
{
    out += "<c r=\"";
    appendRef(out, e.col, e.row);
    out += '"';
    if (e.kind == Edit::Date) {
        // A whole number of days has no time part: 45000 takes the date format, 45000.5 the one
        // with the time.
        const bool withTime = e.number != static_cast<double>(static_cast<long long>(e.number));
        style = styles.style(style < 0 ? 0 : style, withTime);
    } else if (e.kind == Edit::Duration) {
        style = styles.durationStyle(style < 0 ? 0 : style);
    }
    // Style 0 is what a cell has without the attribute, so it is not written.
    if (style > 0) {
        out += " s=\"";
        appendInt(out, style);
        out += '"';
    }
    switch (e.kind) {
    // An emptied cell stays as an element with its style. The callers skip a Null edit where no
    // cell stood.
    case Edit::Null: out += "/>"; return;
    case Edit::Number:
    case Edit::Date:
    case Edit::Duration:
        out += "><v>";
        // Dates go back to the workbook's calendar, the reverse of fromSerial when reading. A
        // duration was stored as it stood and is written as it stands.
        appendNumber(out, e.kind == Edit::Date ? toSerial(e.number, date1904) : e.number);
        out += "</v></c>";
        return;
    case Edit::Bool: out += e.number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>"; return;
    case Edit::Text: {
        const std::string_view t = se.text(e);
        // Texts are written inline, so the shared strings part need not change and the indexes in
        // untouched cells stay good.
        out += needsPreserve(t) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
        escapeCellText(out, t);
        out += "</t></is></c>";
        return;
    }
    }
}

// Cells of one row in column order.
void writeRow(std::string& out, const SheetEdits& se, size_t& i, Styles& styles, bool date1904)
{
    // Takes the edits of one row, starting at i, and leaves i on the first edit of the next. i
    // must be in range, and the edits must be sorted by row, then column. A row with nothing but
    // Null edits still gives an empty row element.
    const int row = se.edits[i].row;
    out += "<row r=\"";
    appendInt(out, row);
    out += "\">";
    for (; i < se.edits.size() && se.edits[i].row == row; ++i)
        if (se.edits[i].kind != Edit::Null) writeCell(out, se, se.edits[i], -1, styles, date1904);
    out += "</row>";
}

std::string dimensionOf(int top, int left, int bottom, int right)
{
    // Without a first row there is no used area, and "A1" is written for it. One cell gives "B2",
    // a larger area "B2:D9".
    if (top <= 0) return "A1";
    std::string s = columnLetters(left) + std::to_string(top);
    if (bottom != top || right != left) s += ":" + columnLetters(right) + std::to_string(bottom);
    return s;
}

// The sheet again, with its edits merged, streamed from its old text.
std::string rewriteSheet(ZipReader& zip, const std::string& part, const SheetEdits& se, Styles& styles, bool date1904,
                         bool& formulaOverwritten)
{
    // Scanner and edits advance together, like a merge of two sorted lists: i never goes back, so
    // both the sheet's rows and cells and the edits must be in ascending order. What no edit
    // touches is copied from the raw text, which keeps elements and attributes this code does not
    // know.
    std::string out;
    out.reserve(1 << 20);
    XmlScan x(zip.stream(part), part, zip.file());
    size_t i = 0;  // next edit
    const auto& edits = se.edits;
    // The state keeps elements before and after the sheet data from being taken for the dimension
    // or for rows.
    enum { Before, InData, After } state = Before;
    int prevRow = 0;
    auto rowsBefore = [&](int row) {
        while (i < edits.size() && edits[i].row < row) writeRow(out, se, i, styles, date1904);
    };
    while (x.next() != XmlScan::Eof) {
        if (x.kind() == XmlScan::Start) {
            const std::string_view n = x.name();
            if (state == Before && n == "dimension") {
                std::string ref, sheet;
                int t = 0, l = 0, b = 0, r = 0;
                x.attr("ref", ref);
                // Without a readable old area the edits' own extent is used. Otherwise the area
                // only grows: A1:C10 with an edit in D12 becomes A1:D12.
                if (!parseArea(ref, sheet, t, l, b, r)) t = se.top, l = se.left, b = se.bottom, r = se.right;
                t = std::min(t, se.top), l = std::min(l, se.left), b = std::max(b, se.bottom), r = std::max(r, se.right);
                out += "<dimension ref=\"" + dimensionOf(t, l, b, r) + "\"/>";
                // The element has just been written in its short form, so the rest of a long one,
                // up to its end tag, must not be copied after it.
                if (!x.selfClosing()) {
                    while (x.next() != XmlScan::Eof && !(x.kind() == XmlScan::End && x.name() == "dimension")) {
                    }
                }
                continue;
            }
            if (state == Before && n == "sheetData") {
                if (x.selfClosing()) {
                    std::string_view raw = x.raw();
                    // The "/>" is cut off and the element opened, so that "<sheetData/>" can take
                    // rows.
                    out.append(raw.substr(0, raw.size() - 2));
                    out += ">";
                    // 1 << 30 lies above the last possible row, 1048576, so this writes all the
                    // edits that are left.
                    rowsBefore(1 << 30);
                    out += "</sheetData>";
                    state = After;
                } else {
                    out += x.raw();
                    state = InData;
                }
                continue;
            }
            if (state == InData && n == "row") {
                std::string v;
                const int row = x.attr("r", v) ? std::atoi(v.c_str()) : prevRow + 1;
                prevRow = row;
                // New rows that belong above this one go out first.
                rowsBefore(row);
                if (i >= edits.size() || edits[i].row != row) {
                    out += x.raw();  // untouched: copied as it stands
                    if (!x.selfClosing()) {
                        while (x.next() != XmlScan::Eof) {
                            out += x.raw();
                            if (x.kind() == XmlScan::End && x.name() == "row") break;
                        }
                    }
                    continue;
                }
                std::string_view raw = x.raw();
                if (x.selfClosing()) {
                    out.append(raw.substr(0, raw.size() - 2));
                    out += ">";
                    for (; i < edits.size() && edits[i].row == row; ++i)
                        if (edits[i].kind != Edit::Null) writeCell(out, se, edits[i], -1, styles, date1904);
                    out += "</row>";
                    continue;
                }
                out += raw;
                // From here cells and edits are merged by column; prevCol places a cell that has
                // no reference.
                int prevCol = 0;
                // The row's cells, each copied or written again.
                while (x.next() != XmlScan::Eof) {
                    if (x.kind() == XmlScan::End && x.name() == "row") {
                        // Edits to the right of the row's last cell.
                        for (; i < edits.size() && edits[i].row == row; ++i)
                            if (edits[i].kind != Edit::Null) writeCell(out, se, edits[i], -1, styles, date1904);
                        out += x.raw();
                        break;
                    }
                    if (x.kind() != XmlScan::Start || x.name() != "c") {
                        out += x.raw();
                        continue;
                    }
                    std::string ref, s;
                    int r = row, c = prevCol + 1;
                    if (x.attr("r", ref) && !parseRef(ref, r, c)) x.fail("référence de cellule invalide");
                    prevCol = c;
                    const int style = x.attr("s", s) ? std::atoi(s.c_str()) : -1;
                    // The old cell is held back: edits to its left must be written before it, and
                    // it may turn out to be replaced. It has to be read to its end in either case,
                    // so that the scanner stands behind it.
                    std::string cell(x.raw());
                    bool formula = false;
                    if (!x.selfClosing()) {
                        while (x.next() != XmlScan::Eof) {
                            cell += x.raw();
                            if (x.kind() == XmlScan::Start && x.name() == "f") formula = true;
                            if (x.kind() == XmlScan::End && x.name() == "c") break;
                        }
                    }
                    for (; i < edits.size() && edits[i].row == row && edits[i].col < c; ++i)
                        if (edits[i].kind != Edit::Null) writeCell(out, se, edits[i], -1, styles, date1904);
                    if (i < edits.size() && edits[i].row == row && edits[i].col == c) {
                        writeCell(out, se, edits[i], style, styles, date1904);
                        // Emptying a formula cell counts as well. The caller then has the workbook
                        // calculated again and removes the calculation chain.
                        formulaOverwritten = formulaOverwritten || formula;
                        ++i;
                    } else {
                        out += cell;
                    }
                }
                continue;
            }
        } else if (x.kind() == XmlScan::End && state == InData && x.name() == "sheetData") {
            rowsBefore(1 << 30);
            out += x.raw();
            state = After;
            continue;
        }
        out += x.raw();
    }
    // The end of the sheet data was never reached, so edits might have been lost without a word.
    if (state != After) x.fail("feuille sans sheetData");
    return out;
}

// A sheet made here: into out, or, given a member begun in zip, through it
// in pieces.
void freshSheet(const SheetEdits& se, Styles& styles, std::string& out, ZipWriter* zip = nullptr)
{
    // A piece is handed on at the end of the row that takes it past this size, so memory holds
    // little more than one piece. With a zip, out is left empty at the end.
    constexpr size_t kPiece = 256 * 1024;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><dimension ref=\"" + dimensionOf(se.top, se.left, se.bottom, se.right) + "\"/><sheetData>";
    size_t i = 0;
    while (i < se.edits.size()) {
        writeRow(out, se, i, styles, false);
        if (zip && out.size() >= kPiece) {
            zip->write(out);
            out.clear();
        }
    }
    out += "</sheetData></worksheet>";
    if (zip) {
        zip->write(out);
        out.clear();
    }
}

// The date styles the cells of a sheet made here take, in the order its
// writing asks for them.
void freshStyles(const SheetEdits& se, Styles& styles)
{
    // writeNew builds the styles part before the sheets are written. Asking for the same base 0
    // and formats here puts them into made, so writeCell later gets these numbers back and adds
    // nothing new.
    for (const Edit& e : se.edits)
        if (e.kind == Edit::Date) styles.style(0, e.number != static_cast<double>(static_cast<long long>(e.number)));
        else if (e.kind == Edit::Duration) styles.durationStyle(0);
}

TiXmlDocument parseXml(const std::string& text, const std::string& part, const std::string& file)
{
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // TinyXML records an error in the document and does not throw; without this check a broken
    // part would be edited and saved half read.
    if (doc.Error())
        throw Error(kErrFail, "'" + file + "' : XML mal formé dans " + part + " (ligne " + std::to_string(doc.ErrorRow()) +
                                  ", colonne " + std::to_string(doc.ErrorCol()) + ")");
    return doc;
}

std::string printXml(const TiXmlDocument& doc)
{
    TiXmlPrinter p;
    // Stream printing adds no indentation and no line breaks.
    p.SetStreamPrinting();
    doc.Accept(&p);
    return p.Str();
}

std::string localOf(const char* v)
{
    const char* colon = std::strchr(v, ':');
    return colon ? colon + 1 : v;
}

// Keeps the colon, so "x:workbook" gives "x:" and a new element's name can be put straight behind
// it. Without the parent's prefix the new element would land in another namespace.
std::string prefixOf(const TiXmlElement* e)
{
    const char* v = e->Value();
    const char* colon = std::strchr(v, ':');
    return colon ? std::string(v, static_cast<size_t>(colon - v + 1)) : std::string();
}

TiXmlElement* child(TiXmlElement* parent, const char* local)
{
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
        if (localOf(e->Value()) == local) return e;
    return nullptr;
}

// A child placed before the first of the elements that must follow it.
TiXmlElement* insertChild(TiXmlElement* parent, const char* local, std::initializer_list<const char*> after)
{
    // The schema fixes the order of these elements. With none of the followers present, the new
    // one goes last. Inserting copies made, so the pointer returned is to the copy in the tree,
    // not to the local.
    TiXmlElement made((prefixOf(parent) + local).c_str());
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
        for (const char* a : after)
            if (localOf(e->Value()) == a) return parent->InsertBeforeChild(e, made)->ToElement();
    return parent->InsertEndChild(made)->ToElement();
}

// Replaces text with the same styles part plus the entries in styles.added. They are appended in
// order, which makes true the indexes styleOf has already given out.
void addStyles(std::string& text, const std::string& part, const std::string& file, const Styles& styles)
{
    TiXmlDocument doc = parseXml(text, part, file);
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* xfs = root ? child(root, "cellXfs") : nullptr;
    if (!xfs) {
        // The entry made here is index 0, the one that styleOf counts when the part has none.
        xfs = insertChild(root, "cellXfs", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"});
        TiXmlElement xf((prefixOf(root) + "xf").c_str());
        xf.SetAttribute("numFmtId", 0);
        xfs->InsertEndChild(xf);
    }
    std::vector<TiXmlElement*> list;
    // The list is taken before anything is appended; a base is an index into these old entries.
    for (TiXmlElement* e = xfs->FirstChildElement(); e; e = e->NextSiblingElement()) list.push_back(e);
    for (const auto& [base, fmt] : styles.added) {
        // A copy of the base entry keeps the cell's font, fill and borders, and just the number
        // format is replaced.
        TiXmlElement xf(list.empty() || static_cast<size_t>(base) >= list.size() ? TiXmlElement((prefixOf(root) + "xf").c_str())
                                                                               : *list[static_cast<size_t>(base)]);
        xf.SetAttribute("numFmtId", fmt);
        xf.SetAttribute("applyNumberFormat", 1);
        xfs->InsertEndChild(xf);
    }
    int n = 0;
    for (TiXmlElement* e = xfs->FirstChildElement(); e; e = e->NextSiblingElement()) ++n;
    xfs->SetAttribute("count", n);
    text = printXml(doc);
}

// Holds exactly one cellXfs entry; writeNew starts its Styles with a count of 1 to match. The
// first two fills are reserved by Excel, so both are given.
constexpr const char* kFreshStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// The order matters. Writing the sheets finds out which styles are needed and whether a formula
// was lost; the workbook part depends on the second, the styles part on the first. The package is
// put together last, once it is known which members changed.
void Book::writeOoxml(std::string& out)
{
    std::vector<SheetEdits> edits = collectEdits();
    ZipReader zip(original_, path_);
    Styles styles;
    styles.count = xfDate_.size();
    styles.isDate = xfDate_;
    styles.isDuration = xfDuration_;
    std::map<std::string, std::string> changed;  // member -> new content
    std::set<std::string> dropped;
    bool formulaOverwritten = false;
    std::vector<std::pair<std::string, std::string>> added;  // new members
    // Sheets.
    std::set<std::string> members;
    for (const auto& m : zip.members()) members.insert(m.name);
    std::vector<std::pair<size_t, std::string>> newSheets;  // sheet index, member
    for (size_t s = 0; s < sheets_.size(); ++s) {
        if (sheets_[s].created) {
            // Counts up from the sheet's position until the name is free, since member names need
            // not match sheet positions. The name is then reserved, so that the next new sheet
            // cannot take it.
            int n = static_cast<int>(s) + 1;
            std::string member;
            do member = dirOf(workbookPart_) + "worksheets/sheet" + std::to_string(n++) + ".xml";
            while (members.count(member));
            members.insert(member);
            std::string text;
            freshSheet(edits[s], styles, text);
            added.emplace_back(member, std::move(text));
            newSheets.emplace_back(s, member);
        } else if (!edits[s].edits.empty()) {
            // Sheets without edits do not get here and are copied unchanged at the end.
            changed[sheets_[s].part] = rewriteSheet(zip, sheets_[s].part, edits[s], styles, date1904_, formulaOverwritten);
        }
    }
    // Names that grew, names of new tables.
    std::vector<std::pair<size_t, std::string>> grown;  // name index, new formula
    for (const TableInfo& t : tables_) {
        if (t.definedName >= 0) {
            const DefinedName& d = names_[static_cast<size_t>(t.definedName)];
            // Rows were added below the named area: a name over A1:C10 whose table now ends in row
            // 12 becomes A1:C12. A table that did not outgrow its name leaves the name alone.
            if (t.bottom > d.bottom)
                grown.emplace_back(static_cast<size_t>(t.definedName),
                                   areaText(sheets_[static_cast<size_t>(d.sheet)].name, d.top, d.left, t.bottom, d.right));
        }
    }
    const bool workbookChanges = !newSheets.empty() || !grown.empty() || formulaOverwritten;
    if (workbookChanges) {
        TiXmlDocument wb = parseXml(zip.read(workbookPart_), workbookPart_, path_);
        TiXmlElement* root = wb.RootElement();
        const std::string pre = prefixOf(root);
        // Relationships of the workbook part.
        const std::string relsName = relsOf(workbookPart_);
        TiXmlDocument rels = parseXml(zip.find(relsName) ? zip.read(relsName) : std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"),
                                      relsName, path_);
        TiXmlElement* relRoot = rels.RootElement();
        std::set<std::string> ids;
        for (TiXmlElement* e = relRoot->FirstChildElement(); e; e = e->NextSiblingElement())
            if (const char* id = e->Attribute("Id")) ids.insert(id);
        TiXmlDocument types = parseXml(zip.read("[Content_Types].xml"), "[Content_Types].xml", path_);
        if (!newSheets.empty()) {
            TiXmlElement* sheetsEl = child(root, "sheets");
            if (!sheetsEl) throw Error(kErrFail, "'" + path_ + "' : " + workbookPart_ + " sans liste de feuilles");
            // Sheet ids must be unique in the workbook, so new ones go on from the highest in use.
            int maxId = 0;
            for (TiXmlElement* e = sheetsEl->FirstChildElement(); e; e = e->NextSiblingElement()) {
                int v = 0;
                if (e->QueryIntAttribute("sheetId", &v) == TIXML_SUCCESS) maxId = std::max(maxId, v);
            }
            for (const auto& [s, member] : newSheets) {
                int k = 1;
                std::string id;
                // The first free rIdN; it is added to ids so that the next sheet gets another.
                do id = "rId" + std::to_string(k++);
                while (ids.count(id));
                ids.insert(id);
                TiXmlElement rel("Relationship");
                rel.SetAttribute("Id", id.c_str());
                rel.SetAttribute("Type", kSheetType);
                // Relative to the workbook's folder, as memberOf expects it:
                // "xl/worksheets/sheet4.xml" gives "worksheets/sheet4.xml".
                std::string target = member.substr(dirOf(workbookPart_).size());
                rel.SetAttribute("Target", target.c_str());
                relRoot->InsertEndChild(rel);
                TiXmlElement sheet((pre + "sheet").c_str());
                sheet.SetAttribute("name", sheets_[s].name.c_str());
                sheet.SetAttribute("sheetId", ++maxId);
                sheet.SetAttribute("r:id", id.c_str());
                sheetsEl->InsertEndChild(sheet);
                TiXmlElement over("Override");
                // Part names in the content types begin with a slash, member names do not.
                over.SetAttribute("PartName", ("/" + member).c_str());
                over.SetAttribute("ContentType", kSheetContent);
                types.RootElement()->InsertEndChild(over);
            }
            // The new sheet elements use the r: prefix, which would be undeclared otherwise.
            if (!root->Attribute("xmlns:r")) root->SetAttribute("xmlns:r", kRelNs);
        }
        if (!grown.empty() || !newSheets.empty()) {
            TiXmlElement* namesEl = child(root, "definedNames");
            if (!namesEl)
                namesEl = insertChild(root, "definedNames", {"calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
                                                             "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr",
                                                             "webPublishObjects", "extLst"});
            for (const auto& [index, formula] : grown) {
                const DefinedName& d = names_[index];
                for (TiXmlElement* e = namesEl->FirstChildElement(); e; e = e->NextSiblingElement()) {
                    const char* nm = e->Attribute("name");
                    const char* local = e->Attribute("localSheetId");
                    const int l = local ? std::atoi(local) : -1;
                    // The same name may exist once for the workbook and again for single sheets,
                    // so the old formula and the kind of scope must agree too. The localSheetId
                    // values themselves are not compared: loading has renumbered d.localSheet to
                    // an index into sheets_.
                    if (nm && d.name == nm && e->GetText() && d.formula == e->GetText() && (l >= 0) == (d.localSheet >= 0)) {
                        // Clear removes the children, so the old formula goes while the name's
                        // attributes stay.
                        e->Clear();
                        e->InsertEndChild(TiXmlText(formula.c_str()));
                        break;
                    }
                }
            }
            // A table on a new sheet gets a name equal to the sheet's, over its area. max keeps
            // the area at one row at least, the heading row of a table without data.
            for (const auto& [s, member] : newSheets) {
                (void)member;
                for (const TableInfo& t : tables_) {
                    if (t.sheet != static_cast<int>(s)) continue;
                    TiXmlElement name((pre + "definedName").c_str());
                    name.SetAttribute("name", sheets_[s].name.c_str());
                    name.InsertEndChild(TiXmlText(areaText(sheets_[s].name, t.top, t.left, std::max(t.bottom, t.top), t.right).c_str()));
                    namesEl->InsertEndChild(name);
                }
            }
        }
        if (formulaOverwritten) {
            TiXmlElement* calc = child(root, "calcPr");
            if (!calc) calc = insertChild(root, "calcPr", {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                                            "smartTagTypes", "webPublishing", "fileRecoveryPr",
                                                            "webPublishObjects", "extLst"});
            // Other formulas may have used the replaced cell, and their saved results would be out
            // of date.
            calc->SetAttribute("fullCalcOnLoad", 1);
            // The calculation chain lists formula cells: it goes with them.
            for (TiXmlElement* e = relRoot->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const char* type = e->Attribute("Type");
                if (type && endsWith(type, "/calcChain")) {
                    dropped.insert(memberOf(workbookPart_, e->Attribute("Target") ? e->Attribute("Target") : ""));
                    // RemoveChild deletes the element, so the loop must stop here: its next step
                    // would read from e.
                    relRoot->RemoveChild(e);
                    break;
                }
            }
            for (TiXmlElement* e = types.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
                const char* pn = e->Attribute("PartName");
                // The leading slash is cut off to compare with member names. Member, relationship
                // and content type have to go together, or the package would refer to a part it
                // does not hold.
                if (pn && !std::string(pn).empty() && dropped.count(std::string(pn).substr(1))) {
                    types.RootElement()->RemoveChild(e);
                    break;
                }
            }
        }
        changed[workbookPart_] = printXml(wb);
        changed[relsName] = printXml(rels);
        changed["[Content_Types].xml"] = printXml(types);
    }
    // After the sheets, when all the styles they asked for are known.
    if (!styles.added.empty()) {
        if (stylesPart_.empty()) throw Error(kErrFail, "'" + path_ + "' : classeur sans styles, une date ne peut y être écrite");
        std::string text = zip.read(stylesPart_);
        addStyles(text, stylesPart_, path_, styles);
        changed[stylesPart_] = text;
    }
    ZipWriter w;
    // The members keep their old order; changed ones are put in with their new text, the rest are
    // passed on raw.
    for (const auto& m : zip.members()) {
        if (dropped.count(m.name)) continue;
        const auto it = changed.find(m.name);
        if (it != changed.end()) w.add(m.name, it->second);
        else w.addRaw(m, zip.raw(m.name));
    }
    // Parts that were changed but not in the package, such as a relationships part begun from the
    // empty one above.
    for (const auto& [name, text] : changed)
        if (!zip.find(name)) w.add(name, text);
    for (const auto& [name, text] : added) w.add(name, text);
    out = w.finish();
}

// Builds a whole package from the book's cells and copies nothing from an old one. Content types,
// workbook and relationships are text built side by side, so the numbers in them must agree.
void Book::writeNew(std::string& out)
{
    std::vector<SheetEdits> edits = collectEdits();
    // A BIFF book's own cells come first; the changes go over them.
    for (size_t s = 0; s < baseCells_.size() && s < edits.size(); ++s) {
        SheetEdits& se = edits[s];
        std::vector<Edit> merged;
        merged.reserve(baseCells_[s].cells.size() + se.edits.size());
        for (const Cell& c : baseCells_[s].cells) {
            Edit e;
            e.row = c.row, e.col = static_cast<std::uint16_t>(c.col);
            switch (c.kind) {
            case Cell::Number: e.kind = Edit::Number, e.number = c.number; break;
            case Cell::Date: e.kind = Edit::Date, e.number = c.number; break;
            case Cell::Duration: e.kind = Edit::Duration, e.number = c.number; break;
            case Cell::Bool: e.kind = Edit::Bool, e.number = c.number; break;
            case Cell::Text:
                e.kind = Edit::Text;
                // The text is stored with the sheet's edits, where writeCell looks it up, so this
                // edit must stay with se.
                se.setText(e, strings_[c.text]);
                break;
            // Kinds that have no counterpart among the edits are left out.
            default: continue;
            }
            merged.push_back(e);
        }
        size_t a = 0, b = 0;
        std::vector<Edit> all;
        all.reserve(merged.size() + se.edits.size());
        // Row first, then column: the order writeRow needs. Both lists must already be in this
        // order for the merge.
        auto less = [](const Edit& x, const Edit& y) { return x.row != y.row ? x.row < y.row : x.col < y.col; };
        while (a < merged.size() || b < se.edits.size()) {
            // With B2 and C2 in the book and an edit in C2, B2 is taken, the old C2 is passed over
            // and the edit is taken. A Null edit wins in the same way and is not written later, so
            // the cell is gone.
            if (b >= se.edits.size() || (a < merged.size() && less(merged[a], se.edits[b]))) all.push_back(merged[a++]);
            else if (a < merged.size() && !less(se.edits[b], merged[a])) ++a;  // the change wins
            else all.push_back(se.edits[b++]);
        }
        se.edits.assign(all.begin(), all.end());
        if (!se.edits.empty()) {
            // The list is sorted by row, so its ends give the rows. The columns need a scan, which
            // starts from the opposite limits.
            se.top = se.edits.front().row, se.bottom = se.edits.back().row;
            se.left = 16384, se.right = 1;
            for (const Edit& e : se.edits) se.left = std::min<int>(se.left, e.col), se.right = std::max<int>(se.right, e.col);
        }
    }
    if (sheets_.empty()) throw Error(kErrFail, "'" + path_ + "' : un classeur sans feuille ne s'écrit pas");
    Styles styles;
    // Matches the single entry of kFreshStyles, which shows neither a date nor a duration.
    styles.count = 1;
    styles.isDate = {false};
    styles.isDuration = {false};
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    std::string wb = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"";
    wb += kMainNs;
    wb += "\" xmlns:r=\"";
    wb += kRelNs;
    wb += "\"><sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    for (size_t s = 0; s < sheets_.size(); ++s) {
        const std::string n = std::to_string(s + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n + ".xml\" ContentType=\"" + kSheetContent + "\"/>";
        wb += "<sheet name=\"";
        escapeXml(wb, sheets_[s].name);
        // rId1 belongs to the styles, so sheet s has rId s + 2: the first sheet is sheet1.xml,
        // sheetId 1, rId2. The same number goes into the relationship below.
        wb += "\" sheetId=\"" + n + "\" r:id=\"rId" + std::to_string(s + 2) + "\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(s + 2) + "\" Type=\"" + kSheetType +
                "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        freshStyles(edits[s], styles);
    }
    wb += "</sheets>";
    std::string names;
    for (const TableInfo& t : tables_) {
        std::string formula;
        if (t.definedName >= 0) {
            const DefinedName& d = names_[static_cast<size_t>(t.definedName)];
            // The name covers the rows added to its table, and never fewer than before.
            formula = areaText(sheets_[static_cast<size_t>(d.sheet)].name, d.top, d.left, std::max(d.bottom, t.bottom), d.right);
            names += "<definedName name=\"";
            escapeXml(names, d.name);
            names += "\"";
            if (d.localSheet >= 0) names += " localSheetId=\"" + std::to_string(d.localSheet) + "\"";
            names += ">";
        } else if (t.created) {
            // A table made here takes the name of its sheet, as it does in writeOoxml.
            formula = areaText(sheets_[static_cast<size_t>(t.sheet)].name, t.top, t.left, std::max(t.bottom, t.top), t.right);
            names += "<definedName name=\"";
            escapeXml(names, sheets_[static_cast<size_t>(t.sheet)].name);
            names += "\">";
        } else {
            continue;
        }
        // A sheet name inside the formula may hold an ampersand or a quote, so the formula is
        // escaped like other text.
        escapeXml(names, formula);
        names += "</definedName>";
    }
    // An empty list is left out, since the schema asks for at least one name in it.
    if (!names.empty()) wb += "<definedNames>" + names + "</definedNames>";
    wb += "</workbook>";
    rels += "</Relationships>";
    types += "</Types>";
    std::string stylesText = kFreshStyles;
    // Has to come after freshStyles has been through all the sheets, or cells would point to
    // styles that are not in the part.
    if (!styles.added.empty()) addStyles(stylesText, "xl/styles.xml", path_, styles);
    ZipWriter w;
    w.add("[Content_Types].xml", types);
    w.add("_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"xl/workbook.xml\"/></Relationships>");
    w.add("xl/workbook.xml", wb);
    w.add("xl/_rels/workbook.xml.rels", rels);
    w.add("xl/styles.xml", stylesText);
    // Sheets go straight into the package, piece by piece.
    std::string piece;
    for (size_t s = 0; s < sheets_.size(); ++s) {
        w.begin("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
        // freshSheet writes into the member opened by begin and hands piece back empty, so one
        // buffer serves all the sheets.
        freshSheet(edits[s], styles, piece, &w);
        w.end();
    }
    out = w.finish();
}

}  // namespace db::xl
