// The editable list, driven through keys and mouse as a user edits a grid.
#include "widgal/widgets/CEditListCtrl.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"

namespace {

constexpr int kList = 100;
// Columns: 0 the row header, 1 "Nom", 2 "X", 3 "Caché" (hidden), 4 "Ok"
// (check box), 5 "Z".
enum { kHead = 0, kNom = 1, kX = 2, kCache = 3, kOk = 4, kZ = 5 };

// A list whose overrides let a test refuse a value or a row and record what the base class asks
// for. Everything not refused goes on to CEditListCtrl, apart from onSubItemChange and
// CancelUpdate, which are answered here.
class Grid : public CEditListCtrl {
public:
    std::vector<std::pair<int, int>> asked;  // onSubItemChange: (item, current column)
    std::string refused = "refus";           // a value SetValue refuses
    bool refuseRow = false;                  // UpdateEdit(2) refuses
    int cancels = 0;

    int onSubItemChange(int item, int) override
    {
        // Stores the current column as it is during the call, not the column passed in. This is
        // how a test can see the temporary -2 set while the editor is being put back.
        asked.emplace_back(item, m_nCurSubItem);
        return 1;
    }
    int SetValue(int item, int col, CString text) override
    {
        // Zero means refused: the base class is not called, so the cell keeps its old text.
        if (text == refused) return 0;
        return CEditListCtrl::SetValue(item, col, text);
    }
    int UpdateEdit(int mode) override
    {
        // Refuses only when bit 2 of the mode is set and the list has edit flags; other calls
        // still reach the base class. The cell's own value can therefore be taken while leaving
        // its row is refused.
        if (refuseRow && (mode & 2) && m_nEditFlags) return 0;
        return CEditListCtrl::UpdateEdit(mode);
    }
    int CancelUpdate() override
    {
        ++cancels;
        return 0;
    }
};

// A dialog holding a grid of six rows. Row r has "P" and r as its name, 100 + r in X and 10 * r in
// Z, and its box is ticked when r is odd, so an expected value tells which row it came from.
struct Page {
    ui::Dialog dialog;
    Grid grid;
    std::vector<int> notified;  // the current-cell notifications' rows
    Page()
    {
        ui::DialogTemplate t;
        t.title = "Grille";
        t.cx = 300;
        t.cy = 150;
        t.controls = {ui::listView(kList, 0, 0, 300, 150, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS)};
        dialog.setTemplate(t);
        // Notes the row that is current when the notification arrives, so the first and last
        // entries show where the user started and ended.
        dialog.handleCommand(kList, kNotifCelluleCourante, [this] { notified.push_back(grid.m_nCurItem); });
        dialog.createModeless();
        // The grid must be attached to the control's window before columns and rows are added,
        // since they go into that window.
        grid.subclass(dialog.item(kList));
        // Column 0 is a row header, so moving with the keys begins at column 1; the wrap to the
        // next row lands there too.
        grid.m_nFirstDataCol = 1;
        grid.InsertColumn(kHead, "", ui::LVCFMT_LEFT, 20, 'T', 0, 0);
        grid.InsertColumn(kNom, "Nom", ui::LVCFMT_LEFT, 80, 'T', 10, 0);
        grid.InsertColumn(kX, "X", ui::LVCFMT_RIGHT, 60, 'N', 12, 0);
        // A width of 0 is what hides this column. Tab goes from X straight to the check box.
        grid.InsertColumn(kCache, "Caché", ui::LVCFMT_LEFT, 0, 'T', 5, 0);
        grid.InsertColumn(kOk, "Ok", ui::LVCFMT_CENTER, 30, 'B', 0, 0);
        grid.InsertColumn(kZ, "Z", ui::LVCFMT_RIGHT, 50, 'N', 12, 0);
        for (int r = 0; r < 6; ++r) {
            grid.InsertItem(r, "");
            grid.setItemText(r, kNom, "P" + std::to_string(r));
            grid.setItemText(r, kX, std::to_string(100 + r));
            // A check box keeps its state as text in the cell: "-1" for ticked, "0" for cleared.
            grid.setItemText(r, kOk, r % 2 ? "-1" : "0");
            grid.setItemText(r, kZ, std::to_string(10 * r));
        }
        grid.m_nEditFlags = 1;
        ui::pump();
    }
    std::pair<int, int> cell() const { return {grid.m_nCurItem, grid.m_nCurSubItem}; }
    // The marker tells a cell with no editor from an editor that is open but empty.
    std::string editor() const { return grid.m_pEditWnd ? grid.m_pEditWnd->text() : "<aucun>"; }
};

using Cell = std::pair<int, int>;

}  // namespace

