// Statements kept prepared between uses on a connection give what a fresh
// one would: over schema changes and their rollback, with the same text in
// use twice, with other values, after an error, on a reopened connection
// and past the number kept.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "platform/sys/files.h"

using namespace dbtest;

namespace {

int fieldsOf(db::Connection& c, const std::string& sql)
{
    db::Recordset rs;
    rs.open(sql, c, db::adOpenKeyset, db::adLockOptimistic);
    return rs.fieldCount();
}

}  // namespace

// A statement read once keeps no columns of before a change.
TEST(Statements, SchemaChangesAreSeen)
{
    struct Case {
        const char* name;
        void (*change)(db::Connection&);
        int fields;  // of SELECT * FROM VILLES afterwards
    };
    const Case cases[] = {
        {"column added", [](db::Connection& c) { c.execute("ALTER TABLE VILLES ADD COLUMN PAYS TEXT(20)"); }, 4},
        {"two columns added", [](db::Connection& c) { c.execute("ALTER TABLE VILLES ADD COLUMN A LONG, B LONG"); }, 5},
        {"column added, lower case", [](db::Connection& c) { c.execute("  alter table VILLES add column PAYS TEXT(20)"); }, 4},
        {"added then rolled back",
         [](db::Connection& c) {
             c.beginTrans();
             c.execute("ALTER TABLE VILLES ADD COLUMN PAYS TEXT(20)");
             EXPECT_EQ(fieldsOf(c, "SELECT * FROM VILLES"), 4);
             c.rollbackTrans();
         },
         3},
        {"second of two refused: none added",
         [](db::Connection& c) {
             EXPECT_NE(errorOf([&] { c.execute("ALTER TABLE VILLES ADD COLUMN A LONG, CP TEXT(5)"); }), 0);
         },
         3},
        {"table made again",
         [](db::Connection& c) {
             c.execute("DROP TABLE VILLES");
             c.execute("CREATE TABLE VILLES (NOMV TEXT(30))");
             c.execute("INSERT INTO VILLES VALUES ('Brest')");
         },
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db::Connection c = makeFixture();
        ASSERT_EQ(query(c, "SELECT * FROM VILLES WHERE NOMV = 'Lyon'"), "Lyon|69000|1");
        ASSERT_EQ(fieldsOf(c, "SELECT * FROM VILLES"), 3);
        k.change(c);
        EXPECT_EQ(fieldsOf(c, "SELECT * FROM VILLES"), k.fields);
        db::Recordset rs = c.execute("SELECT * FROM VILLES WHERE NOMV = 'Lyon'");
        EXPECT_EQ(rs.fieldCount(), k.fields);
    }
}

// A statement in use while the schema changes is not kept afterwards.
TEST(Statements, InUseOverASchemaChange)
{
    db::Connection c = makeFixture();
    const std::string sql = "SELECT * FROM VILLES";
    db::Recordset rs;
    rs.open(sql, c, db::adOpenForwardOnly, db::adLockReadOnly);
    EXPECT_EQ(rowsOf(rs), "Lyon|69000|1/Paris|75000|2/Nantes|44000|3");
    c.execute("ALTER TABLE VILLES ADD COLUMN PAYS TEXT(20)");
    rs.close();
    EXPECT_EQ(fieldsOf(c, sql), 4);
    EXPECT_EQ(query(c, sql + " WHERE NOMV = 'Paris'"), "Paris|75000|2|NULL");
}

// A row cursor reading from the engine keeps its statement while the same
// text runs again beside it.
TEST(Statements, OneTextInUseTwice)
{
    db::Connection c = makeFixture();
    const std::string sql = "SELECT NUM FROM CLIENTS WHERE NUM > ? ORDER BY NUM";
    db::Recordset outer;
    outer.open(sql, c, db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText, {db::Value(1)});
    ASSERT_EQ(outer.field(0).value().integer(), 2);
    outer.moveNext();
    EXPECT_EQ(query(c, sql, {db::Value(3)}), "4/5");
    {
        db::Recordset inner;
        inner.open(sql, c, db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText, {db::Value(0)});
        EXPECT_EQ(rowsOf(inner), "1/2/3/4/5");
    }
    EXPECT_EQ(rowsOf(outer), "3/4/5");
    EXPECT_EQ(query(c, sql, {db::Value(4)}), "5");
}

// Each use binds its own values; a failed run leaves the next one whole.
TEST(Statements, EachUseHasItsOwnValues)
{
    db::Connection c = makeFixture();
    const std::string count = "SELECT count(*) FROM CLIENTS WHERE NOM = ?";
    EXPECT_EQ(query(c, count, {db::Value("Dupont")}), "1");
    EXPECT_EQ(query(c, count, {db::Value("nobody")}), "0");
    EXPECT_EQ(errorOf([&] { query(c, count); }), db::kErrInvalidArgument);
    EXPECT_EQ(query(c, count, {db::Value("MARTIN")}), "1");

    c.execute("CREATE UNIQUE INDEX UCP ON VILLES (CP)");
    const std::string insert = "INSERT INTO VILLES VALUES (?, ?, ?)";
    EXPECT_EQ(errorOf([&] {
                  c.execute(insert, nullptr, db::adCmdText, {db::Value("Lyon 2"), db::Value("69000"), db::Value(1)});
              }),
              db::kErrFail);
    long n = 0;
    c.execute(insert, &n, db::adCmdText, {db::Value("Brest"), db::Value("29200"), db::Value::null()});
    EXPECT_EQ(n, 1);
    EXPECT_EQ(query(c, "SELECT NOMV, REG FROM VILLES WHERE CP = ?", {db::Value("29200")}), "Brest|NULL");
    EXPECT_EQ(query(c, "SELECT count(*) FROM VILLES"), "4");
}

// Recordsets one after another write through the same statements.
TEST(Statements, WritesOfSuccessiveRecordsets)
{
    db::Connection c = makeFixture();
    for (int i = 0; i < 3; ++i) {
        db::Recordset rs;
        rs.open("SELECT * FROM VILLES WHERE NOMV = ?", c, db::adOpenKeyset, db::adLockOptimistic, db::adCmdText,
                {db::Value(i == 2 ? "Nantes" : "Lyon")});
        ASSERT_FALSE(rs.eof());
        rs.field("REG").setValue(db::Value(10 + i));
        rs.update();
        rs.addNew();
        rs.field("NOMV").setValue(db::Value("V" + std::to_string(i)));
        rs.update();
    }
    EXPECT_EQ(query(c, "SELECT NOMV, REG FROM VILLES ORDER BY NOMV"),
              "Lyon|11/Nantes|12/Paris|2/V0|NULL/V1|NULL/V2|NULL");
}

// The same text on the connection opened again on another file reads that file.
TEST(Statements, ReopenedOnAnotherFile)
{
    const char* other = "C:\\DB\\AUTRE.MDB";
    makeFixture(other).execute("UPDATE VILLES SET CP = '00000'");
    db::Connection c = makeFixture();
    const std::string sql = "SELECT CP FROM VILLES WHERE NOMV = ?";
    EXPECT_EQ(query(c, sql, {db::Value("Paris")}), "75000");
    c.close();
    c.open(std::string("Data Source=") + other);
    EXPECT_EQ(query(c, sql, {db::Value("Paris")}), "00000");
}

// More texts than are kept, each run twice.
TEST(Statements, MoreTextsThanKept)
{
    db::Connection c = makeFixture();
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 150; ++k) {
            const std::string sql = "SELECT NUM + " + std::to_string(k) + " FROM CLIENTS WHERE NUM = ?";
            ASSERT_EQ(query(c, sql, {db::Value(round + 1)}), std::to_string(round + 1 + k)) << k;
        }
}

