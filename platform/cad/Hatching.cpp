// Hatch patterns (Hatching.h), the hatch's pattern, loops from boundary
// objects, associativity and the clipping of the pattern by the loops.
#include "platform/cad/Hatching.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/cad/Editor.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Path.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/TextFiles.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {

// --- Pattern files ----------------------------------------------------------------------

namespace {

std::string trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

std::u16string upper16(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

Point3 turn(const Point3& p, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c, 0};
}

const std::vector<HatchPatternDef>* cachedFile(const std::string& path)
{
    return compiledFile<std::vector<HatchPatternDef>>(path, parsePatterns);
}

const HatchPatternDef* findIn(const std::vector<HatchPatternDef>& list, std::u16string_view name)
{
    const std::u16string key = upper16(std::u16string(name));
    for (const HatchPatternDef& d : list)
        if (upper16(d.name) == key) return &d;
    return nullptr;
}

}  // namespace

ErrorStatus parsePatterns(std::string_view text, std::vector<HatchPatternDef>& out, std::string* why)
{
    out.clear();
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (why) *why = "ligne " + std::to_string(lineNo) + " : " + what;
        out.clear();
        return eInvalidInput;
    };
    for (const TextLine& raw : commentedLines(text)) {
        lineNo = raw.number;
        const std::string line = trim(raw.text);
        if (line.empty()) continue;
        if (line[0] == '*') {
            HatchPatternDef d;
            const size_t comma = line.find(',');
            d.name = sys::toUtf16(trim(std::string_view(line).substr(1, comma == std::string::npos ? std::string::npos : comma - 1)));
            if (comma != std::string::npos) d.description = sys::toUtf16(trim(std::string_view(line).substr(comma + 1)));
            if (d.name.empty()) return fail("motif sans nom");
            out.push_back(std::move(d));
            continue;
        }
        if (out.empty()) return fail("ligne de motif avant le premier nom (\"*NOM\")");
        std::vector<double> v;
        for (std::string_view f : commaFields(line)) {
            const std::string field = trim(f);
            double x = 0;
            if (field.empty() || !parseReal(field, x) || !std::isfinite(x))
                return fail("nombre attendu : \"" + field + "\"");
            v.push_back(x);
        }
        if (v.size() < 5) return fail("angle, origine x, y et décalages x, y attendus");
        Hatch::PatternLine l;
        l.angle = v[0] * kPi / 180;
        l.base = {v[1], v[2], 0};
        l.offset = turn({v[3], v[4], 0}, l.angle);
        l.dashes.assign(v.begin() + 5, v.end());
        out.back().lines.push_back(std::move(l));
    }
    return eOk;
}

ErrorStatus readPatternFile(std::string_view path, std::vector<HatchPatternDef>& out, std::string* why)
{
    std::string bytes;
    if (!sys::readFile(path, bytes)) {
        if (why) *why = "fichier illisible";
        return eFileAccessErr;
    }
    return parsePatterns(bytes, out, why);
}

bool standardPattern(std::u16string_view name, HatchPatternDef& out)
{
    const std::string path = findSupportFile("acad.pat");
    const std::vector<HatchPatternDef>* list = path.empty() ? nullptr : cachedFile(path);
    const HatchPatternDef* d = list ? findIn(*list, name) : nullptr;
    if (d) out = *d;
    return d != nullptr;
}

std::vector<std::u16string> standardPatternNames()
{
    std::vector<std::u16string> names;
    const std::string path = findSupportFile("acad.pat");
    if (const std::vector<HatchPatternDef>* list = path.empty() ? nullptr : cachedFile(path))
        for (const HatchPatternDef& d : *list) names.push_back(d.name);
    return names;
}

bool customPattern(std::u16string_view name, HatchPatternDef& out)
{
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos) return false;
    const std::string path = findSupportFile(sys::fromUtf16(name) + ".pat");
    const std::vector<HatchPatternDef>* list = path.empty() ? nullptr : cachedFile(path);
    if (!list || list->empty()) return false;
    const HatchPatternDef* d = findIn(*list, name);
    out = d ? *d : list->front();
    return true;
}

