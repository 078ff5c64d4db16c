// The BASIC frame through the console host and basicrun: entity keys both
// ways, values and lists in the BASIC form, the list argument's bounds, the
// help of a misused function, and S_B2C's turns.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::tour;

// Four blanks name nothing; a second word with 0x0100 is a drawing
// object. Keys of a drawing entity and of a record come back to LISP as
// the same names, a shortcut 1-4 as itself.
TEST(Cadre, KeysBothWays)
{
    const b2ctest::Tour t = tour("AREAD\n"
                                 "AREAD\n"
                                 "AWRITE 5016 x:00\n"
                                 "AWRITE 5006 r:1\n"
                                 "AWRITE 5006 r:2\n"
                                 "AWRITE 5006 x:2020202041424344\n"
                                 "AWRITE 5006 x:5200000001000000\n"
                                 "AWRITE 5017 x:00\n"
                                 "EDRAW 0 x:2020202000000000\n"
                                 "ADEL 0 x:2020202000000000\n"
                                 "ADEL 0 r:1\n"
                                 "RETACAD 1\n",
                                 "(setq e (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
                                 "(setq h (tstrecord \"LINE\"))\n"
                                 "(tag \"E\" (tstmots e))\n"
                                 "(tag \"H\" (tstmots h))\n"
                                 "(setq r (car (S_B2C e h)))\n"
                                 "(tag \"EQE\" (equal (car r) e))\n"
                                 "(tag \"EQH\" (equal (cadr r) h))\n"
                                 "(tag \"VIDE\" (tstmots (caddr r)))\n"
                                 "(tag \"COURT\" (tstmots (nth 3 r)))\n"
                                 "(tag \"APRES\" (ssget \"X\" (list (cons 0 \"LINE\"))))\n");
    SCOPED_TRACE(t.console + t.lignes);
    const std::string e = t.tag("E"), h = t.tag("H");
    ASSERT_GT(e.size(), 2u);
    const auto attendu = python("e = int(sys.argv[1].split()[0], 16)\n"
                                "h0, h1 = (int(x, 16) for x in sys.argv[2].split())\n"
                                "out('E', cle(0, (e >> 32) & 0xFFFF, e & 0xFFFFFFFF))\n"
                                "out('H', cle(h0 & 0xFFFF, (h1 >> 32) & 0xFFFF, h1 & 0xFFFFFFFF))\n"
                                "out('BITS', bytes([1 if (e >> 32) & 0x0700 else 0, 1 if (h1 >> 32) & 0x0700 else 0]))\n",
                                {e.substr(1, e.size() - 2), h.substr(1, h.size() - 2)});
    EXPECT_EQ(t.appel("AREAD", 0).statut, 5006);
    EXPECT_EQ(t.appel("AREAD", 0).sortie, attendu.at("E"));
    EXPECT_EQ(t.appel("AREAD", 1).sortie, attendu.at("H"));
    EXPECT_EQ(attendu.at("BITS"), "0100");  // the drawing object's bits; none for the record
    EXPECT_EQ(t.tag("EQE"), "T");
    EXPECT_EQ(t.tag("EQH"), "T");
    EXPECT_EQ(t.tag("VIDE"), "\"0 0\"");
    EXPECT_EQ(t.tag("COURT"), "\"52 1\"");
    EXPECT_EQ(t.appel("EDRAW").statut, 0);
    EXPECT_EQ(t.appel("ADEL", 0).statut, -5001);
    EXPECT_EQ(t.appel("ADEL", 1).statut, 5100);
    EXPECT_EQ(t.tag("APRES"), "nil");
}

