// LINE, POINT, CIRCLE, ARC, ELLIPSE, SPLINE, 3DFACE, SOLID, SEQEND, BLOCK,
// ENDBLK: filing and geometry.
#include <algorithm>
#include <cmath>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

bool isZAxis(const Vector3& n) { return n.x == 0 && n.y == 0 && n.z == 1; }

void writeNormal(DxfFiler* f, const Vector3& n)
{
    if (!isZAxis(n)) f->writeVector3d(210, n);
}

void writeThickness(DxfFiler* f, double t)
{
    if (t != 0) f->writeDouble(39, t);
}

// Orientation of an OCS entity after a transformation: the new normal, and
// whether the plane was mirrored (then arcs swap their ends).
Vector3 transformedNormal(const Matrix3d& m, const Vector3& n, bool& mirrored)
{
    const Vector3 ax = ocsXAxis(n), ay = n.cross(ax);
    const Vector3 tn = m.applyVector(n).normal();
    const Vector3 c = m.applyVector(ax).cross(m.applyVector(ay));
    mirrored = c.dot(tn) < 0;
    return tn.length() > 0 ? tn : n;
}

bool uniformInPlane(const Matrix3d& m, const Vector3& n)
{
    const Vector3 ax = ocsXAxis(n), ay = n.cross(ax);
    const Vector3 a = m.applyVector(ax), b = m.applyVector(ay);
    const double la = a.length(), lb = b.length();
    return la > 0 && std::fabs(la - lb) <= 1e-10 * la && std::fabs(a.dot(b)) <= 1e-10 * la * lb;
}

double ocsAngleOf(const Point3& worldPoint, const Point3& ocsCenter, const Vector3& n)
{
    const Point3 q = worldToOcs(worldPoint, n);
    return std::atan2(q.y - ocsCenter.y, q.x - ocsCenter.x);
}

}  // namespace

// --- LINE ------------------------------------------------------------------

ErrorStatus Line::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbLine");
    writeThickness(f, ext_.thickness());
    f->writePoint3d(10, start_);
    f->writePoint3d(11, end_);
    writeNormal(f, ext_.normal());
    return eOk;
}

ErrorStatus Line::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbLine");
    start_ = end_ = {};
    double t = 0;
    Vector3 n = kZAxis;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: start_ = g.point(); break;
        case 11: end_ = g.point(); break;
        case 39: t = g.d[0]; break;
        case 210: n = g.point(); break;
        default: f->leaveUnread(); break;
        }
    }
    ext_.set(t, n);
    return eOk;
}

void Line::pieces(std::vector<Piece>& out) const
{
    Piece p;
    p.a = start_;
    p.b = end_;
    out.push_back(p);
}

ErrorStatus Line::getGeomExtents(Extents3d& e) const
{
    e.add(start_);
    e.add(end_);
    if (ext_.thickness() != 0) {
        const Vector3 d = ext_.normal() * ext_.thickness();
        e.add(start_ + d);
        e.add(end_ + d);
    }
    return eOk;
}

ErrorStatus Line::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    start_ = m.apply(start_);
    end_ = m.apply(end_);
    const Vector3 n = m.applyVector(ext_.normal());
    ext_.set(ext_.thickness() * n.length(), n);
    return eOk;
}

ErrorStatus Line::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(start_);
    pts.push_back((start_ + end_) / 2);
    pts.push_back(end_);
    return eOk;
}

ErrorStatus Line::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx) {
        if (i == 0) start_ += off;
        else if (i == 1) {
            start_ += off;
            end_ += off;
        } else if (i == 2) end_ += off;
    }
    return eOk;
}

ErrorStatus Line::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                 std::vector<Point3>& pts) const
{
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

bool Line::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const double len = start_.distanceTo(end_);
    const Vector3 u = len > 0 ? (end_ - start_) / len : Vector3();
    p = start_ + u * t;
    if (d1) *d1 = u;
    if (d2) *d2 = {};
    return true;
}

ErrorStatus Line::getParamAtPoint(const Point3& p, double& param) const
{
    const double len = start_.distanceTo(end_);
    if (len == 0) return eDegenerateGeometry;
    const Vector3 u = (end_ - start_) / len;
    const double t = (p - start_).dot(u);
    if ((start_ + u * t).distanceTo(p) > 1e-10 * std::max(1.0, len) || t < -1e-10 * len || t > len * (1 + 1e-10))
        return eInvalidInput;
    param = std::clamp(t, 0.0, len);
    return eOk;
}

ErrorStatus Line::getDistAtParam(double t, double& d) const
{
    const double len = start_.distanceTo(end_);
    if (t < -1e-10 * len || t > len * (1 + 1e-10)) return eInvalidInput;
    d = t;
    return eOk;
}

ErrorStatus Line::getParamAtDist(double d, double& t) const
{
    const double len = start_.distanceTo(end_);
    if (d < -1e-10 * len || d > len * (1 + 1e-10)) return eInvalidInput;
    t = d;
    return eOk;
}

ErrorStatus Line::getClosestPointTo(const Point3& given, Point3& closest, bool extend) const
{
    const Vector3 d = end_ - start_;
    const double l2 = d.dot(d);
    if (l2 == 0) {
        closest = start_;
        return eOk;
    }
    double t = (given - start_).dot(d) / l2;
    if (!extend) t = std::clamp(t, 0.0, 1.0);
    closest = start_ + d * t;
    return eOk;
}

ErrorStatus Line::getOffsetCurves(double dist, std::vector<Entity*>& curves) const
{
    const Vector3 d = end_ - start_;
    Vector3 side = d.cross(ext_.normal()).normal();  // right of the direction
    if (side.length() == 0) return eDegenerateGeometry;
    auto* l = new Line(start_ + side * dist, end_ + side * dist);
    l->setPropertiesFrom(this);
    l->ext_ = ext_;
    curves.push_back(l);
    return eOk;
}

