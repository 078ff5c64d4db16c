// The survey table list: cells and their result bits, the stale marker,
// the edit rules, the sort by column, the menus and their actions, the
// validity click, the zoom on row change, the reload prompt and the HTML
// prints (checked by tidy and Python's html.parser).
#include "geomesure/windows/VAdudListCtrl.h"

#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "platform/sys/bus.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/widgets/Ressources.h"

namespace {

// The list's control number: it is used in the dialog template, to fetch the control for
// subclassing and by the driver to aim its clicks.
constexpr int kList = 100;

// A dialog holding one list, with a column for each pair of record codes and type letter. The
// first code of a pair gives the heading, and the whole set goes to SetColumnCodes. The list is
// declared after the dialog, so it is destroyed before the window it subclasses.
struct Page {
    ui::Dialog dialog;
    VAdudListCtrl list;
    explicit Page(const std::vector<std::pair<std::vector<int>, int>>& colonnes)
    {
        ui::DialogTemplate t;
        t.title = "Table";
        t.cx = 300;
        t.cy = 120;
        t.controls = {ui::listView(kList, 0, 0, 300, 120, ui::LVS_REPORT | ui::LVS_OWNERDATA)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        int c = 0;
        for (const auto& [codes, type] : colonnes) {
            list.InsertColumn(c, __CodeStr(codes[0]), ui::LVCFMT_RIGHT, 60, type, 20, 0);
            // The index moves on here and not in InsertColumn, so both calls work on the same
            // column.
            list.SetColumnCodes(c++, codes);
        }
    }
    // The names of the rows in list order.
    std::string noms()
    {
        // Each name is followed by a space, the last one too, so the expected strings end with
        // one.
        std::string s;
        for (int i = 0; i < list.m_Array.GetSize(); ++i) {
            CString v;
            list.Record(i)->GetValue(CODE("No"), v);
            s += v + " ";
        }
        return s;
    }
};

class ListeTable : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // The code table is a global shared by the tests; without the reset, one test could see
        // the changes of another.
        g_VAdudCodes.Reset();
    }
};

// SortColum takes the column number counted from 1, and a negative number sorts downwards. A and D
// share the value 2.5 and C has none, which brings out the handling of ties and of empty cells.
TEST_F(ListeTable, SortsBySignedOrAbsoluteValuesWithTiesInTableOrder)
{
    CLinesPoints t;
    t.m_Separ = ';';
    for (const char* l : {"TY=RR;No=A;_X=2.5;_Z=2.5", "TY=RR;No=B;_X=-3;_Z=-3", "TY=RR;No=C",
                          "TY=RR;No=D;_X=2.5;_Z=2.5", "TY=RR;No=E;_X=1;_Z=1"})
        ASSERT_NE(t.Add(l, 1), nullptr);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}, {{CODE("_Z")}, 'D'}});
    p.list.Fill(&t);
    p.list.SortColum(2);  // coordinates: signed
    // Upwards the empty cell comes first: C, then B at -3, E at 1, and A before D at 2.5.
    EXPECT_EQ(p.noms(), "C B E A D ");
    p.list.SortColum(-2);  // without a value last; ties still in table order
    // Downwards is not the upward order reversed: A still comes before D, as in the table.
    EXPECT_EQ(p.noms(), "A D E B C ");
    p.list.SortColum(3);  // distances: absolute values
    // By size without the sign, B at -3 counts as 3 and moves from the front of the values to the
    // end.
    EXPECT_EQ(p.noms(), "C E A D B ");
    p.list.SortColum(-1);
    EXPECT_EQ(p.noms(), "E D C B A ");
}

