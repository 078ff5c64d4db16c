// Geometric objects: equations and weights per kind, normal forms, moves,
// geometry operations, texts and reports.
#include "geomesure/ajustements/CObjetGeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fundal/numerics/Matrice.h"
#include "geomesure/ajustements/CCircle.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/CEllipse.h"
#include "geomesure/ajustements/CHelmert.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/ajustements/CSphere.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinePoint.h"

namespace {

// Checks geometric objects against values worked out by hand: residuals and weights by equation
// number, normal forms, moves, projections, printed texts and the building of normal equations.
// The kinds share an m_Param array whose meaning from index 9 on depends on the kind, and m_Type
// rather than the class tells a cylinder from a circle: a CCircle set to 3 acts as a cylinder.
// Weights carry state between calls, since a constraint's weight is scaled from the point weights
// asked for before it. kEps bounds the rounding in results that are exact on paper.
constexpr double kEps = 1e-12;

// The caller owns the point and Poids gets a bare pointer; a temporary passed with .get() lives to
// the end of the full expression, so it outlasts the call.
std::unique_ptr<CLinePoint> point(const CPoint3d& p, const CPoint3d& emq)
{
    auto r = std::make_unique<CLinePoint>();
    r->m_Pt = p;
    r->m_Emq = emq;
    return r;
}

TEST(ObjetGeom, EquationsPerKind)
{
    // The normal has length 2, which shows where equations divide by it: equation 0 gives (7 - 3)
    // * 2 / 2 = 4, equation 5 gives the excess over unit length, 2 - 1 = 1, and the cylinder's
    // equation 6 the raw product 3 * 2 = 6.
    CCircle cercle(1, 2, 3, 0, 0, 2, 5);
    CCircle cylindre = cercle;
    cylindre.m_Type = 3;
    CSphere sphere(CPoint3d(1, 2, 3), 2);
    CPlane plan(0, 0, 2, -10);
    CDroite droite;
    droite.SetDirection(CPoint3d(0, 0, 1));
    droite.SetPoint(CPoint3d(1, 1, 0));
    CEllipse ellipse(0, 0, 5, 0, 0, 0, 10, 4);
    const CPoint3d p(4, 2, 7);  // 3 from the circle's axis, 4 above its plane
    // The line's rows are foot minus point, axis by axis: from (4, 5, 9) the foot is (1, 1, 9),
    // hence -3, -4 and 0. For the ellipse, 10 - 3 = 7 inside and 6 - 4 = 2 outside are both
    // positive.
    const struct {
        CObjetGeom* o;
        int i;
        CPoint3d p;
        double attendu;
    } kCas[] = {
        {&plan, 0, p, 2},            {&plan, 5, {}, 1},          {&plan, 1, p, 0},
        {&cercle, 0, p, 4},          {&cercle, 1, p, -2},        {&cercle, 5, {}, 1},
        {&cercle, 6, {}, 0},         {&cylindre, 0, p, 0},       {&cylindre, 1, p, -2},
        {&cylindre, 6, {}, 6},       {&sphere, 0, {1, 2, 8}, 3}, {&sphere, 1, p, 0},
        {&droite, 0, {4, 5, 9}, -3}, {&droite, 1, {4, 5, 9}, -4}, {&droite, 2, {4, 5, 9}, 0},
        {&droite, 5, {}, 0},         {&droite, 6, {}, 0},        {&ellipse, 0, {3, 0, 8}, 3},
        {&ellipse, 1, {3, 0, 8}, 7}, {&ellipse, 1, {0, 6, 5}, 2},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << NomType(c.o->m_Type) << " equation " << c.i);
        EXPECT_NEAR(c.o->Equation(c.i, c.p), c.attendu, kEps);
    }
    CHelmert h;
    EXPECT_EQ(h.Equation(0, p), 0);
    EXPECT_EQ(h.Poids(0, nullptr), 0);
}

