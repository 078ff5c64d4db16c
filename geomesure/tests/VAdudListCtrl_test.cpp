// The survey table list: cells and their result bits, the stale marker,
// the edit rules and the sort by column.
#include "geomesure/windows/VAdudListCtrl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

constexpr int kList = 100;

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
            list.SetColumnCodes(c++, codes);
        }
    }
    // The names of the rows in list order.
    std::string noms()
    {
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
        g_VAdudCodes.Reset();
    }
};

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
    EXPECT_EQ(p.noms(), "C B E A D ");
    p.list.SortColum(-2);  // without a value last; ties still in table order
    EXPECT_EQ(p.noms(), "A D E B C ");
    p.list.SortColum(3);  // distances: absolute values
    EXPECT_EQ(p.noms(), "C E A D B ");
    p.list.SortColum(-1);
    EXPECT_EQ(p.noms(), "E D C B A ");
}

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
    EXPECT_EQ(p.list.GetValue(0, 0, v) & ~1, 8 | 32);
    EXPECT_EQ(v, "ST1");
    EXPECT_EQ(p.list.GetValue(1, 0, v), 1);
    EXPECT_EQ(v, "P1");
    EXPECT_EQ(p.list.GetValue(2, 0, v) & ~1, 8);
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

    c.Add("TY=V;05=P2", 1);
    EXPECT_TRUE(p.list.isModifyAddDelete());
    EXPECT_EQ(p.list.GetValue(0, 0, v), VAdudListCtrl::kStale);
    EXPECT_EQ(v, "");
    p.list.Fill(&c);
    EXPECT_FALSE(p.list.isModifyAddDelete());
    EXPECT_EQ(p.list.GetValue(3, 0, v), 1);
    EXPECT_EQ(v, "P2");
}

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
    for (int i : {7, 2, 4}) p.list.InsertItem(p.list.m_nItems, reinterpret_cast<DWORD_PTR>(t.At(i)));
    ASSERT_EQ(t.SaveToFile(P("l.Points").c_str(), 0, &p.list), 3);
    std::string texte = lit(P("l.Points"));
    for (const char* ligne : {"\nNo=P8;04=c<8>;_X=8.5000\r\nNo=P3;04=c<3>;_X=3.5000\r\n"
                              "No=P5;04=c<5>;_X=5.5000\r\n"})
        EXPECT_NE(texte.find(ligne), std::string::npos) << ligne << texte;
    EXPECT_EQ(texte.find("P1;"), std::string::npos);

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

}  // namespace
