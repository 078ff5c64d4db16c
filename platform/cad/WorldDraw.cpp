// Text styles, the geometry of the display context and the context
// itself (Display.h): what an entity draws, turned into the context's
// primitives. Apart from the display so that what writes drawings (proxy
// graphics) draws without it.
#include <cmath>

#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

// --- Text styles -------------------------------------------------------------

bool TextStyle::loadStyleRec(const Database* db, std::u16string_view name)
{
    auto* r = objectCast<TextStyleTableRecord>(peek(db ? db->recordId(kTextStyleTable, name) : ObjectId()));
    if (!r) return false;
    styleName = r->name();
    fileName = r->fileName();
    bigFontFileName = r->bigFontFileName();
    textSize = r->textSize();
    xScale = r->xScale() > 0 ? r->xScale() : 1;
    obliquingAngle = r->obliquingAngle();
    backward = (r->flagBits() & 2) != 0;
    upsideDown = (r->flagBits() & 4) != 0;
    vertical = r->isVertical();
    return true;
}

void TextStyle::extents(std::u16string_view text, double height, Point3& min, Point3& max) const
{
    min = {0, 0, 0};
    max = {0.9 * height * xScale * static_cast<double>(text.size()), height, 0};
}
// --- Geometry ------------------------------------------------------------------

namespace {

constexpr int kCircleSegments = 72;

// The normal of a rotation after a transform (a mirror turns it over).
Vector3 carriedNormal(const Matrix3d& m, const Vector3& n)
{
    const Vector3 t = m.applyVector(n).normal();
    return m.det3() < 0 ? -t : t;
}

// Points of a circle of the plane of n, from start, turning sweep.
std::vector<Point3> arcPoints(const Point3& c, double r, const Vector3& n, const Vector3& start, double sweep,
                              int segments)
{
    const Vector3 x = start.normal(), y = n.normal().cross(x);
    std::vector<Point3> pts;
    for (int k = 0; k <= segments; ++k) {
        const double a = sweep * k / segments;
        pts.push_back(c + x * (r * std::cos(a)) + y * (r * std::sin(a)));
    }
    return pts;
}

}  // namespace

Matrix3d DrawContext::toWorld() const
{
    Matrix3d m;
    for (const Matrix3d& t : models_) m = m * t;
    return m;
}

bool WorldGeometry::circle(const Point3& center, double radius, const Vector3& normal)
{
    if (!(radius > 0) || normal.length() == 0) return false;
    const Matrix3d m = ctx_->toWorld();
    const bool fill = ctx_->subEntityTraits().fillType() == FillType::Always;
    if (m.isUniScaledOrtho()) {
        ctx_->emitCircle(m.apply(center), radius * m.scale(), carriedNormal(m, normal), fill);
        return true;
    }
    std::vector<Point3> pts = arcPoints(center, radius, normal, ocsXAxis(normal.normal()), 2 * kPi, kCircleSegments);
    pts.pop_back();
    for (Point3& p : pts) p = m.apply(p);
    ctx_->emitPath(pts, std::vector<double>(pts.size(), 0.0), carriedNormal(m, normal), true, fill);
    return true;
}

namespace {

// Centre of the circle through three points; false when they are aligned.
bool circleThrough(const Point3& a, const Point3& b, const Point3& c, Point3& center, Vector3& normal)
{
    const Vector3 ab = b - a, ac = c - a, n = ab.cross(ac);
    const double nn = n.dot(n);
    if (nn < 1e-24) return false;
    center = a + (n.cross(ab) * ac.dot(ac) + ac.cross(n) * ab.dot(ab)) / (2 * nn);
    normal = n.normal();
    return true;
}

}  // namespace

bool WorldGeometry::circle(const Point3& p1, const Point3& p2, const Point3& p3)
{
    Point3 c;
    Vector3 n;
    return circleThrough(p1, p2, p3, c, n) && circle(c, c.distanceTo(p1), n);
}

