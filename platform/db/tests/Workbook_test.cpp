// Workbooks as databases: fixtures written by openpyxl and xlwt, read
// through the recordset API and compared with what openpyxl and xlrd read;
// every workbook written read back by openpyxl.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/Fixture.h"
#include "platform/db/tests/Workbooks.h"
#include "platform/sys/encoding.h"
#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace {

using xltest::hostDir;
using xltest::makeFixtures;

// One cell of the reference. The kind is a short code (s text, f number, b boolean, d date, e
// error), or "=" followed by the formula's own text for a formula cell.
struct Line {
    std::string sheet;
    int row = 0, col = 0;
    std::string kind, value, format;
    bool bold = false;
    std::string sheetUtf8;  // as the reference gives it: two names may read alike in CP1252
};

// What openpyxl (or xlrd) reads of a file: cells, then names and widths.
struct Dump {
    std::vector<Line> cells;
    std::map<std::string, std::string> names;   // name -> formula
    std::map<std::string, std::string> widths;  // sheet|column -> width
    // Looks the cell up by its CP1252 sheet name and its row and column counted from 1. The
    // pointer goes into cells, so it is valid only while the Dump lives; a cell the reference did
    // not list gives null.
    const Line* at(const std::string& sheet, int row, int col) const
    {
        for (const Line& l : cells)
            if (l.sheet == sheet && l.row == row && l.col == col) return &l;
        return nullptr;
    }
};

// A value as workbooks.py writes it on its line: backslash, CR and LF escaped.
std::string unescaped(const std::string& t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // Pairs are taken from left to right, so an escaped backslash followed by n stays a
        // backslash and an n and does not turn into a line feed. A lone backslash at the end is
        // kept.
        if (t[i] != '\\' || i + 1 == t.size()) {
            out += t[i];
            continue;
        }
        const char c = t[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Sorts the script's lines by their first field and their number of fields; a line too short for
// its sort is dropped. Sheet names and values of cells are converted to CP1252, as the recordsets
// give them, while defined names and widths stay in UTF-8.
Dump dump(const std::string& file)
{
    Dump d;
    for (const auto& f : xltest::dumpLines(file)) {
        if (f[0] == "name" && f.size() >= 3) d.names[f[1]] = f[2];
        else if (f[0] == "width" && f.size() >= 4) d.widths[f[1] + "|" + f[2]] = f[3];
        else if (f.size() >= 7)
            d.cells.push_back({sys::fromUtf8(f[0]), std::stoi(f[1]), std::stoi(f[2]), f[3], sys::fromUtf8(unescaped(f[4])), f[5],
                               f[6] == "1", f[0]});
    }
    return d;
}

// Opens a file of C:\XL by its bare name, making the fixtures first so that each test can run
// alone. extra goes at the end of the connection string and carries settings such as HDR=NO. The
// short timeout keeps a test from hanging on a file held elsewhere.
db::Connection connect(const std::string& file, const std::string& extra = "")
{
    makeFixtures();
    db::Connection c;
    c.setConnectionTimeout(2);
    c.open("Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\XL\\" + file + ";" + extra);
    return c;
}

// Static and read-only by default, which is enough to compare values; the tests that add rows pass
// a keyset cursor and an optimistic lock.
db::Recordset table(db::Connection& c, const std::string& sql, db::CursorType cursor = db::adOpenStatic,
                    db::LockType lock = db::adLockReadOnly)
{
    db::Recordset rs;
    rs.open(sql, c, cursor, lock, db::adCmdText);
    return rs;
}

double number(const std::string& t)
{
    // from_chars reads a decimal point whatever the locale, where strtod would expect a comma
    // under the French one. A text that is no number leaves 0.
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

// A date text "YYYY-MM-DD HH:MM:SS" as a day number.
double dayOf(const std::string& t)
{
    // The positions are fixed, so the text needs its time part too: "2024-05-17 10:30:00" is cut
    // at 0, 5, 8, 11, 14 and 17. A date alone would throw in substr.
    return db::toDayNumber(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2)),
                           std::stoi(t.substr(11, 2)), std::stoi(t.substr(14, 2)), std::stoi(t.substr(17, 2)));
}

// A value read through a recordset against the reference's line.
void expectSame(const db::Value& v, const Line& l)
{
    SCOPED_TRACE(l.sheet + " " + std::to_string(l.row) + "," + std::to_string(l.col) + " " + l.kind + " " + l.value);
    // A formula is judged by its cached result: "202.5" holds only characters of a number and is
    // compared as one, "P1 haut" as text. Without a result the kind becomes "n", which no branch
    // below compares.
    const std::string kind = l.kind[0] == '=' ? (l.value.empty() ? "n" : l.value.find_first_not_of("-0123456789.e") == std::string::npos ? "f" : "s") : l.kind;
    if (kind == "e" || (kind == "s" && l.value == "#N/A")) {
        EXPECT_TRUE(v.isNull());  // an error cell (openpyxl gives its text)
        return;
    }
    if (kind == "s") {
        // An ASSERT leaves only this helper, not the test that called it; it guards the read on
        // the next line.
        ASSERT_EQ(v.kind(), db::Value::Kind::Text);
        EXPECT_EQ(v.text(), l.value);
    } else if (kind == "f") {
        double d = 0;
        ASSERT_TRUE(db::toDouble(v, d));
        EXPECT_DOUBLE_EQ(d, number(l.value));
    } else if (kind == "b") {
        EXPECT_EQ(v.kind(), db::Value::Kind::Integer);
        // The reference writes true as 1, the database as -1.
        EXPECT_EQ(v.integer(), l.value == "1" ? -1 : 0);
    } else if (kind == "d") {
        double d = 0;
        ASSERT_TRUE(db::toDouble(v, d));
        // Half a second of tolerance, since most times of day have no exact binary fraction and
        // the reference's text stops at whole seconds.
        EXPECT_NEAR(d, dayOf(l.value), 0.5 / 86400);
    }
}

}  // namespace

