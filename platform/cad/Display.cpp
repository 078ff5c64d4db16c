// The display context, its geometry, transient graphics, the editor's
// vectors and highlighting (Display.h).
#include "platform/cad/Display.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"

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

// --- The display state of a document -------------------------------------------

namespace {

struct Transient {
    const void* key;
    const Entity* entity;
    const Drawable* drawable;
    TransientMode mode;
    int subMode;
    std::vector<int> viewports;
};

struct Vector {
    Point3 from, to;  // world
    int color;
    bool highlight;
};

struct DisplayState {
    std::vector<Transient> transients;
    std::vector<Vector> vectors;
    std::map<ObjectStub*, std::vector<long>> highlights;
    std::unique_ptr<Recording> glyphs;  // of the last input point
};

const int kDisplayKey = 0;
DisplayState g_noDocument;

DisplayState& D()
{
    Document* doc = curDocument();
    if (!doc) return g_noDocument;
    auto* s = static_cast<DisplayState*>(doc->data(&kDisplayKey));
    if (!s) {
        s = new DisplayState();
        doc->setData(&kDisplayKey, s, [](void* p) { delete static_cast<DisplayState*>(p); });
    }
    return *s;
}

bool addTransientOf(const void* key, const Entity* e, const Drawable* d, TransientMode mode, int subMode,
                    const std::vector<int>& vps)
{
    if (!key) return false;
    auto& t = D().transients;
    if (std::any_of(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; })) return false;
    t.push_back({key, e, d, mode, subMode, vps});
    return true;
}

bool shownIn(const std::vector<int>& vps, int viewport)
{
    return vps.empty() || std::find(vps.begin(), vps.end(), viewport) != vps.end();
}

}  // namespace

bool addTransient(const Drawable* d, TransientMode mode, int subMode, const std::vector<int>& viewports)
{
    return addTransientOf(d, nullptr, d, mode, subMode, viewports);
}

bool addTransient(const Entity* e, TransientMode mode, int subMode, const std::vector<int>& viewports)
{
    return addTransientOf(e, e, nullptr, mode, subMode, viewports);
}

bool eraseTransient(const void* key, const std::vector<int>& viewports)
{
    auto& t = D().transients;
    auto it = std::find_if(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; });
    if (it == t.end()) return false;
    if (viewports.empty()) {
        t.erase(it);
        return true;
    }
    std::vector<int>& shown = it->viewports;
    if (shown.empty()) return false;  // shown everywhere: erase it whole
    std::erase_if(shown, [&](int v) { return std::find(viewports.begin(), viewports.end(), v) != viewports.end(); });
    if (shown.empty()) t.erase(it);
    return true;
}

bool eraseTransients(TransientMode mode, int subMode, const std::vector<int>&)
{
    auto& t = D().transients;
    const size_t before = t.size();
    std::erase_if(t, [&](const Transient& x) { return x.mode == mode && x.subMode == subMode; });
    return t.size() != before;
}

bool updateTransient(const void* key, const std::vector<int>&)
{
    auto& t = D().transients;
    return std::any_of(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; });
}

size_t transientCount() { return D().transients.size(); }

int grDraw(const Point3& from, const Point3& to, int color, bool hl)
{
    Point3 a, b;
    trans(from, 1, 0, false, a);
    trans(to, 1, 0, false, b);
    D().vectors.push_back({a, b, color, hl});
    return RTNORM;
}

int grVecs(const ResBuf* list, const Matrix3d* transform)
{
    int color = 7;
    bool hl = false;
    std::vector<Point3> pending;
    for (const ResBuf* r = list; r; r = r->rbnext) {
        if (r->restype == RTSHORT || r->restype == RTLONG) {
            const int c = r->restype == RTSHORT ? r->resval.rint : r->resval.rlong;
            // A negative colour draws highlighted in its absolute colour.
            hl = c < 0 && c != -1;
            color = c == -1 ? -1 : std::abs(c);
            pending.clear();
        } else if (r->restype == RTPOINT || r->restype == RT3DPOINT) {
            Point3 p{r->resval.rpoint[0], r->resval.rpoint[1], r->restype == RT3DPOINT ? r->resval.rpoint[2] : 0};
            if (transform) p = transform->apply(p);
            pending.push_back(p);
            if (pending.size() == 2) {
                grDraw(pending[0], pending[1], color, hl);
                pending.clear();
            }
        } else {
            return RTERROR;
        }
    }
    return pending.empty() ? RTNORM : RTERROR;
}

