// Feature lines: vertices with elevations and bulges (FeatureLine.h).
#include "platform/cad/FeatureLine.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/Path.h"

namespace cad {
namespace {

Object* makeFeatureLine() { return new FeatureLine(); }

Path pathOf(const std::vector<Point3>& pts, const std::vector<double>& bulges, bool closed)
{
    Path p;
    p.pts = pts;
    p.bulges = bulges;
    p.closed = closed;
    return p;
}

}  // namespace

const ClassInfo* FeatureLine::desc()
{
    static const ClassInfo c = [] {
        ClassInfo i;
        i.name = "AeccDbFeatureLine";
        i.parent = Curve::desc();
        i.dxfName = "AECC_FEATURE_LINE";
        i.appName = "Tavik Civil";
        i.create = makeFeatureLine;
        i.custom = true;
        return i;
    }();
    return &c;
}
const ClassInfo* FeatureLine::isA() const { return desc(); }

void FeatureLine::addVertex(const Point3& p, double bulge)
{
    assertWriteEnabled();
    pts_.push_back(p);
    bulges_.push_back(std::isfinite(bulge) ? bulge : 0);
}

ErrorStatus FeatureLine::setElevationAt(int i, double z)
{
    if (i < 0 || i >= numVertices() || !std::isfinite(z)) return eInvalidIndex;
    assertWriteEnabled();
    pts_[static_cast<size_t>(i)].z = z;
    return eOk;
}

ErrorStatus FeatureLine::setBulgeAt(int i, double bulge)
{
    if (i < 0 || i >= numVertices() || !std::isfinite(bulge)) return eInvalidIndex;
    assertWriteEnabled();
    bulges_[static_cast<size_t>(i)] = bulge;
    return eOk;
}

ErrorStatus FeatureLine::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AeccDbFeatureLine");
    f->writeInt32(90, static_cast<int32_t>(pts_.size()));
    f->writeInt16(70, closed_ ? 1 : 0);
    for (size_t k = 0; k < pts_.size(); ++k) {
        f->writePoint3d(10, pts_[k]);
        f->writeDouble(42, bulges_[k]);
    }
    return eOk;
}

ErrorStatus FeatureLine::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AeccDbFeatureLine");
    pts_.clear();
    bulges_.clear();
    closed_ = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 90: pts_.reserve(static_cast<size_t>(std::clamp<int64_t>(g.i, 0, 1 << 16))); break;
        case 70: closed_ = (g.i & 1) != 0; break;
        case 10:
            pts_.push_back(g.point());
            bulges_.push_back(0);
            break;
        case 42: if (!bulges_.empty() && std::isfinite(g.d[0])) bulges_.back() = g.d[0]; break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

ErrorStatus FeatureLine::transformBy(const Matrix3d& m)
{
    // Arcs are in plan: they stay arcs under a plan rotation, a move and a
    // uniform scale of x and y.
    const Vector3 a = m.applyVector({1, 0, 0}), b = m.applyVector({0, 1, 0});
    if (std::fabs(a.z) > 1e-12 || std::fabs(b.z) > 1e-12 || std::fabs(a.length() - b.length()) > 1e-10 * a.length() ||
        std::fabs(a.dot(b)) > 1e-10 * a.length() * b.length())
        return eNotApplicable;
    assertWriteEnabled();
    const bool mirrored = a.x * b.y - a.y * b.x < 0;
    for (size_t k = 0; k < pts_.size(); ++k) {
        pts_[k] = m.apply(pts_[k]);
        if (mirrored) bulges_[k] = -bulges_[k];
    }
    return eOk;
}

ErrorStatus FeatureLine::getGripPoints(std::vector<Point3>& pts) const
{
    pts.insert(pts.end(), pts_.begin(), pts_.end());
    return eOk;
}

ErrorStatus FeatureLine::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx)
        if (i >= 0 && i < numVertices()) pts_[static_cast<size_t>(i)] = pts_[static_cast<size_t>(i)] + off;
    return eOk;
}

void FeatureLine::pieces(std::vector<Piece>& out) const { pathOf(pts_, bulges_, closed_).pieces(out); }

ErrorStatus FeatureLine::getEndParam(double& p) const
{
    p = pathOf(pts_, bulges_, closed_).endParam();
    return eOk;
}

bool FeatureLine::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    return !pts_.empty() && pathOf(pts_, bulges_, closed_).evaluate(t, p, d1, d2);
}

}  // namespace cad