TEST(Workbook, ReadsWhatOpenpyxlReads)
{
    db::Connection c = connect("types.xlsx");
    const Dump ref = dump("types.xlsx");
    db::Recordset rs = table(c, "SELECT * FROM [Mesures$]");
    // Names from the header row, types from the data rows.
    const struct {
        // The expected size is in bytes for numbers, dates and booleans and in characters for
        // texts. F8 is a name made from the column's position, the eighth.
        const char* name;
        db::DataType type;
        long size;
    } kFields[] = {
        {"NOM", db::adVarWChar, 255},      {"VAL", db::adDouble, 8},        {"QUAND", db::adDate, 8},
        {"OK", db::adBoolean, 2},          {"MIX", db::adVarWChar, 255},    {"DOUBLE", db::adDouble, 8},
        {"LONG", db::adLongVarWChar, 536870910}, {"F8", db::adVarWChar, 255}, {"fusion", db::adVarWChar, 255},
    };
    // Stops here if the count is wrong, because the loop below asks for fields by index.
    ASSERT_EQ(rs.fieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rs.field(i).name(), kFields[i].name);
        EXPECT_EQ(rs.field(i).type(), kFields[i].type);
        EXPECT_EQ(rs.field(i).definedSize(), kFields[i].size);
    }
    EXPECT_EQ(rs.recordCount(), 4);
    int checked = 0;
    for (const Line& l : ref.cells) {
        // Row 1 gave the field names and is no record. Sheet row 2 is therefore record 1, and
        // sheet column 1 is field 0.
        if (l.sheet != "Mesures" || l.row < 2) continue;
        rs.setAbsolutePosition(l.row - 1);
        expectSame(rs.field(l.col - 1).value(), l);
        ++checked;
    }
    // A floor on the cells compared, so that an empty or shortened dump cannot let the loop pass
    // without checking anything.
    EXPECT_GE(checked, 23);
    // An empty cell reads Null.
    rs.setAbsolutePosition(4);
    EXPECT_TRUE(rs.field("QUAND").value().isNull());
    // A defined name is a table; "Feuil 2" without "$" is that sheet.
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM PTS"), "Borne 1|1500.5|44259|-1/Borne 2|-2|36525.5625|0");
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM [Feuil 2]"), "entete|2");
    // With the default header setting the first row names the fields, even where it holds a
    // number: the cell 1 becomes the name "1".
    db::Recordset f2 = table(c, "SELECT * FROM [Feuil 2$]");
    EXPECT_EQ(f2.field(0).name(), "sans");
    EXPECT_EQ(f2.field(1).name(), "1");
}

TEST(Workbook, HeaderlessColumnsAndDateSystems)
{
    // With HDR=NO the same first row is a record, and the fields are named F1, F2 after their
    // position.
    db::Connection c = connect("types.xlsx", "Extended Properties=\"Excel 12.0 Xml;HDR=NO;IMEX=1\";");
    EXPECT_EQ(dbtest::query(c, "SELECT F1, F2 FROM [Feuil 2$]"), "sans|1/entete|2");
    c.close();
    // This workbook counts its days from 1904. The recordset must still give day numbers counted
    // from 30/12/1899, as dayOf() does; a serial passed through unchanged would be 1462 days too
    // small.
    db::Connection d = connect("dates1904.xlsx");
    const Dump ref = dump("dates1904.xlsx");
    db::Recordset rs = table(d, "SELECT QUAND FROM [D$]");
    EXPECT_EQ(rs.field(0).type(), db::adDate);
    for (const Line& l : ref.cells) {
        if (l.row < 2) continue;
        rs.setAbsolutePosition(l.row - 1);
        expectSame(rs.field(0).value(), l);
    }
}

TEST(Workbook, ReadsWhatXlrdReads)
{
    db::Connection c = connect("points.xls", "Extended Properties=\"Excel 8.0;HDR=YES\";");
    const Dump ref = dump("points.xls");
    db::Recordset rs = table(c, "SELECT * FROM [Points$]");
    ASSERT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.field(0).name(), "NOM");
    EXPECT_EQ(rs.field(1).type(), db::adDouble);
    EXPECT_EQ(rs.field(2).type(), db::adDate);
    for (const Line& l : ref.cells) {
        if (l.sheet != "Points" || l.row < 2) continue;
        rs.setAbsolutePosition(l.row - 1);
        expectSame(rs.field(l.col - 1).value(), l);
    }
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM [Autre$]"), "1.5");
    // Shared strings spread over many records, as xlwt writes them.
    db::Connection t = connect("textes.xls");
    db::Recordset texts = table(t, "SELECT T FROM [Textes$]");
    int seen = 0;
    for (const Line& l : dump("textes.xls").cells) {
        // Row 1 holds the name T, so the first text is on row 2 and is record 1.
        if (l.row < 2) continue;
        texts.setAbsolutePosition(l.row - 1);
        expectSame(texts.field(0).value(), l);
        ++seen;
    }
    // The exact count matters here: a string lost between two records would shift or drop the
    // texts after it.
    EXPECT_EQ(seen, 3003);
}

