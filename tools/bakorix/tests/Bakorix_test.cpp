// Bakorix on databases made by the sqlite3 shell; a target held by
// another process's connection (Python's), the question answered here.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "tools/bakorix/Bakorix.h"

namespace {

std::string hote(const std::string& p) { return sys::hostPath(p); }

std::string lit(const std::string& p)
{
    std::string b;
    sys::readFile(p, b);
    return b;
}

std::string sqlite(const std::string& base, const std::string& sql)
{
    int rc = 0;
    return tavik::test::runProgram({"/usr/bin/sqlite3", hote(base), sql}, &rc);
}

void base(const std::string& chemin, int valeur)
{
    sys::createDirectories(chemin.substr(0, chemin.rfind('\\')));
    sqlite(chemin, "CREATE TABLE t(v); INSERT INTO t VALUES (" + std::to_string(valeur) + ");");
}

std::string ouverts() { return tavik::test::readHostFile(tavik::test::rootPath() + "/trace/documents.log"); }

class Bakorix : public testing::Test {
protected:
    void SetUp() override
    {
        // Opened documents are recorded, not shown.
        ancien_ = sys::getEnv("PATH");
        sys::setEnv("PATH", "/nonexistent");
    }
    void TearDown() override { sys::setEnv("PATH", ancien_ ? ancien_->c_str() : nullptr); }
    std::optional<std::string> ancien_;
};

int g_questions = 0;
std::string g_texte;
int repondNon(sys::Hwnd, std::string_view texte, std::string_view, unsigned type)
{
    ++g_questions;
    g_texte = texte;
    EXPECT_EQ(type & 0xF, sys::MB_YESNO);
    EXPECT_TRUE(type & sys::MB_SYSTEMMODAL);
    return sys::IDNO;
}

}  // namespace

TEST_F(Bakorix, SameFolderTheSourceTakesThePlace)
{
    base("C:\\S\\base.mdb", 1);
    base("C:\\S\\neuve.mdb", 2);
    EXPECT_EQ(bakorix::RemplaceBase({"ACCESSBAK", "C:\\S\\base.mdb", "C:\\S\\neuve.mdb"}), 1);
    EXPECT_EQ(sqlite("C:\\S\\base.mdb", "SELECT v FROM t;"), "2\n");
    EXPECT_EQ(sqlite("C:\\S\\base.mdb.Bak", "SELECT v FROM t;"), "1\n");
    EXPECT_FALSE(sys::fileExists("C:\\S\\neuve.mdb"));
    EXPECT_EQ(ouverts(), "C:\\S\\base.mdb\n");
    // An older backup is replaced.
    base("C:\\S\\trois.mdb", 3);
    bakorix::RemplaceBase({"ACCESSBAK", "C:\\S\\base.mdb", "C:\\S\\trois.mdb"});
    EXPECT_EQ(sqlite("C:\\S\\base.mdb.Bak", "SELECT v FROM t;"), "2\n");
}

TEST_F(Bakorix, OtherFolderACopyTakesThePlace)
{
    base("C:\\S\\base.mdb", 1);
    base("C:\\N\\base.mdb", 5);
    const std::string source = lit("C:\\N\\base.mdb");
    bakorix::RemplaceBase({"ACCESSBAK", "C:\\S\\base.mdb", "C:\\N\\base.mdb"});
    EXPECT_EQ(sqlite("C:\\S\\base.mdb", "SELECT v FROM t;"), "5\n");
    EXPECT_EQ(sqlite("C:\\S\\base.mdb.Bak", "SELECT v FROM t;"), "1\n");
    EXPECT_EQ(lit("C:\\N\\base.mdb"), source);
}

TEST_F(Bakorix, AHeldTargetIsRetriedThenAsked)
{
    base("C:\\S\\base.mdb", 1);
    base("C:\\S\\neuve.mdb", 2);
    int fd = -1;
    const pid_t p = tavik::test::startProgram(
        {"/usr/bin/python3", "-c",
         "import sqlite3,sys,time\nc=sqlite3.connect(sys.argv[1])\nc.execute('PRAGMA journal_mode=WAL')\n"
         "c.execute('SELECT * FROM t').fetchall()\nprint('pret', flush=True)\ntime.sleep(120)",
         hote("C:\\S\\base.mdb")},
        &fd);
    ASSERT_GT(p, 0);
    ASSERT_EQ(tavik::test::readLine(fd), "pret");
    const auto avant = sys::setMessageBoxHandler(repondNon);
    bakorix::RemplaceBase({"ACCESSBAK", "C:\\S\\base.mdb", "C:\\S\\neuve.mdb"});
    sys::setMessageBoxHandler(avant);
    ::kill(p, SIGKILL);
    tavik::test::waitChild(p);
    tavik::test::readCaptured(fd);
    EXPECT_EQ(g_questions, 1);
    EXPECT_EQ(g_texte, "Impossible de copier 'C:\\S\\neuve.mdb' Sur 'C:\\S\\base.mdb'\nProbablement que 'C:\\S\\base.mdb' est "
                       "Ouvert par un Poste\nRéessayer la Copie ?");
    EXPECT_EQ(sqlite("C:\\S\\base.mdb", "SELECT v FROM t;"), "1\n");
    EXPECT_TRUE(sys::fileExists("C:\\S\\neuve.mdb"));
    EXPECT_FALSE(sys::fileExists("C:\\S\\base.mdb.Bak"));
    EXPECT_EQ(ouverts(), "C:\\S\\base.mdb\n");
}

TEST_F(Bakorix, WithoutItsArgumentsNothingIsDone)
{
    base("C:\\S\\base.mdb", 1);
    EXPECT_EQ(bakorix::RemplaceBase({"ACCESSBAK", "C:\\S\\base.mdb"}), 1);
    EXPECT_EQ(bakorix::RemplaceBase({"accessbak", "C:\\S\\base.mdb", "C:\\S\\x.mdb"}), 1);
    EXPECT_FALSE(sys::fileExists("C:\\S\\base.mdb.Bak"));
    EXPECT_EQ(ouverts(), "");
    bakorix::RemplaceBase({"EXECUTE", "C:\\S\\base.mdb"});
    EXPECT_EQ(ouverts(), "C:\\S\\base.mdb\n");
}

// The program itself, as a shortcut starts it.
TEST_F(Bakorix, TheProgram)
{
    base("C:\\S\\base.mdb", 1);
    base("C:\\S\\neuve.mdb", 2);
    int rc = -1;
    tavik::test::runProgram({BAKORIX_BINARY, "ACCESSBAK", "C:\\S\\base.mdb", "C:\\S\\neuve.mdb"}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sqlite("C:\\S\\base.mdb", "SELECT v FROM t;"), "2\n");
}