ErrorStatus Line::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    const double len = start_.distanceTo(end_);
    std::vector<double> ts;
    for (double t : params)
        if (t > 1e-10 * len && t < len * (1 - 1e-10)) ts.push_back(t);
    if (ts.empty()) return eInvalidInput;
    std::sort(ts.begin(), ts.end());
    ts.insert(ts.begin(), 0.0);
    ts.push_back(len);
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        if (ts[k + 1] - ts[k] <= 1e-12 * len) continue;
        Point3 a, b;
        evaluate(ts[k], a, nullptr, nullptr);
        evaluate(ts[k + 1], b, nullptr, nullptr);
        auto* l = new Line(a, b);
        l->setPropertiesFrom(this);
        l->ext_ = ext_;
        curves.push_back(l);
    }
    return eOk;
}

ErrorStatus Line::extend(double newParam)
{
    const double len = start_.distanceTo(end_);
    if (len == 0) return eDegenerateGeometry;
    Point3 p;
    evaluate(newParam, p, nullptr, nullptr);
    assertWriteEnabled();
    if (newParam < 0) start_ = p;
    else if (newParam > len) end_ = p;
    else return eInvalidInput;
    return eOk;
}

ErrorStatus Line::extend(bool atStart, const Point3& p)
{
    Point3 q;
    getClosestPointTo(p, q, true);
    if (q.distanceTo(p) > 1e-9 * std::max(1.0, start_.distanceTo(end_))) return eInvalidInput;
    assertWriteEnabled();
    if (atStart) start_ = p;
    else end_ = p;
    return eOk;
}

// --- POINT -----------------------------------------------------------------

ErrorStatus PointEntity::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbPoint");
    f->writePoint3d(10, pos_);
    writeThickness(f, ext_.thickness());
    writeNormal(f, ext_.normal());
    if (angle_ != 0) f->writeDouble(50, angle_);
    return eOk;
}

ErrorStatus PointEntity::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbPoint");
    pos_ = {};
    angle_ = 0;
    double t = 0;
    Vector3 n = kZAxis;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: pos_ = g.point(); break;
        case 39: t = g.d[0]; break;
        case 210: n = g.point(); break;
        case 50: angle_ = g.d[0]; break;
        default: f->leaveUnread(); break;
        }
    }
    ext_.set(t, n);
    return eOk;
}

ErrorStatus PointEntity::getGeomExtents(Extents3d& e) const
{
    e.add(pos_);
    return eOk;
}

ErrorStatus PointEntity::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    pos_ = m.apply(pos_);
    const Vector3 n = m.applyVector(ext_.normal());
    ext_.set(ext_.thickness() * n.length(), n);
    return eOk;
}

ErrorStatus PointEntity::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(pos_);
    return eOk;
}

ErrorStatus PointEntity::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    if (!idx.empty()) {
        assertWriteEnabled();
        pos_ += off;
    }
    return eOk;
}

ErrorStatus PointEntity::getOsnapPoints(OsnapMode mode, const Point3&, const Point3&,
                                        std::vector<Point3>& pts) const
{
    if (mode == OsnapMode::Node || mode == OsnapMode::Near) pts.push_back(pos_);
    return eOk;
}

// --- CIRCLE ----------------------------------------------------------------

Circle::Circle(const Point3& center, const Vector3& normal, double radius) : radius_(radius)
{
    ext_.setNormal(normal);
    ocsCenter_ = worldToOcs(center, ext_.normal());
}

Point3 Circle::center() const { return ocsToWorld(ocsCenter_, ext_.normal()); }

void Circle::setCenter(const Point3& p)
{
    assertWriteEnabled();
    ocsCenter_ = worldToOcs(p, ext_.normal());
}

void Circle::setNormal(const Vector3& n)
{
    assertWriteEnabled();
    const Point3 c = center();
    ext_.setNormal(n);
    ocsCenter_ = worldToOcs(c, ext_.normal());
}

ErrorStatus Circle::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbCircle");
    writeThickness(f, ext_.thickness());
    f->writePoint3d(10, ocsCenter_);
    f->writeDouble(40, radius_);
    writeNormal(f, ext_.normal());
    return eOk;
}

ErrorStatus Circle::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbCircle");
    ocsCenter_ = {};
    radius_ = 0;
    double t = 0;
    Vector3 n = kZAxis;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: ocsCenter_ = g.point(); break;
        case 40: radius_ = g.d[0]; break;
        case 39: t = g.d[0]; break;
        case 210: n = g.point(); break;
        default: f->leaveUnread(); break;
        }
    }
    ext_.set(t, n);
    return eOk;
}

void Circle::pieces(std::vector<Piece>& out) const
{
    Piece p;
    p.arc = true;
    p.full = true;
    p.center = ocsCenter_;
    p.normal = ext_.normal();
    p.radius = radius_;
    p.start = 0;
    p.end = 2 * kPi;
    out.push_back(p);
}

ErrorStatus Circle::getGeomExtents(Extents3d& e) const
{
    ErrorStatus es = Entity::getGeomExtents(e);
    if (ext_.thickness() != 0) {
        Extents3d top = e;
        const Vector3 d = ext_.normal() * ext_.thickness();
        e.add(top.min + d);
        e.add(top.max + d);
    }
    return es;
}

ErrorStatus Circle::transformBy(const Matrix3d& m)
{
    if (!uniformInPlane(m, ext_.normal())) return eNotApplicable;
    assertWriteEnabled();
    const Point3 c = m.apply(center());
    const Vector3 ax = ocsXAxis(ext_.normal());
    const double s = m.applyVector(ax).length();
    bool mirrored;
    const Vector3 n = transformedNormal(m, ext_.normal(), mirrored);
    const Vector3 nn = m.applyVector(ext_.normal());
    ext_.set(ext_.thickness() * nn.length(), n);
    ocsCenter_ = worldToOcs(c, ext_.normal());
    radius_ *= s;
    return eOk;
}

ErrorStatus Circle::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(center());
    for (int k = 0; k < 4; ++k) {
        Point3 p;
        evaluate(k * kPi / 2, p, nullptr, nullptr);
        pts.push_back(p);
    }
    return eOk;
}

