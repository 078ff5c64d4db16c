#include "platform/cad/Geometry.h"

namespace cad {

Matrix3d Matrix3d::translation(const Vector3& v)
{
    Matrix3d r;
    r.m[0][3] = v.x;
    r.m[1][3] = v.y;
    r.m[2][3] = v.z;
    return r;
}

Matrix3d Matrix3d::rotation(double angle, const Vector3& axis, const Point3& center)
{
    const Vector3 u = axis.normal();
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix3d r;
    r.m[0][0] = t * u.x * u.x + c;
    r.m[0][1] = t * u.x * u.y - s * u.z;
    r.m[0][2] = t * u.x * u.z + s * u.y;
    r.m[1][0] = t * u.x * u.y + s * u.z;
    r.m[1][1] = t * u.y * u.y + c;
    r.m[1][2] = t * u.y * u.z - s * u.x;
    r.m[2][0] = t * u.x * u.z - s * u.y;
    r.m[2][1] = t * u.y * u.z + s * u.x;
    r.m[2][2] = t * u.z * u.z + c;
    return translation(center) * r * translation(-center);
}

Matrix3d Matrix3d::scaling(double s, const Point3& center)
{
    Matrix3d r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
    return translation(center) * r * translation(-center);
}

Matrix3d Matrix3d::mirroring(const Point3& a, const Point3& b)
{
    const Vector3 d = Vector3(b.x - a.x, b.y - a.y, 0).normal();
    Matrix3d r;
    r.m[0][0] = 2 * d.x * d.x - 1;
    r.m[0][1] = 2 * d.x * d.y;
    r.m[1][0] = 2 * d.x * d.y;
    r.m[1][1] = 2 * d.y * d.y - 1;
    return translation(a) * r * translation(-a);
}

Matrix3d Matrix3d::alignCoordSys(const Point3& o, const Vector3& x, const Vector3& y,
                                 const Vector3& z)
{
    Matrix3d r;
    const Vector3 c[3] = {x, y, z};
    for (int j = 0; j < 3; ++j) {
        r.m[0][j] = c[j].x;
        r.m[1][j] = c[j].y;
        r.m[2][j] = c[j].z;
    }
    r.m[0][3] = o.x;
    r.m[1][3] = o.y;
    r.m[2][3] = o.z;
    return r;
}

Matrix3d Matrix3d::planeToWorld(const Vector3& normal)
{
    const Vector3 n = normal.normal();
    const Vector3 ax = ocsXAxis(n);
    return alignCoordSys(kOrigin, ax, n.cross(ax), n);
}

Matrix3d Matrix3d::operator*(const Matrix3d& o) const
{
    Matrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Point3 Matrix3d::apply(const Point3& p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix3d::applyVector(const Vector3& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

double Matrix3d::det3() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

double Matrix3d::scale() const
{
    return std::cbrt(std::fabs(det3()));
}

bool Matrix3d::isUniScaledOrtho(double tol) const
{
    const Vector3 a = applyVector(kXAxis), b = applyVector(kYAxis), c = applyVector(kZAxis);
    const double la = a.length();
    return std::fabs(b.length() - la) <= tol * la && std::fabs(c.length() - la) <= tol * la &&
           std::fabs(a.dot(b)) <= tol * la * la && std::fabs(a.dot(c)) <= tol * la * la &&
           std::fabs(b.dot(c)) <= tol * la * la;
}

bool Matrix3d::isIdentity() const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != (i == j ? 1.0 : 0.0)) return false;
    return true;
}

Matrix3d Matrix3d::inverse() const
{
    const double d = det3();
    if (d == 0) return {};
    Matrix3d r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    const Point3 t = r.applyVector({m[0][3], m[1][3], m[2][3]});
    r.m[0][3] = -t.x;
    r.m[1][3] = -t.y;
    r.m[2][3] = -t.z;
    return r;
}

Vector3 ocsXAxis(const Vector3& normal)
{
    const Vector3 n = normal.normal();
    const double kLimit = 1.0 / 64;
    const Vector3 a = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? kYAxis.cross(n)
                                                                           : kZAxis.cross(n);
    return a.normal();
}

Point3 ocsToWorld(const Point3& p, const Vector3& normal)
{
    if (normal.x == 0 && normal.y == 0 && normal.z > 0) return p;
    return Matrix3d::planeToWorld(normal).apply(p);
}

Point3 worldToOcs(const Point3& p, const Vector3& normal)
{
    if (normal.x == 0 && normal.y == 0 && normal.z > 0) return p;
    const Vector3 n = normal.normal();
    const Vector3 ax = ocsXAxis(n), ay = n.cross(ax);
    return {p.dot(ax), p.dot(ay), p.dot(n)};
}

Vector3 ocsToWorldVector(const Vector3& v, const Vector3& normal)
{
    return ocsToWorld(v, normal);
}

Vector3 worldToOcsVector(const Vector3& v, const Vector3& normal)
{
    return worldToOcs(v, normal);
}

double normalizeAngle(double a)
{
    const double t = 2 * kPi;
    a = std::fmod(a, t);
    if (a < 0) a += t;
    if (a >= t) a -= t;
    return a;
}

}  // namespace cad