// The key a recordset finds its rows by is the table's key of the moment:
// made again with or without one, or added and rolled back.
TEST(Statements, KeysFollowTheSchema)
{
    db::Connection c = makeFixture();
    // A row changed behind the recordset is found by its key, not by its values.
    int behind = 0;
    auto foundByKey = [&c, &behind] {
        db::Recordset rs;
        rs.open("SELECT A, B FROM K WHERE A = 1", c, db::adOpenKeyset, db::adLockOptimistic);
        c.execute("UPDATE K SET B = ? WHERE A = 1", nullptr, db::adCmdText, {db::Value("autre" + std::to_string(++behind))});
        rs.field("B").setValue(db::Value("neuf"));
        const long e = errorOf([&] { rs.update(); });
        EXPECT_TRUE(e == 0 || e == db::kErrRowNotFound) << e;
        return e == 0;
    };
    auto make = [&c](const char* create) {
        c.execute("DROP TABLE K");
        c.execute(create);
        c.execute("INSERT INTO K VALUES (1, 'x')");
    };
    c.execute("CREATE TABLE K (A LONG, B TEXT(10))");
    c.execute("INSERT INTO K VALUES (1, 'x')");
    EXPECT_FALSE(foundByKey());
    make("CREATE TABLE K (A LONG PRIMARY KEY, B TEXT(10))");
    EXPECT_TRUE(foundByKey());
    EXPECT_EQ(query(c, "SELECT B FROM K"), "neuf");
    make("CREATE TABLE K (A LONG, B TEXT(10))");
    EXPECT_FALSE(foundByKey());
    c.beginTrans();
    make("CREATE TABLE K (A LONG PRIMARY KEY, B TEXT(10))");
    EXPECT_TRUE(foundByKey());
    c.rollbackTrans();
    EXPECT_FALSE(foundByKey());
    EXPECT_EQ(query(c, "SELECT B FROM K"), "autre5");
}

