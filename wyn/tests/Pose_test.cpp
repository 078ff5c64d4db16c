// Fitting entities onto the vector base: snapped vertices against a
// brute-force nearest vector point, the confusion distance's floor, the
// vertex inserted where a base vector ends along a segment, insertion
// points, the moved count, a segment cut past its length; SVCPOSE through
// cadconsole (the base empty, made of the selection, cancelled prompts),
// read back by python3-ezdxf.
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Pose.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"

using namespace wyntest;

namespace {

class Pose : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        const double zero[3] = {0, 0, 0};
        prj_origine_fixe(etat_base.courant, zero);
        pose_deplaces = 0;
    }
};

_UENT* poly(const std::vector<std::array<double, 2>>& ps)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    for (const auto& p : ps) {
        _UENT* v = e_ajoute(2, m);
        type(v, "VERTEX");
        const double q[3] = {p[0], p[1], 0};
        e_write(v, 10, q);
    }
    _UENT* f = e_ajoute(2, m);
    type(f, "SEQEND");
    return m;
}

std::vector<std::array<double, 2>> sommets(_UENT* m)
{
    std::vector<std::array<double, 2>> r;
    for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
        r.push_back({v->v.pt[0], v->v.pt[1]});
    return r;
}

TEST_F(Pose, SnappedVerticesAreTheNearestVectorPoints)
{
    // Random lines 5 to 10 m long apart; vertices near an end, near the
    // middle part of a line or far from everything.
    std::mt19937 g(4365);
    std::uniform_real_distribution<double> u(0, 1);
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    struct L {
        double ax, ay, bx, by;
    };
    std::vector<L> ls;
    for (int i = 0; i < 40; ++i) {
        const double x = (i % 8) * 30.0, y = (i / 8) * 30.0, t = u(g) * 6.28, l = 5 + 5 * u(g);
        const L s{x, y, x + l * std::cos(t), y + l * std::sin(t)};
        const int32_t a[2] = {static_cast<int32_t>(std::lround(s.ax * 1e4)), static_cast<int32_t>(std::lround(s.ay * 1e4))};
        const int32_t b[2] = {static_cast<int32_t>(std::lround(s.bx * 1e4)), static_cast<int32_t>(std::lround(s.by * 1e4))};
        ligne(c, a[0], a[1], 0, b[0], b[1], 0);
        ls.push_back({a[0] * 1e-4, a[1] * 1e-4, b[0] * 1e-4, b[1] * 1e-4});
    }
    const double d = 0.01;
    std::vector<std::array<double, 2>> ps, attendu;
    for (int i = 0; i < 120; ++i) {
        const L& s = ls[static_cast<size_t>(u(g) * ls.size()) % ls.size()];
        const double t = u(g) * 6.28, r = d * 0.4 * u(g);
        const int quoi = i % 3;
        if (quoi == 0) {
            // Near the start: that end.
            ps.push_back({s.ax + r * std::cos(t), s.ay + r * std::sin(t)});
            attendu.push_back({s.ax, s.ay});
        } else if (quoi == 1) {
            // Beside the middle part: the foot on the line.
            const double f = 0.3 + 0.4 * u(g), l = std::hypot(s.bx - s.ax, s.by - s.ay);
            const double nx = -(s.by - s.ay) / l, ny = (s.bx - s.ax) / l, o = (u(g) - 0.5) * 1.6 * d;
            const double fx = s.ax + f * (s.bx - s.ax), fy = s.ay + f * (s.by - s.ay);
            ps.push_back({fx + o * nx, fy + o * ny});
            attendu.push_back({fx, fy});
        } else {
            // 20 cm aside the start: left alone.
            ps.push_back({s.ax + 0.2 * std::cos(t), s.ay + 0.2 * std::sin(t)});
            attendu.push_back(ps.back());
        }
    }
    for (size_t k = 0; k < ps.size(); ++k) {
        _UENT* p = poly({ps[k], {ps[k][0] + 500, ps[k][1] + 500}});
        EXPECT_GE(vc_pose(c, p, 1, d, 0), 0);
        const auto s = sommets(p);
        // The base stores 1/10000 m: a foot is the base unit point nearest
        // the line, within 1.5 units of the true foot.
        EXPECT_NEAR(s[0][0], attendu[k][0], 1.5e-4) << k;
        EXPECT_NEAR(s[0][1], attendu[k][1], 1.5e-4) << k;
        e_libere(&p);
    }
}

