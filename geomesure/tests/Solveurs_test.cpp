// The fits of planes, spheres, circles, cylinders, ellipses and lines on
// oblique synthetic shapes: exact data give RMS 0 and the shape; noisy data
// give the least-squares solution of the same model solved independently
// with Eigen (the plane by SVD).
#include <gtest/gtest.h>

#include <cmath>

#include "fundal/console/console.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "formes.h"

namespace {

using formes::V3;
// Exact data: the fits stop once a correction falls under 0.1 mm (0.01 mm
// for planes and circles), which leaves at most a few hundredths of it.
constexpr double kUm = 2e-5;
constexpr double kRad = 2e-6;    // exact directions (2 um over a metre)
constexpr double kBruit = 0.002;  // noise of the noisy sets, metres
constexpr double kAccord = 1e-4;  // fit against reference: a tenth of a millimetre
// The same value goes to each point table. For shapes with one residual per point it scales the
// whole sum of squares and leaves the minimum in place; for the circle it sets the balance between
// the two kinds of residual.
constexpr double kSigma = 0.005;  // the points' RMS

V3 v3(const CPoint3d& p) { return {p.x, p.y, p.z}; }

// Coordinates of the table, to check that a fit gives them back intact.
std::vector<CPoint3d> coordonnees(CLinesPoints& t)
{
    std::vector<CPoint3d> c;
    for (int i = 0; i < t.GetSize(); ++i) c.push_back(t.At(i)->m_Pt);
    return c;
}

// Runs the dedicated fit or the generic one of the kind; the fitted object
// (a copy kept in the set) or null on failure.
const CObjetGeom* ajuste(sObjetsGeom& set, int type, CLinesPoints& t, bool generique,
                         V3 axe = V3::UnitZ())
{
    // The copy is taken before the fit and compared afterwards without tolerance, so each use of
    // this helper also checks that the fit gave the coordinates back bit for bit, whether it
    // succeeded or failed.
    const std::vector<CPoint3d> avant = coordonnees(t);
    int r = 0;
    const CObjetGeom* o = nullptr;
    if (generique) {
        r = C_MCarreGenerique(&set, type, &t);
        // The current object has to be read after the call, since it is the generic fit's result.
        // The returned pointer stays tied to the set: a later fit on the same set may rewrite what
        // it points to, so the tests read the exact-data results before fitting the noisy points.
        o = set.m_pObjetCourant;
    } else if (type == 1) {
        r = C_MCarrePlan(&set, &t);
        o = &set.m_Plan;
    } else if (type == 2) {
        r = C_MCarreCercle(&set, &t);
        o = &set.m_Cercle;
    } else if (type == 3) {
        // The cylinder fit is the one that takes a direction from the caller; axe is ignored for
        // the other kinds.
        r = C_MCarreCylindre(&set, &t, axe.x(), axe.y(), axe.z());
        o = &set.m_Cylindre;
    } else if (type == 4) {
        r = set.MCarreSphere(&t);
        o = &set.m_Sphere;
    } else if (type == 5) {
        // A type outside 1 to 5 without generique falls through with r at 0 and gives null. The
        // line, type 7, is therefore reached through the generic fit.
        r = C_MCarreEllipse(&set, &t);
        o = &set.m_Ellipse;
    }
    const std::vector<CPoint3d> apres = coordonnees(t);
    for (std::size_t i = 0; i < avant.size(); ++i)
        EXPECT_TRUE(avant[i] == apres[i]) << "point " << i << " moved by the fit";
    // Any non-zero return counts as success. On failure the object is hidden from the caller, who
    // must take it from the set to look at its state.
    return r ? o : nullptr;
}

// --- Shapes.

const V3 kNormale = V3(0.3, -0.5, 0.81).normalized();

// A skewed grid of 7 by 5 points. Along u it runs from -20 to 19 and along v from -17 to 20.8,
// with means of -0.5 and 1.9, so the barycentre is not c and testing the distance of c to the
// plane is a real check.
std::vector<V3> plan(const V3& c)
{
    V3 u, v;
    formes::repere(kNormale, u, v);
    std::vector<V3> p;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j) p.push_back(c + u * (i * 6.5 - 20) + v * (j * 9.0 - 17 + i * 0.3));
    return p;
}