// GetValue returns a set of bits beside the text. The value 1 goes with a filled cell, 8 with a
// station's name cell, and 32 shows up on ST1, the one station here that carries 13 and mG. A cell
// without a value returns 0.
TEST_F(ListeTable, CellsCarryTheirResultBitsAndGoStaleWhenTheTableChanges)
{
    CLinesCarnet c;
    c.m_Separ = ';';
    ASSERT_NE(c.Add("TY=S;02=ST1;03=1.5;mG=0.0;13=12.5", 1), nullptr);
    ASSERT_NE(c.Add("TY=V;05=P1;07=100.1234", 1), nullptr);
    ASSERT_NE(c.Add("TY=S;02=ST2", 1), nullptr);
    Page p({{{CODE("02"), CODE("05")}, 'N'}, {{CODE("07"), CODE("08"), CODE("06")}, 'A'},
            {{CODE("10"), CODE("11"), CODE("03")}, 'R'}});
    p.list.Fill(&c);
    CString v;
    // The lowest bit is masked out, so this compares just the station bits, 8 + 32 = 40.
    EXPECT_EQ(p.list.GetValue(0, 0, v) & ~1, 8 | 32);
    EXPECT_EQ(v, "ST1");
    EXPECT_EQ(p.list.GetValue(1, 0, v), 1);
    EXPECT_EQ(v, "P1");
    EXPECT_EQ(p.list.GetValue(2, 0, v) & ~1, 8);
    // ST2 has none of this column's codes, and the result is 0 even though the row is a station.
    EXPECT_EQ(p.list.GetValue(2, 1, v), 0);
    EXPECT_EQ(v, "");
    EXPECT_EQ(p.list.GetValue(7, 0, v), 0);  // outside
    EXPECT_EQ(p.list.GetValue(0, 9, v), 0);

    // Editing: the column's first code holding a value takes the new one;
    // with none, a station's third code "03", a sight's third code "06".
    EXPECT_EQ(p.list.SetValue(1, 1, CString("200")), 1);
    EXPECT_EQ(p.list.GetValue(1, 1, v) & 1, 1);
    EXPECT_EQ(v, "200");
    EXPECT_EQ(p.list.SetValue(2, 2, CString("1.62")), 1);
    c.At(2)->GetValue(CODE("03"), v);
    EXPECT_EQ(v, "1.62");
    EXPECT_EQ(p.list.SetValue(1, 2, CString("5")), 1);  // a sight's third code is "03": the first takes it
    c.At(1)->GetValue(CODE("10"), v);
    EXPECT_EQ(v, "5");
    EXPECT_EQ(p.list.SetValue(9, 1, CString("1")), 0);

    // The record goes into the table without passing through the list, which makes the list stale:
    // every cell read returns kStale and an empty text until Fill runs again.
    c.Add("TY=V;05=P2", 1);
    EXPECT_TRUE(p.list.isModifyAddDelete());
    EXPECT_EQ(p.list.GetValue(0, 0, v), VAdudListCtrl::kStale);
    EXPECT_EQ(v, "");
    p.list.Fill(&c);
    EXPECT_FALSE(p.list.isModifyAddDelete());
    EXPECT_EQ(p.list.GetValue(3, 0, v), 1);
    EXPECT_EQ(v, "P2");
}

// The list passed to SaveToFile decides what is written: its rows in its own order, and its
// columns instead of all the codes of a record. _Y belongs to no column, so it must not appear in
// the file.
TEST_F(ListeTable, SavingThroughAListWritesItsRowsAndColumns)
{
    CLinesPoints t;
    t.m_Separ = ';';
    for (int i = 1; i <= 10; ++i)
        t.Add(("TY=RR;No=P" + std::to_string(i) + ";_X=" + std::to_string(i) + ".5;_Y=7;04=c<" +
               std::to_string(i) + ">;60=x")
                  .c_str(),
              1);
    Page p({{{CODE("No")}, 'N'}, {{CODE("04"), CODE("60")}, 'T'}, {{CODE("_X")}, 'C'}, {{CODE("LI")}, 'T'}});
    p.list.Fill(&t);
    // A filtered view: three rows, in the list's order.
    p.list.DeleteStoreAllItems(1);
    // The item data of a row is the pointer to its record. Indices start at 0, so 7, 2 and 4 are
    // P8, P3 and P5.
    for (int i : {7, 2, 4}) p.list.InsertItem(p.list.m_nItems, reinterpret_cast<DWORD_PTR>(t.At(i)));
    ASSERT_EQ(t.SaveToFile(P("l.Points").c_str(), 0, &p.list), 3);
    std::string texte = lit(P("l.Points"));
    // The three rows are searched as one string, which checks their order and that nothing stands
    // between them. The column for 04 and 60 writes 04, the first of its codes with a value, and
    // 60=x is left out.
    for (const char* ligne : {"\nNo=P8;04=c<8>;_X=8.5000\r\nNo=P3;04=c<3>;_X=3.5000\r\n"
                              "No=P5;04=c<5>;_X=5.5000\r\n"})
        EXPECT_NE(texte.find(ligne), std::string::npos) << ligne << texte;
    EXPECT_EQ(texte.find("P1;"), std::string::npos);

    // The same call with a .csv name writes a table with a heading row and semicolons between the
    // cells.
    ASSERT_EQ(t.SaveToFile(P("l.csv").c_str(), 0, &p.list), 3);
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
        "for r in rows: print('|'.join(r[:3]))\n";
    tavik::test::writeHostFile(tavik::test::rootPath() + "/lit.py", script);
    int code = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", tavik::test::rootPath() + "/lit.py", sys::hostPath(P("l.csv"))}, &code);
    ASSERT_EQ(code, 0) << sortie;
    EXPECT_EQ(sortie, "No:(No)|04,60:(04)|_X:(_X)\nP8|c<8>|8.5000\nP3|c<3>|3.5000\nP5|c<5>|5.5000\n");
}