std::vector<Hatch::PatternLine> scalePattern(const std::vector<Hatch::PatternLine>& lines, double angle, double scale)
{
    std::vector<Hatch::PatternLine> out;
    for (const Hatch::PatternLine& l : lines) {
        Hatch::PatternLine r;
        r.angle = l.angle + angle;
        const Point3 b = turn(l.base, angle), o = turn(l.offset, angle);
        r.base = {b.x * scale, b.y * scale, 0};
        r.offset = {o.x * scale, o.y * scale, 0};
        for (double d : l.dashes) r.dashes.push_back(d * scale);
        out.push_back(std::move(r));
    }
    return out;
}

// --- Clipping ---------------------------------------------------------------------------

namespace {

bool inside(const std::vector<Point3>& poly, const Point3& q)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > q.y) != (poly[j].y > q.y) &&
            q.x < (poly[j].x - poly[i].x) * (q.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

// The loops that bound the hatched area under a style: every loop
// (normal), those inside at most one other (outer), or those inside none
// (ignore).
std::vector<const std::vector<Point3>*> keptLoops(const std::vector<std::vector<Point3>>& loops, int style)
{
    std::vector<const std::vector<Point3>*> kept;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].size() < 3) continue;
        int depth = 0;
        if (style == 1 || style == 2)
            for (size_t j = 0; j < loops.size() && depth < 2; ++j)
                if (j != i && loops[j].size() >= 3 && inside(loops[j], loops[i][0])) ++depth;
        if (style == 2 ? depth == 0 : style == 1 ? depth <= 1 : true) kept.push_back(&loops[i]);
    }
    return kept;
}

}  // namespace

