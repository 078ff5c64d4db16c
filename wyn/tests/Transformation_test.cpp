// STRANSFORM and SSYSPROJ through the console host on drawings written by
// python3-ezdxf, read back by ezdxf; the change of projection against
// PROJ's cs2cs on the same coordinates.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Inserts of a block at scale 1 and 0.5, a 3D line, a point and a text.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "d.blocks.new('SYM').add_circle((0, 0), 0.5)\n"
    "m = d.modelspace()\n"
    "m.add_blockref('SYM', (10, 20, 5), dxfattribs={'layer': 'UN'})\n"
    "m.add_blockref('SYM', (30, 40, 6), dxfattribs={'layer': 'DEMI', 'xscale': 0.5, 'yscale': 0.5, 'zscale': 0.5})\n"
    "m.add_line((1, 2, 3), (4, 5, 6), dxfattribs={'layer': 'L'})\n"
    "m.add_point((7, 8, 9), dxfattribs={'layer': 'P'})\n"
    "d.saveas(sys.argv[1])\n";

const char* const kLecture =
    "import sys, ezdxf\n"
    "for e in sorted(ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT LINE POINT'), key=lambda e: e.dxf.layer):\n"
    "    if e.dxftype() == 'INSERT':\n"
    "        print(e.dxf.layer, '%r %r %r' % (float(e.dxf.xscale), float(e.dxf.yscale), float(e.dxf.zscale)), '%.6f,%.6f,%.6f' % tuple(e.dxf.insert))\n"
    "    elif e.dxftype() == 'LINE':\n"
    "        print(e.dxf.layer, '%.6f,%.6f,%.6f %.6f,%.6f,%.6f' % (tuple(e.dxf.start) + tuple(e.dxf.end)))\n"
    "    else:\n"
    "        print(e.dxf.layer, '%.6f,%.6f,%.6f' % tuple(e.dxf.location))\n";

std::string fixture()
{
    const std::string f = tavik::test::rootPath() + "/transforme.dxf";
    python(kFixture, f);
    return f;
}

TEST(Transformation, XyScaleSnapsBlockScalesAndKeepsHeights)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/xy.dxf";
    const std::string out = console("STRANSFORM\nXYe\nObj\nW\n-100,-100\n100,100\n\n\n1.0004\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python(kLecture, sortie),
              // The scale 1 stays exactly 1; 0.5 becomes 0.5002; heights
              // are not scaled.
              "DEMI 0.5002 0.5002 0.5 30.012000,40.016000,6.000000\n"
              "L 1.000400,2.000800,3.000000 4.001600,5.002000,6.000000\n"
              "P 7.002800,8.003200,9.000000\n"
              "UN 1.0 1.0 1.0 10.004000,20.008000,5.000000\n")
        << out;
}

TEST(Transformation, ZScaleZeroFlattens)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/z.dxf";
    const std::string out = console("STRANSFORM\nZec\nObj\nW\n-100,-100\n100,100\n\n0\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python(kLecture, sortie),
              "DEMI 0.5 0.5 0.5 30.000000,40.000000,0.000000\n"
              "L 1.000000,2.000000,0.000000 4.000000,5.000000,0.000000\n"
              "P 7.000000,8.000000,0.000000\n"
              "UN 1.0 1.0 1.0 10.000000,20.000000,0.000000\n")
        << out;
}

