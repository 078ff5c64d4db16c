// Proxy graphics (ProxyGraphics.h): written from an entity's drawing, read
// back as drawing.
#include "platform/cad/ProxyGraphics.h"

#include <cmath>
#include <cstring>

#include "platform/cad/Database.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Path.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

enum Kind : uint32_t {
    kExtents = 1, kCircle = 2, kCircle3p = 3, kArc = 4, kArc3p = 5, kPolyline = 6, kPolygon = 7, kMesh = 8,
    kShell = 9, kText = 10, kXline = 12, kRay = 13, kColor = 14, kLayer = 16, kLinetype = 18, kMarker = 19,
    kFill = 20, kLineweight = 23, kLtscale = 24, kThickness = 25, kPushMatrix = 29, kPushMatrix2 = 30,
    kPopMatrix = 31, kPolylineNormal = 32, kUnicodeText = 36,
};

// The records of a table in their order (the order files list them in).
std::vector<ObjectId> tableOrder(Database* db, int kind)
{
    if (!db) return {};
    auto* t = objectCast<SymbolTable>(peek(db->symbolTableId(kind)));
    return t ? t->recordIds() : std::vector<ObjectId>{};
}

class Writer {
public:
    void begin(Kind k)
    {
        start_ = bytes_.size();
        u32(0);
        u32(k);
    }
    void end()
    {
        while (bytes_.size() % 4) bytes_.push_back('\0');
        const uint32_t size = static_cast<uint32_t>(bytes_.size() - start_);
        std::memcpy(&bytes_[start_], &size, 4);
        ++count_;
    }
    void u32(uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 4); }
    void f64(double v) { bytes_.append(reinterpret_cast<const char*>(&v), 8); }
    void pt(const Point3& p) { f64(p.x), f64(p.y), f64(p.z); }
    void wide(std::u16string_view s)
    {
        for (char16_t c : s) bytes_.append(reinterpret_cast<const char*>(&c), 2);
        bytes_.append(2, '\0');
    }
    std::string finish() const
    {
        if (!count_) return {};
        std::string out(8, '\0');
        const uint32_t total = static_cast<uint32_t>(bytes_.size() + 8), n = count_;
        std::memcpy(&out[0], &total, 4);
        std::memcpy(&out[4], &n, 4);
        return out + bytes_;
    }

private:
    std::string bytes_;
    size_t start_ = 0;
    uint32_t count_ = 0;
};

// A display context that writes what is drawn through it.
class Recorder : public DrawContext {
public:
    explicit Recorder(Database* db) : DrawContext(db, RegenType::SaveWorldDrawForProxy)
    {
        layers_ = tableOrder(db, kLayerTable);
        linetypes_ = tableOrder(db, kLinetypeTable);
        byLayer_ = db ? db->byLayerLinetype() : ObjectId();
    }
    std::string bytes() const { return w_.finish(); }