TEST(CEditListCtrl, TypingAndTabMoveAlongTheVisibleColumnsAndWrap)
{
    Page p;
    ui::Driver d;
    // The whole sequence is only queued here, and the checks inside it run between the keys once
    // run is called. Tab from column 1 visits 2, 4 and 5, then column 1 of the next row.
    d.clickCell(kList, 0, kNom)
        .call([&] {
            EXPECT_EQ(p.cell(), Cell(0, kNom));
            EXPECT_EQ(p.editor(), "P0");
            EXPECT_TRUE(p.grid.m_pEditWnd->hasFocus());
        })
        .type(0, "Durand")
        .key(ui::VK_TAB)
        .call([&] {
            EXPECT_EQ(p.grid.itemText(0, kNom), "Durand");
            EXPECT_EQ(p.cell(), Cell(0, kX));
            EXPECT_EQ(p.editor(), "100");
            EXPECT_NE(p.grid.m_nEditFlags & 4, 0);  // the row was modified
        })
        .key(ui::VK_TAB)
        .call([&] { EXPECT_EQ(p.cell(), Cell(0, kOk)); })  // the hidden column is skipped
        .key(ui::VK_TAB)
        .key(ui::VK_TAB)
        .call([&] {
            EXPECT_EQ(p.cell(), Cell(1, kNom));  // position 1 of the next row
            // Bit 4 marks the current row as modified. It was set by the change to "Durand" and is
            // gone once the row has been left.
            EXPECT_EQ(p.grid.m_nEditFlags & 4, 0);
        })
        .key(ui::VK_LEFT)
        .call([&] { EXPECT_EQ(p.cell(), Cell(0, kZ)); })  // caret at 0: the last position of the row before
        .key(ui::VK_RETURN)
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kNom)); })
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kNom)); })
        .key(ui::VK_RIGHT)  // the whole text selected: its end is the text's
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kX)); })
        .key(ui::VK_TAB, ui::kShift)  // Shift+Tab is Tab to the list
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kOk)); })
        .clickCell(kList, 1, kNom)
        .key(ui::VK_HOME)
        .key(ui::VK_RIGHT)
        .key(ui::VK_RIGHT)
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kNom)); })  // the caret moved within the text
        .key(ui::VK_RIGHT)
        .call([&] { EXPECT_EQ(p.cell(), Cell(1, kX)); })
        .key(ui::VK_END, ui::kCtrl)
        .call([&] { EXPECT_EQ(p.cell(), Cell(5, kZ)); })
        .key(ui::VK_HOME, ui::kCtrl)
        .call([&] { EXPECT_EQ(p.cell(), Cell(0, kNom)); })
        .key(ui::VK_DOWN)
        .key(ui::VK_DOWN)
        .call([&] {
            // Down keeps the column and opens the editor on the new row's text.
            EXPECT_EQ(p.cell(), Cell(2, kNom));
            EXPECT_EQ(p.editor(), "P2");
        });
    d.run(p.dialog.hwnd());
    // Without this check a script that stopped early would pass, because the checks it had not
    // reached would not have run.
    EXPECT_TRUE(d.done());
    EXPECT_EQ(p.notified.front(), 0);
    EXPECT_EQ(p.notified.back(), 2);
}