TEST(ObjetGeom, WeightsPerKindAndConstraints)
{
    auto pr = point(CPoint3d(4, 2, 7), CPoint3d(0.01, 0.02, 0.03));
    CLinePoint& r = *pr;
    // Plane z = 5: 1 / |sigma (.) n|^2; the constraint 1e10 times the
    // largest point weight met.
    CPlane plan(0, 0, 1, -5);
    EXPECT_NEAR(plan.Poids(0, &r), 1 / (0.03 * 0.03), 1e-9);
    // The order of calls matters: the constraint is scaled from the 1111.1 that Poids(0) has just
    // met, giving about 1.11e13.
    EXPECT_NEAR(plan.Poids(5, nullptr), 1e10 / (0.03 * 0.03), 1);
    // With an RMS of 0 the quotient would divide by zero, so a fixed weight takes its place.
    EXPECT_EQ(plan.Poids(0, point(CPoint3d(1, 1, 1), CPoint3d(0, 0, 0)).get()), 100000);
    // Circle: radial weight |v| / |v (.) sigma| with v = (3, 0, 4), not
    // squared.
    CCircle cercle(1, 2, 3, 0, 0, 1, 5);
    const double radial = 5 / std::hypot(0.03, 0.12);
    EXPECT_NEAR(cercle.Poids(1, &r), radial, 1e-9);
    EXPECT_NEAR(cercle.Poids(0, &r), 1 / (0.03 * 0.03), 1e-9);
    // m_Param[17] keeps the largest weight so far: 1111.1 from equation 0 replaces about 40.4 from
    // equation 1.
    EXPECT_NEAR(cercle.m_Param[17], 1 / (0.03 * 0.03), 1e-9);
    EXPECT_NEAR(cercle.Poids(5, nullptr), 1e10 / (0.03 * 0.03), 1);
    EXPECT_EQ(cercle.Poids(6, nullptr), 0);  // only the cylinder has it
    // Built anew, not copied from cercle, whose m_Param[17] already holds 1111.1; here the
    // constraint must be scaled from the radial 40.4.
    CCircle cylindre = CCircle(1, 2, 3, 0, 0, 1, 5);
    cylindre.m_Type = 3;
    EXPECT_EQ(cylindre.Poids(0, &r), 0);
    EXPECT_NEAR(cylindre.Poids(1, &r), radial, 1e-9);
    EXPECT_NEAR(cylindre.Poids(6, nullptr), 1e10 * radial, 1e-3);
    // Sphere: the same ratio squared.
    CSphere sphere(CPoint3d(1, 2, 3), 5);
    EXPECT_NEAR(sphere.Poids(0, &r), radial * radial, 1e-6);
    // Line: fixed weights.
    CDroite droite;
    EXPECT_EQ(droite.Poids(2, &r), 100);
    EXPECT_EQ(droite.Poids(6, nullptr), 10000);
    // A point at the centre: the mean RMS stands for the direction.
    EXPECT_NEAR(sphere.Poids(0, point(CPoint3d(1, 2, 3), CPoint3d(0.01, 0.02, 0.03)).get()), 3 / (0.01 * 0.01 + 0.02 * 0.02 + 0.03 * 0.03), 1e-6);
}

TEST(ObjetGeom, NormalFormsAndMoves)
{
    CPlane plan(0, 0, 2, -10);
    plan.Normalise();
    EXPECT_EQ(plan.GetRapport(),
              "\r\n   Equation : 0.00000 x +0.00000 y +1.00000 z -5.00000 = 0\r\n   emq/Plan = 0.0000");
    // The constant term drops by the move's component along the normal, -5 - 2 = -7; the x and y
    // parts slide within the plane.
    plan.Deplace(CPoint3d(3, 4, 2));
    EXPECT_NEAR(plan.m_Param[12], -7, kEps);
    CCircle c(0, 0, 0, 0, 3, 4, 1);
    c.Normalise();
    EXPECT_NEAR(c.m_Param[13], 0.6, kEps);
    EXPECT_NEAR(c.m_Param[14], 0.8, kEps);
    CEllipse e(0, 0, 0, 0, 0, 0, -3, -2);
    e.Normalise();
    EXPECT_EQ(e.GetGrandAxe(), 3);
    EXPECT_EQ(e.GetPetitAxe(), 2);
    CDroite d;
    d.SetDirection(CPoint3d(0, 0, 2));
    d.SetPoint(CPoint3d(1, 1, 7));
    // Normalising a line also shifts its reference point: (1, 1, 7) slides along the vertical
    // direction to (1, 1, 0).
    d.Normalise();
    EXPECT_NEAR(d.m_Param[11], 1, kEps);
    EXPECT_NEAR(d.m_Param[14], 0, kEps);  // the foot from the origin
    d.Deplace(CPoint3d(1, 0, 0));
    EXPECT_NEAR(d.m_Param[12], 2, kEps);
}

