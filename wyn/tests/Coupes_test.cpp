// SCOUPE through the console host with the test plug-in: polylines drawn
// by (tstpoly), the section read back by python3-ezdxf, the crossings
// checked against shapely's intersection of the plan lines and numpy's
// interpolation of the heights.
#include <gtest/gtest.h>

#include <string>

#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

std::string lit(const std::string& dxf)
{
    return lanceOracle("dessin_lit.py", {sys::hostPath(dxf)});
}

bool contient(const std::string& s, const std::string& x) { return s.find(x) != std::string::npos; }

TEST(Coupes, LineCrossingNothingStillGivesItsGroundLine)
{
    const std::string sortie = tavik::test::rootPath() + "/vide.dxf";
    const std::string out =
        console("(tstpoly \"\" 0 \"0 0 100\" \"20 0 100\")\nSCOUPE\n1,0\n_ALL\n\n1000,2000,0\n", {"-o", sortie});
    const std::string d = lit(sortie);
    EXPECT_TRUE(contient(d, "POLY 0 BYLAYER | 1000.000000 2000.000000 100.000000 ; 1020.000000 2000.000000 100.000000\n"))
        << d << out;
    // The section line itself is never cut: no point.
    EXPECT_FALSE(contient(d, "POINT")) << d;
}

// Walls of thickness 3 at x = 5 and 10 (height 100), one at 15 and one at
// 15.5 (1.5 higher): one ground and one top line between the first two;
// the higher pair, 0.5 apart, is not joined.
TEST(Coupes, WallsGiveVerticalsAndChainsOfEqualHeight)
{
    const std::string sortie = tavik::test::rootPath() + "/murs.dxf";
    std::string script = "(tstpoly \"\" 0 \"0 0 100\" \"20 0 100\")\n";
    for (const char* m : {"5 %s 100", "10 %s 100", "15 %s 101.5", "15.5 %s 101.5"}) {
        char a[80], b[80];
        std::snprintf(a, sizeof a, m, "-2");
        std::snprintf(b, sizeof b, m, "2");
        script += std::string("(tstpoly \"\" 0 \"") + a + " 0 0 0 0 0 3\" \"" + b + " 0 0 0 0 0 3\")\n";
    }
    const std::string out = console(script + "SCOUPE\n1,0\n_ALL\n\n1000,2000,0\n", {"-o", sortie});
    const std::string d = lit(sortie);
    for (const char* attendu :
         {"POINT 0 1005.000000 2000.000000 100.000000", "POINT 0 1005.000000 2003.000000 103.000000",
          "POINT 0 1010.000000 2000.000000 100.000000", "POINT 0 1015.000000 2001.500000 101.500000",
          "POINT 0 1015.500000 2004.500000 104.500000",
          "POLY 0 BYLAYER | 1010.000000 2000.000000 100.000000 ; 1010.000000 2003.000000 103.000000",
          "POLY 0 L-L0 | 1005.000000 2000.000000 0.000000 ; 1010.000000 2000.000000 0.000000",
          "POLY 0 L-L0 | 1005.000000 2003.000000 0.000000 ; 1010.000000 2003.000000 0.000000"})
        EXPECT_TRUE(contient(d, attendu)) << attendu << "\n" << d << out;
    size_t chaines = 0;
    for (size_t p = d.find(" L-L0 "); p != std::string::npos; p = d.find(" L-L0 ", p + 1)) ++chaines;
    EXPECT_EQ(chaines, 2u) << d;
    size_t points = 0;
    for (size_t p = d.find("POINT "); p != std::string::npos; p = d.find("POINT ", p + 1)) ++points;
    EXPECT_EQ(points, 8u) << d;
}

// A slanted section line and a sloping wall: the point's abscissa is
// shapely's distance along the section line to the plan crossing, its
// height numpy's interpolation along the wall.
TEST(Coupes, CrossingMatchesShapelyAndNumpy)
{
    const std::string sortie = tavik::test::rootPath() + "/pente.dxf";
    const std::string out = console("(tstpoly \"\" 0 \"0 0 50\" \"30 10 52\")\n"
                                    "(tstpoly \"\" 0 \"10 -5 60\" \"12 20 65\" \"14 22 61\")\n"
                                    "SCOUPE\n15,5\n_ALL\n\n1000,2000,0\n",
                                    {"-o", sortie});
    const std::string attendu = python("import numpy as np\n"
                                       "from shapely.geometry import LineString\n"
                                       "coupe = LineString([(0, 0), (30, 10)])\n"
                                       "mur = [(10, -5, 60), (12, 20, 65), (14, 22, 61)]\n"
                                       "q = coupe.intersection(LineString([p[:2] for p in mur]))\n"
                                       "m = LineString([p[:2] for p in mur])\n"
                                       "cum = [0.0]\n"
                                       "for a, b in zip(mur, mur[1:]): cum.append(cum[-1] + np.hypot(b[0] - a[0], b[1] - a[1]))\n"
                                       "z = np.interp(m.project(q), cum, [p[2] for p in mur])\n"
                                       "print('%.6f %.6f %.6f' % (1000 + coupe.project(q), 2000 + z - 50, z))\n",
                                       sortie);
    const std::string d = lit(sortie);
    const size_t p = d.find("POINT 0 ");
    ASSERT_NE(p, std::string::npos) << d << out;
    const std::string lu = d.substr(p + 8, d.find('\n', p) - p - 8);
    EXPECT_EQ(python("import sys\n"
                     "a = [float(x) for x in sys.argv[2].split()]\n"
                     "b = [float(x) for x in sys.argv[3].split()]\n"
                     "print(all(abs(x - y) < 1e-6 for x, y in zip(a, b)) and len(a) == 3 == len(b))\n",
                     sortie, {lu, attendu}),
              "True\n")
        << lu << " / " << attendu;
}

}  // namespace
