// Compaction in place and the held-database test, against the sqlite3
// shell and a connection of Python's.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

// Runs the sqlite3 shell as a separate program and returns what it prints, so the results are
// checked by something other than the layer under test. The exit code is not looked at.
std::string sqlite(const std::string& base, const std::string& sql)
{
    int rc = 0;
    return tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(base), sql}, &rc);
}

}  // namespace

TEST(CompactEnPlace, InPlaceWithBackupAndChecks)
{
    sys::createDirectories("C:\\B");
    // Fills 500 rows and deletes 400, which leaves free pages for the compaction to drop and 100
    // rows to find again.
    sqlite("C:\\B\\a.db", "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
                          "INSERT INTO t SELECT randomblob(200) FROM n; DELETE FROM t WHERE rowid > 100;");
    db::compactDatabaseInPlace("C:\\B\\a.db", "C:\\B\\a.TMP", "C:\\B\\a.db.Bak");
    EXPECT_EQ(sqlite("C:\\B\\a.db", "PRAGMA integrity_check; SELECT count(*) FROM t;"), "ok\n100\n");
    // The backup must be a readable database with the same rows.
    EXPECT_EQ(sqlite("C:\\B\\a.db.Bak", "SELECT count(*) FROM t;"), "100\n");
    EXPECT_FALSE(sys::fileExists("C:\\B\\a.TMP"));
    // Not a database: the layer's message, nothing left behind.
    tavik::test::writeHostFile(sys::hostPath("C:\\B\\b.db"), "pas une base, mais un texte assez long pour un en-tete");
    EXPECT_THROW(db::compactDatabaseInPlace("C:\\B\\b.db", "C:\\B\\b.TMP", "C:\\B\\b.db.Bak"), db::Error);
    EXPECT_FALSE(sys::fileExists("C:\\B\\b.TMP"));
    EXPECT_FALSE(sys::fileExists("C:\\B\\b.db.Bak"));
}

TEST(CompactEnPlace, AHeldDatabaseIsInUse)
{
    sys::createDirectories("C:\\B");
    sqlite("C:\\B\\h.db", "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    EXPECT_FALSE(db::databaseInUse("C:\\B\\h.db"));
    // A missing file counts as free, not as an error.
    EXPECT_FALSE(db::databaseInUse("C:\\B\\absente.db"));
    int fd = -1;
    // In WAL mode an open connection keeps its lock on the file even between statements, so the
    // sleeping child holds the database.
    const pid_t p = tavik::test::startProgram(
        {"/usr/bin/python3", "-c",
         "import sqlite3,sys,time\nc=sqlite3.connect(sys.argv[1])\nc.execute('PRAGMA journal_mode=WAL')\n"
         "c.execute('SELECT * FROM t').fetchall()\nprint('pret', flush=True)\ntime.sleep(120)",
         sys::hostPath("C:\\B\\h.db")},
        &fd);
    ASSERT_GT(p, 0);
    // Waiting for this line makes sure the child has the database open before it is tested.
    ASSERT_EQ(tavik::test::readLine(fd), "pret");
    EXPECT_TRUE(db::databaseInUse("C:\\B\\h.db"));
    try {
        db::compactDatabaseInPlace("C:\\B\\h.db", "C:\\B\\h.TMP", "C:\\B\\h.db.Bak");
        ADD_FAILURE() << "compacted while held";
    } catch (const db::Error& e) {
        // The message is compared too, so a failure for some other reason does not pass.
        EXPECT_EQ(e.description(), "base en cours d'utilisation");
    }
    ::kill(p, SIGKILL);
    // The child must be gone before the last checks, as its locks end with it.
    tavik::test::waitChild(p);
    tavik::test::readCaptured(fd);
    // The refusal must come before any backup is made.
    EXPECT_FALSE(sys::fileExists("C:\\B\\h.db.Bak"));
    // The layer's own read-write connection holds it too.
    db::Connection c;
    c.open("Data Source=C:\\B\\h.db");
    EXPECT_TRUE(db::databaseInUse("C:\\B\\h.db"));
    c.close();
    // Closing the connection must free the database again.
    EXPECT_FALSE(db::databaseInUse("C:\\B\\h.db"));
}