// The BASIC result list of a call (a COMMAND running LISP that appends to
// it): a free text of three characters in 4 + 4 bytes, a layer name in 32,
// pi/2 radians as -100 grads, orientations 0 and pi/2 as 100 and 0 grads;
// with an output of 10 bytes the 200-byte list is cut to them, with 300
// the elements past the buffer are dropped.
TEST(Cadre, ResultListInTheBasicForm)
{
    const b2ctest::Tour t = tour("COMMAND 0 cap=300 \"(tstb2cliste 0)\"\n"
                                 "COMMAND 0 cap=10 \"(tstb2cliste 0)\"\n"
                                 "COMMAND 0 cap=300 \"(tstb2cliste 30)\"\n"
                                 "COMMAND 0 cap=40 \"(princ)\"\n"
                                 "RETACAD 0\n",
                                 "(S_B2C)\n");
    SCOPED_TRACE(t.console + t.lignes);
    const auto attendu = python("base = [elem(8, txt('Z', 32)), elem(1, b'abc '), elem(5004, dbl(-100.0)),\n"
                                "        elem(5008, dbl(100.0)), elem(5008, dbl(0.0))]\n"
                                "l = liste(*base)\n"
                                "out('L300', l)\n"
                                "out('L10', (be16(10) + l[2:])[:10])\n"
                                "out('PLEIN', liste(*(base + [elem(1, b'0123456789 ')] * 14)))\n");
    EXPECT_EQ(t.appel("COMMAND", 0).sortie, attendu.at("L300"));
    EXPECT_EQ(t.appel("COMMAND", 1).sortie, attendu.at("L10"));
    EXPECT_EQ(t.appel("COMMAND", 2).sortie, attendu.at("PLEIN"));
    EXPECT_EQ(t.appel("COMMAND", 3).sortie, "");  // nothing appended: nothing written
}

// A list argument ends at an element of size 0, -2 or 30,000: the elements
// before it are read, none after.
TEST(Cadre, ListArgumentEndsAtABadSize)
{
    const auto l = python("a = elem(5003, be16(7))\n"
                          "b = elem(5003, be16(9))\n"
                          "def avec(taille): c = a + be16(5003) + be16(taille) + be16(8) + b;"
                          " return struct.pack('>H', len(c) + 4) + b'\\xfe\\xfe' + c\n"
                          "out('ZERO', avec(0))\n"
                          "out('MOINS', avec(-2))\n"
                          "out('GRAND', avec(30000))\n"
                          "out('BON', avec(6))\n");
    const b2ctest::Tour t = tour("RETACAD 0 x:" + l.at("ZERO") + "\nRETACAD 0 x:" + l.at("MOINS") +
                                     "\nRETACAD 0 x:" + l.at("GRAND") + "\nRETACAD 0 x:" + l.at("BON") + "\n",
                                 "(S_B2C)\n(tag \"ZERO\" (S_B2CLIR 0))\n"
                                 "(S_B2C)\n(tag \"MOINS\" (S_B2CLIR 0))\n"
                                 "(S_B2C)\n(tag \"GRAND\" (S_B2CLIR 0))\n"
                                 "(S_B2C)\n(tag \"BON\" (S_B2CLIR 0))\n");
    SCOPED_TRACE(t.console + t.lignes);
    EXPECT_EQ(t.tag("ZERO"), "(7)");
    EXPECT_EQ(t.tag("MOINS"), "(7)");
    EXPECT_EQ(t.tag("GRAND"), "(7)");
    EXPECT_EQ(t.tag("BON"), "(7 8 9)");
}

class Aide : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\arx_wyn"));
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\DLL\\arx_wyn.chm", ""));
        for (const char* page : {"EADD", "EMAKE", "ECOPY"})
            ASSERT_TRUE(sys::replaceFile(std::string("C:\\TAVIK_32\\DLL\\arx_wyn\\") + page + ".htm", page));
        ASSERT_EQ(sets_ini("TAVIK", "General", "L", "DirHlp", "C:\\TAVIK_32\\DLL\\"), 1);
        // Without a browser on the path the pages opened are recorded.
        ancien_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string vide = tavik::test::rootPath() + "/sans-navigateur";
        ::mkdir(vide.c_str(), 0755);
        ::setenv("PATH", vide.c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", ancien_.c_str(), 1); }
    std::string ancien_;
    std::string documents() const
    {
        std::string s;
        sys::readFile(tavik::test::rootPath() + "/trace/documents.log", s);
        return s;
    }
};

