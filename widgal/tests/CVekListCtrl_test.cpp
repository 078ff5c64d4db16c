// The list and its header, and the column chooser, driven by mouse and keys.
#include "widgal/widgets/CVekListCtrl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/CDialColonnes.h"

namespace {

constexpr int kList = 100;
enum { kTriDecroissant = 9, kPasDeTri = 10, kTriCroissant = 11, kChoisir = 20, kToutes = 21 };

// A modeless page with a list of three columns and five rows.
struct Page {
    ui::Dialog dialog;
    CVekListCtrl list;
    explicit Page(const char* regName = "")
    {
        ui::DialogTemplate t;
        t.title = "Points";
        t.cx = 250;
        t.cy = 150;
        t.controls = {ui::listView(kList, 0, 0, 250, 150, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        list.m_strRegName = regName;
        list.InsertColumn(0, "Nom", ui::LVCFMT_LEFT, 60, 'T', 20, 0);
        list.InsertColumn(1, "Code", ui::LVCFMT_RIGHT, 50, 'I', 0, 0);
        list.InsertColumn(2, "Altitude\nNGF", ui::LVCFMT_RIGHT, 70, 'T', 10, 0);
        const char* rows[][3] = {{"Borne", "12", "101.5"}, {"Éclat", "3", "99.0"}, {"Arbre", "7", "120.2"},
                                 {"Zinc", "30", "88.8"}, {"clou", "5", "100.0"}};
        for (int r = 0; r < 5; ++r) {
            list.InsertItem(r, rows[r][0]);
            list.setItemText(r, 1, rows[r][1]);
            list.setItemText(r, 2, rows[r][2]);
        }
        list.UpdateItemCount();
    }
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> out;
        for (int r = 0; r < list.itemCount(); ++r) out.push_back(list.itemText(r, c));
        return out;
    }
};

std::uint32_t regDword(const std::string& path, const char* value)
{
    sys::RegKey key;
    std::uint32_t v = 0xDEADBEEF;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, path, key) == 0) key.getDword(value, v);
    return v;
}

}  // namespace

TEST(CVekListCtrl, HeaderClicksToggleTheSortAndTheMenuClearsIt)
{
    Page p;
    ui::Driver d;
    d.clickHeader(kList, 0)
        .call([&] {
            EXPECT_EQ(p.list.m_ColSort, -1);  // column 0 was the sort: reversed
            EXPECT_EQ(p.column(0), (std::vector<std::string>{"Éclat", "clou", "Zinc", "Borne", "Arbre"}));
        })
        .clickHeader(kList, 1)
        .call([&] {
            EXPECT_EQ(p.list.m_ColSort, 2);
            // Texts compared byte by byte.
            EXPECT_EQ(p.column(1), (std::vector<std::string>{"12", "3", "30", "5", "7"}));
            EXPECT_EQ(p.list.GetItemData(0), 0u);  // numbered for the sort, then row 0 cleared
        })
        .clickHeader(kList, 1)
        .call([&] { EXPECT_EQ(p.list.m_ColSort, -2); })
        .rightClickHeader(kList, 2)
        .menu(kPasDeTri)
        .call([&] {
            EXPECT_EQ(p.list.m_ColSort, 0);
            EXPECT_EQ(p.column(1), (std::vector<std::string>{"7", "5", "30", "3", "12"}));
        })
        .rightClickHeader(kList, 2)
        .menu(kTriCroissant)
        .call([&] { EXPECT_EQ(p.list.m_ColSort, 3); });
    d.run(p.dialog.hwnd());
    ASSERT_EQ(d.menus().size(), 2u);
    EXPECT_EQ(d.menus()[0].items,
              "11 Tri Croissant\n9 Tri Décroissant\n10 Pas de Tri\n--\n20 Choisir les colonnes\n"
              "21 Afficher toutes les colonnes\n");
    EXPECT_TRUE(d.done());
}