    void emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                  bool closed, bool fill) override
    {
        if (pts.empty()) return;
        attributes();
        const size_t n = pts.size();
        bool arcs = false;
        for (double b : bulges) arcs = arcs || b != 0;
        if (fill && closed && n >= 3) {
            std::vector<Point3> chords;
            polygonOf(pts, bulges, normal, chords);
            setFill(true);
            w_.begin(kPolygon);
            w_.u32(static_cast<uint32_t>(chords.size()));
            for (const Point3& p : chords) w_.pt(p);
            w_.end();
            setFill(false);
            return;
        }
        if (!arcs) {
            w_.begin(kPolyline);
            w_.u32(static_cast<uint32_t>(n + (closed && n > 2 ? 1 : 0)));
            for (const Point3& p : pts) w_.pt(p);
            if (closed && n > 2) w_.pt(pts.front());
            w_.end();
            return;
        }
        // Straight runs as polylines, bulged segments as arcs.
        std::vector<Point3> run;
        auto flush = [&] {
            if (run.size() >= 2) {
                w_.begin(kPolyline);
                w_.u32(static_cast<uint32_t>(run.size()));
                for (const Point3& p : run) w_.pt(p);
                w_.end();
            }
            run.clear();
        };
        const size_t segs = closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const Point3 &a = pts[i], &b = pts[(i + 1) % n];
            const double bulge = i < bulges.size() ? bulges[i] : 0;
            Point3 c;
            double r, s, sw;
            const Point3 la = worldToOcs(a, normal), lb = worldToOcs(b, normal);
            if (bulge == 0 || !bulgeArc(la, lb, bulge, c, r, s, sw)) {
                if (run.empty()) run.push_back(a);
                run.push_back(b);
                continue;
            }
            flush();
            c.z = la.z;
            const Vector3 start = ocsToWorldVector({std::cos(s), std::sin(s), 0}, normal);
            // A clockwise arc turns counter-clockwise about the other side.
            arc(ocsToWorld(c, normal), r, sw < 0 ? -normal : normal, start, std::fabs(sw));
        }
        flush();
    }
    void emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill) override
    {
        attributes();
        if (fill) setFill(true);
        w_.begin(kCircle);
        w_.pt(center);
        w_.f64(radius);
        w_.pt(normal);
        w_.end();
        if (fill) setFill(false);
    }
    void emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3&) override
    {
        attributes();
        if (loops.size() == 1 && loops[0].size() >= 3) {
            // One filled outline: a polygon, which readers fill as such.
            setFill(true);
            w_.begin(kPolygon);
            w_.u32(static_cast<uint32_t>(loops[0].size()));
            for (const Point3& p : loops[0]) w_.pt(p);
            w_.end();
            setFill(false);
            return;
        }
        std::vector<Point3> all;
        std::vector<int32_t> faces;
        for (const auto& l : loops) {
            if (l.size() < 3) continue;
            faces.push_back(static_cast<int32_t>(l.size()) * (faces.empty() ? 1 : -1));
            for (const Point3& p : l) {
                faces.push_back(static_cast<int32_t>(all.size()));
                all.push_back(p);
            }
        }
        if (faces.empty()) return;
        setFill(true);
        w_.begin(kShell);
        w_.u32(static_cast<uint32_t>(all.size()));
        for (const Point3& p : all) w_.pt(p);
        w_.u32(static_cast<uint32_t>(faces.size()));
        for (int32_t f : faces) w_.u32(static_cast<uint32_t>(f));
        w_.u32(0);  // no edge, face or vertex data
        w_.u32(0);
        w_.u32(0);
        w_.end();
        setFill(false);
    }
    void emitText(const Point3& position, const Vector3& normal, const Vector3& direction, double height, double width,
                  double oblique, std::u16string_view text, const std::u16string&) override
    {
        if (text.empty() || !(height > 0)) return;
        attributes();
        w_.begin(kUnicodeText);
        w_.pt(position);
        w_.pt(normal);
        w_.pt(direction);
        // The host's characters are 0.9 of the height wide at factor 1.
        w_.f64(height);
        w_.f64(width / (0.9 * height * static_cast<double>(text.size())));
        w_.f64(oblique);
        w_.wide(text);
        w_.end();
    }
    void emitInfinite(const Point3& origin, const Vector3& direction, bool both) override
    {
        attributes();
        w_.begin(both ? kXline : kRay);
        w_.pt(origin);
        w_.pt(origin + direction);
        w_.end();
    }