TEST_F(Pose, ConfusionDistanceFloorAndMovedCount)
{
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 100000, 0, 0);
    // 0.00005 asked: 0.0002 used, a vertex 0.00015 away snaps.
    _UENT* p = poly({{-0.00015, 0}, {-3, 5}});
    EXPECT_GE(vc_pose(c, p, 1, 0.00005, 0), 0);
    EXPECT_NEAR(sommets(p)[0][0], 0, 1e-12);
    EXPECT_EQ(pose_deplaces, 0);  // not more than two base units
    e_libere(&p);
    // 0.001 from the end, distance 0.01: snapped and counted.
    p = poly({{10.0007, 0.0007}, {13, 5}});
    EXPECT_GE(vc_pose(c, p, 1, 0.01, 0), 0);
    EXPECT_NEAR(sommets(p)[0][0], 10, 1e-12);
    EXPECT_NEAR(sommets(p)[0][1], 0, 1e-12);
    EXPECT_EQ(pose_deplaces, 1);
    e_libere(&p);
}

TEST_F(Pose, VertexInsertedWhereABaseVectorEnds)
{
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 50000, 0, 0);
    ligne(c, 50000, 0, 0, 50000, 50000, 0);
    // The second half lies on no base vector: one segment not fitted.
    _UENT* p = poly({{0, 0}, {10, 0.003}});
    EXPECT_EQ(vc_pose(c, p, 1, 0.01, 0), 1);
    const auto s = sommets(p);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[1][0], 5, 1e-12);
    EXPECT_NEAR(s[1][1], 0, 1e-12);
    EXPECT_EQ(pose_deplaces, 1);
    e_libere(&p);
    // An insertion point snaps; far away it stays (1).
    _UENT* i = e_alloc(1, nullptr);
    type(i, "INSERT");
    pt(i, 10, 5.004, 4.998, 0);
    EXPECT_EQ(vc_pose(c, i, 1, 0.01, 0), 0);
    EXPECT_NEAR(i->e.pts[0][0], 5, 1e-12);
    pt(i, 10, 30, 30, 0);
    EXPECT_EQ(vc_pose(c, i, 1, 0.01, 0), 1);
    e_libere(&i);
    _UENT* t = e_alloc(1, nullptr);
    type(t, "TEXT");
    EXPECT_EQ(vc_pose(c, t, 1, 0.01, 0), -2);
    EXPECT_EQ(vc_pose(c, nullptr, 1, 0.01, 0), -1);
    e_libere(&t);
}

TEST_F(Pose, InsertionPointsGoOntoVectorPointsOnly)
{
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 50000, 0, 0);
    _UENT* i = e_alloc(1, nullptr);
    type(i, "INSERT");
    // Beside the middle of the line: left where it is.
    pt(i, 10, 2.5, 0.004, 0);
    EXPECT_EQ(vc_pose(c, i, 1, 0.01, 0), 1);
    EXPECT_DOUBLE_EQ(i->e.pts[0][0], 2.5);
    EXPECT_DOUBLE_EQ(i->e.pts[0][1], 0.004);
    // Near its end: onto it.
    pt(i, 10, 5.003, -0.004, 0);
    EXPECT_EQ(vc_pose(c, i, 1, 0.01, 0), 0);
    EXPECT_NEAR(i->e.pts[0][0], 5, 1e-12);
    EXPECT_NEAR(i->e.pts[0][1], 0, 1e-12);
    e_libere(&i);
}

