// COMPACTMDB and SQLCMD on databases made and read back by the sqlite3
// shell; a database held by another process's connection (Python's).
#include <cerrno>
#include <csignal>

#include "platform/sys/fault.h"
#include "tools/trox/tests/Aides.h"

using namespace trox;
using namespace trox::test;

namespace {

// Runs SQL with the sqlite3 shell on the base's host path and returns what it prints, one line a
// row. The exit code is not looked at: a failure shows as output that differs from the expected
// one.
std::string sqlite(const std::string& base, const std::string& sql)
{
    return programme({"/usr/bin/sqlite3", hote(base), sql});
}

// Builds a base worth compacting: 2000 rows of 300 random bytes, of which the 1000 with an even id
// are deleted, leaving unused pages in the file. The second table has a space in its name, so any
// code that copies or queries it must quote the name. The folder comes first because the shell
// creates the file but not its folder.
void fabrique(const std::string& base)
{
    sys::createDirectories("C:\\B");
    sqlite(base, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                 "INSERT INTO t SELECT i, randomblob(300) FROM n;"
                 "DELETE FROM t WHERE id % 2 = 0; CREATE TABLE \"u v\"(x); INSERT INTO \"u v\" VALUES (1),(2),(3);");
}

// Sums up a base in three lines, integrity and the two row counts: "ok", 1000, 3 for one fresh
// from fabrique. It compares contents where the bytes may rightly differ, as after a compaction.
std::string etatBase(const std::string& base)
{
    return sqlite(base, "PRAGMA integrity_check; SELECT count(*) FROM t; SELECT count(*) FROM \"u v\";");
}

// The size in bytes, or -1 when there is no such file, so an absent file never equals a real size.
long long taille(const std::string& chemin)
{
    sys::FileInfo i;
    return sys::fileInfo(chemin, i) ? static_cast<long long>(i.size) : -1;
}

}  // namespace

TEST(Compact, CompactsKeepsTheOldAsBakAndSkipsUntilWrittenAgain)
{
    fabrique("C:\\B\\x.mdb");
    const long long avant = taille("C:\\B\\x.mdb");
    const Resultat r = lance({"COMPACTMDB", "C:\\B\\*.mdb"});
    EXPECT_EQ(listees(r.console), std::vector<std::string>{"C:\\B\\x.mdb"}) << r.console;
    EXPECT_TRUE(contient(r.console, " COMPACTMDB \"C:\\B\\\" :1 Fichiers ; 0 Rep ; 0 Err"));
    EXPECT_EQ(etatBase("C:\\B\\x.mdb"), "ok\n1000\n3\n");
    EXPECT_LT(taille("C:\\B\\x.mdb"), avant);
    EXPECT_EQ(taille("C:\\B\\x.mdb.Bak"), avant);
    EXPECT_EQ(etatBase("C:\\B\\x.mdb.Bak"), "ok\n1000\n3\n");
    // This marker is what makes the next run pass over the base. Its name and the ".Bak" are added
    // after ".mdb", while the working file takes ".TMP" in place of it.
    EXPECT_TRUE(sys::fileExists("C:\\B\\x.mdb.CPS"));
    EXPECT_FALSE(sys::fileExists("C:\\B\\x.TMP"));
    // Compacted once: skipped until the base is written again.
    const std::string compactee = lit("C:\\B\\x.mdb");
    EXPECT_TRUE(contient(lance({"COMPACTMDB", "C:\\B\\*.mdb"}).console, ":0 Fichiers"));
    EXPECT_EQ(lit("C:\\B\\x.mdb"), compactee);
    // The marker's time is moved back to 1970, so the base written on the next line is surely
    // newer than it, however coarse the file times are.
    python("import os,sys\nos.utime(sys.argv[1], (1000, 1000))", {hote("C:\\B\\x.mdb.CPS")});
    sqlite("C:\\B\\x.mdb", "INSERT INTO \"u v\" VALUES (4);");
    EXPECT_TRUE(contient(lance({"COMPACTMDB", "C:\\B\\*.mdb"}).console, ":1 Fichiers"));
    EXPECT_EQ(etatBase("C:\\B\\x.mdb"), "ok\n1000\n4\n");
}