ErrorStatus Circle::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx) {
        if (i == 0) setCenter(center() + off);
        else if (i >= 1 && i <= 4) {
            Point3 p;
            evaluate((i - 1) * kPi / 2, p, nullptr, nullptr);
            radius_ = (p + off).distanceTo(center());
        }
    }
    return eOk;
}

ErrorStatus Circle::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                   std::vector<Point3>& pts) const
{
    if (mode == OsnapMode::Tangent) {
        // Tangent points from last, in the circle's plane.
        const Point3 q = worldToOcs(last, ext_.normal());
        const double dx = q.x - ocsCenter_.x, dy = q.y - ocsCenter_.y, d = std::hypot(dx, dy);
        if (d > radius_) {
            const double base = std::atan2(dy, dx), a = std::acos(radius_ / d);
            for (double s : {base + a, base - a}) {
                Point3 p;
                evaluate(s, p, nullptr, nullptr);
                pts.push_back(p);
            }
        }
        return eOk;
    }
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

bool Circle::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const Vector3 n = ext_.normal();
    const double c = std::cos(t), s = std::sin(t);
    p = ocsToWorld({ocsCenter_.x + radius_ * c, ocsCenter_.y + radius_ * s, ocsCenter_.z}, n);
    if (d1) *d1 = ocsToWorldVector({-radius_ * s, radius_ * c, 0}, n);
    if (d2) *d2 = ocsToWorldVector({-radius_ * c, -radius_ * s, 0}, n);
    return true;
}

ErrorStatus Circle::getParamAtPoint(const Point3& p, double& param) const
{
    const Point3 q = worldToOcs(p, ext_.normal());
    const double r = std::hypot(q.x - ocsCenter_.x, q.y - ocsCenter_.y);
    if (std::fabs(r - radius_) > 1e-9 * std::max(1.0, radius_) ||
        std::fabs(q.z - ocsCenter_.z) > 1e-9 * std::max(1.0, radius_))
        return eInvalidInput;
    param = normalizeAngle(std::atan2(q.y - ocsCenter_.y, q.x - ocsCenter_.x));
    return eOk;
}

ErrorStatus Circle::getDistAtParam(double t, double& d) const
{
    if (t < -1e-12 || t > 2 * kPi + 1e-12) return eInvalidInput;
    d = radius_ * t;
    return eOk;
}

ErrorStatus Circle::getParamAtDist(double d, double& t) const
{
    if (radius_ <= 0 || d < -1e-12 || d > 2 * kPi * radius_ * (1 + 1e-12)) return eInvalidInput;
    t = d / radius_;
    return eOk;
}

ErrorStatus Circle::getClosestPointTo(const Point3& given, Point3& closest, bool) const
{
    const Point3 q = worldToOcs(given, ext_.normal());
    const double a = std::atan2(q.y - ocsCenter_.y, q.x - ocsCenter_.x);
    evaluate(a, closest, nullptr, nullptr);
    return eOk;
}

ErrorStatus Circle::getOffsetCurves(double d, std::vector<Entity*>& curves) const
{
    if (radius_ + d <= 0) return eInvalidInput;
    auto* c = new Circle();
    c->setPropertiesFrom(this);
    c->ext_ = ext_;
    c->ocsCenter_ = ocsCenter_;
    c->radius_ = radius_ + d;
    curves.push_back(c);
    return eOk;
}

ErrorStatus Circle::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    std::vector<double> ts;
    for (double t : params) ts.push_back(normalizeAngle(t));
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ts.end());
    if (ts.size() < 2) return eInvalidInput;  // one cut does not open a circle into two
    for (size_t k = 0; k < ts.size(); ++k) {
        const double a = ts[k], b = k + 1 < ts.size() ? ts[k + 1] : ts[0] + 2 * kPi;
        auto* arc = new Arc(center(), ext_.normal(), radius_, a, normalizeAngle(b));
        arc->setPropertiesFrom(this);
        curves.push_back(arc);
    }
    return eOk;
}

ErrorStatus Circle::getArea(double& area) const
{
    area = kPi * radius_ * radius_;
    return eOk;
}

// --- ARC -------------------------------------------------------------------

Arc::Arc(const Point3& center, const Vector3& normal, double radius, double start, double end)
    : radius_(radius), start_(start), end_(end)
{
    ext_.setNormal(normal);
    ocsCenter_ = worldToOcs(center, ext_.normal());
}

Point3 Arc::center() const { return ocsToWorld(ocsCenter_, ext_.normal()); }

void Arc::setCenter(const Point3& p)
{
    assertWriteEnabled();
    ocsCenter_ = worldToOcs(p, ext_.normal());
}

void Arc::setNormal(const Vector3& n)
{
    assertWriteEnabled();
    const Point3 c = center();
    ext_.setNormal(n);
    ocsCenter_ = worldToOcs(c, ext_.normal());
}

double Arc::totalAngle() const
{
    const double t = normalizeAngle(end_ - start_);
    return t == 0 && end_ != start_ ? 2 * kPi : t;
}

ErrorStatus Arc::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbCircle");
    writeThickness(f, ext_.thickness());
    f->writePoint3d(10, ocsCenter_);
    f->writeDouble(40, radius_);
    writeNormal(f, ext_.normal());
    f->writeString(100, u"AcDbArc");
    f->writeDouble(50, start_);
    f->writeDouble(51, end_);
    return eOk;
}

ErrorStatus Arc::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbCircle");
    ocsCenter_ = {};
    radius_ = start_ = end_ = 0;
    double t = 0;
    Vector3 n = kZAxis;
    Group g;
    auto read = [&]() {
        while (f->readItem(g) == eOk) {
            switch (g.code) {
            case 10: ocsCenter_ = g.point(); break;
            case 40: radius_ = g.d[0]; break;
            case 39: t = g.d[0]; break;
            case 210: n = g.point(); break;
            case 50: start_ = g.d[0]; break;
            case 51: end_ = g.d[0]; break;
            default: f->leaveUnread(); break;
            }
        }
    };
    read();
    if (f->atSubclassData(u"AcDbArc")) read();
    ext_.set(t, n);
    return eOk;
}

