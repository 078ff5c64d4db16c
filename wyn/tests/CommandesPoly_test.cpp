// SDECALEARC, SRACARC, SZPOLYPROX, SGETCOORD and SPTOFL through the console
// host with the test plug-in: polylines drawn by (tstpoly), the drawings
// read back by python3-ezdxf, offsets against shapely's offset_curve and
// the fillet against the analytic tangent circle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/cad/Commands.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/drafting/PolyCommandes.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

bool contient(const std::string& s, const std::string& x) { return s.find(x) != std::string::npos; }

// Every polyline of the drawing but the first (the source): its vertices
// with their bulges, "x y b;..." (TAVIKPOLY, POLYLINE or LWPOLYLINE).
const char* const kPolys =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "ps = [e for e in d.modelspace() if e.dxftype() in ('TAVIKPOLY', 'LWPOLYLINE', 'POLYLINE')]\n"
    "for e in ps[int(sys.argv[2]):]:\n"
    "    t = e.dxftype()\n"
    "    if t == 'TAVIKPOLY':\n"
    "        v = []\n"
    "        for s in e.xtags.subclasses[2:]:\n"
    "            for g in s:\n"
    "                if g.code == 10: v.append([g.value[0], g.value[1], g.value[2] if len(g.value) > 2 else 0.0, 0.0])\n"
    "                elif g.code == 42 and v: v[-1][3] = g.value\n"
    "        fl = [g.value for g in e.xtags.subclasses[2] if g.code == 70][:1]\n"
    "        print('P', fl[0] if fl else 0, ';'.join('%.6f %.6f %.6f %.6f' % tuple(x) for x in v))\n"
    "    elif t == 'LWPOLYLINE':\n"
    "        print('P', int(e.closed), ';'.join('%.6f %.6f 0 %.6f' % (x, y, b) for x, y, s, w, b in e.get_points()))\n"
    "    elif t == 'POLYLINE':\n"
    "        print('P', int(e.is_closed), ';'.join('%.6f %.6f %.6f %.6f' % (v.dxf.location.x, v.dxf.location.y,\n"
    "              v.dxf.location.z, v.dxf.bulge) for v in e.vertices))\n";

// Our offset's vertices and arc middles all lie on shapely's round-joined
// offset curve of the given line (either side) within 1e-4.
const char* const kSurShapely =
    "import sys, math\n"
    "from shapely.geometry import LineString, LinearRing, Point, Polygon\n"
    "ferme, d = sys.argv[2] == '1', float(sys.argv[3])\n"
    "src = [tuple(map(float, p.split())) for p in sys.argv[4].split(';')]\n"
    "lu = [list(map(float, p.split())) for p in sys.argv[5].split(';')]\n"
    "g = LinearRing(src) if ferme else LineString(src)\n"
    "pts = []\n"
    "for i, (x, y, z, b) in enumerate(lu):\n"
    "    pts.append((x, y))\n"
    "    if b and (i + 1 < len(lu) or ferme):\n"
    "        x2, y2 = lu[(i + 1) % len(lu)][:2]\n"
    "        c = math.hypot(x2 - x, y2 - y); s = b * c / 2\n"
    "        mx, my = (x + x2) / 2, (y + y2) / 2\n"
    "        pts.append((mx + s * (y2 - y) / c, my - s * (x2 - x) / c))\n"
    "best = None\n"
    "for sens in (1, -1):\n"
    "    if hasattr(g, 'offset_curve'): o = g.offset_curve(sens * d, join_style='round', quad_segs=64)\n"
    "    elif ferme: o = Polygon(src).buffer(sens * d, join_style=1, resolution=64).exterior\n"
    "    else: o = g.parallel_offset(d, 'left' if sens > 0 else 'right', join_style=1, resolution=64)\n"
    "    e = max(o.distance(Point(p)) for p in pts)\n"
    "    best = e if best is None else min(best, e)\n"
    "print(best < 1e-4, len(lu))\n";

std::vector<std::string> lignes(const std::string& t)
{
    std::vector<std::string> r;
    for (size_t i = 0; i < t.size();) {
        size_t j = t.find('\n', i);
        if (j == std::string::npos) j = t.size();
        r.push_back(t.substr(i, j - i));
        i = j + 1;
    }
    return r;
}

