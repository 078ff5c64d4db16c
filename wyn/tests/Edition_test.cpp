// The BASIC entity editing and calculation-record functions through the
// console host and basicrun: outputs against bytes built by Python's
// struct, the stretch of a block reference against numpy's similarity of
// the two points given.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::cle;
using b2ctest::tour;

struct Script : b2ctest::Script {
    // A POLYLINE record through its vertices ("x y" each), completed.
    int polyligne(std::initializer_list<const char*> sommets)
    {
        const int p = (*this)("EINIT 1008");
        for (const char* xy : sommets) {
            std::string x = xy, y = x.substr(x.find(' ') + 1);
            x.resize(x.find(' '));
            const int v = (*this)("EADD 2009 " + cle(p));
            (*this)("EWRITE 10 " + cle(v) + " f:" + x + " f:" + y + " f:0");
        }
        (*this)("EMAJ 0 " + cle(p));
        return p;
    }
};

// Rounding by |n|; cuts and inserted vertices at a distance (39 bytes: the
// partial point left out); the nearest point within 0.0001 for a distance
// of 0; widths.
TEST(Edition, PolylinesCutRoundedAndMeasured)
{
    Script s;
    const int l = s("EINIT 1001");
    s("EWRITE 10 " + Script::cle(l) + " f:1.23456 f:2.34567 f:0");
    s("EROUND -2 " + Script::cle(l));
    s("EREAD 10 " + Script::cle(l));
    s("EROUND 2 x:0102");
    const int p = s.polyligne({"0 0", "10 0", "10 10"});
    s("ECOUPE 0 " + Script::cle(p) + " f:4 x:0000000000000000000000000000000000000000000000");  // 39 bytes
    s("EPOS -101 r:" + std::to_string(s.lignes) + ":0:8");
    s("EREAD 10 r:" + std::to_string(s.lignes) + ":0:8");
    const int q = s.polyligne({"0 0", "10 0"});
    s("EPTINS 0 " + Script::cle(q) + " f:4");
    s("EREAD 10 r:" + std::to_string(s.lignes) + ":0:8");
    s("EPTINS 7 " + Script::cle(q) + " f:6");
    s("EREAD 10 r:" + std::to_string(s.lignes) + ":0:8");
    s("EPTPROX 0 " + Script::cle(q) + " f:0 f:5 f:0.00005 f:0");
    s("EPTPROX 0 " + Script::cle(q) + " f:0 f:5 f:0.0002 f:0");
    s("EPTPROX 0 " + Script::cle(q) + " f:0 f:5");
    s("ECOUPE 0 " + Script::cle(q));
    s("EWLARG 125 " + Script::cle(q));
    s("EREAD 42 " + Script::cle(q));
    s("ERLARG 1 " + Script::cle(q));
    s("ERLARG 112 " + Script::cle(q));
    s("ERLARG 1 " + Script::cle(l));
    s("EDELPARC 0 " + Script::cle(q) + " f:0.5 f:9");  // 24 bytes: the real not passed
    s("EDELPARC 0 " + Script::cle(l));
    s("POLYTEND 0 " + Script::cle(q) + " f:0.01");
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    const auto attendu = python("out('ARRONDI', dbl(1.23) + dbl(2.35) + dbl(0))\n"
                                "out('P4', dbl(4) + dbl(0) + dbl(0))\n"
                                "out('P6', dbl(6) + dbl(0) + dbl(0))\n"
                                "out('LARGEUR', dbl(0.0125))\n");
    EXPECT_GT(t.appel("EROUND", 0).statut, 0);
    EXPECT_EQ(t.appel("EREAD", 0).sortie, attendu.at("ARRONDI"));
    EXPECT_EQ(t.appel("EROUND", 1).statut, -1);
    EXPECT_EQ(t.appel("ECOUPE", 0).statut, 1);
    EXPECT_EQ(t.appel("EREAD", 1).sortie, attendu.at("P4"));
    EXPECT_EQ(t.appel("EPTINS", 0).statut, 1);
    EXPECT_EQ(t.appel("EREAD", 2).sortie, attendu.at("P4"));
    EXPECT_EQ(t.appel("EPTINS", 1).statut, 1);
    EXPECT_EQ(t.appel("EREAD", 3).sortie, attendu.at("P6"));
    EXPECT_EQ(t.appel("EPTPROX", 0).statut, 1);
    EXPECT_EQ(t.appel("EPTPROX", 0).sortie.size(), 112u);
    EXPECT_EQ(t.appel("EPTPROX", 1).statut, -1);
    EXPECT_EQ(t.appel("EPTPROX", 2).statut, -2);
    EXPECT_EQ(t.appel("ECOUPE", 1).statut, -1);
    EXPECT_EQ(t.appel("EWLARG").statut, 1);
    EXPECT_EQ(t.appel("EREAD", 4).sortie, attendu.at("LARGEUR"));
    EXPECT_EQ(t.appel("ERLARG", 0).statut, 125);
    EXPECT_EQ(t.appel("ERLARG", 1).statut, 125);
    EXPECT_EQ(t.appel("ERLARG", 2).statut, -2);  // a LINE
    EXPECT_GE(t.appel("EDELPARC", 0).statut, 0);
    EXPECT_EQ(t.appel("EDELPARC", 1).statut, -3);
    EXPECT_GE(t.appel("POLYTEND").statut, 0);
}

