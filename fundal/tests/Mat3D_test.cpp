/*
 * Checks Mat3D, Mat2D and the angle conventions against Eigen, against rows of arcs.txt and
 * against values worked out by hand. The helpers rot and ax bring both sides to Eigen matrices,
 * and ecart reduces a comparison to the largest absolute difference between coefficients. The
 * random tests use fixed seeds, so a failure can be run again with the same numbers. Round trips
 * through angles are judged by rebuilding the matrix, because different triples of angles can
 * describe one rotation.
 */
#include "fundal/geometry/Mat3D.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"

#include "fundal/geometry/Mat2D.h"
#include "fundal/numerics/Matrice.h"
#include "testdata.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the 3 × 3 part alone; m_Tr is left out, so tests that care about the translation compare
// it separately.
Eigen::Matrix3d rot(const Mat3D& m)
{
    Eigen::Matrix3d e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(i, j) = m.m_Rot[i][j];
    return e;
}

// The angle is in radians, counterclockwise when positive; axe is 0 for x, 1 for y, and any other
// value gives z.
Eigen::Matrix3d ax(double a, int axe)
{
    return Eigen::AngleAxisd(a, axe == 0 ? Eigen::Vector3d::UnitX()
                                : axe == 1 ? Eigen::Vector3d::UnitY()
                                           : Eigen::Vector3d::UnitZ())
        .toRotationMatrix();
}

double ecart(const Mat3D& m, const Eigen::Matrix3d& e) { return (rot(m) - e).cwiseAbs().maxCoeff(); }

TEST(Mat3D, IdentiteNulleInverse)
{
    Mat3D m;
    m.SetIDN();
    CPoint3d p(1.5, -2, 3);
    m.ApplyToPt(p);
    EXPECT_EQ(p, CPoint3d(1.5, -2, 3));
    m.SetNul();
    m.ApplyToPt(p);
    EXPECT_EQ(p, CPoint3d());
    EXPECT_EQ(m.Determinant(), 0);

    Mat3D d;
    d.SetIDN();
    d *= 2;
    d.m_Tr[0] = 1;
    d.m_Tr[1] = 2;
    d.m_Tr[2] = 3;
    EXPECT_EQ(d.Determinant(), 8);
    // Inverse works in place and returns 0 on success. For x' = 2x + t the inverse is x = 0.5x' -
    // 0.5t, so the third translation becomes -0.5 × 3 = -1.5.
    EXPECT_EQ(d.Inverse(), 0);
    EXPECT_EQ(d.m_Rot[1][1], 0.5);
    EXPECT_EQ(d.m_Tr[2], -1.5);
    // m_PivotMini is shared by the whole class and describes the latest inversion, so it has to be
    // read before another matrix is inverted.
    EXPECT_EQ(Mat3D::m_PivotMini, 2);

    Mat3D s;
    s.SetIDN();
    s.m_Rot[1][1] = 0;
    s.m_Tr[0] = 4;
    const Mat3D avant = s;
    // A singular matrix gives a non-zero code and stays as it was, translation included, as the
    // byte comparison shows.
    EXPECT_EQ(s.Inverse(), 3);
    EXPECT_EQ(Mat3D::m_PivotMini, 0);
    EXPECT_EQ(std::memcmp(&s, &avant, sizeof s), 0);

    Mat2D plan;
    plan.SetIDN();
    plan.m_Rot[0][0] = 4;
    plan.m_Tr[0] = 8;
    EXPECT_EQ(plan.Inverse(), 0);
    EXPECT_EQ(plan.m_Rot[0][0], 0.25);
    EXPECT_EQ(plan.m_Tr[0], -2);
    plan.SetNul();
    EXPECT_EQ(plan.Inverse(), 3);
}