TEST_F(Pose, SpareByteClearedAndLinks)
{
    // The spare byte behind code 900 is cleared on every vertex; code 900
    // itself stays unless flag 8 clears the link (the 8 bytes from 900).
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 100000, 0, 0);
    _UENT* p = poly({{0, 0}, {10, 0}, {10, 30}});
    for (_UENT* v = ent_poly_premier_vertex(p); v && v->type == T_VERTEX; v = v->suivant) {
        const uint8_t octets[8] = {1, 2, 3, 4, 9, 9, 9, 9};
        std::memcpy(v->v.extra, octets, 8);
    }
    EXPECT_GE(vc_pose(c, p, 0, 0.01, 0), 0);
    for (_UENT* v = ent_poly_premier_vertex(p); v && v->type == T_VERTEX; v = v->suivant) {
        EXPECT_EQ(v->v.extra[0], 1);
        EXPECT_EQ(v->v.extra[3], 4);
        EXPECT_EQ(v->v.reserve[0], 0);
        EXPECT_EQ(v->v.reserve[1], 9);
    }
    // Flags 4: the fitted segment's start linked to the line; 8 clears the
    // links first, so the unfitted ones end with none.
    EXPECT_EQ(vc_pose(c, p, 4 | 8, 0.01, 0), 1);
    _UENT* v0 = ent_poly_premier_vertex(p);
    ent_handle h;
    eh_pose(h, vect_suivant(c, nullptr));
    EXPECT_EQ(std::memcmp(v0->v.extra, &h[1], 8), 0);
    const uint8_t zero[8] = {};
    EXPECT_EQ(std::memcmp(v0->suivant->v.extra, zero, 8), 0);
    e_libere(&p);
}

TEST_F(Pose, CutsStopPastOneAndAHalfTheSegment)
{
    // One base vector from (0, 0) to (2, 5), the confusion distance 6: it
    // cuts the segment (0, 0)-(10, 0) at its end, then the rest (from
    // (2, 5)) back at its start, then that rest again... Once the pieces
    // before (10, 0) run past 15 the rest of the segment is left alone.
    Couche* c = vc_init("BASE", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 20000, 50000, 0);
    _UENT* p = poly({{0, 0}, {10, 0}});
    EXPECT_EQ(vc_pose(c, p, 1, 6, 0), 0);
    const auto s = sommets(p);
    const std::vector<std::array<double, 2>> attendu = {{0, 0}, {2, 5}, {0, 0}, {2, 5}, {10, 0}};
    ASSERT_EQ(s.size(), attendu.size());
    for (size_t k = 0; k < s.size(); ++k) {
        EXPECT_NEAR(s[k][0], attendu[k][0], 1e-9) << k;
        EXPECT_NEAR(s[k][1], attendu[k][1], 1e-9) << k;
    }
    // Each segment's kept ends against where its vertices went: the
    // second end moved twice, then the last start (the vertex before the
    // end) away from the third segment's start.
    EXPECT_EQ(pose_deplaces, 3);
    e_libere(&p);
}

}  // namespace

namespace {

// cadconsole on the drawing with the script, the result saved; its output,
// the exit status checked.
std::string console(const std::string& dxf, const std::string& script, const std::string& sortie)
{
    return consoleFils(script, {"-i", dxf, "-o", sortie});
}

// Three lines, and a polyline a few millimetres off them.
std::string dessin_simple()
{
    const std::string dxf = tavik::test::rootPath() + "/pose_simple.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "m = d.modelspace()\n"
           "for a, b in [((0, 0), (5, 0)), ((5, 0), (10, 0)), ((10, 0), (10, 10))]:\n"
           "    m.add_line(a, b)\n"
           "m.add_lwpolyline([(0.004, 0.003), (9.996, -0.004), (10.003, 9.998)])\n"
           "d.saveas(sys.argv[1])\n",
           dxf);
    return dxf;
}

// The polylines of a drawing, "x y ..." a line, by python3-ezdxf.
std::string polylignes(const std::string& dxf)
{
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in d.modelspace().query('LWPOLYLINE'):\n"
        "    print(' '.join('%.6f %.6f' % p for p in e.get_points('xy')))\n",
        dxf);
}