namespace {

// A fixture copied under a new name, so that each test writes its own.
std::string copyOf(const std::string& file, const std::string& to)
{
    makeFixtures();
    // A copy left by an earlier run may hold that run's changes, so it goes first. The bare name
    // is returned, ready for connect() and dump().
    sys::deleteFile("C:\\XL\\" + to);
    EXPECT_TRUE(sys::copyFile("C:\\XL\\" + file, "C:\\XL\\" + to, false));
    return to;
}

// Every sheet the reference (xlrd, openpyxl) reads is a table, and every
// cell it reads is that table's value (HDR=NO: the first row and column
// holding a value are the table's first); a table the reference lists no
// cell of is empty. lone: the table of a worksheet that is a file alone,
// which xlrd calls "Sheet 1".
void expectAllAsReference(const std::string& file, const std::string& lone = "")
{
    SCOPED_TRACE(file);
    // HDR=NO makes the first row a record like the others, so that its cells can be compared too.
    db::Connection c = connect(file, "Extended Properties=\"Excel 8.0;HDR=NO\";");
    // Each sheet of the reference is struck off this set when its table is found; what is left at
    // the end must be empty.
    std::set<std::string> tables;
    for (db::Recordset s = c.openSchema(db::adSchemaTables); !s.eof(); s.moveNext())
        tables.insert(s.field("TABLE_NAME").value().text());
    const Dump ref = dump(file);
    // The order is kept because it decides which of two names that read alike gets the number.
    // UTF-8 keeps such sheets apart where CP1252 would merge them.
    std::vector<std::string> sheets;  // UTF-8, in the reference's order
    for (const Line& l : ref.cells)
        if (std::find(sheets.begin(), sheets.end(), l.sheetUtf8) == sheets.end()) sheets.push_back(l.sheetUtf8);
    // Names the suite's code page writes alike ("???"): the later table is numbered.
    std::map<std::string, int> seen;
    int checked = 0;
    for (const std::string& sheet : sheets) {
        std::string name = lone.empty() ? sys::fromUtf8(sheet) : lone, upper;
        for (char ch : name) upper += static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(ch)));
        if (const int n = ++seen[upper]; n > 1) name += " (" + std::to_string(n) + ")";
        SCOPED_TRACE(name);
        // erase() returns 1 only if the table was listed and not yet taken by another sheet.
        ASSERT_EQ(tables.erase(name + "$"), 1u);
        // Finds the corner where the table starts. Cells holding errors do not count, since they
        // read Null and do not stretch the table.
        int top = 1 << 30, left = 1 << 30;
        for (const Line& l : ref.cells)
            if (l.sheetUtf8 == sheet && l.kind != "e") top = std::min(top, l.row), left = std::min(left, l.col);
        db::Recordset rs = table(c, "SELECT * FROM [" + name + "$]");
        for (const Line& l : ref.cells) {
            if (l.sheetUtf8 != sheet) continue;
            // With top 3 and left 2, the cell at row 5, column 4 is record 3, field 2.
            rs.setAbsolutePosition(l.row - top + 1);
            expectSame(rs.field(l.col - left).value(), l);
            ++checked;
        }
    }
    for (const std::string& t : tables) {
        // Only names ending in "$" are sheets; the others are defined names, which may well hold
        // values.
        if (t.back() != '$') continue;
        db::Recordset rs = table(c, "SELECT * FROM [" + t + "]");
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < rs.fieldCount(); ++i) EXPECT_TRUE(rs.field(i).value().isNull()) << t;
    }
    EXPECT_GT(checked, 0);
}

double firstNumber(db::Connection& c, const std::string& sql)
{
    db::Recordset rs = table(c, sql);
    // The -1 is returned when there is no row or no number; the failed expectation then shows the
    // query.
    double d = -1;
    EXPECT_FALSE(rs.eof()) << sql;
    if (!rs.eof()) {
        EXPECT_TRUE(db::toDouble(rs.field(0).value(), d)) << sql;
    }
    return d;
}

}  // namespace

TEST(Workbook, XlsOfOtherWritersReadAsXlrdReadsThem)
{
    // BIFF8 of xlwt with the results Excel caches for its formulas, Excel
    // 5.0/95 in Windows-1250, an Excel 4.0 worksheet.
    expectAllAsReference("formules.xls");
    expectAllAsReference("excel95.xls");
    // An Excel 4.0 worksheet carries no sheet name, so its table is named after the file.
    expectAllAsReference("EXCEL4.XLS", "EXCEL4");
    db::Connection c = connect("formules.xls");
    db::Recordset rs = table(c, "SELECT DOUBLE, NOM, HAUT, RATIO, VIDE FROM [Hauteurs$]");
    EXPECT_EQ(rs.field(0).type(), db::adDouble);
    EXPECT_EQ(rs.field(1).type(), db::adVarWChar);
    EXPECT_EQ(rs.field(2).type(), db::adBoolean);
    // The division's error cell reads Null in RATIO, while the other formulas give their cached
    // results.
    EXPECT_EQ(dbtest::query(c, "SELECT DOUBLE, NOM, HAUT, RATIO FROM [Hauteurs$] WHERE POINT = 'P1'"), "202.5|P1 haut|-1|NULL");
    // Texts keep their bytes; an empty shared string and an empty formula result are empty texts.
    EXPECT_EQ(dbtest::query(c, "SELECT NOTE FROM [Hauteurs$] WHERE POINT IN ('P1', 'P2')"), "ligne 1\nligne 2/fin\r\nde ligne");
    // An empty text must be found by = '', which a Null would not be.
    EXPECT_EQ(dbtest::query(c, "SELECT POINT FROM [Hauteurs$] WHERE NOM = ''"), "P4");
    EXPECT_EQ(dbtest::query(c, "SELECT COUNT(*) FROM [Hauteurs$] WHERE VIDE = ''"), "3");
    // A duration keeps its whole days, in .xls as in .xlsx.
    const double tenDays = 10 + 15 / 24.0 + 10 / 1440.0;
    EXPECT_DOUBLE_EQ(firstNumber(c, "SELECT TRAVAIL FROM [Durées$]"), tenDays);
    db::Connection x = connect("lignes.xlsx");
    EXPECT_DOUBLE_EQ(firstNumber(x, "SELECT DUREE FROM [Textes$]"), tenDays);
    db::Connection old = connect("EXCEL4.XLS");
    // 26 days and 6 hours.
    EXPECT_DOUBLE_EQ(firstNumber(old, "SELECT DUREE FROM [EXCEL4$]"), 26.25);
    // Numbers beyond Excel's dates (31/12/9999) stay numbers, in the header row too.
    db::Connection far = connect("HORS.XLS");
    // 2958465 is 31/12/9999, the last date Excel knows, and 2958466 the number after it; both must
    // come back as plain numbers whatever the format of their cells.
    EXPECT_EQ(dbtest::query(far, "SELECT * FROM [HORS$]"), "-5|1e+20/2958465|2958466");
    db::Recordset rs2 = table(far, "SELECT * FROM [HORS$]");
    EXPECT_EQ(rs2.field(0).name(), "1e+300");
    EXPECT_EQ(rs2.field(1).name(), "-2.5");
}

