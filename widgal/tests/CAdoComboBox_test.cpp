// The database combo box and its drop-down list on a database of known
// contents (platform/db/tests/Fixture.h).
#include "widgal/dbwidgets/CAdoComboBox.h"

#include <string>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/db/tests/Fixture.h"
#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"

namespace {

constexpr int kBox = 200;

// The fixture is closed first and its file reopened by path. The cursor location is set before
// anything is opened on the connection, so that the recordsets made from it take the client
// cursor.
_ConnectionPtr connexion()
{
    dbtest::makeFixture().close();
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dbtest::kPath + ";");
    return c;
}

// A modeless dialog whose combo box is taken over by the box under test. The box is declared after
// the dialog and so is destroyed before it.
struct Fiche {
    ui::Dialog dialog;
    CAdoComboBox box;
    std::vector<unsigned> codes;  // notifications of the box, in order
    explicit Fiche(int y = 0)
    {
        ui::DialogTemplate t;
        t.title = "Fiche";
        t.x = 10;
        t.y = y;
        t.cx = 200;
        t.cy = 60;
        t.controls = {ui::comboBox(kBox, 10, 10, 120, 100, ui::CBS_DROPDOWN)};
        dialog.setTemplate(t);
        // The handlers keep this pointer, so a Fiche must stay where it was built: a copy would go
        // on filling the codes of the first one.
        for (unsigned code : {ui::CBN_DROPDOWN, ui::CBN_SELCHANGE, ui::CBN_SELENDOK})
            dialog.handleCommand(kBox, code, [this, code] { codes.push_back(code); });
        dialog.createModeless();
        box.subclass(dialog.item(kBox));
    }
    void open(_ConnectionPtr c, const char* sql = "SELECT NUM, NOM, VILLE FROM CLIENTS ORDER BY NUM")
    {
        // A failed ASSERT leaves only this function; the test that called it goes on without its
        // recordset.
        ASSERT_EQ(box.OpenRecordSet(sql, c, db::adCmdText, db::adOpenKeyset, db::adLockOptimistic), 0);
        box.SetColumLink("NUM", "NOM");
    }
    CAdoListCtrl& list() { return box.m_pDialList->m_List; }
    // A click toggles: it opens a closed drop-down and closes an open one, which is why opensOn
    // clicks twice.
    void click() { box.send(ui::WM_LBUTTONDOWN, 0, 0); }
    // The row the drop-down opens on for a typed text (closing it again).
    int opensOn(const std::string& typed)
    {
        box.SetWindowText(typed.c_str());
        // Item -1 stands for every row. Without this a row left selected by the look-up before
        // would be read as the answer to this one; as it is, -1 means that nothing matched.
        list().setItemState(-1, 0, ui::LVIS_SELECTED);
        click();
        const int row = list().nextItem(-1, ui::LVNI_SELECTED);
        click();
        return row;
    }
};

}  // namespace

TEST(CAdoComboBox, StarLooksUpWithLikeThenEqualityOnDisplayThenLink)
{
    _ConnectionPtr c = connexion();
    Fiche f;
    f.open(c);
    EXPECT_EQ(f.box.m_strColumLink, "NUM");
    EXPECT_EQ(f.box.m_strColumDisplay, "NOM");
    EXPECT_EQ(f.opensOn("ma*"), 1);   // NOM LIKE "ma%": martin
    EXPECT_EQ(f.opensOn("*i*"), 1);   // martin, the first of three
    EXPECT_EQ(f.opensOn("Zoé"), 3);   // NOM = "Zoé"
    EXPECT_EQ(f.opensOn("5"), 4);     // no NOM "5": NUM = 5
    // Rows count from 0 in NUM order, so this name and the number 5 both lead to row 4. The
    // apostrophe must not end the compared text.
    EXPECT_EQ(f.opensOn("O'Brien"), 4);
    // Quotes and words of the criterion language are only compared.
    EXPECT_EQ(f.opensOn("x\" OR NOM LIKE \"%"), -1);
    EXPECT_EQ(f.opensOn("\"martin\""), -1);
    EXPECT_EQ(f.codes.front(), ui::CBN_DROPDOWN);
}