// Runs a Python script on the host with arguments; its output.
std::string python(const std::string& script, const std::vector<std::string>& args, int* code)
{
    // Each call overwrites the same script file, which works because runProgram returns the output
    // of a finished run before the next call.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/script.py", script);
    std::vector<std::string> argv = {"/usr/bin/python3", tavik::test::rootPath() + "/script.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return tavik::test::runProgram(argv, code);
}

// The list holds a pointer to def, so a change of m_ModeAffichage shows in the next GetValue
// without another Fill. A cell that shows its whole record has the bit 16 set.
TEST_F(ListeTable, DisplayModeShowsQualityAndStationRecordsWhole)
{
    CLinesCarnet c;
    c.m_Separ = ';';
    ASSERT_NE(c.Add("TY=S;02=ST1;03=1.5", 1), nullptr);
    ASSERT_NE(c.Add("TY=Q;60=qualite", 1), nullptr);
    ASSERT_NE(c.Add("TY=V;05=P1;07=12.5", 1), nullptr);
    Page p({{{CODE("02"), CODE("05")}, 'N'}, {{CODE("03")}, 'R'}, {{CODE("OK")}, 'B'}});
    CDialDefAffichage def;
    p.list.m_pDefAffichage = &def;
    p.list.Fill(&c);
    CString v, ligne;
    // Mode 0: plain cells.
    EXPECT_EQ(p.list.GetValue(1, 1, v), 0);
    EXPECT_EQ(p.list.GetValue(0, 1, v) & 16, 0);
    // Mode 1: the quality record whole, the station still by cells.
    def.m_ModeAffichage = 1;
    // 17 is 16 for the whole record plus 1 for a filled cell, although the quality record has no
    // code 03 for this column.
    EXPECT_EQ(p.list.GetValue(1, 1, v), 17);
    c.At(1)->ToString(ligne, ';');
    EXPECT_EQ(v, ligne);
    EXPECT_EQ(p.list.GetValue(1, 2, v) & 16, 0);  // "OK" never whole
    EXPECT_EQ(p.list.GetValue(0, 1, v) & 16, 0);
    // Mode 2: stations whole too, but not their name column.
    def.m_ModeAffichage = 2;
    // 25 is 16 for the whole record, 8 for a station and 1 for a filled cell.
    EXPECT_EQ(p.list.GetValue(0, 1, v), 25);
    ligne.clear();
    c.At(0)->ToString(ligne, ';');
    EXPECT_EQ(v, ligne);
    EXPECT_EQ(p.list.GetValue(0, 0, v) & 16, 0);
    EXPECT_EQ(v, "ST1");
    EXPECT_EQ(p.list.GetValue(2, 1, v) & 16, 0);  // a sight stays by cells
}

// ModifieColonne takes a text: "*=2" or "+=0.1" works on the value of each selected row, a plain
// number or "= 3.25" replaces it. It returns the number of rows changed, or -1 when the text is
// refused.
TEST_F(ListeTable, BulkEditOperatesOnTheSelectedRowsAndRefusesNonFiniteResults)
{
    CLinesCarnet c;
    c.m_Separ = ';';
    for (const char* l : {"TY=V;05=A;11=10.5", "TY=V;05=B;11=-2", "TY=V;05=C", "TY=V;05=D;11=7"})
        ASSERT_NE(c.Add(l, 1), nullptr);
    Page p({{{CODE("05")}, 'N'}, {{CODE("11")}, 'D'}, {{CODE("07")}, 'A'}});
    p.list.Fill(&c);
    auto valeurs = [&] {
        // The bar closes each value, so a row without one shows as two bars in a row.
        std::string s;
        for (int i = 0; i < 4; ++i) {
            CString v;
            c.At(i)->GetValue(CODE("11"), v);
            s += v + "|";
        }
        return s;
    };
    // Rows 0 to 2 selected; through the menu: a right click, the column
    // entry, the text box.
    ui::Driver d;
    d.clickCell(kList, 0, 0).clickCell(kList, 2, 0, ui::kShift).rightClickCell(kList, 1, 1)
        .menu(ID_MODIFIER_COLONNE).type(IDC_EDIT_LIGNE, "*=2").close(ui::IDOK);
    d.run(p.dialog.hwnd());
    ASSERT_EQ(d.menus().size(), 1u);
    // The 3 in this entry is the number of selected rows, and "11" is the code of the column under
    // the click.
    EXPECT_NE(d.menus()[0].items.find("Modifier les 3 Colonnes : \"11\" Sélectionnées"), std::string::npos)
        << d.menus()[0].items;
    EXPECT_NE(d.menus()[0].items.find("Dévalider les lignes"), std::string::npos);
    // A has 10.5 * 2 = 21.0000 and B has -2 * 2 = -4.0000, both with four decimals. D is not
    // selected and keeps its text.
    EXPECT_EQ(valeurs(), "21.0000|-4.0000||7|");  // the row without a value skipped

    // A plain value replaces every selected cell (the empty one too).
    EXPECT_EQ(p.list.ModifieColonne(1, " = 3.25"), 3);
    // A plain value is stored as typed, 3.25, without being brought to four decimals.
    EXPECT_EQ(valeurs(), "3.25|3.25|3.25|7|");
    // Angles keep five decimals.
    EXPECT_EQ(p.list.ModifieColonne(2, "12.5"), 3);
    EXPECT_EQ(p.list.ModifieColonne(2, "+=0.1"), 3);
    CString v;
    c.At(0)->GetValue(CODE("07"), v);
    // 12.5 + 0.1 = 12.6, written 12.60000.
    EXPECT_EQ(v, "12.60000");

    // "/=0" and an operand that is not a number change nothing and say so.
    ui::Driver boxes;
    EXPECT_EQ(p.list.ModifieColonne(1, "/=0"), -1);
    EXPECT_EQ(p.list.ModifieColonne(1, "*=deux"), -1);
    // The refusal covers the whole selection: no row is changed before the error is found.
    EXPECT_EQ(valeurs(), "3.25|3.25|3.25|7|");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_NE(boxes.boxes()[0].text.find("aucune valeur modifiée"), std::string::npos);
    EXPECT_NE(boxes.boxes()[1].text.find("'deux' n'est pas un nombre"), std::string::npos);
}

// The steps share one table, so the indices of each depend on those before it: four records, then
// five after the insertion, six after the addition and three after the deletion.
TEST_F(ListeTable, LineMenuValidatesDeletesAddsAndFixesTheOrientation)
{
    CLinesCarnet c;
    c.m_Separ = ';';
    for (const char* l : {"TY=S;02=ST1;13=12.5", "TY=V;05=A", "TY=V;05=B", "TY=V;05=C"}) ASSERT_NE(c.Add(l, 1), nullptr);
    Page p({{{CODE("02"), CODE("05")}, 'N'}, {{CODE("OK")}, 'B'}});
    p.list.Fill(&c);
    ui::Driver d;
    // The right click falls inside the selection and leaves it as it is, so the command applies to
    // both rows.
    d.clickCell(kList, 1, 0).clickCell(kList, 2, 0, ui::kShift).rightClickCell(kList, 1, 0).menu(ID_DEVALIDER);
    d.run(p.dialog.hwnd());
    EXPECT_FALSE(c.At(1)->EstValide());
    EXPECT_FALSE(c.At(2)->EstValide());
    EXPECT_TRUE(c.At(3)->EstValide());

    // The station's orientation: fixed at its V0, then free again.
    ui::Driver s;
    // The 12.5 in the menu text is the station's code 13. Fixing the orientation writes 0.0 in its
    // mG.
    s.clickCell(kList, 0, 0).rightClickCell(kList, 0, 0).menu(ID_V0_FIXE);
    s.run(p.dialog.hwnd());
    ASSERT_EQ(s.menus().size(), 1u);
    EXPECT_NE(s.menus()[0].items.find("Imposer le V0=12.5 courant de cette Station 'ST1' (V0 Fixe)"),
              std::string::npos) << s.menus()[0].items;
    CString v;
    c.At(0)->GetValue(CODE("mG"), v);
    EXPECT_EQ(v, "0.0");
    ui::Driver l;
    l.rightClickCell(kList, 0, 0).menu(ID_V0_LIBRE);
    l.run(p.dialog.hwnd());
    EXPECT_NE(l.menus()[0].items.find("Libérer le V0=12.5"), std::string::npos);
    // Freed means that mG is either gone or empty; both make the left side false.
    EXPECT_EQ(c.At(0)->GetValue(CODE("mG"), v) > 0 && !v.empty(), false);

    // A line inserted before the clicked one, then one added at the end.
    ui::Driver n;
    // The new record takes index 2, the place of the clicked row, and B moves to 3.
    n.clickCell(kList, 2, 0).rightClickCell(kList, 2, 0).menu(ID_INSERER);
    n.run(p.dialog.hwnd());
    ASSERT_EQ(c.GetSize(), 5);
    EXPECT_STREQ(static_cast<CLineCarnet*>(c.At(2))->m_Nom, "nn");
    EXPECT_EQ(p.list.Record(2), c.At(2));
    // The list made this change itself and keeps step with the table, so its rows are not stale,
    // unlike after a direct Add.
    EXPECT_FALSE(p.list.isModifyAddDelete());
    ui::Driver a;
    // The click is on row 0, yet the new record goes to the end and becomes the current row.
    a.rightClickCell(kList, 0, 0).menu(ID_AJOUTER);
    a.run(p.dialog.hwnd());
    ASSERT_EQ(c.GetSize(), 6);
    EXPECT_EQ(p.list.Record(5), c.At(5));
    EXPECT_EQ(p.list.m_nCurItem, 5);

    // The selected lines deleted from the table and the list.
    ui::Driver x;
    // The table is now ST1, A, nn, B, C and the added line. Rows 1 to 3 are A, nn and B, so C ends
    // up at index 1.
    x.clickCell(kList, 1, 0).clickCell(kList, 3, 0, ui::kShift).rightClickCell(kList, 1, 0).menu(ID_SUPPRIMER);
    x.run(p.dialog.hwnd());
    ASSERT_EQ(c.GetSize(), 3);
    EXPECT_EQ(p.list.m_Array.GetSize(), 3);
    EXPECT_STREQ(static_cast<CLineCarnet*>(c.At(1))->m_Nom, "C");
    EXPECT_EQ(p.list.Record(1), c.At(1));
}

// The clicked row's state is reversed and the result is given to the whole selection; the rows are
// not reversed one by one.
TEST_F(ListeTable, ValidityClickSetsEverySelectedRowFromTheClickedOne)
{
    CLinesPoints t;
    t.m_Separ = ';';
    for (const char* l : {"TY=RR;No=A", "TY=RR;No=B", "TY=RR;No=C", "TY=RR;No=D", "TY=RR;No=E", "TY=RR;No=F"})
        ASSERT_NE(t.Add(l, 1), nullptr);
    Page p({{{CODE("No")}, 'N'}, {{CODE("OK")}, 'B'}});
    p.list.Fill(&t);
    ui::Driver d;
    // The shift click both extends the selection to rows 0 to 4 and lands in the validity column.
    // E was valid, so all five become not valid.
    d.clickCell(kList, 0, 0).clickCell(kList, 4, 1, ui::kShift);
    d.run(p.dialog.hwnd());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.At(i)->EstValide()) << i;
    EXPECT_TRUE(t.At(5)->EstValide());
    ui::Driver e;
    // The range still starts at row 0, so it shrinks to rows 0 to 2. C was not valid, so these
    // three become valid, while D, now outside, stays as it was.
    e.clickCell(kList, 2, 1, ui::kShift);  // rows 0 to 2 now, the clicked one not valid
    e.run(p.dialog.hwnd());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.At(i)->EstValide()) << i;
    EXPECT_FALSE(t.At(3)->EstValide());
}

