// The host's curve protocol on the polyline: parameters, points and
// distances, derivatives against finite differences, closest points,
// split curves, extension, projection and plane.
#include <cmath>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "wyn/host/Reacteurs.h"
#include "wyn/tests/PolyAides.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

cad::Point3 P(double x, double y, double z = 0) { return {x, y, z}; }

TEST(PolyCourbe, ParametersAndDistances)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10, 0, 0.5}, {0, 10}});
    double t = -1;
    EXPECT_EQ(p.getStartParam(t), cad::eOk);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(p.getEndParam(t), cad::eOk);
    EXPECT_EQ(t, 3);
    cad::Point3 q;
    EXPECT_EQ(p.getPointAtParam(1.5, q), cad::eOk);
    EXPECT_EQ(q, P(10, 5));
    double d = 0;
    EXPECT_EQ(p.getDistAtParam(0, d), cad::eInvalidInput);
    EXPECT_EQ(p.getDistAtParam(1, d), cad::eOk);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(p.getDistAtParam(1.5, d), cad::eOk);
    EXPECT_EQ(d, 15);
    EXPECT_EQ(p.getDistAtParam(3.5, d), cad::eInvalidInput);
    p.setFlags(1);
    EXPECT_EQ(p.getEndParam(t), cad::eOk);
    EXPECT_EQ(t, 4);
    EXPECT_EQ(p.getPointAtParam(4, q), cad::eOk);
    EXPECT_EQ(q, P(0, 0));  // the closing segment ends at the head
    EXPECT_EQ(p.getDistAtParam(4, d), cad::eInvalidInput);
    EXPECT_EQ(p.getPointAtParam(5, q), cad::eInvalidInput);
    // Points and distances along it.
    EXPECT_EQ(p.getPointAtDist(20, q), cad::eOk);
    EXPECT_NEAR(q.x, 10, 1e-12);
    EXPECT_NEAR(q.y, 10, 1e-12);
    EXPECT_EQ(p.getDistAtPoint(P(10, 4), d), cad::eOk);
    EXPECT_NEAR(d, 14, 1e-12);
    EXPECT_EQ(p.getDistAtPoint(P(1e7, 0), d), cad::eOk);
    EXPECT_EQ(d, 0);
    CPolyArc3D vide;
    EXPECT_EQ(vide.getStartPoint(q), cad::eNotImplementedYet);
    EXPECT_EQ(vide.getEndPoint(q), cad::eNotImplementedYet);
    EXPECT_EQ(vide.getPointAtParam(0, q), cad::eInvalidInput);
    EXPECT_EQ(vide.getPointAtDist(0, q), cad::eInvalidInput);
    EXPECT_FALSE(vide.isPlanar());
    EXPECT_TRUE(p.isPlanar());
}

TEST(PolyCourbe, ParameterOfAPoint)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    double t = -1;
    EXPECT_EQ(p.getParamAtPoint(P(20.00005, 10), t), cad::eOk);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(p.getParamAtPoint(P(20.001, 10), t), cad::eInvalidInput);
    EXPECT_EQ(p.getParamAtPoint(P(10, 2.5), t), cad::eOk);
    EXPECT_DOUBLE_EQ(t, 1.25);
    EXPECT_EQ(p.getParamAtPoint(P(5, 1), t), cad::eInvalidInput);   // a metre to the left
    EXPECT_EQ(p.getParamAtPoint(P(5, -1), t), cad::eInvalidInput);  // and to the right
    // The distance guarded by 0.000001: a 3 m climb over a 4 m segment.
    CPolyArc3D c;
    remplit(c, {{0, 0, 10}, {4, 0, 13}, {8, 0, 13}});
    EXPECT_EQ(c.getParamAtDist(5, t), cad::eOk);
    EXPECT_NEAR(t, 1, 1e-6);
    EXPECT_LT(t, 1);
    c.setMode(8);
    EXPECT_EQ(c.getParamAtDist(4, t), cad::eOk);
    EXPECT_NEAR(t, 1, 1e-6);
    EXPECT_EQ(c.getParamAtDist(6, t), cad::eOk);
    EXPECT_NEAR(t, 1.5, 1e-6);
    EXPECT_EQ(c.getParamAtDist(9, t), cad::eInvalidInput);
}

// A point of the curve at a parameter (the test's own finite differences).
CPoint3d en(const CPolyArc3D& p, double t)
{
    cad::Point3 q;
    EXPECT_EQ(p.getPointAtParam(t, q), cad::eOk) << t;
    return pt_base(q);
}

