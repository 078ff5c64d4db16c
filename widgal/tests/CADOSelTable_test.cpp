// The table chooser's dialog behind Database::SelectTable, on a database
// of known contents (platform/db/tests/Fixture.h).
#include "widgal/dbwidgets/CADOSelTable.h"

#include <gtest/gtest.h>

#include "platform/db/tests/Fixture.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"

namespace {

// Builds the known database and adds a view, LYON, that the chooser shows only after the queries
// are asked for.
_ConnectionPtr connexion()
{
    db::Connection f = dbtest::makeFixture();
    f.execute("CREATE VIEW LYON AS SELECT * FROM CLIENTS WHERE VILLE = 'Lyon'");
    return std::make_shared<db::Connection>(f);
}

// The rows joined by '|', a '*' before each selected one, as in "CLIENTS|REGIONS|*VILLES". It
// reads the foreground window, so it has to run from a driver step, while the dialog is up.
std::string liste()
{
    const HWND dlg = sys::getForegroundWindow();
    const ui::ListBox l(ui::findItem(dlg, IDC_LISTE_TABLES));
    std::string out;
    for (int i = 0; i < l.count(); ++i) out += std::string(i ? "|" : "") + (l.selected(i) ? "*" : "") + l.text(i);
    return out;
}

}  // namespace

TEST(CADOSelTable, OneTableChosenQueriesOnRequest)
{
    _ConnectionPtr c = connexion();
    Database d;
    // Lower case on purpose: the row VILLES must still come up selected.
    CString table = "villes";
    ui::Driver drv;
    drv.call([] {
           EXPECT_EQ(liste(), "CLIENTS|REGIONS|*VILLES");
           EXPECT_EQ(CWnd(ui::findItem(sys::getForegroundWindow(), IDC_SOURCE)).text(), "C:\\DB\\CLIENTS.MDB");
       })
        .click(IDC_REQUETES)
        .call([] { EXPECT_EQ(liste(), "CLIENTS|LYON|REGIONS|*VILLES"); })
        .select(IDC_LISTE_TABLES, 1)
        .call([] { EXPECT_EQ(liste(), "CLIENTS|*LYON|REGIONS|VILLES"); })
        .click(IDC_OK_TABLE);
    EXPECT_EQ(d.SelectTable(table, c, 0), 0);
    EXPECT_EQ(table, "LYON");
}

TEST(CADOSelTable, SeveralTablesWhenAllowed)
{
    _ConnectionPtr c = connexion();
    Database d;
    CString table = "CLIENTS";
    ui::Driver drv;
    drv.call([] {
           const ui::ListBox l(ui::findItem(sys::getForegroundWindow(), IDC_LISTE_TABLES));
           l.setSel(2, true);
           l.setCurSel(2);
           // Selecting from code sends the parent no notification, so the one a user's click would
           // cause is sent by hand.
           sys::sendMessage(sys::getForegroundWindow(), ui::WM_COMMAND,
                            ui::makeWParam(IDC_LISTE_TABLES, ui::LBN_SELCHANGE), static_cast<LPARAM>(l.hwnd()));
           EXPECT_EQ(liste(), "*CLIENTS|REGIONS|*VILLES");
       })
        .click(IDC_OK_TABLE);
    EXPECT_EQ(d.SelectTable(table, c, 1), 0);
    // With several tables allowed each name is followed by ';', the last one included.
    EXPECT_EQ(table, "CLIENTS;VILLES;");
}
