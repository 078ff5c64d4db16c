// The list view and its header, driven by mouse and keys.
#include "platform/ui/ListView.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"

namespace {

constexpr int kList = 100;

// A modeless page holding one list of 10 rows and 3 columns (40, 60, 80
// pixels): row r, column c reads "r.c", data r + 1.
struct Page {
    ui::Dialog dialog;
    ui::ListView list;
    std::vector<std::string> events;

    // The defaults give a report list without extended styles; tests that need check boxes, header
    // drags or owner data pass their own.
    explicit Page(std::uint32_t style = ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS, std::uint32_t ex = 0)
    {
        ui::DialogTemplate t;
        t.title = "Liste";
        t.cx = 200;
        t.cy = 150;
        t.style = ui::WS_POPUP | ui::WS_CAPTION;
        t.controls = {ui::listView(kList, 0, 0, 200, 150, style)};
        dialog.setTemplate(t);
        dialog.createModeless();
        // subclass() needs the control's window, which exists once createModeless() has run.
        list.subclass(dialog.item(kList));
        list.setExtendedStyle(ex);
        list.insertColumn(0, "Nom", ui::LVCFMT_LEFT, 40);
        list.insertColumn(1, "X", ui::LVCFMT_RIGHT, 60);
        list.insertColumn(2, "Y", ui::LVCFMT_RIGHT, 80);
        if (!(style & ui::LVS_OWNERDATA)) {
            for (int r = 0; r < 10; ++r) {
                list.insertItem(r, std::to_string(r) + ".0");
                for (int c = 1; c < 3; ++c) list.setItemText(r, c, std::to_string(r) + "." + std::to_string(c));
                // The data moves with its row, so it still names the row after a sort: row 3
                // carries 4 wherever it ends.
                list.setItemData(r, static_cast<std::uintptr_t>(r + 1));
            }
        }
        // Each notification is kept as "code:item,subitem". The code is unsigned, and the cast to
        // int brings back its negative value, so a click on row 1, column 1 reads "-2:1,1". The
        // handlers capture this, so a Page must stay where it was built.
        for (unsigned code : {ui::NM_CLICK, ui::NM_RCLICK, ui::NM_DBLCLK, ui::LVN_COLUMNCLICK})
            dialog.handleNotify(kList, code, [this, code](const ui::NmHdr& h) {
                const auto& nm = reinterpret_cast<const ui::NmListView&>(h);
                events.push_back(std::to_string(static_cast<int>(code)) + ":" + std::to_string(nm.iItem) + "," +
                                 std::to_string(nm.iSubItem));
                return 0;
            });
    }
    std::vector<int> selected() const
    {
        std::vector<int> out;
        // nextItem() looks after the index it is given, so -1 starts at row 0; a negative answer
        // ends the loop. The rows come out in ascending order, whatever the order of the clicks.
        for (int i = list.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = list.nextItem(i, ui::LVNI_SELECTED))
            out.push_back(i);
        return out;
    }
};

}  // namespace

TEST(ListView, GeometryAndHitTests)
{
    Page p;
    EXPECT_EQ(p.list.rowHeight(), ui::kListRowHeight);
    ui::Rect r;
    ASSERT_TRUE(p.list.subItemRect(2, 1, ui::LVIR_BOUNDS, r));
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.top, ui::kHeaderHeight + 2 * ui::kListRowHeight);
    ASSERT_TRUE(p.list.subItemRect(2, 0, ui::LVIR_BOUNDS, r));
    EXPECT_EQ(r.right, 180);  // column 0 with LVIR_BOUNDS: the whole row
    // The points sit near edges: 50 is in column 1 (40 to 99), 179 is the last pixel of column 2,
    // and 16 below the top of row 9 is its last line, rows being 17 high. Just below row 9, or
    // right of 180, there is no item.
    const struct {
        int x, y;
        int item, sub;
        unsigned flags;
    } kHits[] = {
        {10, ui::kHeaderHeight + 1, 0, 0, ui::LVHT_ONITEMLABEL},
        {50, ui::kHeaderHeight + ui::kListRowHeight, 1, 1, ui::LVHT_ONITEMLABEL},
        {179, ui::kHeaderHeight + 9 * ui::kListRowHeight + 16, 9, 2, ui::LVHT_ONITEMLABEL},
        {10, 3, 0, 0, ui::LVHT_ONITEMLABEL},  // in the header: row 0, as the platform truncates
        {10, ui::kHeaderHeight + 10 * ui::kListRowHeight, -1, 0, ui::LVHT_NOWHERE},
        {190, ui::kHeaderHeight + 1, -1, 0, ui::LVHT_NOWHERE},
    };
    for (const auto& h : kHits) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        ui::LvHitTestInfo info;
        info.pt = ui::Point{h.x, h.y};
        EXPECT_EQ(p.list.subItemHitTest(info), h.item);
        EXPECT_EQ(info.iSubItem, h.sub);
        EXPECT_EQ(info.flags, h.flags);
    }
    for (int row = 10; row < 30; ++row) p.list.insertItem(row, "+");
    // scroll() takes pixels and topIndex() counts rows, so three row heights put row 3 on top.
    p.list.scroll(0, 3 * ui::kListRowHeight);
    EXPECT_EQ(p.list.topIndex(), 3);
    p.list.ensureVisible(0);
    EXPECT_EQ(p.list.topIndex(), 0);
}