// Six rings of eight points, at 0.25 to 2.75 rad from the Z axis, so both poles are left out. Each
// ring is turned 0.2 rad from the one before, so the points do not line up along meridians.
std::vector<V3> sphere(const V3& c, double r)
{
    std::vector<V3> p;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 8; ++j)
            p.push_back(c + formes::direction(0.25 + i * 0.5, j * 0.785 + i * 0.2) * r);
    return p;
}

std::vector<V3> cercle(const V3& c, const V3& n, double r, int nb = 24)
{
    V3 u, v;
    formes::repere(n, u, v);
    std::vector<V3> p;
    for (int i = 0; i < nb; ++i) {
        // The 0.1 rad offset keeps the first point off the u axis. With the default 24 points the
        // step is 15 degrees.
        const double t = 2 * M_PI * i / nb + 0.1;
        p.push_back(c + (u * std::cos(t) + v * std::sin(t)) * r);
    }
    return p;
}

// Six rings of ten points, 60 in all, at heights from -4 to 4.5 along the axis. The points of a
// ring cancel out around the axis, so the barycentre lies on it, at the mean height 0.25 from c.
std::vector<V3> cylindre(const V3& c, const V3& a, double r)
{
    V3 u, v;
    formes::repere(a, u, v);
    std::vector<V3> p;
    for (int h = 0; h < 6; ++h)
        for (int i = 0; i < 10; ++i) {
            const double t = 2 * M_PI * i / 10 + h * 0.3;
            p.push_back(c + a.normalized() * (h * 1.7 - 4) + (u * std::cos(t) + v * std::sin(t)) * r);
        }
    return p;
}

// c is the centre, u and w are the unit directions of the two axes, and a and b are the
// half-lengths along them. The tests take u as the major axis, so a must stay greater than b.
struct Ellipse {
    V3 c, u, w;
    double a, b;
};

Ellipse ellipseOblique()
{
    V3 u, w;
    formes::repere(kNormale, u, w);
    return {V3(300.25, -120.5, 42.0), u, w, 10, 4};
}

std::vector<V3> ellipse(const Ellipse& e)
{
    std::vector<V3> p;
    for (int i = 0; i < 36; ++i) {
        // t is the parameter of the ellipse, not the polar angle, so the points are closer
        // together near the ends of the major axis. For a = 10 and b = 4 the first one, t = 0.05,
        // is at about (9.988, 0.200).
        const double t = 2 * M_PI * i / 36 + 0.05;
        p.push_back(e.c + e.u * (e.a * std::cos(t)) + e.w * (e.b * std::sin(t)));
    }
    return p;
}

// --- References.

// Plane of least squares: centroid and the singular vector of the least
// singular value.
void planSvd(const std::vector<V3>& pts, V3& n, double& d)
{
    // The least-squares plane passes through the centroid, so subtracting it leaves the normal as
    // the sole unknown. It also keeps coordinates in the thousands from drowning deviations of
    // millimetres.
    V3 g = V3::Zero();
    for (const V3& p : pts) g += p;
    g /= static_cast<double>(pts.size());
    Eigen::MatrixXd m(pts.size(), 3);
    for (std::size_t i = 0; i < pts.size(); ++i) m.row(i) = (pts[i] - g).transpose();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeThinV);
    // Eigen sorts singular values in decreasing order, so column 2 is the direction in which the
    // points spread least. Its sign is arbitrary, and d changes sign with it.
    n = svd.matrixV().col(2);
    d = -n.dot(g);
}