TEST(CVekListCtrl, SortKeepsTheFocusedRow)
{
    Page p;
    ui::Driver d;
    d.clickCell(kList, 1, 0).clickHeader(kList, 2).call([&] {
        const int focused = p.list.nextItem(-1, ui::LVNI_FOCUSED);
        EXPECT_EQ(p.list.itemText(focused, 0), "Éclat");
        EXPECT_EQ(p.list.m_nCurItem, focused);
    });
    d.run(p.dialog.hwnd());
}

TEST(CVekListCtrl, ChooserHidesKeepingTheWidthAndAllColumnsComeBack)
{
    Page p("Essai");
    p.list.m_nFirstDataCol = 0;
    const std::string key = vekListKeyPath("Essai");
    EXPECT_EQ(key, "Software\\TAVIK_32\\CVekListCtrl\\Essai");
    ui::Driver d;
    d.rightClickHeader(kList, 1)
        .menu(kChoisir)
        .call([&] {
            auto* chooser = dynamic_cast<CDialColonnes*>(ui::currentModalDialog());
            ASSERT_NE(chooser, nullptr);
            ASSERT_EQ(chooser->m_List.itemCount(), 2);  // column 0 is not offered
            EXPECT_EQ(chooser->m_List.itemText(0, 0), "Code");
            EXPECT_TRUE(chooser->m_List.check(0));
            EXPECT_EQ(chooser->m_List.columnTitle(0), "Colonnes à afficher");
        })
        .clickCell(1025, 0, 0, 0, ui::Point{6, 8})  // untick "Code"
        .close(ui::IDOK)
        .call([&] {
            EXPECT_EQ(p.list.columnWidth(1), 0);
            EXPECT_EQ(p.list.GetColumnWidth(1), -50);
            EXPECT_EQ(static_cast<int>(regDword(key + "\\Col_001", "Width")), -50);
            EXPECT_EQ(regDword(key, "NCol"), 3u);
        })
        .rightClickHeader(kList, 0)
        .menu(kChoisir)
        .close(ui::IDCANCEL)  // nothing changes
        .rightClickHeader(kList, 0)
        .menu(kToutes)
        .call([&] { EXPECT_EQ(p.list.GetColumnWidth(1), 50); });
    d.run(p.dialog.hwnd());

    // A column hidden narrow comes back at least 20 pixels wide.
    p.list.SetColumnWidth(2, 12);
    p.list.SetColumnWidth(2, -12);
    ui::Driver d2;
    d2.rightClickHeader(kList, 0).menu(kChoisir).clickCell(1025, 1, 0, 0, ui::Point{6, 8}).close(ui::IDOK);
    d2.run(p.dialog.hwnd());
    EXPECT_EQ(p.list.GetColumnWidth(2), 20);
}