// A closed square (clockwise) whose last vertex repeats the first: a
// closed offset outwards, arcs at its corners, without the repeated vertex,
// on shapely's curve.
TEST(CommandesPoly, OffsetOfAClosedRingWithArcs)
{
    const std::string sortie = tavik::test::rootPath() + "/decale.dxf";
    const std::string out = console("(tstpoly \"\" 0 \"0 0\" \"0 100\" \"100 100\" \"100 0\" \"0 0\")\n"
                                    "SDECALEARC\n_ALL\n\n10\n0\n",
                                    {"-o", sortie});
    const std::vector<std::string> l = lignes(python(kPolys, sortie, {"1"}));
    ASSERT_EQ(l.size(), 1u) << out;
    const std::string corps = l[0].substr(4);
    EXPECT_EQ(l[0].substr(0, 4), "P 1 ") << l[0];
    EXPECT_EQ(python(kSurShapely, sortie, {"1", "10", "0 0;0 100;100 100;100 0", corps}), "True 8\n") << l[0];
}

// Left turn between 20.0 and 3.0: removed; between two sides of 6.0 and
// a right turn: kept; the ends of an open polyline stay.
TEST(CommandesPoly, ReEntrantVerticesEliminated)
{
    struct Cas {
        const char* poly;
        const char* attendu;  // the source after elimination
        const char* nombre;
    };
    const Cas cas[] = {{"\"0 0\" \"20 0\" \"20 3\" \"40 3\"", "0 0;20 3;40 3", "3"},
                       {"\"0 0\" \"6 0\" \"6 6\" \"12 6\"", "0 0;6 0;6 6;12 6", "4"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.poly);
        const std::string sortie = tavik::test::rootPath() + "/elimine.dxf";
        const std::string out =
            console(std::string("(tstpoly \"\" 0 ") + c.poly + ")\nSDECALEARC\n_ALL\n\n1\n1\n", {"-o", sortie});
        const std::vector<std::string> l = lignes(python(kPolys, sortie, {"1"}));
        ASSERT_EQ(l.size(), 1u) << out;
        const std::string r = python(kSurShapely, sortie, {"0", "1", c.attendu, l[0].substr(4)});
        EXPECT_EQ(r.substr(0, 5), "True ") << r << l[0];
    }
}

// A straight segment and a half circle (centre 50,40, radius 20), R 15:
// the tangent circle nearest to the picks, against the analytic one (the
// drawing keeps four decimals); with
// R 5 no circle touches both and the radius is asked again.
TEST(CommandesPoly, FilletAgainstTheAnalyticTangentCircle)
{
    const std::string sortie = tavik::test::rootPath() + "/raccord.dxf";
    const std::string out = console("(tstpoly \"\" 0 \"0 0\" \"100 0\")\n(tstpoly \"\" 0 \"30 40 0 1\" \"70 40\")\n"
                                    "SRACARC\n15\n30,0\n50,20\n5\n30,0\n50,20\n",
                                    {"-o", sortie});
    const std::vector<std::string> l = lignes(python(kPolys, sortie, {"2"}));
    ASSERT_EQ(l.size(), 1u) << out;  // one fillet (R 5 drew nothing)
    size_t n = 0;
    for (size_t p = out.find("Rayon du cercle de raccordement"); p != std::string::npos;
         p = out.find("Rayon du cercle de raccordement", p + 1))
        ++n;
    EXPECT_EQ(n, 3u) << out;
    const std::string r = python("import sys, math\n"
                                 "R, cx, cy, r = 15.0, 50.0, 40.0, 20.0\n"
                                 "fx = cx - math.sqrt((R + r) ** 2 - (cy - R) ** 2); fy = R\n"
                                 "t1 = (fx, 0.0)\n"
                                 "k = r / (R + r); t2 = (cx + (fx - cx) * k, cy + (fy - cy) * k)\n"
                                 "a1 = math.atan2(t1[1] - fy, t1[0] - fx); a2 = math.atan2(t2[1] - fy, t2[0] - fx)\n"
                                 "while a2 - a1 > math.pi: a2 -= 2 * math.pi\n"
                                 "while a2 - a1 <= -math.pi: a2 += 2 * math.pi\n"
                                 "lu = [list(map(float, p.split())) for p in sys.argv[2].split(';')]\n"
                                 "ok = len(lu) == 2 and math.dist(lu[0][:2], t1) < 1e-4 and math.dist(lu[1][:2], t2) < 1e-4\n"
                                 "print(ok, abs(lu[0][3] - math.tan((a2 - a1) / 4)) < 1e-4)\n",
                                 sortie, {l[0].substr(l[0].find(' ', 2) + 1)});
    EXPECT_EQ(r, "True True\n") << l[0];
}