void Arc::pieces(std::vector<Piece>& out) const
{
    Piece p;
    p.arc = true;
    p.center = ocsCenter_;
    p.normal = ext_.normal();
    p.radius = radius_;
    p.start = start_;
    p.end = start_ + totalAngle();
    evaluate(start_, p.a, nullptr, nullptr);
    evaluate(p.end, p.b, nullptr, nullptr);
    out.push_back(p);
}

ErrorStatus Arc::getGeomExtents(Extents3d& e) const
{
    ErrorStatus es = Entity::getGeomExtents(e);
    if (ext_.thickness() != 0) {
        Extents3d base = e;
        const Vector3 d = ext_.normal() * ext_.thickness();
        e.add(base.min + d);
        e.add(base.max + d);
    }
    return es;
}

ErrorStatus Arc::transformBy(const Matrix3d& m)
{
    if (!uniformInPlane(m, ext_.normal())) return eNotApplicable;
    assertWriteEnabled();
    Point3 a, b;
    evaluate(start_, a, nullptr, nullptr);
    evaluate(start_ + totalAngle(), b, nullptr, nullptr);
    const Point3 c = m.apply(center());
    a = m.apply(a);
    b = m.apply(b);
    const double s = m.applyVector(ocsXAxis(ext_.normal())).length();
    bool mirrored;
    Vector3 n = m.applyVector(ext_.normal()).normal();
    transformedNormal(m, ext_.normal(), mirrored);
    const Vector3 nn = m.applyVector(ext_.normal());
    ext_.set(ext_.thickness() * nn.length(), n);
    ocsCenter_ = worldToOcs(c, ext_.normal());
    radius_ *= s;
    if (mirrored) std::swap(a, b);
    start_ = normalizeAngle(ocsAngleOf(a, ocsCenter_, ext_.normal()));
    end_ = normalizeAngle(ocsAngleOf(b, ocsCenter_, ext_.normal()));
    return eOk;
}

ErrorStatus Arc::getGripPoints(std::vector<Point3>& pts) const
{
    Point3 p;
    pts.push_back(center());
    evaluate(start_, p, nullptr, nullptr);
    pts.push_back(p);
    evaluate(start_ + totalAngle() / 2, p, nullptr, nullptr);
    pts.push_back(p);
    evaluate(start_ + totalAngle(), p, nullptr, nullptr);
    pts.push_back(p);
    return eOk;
}

ErrorStatus Arc::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx) {
        if (i == 0) setCenter(center() + off);
        else if (i == 2) {
            Point3 p;
            evaluate(start_ + totalAngle() / 2, p, nullptr, nullptr);
            radius_ = (p + off).distanceTo(center());
        } else if (i == 1 || i == 3) {
            Point3 p;
            evaluate(i == 1 ? start_ : start_ + totalAngle(), p, nullptr, nullptr);
            const double a = normalizeAngle(ocsAngleOf(p + off, ocsCenter_, ext_.normal()));
            if (i == 1) start_ = a;
            else end_ = a;
        }
    }
    return eOk;
}

ErrorStatus Arc::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                std::vector<Point3>& pts) const
{
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

bool Arc::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const Vector3 n = ext_.normal();
    const double c = std::cos(t), s = std::sin(t);
    p = ocsToWorld({ocsCenter_.x + radius_ * c, ocsCenter_.y + radius_ * s, ocsCenter_.z}, n);
    if (d1) *d1 = ocsToWorldVector({-radius_ * s, radius_ * c, 0}, n);
    if (d2) *d2 = ocsToWorldVector({-radius_ * c, -radius_ * s, 0}, n);
    return true;
}

ErrorStatus Arc::getParamAtPoint(const Point3& p, double& param) const
{
    const Point3 q = worldToOcs(p, ext_.normal());
    const double r = std::hypot(q.x - ocsCenter_.x, q.y - ocsCenter_.y);
    if (std::fabs(r - radius_) > 1e-9 * std::max(1.0, radius_)) return eInvalidInput;
    const double off = normalizeAngle(std::atan2(q.y - ocsCenter_.y, q.x - ocsCenter_.x) - start_);
    const double sweep = totalAngle();
    if (off > sweep + 1e-12) {
        if (2 * kPi - off < 1e-12) {
            param = start_;
            return eOk;
        }
        return eInvalidInput;
    }
    param = start_ + off;
    return eOk;
}

ErrorStatus Arc::getDistAtParam(double t, double& d) const
{
    const double off = t - start_;
    if (off < -1e-12 || off > totalAngle() + 1e-12) return eInvalidInput;
    d = radius_ * std::max(0.0, off);
    return eOk;
}

ErrorStatus Arc::getParamAtDist(double d, double& t) const
{
    if (radius_ <= 0 || d < -1e-12 || d > radius_ * totalAngle() * (1 + 1e-12)) return eInvalidInput;
    t = start_ + d / radius_;
    return eOk;
}

ErrorStatus Arc::getClosestPointTo(const Point3& given, Point3& closest, bool extend) const
{
    const Point3 q = worldToOcs(given, ext_.normal());
    const double a = std::atan2(q.y - ocsCenter_.y, q.x - ocsCenter_.x);
    const double off = normalizeAngle(a - start_);
    if (extend || off <= totalAngle()) {
        evaluate(a, closest, nullptr, nullptr);
        return eOk;
    }
    Point3 s, e;
    evaluate(start_, s, nullptr, nullptr);
    evaluate(start_ + totalAngle(), e, nullptr, nullptr);
    closest = s.distanceTo(given) <= e.distanceTo(given) ? s : e;
    return eOk;
}

ErrorStatus Arc::getOffsetCurves(double d, std::vector<Entity*>& curves) const
{
    if (radius_ + d <= 0) return eInvalidInput;
    auto* a = new Arc();
    a->setPropertiesFrom(this);
    a->ext_ = ext_;
    a->ocsCenter_ = ocsCenter_;
    a->radius_ = radius_ + d;
    a->start_ = start_;
    a->end_ = end_;
    curves.push_back(a);
    return eOk;
}