// Lambert I to Lambert 93 through the dialog: every point as cs2cs gives
// it from the CRS strings projinfo gives for EPSG:27561 (Lambert I Nord)
// and EPSG:2154, which hold the three-parameter NTF shift of the sample's
// definitions (not the IGN grid), heights untouched.
TEST(Transformation, ReprojectedAsCs2csDoes)
{
    wyntest::chantier_socle();
    const std::string f = tavik::test::rootPath() + "/lambert1.dxf", sortie = tavik::test::rootPath() + "/l93.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "m = d.modelspace()\n"
           "m.add_point((600000, 200000, 101.5), dxfattribs={'layer': 'P'})\n"
           "m.add_line((601000, 201000, 102), (602500, 199500, 103), dxfattribs={'layer': 'L'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    ui::Driver d;
    d.select(1072, "L-I  : Lambert I Nord (NTF)").select(1073, "L-93 : Lambert 93 (RGF93)").click(1074);
    // "Non": the selection only, no layout recentred.
    const std::string out = console("SSYSPROJ\nW\n590000,190000\n610000,210000\n\nNon\n", {"-i", f, "-o", sortie});
    const std::string lu = python(kLecture, sortie);
    int rc = -1;
    const std::string proj = tavik::test::runProgram(
        {"/bin/sh", "-c",
         "printf '601000 201000 102\\n602500 199500 103\\n600000 200000 101.5\\n' | /usr/bin/cs2cs -f %.6f "
         "$(/usr/bin/projinfo -q -o PROJ EPSG:27561) +to $(/usr/bin/projinfo -q -o PROJ EPSG:2154)"},
        &rc);
    ASSERT_EQ(rc, 0) << proj;
    // x and y of each point; the heights of ours as they were.
    auto nombres = [](const std::string& t) {
        std::vector<double> v;
        for (const char* c = t.c_str(); *c;) {
            double x;
            const auto r = std::from_chars(c, c + std::strlen(c), x);
            if (r.ec == std::errc() && r.ptr != c) {
                v.push_back(x);
                c = r.ptr;
            } else {
                ++c;
            }
        }
        return v;
    };
    const std::vector<double> attendu = nombres(proj), obtenu = nombres(lu);
    ASSERT_EQ(attendu.size(), 9u) << proj;
    ASSERT_EQ(obtenu.size(), 9u) << lu << out;
    const double hauteurs[] = {102, 103, 101.5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(obtenu[3 * i], attendu[3 * i], 2e-4) << i << "\n" << lu << proj;
        EXPECT_NEAR(obtenu[3 * i + 1], attendu[3 * i + 1], 2e-4) << i << "\n" << lu << proj;
        EXPECT_EQ(obtenu[3 * i + 2], hauteurs[i]) << lu;
    }
}

}  // namespace

namespace {

// Lambert I to Lambert 93 on a polyline with arcs on a locked layer,
// treated after "Oui": its arcs become chords, its vertices go where cs2cs
// puts them, and the layer is locked again.
TEST(Transformation, LockedPolylineReprojectedWithoutItsArcs)
{
    wyntest::chantier_socle();
    const std::string f = tavik::test::rootPath() + "/verrou.dxf", sortie = tavik::test::rootPath() + "/verrou93.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.layers.add('LW').lock()\n"
           "d.modelspace().add_lwpolyline([(600000, 200000, 0, 0, 0.5), (600100, 200050, 0, 0, -0.3), (600200, 200000)],\n"
           "                              dxfattribs={'layer': 'LW'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    ui::Driver d;
    d.select(1072, "L-I  : Lambert I Nord (NTF)").select(1073, "L-93 : Lambert 93 (RGF93)").click(1074);
    const std::string out = console("SSYSPROJ\nW\n590000,190000\n610000,210000\n\nNon\nOui\n", {"-i", f, "-o", sortie});
    const std::string lu = python("import sys, ezdxf\n"
                                  "d = ezdxf.readfile(sys.argv[1])\n"
                                  "p = d.modelspace().query('LWPOLYLINE')[0]\n"
                                  "print(d.layers.get('LW').is_locked(), [b for *_, b in p.get_points('xyseb')])\n"
                                  "for x, y in p.get_points('xy'): print('%.6f %.6f' % (x, y))\n",
                                  sortie);
    int rc = -1;
    const std::string proj = tavik::test::runProgram(
        {"/bin/sh", "-c",
         "printf '600000 200000\\n600100 200050\\n600200 200000\\n' | /usr/bin/cs2cs -f %.6f "
         "$(/usr/bin/projinfo -q -o PROJ EPSG:27561) +to $(/usr/bin/projinfo -q -o PROJ EPSG:2154)"},
        &rc);
    ASSERT_EQ(rc, 0) << proj;
    ASSERT_EQ(lu.substr(0, lu.find('\n')), "True [0.0, 0.0, 0.0]") << lu << out;
    std::vector<double> a, b;
    for (const auto& [t, v] : {std::pair{proj, &a}, std::pair{lu.substr(lu.find('\n') + 1), &b}})
        for (const char* c = t.c_str(); *c;) {
            double x;
            const auto r = std::from_chars(c, c + std::strlen(c), x);
            if (r.ec == std::errc() && r.ptr != c) {
                v->push_back(x);
                c = r.ptr;
            } else {
                ++c;
            }
        }
    ASSERT_EQ(a.size(), 9u) << proj;  // x, y and a zero height per point
    ASSERT_EQ(b.size(), 6u) << lu;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(b[2 * i], a[3 * i], 2e-4) << i << lu << proj;
        EXPECT_NEAR(b[2 * i + 1], a[3 * i + 1], 2e-4) << i << lu << proj;
    }
}