TEST_F(ListeTable, ColumnMenuSortsAndDeletesAColumnKeepingTheLayout)
{
    CLinesPoints t;
    t.m_Separ = ';';
    for (const char* l : {"TY=RR;No=B;_X=2", "TY=RR;No=A;_X=3", "TY=RR;No=C;_X=1"}) ASSERT_NE(t.Add(l, 1), nullptr);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}, {{CODE("04")}, 'T'}});
    CDialDefAffichage def;
    p.list.m_pDefAffichage = &def;
    p.list.Fill(&t);
    ui::Driver d;
    d.rightClickHeader(kList, 1).menu(ID_TRI_DECROISSANT);
    d.run(p.dialog.hwnd());
    // The values of _X downwards are 3, 2 and 1, which belong to A, B and C.
    EXPECT_EQ(p.noms(), "A B C ");
    ASSERT_EQ(d.menus().size(), 1u);
    EXPECT_EQ(d.menus()[0].items, "11 Tri Croissant\n9 Tri Décroissant\n--\n20 Supprimer cette Colonne\n"
                                  "21 Insérer Colonne(s)\n22 Fusionner Colonnes\n");
    ui::Driver x;
    x.rightClickHeader(kList, 2).menu(ID_SUPPRIMER_COLONNE);
    x.run(p.dialog.hwnd());
    EXPECT_EQ(p.list.ColumnCount(), 2);
    // Deleting a column rewrites the layout text from those left: the code, a colon, the width in
    // four digits (60 as Page sets it) and an exclamation mark.
    EXPECT_EQ(def.m_Affichage, "No:0060!_X:0060!");
    // Without the column menu: nothing shown.
    p.list.m_Options = 1;
    ui::Driver n;
    n.rightClickHeader(kList, 0);
    n.run(p.dialog.hwnd());
    EXPECT_TRUE(n.menus().empty());
}