// Calculation records: a line completed; parallel lines meet nowhere (-1,
// the work record still written); with a negative status the second
// line's start, within the tolerance of the first line's end, is moved
// onto it before the intersection.
TEST(Edition, CalculationRecordsAndIntersections)
{
    Script s;
    auto ligne = [&s](const char* a, const char* b) {
        const int l = s("EINIT 1001");
        s("EWRITE 10 " + Script::cle(l) + " " + a);
        s("EWRITE 11 " + Script::cle(l) + " " + b);
        return s("EECCOPY 10 " + Script::cle(l));
    };
    const int a = ligne("f:0 f:0 f:0", "f:10 f:0 f:0");
    const int b = ligne("f:0 f:5 f:0", "f:10 f:5 f:0");
    const int c = ligne("f:10.00005 f:0 f:0", "f:10 f:10 f:0");
    s("ECALCUL 1 " + Script::cle(a));
    s("EINTERS 10 " + Script::cle(a) + " " + Script::cle(b));
    s("EINTERS -10 " + Script::cle(a) + " " + Script::cle(c));
    s("EREAD 10 " + Script::cle(c));
    s("ECPROX 100 " + Script::cle(a) + " f:4 f:0.002 f:0");
    s("EINTERS 10 " + Script::cle(a) + " x:2020202000000000");
    s("EINTERS 10 " + Script::cle(a));
    s("ECPROX 100 " + Script::cle(a) + " f:4");  // short: the help, the end
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    const auto attendu = python("out('P10', dbl(10) + dbl(0) + dbl(0))\n");
    EXPECT_GE(t.appel("EECCOPY", 0).statut, 2);
    EXPECT_EQ(t.appel("EECCOPY", 0).sortie.size(), 2u * (8 + 190));
    EXPECT_GE(t.appel("ECALCUL").statut, 2);
    EXPECT_EQ(t.appel("EINTERS", 0).statut, -1);
    EXPECT_EQ(t.appel("EINTERS", 0).sortie.size(), 2u * (8 + 190));
    // Joined: the crossing at the common end (10, 0), on both segments.
    EXPECT_EQ(t.appel("EINTERS", 1).statut, 1);
    const std::string w = t.appel("EINTERS", 1).sortie;
    EXPECT_EQ(w.substr(2 * (8 + 30), 48), attendu.at("P10"));
    EXPECT_EQ(t.appel("EREAD", 0).sortie, attendu.at("P10"));
    EXPECT_EQ(t.appel("ECPROX").statut, 70);  // within the line
    EXPECT_EQ(t.appel("EINTERS", 2).statut, -5);
    EXPECT_EQ(t.appel("EINTERS", 3).statut, -2);
    EXPECT_EQ(t.appel("ECPROX", 1).statut, 0);
}

