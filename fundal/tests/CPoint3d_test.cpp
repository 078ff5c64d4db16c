#include "fundal/geometry/CPoint3d.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fundal/geometry/CPoint3dArray.h"
#include "fundal/geometry/CPoint3dVariant.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Constantes, ValeursEtSignes)
{
    EXPECT_DOUBLE_EQ(_RVIDE, -2.356194490192345);
    EXPECT_FLOAT_EQ(_FVIDE, static_cast<float>(-kPi / 4) * 3.0f);
    EXPECT_EQ(_ecpt, 0.0001);
    const struct { double v, attendu; } kCas[] = {
        {_25rd, kPi / 8}, {_50rd, kPi / 4}, {_100rd, kPi / 2}, {_200rd, kPi},
        {_300rd, 3 * kPi / 2}, {_400rd, 2 * kPi}, {_500rd, 5 * kPi / 2},
        {__200rd, -kPi}, {__400rd, -2 * kPi}, {__500rd, -5 * kPi / 2},
        {radian_en_degre, 180 / kPi}, {degre_en_radian, kPi / 180},
        // Grads count clockwise: both factor pairs are negative.
        {radian_en_grade, -200 / kPi}, {grade_en_radian, -kPi / 200},
        {degre_en_grade, -10.0 / 9}, {grade_en_degre, -0.9},
    };
    for (const auto& c : kCas) EXPECT_DOUBLE_EQ(c.v, c.attendu) << c.attendu;
}

