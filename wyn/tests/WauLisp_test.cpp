// The WAU LISP functions through cadconsole scripts, and the table writer
// under platform/sys fault injection.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "fundal/settings/settings.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/styles/wau_lisp.h"
#include "wyn/tests/StylesAides.h"

namespace {

// Runs a script in cadconsole with the test plug-in loaded and returns its output and error texts
// joined, so a test can look for a message without knowing which stream carried it.
std::string console(const std::string& script)
{
    // The plug-in takes its WAU folders from the settings when it starts.
    sets_ini("TAVIK", "General", "L", "DirWau", "C:\\WAU\\");
    const std::string path = tavik::test::rootPath() + "/wau.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-s", path, "-k", "-l", WYN_TESTPLUGIN}, in, out, err);
    return out.str() + err.str();
}

// Reads a whole file by its drive path. A function that returns a value cannot use ASSERT, so a
// failed read is recorded and the comparison in the caller goes on.
std::string lit(const std::string& chemin)
{
    std::string t;
    EXPECT_TRUE(sys::readFile(chemin, t)) << chemin;
    return t;
}

TEST(WauLisp, WaumodRewritesAppendsAndMakesFiles)
{
    const std::string lgn = stylestest::ecrit("ROUTES.LGN", "' lignes\r\nLC,ROUTE{TIT!Route}{CARTO!1,0}\r\n\r\nLC,AUTRE{TIT!x}\r\n");
    // Each call works on the file left by the one before. The first replaces the zone CARTO in the
    // existing ROUTE record; the second, with 0 in front, appends a new record even though ROUTE
    // exists. Texts in a row are joined, "Arb" and "re}" giving Arbre}, and a number between them
    // starts another group, hence the two records of NEUF.WAU.
    const std::string out = console(
        "(princ (S_WAUMOD \"C:\\\\WAU\\\\ROUTES.LGN\" \"LC\" \"ROUTE\" \"CARTO\" \"3,0!1,100\"))\n"
        "(princ (S_WAUMOD \"C:\\\\WAU\\\\ROUTES.LGN\" 0 \"LC\" \"ROUTE\" \"{TEST!\" \"X}\"))\n"
        "(princ (S_WAUMOD \"C:\\\\WAU\\\\ROUTES.LGN\" \"LC\" \"LONGUE\" \"CARTO\" \"" + std::string(50, 'A') +
        "!B\"))\n"
        "(princ (S_WAUMOD \"C:\\\\WAU\\\\NEUF.WAU\" \"S\" \"ARBRE\" \"TIT\" \"Arb\" \"re}\" 1 \"DESC\" \"d\"))\n"
        "(princ (S_WAUMOD \"C:\\\\WAU\\\\NEUF.WAU\" \"Q\" \"ARBRE\" \"TIT\" \"z\"))\n");
    SCOPED_TRACE(out);
    // Comments, blank lines and untouched records keep their place; additions go to the end. The
    // long value is continued after a +, on a line that starts with five blanks.
    EXPECT_EQ(lit(lgn),
              "' lignes\r\nLC,ROUTE{TIT!Route}{CARTO!3,0!1,100}\r\n\r\nLC,AUTRE{TIT!x}\r\n"
              "LC,ROUTE,{TEST!X}\r\n"
              "LC,LONGUE,{CARTO+\r\n     !" + std::string(50, 'A') + "!B}\r\n");
    // The backup holds the table as it was before the last write.
    EXPECT_EQ(lit("C:\\WAU\\ROUTES.bak"),
              "' lignes\r\nLC,ROUTE{TIT!Route}{CARTO!3,0!1,100}\r\n\r\nLC,AUTRE{TIT!x}\r\nLC,ROUTE,{TEST!X}\r\n");
    // A new file: two groups, no backup; a code of no kind writes nothing.
    EXPECT_EQ(lit("C:\\WAU\\NEUF.WAU"), "S,ARBRE,{TIT!Arbre}\r\nS,ARBRE,{DESC!d}\r\n");
    EXPECT_FALSE(sys::fileExists("C:\\WAU\\NEUF.bak"));
    EXPECT_NE(out.find("1\n"), std::string::npos);
    EXPECT_NE(out.find("2\n"), std::string::npos);
    EXPECT_NE(out.find("nil"), std::string::npos);
}