TEST(PolyCourbe, DerivativesAgainstFiniteDifferences)
{
    CPolyArc3D p;
    remplit(p, {{0, -1}, {1, 0, 0, std::tan(kPi / 8)}, {-3, 2, 0, -0.6}, {-6, -4}});
    constexpr double h = 1e-6;
    for (double t : {0.3, 1.2, 1.5, 1.9, 2.25, 2.8}) {
        SCOPED_TRACE(t);
        cad::Vector3 d1, d2;
        ASSERT_EQ(p.getFirstDeriv(t, d1), cad::eOk);
        const CPoint3d fd = (en(p, t + h) - en(p, t - h)) / (2 * h);
        EXPECT_NEAR(d1.x, fd.x, 1e-6);
        EXPECT_NEAR(d1.y, fd.y, 1e-6);
        ASSERT_EQ(p.getSecondDeriv(t, d2), cad::eOk);
        const CPoint3d sd = (en(p, t + 1e-3) - en(p, t) * 2 + en(p, t - 1e-3)) / 1e-6;
        if (std::hypot(sd.x, sd.y) < 1e-6) {
            EXPECT_EQ(d2, cad::Vector3(0, 0, 0));
        } else {
            // Towards the centre; of the length of the arc (the protocol's choice).
            const double n = std::hypot(d2.x, d2.y), m = std::hypot(sd.x, sd.y);
            EXPECT_NEAR(d2.x / n, sd.x / m, 1e-5);
            EXPECT_NEAR(d2.y / n, sd.y / m, 1e-5);
        }
    }
    // By a point: the segment under it.
    cad::Vector3 d;
    ASSERT_EQ(p.getFirstDeriv(pt_hote(en(p, 0.5)), d), cad::eOk);
    EXPECT_NEAR(d.x, 1, 1e-9);
    EXPECT_NEAR(d.y, 1, 1e-9);
    // A counter-clockwise quarter circle of radius 1 from bearing 0.
    CPolyArc3D q;
    remplit(q, {{0, -1, 0, std::tan(kPi / 8)}, {1, 0}});
    ASSERT_EQ(q.getSecondDeriv(0.0, d), cad::eOk);
    EXPECT_NEAR(d.x, 0, 1e-12);
    EXPECT_NEAR(d.y, kPi / 2, 1e-12);
    ASSERT_EQ(q.getFirstDeriv(0.0, d), cad::eOk);
    EXPECT_NEAR(d.x, kPi / 2, 1e-12);
    EXPECT_NEAR(d.y, 0, 1e-12);
    EXPECT_EQ(q.getFirstDeriv(7.0, d), cad::eInvalidInput);
    EXPECT_EQ(q.getSecondDeriv(P(50, 50), d), cad::eOk);  // the nearest segment
}

TEST(PolyCourbe, SplitOrderAndClosestPoints)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    std::vector<cad::Entity*> courbes;
    ASSERT_EQ(p.getSplitCurves(std::vector<double>{2.5, 0.5, 2.5}, courbes), cad::eOk);
    ASSERT_EQ(courbes.size(), 3u);
    std::vector<std::unique_ptr<CPolyArc3D>> pieces;
    for (cad::Entity* e : courbes) pieces.emplace_back(static_cast<CPolyArc3D*>(e));
    EXPECT_EQ(figure(*pieces[0]), "O 15 10 0 20 10 0");
    EXPECT_EQ(figure(*pieces[1]), "O 5 0 0 10 0 0 10 10 0 15 10 0");
    EXPECT_EQ(figure(*pieces[2]), "O 0 0 0 5 0 0");
    EXPECT_EQ(p.nbVertex(), 4);  // the polyline itself is not cut
    courbes.clear();
    EXPECT_EQ(p.getSplitCurves(std::vector<double>{0, 3, 7}, courbes), cad::eInvalidInput);
    ASSERT_EQ(p.getSplitCurves(std::vector<cad::Point3>{P(10, 4)}, courbes), cad::eOk);
    ASSERT_EQ(courbes.size(), 2u);
    const std::vector<CPoint3d> apres = points(*static_cast<CPolyArc3D*>(courbes[0]));
    ASSERT_EQ(apres.size(), 3u);
    EXPECT_NEAR(apres[0].y, 4, 1e-12);
    EXPECT_EQ(apres[2], CPoint3d(20, 10, 0));
    for (cad::Entity* e : courbes) delete e;
    // Closest point: the foot on the polyline, or the point itself during
    // an extension when only its height differs.
    CPolyArc3D z;
    remplit(z, {{0, 0, 5}, {10, 0, 5}});
    cad::Point3 c;
    dernier_poly_vide();
    dernier_poly.drapeaux = 0;
    EXPECT_EQ(z.getClosestPointTo(P(4, 0, 7), c), cad::eOk);
    EXPECT_EQ(c, P(4, 0, 5));
    EXPECT_EQ(poly_point_proche, CPoint3d(4, 0, 5));
    dernier_poly.drapeaux = 1;
    EXPECT_EQ(z.getClosestPointTo(P(4, 0, 7), cad::kZAxis, c), cad::eOk);
    EXPECT_EQ(c, P(4, 0, 7));
    dernier_poly.drapeaux = 0;
    EXPECT_EQ(z.getClosestPointTo(P(4, 3, 5), c), cad::eOk);
    EXPECT_EQ(c, P(4, 0, 5));
    CPolyArc3D vide;
    EXPECT_EQ(vide.getClosestPointTo(P(1, 1), c), cad::eInvalidInput);
}