TEST(ListView, ClicksSelectAsAUserExpects)
{
    Page p;
    ui::Driver d;
    // The steps wait for run(); each call() checks what the step before it left. Ctrl adds row 3
    // and makes it the anchor, so Shift on 5 replaces the selection by 3 to 5 and drops 1. A right
    // click keeps a selection it falls in and otherwise selects its own row.
    d.clickCell(kList, 1, 1)
        .call([&] { EXPECT_EQ(p.selected(), std::vector<int>{1}); })
        .clickCell(kList, 3, 0, ui::kCtrl)
        .call([&] { EXPECT_EQ(p.selected(), (std::vector<int>{1, 3})); })
        .clickCell(kList, 5, 2, ui::kShift)
        .call([&] { EXPECT_EQ(p.selected(), (std::vector<int>{3, 4, 5})); })
        .rightClickCell(kList, 4, 1)
        .call([&] { EXPECT_EQ(p.selected(), (std::vector<int>{3, 4, 5})); })  // inside the selection
        .rightClickCell(kList, 8, 1)
        .call([&] { EXPECT_EQ(p.selected(), std::vector<int>{8}); })
        .key(ui::VK_DOWN)
        .call([&] {
            EXPECT_EQ(p.selected(), std::vector<int>{9});
            EXPECT_EQ(p.list.nextItem(-1, ui::LVNI_FOCUSED), 9);
        });
    d.run(p.dialog.hwnd());
    // Five clicks give five entries, -2 for the left button and -5 for the right; the arrow key
    // adds none.
    const std::vector<std::string> expected{"-2:1,1", "-2:3,0", "-2:5,2", "-5:4,1", "-5:8,1"};
    EXPECT_EQ(p.events, expected);
}

TEST(ListView, CheckBoxesToggleByClickOnTheBoxAndBySpace)
{
    Page p(ui::LVS_REPORT, ui::LVS_EX_CHECKBOXES);
    ui::Driver d;
    // The point is an offset within the cell and lands on the box. On row 4 the click selects and
    // the space bar ticks; had the click ticked the box too, the space bar would have cleared it.
    d.clickCell(kList, 2, 0, 0, ui::Point{6, 8})
        .call([&] {
            EXPECT_TRUE(p.list.check(2));
            EXPECT_TRUE(p.selected().empty());  // the box is not the label
        })
        .clickCell(kList, 4, 0)
        .key(ui::VK_SPACE)
        .call([&] {
            EXPECT_TRUE(p.list.check(4));
            EXPECT_EQ(p.selected(), std::vector<int>{4});
        });
    d.run(p.dialog.hwnd());
}

TEST(ListView, HeaderClicksAndDrags)
{
    Page p(ui::LVS_REPORT, ui::LVS_EX_HEADERDRAGDROP);
    ui::Driver d;
    // The header click reports item -1, as no row is involved. The drag drops column 2 in front of
    // column 0 and must not count as another click.
    d.clickHeader(kList, 2).dragHeader(kList, 2, 5);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.events, std::vector<std::string>{"-108:-1,2"});
    EXPECT_EQ(p.list.columnOrder(), (std::vector<int>{2, 0, 1}));
    ui::Rect r;
    // Columns keep their index when moved: column 0 is now drawn after column 2, so it starts at
    // that column's width, 80.
    ASSERT_TRUE(p.list.subItemRect(0, 0, ui::LVIR_LABEL, r));
    EXPECT_EQ(r.left, 80);

    Page fixed;  // without LVS_EX_HEADERDRAGDROP the list refuses the drag
    ui::Driver d2;
    d2.dragHeader(kList, 2, 5);
    d2.run(fixed.dialog.hwnd());
    EXPECT_EQ(fixed.list.columnOrder(), (std::vector<int>{0, 1, 2}));
}