std::string fixe(double v, int decimales)
{
    char b[64];
    // to_chars writes no closing null, so the string is built up to r.ptr. The buffer of 64 is
    // ample for the coordinates used here.
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimales);
    return std::string(b, r.ptr);
}

// Stands in for the drawing and notes each request as "x y z size", with three decimals for the
// point and none for the size.
struct ZoomEnregistre : VAdudAcad {
    std::vector<std::string> appels;
    int ZoomC(double* c, double size) override
    {
        appels.push_back(fixe(c[0], 3) + " " + fixe(c[1], 3) + " " + fixe(c[2], 3) +
                         " " + fixe(size, 0));
        return 1;
    }
};

TEST_F(ListeTable, MovingTheCurrentRowZoomsOnItsPointOnlyWhenAsked)
{
    CLinesPoints t;
    t.m_Separ = ';';
    for (const char* l : {"TY=FF;No=A;_X=100;_Y=200;_Z=10", "TY=FF;No=B;_X=110;_Y=210", "TY=FF;No=C"})
        ASSERT_NE(t.Add(l, 1), nullptr);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}});
    p.list.Fill(&t);
    ZoomEnregistre zoom;
    VAdudAcad defaut;
    double centre[3] = {1, 2, 3};
    EXPECT_EQ(defaut.ZoomC(centre, 0), 0);  // the default draws nothing

    // Two ways of asking nothing: first with no callback installed, then with one installed but
    // m_Options without the value 2.
    ui::Driver sans;  // no callback installed, then the option off
    sans.clickCell(kList, 0, 0).clickCell(kList, 1, 0);
    sans.run(p.dialog.hwnd());
    g_pVAdudAcad = &zoom;
    ui::Driver off;
    // This also makes row 0 the current one, so the first click of the next run is a real change
    // of row.
    off.clickCell(kList, 0, 0);
    off.run(p.dialog.hwnd());
    EXPECT_TRUE(zoom.appels.empty());

    p.list.m_Options = 2;
    ui::Driver on;
    // The clicks go to row 1, row 1 again, row 2 and row 0. B has no _Z and is asked with height
    // 0; C has no coordinates at all.
    on.clickCell(kList, 1, 1).clickCell(kList, 1, 0).clickCell(kList, 2, 0).clickCell(kList, 0, 0);
    on.run(p.dialog.hwnd());
    // The global points to a local object, so it is cleared before that object goes away.
    g_pVAdudAcad = nullptr;
    // Row 1, row 0; the same row again and a point without coordinates
    // ask nothing.
    EXPECT_EQ(zoom.appels, (std::vector<std::string>{"110.000 210.000 0.000 0", "100.000 200.000 10.000 0"}));
}