bool clipPatternLines(const std::vector<Hatch::PatternLine>& lines, const std::vector<std::vector<Point3>>& loops,
                      int style, std::vector<Hatch::Stroke>& out, size_t maxStrokes)
{
    const size_t first = out.size();
    auto bail = [&] {
        out.resize(first);
        return false;
    };
    const std::vector<const std::vector<Point3>*> kept = keptLoops(loops, style);
    if (kept.empty()) return true;
    struct Cut {
        int64_t k;
        double u;
        bool operator<(const Cut& o) const { return k != o.k ? k < o.k : u < o.u; }
    };
    std::vector<Cut> cuts;
    for (const Hatch::PatternLine& pl : lines) {
        const Vector3 d{std::cos(pl.angle), std::sin(pl.angle), 0}, p{-d.y, d.x, 0};
        double spacing = pl.offset.x * p.x + pl.offset.y * p.y;
        const double shift = pl.offset.x * d.x + pl.offset.y * d.y;
        const bool single = !(std::fabs(spacing) > 1e-12);  // every line on the first one
        if (single) spacing = 1;
        // Crossings of each edge with the lines k: the line index runs
        // across as (q - base).p / spacing; an edge meets the lines in
        // [min, max) of its ends' indexes, so a vertex on a line counts once
        // where the outline crosses it.
        cuts.clear();
        for (const std::vector<Point3>* loop : kept) {
            const std::vector<Point3>& l = *loop;
            for (size_t i = 0; i < l.size(); ++i) {
                const Point3& a = l[i];
                const Point3& b = l[(i + 1) % l.size()];
                const double sa = ((a.x - pl.base.x) * p.x + (a.y - pl.base.y) * p.y) / spacing;
                const double sb = ((b.x - pl.base.x) * p.x + (b.y - pl.base.y) * p.y) / spacing;
                const double lo = std::min(sa, sb), hi = std::max(sa, sb);
                if (!(hi - lo < 1e15)) return bail();  // a NaN or a far too fine pattern
                int64_t k0 = static_cast<int64_t>(std::ceil(lo)), k1 = static_cast<int64_t>(std::ceil(hi)) - 1;
                if (single) k0 = std::max<int64_t>(k0, 0), k1 = std::min<int64_t>(k1, 0);
                if (k1 >= k0 && static_cast<size_t>(k1 - k0) > maxStrokes) return bail();
                for (int64_t k = k0; k <= k1; ++k) {
                    const double t = (static_cast<double>(k) - sa) / (sb - sa);
                    const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
                    cuts.push_back({k, (x - pl.base.x) * d.x + (y - pl.base.y) * d.y});
                }
                if (cuts.size() > 4 * maxStrokes) return bail();
            }
        }
        std::sort(cuts.begin(), cuts.end());
        double period = 0;
        for (double len : pl.dashes) period += std::fabs(len);
        const bool dashed = !pl.dashes.empty() && period > 0;
        auto emit = [&](int64_t k, double u0, double u1, bool dot) {
            const double across = static_cast<double>(k) * (single ? 0 : spacing);
            const double bx = pl.base.x + p.x * across, by = pl.base.y + p.y * across;
            out.push_back({{bx + d.x * u0, by + d.y * u0, 0}, {bx + d.x * u1, by + d.y * u1, 0}, dot});
        };
        for (size_t i = 0; i < cuts.size();) {
            size_t j = i;
            while (j < cuts.size() && cuts[j].k == cuts[i].k) ++j;
            const int64_t k = cuts[i].k;
            const double origin = static_cast<double>(k) * (single ? 0 : shift);  // the line's own origin along it
            for (size_t m = i; m + 1 < j; m += 2) {
                const double u0 = cuts[m].u, u1 = cuts[m + 1].u;
                if (!(u1 > u0)) continue;
                if (!dashed) {
                    emit(k, u0, u1, false);
                } else {
                    if ((u1 - u0) / period * static_cast<double>(pl.dashes.size()) > static_cast<double>(maxStrokes))
                        return bail();
                    double u = origin + std::floor((u0 - origin) / period) * period;
                    for (size_t n = 0; u <= u1; n = (n + 1) % pl.dashes.size()) {
                        const double len = pl.dashes[n];
                        const double end = u + std::fabs(len);
                        if (len > 0) {
                            const double a = std::max(u, u0), b = std::min(end, u1);
                            if (a < b) emit(k, a, b, false);
                        } else if (len == 0 && u >= u0 && u <= u1) {
                            emit(k, u, u, true);
                        }
                        u = end;
                    }
                }
            }
            if (out.size() - first > maxStrokes) return bail();
            i = j;
        }
    }
    return true;
}

// --- The hatch's pattern ------------------------------------------------------------------

std::vector<Hatch::PatternLine> Hatch::effectivePatternLines() const
{
    if (solid_) return {};
    if (!lines_.empty() || patternType_ != 0) return lines_;
    // A user pattern read without its lines: one family, crossed when doubled.
    std::vector<PatternLine> out;
    for (int k = 0; k < (double_ ? 2 : 1); ++k) {
        PatternLine l;
        l.angle = angle_ + k * kPi / 2;
        l.offset = {-std::sin(l.angle) * spacing_, std::cos(l.angle) * spacing_, 0};
        out.push_back(l);
    }
    return out;
}

namespace {

// The lines of a hatch's pattern at its angle and scale; false when the
// pattern is not found.
bool patternLinesOf(int type, const std::u16string& name, double angle, double scale, double space, bool dbl,
                    std::vector<Hatch::PatternLine>& out)
{
    out.clear();
    if (type == 0) {
        for (int k = 0; k < (dbl ? 2 : 1); ++k) {
            Hatch::PatternLine l;
            l.angle = angle + k * kPi / 2;
            l.offset = {-std::sin(l.angle) * space, std::cos(l.angle) * space, 0};
            out.push_back(l);
        }
        return true;
    }
    HatchPatternDef def;
    if (!(type == 2 ? customPattern(name, def) : standardPattern(name, def))) return false;
    out = scalePattern(def.lines, angle, scale);
    return true;
}

}  // namespace

