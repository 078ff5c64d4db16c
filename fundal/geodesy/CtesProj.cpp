// The conversions of CtesProj; the list and the file are in CtesProj_liste.cpp.
#include "fundal/geodesy/CtesProj.h"

#include <cmath>
#include <numbers>

#include "fundal/console/console.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"

namespace {

// Used to wrap longitudes into one turn and by the web projection of GeoToHTC and HTCToGeo.
constexpr double kPi = std::numbers::pi;
// The Lambert inverse's step: metres of y per radian of latitude.
constexpr double kPasLambert = 6.365e6;

// The cast keeps the table index from going negative for a character above 127 where char is
// signed. Lower and upper case select the same projection.
char typeDe(const char* nom)
{
    return static_cast<char>(STR::Chr_toupper[static_cast<unsigned char>(nom[0])]);
}

// The meridian arc of Snyder's series (eq. 3-21), metres.
double arcMeridien(double a, double e2, double phi)
{
    const double e4 = e2 * e2, e6 = e4 * e2;
    return a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) -
                (35 * e6 / 3072) * std::sin(6 * phi));
}

// φ − χ for the conformal latitude χ, by Snyder's series to e⁸ (eq. 3-5).
double latitudeDeConforme(double e2, double chi)
{
    // Powers of e² are built by products; the angle is in radians and the arc runs from the
    // equator, so φ = 0 gives 0 and a southern latitude a negative length.
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;
    const double a2 = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
    const double a4 = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
    const double a6 = 7 * e6 / 120 + 81 * e8 / 1120;
    const double a8 = 4279 * e8 / 161280;
    const double s2 = std::sin(2 * chi), c2 = std::cos(2 * chi);
    // The sines of 4χ, 6χ and 8χ come from s2 and c2 by the addition formulas, so two
    // trigonometric calls suffice. With χ = 45°: s2 = 1, c2 = 0, then s4 = 0, c4 = −1, s6 = −1, s8
    // = 0.
    const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
    const double s6 = s4 * c2 + c4 * s2, s8 = 2 * s4 * c4;
    return a2 * s2 + a4 * s4 + a6 * s6 + a8 * s8;
}

}  // namespace

double CtesProj::LatitudeIso(double phi) const
{
    // ln(tan(π/4 + φ/2)·((1 − e sin φ)/(1 + e sin φ))^(e/2)), written with
    // atanh: the same value, two calls fewer.
    const double e = m_pEllipsoide ? m_pEllipsoide->m_e : 0;
    const double s = std::sin(phi);
    return std::atanh(s) - e * std::atanh(e * s);
}

// Radius of curvature at φ, from the ellipsoid's a and e. The 0 given without an ellipsoid must
// not be divided by; ProjScale tests the ellipsoid before it calls this.
double CtesProj::ProjNorm(double phi) const
{
    if (!m_pEllipsoide) return 0;
    return Ellipsoide::getRayonN(m_pEllipsoide->m_a, m_pEllipsoide->m_e, std::sin(phi));
}

// Type G is a plain scaling with m_N in radians per unit; it needs no ellipsoid and leaves xy[2]
// unwritten. L and U also read geo[2] and pass it through as the height. Inputs are read before
// the outputs they could overwrite, so geo and xy may be the same array.
int CtesProj::GeoToXy(const double* geo, double* xy) const
{
    if (!geo || !xy) return 0;
    const char type = typeDe(m_Nom);
    if (type == 'G') {
        xy[0] = (geo[0] - m_Meridien - m_Lon0) / m_N;
        xy[1] = geo[1] / m_N;
        return 1;
    }
    if (!m_pEllipsoide || (type != 'L' && type != 'U')) return 0;
    const double h = geo[2];
    if (type == 'L') {
        // Polar form about the cone's apex (m_Xs, m_Ys): r is the distance to it, g the longitude
        // offset shrunk by m_N. On the central meridian g = 0, hence x = m_Xs and y = m_Ys − r.
        const double r = m_C * std::exp(-m_N * LatitudeIso(geo[1]));
        const double g = m_N * (geo[0] - m_Meridien - m_Lon0);
        xy[0] = m_Xs + r * std::sin(g);
        xy[1] = m_Ys - r * std::cos(g);
        xy[2] = h;
        return 1;
    }
    const double a = m_pEllipsoide->m_a, e2 = m_pEllipsoide->m_e * m_pEllipsoide->m_e;
    const double ep2 = e2 / (1 - e2), k0 = std::fabs(m_N);
    double lam = geo[0] - m_Meridien;
    // For example 190° becomes −170°.
    lam -= 2 * kPi * std::floor((lam + kPi) / (2 * kPi));  // into [−π, π)
    const double phi = geo[1];
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double n = a / std::sqrt(1 - e2 * s * s);
    // aa, the longitude offset times cos φ, is the variable of both series: odd powers give x,
    // even powers y. On the central meridian it is 0, leaving x = 500,000 and y = k0 times the
    // meridian arc.
    const double tt = t * t, cc = ep2 * c * c, aa = (lam - m_Lon0) * c;
    const double a2 = aa * aa, a3 = a2 * aa, a4 = a3 * aa, a5 = a4 * aa, a6 = a5 * aa;
    xy[0] = 500000 + k0 * n *
                         (aa + (1 - tt + cc) * a3 / 6 +
                          (5 - 18 * tt + tt * tt + 72 * cc - 58 * ep2) * a5 / 120);
    xy[1] = k0 * (arcMeridien(a, e2, phi) +
                  n * t *
                      (a2 / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * a4 / 24 +
                       (61 - 58 * tt + tt * tt + 600 * cc - 330 * ep2) * a6 / 720));
    // The sign of m_N marks the southern hemisphere, its size being the scale factor: y = −1,000
    // becomes 9,999,000. XyToGeo takes the same offset off again.
    if (m_N < 0) xy[1] += 10000000;
    xy[2] = h;
    return 1;
}