// A misused function opens its page and interrupts the program; the error
// code 24 only with the setting "error" of [basic2c].
TEST_F(Aide, MisuseOpensThePageAndInterrupts)
{
    const b2ctest::Tour sans = tour("EMAKE 0 x:0102\nRIEN 5\n", "(S_B2C)\n");
    SCOPED_TRACE(sans.console + sans.lignes);
    EXPECT_EQ(sans.appel("EMAKE").statut, 0);
    EXPECT_EQ(sans.appel("EMAKE").resultat, 0u);
    EXPECT_NE(sans.lignes.find("interrompu ligne 1"), std::string::npos);
    EXPECT_EQ(sans.lignes.find("RIEN"), std::string::npos);
    EXPECT_NE(documents().find("EMAKE.HTM"), std::string::npos) << documents();

    ASSERT_EQ(sets_ini("tavik", "basic2c", "L", "error", "1"), 1);
    const b2ctest::Tour avec = tour("EMAKE 0 x:0102\n", "(S_B2C)\n");
    SCOPED_TRACE(avec.lignes);
    EXPECT_EQ(avec.appel("EMAKE").resultat, 24u);
}

// A name with '*' stands for the first row of the sorted table it matches:
// E* is EADD. An unknown name keeps its error 8.
TEST_F(Aide, PatternOpensTheFirstMatchingRow)
{
    ASSERT_EQ(sets_ini("tavik", "basic2c", "L", "error", "1"), 1);
    const b2ctest::Tour t = tour("\"E*\" 0\n", "(S_B2C)\n");
    SCOPED_TRACE(t.console + t.lignes);
    EXPECT_EQ(t.appel("E*").resultat, 8u);
    EXPECT_NE(t.console.find("Commande 'E*'inconnue"), std::string::npos);
    const std::string d = documents();
    EXPECT_NE(d.find("ARX_WYN\\EADD.HTM"), std::string::npos) << d;
    EXPECT_EQ(d.find("ECOPY"), std::string::npos) << d;
}

// S_AIDE opens the named function's page whatever the help level, which
// it puts back afterwards.
TEST_F(Aide, LispHelpOpensTheNamedPage)
{
    const std::string out = wyntest::console(wyntest::kTag + "(tag \"A\" (S_AIDE \"ecopy\" 1 2))\n");
    SCOPED_TRACE(out);
    EXPECT_EQ(wyntest::tag(out, "A"), "nil");
    EXPECT_NE(documents().find("ARX_WYN\\ECOPY.HTM"), std::string::npos) << documents();
}

// S_B2C 1 only asks; without a runtime nothing starts. S_B2C gives the
// turn and RETACAD's status comes back; a new command typed "run" into the
// running program, which starts its script again.
TEST(Cadre, TurnsOfS_B2C)
{
    const b2ctest::Tour t = tour("BCMDE 0 cap=8\nRETACAD 77\nRIEN 1\nRETACAD 78\n",
                                 "(tag \"ASK\" (S_B2C 1))\n"
                                 "(tag \"T1\" (S_B2C))\n"
                                 "(tag \"ASK2\" (S_B2C 1))\n"
                                 "(tag \"CMDE\" (S_BCMDE \"prog\"))\n"
                                 "(tag \"T2\" (S_B2C))\n"
                                 "(tag \"FIN\" (S_B2C 0))\n"
                                 "(tag \"ASK3\" (S_B2C 1))\n");
    SCOPED_TRACE(t.console + t.lignes);
    EXPECT_EQ(t.tag("ASK"), "0");
    EXPECT_EQ(t.tag("T1"), "77");
    EXPECT_EQ(t.tag("ASK2"), "1");
    EXPECT_EQ(t.tag("CMDE"), "4");
    EXPECT_EQ(t.tag("T2"), "77");
    EXPECT_EQ(t.tag("FIN"), "1");
    EXPECT_EQ(t.tag("ASK3"), "0");
    // The script played twice, the second time after "run" with the new
    // command.
    EXPECT_EQ(t.appel("BCMDE", 0).statut, 0);
    EXPECT_EQ(t.appel("BCMDE", 0).sortie, "");  // no command yet: nothing written
    EXPECT_EQ(t.appel("BCMDE", 1).statut, 4);
    EXPECT_EQ(t.appel("BCMDE", 1).sortie, "50524f4720202020");
}

}  // namespace