namespace {

// Reads the rows while they are sorted, as a list's own compare function
// does: the rows must stay in place during the sort.
int byColumn2Descending(ui::LParam a, ui::LParam b, ui::LParam list)
{
    // a and b are the data of two rows, not their indexes, so the texts are found by searching.
    // The comparison is turned round for descending order: with "0.2" for a and "1.2" for b the
    // result is positive and b goes first.
    const auto* l = reinterpret_cast<const ui::ListView*>(list);
    std::string ta, tb;
    for (int i = 0; i < l->itemCount(); ++i) {
        if (l->itemData(i) == static_cast<std::uintptr_t>(a)) ta = l->itemText(i, 2);
        if (l->itemData(i) == static_cast<std::uintptr_t>(b)) tb = l->itemText(i, 2);
    }
    return tb.compare(ta);
}

}  // namespace

TEST(ListView, SortKeepsStatesWithTheirRows)
{
    Page p;
    p.list.setItemState(3, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    ASSERT_TRUE(p.list.sortItems(byColumn2Descending, reinterpret_cast<ui::LParam>(&p.list)));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.list.itemText(i, 2), std::to_string(9 - i) + ".2");
    // Row 3 ends at 9 - 3 = 6 and takes its selection along.
    EXPECT_EQ(p.selected(), std::vector<int>{6});
}

TEST(ListView, OwnerDataAsksTheParentForTexts)
{
    Page p(ui::LVS_REPORT | ui::LVS_OWNERDATA);
    int asked = 0;
    p.dialog.handleNotify(kList, ui::LVN_GETDISPINFO, [&](const ui::NmHdr& h) {
        // The answer is written into the structure the list passed, hence the cast that takes
        // const away.
        auto& info = const_cast<ui::NmLvDispInfo&>(reinterpret_cast<const ui::NmLvDispInfo&>(h));
        info.text = "L" + std::to_string(info.iItem) + "C" + std::to_string(info.iSubItem);
        ++asked;
        return 0;
    });
    // An owner data list refuses inserted rows; its rows come from setItemCount().
    EXPECT_EQ(p.list.insertItem(0, "refusé"), -1);
    p.list.setItemCount(3);
    EXPECT_EQ(p.list.itemText(2, 1), "L2C1");
    const std::string picture = ui::dump(p.dialog.hwnd());
    EXPECT_NE(picture.find("2    | L2C0 | L2C1 | L2C2"), std::string::npos) << picture;
    EXPECT_GT(asked, 3);
}

TEST(ListView, OwnerDrawnRowsReachTheListsObject)
{
    struct Drawn : ui::ListView {
        std::vector<unsigned> rows;
        bool drawItem(const ui::DrawItemStruct& d) override
        {
            rows.push_back(d.itemId);
            d.dc->fillRect(d.rcItem, ui::rgb(250, 180, 180));
            return true;
        }
    };
    ui::DialogTemplate t;
    t.title = "Dessin";
    t.cx = 100;
    t.cy = 60;  // 97 pixels: the header and 4 rows, a fifth in part
    t.controls = {ui::listView(kList, 0, 0, 100, 60, ui::LVS_REPORT | ui::LVS_OWNERDRAWFIXED)};
    ui::Dialog dialog(t);
    dialog.createModeless();
    Drawn list;
    list.subclass(dialog.item(kList));
    list.insertColumn(0, "A", ui::LVCFMT_LEFT, 50);
    for (int r = 0; r < 8; ++r) list.insertItem(r, "x");
    // pump() lets the list paint. The header and four rows take 17 + 4 * 17 = 85 of the 97 pixels,
    // which leaves 12 for row 4; rows 5 to 7 are out of view.
    ui::pump();
    EXPECT_EQ(list.rows, (std::vector<unsigned>{0, 1, 2, 3, 4}));
    const std::string ops = list.canvas().text();
    // Row 0 lies right below the header, from 17 to 34, and is as wide as the one column.
    EXPECT_NE(ops.find("fill 0,17-50,34 #fab4b4"), std::string::npos) << ops;
}