int CtesProj::XyToGeo(const double* xy, double* geo) const
{
    if (!xy || !geo) return 0;
    const char type = typeDe(m_Nom);
    if (type == 'G') {
        geo[0] = m_N * xy[0] + m_Lon0 + m_Meridien;
        geo[1] = m_N * xy[1];
        return 1;
    }
    if (!m_pEllipsoide || (type != 'L' && type != 'U')) return 0;
    const double h = xy[2];
    const double a = m_pEllipsoide->m_a, e = m_pEllipsoide->m_e, e2 = e * e;
    if (type == 'L') {
        const double dx = xy[0] - m_Xs, dy = m_Ys - xy[1];
        // The quotient cancels the sign of r, so g is also right for a negative m_C, where dx and
        // dy both change sign.
        const double g = std::atan(dx / dy);
        const double cg = std::cos(g);
        // First value: the latitude of isometric latitude ln(C / r) / n, from
        // its conformal latitude χ by the series to e⁸ (Snyder eq. 3-5),
        // within 1e-11 rad: the steps on y then only confirm it.
        const double chi = std::atan(std::sinh(std::log(m_C / std::hypot(dx, dy)) / m_N));
        double phi = chi + latitudeDeConforme(e2, chi);
        // A negative m_C makes the logarithm NaN; the steps then start from the equator.
        if (!std::isfinite(phi)) phi = 0;
        double yp = 0;
        int pas = 0;
        for (; pas <= 100; ++pas) {
            // Same formula as the y of GeoToXy, with the angle g held fixed, so φ is the one
            // unknown.
            yp = m_Ys - m_C * std::exp(-m_N * LatitudeIso(phi)) * cg;
            const double ecart = xy[1] - yp;
            // The step that finds y within 1 mm still corrects φ: the result
            // is then within microns instead of a millimetre.
            phi += std::atan(ecart / kPasLambert);
            if (std::fabs(ecart) <= 0.001) break;
        }
        // A NaN fails the 1 mm test at every step, so it uses up the loop and ends here, with geo
        // still unwritten.
        if (pas >= 100 || std::isnan(yp)) {
            mprintf("\nTransformation Impossible");
            return 0;
        }
        geo[0] = g / m_N + m_Lon0 + m_Meridien;
        geo[1] = phi;
        geo[2] = h;
        return 1;
    }
    const double ep2 = e2 / (1 - e2), k0 = std::fabs(m_N);
    const double x = xy[0] - 500000, y = m_N < 0 ? xy[1] - 10000000 : xy[1];
    const double r1e2 = std::sqrt(1 - e2);
    const double e1 = (1 - r1e2) / (1 + r1e2);
    const double e12 = e1 * e1, e13 = e12 * e1, e14 = e13 * e1;
    // mu is the arc y / k0 turned into an angle; the next series makes it p1, the latitude on the
    // central meridian with that same y.
    const double mu = y / k0 / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
    const double p1 = mu + (3 * e1 / 2 - 27 * e13 / 32) * std::sin(2 * mu) +
                      (21 * e12 / 16 - 55 * e14 / 32) * std::sin(4 * mu) +
                      (151 * e13 / 96) * std::sin(6 * mu);
    const double s1 = std::sin(p1), c1 = std::cos(p1), t1 = std::tan(p1);
    const double w = 1 - e2 * s1 * s1;
    const double n1 = a / std::sqrt(w), r1 = a * (1 - e2) / (w * std::sqrt(w));
    const double tt = t1 * t1, cc = ep2 * c1 * c1;
    // Distance from the central meridian in radii of curvature. With d = 0 the corrections below
    // vanish, leaving φ = p1 and λ = m_Lon0 + m_Meridien.
    const double d = x / (n1 * k0);
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;
    geo[1] = p1 - (n1 * t1 / r1) *
                      (d2 / 2 - (5 + 3 * tt + 10 * cc - 4 * cc * cc - 9 * ep2) * d4 / 24 +
                       (61 + 90 * tt + 298 * cc + 45 * tt * tt - 252 * ep2 - 3 * cc * cc) * d6 /
                           720);
    geo[0] = m_Lon0 +
             (d - (1 + 2 * tt + cc) * d3 / 6 +
              (5 - 2 * cc + 28 * tt - 3 * cc * cc + 8 * ep2 + 24 * tt * tt) * d5 / 120) /
                 c1 +
             m_Meridien;
    geo[2] = h;
    return 1;
}

