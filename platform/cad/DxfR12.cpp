// What the entities that R12 lacks become in an R12 file: the shapes R12
// can show (polylines, lines, texts, block references), or nothing.
#include <algorithm>
#include <cmath>

#include "platform/cad/Dxf.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Path.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

double r12ChordTolerance(double size)
{
    // A thousandth of a drawing unit (a millimetre for metres), finer on
    // small curves: a ten-thousandth of their size.
    return std::min(1e-3, std::max(size, 1e-12) * 1e-4);
}

namespace {

double distToSegment(const Point3& p, const Point3& a, const Point3& b)
{
    const Vector3 ab = b - a;
    const double l2 = ab.dot(ab);
    double t = l2 > 0 ? (p - a).dot(ab) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return p.distanceTo(a + ab * t);
}

// Points of a curve from t0 to t1 (both included) whose chords stay within
// tol of it: each piece is split until its quarter points lie within tol
// (65,536 points at most).
void flatten(const Curve* c, double t0, double t1, int pieces, double tol, std::vector<Point3>& out)
{
    struct Span {
        double a, b;
        Point3 pa, pb;
        int depth;
    };
    Point3 p;
    c->evaluate(t0, p, nullptr, nullptr);
    out.push_back(p);
    std::vector<Span> stack;
    for (int k = pieces; k-- > 0;) {
        const double a = t0 + (t1 - t0) * k / pieces, b = t0 + (t1 - t0) * (k + 1) / pieces;
        Point3 pa, pb;
        c->evaluate(a, pa, nullptr, nullptr);
        c->evaluate(b, pb, nullptr, nullptr);
        stack.push_back({a, b, pa, pb, 0});
    }
    while (!stack.empty()) {
        Span s = stack.back();
        stack.pop_back();
        double worst = 0;
        for (double f : {0.25, 0.5, 0.75}) {
            Point3 q;
            c->evaluate(s.a + (s.b - s.a) * f, q, nullptr, nullptr);
            worst = std::max(worst, distToSegment(q, s.pa, s.pb));
        }
        // A curve too long for its tolerance (a huge one, as in a broken
        // file) stops being split at 65,536 points.
        if (worst > tol && s.depth < 24 && out.size() + stack.size() < 65536) {
            const double m = (s.a + s.b) / 2;
            Point3 pm;
            c->evaluate(m, pm, nullptr, nullptr);
            stack.push_back({m, s.b, pm, s.pb, s.depth + 1});
            stack.push_back({s.a, m, s.pa, pm, s.depth + 1});
            continue;
        }
        out.push_back(s.pb);
    }
}

double sizeOf(const std::vector<Point3>& pts)
{
    Extents3d e;
    for (const Point3& p : pts) e.add(p);
    return e.isEmpty() ? 0 : e.min.distanceTo(e.max);
}

// The plane of points: a normal in which they all have one OCS z, else
// none (a 3D polyline).
bool planeOf(const std::vector<Point3>& pts, Vector3 n, Vector3& normal, double& elevation)
{
    if (!(n.length() > 0)) {
        // Newell's normal of the points.
        n = {0, 0, 0};
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point3& a = pts[i];
            const Point3& b = pts[(i + 1) % pts.size()];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        if (!(n.length() > 1e-12)) n = kZAxis;
    }
    n = n.normal();
    const double tol = 1e-9 * std::max(1.0, sizeOf(pts));
    bool first = true;
    for (const Point3& p : pts) {
        const double z = worldToOcs(p, n).z;
        if (first) elevation = z;
        else if (std::fabs(z - elevation) > tol) return false;
        first = false;
    }
    normal = n;
    return true;
}

// A polyline through world points: 2D in their plane when they have one.
R12Polyline polylineThrough(std::vector<Point3> pts, bool closed, const Vector3& n = {0, 0, 0})
{
    R12Polyline pl;
    pl.closed = closed;
    if (closed && pts.size() > 1 && pts.front().distanceTo(pts.back()) <= 1e-12 * std::max(1.0, sizeOf(pts)))
        pts.pop_back();
    Vector3 normal;
    double z = 0;
    if (planeOf(pts, n, normal, z)) {
        pl.normal = normal;
        pl.elevation = z;
        for (const Point3& p : pts) {
            const Point3 o = worldToOcs(p, normal);
            pl.pts.push_back({o.x, o.y, z});
        }
    } else {
        pl.is3d = true;
        pl.pts = std::move(pts);
    }
    pl.bulges.assign(pl.pts.size(), 0.0);
    return pl;
}

R12Polyline flattenedCurve(const Curve* c, const Vector3& n)
{
    double t0 = 0, t1 = 0;
    c->getStartParam(t0);
    c->getEndParam(t1);
    int pieces = 8;
    if (auto* s = objectCast<Spline>(c)) pieces = std::clamp(static_cast<int>(s->controlPoints().size()) * 4, 4, 65536);
    else pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(t1 - t0) / (kPi / 8))), 8, 64);
    Extents3d e;
    c->getGeomExtents(e);
    const double tol = r12ChordTolerance(e.isEmpty() ? 1 : e.min.distanceTo(e.max));
    std::vector<Point3> pts;
    if (t1 > t0) flatten(c, t0, t1, pieces, tol, pts);
    return polylineThrough(std::move(pts), c->isClosed(), n);
}