// The absolute value makes opposite directions equal, as an axis or a normal has no preferred
// sense; the result lies between 0 and pi/2. The min stops a dot product rounded just above 1 from
// turning into NaN. Near 1 the arc cosine resolves about 1.5e-8 rad, so a tolerance below that
// would be meaningless.
double angle(const V3& a, const V3& b) { return std::acos(std::min(1.0, std::abs(a.normalized().dot(b.normalized())))); }

// The flag is global to the program. GoogleTest runs TearDown even after a failed ASSERT, so the
// flag is back to 1 for the tests that follow.
class Solveurs : public testing::Test {
protected:
    void SetUp() override { mprintEnabled = 0; }
    void TearDown() override { mprintEnabled = 1; }
};

// Each pass first fits exact points and compares with the known shape, then fits noisy points in
// the same set and compares with the reference. The second fit must therefore not depend on what
// the first one left. The sphere, circle and ellipse tests follow the same pattern.
TEST_F(Solveurs, PlaneExactAndAgainstSvd)
{
    const V3 c(1000.5, 2000.25, 100.125);
    for (bool generique : {false, true}) {
        SCOPED_TRACE(generique ? "generic" : "plane fit");
        sObjetsGeom set;
        set.m_TypeCalcul = 1;
        auto exact = formes::table(plan(c), kSigma);
        const CObjetGeom* o = ajuste(set, 1, *exact, generique);
        ASSERT_NE(o, nullptr);
        const CPlane& p = *static_cast<const CPlane*>(o);
        // The norm of the cross product is the sine of the angle between the normals: it ignores
        // their sense and stays precise near zero, where an arc cosine does not.
        EXPECT_NEAR(v3(p.GetNormale()).cross(kNormale).norm(), 0, kUm);
        EXPECT_NEAR(p.DistanceSignee(CPoint3d(c.x(), c.y(), c.z())), 0, kUm);
        // The two routes report the RMS in different places: the generic fit in the first
        // parameter, the plane fit in m_Emq. Parameters 9 to 11 hold the normal and 12 the
        // constant of the plane's equation.
        EXPECT_NEAR(generique ? p.m_Param[0] : p.m_Emq[0], 0, kUm);
        EXPECT_NEAR(V3(p.m_Param[9], p.m_Param[10], p.m_Param[11]).norm(), 1, 1e-9);

        const std::vector<V3> pts = formes::bruite(plan(c), kBruit, 7);
        auto bruit = formes::table(pts, kSigma);
        o = ajuste(set, 1, *bruit, generique);
        ASSERT_NE(o, nullptr);
        V3 n;
        double d;
        planSvd(pts, n, d);
        const V3 m = v3(static_cast<const CPlane*>(o)->GetNormale());
        // The fit and the SVD may choose opposite normals. If m is -n, the fit's constant is -d,
        // and multiplying it by -1 makes the two comparable.
        const double signe = m.dot(n) < 0 ? -1 : 1;
        EXPECT_NEAR(angle(m, n), 0, 1e-7);
        // This is stricter than the angle check above. The points are over 2 km from the origin,
        // so a tilt of 1e-7 rad alone could move the constant by about 0.2 mm, twice the
        // tolerance.
        EXPECT_NEAR(o->m_Param[12] * signe, d, kAccord);
    }
}

