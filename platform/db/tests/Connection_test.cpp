// Connections: strings and data link files, bad and foreign files, a locked
// database, transactions, creation and compaction, and values from outside
// that must stay values.
#include <gtest/gtest.h>

#include <thread>

#include "Fixture.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

using namespace dbtest;

namespace {

// The child polls for this file and the parent creates it, so its existence is the signal between
// the two processes and its content does not matter.
constexpr const char* kRelease = "C:\\DB\\release";

// Gives back the error that opening raises. When the open succeeds the code is 0 and the text
// empty, so a bad string that opens after all fails the caller's check on the code.
db::Error openError(const std::string& connectionString)
{
    db::Connection c;
    try {
        c.open(connectionString);
    } catch (const db::Error& e) {
        return e;
    }
    return db::Error(0, "");
}

}  // namespace

// Holds an exclusive lock on the fixture until the parent writes kRelease.
TAVIK_CHILD(holdLock)
{
    db::Connection c;
    c.open(std::string("Data Source=") + kPath);
    // Run outside a transaction, this change stays. That is why the parent reads 99 for client 1
    // at the end.
    c.execute("UPDATE CLIENTS SET NB = 99 WHERE NUM = 1");  // warms the file
    c.beginTrans();
    // This change takes the write lock and is rolled back below, so client 2 must show the
    // fixture's 7 again and not 100.
    c.execute("UPDATE CLIENTS SET NB = 100 WHERE NUM = 2");
    c.execute("PRAGMA schema_version");  // nothing: the write lock is held
    std::puts("locked");
    // Output to a pipe is buffered in blocks. Without the flush the parent would keep waiting for
    // its line while the child waits for the release file.
    std::fflush(stdout);
    // 3000 waits of 10 ms make about 30 seconds at most, so the child still ends if the parent
    // stops at a failed assertion and never writes the file.
    for (int i = 0; i < 3000 && !sys::fileExists(kRelease); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    c.rollbackTrans();
    return 0;
}

TEST(Connection, LockedDatabaseFailsWithoutPartialWrite)
{
    // makeFixture returns an open connection. Closing it at once keeps just the file, with no
    // connection of the parent's in the child's way.
    makeFixture().close();
    // A release file left by an earlier run would let the child drop its lock at once, so it goes
    // before the child starts.
    sys::deleteFile(kRelease);
    int fd = -1;
    const pid_t child = tavik::test::startChild("holdLock", {}, &fd);
    ASSERT_GT(child, 0);
    // Blocks until the child has its lock, so everything below runs against a locked database.
    ASSERT_EQ(tavik::test::readLine(fd), "locked");
    db::Connection c;
    c.open(std::string("Data Source=") + kPath);
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    std::string message;
    try {
        rs.open("CLIENTS", c, db::adOpenKeyset, db::adLockOptimistic, db::adCmdTable);  // reading is allowed
        // The current row is client 1, whose NB is 99. Had the refused update been written, the
        // last check would read 5.
        rs.field("NB").setValue(5);
        rs.update();
    } catch (const db::Error& e) {
        message = e.description();
        EXPECT_EQ(e.code(), db::kErrFail);
    }
    // Also catches the case where nothing was thrown: message is then still empty and holds no
    // such word. The check inside the catch block would not notice that.
    EXPECT_NE(message.find("verrouillée"), std::string::npos) << message;
    EXPECT_EQ(errorOf([&] { c.execute("INSERT INTO CLIENTS (NOM) VALUES ('x')"); }), db::kErrFail);
    sys::replaceFile(kRelease, "");
    // The child rolls back before it exits, so waiting for its end makes the next two queries read
    // a database at rest.
    EXPECT_EQ(tavik::test::waitChild(child), 0);
    tavik::test::readCaptured(fd);
    EXPECT_EQ(query(c, "SELECT NUM, NB FROM CLIENTS WHERE NUM < 3 ORDER BY NUM"), "1|99/2|7");
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "5");
}