bool WorldGeometry::circularArc(const Point3& center, double radius, const Vector3& normal, const Vector3& startVector,
                                double sweep, ArcType type)
{
    if (!(radius > 0) || normal.length() == 0 || startVector.length() == 0 || sweep == 0) return false;
    if (std::fabs(sweep) >= 2 * kPi - 1e-12 && type == ArcType::Simple) return circle(center, radius, normal);
    const Matrix3d m = ctx_->toWorld();
    const Vector3 n = normal.normal();
    const Vector3 x = (startVector - n * startVector.dot(n)).normal(), y = n.cross(x);
    const Point3 a = center + x * radius, b = center + (x * std::cos(sweep) + y * std::sin(sweep)) * radius;
    std::vector<Point3> pts;
    std::vector<double> bulges;
    if (m.isUniScaledOrtho()) {
        pts = {m.apply(a), m.apply(b)};
        bulges = {std::tan(sweep / 4), 0};
    } else {
        const int segs = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * kCircleSegments)));
        for (const Point3& p : arcPoints(center, radius, n, x, sweep, segs)) pts.push_back(m.apply(p));
        bulges.assign(pts.size(), 0.0);
    }
    if (type == ArcType::Sector) {
        pts.push_back(m.apply(center));
        bulges.push_back(0);
    }
    const bool fill = type != ArcType::Simple && ctx_->subEntityTraits().fillType() == FillType::Always;
    ctx_->emitPath(pts, bulges, carriedNormal(m, n), type != ArcType::Simple, fill);
    return true;
}

bool WorldGeometry::circularArc(const Point3& start, const Point3& point, const Point3& end, ArcType type)
{
    Point3 c;
    Vector3 n;
    if (!circleThrough(start, point, end, c, n)) return false;
    const Vector3 x = start - c, y = n.cross(x);
    const Vector3 e = end - c;
    double sweep = std::atan2(e.dot(y.normal()), e.dot(x.normal()));
    if (sweep < 0) sweep += 2 * kPi;
    return circularArc(c, c.distanceTo(start), n, x, sweep, type);
}

bool WorldGeometry::polyline(int n, const Point3* points, const Vector3* normal, long baseMarker)
{
    if (n < 2 || !points) return false;
    const Matrix3d m = ctx_->toWorld();
    const Vector3 nn = normal && normal->length() > 0 ? carriedNormal(m, *normal) : kZAxis;
    if (baseMarker > 0) {
        SubEntityTraits& t = ctx_->subEntityTraits();
        const long before = t.selectionMarker();
        for (int k = 0; k + 1 < n; ++k) {
            t.setSelectionMarker(baseMarker + k);
            ctx_->emitPath({m.apply(points[k]), m.apply(points[k + 1])}, {0, 0}, nn, false, false);
        }
        t.setSelectionMarker(before);
        return true;
    }
    std::vector<Point3> pts;
    for (int k = 0; k < n; ++k) pts.push_back(m.apply(points[k]));
    ctx_->emitPath(pts, std::vector<double>(pts.size(), 0.0), nn, false, false);
    return true;
}

bool WorldGeometry::polygon(int n, const Point3* points)
{
    if (n < 2 || !points) return false;
    const Matrix3d m = ctx_->toWorld();
    std::vector<Point3> pts;
    for (int k = 0; k < n; ++k) pts.push_back(m.apply(points[k]));
    Vector3 nn = kZAxis;
    if (n >= 3) {
        Vector3 s;
        for (int k = 0; k < n; ++k) s += (pts[k] - pts[0]).cross(pts[(k + 1) % n] - pts[0]);
        if (s.length() > 0) nn = s.normal();
    }
    const bool fill = ctx_->subEntityTraits().fillType() == FillType::Always;
    if (fill && n >= 3) ctx_->emitLoops({pts}, nn);
    else ctx_->emitPath(pts, std::vector<double>(pts.size(), 0.0), nn, true, false);
    return true;
}

