// The office databases: opening and counting, the schema upgrade from each
// version (read back with the sqlite3 shell), a step stopped half-way, and
// the record numbers inside the office window, also from two processes.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/GesUlme.h"
#include "testsupport/child.h"

namespace {

constexpr const char* kBase = "C:\\GES\\datas.mdb";

// The sqlite3 shell on the office database: its output, trailing line feed cut.
std::string shell(const std::string& sql, const char* base = kBase)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(base), sql}, &rc);
    EXPECT_EQ(rc, 0) << sql << "\n" << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string colonnes(const char* table)
{
    return shell(std::string("SELECT group_concat(name, ',') FROM pragma_table_info('") + table + "');");
}

std::string version()
{
    return shell("SELECT VAL_NUM FROM GPARAM WHERE FAM_PAR = 'VER' COLLATE BINARY;");
}

// Closes every user the tests left.
void fermeTout()
{
    while (g_CloseGesUlme() > 0) {
    }
}

class Bureau : public ::testing::Test {
protected:
    void SetUp() override
    {
        fermeTout();
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/GESULME/datas.mdb"),
                                  kBase, false));
        ASSERT_NE(pvg, nullptr);
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, kBase);
    }
    void TearDown() override { fermeTout(); }
};

}  // namespace

TEST_F(Bureau, UpgradesFromAMissingVersionRowToFourteen)
{
    ASSERT_EQ(shell("SELECT count(*) FROM GPARAM WHERE FAM_PAR = 'VER' COLLATE BINARY;"), "0");
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_EQ(version(), "14.0");
    EXPECT_EQ(colonnes("GAFFAIRES"),
              "REF_ARC,ATITRE,ANOTE,SEC_ACT,NOM_RESCHA,LieuArchi,TCOM_INSEE,FAM1OPE,DAT_COM,DAT_OUVERT,DAT_ARC,"
              "DAT_DERMOU,BudjetPrev,GOpCode,DAT_CLOTUR,DAT_DELAIS");
    EXPECT_NE(colonnes("GPARCELLES").find(",PROJECTION,GEOF,SCADASTRE"), std::string::npos);
    EXPECT_NE(colonnes("GSERVICES").find(",SEMAIL"), std::string::npos);
    // GOpCode from family FA through FAM1OPE; the closing date is the archive date.
    EXPECT_EQ(shell("SELECT REF_ARC || ':' || GOpCode || ':' || (DAT_CLOTUR IS DAT_ARC) FROM GAFFAIRES ORDER BY rowid;"),
              "AF-1234:DI:1\nAF-1235:BO:1\nAF-1236:TO:1\nAF-1237:DI:1");
    EXPECT_EQ(shell("SELECT count(*) || '/' || sum(GEOF = -1) FROM GPARCELLES;"), "4/4");
    EXPECT_EQ(g_iMIN, 100000);
    EXPECT_EQ(g_iMAX, 200000);
    ASSERT_NE(g_pBrushGesUlme, nullptr);
    // Nothing more at the next opening.
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_EQ(shell("SELECT count(*) FROM GPARAM WHERE FAM_PAR = 'VER' COLLATE BINARY;"), "1");
}