TEST(WauLisp, SetsListedFoundReadAndDeleted)
{
    // Index 5 is a family of two variants: two names to find, but one element of the table.
    stylestest::ecrit("UN.WAU", "N,1,5,P1\r\nS,1,3,CHENE,P1{TIT!un}\r\nS,5,4,1ARBRE,P1\r\nS,5,4,2ARBRE,P1\r\n");
    stylestest::ecrit("DEUX.WAU", "L,1,2,ROUTE\r\n");
    // The handles a and b are kept in LISP variables so that b can be used again after its set is
    // deleted. The deletions come last because the earlier calls need both sets.
    const std::string out = console(
        "(setq a (car (S_WAULOAD \"C:\\\\WAU\\\\UN.WAU\")))\n"
        "(setq b (car (S_WAULOAD \"DEUX\")))\n"
        "(princ (S_WAUTIT 1))\n"
        "(princ (list \"EXIST\" (S_WAUEXIST \"deux\") (S_WAUEXIST \"absent\")))\n"
        "(princ (list \"LOC\" (equal (S_WAULOC \"UN\") a)))\n"
        "(princ (list \"CHR\" (S_WAUCHR a \"S\" \"ARB*\")))\n"
        "(princ (list \"CHR3\" (S_WAUCHR a 2 \"ARB*\" 0 \"\" 3.0)))\n"
        "(princ (list \"READ\" (S_WAUREAD a \"S\" 1.0)))\n"
        "(setq tb (S_TBLLOC a \"S\"))\n"
        "(princ (list \"DELT\" (S_WAUDEL tb) (S_WAUDEL tb)))\n"
        "(princ (list \"DEL\" (S_WAUDEL b)))\n"
        "(princ (list \"TIT\" (length (S_WAUTIT))))\n"
        "(princ (list \"APRES\" (S_WAUREAD b \"L\" 1.0)))\n"
        "(princ \"FIN\")\n");
    SCOPED_TRACE(out);
    // Newest first, numbered, then CR LF.
    const size_t un = out.find("\n1 C:\\WAU\\DEUX.WAU"), deux = out.find("\n2 C:\\WAU\\UN.WAU");
    EXPECT_NE(un, std::string::npos);
    EXPECT_NE(deux, std::string::npos);
    EXPECT_LT(un, deux);
    EXPECT_NE(out.find("(EXIST C:\\WAU\\DEUX.WAU nil)"), std::string::npos);
    EXPECT_NE(out.find("(LOC T)"), std::string::npos);
    // Both variants are listed, with the index they share. The kind may be given as the letter S
    // or, in the next call, as the number 2.
    EXPECT_NE(out.find("(CHR ((5.0 1ARBRE) (5.0 2ARBRE)))"), std::string::npos);
    EXPECT_NE(out.find("(CHR3 ((5.0 1ARBRE P1 4 4) (5.0 2ARBRE P1 4 4)))"), std::string::npos);
    EXPECT_NE(out.find("(READ ("), std::string::npos);
    EXPECT_NE(out.find("CHENE"), std::string::npos);
    // A keyed table is emptied and kept: a second emptying finds nothing.
    EXPECT_NE(out.find("(DELT 2.0 nil)"), std::string::npos);
    EXPECT_NE(out.find("(DEL 1.0)"), std::string::npos);
    // Only UN.WAU remains; its symbol table was emptied, but the set is still there.
    EXPECT_NE(out.find("(TIT 1)"), std::string::npos);
    // The deleted set's handle names nothing any more.
    EXPECT_NE(out.find("Lecture Ecriture sur une Zone memoire erron"), std::string::npos);
    EXPECT_NE(out.find("Probleme avec S_WAUREAD"), std::string::npos);
}

TEST(WauLisp, AFailedWriteLeavesTableAndBackupWhole)
{
    const std::string t = stylestest::ecrit("FAUTE.WAU", "S,1,1,A\r\n");
    // An earlier backup with recognisable content, to see whether a failed write spoils it.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/WAU/FAUTE.bak", "ancien\r\n");
    int echecs = 0;
    // Makes the first file call of the write fail, then the second, and so on, until a run
    // finishes without reaching the n-th call. 200 is only a bound against an endless loop.
    for (int n = 1; n < 200; ++n) {
        sys::fault::failCall(n, EIO);
        const int r = wau_fichier_ecrit("S,1,1,B\r\n", t.c_str());
        // Disarms the fault and tells whether it fired. It has to come before the checks, which
        // read files themselves and could otherwise take the failure.
        const bool tire = sys::fault::clear();
        if (!tire) {
            EXPECT_GT(r, 0);
            break;
        }
        ++echecs;
        SCOPED_TRACE(n);
        // Either nothing was written, or the write ran to its end.
        if (r == 0) {
            EXPECT_EQ(lit(t), "S,1,1,A\r\n");
            // The backup is either the old one or already a full copy of the table, depending on
            // where the failure fell, but not a piece of one.
            const std::string bak = lit("C:\\WAU\\FAUTE.bak");
            EXPECT_TRUE(bak == "ancien\r\n" || bak == "S,1,1,A\r\n") << bak;
        } else {
            EXPECT_EQ(lit(t), "S,1,1,B\r\n");
            // The failed call did not stop the write, so the table is put back for the next round
            // to start from the same content.
            sys::replaceFile(t, "S,1,1,A\r\n");
        }
    }
    // Guards against a loop that ends at once because the faults do not reach the write.
    EXPECT_GT(echecs, 3);
    // Left by the last, undisturbed write: the new table, with the previous one as its backup.
    EXPECT_EQ(lit(t), "S,1,1,B\r\n");
    EXPECT_EQ(lit("C:\\WAU\\FAUTE.bak"), "S,1,1,A\r\n");
}

TEST(WauLisp, ContinuationBreaks)
{
    // Total length alone does not decide: the first record stays whole at 36 characters, while the
    // second, of 28, is cut before its zone, after a stretch of 21 characters. The third shows a
    // doubled exclamation mark reduced to one, and the last a zone cut between its name and its
    // long value.
    const struct {
        std::string entree, sortie;
    } cas[] = {
        {"LC,ROUTE{TIT!Route}{CARTO!3,0!1,100}", "LC,ROUTE{TIT!Route}{CARTO!3,0!1,100}"},
        {"LC,UNNOMASSEZLONGPOUR{TIT!x}", "LC,UNNOMASSEZLONGPOUR+\r\n     {TIT!x}"},
        {"S,A,{T!!x}", "S,A,{T!x}"},
        {"LC,A ,  {B!" + std::string(46, 'c') + "}", "LC,A ,  {B+\r\n     !" + std::string(46, 'c') + "}"},
    };
    for (const auto& c : cas) EXPECT_EQ(wau_enregistrement_coupe(c.entree), c.sortie) << c.entree;
}

}  // namespace