TEST_F(ListeTable, RowTipIsTheWholeRecord)
{
    CLinesPoints t;
    t.m_Separ = ';';
    ASSERT_NE(t.Add("TY=RR;No=A;04=mur", 1), nullptr);
    Page p({{{CODE("No")}, 'N'}});
    p.list.Fill(&t);
    ui::NmLvGetInfoTip tip;
    tip.hdr.hwndFrom = p.list.hwnd();
    tip.hdr.code = ui::LVN_GETINFOTIP;
    tip.iItem = 0;
    LRESULT r = 1;
    // The notification is handed straight to the list, without a mouse; the handler fills
    // tip.text.
    EXPECT_TRUE(p.list.OnChildNotify(ui::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), &r));
    CString attendu;
    t.At(0)->ToString(attendu, ';');
    EXPECT_EQ(tip.text, attendu);
    EXPECT_NE(tip.text.find("04=mur"), std::string::npos);

    // The mouse at rest on the row: the list asks for the tip itself.
    ui::ListView(p.list.hwnd()).setExtendedStyle(ui::LVS_EX_INFOTIP | ui::LVS_EX_FULLROWSELECT);
    std::string vu;
    ui::Driver d;
    // The text is read by an action queued after the hover, while the driver is still running.
    d.hoverCell(kList, 0, 0).call([&] { vu = ui::ListView(p.list.hwnd()).infoTip(); });
    d.run(p.dialog.hwnd());
    EXPECT_EQ(vu, attendu);
}

