// The LISP channel, help and BASIC-link functions through the console host:
// each row's result and printed lines, S_DWRITE's order checked by
// python3-ezdxf, and a full disk in a child process whose file size is
// limited.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::occurrences;
using wyntest::tag;

// Rows whose argument errors show: the help level AID at 1 (a message box
// naming the argument, printed by the console).
const std::string kAid = "(tstvarmod \"AID\" 1)\n";

// A Windows path as a LISP string's text (its backslashes doubled).
std::string lisp(std::string chemin)
{
    for (size_t i = 0; (i = chemin.find('\\', i)) != std::string::npos; i += 2) chemin.insert(i, 1, '\\');
    return chemin;
}

TEST(LispCanaux, RowsAndTheirLines)
{
    const std::string d = b2ctest::dossierTest();
    const std::string f = lisp(d + "\\lignes.dxf");
    const std::string script =
        kAid + "(setq e (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
               "(tag \"W0\" (S_DWOPEN 1 \"" + f + "\"))\n"
               "(tag \"DW\" (S_DWRITE 1))\n"
               "(tag \"DW1\" (S_DWRITE 1 e))\n"
               "(tag \"WC\" (S_DWCLOSE 1))\n"
               "(tag \"WC2\" (S_DWCLOSE 1))\n"
               "(tag \"R6\" (S_DROPEN 2 \"" + f + "\" \"ABCDEF\"))\n"
               "(tag \"RI6\" (S_DRCLOSE 2))\n"
               "(tag \"R5\" (S_DROPEN 2 \"" + f + "\" \"ABCDE\"))\n"
               "(tag \"RT\" (S_DRTEST 2 \"L\" \"\" \"\" \"\" \"\"))\n"
               "(tag \"RT9\" (S_DRTEST 9 \"L\" \"\" \"\" \"\" \"\"))\n"
               "(setq g (S_DGETES 2))\n"
               "(tag \"G1\" (substr (tstmots g) 1 4))\n"
               "(tag \"G2\" (S_DGETES 2))\n"
               "(tag \"G3\" (S_DESCOPY 2 e))\n"
               "(tag \"RC\" (S_DRCLOSE 2))\n"
               "(tag \"C1\" (S_BCMDE \"Essai\"))\n"
               "(tag \"C2\" (S_BCMDE \"ESSAI\"))\n"
               "(tag \"BW\" (S_BWYN))\n"
               "(tag \"AW2\" (S_AWYN 2))\n"
               "(tag \"BALT\" (S_BALT))\n"
               "(tag \"ECR\" (S_B2CECR 1 \"a\" 2.5))\n"
               "(tag \"ECR0\" (S_B2CECR))\n"
               "(tag \"PICK\" (S_BPICK \"x\"))\n"
               "(tag \"PICKS\" (S_BPICK (ssget \"X\")))\n"
               "(tag \"FG\" (S_FORGROUND))\n"
               "(tag \"LIR\" (S_B2CLIR 0))\n";
    const std::string out = wyntest::console(wyntest::kTag + script);
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "W0"), "1");
    EXPECT_EQ(tag(out, "DW"), "0");  // no entity: nothing written
    EXPECT_EQ(tag(out, "DW1"), "1");
    EXPECT_EQ(tag(out, "WC"), "1");
    EXPECT_EQ(tag(out, "WC2"), "nil");
    // A 6-character mode is the third argument's error; nothing opened.
    EXPECT_EQ(tag(out, "R6"), "nil");
    EXPECT_NE(out.find("Erreur ADS sur 3\xE8me param\xE8tre de la fonction \"S_DROPEN\""), std::string::npos);
    EXPECT_EQ(tag(out, "RI6"), "nil");
    EXPECT_EQ(tag(out, "R5"), "1");
    EXPECT_EQ(tag(out, "RT"), "2");
    EXPECT_EQ(tag(out, "RT9"), "nil");
    EXPECT_NE(out.find("\n!!! No de fichier invalide ou parametres incompatibles !!!\n"), std::string::npos);
    EXPECT_EQ(tag(out, "G1"), "\"101 \"");  // a main LINE record
    EXPECT_EQ(tag(out, "G2"), "0");  // the end of the channel: 0, not nil
    EXPECT_EQ(tag(out, "G3"), "nil");
    EXPECT_NE(out.find("\n!!! Entit\xE9 non valide !!!\n"), std::string::npos);
    EXPECT_EQ(tag(out, "RC"), "2");
    EXPECT_EQ(tag(out, "C1"), "5");
    EXPECT_EQ(tag(out, "C2"), "nil");
    EXPECT_EQ(tag(out, "BW"), "nil");
    EXPECT_NE(out.find("\n(BWYN opt \"fonction$\"); Aide sur TOUTE FONCTION BASIC NIAKWA"
                       "\n(opt = 1 Pour aide DETAILLE ;"
                       "\n\"fonction$\" = liste avec jocker des FONCTIONS sur lesquelles on veut une aide\n"),
              std::string::npos);
    EXPECT_EQ(tag(out, "AW2"), "nil");
    EXPECT_NE(out.find("Erreur ADS sur 1er param\xE8tre de la fonction \"S_AWYN\""), std::string::npos);
    EXPECT_EQ(tag(out, "BALT"), "1");
    EXPECT_EQ(tag(out, "ECR"), "3");
    EXPECT_EQ(tag(out, "ECR0"), "nil");
    EXPECT_EQ(tag(out, "PICK"), "nil");
    EXPECT_EQ(tag(out, "PICKS"), "2");  // the line and the plug-in's drawing entity
    EXPECT_EQ(tag(out, "FG"), "nil");
    EXPECT_EQ(tag(out, "LIR"), "nil");  // no BASIC call yet
}