TEST(Workbook, XlsSavedByLibreOfficeReadAsXlrdReadsIt)
{
    if (::access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice (libreoffice-calc) is not installed";
    makeFixtures();
    // Its formulas computed on load, a chart inside a sheet, a chart sheet.
    int rc = 0;
    // The test's root holds all that the conversion needs, so neither the user's own profile nor a
    // running LibreOffice gets in its way.
    const std::string root = tavik::test::rootPath();
    // Its profile and whatever else it keeps for the user go under the test's root.
    const std::string out = tavik::test::runProgram(
        {"/usr/bin/env", "HOME=" + root + "/home", "/usr/bin/soffice", "--headless",
         "-env:UserInstallation=file://" + root + "/libreoffice", "--convert-to", "xls", "--outdir", hostDir() + "/LO",
         hostDir() + "/calc.xlsx"},
        &rc, 180000);
    ASSERT_EQ(rc, 0) << out;
    // hostDir() is the host's side of C:\XL, so the file converted into its LO directory is opened
    // here as LO\calc.xls.
    expectAllAsReference("LO\\calc.xls");
    db::Connection c = connect("LO\\calc.xls");
    EXPECT_EQ(dbtest::query(c, "SELECT DOUBLE, NOM, HAUT, NOTE FROM [Hauteurs é$] WHERE POINT = 'P1'"),
              "202.5|P1 haut|-1|ligne 1\nligne 2");
    EXPECT_DOUBLE_EQ(firstNumber(c, "SELECT DUREE FROM [Hauteurs é$]"), 10 + 15 / 24.0 + 10 / 1440.0);
}

TEST(Workbook, XlsxTextsKeepTheirBytes)
{
    // Line feeds, Excel's _x000D_ and _x005F_ escapes, a CR LF line end in the XML.
    expectAllAsReference("lignes.xlsx");
    db::Connection c = connect("lignes.xlsx");
    // The escape _x005F_ stands for an underscore, which is how a cell can hold the characters
    // "_x000D_" themselves; decoding twice would turn them into a CR. The bare CR LF in the XML
    // reads as a line feed, as XML's rules on line ends ask.
    EXPECT_EQ(dbtest::query(c, "SELECT T FROM [Textes$]"), "ligne 1\nligne 2/CR\r\nLF/mot_x000D_brut/seul\r/fin de\nligne/Éaé");
    c.close();
    // Written back, a text keeps them, round after round.
    const std::string file = copyOf("lignes.xlsx", "LIGNES2.XLSX");
    // Holds a line end, characters that look like an escape, and a control character XML cannot
    // carry as such. The literal is split after \x01 because the d that follows is also a
    // hexadecimal digit and would join the escape.
    const std::string text = "a\r\nb_x000D_c\x01" "d\n";
    // The first round writes the difficult text. The second changes another row, so that the first
    // text is now read from a file written here and written out again: an escape added or lost on
    // each pass would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            // The block ends the connection, and with it the changes reach the file; r and the
            // dump below then read what was saved.
            db::Connection w = connect(file);
            if (round == 0) w.execute("UPDATE [Textes$] SET T = ? WHERE T LIKE 'fin*'", nullptr, db::adCmdText, {db::Value(text)});
            else w.execute("UPDATE [Textes$] SET T = 'remplacé' WHERE T = ?", nullptr, db::adCmdText, {db::Value("seul\r")});
        }
        db::Connection r = connect(file);
        EXPECT_EQ(dbtest::query(r, "SELECT T FROM [Textes$] WHERE T LIKE 'a*'"), text);
        EXPECT_EQ(dbtest::query(r, "SELECT T FROM [Textes$] WHERE T LIKE 'CR*'"), "CR\r\nLF");
        const Dump d = dump(file);
        // The row starting with "fin" is the fifth record, so it lies on sheet row 6 below the
        // header.
        ASSERT_TRUE(d.at("Textes", 6, 1));
        EXPECT_EQ(d.at("Textes", 6, 1)->value, text);  // openpyxl reads what Excel would
    }
}

