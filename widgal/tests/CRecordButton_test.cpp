// The record navigator linked to a database-bound list, clicked and typed
// into as a user does.
#include "widgal/dbwidgets/CRecordButton.h"

#include <gtest/gtest.h>

#include "platform/db/tests/Fixture.h"
#include "platform/ui/Driver.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"

namespace {

constexpr int kList = 100, kNav = 300;

struct Navigation {
    ui::Dialog dialog;
    CAdoListCtrl list;
    CRecordButton nav;
    explicit Navigation(const char* sql)
    {
        dbtest::makeFixture().close();
        auto c = std::make_shared<db::Connection>();
        c->setCursorLocation(db::adUseClient);
        c->open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dbtest::kPath + ";");
        ui::DialogTemplate t;
        t.title = "Navigation";
        t.cx = 300;
        t.cy = 150;
        t.controls = {ui::listView(kList, 0, 0, 300, 120, ui::LVS_REPORT | ui::LVS_OWNERDATA),
                      ui::pushButton(kNav, "", 0, 125, 220, 14, ui::BS_OWNERDRAW)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        nav.subclass(dialog.item(kNav));
        list.Initialize(0);
        list.OpenRecordSet(sql, c, db::adCmdText, db::adOpenKeyset, db::adLockOptimistic);
        list.SetColumns();
        nav.LinkAdoListCtrl(&list);
        ui::pump();
    }
    // A click on the navigator at x pixels from its left edge.
    void click(ui::Driver& d, int x) { d.clickAt(kNav, ui::Point{x, 8}); }
};

}  // namespace

TEST(CRecordButton, ButtonsMoveWithinTheRecords)
{
    Navigation n("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM");
    EXPECT_EQ(n.nav.m_nCount, 5);
    EXPECT_EQ(n.nav.m_nCurrent, 0);
    ui::Driver d;
    n.click(d, 150);  // last
    d.call([&] { EXPECT_EQ(n.nav.m_nCurrent, 5); EXPECT_EQ(n.list.m_nCurItem, 4); });
    n.click(d, 135);  // next, on the last: stays
    d.call([&] { EXPECT_EQ(n.list.m_nCurItem, 4); });
    n.click(d, 50);  // previous
    d.call([&] { EXPECT_EQ(n.list.m_nCurItem, 3); });
    n.click(d, 30);  // first
    d.call([&] { EXPECT_EQ(n.list.m_nCurItem, 0); });
    n.click(d, 50);  // previous on the first: stays
    d.call([&] { EXPECT_EQ(n.list.m_nCurItem, 0); EXPECT_EQ(n.nav.m_nCurrent, 1); });
    n.click(d, 10);  // the label
    n.click(d, 90);  // the number's own place
    n.click(d, 170);  // where the new-record button would be
    d.call([&] { EXPECT_EQ(n.list.m_nCurItem, 0); });
    d.run(n.dialog.hwnd());
    // The edit shows the number; the frames and the count are drawn.
    EXPECT_EQ(n.nav.m_Edit.text(), "1");
    EXPECT_NE(n.nav.canvas().text().find("sur 5"), std::string::npos) << n.nav.canvas().text();
}

TEST(CRecordButton, ATypedNumberAndEnterMovesThereWithinTheCount)
{
    Navigation n("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM");
    ui::Driver d;
    d.type(2000, "7").key(ui::VK_RETURN).call([&] {
        EXPECT_EQ(n.list.m_nCurItem, 4);  // 5 records: the last
        EXPECT_EQ(n.nav.m_Edit.text(), "5");
    });
    d.type(2000, "2").key(ui::VK_RETURN).call([&] { EXPECT_EQ(n.list.m_nCurItem, 1); });
    d.run(n.dialog.hwnd());
    n.nav.m_nNewButton = 1;
    ui::Driver e;
    n.click(e, 170);
    e.run(n.dialog.hwnd());
    EXPECT_EQ(n.nav.m_nCurrent, 5);  // count + 1 asked, kept within the rows
}

TEST(CRecordButton, NoRecordsNothingMoves)
{
    Navigation n("SELECT NUM, NOM FROM CLIENTS WHERE NUM > 100");
    EXPECT_EQ(n.nav.m_nCount, 0);
    EXPECT_EQ(n.nav.m_nCurrent, 0);
    ui::Driver d;
    for (int x : {30, 50, 135, 150}) n.click(d, x);
    d.run(n.dialog.hwnd());
    EXPECT_EQ(n.nav.m_nCurrent, 0);
    EXPECT_EQ(n.list.m_nCurItem, -1);
}