TEST_F(Solveurs, SphereExactAndAgainstEigen)
{
    const V3 c(1000.5, 2000.25, 100.75);
    const double R = 7.5;
    for (bool generique : {false, true}) {
        SCOPED_TRACE(generique ? "generic" : "sphere fit");
        sObjetsGeom set;
        auto exact = formes::table(sphere(c, R), kSigma);
        const CObjetGeom* o = ajuste(set, 4, *exact, generique);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR((v3(o->GetCentre()) - c).norm(), 0, kUm);
        // The sphere keeps its radius in parameter 12, where the plane has its constant; the
        // circle and the cylinder keep theirs in parameter 15.
        EXPECT_NEAR(o->m_Param[12], R, kUm);
        EXPECT_NEAR(generique ? o->m_Param[0] : static_cast<const CSphere*>(o)->m_Emq[0], 0, kUm);

        const std::vector<V3> pts = formes::bruite(sphere(c, R), kBruit, 11);
        auto bruit = formes::table(pts, kSigma);
        o = ajuste(set, 4, *bruit, generique);
        ASSERT_NE(o, nullptr);
        Eigen::VectorXd x(4);
        // The start is moved a centimetre off the true sphere, so the reference has to converge by
        // itself. The unknowns are the centre, then the radius.
        x << c.x() + 0.01, c.y() - 0.01, c.z(), R + 0.01;
        x = formes::gaussNewton(
            [&](const Eigen::VectorXd& q) {
                Eigen::VectorXd r(pts.size());
                for (std::size_t i = 0; i < pts.size(); ++i)
                    r[i] = (pts[i] - q.head<3>()).norm() - q[3];
                return r;
            },
            x);
        EXPECT_NEAR((v3(o->GetCentre()) - x.head<3>()).norm(), 0, kAccord);
        EXPECT_NEAR(o->m_Param[12], x[3], kAccord);
    }
}

TEST_F(Solveurs, CircleExactAndAgainstEigen)
{
    const V3 c(500.5, 600.25, 50.0), n = V3(-0.2, 0.6, 0.77).normalized();
    const double R = 12.0;
    for (bool generique : {false, true}) {
        SCOPED_TRACE(generique ? "generic" : "circle fit");
        sObjetsGeom set;
        auto exact = formes::table(cercle(c, n, R), kSigma);
        const CObjetGeom* o = ajuste(set, 2, *exact, generique);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR((v3(o->GetCentre()) - c).norm(), 0, kUm);
        EXPECT_NEAR(angle(v3(o->GetOrientation()), n), 0, kRad);
        EXPECT_NEAR(o->m_Param[15], R, kUm);
        // The generic route's orientation is compared through angle(), which normalises it, so
        // unit length is required of the dedicated fit alone.
        if (!generique) {
            EXPECT_NEAR(v3(o->GetOrientation()).norm(), 1, 1e-12);
            EXPECT_NEAR(static_cast<const CCircle*>(o)->m_Emq[0], 0, kUm);
            EXPECT_NEAR(static_cast<const CCircle*>(o)->m_Emq[1], 0, kUm);
        }

        const std::vector<V3> pts = formes::bruite(cercle(c, n, R), kBruit, 13);
        auto bruit = formes::table(pts, kSigma);
        o = ajuste(set, 2, *bruit, generique);
        ASSERT_NE(o, nullptr);
        // The fits' weights: the plane distance 1 / sigma^2, the radial one
        // 1 / sigma (the driver's own rule).
        const double w1 = 1 / (kSigma * kSigma), w2 = 1 / kSigma;
        // Two angles describe the normal, so it stays a unit vector without a constraint. This
        // needs a normal away from the Z axis, where phi would have no effect and the system would
        // be singular; here theta is about 0.69 rad.
        const double theta = std::acos(n.z()), phi = std::atan2(n.y(), n.x());
        Eigen::VectorXd x(6);
        x << c.x(), c.y(), c.z(), theta, phi, R;
        x = formes::gaussNewton(
            [&](const Eigen::VectorXd& q) {
                const V3 m = formes::direction(q[3], q[4]), cc = q.head<3>();
                Eigen::VectorXd r(2 * pts.size());
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    // The solver minimises the sum of squared residuals, so a weight enters as its
                    // square root. With sigma 0.005 the weights are 40000 and 200, giving factors
                    // of 200 and about 14.1.
                    r[2 * i] = std::sqrt(w1) * m.dot(pts[i] - cc);
                    // The cross product with a unit normal gives the distance from the circle's
                    // axis, that is the radius measured within the plane, whatever the point's
                    // height above it.
                    r[2 * i + 1] = std::sqrt(w2) * (m.cross(pts[i] - cc).norm() - q[5]);
                }
                return r;
            },
            x);
        EXPECT_NEAR((v3(o->GetCentre()) - x.head<3>()).norm(), 0, kAccord);
        EXPECT_NEAR(angle(v3(o->GetOrientation()), formes::direction(x[3], x[4])), 0, 1e-5);
        EXPECT_NEAR(o->m_Param[15], x[5], kAccord);
    }
}