ErrorStatus Hatch::setPattern(int type, std::u16string_view name)
{
    assertWriteEnabled();
    patternType_ = static_cast<int16_t>(type);
    pattern_ = name;
    solid_ = foldName(name) == u"SOLID";
    lines_.clear();
    if (solid_) return eOk;
    if (!patternLinesOf(type, pattern_, angle_, scale_, spacing_, double_, lines_)) {
        printText(u"\nMotif de hachures inconnu : " + pattern_ + u"\n");
        return eInvalidInput;
    }
    return eOk;
}

// --- Loops --------------------------------------------------------------------------------

ErrorStatus Hatch::appendLoop(int type, const std::vector<Point3>& vertices, const std::vector<double>& bulges)
{
    Loop l;
    l.type = type | 2;
    for (size_t k = 0; k < vertices.size(); ++k) {
        l.vertices.push_back({vertices[k].x, vertices[k].y, 0});
        l.bulges.push_back(k < bulges.size() ? bulges[k] : 0);
    }
    if (l.vertices.size() >= 2) {
        const Point3 &a = l.vertices.front(), &b = l.vertices.back();
        if (std::fabs(a.x - b.x) <= 1e-12 * (1 + std::fabs(a.x)) && std::fabs(a.y - b.y) <= 1e-12 * (1 + std::fabs(a.y))) {
            l.vertices.pop_back();
            l.bulges.pop_back();
        }
    }
    if (l.vertices.size() < 2) return eInvalidInput;
    assertWriteEnabled();
    loops_.push_back(std::move(l));
    return eOk;
}

namespace {

// One boundary object as an open or closed run of bulged segments in the
// hatch's plane (OCS of normal).
struct Run {
    std::vector<Point3> pts;
    std::vector<double> bulges;  // of the segment from each point
    bool closed = false;
};

Point3 flat(const Point3& world, const Vector3& n) { Point3 q = worldToOcs(world, n); q.z = 0; return q; }

// Sample of a curve between its parameters, as chords.
void sampleCurve(const Curve* c, const Vector3& n, Run& r)
{
    double t0 = 0, t1 = 0;
    if (c->getStartParam(t0) != eOk || c->getEndParam(t1) != eOk) return;
    const int steps = 256;
    for (int k = 0; k <= steps; ++k) {
        Point3 q;
        if (c->getPointAtParam(t0 + (t1 - t0) * k / steps, q) == eOk) {
            r.pts.push_back(flat(q, n));
            r.bulges.push_back(0);
        }
    }
    r.closed = c->isClosed();
    if (r.closed && r.pts.size() > 1) {
        r.pts.pop_back();
        r.bulges.pop_back();
    }
}

void boxRun(const Point3 corners[4], const Vector3& n, Run& r)
{
    for (int k = 0; k < 4; ++k) {
        r.pts.push_back(flat(corners[k], n));
        r.bulges.push_back(0);
    }
    r.closed = true;
}

// false when the object gives no outline.
bool runOf(const Entity* e, const Vector3& n, Run& r, bool& box)
{
    box = false;
    // The sense of the object's own plane against the hatch's: arcs turn
    // the other way when they face the other side.
    auto sense = [&](const Vector3& m) { return m.dot(n) < 0 ? -1.0 : 1.0; };
    if (auto* l = objectCast<Line>(e)) {
        r.pts = {flat(l->startPoint(), n), flat(l->endPoint(), n)};
        r.bulges = {0, 0};
    } else if (auto* a = objectCast<Arc>(e)) {
        Point3 s, t;
        a->getStartPoint(s);
        a->getEndPoint(t);
        r.pts = {flat(s, n), flat(t, n)};
        r.bulges = {sense(a->normal()) * std::tan(a->totalAngle() / 4), 0};
    } else if (auto* c = objectCast<Circle>(e)) {
        const Point3 ctr = flat(c->center(), n);
        r.pts = {{ctr.x + c->radius(), ctr.y, 0}, {ctr.x - c->radius(), ctr.y, 0}};
        r.bulges = {1, 1};
        r.closed = true;
    } else if (auto* lw = objectCast<LwPolyline>(e)) {
        const double s = sense(lw->normal());
        for (int k = 0; k < lw->numVerts(); ++k) {
            r.pts.push_back(flat(lw->pointAt(k), n));
            r.bulges.push_back(s * lw->bulgeAt(k));
        }
        r.closed = lw->isClosed();
    } else if (auto* pl = objectCast<PolylineBase>(e)) {
        if (!objectCast<Polyline2d>(e) && !objectCast<Polyline3d>(e)) return false;
        std::vector<Point3> pts;
        std::vector<double> bulges;
        pl->pathVertices(pts, bulges);
        const double s = sense(pl->normal());
        for (size_t k = 0; k < pts.size(); ++k) {
            r.pts.push_back(flat(pts[k], n));
            r.bulges.push_back(k < bulges.size() ? s * bulges[k] : 0);
        }
        r.closed = pl->isClosed();
    } else if (objectCast<Ellipse>(e) || objectCast<Spline>(e)) {
        sampleCurve(static_cast<const Curve*>(e), n, r);
    } else if (auto* t = objectCast<Text>(e)) {
        Point3 corners[4];
        t->boundingPoints(corners);
        boxRun(corners, n, r);
        box = true;
    } else if (objectCast<BlockReference>(e)) {
        Extents3d x;
        if (e->getGeomExtents(x) != eOk || x.isEmpty()) return false;
        const Point3 corners[4] = {x.min, {x.max.x, x.min.y, x.min.z}, x.max, {x.min.x, x.max.y, x.min.z}};
        boxRun(corners, n, r);
        box = true;
    } else {
        return false;
    }
    if (r.closed && r.pts.size() >= 2 && r.pts.front().distanceTo(r.pts.back()) < 1e-12) {
        r.pts.pop_back();
        r.bulges.pop_back();
    }
    if (!r.closed && !r.bulges.empty()) r.bulges.back() = 0;
    return r.pts.size() >= 2;
}

void reverseRun(Run& r)
{
    // The bulge of the segment a->b becomes that of b->a, negated.
    std::vector<double> b(r.bulges.size(), 0);
    const size_t n = r.pts.size();
    for (size_t k = 0; k + 1 < n; ++k) b[n - 2 - k] = -r.bulges[k];
    std::reverse(r.pts.begin(), r.pts.end());
    r.bulges = b;
}

}  // namespace

