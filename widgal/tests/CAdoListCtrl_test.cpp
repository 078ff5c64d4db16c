// The database-bound list on a database of known contents
// (platform/db/tests/Fixture.h), driven as a user browses and edits it.
#include "widgal/dbwidgets/CAdoListCtrl.h"

#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "platform/db/tests/Fixture.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/sys/registry.h"

namespace {

constexpr int kList = 100;
// With LVS_OWNERDATA the control stores no cell text and asks its owner for it, which is what lets
// the rows follow a recordset. One test leaves the flag out to get the list's complaint.
constexpr std::uint32_t kStyle = ui::LVS_REPORT | ui::LVS_OWNERDATA | ui::LVS_SHOWSELALWAYS;

// The fixture is built, closed and reopened by path, with the client cursor chosen before any
// recordset is opened.
_ConnectionPtr connexion()
{
    dbtest::makeFixture().close();
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dbtest::kPath + ";");
    return c;
}

// A modeless dialog filled by one list view, which the list under test takes over. Initialize
// comes after subclass because it needs the real control: it looks at its style.
struct Page {
    ui::Dialog dialog;
    CAdoListCtrl list;
    explicit Page(std::uint32_t style = kStyle)
    {
        ui::DialogTemplate t;
        t.title = "Fiches";
        t.cx = 400;
        t.cy = 200;
        t.controls = {ui::listView(kList, 0, 0, 400, 200, style)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kList));
        list.Initialize(0);
    }
    // The cells first to last of row r, joined by '|'. Columns start at 1 because column 0 is the
    // narrow blank one. A cell that GetValue does not fill shows as "?", so a refused read cannot
    // pass for an empty field.
    std::string row(int r, int first = 1, int last = 3)
    {
        std::string out;
        for (int c = first; c <= last; ++c) {
            CString v = "?";
            list.GetValue(r, c, v);
            out += (c > first ? "|" : "") + v;
        }
        return out;
    }
};

// Counts with a query of its own, so it tells what has reached the table and not what the list
// believes.
long compte(_ConnectionPtr c, const char* table)
{
    db::Recordset rs = c->execute(std::string("SELECT COUNT(*) FROM ") + table);
    return static_cast<long>(rs.field(0).value().integer());
}

}  // namespace

TEST(CAdoListCtrl, ColumnsFollowTheFieldsAndRowsTheRecords)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM, ACTIF, CA FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                   db::adOpenKeyset, db::adLockOptimistic),
              0);
    // The result counts the fields, not the blank column 0 placed before them; field i is
    // therefore column i + 1.
    EXPECT_EQ(p.list.SetColumns(), 4);
    EXPECT_EQ(p.list.columnTitle(0), " ");
    EXPECT_EQ(p.list.columnWidth(0), 10);
    // NUM integer: 2 x 4 characters; NOM text(20); ACTIF boolean, raised to 4; CA double 2 x 8.
    EXPECT_EQ(p.list.columnWidth(1), 6 * 8);
    // Widths are 6 for each character: a text of 20 gives 120, and the double below, at 16
    // characters, gives 96.
    EXPECT_EQ(p.list.columnWidth(2), 6 * 20);
    EXPECT_EQ(p.list.columnWidth(3), 6 * 4);
    EXPECT_EQ(p.list.columnWidth(4), 6 * 16);
    EXPECT_EQ(p.list.GetMyListHeader(3)->ColStyle, 3);  // a check box
    EXPECT_EQ(p.list.GetMyListHeader(1)->FtypeData, 'I');
    EXPECT_EQ(p.list.GetMyListHeader(4)->FtypeData, 'R');
    EXPECT_EQ(p.list.itemCount(), 5);
    EXPECT_EQ(p.row(1, 1, 2), "2|martin");
    // Column 0 has no field and row 5 is one past the last. Both reads return 0 and must leave the
    // caller's text as it was.
    CString keep = "inchangé";
    EXPECT_EQ(p.list.GetValue(1, 0, keep), 0);
    EXPECT_EQ(p.list.GetValue(5, 1, keep), 0);
    EXPECT_EQ(keep, "inchangé");
    EXPECT_EQ(p.list.MoveRecordset(3), 3);
    EXPECT_EQ(p.list.GetItemFromRecordset(), 3);
    // A row past the end leaves no current record, so the row asked for next is -1 too.
    EXPECT_EQ(p.list.MoveRecordset(9), -1);
    EXPECT_EQ(p.list.GetItemFromRecordset(), -1);

    p.list.SetRecordSet(nullptr);
    EXPECT_EQ(p.list.itemCount(), 0);
    EXPECT_EQ(p.list.UpdateBookmarks(), 0);
    EXPECT_EQ(p.list.GetItemFromRecordset(), -1);
}