private:
    void arc(const Point3& c, double r, const Vector3& n, const Vector3& start, double sweep)
    {
        w_.begin(kArc);
        w_.pt(c);
        w_.f64(r);
        w_.pt(n);
        w_.pt(start);
        w_.f64(sweep);
        w_.u32(0);  // a simple arc
        w_.end();
    }
    static void polygonOf(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& n,
                          std::vector<Point3>& out)
    {
        Path p;
        p.normal = n;
        p.closed = true;
        for (size_t i = 0; i < pts.size(); ++i) {
            p.pts.push_back(worldToOcs(pts[i], n));
            p.bulges.push_back(i < bulges.size() ? bulges[i] : 0);
        }
        pathChords(p, out);
        for (Point3& q : out) q = ocsToWorld(q, n);
    }
    void setFill(bool on)
    {
        w_.begin(kFill);
        w_.u32(on ? 1 : 0);
        w_.end();
    }
    int indexOf(const std::vector<ObjectId>& list, ObjectId id) const
    {
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k] == id) return static_cast<int>(k);
        return -1;
    }
    // The traits in force, written when they change (all of them before the
    // first primitive).
    void attributes()
    {
        const SubEntityTraits& t = traits_;
        if (first_ || t.color() != color_) {
            w_.begin(kColor);
            w_.u32(static_cast<uint32_t>(t.color()));
            w_.end();
            color_ = t.color();
        }
        if (first_ || t.layerId() != layer_) {
            const int k = indexOf(layers_, t.layerId());
            if (k >= 0) {
                w_.begin(kLayer);
                w_.u32(static_cast<uint32_t>(k));
                w_.end();
            }
            layer_ = t.layerId();
        }
        const ObjectId lt = t.lineTypeId().isNull() ? byLayer_ : t.lineTypeId();
        if (first_ || lt != linetype_) {
            const int k = indexOf(linetypes_, lt);
            if (k >= 0) {
                w_.begin(kLinetype);
                w_.u32(static_cast<uint32_t>(k));
                w_.end();
            }
            linetype_ = lt;
        }
        if (first_ || t.selectionMarker() != marker_) {
            if (!first_ || t.selectionMarker() != 0) {
                w_.begin(kMarker);
                w_.u32(static_cast<uint32_t>(t.selectionMarker()));
                w_.end();
            }
            marker_ = t.selectionMarker();
        }
        if (first_ || t.lineWeight() != lineweight_) {
            w_.begin(kLineweight);
            w_.u32(static_cast<uint32_t>(t.lineWeight()));
            w_.end();
            lineweight_ = t.lineWeight();
        }
        if (first_ || t.lineTypeScale() != ltscale_) {
            w_.begin(kLtscale);
            w_.f64(t.lineTypeScale());
            w_.end();
            ltscale_ = t.lineTypeScale();
        }
        if (t.thickness() != thickness_) {
            w_.begin(kThickness);
            w_.f64(t.thickness());
            w_.end();
            thickness_ = t.thickness();
        }
        first_ = false;
    }

    Writer w_;
    std::vector<ObjectId> layers_, linetypes_;
    ObjectId byLayer_, layer_, linetype_;
    int color_ = -1, lineweight_ = -3;
    long marker_ = 0;
    double ltscale_ = 1, thickness_ = 0;
    bool first_ = true;
};

// Reads the items of proxy graphics.
class Reader {
public:
    Reader(const std::string& b, size_t from, size_t to) : b_(b), p_(from), end_(to) {}
    bool u32(uint32_t& v) { return take(&v, 4); }
    bool i32(int32_t& v) { return take(&v, 4); }
    bool f64(double& v) { return take(&v, 8) && std::isfinite(v); }
    bool pt(Point3& p) { return f64(p.x) && f64(p.y) && f64(p.z); }
    bool count(uint32_t& n, size_t each)
    {
        return u32(n) && n <= (end_ - p_) / each;
    }
    bool wide(std::u16string& s)
    {
        s.clear();
        for (;;) {
            char16_t c;
            if (!take(&c, 2)) return false;
            if (!c) break;
            s.push_back(c);
        }
        align();
        return true;
    }
    bool narrow(std::u16string& s)
    {
        s.clear();
        for (;;) {
            char c;
            if (!take(&c, 1)) return false;
            if (!c) break;
            s.push_back(static_cast<unsigned char>(c));
        }
        align();
        return true;
    }

private:
    bool take(void* out, size_t n)
    {
        if (end_ - p_ < n) return false;
        std::memcpy(out, b_.data() + p_, n);
        p_ += n;
        return true;
    }
    void align() { p_ = std::min(end_, (p_ + 3) & ~size_t(3)); }
    const std::string& b_;
    size_t p_, end_;
};