TEST(Angles, Ramenes)
{
    EXPECT_DOUBLE_EQ(gissuiv(0.1, 2 * kPi), 0.1 + 2 * kPi);
    EXPECT_DOUBLE_EQ(gissuiv(0.1, -2 * kPi), 0.1 - 2 * kPi);
    EXPECT_DOUBLE_EQ(gissuiv(3, 0), 3);
    EXPECT_DOUBLE_EQ(GisEcartRD(3 * kPi / 2), -kPi / 2);
    EXPECT_DOUBLE_EQ(GisEcartRD(-kPi), -kPi);
    EXPECT_DOUBLE_EQ(GisEcartRD(1), 1);
    EXPECT_DOUBLE_EQ(intervalle_400(-1), 399);
    EXPECT_DOUBLE_EQ(intervalle_400(801), 1);
    EXPECT_DOUBLE_EQ(intervalle_2pi(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(intervalle_2pi(2 * kPi), 0);
    // Far and non-finite angles end (a fault of the plain loop: it never did).
    const double loin = intervalle_2pi(1e17);
    EXPECT_TRUE(loin >= 0 && loin < 2 * kPi);
    EXPECT_TRUE(std::isnan(intervalle_2pi(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(intervalle_400(std::nan(""))));
}

TEST(CPoint3d, GisementsEtDistances)
{
    const struct { CPoint3d a, b; double gis, d2, d3; } kCas[] = {
        {{1, 1, 0}, {1, 1, 0}, 0, 0, 0},                 // equal points
        {{0, 0, 0}, {0, -2, 0}, 3 * kPi / 2, 2, 2},      // straight below
        {{0, 0, 0}, {3, 4, 10}, std::atan2(4, 3), 5, 5}, // height 0 = no height
        {{0, 0, 1}, {3, 4, 13}, std::atan2(4, 3), 5, 13},
        {{0, 0, 0}, {-1, 0, 0}, kPi, 1, 1},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.b.x << ' ' << c.b.y << ' ' << c.b.z);
        double d = -1;
        EXPECT_NEAR(c.a.gisTo(c.b, &d), c.gis, 1e-15);
        EXPECT_DOUBLE_EQ(d, c.d2);
        EXPECT_DOUBLE_EQ(c.a.dist2dTo(c.b), c.d2);
        EXPECT_DOUBLE_EQ(c.a.dist3dTo(c.b), c.d3);
    }
    // Overflow-safe plan distance.
    EXPECT_DOUBLE_EQ(CPoint3d(0, 0, 0).dist2dTo(CPoint3d(3e200, 4e200, 0)), 5e200);
    // Arc length: bulge 1 on a chord of 2 is a half circle of radius 1.
    EXPECT_DOUBLE_EQ(CPoint3d(0, 0, 0).dist2dTo(CPoint3d(2, 0, 0), 1.0), kPi);
    const double b = 1;
    EXPECT_DOUBLE_EQ(CPoint3d(0, 0, 1).dist3dTo(CPoint3d(2, 0, 1), &b), kPi);
}

TEST(CPoint3d, PointVideNeMesureRien)
{
    CPoint3d vide;
    vide.setVide();
    EXPECT_EQ(vide.x, _RVIDE);
    EXPECT_EQ(vide.z, _RVIDE);
    EXPECT_EQ(vide.dist2dTo(CPoint3d(10, 20, 0)), 0);
    EXPECT_EQ(CPoint3d(10, 20, 0).dist2dTo(vide), 0);
}

TEST(CPoint3d, MilieuPolaireNormeProduits)
{
    EXPECT_EQ(CPoint3d(0, 0, 0).milieu(CPoint3d(2, 0, 0), 1), CPoint3d(1, -1, 0));
    EXPECT_EQ(CPoint3d(0, 0, 2).milieu(CPoint3d(2, 2, 4)), CPoint3d(1, 1, 3));
    EXPECT_EQ(CPoint3d(0, 0, 2).milieu(CPoint3d(2, 2, 0)), CPoint3d(1, 1, 0));
    const CPoint3d p = CPoint3d(1, 2, 3).polar(kPi / 2, 2);
    EXPECT_NEAR(p.x, 1, 1e-15);
    EXPECT_DOUBLE_EQ(p.y, 4);
    EXPECT_EQ(p.z, 3);
    CPoint3d court(1e-7, 0, 0);
    EXPECT_EQ(court.normalize(), CPoint3d(1e-7, 0, 0));
    EXPECT_EQ(CPoint3d(0, 3, 4).normalize(), CPoint3d(0, 0.6, 0.8));
    EXPECT_EQ(CPoint3d(1, 0, 0).crossProduct(CPoint3d(0, 1, 0)), CPoint3d(0, 0, 1));
    EXPECT_EQ(CPoint3d(1, 2, 3).scalarProduct(CPoint3d(4, 5, 6)), 32);
    EXPECT_EQ(CPoint3d(3, 0, 0).baryCentre(CPoint3d(0, 3, 0), CPoint3d(0, 0, 3)),
              CPoint3d(1, 1, 1));
    CPoint3d q(1, 2, 3);
    q[2] = 7;
    EXPECT_EQ(q[2], 7);
    EXPECT_TRUE(q.isEq2d(CPoint3d(1, 2, 0)));
    EXPECT_FALSE(q.isEq3d(CPoint3d(1, 2, 0)));
    EXPECT_EQ(CPoint3d().setPTR(1LL << 40, -3, 0), CPoint3d(1099511627776.0, -3, 0));
}

TEST(CPoint3d, Surfaces)
{
    const CPoint3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_DOUBLE_EQ(Superficie(a, b, c, 0), -0.5);  // counter-clockwise
    EXPECT_DOUBLE_EQ(Superficie(a, c, b, 0), 0.5);
    EXPECT_NEAR(Superficie(a, b, c, 1), 0.5, 1e-15);
    // A 3D right triangle with legs 3 and 4 (heights set).
    EXPECT_NEAR(CPoint3d(0, 0, 1).surf3dTo(CPoint3d(3, 0, 1), CPoint3d(0, 0, 5)), 6, 1e-12);
    // A flat triangle is 0, not NaN (rounding made Heron's product negative).
    EXPECT_EQ(CPoint3d(0, 0, 0).surf3dTo(CPoint3d(0.1, 0, 0), CPoint3d(0.3, 0, 0)), 0);
}

TEST(CPoint3d, NormaleDePlan)
{
    const double o[3] = {1, 1, 1}, p1[3] = {3, 1, 1}, p2[3] = {1, 4, 1};
    double nx, ny, nz;
    EXPECT_DOUBLE_EQ(produit_vectoriel_double(o, p1, p2, &nx, &ny, &nz, 0), -6);
    EXPECT_EQ(nz, 6);
    EXPECT_DOUBLE_EQ(produit_vectoriel_double(o, p1, p2, &nx, &ny, &nz, 2), 6);
    EXPECT_EQ(nz, 1);
    EXPECT_DOUBLE_EQ(produit_vectoriel_double(o, p1, p2, &nx, &ny, &nz, 1), -1);
    EXPECT_EQ(produit_vectoriel_double(nullptr, p1, p2, &nx, &ny, &nz, 1), 0);
    // A zero normal is not guarded: NaN, no crash.
    produit_vectoriel_double(o, o, o, &nx, &ny, &nz, 1);
    EXPECT_TRUE(std::isnan(nx));
}

TEST(CPoint3dArray, Croissance)
{
    const struct { int capacite, longueur, attendue; } kCas[] = {
        {8, 9, 16}, {100, 101, 125}, {0, 1, 8}, {8, 30, 30}, {16, 16, 16},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.capacite);
        CPoint3dArray t(c.capacite);
        t.setLogicalLength(c.longueur);
        EXPECT_EQ(t.physicalLength(), c.attendue);
        EXPECT_EQ(t.length(), c.longueur);
        if (c.longueur > c.capacite) {
            EXPECT_EQ(t.last(), CPoint3d());  // new points are zero
        }
    }
    CPoint3dArray t;
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.asArrayPtr(), nullptr);
    t.removeLast();
    EXPECT_EQ(t.length(), 0);
    t.setLogicalLength(-3);
    EXPECT_EQ(t.length(), 0);
    t.setPhysicalLength(5);
    t.setLogicalLength(5);
    t.setPhysicalLength(2);
    EXPECT_EQ(t.length(), 2);
    t.setPhysicalLength(0);
    EXPECT_EQ(t.physicalLength(), 0);
    EXPECT_EQ(t.length(), 0);
}

TEST(CPoint3dArray, AjoutsRetraitsRecherches)
{
    CPoint3dArray t(0, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.append(CPoint3d(i, 0, i)), i);
    t.append(t[0]);  // a point of the array itself, while the block moves
    EXPECT_EQ(t.last(), CPoint3d(0, 0, 0));
    t.insertAt(0, CPoint3d(9, 9, 9)).insertAt(7, CPoint3d(8, 8, 8)).insertAt(99, CPoint3d());
    ASSERT_EQ(t.length(), 8);
    EXPECT_EQ(t[0], CPoint3d(9, 9, 9));
    EXPECT_EQ(t[7], CPoint3d(8, 8, 8));
    t.removeAt(0).removeFirst().removeLast().removeAt(-1).removeAt(40);
    ASSERT_EQ(t.length(), 5);
    EXPECT_EQ(t[0], CPoint3d(1, 0, 1));
    EXPECT_EQ(t.findFrom(CPoint3d(3, 0, 3)), 2);
    EXPECT_EQ(t.findFrom(CPoint3d(3, 0, 3), 3), -1);
    EXPECT_EQ(t.findFrom(CPoint3d(3, 0, 5)), -1);
    EXPECT_EQ(t.findFrom(CPoint3d(3, 0, 5), CPoint3dArray::kSansZ), 2);
    EXPECT_EQ(t.findFrom(CPoint3d(7, 0, 3), CPoint3dArray::kSansX | 1), 2);
    EXPECT_EQ(t.findFrom(CPoint3d(0, 0, 0), 1000), -1);
    EXPECT_TRUE(t.contains(CPoint3d(4, 0, 4)));
    EXPECT_TRUE(t.remove(CPoint3d(4, 0, 4)));
    EXPECT_FALSE(t.remove(CPoint3d(4, 0, 4)));
    t.append(t);
    ASSERT_EQ(t.length(), 8);
    EXPECT_EQ(t[4], t[0]);
    const CPoint3dArray copie(t);
    EXPECT_EQ(copie.length(), 8);
    EXPECT_EQ(copie.physicalLength(), t.physicalLength());
    EXPECT_EQ(copie[7], t[7]);
    t.removeAll();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_GT(t.physicalLength(), 0);
}

// The variant carries its point in place; a copy or an assignment owns an
// array of its own, so both can be changed and freed (ASan checks the frees).
TEST(CPoint3dVariant, CopiesOwnTheirArray)
{
    CPoint3dVariant a;
    EXPECT_EQ(a.vt(), 8197);
    ASSERT_EQ(a.array()->bounds().size(), 1u);
    EXPECT_EQ(a.array()->bounds()[0].count, 3u);
    EXPECT_EQ(a.array()->bounds()[0].lower, 0);
    a.asCPoint3d() = CPoint3d(1, 2, 3);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(static_cast<double*>(a)[2], 3);
    {
        CPoint3dVariant b;
        b = a;
        CPoint3dVariant c(a);
        EXPECT_NE(static_cast<double*>(b), static_cast<double*>(a));
        EXPECT_NE(static_cast<double*>(c), static_cast<double*>(a));
        b[0] = 10;
        c[0] = 20;
        b = b;
        EXPECT_EQ(b.asCPoint3d(), CPoint3d(10, 2, 3));
    }
    EXPECT_EQ(a.asCPoint3d(), CPoint3d(1, 2, 3));
    com::Variant v;
    EXPECT_EQ(a.array()->get(0, v), com::S_OK);
    EXPECT_EQ(v.real(), 1);
}

}  // namespace