TEST(Mat3D, CompositionEtInverseContreEigen)
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int k = 0; k < 20; ++k) {
        // The scale runs through 1, 2 and 3, so a.Inverse() also meets matrices for which a
        // transpose would not do.
        Mat3D a = Mat3D::MOmegaPhiKappa(u(gen), u(gen), u(gen)) * (1 + k % 3),
              b = Mat3D::MOriAvRCam(u(gen), u(gen), u(gen));
        for (int i = 0; i < 3; ++i) {
            a.m_Tr[i] = u(gen);
            b.m_Tr[i] = u(gen);
        }
        const CPoint3d p(u(gen), u(gen), u(gen));
        CPoint3d ab, bp;
        (a * b).ApplyToPt(ab, &p);
        // The product must act like its right factor first and its left factor second,
        // translations included.
        b.ApplyToPt(bp, &p);
        a.ApplyToPt(bp);
        EXPECT_NEAR((ab - bp).dist3d(), 0, 1e-12);

        Eigen::Affine3d ea;
        ea.linear() = rot(a);
        ea.translation() << a.m_Tr[0], a.m_Tr[1], a.m_Tr[2];
        // The reference is taken before a.Inverse() overwrites a. Affine mode makes Eigen invert
        // the linear part in full; Isometry would merely transpose it, which is wrong for a scaled
        // matrix.
        const Eigen::Affine3d ref = ea.inverse(Eigen::Affine);
        ASSERT_EQ(a.Inverse(), 0);
        EXPECT_LT(ecart(a, ref.linear()), 1e-12);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.m_Tr[i], ref.translation()(i), 1e-12);
    }
    // ApplyToPtInv undoes a pure rotation, not a scaled one.
    Mat3D r = Mat3D::MOmegaPhiKappa(0.3, 0.2, 0.1);
    r.m_Tr[0] = 5;
    const CPoint3d p(1, 2, 3);
    CPoint3d q;
    r.ApplyToPt(q, &p);
    r.ApplyToPtInv(q);
    EXPECT_NEAR((q - p).dist3d(), 0, 1e-14);
    // The transpose of a rotation R is its inverse, but the transpose of 2R times 2R is 4 times
    // the identity. A scaled matrix therefore needs Inverse.
    Mat3D r2 = r * 2.0;
    r2.ApplyToPt(q, &p);
    r2.ApplyToPtInv(q);
    EXPECT_GT((q - p).dist3d(), 0.1);
    EXPECT_EQ(r.InvBySwap(), 0);
    const Eigen::Matrix3d ref = ax(0.3, 0) * ax(0.2, 1) * ax(0.1, 2);
    EXPECT_LT(ecart(r, ref.transpose()), 1e-15);
}

TEST(Mat3D, RepereDepuisUneNormaleCommeOcs)
{
    int lignes = 0;
    for (const auto& l : tavik::test::lireDonnees("arcs.txt")) {
        if (l.tag != "OCS") continue;
        ++lignes;
        const auto& v = l.v;
        SCOPED_TRACE(testing::Message() << v[0] << ' ' << v[1] << ' ' << v[2]);
        Mat3D m;
        m.SetFromNormVector(v.data());
        // A row holds the normal in v[0] to v[2], then the expected matrix row by row:
        // m_Rot[1][2], for instance, is compared with v[3 + 3 + 2] = v[8].
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m_Rot[i][j], v[3 + 3 * i + j], 1e-15);
        EXPECT_EQ(m.m_Tr[0], 0);
    }
    // Guards against a pass in which no OCS row was read and nothing was compared.
    EXPECT_GT(lignes, 10);
    const double zero[3] = {0, 0, 0}, bas[3] = {0, 0, -1};
    Mat3D m;
    m.SetFromNormVector(zero);
    EXPECT_EQ(ecart(m, Eigen::Matrix3d::Identity()), 0);  // exactly the world
    m.SetFromNormVector(bas);
    Eigen::Matrix3d attendu;
    // With N straight down, the x axis is Y × N = (-1, 0, 0) and the y axis is N × x = (0, 1, 0).
    // They form the columns, with N as the third.
    attendu << -1, 0, 0, 0, 1, 0, 0, 0, -1;
    EXPECT_EQ(ecart(m, attendu), 0);
    // A normal with a NaN is treated like the zero vector. The matrix still holds the downward
    // frame here, so the identity really has to be written.
    const double nan[3] = {std::nan(""), 0, 1};
    m.SetFromNormVector(nan);
    EXPECT_EQ(ecart(m, Eigen::Matrix3d::Identity()), 0);
}

