/*
 * Implements the point arithmetic that the plan geometry rests on: conversion from the host's
 * points, bearings, distances, arc middles, areas and plane normals. gisTo and polar are inverse
 * steps, one turning two points into a bearing and a distance, the other going back to a point.
 * The distances share planLength and add a height difference only when both points have a height.
 */
#include "fundal/geometry/CPoint3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fundal/geometry/Mat3D.h"

namespace {

// The host's point types are three doubles; they are read by their bytes.
CPoint3d fromHost(const void* p)
{
    CPoint3d q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

// Plan length of (dx, dy); rescaled when the squares overflow.
double planLength(double dx, double dy)
{
    double d = std::sqrt(dx * dx + dy * dy);
    // The square root of a finite double stays below about 1.4e154, so this is true only when the
    // sum became infinite. Dividing by the larger leg keeps the squares at 1 or less.
    if (d > 1e199) {
        const double m = std::max(std::fabs(dx), std::fabs(dy));
        d = m * std::sqrt((dx / m) * (dx / m) + (dy / m) * (dy / m));
    }
    return d;
}

bool hasHeight(const CPoint3d& a, const CPoint3d& b) { return a.z != 0 && b.z != 0; }

}  // namespace

CPoint3d::CPoint3d(Mat3D* m, const AcGePoint3d& p) : CPoint3d(fromHost(&p))
{
    if (m) m->ApplyToPt(*this, nullptr);
}

CPoint3d::CPoint3d(Mat3D* m, const ZcGePoint3d& p) : CPoint3d(fromHost(&p))
{
    if (m) m->ApplyToPt(*this, nullptr);
}

CPoint3d& CPoint3d::setPTR(long long px, long long py, long long pz)
{
    // Integers beyond 2^53 are rounded by the conversion to double.
    return set(static_cast<double>(px), static_cast<double>(py), static_cast<double>(pz));
}

CPoint3d& CPoint3d::operator=(const AcGePoint3d& p) { return *this = fromHost(&p); }
CPoint3d& CPoint3d::operator=(const AcGeVector3d& p) { return *this = fromHost(&p); }
CPoint3d& CPoint3d::operator=(const ZcGePoint3d& p) { return *this = fromHost(&p); }
CPoint3d& CPoint3d::operator=(const ZcGeVector3d& p) { return *this = fromHost(&p); }

CPoint3d CPoint3d::baryCentre(const CPoint3d& b, const CPoint3d& c) const
{
    return {(x + b.x + c.x) / 3, (y + b.y + c.y) / 3, (z + b.z + c.z) / 3};
}

CPoint3d CPoint3d::milieu(const CPoint3d& b, double bulge) const
{
    CPoint3d m((x + b.x) / 2, (y + b.y) / 2, hasHeight(*this, b) ? (z + b.z) / 2 : 0);
    if (bulge != 0) {
        // The middle moves off the chord by half the chord times the bulge, to the right when it
        // is positive: (0, 0)-(2, 0) with bulge 1 gives (1, -1). mx keeps the old x for the second
        // line.
        const double mx = m.x;
        m.x = mx + (m.y - y) * bulge;
        m.y = m.y - (mx - x) * bulge;
    }
    return m;
}

CPoint3d CPoint3d::polar(double bearing, double dist) const
{
    return {x + dist * std::cos(bearing), y + dist * std::sin(bearing), z};
}

void CPoint3d::polar(CPoint3d& out, double bearing, double dist) const
{
    out = polar(bearing, dist);
}

double CPoint3d::gisTo(const CPoint3d& p, double* dist) const
{
    const double dx = p.x - x, dy = p.y - y;
    // Written before the return for coincident points, so that the caller gets a distance of 0
    // along with the bearing 0.
    if (dist) *dist = planLength(dx, dy);
    if (dx == 0 && dy == 0) return 0;
    double b = std::atan2(dy, dx);
    if (b < 0) b += _400rd;
    return b;
}

double CPoint3d::dist2dTo(const CPoint3d& p, double bulge) const
{
    if (x == _RVIDE || p.x == _RVIDE) return 0;
    const double d = planLength(p.x - x, p.y - y);
    if (bulge == 0) return d;
    // Arc length from radius d (1 + b^2) / (4 b) and angle 4 atan(b). With d = 2 and b = 1 it is
    // pi, a half circle of radius 1.
    return std::atan(bulge) * (bulge * bulge + 1) * d / bulge;
}

double CPoint3d::dist2dTo(const CPoint3d& p, const double* bulge) const
{
    return dist2dTo(p, bulge ? *bulge : 0.0);
}

double CPoint3d::dist3dTo(const CPoint3d& p, double bulge) const
{
    const double d = dist2dTo(p, bulge);
    const double dz = hasHeight(*this, p) ? z - p.z : 0;
    if (d > 1e199 || dz == 0) return d;
    return std::sqrt(d * d + dz * dz);
}

double CPoint3d::dist3dTo(const CPoint3d& p, const double* bulge) const
{
    return dist3dTo(p, bulge ? *bulge : 0.0);
}

double CPoint3d::dist2d() const { return std::sqrt(x * x + y * y); }
double CPoint3d::dist3d() const { return std::sqrt(x * x + y * y + z * z); }

CPoint3d& CPoint3d::normalize()
{
    const double n = dist3d();
    // A shorter vector is left as it is, so the result is not always of length 1.
    if (n > 1e-6) *this /= n;
    return *this;
}

double CPoint3d::surf3dTo(const CPoint3d& b, const CPoint3d& c) const
{
    const double ab = dist3dTo(b), ac = dist3dTo(c), bc = b.dist3dTo(c);
    const double s = ab + ac + bc;
    // Heron's formula with the whole perimeter s, so q is 16 times the squared area: sides 3, 4, 5
    // give q = 576 and an area of 24 / 4 = 6.
    const double q = (s - 2 * ab) * s * (s - 2 * ac) * (s - 2 * bc);
    // Rounding makes q slightly negative for a flat triangle.
    return q < 0 ? 0.0 : std::sqrt(q) / 4;
}

double Superficie(CPoint3d a, CPoint3d b, CPoint3d c, int mode)
{
    if (mode != 0) return a.surf3dTo(b, c);
    // Signed plan area, positive when a, b, c turn clockwise: (0, 0), (1, 0), (0, 1) gives -0.5.
    return ((b.x - a.x) * (a.y - c.y) + (b.y - a.y) * (c.x - a.x)) / 2;
}

double produit_vectoriel_double(const double* origin, const double* p1, const double* p2,
                                double* nx, double* ny, double* nz, int mode)
{
    CPoint3d u(p1[0], p1[1], p1[2]), v(p2[0], p2[1], p2[2]);
    CPoint3d o;
    if (origin) {
        o.set(origin[0], origin[1], origin[2]);
        u -= o;
        v -= o;
    }
    CPoint3d n = u.crossProduct(v);
    double result = 0;
    if (mode != 0) {
        const double len = n.dist3d();
        n /= len;
        if (mode == 2) result = len;
    }
    // Constant of the plane through origin, such that n.p + result = 0 on it. Origin (0, 0, 5)
    // with p1 (1, 0, 5) and p2 (0, 1, 5) gives n = (0, 0, 1) and -5. Mode 2 returns the normal's
    // length before scaling instead.
    if (mode != 2 && origin) result = -n.scalarProduct(o);
    *nx = n.x;
    *ny = n.y;
    *nz = n.z;
    return result;
}