bool WorldGeometry::mesh(int rows, int columns, const Point3* points)
{
    if (rows < 1 || columns < 1 || rows * columns < 2 || !points) return false;
    const bool fill = ctx_->subEntityTraits().fillType() == FillType::Always;
    auto at = [&](int r, int c) { return points[r * columns + c]; };
    if (fill && rows > 1 && columns > 1) {
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                const Point3 q[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
                polygon(4, q);
            }
        return true;
    }
    std::vector<Point3> line;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c) line.push_back(at(r, c));
        if (columns > 1) polyline(columns, line.data());
    }
    for (int c = 0; c < columns; ++c) {
        line.clear();
        for (int r = 0; r < rows; ++r) line.push_back(at(r, c));
        if (rows > 1) polyline(rows, line.data());
    }
    return true;
}

bool WorldGeometry::shell(int nbVertex, const Point3* points, int faceListSize, const int32_t* faceList)
{
    if (nbVertex < 1 || !points || faceListSize < 1 || !faceList) return false;
    const Matrix3d m = ctx_->toWorld();
    const bool fill = ctx_->subEntityTraits().fillType() == FillType::Always;
    std::vector<std::vector<Point3>> loops;
    auto flush = [&] {
        if (loops.empty()) return;
        Vector3 s;
        const auto& o = loops[0];
        for (size_t k = 0; k < o.size(); ++k) s += (o[k] - o[0]).cross(o[(k + 1) % o.size()] - o[0]);
        const Vector3 nn = s.length() > 0 ? s.normal() : kZAxis;
        if (fill) ctx_->emitLoops(loops, nn);
        else
            for (const auto& l : loops) ctx_->emitPath(l, std::vector<double>(l.size(), 0.0), nn, true, false);
        loops.clear();
    };
    for (int k = 0; k < faceListSize;) {
        const int count = faceList[k];
        const int n = std::abs(count);
        if (n == 0 || k + n >= faceListSize + 1) break;
        if (count > 0) flush();
        std::vector<Point3> loop;
        for (int j = 1; j <= n && k + j < faceListSize; ++j) {
            const int idx = faceList[k + j];
            if (idx >= 0 && idx < nbVertex) loop.push_back(m.apply(points[idx]));
        }
        if (loop.size() >= 2) loops.push_back(std::move(loop));
        k += n + 1;
    }
    flush();
    return true;
}

bool WorldGeometry::text(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
                         double widthFactor, double oblique, std::u16string_view message)
{
    TextStyle s;
    s.textSize = height;
    s.xScale = widthFactor > 0 ? widthFactor : 1;
    s.obliquingAngle = oblique;
    return text(position, normal, direction, message, false, s);
}

bool WorldGeometry::text(const Point3& position, const Vector3& normal, const Vector3& direction,
                         std::u16string_view message, bool, const TextStyle& style)
{
    if (direction.length() == 0 || normal.length() == 0 || message.empty()) return false;
    const double h = style.textSize > 0 ? style.textSize : 1;
    Point3 lo, hi;
    style.extents(message, h, lo, hi);
    const Matrix3d m = ctx_->toWorld();
    const Vector3 n = normal.normal();
    Vector3 x = (direction - n * direction.dot(n)).normal(), y = n.cross(x);
    Point3 p = position;
    double width = hi.x - lo.x;
    if (style.backward) {
        p = p + x * width;
        x = -x;
    }
    if (style.upsideDown) {
        p = p + y * h;
        y = -y;
    }
    const Vector3 wx = m.applyVector(x * width), wy = m.applyVector(y * h);
    if (wx.length() == 0 || wy.length() == 0) return false;
    ctx_->emitText(m.apply(p), carriedNormal(m, n), wx.normal(), wy.length(), wx.length(), style.obliquingAngle,
                   message, style.fileName);
    return true;
}