// Draws one item; false when it does not decode.
bool drawItem(uint32_t kind, Reader& r, DrawContext* ctx, const std::vector<ObjectId>& layers,
              const std::vector<ObjectId>& linetypes, int& pushed)
{
    WorldGeometry& g = ctx->geometry();
    SubEntityTraits& t = ctx->subEntityTraits();
    Point3 a, b, c, n;
    double x = 0, y = 0, z = 0;
    uint32_t u = 0;
    switch (kind) {
    case kCircle:
        if (!r.pt(a) || !r.f64(x) || !r.pt(n)) return false;
        g.circle(a, x, n);
        return true;
    case kCircle3p:
        if (!r.pt(a) || !r.pt(b) || !r.pt(c)) return false;
        g.circle(a, b, c);
        return true;
    case kArc:
        if (!r.pt(a) || !r.f64(x) || !r.pt(n) || !r.pt(b) || !r.f64(y)) return false;
        g.circularArc(a, x, n, b, y);
        return true;
    case kArc3p:
        if (!r.pt(a) || !r.pt(b) || !r.pt(c)) return false;
        g.circularArc(a, b, c);
        return true;
    case kPolyline:
    case kPolygon:
    case kPolylineNormal: {
        uint32_t count = 0;
        if (!r.count(count, 24)) return false;
        std::vector<Point3> pts(count);
        for (Point3& p : pts)
            if (!r.pt(p)) return false;
        if (kind == kPolylineNormal) {
            if (!r.pt(n)) return false;
            g.polyline(static_cast<int>(count), pts.data(), &n);
        } else if (kind == kPolygon) {
            g.polygon(static_cast<int>(count), pts.data());
        } else {
            g.polyline(static_cast<int>(count), pts.data());
        }
        return true;
    }
    case kMesh: {
        uint32_t rows = 0, cols = 0;
        if (!r.u32(rows) || !r.u32(cols) || (cols && rows > (1u << 24) / cols)) return false;
        std::vector<Point3> pts(static_cast<size_t>(rows) * cols);
        for (Point3& p : pts)
            if (!r.pt(p)) return false;
        g.mesh(static_cast<int>(rows), static_cast<int>(cols), pts.data());
        return true;
    }
    case kShell: {
        uint32_t nv = 0, nf = 0;
        if (!r.count(nv, 24)) return false;
        std::vector<Point3> pts(nv);
        for (Point3& p : pts)
            if (!r.pt(p)) return false;
        if (!r.count(nf, 4)) return false;
        std::vector<int32_t> faces(nf);
        for (int32_t& f : faces)
            if (!r.i32(f)) return false;
        // Indexes out of range make no shell.
        for (size_t k = 0; k < faces.size();) {
            const size_t m = static_cast<size_t>(std::abs(static_cast<int64_t>(faces[k])));
            if (k + m >= faces.size() + (m ? 0 : 1)) return false;
            for (size_t j = 1; j <= m; ++j)
                if (faces[k + j] < 0 || static_cast<uint32_t>(faces[k + j]) >= nv) return false;
            k += m + 1;
        }
        g.shell(static_cast<int>(nv), pts.data(), static_cast<int>(nf), faces.data());
        return true;
    }
    case kText:
    case kUnicodeText: {
        std::u16string s;
        if (!r.pt(a) || !r.pt(n) || !r.pt(b) || !r.f64(x) || !r.f64(y) || !r.f64(z)) return false;
        if (!(kind == kText ? r.narrow(s) : r.wide(s))) return false;
        g.text(a, n, b, x, y, z, s);
        return true;
    }
    case kXline:
    case kRay:
        if (!r.pt(a) || !r.pt(b)) return false;
        if (kind == kXline) g.xline(a, b);
        else g.ray(a, b);
        return true;
    case kColor:
        if (!r.u32(u)) return false;
        if (u <= 256) t.setColor(static_cast<int>(u));
        return true;
    case kLayer:
        if (!r.u32(u)) return false;
        if (u < layers.size()) t.setLayer(layers[u]);
        return true;
    case kLinetype:
        if (!r.u32(u)) return false;
        if (u < linetypes.size()) t.setLineType(linetypes[u]);
        return true;
    case kMarker:
        if (!r.u32(u)) return false;
        t.setSelectionMarker(static_cast<long>(static_cast<int32_t>(u)));
        return true;
    case kFill:
        if (!r.u32(u)) return false;
        t.setFillType(u ? FillType::Always : FillType::Never);
        return true;
    case kLineweight:
        if (!r.u32(u)) return false;
        t.setLineWeight(static_cast<int32_t>(u));
        return true;
    case kLtscale:
        if (!r.f64(x)) return false;
        t.setLineTypeScale(x);
        return true;
    case kThickness:
        if (!r.f64(x)) return false;
        t.setThickness(x);
        return true;
    case kPushMatrix:
    case kPushMatrix2: {
        Matrix3d m;
        for (auto& row : m.m)
            for (double& v : row)
                if (!r.f64(v)) return false;
        g.pushModelTransform(m);
        ++pushed;
        return true;
    }
    case kPopMatrix:
        if (pushed > 0) {
            g.popModelTransform();
            --pushed;
        }
        return true;
    default:
        return true;  // kinds not drawn here are passed over
    }
}

}  // namespace