TEST(CAdoListCtrl, EmptyingAndFreeingAListReportNothing)
{
    _ConnectionPtr c = connexion();
    // The lists are built and freed inside the lambda, so that what their destructors print is
    // captured as well.
    const std::string console = tavik::test::consoleOutput([&] {
        {
            Page jamais;  // freed without ever having a recordset
            jamais.list.SetRecordSet(nullptr);
        }
        Page p;
        ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                       db::adOpenKeyset, db::adLockOptimistic),
                  0);
        p.list.SetColumns();
        EXPECT_EQ(p.list.itemCount(), 5);
        p.list.SetRecordSet(nullptr);
        EXPECT_EQ(p.list.itemCount(), 0);
        MyRecordsetPtr autre;
        ASSERT_EQ(autre.Open("SELECT NUM, NOM FROM CLIENTS WHERE NUM < 3", c, db::adCmdText, db::adOpenKeyset,
                             db::adLockOptimistic),
                  0);
        p.list.SetRecordSet(&autre);
        EXPECT_EQ(p.row(1, 1, 2), "2|martin");
        // autre is declared after p and so dies first; the list is detached from it before that
        // happens.
        p.list.SetRecordSet(nullptr);
    });
    EXPECT_EQ(console.find("***Erreur"), std::string::npos) << console;
}

TEST(CAdoListCtrl, TheCacheGrowsPastItsCapacityOnALargeTable)
{
    _ConnectionPtr c = connexion();
    c->execute("CREATE TABLE GRAND (N LONG, T TEXT(10))");
    // One transaction for the ten thousand inserts, which would otherwise be committed one by one.
    c->beginTrans();
    for (int i = 0; i < 10000; ++i) c->execute("INSERT INTO GRAND VALUES (?, ?)", nullptr, db::adCmdText, {db::Value(i), db::Value("t" + std::to_string(i))});
    c->commitTrans();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT * FROM GRAND ORDER BY N", c, db::adCmdText, db::adOpenKeyset,
                                   db::adLockOptimistic),
              0);
    p.list.SetColumns();
    EXPECT_EQ(p.list.itemCount(), 10000);
    // Ten entries more than there are records. The 15 records added below go past that reserve by
    // five and force the cache to grow.
    EXPECT_EQ(p.list.BookmarkCapacity(), 10010);
    EXPECT_EQ(p.row(9999, 1, 2), "9999|t9999");
    // Records added behind the list's back: more records than entries.
    MyRecordsetPtr& rs = *p.list.GetRecordSet();
    for (int i = 0; i < 15; ++i) {
        rs.AddNew();
        rs.SetValue("N", 20000 + i);
        rs.Update(0);
    }
    // Re-reading the bookmarks does not change the number of rows. MoveRecordset still refuses row
    // 10014 until UpdateItemCount has run.
    EXPECT_EQ(p.list.UpdateBookmarks(), 10015);
    EXPECT_GE(p.list.BookmarkCapacity(), 10015);
    EXPECT_EQ(p.list.MoveRecordset(10014), -1);  // m_nItems not re-read yet
    EXPECT_EQ(p.list.UpdateItemCount(), 10015);
    EXPECT_EQ(p.list.MoveRecordset(10014), 10014);
    int n = 0;
    rs.GetValue("N", n);
    // Rows count from 0, so row 10014 is the last record added: 20000 + 14.
    EXPECT_EQ(n, 20014);
}

