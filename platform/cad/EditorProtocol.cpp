// The editor's side of the entities' finer protocol: the LIST command, the
// selection marker under a pick and the object snap at a point.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/cad/Commands.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SysVars.h"

namespace cad {

namespace {

// Records what an entity draws and how far each marked primitive passes
// from a point, in the display plane.
class MarkerHit : public DrawContext {
public:
    MarkerHit(Database* db, const Point3& pick, const Matrix3d& view)
        : DrawContext(db, RegenType::StandardDisplay), pick_(view.apply(pick)), view_(view)
    {
        // The third row of the view matrix gives the eye's z axis in world coordinates, so
        // viewDir_ and worldToEye_ must both come from the same view.
        viewDir_ = Vector3(view.m[2][0], view.m[2][1], view.m[2][2]);
        worldToEye_ = view;
    }
    long best() const { return marker_; }

    void emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                  bool closed, bool) override
    {
        const size_t n = pts.size();
        // An open path of n points gives n - 1 segments and a closed one n, the last running back
        // to point 0. A single point gives none, even when closed.
        for (size_t i = 0; i + 1 < n || (closed && i < n && n > 1); ++i) {
            const Point3& a = pts[i];
            const Point3& b = pts[(i + 1) % n];
            const double bulge = i < bulges.size() ? bulges[i] : 0;
            if (bulge == 0) {
                segment(a, b);
                continue;
            }
            // An arc as chords fine enough to tell segments apart.
            const Point3 la = worldToOcs(a, normal), lb = worldToOcs(b, normal);
            // The bulge is the tangent of a quarter of the arc's angle, negative for clockwise: a
            // bulge of 1 gives pi, a half circle.
            const double ang = 4 * std::atan(bulge);
            const double dx = lb.x - la.x, dy = lb.y - la.y;
            // The centre lies k chord lengths from the chord's middle, on its left when k is
            // positive. With la (0,0), lb (1,0) and bulge 0.4142, k is 0.5 and the centre (0.5,
            // 0.5); with bulge 1, k is 0 and the centre is the middle itself.
            const double k = (1 - bulge * bulge) / (4 * bulge);
            const Point3 c(la.x + dx / 2 - dy * k, la.y + dy / 2 + dx * k, la.z);
            const double a0 = std::atan2(la.y - c.y, la.x - c.x);
            const double r = std::hypot(la.x - c.x, la.y - c.y);
            Point3 prev = a;
            for (int j = 1; j <= 32; ++j) {
                const double t = a0 + ang * j / 32;
                // The last chord ends on b itself, so rounding leaves no gap before the next
                // segment.
                const Point3 q = j == 32 ? b : ocsToWorld({c.x + r * std::cos(t), c.y + r * std::sin(t), la.z}, normal);
                segment(prev, q);
                prev = q;
            }
        }
    }
    void emitCircle(const Point3& center, double radius, const Vector3& normal, bool) override
    {
        const Point3 c = worldToOcs(center, normal);
        Point3 prev = ocsToWorld({c.x + radius, c.y, c.z}, normal);
        for (int k = 1; k <= 64; ++k) {
            const double t = 2 * M_PI * k / 64;
            const Point3 q = ocsToWorld({c.x + radius * std::cos(t), c.y + radius * std::sin(t), c.z}, normal);
            segment(prev, q);
            prev = q;
        }
    }

private:
    void segment(const Point3& wa, const Point3& wb)
    {
        // Only x and y in the display plane count below: a primitive far behind another can still
        // be the nearest.
        const Point3 a = view_.apply(wa), b = view_.apply(wb);
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        // A segment seen end on has no length in the plane; t = 0 then measures to its start and
        // avoids dividing by zero.
        double t = l2 > 0 ? ((pick_.x - a.x) * dx + (pick_.y - a.y) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(a.x + dx * t - pick_.x, a.y + dy * t - pick_.y);
        // The comparison is strict, so of two primitives equally near the one drawn first keeps
        // the marker. The marker must be read now, as the traits change while the entity draws.
        if (d < dist_) {
            dist_ = d;
            marker_ = traits_.selectionMarker();
        }
    }
    Point3 pick_;
    Matrix3d view_;
    double dist_ = std::numeric_limits<double>::infinity();
    long marker_ = 0;
};

void cmdList()
{
    AdsName ss;
    // A selection made before the command is taken first; the user is asked only when there is
    // none.
    if (ssGet(u"I", nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) {
        const int rc = ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss);
        if (rc == RTCAN) throw CommandCancel{};
        if (rc != RTNORM) fail(u"aucun objet choisi");
    }
    setPickFirst({});
    int32_t n = 0;
    ssLength(ss, n);
    // The ids are copied out so that the selection set is freed before any entity is listed.
    std::vector<ObjectId> ids;
    for (int32_t i = 0; i < n; ++i) {
        AdsName en;
        ObjectId id;
        if (ssName(ss, i, en) == RTNORM && getObjectId(id, en) == eOk) ids.push_back(id);
    }
    ssFree(ss);
    for (ObjectId id : ids) {
        ObjectPtr<Entity> e(id, OpenMode::Read);
        if (e) e->list();
    }
    printText(u"\n");
}

}  // namespace

long gsMarkerAt(const Entity* e, const Point3& pick, const Matrix3d& viewXform)
{
    if (!e) return 0;
    MarkerHit hit(e->database(), pick, viewXform);
    hit.drawChild(e);
    return hit.best();
}

int osnap(const Point3& point, std::u16string_view modes, Point3& result)
{
    Point3 w;
    // The point comes in the UCS (1), while picking and snapping work in world coordinates (0).
    trans(point, 1, 0, false, w);
    AdsName ss;
    if (ssGet(u"", &w, nullptr, nullptr, nullptr, ss) != RTNORM) return RTERROR;
    AdsName en;
    ssName(ss, 0, en);
    ssFree(ss);
    ObjectId id;
    getObjectId(id, en);
    auto* e = objectCast<Entity>(peek(id));
    if (!e) return RTERROR;
    const Matrix3d view = viewWorldToDcs(currentView());
    const long marker = gsMarkerAt(e, w, view);
    static const std::pair<const char16_t*, OsnapMode> kModes[] = {
        {u"END", OsnapMode::End},           {u"MID", OsnapMode::Mid},          {u"CEN", OsnapMode::Center},
        {u"NOD", OsnapMode::Node},          {u"QUA", OsnapMode::Quad},         {u"INT", OsnapMode::Intersection},
        {u"INS", OsnapMode::Insertion},     {u"PER", OsnapMode::Perpendicular}, {u"TAN", OsnapMode::Tangent},
        {u"NEA", OsnapMode::Near}};
    std::u16string spec(modes);
    // Only ASCII letters are raised, which is enough for the keys of the table.
    for (char16_t& c : spec)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    double best = std::numeric_limits<double>::infinity();
    Point3 found;
    for (const auto& [key, mode] : kModes) {
        if (spec.find(key) == std::u16string::npos) continue;
        std::vector<Point3> pts;
        e->getOsnapPointsAt(mode, marker, w, w, view, pts);
        // Points of all the modes named compete on distance alone; at equal distance the mode
        // earlier in the table wins, whatever the order in the text.
        for (const Point3& q : pts)
            if (q.distanceTo(w) < best) {
                best = q.distanceTo(w);
                found = q;
            }
    }
    // best is still infinite when no known mode was named or none gave a point; result is then
    // left untouched.
    if (!(best < std::numeric_limits<double>::infinity())) return RTERROR;
    trans(found, 0, 1, false, result);
    return RTNORM;
}

void registerEditorCommands() { addBuiltinCommand(u"LIST", kCmdUsePickSet, cmdList); }

}  // namespace cad