// SVCPOSE in the console host on a drawing written by python3-ezdxf: the
// base made of its LINEs (TSTPOSEBASE), the distance 0.01 typed, every
// entity selected, "Non" (the project's integration application); the
// polyline read back by ezdxf.
TEST(PoseConsole, SvcposeFitsThePolylineOntoTheLines)
{
    const std::string dxf = dessin_simple(), sortie = tavik::test::rootPath() + "/pose_out.dxf";
    const std::string out = console(dxf, "(tstposebase)\nSVCPOSE\n0.01\nTOUT\n\nNon\n", sortie);
    EXPECT_NE(out.find("BASE 3"), std::string::npos) << out;
    EXPECT_NE(out.find(" 3 Vecteurs dans la Base Vectorielle "), std::string::npos) << out;
    // (The console writes UTF-8; this file's literals are narrowed.)
    EXPECT_NE(out.find(" 0 Sommet "), std::string::npos) << out;
    EXPECT_NE(out.find(" ; 4 sommets ins"), std::string::npos) << out;
    const std::string pts = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in d.modelspace():\n"
        "    if e.dxftype() in ('POLYLINE', 'LWPOLYLINE'):\n"
        "        ps = [v.dxf.location for v in e.vertices] if e.dxftype() == 'POLYLINE' else list(e.get_points('xy'))\n"
        "        print(' '.join('%.6f %.6f' % (p[0], p[1]) for p in ps))\n",
        sortie);
    EXPECT_EQ(pts, "0.000000 0.000000 5.000000 0.000000 10.000000 0.000000 10.000000 10.000000\n");
}

// 120 polylines whose first vertex lies near a line's end, beside its
// middle part or 0.2 m off, each fitted by SVCPOSE (d = 0.01, the base
// made of the LINEs): the vertices against python's brute-force nearest
// line end, else nearest line point, within d; the second vertices (400 m
// away across their line) stay; the moved count printed is the number of
// answers more than two base units away.
TEST(PoseConsole, SnappedVerticesAgainstABruteForceSearch)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/pose_aleatoire.dxf", sortie = racine + "/pose_aleatoire_out.dxf";
    lanceOracle("pose_oracle.py", {"make", sys::hostPath(dxf), "4365", "0.01"});
    const std::string out = console(dxf, "(tstposebase)\nSVCPOSE\n0.01\nTOUT\n\nNon\n", sortie);
    EXPECT_NE(out.find("BASE 40"), std::string::npos) << out;
    EXPECT_NE(out.find(" 40 Vecteurs dans la Base Vectorielle "), std::string::npos) << out;
    const std::string verdict =
        lanceOracle("pose_oracle.py", {"check", sys::hostPath(dxf), sys::hostPath(sortie), "0.01"});
    std::istringstream lignes(verdict);
    lignes.imbue(std::locale::classic());
    std::string l;
    int n = 0, bouges = -1;
    while (std::getline(lignes, l)) {
        if (l.rfind("MOVED ", 0) == 0) {
            bouges = std::stoi(l.substr(6));
            continue;
        }
        std::istringstream v(l);
        v.imbue(std::locale::classic());
        double x, y, rx, ry, loin;
        int sommets;
        char sep1, sep2;
        ASSERT_TRUE(v >> x >> y >> sep1 >> rx >> ry >> sep2 >> sommets >> loin) << l;
        // A foot on a line is the base-unit point nearest it.
        EXPECT_NEAR(x, rx, 1e-4) << n << ": " << l;
        EXPECT_NEAR(y, ry, 1e-4) << n << ": " << l;
        EXPECT_EQ(sommets, 2) << n;
        EXPECT_LT(loin, 1e-9) << n;
        ++n;
    }
    EXPECT_EQ(n, 120);
    ASSERT_GT(bouges, 20);
    EXPECT_NE(out.find(" 0 Sommet "), std::string::npos) << out;
    EXPECT_NE(out.find(" ; " + std::to_string(bouges) + " sommets ins"), std::string::npos) << out;
}