TEST(ObjetGeom, GeometryOperations)
{
    CPlane plan(1, 2, 3, 4);
    // Two equal points fix no plane: the call returns 0 and leaves the first coefficient at 1.
    EXPECT_EQ(plan.Par3Points(CPoint3d(1, 1, 1), CPoint3d(1, 1, 1), CPoint3d(0, 2, 0)), 0);
    EXPECT_EQ(plan.m_Param[9], 1);
    EXPECT_EQ(plan.Par3Points(CPoint3d(0, 0, 5), CPoint3d(1, 0, 5), CPoint3d(0, 1, 5)), 1);
    EXPECT_NEAR(plan.DistanceSignee(CPoint3d(7, 8, 9)), 4, kEps);
    const CPoint3d q = plan.Projete(CPoint3d(7, 8, 9));
    EXPECT_NEAR(q.z, 5, kEps);
    CPoint3d u, v;
    // The normal's length is about 0.998, so GetBase has to give unit vectors without a unit
    // normal to start from.
    CPlane oblique(0.3, -0.5, 0.81, 2);
    oblique.GetBase(u, v);
    const CPoint3d n = oblique.GetNormale();
    EXPECT_NEAR(u.dist3d(), 1, kEps);
    EXPECT_NEAR(v.dist3d(), 1, kEps);
    EXPECT_NEAR(u.scalarProduct(n), 0, 1e-9);
    EXPECT_NEAR(v.scalarProduct(n), 0, 1e-9);
    EXPECT_NEAR(u.scalarProduct(v), 0, 1e-9);

    // The foot of the perpendicular: residuals orthogonal to the line.
    CDroite d;
    // The foot is (1, 0, 0) + 14/9 * (1, 2, 2), where 14 is the scalar product and 9 the squared
    // length of the direction.
    d.SetDirection(CPoint3d(1, 2, 2));
    d.SetPoint(CPoint3d(1, 0, 0));
    const CPoint3d p(5, -3, 8), f = d.Projete(p);
    EXPECT_NEAR((f - p).scalarProduct(d.GetDirection()), 0, kEps);
    EXPECT_NEAR(d.Distance(p), (f - p).dist3d(), kEps);

    CEllipse e(10, 20, 5, 0, 0, 0, 10, 4);
    CPoint3d proche;
    EXPECT_NEAR(e.Distance(CPoint3d(10 + 10 * std::cos(1), 20 + 4 * std::sin(1), 5), &proche), 0, kEps);
    // At the centre no direction singles out a nearest point: the result is -1 and proche is
    // filled with _RVIDE, so a caller must test the sign first.
    EXPECT_EQ(e.Distance(CPoint3d(10, 20, 9), &proche), -1);
    EXPECT_EQ(proche.x, _RVIDE);

    CSphere s(CPoint3d(1, 1, 1), 2);
    const CPoint3d ps = s.PointLePlusProche(CPoint3d(1, 1, 7));
    EXPECT_NEAR(ps.z, 3, kEps);
    CCircle c(0, 0, 0, 0, 0, 1, 5);
    const CPoint3d pc = c.PointLePlusProche(CPoint3d(0, 10, 3));
    EXPECT_NEAR(pc.y, 5, kEps);
    EXPECT_NEAR(pc.z, 3, kEps);  // moved parallel to the plane
    EXPECT_EQ(c.PointLePlusProche(CPoint3d(0, 0, 4)).z, 4);  // on the axis: left as it is
}