// A horizontal text keeps its angle, one at 30 grads turns by the mapping's
// local rotation (cs2cs gives it by a second point 10 m along the text);
// both move with their centre, within a centimetre of where cs2cs puts
// their insertion point.
TEST(Transformation, TextsTurnedByTheLocalRotation)
{
    wyntest::chantier_socle();
    const std::string f = tavik::test::rootPath() + "/textes.dxf", sortie = tavik::test::rootPath() + "/textes93.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "m = d.modelspace()\n"
           "m.add_text('A', dxfattribs={'insert': (601000, 201000), 'height': 2, 'rotation': 0, 'layer': 'H'})\n"
           "m.add_text('B', dxfattribs={'insert': (602000, 199000), 'height': 2, 'rotation': 27, 'layer': 'T'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    ui::Driver d;
    d.select(1072, "L-I  : Lambert I Nord (NTF)").select(1073, "L-93 : Lambert 93 (RGF93)").click(1074);
    const std::string out = console("SSYSPROJ\nW\n590000,190000\n610000,210000\n\nNon\n", {"-i", f, "-o", sortie});
    const std::string lu = python("import sys, ezdxf\n"
                                  "for e in sorted(ezdxf.readfile(sys.argv[1]).modelspace().query('TEXT'), key=lambda e: e.dxf.layer):\n"
                                  "    print('%.6f %.6f %.6f' % (e.dxf.insert.x, e.dxf.insert.y, e.dxf.rotation))\n",
                                  sortie);
    int rc = -1;
    const std::string proj = tavik::test::runProgram(
        {"/bin/sh", "-c",
         "printf '601000 201000\\n601010 201000\\n602000 199000\\n602008.910065 199004.539905\\n' | /usr/bin/cs2cs -f %.6f "
         "$(/usr/bin/projinfo -q -o PROJ EPSG:27561) +to $(/usr/bin/projinfo -q -o PROJ EPSG:2154)"},
        &rc);
    ASSERT_EQ(rc, 0) << proj;
    const std::string attendu = python("import sys, math\n"
                                       "v = [float(x) for x in sys.argv[2].split()]\n"
                                       "for k in (0, 6):\n"
                                       "    x, y, _, x2, y2, _ = v[k:k + 6]\n"
                                       "    print(x, y, math.degrees(math.atan2(y2 - y, x2 - x)) % 360)\n",
                                       sortie, {proj});
    auto nombres = [](const std::string& t) {
        std::vector<double> v;
        for (const char* c = t.c_str(); *c;) {
            double x;
            const auto r = std::from_chars(c, c + std::strlen(c), x);
            if (r.ec == std::errc() && r.ptr != c) {
                v.push_back(x);
                c = r.ptr;
            } else {
                ++c;
            }
        }
        return v;
    };
    const std::vector<double> a = nombres(attendu), b = nombres(lu);
    ASSERT_EQ(a.size(), 6u) << attendu;
    ASSERT_EQ(b.size(), 6u) << lu << out;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(b[3 * i], a[3 * i], 0.01) << lu << attendu;
        EXPECT_NEAR(b[3 * i + 1], a[3 * i + 1], 0.01) << lu << attendu;
    }
    EXPECT_EQ(b[2], 0) << lu;
    EXPECT_GT(std::fabs(std::fmod(a[2] + 180, 360) - 180), 0.1) << attendu;  // the mapping does turn here
    EXPECT_NEAR(b[5], a[5], 1e-3) << lu << attendu;
}