double CtesProj::ProjScale(const double* xy, const double* geo) const
{
    if (!xy) return 0;
    const char type = typeDe(m_Nom);
    if (type == 'U' && m_pEllipsoide) {
        // Approximation from x alone. With |m_N| = 0.9996 and a = 6,378,137, x = 600,000 gives
        // about 0.99972. A result outside 0.99 to 1.01 is replaced by 1.
        const double k = std::fabs(m_N) / std::cos((xy[0] - 500000) / m_pEllipsoide->m_a);
        return k >= 0.99 && k <= 1.01 ? k : 1;
    }
    if (type != 'L' || !m_pEllipsoide) return 1;
    double g[3];
    if (!geo) {
        if (!XyToGeo(xy, g)) return 0;
        geo = g;
    }
    const double n = ProjNorm(geo[1]);
    const double r = std::hypot(xy[0] - m_Xs, xy[1] - m_Ys);
    double k = r * m_N / (n * std::cos(geo[1]));
    // Reduction for height: 1,000 m takes off about 0.00016.
    if (xy[2] != 0) k -= xy[2] / n;
    return k;
}

// Angle between the meridian and the y axis, in radians, measured by projecting points of the same
// longitude on either side of xy. A geo given by the caller must be the position of xy.
double CtesProj::AConvergence(const double* xy, double* geo) const
{
    if (!xy) return 0;
    double g[3];
    if (!geo) {
        if (!XyToGeo(xy, g)) return 0;
        geo = g;
    }
    double p1[3] = {}, p2[3] = {};
    geo[1] += 0.001;
    GeoToXy(geo, p1);
    geo[1] -= 0.002;
    GeoToXy(geo, p2);
    // Both differences change sign from one side to the other, so the two quotients agree: (10,
    // 1000) and (−10, −1000) both give about 0.01, and the result is about −0.01. Averaging evens
    // out the meridian's curvature.
    return -(std::atan((p1[0] - xy[0]) / (p1[1] - xy[1])) +
             std::atan((p2[0] - xy[0]) / (p2[1] - xy[1]))) /
           2;
}

// Converts p in place, from radians. The result tells which formula served: 1 for the plain
// scaling, 2 for the spherical Mercator.
int CtesProj::GeoToHTC(double* p)
{
    if (!p) return 0;
    if (vfVar.VersionGeoportail < 2) {
        p[0] *= vfVar.EchelleHTC;
        p[1] *= vfVar.RayonHTC;
        return 1;
    }
    p[0] *= vfVar.RayonHTC;
    // The equator gives tan(π/4) = 1, hence 0; northern latitudes come out positive, and y grows
    // without limit towards the pole.
    p[1] = -vfVar.RayonHTC * std::log(std::tan((kPi / 2 - p[1]) / 2));
    return 2;
}

// Undoes GeoToHTC in place, provided the vfVar settings are those p was made with. In the Mercator
// case p[1] = 0 gives π/2 − 2·π/4 = 0, the equator.
int CtesProj::HTCToGeo(double* p)
{
    if (!p) return 0;
    if (vfVar.VersionGeoportail < 2) {
        p[0] /= vfVar.EchelleHTC;
        p[1] /= vfVar.RayonHTC;
        return 1;
    }
    p[0] /= vfVar.RayonHTC;
    p[1] = kPi / 2 - 2 * std::atan(std::exp(-p[1] / vfVar.RayonHTC));
    return 2;
}