TEST(Workbook, XlsWrittenBackKeepsItsDurationsAndResults)
{
    const std::string file = copyOf("formules.xls", "FORMULES2.XLS");
    {
        db::Connection c = connect(file);
        c.execute("UPDATE [Hauteurs$] SET H = 100 WHERE POINT = 'P3'");
    }
    const Dump after = dump(file);
    const Dump before = dump("formules.xls");
    int checked = 0;
    for (const Line& l : before.cells) {
        // P3 is the third record, hence row 4, and H is column 2: the one cell meant to change.
        // Every other cell without an error must survive the rewriting.
        if (l.kind == "e" || (l.sheet == "Hauteurs" && l.row == 4 && l.col == 2)) continue;
        SCOPED_TRACE(l.sheet + " " + std::to_string(l.row) + "," + std::to_string(l.col));
        const Line* a = after.at(l.sheet, l.row, l.col);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind, l.kind);  // a duration stays one, a boolean too
        // Numbers are compared as numbers, since two readers may spell the same double
        // differently.
        if (l.kind == "f") EXPECT_DOUBLE_EQ(number(a->value), number(l.value));
        else EXPECT_EQ(a->value, l.value);
        ++checked;
    }
    EXPECT_GT(checked, 40);
    ASSERT_TRUE(after.at("Durées", 2, 1));
    // The brackets let the hours run past 24, so 10 days 15:10 shows as 255:10:00. A plain time
    // format would hide the whole days.
    EXPECT_EQ(after.at("Durées", 2, 1)->format, "[h]:mm:ss");
}

TEST(Workbook, WritesKeepTheTemplate)
{
    const std::string file = copyOf("types.xlsx", "ecrit.xlsx");
    // Taken before the first write; the long comparison further down needs the untouched state.
    const Dump before = dump(file);
    {
        db::Connection c = connect(file);
        long n = 0;
        c.execute("UPDATE [Mesures$] SET VAL = 2.25, NOM = 'Borne un' WHERE NOM = 'Borne 1'", &n);
        EXPECT_EQ(n, 1);
        // A date between # signs is read month first, so 5/17 is 17 May. VAL = -2 finds "Borne 2"
        // on row 3.
        c.execute("UPDATE [Mesures$] SET QUAND = #5/17/2024 10:30:00#, OK = False WHERE VAL = -2", &n);
        EXPECT_EQ(n, 1);
        c.execute("UPDATE [Mesures$] SET DOUBLE = 5 WHERE VAL = -2");  // a formula overwritten
        // The four records fill rows 2 to 5, so this one goes to row 6 and the addNew() below to
        // row 7.
        c.execute("INSERT INTO [Mesures$] (NOM, VAL, MIX) VALUES ('Nouvelle', 42, 'texte')");
        db::Recordset rs = table(c, "SELECT * FROM [Mesures$]", db::adOpenKeyset, db::adLockOptimistic);
        rs.addNew();
        rs.field("NOM").setValue(db::Value("Ajoutée"));
        rs.field("MIX").setValue(db::Value(7));  // a number stays a number in a text column
        // Text given to a date field is read day first, unlike the # literal above: this is 2
        // January, as the dump must confirm.
        rs.field("QUAND").setValue(db::Value("02/01/2025"));
        rs.field("OK").setValue(db::Value(-1));
        rs.update();
        // The name cannot grow over the sheet's next row, which holds values.
        try {
            // PTS covers A1:D3, so a new record would need row 4, where "Élise & <co>" already
            // stands.
            c.execute("INSERT INTO PTS (NOM, VAL) VALUES ('dans le nom', 1)");
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_NE(e.description().find("PTS ne peut pas s'étendre au-delà de la ligne 3"), std::string::npos)
                << e.description();
        }
        c.execute("CREATE TABLE Nouvelle (CODE TEXT(10), MESURE DOUBLE, LE DATETIME)");
        c.execute("INSERT INTO Nouvelle VALUES ('A', 1.5, #1/2/2003#)");
        EXPECT_EQ(dbtest::query(c, "SELECT CODE, MESURE FROM [Nouvelle$]"), "A|1.5");
    }
    const Dump after = dump(file);
    // Gives kind and value as one text, and "none" for a cell that is missing, so that a lost cell
    // fails its line instead of being read through a null pointer.
    auto value = [&](int row, int col) {
        const Line* l = after.at("Mesures", row, col);
        return l ? l->kind + ":" + l->value : std::string("none");
    };
    EXPECT_EQ(value(2, 1), "s:Borne un");
    EXPECT_EQ(value(2, 2), "f:2.25");
    EXPECT_EQ(value(3, 3), "d:2024-05-17 10:30:00");
    EXPECT_EQ(value(3, 4), "b:0");
    // The kind is now f and no longer "=": the number took the place of the formula.
    EXPECT_EQ(value(3, 6), "f:5");
    EXPECT_EQ(value(6, 1), "s:Nouvelle");
    EXPECT_EQ(value(6, 2), "f:42");
    EXPECT_EQ(value(7, 1), "s:Ajoutée");
    EXPECT_EQ(value(7, 5), "f:7");
    EXPECT_EQ(value(7, 3), "d:2025-01-02 00:00:00");
    EXPECT_EQ(value(7, 4), "b:1");
    // The refused insert left the name with its old range.
    EXPECT_EQ(after.names.at("PTS"), "Mesures!$A$1:$D$3");
    // Untouched cells keep styles, widths and formulas; a cell written keeps its style.
    for (const Line& l : before.cells) {
        const Line* a = after.at(l.sheet, l.row, l.col);
        ASSERT_TRUE(a) << l.sheet << l.row << "," << l.col;
        // The cells the two first updates and the overwritten formula touched: NOM and VAL on row
        // 2, QUAND, OK and DOUBLE on row 3. The rows added are not in the old dump and so do not
        // come up.
        const bool written = l.sheet == "Mesures" && ((l.row == 2 && l.col <= 2) || (l.row == 3 && (l.col == 3 || l.col == 4 || l.col == 6)));
        if (!written) {
            EXPECT_EQ(a->kind + a->value, l.kind + l.value) << l.row << "," << l.col;
        }
        // The date written on row 3 may take another number format; its bold is still compared
        // below.
        if (!(l.row == 3 && l.col == 3)) {
            EXPECT_EQ(a->format, l.format) << l.row << "," << l.col;
        }
        EXPECT_EQ(a->bold, l.bold) << l.row << "," << l.col;
    }
    // The first "=" is the dump's mark for a formula, the second starts the formula itself. It
    // stays although B2, which it uses, was changed.
    EXPECT_EQ(after.at("Mesures", 2, 6)->kind, "==B2*2");
    EXPECT_EQ(after.widths.at("Mesures|A"), "31.5");
    EXPECT_EQ(value(4, 1), "s:Élise & <co>");
    EXPECT_EQ(after.at("Mesures", 5, 1)->value, "en ligne");
    // The new table: a sheet, its header row and a name over it.
    ASSERT_TRUE(after.at("Nouvelle", 1, 1));
    EXPECT_EQ(after.at("Nouvelle", 1, 1)->value, "CODE");
    EXPECT_EQ(after.at("Nouvelle", 2, 2)->value, "1.5");
    EXPECT_EQ(after.at("Nouvelle", 2, 3)->kind, "d");
    // The name grew with the inserted row, from the header alone to rows 1 and 2, so the table
    // read by its name includes the record.
    EXPECT_EQ(after.names.at("Nouvelle"), "'Nouvelle'!$A$1:$C$2");
    // And it reads back.
    db::Connection c = connect(file);
    EXPECT_EQ(dbtest::query(c, "SELECT COUNT(*) FROM [Mesures$]"), "6");
    EXPECT_EQ(dbtest::query(c, "SELECT MESURE FROM Nouvelle"), "1.5");
}