TEST(CAdoListCtrl, TheAddRowStartsExactlyOneRecord)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NOM, VILLE FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                   db::adOpenKeyset, db::adLockOptimistic),
              0);
    p.list.SetColumns();
    // The tests that add, change or delete records through the list set this flag first.
    p.list.m_nEditFlags = 1;
    ui::Driver d;
    d.call([&] {
         // AddNew only shows an empty row and puts the cell on its first field: 6 rows for 5
         // records. The record is started by the first cell filled in, so giving up here would
         // leave nothing behind.
         EXPECT_EQ(p.list.AddNew(), 1);
         EXPECT_EQ(p.list.itemCount(), 6);  // the empty row
         EXPECT_EQ(p.list.m_nCurItem, 5);
         EXPECT_EQ(p.list.m_nCurSubItem, 1);
         EXPECT_EQ(p.list.GetRecordSet()->GetRecordCount(), 5);  // nothing started yet
     })
        .type(0, "Nouveau")
        .key(ui::VK_TAB)
        .call([&] {
            // Tab has left the first cell, which started the record: the recordset goes from 5 to
            // 6 while the rows stay at 6. A second start would show here as 7.
            EXPECT_EQ(p.list.GetRecordSet()->GetRecordCount(), 6);
            EXPECT_EQ(p.list.itemCount(), 6);  // the new record took the empty row
            EXPECT_NE(p.list.Bookmark(5), 0.0);
            EXPECT_EQ(p.list.m_nCurSubItem, 2);
        })
        .type(0, "Vannes")
        .key(ui::VK_UP);
    // The steps are only queued until run plays them. The last key, Up, leaves the row and so
    // writes the record.
    d.run(p.dialog.hwnd());
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(compte(c, "CLIENTS"), 6);
    // NUM is neither typed nor part of the list's query; the table itself numbers the new record.
    db::Recordset rs = c->execute("SELECT NOM, VILLE FROM CLIENTS WHERE NUM = 6");
    EXPECT_EQ(dbtest::rowsOf(rs), "Nouveau|Vannes");
    EXPECT_EQ(p.row(5, 1, 2), "Nouveau|Vannes");
}

TEST(CAdoListCtrl, AFailedWriteCancelsTheRecordAndSaysWhy)
{
    _ConnectionPtr c = connexion();
    // CODE may not be null and the test types only NOM, so the database itself refuses the record.
    c->execute("CREATE TABLE FICHES (NOM TEXT(10), CODE TEXT(5) NOT NULL)");
    c->execute("INSERT INTO FICHES VALUES ('a', 'A1')");
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("FICHES", c, db::adCmdTable, db::adOpenKeyset, db::adLockOptimistic), 0);
    p.list.SetColumns();
    p.list.m_nEditFlags = 1;
    ui::Driver d;
    d.call([&] { p.list.AddNew(); })
        .type(0, "b")
        .key(ui::VK_UP)  // leaving the row writes it: CODE is missing
        .answer(ui::IDOK)
        .call([&] {
            // The cancelled record and its empty row are both gone, which brings the two counts
            // back to 1.
            EXPECT_EQ(p.list.GetRecordSet()->GetRecordCount(), 1);
            EXPECT_EQ(p.list.itemCount(), 1);
        });
    d.run(p.dialog.hwnd());
    ASSERT_EQ(d.boxes().size(), 1u);
    // rfind from position 0 tests for a prefix. The size check after it makes sure that a reason
    // follows the heading, whose wording depends on the database layer.
    EXPECT_EQ(d.boxes()[0].text.rfind("Erreur de données:", 0), 0u) << d.boxes()[0].text;
    EXPECT_GT(d.boxes()[0].text.size(), std::string("Erreur de données:").size());
    EXPECT_EQ(compte(c, "FICHES"), 1);
}