TEST(CVekListCtrl, LayoutSavedAndLoadedByTitle)
{
    {
        Page a("Points");
        a.list.SetColumnWidth(0, 80);
        a.list.SetColumnWidth(2, -70);
        a.list.m_ColSort = -2;
        a.list.SetItemHeight(18);
        a.list.setColumnOrder({0, 2, 1});
        EXPECT_EQ(a.list.SaveHeadToReg(nullptr, nullptr), 3);
    }
    const std::string key = vekListKeyPath("Points");
    EXPECT_EQ(regDword(key, "ItemHeight"), 18u);
    EXPECT_EQ(regDword(key + "\\Col_002", "Order"), 1u);
    sys::RegKey col;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, key + "\\Col_002", col), 0);
    std::uint32_t type = 0;
    std::string name;
    ASSERT_EQ(col.queryValue("Name", type, name), 0);
    EXPECT_EQ(name, std::string("Altitude\nNGF") + '\0');

    // Another program's list, columns in another order, one more: matched
    // by title.
    ui::DialogTemplate t;
    t.title = "Autre";
    t.cx = 250;
    t.cy = 150;
    t.controls = {ui::listView(kList, 0, 0, 250, 150, ui::LVS_REPORT)};
    ui::Dialog dialog(t);
    dialog.createModeless();
    CVekListCtrl b;
    b.subclass(dialog.item(kList));
    b.InsertColumn(0, "Altitude\nNGF", ui::LVCFMT_RIGHT, 30, 'T', 10, 0);
    b.InsertColumn(1, "Nom", ui::LVCFMT_LEFT, 30, 'T', 20, 0);
    b.InsertColumn(2, "Extra", ui::LVCFMT_LEFT, 30, 'T', 20, 0);
    b.InsertColumn(3, "Code", ui::LVCFMT_LEFT, 30, 'T', 20, 0);
    EXPECT_EQ(b.LoadHeadFromReg("Points", 0, nullptr), 0);  // counts differ: only height and sort
    EXPECT_EQ(b.m_ColSort, -2);
    EXPECT_EQ(b.m_nItemHeight, 18);
    EXPECT_EQ(b.LoadHeadFromReg("Points", 1 | 2, nullptr), 3);
    EXPECT_EQ(b.GetColumnWidth(1), 80);
    EXPECT_EQ(b.GetColumnWidth(0), -70);
    EXPECT_EQ(b.GetColumnWidth(2), 30);
    EXPECT_EQ(b.GetColumnWidth(3), 50);
}

TEST(CVekListCtrl, HeaderOfSeveralLinesAndItsArrow)
{
    Page p;
    ui::Rect r;
    sys::getWindowRect(p.list.header(), r);
    EXPECT_EQ(r.bottom - r.top, 1 + 14);  // computed once, at the first column
    EXPECT_EQ(p.list.GetHeaderCtrl()->CalculHeight(), 1 + 14 * 2);  // "Altitude\nNGF"
    p.list.InsertColumn(3, "Un\nDeux\nTrois", ui::LVCFMT_LEFT, 60, 'T', 10, 0);
    EXPECT_EQ(p.list.GetHeaderCtrl()->CalculHeight(), 1 + 14 * 3);
    ui::pump();
    sys::getWindowRect(p.list.header(), r);
    EXPECT_EQ(r.bottom - r.top, 1 + 14 * 3);
    p.list.GetHeaderCtrl()->m_nSortIndicator = -2;
    p.list.GetHeaderCtrl()->redraw();
    const std::string ops = p.list.GetHeaderCtrl()->canvas().text();
    // Column 1 (60-110): descending arrow, base at bottom - 3 = 39, apex at top + 1 = 2.
    EXPECT_NE(ops.find("line 97,39-102,2 #696969"), std::string::npos) << ops;
    EXPECT_NE(ops.find("line 102,2-107,39 #ffffff"), std::string::npos) << ops;
    EXPECT_NE(ops.find("text 62,0-86,13 #000000 \"Code\""), std::string::npos) << ops;
}

TEST(CVekListCtrl, DragsOfTheFirstColumnOrBeforeItAreRefused)
{
    Page p;
    ui::Driver d;
    d.dragHeader(kList, 0, 150)
        .call([&] { EXPECT_EQ(p.list.columnOrder(), (std::vector<int>{0, 1, 2})); })
        .dragHeader(kList, 2, 20)
        .call([&] { EXPECT_EQ(p.list.columnOrder(), (std::vector<int>{0, 1, 2})); })
        .dragHeader(kList, 2, 70)
        .call([&] { EXPECT_EQ(p.list.columnOrder(), (std::vector<int>{0, 2, 1})); });
    d.run(p.dialog.hwnd());
}

TEST(CVekListCtrl, CtrlASelectsAllAndADividerDoubleClickFits)
{
    Page p;
    ui::Driver d;
    d.clickCell(kList, 0, 0).key('A', ui::kCtrl).doubleClickDivider(kList, 2);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.list.selectedCount(), 5);
    EXPECT_EQ(p.list.GetColumnWidth(2), 5 * ui::kCharWidth + 15);
}