TEST(Connection, BadFiles)
{
    sys::createDirectories("C:\\DB");
    std::string access(512, '\0');
    // The literal begins with a zero byte, so its length of 19 must be given: 4 bytes and the 15
    // letters of the name. Without it the string would end before its first character. The block
    // stays 512 bytes long.
    access.replace(0, 19, std::string("\0\1\0\0Standard Jet DB", 19));
    sys::replaceFile("C:\\DB\\VRAI.MDB", access);
    sys::replaceFile("C:\\DB\\ABIME.MDB", std::string(4096, 'z'));
    sys::replaceFile("C:\\DB\\VIDE.MDB", "");
    sys::replaceFile("C:\\DB\\TABLEUR.XLS", "xls");
    const struct {
        const char* connection;
        const char* words;  // in the message
    } kBad[] = {
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\DB\\ABSENT.MDB;", "introuvable"},
        {"Data Source=C:\\DB\\ABIME.MDB", "non reconnu"},
        {"Data Source=C:\\DB\\VRAI.MDB", "mdbtools"},
        {"Data Source=C:\\DB\\TABLEUR.XLS", "classeur"},
        {"Data Source=C:\\DB", "introuvable"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;", "source de données"},
        {"File Name=C:\\DB\\ABSENT.UDL", "introuvable"},
    };
    // The code is the same for each entry, so the words in the message are what tells the cases
    // apart. VRAI.MDB and ABIME.MDB share an extension and get different messages, which means the
    // content is looked at. C:\DB is a directory and is reported like an absent file.
    for (const auto& b : kBad) {
        const db::Error e = openError(b.connection);
        EXPECT_EQ(e.code(), db::kErrFail) << b.connection;
        EXPECT_NE(e.description().find(b.words), std::string::npos) << e.description();
    }
    // A file of no bytes is an empty database to the engine; nothing is in it.
    db::Connection c;
    // The open itself must not throw; the error comes with the first statement that names a table.
    c.open("Data Source=C:\\DB\\VIDE.MDB");
    EXPECT_NE(errorOf([&] { c.execute("SELECT * FROM CLIENTS"); }), 0);
}

TEST(Connection, StringsAndDataLinkFiles)
{
    makeFixture().close();
    // A data link file as the platform writes it: UTF-16 with its mark.
    const std::u16string udl = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                               u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\DB\\CLIENTS.MDB;Mode=Share Deny None\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t ch : udl) {
        // Low byte first, to agree with the mark FF FE: the letter P is written as 50 00.
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>(ch >> 8);
    }
    sys::replaceFile("C:\\DB\\CLIENTS.UDL", bytes);
    // With no Mode, or with a sharing word alone as in the data link file, access is read and
    // write and others are denied nothing. Read and ReadOnly mean the same, and words joined by a
    // bar add up.
    const struct {
        const char* connection;
        int mode;
    } kStrings[] = {
        {"File Name=C:\\DB\\CLIENTS.UDL", db::adModeReadWrite | db::adModeShareDenyNone},
        {"Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\DB\\CLIENTS.MDB;", db::adModeReadWrite | db::adModeShareDenyNone},
        {"Data Source=\"C:\\DB\\CLIENTS.MDB\";Mode=Read", db::adModeRead},
        {"Data Source=C:\\DB\\CLIENTS.MDB;Mode=ReadOnly;", db::adModeRead},
        {"data source = c:\\db\\clients.mdb ; Jet OLEDB:Database Password=x; User ID=Admin", db::adModeReadWrite | db::adModeShareDenyNone},
        {"Data Source=C:\\DB\\CLIENTS.MDB;Mode=Share Deny Write|Read", db::adModeRead | db::adModeShareDenyWrite},
    };
    for (const auto& s : kStrings) {
        SCOPED_TRACE(s.connection);
        db::Connection c;
        c.open(s.connection);
        EXPECT_EQ(c.mode(), s.mode);
        // One entry writes the path in small letters and must still reach the same file, so case
        // is ignored here.
        EXPECT_TRUE(sys::equalsNoCase(c.dataSource(), "C:\\DB\\CLIENTS.MDB")) << c.dataSource();
        EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "5");
        // Passwords are not kept once the connection is open.
        const std::string kept = s.connection;
        // Just the password pair goes; the spacing and key case of the rest stay as written. A
        // File Name string is also kept as given, not replaced by what the file holds.
        EXPECT_EQ(c.connectionString(), kept.find("Password") == std::string::npos
                                            ? kept
                                            : "data source = c:\\db\\clients.mdb ; User ID=Admin");
    }
    db::Connection c;
    // The quoted password holds a semicolon. Cutting at the first one would leave half the
    // password in the kept string, so the value has to be read by the quoting rules. PWD is
    // removed too, and the Mode after both still counts.
    c.open("Data Source=C:\\DB\\CLIENTS.MDB;jet oledb:system database=f:\\s.mdw;Password=\"a;b\";PWD=c;Mode=Read");
    EXPECT_EQ(c.connectionString(), "Data Source=C:\\DB\\CLIENTS.MDB;jet oledb:system database=f:\\s.mdw;Mode=Read");
    EXPECT_EQ(c.mode(), db::adModeRead);
}

