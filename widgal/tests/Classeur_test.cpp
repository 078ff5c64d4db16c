// Workbooks through the suite's wrappers, as the parcel export, the croquis
// transfer and the area table use them: fixtures written by openpyxl
// (platform/db/tests/workbooks.py), results read back by openpyxl.
#include <gtest/gtest.h>

#include <map>

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/Workbooks.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

// A fixture of workbooks.py copied to a name of the test's.
std::string fixture(const std::string& file, const std::string& to)
{
    xltest::makeFixtures();
    sys::deleteFile("C:\\XL\\" + to);
    EXPECT_TRUE(sys::copyFile("C:\\XL\\" + file, "C:\\XL\\" + to, false));
    return "C:\\XL\\" + to;
}

// sheet|row|col -> kind:value, as openpyxl reads the file; names as "name|N".
std::map<std::string, std::string> readBack(const std::string& file)
{
    std::map<std::string, std::string> cells;
    for (auto f : xltest::dumpLines(file)) {
        for (std::string& field : f) field = sys::fromUtf8(field);
        if (f[0] == "name") cells["name|" + f[1]] = f[2];
        else if (f.size() >= 7) cells[f[0] + "|" + f[1] + "|" + f[2]] = f[3] + ":" + f[4];
    }
    return cells;
}

// One PARAM row, as the export writes it.
long majParam(_ConnectionPtr c, const char* cle, const char* valeur, int flags)
{
    MyRecordsetPtr rs;
    const std::string sql = std::string("SELECT * FROM [PARAM$] WHERE CLE = '") + cle + "'";
    if (rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic)) return -1;
    if (rs.Eof()) {
        rs.AddNew();
        rs.SetValue("CLE", cle);
    } else {
        CString v;
        if ((flags & 1) && rs.GetValue("VALEUR", v) && !v.empty()) return 0;
    }
    rs.SetValue("VALEUR", valeur);
    return rs.Update(0);
}

// A parcel row: the row of its key, else the first free row, else a new one.
void parcelle(_ConnectionPtr c, const char* key, double surface)
{
    MyRecordsetPtr rs;
    ASSERT_EQ(rs.Open("SELECT * FROM [PARCELLES$]", c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic), 0);
    const std::string crit = std::string("ACleParc = '") + key + "'";
    if (rs.GetRecordCount() > 0) rs.Find(crit.c_str(), 0, 1);
    if (rs.GetRecordCount() > 0 && rs.Eof()) rs.Find("ACleParc = NULL", 0, 1);
    if (rs.GetRecordCount() <= 0 || rs.Eof()) rs.AddNew();
    EXPECT_TRUE(rs.SetValue("ACleParc", key));
    EXPECT_TRUE(rs.SetValue("AGEOF", 1));
    EXPECT_TRUE(rs.SetValue("ASurfCad", surface));
    EXPECT_EQ(rs.Update(0), 0);
}

}  // namespace

TEST(Classeur, ParcelExportFillsTheTemplate)
{
    const std::string path = fixture("DUDI.XLS", "DUDI_AFF01.XLS");
    Database d;
    for (int export_ = 0; export_ < 2; ++export_) {
        _ConnectionPtr c = d.OpenDB(path.c_str(), 0, db::adUseClient);
        ASSERT_TRUE(c);
        // The person counter on a template without person rows.
        MyRecordsetPtr max;
        ASSERT_EQ(max.Open("SELECT MAX(PINDEX) as PIMAX FROM [PERSONNES$];", c, db::adCmdText, db::adOpenStatic,
                           db::adLockReadOnly), 0);
        int pimax = 1;
        max.GetValue("PIMAX", pimax);
        EXPECT_EQ(pimax, export_);  // nothing the first time, the person written the second
        if (pimax < 1) pimax = 0;
        max.Close();
        EXPECT_EQ(majParam(c, "NO_AFFAIRE", "AFF01", 1), 0);
        EXPECT_EQ(majParam(c, "OBJET", "ne remplace pas", 1), 0);
        EXPECT_EQ(majParam(c, "75056", "PARIS:PARIS", 0), 0);
        parcelle(c, "75056000AB0012", 120.5 + export_);
        if (export_ == 0) {
            MyRecordsetPtr p;
            ASSERT_EQ(p.Open("SELECT * FROM [PERSONNES$] WHERE PNom = 'DURAND'", c, db::adCmdText, db::adOpenDynamic,
                             db::adLockOptimistic), 0);
            ASSERT_EQ(p.AddNew(), 0);
            EXPECT_TRUE(p.SetValue("PIndex", pimax + 1));  // a number in a column typed text
            EXPECT_TRUE(p.SetValue("PNom", "DURAND"));
            EXPECT_EQ(p.Update(0), 0);
        }
    }
    const auto cells = readBack("DUDI_AFF01.XLS");
    EXPECT_EQ(cells.at("PARAM|2|2"), "s:AFF01");
    EXPECT_EQ(cells.at("PARAM|3|2"), "s:gardé");
    EXPECT_EQ(cells.at("PARAM|4|1"), "s:75056");
    EXPECT_EQ(cells.at("PARAM|4|2"), "s:PARIS:PARIS");
    EXPECT_EQ(cells.count("PARAM|5|1"), 0u);  // the second export updated the row
    EXPECT_EQ(cells.at("PARCELLES|2|1"), "s:75056000AB0012");
    EXPECT_EQ(cells.at("PARCELLES|2|6"), "f:121.5");
    EXPECT_EQ(cells.count("PARCELLES|3|1"), 0u);
    EXPECT_EQ(cells.at("PERSONNES|2|1"), "f:1");
    EXPECT_EQ(cells.at("PERSONNES|1|1"), "s:PIndex");
}

