// CPoint3d: a 3D point or vector of three doubles, with the plan and 3D
// distances, bearings and polar constructions of survey work.
//   Coordinates: drawing units (metres for survey data); plan operations use
//   x and y only. A height of exactly 0 means "no height": 3D distances,
//   midpoints and areas count a height difference only when both heights
//   are non-zero. A point whose x is _RVIDE is empty (setVide).
//   Bearings: radians, counter-clockwise from +x, atan2(dy, dx), in [0, 2pi).
//   Bulge: the tangent of a quarter of an arc's central angle, positive
//   counter-clockwise, as polylines store it.
//   Layout: exactly x, y, z (no virtual table), so a block of points is a
//   block of the CAD host's points. No operator checks for division by zero
//   and indexes are the caller's affair.
#pragma once

#include "fundal/api.h"
#include "fundal/geometry/angles.h"

// The CAD hosts' point and vector types: three doubles x, y, z.
class AcGePoint3d;
class AcGeVector3d;
class ZcGePoint3d;
class ZcGeVector3d;
class Mat3D;

class FUNDAL_API CPoint3d {
public:
    double x, y, z;

    CPoint3d() : x(0), y(0), z(0) {}
    CPoint3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // p of the CAD host, taken through m (rotation then translation) when m
    // is given.
    CPoint3d(Mat3D* m, const AcGePoint3d& p);
    CPoint3d(Mat3D* m, const ZcGePoint3d& p);

    CPoint3d& set(double px, double py, double pz)
    {
        x = px; y = py; z = pz;
        return *this;
    }
    CPoint3d& setPTR(long long px, long long py, long long pz);
    CPoint3d& operator=(const CPoint3d& p) = default;
    CPoint3d(const CPoint3d& p) = default;
    // The three doubles of the host's point or vector.
    CPoint3d& operator=(const AcGePoint3d& p);
    CPoint3d& operator=(const AcGeVector3d& p);
    CPoint3d& operator=(const ZcGePoint3d& p);
    CPoint3d& operator=(const ZcGeVector3d& p);
    // x, y and z := _RVIDE.
    void setVide() { x = y = z = _RVIDE; }

    CPoint3d operator+(const CPoint3d& p) const { return {x + p.x, y + p.y, z + p.z}; }
    CPoint3d operator-(const CPoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    CPoint3d operator*(const CPoint3d& p) const { return {x * p.x, y * p.y, z * p.z}; }
    CPoint3d operator/(const CPoint3d& p) const { return {x / p.x, y / p.y, z / p.z}; }
    CPoint3d operator*(const double& k) const { return {x * k, y * k, z * k}; }
    CPoint3d operator/(const double& k) const { return {x / k, y / k, z / k}; }
    CPoint3d& operator+=(const CPoint3d& p) { x += p.x; y += p.y; z += p.z; return *this; }
    CPoint3d& operator-=(const CPoint3d& p) { x -= p.x; y -= p.y; z -= p.z; return *this; }
    CPoint3d& operator*=(double k) { x *= k; y *= k; z *= k; return *this; }
    CPoint3d& operator/=(double k) { x /= k; y /= k; z /= k; return *this; }
    // 0 x, 1 y, anything else z.
    double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
    double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }

    // Exact equality of the three doubles (of x and y for isEq2d).
    bool operator==(const CPoint3d& p) const { return isEq3d(p); }
    bool operator!=(const CPoint3d& p) const { return !isEq3d(p); }
    bool isEq3d(const CPoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
    bool isEq2d(const CPoint3d& p) const { return x == p.x && y == p.y; }

    double scalarProduct(const CPoint3d& p) const { return x * p.x + y * p.y + z * p.z; }
    CPoint3d crossProduct(const CPoint3d& p) const
    {
        return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
    }
    // (this + b + c) / 3.
    CPoint3d baryCentre(const CPoint3d& b, const CPoint3d& c) const;
    // Middle of the chord to b, or of the arc of that bulge (a positive bulge
    // puts it on the right of the direction towards b). Height: the mean when
    // both heights are set, else 0.
    CPoint3d milieu(const CPoint3d& b, double bulge = 0) const;
    // The point at dist on the bearing; z is kept.
    CPoint3d polar(double bearing, double dist) const;
    void polar(CPoint3d& out, double bearing, double dist) const;
    // Bearing towards p (0 when the points coincide in plan); the plan
    // distance into *dist when given.
    double gisTo(const CPoint3d& p, double* dist = nullptr) const;
    // Plan distance, or the arc length for a non-zero bulge; 0 when either
    // point is empty. Overflow-safe above 1e199.
    double dist2dTo(const CPoint3d& p, double bulge = 0) const;
    double dist2dTo(const CPoint3d& p, const double* bulge) const;
    // dist2dTo combined with the height difference (when both are set).
    double dist3dTo(const CPoint3d& p, double bulge = 0) const;
    double dist3dTo(const CPoint3d& p, const double* bulge) const;
    double dist2d() const;
    double dist3d() const;
    // Unit length; left as it is when shorter than 1e-6.
    CPoint3d& normalize();
    // Area of the 3D triangle (this, b, c), Heron's formula on the sides
    // measured as dist3dTo; a flat triangle gives 0.
    double surf3dTo(const CPoint3d& b, const CPoint3d& c) const;
};

static_assert(sizeof(CPoint3d) == 3 * sizeof(double));

// mode != 0: the 3D area of the triangle (surf3dTo). mode 0: the signed
// plan area, positive when a, b, c turn clockwise.
FUNDAL_API double Superficie(CPoint3d a, CPoint3d b, CPoint3d c, int mode);
// n = (p1 - origin) x (p2 - origin) into nx, ny, nz (origin may be null).
// mode 0: n as it is, returns -(n . origin); mode 2: n made unit, returns
// its former length; other modes: n made unit, returns -(n . origin).
// Without origin the plane constant is 0. A zero n gives NaN.
FUNDAL_API double produit_vectoriel_double(const double* origin, const double* p1,
                                           const double* p2, double* nx, double* ny,
                                           double* nz, int mode);