TEST(Workbook, RefusesWhatWorkbooksCannotDo)
{
    const std::string file = copyOf("types.xlsx", "refus.xlsx");
    std::string before;
    // The whole file is kept as bytes, because a refused statement must not even cause the same
    // content to be saved again.
    sys::readFile("C:\\XL\\" + file, before);
    {
        db::Connection c = connect(file);
        for (const char* sql : {"DELETE FROM [Mesures$] WHERE NOM = 'Borne 1'", "DROP TABLE [Mesures$]",
                                "ALTER TABLE [Mesures$] ADD COLUMN X DOUBLE"}) {
            SCOPED_TRACE(sql);
            try {
                c.execute(sql);
                ADD_FAILURE() << "no error";
            } catch (const db::Error& e) {
                EXPECT_EQ(e.code(), db::kErrFeatureNotAvailable);
                EXPECT_NE(e.description().find("classeur"), std::string::npos) << e.description();
            }
        }
        db::Recordset rs = table(c, "SELECT * FROM [Mesures$]", db::adOpenKeyset, db::adLockOptimistic);
        // Deleting through a recordset must be refused with the same code as the DELETE statement.
        EXPECT_EQ(dbtest::errorOf([&] { rs.remove(); }), db::kErrFeatureNotAvailable);
        EXPECT_EQ(dbtest::query(c, "SELECT COUNT(*) FROM [Mesures$]"), "4");
    }
    std::string after;
    sys::readFile("C:\\XL\\" + file, after);
    EXPECT_EQ(after, before);  // nothing changed, nothing written
    // Files that are no workbooks, or that cannot be read here.
    sys::createDirectories("C:\\XL\\REFUS");
    std::string xlsb, zip, crypt, points;
    {
        // A ZIP that holds another document.
        int rc = 0;
        // The first archive has no workbook part at all. The second has one that its relationships
        // name as binary, which is enough to be recognised as .xlsb; its content need not be
        // complete.
        tavik::test::runProgram({"/usr/bin/python3", "-c",
                                 "import zipfile,sys\n"
                                 "z=zipfile.ZipFile(sys.argv[1],'w'); z.writestr('word/document.xml','<w/>'); z.close()\n"
                                 "z=zipfile.ZipFile(sys.argv[2],'w'); z.writestr('[Content_Types].xml','<Types/>');"
                                 " z.writestr('_rels/.rels','<Relationships><Relationship Id=\"r\" Type=\"http://x/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>');"
                                 " z.writestr('xl/workbook.bin','\\x83\\x01'); z.close()\n",
                                 hostDir() + "/REFUS/autre.xlsx", hostDir() + "/REFUS/binaire.xlsb"},
                                &rc);
        ASSERT_EQ(rc, 0);
        // An encrypted BIFF file: FILEPASS after the globals' BOF.
        sys::readFile("C:\\XL\\points.xls", points);
        // The length is given because the bytes include zeros, at which a plain literal would end.
        const std::string bof("\x09\x08\x10\x00\x00\x06\x05\x00", 8);
        // The stream starts on a sector boundary of the compound file, so the search steps by 512,
        // beginning after the header of that size.
        size_t at = 512;
        while (at < points.size() && points.compare(at, 8, bof) != 0) at += 512;
        ASSERT_LT(at, points.size());
        crypt = points;
        // The BOF takes 4 bytes of header and 16 of content, so the next record starts at 20. Only
        // its two bytes of type are replaced; length and content stay.
        crypt[at + 20] = '\x2F';
        crypt[at + 21] = '\x00';
        tavik::test::writeHostFile(hostDir() + "/REFUS/crypte.xls", crypt);
        // A directory chain that leaves the file; a sheet name longer than its record.
        auto at32 = [](const std::string& b, size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8 |
                                              static_cast<unsigned char>(b[i + 2]) << 16 |
                                              static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 3])) << 24);
        };
        auto put32 = [](std::string& b, size_t i, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) b[i + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
        };
        std::string lost = points;
        // Offset 48 of the header names the directory's first sector, and offset 76 the first
        // sector of the allocation table. Entry 127 of that table is marked as the end of a chain,
        // so the directory is one sector long but lies outside the file. With the table in sector
        // 0, the entry would be at 512 + 508 = 1020.
        put32(lost, 48, 127);
        put32(lost, (at32(points, 76) + 1) * 512 + 127 * 4, 0xFFFFFFFEu);
        tavik::test::writeHostFile(hostDir() + "/REFUS/perdu.xls", lost);
        std::string longName = points;
        const size_t sheet = longName.find(std::string("\x85\x00\x0e\x00", 4), 512);
        ASSERT_NE(sheet, std::string::npos);
        // After the 4 bytes of record header, byte 6 of the content is the length of the name. It
        // now claims 127 characters in a record of 14 bytes.
        longName[sheet + 4 + 6] = '\x7F';
        tavik::test::writeHostFile(hostDir() + "/REFUS/nom.xls", longName);
        // Excel 3.0, an Excel 4.0 workbook of several sheets, an Excel 4.0 file cut short.
        std::string four;
        sys::readFile("C:\\XL\\EXCEL4.XLS", four);
        std::string three = four, bundle = four;
        // Changes the high byte of the first record's type, which tells Excel 3.0 from 4.0. In the
        // bundle, bytes 6 and 7 are the kind of document.
        three[1] = '\x02';
        bundle[6] = '\x00', bundle[7] = '\x01';
        tavik::test::writeHostFile(hostDir() + "/REFUS/excel3.xls", three);
        tavik::test::writeHostFile(hostDir() + "/REFUS/classeur4.xls", bundle);
        // Cutting 30 bytes off the end leaves a record whose announced length runs past the file.
        tavik::test::writeHostFile(hostDir() + "/REFUS/coupe4.xls", four.substr(0, four.size() - 30));
    }
    // Each file must be refused for its own reason: the words tell the cases apart, where a common
    // error would let one check hide another.
    const struct {
        const char* file;
        const char* words;
    } kRefused[] = {
        {"REFUS\\autre.xlsx", "n'est pas un classeur"},
        {"REFUS\\binaire.xlsb", "(.xlsb)"},
        {"REFUS\\crypte.xls", "protégé par mot de passe"},
        {"REFUS\\perdu.xls", "fichier composé mal formé (chaîne de répertoire, secteur 127)"},
        {"REFUS\\nom.xls", "mal formé (nom de feuille, flux Workbook, octet "},
        {"REFUS\\excel3.xls", "seuls les classeurs Excel 4.0 à 2003"},
        {"REFUS\\classeur4.xls", "classeur Excel 4.0 à plusieurs feuilles"},
        {"REFUS\\coupe4.xls", "mal formé (enregistrement tronqué, octet "},
    };
    for (const auto& r : kRefused) {
        SCOPED_TRACE(r.file);
        try {
            // Opening alone must throw; no query is needed to find the fault.
            connect(r.file);
            ADD_FAILURE() << "opened";
        } catch (const db::Error& e) {
            EXPECT_NE(e.description().find(r.words), std::string::npos) << e.description();
            EXPECT_NE(e.description().find(r.file), std::string::npos) << e.description();
        }
    }
}