TEST_F(ListeTable, ReloadIsAskedOnlyForAFileChangedSinceItsKnownTime)
{
    ecrit(P("a.Points"), "VERSION=100\r\n");
    std::int64_t connu = 0;
    EXPECT_EQ(fGetDateFichier(P("absent.Points").c_str(), connu), 0);
    ASSERT_EQ(fGetDateFichier(P("a.Points").c_str(), connu), 1);
    ui::Driver d;
    d.answer(ui::IDYES);
    // The answer Yes is already waiting, so a question put by mistake would show in boxes().
    EXPECT_EQ(fFichierModifie(P("a.Points").c_str(), connu), 0);  // not changed: no question
    EXPECT_TRUE(d.boxes().empty());
    // A minute is added to the known time, so the file differs from it without any waiting.
    ASSERT_TRUE(sys::setFileTime(P("a.Points"), connu + 60));
    EXPECT_EQ(fFichierModifie(P("a.Points").c_str(), connu), 1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(d.boxes()[0].text.find("Modifié\nLe Recharger ?"), std::string::npos) << d.boxes()[0].text;
    std::int64_t t = 0;
    fGetDateFichier(P("a.Points").c_str(), t);
    // After the reload is accepted, connu takes the file's new time, so the same change is not
    // asked about twice.
    EXPECT_EQ(connu, t);
    std::int64_t zero = 0;  // an unknown time takes the file's without asking
    EXPECT_EQ(fFichierModifie(P("a.Points").c_str(), zero), 0);
    EXPECT_EQ(zero, t);
    EXPECT_EQ(d.boxes().size(), 1u);
}

// PATH is emptied of real directories during the test, so opening the printed page starts no
// program. The tests still run python3 and tidy, because they call them by full path.
class Impression : public ListeTable {
protected:
    void SetUp() override
    {
        ListeTable::SetUp();
        m_Path = sys::getEnv("PATH").value_or("");
        sys::setEnv("PATH", "/nonexistent");  // no xdg-open: the opening is recorded
    }
    void TearDown() override { sys::setEnv("PATH", m_Path.c_str()); }
    std::string m_Path;
    void remplir(int n)
    {
        t.m_Separ = ';';
        // The title and the code 04 hold the characters that HTML gives a meaning to: angle
        // brackets, ampersand and quotes.
        t.m_LigneTitre = "TITLE=Levé <rue> & \"place\"";
        for (int i = 1; i <= n; ++i) {
            std::string l = "TY=RR;No=P" + std::to_string(i) + ";_X=" + std::to_string(i) + ".5;04=a<b>&\"c\"";
            // A failed assertion here leaves this function but not the test that called it.
            ASSERT_NE(t.Add(l.c_str(), 1), nullptr);
        }
        // The flag 16 on the second record is what gives its row the class "rose" in the printed
        // page.
        t.At(1)->m_Flags |= 16;
    }
    CLinesPoints t;
};

// With 40 rows to a page, 34 are left for records: 80 records make pages of 34, 34 and 12, which
// begin at P1, P35 and P69.
TEST_F(Impression, PagesOfFortyRowsHoldThirtyFourRecordsAndEveryTextIsEscaped)
{
    remplir(80);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}, {{CODE("04")}, 'T'}});
    p.list.Fill(&t);
    // Collects the rows of each table named tableTOPO, skips the first two, then prints the count
    // with the first and third cells of the first record. The parser turns entities back into
    // characters, so the cells must read as the original text. The last line lists the row classes
    // of the first page.
    const std::string script =
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "  def __init__(s):\n"
        "    super().__init__(convert_charrefs=True); s.pages=[]; s.row=None; s.cell=None; s.intable=False\n"
        "  def handle_starttag(s,tag,a):\n"
        "    a=dict(a)\n"
        "    if tag=='table' and a.get('id')=='tableTOPO': s.pages.append([]); s.intable=True\n"
        "    elif tag=='tr' and s.intable: s.row=[]; s.pages[-1].append((a.get('class'),s.row))\n"
        "    elif tag=='td' and s.row is not None: s.cell=[]; s.row.append(s.cell)\n"
        "  def handle_endtag(s,tag):\n"
        "    if tag=='td': s.cell=None\n"
        "    elif tag=='tr': s.row=None\n"
        "    elif tag=='table': s.intable=False\n"
        "  def handle_data(s,d):\n"
        "    if s.cell is not None: s.cell.append(d)\n"
        "p=P(); p.feed(open(sys.argv[1],encoding='cp1252').read())\n"
        "for rows in p.pages:\n"
        "  data=rows[2:]\n"
        "  print(len(data), data[0][1][0] and ''.join(data[0][1][0]), ''.join(data[0][1][2]) if len(data[0][1])>2 else '')\n"
        "print([c for c,r in p.pages[0][2:] if c])\n";
    // Both forms of print must give the same records, pages and escaping; just the start of the
    // file differs.
    for (const bool jolie : {false, true}) {
        const std::string f = P(jolie ? "jolie.htm" : "page.htm");
        CString extra = "Note <1>\nligne & 2";
        const int n = jolie ? p.list.PrintToPrettyHtml(f.c_str(), 40, extra, 0) : p.list.PrintToHtml(f.c_str(), 40, extra, 0);
        EXPECT_EQ(n, 80);
        const std::string page = lit(f);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_EQ(page.find("<rue>"), std::string::npos);
        EXPECT_NE(page.find("a&lt;b&gt;&amp;&quot;c&quot;"), std::string::npos);
        EXPECT_NE(page.find("Note &lt;1&gt;<br>ligne &amp; 2<br>"), std::string::npos);
        EXPECT_NE(page.find("Levé &lt;rue&gt; &amp; &quot;place&quot;"), std::string::npos);
        // Both expected beginnings are 14 characters long, the length given to compare.
        EXPECT_EQ(page.compare(0, 14, jolie ? "<html><head>\n<" : "<!DOCTYPE HTML"), 0) << page.substr(0, 40);
        int code = -1;
        const std::string sortie = python(script, {sys::hostPath(f)}, &code);
        ASSERT_EQ(code, 0) << sortie;
        EXPECT_EQ(sortie, "34 P1 a<b>&\"c\"\n34 P35 a<b>&\"c\"\n12 P69 a<b>&\"c\"\n['rose']\n");
        const std::string tidy = tavik::test::runProgram(
            {"/usr/bin/tidy", "-e", "-q", "-win1252", sys::hostPath(f)}, &code);
        EXPECT_LT(code, 2) << tidy;  // warnings only, no error
        EXPECT_EQ(tidy.find("Error"), std::string::npos) << tidy;
    }
}

