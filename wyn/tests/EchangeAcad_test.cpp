// The BASIC program talking to the CAD host through the console and
// basicrun: the LISP arguments read and put back, entities read into
// records and given to LISP, records made and drawn, distances asked,
// commands run; outputs against Python's struct.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::tour;

// AREAD gives each argument in its BASIC form up to 5019; AGETPOS 3 and
// ASETPOS 3 read the same argument again.
TEST(EchangeAcad, ArgumentsReadAndReadAgain)
{
    const b2ctest::Tour t = tour("AREAD\n"         // 1
                                 "AGETPOS 3\n"     // 2
                                 "AREAD\n"         // 3
                                 "ASETPOS 3\n"     // 4
                                 "AREAD\n"         // 5
                                 "AREAD\n"         // 6
                                 "AREAD\n"         // 7
                                 "AREAD\n"         // 8
                                 "AGETPOS 11\n"    // 9
                                 "ASETPOS 0\n"     // 10
                                 "RETACAD 1\n",
                                 "(setq e (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
                                 "(tag \"E\" (tstmots e))\n"
                                 "(S_B2C 12 2.5 \"abc\" e)\n");
    SCOPED_TRACE(t.console + t.lignes);
    const std::string e = t.tag("E");
    ASSERT_GT(e.size(), 2u);
    const auto a = python("e = int(sys.argv[1].split()[0], 16)\n"
                          "out('DOUZE', be16(12))\n"
                          "out('REEL', dbl(2.5))\n"
                          "out('TEXTE', txt('abc'))\n"
                          "out('CLE', cle(0, (e >> 32) & 0xFFFF, e & 0xFFFFFFFF))\n",
                          {e.substr(1, e.size() - 2)});
    ASSERT_GE(t.appels.size(), 10u);
    const auto& c = t.appels;
    EXPECT_EQ(c[0].statut, 5003);
    EXPECT_EQ(c[0].sortie, a.at("DOUZE"));
    EXPECT_EQ(c[1].statut, 3);
    EXPECT_EQ(c[2].statut, 5001);
    EXPECT_EQ(c[2].sortie, a.at("REEL"));
    EXPECT_EQ(c[3].statut, 3);
    EXPECT_EQ(c[4].statut, 5001);
    EXPECT_EQ(c[4].sortie, a.at("REEL"));
    EXPECT_EQ(c[5].statut, 5005);
    EXPECT_EQ(c[5].sortie, a.at("TEXTE"));
    EXPECT_EQ(c[6].statut, 5006);
    EXPECT_EQ(c[6].sortie, a.at("CLE"));
    EXPECT_EQ(c[7].statut, 5019);
    EXPECT_EQ(c[7].sortie, "");
    EXPECT_EQ(c[8].statut, 0);
    EXPECT_EQ(c[9].statut, 0);
}