TEST(Workbook, BiffWrittenBecomesOoxmlWithABackup)
{
    const std::string file = copyOf("points.xls", "POINTS2.XLS");
    std::string original;
    sys::readFile("C:\\XL\\" + file, original);
    {
        db::Connection c = connect(file);
        c.execute("UPDATE [Points$] SET X = 1.25 WHERE NOM = 'B2'");
    }
    std::string bak;
    // The backup must exist beside the file and hold the BIFF bytes as they were before the first
    // save.
    ASSERT_TRUE(sys::readFile("C:\\XL\\" + file + ".bak", bak));
    EXPECT_EQ(bak, original);
    const Dump after = dump(file);
    ASSERT_TRUE(after.at("Points", 3, 2));
    EXPECT_EQ(after.at("Points", 3, 2)->value, "1.25");
    EXPECT_EQ(after.at("Points", 2, 1)->value, "Borne é");
    EXPECT_EQ(after.at("Points", 2, 3)->value, "2020-02-29 00:00:00");
    EXPECT_EQ(after.at("Autre", 2, 1)->value, "1.5");
    // A new .XLS is OOXML too.
    sys::deleteFile("C:\\XL\\NEUF.XLS");
    {
        db::Connection c = connect("NEUF.XLS");
        c.execute("CREATE TABLE T (A TEXT, B DOUBLE)");
        c.execute("INSERT INTO T VALUES ('x', 2)");
    }
    const Dump neuf = dump("NEUF.XLS");
    ASSERT_TRUE(neuf.at("T", 2, 2));
    EXPECT_EQ(neuf.at("T", 2, 2)->value, "2");
}

TEST(Workbook, RowsAddedThenRolledBackAreNoChange)
{
    const std::string file = copyOf("points.xls", "ANNULE.XLS");
    std::string before;
    sys::readFile("C:\\XL\\" + file, before);
    {
        db::Connection c = connect(file);
        // Both ways of adding a row, the statement and the recordset, run inside the transaction,
        // so the rollback has to undo both: 2 records become 4 and then 2 again.
        c.beginTrans();
        c.execute("INSERT INTO [Points$] (NOM, X) VALUES ('annulée', 1)");
        db::Recordset rs = table(c, "SELECT * FROM [Points$]", db::adOpenKeyset, db::adLockOptimistic);
        rs.addNew();
        rs.field("NOM").setValue(db::Value("aussi"));
        rs.field("X").setValue(db::Value(std::nan("")));
        rs.update();
        // The row reads as the engine keeps it: a NaN is Null there.
        EXPECT_EQ(rs.field("NOM").value().text(), "aussi");
        EXPECT_TRUE(rs.field("X").value().isNull());
        EXPECT_EQ(dbtest::query(c, "SELECT COUNT(*) FROM [Points$]"), "4");
        c.rollbackTrans();
        EXPECT_EQ(dbtest::query(c, "SELECT COUNT(*) FROM [Points$]"), "2");
    }
    // Nothing to write: the BIFF file stays as it was, without a backup.
    std::string after;
    sys::readFile("C:\\XL\\" + file, after);
    EXPECT_EQ(after, before);
    // A backup would mean that the file had been saved, even with equal content.
    EXPECT_FALSE(sys::fileExists("C:\\XL\\" + file + ".bak"));
}