void grClear() { D().vectors.clear(); }

int redraw(const AdsName ent, int mode)
{
    if (!ent || (ent[0] == 0 && ent[1] == 0)) {
        if (mode == 1 || mode == 0) grClear();
        return RTNORM;
    }
    ObjectId id;
    if (getObjectId(id, ent) != eOk) return RTERROR;
    switch (mode) {
    case 1: case 2: return RTNORM;
    case 3: return highlight(id, true) ? RTNORM : RTERROR;
    case 4: return highlight(id, false) ? RTNORM : RTERROR;
    default: return RTERROR;
    }
}

int regen()
{
    grClear();
    return RTNORM;
}

void updateDisplay() { pumpMessages(); }

bool highlight(ObjectId id, bool on, const std::vector<long>& markers)
{
    if (!id.isValid()) return false;
    auto& h = D().highlights;
    if (on) h[id.stub()] = markers;
    else h.erase(id.stub());
    return true;
}

bool isHighlighted(ObjectId id) { return D().highlights.count(id.stub()) != 0; }

// --- Pictures ------------------------------------------------------------------------

void drawTransients(SceneContext& ctx)
{
    DisplayState& d = D();
    for (const Transient& t : std::vector<Transient>(d.transients)) {
        if (!shownIn(t.viewports, ctx.viewportNumber())) continue;
        if (t.entity) ctx.drawEntity(t.entity, false);
        else ctx.drawDrawable(t.drawable);
    }
    if (d.glyphs) ctx.drawDrawable(d.glyphs.get());
    for (const Vector& v : d.vectors) {
        ctx.setOverride(v.color, v.highlight);
        ctx.emitPath({v.from, v.to}, {0, 0}, kZAxis, false, false);
    }
    ctx.clearOverride();
}

const std::map<ObjectStub*, std::vector<long>>& highlightsOfView() { return D().highlights; }

struct GlyphContext::Impl {
    std::unique_ptr<Recording> rec;
};

GlyphContext::GlyphContext() : impl_(new Impl{std::make_unique<Recording>(workingDatabase())}) {}
GlyphContext::~GlyphContext() { delete impl_; }
DrawContext* GlyphContext::context() { return impl_->rec.get(); }

void GlyphContext::keep()
{
    D().glyphs = impl_->rec->empty() ? nullptr : std::move(impl_->rec);
    impl_->rec = std::make_unique<Recording>(workingDatabase());
}

bool viewSvg(std::string& svg)
{
    if (!curDocument() || !workingDatabase()) return false;
    double w = 0, h = 0;
    screenSize(w, h);
    Scene scene;
    buildViewScene(scene, w, h);
    svg = sceneSvg(scene);
    return true;
}

int writeViewSvg(std::string_view path)
{
    std::string svg;
    if (!viewSvg(svg)) {
        printOut("\nAucun dessin à montrer.");
        return RTERROR;
    }
    if (!sys::replaceFile(path, svg)) {
        printOut("\nImpossible d'écrire \"%s\".", std::string(path).c_str());
        return RTERROR;
    }
    return RTNORM;
}

uint32_t colorOfIndex(int aci)
{
    static const uint32_t kBase[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0x000000, 0x808080, 0xC0C0C0};
    if (aci < 0 || aci > 255) aci = 7;
    if (aci < 10) return kBase[aci];
    if (aci >= 250) {
        static const uint8_t kGray[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
        const uint32_t g = kGray[aci - 250];
        return g << 16 | g << 8 | g;
    }
    // 24 hues 15° apart, each in ten shades: full and half saturation at
    // five values.
    const double hue = (aci - 10) / 10 * 15.0;
    const int shade = aci % 10;
    static const double kValue[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    const double v = kValue[shade / 2], s = (shade % 2) ? 0.5 : 1.0;
    const double c = v * s, hp = hue / 60, x = c * (1 - std::fabs(std::fmod(hp, 2) - 1)), mm = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    auto byte = [](double t) { return static_cast<uint32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
    return byte(r + mm) << 16 | byte(g + mm) << 8 | byte(b + mm);
}

}  // namespace cad