TEST(Compact, AHeldBaseIsRefused)
{
    fabrique("C:\\B\\h.mdb");
    const std::string avant = etatBase("C:\\B\\h.mdb");
    int fd = -1;
    // The holder is another process: it turns on WAL, ends a query and then sleeps with its
    // connection open. No statement is running any more, so the open connection alone must be
    // enough for the refusal.
    const pid_t p = tavik::test::startProgram(
        {"/usr/bin/python3", "-c",
         "import sqlite3,sys,time\nc=sqlite3.connect(sys.argv[1])\nc.execute('PRAGMA journal_mode=WAL')\n"
         "c.execute('SELECT count(*) FROM t').fetchall()\nprint('pret', flush=True)\ntime.sleep(120)",
         hote("C:\\B\\h.mdb")},
        &fd);
    // A failed start must end the test here: kill with 0 or -1 would signal a whole group, or
    // every process it may reach.
    ASSERT_GT(p, 0);
    // Waits until the child has opened and read the base; without this the command could run first
    // and find the base free. The child flushes its line because output to a pipe is otherwise
    // held back.
    ASSERT_EQ(tavik::test::readLine(fd), "pret");
    const Resultat r = lance({"COMPACTMDB", "C:\\B\\h.mdb"});
    ::kill(p, SIGKILL);
    tavik::test::waitChild(p);
    tavik::test::readCaptured(fd);
    EXPECT_TRUE(contient(r.console, "$*$ CompactMdb Fich=C:\\B\\h.mdb Err=base en cours d'utilisation \n")) << r.console;
    EXPECT_FALSE(sys::fileExists("C:\\B\\h.mdb.Bak"));
    EXPECT_FALSE(sys::fileExists("C:\\B\\h.TMP"));
    // Contents are compared and not bytes, since the holder's change to WAL has itself altered the
    // header of the file.
    EXPECT_EQ(etatBase("C:\\B\\h.mdb"), avant);
}

TEST(Compact, AFailureAfterTheVacuumLeavesTheBaseAsItWas)
{
    fabrique("C:\\B\\f.mdb");
    const std::string modele = lit("C:\\B\\f.mdb");
    // Makes the first counted system call fail, then the second, and so on, so that each step of
    // the compaction has its turn. The loop ends at the first n that no call reached, and that
    // last turn is a plain success.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // What the turn before left must go: a remaining ".CPS" would have the command skip the
        // base, and no fault would fire.
        for (const char* f : {"C:\\B\\f.mdb.Bak", "C:\\B\\f.mdb.CPS", "C:\\B\\f.TMP"}) sys::deleteFile(f);
        ASSERT_TRUE(sys::replaceFile("C:\\B\\f.mdb", modele));
        sys::fault::failCall(n, EIO);
        const Resultat r = lance({"COMPACTMDB", "C:\\B\\f.mdb"});
        // Cleared before the checks, which read files themselves and could otherwise meet the
        // fault. The result tells whether it fired.
        const bool fired = sys::fault::clear();
        const bool fait = contient(r.console, ":1 Fichiers");
        EXPECT_EQ(etatBase("C:\\B\\f.mdb"), "ok\n1000\n3\n") << r.console;
        EXPECT_FALSE(sys::fileExists("C:\\B\\f.TMP"));
        // The outcome is judged by the report and not by fired, since a call may fail and the
        // compaction still succeed. Either the base is compacted and the ".Bak" holds the old
        // bytes, or the base keeps its old bytes and a line says why.
        if (fait) {
            EXPECT_EQ(lit("C:\\B\\f.mdb.Bak"), modele);
        } else {
            EXPECT_EQ(lit("C:\\B\\f.mdb"), modele);
            EXPECT_TRUE(contient(r.console, "$*$ CompactMdb Fich=C:\\B\\f.mdb Err=") || contient(r.console, "INCOMPLETE"))
                << r.console;
        }
        if (!fired) break;
    }
}

TEST(Compact, SqlCmdAnswersTheRowsItChanged)
{
    fabrique("C:\\B\\s.mdb");
    // Of the values 1, 2 and 3 the first two are under 3 and become 10 and 20. Two rows change,
    // and that count is both the return code and the number in the report. The brackets are
    // Access's way of quoting a name with a space.
    Resultat r = lance({"SQLCMD", "C:\\B\\s.mdb", "UPDATE [u v] SET x = x * 10 WHERE x < 3"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contient(r.console, " SQLCMD \"C:\\B\\s.mdb\" :2 Records ;Durée=")) << r.console;
    EXPECT_EQ(sqlite("C:\\B\\s.mdb", "SELECT group_concat(x) FROM (SELECT x FROM \"u v\" ORDER BY x);"), "3,10,20\n");
    r = lance({"SQLCMD", "C:\\B\\s.mdb", "UPDATE absente SET y = 1"});
    EXPECT_EQ(r.code, -2);
    EXPECT_TRUE(contient(r.console, "Probleme Commande :'")) << r.console;
    EXPECT_TRUE(contient(r.console, "$*$ SQLCMD \"C:\\B\\s.mdb\" \n"));
    EXPECT_TRUE(contient(r.console, ":-2 Records"));
    r = lance({"SQLCMD", "C:\\B\\absente.mdb", "DELETE FROM t"});
    // The same -2 as for a statement that fails; only the message tells a base that cannot be
    // opened from a faulty command.
    EXPECT_EQ(r.code, -2);
    EXPECT_TRUE(contient(r.console, "Impossible d'ouvrir le Fichier ACCESS:'Provider =Microsoft.ACE.OLEDB.12.0;Data Source=C:\\B\\absente.mdb' :"))
        << r.console;
}