// The outline of a loop's sources; false when they do not close.
static bool loopFromSources(const std::vector<ObjectStub*>& sources, const Vector3& normal, Hatch::Loop& loop,
                            bool& box)
{
    std::vector<Run> runs;
    Extents3d size;
    box = false;
    for (ObjectStub* s : sources) {
        auto* e = objectCast<Entity>(peek(s));
        if (!e || (s->flags & ObjectStub::kErased)) return false;
        Run r;
        bool isBox = false;
        if (!runOf(e, normal, r, isBox)) return false;
        box = box || isBox;
        for (const Point3& p : r.pts) size.add(p);
        runs.push_back(std::move(r));
    }
    if (runs.empty()) return false;
    const double tol = 1e-9 * (1 + std::max(size.max.x - size.min.x, size.max.y - size.min.y));
    Run loopRun;
    if (runs.size() == 1 && runs[0].closed) {
        loopRun = runs[0];
    } else {
        // Joined end to end, each run turned round when it meets by its end.
        for (const Run& r : runs)
            if (r.closed) return false;
        std::vector<bool> used(runs.size(), false);
        loopRun = runs[0];
        used[0] = true;
        for (size_t done = 1; done < runs.size(); ++done) {
            const Point3 end = loopRun.pts.back();
            size_t found = runs.size();
            bool flip = false;
            for (size_t k = 0; k < runs.size() && found == runs.size(); ++k) {
                if (used[k]) continue;
                if (runs[k].pts.front().distanceTo(end) <= tol) found = k;
                else if (runs[k].pts.back().distanceTo(end) <= tol) found = k, flip = true;
            }
            if (found == runs.size()) return false;
            Run r = runs[found];
            used[found] = true;
            if (flip) reverseRun(r);
            loopRun.bulges.back() = r.bulges.front();
            loopRun.pts.insert(loopRun.pts.end(), r.pts.begin() + 1, r.pts.end());
            loopRun.bulges.insert(loopRun.bulges.end(), r.bulges.begin() + 1, r.bulges.end());
        }
        if (loopRun.pts.back().distanceTo(loopRun.pts.front()) > tol) return false;
        loopRun.pts.pop_back();
        loopRun.bulges.pop_back();
    }
    if (loopRun.pts.size() < 2) return false;
    loop.vertices = loopRun.pts;
    loop.bulges = loopRun.bulges;
    loop.edges.clear();
    loop.closed = true;
    return true;
}