TEST(Connection, QuotedValuesComeBackWhole)
{
    // Written by the connection string's rules, read back as they were.
    const struct {
        const char* value;
        const char* written;
    } kValues[] = {
        {"C:\\DB\\A.MDB", "C:\\DB\\A.MDB"},
        {"C:\\DB\\a=b.mdb", "C:\\DB\\a=b.mdb"},
        {"C:\\DB\\a;Mode=Read.mdb", "\"C:\\DB\\a;Mode=Read.mdb\""},
        {"C:\\DB\\l'atelier.mdb", "\"C:\\DB\\l'atelier.mdb\""},
        {"C:\\DB\\dit \"x\".mdb", "'C:\\DB\\dit \"x\".mdb'"},
        {"l'\"un\"; l'autre", "\"l'\"\"un\"\"; l'autre\""},
        {" blancs autour ", "\" blancs autour \""},
        {"", ""},
    };
    for (const auto& v : kValues) {
        SCOPED_TRACE(v.value);
        const std::string written = db::quoteConnectionValue(v.value);
        EXPECT_EQ(written, v.written);
        size_t used = 0;
        // The text added behind shows that reading stops at the end of the value.
        EXPECT_EQ(db::readConnectionValue(written + ";Mode=Read", &used), v.value);
        // The count takes in the separator: C:\DB\A.MDB has 11 characters, so 12 are used, and the
        // empty value uses 1.
        EXPECT_EQ(used, written.size() + 1);
    }
    // Files under such names open, each the right one, and a name adds no key.
    sys::createDirectories("C:\\DB");
    const char* kNames[] = {"C:\\DB\\a;Mode=Read.mdb", "C:\\DB\\x=y.mdb", "C:\\DB\\l'atelier.mdb",
                            "C:\\DB\\nom avec blancs.mdb", "C:\\DB\\dit \"x\" l'a.mdb"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        sys::deleteFile(name);
        db::createDatabase(name);
        db::Connection c;
        c.open("Data Source=" + db::quoteConnectionValue(name) + ";Jet OLEDB:Engine Type=5");
        EXPECT_EQ(c.dataSource(), name);
        // Left unquoted, the first name would end at its semicolon and the rest would be read as
        // Mode=Read, which clears the write bit.
        EXPECT_EQ(c.mode() & db::adModeWrite, db::adModeWrite) << "no Mode taken from the name";
        c.execute(std::string("CREATE TABLE T (N TEXT(100))"));
        // Each file stores its own name, bound because some names hold quotes.
        c.execute("INSERT INTO T VALUES (?)", nullptr, db::adCmdText, {db::Value(name)});
    }
    // A second loop, run once all the files exist: two names that led to one file would show here,
    // as the later one would have replaced the earlier.
    for (const char* name : kNames) {
        db::Connection c;
        c.open("Data Source=" + db::quoteConnectionValue(name));
        EXPECT_EQ(query(c, "SELECT N FROM T"), name);
    }
}

TEST(Connection, Transactions)
{
    db::Connection c = makeFixture();
    EXPECT_EQ(c.beginTrans(), 1);
    c.execute("DELETE FROM CLIENTS WHERE NUM = 1");
    // beginTrans returns the depth of nesting, so the inner one gives 2.
    EXPECT_EQ(c.beginTrans(), 2);
    c.execute("DELETE FROM CLIENTS WHERE NUM = 2");
    // Undoes the inner level alone: client 2 comes back, while the deletion of client 1 waits for
    // the outer commit.
    c.rollbackTrans();
    c.commitTrans();
    EXPECT_EQ(query(c, "SELECT NUM FROM CLIENTS ORDER BY NUM"), "2/3/4/5");
    c.beginTrans();
    c.execute("DELETE FROM CLIENTS");
    c.rollbackTrans();
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "4");
    // No transaction is open any more, and a commit without one is an error.
    EXPECT_EQ(errorOf([&] { c.commitTrans(); }), db::kErrFail);
}

TEST(Connection, CreateAndCompact)
{
    db::Connection c = makeFixture();
    EXPECT_EQ(errorOf([&] { db::createDatabase(kPath); }), db::kErrFail);  // already there
    c.execute("DELETE FROM CLIENTS WHERE NUM > 1");
    c.close();
    // compactDatabase refuses a target that exists, as the second call below checks, so a leftover
    // must go first.
    sys::deleteFile("C:\\DB\\PETIT.MDB");
    db::compactDatabase(kPath, "C:\\DB\\PETIT.MDB");
    EXPECT_EQ(errorOf([&] { db::compactDatabase(kPath, "C:\\DB\\PETIT.MDB"); }), db::kErrFail);
    EXPECT_EQ(errorOf([&] { db::compactDatabase("C:\\DB\\ABSENT.MDB", "C:\\DB\\P2.MDB"); }), db::kErrFail);
    // A source that is missing must not leave an empty target behind.
    EXPECT_FALSE(sys::fileExists("C:\\DB\\P2.MDB"));
    db::Connection p;
    p.open("Data Source=C:\\DB\\PETIT.MDB");
    EXPECT_EQ(query(p, "SELECT NOM FROM CLIENTS"), "Dupont");
    EXPECT_EQ(query(p, "SELECT count(*) FROM CLIENTS WHERE NOM = 'DUPONT'"), "1");  // collation kept
}