// Every row of the LISP table listed once by S_AWYN 0 "*"; a pattern keeps
// its rows.
TEST(LispCanaux, LispFunctionsListed)
{
    const std::string out = wyntest::console(wyntest::kTag + "(S_AWYN 0 \"*\")\n(princ \"\\nFINI\")\n(S_AWYN 0 \"S_DW*\")\n");
    const size_t fini = out.find("\nFINI");
    ASSERT_NE(fini, std::string::npos) << out;
    EXPECT_EQ(occurrences(out.substr(0, fini), "\nFonction : "), 329);
    EXPECT_EQ(occurrences(out.substr(0, fini), "\nFonction : S_DWRITE   : "), 1);
    EXPECT_EQ(occurrences(out.substr(0, fini), "\nFonction : S_B2C      : lancement et appel du Basic2 de Niakwa"), 1);
    const std::string motif = out.substr(fini);
    EXPECT_EQ(occurrences(motif, "\nFonction : "), 4) << motif;  // S_DWOPEN, S_DWCLOSE, S_DWRITE, S_DWLIBRE
}

// Names and selection sets written in argument order, each set from its
// last entity to its first: the file as ezdxf reads and audits it.
TEST(LispCanaux, WriteKeepsTheArgumentOrder)
{
    const std::string d = b2ctest::dossierTest();
    const std::string f = d + "\\ordre.dxf";
    std::string script = wyntest::kTag;
    for (int i = 0; i < 5; ++i)
        script += "(setq e" + std::to_string(i) + " (entmakex '((0 . \"LINE\") (8 . \"" + (i == 1 || i == 2 ? "S" : "0") +
                  "\") (10 0.0 " + std::to_string(i) + ".0 0.0) (11 1.0 " + std::to_string(i) + ".0 0.0))))\n";
    script += "(setq ss (ssget \"X\" '((8 . \"S\"))))\n"
              "(S_DWOPEN 1 \"" + lisp(f) + "\")\n"
              "(tag \"N\" (S_DWRITE 1 e0 ss e3 e4))\n"
              "(S_DWCLOSE 1)\n"
              "(defun h (e) (cdr (assoc 5 (entget e))))\n"
              "(tag \"ORDRE\" (list (h e0) (h (ssname ss 1)) (h (ssname ss 0)) (h e3) (h e4)))\n";
    const std::string out = wyntest::console(script);
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "N"), "5");
    const std::string lu = python("import ezdxf, sys\n"
                                  "doc = ezdxf.readfile(sys.argv[1])\n"
                                  "a = doc.audit()\n"
                                  "print(len(a.errors), '(' + ' '.join('\"%s\"' % e.dxf.handle for e in doc.modelspace()) + ')')\n",
                                  f);
    EXPECT_EQ(lu, "0 " + tag(out, "ORDRE") + "\n");
}

// A full disk (the file size limited in a child): -1 at the first refused
// write, and no entity fetched after it.
TAVIK_CHILD(disquePlein)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{60000, 60000};
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) return 3;
    const std::string f = args.at(0);
    const std::string out =
        wyntest::console(wyntest::kTag + "(repeat 1500 (entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0))))\n"
                                         "(setq ss (ssget \"X\" '((0 . \"LINE\"))))\n"
                                         "(tag \"W\" (S_DWOPEN 1 \"" + lisp(f) + "\"))\n"
                                         "(tag \"R\" (tstdwrite 1 ss))\n");
    std::printf("%s", sys::toUtf8(out).c_str());
    return 0;
}

TEST(LispCanaux, FullDiskStopsTheWrite)
{
    const std::string f = b2ctest::dossierTest() + "\\plein.dxf";
    int rc = -1;
    const std::string out = tavik::test::runChild("disquePlein", {f}, &rc);
    SCOPED_TRACE(out);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(tag(out, "W"), "1");
    EXPECT_EQ(tag(out, "R"), "-1");
    const size_t lus = out.find("\nLUS ");
    ASSERT_NE(lus, std::string::npos);
    const int n = std::atoi(out.c_str() + lus + 5);
    // The channel and some of the 1,500 entities (about 100 bytes each
    // against 60,000): the ones after the refused write were never fetched.
    EXPECT_GT(n, 2);
    EXPECT_LT(n, 1000);
}

}  // namespace
