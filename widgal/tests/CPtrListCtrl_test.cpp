// The pointer list and the arrays; the tab control, the Enter-aware edit
// and the drawn button.
#include "widgal/widgets/CPtrListCtrl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "widgal/widgets/CMyTabCtrl.h"
#include "widgal/widgets/CRetEdit.h"

namespace {

constexpr int kList = 100;

struct Record {
    int number;
    std::string name;
};

// Cells from the records; sorts on the sort column as the list says.
class Records : public CPtrListCtrl {
public:
    Records() { m_pfnPtrCompare = byColumn; }
    int GetValue(int item, int col, CString& text) override
    {
        const auto* r = reinterpret_cast<const Record*>(GetItemData(item));
        if (!r) return 0;
        text = col == 0 ? std::to_string(r->number) : r->name;
        return 1;
    }
    static int byColumn(void* a, void* b, void* list)
    {
        const auto* l = static_cast<Records*>(list);
        const auto* x = static_cast<Record*>(a);
        const auto* y = static_cast<Record*>(b);
        const int c = std::abs(l->m_ColSort) - 1 == 0 ? (x->number > y->number) - (x->number < y->number)
                                                        : x->name.compare(y->name);
        return l->m_ColSort < 0 ? -c : c;
    }
};

struct Page {
    ui::Dialog dialog;
    Records list;
    std::vector<Record> records;
    Page()
    {
        ui::DialogTemplate t;
        t.title = "Points";
        t.cx = 200;
        t.cy = 60;  // 97 pixels: 4 rows shown under the header
        t.controls = {ui::listView(kList, 0, 0, 200, 60, ui::LVS_REPORT | ui::LVS_OWNERDATA)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        list.InsertColumn(0, "No", ui::LVCFMT_RIGHT, 40, 'I', 0, 0);
        list.InsertColumn(1, "Nom", ui::LVCFMT_LEFT, 80, 'T', 20, 0);
        for (int i = 0; i < 12; ++i) records.push_back({i, std::string(1, static_cast<char>('L' - i))});
        for (Record& r : records) list.InsertItem(list.m_nItems, reinterpret_cast<DWORD_PTR>(&r));
        ui::pump();
    }
    std::vector<int> selected() const
    {
        std::vector<int> out;
        for (int i = list.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = list.nextItem(i, ui::LVNI_SELECTED))
            out.push_back(reinterpret_cast<const Record*>(list.GetItemData(i))->number);
        return out;
    }
    int currentRecord() const { return reinterpret_cast<const Record*>(list.GetItemData(list.m_nCurItem))->number; }
};

}  // namespace

TEST(CPtrListCtrl, ARefillInAnotherOrderKeepsTheSelectionAndThePlace)
{
    Page p;
    ui::Driver d;
    d.clickCell(kList, 8, 1).clickCell(kList, 6, 1, ui::kCtrl);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.selected(), (std::vector<int>{6, 8}));
    EXPECT_EQ(p.currentRecord(), 8);
    ui::Rect before{};
    p.list.itemRect(p.list.m_nCurItem, before, ui::LVIR_BOUNDS);

    // The same records come back reversed.
    EXPECT_EQ(p.list.DeleteStoreAllItems(1), 12);
    EXPECT_EQ(p.list.itemCount(), 0);
    for (int i = 11; i >= 0; --i) p.list.InsertItem(p.list.m_nItems, reinterpret_cast<DWORD_PTR>(&p.records[static_cast<std::size_t>(i)]));
    const int row = p.list.fRestaureSelectedItems();
    EXPECT_EQ(row, 3);
    EXPECT_EQ(p.selected(), (std::vector<int>{8, 6}));
    EXPECT_EQ(p.currentRecord(), 8);
    ui::Rect after{};
    p.list.itemRect(row, after, ui::LVIR_BOUNDS);
    EXPECT_EQ(after.top, before.top);  // where it was on the screen