TEST_F(Bureau, UpgradesFromTwelveThirteenAndFourteen)
{
    struct Cas {
        int depuis;
        const char* preparation;
        const char* gopcode;  // GOpCode of the four affairs afterwards
        const char* cloture;  // DAT_CLOTUR IS DAT_ARC, or absent
    };
    const Cas cas[] = {
        // Version 12 with GOpCode already there, one affair already coded.
        {12,
         "ALTER TABLE GAFFAIRES ADD COLUMN BudjetPrev LONG; ALTER TABLE GPARCELLES ADD COLUMN GEOF BIT;"
         "ALTER TABLE GPARCELLES ADD COLUMN SCADASTRE INT; ALTER TABLE GAFFAIRES ADD COLUMN GOpCode TEXT(12);"
         "UPDATE GAFFAIRES SET GOpCode = 'XX' WHERE rowid = 1;",
         "XX,BO,TO,DI", "1,1,1,1"},
        {13,
         "ALTER TABLE GAFFAIRES ADD COLUMN BudjetPrev LONG; ALTER TABLE GPARCELLES ADD COLUMN GEOF BIT;"
         "ALTER TABLE GPARCELLES ADD COLUMN SCADASTRE INT; ALTER TABLE GAFFAIRES ADD COLUMN GOpCode TEXT(12);",
         ",,,", "1,1,1,1"},
        {14, "", nullptr, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.depuis);
        SetUp();
        shell(std::string(c.preparation) + "INSERT INTO GPARAM (FAM_PAR, NUM_PAR, VAL_NUM) VALUES ('VER', 1, " +
              std::to_string(c.depuis) + ");");
        const std::string avant = shell(".dump");
        ASSERT_EQ(g_InitGesUlme(), 1);
        if (!c.gopcode) {
            EXPECT_EQ(shell(".dump"), avant);  // not touched
        } else {
            EXPECT_EQ(version(), "14.0");
            EXPECT_EQ(shell("SELECT group_concat(coalesce(GOpCode, ''), ',') FROM GAFFAIRES;"), c.gopcode);
            EXPECT_EQ(shell("SELECT group_concat(DAT_CLOTUR IS DAT_ARC, ',') FROM GAFFAIRES;"), c.cloture);
            // Steps below the version did not run again.
            EXPECT_EQ(shell("SELECT count(*) FROM GPARCELLES WHERE GEOF IS NULL;"), "4");
        }
        fermeTout();
    }
}