// The groups of a proxy after a subclass marker.
std::vector<const Group*> part(const ProxyEntity* p, std::u16string_view marker)
{
    std::vector<const Group*> r;
    bool in = marker.empty();
    for (const Group& g : p->proxyData().groups) {
        if (g.code == 100) {
            in = g.s == marker;
            continue;
        }
        if (in) r.push_back(&g);
    }
    return r;
}

void mtextLines(const MText* m, R12Shapes& out)
{
    std::vector<std::u16string> lines(1);
    for (char16_t c : m->text()) {
        if (c == u'\n') lines.emplace_back();
        else lines.back().push_back(c);
    }
    const double h = m->textHeight();
    const double step = h * 5.0 / 3.0 * m->lineSpacingFactor();
    const double total = h + step * static_cast<double>(lines.size() - 1);
    const int a = std::clamp(m->attachment(), 1, 9);
    const int col = (a - 1) % 3, row = (a - 1) / 3;
    const double first = row == 0 ? -h : row == 1 ? total / 2 - h : total - h;
    const Vector3 dx = m->direction().normal(), dy = m->normal().cross(dx).normal();
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        auto* t = new Text();
        t->setPropertiesFrom(m);
        t->setNormal(m->normal());
        t->setTextString(lines[k]);
        t->setHeight(h);
        t->setRotation(m->rotation());
        t->setTextStyle(m->textStyle());
        const Point3 at = m->location() + dy * (first - step * static_cast<double>(k));
        t->setPosition(at);
        if (col) {
            t->setHorizontalMode(col);
            t->setAlignmentPoint(at);
        }
        out.entities.emplace_back(t);
    }
}

void hatchShapes(const Hatch* h, R12Shapes& out)
{
    std::vector<std::vector<Point3>> loops;
    for (const Hatch::Loop& l : h->loops()) {
        const Path p = hatchLoopPath(l, h);
        if (p.pts.size() < 2) continue;
        R12Polyline pl;
        pl.pts = p.pts;
        pl.bulges = p.bulges;
        pl.bulges.resize(pl.pts.size(), 0.0);
        pl.closed = true;
        pl.normal = h->normal();
        pl.elevation = h->elevation();
        out.polylines.push_back(std::move(pl));
        std::vector<Point3> chords;
        pathChords(p, chords);
        if (chords.size() >= 3) loops.push_back(std::move(chords));
    }
    if (h->isSolidFill() || loops.empty()) return;
    const Vector3 n = h->normal();
    const double z = h->elevation();
    hatchDashes(h, loops, [&](const Point3& a, const Point3& b, bool dot) {
        const Point3 wa = ocsToWorld({a.x, a.y, z}, n);
        Entity* e;
        if (dot) e = new PointEntity(wa);
        else e = new Line(wa, ocsToWorld({b.x, b.y, z}, n));
        e->setPropertiesFrom(h);
        out.entities.emplace_back(e);
    });
}

// A reference to a block of the drawing at the origin.
bool blockInsert(const Entity* from, Database* db, ObjectId block, const Vector3& n, R12Shapes& out)
{
    if (!objectCast<BlockTableRecord>(peek(block)) || !db) return false;
    auto* r = new BlockReference();
    r->setPropertiesFrom(from);
    r->setBlockTableRecord(block);
    r->setNormal(n.length() > 0 ? n : kZAxis);
    r->setPosition({0, 0, 0});
    out.entities.emplace_back(r);
    return true;
}