ErrorStatus Arc::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    const double sweep = totalAngle();
    std::vector<double> ts;
    for (double t : params) {
        const double off = t - start_;
        if (off > 1e-12 && off < sweep - 1e-12) ts.push_back(off);
    }
    if (ts.empty()) return eInvalidInput;
    std::sort(ts.begin(), ts.end());
    ts.insert(ts.begin(), 0.0);
    ts.push_back(sweep);
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        if (ts[k + 1] - ts[k] <= 1e-12) continue;
        auto* a = new Arc();
        a->setPropertiesFrom(this);
        a->ext_ = ext_;
        a->ocsCenter_ = ocsCenter_;
        a->radius_ = radius_;
        a->start_ = normalizeAngle(start_ + ts[k]);
        a->end_ = normalizeAngle(start_ + ts[k + 1]);
        curves.push_back(a);
    }
    return eOk;
}

ErrorStatus Arc::extend(double newParam)
{
    const double sweep = totalAngle();
    assertWriteEnabled();
    if (newParam < start_) start_ = normalizeAngle(newParam);
    else if (newParam > start_ + sweep) end_ = normalizeAngle(newParam);
    else return eInvalidInput;
    return eOk;
}

ErrorStatus Arc::extend(bool atStart, const Point3& p)
{
    const Point3 q = worldToOcs(p, ext_.normal());
    if (std::fabs(std::hypot(q.x - ocsCenter_.x, q.y - ocsCenter_.y) - radius_) > 1e-9 * std::max(1.0, radius_))
        return eInvalidInput;
    assertWriteEnabled();
    const double a = normalizeAngle(std::atan2(q.y - ocsCenter_.y, q.x - ocsCenter_.x));
    if (atStart) start_ = a;
    else end_ = a;
    return eOk;
}

ErrorStatus Arc::getArea(double& area) const
{
    const double t = totalAngle();
    area = radius_ * radius_ * (t - std::sin(t)) / 2;  // arc and its chord
    return eOk;
}

// --- ELLIPSE ---------------------------------------------------------------

Ellipse::Ellipse(const Point3& center, const Vector3& normal, const Vector3& majorAxis, double ratio,
                 double startParam, double endParam)
    : center_(center), normal_(normal.normal()), major_(majorAxis), ratio_(ratio), start_(startParam), end_(endParam)
{
}

void Ellipse::set(const Point3& center, const Vector3& normal, const Vector3& majorAxis, double ratio,
                  double startParam, double endParam)
{
    assertWriteEnabled();
    center_ = center;
    normal_ = normal.normal();
    major_ = majorAxis;
    ratio_ = ratio;
    start_ = startParam;
    end_ = endParam;
}

Vector3 Ellipse::minorAxis() const { return normal_.cross(major_) * ratio_; }

bool Ellipse::isClosed() const
{
    return std::fabs(normalizeAngle(end_ - start_)) < 1e-12 && end_ != start_;
}

ErrorStatus Ellipse::getEndParam(double& p) const
{
    double sweep = normalizeAngle(end_ - start_);
    if (sweep == 0) sweep = 2 * kPi;
    p = start_ + sweep;
    return eOk;
}

bool Ellipse::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const Vector3 mi = minorAxis();
    const double c = std::cos(t), s = std::sin(t);
    p = center_ + major_ * c + mi * s;
    if (d1) *d1 = major_ * -s + mi * c;
    if (d2) *d2 = major_ * -c - mi * s;
    return true;
}

ErrorStatus Ellipse::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbEllipse");
    f->writePoint3d(10, center_);
    f->writePoint3d(11, major_);
    f->writeVector3d(210, normal_);
    f->writeDouble(40, ratio_);
    f->writeDouble(41, start_);
    f->writeDouble(42, end_);
    return eOk;
}

ErrorStatus Ellipse::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbEllipse");
    center_ = {};
    major_ = {1, 0, 0};
    normal_ = kZAxis;
    ratio_ = 1;
    start_ = 0;
    end_ = 2 * kPi;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: center_ = g.point(); break;
        case 11: major_ = g.point(); break;
        case 210: normal_ = g.point().normal(); break;
        case 40: ratio_ = g.d[0]; break;
        case 41: start_ = g.d[0]; break;
        case 42: end_ = g.d[0]; break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

void Ellipse::pieces(std::vector<Piece>& out) const
{
    // Chords fine enough for selection and intersections (0.01% of the axis).
    double a, b;
    getStartParam(a);
    getEndParam(b);
    const int n = 720;
    Point3 prev;
    evaluate(a, prev, nullptr, nullptr);
    for (int k = 1; k <= n; ++k) {
        Point3 p;
        evaluate(a + (b - a) * k / n, p, nullptr, nullptr);
        Piece pc;
        pc.a = prev;
        pc.b = p;
        out.push_back(pc);
        prev = p;
    }
}

ErrorStatus Ellipse::getGeomExtents(Extents3d& e) const
{
    // Extremes per axis: where the derivative of that coordinate vanishes.
    double a, b;
    getStartParam(a);
    getEndParam(b);
    const Vector3 mi = minorAxis();
    Point3 p;
    evaluate(a, p, nullptr, nullptr);
    e.add(p);
    evaluate(b, p, nullptr, nullptr);
    e.add(p);
    const double comps[3][2] = {{major_.x, mi.x}, {major_.y, mi.y}, {major_.z, mi.z}};
    for (const auto& c : comps) {
        const double t0 = std::atan2(c[1], c[0]);
        for (int k = -4; k <= 4; ++k) {
            const double t = t0 + k * kPi;
            if (t >= a && t <= b) {
                evaluate(t, p, nullptr, nullptr);
                e.add(p);
            }
        }
    }
    return eOk;
}