TEST_F(Solveurs, CylinderExactAndAgainstEigen)
{
    const V3 c(250.0, -80.5, 12.25), a = V3(0.4, 0.35, 0.85).normalized();
    const double R = 3.0;
    sObjetsGeom set;
    auto exact = formes::table(cylindre(c, a, R), kSigma);
    // The true axis is given as the direction, so this test says nothing about how far off a
    // starting axis may be.
    const CObjetGeom* o = ajuste(set, 3, *exact, false, a);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(angle(v3(o->GetOrientation()), a), 0, kRad);
    EXPECT_NEAR(o->m_Param[15], R, kUm);
    // The point of the central line is the foot of the perpendicular from
    // the barycentre.
    V3 g = V3::Zero();
    for (const V3& p : cylindre(c, a, R)) g += p;
    g /= 60;
    // With the barycentre 0.25 along the axis from c, the expected point is c + 0.25 a. Comparing
    // with c itself would fail even for a perfect fit.
    const V3 pied = c + a * a.dot(g - c);
    EXPECT_NEAR((v3(o->GetCentre()) - pied).norm(), 0, kUm);
    EXPECT_NEAR(static_cast<const CCircle*>(o)->m_Emq[2], 0, kUm);

    const std::vector<V3> pts = formes::bruite(cylindre(c, a, R), kBruit, 17);
    auto bruit = formes::table(pts, kSigma);
    o = ajuste(set, 3, *bruit, false, a);
    ASSERT_NE(o, nullptr);
    // Reference parameters: the line's point in the plane across the true
    // axis through the barycentre (two offsets), its direction (two
    // angles) and the radius.
    V3 gb = V3::Zero();
    for (const V3& p : pts) gb += p;
    gb /= static_cast<double>(pts.size());
    V3 e1, e2;
    formes::repere(a, e1, e2);
    const V3 c0 = c + a * a.dot(gb - c);
    // Two offsets across the axis are enough. Sliding the point along the line changes no
    // distance, so a third offset would be undetermined and make the system singular.
    auto ligne = [&](const Eigen::VectorXd& q) { return V3(c0 + e1 * q[0] + e2 * q[1]); };
    Eigen::VectorXd x(5);
    x << 0, 0, std::acos(a.z()), std::atan2(a.y(), a.x()), R;
    x = formes::gaussNewton(
        [&](const Eigen::VectorXd& q) {
            const V3 m = formes::direction(q[2], q[3]);
            Eigen::VectorXd r(pts.size());
            for (std::size_t i = 0; i < pts.size(); ++i)
                r[i] = m.cross(pts[i] - ligne(q)).norm() - q[4];
            return r;
        },
        x);
    const V3 m = formes::direction(x[2], x[3]);
    EXPECT_NEAR(angle(v3(o->GetOrientation()), m), 0, 1e-5);
    EXPECT_NEAR(o->m_Param[15], x[4], kAccord);
    // The distance across the reference line is measured, not the gap between the two points,
    // because a shift along the axis describes the same cylinder.
    EXPECT_NEAR(m.cross(v3(o->GetCentre()) - ligne(x)).norm(), 0, kAccord);
}