ErrorStatus Hatch::appendLoop(int type, const std::vector<ObjectId>& ids)
{
    Loop l;
    for (ObjectId id : ids) {
        if (!id.isValid() || id.isErased()) return eNullObjectId;
        l.sources.push_back(id.stub());
    }
    bool box = false;
    if (!loopFromSources(l.sources, normal_, l, box)) return eInvalidInput;
    l.type = type | 2 | (box ? 8 : 0);
    assertWriteEnabled();
    loops_.push_back(std::move(l));
    return eOk;
}

std::vector<ObjectId> Hatch::getAssocObjIds() const
{
    std::vector<ObjectId> ids;
    for (const Loop& l : loops_)
        for (ObjectStub* s : l.sources) ids.push_back(ObjectId(s));
    return ids;
}

ErrorStatus Hatch::evaluateHatch(bool)
{
    assertWriteEnabled();
    if (assoc_)
        for (Loop& l : loops_) {
            if (l.sources.empty()) continue;
            Loop fresh = l;
            bool box = false;
            if (loopFromSources(l.sources, normal_, fresh, box)) l = std::move(fresh);
        }
    if (solid_) {
        lines_.clear();
        return eOk;
    }
    std::vector<PatternLine> lines;
    if (!patternLinesOf(patternType_, pattern_, angle_, scale_, spacing_, double_, lines)) return eInvalidInput;
    lines_ = std::move(lines);
    return eOk;
}

void Hatch::modified(const Object* obj)
{
    if (!assoc_ || !obj) return;
    bool mine = false;
    for (const Loop& l : loops_)
        if (std::find(l.sources.begin(), l.sources.end(), obj->stub()) != l.sources.end()) mine = true;
    if (!mine || upgradeOpen() != eOk) return;
    assertWriteEnabled();
    for (Loop& l : loops_) {
        if (std::find(l.sources.begin(), l.sources.end(), obj->stub()) == l.sources.end()) continue;
        Loop fresh = l;
        bool box = false;
        if (loopFromSources(l.sources, normal_, fresh, box)) l = std::move(fresh);
    }
}

void Hatch::erased(const Object* obj, bool erasing)
{
    if (!erasing || !obj) return;
    bool mine = false;
    for (const Loop& l : loops_)
        if (std::find(l.sources.begin(), l.sources.end(), obj->stub()) != l.sources.end()) mine = true;
    if (!mine || upgradeOpen() != eOk) return;
    assertWriteEnabled();
    for (Loop& l : loops_) l.sources.erase(std::remove(l.sources.begin(), l.sources.end(), obj->stub()), l.sources.end());
}

ErrorStatus Hatch::getHatchLines(std::vector<Stroke>& out) const
{
    out.clear();
    if (solid_) return eOk;
    std::vector<std::vector<Point3>> loops;
    for (const Loop& l : loops_) {
        std::vector<Point3> pts;
        pathChords(hatchLoopPath(l, this), pts);
        for (Point3& p : pts) p.z = 0;
        if (pts.size() >= 3) loops.push_back(std::move(pts));
    }
    if (!clipPatternLines(effectivePatternLines(), loops, style_, out)) return eInvalidInput;
    for (Stroke& s : out) s.a.z = s.b.z = elevation_;
    return eOk;
}

}  // namespace cad