bool leaderShapes(const ProxyEntity* p, R12Shapes& out)
{
    std::vector<Point3> pts;
    for (const Group* g : part(p, u"AcDbLeader"))
        if (g->code == 10) pts.push_back(g->point());
    if (pts.size() < 2) return false;
    out.polylines.push_back(polylineThrough(std::move(pts), false));
    return true;
}

bool mlineShapes(const ProxyEntity* p, R12Shapes& out)
{
    // Vertices (11) with their miter directions (13); for each vertex and
    // element, parameters (41) whose first is the offset along the miter.
    std::vector<Point3> verts;
    std::vector<Vector3> miters;
    std::vector<std::vector<double>> offsets;  // [vertex][element]
    int flags = 0, elements = 0;
    bool firstParam = false;
    for (const Group* g : part(p, u"AcDbMline")) {
        switch (g->code) {
        case 71: flags = static_cast<int>(g->i); break;
        case 73: elements = static_cast<int>(g->i); break;
        case 11:
            verts.push_back(g->point());
            miters.push_back({});
            offsets.emplace_back();
            break;
        case 13:
            if (!miters.empty()) miters.back() = g->point();
            break;
        case 74:
            firstParam = true;
            if (!offsets.empty()) offsets.back().push_back(0);
            break;
        case 41:
            if (firstParam && !offsets.empty() && !offsets.back().empty()) offsets.back().back() = g->d[0];
            firstParam = false;
            break;
        default: break;
        }
    }
    if (verts.size() < 2 || elements <= 0) return false;
    for (int el = 0; el < elements; ++el) {
        std::vector<Point3> pts;
        for (size_t v = 0; v < verts.size(); ++v) {
            const double off = static_cast<size_t>(el) < offsets[v].size() ? offsets[v][static_cast<size_t>(el)] : 0;
            pts.push_back(verts[v] + miters[v] * off);
        }
        out.polylines.push_back(polylineThrough(std::move(pts), (flags & 2) != 0));
    }
    return true;
}

bool splineOfProxy(const ProxyEntity* p, R12Shapes& out)
{
    // A helix holds its curve as a spline.
    Spline s;
    DxfFiler f(FilerType::File, p->database());
    f.groups() = p->proxyData().groups;
    s.readAllGroups(&f);
    if (s.controlPoints().size() < 2) return false;
    out.polylines.push_back(flattenedCurve(&s, s.normal()));
    return true;
}

}  // namespace

std::string r12Shapes(const Entity* e, Database* db, R12Shapes& out)
{
    if (auto* m = objectCast<MText>(e)) {
        mtextLines(m, out);
        return "TEXT";
    }
    if (auto* el = objectCast<Ellipse>(e)) {
        out.polylines.push_back(flattenedCurve(el, el->normal()));
        return "POLYLINE";
    }
    if (auto* s = objectCast<Spline>(e)) {
        if (s->controlPoints().size() < 2 && s->fitPoints().size() >= 2) {
            // Fit points only: the host keeps no curve through them.
            out.polylines.push_back(polylineThrough(s->fitPoints(), s->isClosed(), s->normal()));
            return "POLYLINE (par ses points d'ajustement)";
        }
        if (s->controlPoints().size() < 2) return "";
        out.polylines.push_back(flattenedCurve(s, s->normal()));
        return "POLYLINE";
    }
    if (auto* h = objectCast<Hatch>(e)) {
        hatchShapes(h, out);
        return h->isSolidFill() ? "POLYLINE (contour)" : "POLYLINE et LINE";
    }
    if (auto* d = objectCast<Dimension>(e)) return blockInsert(d, db, d->dimBlockId(), d->normal(), out) ? "INSERT" : "";
    auto* p = objectCast<ProxyEntity>(e);
    if (!p) return "";
    const std::string& name = p->originalDxfName();
    if (name == "LEADER") return leaderShapes(p, out) ? "POLYLINE" : "";
    if (name == "MLINE") return mlineShapes(p, out) ? "POLYLINE" : "";
    if (name == "HELIX") return splineOfProxy(p, out) ? "POLYLINE" : "";
    if (name == "ARC_DIMENSION" || name == "LARGE_RADIAL_DIMENSION" || name == "ACAD_TABLE") {
        // Their picture is a block, named as a dimension's.
        for (const Group& g : p->proxyData().groups)
            if (g.code == 2 && !g.s.empty())
                return blockInsert(p, db, ObjectId(findRecord(db, kBlockTable, g.s)), p->normal(), out) ? "INSERT" : "";
    }
    return "";
}

}  // namespace cad