TEST_F(Solveurs, EllipseExactAndAgainstEigen)
{
    const Ellipse e = ellipseOblique();
    for (bool generique : {false, true}) {
        SCOPED_TRACE(generique ? "generic" : "ellipse fit");
        sObjetsGeom set;
        auto exact = formes::table(ellipse(e), kSigma);
        const CObjetGeom* o = ajuste(set, 5, *exact, generique);
        ASSERT_NE(o, nullptr);
        const CEllipse& f = *static_cast<const CEllipse*>(o);
        EXPECT_NEAR((v3(f.GetCentre()) - e.c).norm(), 0, kUm);
        EXPECT_NEAR(f.GetGrandAxe(), e.a, kUm);
        EXPECT_NEAR(f.GetPetitAxe(), e.b, kUm);
        EXPECT_NEAR(angle(v3(f.GetAxeX()), e.u), 0, kRad);
        EXPECT_NEAR(angle(v3(f.GetAxeZ()), kNormale), 0, kRad);
        if (!generique) {
            EXPECT_NEAR(f.m_Emq[1], 0, kUm);
        }

        const std::vector<V3> pts = formes::bruite(ellipse(e), kBruit, 19);
        auto bruit = formes::table(pts, kSigma);
        o = ajuste(set, 5, *bruit, generique);
        ASSERT_NE(o, nullptr);
        const CEllipse& g = *static_cast<const CEllipse*>(o);
        // Reference: centre, the frame as a rotation vector, both radii.
        Eigen::Matrix3d R0;
        R0.col(0) = e.u;
        R0.col(1) = e.w;
        // Taking the third column as the cross product makes the frame right-handed, a true
        // rotation, which the conversion to an angle and an axis requires.
        R0.col(2) = e.u.cross(e.w);
        const Eigen::AngleAxisd aa(R0);
        Eigen::VectorXd x(8);
        // Three numbers, the angle times the unit axis, carry the whole orientation, so with the
        // centre and both radii there are eight unknowns and no constraint between them.
        x << e.c, aa.angle() * aa.axis(), e.a, e.b;
        auto frame = [](const Eigen::VectorXd& q) {
            const V3 r = q.segment<3>(3);
            // A null rotation vector has no axis to normalise, so it is mapped to the identity.
            return r.norm() > 0 ? Eigen::AngleAxisd(r.norm(), r.normalized()).toRotationMatrix()
                                : Eigen::Matrix3d::Identity();
        };
        x = formes::gaussNewton(
            [&](const Eigen::VectorXd& q) {
                const Eigen::Matrix3d F = frame(q);
                Eigen::VectorXd r(2 * pts.size());
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    // Both residuals are divided by the same sigma, so distance from the plane and
                    // distance from the curve weigh the same here, unlike in the circle's
                    // reference.
                    r[2 * i] = (pts[i] - q.head<3>()).dot(F.col(2)) / kSigma;
                    r[2 * i + 1] = formes::distanceRadiale(pts[i], q.head<3>(), F.col(0), F.col(1),
                                                           q[6], q[7]) / kSigma;
                }
                return r;
            },
            x);
        const Eigen::Matrix3d F = frame(x);
        EXPECT_NEAR((v3(g.GetCentre()) - x.head<3>()).norm(), 0, kAccord);
        EXPECT_NEAR(g.GetGrandAxe(), x[6], kAccord);
        EXPECT_NEAR(g.GetPetitAxe(), x[7], kAccord);
        EXPECT_NEAR(angle(v3(g.GetAxeZ()), F.col(2)), 0, 1e-5);
        EXPECT_NEAR(angle(v3(g.GetAxeX()), F.col(0)), 0, 1e-5);
    }
}