TEST_F(Impression, SelectedRowsAsTextAndTheDefaultFileOpened)
{
    remplir(5);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}});
    p.list.Fill(&t);
    p.list.setItemState(3, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    CString texte;
    // With a null file name the page goes into the string, and 3 as the last argument keeps it to
    // the selected rows: row 3 is P4.
    EXPECT_EQ(p.list.PrintToHtml(nullptr, 0, texte, 3), 1);
    EXPECT_NE(texte.find("P4"), std::string::npos);
    EXPECT_EQ(texte.find("P3"), std::string::npos);
    EXPECT_NE(texte.find("</tr>\r\n"), std::string::npos);
    EXPECT_EQ(texte.find("\n\n"), std::string::npos);

    CString rien;
    // An empty file name, unlike a null one, writes all the rows to a default file, whose name
    // ends in the thread's number in at least four hexadecimal digits.
    const int n = p.list.PrintToHtml("", 0, rien, 0);
    EXPECT_EQ(n, 5);
    char nom[64];
    std::snprintf(nom, sizeof nom, "C:\\TEMP\\Topo_%04x.HTM", static_cast<unsigned>(sys::getCurrentThreadId()));
    EXPECT_NE(lit(nom).find("P5"), std::string::npos);
    std::string journal;
    // The opening of the document leaves its name in this log, which stands for the viewer that
    // was not started.
    ASSERT_TRUE(sys::readFile(sys::windowsPath(tavik::test::rootPath() + "/trace/documents.log"), journal));
    EXPECT_NE(journal.find(nom), std::string::npos) << journal;
}

TEST_F(ListeTable, CsvThroughAListFollowsTheDisplayOrder)
{
    CLinesPoints t;
    t.m_Separ = ';';
    ASSERT_NE(t.Add("TY=RR;No=P1;_X=1.5;04=mur", 1), nullptr);
    Page p({{{CODE("No")}, 'N'}, {{CODE("_X")}, 'C'}, {{CODE("04")}, 'T'}});
    p.list.Fill(&t);
    // The order lists column indices from left to right: 04, No, _X. The file follows it, although
    // the columns were inserted as No, _X, 04.
    ASSERT_TRUE(p.list.setColumnOrder({2, 0, 1}));
    ASSERT_EQ(t.SaveToFile(P("o.csv").c_str(), 0, &p.list), 1);
    int code = -1;
    const std::string sortie = python(
        "import csv,sys\n"
        "for r in csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'): print('|'.join(r))\n",
        {sys::hostPath(P("o.csv"))}, &code);
    ASSERT_EQ(code, 0) << sortie;
    EXPECT_EQ(sortie, "04:(04)|No:(No)|_X:(_X)\nmur|P1|1.5000\n");
}

}  // namespace