TEST_F(Bureau, AStepStoppedHalfWayIsUndoneAndCompletesLater)
{
    struct Cas {
        const char* panne;    // makes the step's second statement fail
        const char* reparation;
        const char* absente;  // the step's first column, gone again
        const char* table;
        const char* versionApres;
    };
    const Cas cas[] = {
        {"ALTER TABLE GPARCELLES ADD COLUMN SCADASTRE INT;", "ALTER TABLE GPARCELLES DROP COLUMN SCADASTRE;",
         "BudjetPrev", "GAFFAIRES", ""},
        {"ALTER TABLE GAFFAIRES RENAME COLUMN FAM1OPE TO FAM1OPE_X;",
         "ALTER TABLE GAFFAIRES RENAME COLUMN FAM1OPE_X TO FAM1OPE;", "GOpCode", "GAFFAIRES", "12.0"},
        {"ALTER TABLE GSERVICES RENAME TO GSERVICES_X;", "ALTER TABLE GSERVICES_X RENAME TO GSERVICES;", "DAT_CLOTUR",
         "GAFFAIRES", "13.0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.absente);
        SetUp();
        shell(c.panne);
        std::string sortie = tavik::test::consoleOutput([] { EXPECT_EQ(g_InitGesUlme(), 1); });
        EXPECT_NE(sortie.find("Erreur mise à jour de la base GESULME"), std::string::npos) << sortie;
        EXPECT_EQ(colonnes(c.table).find(c.absente), std::string::npos);
        EXPECT_EQ(version(), c.versionApres);
        fermeTout();
        shell(c.reparation);
        ASSERT_EQ(g_InitGesUlme(), 1);
        EXPECT_EQ(version(), "14.0");
        EXPECT_NE(colonnes(c.table).find(c.absente), std::string::npos);
        EXPECT_EQ(shell("SELECT group_concat(GOpCode, ',') FROM GAFFAIRES;"), "DI,BO,TO,DI");
        fermeTout();
    }
}

TEST_F(Bureau, CountsItsUsersAndRefusesWithoutADatabase)
{
    EXPECT_EQ(g_CloseGesUlme(), 0);  // no user: closes nothing
    ASSERT_EQ(g_InitGesUlme(), 1);
    ASSERT_EQ(g_InitGesUlme(), 1);
    const _ConnectionPtr premiere = g_pConnGesUlme;
    EXPECT_EQ(g_CloseGesUlme(), 1);
    EXPECT_TRUE(g_pConnGesUlme && (g_pConnGesUlme->state() & db::adStateOpen));
    EXPECT_EQ(g_CloseGesUlme(), 0);
    EXPECT_FALSE(g_pConnGesUlme);
    EXPECT_FALSE(premiere->state() & db::adStateOpen);

    // The same file stays open (the office lists keep their recordsets); another path takes effect.
    ASSERT_EQ(g_InitGesUlme(), 1);
    const _ConnectionPtr ouverte = g_pConnGesUlme;
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_EQ(g_pConnGesUlme, ouverte);
    ASSERT_TRUE(sys::copyFile(kBase, "C:\\GES\\autre.mdb", false));
    std::strcpy(pvg->BaseGestion, "C:\\GES\\autre.mdb");
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_NE(g_pConnGesUlme, ouverte);
    EXPECT_EQ(g_CloseGesUlme(), 2);
    fermeTout();

    // Office switch off, no path, an unreadable file: the box and 0, one user counted each.
    int boites = 0;
    const auto avant = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view text, std::string_view, unsigned) {
        EXPECT_EQ(text, "Fichier GESULME Non déclaré INTROUVABLE ou Bloqué >> Plantage garanti");
        return sys::IDOK;
    });
    pvg->EnLigne = 0;
    EXPECT_EQ(g_InitGesUlme(), 0);
    ++boites;
    pvg->EnLigne = 1;
    pvg->BaseGestion[0] = 0;
    EXPECT_EQ(g_InitGesUlme(), 0);
    ++boites;
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\abime.mdb", std::string(4096, 'x')));
    std::strcpy(pvg->BaseGestion, "C:\\GES\\abime.mdb");
    EXPECT_EQ(g_InitGesUlme(), 0);
    ++boites;
    EXPECT_FALSE(g_pConnGesUlme);
    sys::setMessageBoxHandler(avant);
    EXPECT_EQ(g_CloseGesUlme(), boites - 1);
}

TEST_F(Bureau, NumbersNewRecordsInsideTheWindow)
{
    struct Cas {
        const char* lignes;  // INDEX values of GPARCELLES before
        const char* fenetre;  // GPARAM rows of iMIN, iMAX
        int attendu;
    };
    const Cas cas[] = {
        // The database proposes 250001, outside: one more than the largest inside.
        {"4,100417,250000", "('iMIN',1,100000),('iMAX',1,200000)", 100418},
        // The proposed 150000 lies inside: it stays.
        {"4,149999", "('iMIN',1,100000),('iMAX',1,200000)", 150000},
        // No window: the proposed number, whatever it is.
        {"4,250000", "", 250001},
        // Nothing inside yet: the first number of the window.
        {"4", "('iMIN',1,100000),('iMAX',1,200000)", 100001},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.lignes);
        SetUp();
        std::string sql = "DELETE FROM GPARCELLES; DELETE FROM GPARAM WHERE FAM_PAR COLLATE BINARY IN ('iMIN','iMAX');"
                          "DELETE FROM sqlite_sequence;";
        std::string liste = c.lignes;
        for (std::size_t p = 0; p != std::string::npos;) {
            const std::size_t q = liste.find(',', p);
            sql += "INSERT INTO GPARCELLES (\"INDEX\", REF_ARC) VALUES (" + liste.substr(p, q - p) + ", 'X');";
            p = q == std::string::npos ? q : q + 1;
        }
        if (*c.fenetre) sql += std::string("INSERT INTO GPARAM (FAM_PAR, NUM_PAR, VAL_NUM) VALUES ") + c.fenetre + ";";
        shell(sql);
        g_iMIN = g_iMAX = 0;
        ASSERT_EQ(g_InitGesUlme(), 1);
        MyRecordsetPtr rs;
        EXPECT_EQ(NouvelIndex(rs, "GPARCELLES", "INDEX"), c.attendu);
        int lu = 0;
        EXPECT_TRUE(rs.GetValue("Index", lu));  // the column's other spelling
        EXPECT_EQ(lu, c.attendu);
        rs.SetValue("REF_ARC", "NOUVEAU");
        EXPECT_EQ(rs.Update(0), 0);
        rs.Close();
        EXPECT_EQ(shell("SELECT \"INDEX\" FROM GPARCELLES WHERE REF_ARC = 'NOUVEAU' COLLATE BINARY;"),
                  std::to_string(c.attendu));
        fermeTout();
    }
    // A name that is not a plain name is refused before any statement.
    ASSERT_EQ(g_InitGesUlme(), 1);
    MyRecordsetPtr rs;
    tavik::test::consoleOutput([&] { EXPECT_EQ(NouvelIndex(rs, "GPARCELLES; DROP TABLE GPARAM", "INDEX"), 0); });
    EXPECT_EQ(shell("SELECT count(*) FROM sqlite_master WHERE name = 'GPARAM';"), "1");
}