bool WorldGeometry::xline(const Point3& a, const Point3& b)
{
    if (a.isEqualTo(b)) return false;
    const Matrix3d m = ctx_->toWorld();
    ctx_->emitInfinite(m.apply(a), m.applyVector(b - a).normal(), true);
    return true;
}

bool WorldGeometry::ray(const Point3& origin, const Point3& through)
{
    if (origin.isEqualTo(through)) return false;
    const Matrix3d m = ctx_->toWorld();
    ctx_->emitInfinite(m.apply(origin), m.applyVector(through - origin).normal(), false);
    return true;
}

bool WorldGeometry::pline(const LwPolyline& pl, int fromIndex, int numSegs)
{
    const int n = pl.numVerts();
    if (n < 2 || fromIndex < 0 || fromIndex >= n) return false;
    const int segs = pl.isClosed() ? n : n - 1;
    const int last = numSegs > 0 ? std::min(segs, fromIndex + numSegs) : segs;
    const Matrix3d m = ctx_->toWorld();
    std::vector<Point3> pts;
    std::vector<double> bulges;
    for (int k = fromIndex; k <= last && k <= n; ++k) {
        const int i = k % n;
        pts.push_back(m.apply(pl.pointAt(i)));
        bulges.push_back(k < last ? pl.bulgeAt(i) : 0.0);
    }
    if (!m.isUniScaledOrtho())
        for (double b : bulges)
            if (b != 0) return pl.worldDraw(ctx_);
    ctx_->emitPath(pts, bulges, carriedNormal(m, pl.normal()), false, false);
    return true;
}

bool WorldGeometry::draw(const Entity* entity)
{
    if (!entity) return false;
    ctx_->drawChild(entity);
    return true;
}

bool WorldGeometry::pushModelTransform(const Matrix3d& m)
{
    ctx_->modelStack().push_back(m);
    return true;
}

bool WorldGeometry::popModelTransform()
{
    if (ctx_->modelStack().empty()) return false;
    ctx_->modelStack().pop_back();
    return true;
}

Matrix3d WorldGeometry::modelToWorldTransform() const { return ctx_->toWorld(); }

// --- The context ----------------------------------------------------------------

DrawContext::DrawContext(Database* db, RegenType regen) : db_(db), regen_(regen) {}
DrawContext::~DrawContext() = default;

void DrawContext::getNumPixelsInUnitSquare(const Point3&, double& x, double& y) const
{
    x = y = pixelSize_ > 0 ? 1 / pixelSize_ : 1;
}

void DrawContext::emitPath(const std::vector<Point3>&, const std::vector<double>&, const Vector3&, bool, bool) {}
void DrawContext::emitCircle(const Point3&, double, const Vector3&, bool) {}
void DrawContext::emitLoops(const std::vector<std::vector<Point3>>&, const Vector3&) {}
void DrawContext::emitText(const Point3&, const Vector3&, const Vector3&, double, double, double, std::u16string_view,
                           const std::u16string&)
{
}
void DrawContext::emitImage(const Point3&, const Vector3&, const Vector3&, const std::u16string&, int, int) {}
void DrawContext::emitInfinite(const Point3&, const Vector3&, bool) {}

void DrawContext::drawChild(const Entity* e)
{
    const SubEntityTraits saved = traits_;
    traits_.setColor(e->colorIndex());
    traits_.setLayer(e->layerId());
    traits_.setLineType(e->linetypeId());
    traits_.setLineTypeScale(e->linetypeScale());
    traits_.setLineWeight(e->lineWeight());
    traits_.setSelectionMarker(0);
    traits_.setFillType(FillType::Never);
    traits_.setThickness(e->thickness());
    try {
        if (!e->worldDraw(this)) e->viewportDraw(this);
    } catch (...) {
        printOut("\nProbleme avec le dessin d'un objet %s", e->isA()->name.c_str());
    }
    traits_ = saved;
}

Drawable::~Drawable() = default;
void Drawable::viewportDraw(DrawContext*) const {}

}  // namespace cad