ErrorStatus Ellipse::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    // Conjugate semi-diameters after the transformation, then their axes.
    const Vector3 P = m.applyVector(major_), Q = m.applyVector(minorAxis());
    const Point3 c = m.apply(center_);
    const double den = P.dot(P) - Q.dot(Q);
    double t0 = 0.5 * std::atan2(2 * P.dot(Q), den);
    Vector3 maj = P * std::cos(t0) + Q * std::sin(t0);
    Vector3 mino = P * -std::sin(t0) + Q * std::cos(t0);
    if (mino.length() > maj.length()) {
        t0 += kPi / 2;
        maj = P * std::cos(t0) + Q * std::sin(t0);
        mino = P * -std::sin(t0) + Q * std::cos(t0);
    }
    Vector3 n = maj.cross(mino).normal();
    const Vector3 tn = m.applyVector(normal_);
    // A point at t before lies at t - t0 after; when the new normal would
    // point against the transformed one (a mirror), it is turned round and
    // the parameters run the other way.
    double s = start_ - t0, e = end_ - t0;
    if (n.dot(tn) < 0) {
        n = -n;
        const double ns = -e, ne = -s;
        s = ns;
        e = ne;
    }
    const bool whole = isClosed();
    center_ = c;
    major_ = maj;
    normal_ = n;
    ratio_ = maj.length() > 0 ? mino.length() / maj.length() : 1;
    if (whole) {
        start_ = 0;
        end_ = 2 * kPi;
    } else {
        start_ = normalizeAngle(s);
        end_ = normalizeAngle(e);
    }
    return eOk;
}

ErrorStatus Ellipse::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(center_);
    pts.push_back(center_ + major_);
    pts.push_back(center_ + minorAxis());
    pts.push_back(center_ - major_);
    pts.push_back(center_ - minorAxis());
    return eOk;
}

ErrorStatus Ellipse::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx)
        if (i == 0) center_ += off;
    return eOk;
}

ErrorStatus Ellipse::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                    std::vector<Point3>& pts) const
{
    if (mode == OsnapMode::Center) {
        pts.push_back(center_);
        return eOk;
    }
    if (mode == OsnapMode::Quad) {
        double a, b;
        getStartParam(a);
        getEndParam(b);
        for (int k = -4; k <= 8; ++k) {
            const double t = k * kPi / 2;
            if (t >= a && t <= b) {
                Point3 p;
                evaluate(t, p, nullptr, nullptr);
                pts.push_back(p);
            }
        }
        return eOk;
    }
    if (mode == OsnapMode::End && !isClosed()) {
        Point3 p;
        getStartPoint(p);
        pts.push_back(p);
        getEndPoint(p);
        pts.push_back(p);
        return eOk;
    }
    if (mode == OsnapMode::Near) {
        Point3 p;
        getClosestPointTo(pick, p);
        pts.push_back(p);
        return eOk;
    }
    (void)last;
    return eOk;
}

ErrorStatus Ellipse::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    double a, b;
    getStartParam(a);
    getEndParam(b);
    std::vector<double> ts;
    for (double t : params)
        if (t > a + 1e-12 && t < b - 1e-12) ts.push_back(t);
    if (ts.empty()) return eInvalidInput;
    std::sort(ts.begin(), ts.end());
    ts.insert(ts.begin(), a);
    ts.push_back(b);
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        auto* e = new Ellipse(center_, normal_, major_, ratio_, ts[k], ts[k + 1]);
        e->setPropertiesFrom(this);
        curves.push_back(e);
    }
    return eOk;
}

ErrorStatus Ellipse::getArea(double& area) const
{
    double a, b;
    getStartParam(a);
    getEndParam(b);
    const double A = major_.length(), B = A * ratio_;
    // Sector from the centre plus the chord's triangle correction.
    const double t = b - a;
    area = A * B * (t - std::sin(t)) / 2;
    if (isClosed()) area = kPi * A * B;
    return eOk;
}

// --- SPLINE ----------------------------------------------------------------

ErrorStatus Spline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                 std::vector<Point3> ctrl, std::vector<double> knots, std::vector<double> weights)
{
    if (degree < 1 || ctrl.size() < static_cast<size_t>(degree) + 1 ||
        knots.size() != ctrl.size() + static_cast<size_t>(degree) + 1 ||
        (!weights.empty() && weights.size() != ctrl.size()))
        return eInvalidInput;
    for (size_t k = 1; k < knots.size(); ++k)
        if (knots[k] < knots[k - 1]) return eInvalidInput;
    assertWriteEnabled();
    degree_ = static_cast<int16_t>(degree);
    flags_ = static_cast<int16_t>((closed ? 1 : 0) | (periodic ? 2 : 0) | (rational || !weights.empty() ? 4 : 0) |
                                  (flags_ & 8));
    ctrl_ = std::move(ctrl);
    knots_ = std::move(knots);
    weights_ = std::move(weights);
    return eOk;
}

bool Spline::isPlanar() const { return (flags_ & 8) != 0 || normal_.length() > 0; }

ErrorStatus Spline::getStartParam(double& p) const
{
    if (knots_.size() < static_cast<size_t>(degree_) + 2) return eDegenerateGeometry;
    p = knots_[static_cast<size_t>(degree_)];
    return eOk;
}

ErrorStatus Spline::getEndParam(double& p) const
{
    if (knots_.size() < static_cast<size_t>(degree_) + 2 || ctrl_.empty()) return eDegenerateGeometry;
    p = knots_[ctrl_.size()];
    return eOk;
}