TEST(CAdoListCtrl, SortCodesAndTheirTextForm)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM, VILLE FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                   db::adOpenKeyset, db::adLockOptimistic),
              0);
    p.list.SetColumns();
    // A sort code is the column number plus 1, negative for descending: NUM is 2, NOM 3, VILLE 4.
    // The shift leaves 0 free to mean no sort, which brings back the order of the query.
    EXPECT_EQ(p.list.SortColum(-3), 1);  // column 2: field 1, NOM, descending
    EXPECT_EQ(p.list.m_ColSort, -3);
    EXPECT_EQ(p.row(0), "3|Élise|lyon");  // É after Z, as the layer compares
    EXPECT_EQ(p.row(4), "1|Dupont|Lyon");
    EXPECT_EQ(p.list.SortColum(0), 1);
    EXPECT_EQ(p.row(0), "1|Dupont|Lyon");
    EXPECT_EQ(p.list.SortColum("VILLE DESC"), 1);
    EXPECT_EQ(p.list.m_ColSort, -4);
    EXPECT_EQ(p.row(0, 3, 3), "Paris");
    // A second word other than DESC is passed over and the sort is ascending.
    EXPECT_EQ(p.list.SortColum("NOM quelconque"), 1);
    EXPECT_EQ(p.list.m_ColSort, 3);
    EXPECT_EQ(p.row(0, 2, 2), "Dupont");
    // Texts that name no field change nothing.
    for (const char* bad : {"PERSONNE", "NOM]; DROP TABLE CLIENTS", "", " DESC"})
        EXPECT_EQ(p.list.SortColum(bad), 0) << bad;
    // The refused texts left the last valid sort in place, and the table named in one of them
    // still has its five records.
    EXPECT_EQ(p.list.m_ColSort, 3);
    EXPECT_EQ(compte(c, "CLIENTS"), 5);

    // The sort is kept with the layout and applied when it is loaded.
    p.list.SortColum("VILLE DESC");
    EXPECT_GT(p.list.SaveHeadToReg("Clients", nullptr), 0);
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\CadoListCtrl\\Clients", k), 0);
    std::string saved;
    k.getString("ColSort", saved);
    // The field is saved by name, in brackets, and not as a column number.
    EXPECT_EQ(saved, "[VILLE] DESC");
    // Clears the sort so that the code found after loading can only come from the registry.
    p.list.SortColum(0);
    EXPECT_GT(p.list.LoadHeadFromReg("Clients", 0, nullptr), 0);
    EXPECT_EQ(p.list.m_ColSort, -4);
    EXPECT_EQ(p.row(0, 3, 3), "Paris");
}

TEST(CAdoListCtrl, ASavedSortOnANameWithBlanksComesBack)
{
    _ConnectionPtr c = connexion();
    Page p;
    // The alias holds a blank, so cutting the saved text at its first blank would lose half the
    // name; the brackets mark where it ends.
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM AS [Nom client], VILLE FROM CLIENTS ORDER BY NUM", c,
                                   db::adCmdText, db::adOpenKeyset, db::adLockOptimistic),
              0);
    p.list.SetColumns();
    EXPECT_EQ(p.list.SortColum(-3), 1);
    EXPECT_EQ(p.list.GetRecordSet()->m_pRecordset->sort(), "[Nom client] DESC");
    ASSERT_GT(p.list.SaveHeadToReg("Blancs", nullptr), 0);
    p.list.SortColum(0);
    EXPECT_EQ(p.row(0), "1|Dupont|Lyon");
    EXPECT_GT(p.list.LoadHeadFromReg("Blancs", 0, nullptr), 0);
    EXPECT_EQ(p.list.m_ColSort, -3);
    EXPECT_EQ(p.row(0), "3|Élise|lyon");
    // The bracketed form and its orders; anything else after it is refused.
    const struct {
        const char* text;
        int code;  // 0: refused, the sort left as it was
    } kCases[] = {
        {"[Nom client]", 3},  {"[Nom client] ASC", 3}, {"[nom client]  desc ", -3},
        {"[Nom client] DESC, [NUM]", 0}, {"[Nom client", 0}, {"[Nom] DESC", 0},
    };
    for (const auto& k : kCases) {
        // Each case starts from NUM descending, a code that none of the texts gives. A refused
        // text therefore shows as -2, and an accepted one cannot be mistaken for a sort left by
        // the case before.
        p.list.SortColum(-2);
        EXPECT_EQ(p.list.SortColum(k.text), k.code ? 1 : 0) << k.text;
        EXPECT_EQ(p.list.m_ColSort, k.code ? k.code : -2) << k.text;
    }
}