// The first Escape puts the stored text back in the editor and stays on the cell; a second in a
// row calls CancelUpdate. The count starts again after F2, so the last Escape is a first one and
// cancels stays at 1.
TEST(CEditListCtrl, EscapeOnceRestoresTwiceCancels)
{
    Page p;
    ui::Driver d;
    d.clickCell(kList, 3, kX)
        .type(0, "999")
        .call([&] { EXPECT_EQ(p.editor(), "999"); })
        .key(ui::VK_ESCAPE)
        .call([&] {
            EXPECT_EQ(p.editor(), "103");
            EXPECT_EQ(p.cell(), Cell(3, kX));
            EXPECT_EQ(p.grid.cancels, 0);
        })
        .key(ui::VK_ESCAPE)
        .call([&] { EXPECT_EQ(p.grid.cancels, 1); })
        .key(ui::VK_F2)
        .key(ui::VK_ESCAPE)  // F2 reset the count
        .call([&] { EXPECT_EQ(p.grid.cancels, 1); });
    d.run(p.dialog.hwnd());
    // "999" was never stored: Escape came before anything had moved the edited text into the cell.
    EXPECT_EQ(p.grid.itemText(3, kX), "103");
}

TEST(CEditListCtrl, RefusedValueAndRefusedRowKeepTheUserInPlace)
{
    Page p;
    ui::Driver d;
    d.clickCell(kList, 1, kNom)
        .type(0, "refus")
        .key(ui::VK_TAB)
        .answer(ui::IDOK)
        .call([&] {
            EXPECT_EQ(p.cell(), Cell(1, kNom));
            // The refused text stays out of the list, and the current cell has not moved despite
            // Tab.
            EXPECT_EQ(p.grid.itemText(1, kNom), "P1");
            // The row is refused only from here on, so the steps above test the value alone. The
            // text is then selected again, so that "Martin" replaces the refused word.
            p.grid.refuseRow = true;
            ui::Edit(p.grid.m_pEditWnd->hwnd()).setSel(0, -1);
        })
        .type(0, "Martin")
        .key(ui::VK_DOWN)
        .call([&] {
            EXPECT_EQ(p.cell(), Cell(1, kNom));
            EXPECT_EQ(p.grid.itemText(1, kNom), "Martin");  // the cell was taken, the row was not left
            EXPECT_EQ(p.editor(), "Martin");
        });
    d.run(p.dialog.hwnd());
    // One box in all: the refused value raises it, while the refused row keeps the user in place
    // without a message.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Problème de Données sur 'Nom'");
    // The editor was put back through a cell marked -2.
    EXPECT_NE(std::find(p.grid.asked.begin(), p.grid.asked.end(), Cell(1, -2)), p.grid.asked.end());
}

TEST(CEditListCtrl, CheckBoxesToggleBySpaceAndByAClickNearTheBox)
{
    Page p;
    ui::Rect r;
    // The cell's rectangle is taken before the script runs and serves at the end to work out where
    // the box must have been drawn.
    ASSERT_TRUE(p.grid.subItemRect(2, kOk, ui::LVIR_BOUNDS, r));
    ui::Driver d;
    // Row 2 starts cleared. The centre click ticks it, the click 2 pixels from the cell's left
    // edge changes nothing, and Space clears it again.
    d.clickCell(kList, 2, kOk)
        .call([&] { EXPECT_EQ(p.grid.itemText(2, kOk), "-1"); })  // the centre: toggled
        .clickCell(kList, 2, kOk, 0, ui::Point{2, 8})
        .call([&] { EXPECT_EQ(p.grid.itemText(2, kOk), "-1"); })  // away from the box: not
        .key(ui::VK_SPACE)
        .call([&] {
            EXPECT_EQ(p.grid.itemText(2, kOk), "0");
            EXPECT_EQ(sys::getFocus(), p.grid.hwnd());  // the list, not an editor
        });
    d.run(p.dialog.hwnd());
    const std::string ops = p.grid.canvas().text();
    // Row 2's check box: 14 pixels centred in the 30 x 17 cell.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom + 1) / 2;  // the row drawn 1 pixel lower
    // The columns before it take 20 + 80 + 60 + 0 = 160 pixels, so the cell runs from 160 to 190,
    // cx is 175 and the box spans 168 to 182.
    const std::string box = "control " + std::to_string(cx - 7) + "," + std::to_string(cy - 7) + "-" +
                            std::to_string(cx + 7) + "," + std::to_string(cy + 7) + " check";
    EXPECT_NE(ops.find(box), std::string::npos) << box << "\n" << ops;
}