TEST(Connection, ColumnSchema)
{
    db::Connection c = makeFixture();
    db::Recordset rs = c.openSchema(db::adSchemaColumns);
    rs.setFilter("TABLE_NAME = 'VILLES'");
    // The third value is the column's position, counted from 1. The last is the declared text
    // length, 30 and 5 here, and NULL for the LONG column.
    EXPECT_EQ(rowsOf(rs), "VILLES|NOMV|1|-1|130|30/VILLES|CP|2|-1|130|5/VILLES|REG|3|-1|3|NULL");
}

// Values and criteria from outside are compared or bound, never run.
TEST(Connection, OutsideValuesStayValues)
{
    db::Connection c = makeFixture();
    const char* const kHostile[] = {
        "x' OR '1'='1",
        "'); DROP TABLE CLIENTS; --",
        "]; DELETE FROM CLIENTS; [",
        "\" OR \"\"=\"",
        "SELECT * FROM CLIENTS",
        "#1/1/2000#",
        "?",
        "%*[a-z]",
    };
    for (const char* h : kHostile) {
        SCOPED_TRACE(h);
        EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS WHERE NOM = ?", {db::Value(h)}), "0");
        long n = 0;
        c.execute("INSERT INTO CLIENTS (NOM, NOTE) VALUES ('hostile', ?)", &n, db::adCmdText, {db::Value(h)});
        EXPECT_EQ(n, 1);
        // NUM is a counter, so its highest value is the row just added. The text must come back
        // unchanged, quotes and wildcards included.
        EXPECT_EQ(query(c, "SELECT NOTE FROM CLIENTS WHERE NUM = (SELECT max(NUM) FROM CLIENTS)"), h);
    }
    // Criteria: a quote doubled inside is part of the value; anything else
    // past the value is refused, and nothing reaches the database.
    db::Recordset rs;
    rs.setCursorLocation(db::adUseClient);
    // Opened after the loop, so the criteria are tried on the stored texts as well as on the
    // fixture's rows.
    rs.open("SELECT * FROM CLIENTS", c, db::adOpenStatic, db::adLockOptimistic, db::adCmdText);
    const struct {
        const char* criterion;
        long matches;  // -1: refused
    } kCriteria[] = {
        {"NOM = 'O''Brien'", 1},
        {"NOTE = 'x'' OR ''1''=''1'", 1},  // the stored text above
        {"NOM = 'x' OR '1'='1'", -1},
        {"NOM = 'a'; DELETE FROM CLIENTS", -1},
        {"NOTE = ']; DELETE FROM CLIENTS; ['", 1},
        {"NOTE = 'SELECT * FROM CLIENTS'", 1},
        {"NOM = 'Dupont') OR (1=1", -1},
        {"[NOM] = ']'", 0},
        {"NOTE LIKE '%*[a-z]'", 3},  // note a, x, SELECT * FROM CLIENTS
    };
    for (const auto& k : kCriteria) {
        SCOPED_TRACE(k.criterion);
        if (k.matches < 0) {
            // The error must come from setFilter itself, and the count is not looked at for a
            // refused criterion.
            EXPECT_EQ(errorOf([&] { rs.setFilter(k.criterion); }), db::kErrInvalidArgument);
            continue;
        }
        rs.setFilter(k.criterion);
        EXPECT_EQ(rs.recordCount(), k.matches);
    }
    rs.setFilter("");
    EXPECT_EQ(errorOf([&] { rs.setSort("NOM; DROP TABLE CLIENTS"); }), db::kErrInvalidArgument);
    db::Recordset byName;
    // A table command takes the whole text as one name. No table is called that, so the open fails
    // and the DROP inside is not run.
    EXPECT_NE(errorOf([&] { byName.open("CLIENTS\"; DROP TABLE CLIENTS; --", c, db::adOpenStatic, db::adLockReadOnly, db::adCmdTable); }), 0);
    // The fixture's 5 clients and one row for each of the 8 texts make 13; a DELETE or DROP that
    // got through would change that.
    EXPECT_EQ(query(c, "SELECT count(*) FROM CLIENTS"), "13");
}