// A value above the 2,000 bytes of the single-value buffer is not written.
TEST(EchangeAcad, LongValueNotWritten)
{
    const b2ctest::Tour t = tour("AREAD cap=3000\nAREAD cap=3000\nRETACAD 1\n",
                                 "(setq s \"\" i 0)\n"
                                 "(while (< i 2001) (setq s (strcat s \"x\") i (1+ i)))\n"
                                 "(S_B2C s (substr s 1 2000))\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 2u);
    EXPECT_EQ(t.appels[0].statut, 5005);
    EXPECT_EQ(t.appels[0].sortie, "");
    EXPECT_EQ(t.appels[1].sortie.size(), 4000u);
}

// AWRITE's values as LISP receives them, group codes as pairs: a point (a
// short one padded with 0), a real, 16- and 32-bit integers in the BASIC
// order, an angle and an orientation in grads (100 and 200 grads are both
// -pi/2: angles turn clockwise, orientations start at 100), texts without
// their trailing blanks, an entity name; then 120 points, more than one
// buffer of the pending list holds.
TEST(EchangeAcad, WrittenValuesReachLisp)
{
    std::string basic = "AREAD\n"
                        "AWRITE 5016 x:00\n"
                        "AWRITE 10 f:1.5 f:2.5 f:-3.25\n"
                        "AWRITE 11 f:4 f:5\n"
                        "AWRITE 40 f:0.125\n"
                        "AWRITE 70 x:0105\n"
                        "AWRITE 90 x:0001E240\n"
                        "AWRITE 51 f:100\n"
                        "AWRITE 50 f:200\n"
                        "AWRITE 1 \"AB  \"\n"
                        "AWRITE 8 \"CALQUE  \"\n"
                        "AWRITE 5006 r:1\n"
                        "AWRITE 5017 x:00\n"
                        "AWRITE 5016 x:00\n";
    for (int i = 0; i < 120; ++i) basic += "AWRITE 10 f:" + std::to_string(i) + " f:0.5 f:" + std::to_string(-i) + "\n";
    basic += "AWRITE 5017 x:00\nRETACAD 1\n";
    const b2ctest::Tour t = tour(basic,
                                 "(setq e (entmakex '((0 . \"POINT\") (10 0.0 0.0 0.0))))\n"
                                 "(setq r (S_B2C e) v (car r) p (cadr r))\n"
                                 "(tag \"PT\" (list (nth 0 v) (nth 1 v) (nth 2 v)))\n"
                                 "(tag \"ENTIERS\" (list (nth 3 v) (nth 4 v)))\n"
                                 "(tag \"ANGLES\" (list (car (nth 5 v)) (equal (cdr (nth 5 v)) (/ pi -2) 1e-12)\n"
                                 "                     (car (nth 6 v)) (equal (cdr (nth 6 v)) (/ pi -2) 1e-12)))\n"
                                 "(tag \"TEXTES\" (list (nth 7 v) (nth 8 v)))\n"
                                 "(tag \"NOM\" (equal (nth 9 v) e))\n"
                                 "(tag \"TAILLES\" (list (length r) (length v) (length p)))\n"
                                 "(setq i 0 ok T)\n"
                                 "(foreach q p (if (not (equal q (list 10 (float i) 0.5 (float (- i))))) (setq ok nil)) (setq i (1+ i)))\n"
                                 "(tag \"POINTS\" ok)\n");
    SCOPED_TRACE(t.console + t.lignes);
    EXPECT_EQ(t.tag("PT"), "((10 1.5 2.5 -3.25) (11 4.0 5.0 0.0) (40 . 0.125))");
    EXPECT_EQ(t.tag("ENTIERS"), "((70 . 261) (90 . 123456))");
    EXPECT_EQ(t.tag("ANGLES"), "(51 T 50 T)");
    EXPECT_EQ(t.tag("TEXTES"), "((1 . \"AB\") (8 . \"CALQUE\"))");
    EXPECT_EQ(t.tag("NOM"), "T");
    EXPECT_EQ(t.tag("TAILLES"), "(2 10 120)");
    EXPECT_EQ(t.tag("POINTS"), "T");
    EXPECT_EQ(t.appel("AWRITE", 1).statut, 1);
}

// Entities read into records (an unknown one leaves no record behind), a
// record given to LISP inside a list opened by AWRITE, calculation records
// made as a LINE (42 = 0) and an ARC, distances asked, the version text,
// the BASIC command, a command line and a command list run.
TEST(EchangeAcad, RecordsDrawingAndCommands)
{
    const b2ctest::Tour t = tour(
        "AREAD\n"                                             // 1 e
        "AREAD\n"                                             // 2 c1
        "AREAD\n"                                             // 3 c2
        "AGETES 1 x:0000000000000000 x:0000000180ffffff\n"    // 4 unknown entity
        "AGETES 1 x:0000000000000000 r:1\n"                   // 5
        "AWRITE 5016 x:00\n"                                  // 6
        "APUTE 7 r:5\n"                                       // 7
        "AWRITE 5017 x:00\n"                                  // 8
        "APUTES 8 x:2020202000000000\n"                       // 9 bad key
        "EMAKE 0 r:2\n"                                       // 10
        "EMAKE 1 r:3\n"                                       // 11
        "EMOD 0 r:5\n"                                        // 12
        "EMOD 0 r:2\n"                                        // 13 not an entity record
        "GETDIST 0 x:000000000000000000000000000000000000000000000000 \"Distance :\"\n"  // 14
        "GETDIST 0 x:000000000000000000000000000000000000000000000000 \"Distance :\"\n"  // 15
        "GETDIST 0 x:0102\n"                                  // 16
        "ACLS 5 \"texte ACLS\"\n"                             // 17
        "ACLS 3 cap=8\n"                                      // 18
        "ACLS 0 cap=8\n"                                      // 19
        "ACLS 7 cap=8 \"invite\"\n"                           // 20
        "BCMDE 1 cap=8 \"PROG\"\n"                            // 21
        "COMMAND 0 \"(setq cmdx 42)\"\n"                      // 22
        "CMD 0 L[5005:\"-LAYER\" 5005:\"N\" 5005:\"CALQUECMD\" 5005:\"\"]\n"  // 23
        "ADEL 0 r:1\n"                                        // 24
        "KEYBECR 0\n"                                         // 25
        "RETACAD 1\n",
        "(setq e (entmakex '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 3.0 4.0 0.0))))\n"
        "(setq c1 (tstcalcul 0 0 10 0 0) c2 (tstcalcul 5 5 15 5 0.5))\n"
        "(tag \"M0\" (tstemem))\n"
        "(setq r (S_B2C e c1 c2))\n"
        "1.23456\n"
        "1000000\n"
        "(tag \"M1\" (tstemem))\n"
        "(tag \"R\" r)\n"
        "(tag \"CMDX\" cmdx)\n"
        "(tag \"CALQUE\" (cdr (assoc 2 (tblsearch \"LAYER\" \"CALQUECMD\"))))\n"
        "(setq ss (ssget \"X\" '((0 . \"LINE,ARC\"))) i 0 l nil)\n"
        "(while (< i (sslength ss)) (setq x (entget (ssname ss i)) l (cons (list (cdr (assoc 0 x)) (cdr (assoc 10 x))) l) i (1+ i)))\n"
        "(tag \"DESSIN\" l)\n");
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 25u);
    const auto& c = t.appels;
    EXPECT_EQ(c[3].statut, 0);
    EXPECT_EQ(c[4].statut, 1);
    EXPECT_EQ(c[4].sortie.substr(0, 4), "0101");  // a main record of type LINE
    EXPECT_EQ(c[6].statut, 7);
    EXPECT_EQ(c[8].statut, 0);
    EXPECT_EQ(c[9].statut, 5100);
    EXPECT_EQ(c[10].statut, 5100);
    EXPECT_NE(c[11].statut, 0);
    EXPECT_EQ(c[12].statut, 0);
    EXPECT_EQ(c[13].statut, 12345);
    EXPECT_EQ(c[14].statut, 2147483647);  // 1e6 m is held in the 32-bit range
    EXPECT_EQ(c[15].statut, 0);
    EXPECT_EQ(c[16].statut, 10);
    EXPECT_EQ(c[16].sortie, "");
    EXPECT_NE(t.console.find("texte ACLS"), std::string::npos);
    const auto a = python("out('V', txt('01.06', 8))\nout('P', txt('PROG', 8))\n");
    EXPECT_EQ(c[17].statut, 1);
    EXPECT_EQ(c[17].sortie, a.at("V"));
    EXPECT_EQ(c[18].statut, -1);
    EXPECT_EQ(c[18].sortie, a.at("V"));
    EXPECT_EQ(c[19].statut, 6);
    EXPECT_EQ(c[20].statut, 4);
    EXPECT_EQ(c[20].sortie, a.at("P"));
    EXPECT_EQ(c[21].statut, 5100);
    EXPECT_EQ(c[22].statut, 5100);
    EXPECT_EQ(c[23].statut, 5100);
    EXPECT_EQ(c[24].statut, 0);
    // One record more in memory: the entity read, not the unknown one.
    EXPECT_EQ(std::stoi(t.tag("M1")), std::stoi(t.tag("M0")) + 1);
    EXPECT_NE(t.tag("R").find("(0 . \"LINE\")"), std::string::npos) << t.tag("R");
    EXPECT_NE(t.tag("R").find("(11 3.0 4.0 0.0)"), std::string::npos) << t.tag("R");
    EXPECT_EQ(t.tag("CMDX"), "42");
    const std::string dessin = t.tag("DESSIN");
    EXPECT_NE(dessin.find("(\"LINE\" (0.0 0.0 0.0))"), std::string::npos) << dessin;  // c1
    EXPECT_NE(dessin.find("(\"ARC\" (5.0 5.0 0.0))"), std::string::npos) << dessin;   // c2
    EXPECT_EQ(t.tag("CALQUE"), "\"CALQUECMD\"");  // made by the command list
    EXPECT_EQ(dessin.find("(11 3.0 4.0"), std::string::npos);
}