TEST(Mat3D, RepereDeDeuxDirectionsEtSystemes)
{
    const double vx[3] = {2, 0, 0}, vy[3] = {1, 3, 0}, parallele[3] = {4, 0, 0};
    Mat3D m;
    m.SetIDN();
    m.m_Tr[1] = 7;
    // vy need not be perpendicular to vx: its part along vx, (1, 0, 0), is dropped and the rest,
    // (0, 3, 0), is brought to unit length. The translation is not touched.
    EXPECT_TRUE(m.SetFromVxVy(vx, vy));
    EXPECT_EQ(ecart(m, Eigen::Matrix3d::Identity()), 0);
    EXPECT_EQ(m.m_Tr[1], 7);
    // The odd value marks the matrix, so a refused call that had reset the rotation before
    // returning false would be caught by the byte comparison.
    m.m_Rot[0][1] = 9;
    const Mat3D avant = m;
    EXPECT_FALSE(m.SetFromVxVy(vx, parallele));
    EXPECT_FALSE(m.SetFromVxVy(nullptr, vy));
    EXPECT_EQ(std::memcmp(&m, &avant, sizeof m), 0);

    const double O[3] = {10, 20, 30}, X[3] = {0, 1, 0}, Y[3] = {-1, 0, 0}, Z[3] = {0, 0, 1};
    m.setCoordSystem(O, X, Y, Z);
    double o[3], x[3], y[3], z[3];
    m.getCoordSystem(o, x, y, z);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o[i], O[i]);
        EXPECT_EQ(x[i], X[i]);
        EXPECT_EQ(y[i], Y[i]);
        EXPECT_EQ(z[i], Z[i]);
    }
    CPoint3d p(1, 0, 0);
    m.ApplyToPt(p);
    // The axes are stored as columns, so (1, 0, 0) goes to O + X = (10, 20, 30) + (0, 1, 0).
    EXPECT_EQ(p, CPoint3d(10, 21, 30));

    Matrice dense;
    EXPECT_TRUE(dense.SetFromVxVy(vx, vy));
    EXPECT_EQ(dense.m_nLignes, 3u);
    EXPECT_EQ(dense[1][1], 1);
}

TEST(Mat2D, HelmertDeDeuxPoints)
{
    const double p1[2] = {0, 0}, p2[2] = {1, 0}, n1[2] = {10, 10}, n2[2] = {10, 12};
    Mat2D h;
    // The vector from p1 to p2, (1, 0), must become n2 - n1 = (0, 2): a quarter turn with scale 2.
    // As p1 is the origin, the translation is n1 itself.
    ASSERT_TRUE(h.SetFromPt1Pt2PtN1ptN2(p1, p2, n1, n2));
    EXPECT_EQ(h.m_Rot[0][0], 0);
    EXPECT_EQ(h.m_Rot[0][1], -2);
    EXPECT_EQ(h.m_Rot[1][0], 2);
    EXPECT_EQ(h.m_Rot[1][1], 0);
    EXPECT_EQ(h.m_Tr[0], 10);
    EXPECT_EQ(h.m_Tr[1], 10);
    double q[2];
    // Unlike its Mat3D namesake, this one undoes the scale as well: n2 comes back to (1, 0)
    // although the matrix doubles lengths.
    h.ApplyToPtInv(q, n2);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 0);
    // Random pairs: both points land where they should (against Eigen's
    // similarity from the same pairs).
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int k = 0; k < 10; ++k) {
        const double a[2] = {u(gen), u(gen)}, b[2] = {u(gen), u(gen)};
        const double c[2] = {u(gen), u(gen)}, d[2] = {u(gen), u(gen)};
        ASSERT_TRUE(h.SetFromPt1Pt2PtN1ptN2(a, b, c, d));
        double r[2];
        h.ApplyToPt(r, a);
        EXPECT_NEAR(r[0], c[0], 1e-9);
        EXPECT_NEAR(r[1], c[1], 1e-9);
        h.ApplyToPt(r, b);
        EXPECT_NEAR(r[0], d[0], 1e-9);
        EXPECT_NEAR(r[1], d[1], 1e-9);
        const Eigen::Vector2d da(b[0] - a[0], b[1] - a[1]), dc(d[0] - c[0], d[1] - c[1]);
        const double echelle = dc.norm() / da.norm();
        // The difference may fall outside ±π; that does no harm, since only its sine and cosine
        // are used.
        const double angle = std::atan2(dc.y(), dc.x()) - std::atan2(da.y(), da.x());
        const Eigen::Matrix2d ref = echelle * Eigen::Rotation2Dd(angle).toRotationMatrix();
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_NEAR(h.m_Rot[i][j], ref(i, j), 1e-12);
    }
    // Two equal source points fix neither direction nor scale, so the call is refused, as it is
    // for a null pointer.
    EXPECT_FALSE(h.SetFromPt1Pt2PtN1ptN2(p1, p1, n1, n2));
    EXPECT_FALSE(h.SetFromPt1Pt2PtN1ptN2(p1, nullptr, n1, n2));
    const Mat2D k = Mat2D::MKappa(kPi / 2);
    double e[2] = {1, 0};
    k.ApplyToPt(e);
    // The cosine of the rounded kPi / 2 is about 6e-17 and not 0, hence a tolerance on x while y
    // is exactly 1.
    EXPECT_NEAR(e[0], 0, 1e-16);
    EXPECT_EQ(e[1], 1);
}