TEST(Classeur, CroquisPlaceholderThenNewRows)
{
    const std::string path = fixture("croquis.xlsx", "CROQUIS.XLS");
    Database d;
    _ConnectionPtr c = d.OpenDB(path.c_str(), 0, db::adUseClient);
    ASSERT_TRUE(c);
    MyRecordsetPtr rs;
    ASSERT_EQ(rs.Open("PTS_DRAVO", c, db::adCmdTable, db::adOpenDynamic, db::adLockOptimistic), 0);
    for (int bloc = 0; bloc < 3; ++bloc) {
        rs.MoveLast();
        const bool placeholder = rs.GetRecordCount() == 1 && std::string(rs.GetStrValue(1)).starts_with("0.0");
        EXPECT_EQ(placeholder, bloc == 0);
        if (!placeholder) rs.AddNew();
        EXPECT_TRUE(rs.SetValue("NATURE", "Piton"));
        EXPECT_TRUE(rs.SetValue("MATRICULE", "75056DRV4"));
        EXPECT_TRUE(rs.SetValue("DATECREA", "17/05/2024"));
        EXPECT_TRUE(rs.SetValue("X", 652469.0227 + bloc));
        EXPECT_TRUE(rs.SetValue("NUM", "0007"));
        EXPECT_EQ(rs.Update(0), 0);
    }
    rs.Close();
    c->close();
    const auto cells = readBack("CROQUIS.XLS");
    EXPECT_EQ(cells.at("Croquis|2|1"), "s:Piton");
    EXPECT_EQ(cells.at("Croquis|2|2"), "s:75056DRV4");
    EXPECT_EQ(cells.at("Croquis|3|6"), "f:652470.0227");
    EXPECT_EQ(cells.at("Croquis|4|9"), "s:0007");
    EXPECT_EQ(cells.at("Croquis|4|4"), "s:17/05/2024");
    EXPECT_EQ(cells.at("name|PTS_DRAVO"), "'Croquis'!$A$1:$I$4");
    EXPECT_EQ(cells.at("Croquis|1|11").substr(0, 10), "==SUM(F:F)");
}

TEST(Classeur, AreaTableAndItsColumnSizeCheck)
{
    const std::string path = fixture("surfaces.xlsx", "AIRES.XLSX");
    Database d;
    _ConnectionPtr c = d.OpenDB(path.c_str(), 0, db::adUseClient);
    ASSERT_TRUE(c);
    // The chooser lists the sheets.
    CADOSelTableModel m(c, "TABLEACAD", 0);
    m.OnInitDialog();
    EXPECT_EQ(m.m_Liste, (CStringArray{"NUMERIQUE$", "TABLEACAD$"}));
    // A name column of numbers shows by its size.
    MyRecordsetPtr num;
    ASSERT_EQ(num.Open("SELECT * FROM [NUMERIQUE$];", c, db::adCmdText, db::adOpenKeyset, db::adLockPessimistic), 0);
    EXPECT_LT(num.m_pRecordset->field("Nom_du_dwg").definedSize(), 9);
    num.Close();
    MyRecordsetPtr rs;
    ASSERT_EQ(rs.Open("SELECT * FROM [TABLEACAD$];", c, db::adCmdText, db::adOpenDynamic, db::adLockPessimistic), 0);
    EXPECT_GE(rs.m_pRecordset->field("Nom_du_dwg").definedSize(), 9);
    // The row PLAN01 is missing: a new row takes the defaults, then the sum.
    rs.MoveFirst();
    rs.Find("Nom_du_dwg = 'PLAN01'", 0, 1);
    ASSERT_EQ(rs.Eof(), -1);
    ASSERT_EQ(rs.AddNew(), 0);
    EXPECT_TRUE(rs.SetValue("Nom_du_dwg", "PLAN01"));
    EXPECT_TRUE(rs.SetValue("JARDIN", 0));
    EXPECT_TRUE(rs.SetValue("BATI", 100.0 + 50.0));
    EXPECT_EQ(rs.Update(0), 0);
    rs.Find("Nom_du_dwg = 'PLAN02'", 0, 1);
    EXPECT_TRUE(rs.SetValue("BATI", 10.5));
    EXPECT_EQ(rs.Update(0), 0);
    rs.Close();
    c->close();
    const auto cells = readBack("AIRES.XLSX");
    EXPECT_EQ(cells.at("TABLEACAD|4|1"), "s:PLAN01");
    EXPECT_EQ(cells.at("TABLEACAD|4|2"), "f:150");
    EXPECT_EQ(cells.at("TABLEACAD|3|2"), "f:10.5");
    EXPECT_EQ(cells.at("TABLEACAD|3|4"), "s:garde");
}

TEST(Classeur, SchemaListsSheetsAndNames)
{
    const std::string path = fixture("types.xlsx", "SCHEMA.XLSX");
    Database d;
    _ConnectionPtr c = d.OpenDB(path.c_str(), Database::kLectureSeule, db::adUseClient);
    ASSERT_TRUE(c);
    db::Recordset t = c->openSchema(db::adSchemaTables);
    std::string names;
    for (; !t.eof(); t.moveNext())
        names += t.field("TABLE_NAME").value().text() + "=" + t.field("TABLE_TYPE").value().text() + "|";
    EXPECT_EQ(names, "Feuil 2$=TABLE|Mesures$=TABLE|PTS=TABLE|");
    db::Recordset cols = c->openSchema(db::adSchemaColumns);
    std::string quand;
    for (; !cols.eof(); cols.moveNext())
        if (cols.field("TABLE_NAME").value().text() == "Mesures$" && cols.field("COLUMN_NAME").value().text() == "QUAND")
            quand = std::to_string(cols.field("DATA_TYPE").value().integer());
    EXPECT_EQ(quand, "7");
}
