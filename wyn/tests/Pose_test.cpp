// Fitting entities onto the vector base: snapped vertices against a
// brute-force nearest vector point, the confusion distance's floor, the
// vertex inserted where a base vector ends along a segment, insertion
// points; SVCPOSE through cadconsole, read back by python3-ezdxf.
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Pose.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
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

}  // namespace

namespace {

// SVCPOSE in the console host on a drawing written by python3-ezdxf: the
// base made of its LINEs (TSTPOSEBASE), the distance 0.01 typed, every
// entity selected, "Non" (the project's integration application); the
// polyline read back by ezdxf.
TEST(PoseConsole, SvcposeFitsThePolylineOntoTheLines)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/pose.dxf", sortie = racine + "/pose_out.dxf";
    int rc = -1;
    std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, ezdxf\n"
         "d = ezdxf.new('R2000')\n"
         "m = d.modelspace()\n"
         "for a, b in [((0, 0), (5, 0)), ((5, 0), (10, 0)), ((10, 0), (10, 10))]:\n"
         "    m.add_line(a, b)\n"
         "m.add_lwpolyline([(0.004, 0.003), (9.996, -0.004), (10.003, 9.998)])\n"
         "d.saveas(sys.argv[1])\n",
         sys::hostPath(dxf)},
        &rc);
    ASSERT_EQ(rc, 0) << out;
    tavik::test::writeHostFile(racine + "/pose.scr", "(tstposebase)\nSVCPOSE\n0.01\nTOUT\n\nNon\n");
    out = tavik::test::runProgram(
        {CADCONSOLE, "-i", dxf, "-l", WYN_TESTPLUGIN, "-s", racine + "/pose.scr", "-o", sortie}, &rc);
    ASSERT_EQ(rc, 0) << out;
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

}  // namespace