TEST(Rotations, ConstructeursContreEigen)
{
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> u(-4, 4);
    for (int k = 0; k < 50; ++k) {
        const double a = u(gen), b = u(gen), c = u(gen);
        // The factors stand in the order of the name, so a point is turned by kappa about z first,
        // then by phi about y, then by omega about x.
        EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(a, b, c), ax(a, 0) * ax(b, 1) * ax(c, 2)), 1e-15);
        // F reverses y and z. It is a half turn about x with determinant +1, so the product
        // remains a proper rotation.
        const Eigen::Matrix3d F = Eigen::Vector3d(1, -1, -1).asDiagonal();
        EXPECT_LT(ecart(Mat3D::MOriAvRCam(a, b, c), F * ax(-a, 2) * ax(b, 0) * ax(c, 2)), 1e-15);
        // Units: 'G' counts clockwise, 'D' degrees.
        EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(a * -200 / kPi, b * -200 / kPi, c * -200 / kPi, 'G'),
                        ax(a, 0) * ax(b, 1) * ax(c, 2)), 1e-14);
        EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(a * 180 / kPi, b * 180 / kPi, c * 180 / kPi, 'D'),
                        ax(a, 0) * ax(b, 1) * ax(c, 2)), 1e-14);
    }
    // A turn of +100 'G' about x takes y to -z. The same amount in 'D', +90, turns the other way,
    // hence the transpose below.
    Eigen::Matrix3d g100;
    g100 << 1, 0, 0, 0, 0, 1, 0, -1, 0;
    EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(100, 0, 0, 'G'), g100), 1e-15);
    EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(90, 0, 0, 'D'), g100.transpose()), 1e-15);
    EXPECT_EQ(ecart(Mat3D::MOmegaPhiKappa(0, 0, 0, 0), Eigen::Matrix3d::Identity()), 0);
    CPoint3d x(1, 0, 0);
    Mat3D::MKappa(kPi / 2).ApplyToPt(x);
    EXPECT_NEAR(x.x, 0, 1e-16);
    EXPECT_EQ(x.y, 1);
    Matrice m = Matrice::MPhi(0.4);
    EXPECT_EQ(m.m_nLignes, 3u);
    // The positive sine in the first row fixes the direction of a positive phi: it turns z towards
    // x.
    EXPECT_EQ(m[0][2], std::sin(0.4));
}

// Every convention taken to angles and back gives the same rotation. Near
// the singular angles the arcsines lose digits: 1e-9 on a unit rotation is
// 1 micrometre at 1 km.
constexpr double kAllerRetour = 1e-9;