std::string proxyGraphicsOf(const Entity* e)
{
    if (!e) return {};
    Recorder r(e->database());
    SubEntityTraits& t = r.subEntityTraits();
    t.setColor(e->colorIndex());
    t.setLayer(e->layerId());
    t.setLineType(e->linetypeId());
    t.setLineTypeScale(e->linetypeScale());
    t.setLineWeight(e->lineWeight());
    t.setThickness(e->thickness());
    try {
        if (!e->worldDraw(&r)) e->viewportDraw(&r);
    } catch (...) {
        return {};  // a plug-in's drawing that fails leaves no picture
    }
    return r.bytes();
}

bool drawProxyGraphics(const std::string& bytes, DrawContext* ctx)
{
    if (!ctx || bytes.size() < 8) return false;
    uint32_t total = 0;
    std::memcpy(&total, bytes.data(), 4);
    const size_t end = std::min<size_t>(bytes.size(), total);
    const std::vector<ObjectId> layers = tableOrder(ctx->database(), kLayerTable);
    const std::vector<ObjectId> linetypes = tableOrder(ctx->database(), kLinetypeTable);
    const SubEntityTraits saved = ctx->subEntityTraits();
    int pushed = 0;
    size_t p = 8;
    bool any = false;
    while (p + 8 <= end) {
        uint32_t size = 0, kind = 0;
        std::memcpy(&size, bytes.data() + p, 4);
        std::memcpy(&kind, bytes.data() + p + 4, 4);
        if (size < 8 || size > end - p) break;
        Reader r(bytes, p + 8, p + size);
        if (!drawItem(kind, r, ctx, layers, linetypes, pushed)) break;
        any = true;
        p += size;
    }
    while (pushed-- > 0) ctx->geometry().popModelTransform();
    ctx->subEntityTraits() = saved;
    return any;
}

std::string proxyGraphicsKept(const Entity* proxy)
{
    std::string out;
    if (!proxy || !proxy->extras()) return out;
    for (const StashedGroup& s : proxy->extras()->stash)
        if (s.marker == u"AcDbEntity" && s.group.code == 310) out += s.group.b;
    return out;
}

}  // namespace cad