// Without a base of its own the project's integration application is
// empty: "Non" says so in a message box and changes nothing; "Oui" fits
// onto the integration of the selection (a private project): the
// polyline's vertices are that base's own and stay, the vertex inserted
// where the first LINE ends, projected onto the segment. The private
// project is freed: the base keeps its one layer.
TEST(PoseConsole, EmptyBaseAndTheSelectionsOwnBase)
{
    const std::string dxf = dessin_simple();
    const std::string racine = tavik::test::rootPath();
    std::string out = console(dxf, "SVCPOSE\n0.01\nTOUT\n\nNon\n", racine + "/pose_vide.dxf");
    EXPECT_NE(out.find("La Base vectorielle est Vide "), std::string::npos) << out;
    EXPECT_EQ(out.find("Sommet"), std::string::npos) << out;
    EXPECT_EQ(polylignes(racine + "/pose_vide.dxf"), polylignes(dxf));

    const std::string oui = racine + "/pose_oui.dxf";
    out = console(dxf, "(tstposebase \"AUTRE\" \"AUCUN\")\nSVCPOSE\n0.01\nTOUT\n\nOui\n(tstvarmod \"NVC*\")\n", oui);
    EXPECT_NE(out.find("BASE 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("La Base vectorielle est Vide"), std::string::npos) << out;
    EXPECT_NE(out.find(" Vecteurs dans la Base Vectorielle "), std::string::npos) << out;
    EXPECT_NE(out.find(" ; 1 sommets ins"), std::string::npos) << out;
    EXPECT_NE(out.find("nombre de couches dans la base........ 1"), std::string::npos) << out;
    // The inserted vertex against shapely's projection of (5, 0) onto the
    // polyline's first segment.
    const std::string pts = python(
        "import sys, ezdxf\n"
        "from shapely.geometry import LineString, Point\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "p = list(d.modelspace().query('LWPOLYLINE')[0].get_points('xy'))\n"
        "s = LineString([(0.004, 0.003), (9.996, -0.004)])\n"
        "q = s.interpolate(s.project(Point(5, 0)))\n"
        "print(len(p), ' '.join('%.6f %.6f' % (x[0], x[1]) for x in (p[0], p[2], p[3])))\n"
        "print('%.4f %.4f %.4f %.4f' % (p[1][0], p[1][1], q.x, q.y))\n",
        oui);
    EXPECT_EQ(pts.substr(0, pts.find('\n')), "4 0.004000 0.003000 9.996000 -0.004000 10.003000 9.998000") << pts;
    const std::vector<double> v = nombres(pts.substr(pts.find('\n')));
    ASSERT_EQ(v.size(), 4u) << pts;
    EXPECT_NEAR(v[0], v[2], 1e-4);
    EXPECT_NEAR(v[1], v[3], 1e-4);
}

// Escape at each prompt in turn ends SVCPOSE: nothing fitted, nothing
// printed, the base's layers as they were; the distance typed before a
// later escape is remembered (TOL proposed the first time).
TEST(PoseConsole, CancelledPromptsChangeNothing)
{
    const std::string dxf = dessin_simple();
    const std::string sortie = tavik::test::rootPath() + "/pose_annule.dxf";
    const std::string out = console(dxf,
                                    "(tstposebase)\n"
                                    "SVCPOSE\n^C\n"
                                    "SVCPOSE\n0.01\n^C\n"
                                    "SVCPOSE\n\nTOUT\n\n^C\n"
                                    "(tstvarmod \"NVC*\")\n",
                                    sortie);
    EXPECT_NE(out.find("Distance de Confusion  <0.000500>"), std::string::npos) << out;
    EXPECT_NE(out.find("Distance de Confusion  <0.010000>"), std::string::npos) << out;
    EXPECT_EQ(out.find("Vecteurs dans la Base"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sommet"), std::string::npos) << out;
    EXPECT_NE(out.find("nombre de couches dans la base........ 1"), std::string::npos) << out;
    EXPECT_EQ(polylignes(sortie), polylignes(dxf));
}

}  // namespace