TEST(CAdoComboBox, PickingARowShowsItAndNotifiesTheParent)
{
    _ConnectionPtr c = connexion();
    Fiche f;
    f.open(c);
    f.box.SetWindowText("Dup*");
    f.click();
    EXPECT_TRUE(f.box.m_pDialList->isVisible());
    EXPECT_EQ(f.box.m_pDialList->m_pOwner, &f.box);
    // The row is set directly in place of a mouse click: row 3 is the record with NUM 4, Zoé. The
    // display column then fills the box and the link column gives the value.
    f.list().m_nCurItem = 3;
    f.box.m_pDialList->onOK();
    // Runs the messages still waiting before the window and the notifications are checked.
    ui::pump();
    EXPECT_FALSE(f.box.m_pDialList->isVisible());
    EXPECT_EQ(f.box.text(), "Zoé");
    EXPECT_STREQ(f.box.GetValue(), "4");
    EXPECT_EQ(f.codes, (std::vector<unsigned>{ui::CBN_DROPDOWN, ui::CBN_SELCHANGE, ui::CBN_SELENDOK}));
}

TEST(CAdoComboBox, GetValueAndSetValueFallBackOnTheText)
{
    _ConnectionPtr c = connexion();
    Fiche f;
    f.open(c);
    f.box.SetValue("2");
    EXPECT_EQ(f.box.text(), "martin");
    EXPECT_STREQ(f.box.GetValue(), "2");
    // No record has NUM 99, so the value itself becomes the text of the box.
    f.box.SetValue("99");
    EXPECT_EQ(f.box.text(), "99");
    f.box.SetWindowText("MARTIN");  // the current record, ignoring case
    EXPECT_STREQ(f.box.GetValue(), "2");
    f.box.SetWindowText("Élise");
    EXPECT_STREQ(f.box.GetValue(), "3");
    // A text found in no record comes back unchanged as the value, its quote included.
    f.box.SetWindowText("inconnu\"");
    EXPECT_STREQ(f.box.GetValue(), "inconnu\"");
    f.box.SetValue("");
    EXPECT_EQ(f.box.text(), "");
}

TEST(CAdoComboBox, ColumnsByNameOrPosition)
{
    _ConnectionPtr c = connexion();
    Fiche f;
    f.box.SetColumLink("NOM", nullptr);  // no recordset yet
    EXPECT_EQ(f.box.m_strColumLink, "");
    EXPECT_EQ(f.box.m_strColumDisplay, "");
    f.open(c);
    // A number is a field position counted from 0: "2" is VILLE in NUM, NOM, VILLE. With a null
    // display name the display column follows the link column.
    f.box.SetColumLink("2", nullptr);
    EXPECT_EQ(f.box.m_strColumLink, "VILLE");
    EXPECT_EQ(f.box.m_strColumDisplay, "VILLE");
    // An unknown name and a position out of range both end on the first field.
    f.box.SetColumLink("INCONNU", "-1");
    EXPECT_EQ(f.box.m_strColumLink, "NUM");
    EXPECT_EQ(f.box.m_strColumDisplay, "NUM");
    // The field is found whatever the case, and its own spelling is what gets stored.
    f.box.SetColumLink(nullptr, "nom");
    EXPECT_EQ(f.box.m_strColumDisplay, "NOM");
}

TEST(CAdoComboBox, AutomaticHeightCountsTheRecordsWithinLimits)
{
    _ConnectionPtr c = connexion();
    c->execute("CREATE TABLE CENT (N LONG)");
    // One transaction spares a commit for each of the hundred rows.
    c->beginTrans();
    for (int i = 0; i < 100; ++i) c->execute("INSERT INTO CENT VALUES (?)", nullptr, db::adCmdText, {db::Value(i)});
    c->execute("CREATE TABLE VIDE (N LONG)");
    c->commitTrans();
    // Opens a new box on the query and returns the height of its drop-down and of one row. An
    // itemHeight of 0 keeps the row height the list chose itself.
    const auto hauteur = [&](const char* sql, int itemHeight) {
        Fiche f;
        f.open(c, sql);
        if (itemHeight) f.list().SetItemHeight(itemHeight);
        f.click();
        const RECT r = f.box.m_pDialList->windowRect();
        return std::pair<int, int>(r.bottom - r.top, f.list().ItemHeight());
    };
    auto [five, row] = hauteur("SELECT NUM, NOM FROM CLIENTS", 0);
    EXPECT_GT(row, 0);
    // Three rows are added to the records: 5 + 3 = 8. For a hundred records the sum would be 103,
    // and the height stops at 20 rows.
    EXPECT_EQ(five, 8 * row);
    auto [hundred, row2] = hauteur("SELECT * FROM CENT", 0);
    EXPECT_EQ(hundred, 20 * row2);
    auto [empty, row3] = hauteur("SELECT * FROM VIDE", 10);
    EXPECT_EQ(row3, 10);
    EXPECT_EQ(empty, 40);  // 3 rows of 10, raised
}

