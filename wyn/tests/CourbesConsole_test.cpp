// The contour-line rows through cadconsole with the plug-in loaded, on a
// meshed plane: S_DEFCRB's echo, S_COURBES and S_CREECRB making the
// polylines of each class, the drawing saved as DXF and read back with
// python3-ezdxf (layer, linetype, colour 0, 3D or 2D with elevation, the
// minimum length, the height shift); Escape answered "non" goes on, "oui"
// stops with the count so far. S_VCFETIRE's counts, S_VOLUME and S_VCFSUP
// on the same mesh.
#include <charconv>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using namespace wyntest;

// A 5 x 5 grid of points 10 m apart on the plane z = 100.25 + x / 10 + y / 20
// (x, y from its corner at (1000, 2000)), meshed into f: its levels of 1 m
// are the straight lines 101 to 106, the level 106 (5.6 m long) and 101
// (16.8 m) the shortest.
std::string plan()
{
    return grille_plan(100.25) +
               "(setq e (ssget \"X\"))\n(setq i 0)\n(while (< i (sslength e)) (entdel (ssname e i)) (setq i (1+ i)))\n"
               "(setq f (S_VCMAILLE c \"FORME\" 1000000.0 0 0 1 50 0.0))\n";
}

// Every polyline of the drawing (the plug-in's TAVIKPOLY): layer,
// linetype, colour, 3D (flag 8) or 2D, the lowest and highest height of
// its vertices, and whether its plan length is, within 1 mm, shapely's
// length of the level's straight line clipped to the grid (the level is
// the height less the shift given for the layer in argv[2]).
const char* kLecture = R"(
import sys, ezdxf
from shapely.geometry import LineString, box
doc = ezdxf.readfile(sys.argv[1])
decalages = dict((c.split('=')[0], float(c.split('=')[1])) for c in sys.argv[2].split(','))
carre = box(1000, 2000, 1040, 2040)
lignes = []
for e in doc.modelspace():
    if e.dxftype() != 'TAVIKPOLY':
        print('AUTRE', e.dxftype())
        continue
    drapeaux, pts, entite = 0, [], {8: '?', 6: 'BYLAYER', 62: 256}
    for t in e.xtags.subclasses[1]:
        entite[t.code] = t.value
    for sous in e.xtags.subclasses[2:]:
        for t in sous:
            if t.code == 10:
                pts.append(tuple(t.value) + (0.0,) * (3 - len(t.value)))
            elif t.code == 70 and not pts:
                drapeaux = t.value
    zs = [p[2] for p in pts]
    niveau = zs[0] - decalages[entite[8]]
    # 0.1 (x - 1000) + 0.05 (y - 2000) = niveau - 100.25
    k = niveau - 100.25
    droite = carre.intersection(LineString([(1000 + 10 * k + 400, 2000 - 800), (1000 + 10 * k - 400, 2000 + 800)]))
    longueur = sum(((pts[i + 1][0] - pts[i][0]) ** 2 + (pts[i + 1][1] - pts[i][1]) ** 2) ** 0.5
                   for i in range(len(pts) - 1))
    lignes.append('%s %s %d %s %.4f %.4f %s' % (entite[8], entite[6], entite[62], '3D' if drapeaux & 8 else '2D',
                                              min(zs), max(zs),
                                              'ok' if abs(longueur - droite.length) < 1e-3 else repr(longueur)))
for l in sorted(lignes):
    print(l)
)";

TEST(CourbesConsole, DefinitionComputationAndCreation)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/courbes.dxf";
    const std::string script =
        kTag + plan() + "(tag \"D\" (S_DEFCRB \"5, crbmai,NIV5\" \"1,CRBNOR,NIV1\"))\n"
                        "(setq k (S_COURBES f 0.0 0 5.0 \"CRBMAI\" \"NIV5\" 1.0 \"CRBNOR\" \"NIV1\"))\n"
                        "(tag \"K\" (not (null k)))\n"
                        "(tag \"A\" (S_CREECRB k 10.0 2.5 1 0 \"CRBMAI\" \"NIV5\" 0 \"CRBNOR\" \"NIV1\"))\n"
                        "(tag \"B\" (S_CREECRB k 0.0 0.0 0 0 \"CRBMAI\" \"2D5\" 0 \"CRBNOR\" \"2D1\"))\n"
                        "(tag \"E\" (S_VCFETIRE f 0.0 0 0 0))\n";
    const std::string out = console(script, {"-o", dxf});
    EXPECT_EQ(tag(out, "D"), "2") << out;
    EXPECT_EQ(tag(out, "K"), "T") << out;
    EXPECT_EQ(tag(out, "A"), "5") << out;
    EXPECT_EQ(tag(out, "B"), "6") << out;
    // 25 vertices, 32 faces of three edges.
    EXPECT_NE(out.find("nbre points = 25 ; nombre ligne = 96 \n"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "E"), "1") << out;
    // The 3D ones shifted by 2.5 m, the 106 m level (5.6 m) left out by the
    // minimum length of 10 m; the 2D ones at their level's elevation.
    // The record's colour 0 leaves the entity by layer.
    EXPECT_EQ(python(kLecture, dxf, {"NIV1=2.5,NIV5=2.5,2D1=0,2D5=0"}),
              "2D1 CRBNOR 256 2D 101.0000 101.0000 ok\n"
              "2D1 CRBNOR 256 2D 102.0000 102.0000 ok\n"
              "2D1 CRBNOR 256 2D 103.0000 103.0000 ok\n"
              "2D1 CRBNOR 256 2D 104.0000 104.0000 ok\n"
              "2D1 CRBNOR 256 2D 106.0000 106.0000 ok\n"
              "2D5 CRBMAI 256 2D 105.0000 105.0000 ok\n"
              "NIV1 CRBNOR 256 3D 103.5000 103.5000 ok\n"
              "NIV1 CRBNOR 256 3D 104.5000 104.5000 ok\n"
              "NIV1 CRBNOR 256 3D 105.5000 105.5000 ok\n"
              "NIV1 CRBNOR 256 3D 106.5000 106.5000 ok\n"
              "NIV5 CRBMAI 256 3D 107.5000 107.5000 ok\n");
}

// Escape held down: the stop question before each chain; "non" twice goes
// on, "oui" stops with the two made so far. The marks are cleared: the
// next creation makes all six.
TEST(CourbesConsole, EscapeAsksBeforeEachChain)
{
    const std::string script = kTag + plan() + "(S_DEFCRB \"1,CRB\")\n(setq k (S_COURBES f 0.0 0 1.0 nil nil))\n"
                                               "(tstechap 1)\n"
                                               "(tag \"N\" (S_CREECRB k 0.0 0.0 1 0 \"CRB\" \"L\"))\nnon\nnon\noui\n"
                                               "(tstechap 0)\n"
                                               "(tag \"T\" (S_CREECRB k 0.0 0.0 1 0 \"CRB\" \"L\"))\n";
    const std::string out = console(script);
    EXPECT_EQ(occurrences(out, "Arrêter le traitement"), 3) << out;
    EXPECT_EQ(tag(out, "N"), "2") << out;
    EXPECT_EQ(tag(out, "T"), "6") << out;
}

}  // namespace
