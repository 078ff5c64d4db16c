// The desktop statements the suite writes, each run on a database with known
// contents: the check reads what the statement did.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "platform/db/Dialect.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

#include <unistd.h>

using namespace dbtest;

namespace {

// One dialect rule to try. Each case gets a fresh fixture, so a statement may delete rows or
// create tables without any effect on the next case, and several can use the name COPIE.
struct Case {
    const char* rule;
    const char* statement;  // run first when not null (its rows ignored)
    long affected;          // rows it changes; -2: not checked
    // Read after the statement, or by itself when the rule concerns the query. Where there can be
    // several rows it has an ORDER BY, unless the rows are alike or the test needs no order.
    const char* check;
    // The form rowsOf gives: a bar between columns and a slash between rows. So 1|69000/2|75000
    // means client 1 with code 69000, then client 2 with code 75000.
    const char* expected;
};

// Expected rows come from the fixture's contents (Fixture.h), by hand.
const Case kCases[] = {
    {"brackets", nullptr, -2, "SELECT [NOM] FROM [CLIENTS] WHERE [NUM] = 2", "martin"},
    {"double-quoted literal", nullptr, -2, "SELECT NUM FROM CLIENTS WHERE NOM = \"O'Brien\"", "5"},
    {"TOP", nullptr, -2, "SELECT TOP 2 NOM FROM CLIENTS ORDER BY NUM DESC", "O'Brien/Zoé"},
    {"TOP in a subquery", nullptr, -2,
     "SELECT NOM FROM CLIENTS WHERE NUM IN (SELECT TOP 1 NUM FROM CLIENTS ORDER BY CA DESC)", "Dupont"},
    {"date literal m/d/y", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE DNAIS = #1/15/1980#", "Dupont"},
    {"date literal with time", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE DNAIS = #12/31/1999 1:30:00 PM#", "martin"},
    {"date literal y-m-d", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE DNAIS > #1999-12-31# ORDER BY NUM", "martin/Zoé"},
    {"date stored as day number", nullptr, -2, "SELECT DNAIS FROM CLIENTS WHERE NUM = 4", "36585"},
    {"LIKE *", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE NOM LIKE 'd*'", "Dupont"},
    {"LIKE ?", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE NOM LIKE '?oé'", "Zoé"},
    {"LIKE %", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE NOM LIKE '%ien'", "O'Brien"},
    {"LIKE class", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE NOM LIKE '[DM]*' ORDER BY NUM", "Dupont/martin"},
    {"LIKE negated class", nullptr, -2, "SELECT NUM FROM CLIENTS WHERE NOM LIKE '[!D-M]*' ORDER BY NUM", "3/4/5"},
    {"LIKE accented, no case", nullptr, -2, "SELECT NUM FROM CLIENTS WHERE NOM LIKE 'éLISE'", "3"},
    {"&", nullptr, -2, "SELECT NOM & '-' & VILLE FROM CLIENTS WHERE NUM = 1", "Dupont-Lyon"},
    {"& on fields in brackets", nullptr, -2, "SELECT [NOM] & [NB] AS K FROM CLIENTS WHERE NUM = 2", "martin7"},
    {"IIf", nullptr, -2, "SELECT IIf(CA > 100, 'gros', 'petit') FROM CLIENTS ORDER BY NUM",
     "gros/gros/petit/petit/petit"},
    {"IsNull", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE IsNull(CA)", "Élise"},
    {"Is Null", nullptr, -2, "SELECT NUM FROM CLIENTS WHERE DNAIS Is Null ORDER BY NUM", "3/5"},
    {"Val", nullptr, -2, "SELECT Val(' 1 2.5kg'), Val('3,5'), Val('abc')", "12.5|3|0"},
    {"IsNumeric", nullptr, -2,
     "SELECT IsNumeric('12'), IsNumeric(' 3,5 '), IsNumeric('12b'), IsNumeric(''), IsNumeric(NULL), IsNumeric(4)",
     "-1|-1|0|0|0|-1"},
    {"IIf over IsNumeric leaves CInt alone", nullptr, -2,
     "SELECT IIf(IsNumeric([NOM]),CInt([NOM]),99999) FROM CLIENTS WHERE NUM = 1", "99999"},
    {"CInt", nullptr, -2, "SELECT CInt(2.5), CInt(3.5), CInt('4,5'), CInt(-2.5)", "2|4|4|-2"},
    {"Now", nullptr, -2, "SELECT count(*) FROM CLIENTS WHERE Now() > #1/1/2020#", "5"},
    {"True and False", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE ACTIF = True ORDER BY NUM",
     "Dupont/Élise/O'Brien"},
    {"true is -1", nullptr, -2, "SELECT ACTIF FROM CLIENTS WHERE NUM <= 2 ORDER BY NUM", "-1/0"},
    {"UPDATE with False", "UPDATE CLIENTS SET ACTIF = False WHERE NUM = 5", 1,
     "SELECT count(*) FROM CLIENTS WHERE ACTIF = False", "3"},
    {"Mod", nullptr, -2, "SELECT 7 Mod 3", "1"},
    {"Left and Right", nullptr, -2, "SELECT left(NOM, 3), Right(NOM, 2), UCase(NOM), Len(NOM) FROM CLIENTS WHERE NUM = 3",
     "Éli|se|ÉLISE|5"},
    {"text compares without case", nullptr, -2, "SELECT count(*) FROM CLIENTS WHERE VILLE = 'LYON'", "2"},
    {"text sorts without case", nullptr, -2, "SELECT NOM FROM CLIENTS WHERE NUM < 3 OR NUM = 5 ORDER BY NOM",
     "Dupont/martin/O'Brien"},
    {"GROUP BY without case", nullptr, -2, "SELECT count(*) FROM CLIENTS GROUP BY VILLE ORDER BY VILLE", "1/2/1/1"},
    {"DELETE *", "DELETE * FROM CLIENTS WHERE NB > 5", 2, "SELECT NUM FROM CLIENTS ORDER BY NUM", "1/3/5"},
    {"DELETE t.*", "DELETE CLIENTS.* FROM CLIENTS WHERE NUM = 1", 1, "SELECT count(*) FROM CLIENTS", "4"},
    {"SELECT INTO", "SELECT NUM, NOM, CA INTO COPIE FROM CLIENTS WHERE NUM < 3", 2,
     "SELECT NUM, NOM, CA FROM COPIE ORDER BY NUM", "1|Dupont|1500.5/2|martin|200"},
    {"SELECT INTO keeps text without case", "SELECT NOM INTO COPIE FROM CLIENTS", 5,
     "SELECT count(*) FROM COPIE WHERE NOM = 'DUPONT'", "1"},
    {"UPDATE INNER JOIN", "UPDATE CLIENTS INNER JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV SET CLIENTS.CODE = VILLES.CP",
     4, "SELECT NUM, CODE FROM CLIENTS ORDER BY NUM", "1|69000/2|75000/3|69000/4|44000/5|NULL"},
    {"UPDATE LEFT JOIN with WHERE",
     "UPDATE CLIENTS LEFT JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV SET CLIENTS.CODE = VILLES.CP "
     "WHERE VILLES.REG = 1 AND CLIENTS.CODE Is Null;",
     2, "SELECT NUM FROM CLIENTS WHERE CODE = '69000' ORDER BY NUM", "1/3"},
    {"UPDATE with aliases", "UPDATE CLIENTS AS C INNER JOIN VILLES AS V ON C.VILLE = V.NOMV SET C.NB = V.REG WHERE V.REG > 1",
     2, "SELECT NB FROM CLIENTS ORDER BY NUM", "3/2/1/3/0"},
    {"ALTER TABLE ADD several", "ALTER TABLE CLIENTS ADD COLUMN GEOF BIT,SCADASTRE INT;", 0,
     "SELECT count(GEOF), count(SCADASTRE) FROM CLIENTS", "0|0"},
    {"nested joins", nullptr, -2,
     "SELECT NOM, NOMR FROM (CLIENTS INNER JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV) "
     "LEFT JOIN REGIONS ON VILLES.REG = REGIONS.R ORDER BY NUM",
     "Dupont|Rhône/martin|IDF/Élise|Rhône/Zoé|NULL"},
    {"RIGHT JOIN and left()", nullptr, -2,
     "SELECT NOMV, NOM FROM (CLIENTS RIGHT JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV) "
     "LEFT JOIN REGIONS ON left(VILLES.CP, 1) = 'x' WHERE NUM Is Null OR NUM = 4",
     "Nantes|Zoé"},
    {"INDEX as a column", "CREATE TABLE P (INDEX LONG, NOM TEXT(10))", 0, "SELECT count(*) FROM P WHERE INDEX =3 ;", "0"},
    {"DISTINCTROW", nullptr, -2, "SELECT DISTINCTROW VILLE FROM CLIENTS WHERE NUM = 1", "Lyon"},
    {"stored query", "CREATE VIEW LYONNAIS AS SELECT * FROM CLIENTS WHERE VILLE = \"Lyon\"", 0,
     "SELECT count(*) FROM LYONNAIS", "2"},
    {"]] in brackets is one ]", "SELECT NUM, NOM INTO [A]]B] FROM CLIENTS WHERE NUM = 2", 1,
     "SELECT [NOM] FROM [A]]B] WHERE [NUM] = 2", "martin"},
    {"CREATE TABLE types", "CREATE TABLE T2 (A TEXT, B MEMO, C COUNTER PRIMARY KEY, D CURRENCY)", 0,
     "SELECT count(*) FROM T2", "0"},
};

}  // namespace

// Some expected values need working out. CInt rounds halves to the even number, so 2.5 gives 2 and
// 3.5 gives 4. Val skips blanks and stops at the first character that cannot belong to a number: '
// 1 2.5kg' gives 12.5 and '3,5' gives 3. Dates are stored as days counted from 30 December 1899; 1
// January 2000 is day 36526, and 59 days later 29 February is 36585.
TEST(Dialect, StatementsOnKnownContents)
{
    // The join updates rely on text comparing without case: 'lyon' of client 3 finds the town
    // 'Lyon', so the INNER JOIN changes 4 rows. Brest is not in VILLES, and client 5 keeps a NULL
    // code. In the LEFT JOIN case, the filter on REG = 1 leaves clients 1 and 3.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        // makeFixture deletes and rebuilds the file at its path, so nothing from the case before
        // remains.
        db::Connection conn = makeFixture();
        try {
            if (c.statement) {
                // No case expects -5, so a count that execute does not fill in shows up as a
                // failure.
                long n = -5;
                conn.execute(c.statement, &n);
                if (c.affected != -2) {
                    EXPECT_EQ(n, c.affected);
                }
            }
            EXPECT_EQ(query(conn, c.check), c.expected);
        } catch (const db::Error& e) {
            // Caught inside the loop, so that one case that throws is reported under its rule and
            // the remaining ones still run.
            ADD_FAILURE() << e.description();
        }
        // The next pass deletes this same file, so the connection is given up first.
        conn.close();
    }
}

TEST(Dialect, AttachedDatabaseByPath)
{
    // A second database beside the usual one, closed again before the main connection reaches into
    // it by path.
    db::Connection other = makeFixture("C:\\DB\\AUTRE.MDB");
    other.execute("CREATE TABLE EXT (X LONG)");
    other.execute("INSERT INTO EXT VALUES (42)");
    other.close();
    db::Connection c = makeFixture();
    // A path in brackets before the dot names another file. The dot inside the path must not be
    // taken for the one that separates the table.
    EXPECT_EQ(query(c, "SELECT X FROM [C:\\DB\\AUTRE.MDB].EXT"), "42");
    long n = 0;
    // The target is in the other file and the source in this one. The count is that of the rows
    // copied, clients 1 and 2.
    c.execute("SELECT NOM INTO [C:\\DB\\AUTRE.MDB].NOMS FROM CLIENTS WHERE NUM < 3", &n);
    EXPECT_EQ(n, 2);
    // The IN clause is the other way to name a target file; it must lead to the same place as the
    // bracketed path.
    c.execute("SELECT NUM INTO NUMS IN 'C:\\DB\\AUTRE.MDB' FROM CLIENTS");
    c.close();
    // Opened by itself, the file has to hold both tables. Reading them through the first
    // connection would not show which file they were written to.
    other.open(std::string("Data Source=C:\\DB\\AUTRE.MDB"));
    EXPECT_EQ(query(other, "SELECT NOM FROM NOMS ORDER BY NOM"), "Dupont/martin");
    EXPECT_EQ(query(other, "SELECT count(*) FROM NUMS"), "5");
}

TEST(Dialect, SelectIntoCopiesDeclarations)
{
    db::Connection c = makeFixture();
    // Four columns are copied from the table and one is computed, so both ways of finding a type
    // are tried.
    c.execute("SELECT NUM, NOM, CA, DNAIS, NB * 2 AS DOUBLE_NB INTO COPIE FROM CLIENTS");
    db::Recordset rs;
    rs.open("COPIE", c, db::adOpenStatic, db::adLockReadOnly, db::adCmdTable);
    EXPECT_EQ(rs.field("NOM").type(), db::adVarWChar);
    // The declared length must survive the copy: NOM is TEXT(20), while a TEXT without a length
    // would report 255.
    EXPECT_EQ(rs.field("NOM").definedSize(), 20);
    EXPECT_EQ(rs.field("CA").type(), db::adDouble);
    EXPECT_EQ(rs.field("DNAIS").type(), db::adDate);
    // NB * 2 has no declaration to copy, and still the new column must come out as an integer.
    EXPECT_EQ(rs.field("DOUBLE_NB").type(), db::adInteger);
}

TEST(Dialect, StoredQueryKeepsItsTextAndIsListed)
{
    db::Connection c = makeFixture();
    const char* text = "CREATE VIEW Lyonnais AS SELECT TOP 1 NOM FROM CLIENTS WHERE VILLE = \"Lyon\"";
    c.execute(text);
    // Looked up in another case than it was created in. What comes back is the text as it was
    // written, with its TOP and its double quotes, which SQLite itself would not take as they
    // stand.
    EXPECT_EQ(c.queryText("LYONNAIS"), text);
    db::Recordset schema = c.openSchema(db::adSchemaTables);
    std::string listed;
    while (!schema.eof()) {
        // Name and type of each entry are joined into one string, so a missing, extra or misplaced
        // entry fails the same check.
        listed += schema.field("TABLE_NAME").value().text() + "=" + schema.field("TABLE_TYPE").value().text() + "|";
        schema.moveNext();
    }
    // The entries come by type and then by name. sqlite_sequence is SQLite's own table for
    // counters, and it has to be listed as a system table so that callers can tell it from the
    // user's.
    EXPECT_EQ(listed, "sqlite_sequence=SYSTEM TABLE|tavik_queries=SYSTEM TABLE|CLIENTS=TABLE|REGIONS=TABLE|"
                      "VILLES=TABLE|Lyonnais=VIEW|");
    c.execute("DROP VIEW Lyonnais");
    // For a name that is gone the text is empty and nothing is thrown, whereas selecting from it
    // is an error.
    EXPECT_EQ(c.queryText("Lyonnais"), "");
    EXPECT_NE(errorOf([&] { c.execute("SELECT * FROM Lyonnais"); }), 0);
}

TEST(Dialect, RefusedForms)
{
    db::Connection c = makeFixture();
    // Two kinds of refusal. Forms that are understood but not offered give
    // kErrFeatureNotAvailable: TOP with PERCENT, ALTER COLUMN, a second statement after a
    // semicolon. A quote, bracket or parenthesis left open, or an unknown verb, gives kErrSyntax.
    // A semicolon with nothing behind it is accepted, as some cases of the first table show.
    const struct {
        const char* sql;
        long code;
    } kRefused[] = {
        {"SELECT TOP 10 PERCENT NOM FROM CLIENTS", db::kErrFeatureNotAvailable},
        {"ALTER TABLE CLIENTS ALTER COLUMN NOM TEXT(40)", db::kErrFeatureNotAvailable},
        {"SELECT NOM FROM CLIENTS WHERE NOM = 'x", db::kErrSyntax},
        {"SELECT [NOM FROM CLIENTS", db::kErrSyntax},
        {"SELECT (NOM FROM CLIENTS", db::kErrSyntax},
        {"DELETE FROM CLIENTS; DROP TABLE CLIENTS", db::kErrFeatureNotAvailable},
        {"SELEC NOM FROM CLIENTS", db::kErrSyntax},
    };
    for (const auto& r : kRefused) EXPECT_EQ(errorOf([&] { c.execute(r.sql); }), r.code) << r.sql;
    // The DELETE in front of the refused DROP must not have run either, so the count is still the
    // fixture's 5.
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "5");
}

TEST(Dialect, SeveralStatementsRunAllOrNothing)
{
    db::Connection c = makeFixture();
    // The second column exists already: the first is not added either.
    EXPECT_NE(errorOf([&] { c.execute("ALTER TABLE CLIENTS ADD COLUMN A1 LONG, NOM LONG"); }), 0);
    db::Recordset rs;
    rs.open("CLIENTS", c, db::adOpenStatic, db::adLockReadOnly, db::adCmdTable);
    // -1 means that there is no such field. SQLite adds one column per ALTER TABLE, so this single
    // statement takes several steps, and the first has to be undone when the second fails.
    EXPECT_EQ(rs.fieldIndex("A1"), -1);
}

TEST(Dialect, DeclaredTypesGiveFieldTypes)
{
    // Text sizes are in characters, the number types' sizes in bytes. A TEXT without a length gets
    // 255, and LONG, INT and INTEGER are one type.
    const struct {
        const char* declared;
        db::DataType type;
        long size;
    } kTypes[] = {
        {"TEXT(50)", db::adVarWChar, 50}, {"TEXT", db::adVarWChar, 255}, {"VARCHAR(5)", db::adVarWChar, 5},
        {"LONGTEXT", db::adLongVarWChar, 536870910}, {"MEMO", db::adLongVarWChar, 536870910},
        {"LONG", db::adInteger, 4}, {"INT", db::adInteger, 4}, {"INTEGER", db::adInteger, 4},
        {"SHORT", db::adSmallInt, 2}, {"BYTE", db::adUnsignedTinyInt, 1}, {"DOUBLE", db::adDouble, 8},
        {"CURRENCY", db::adCurrency, 8}, {"BIT", db::adBoolean, 2}, {"DATETIME", db::adDate, 8},
        {"DATE", db::adDate, 8}, {"SINGLE", db::adSingle, 4}, {"LONGBINARY", db::adLongVarBinary, 1073741823},
    };
    for (const auto& t : kTypes) {
        // Asks the type mapping directly; no database is opened for this test.
        const auto ct = db::dialect::columnType(t.declared);
        EXPECT_EQ(ct.type, t.type) << t.declared;
        EXPECT_EQ(ct.size, t.size) << t.declared;
    }
}

namespace {

// An outer-join update and the same merge written by hand for the sqlite3
// shell: update the matching rows of the outer side, then add the rows of
// the other side that match none.
struct OuterCase {
    const char* rule;
    const char* statement;  // ours, with "?" bound to "p-" when present
    // Updated and added rows together. In the first case key 01 is updated and keys 02 and 04 are
    // added, which makes 3.
    long affected;
    // Run on the same starting tables as the statement. It is empty where nothing may change, and
    // the comparison is then with the tables as set up.
    const char* byHand;     // for the sqlite3 shell
};

// Added rows get just the columns that SET names. In the second case the filter keeps 01 and 02 of
// A: 01 is updated, and 02 is added with its V but a Null K. In the RIGHT JOIN case, N becomes 10
// + 1 = 11 for key 01, while the added rows have no B.N to add to, so their sum is Null.
const OuterCase kOuterCases[] = {
    {"LEFT JOIN: matches updated, the others added",
     "UPDATE A LEFT JOIN B ON (A.K=B.K) SET B.K = A.K, B.V = A.V, B.N = A.N;", 3,
     "UPDATE B SET K = A.K, V = A.V, N = A.N FROM A WHERE A.K = B.K;"
     "INSERT INTO B (K, V, N) SELECT K, V, N FROM A WHERE NOT EXISTS (SELECT 1 FROM B WHERE B.K = A.K);"},
    {"aliases and a filter on the kept side",
     "UPDATE A AS x LEFT JOIN B AS y ON x.K = y.K SET y.V = x.V WHERE x.N < 4", 2,
     "UPDATE B SET V = A.V FROM A WHERE A.K = B.K AND A.N < 4;"
     "INSERT INTO B (V) SELECT V FROM A WHERE A.N < 4 AND NOT EXISTS (SELECT 1 FROM B WHERE B.K = A.K);"},
    {"RIGHT JOIN writes its left table; its columns are Null in added rows",
     "UPDATE B RIGHT JOIN A ON B.K = A.K SET B.K = A.K, B.N = B.N + A.N", 3,
     "UPDATE B SET K = A.K, N = B.N + A.N FROM A WHERE B.K = A.K;"
     "INSERT INTO B (K, N) SELECT K, NULL FROM A WHERE NOT EXISTS (SELECT 1 FROM B WHERE B.K = A.K);"},
    {"a parameter binds in both steps",
     "UPDATE A LEFT JOIN B ON A.K = B.K SET B.K = A.K, B.W = ? & A.V", 3,
     "UPDATE B SET K = A.K, W = 'p-' || A.V FROM A WHERE A.K = B.K;"
     "INSERT INTO B (K, W) SELECT K, 'p-' || V FROM A WHERE NOT EXISTS (SELECT 1 FROM B WHERE B.K = A.K);"},
    {"only new rows", "UPDATE A LEFT JOIN B ON A.K = B.K SET B.K = A.K, B.V = A.V WHERE A.K = '04'", 1,
     "INSERT INTO B (K, V) SELECT K, V FROM A WHERE K = '04';"},
    {"only matches", "UPDATE A LEFT JOIN B ON A.K = B.K SET B.K = A.K, B.V = A.V WHERE A.K = '01'", 1,
     "UPDATE B SET V = 'un' WHERE K = '01';"},
    {"no row of the kept side", "UPDATE A LEFT JOIN B ON A.K = B.K SET B.V = A.V WHERE A.K = 'zz'", 0, ""},
};

// Key 01 is in both tables, 02 and 04 only in A, and 03 only in B, where it must come through
// every case unchanged. The test cuts this text at its semicolons, so none may stand inside a
// value and the last statement needs one too.
const char* const kOuterSetup =
    "CREATE TABLE A (K TEXT(5), V TEXT(30), N LONG);"
    "INSERT INTO A VALUES ('01', 'un', 1);"
    "INSERT INTO A VALUES ('02', 'deux', 2);"
    "INSERT INTO A VALUES ('04', 'quatre', 4);"
    "CREATE TABLE B (K TEXT(5), V TEXT(30), N LONG, W TEXT(10));"
    "INSERT INTO B VALUES ('01', 'old', 10, 'w1');"
    "INSERT INTO B VALUES ('03', 'trois', 30, 'w3');";

// Runs SQL on a file with the sqlite3 program and returns its rows in the form rowsOf gives, so
// the two results compare as plain strings. The shell already puts a bar between columns; Null has
// to be asked for by name.
std::string shell(const std::string& file, const std::string& sql)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", "-cmd", ".nullvalue NULL", file, sql}, &rc);
    // Checked here for every call, so an error in the setup or in the merge by hand is not taken
    // for a difference in results.
    EXPECT_EQ(rc, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Done once the trailing line ends are removed, or the text would finish with a slash that
    // rowsOf does not write.
    for (char& c : out)
        if (c == '\n') c = '/';
    return out;
}

}  // namespace

TEST(Dialect, OuterJoinUpdateWritesTheOuterSide)
{
    // The sqlite3 program opens this file itself, so it needs a path of the host system and not
    // one under C:\DB.
    const std::string hand = tavik::test::rootPath() + "/hand.db";
    sys::createDirectories("C:\\DB");
    for (const OuterCase& c : kOuterCases) {
        SCOPED_TRACE(c.rule);
        // createDatabase refuses a path that exists, so the database of the case before goes
        // first.
        sys::deleteFile("C:\\DB\\MERGE.MDB");
        db::createDatabase("C:\\DB\\MERGE.MDB");
        db::Connection conn;
        conn.open(std::string("Data Source=C:\\DB\\MERGE.MDB"));
        std::string setup = kOuterSetup;
        // Runs the setup one statement at a time, as execute refuses a second statement after a
        // semicolon. Each piece stops just before its semicolon, and the next starts just after
        // it.
        for (size_t a = 0, b; (b = setup.find(';', a)) != std::string::npos; a = b + 1)
            conn.execute(setup.substr(a, b - a));
        long n = -5;
        std::vector<db::Value> params;
        // One value is enough even though the update and the insert both use it: the caller binds
        // per question mark in the statement, not per step.
        if (std::string(c.statement).find('?') != std::string::npos) params.push_back(db::Value(std::string("p-")));
        try {
            conn.execute(c.statement, &n, db::adCmdText, params);
        } catch (const db::Error& e) {
            ADD_FAILURE() << e.description();
        }
        EXPECT_EQ(n, c.affected);
        // Ordered by K and V on both sides, because updating and adding may leave the rows in a
        // different order in each file.
        const std::string ours = query(conn, "SELECT K, V, N, W FROM B ORDER BY K, V");
        conn.close();
        ::unlink(hand.c_str());
        // The old file has just been removed, so the CREATE TABLE statements find an empty
        // database. The returned text is of no use here; a failure is reported inside shell.
        shell(hand, std::string(kOuterSetup) + c.byHand);
        EXPECT_EQ(ours, shell(hand, "SELECT K, V, N, W FROM B ORDER BY K, V;"));
    }
}

TEST(Dialect, OuterJoinUpdateIsAllOrNothing)
{
    db::Connection c = makeFixture();
    // The constraint that makes the second step fail: the insert for Brest would bring a second
    // 69000.
    c.execute("CREATE UNIQUE INDEX UV ON VILLES (CP)");
    // The matching rows are updated first; Brest's row, added next,
    // repeats Lyon's postcode.
    EXPECT_NE(errorOf([&] {
                  c.execute("UPDATE CLIENTS LEFT JOIN VILLES ON CLIENTS.VILLE = VILLES.NOMV "
                            "SET VILLES.NOMV = UCase(CLIENTS.VILLE), "
                            "VILLES.CP = IIf(CLIENTS.VILLE = 'Brest', '69000', VILLES.CP)");
              }),
              0);
    // The first step sets the names of the matching towns to capitals. Nantes, Lyon and Paris in
    // their old spelling therefore show that this step was undone, and the absence of BREST that
    // the insert was too.
    EXPECT_EQ(query(c, "SELECT NOMV, CP FROM VILLES ORDER BY CP"), "Nantes|44000/Lyon|69000/Paris|75000");
}