// EDRAW 258 draws the record in colour 2 (yellow) on the plug-in's drawing
// entity, as the view's picture shows.
TEST(EchangeAcad, RecordDrawnOnScreen)
{
    const std::string svg = tavik::test::rootPath() + "/edraw.svg";
    const b2ctest::Tour t = tour("AREAD\nAGETES 1 x:0000000000000000 r:1\nADEL 0 r:1\nEDRAW 258 r:2\nSDRAWMAJ\nRETACAD 1\n",
                                 "(setq e (entmakex '((0 . \"LINE\") (62 . 1) (10 0.0 0.0 0.0) (11 50.0 50.0 0.0))))\n"
                                 "ZOOM\nE\n"
                                 "(S_B2C e)\n",
                                 {"--svg", svg});
    SCOPED_TRACE(t.console + t.lignes);
    ASSERT_GE(t.appels.size(), 5u);
    EXPECT_EQ(t.appels[3].statut, 1);
    EXPECT_EQ(t.appels[4].statut, 1);
    const std::string image = tavik::test::readHostFile(svg);
    const size_t jaune = image.find("stroke=\"#ffff00\"");
    EXPECT_NE(jaune, std::string::npos) << image;
    EXPECT_EQ(image.find("stroke=\"#ff0000\""), std::string::npos);  // the entity itself is gone
}

}  // namespace