bool Spline::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const int n = static_cast<int>(ctrl_.size());
    const int deg = degree_;
    if (n < deg + 1 || knots_.size() != static_cast<size_t>(n + deg + 1)) return false;
    t = std::clamp(t, knots_[deg], knots_[n]);
    int span = deg;
    while (span < n - 1 && t >= knots_[span + 1]) ++span;
    // Basis functions and their derivatives (de Boor-Cox, up to order 2).
    const int order = deg + 1;
    std::vector<std::vector<double>> ndu(order, std::vector<double>(order));
    std::vector<double> left(order), right(order);
    ndu[0][0] = 1;
    for (int j = 1; j <= deg; ++j) {
        left[j] = t - knots_[span + 1 - j];
        right[j] = knots_[span + j] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double tmp = ndu[j][r] != 0 ? ndu[r][j - 1] / ndu[j][r] : 0;
            ndu[r][j] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        ndu[j][j] = saved;
    }
    const int nd = std::min(2, deg);
    std::vector<std::vector<double>> ders(3, std::vector<double>(order, 0));
    for (int j = 0; j <= deg; ++j) ders[0][j] = ndu[j][deg];
    std::vector<std::vector<double>> a(2, std::vector<double>(order));
    for (int r = 0; r <= deg; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1;
        for (int k = 1; k <= nd; ++k) {
            double d = 0;
            const int rk = r - k, pk = deg - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] != 0 ? a[s1][0] / ndu[pk + 1][rk] : 0;
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : deg - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = ndu[pk + 1][rk + j] != 0 ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j] : 0;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = ndu[pk + 1][r] != 0 ? -a[s1][k - 1] / ndu[pk + 1][r] : 0;
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            std::swap(s1, s2);
        }
    }
    double rr = deg;
    for (int k = 1; k <= nd; ++k) {
        for (int j = 0; j <= deg; ++j) ders[k][j] *= rr;
        rr *= deg - k;
    }
    // Homogeneous sums (weights 1 when not rational).
    Vector3 A[3];
    double W[3] = {0, 0, 0};
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j <= deg; ++j) {
            const int i = span - deg + j;
            const double w = weights_.empty() ? 1.0 : weights_[i];
            A[k] += ctrl_[i] * (ders[k][j] * w);
            W[k] += ders[k][j] * w;
        }
    if (W[0] == 0) return false;
    const Vector3 C0 = A[0] / W[0];
    const Vector3 C1 = (A[1] - C0 * W[1]) / W[0];
    const Vector3 C2 = (A[2] - C1 * (2 * W[1]) - C0 * W[2]) / W[0];
    p = C0;
    if (d1) *d1 = C1;
    if (d2) *d2 = C2;
    return true;
}

ErrorStatus Spline::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbSpline");
    if (normal_.length() > 0) f->writeVector3d(210, normal_);
    f->writeInt16(70, flags_);
    f->writeInt16(71, degree_);
    f->writeInt16(72, static_cast<int>(knots_.size()));
    f->writeInt16(73, static_cast<int>(ctrl_.size()));
    f->writeInt16(74, static_cast<int>(fit_.size()));
    f->writeDouble(42, knotTol_);
    f->writeDouble(43, ctrlTol_);
    if (!fit_.empty()) f->writeDouble(44, fitTol_);
    if (hasTangents_[0]) f->writeVector3d(12, startTangent_);
    if (hasTangents_[1]) f->writeVector3d(13, endTangent_);
    for (double k : knots_) f->writeDouble(40, k);
    if (!weights_.empty())
        for (double w : weights_) f->writeDouble(41, w);
    for (const Point3& p : ctrl_) f->writePoint3d(10, p);
    for (const Point3& p : fit_) f->writePoint3d(11, p);
    return eOk;
}

ErrorStatus Spline::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbSpline");
    normal_ = {};
    flags_ = 0;
    degree_ = 3;
    knots_.clear();
    weights_.clear();
    ctrl_.clear();
    fit_.clear();
    hasTangents_[0] = hasTangents_[1] = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 210: normal_ = g.point(); break;
        case 70: flags_ = static_cast<int16_t>(g.i); break;
        case 71: degree_ = static_cast<int16_t>(std::clamp<int64_t>(g.i, 1, 25)); break;
        case 72:
        case 73:
        case 74: break;  // counts: the lists say it
        case 42: knotTol_ = g.d[0]; break;
        case 43: ctrlTol_ = g.d[0]; break;
        case 44: fitTol_ = g.d[0]; break;
        case 12: startTangent_ = g.point(); hasTangents_[0] = true; break;
        case 13: endTangent_ = g.point(); hasTangents_[1] = true; break;
        case 40: knots_.push_back(g.d[0]); break;
        case 41: weights_.push_back(g.d[0]); break;
        case 10: ctrl_.push_back(g.point()); break;
        case 11: fit_.push_back(g.point()); break;
        default: f->leaveUnread(); break;
        }
    }
    if (!weights_.empty() && weights_.size() != ctrl_.size()) weights_.clear();
    return eOk;
}

void Spline::pieces(std::vector<Piece>& out) const
{
    double a, b;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return;
    const int n = std::max<int>(64, static_cast<int>(ctrl_.size()) * 32);
    Point3 prev;
    evaluate(a, prev, nullptr, nullptr);
    for (int k = 1; k <= n; ++k) {
        Point3 p;
        evaluate(a + (b - a) * k / n, p, nullptr, nullptr);
        Piece pc;
        pc.a = prev;
        pc.b = p;
        out.push_back(pc);
        prev = p;
    }
}

ErrorStatus Spline::getGeomExtents(Extents3d& e) const
{
    if (ctrl_.empty()) return eDegenerateGeometry;
    std::vector<Piece> ps;
    pieces(ps);
    for (const Piece& p : ps) {
        e.add(p.a);
        e.add(p.b);
    }
    return eOk;
}

ErrorStatus Spline::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    for (Point3& p : ctrl_) p = m.apply(p);
    for (Point3& p : fit_) p = m.apply(p);
    if (hasTangents_[0]) startTangent_ = m.applyVector(startTangent_);
    if (hasTangents_[1]) endTangent_ = m.applyVector(endTangent_);
    if (normal_.length() > 0) normal_ = m.applyVector(normal_).normal();
    return eOk;
}

ErrorStatus Spline::getGripPoints(std::vector<Point3>& pts) const
{
    const auto& src = fit_.empty() ? ctrl_ : fit_;
    pts.insert(pts.end(), src.begin(), src.end());
    return eOk;
}

ErrorStatus Spline::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    auto& src = fit_.empty() ? ctrl_ : fit_;
    for (int i : idx)
        if (i >= 0 && static_cast<size_t>(i) < src.size()) src[static_cast<size_t>(i)] += off;
    return eOk;
}

ErrorStatus Spline::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                   std::vector<Point3>& pts) const
{
    if (mode == OsnapMode::End) {
        Point3 p;
        if (getStartPoint(p) == eOk) pts.push_back(p);
        if (getEndPoint(p) == eOk) pts.push_back(p);
        return eOk;
    }
    if (mode == OsnapMode::Near) {
        Point3 p;
        if (getClosestPointTo(pick, p) == eOk) pts.push_back(p);
        return eOk;
    }
    (void)last;
    return eOk;
}