TEST(CEditListCtrl, DeleteAsksAndLeavesTheRowBeforeCurrent)
{
    Page p;
    ui::Driver d;
    // Ctrl adds rows to the selection, so 1, 2 and 4 are selected. The first Delete is answered No
    // and removes nothing; the second removes all three.
    d.clickCell(kList, 1, kHead)
        .clickCell(kList, 2, kHead, ui::kCtrl)
        .clickCell(kList, 4, kHead, ui::kCtrl)
        .key(ui::VK_DELETE)
        .answer(ui::IDNO)
        .call([&] { EXPECT_EQ(p.grid.itemCount(), 6); })
        .key(ui::VK_DELETE)
        .answer(ui::IDYES);
    d.run(p.dialog.hwnd());
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].text, "D'accord pour Effacer 3 Enregistrements");
    EXPECT_EQ(p.grid.itemCount(), 3);
    // Rows 0, 3 and 5 are left, so "P3" is now at index 1. The current row is 0, the one before
    // the first deleted row.
    EXPECT_EQ(p.grid.itemText(1, kNom), "P3");
    EXPECT_EQ(p.cell(), Cell(0, kHead));
}

TEST(CEditListCtrl, RightClickInsideASelectionKeepsItAndOffersTheMenu)
{
    Page p;
    p.grid.m_nEditFlags = 0;  // a selectable list: the print and copy entries
    ui::Driver d;
    // Shift extends the selection from row 1 to row 3. The right click falls on row 2, inside it,
    // so the three rows stay selected.
    d.clickCell(kList, 1, kNom)
        .clickCell(kList, 3, kNom, ui::kShift)
        .rightClickCell(kList, 2, kNom)
        .menu(0);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.grid.selectedCount(), 3);
    ASSERT_EQ(d.menus().size(), 1u);
    EXPECT_EQ(d.menus()[0].items,
              "268435472 Imprimer la selection (HTML)\n268435473 Imprimer Tout (HTML)\n"
              "268435474 Copier la selection (ClipBoard)\n268435475 Copier tout (ClipBoard)\n");
}

TEST(CEditListCtrl, TheSortArrowFollowsTheSortAndRowsAreDrawnByTheList)
{
    Page p;
    ui::Driver d;
    // The first click on the header sorts by Z and the second turns the order round, which puts 50
    // on top.
    d.clickCell(kList, 1, kNom).clickHeader(kList, kZ).clickHeader(kList, kZ);
    d.run(p.dialog.hwnd());
    // The sort is kept as the column plus one, negative when reversed, so that column 0 can carry
    // a sign as well. For Z, column 5, this is -6, and the header holds the same number for its
    // arrow.
    EXPECT_EQ(p.grid.m_ColSort, -(kZ + 1));
    EXPECT_EQ(p.grid.GetHeaderCtrl()->m_nSortIndicator, -(kZ + 1));
    EXPECT_EQ(p.grid.itemText(0, kZ), "50");
    EXPECT_EQ(p.cell(), Cell(0, kHead));  // the first row is current after a sort
    const std::string ops = p.grid.canvas().text();
    // The current row: white text on black cells.
    EXPECT_NE(ops.find("rect 20,15-100,33 pen #fac8c8 brush #000000"), std::string::npos) << ops;
    EXPECT_NE(ops.find("#ffffff \"P5\""), std::string::npos) << ops;
}

// Builds a list on its own thread and drives it there.
TEST(CEditListCtrl, AListOfAnotherThreadGetsNoKeyHandling)
{
    Page first;  // the hook belongs to this thread
    // No cell has these numbers, so a result that was never filled in cannot be mistaken for a
    // real one.
    std::pair<int, int> after{-9, -9};
    std::string typed;
    std::thread other([&] {
        // The second page is built inside the thread because a window's messages go to the thread
        // that created it; the driver must run there too.
        Page second;
        ui::Driver d;
        d.clickCell(kList, 1, kNom).type(0, "x").key(ui::VK_TAB).key(ui::VK_DOWN);
        d.run(second.dialog.hwnd());
        after = second.cell();
        typed = second.editor();
    });
    // The results are plain variables written by the other thread. Joining it first makes them
    // complete and lets them be read without a lock.
    other.join();
    EXPECT_EQ(after, Cell(1, kNom));  // neither Tab nor Down moved the cell
    EXPECT_EQ(typed, "x");
}