TEST_F(Solveurs, LineByTheGenericFit)
{
    const V3 o(10, 20, 30), d = V3(1, -2, 0.5).normalized();
    std::vector<V3> pts;
    // The points run from -6 to 10.5 along d, so their barycentre is 2.25 from o. The point with i
    // = 4 is o itself.
    for (int i = 0; i < 12; ++i) pts.push_back(o + d * (i * 1.5 - 6));
    sObjetsGeom set;
    auto t = formes::table(pts, kSigma);
    const CObjetGeom* f = ajuste(set, 7, *t, true);
    ASSERT_NE(f, nullptr);
    const CDroite& l = *static_cast<const CDroite*>(f);
    EXPECT_NEAR(angle(v3(l.GetDirection()), d), 0, kRad);
    EXPECT_NEAR(l.Distance(CPoint3d(o.x(), o.y(), o.z())), 0, kUm);
    // The point of the line is the foot of the perpendicular from the
    // barycentre.
    V3 g = V3::Zero();
    for (const V3& p : pts) g += p;
    g /= static_cast<double>(pts.size());
    // A zero dot product means that the step from the barycentre to the line's point is square to
    // the line, which is what makes that point the foot of the perpendicular.
    EXPECT_NEAR((v3(l.GetPoint()) - g).dot(v3(l.GetDirection())), 0, kUm);
    for (int e = 0; e < 5; ++e) EXPECT_NEAR(l.m_Param[e], 0, kUm) << e;

    // Noisy: the line of least squares is the principal axis of the points.
    pts = formes::bruite(pts, kBruit, 23);
    t = formes::table(pts, kSigma);
    f = ajuste(set, 7, *t, true);
    ASSERT_NE(f, nullptr);
    g = V3::Zero();
    for (const V3& p : pts) g += p;
    g /= static_cast<double>(pts.size());
    Eigen::MatrixXd m(pts.size(), 3);
    for (std::size_t i = 0; i < pts.size(); ++i) m.row(i) = (pts[i] - g).transpose();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeThinV);
    // The first singular vector is the direction of greatest spread, hence the line; the plane's
    // reference uses the last one. The least-squares line also passes through the barycentre,
    // which the next check relies on.
    EXPECT_NEAR(angle(v3(static_cast<const CDroite*>(f)->GetDirection()), svd.matrixV().col(0)), 0,
                1e-5);
    EXPECT_NEAR(static_cast<const CDroite*>(f)->Distance(CPoint3d(g.x(), g.y(), g.z())), 0, kAccord);
}

// Too few points, points on a line, an empty table: each fit fails, leaves
// its object without result and the points as they were.
TEST_F(Solveurs, FailuresLeaveObjectsReset)
{
    std::vector<V3> ligne;
    // Points on one line fit infinitely many planes, so neither a plane nor the plane of a circle
    // or an ellipse can be determined from them.
    for (int i = 0; i < 6; ++i) ligne.push_back(V3(1, 2, 3) + V3(1, 1, 1) * i);
    const struct {
        int type;
        bool generique;
        std::vector<V3> pts;
    } kCas[] = {
        {1, false, {V3(0, 0, 0), V3(1, 0, 0)}}, {1, false, ligne}, {1, true, ligne},
        {2, false, ligne}, {2, true, ligne}, {4, false, {}}, {4, true, {}},
        {5, false, ligne}, {3, false, {}},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.type << (c.generique ? " generic" : ""));
        sObjetsGeom set;
        auto t = formes::table(c.pts, kSigma);
        EXPECT_EQ(ajuste(set, c.type, *t, c.generique), nullptr);
        // The helper returns null on failure, so the object is taken straight from the set. The
        // casts give the branches one common pointer type, which the conditional operator needs.
        const CObjetGeom* o = c.generique ? set.m_pObjetCourant
                              : c.type == 1 ? static_cast<CObjetGeom*>(&set.m_Plan)
                              : c.type == 2 ? static_cast<CObjetGeom*>(&set.m_Cercle)
                              : c.type == 3 ? static_cast<CObjetGeom*>(&set.m_Cylindre)
                              : c.type == 4 ? static_cast<CObjetGeom*>(&set.m_Sphere)
                                            : static_cast<CObjetGeom*>(&set.m_Ellipse);
        ASSERT_NE(o, nullptr);
        // All 18 parameters must be finite: a division by zero or a singular system must not leave
        // a NaN or an infinity in the object.
        for (int i = 0; i < 18; ++i) EXPECT_TRUE(std::isfinite(o->m_Param[i])) << i;
        // Reset: the kind's defaults.
        if (c.type == 1) {
            // The Z component of the default normal. For the sphere below, the default checked is
            // a radius of 1.
            EXPECT_EQ(o->m_Param[11], 1);
        }
        if (c.type == 4) {
            EXPECT_EQ(o->m_Param[12], 1);
        }
        EXPECT_EQ(o->m_Param[17], 0);
    }
}