// WSTRETCH on a block reference (one stretch point) with two points: moved
// to q0, turned and scaled along q1 - q0 as numpy's similarity of (p, p +
// x) onto (q0, q1); an entity that refuses the transform gives -2 and
// stays; RSTRETCH gives the stretch points.
TEST(Edition, StretchPointsOfDrawingEntities)
{
    const std::string lisp = "(entmake '((0 . \"BLOCK\") (2 . \"B1\") (70 . 0) (10 0.0 0.0 0.0)))\n"
                             "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))\n"
                             "(entmake '((0 . \"ENDBLK\")))\n"
                             "(setq i (entmakex '((0 . \"INSERT\") (2 . \"B1\") (10 5.0 5.0 0.0))))\n"
                             "(setq p (tstpivot 3.0 4.0))\n"
                             "(setq l (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 2.0 0.0 0.0))))\n"
                             "(S_B2C i p l)\n"
                             "(setq d (entget i))\n"
                             "(tag \"POS\" (cdr (assoc 10 d)))\n(tag \"X\" (cdr (assoc 41 d)))\n"
                             "(tag \"Y\" (cdr (assoc 42 d)))\n(tag \"ROT\" (cdr (assoc 50 d)))\n"
                             "(tag \"L11\" (cdr (assoc 11 (entget l))))\n";
    Script s;
    const int ai = s("AREAD");
    const int ap = s("AREAD");
    const int al = s("AREAD");
    const int ri = s("AGETES 1 x:0000000000000000 " + Script::cle(ai));
    const int rp = s("AGETES 1 x:0000000000000000 " + Script::cle(ap));
    const int rl = s("AGETES 1 x:0000000000000000 " + Script::cle(al));
    s("RSTRETCH 0 " + Script::cle(ri));
    s("WSTRETCH 2 " + Script::cle(ri) + " f:12 f:7 f:0 f:14 f:9 f:0");
    s("RSTRETCH 0 " + Script::cle(ri));
    s("WSTRETCH 2 " + Script::cle(rp) + " f:1 f:1 f:0 f:2 f:3 f:0");
    s("RSTRETCH 0 " + Script::cle(rp));
    s("WSTRETCH 2 " + Script::cle(rl) + " f:0 f:0 f:0 f:3 f:1 f:0");
    s("WSTRETCH 3 " + Script::cle(rl) + " f:0 f:0 f:0");
    s("WSTRETCH 0 " + Script::cle(rl));
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, lisp);
    SCOPED_TRACE(t.console + t.lignes);
    const auto attendu = python("import numpy as np\n"
                                "p, q0, q1 = np.array([5.0, 5.0]), np.array([12.0, 7.0]), np.array([14.0, 9.0])\n"
                                "u = q1 - q0\n"
                                "A = np.array([[u[0], -u[1]], [u[1], u[0]]])\n"
                                "print('POS', '(%r %r 0.0)' % tuple(A @ (p - p) + q0))\n"
                                "print('ECHELLE', repr(float(np.linalg.norm(A @ np.array([1.0, 0.0])))))\n"
                                "print('ROT', repr(float(np.arctan2(*(A @ np.array([1.0, 0.0]))[::-1]))))\n"
                                "out('AVANT', dbl(5) + dbl(5) + dbl(0))\n"
                                "out('APRES', dbl(12) + dbl(7) + dbl(0))\n"
                                "out('PIVOT', dbl(3) + dbl(4) + dbl(0))\n");
    EXPECT_EQ(t.appel("RSTRETCH", 0).statut, 1);
    EXPECT_EQ(t.appel("RSTRETCH", 0).sortie, attendu.at("AVANT"));
    EXPECT_EQ(t.appel("WSTRETCH", 0).statut, 2);
    EXPECT_EQ(t.appel("RSTRETCH", 1).sortie, attendu.at("APRES"));
    EXPECT_EQ(t.tag("POS"), attendu.at("POS"));
    EXPECT_NEAR(std::stod(t.tag("X")), std::stod(attendu.at("ECHELLE")), 1e-12);
    EXPECT_NEAR(std::stod(t.tag("Y")), std::stod(attendu.at("ECHELLE")), 1e-12);
    EXPECT_NEAR(std::stod(t.tag("ROT")), std::stod(attendu.at("ROT")), 1e-12);
    // Refused: -2, the entity where it was.
    EXPECT_EQ(t.appel("WSTRETCH", 1).statut, -2);
    EXPECT_EQ(t.appel("RSTRETCH", 2).sortie, attendu.at("PIVOT"));
    // A line: each point moves its own stretch point; the second is the
    // line's middle (1, 0), which carries the whole line by (2, 1).
    EXPECT_EQ(t.appel("WSTRETCH", 2).statut, 2);
    EXPECT_EQ(t.tag("L11"), "(4.0 1.0 0.0)");
    EXPECT_EQ(t.appel("WSTRETCH", 3).statut, 0);  // fewer points than n
    EXPECT_EQ(t.appel("WSTRETCH", 4).statut, 0);
}

}  // namespace