    // A click forgets the stored selection: the next refill stores the new one.
    ui::Driver d2;
    d2.clickCell(kList, 0, 1);
    d2.run(p.dialog.hwnd());
    EXPECT_EQ(p.list.fDeleteSelectedItems(), 0);
    p.list.DeleteStoreAllItems(2);
    for (Record& r : p.records) p.list.InsertItem(p.list.m_nItems, reinterpret_cast<DWORD_PTR>(&r));
    p.list.fRestaureSelectedItems();
    EXPECT_EQ(p.selected(), std::vector<int>{11});
}

TEST(CPtrListCtrl, SortsThePointersKeepingTheSelection)
{
    Page p;
    p.list.m_ColSort = 0;
    EXPECT_EQ(p.list.SortItems(&Records::byColumn, &p.list), 1);
    EXPECT_EQ(p.list.m_ColSort, 2);  // no sort yet: column 1 ascending
    EXPECT_EQ(p.list.itemText(0, 0), "");  // no texts in the list view: the records have them
    CString cell;
    p.list.GetValue(0, 1, cell);
    EXPECT_EQ(cell, "A");
    ui::Driver d;
    d.clickCell(kList, 2, 1).clickHeader(kList, 0).clickHeader(kList, 0);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.list.m_ColSort, -1);
    EXPECT_EQ(reinterpret_cast<const Record*>(p.list.GetItemData(0))->number, 11);
    EXPECT_EQ(p.selected(), std::vector<int>{9});  // "C" was selected
    EXPECT_EQ(p.list.InsertItem(13, static_cast<DWORD_PTR>(1)), -1);
    EXPECT_EQ(p.list.itemCount(), 12);
    EXPECT_EQ(p.list.SortItems(static_cast<PtrCompare>(nullptr), nullptr), 0);
}

TEST(Arrays, PointerAndStringArraysSortAndSearch)
{
    CMyStringArray strings;
    for (const char* s : {"pomme", "Poire", "abricot", "pomme", "éclair"}) strings.Add(s);
    const void* first = strings.GetAt(0);
    EXPECT_EQ(strings.Sort(CMyStringArray::fCompare, nullptr), 4);
    std::vector<std::string> sorted;
    for (int i = 0; i < strings.GetSize(); ++i) sorted.push_back(strings.GetAt(i));
    EXPECT_EQ(sorted, (std::vector<std::string>{"Poire", "abricot", "pomme", "pomme", "éclair"}));
    EXPECT_EQ(strings.GetAt(2), first);  // equal keys keep their order
    EXPECT_EQ(strings.Find(const_cast<void*>(first)), 2);
    EXPECT_EQ(strings.Find(nullptr), -1);
    CMyPtrArray empty;
    EXPECT_EQ(empty.Sort(CMyStringArray::fCompare, nullptr), -1);

    // Strings left to their owner.
    auto* owned = new CMyStringArray;
    owned->m_bNoDelete = 1;
    char* kept = const_cast<char*>(owned->Add("gardé"));
    delete owned;
    EXPECT_STREQ(kept, "gardé");
    std::free(kept);

    CMyCStringArray names{"ABC", "abd", "ABC", "X"};
    EXPECT_EQ(names.Find("AB", 2), 2);
    EXPECT_EQ(names.Find("abc", 0), -1);
    EXPECT_EQ(names.FindNoCase("abc", 0), 2);
    EXPECT_EQ(names.FindNoCase("AB", 2), 2);
    EXPECT_EQ(names.FindNoCase("ABD", 3), 1);
    EXPECT_EQ(names.FindNoCase("ab", 3), -1);  // three characters compared, the third differs
    EXPECT_EQ(names.Find("Y", 0), -1);
}