int compte(const std::string& texte, const std::string& motif)
{
    int n = 0;
    // The search resumes one character after each match, so overlapping occurrences are counted
    // too.
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// The construction drawn into the trace: the points and one numbered
// object per iteration, only while the drawing flag is on and, for the
// plane fit, only when a plane was asked for.
TEST_F(Solveurs, TraceOfTheConstruction)
{
    const V3 c(10, 20, 30), n = V3(0.2, 0.1, 1).normalized();
    auto t = formes::table(cercle(c, n, 5, 12), kSigma);
    sObjetsGeom set;
    set.m_pDxf = new CFichierDxf("C:\\TEMP\\trace", 0);
    set.m_TypeCalcul = 2;
    ASSERT_EQ(C_MCarreCercle(&set, t.get()), 1);
    const std::string& e = set.m_pDxf->m_Entites;
    // The 12 points, then per iteration a circle of 100 lines and its number.
    const int inserts = compte(e, "0\nINSERT\n");
    // More than 12 means that at least one iteration was drawn; otherwise the next check would
    // hold trivially as 0 = 0.
    ASSERT_GT(inserts, 12);
    // Each INSERT beyond the 12 points is the number of one iteration. With 15 of them there are 3
    // circles, hence 300 lines.
    EXPECT_EQ(compte(e, "0\nLINE\n"), 100 * (inserts - 12));
    EXPECT_NE(e.find("\n1\n0\n11\n"), std::string::npos) << "the start circle numbered 0";

    // The plane fit of a circle's points draws nothing.
    set.m_pDxf->m_Entites.clear();
    // m_TypeCalcul is still 2 here. The fit must succeed, so the empty trace comes from the
    // requested type and not from a failure.
    ASSERT_EQ(C_MCarrePlan(&set, t.get()), 1);
    EXPECT_EQ(set.m_pDxf->m_Entites, "");
    set.m_TypeCalcul = 1;
    ASSERT_EQ(C_MCarrePlan(&set, t.get()), 1);
    // The plane is drawn with four lines and one number per iteration: 14 INSERT entries would
    // mean 2 iterations and 8 lines.
    EXPECT_EQ(compte(set.m_pDxf->m_Entites, "0\nINSERT\n") - 12,
              compte(set.m_pDxf->m_Entites, "0\nLINE\n") / 4);

    // The drawing flag off: nothing.
    set.m_pDxf->m_Entites.clear();
    set.m_bDessin = false;
    // A ring of points also lies on a cylinder of axis n and on an ellipse with equal axes, so the
    // same table suits these fits. Requiring 1 from each shows that they ran to the end without
    // drawing.
    ASSERT_EQ(C_MCarreCylindre(&set, t.get(), n.x(), n.y(), n.z()), 1);
    ASSERT_EQ(C_MCarreEllipse(&set, t.get()), 1);
    ASSERT_EQ(C_MCarreGenerique(&set, 2, t.get()), 1);
    EXPECT_EQ(set.m_pDxf->m_Entites, "");
    // This has to be checked before the flag is turned on again, since the ellipse fit then
    // creates the points table.
    EXPECT_EQ(set.m_pDxf->m_pPoints, nullptr);
    // On: the ellipse adds its points ("P" and the name) and each
    // iteration's points to the writer's points table.
    set.m_bDessin = true;
    ASSERT_EQ(C_MCarreEllipse(&set, t.get()), 1);
    ASSERT_NE(set.m_pDxf->m_pPoints, nullptr);
    // "PP1" is the prefix "P" followed by the point's name P1, while "1.P1" is the same point as
    // placed by iteration 1.
    EXPECT_NE(set.m_pDxf->m_pPoints->Find("PP1"), nullptr);
    EXPECT_NE(set.m_pDxf->m_pPoints->Find("1.P1"), nullptr);
    EXPECT_NE(set.m_pDxf->m_pPoints->Find("0"), nullptr);
}

}  // namespace
