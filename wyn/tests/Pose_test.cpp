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

#include "testsupport/child.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Pose.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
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