TEST(PolyCourbe, ExtendingAnEnd)
{
    dernier_poly_vide();
    dernier_poly.drapeaux = 0;
    mode_extend = 0;
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}});
    EXPECT_EQ(p.extend(false, P(11, 0)), cad::eOk);
    EXPECT_EQ(figure(p), "O 0 0 0 5 0 0 11 0 0");  // a middle vertex first
    EXPECT_EQ(dernier_poly.poly, &p);
    CPolyArc3D q;
    remplit(q, {{0, 0}, {10, 0}});
    EXPECT_EQ(q.extend(false, P(11, 0.001)), cad::eInvalidInput);
    EXPECT_EQ(q.extend(true, P(0, 0)), cad::eInvalidInput);  // the head itself
    // The start of an arc: it keeps its radius.
    CPolyArc3D a;
    remplit(a, {{0, -1, 0, std::tan(kPi / 8)}, {1, 0}, {1, 5}, {1, 6}});
    const CArc3d avant(a.head(), a.GetIndex(1)->m_Pt);
    const CPoint3d debut = avant.m_Centre.polar(-kPi / 2 - 0.3, 1);
    EXPECT_EQ(a.extend(true, pt_hote(debut)), cad::eOk);
    const CArc3d apres(a.head(), a.GetIndex(1)->m_Pt);
    EXPECT_NEAR(apres.m_Rayon, 1, 1e-9);
    EXPECT_NEAR(apres.acentre(), kPi / 2 + 0.3, 1e-9);
    // During an extension with the adjusting setting: a point inside the
    // last segment is recorded, not moved to, and read back as its parameter.
    dernier_poly_vide();
    dernier_poly.drapeaux = 0;
    mode_extend = 2;
    CPolyArc3D r;
    remplit(r, {{0, 0}, {10, 0}, {20, 0}});
    EXPECT_EQ(r.extend(false, P(16, 0)), cad::eOk);
    EXPECT_EQ(figure(r), "O 0 0 0 10 0 0 20 0 0");
    ASSERT_EQ(dernier_poly.points.size(), 1u);
    EXPECT_DOUBLE_EQ(dernier_poly.points[0].z, 1.4);
    double t = 0;
    EXPECT_EQ(r.getParamAtPoint(P(16, 0), t), cad::eOk);
    EXPECT_DOUBLE_EQ(t, 1.4 + 1);
    EXPECT_EQ(r.extend(false, P(25, 0)), cad::eOk);  // beyond: moved, and the end marked
    EXPECT_EQ(r.tail()->m_Pt, CPoint3d(25, 0, 0));
    EXPECT_EQ(dernier_poly.finEtendu, 1);
    EXPECT_EQ(r.extend(false, P(22, 0)), cad::eInvalidInput);
    mode_extend = 0;
    dernier_poly_vide();
    dernier_poly.drapeaux = 0;
    EXPECT_EQ(r.extend(3.5), cad::eNotImplementedYet);
}

TEST(PolyCourbe, ProjectionAndPlane)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 3}, {10, 0, 4}, {10, 10, 5}});
    cad::Curve* c = nullptr;
    ASSERT_EQ(p.getOrthoProjectedCurve(P(0, 0), cad::kZAxis, c), cad::eOk);
    std::unique_ptr<CPolyArc3D> plat(static_cast<CPolyArc3D*>(c));
    EXPECT_EQ(figure(*plat), figure(p));
    EXPECT_EQ(points(*plat)[2].z, 5);
    ASSERT_EQ(p.getOrthoProjectedCurve(P(0, 0), P(0, 0.6, 0.8), c), cad::eOk);
    std::unique_ptr<CPolyArc3D> incline(static_cast<CPolyArc3D*>(c));
    ASSERT_TRUE(incline->repere());
    for (const CPoint3d& q : points(*incline)) EXPECT_EQ(q.z, 0);
    EXPECT_EQ(p.repere(), nullptr);
    cad::Point3 o(7, 7, 7);
    cad::Vector3 n(7, 7, 7);
    EXPECT_EQ(p.getPlane(o, n), cad::eOk);
    EXPECT_EQ(o, P(7, 7, 7));  // no frame: the plane is not touched
    EXPECT_EQ(incline->getPlane(o, n), cad::eOk);
    EXPECT_NEAR(n.y, 0.6, 1e-15);
    EXPECT_EQ(o, P(0, 0, 0));
    // World points in and out of a framed polyline.
    cad::Point3 debut;
    ASSERT_EQ(incline->getStartPoint(debut), cad::eOk);
    const CPoint3d w = incline->vertexSpatial(incline->head());
    EXPECT_EQ(debut, pt_hote(w));
    double t = -1;
    ASSERT_EQ(incline->getParamAtPoint(debut, t), cad::eOk);
    EXPECT_NEAR(t, 0, 1e-9);
    EXPECT_EQ(p.getProjectedCurve(), cad::eNotImplementedYet);
    EXPECT_EQ(p.getSpline(), cad::eNotImplementedYet);
}

}  // namespace