ErrorStatus Spline::getArea(double& area) const { return Curve::getArea(area); }

// --- 3DFACE ----------------------------------------------------------------

Face::Face(const Point3& a, const Point3& b, const Point3& c, const Point3& d) : pts_{a, b, c, d} {}

void Face::setEdgeVisibleAt(int i, bool visible)
{
    assertWriteEnabled();
    const int bit = 1 << (i & 3);
    edges_ = static_cast<int16_t>(visible ? edges_ & ~bit : edges_ | bit);
}

ErrorStatus Face::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbFace");
    for (int k = 0; k < 4; ++k) f->writePoint3d(10 + k, pts_[k]);
    if (edges_) f->writeInt16(70, edges_);
    return eOk;
}

ErrorStatus Face::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbFace");
    for (Point3& p : pts_) p = {};
    edges_ = 0;
    bool has3 = false;
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code >= 10 && g.code <= 13) {
            pts_[g.code - 10] = g.point();
            if (g.code == 13) has3 = true;
        } else if (g.code == 70) {
            edges_ = static_cast<int16_t>(g.i);
        } else {
            f->leaveUnread();
        }
    }
    if (!has3) pts_[3] = pts_[2];
    return eOk;
}

void Face::pieces(std::vector<Piece>& out) const
{
    for (int k = 0; k < 4; ++k) {
        if (pts_[k] == pts_[(k + 1) & 3]) continue;
        Piece p;
        p.a = pts_[k];
        p.b = pts_[(k + 1) & 3];
        out.push_back(p);
    }
}

ErrorStatus Face::getGeomExtents(Extents3d& e) const
{
    for (const Point3& p : pts_) e.add(p);
    return eOk;
}

ErrorStatus Face::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    for (Point3& p : pts_) p = m.apply(p);
    return eOk;
}

ErrorStatus Face::getGripPoints(std::vector<Point3>& pts) const
{
    pts.insert(pts.end(), pts_, pts_ + 4);
    return eOk;
}

ErrorStatus Face::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx)
        if (i >= 0 && i < 4) pts_[i] += off;
    return eOk;
}

ErrorStatus Face::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                 std::vector<Point3>& pts) const
{
    if (mode == OsnapMode::End) {
        pts.insert(pts.end(), pts_, pts_ + 4);
        return eOk;
    }
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

// --- SOLID -----------------------------------------------------------------

Point3 Solid::pointAt(int i) const { return ocsToWorld(pts_[i & 3], ext_.normal()); }

void Solid::setPointAt(int i, const Point3& p)
{
    assertWriteEnabled();
    pts_[i & 3] = worldToOcs(p, ext_.normal());
}

ErrorStatus Solid::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbTrace");
    for (int k = 0; k < 4; ++k) f->writePoint3d(10 + k, pts_[k]);
    writeThickness(f, ext_.thickness());
    writeNormal(f, ext_.normal());
    return eOk;
}

ErrorStatus Solid::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbTrace");
    for (Point3& p : pts_) p = {};
    double t = 0;
    Vector3 n = kZAxis;
    bool has3 = false;
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code >= 10 && g.code <= 13) {
            pts_[g.code - 10] = g.point();
            if (g.code == 13) has3 = true;
        } else if (g.code == 39) t = g.d[0];
        else if (g.code == 210) n = g.point();
        else f->leaveUnread();
    }
    if (!has3) pts_[3] = pts_[2];
    ext_.set(t, n);
    return eOk;
}

void Solid::pieces(std::vector<Piece>& out) const
{
    static const int order[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) {
        const Point3 a = pointAt(order[k]), b = pointAt(order[(k + 1) & 3]);
        if (a == b) continue;
        Piece p;
        p.a = a;
        p.b = b;
        out.push_back(p);
    }
}

ErrorStatus Solid::getGeomExtents(Extents3d& e) const
{
    for (int k = 0; k < 4; ++k) e.add(pointAt(k));
    return eOk;
}

ErrorStatus Solid::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    Point3 w[4];
    for (int k = 0; k < 4; ++k) w[k] = m.apply(pointAt(k));
    const Vector3 tn = m.applyVector(ext_.normal());
    ext_.set(ext_.thickness() * tn.length(), tn);
    for (int k = 0; k < 4; ++k) pts_[k] = worldToOcs(w[k], ext_.normal());
    return eOk;
}

ErrorStatus Solid::getGripPoints(std::vector<Point3>& pts) const
{
    for (int k = 0; k < 4; ++k) pts.push_back(pointAt(k));
    return eOk;
}

ErrorStatus Solid::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    for (int i : idx)
        if (i >= 0 && i < 4) setPointAt(i, pointAt(i) + off);
    return eOk;
}

// --- SEQEND, BLOCK, ENDBLK ------------------------------------------------

ErrorStatus SequenceEnd::dxfOutFields(DxfFiler* f) const { return Entity::dxfOutFields(f); }
ErrorStatus SequenceEnd::dxfInFields(DxfFiler* f) { return Entity::dxfInFields(f); }

ErrorStatus BlockBegin::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    auto* b = objectCast<BlockTableRecord>(peek(ownerId()));
    f->writeString(100, u"AcDbBlockBegin");
    if (b) {
        f->writeString(2, b->name());
        f->writeInt16(70, b->blockFlags());
        f->writePoint3d(10, b->origin());
        f->writeString(3, b->name());
        f->writeString(1, b->pathName());
        if (!b->comments().empty() && f->dxfVersion() > DxfVersion::R12) f->writeString(4, b->comments());
    }
    return eOk;
}

ErrorStatus BlockBegin::dxfInFields(DxfFiler* f)
{
    // The block's own groups are the reader's (it gives them to the record).
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbBlockBegin");
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code != 2 && g.code != 3 && g.code != 70 && g.code != 10 && g.code != 1 && g.code != 4)
            f->leaveUnread();
    }
    return eOk;
}

ErrorStatus BlockEnd::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbBlockEnd");
    return eOk;
}

ErrorStatus BlockEnd::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbBlockEnd");
    return eOk;
}

}  // namespace cad