TEST(SmallControls, TabPagesShowOneAtATime)
{
    ui::DialogTemplate t;
    t.title = "Onglets";
    t.cx = 200;
    t.cy = 120;
    t.controls = {ui::tabControl(10, 5, 5, 190, 110)};
    ui::Dialog dialog(t);
    dialog.createModeless();
    CMyTabCtrl tabs;
    tabs.subclass(dialog.item(10));
    ui::DialogTemplate page;
    page.style = ui::WS_CHILD | ui::DS_CONTROL;
    page.cx = 100;
    page.cy = 50;
    page.controls = {ui::editBox(21, 5, 5, 60, 12)};
    ui::Dialog one(page), two(page);
    EXPECT_EQ(tabs.AddPage(&one, 1, "Points"), 0);
    two.createModeless(tabs.hwnd(), false);  // made by the caller
    EXPECT_EQ(tabs.AddPage(&two, 0, "Carnet"), 1);
    EXPECT_TRUE(one.isVisible());
    EXPECT_FALSE(two.isVisible());
    ui::Rect first{};
    tabs.itemRect(0, first);
    EXPECT_EQ(two.windowRect().top, first.bottom + 1);
    ui::Driver d;
    d.select(10, "Carnet").call([&] {
        EXPECT_FALSE(one.isVisible());
        EXPECT_TRUE(two.isVisible());
        EXPECT_TRUE(ui::isDescendant(two.hwnd(), sys::getFocus()));
        EXPECT_EQ(tabs.m_nCurPage, 1);
    });
    d.select(10, "Carnet");  // the current tab again: nothing
    d.run(dialog.hwnd());
    EXPECT_EQ(tabs.GetDialog(1), &two);
    EXPECT_EQ(tabs.GetDialog(5), nullptr);
}

TEST(SmallControls, EnterInARetEditMovesToTheNextControl)
{
    ui::DialogTemplate t;
    t.title = "Formulaire";
    t.cx = 150;
    t.cy = 80;
    t.controls = {ui::editBox(1001, 5, 5, 60, 12), ui::editBox(1002, 5, 20, 60, 12),
                  ui::defPushButton(ui::IDOK, "OK", 5, 60, 40, 14)};
    ui::Driver d;
    ui::Dialog dialog(t);
    CRetEdit name;
    dialog.handleMessage(ui::WM_INITDIALOG, [&](ui::WParam, ui::LParam) {
        name.subclass(dialog.item(1001));
        return dialog.onInitDialog() ? 1 : 0;
    });
    d.type(1001, "Nom")
        .key(ui::VK_RETURN)
        .call([&] {
            EXPECT_FALSE(dialog.ended());
            EXPECT_EQ(sys::getFocus(), dialog.item(1002));
        })
        .key(ui::VK_RETURN);  // an ordinary edit: the default button
    EXPECT_EQ(dialog.doModal(), ui::IDOK);
    EXPECT_EQ(name.m_pTarget, dialog.hwnd());
}

TEST(SmallControls, DrawnButtonKeepsItsFaceAndStaysPushed)
{
    ui::DialogTemplate t;
    t.title = "Boutons";
    t.cx = 150;
    t.cy = 80;
    t.controls = {ui::pushButton(50, "Valider", 5, 5, 60, 14, ui::BS_DEFPUSHBUTTON | ui::WS_GROUP)};
    ui::Dialog dialog(t);
    dialog.createModeless();
    CMyButton button;
    button.subclass(dialog.item(50));
    EXPECT_EQ(button.style() & ui::BS_TYPEMASK, ui::BS_OWNERDRAW);
    EXPECT_NE(button.style() & ui::WS_GROUP, 0u);
    button.m_crText = ui::rgb(255, 0, 0);
    button.m_nState = 1;
    button.redraw();
    EXPECT_EQ(button.canvas().text(),
              "control 0,0-90,23 push pushed\nfill 2,2-88,21 #ffffff\ntext 24,5-66,18 #ff0000 \"Valider\"\n");
    button.m_crBack = ui::rgb(0, 0, 128);
    button.m_nState = 0;
    button.redraw();
    EXPECT_EQ(button.canvas().text(),
              "control 0,0-90,23 push\nfill 2,2-88,21 #000080\ntext 24,5-66,18 #ff0000 \"Valider\"\n");
}