TEST(Rotations, AllerRetourDeChaqueConvention)
{
    std::mt19937 gen(12);
    // The range goes past ±π/2 for the middle angle too, so the angles found often differ from a,
    // b, c although the rotation is the same.
    std::uniform_real_distribution<double> u(-3.1, 3.1);
    for (int k = 0; k < 200; ++k) {
        const double a = u(gen), b = u(gen), c = u(gen);
        SCOPED_TRACE(testing::Message() << a << ' ' << b << ' ' << c);
        double x, y, z;
        Mat3D m = Mat3D::MOmegaPhiKappa(a, b, c);
        // The return value tells how badly the angles found reproduce the matrix; it must be close
        // to zero for a true rotation.
        EXPECT_LT(m.GetOmegaPhiKappa(x, y, z), kAllerRetour);
        // The comparison uses a freshly built matrix and not m, because the extraction may rescale
        // m in place.
        EXPECT_LT(ecart(Mat3D::MOmegaPhiKappa(x, y, z), rot(Mat3D::MOmegaPhiKappa(a, b, c))), kAllerRetour);
        EXPECT_TRUE(y >= -kPi / 2 && y <= kPi / 2 && z >= 0 && z < 2 * kPi);

        m = Mat3D::MOriAvRCam(a, b, c);
        EXPECT_LT(m.GetOriAvRCam(x, y, z), kAllerRetour);
        EXPECT_LT(ecart(Mat3D::MOriAvRCam(x, y, z), rot(Mat3D::MOriAvRCam(a, b, c))), kAllerRetour);

        const Eigen::Matrix3d pok = ax(a, 1) * ax(b, 0) * ax(c, 2);
        m = Mat3D::MPhi(a) * Mat3D::MOmega(b) * Mat3D::MKappa(c);
        // The results come in the order of the name: x is the turn about axis 1, y about axis 0
        // and z about axis 2.
        EXPECT_LT(m.GetPhiOmegaKappa(x, y, z), kAllerRetour);
        EXPECT_LT((ax(x, 1) * ax(y, 0) * ax(z, 2) - pok).cwiseAbs().maxCoeff(), kAllerRetour);

        const Eigen::Matrix3d kpo = ax(a, 2) * ax(b, 1) * ax(c, 0);
        m = Mat3D::MKappa(a) * Mat3D::MPhi(b) * Mat3D::MOmega(c);
        EXPECT_LT(m.GetKappaPhiOmega(x, y, z), kAllerRetour);
        EXPECT_LT((ax(x, 2) * ax(y, 1) * ax(z, 0) - kpo).cwiseAbs().maxCoeff(), kAllerRetour);

        // Units on the way back.
        m = Mat3D::MOmegaPhiKappa(a, b, c);
        double xg, yg, zg;
        m.GetOmegaPhiKappa(x, y, z);
        m.GetOmegaPhiKappa(xg, yg, zg, 'G');
        EXPECT_NEAR(xg, x * -200 / kPi, 1e-10);
        EXPECT_NEAR(zg, z * -200 / kPi, 1e-10);
    }
}