TEST(CAdoListCtrl, FindMovesToTheRowOrStaysWhereItWas)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                   db::adOpenKeyset, db::adLockOptimistic),
              0);
    p.list.SetColumns();
    EXPECT_EQ(p.list.Find("NOM = 'martin'", 0, 1), 1);
    // A search without a match gives the row of the previous match, 1, and not -1.
    EXPECT_EQ(p.list.Find("NOM = 'personne'", 0, 1), 1);
    // '*' serves as the wildcard here; Zoé is the only name in Z and sits on row 3.
    EXPECT_EQ(p.list.Find("NOM LIKE 'Z*'", 0, 1), 3);
}

TEST(CAdoListCtrl, AListWithoutOwnerDataSaysSo)
{
    _ConnectionPtr c = connexion();
    ui::Driver d;
    // Queued before the list exists, because the message box comes up while Page is being built
    // and waits there for its answer.
    d.answer(ui::IDOK);
    Page p(ui::LVS_REPORT);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Manque le Falg 'OWNERDATA' Sur la ListCtrl");
}

TEST(CAdoListCtrl, LeavingARecordWhoseWriteFailsKeepsTheCellThere)
{
    _ConnectionPtr c = connexion();
    // CODE must be unique and B1 belongs to the second record, so giving it to the first makes the
    // write fail.
    c->execute("CREATE TABLE FICHES (NOM TEXT(10), CODE TEXT(5) UNIQUE)");
    c->execute("INSERT INTO FICHES VALUES ('a', 'A1')");
    c->execute("INSERT INTO FICHES VALUES ('b', 'B1')");
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("FICHES", c, db::adCmdTable, db::adOpenKeyset, db::adLockOptimistic), 0);
    p.list.SetColumns();
    p.list.m_nEditFlags = 1;
    ui::Driver d;
    // Column 2 is CODE. The whole text of the edit window is selected before typing, so that B1
    // replaces A1 instead of being added to it.
    d.clickCell(kList, 0, 2)
        .call([&] { ui::Edit(p.list.m_pEditWnd->hwnd()).setSel(0, -1); })
        .type(0, "B1")
        .key(ui::VK_DOWN)  // a code that is taken: the record cannot be written
        .answer(ui::IDOK)
        .call([&] {
            // Down would have gone to row 1. The failed write holds the cell on row 0, and the
            // record shows its old values again.
            EXPECT_EQ(p.list.m_nCurItem, 0);
            EXPECT_EQ(p.row(0, 1, 2), "a|A1");  // its changes cancelled
        });
    d.run(p.dialog.hwnd());
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text.rfind("Erreur de données:", 0), 0u);
    db::Recordset rs = c->execute("SELECT NOM, CODE FROM FICHES");
    // rowsOf puts '|' between fields and '/' between records.
    EXPECT_EQ(dbtest::rowsOf(rs), "a|A1/b|B1");
}