// A point 1.5 from the first vertex gives its Z; one 2.5 from the second
// leaves it (search distance 2.0).
TEST(CommandesPoly, HeightsFromTheNearestPoint)
{
    const std::string f = tavik::test::rootPath() + "/prox.dxf", sortie = tavik::test::rootPath() + "/prox_r.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "m = d.modelspace()\n"
           "m.add_point((1.5, 0, 7))\n"
           "m.add_point((12.5, 0, 9))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out =
        console("(tstpoly \"\" 0 \"0 0 1\" \"10 0 1\")\nSZPOLYPROX\nW\n-5,-5\n20,5\n\n\n", {"-i", f, "-o", sortie});
    const std::vector<std::string> l = lignes(python(kPolys, sortie, {"0"}));
    ASSERT_EQ(l.size(), 1u) << out;
    EXPECT_EQ(l[0], "P 0 0.000000 0.000000 7.000000 0.000000;10.000000 0.000000 1.000000 0.000000") << out;
}

// 0 starts an empty file, 1 adds to it; the lines "%d;%.3f;%.3f;%.3f"; the
// work file is in the user's own folder, and a link planted there is
// refused.
TEST(CommandesPoly, PointExportAndItsWorkFile)
{
    const std::string racine = tavik::test::rootPath();
    sys::createDirectories(racine + "/drives/c/EXP");
    const std::string scr = "(setvar \"FILEDIA\" 0)\nSGETCOORD\n%s\n1\n\n10.12345,20,3\n\n11,21.5,4\n2\nC:\\EXP\\PTS.TXT\n";
    auto lance = [&](const char* suite) {
        std::string s = scr;
        s.replace(s.find("%s"), 2, suite);
        return console(s);
    };
    std::string o = lance("0");
    std::string lu;
    ASSERT_TRUE(sys::readFile("C:\\EXP\\PTS.TXT", lu)) << o;
    EXPECT_EQ(lu, "1;10.123;20.000;3.000\n2;11.000;21.500;4.000\n") << o;
    o = lance("1");
    ASSERT_TRUE(sys::readFile("C:\\EXP\\PTS.TXT", lu)) << o;
    EXPECT_EQ(lu, "1;10.123;20.000;3.000\n2;11.000;21.500;4.000\n1;10.123;20.000;3.000\n2;11.000;21.500;4.000\n");
    const std::string travail = sgetcoord_fichier();
    ASSERT_FALSE(travail.empty());
    EXPECT_NE(travail, "C:\\TEMP\\EXPORT_PTS.TXT");
    EXPECT_NE(travail.find("\\Wyn-"), std::string::npos) << travail;
    struct stat st {};
    const std::string dossier = sys::hostPath(travail.substr(0, travail.rfind('\\')));
    ASSERT_EQ(::lstat(dossier.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link to another file at the work file's place.
    const std::string cible = racine + "/autre.txt";
    tavik::test::writeHostFile(cible, "garde\n");
    const std::string hote = sys::hostPath(travail);
    ::unlink(hote.c_str());
    ASSERT_EQ(::symlink(cible.c_str(), hote.c_str()), 0);
    o = console("SGETCOORD\n0\nOK\n");
    EXPECT_TRUE(contient(o, "Probleme ouverture fichier :'" + travail + "'")) << o;
    std::string garde;
    ASSERT_TRUE(sys::readFile(sys::windowsPath(cible), garde));
    EXPECT_EQ(garde, "garde\n");
}

// With the host's feature-line command: the polyline becomes a feature
// line; without it, nothing changes.
TEST(CommandesPoly, FeatureLinesOnlyWhenTheHostHasTheCommand)
{
    const std::string avec = tavik::test::rootPath() + "/fl.dxf", sans = tavik::test::rootPath() + "/sans.dxf";
    const char* const kTypes = "import sys, ezdxf\nprint(sorted(e.dxftype() for e in ezdxf.readfile(sys.argv[1]).modelspace()))\n";
    const std::string o1 = console("(tstpoly \"\" 0 \"0 0 1\" \"10 0 2\")\nSPTOFL\n_ALL\n\n", {"-o", avec});
    EXPECT_TRUE(contient(python(kTypes, avec), "AECC_FEATURE_LINE")) << o1;
    EXPECT_FALSE(contient(python(kTypes, avec), "TAVIKPOLY")) << o1;
    cad::removeBuiltinCommand(u"AECCCREATEFEATURELINES");
    const std::string o2 = console("(tstpoly \"\" 0 \"0 0 1\" \"10 0 2\")\nSPTOFL\n_ALL\n\n", {"-o", sans});
    EXPECT_TRUE(contient(o2, "\nCommande _AeccCreateFeatureLines absente")) << o2;
    const std::string t = python(kTypes, sans);
    EXPECT_TRUE(contient(t, "TAVIKPOLY")) << t;
    EXPECT_FALSE(contient(t, "AECC_FEATURE_LINE")) << t;
}

}  // namespace
