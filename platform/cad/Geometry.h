// Points, vectors and matrices of the drawing database.
//   Units are drawing units; angles are radians, counter-clockwise.
//   Matrix3d is a 4x4 affine matrix acting on column vectors (p' = M p).
#pragma once

#include <cmath>

#include "platform/cad/api.h"

namespace cad {

struct Vec3 {
    double x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(double ax, double ay, double az = 0) : x(ax), y(ay), z(az) {}

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    Vec3 operator/(double k) const { return {x / k, y / k, z / k}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }

    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    double distanceTo(const Vec3& o) const { return (*this - o).length(); }
    Vec3 normal() const
    {
        const double l = length();
        return l > 0 ? *this / l : Vec3{};
    }
    bool isEqualTo(const Vec3& o, double tol = 1e-10) const { return distanceTo(o) <= tol; }
};

using Point3 = Vec3;
using Vector3 = Vec3;

inline constexpr Vec3 kOrigin{0, 0, 0};
inline constexpr Vec3 kXAxis{1, 0, 0};
inline constexpr Vec3 kYAxis{0, 1, 0};
inline constexpr Vec3 kZAxis{0, 0, 1};
inline constexpr double kPi = 3.14159265358979323846;

// Extents of a set of points; empty until a point is added.
struct Extents3d {
    Point3 min{1e300, 1e300, 1e300};
    Point3 max{-1e300, -1e300, -1e300};

    bool isEmpty() const { return min.x > max.x; }
    void add(const Point3& p)
    {
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
    }
    void add(const Extents3d& e)
    {
        if (!e.isEmpty()) { add(e.min); add(e.max); }
    }
};

class CAD_API Matrix3d {
public:
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix3d translation(const Vector3& v);
    static Matrix3d rotation(double angle, const Vector3& axis, const Point3& center);
    static Matrix3d scaling(double s, const Point3& center);
    static Matrix3d mirroring(const Point3& a, const Point3& b);  // about the line a-b in XY
    // Frame whose origin and axes are given in world coordinates: maps frame
    // coordinates to world coordinates.
    static Matrix3d alignCoordSys(const Point3& origin, const Vector3& x, const Vector3& y,
                                  const Vector3& z);
    // The platform's arbitrary axis algorithm: object coordinates of the plane
    // of normal n to world coordinates.
    static Matrix3d planeToWorld(const Vector3& normal);

    Matrix3d operator*(const Matrix3d& o) const;
    Point3 apply(const Point3& p) const;         // point
    Vector3 applyVector(const Vector3& v) const;  // direction (no translation)
    Matrix3d inverse() const;                     // identity for a singular matrix
    double det3() const;                          // of the linear part
    double scale() const;                         // length scale of the linear part
    bool isUniScaledOrtho(double tol = 1e-9) const;
    bool isIdentity() const;
};

// Arbitrary axis algorithm: the X axis of the object coordinate system of a
// normal.
CAD_API Vector3 ocsXAxis(const Vector3& normal);
// Object (OCS) to world coordinates and back.
CAD_API Point3 ocsToWorld(const Point3& p, const Vector3& normal);
CAD_API Point3 worldToOcs(const Point3& p, const Vector3& normal);
CAD_API Vector3 ocsToWorldVector(const Vector3& v, const Vector3& normal);
CAD_API Vector3 worldToOcsVector(const Vector3& v, const Vector3& normal);

// Angle brought into [0, 2π).
CAD_API double normalizeAngle(double a);

}  // namespace cad