TEST(CAdoListCtrl, DeletingSelectedRowsDeletesTheirRecords)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM", c, db::adCmdText, db::adOpenKeyset,
                                   db::adLockOptimistic),
              0);
    p.list.SetColumns();
    p.list.m_nEditFlags = 1;
    ui::Driver d;
    // The first click selects row 1 and the click with Ctrl adds row 3, which are NUM 2 and 4.
    // Delete asks before it acts, hence the queued Yes. NUM 1, 3 and 5 remain, so row 1 becomes
    // Élise.
    d.clickCell(kList, 1, 0).clickCell(kList, 3, 0, ui::kCtrl).key(ui::VK_DELETE).answer(ui::IDYES);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(compte(c, "CLIENTS"), 3);
    EXPECT_EQ(p.list.itemCount(), 3);
    EXPECT_EQ(p.row(1, 1, 2), "3|Élise");
}

TEST(CAdoListCtrl, ASavedSortThatNamesNoFieldIsIgnored)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM FROM CLIENTS ORDER BY NUM", c, db::adCmdText, db::adOpenKeyset,
                                   db::adLockOptimistic),
              0);
    p.list.SetColumns();
    // Saving once creates the key with a valid layout; the loop then replaces only its sort text.
    ASSERT_GT(p.list.SaveHeadToReg("Piege", nullptr), 0);
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\CadoListCtrl\\Piege", k), 0);
    // The second text would turn into a valid sort on two fields, "[NOM] DESC, [NUM]", if it were
    // simply put between brackets. It has to be compared with the field names as a whole.
    for (const char* saved : {"[NOM], [PERSONNE] DESC", "NOM] DESC, [NUM", "PERSONNE", "[NOM]; DELETE"}) {
        k.setString("ColSort", saved);
        p.list.SortColum(0);
        p.list.LoadHeadFromReg("Piege", 0, nullptr);
        // The recordset's own sort must be empty: a text that is partly right is dropped entirely,
        // not applied up to its first mistake.
        EXPECT_EQ(p.list.GetRecordSet()->m_pRecordset->sort(), "") << saved;
        EXPECT_EQ(p.row(0, 1, 2), "1|Dupont") << saved;
    }
}

TEST(CAdoListCtrl, NameBindingReadsAndWritesTheFieldOfTheHeading)
{
    _ConnectionPtr c = connexion();
    Page p;
    ASSERT_EQ(p.list.OpenRecordSet("SELECT NUM, NOM, VILLE FROM CLIENTS ORDER BY NUM", c, db::adCmdText,
                                   db::adOpenKeyset, db::adLockOptimistic),
              0);
    // With this style a column finds its field by its heading. VILLE and NOM are inserted in
    // another order than in the query to show that position plays no part.
    p.list.m_nStyle = 1;
    // The blank column goes in first, so that the bound columns keep their numbers from 1.
    p.list.InsertColumn(0, " ", ui::LVCFMT_LEFT, 10, 0x8000, 0, 0);
    p.list.InsertColumn(1, "VILLE", ui::LVCFMT_LEFT, 80, 'T', 30, 0);
    p.list.InsertColumn(2, "NOM", ui::LVCFMT_LEFT, 80, 'T', 20, 0);
    EXPECT_EQ(p.row(1, 1, 2), "Paris|martin");
    EXPECT_EQ(p.list.SortColum(-3), 1);  // the column headed NOM
    EXPECT_EQ(p.list.GetRecordSet()->m_pRecordset->sort(), "[NOM] DESC");
    p.list.SortColum(0);
    p.list.m_nEditFlags = 1;
    ui::Driver d;
    // Cell 1 of row 0 is Dupont's VILLE. Its text is selected so that typing replaces it, and Down
    // leaves the record, which writes it.
    d.clickCell(kList, 0, 1)
        .call([&] { EXPECT_EQ(p.list.m_pEditWnd->text(), "Lyon"); })
        .call([&] { ui::Edit(p.list.m_pEditWnd->hwnd()).setSel(0, -1); })
        .type(0, "Givors")
        .key(ui::VK_DOWN);
    d.run(p.dialog.hwnd());
    db::Recordset rs = c->execute("SELECT NOM, VILLE FROM CLIENTS WHERE NUM = 1");
    // Only the field named by the heading has changed; NOM is as it was.
    EXPECT_EQ(dbtest::rowsOf(rs), "Dupont|Givors");
}