TAVIK_CHILD(parcelles)
{
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, kBase);
    // The other station may hold the file for longer than the engine's
    // wait while it writes: a station would try again.
    int ouvert = 0;
    for (int k = 0; k < 20 && !ouvert; ++k) {
        ouvert = g_InitGesUlme();
        if (!ouvert) g_CloseGesUlme();
    }
    if (!ouvert) return 2;
    int ecrites = 0;
    for (int essais = 0; ecrites < 1000 && essais < 20000; ++essais) {
        MyRecordsetPtr rs;
        const int n = NouvelIndex(rs, "GPARCELLES", "INDEX");
        if (n <= 0) continue;
        rs.SetValue("REF_ARC", args.at(0).c_str());
        if (rs.Update(0) == 0) ++ecrites;
        else rs.CancelUpdate();
    }
    g_CloseGesUlme();
    return ecrites == 1000 ? 0 : 3;
}

TEST_F(Bureau, TwoStationsNeverStoreOneNumberTwice)
{
    ASSERT_EQ(g_InitGesUlme(), 1);  // upgraded once, before the two start
    fermeTout();
    const pid_t a = tavik::test::startChild("parcelles", {"A"});
    const pid_t b = tavik::test::startChild("parcelles", {"B"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::waitChild(a, 240000), 0);
    EXPECT_EQ(tavik::test::waitChild(b, 240000), 0);
    EXPECT_EQ(shell("SELECT count(*) || '/' || count(DISTINCT \"INDEX\") || '/' || sum(\"INDEX\" > 100000 AND "
                    "\"INDEX\" < 200000) FROM GPARCELLES WHERE REF_ARC COLLATE BINARY IN ('A', 'B');"),
              "2000/2000/2000");
}

TEST(Echantillons, TheScriptRebuildsTheSampleDatabases)
{
    const std::string source = TAVIK_SOURCE_DIR;
    const std::string refait = tavik::test::rootPath() + "/refait";
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/python3", source + "/samples/office/fabrique_bases.py", refait}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    for (const char* base : {"GESULME/datas.mdb", "GESULME/cadastre.mdb", "ACCESS/Remembrement.mdb"}) {
        SCOPED_TRACE(base);
        const std::string nouveau =
            tavik::test::runProgram({"/usr/bin/sqlite3", refait + "/" + base, ".dump"}, &rc);
        EXPECT_EQ(rc, 0);
        const std::string livre =
            tavik::test::runProgram({"/usr/bin/sqlite3", source + "/samples/TAVIK_32/" + base, ".dump"}, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_GT(livre.size(), 500u);
        EXPECT_EQ(nouveau, livre);
    }
}