TEST(ObjetGeom, TextsAndReports)
{
    // Set before the reports are made, so that the texts below don't hang on an earlier value; the
    // global keeps this value after the test.
    g_VAdudParams.m_NbDecDist = 4;
    CCircle c(100, 200, 10, 0, 0, 1, 5);
    c.m_Emq[0] = 0.001;
    c.m_Emq[1] = 0.0025;
    EXPECT_EQ(c.GetStrEmq(), "0.00100000000000;0.00250000000000;");
    EXPECT_EQ(c.GetStrParam().substr(0, 36), "100.000000000000000000000000000000;2");
    EXPECT_EQ(c.GetRapport(),
              "\r\n   Coordonnées du centre : (100.00000, 200.00000, 10.00000)   Rayon : 5.0000000000"
              "\r\n   Vecteur normal : (0.00000, 0.00000, 1.00000)   emq/Plan : 0.0010   emq/Cylindre : 0.0025");
    c.m_Type = 3;
    c.m_Emq[2] = 0.003;
    EXPECT_EQ(c.GetStrEmq(), "0.00100000000000;0.00250000000000;0.00300000000000;");
    EXPECT_NE(c.GetRapport().find("   emq/Cylindre : 0.0030"), std::string::npos);

    CHelmert h;
    EXPECT_FALSE(h.EstNul());  // scale 1 counts as a result
    h.m_Param[11] = M_PI / 200;  // one grad counter-clockwise prints as -1 gon
    h.m_Param[13] = 1.5;
    h.m_Emq[0] = 0.002;
    // The angles are printed with their sign reversed, so those that are 0 come out as -0.00000;
    // pi / 200 radians is 1 gon.
    EXPECT_EQ(h.GetRapport(),
              "\r\n   Omega = -0.00000gon, Phi = -0.00000gon, Kappa = -1.00000gon, Echelle = 1.00000"
              "\r\n   TX = 1.50000m, TY = 0.00000m, TZ = 0.00000m, Emq = 0.0020m (0.0000m, 0.0000m, 0.0000m)");
    EXPECT_EQ(h.GetStrEmq(), "0.00200000000000;0.00000000000000;0.00000000000000;0.00000000000000;");

    CSphere s(CPoint3d(1, 2, 3), 4);
    EXPECT_EQ(s.GetRapport(), "\r\n   Coordonnées du centre : (1.00000, 2.00000, 3.00000)   Rayon : "
                              "4.00000\r\n   emq/Sphère : 0.0000");
    CEllipse e(1, 2, 3, 0.1, 0.2, 0.3, 10, 4);
    // Unlike Helmert's, these angles are printed as stored, without a change of unit or sign.
    EXPECT_EQ(e.GetRapport(),
              "\r\n   Coordonnées du centre : (1.00000, 2.00000, 3.00000)   Grand axe : 10.00000, "
              "Petit axe : 4.00000\r\n   angles de rotation : (0.10000, 0.20000, 0.30000)   emq/Plan : "
              "0.0000   emq/Ellipse : 0.0000");
    CDroite d;
    d.SetDirection(CPoint3d(0, 0, 1));
    EXPECT_EQ(d.GetRapport(), "\r\n   Vecteur directeur : (0.00000, 0.00000, 1.00000)\r\n   Point "
                              "appartenant à la droite : (0.00000, 0.00000, 0.00000)");

    // No result: every unknown 0; a NaN counts as a value.
    CSphere vide(CPoint3d(), 0);
    EXPECT_TRUE(vide.EstNul());
    EXPECT_EQ(vide.GetRapport(), " (Le calcul a échoué)");
    vide.m_Param[16] = NAN;
    EXPECT_FALSE(vide.EstNul());
    // Never a NaN in a text.
    CPlane nan(NAN, 0, 1, 0);
    nan.m_Emq[0] = INFINITY;
    EXPECT_EQ(nan.GetRapport().find("nan"), std::string::npos);
    EXPECT_EQ(nan.GetStrEmq().find("inf"), std::string::npos);
    EXPECT_EQ(nan.GetStrParam().find("nan"), std::string::npos);
}

TEST(ObjetGeom, NamesAndColumnLayouts)
{
    // 0 and 8 lie outside the kinds 1 to 7 and give an empty name, not a null pointer.
    const char* kNoms[] = {"", "Plan", "Cercle", "Cylindre", "Sphère", "Ellipse", "Helmert", "Droite", ""};
    for (int t = 0; t <= 8; ++t) EXPECT_STREQ(NomType(t), kNoms[t]) << t;
    CPlane p;
    EXPECT_EQ(ColonnesType(p), "OK:40!No:0060!_X:0120!_Y:0120!_Z:0120!Poid:0040!G-EP:0130!");
    CHelmert h;
    EXPECT_EQ(ColonnesType(h).substr(ColonnesType(h).size() - 10), "!G-EZ:0075");
    h.m_Dimension = 2;
    EXPECT_EQ(ColonnesType(h), "OK:40!No:0060!_X:0120!_Y:0120!mX:0065!mY:0065!G-HX:0120!G-HY:0120!"
                               "G-EH:0125!G-EX:0075!G-EY:0075");
    // The layout is chosen by m_Type, so even a CPlane gets the unknown text once its kind is 0.
    p.m_Type = 0;
    EXPECT_EQ(ColonnesType(p), "???");
}

TEST(ObjetGeom, NormalEquationsAccumulate)
{
    Matrice N, b;
    N.SetNul(2, 2);
    b.SetNul(2, 0);
    const double a[2] = {1, 2};
    // With weight 2, coefficients (1, 2) and value 3, N gets 2 * a * a^T, for instance 2 * 1 * 2 =
    // 4 off the diagonal, and b gets 2 * 3 * a = (6, 12).
    AjouteEquation(N, b, 2, 3, a, 2);
    EXPECT_EQ(N[0][0], 2);
    EXPECT_EQ(N[0][1], 4);
    EXPECT_EQ(N[1][0], 4);
    EXPECT_EQ(N[1][1], 8);
    EXPECT_EQ(b[0][0], 6);
    EXPECT_EQ(b[1][0], 12);
}

}  // namespace