TEST(Rotations, CasDeLaDefinition)
{
    double w, p, k;
    Mat3D m = Mat3D::MOmegaPhiKappa(0.1, 0.2, 0.3);
    EXPECT_LT(m.GetOmegaPhiKappa(w, p, k), 1e-15);
    EXPECT_NEAR(w, 0.1, 1e-15);
    EXPECT_NEAR(p, 0.2, 1e-15);
    EXPECT_NEAR(k, 0.3, 1e-15);
    m = Mat3D::MOmegaPhiKappa(0.1, 0.2, -0.3);
    m.GetOmegaPhiKappa(w, p, k);
    EXPECT_NEAR(k, 2 * kPi - 0.3, 1e-14);
    m = Mat3D::MOmegaPhiKappa(10, 20, 30, 'G');
    m.GetOmegaPhiKappa(w, p, k, 'G');
    EXPECT_NEAR(w, 10, 1e-12);
    EXPECT_NEAR(p, 20, 1e-12);
    // Kappa is brought into [0, 2π) in radians before the unit is applied. As 'G' reverses the
    // sign, 30 is a negative angle, gains a full turn and comes back as 30 - 400 = -370.
    EXPECT_NEAR(k, -370, 1e-12);
    // With phi at a quarter turn, omega and kappa act about the same line and only their
    // combination is fixed. The rule is to give omega 0 and leave the rest to kappa.
    m = Mat3D::MPhi(kPi / 2);
    m.GetOmegaPhiKappa(w, p, k);
    EXPECT_EQ(p, kPi / 2);
    EXPECT_EQ(w, 0);
    EXPECT_NEAR(k, 0, 1e-15);

    double a, b, c;
    m = Mat3D::MOriAvRCam(0.5, -1, 0.25);
    m.GetOriAvRCam(a, b, c);
    EXPECT_NEAR(a, 0.5, 1e-14);
    EXPECT_NEAR(b, -1, 1e-14);
    EXPECT_NEAR(c, 0.25, 1e-14);
    // The middle angle is returned negative. (a, b, c) and (a + π, -b, c + π) are the same
    // rotation, so 1 comes back as -1 and both outer angles gain π.
    m = Mat3D::MOriAvRCam(0.5, 1, 0.25);
    m.GetOriAvRCam(a, b, c);
    EXPECT_NEAR(a, 0.5 + kPi, 1e-14);
    EXPECT_NEAR(b, -1, 1e-14);
    EXPECT_NEAR(c, 0.25 + kPi, 1e-14);
    // Without a tilt the two z turns merge and only c - a = -0.25 is fixed. The first angle takes
    // it all, 0.25, and the other two are 0.
    m = Mat3D::MOriAvRCam(0.5, 0, 0.25);
    m.GetOriAvRCam(a, b, c);
    EXPECT_NEAR(a, 0.25, 1e-14);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);

    Mat3D pasRotation;
    pasRotation.SetIDN();
    // This shear is not a rotation, so no angles can reproduce it: the gap is returned and a
    // message goes to the console.
    pasRotation.m_Rot[0][1] = 0.5;
    double ecart = 0;
    const std::string dit =
        tavik::test::consoleOutput([&] { ecart = pasRotation.GetOriAvRCam(a, b, c); });
    EXPECT_GT(ecart, 1e-6);
    EXPECT_NE(dit.find("\n**** Erreur GetOriAvRCam de "), std::string::npos) << dit;

    Mat3D double2 = Mat3D::MOmegaPhiKappa(0.1, 0.2, 0.3) * 2.0;
    // Mat3D's extraction brings the caller's matrix to unit scale and leaves it so; code that
    // still needs the scale must keep a copy.
    double2.GetOmegaPhiKappa(w, p, k);
    EXPECT_NEAR(w, 0.1, 1e-14);
    EXPECT_NEAR(rot(double2).col(0).norm(), 1, 1e-15);  // stays rescaled

    Matrice dense = Matrice::MKappa(0.7);
    EXPECT_LT(dense.GetOmegaPhiKappa(w, p, k), 1e-15);
    EXPECT_NEAR(k, 0.7, 1e-15);
    EXPECT_EQ(dense[0][0], std::cos(0.7));  // the matrix itself is unchanged

    Mat3D nan;
    nan.SetIDN();
    nan.m_Rot[1][1] = std::nan("");
    // The NaN reaches the return value, so a caller testing that the gap is below a limit sees the
    // test fail.
    EXPECT_TRUE(std::isnan(nan.GetPhiOmegaKappa(w, p, k)));
}

TEST(Mat3D, Listing)
{
    Mat3D m;
    m.SetIDN();
    m.m_Tr[2] = 1.25;
    // A listed row starts with its line break, and one more closes the list. Row i ends with
    // m_Tr[i], which puts 1.25 on row 2.
    EXPECT_EQ(tavik::test::consoleOutput([&] { m.Mprint(); }),
              "\n[NoLi]:  0 +1.000000e+00 +0.000000e+00 +0.000000e+00 Tr=       +0.0000"
              "\n[NoLi]:  1 +0.000000e+00 +1.000000e+00 +0.000000e+00 Tr=       +0.0000"
              "\n[NoLi]:  2 +0.000000e+00 +0.000000e+00 +1.000000e+00 Tr=       +1.2500\n");
}

}  // namespace