// Texts compare without case, long ones too, whatever byte they differ at.
TEST(Statements, LongTextsCompareWithoutCase)
{
    struct Case {
        const char* stored;
        const char* given;
        int order;  // of stored against given
    };
    const Case cases[] = {
        {"BENCH1000", "bench1000", 0},
        {"BENCH1000", "BENCH1057", -1},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
        {"abcdefghijklmnopqrstuvwxyZ", "ABCDEFGHIJKLMNOPQRSTUVWXY", 1},
        {"ABCDEFGH", "abcdefgh", 0},
        {"ABCDEFGHa", "abcdefghB", -1},
        {"Commune numero 12 [", "COMMUNE NUMERO 12 _", -1},
        {"Commune numero élise", "COMMUNE NUMERO ÉLISE", 0},
        {"Saint-Étienne-du-Bois", "SAINT-éTIENNE-DU-BOIS", 0},
        {"Saint-Étienne-du-Bois", "SAINT-ÉTIENNE-DU-BOIT", -1},
        {"0123456789abcdef0123", "0123456789ABCDEF0124", -1},
    };
    db::Connection c = makeFixture();
    c.execute("CREATE TABLE W (T TEXT(60))");
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stored) + " / " + k.given);
        c.execute("DELETE FROM W");
        c.execute("INSERT INTO W VALUES (?)", nullptr, db::adCmdText, {db::Value(k.stored)});
        EXPECT_EQ(query(c, "SELECT count(*) FROM W WHERE T = ?", {db::Value(k.given)}), k.order == 0 ? "1" : "0");
        EXPECT_EQ(query(c, "SELECT count(*) FROM W WHERE T < ?", {db::Value(k.given)}), k.order < 0 ? "1" : "0");
        EXPECT_EQ(query(c, "SELECT count(*) FROM W WHERE T > ?", {db::Value(k.given)}), k.order > 0 ? "1" : "0");
    }
}

// The fields of a text read again are those of the moment: a computed
// column takes the type of this run's first value, a table made again its
// new columns.
TEST(Statements, FieldsOfTheMoment)
{
    db::Connection c = makeFixture();
    const std::string computed = "SELECT ? AS X FROM VILLES WHERE NOMV = 'Lyon'";
    const std::pair<db::Value, db::DataType> runs[] = {
        {db::Value(1), db::adInteger}, {db::Value("a"), db::adVarWChar}, {db::Value(2.5), db::adDouble}};
    for (const auto& [value, type] : runs) {
        db::Recordset rs;
        rs.open(computed, c, db::adOpenStatic, db::adLockReadOnly, db::adCmdText, {value});
        EXPECT_EQ(rs.field(0).type(), type);
    }
    const std::string all = "SELECT * FROM K";
    c.execute("CREATE TABLE K (A LONG, B TEXT(10))");
    for (int round = 0; round < 2; ++round) {
        db::Recordset rs;
        rs.open(all, c, db::adOpenKeyset, db::adLockOptimistic);
        ASSERT_EQ(rs.fieldCount(), 2);
        EXPECT_EQ(rs.field(0).type(), db::adInteger);
        EXPECT_EQ(rs.field(1).name(), "B");
    }
    c.execute("DROP TABLE K");
    c.execute("CREATE TABLE K (A TEXT(5), C DOUBLE)");
    db::Recordset rs;
    rs.open(all, c, db::adOpenKeyset, db::adLockOptimistic);
    ASSERT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.field(0).type(), db::adVarWChar);
    EXPECT_EQ(rs.field(1).name(), "C");
    EXPECT_EQ(rs.field(1).type(), db::adDouble);
    rs.addNew();
    rs.field("C").setValue(db::Value(1.25));
    rs.update();
    EXPECT_EQ(query(c, "SELECT A, C FROM K"), "NULL|1.25");
}

// A table another connection makes again is read as it now is once this
// connection has run a statement that saw the change.
TEST(Statements, ChangedByAnotherConnection)
{
    db::Connection c = makeFixture();
    c.execute("CREATE TABLE K (A LONG, B TEXT(10))");
    c.execute("INSERT INTO K VALUES (1, 'x')");
    EXPECT_EQ(query(c, "SELECT * FROM K"), "1|x");
    db::Connection other;
    other.open(std::string("Data Source=") + kPath);
    other.execute("DROP TABLE K");
    other.execute("CREATE TABLE K (A LONG PRIMARY KEY, C DOUBLE)");
    other.execute("INSERT INTO K VALUES (2, 2.5)");
    EXPECT_EQ(query(c, "SELECT count(*) FROM K"), "1");
    db::Recordset rs;
    rs.open("SELECT * FROM K", c, db::adOpenKeyset, db::adLockOptimistic);
    ASSERT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.field(1).name(), "C");
    EXPECT_EQ(rs.field(1).type(), db::adDouble);
    EXPECT_EQ(rowsOf(rs), "2|2.5");
}