// An insert of an anonymous block at 0,0 stays where it is; the entities
// of its block are scaled instead.
TEST(Transformation, AnonymousBlockAtTheOriginScaledInside)
{
    const std::string f = tavik::test::rootPath() + "/anonyme.dxf", sortie = tavik::test::rootPath() + "/anonyme2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "b = d.blocks.new_anonymous_block()\n"
           "b.add_line((10, 20, 3), (40, 50, 4))\n"
           "d.modelspace().add_blockref(b.name, (0, 0, 0))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out = console("STRANSFORM\nXYe\nObj\nW\n-100,-100\n100,100\n\n\n1.0004\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "r = d.modelspace().query('INSERT')[0]\n"
                     "l = d.blocks[r.dxf.name].query('LINE')[0]\n"
                     "print(r.dxf.name.startswith('*'), '%.6f,%.6f %r' % (r.dxf.insert.x, r.dxf.insert.y, float(r.dxf.xscale)))\n"
                     "print('%.6f,%.6f,%.6f %.6f,%.6f,%.6f' % (tuple(l.dxf.start) + tuple(l.dxf.end)))\n",
                     sortie),
              "True 0.000000,0.000000 1.0\n10.004000,20.008000,3.000000 40.016000,50.020000,4.000000\n")
        << out;
}

}  // namespace

