// Workbooks as databases: fixtures written by openpyxl and xlwt, read
// through the recordset API and compared with what openpyxl and xlrd read;
// every workbook written read back by openpyxl.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/Fixture.h"
#include "platform/sys/encoding.h"
#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace {

const std::string kScript = std::string(TAVIK_SOURCE_DIR) + "/platform/db/tests/workbooks.py";

std::string hostDir() { return tavik::test::rootPath() + "/drives/c/XL"; }

// The fixtures, made once per test process.
void makeFixtures()
{
    static bool made = false;
    if (made) return;
    sys::createDirectories("C:\\XL");
    int rc = 0;
    const std::string out = tavik::test::runProgram({"/usr/bin/python3", kScript, "make", hostDir()}, &rc);
    ASSERT_EQ(rc, 0) << out;
    made = true;
}

struct Line {
    std::string sheet;
    int row = 0, col = 0;
    std::string kind, value, format;
    bool bold = false;
};

// What openpyxl (or xlrd) reads of a file: cells, then names and widths.
struct Dump {
    std::vector<Line> cells;
    std::map<std::string, std::string> names;   // name -> formula
    std::map<std::string, std::string> widths;  // sheet|column -> width
    const Line* at(const std::string& sheet, int row, int col) const
    {
        for (const Line& l : cells)
            if (l.sheet == sheet && l.row == row && l.col == col) return &l;
        return nullptr;
    }
};

Dump dump(const std::string& file)
{
    int rc = 0;
    const std::string out = tavik::test::runProgram({"/usr/bin/python3", kScript, "dump", hostDir() + "/" + file}, &rc);
    EXPECT_EQ(rc, 0) << out;
    Dump d;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t i = 0;
        while (i <= line.size()) {
            const size_t bar = std::min(line.find('|', i), line.size());
            f.push_back(line.substr(i, bar - i));
            i = bar + 1;
        }
        if (f[0] == "name" && f.size() >= 3) d.names[f[1]] = f[2];
        else if (f[0] == "width" && f.size() >= 4) d.widths[f[1] + "|" + f[2]] = f[3];
        else if (f.size() >= 7) d.cells.push_back({f[0], std::stoi(f[1]), std::stoi(f[2]), f[3], f[4], f[5], f[6] == "1"});
    }
    return d;
}

db::Connection connect(const std::string& file, const std::string& extra = "")
{
    makeFixtures();
    db::Connection c;
    c.setConnectionTimeout(2);
    c.open("Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\XL\\" + file + ";" + extra);
    return c;
}

db::Recordset table(db::Connection& c, const std::string& sql, db::CursorType cursor = db::adOpenStatic,
                    db::LockType lock = db::adLockReadOnly)
{
    db::Recordset rs;
    rs.open(sql, c, cursor, lock, db::adCmdText);
    return rs;
}

double number(const std::string& t)
{
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

// A date text "YYYY-MM-DD HH:MM:SS" as a day number.
double dayOf(const std::string& t)
{
    return db::toDayNumber(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2)),
                           std::stoi(t.substr(11, 2)), std::stoi(t.substr(14, 2)), std::stoi(t.substr(17, 2)));
}

// A value read through a recordset against the reference's line.
void expectSame(const db::Value& v, const Line& l)
{
    SCOPED_TRACE(l.sheet + " " + std::to_string(l.row) + "," + std::to_string(l.col) + " " + l.kind + " " + l.value);
    const std::string kind = l.kind[0] == '=' ? (l.value.empty() ? "n" : l.value.find_first_not_of("-0123456789.e") == std::string::npos ? "f" : "s") : l.kind;
    if (kind == "s" && l.value.size() > 1 && l.value[0] == '#' && l.value.back() != ' ' && l.value == "#N/A") {
        EXPECT_TRUE(v.isNull());  // an error cell
        return;
    }
    if (kind == "s") {
        ASSERT_EQ(v.kind(), db::Value::Kind::Text);
        EXPECT_EQ(v.text(), sys::fromUtf8(l.value));
    } else if (kind == "f") {
        double d = 0;
        ASSERT_TRUE(db::toDouble(v, d));
        EXPECT_DOUBLE_EQ(d, number(l.value));
    } else if (kind == "b") {
        EXPECT_EQ(v.kind(), db::Value::Kind::Integer);
        EXPECT_EQ(v.integer(), l.value == "1" ? -1 : 0);
    } else if (kind == "d") {
        double d = 0;
        ASSERT_TRUE(db::toDouble(v, d));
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
        const char* name;
        db::DataType type;
        long size;
    } kFields[] = {
        {"NOM", db::adVarWChar, 255},      {"VAL", db::adDouble, 8},        {"QUAND", db::adDate, 8},
        {"OK", db::adBoolean, 2},          {"MIX", db::adVarWChar, 255},    {"DOUBLE", db::adDouble, 8},
        {"LONG", db::adLongVarWChar, 536870910}, {"F8", db::adVarWChar, 255}, {"fusion", db::adVarWChar, 255},
    };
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
        if (l.sheet != "Mesures" || l.row < 2) continue;
        rs.setAbsolutePosition(l.row - 1);
        expectSame(rs.field(l.col - 1).value(), l);
        ++checked;
    }
    EXPECT_GE(checked, 23);
    // An empty cell reads Null.
    rs.setAbsolutePosition(4);
    EXPECT_TRUE(rs.field("QUAND").value().isNull());
    // A defined name is a table; "Feuil 2" without "$" is that sheet.
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM PTS"), "Borne 1|1500.5|44259|-1/Borne 2|-2|36525.5625|0");
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM [Feuil 2]"), "entete|2");
    db::Recordset f2 = table(c, "SELECT * FROM [Feuil 2$]");
    EXPECT_EQ(f2.field(0).name(), "sans");
    EXPECT_EQ(f2.field(1).name(), "1");
}

TEST(Workbook, HeaderlessColumnsAndDateSystems)
{
    db::Connection c = connect("types.xlsx", "Extended Properties=\"Excel 12.0 Xml;HDR=NO;IMEX=1\";");
    EXPECT_EQ(dbtest::query(c, "SELECT F1, F2 FROM [Feuil 2$]"), "sans|1/entete|2");
    c.close();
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
        Line ref2 = l;
        if (l.kind == "b") ref2.kind = "f";  // libfreexl reads booleans as the numbers 1 and 0
        expectSame(rs.field(l.col - 1).value(), ref2);
    }
    EXPECT_EQ(dbtest::query(c, "SELECT * FROM [Autre$]"), "1.5");
}