TEST(Workbook, AFailedWriteLeavesTheFileWhole)
{
    const std::string file = copyOf("types.xlsx", "panne.xlsx");
    std::string before;
    sys::readFile("C:\\XL\\" + file, before);
    // Round n makes the nth system call of the save fail, so each step gets its turn. The loop
    // ends with the first round in which the failure did not fire: the save then has fewer than n
    // calls.
    for (int n = 1;; ++n) {
        db::Connection c = connect(file);
        // Writing n itself makes every round change the file and lets the check below tell this
        // round's value from the last one's.
        c.execute("UPDATE [Mesures$] SET VAL = " + std::to_string(n) + " WHERE NOM = 'Borne 1'");
        // Armed only now, so that the calls counted are those of close() and not those of opening
        // or updating.
        sys::fault::failCall(n, ENOSPC);
        bool ok = true;
        try {
            c.close();
        } catch (const db::Error& e) {
            ok = false;
            EXPECT_NE(e.description().find("reste tel qu'il était"), std::string::npos) << e.description();
        }
        // Also disarms the failure when it did not fire, before the file is read and the next
        // calls are made.
        const bool fired = sys::fault::clear();
        std::string now;
        sys::readFile("C:\\XL\\" + file, now);
        // A call may fail without failing the save, so ok decides here and not fired. After a real
        // failure, the second close() must save what the first could not.
        if (!ok) {
            EXPECT_EQ(now, before) << n;
            EXPECT_EQ(c.state(), db::adStateOpen);  // the changes stay, for another try
            c.close();
            sys::readFile("C:\\XL\\" + file, now);
        }
        EXPECT_NE(now, before) << n;
        db::Connection r = connect(file);
        EXPECT_EQ(dbtest::query(r, "SELECT VAL FROM [Mesures$] WHERE NOM = 'Borne 1'"), std::to_string(n)) << n;
        r.close();
        const auto names = tavik::test::listHostDir(hostDir());
        // Neither a failed save nor a good one may leave its temporary file behind.
        for (const auto& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " at call " << n;
        before = now;
        if (!fired) break;
    }
}

namespace {

// A writer of another process: holds the workbook open for a while.
int holdWorkbook(const std::vector<std::string>& args)
{
    db::Connection c;
    c.open("Data Source=C:\\XL\\" + args.at(0) + ";");
    // The change stays in this process until its connection ends; until then other readers see the
    // old value.
    c.execute("UPDATE [Mesures$] SET VAL = 99 WHERE NOM = 'Borne 1'");
    std::puts("ouvert");
    // Stdout is a pipe here and would keep the line in its buffer; without the flush the parent
    // would wait for it through the whole sleep.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args.at(1))));
    // Returning destroys the connection, which saves the 99 and lets the next writer in.
    return 0;
}
// Registers the function during static initialisation, under the name that startChild() is given
// below.
tavik::test::ChildRegistrar holder("holdWorkbook", holdWorkbook);

}  // namespace

TEST(Workbook, AWriterOfAnotherProcessWaitsThenFails)
{
    const std::string file = copyOf("types.xlsx", "verrou.xlsx");
    int fd = -1;
    const pid_t pid = tavik::test::startChild("holdWorkbook", {file, "4000"}, &fd);
    ASSERT_GT(pid, 0);
    // Waits until the child really holds the workbook; opening earlier could win the file and
    // spoil the test.
    EXPECT_EQ(tavik::test::readLine(fd), "ouvert");
    db::Connection c;
    // One second is well below the four the child sleeps, so this open must give up while the file
    // is still held.
    c.setConnectionTimeout(1);
    try {
        c.open("Data Source=C:\\XL\\" + file + ";");
        ADD_FAILURE() << "opened";
    } catch (const db::Error& e) {
        EXPECT_NE(e.description().find("verrou.xlsx"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("autre programme"), std::string::npos) << e.description();
    }
    // A reader goes in; a writer with a longer wait gets the file after the other has written.
    db::Connection reader;
    // Mode=Read needs no turn as a writer, so it opens at once and finds the value from before the
    // child's update.
    reader.open("Data Source=C:\\XL\\" + file + ";Mode=Read;");
    EXPECT_EQ(dbtest::query(reader, "SELECT VAL FROM [Mesures$] WHERE NOM = 'Borne 1'"), "1500.5");
    db::Connection later;
    // Long enough to outlast the child. Reading 99 then proves that the content was loaded after
    // the wait and not before it.
    later.setConnectionTimeout(20);
    later.open("Data Source=C:\\XL\\" + file + ";");
    EXPECT_EQ(dbtest::query(later, "SELECT VAL FROM [Mesures$] WHERE NOM = 'Borne 1'"), "99");
    // An exit code of 0 shows that the child finished its own save without an error.
    EXPECT_EQ(tavik::test::waitChild(pid, 20000), 0);
    tavik::test::readCaptured(fd);
}