TEST(CAdoComboBox, ADropDownPastTheScreenBottomOpensAbove)
{
    _ConnectionPtr c = connexion();
    ASSERT_NE(g_pSystemVar, nullptr);
    g_pSystemVar->ReadVarSystem();
    const int bottom = g_pSystemVar->Ecran.bottom;
    Fiche f;
    f.open(c);
    RECT at = f.dialog.windowRect();
    // The dialog keeps its size but starts 60 above the bottom of the screen, which leaves no room
    // for the list under the box.
    f.dialog.move(RECT{at.left, bottom - 60, at.right, bottom - 60 + (at.bottom - at.top)});
    f.click();
    const RECT box = f.box.screenRect(), drop = f.box.m_pDialList->windowRect();
    EXPECT_EQ(drop.bottom, box.top);
}

TEST(CAdoComboBox, ClosingSavesTheSizeAndAQuickClickAfterLosingFocusDoesNothing)
{
    _ConnectionPtr c = connexion();
    ui::Driver d;  // the layer's clock stands still unless the driver moves it
    Fiche f;
    f.open(c);
    // This name is the last part of the registry key read below, where closing stores the width.
    f.box.m_strRegName = "Activites";
    f.box.SetDroppedWidth(300);
    f.click();
    ASSERT_TRUE(f.box.m_pDialList->isVisible());
    f.click();  // a click on an open box closes it
    EXPECT_FALSE(f.box.m_pDialList->isVisible());
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\CadoListCtrl\\Activites", k), 0);
    std::uint32_t w = 0;
    EXPECT_EQ(k.getDword("ComboWidth", w), 0);
    EXPECT_EQ(w, 300u);

    f.click();
    // A hand-made notice that the list has lost the focus, as when the user clicks elsewhere; it
    // must close the drop-down and note the time.
    ui::NmHdr nm;
    nm.hwndFrom = f.list().hwnd();
    nm.idFrom = 1043;
    nm.code = ui::NM_KILLFOCUS;
    f.box.m_pDialList->send(ui::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    EXPECT_FALSE(f.box.m_pDialList->isVisible());
    EXPECT_NE(f.box.m_nCloseTime, 0u);
    // The clock has not moved since the closing, so this click counts as part of the same gesture
    // and must not reopen the list.
    f.click();  // the click that took the focus away
    EXPECT_FALSE(f.box.m_pDialList->isVisible());
    // The wait is only queued here; run plays it and moves the clock on by 150, after which a
    // click opens the list again.
    d.wait(150);
    d.run(f.dialog.hwnd());
    f.click();
    EXPECT_TRUE(f.box.m_pDialList->isVisible());
}

TEST(CAdoComboBox, AClickOnARowOfTheDropDownPicksIt)
{
    _ConnectionPtr c = connexion();
    Fiche f;
    f.open(c);
    f.click();
    ui::Driver d;
    // 1043 is the list inside the drop-down. Row 2 is the third record, NUM 3, so the box must
    // show Élise. The steps are run on the drop-down's window, not on the dialog.
    d.clickCell(1043, 2, 2);
    d.run(f.box.m_pDialList->hwnd());
    ui::pump();
    EXPECT_FALSE(f.box.m_pDialList->isVisible());
    EXPECT_EQ(f.box.text(), "Élise");
    EXPECT_STREQ(f.box.GetValue(), "3");
    EXPECT_EQ(f.codes.back(), ui::CBN_SELENDOK);
}