namespace {

// Locked layers met in mid-run: whatever the answer to the locked-layer
// question ("Oui", "Non", or Escape, which a yes/no box takes as its
// default button), and whether the layouts are recentred too (a second
// pass over the whole drawing), every layer ends locked or unlocked as it
// was, and the drawing is back in model space; the entities of a locked
// layer move only when the answer lets them.
TEST(Transformation, LayerLocksAsTheyWereWhateverTheAnswer)
{
    wyntest::chantier_socle();
    const std::string f = tavik::test::rootPath() + "/verrous.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "for n in ('LA', 'LB', 'LC'): d.layers.add(n).lock()\n"
           "d.layers.add('U')\n"
           "m = d.modelspace()\n"
           "m.add_point((600000, 200000, 1), dxfattribs={'layer': 'LA'})\n"
           "m.add_line((600100, 200100, 2), (600150, 200120, 3), dxfattribs={'layer': 'LB'})\n"
           "m.add_point((600200, 200200, 4), dxfattribs={'layer': 'U'})\n"
           "m.add_point((640000, 240000, 5), dxfattribs={'layer': 'LC'})\n"  // outside the window
           "d.saveas(sys.argv[1])\n",
           f);
    const char* const lecture =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(' '.join('%s=%s' % (n, d.layers.get(n).is_locked()) for n in ('LA', 'LB', 'LC', 'U')),\n"
        "      'TILEMODE=%d' % d.header.get('$TILEMODE', 1))\n"
        "for e in sorted(d.modelspace().query('POINT LINE'), key=lambda e: e.dxf.layer):\n"
        "    p = e.dxf.location if e.dxftype() == 'POINT' else e.dxf.start\n"
        "    print(e.dxf.layer, 'moved' if abs(p.x - 600000) > 1000 and abs(p.x - 640000) > 1000 else 'kept')\n";
    struct Cas {
        const char* vues;     // the layouts' question
        const char* verrous;  // the locked-layer question
        const char* attendu;
    };
    const Cas cas[] = {
        {"Non", "Oui", "LA=True LB=True LC=True U=False TILEMODE=1\nLA moved\nLB moved\nLC kept\nU moved\n"},
        {"Non", "Non", "LA=True LB=True LC=True U=False TILEMODE=1\nLA kept\nLB kept\nLC kept\nU moved\n"},
        {"Non", "^C", "LA=True LB=True LC=True U=False TILEMODE=1\nLA moved\nLB moved\nLC kept\nU moved\n"},
        {"Oui", "Oui", "LA=True LB=True LC=True U=False TILEMODE=1\nLA moved\nLB moved\nLC kept\nU moved\n"},
        {"Oui", "^C", "LA=True LB=True LC=True U=False TILEMODE=1\nLA moved\nLB moved\nLC kept\nU moved\n"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        const std::string sortie = tavik::test::rootPath() + "/verrous" + std::to_string(++n) + ".dxf";
        ui::Driver d;
        d.select(1072, "L-I  : Lambert I Nord (NTF)").select(1073, "L-93 : Lambert 93 (RGF93)").click(1074);
        const std::string out = console(std::string("SSYSPROJ\nW\n590000,190000\n610000,210000\n\n") + c.vues + "\n" +
                                            c.verrous + "\n",
                                        {"-i", f, "-o", sortie});
        EXPECT_EQ(python(lecture, sortie), c.attendu) << c.vues << " " << c.verrous << "\n" << out;
        // Asked once, and its answer taken by the box.
        size_t questions = 0;
        for (size_t p = out.find("Layer 'Locked'"); p != std::string::npos; p = out.find("Layer 'Locked'", p + 1))
            ++questions;
        EXPECT_EQ(questions, 1u) << c.vues << " " << c.verrous << "\n" << out;
        EXPECT_EQ(out.find("commande inconnue"), std::string::npos) << out;
    }
}

}  // namespace

namespace {

// Layout viewports recentred by SSYSPROJ from Lambert CC42 to CC50 (one
// datum, meridian 3°), far east of the meridian where the mapping turns
// the plan by about 5 grads (P5, longitude 49°) and by 7 grads (P7,
// longitude 68°), as cs2cs gives the turn by the image of a point 1000 m
// east. A viewport of twist 0 keeps it under 5 grads and takes minus the
// turn under 7; one already twisted takes minus the turn under 5; each
// looks at the point cs2cs gives for its centre. The model view's centre
// is their middle and its height 250,000: the zone's radius is 1,000,000
// m, and a viewport 1,000,001 m from that centre is left as it was.
TEST(Transformation, LayoutViewportsTurnedPastSixGradsAndKeptBeyondTheZone)
{
    wyntest::chantier_socle();
    const std::string f = tavik::test::rootPath() + "/vues42.dxf", sortie = tavik::test::rootPath() + "/vues50.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.set_modelspace_vport(height=250000, center=(5756000, 2937500))\n"
           "d.modelspace().add_point((5756000, 2937500, 12))\n"
           "l = d.layout('Layout1')\n"
           "def vue(x, centre, cible=(0, 0, 0), twist=0):\n"
           "    v = l.add_viewport(center=(x, 100), size=(40, 40), view_center_point=centre, view_height=2000)\n"
           "    v.dxf.view_target_point = cible\n"
           "    v.dxf.view_twist_angle = twist\n"
           "vue(100, (5159000, 2486000))\n"
           "vue(200, (6353000, 3389000))\n"
           "vue(300, (0, 0), (5159000, 2486000, 0), 10)\n"
           "vue(400, (6756001, 2937500))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    ui::Driver d;
    d.select(1072, "LZ93-CC42: Lambert CC42 (RGF93)").select(1073, "LZ93-CC50: Lambert CC50 (RGF93)").click(1074);
    const std::string out =
        console("SSYSPROJ\nW\n5755000,2936500\n5757000,2938500\n\nOui\n", {"-i", f, "-o", sortie});
    // Per viewport (by its place on the sheet): what ezdxf reads (target,
    // view centre, twist in degrees), then what cs2cs gives (target, twist
    // minus the turn, the turn in grads).
    const std::string lu = python(
        "import sys, math, subprocess, ezdxf\n"
        "crs = [subprocess.check_output(['/usr/bin/projinfo', '-q', '-o', 'PROJ', c], text=True).split()\n"
        "       for c in ('EPSG:3942', 'EPSG:3950')]\n"
        "def cs(pts):\n"
        "    t = ''.join('%r %r 0\\n' % p for p in pts)\n"
        "    o = subprocess.run(['/usr/bin/cs2cs', '-f', '%.9f'] + crs[0] + ['+to'] + crs[1], input=t,\n"
        "                       capture_output=True, text=True, check=True).stdout\n"
        "    return [tuple(map(float, l.split()[:2])) for l in o.splitlines()]\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "vues = {round(v.dxf.center.x): v for v in d.layout('Layout1').query('VIEWPORT')}\n"
        "for x, p, twist in ((100, (5159000, 2486000), 0), (200, (6353000, 3389000), 0),\n"
        "                    (300, (5159000, 2486000), 10), (400, (6756001, 2937500), 0)):\n"
        "    v = vues[x]\n"
        "    q0, q1 = cs([p, (p[0] + 1000, p[1])])\n"
        "    a = math.atan2(q1[1] - q0[1], q1[0] - q0[0])\n"
        "    t = v.dxf.view_target_point\n"
        "    c = v.dxf.view_center_point\n"
        "    print(x, '%.6f %.6f %.6f %.6f %.9f' % (t.x, t.y, c[0], c[1], v.dxf.view_twist_angle % 360),\n"
        "          '%.6f %.6f %.9f %.6f' % (q0[0], q0[1], (twist - math.degrees(a)) % 360, a * 200 / math.pi))\n",
        sortie);
    std::vector<std::vector<double>> vues;
    for (size_t debut = 0; debut < lu.size();) {
        const size_t fin = std::min(lu.find('\n', debut), lu.size());
        std::vector<double> v;
        for (const char *c = lu.c_str() + debut, *e = lu.c_str() + fin; c < e;) {
            double x;
            const auto r = std::from_chars(c, e, x);
            if (r.ec == std::errc() && r.ptr != c) {
                v.push_back(x);
                c = r.ptr;
            } else {
                ++c;
            }
        }
        if (v.size() == 10) vues.push_back(v);
        debut = fin + 1;
    }
    ASSERT_EQ(vues.size(), 4u) << lu << out;
    // The turns the cases need: under 6 grads, then over.
    EXPECT_NEAR(std::fabs(vues[0][9]), 5, 0.1) << lu;
    EXPECT_NEAR(std::fabs(vues[1][9]), 7, 0.1) << lu;
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<double>& v = vues[i];
        EXPECT_NEAR(v[1], v[6], 1e-4) << lu;  // the target where cs2cs puts the centre
        EXPECT_NEAR(v[2], v[7], 1e-4) << lu;
        EXPECT_EQ(v[3], 0) << lu;  // the view centre on the target
        EXPECT_EQ(v[4], 0) << lu;
    }
    EXPECT_EQ(vues[0][5], 0) << lu;                // twist 0 kept under 5 grads
    EXPECT_NEAR(vues[1][5], vues[1][8], 1e-6) << lu;  // minus the turn under 7
    EXPECT_NEAR(vues[2][5], vues[2][8], 1e-6) << lu;  // a twisted one turns under 5
    // Beyond the zone (where the mapping turns by 7 grads too): target,
    // centre and twist as they were.
    EXPECT_GT(std::fabs(vues[3][9]), 6.5) << lu;
    EXPECT_EQ(vues[3][1], 0) << lu;
    EXPECT_EQ(vues[3][2], 0) << lu;
    EXPECT_EQ(vues[3][3], 6756001) << lu;
    EXPECT_EQ(vues[3][4], 2937500) << lu;
    EXPECT_EQ(vues[3][5], 0) << lu;
}

}  // namespace

namespace {

// STRANSFORM leaves the entities of a locked layer (it has no question for
// them) and scales the others.
TEST(Transformation, ScaleLeavesLockedLayers)
{
    const std::string f = tavik::test::rootPath() + "/verrou_xy.dxf", sortie = tavik::test::rootPath() + "/verrou_xy2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.layers.add('LK').lock()\n"
           "m = d.modelspace()\n"
           "m.add_line((10, 20, 1), (30, 40, 2), dxfattribs={'layer': 'LK'})\n"
           "m.add_line((10, 20, 1), (30, 40, 2), dxfattribs={'layer': 'L'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out = console("STRANSFORM\nXYe\nObj\nW\n-100,-100\n100,100\n\n\n2\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(d.layers.get('LK').is_locked())\n"
                     "for e in sorted(d.modelspace().query('LINE'), key=lambda e: e.dxf.layer):\n"
                     "    print(e.dxf.layer, '%g,%g,%g %g,%g,%g' % (tuple(e.dxf.start) + tuple(e.dxf.end)))\n",
                     sortie),
              "True\nL 20,40,1 60,80,2\nLK 10,20,1 30,40,2\n")
        << out;
}

}  // namespace
