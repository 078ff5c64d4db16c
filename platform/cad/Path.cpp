#include "platform/cad/Path.h"

#include <algorithm>
#include <cmath>

namespace cad {

bool bulgeArc(const Point3& a, const Point3& b, double bulge, Point3& center, double& radius,
              double& startAngle, double& sweep)
{
    if (bulge == 0) return false;
    const double dx = b.x - a.x, dy = b.y - a.y, c = std::hypot(dx, dy);
    if (c == 0) return false;
    sweep = 4 * std::atan(bulge);
    const double k = (1 - bulge * bulge) / (4 * bulge);  // (c/2)(1-b^2)/(2b) over c
    center = {(a.x + b.x) / 2 - dy * k, (a.y + b.y) / 2 + dx * k, a.z};
    radius = std::hypot(a.x - center.x, a.y - center.y);
    startAngle = std::atan2(a.y - center.y, a.x - center.x);
    return true;
}

int Path::segments() const
{
    const int n = static_cast<int>(pts.size());
    if (n < 2) return 0;
    return closed ? n : n - 1;
}

void Path::segEval(int i, double u, Point3& p, Vector3* d1, Vector3* d2) const
{
    const int n = static_cast<int>(pts.size());
    const Point3& a = pts[static_cast<size_t>(i)];
    const Point3& b = pts[static_cast<size_t>((i + 1) % n)];
    Point3 c;
    double r, s, sw;
    if (ocs && bulgeArc(a, b, bulges[static_cast<size_t>(i)], c, r, s, sw)) {
        const double ang = s + sw * u;
        const double z = a.z + (b.z - a.z) * u;
        p = {c.x + r * std::cos(ang), c.y + r * std::sin(ang), z};
        if (d1) *d1 = {-sw * r * std::sin(ang), sw * r * std::cos(ang), b.z - a.z};
        if (d2) *d2 = {-sw * sw * r * std::cos(ang), -sw * sw * r * std::sin(ang), 0};
        return;
    }
    p = a + (b - a) * u;
    if (d1) *d1 = b - a;
    if (d2) *d2 = {};
}

double Path::segLength(int i) const
{
    const int n = static_cast<int>(pts.size());
    const Point3& a = pts[static_cast<size_t>(i)];
    const Point3& b = pts[static_cast<size_t>((i + 1) % n)];
    Point3 c;
    double r, s, sw;
    if (ocs && bulgeArc(a, b, bulges[static_cast<size_t>(i)], c, r, s, sw)) return std::fabs(sw) * r;
    return a.distanceTo(b);
}

bool Path::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    const int m = segments();
    if (m == 0) {
        if (pts.empty()) return false;
        p = toWorld(pts[0]);
        if (d1) *d1 = {};
        if (d2) *d2 = {};
        return true;
    }
    int i = static_cast<int>(std::floor(t));
    i = std::clamp(i, 0, m - 1);
    Point3 q;
    Vector3 a, b;
    segEval(i, t - i, q, &a, &b);
    p = toWorld(q);
    if (d1) *d1 = ocs ? ocsToWorldVector(a, normal) : a;
    if (d2) *d2 = ocs ? ocsToWorldVector(b, normal) : b;
    return true;
}

double Path::length() const
{
    double s = 0;
    for (int i = 0; i < segments(); ++i) s += segLength(i);
    return s;
}

double Path::distAtParam(double t) const
{
    const int m = segments();
    double s = 0;
    int i = 0;
    for (; i < m && i + 1 <= t; ++i) s += segLength(i);
    if (i < m) s += segLength(i) * (t - i);
    return s;
}

double Path::paramAtDist(double d) const
{
    const int m = segments();
    for (int i = 0; i < m; ++i) {
        const double l = segLength(i);
        if (d <= l || i == m - 1) return i + (l > 0 ? std::min(d / l, 1.0) : 0);
        d -= l;
    }
    return 0;
}

namespace {

// Closest u in [0, 1] (or beyond with extension) on one segment, local.
double segClosest(const Path& path, int i, const Point3& q, bool extendStart, bool extendEnd)
{
    const int n = static_cast<int>(path.pts.size());
    const Point3& a = path.pts[static_cast<size_t>(i)];
    const Point3& b = path.pts[static_cast<size_t>((i + 1) % n)];
    Point3 c;
    double r, s, sw;
    if (path.ocs && bulgeArc(a, b, path.bulges[static_cast<size_t>(i)], c, r, s, sw)) {
        const double ang = std::atan2(q.y - c.y, q.x - c.x);
        // Angle from the start in the sweep's direction.
        double off = sw > 0 ? normalizeAngle(ang - s) : normalizeAngle(s - ang);
        const double span = std::fabs(sw);
        double u = off / span;
        if (off > span) {
            // Beyond the end: the nearer end, or the extension.
            const double past = off - span, before = 2 * kPi - off;
            if (past < before) u = extendEnd ? off / span : 1;
            else u = extendStart ? -before / span : 0;
        }
        return u;
    }
    const Vector3 d = b - a;
    const double l2 = d.dot(d);
    double u = l2 > 0 ? (q - a).dot(d) / l2 : 0;
    if (!extendStart) u = std::max(u, 0.0);
    if (!extendEnd) u = std::min(u, 1.0);
    return u;
}

}  // namespace

double Path::closestParam(const Point3& world, double* distance, bool extend) const
{
    const Point3 q = toLocal(world);
    const int m = segments();
    double best = 0, bestD = 1e300;
    if (m == 0 && !pts.empty()) {
        if (distance) *distance = toWorld(pts[0]).distanceTo(world);
        return 0;
    }
    for (int i = 0; i < m; ++i) {
        const bool es = extend && !closed && i == 0, ee = extend && !closed && i == m - 1;
        const double u = segClosest(*this, i, ocs ? Point3(q.x, q.y, pts[static_cast<size_t>(i)].z) : q, es, ee);
        Point3 p;
        segEval(i, u, p, nullptr, nullptr);
        const double d = toWorld(p).distanceTo(world);
        if (d < bestD) {
            bestD = d;
            best = i + u;
        }
    }
    if (distance) *distance = bestD;
    return best;
}

double Path::signedArea() const
{
    const int n = static_cast<int>(pts.size());
    if (n < 2) return 0;
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const Point3& a = pts[static_cast<size_t>(i)];
        const Point3& b = pts[static_cast<size_t>((i + 1) % n)];
        s += a.x * b.y - b.x * a.y;
    }
    double area = s / 2;
    for (int i = 0; i < segments(); ++i) {
        Point3 c;
        double r, st, sw;
        if (ocs && bulgeArc(pts[static_cast<size_t>(i)], pts[static_cast<size_t>((i + 1) % n)],
                            bulges[static_cast<size_t>(i)], c, r, st, sw))
            area += r * r / 2 * (sw - std::sin(sw));
    }
    return area;
}

void Path::pieces(std::vector<Entity::Piece>& out) const
{
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < segments(); ++i) {
        const Point3& a = pts[static_cast<size_t>(i)];
        const Point3& b = pts[static_cast<size_t>((i + 1) % n)];
        Entity::Piece p;
        Point3 c;
        double r, s, sw;
        if (ocs && bulgeArc(a, b, bulges[static_cast<size_t>(i)], c, r, s, sw)) {
            p.arc = true;
            p.normal = normal;
            p.radius = r;
            p.center = c;
            if (sw > 0) {
                p.start = s;
                p.end = s + sw;
            } else {
                p.start = s + sw;
                p.end = s;
            }
        }
        p.a = toWorld(a);
        p.b = toWorld(b);
        if (a.distanceTo(b) == 0) continue;
        out.push_back(p);
    }
}

Path Path::sub(double t0, double t1) const
{
    Path r;
    r.ocs = ocs;
    r.normal = normal;
    const int m = segments();
    const int n = static_cast<int>(pts.size());
    auto pointAt = [&](double t, Point3& p) {
        double tt = t;
        if (closed) tt = std::fmod(std::fmod(t, m) + m, m);
        int i = std::clamp(static_cast<int>(std::floor(tt)), 0, m - 1);
        segEval(i, tt - i, p, nullptr, nullptr);
        return i;
    };
    auto partBulge = [&](int i, double u0, double u1) {
        const double b = bulges[static_cast<size_t>(i % n)];
        if (b == 0) return 0.0;
        const double sw = 4 * std::atan(b) * (u1 - u0);
        return std::tan(sw / 4);
    };
    double t = t0;
    while (t < t1 - 1e-12) {
        const double segStart = std::floor(t + 1e-12);
        const double next = std::min(segStart + 1, t1);
        Point3 p;
        pointAt(t, p);
        int i = static_cast<int>(segStart);
        const int wrapped = closed ? ((i % m) + m) % m : std::clamp(i, 0, m - 1);
        r.pts.push_back(p);
        r.bulges.push_back(partBulge(wrapped, t - segStart, next - segStart));
        t = next;
    }
    Point3 p;
    pointAt(t1, p);
    r.pts.push_back(p);
    r.bulges.push_back(0);
    return r;
}

namespace {

struct OffSeg {
    bool arc;
    Point3 a, b;        // offset ends
    Point3 c;           // arc centre
    double r = 0;
    bool ccw = true;
};

// Intersections of the supports (infinite line or whole circle) of two
// offset segments, nearest to the hint.
bool joinPoint(const OffSeg& s, const OffSeg& t, const Point3& hint, Point3& out)
{
    std::vector<Point3> cands;
    if (!s.arc && !t.arc) {
        const double dx1 = s.b.x - s.a.x, dy1 = s.b.y - s.a.y, dx2 = t.b.x - t.a.x, dy2 = t.b.y - t.a.y;
        const double den = dx1 * dy2 - dy1 * dx2;
        const double scale = std::hypot(dx1, dy1) * std::hypot(dx2, dy2);
        if (std::fabs(den) <= 1e-12 * scale) {
            out = s.b;  // collinear continuation
            return true;
        }
        const double u = ((t.a.x - s.a.x) * dy2 - (t.a.y - s.a.y) * dx2) / den;
        cands.push_back({s.a.x + dx1 * u, s.a.y + dy1 * u, s.a.z});
    } else if (s.arc != t.arc) {
        const OffSeg& l = s.arc ? t : s;
        const OffSeg& c = s.arc ? s : t;
        const double dx = l.b.x - l.a.x, dy = l.b.y - l.a.y;
        const double A = dx * dx + dy * dy, B = 2 * (dx * (l.a.x - c.c.x) + dy * (l.a.y - c.c.y));
        const double C = (l.a.x - c.c.x) * (l.a.x - c.c.x) + (l.a.y - c.c.y) * (l.a.y - c.c.y) - c.r * c.r;
        const double disc = B * B - 4 * A * C;
        if (A == 0 || disc < -1e-12 * B * B) return false;
        const double sq = std::sqrt(std::max(0.0, disc));
        for (double u : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)})
            cands.push_back({l.a.x + dx * u, l.a.y + dy * u, l.a.z});
    } else {
        const double dx = t.c.x - s.c.x, dy = t.c.y - s.c.y, d = std::hypot(dx, dy);
        if (d == 0) {
            out = s.b;
            return std::fabs(s.r - t.r) < 1e-12 * s.r;
        }
        if (d > s.r + t.r || d < std::fabs(s.r - t.r)) return false;
        const double a = (s.r * s.r - t.r * t.r + d * d) / (2 * d);
        const double h = std::sqrt(std::max(0.0, s.r * s.r - a * a));
        const double mx = s.c.x + a * dx / d, my = s.c.y + a * dy / d;
        cands.push_back({mx + h * dy / d, my - h * dx / d, s.c.z});
        cands.push_back({mx - h * dy / d, my + h * dx / d, s.c.z});
    }
    if (cands.empty()) return false;
    out = cands[0];
    for (const Point3& p : cands)
        if (p.distanceTo(hint) < out.distanceTo(hint)) out = p;
    return true;
}

}  // namespace

bool Path::offset(double d, Path& out) const
{
    const int m = segments();
    if (m == 0 || !ocs) return false;
    const int n = static_cast<int>(pts.size());
    std::vector<OffSeg> segs;
    std::vector<int> from;
    for (int i = 0; i < m; ++i) {
        const Point3& a = pts[static_cast<size_t>(i)];
        const Point3& b = pts[static_cast<size_t>((i + 1) % n)];
        if (a.distanceTo(b) == 0) continue;
        OffSeg s;
        Point3 c;
        double r, st, sw;
        if (bulgeArc(a, b, bulges[static_cast<size_t>(i)], c, r, st, sw)) {
            // Right of travel is outward for a counter-clockwise arc.
            const double nr = sw > 0 ? r + d : r - d;
            if (nr <= 1e-12 * r) continue;  // the arc vanishes
            s.arc = true;
            s.c = c;
            s.r = nr;
            s.ccw = sw > 0;
            s.a = {c.x + (a.x - c.x) * nr / r, c.y + (a.y - c.y) * nr / r, a.z};
            s.b = {c.x + (b.x - c.x) * nr / r, c.y + (b.y - c.y) * nr / r, a.z};
        } else {
            const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
            const double rx = dy / l * d, ry = -dx / l * d;  // right normal
            s.arc = false;
            s.a = {a.x + rx, a.y + ry, a.z};
            s.b = {b.x + rx, b.y + ry, a.z};
        }
        segs.push_back(s);
        from.push_back(i);
    }
    const int k = static_cast<int>(segs.size());
    if (k == 0) return false;
    // Join points between consecutive offset segments.
    std::vector<Point3> starts(static_cast<size_t>(k)), ends(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
        starts[static_cast<size_t>(i)] = segs[static_cast<size_t>(i)].a;
        ends[static_cast<size_t>(i)] = segs[static_cast<size_t>(i)].b;
    }
    std::vector<bool> fillet(static_cast<size_t>(k), false);
    const int joints = closed ? k : k - 1;
    for (int i = 0; i < joints; ++i) {
        const int j = (i + 1) % k;
        const Point3 vertex = pts[static_cast<size_t>((from[static_cast<size_t>(j)]) % n)];
        Point3 p;
        if (joinPoint(segs[static_cast<size_t>(i)], segs[static_cast<size_t>(j)], vertex, p)) {
            ends[static_cast<size_t>(i)] = p;
            starts[static_cast<size_t>(j)] = p;
        } else {
            fillet[static_cast<size_t>(i)] = true;  // an arc round the vertex fills the gap
        }
    }
    out = Path();
    out.ocs = true;
    out.normal = normal;
    out.closed = closed;
    for (int i = 0; i < k; ++i) {
        const OffSeg& s = segs[static_cast<size_t>(i)];
        const Point3 a = starts[static_cast<size_t>(i)], b = ends[static_cast<size_t>(i)];
        double bulge = 0;
        if (s.arc) {
            const double a0 = std::atan2(a.y - s.c.y, a.x - s.c.x), a1 = std::atan2(b.y - s.c.y, b.x - s.c.x);
            double sw = s.ccw ? normalizeAngle(a1 - a0) : -normalizeAngle(a0 - a1);
            bulge = std::tan(sw / 4);
        }
        out.pts.push_back(a);
        out.bulges.push_back(bulge);
        if (fillet[static_cast<size_t>(i)]) {
            const int j = (i + 1) % k;
            const Point3 v = pts[static_cast<size_t>(from[static_cast<size_t>(j)] % n)];
            const Point3 c = starts[static_cast<size_t>(j)];
            const double a0 = std::atan2(b.y - v.y, b.x - v.x), a1 = std::atan2(c.y - v.y, c.x - v.x);
            double sw = normalizeAngle(a1 - a0);
            if (sw > kPi) sw -= 2 * kPi;
            out.pts.push_back(b);
            out.bulges.push_back(std::tan(sw / 4));
        }
    }
    if (!closed) {
        out.pts.push_back(ends[static_cast<size_t>(k - 1)]);
        out.bulges.push_back(0);
    }
    return true;
}

void pathChords(const Path& p, std::vector<Point3>& out, std::vector<double>* params)
{
    const int n = static_cast<int>(p.pts.size());
    const int segs = p.segments();
    for (int i = 0; i < n; ++i) {
        out.push_back(p.pts[static_cast<size_t>(i)]);
        if (params) params->push_back(i);
        if (i >= segs) continue;
        Point3 c;
        double r, s, sw;
        const Point3 a = p.pts[static_cast<size_t>(i)], b = p.pts[static_cast<size_t>((i + 1) % n)];
        const double bulge = static_cast<size_t>(i) < p.bulges.size() ? p.bulges[static_cast<size_t>(i)] : 0;
        if (!bulgeArc(a, b, bulge, c, r, s, sw)) continue;
        const int k = std::max(2, static_cast<int>(std::ceil(std::fabs(sw) / (kPi / 36))));
        for (int j = 1; j < k; ++j) {
            const double t = static_cast<double>(j) / k;
            out.push_back({c.x + r * std::cos(s + sw * t), c.y + r * std::sin(s + sw * t), a.z + (b.z - a.z) * t});
            if (params) params->push_back(i + t);
        }
    }
}

void hatchDashes(const Hatch* h, const std::vector<std::vector<Point3>>& loops,
                 const std::function<void(const Point3& a, const Point3& b, bool dot)>& emit)
{
    std::vector<Hatch::PatternLine> lines = h->patternLines();
    if (lines.empty() && h->patternType() == 0) {
        const double sp = h->patternSpace() > 0 ? h->patternSpace() : 1, a = h->patternAngle();
        for (int k = 0; k < (h->patternDouble() ? 2 : 1); ++k) {
            const double ang = a + k * kPi / 2;
            Hatch::PatternLine l;
            l.angle = ang;
            l.offset = {-std::sin(ang) * sp, std::cos(ang) * sp, 0};
            lines.push_back(l);
        }
    }
    Extents3d box;
    for (const auto& l : loops)
        for (const Point3& p : l) box.add(p);
    if (box.isEmpty()) return;
    size_t budget = 200000;  // dashes at most: a pattern far too fine for its area gives none
    for (const Hatch::PatternLine& pl : lines) {
        const Vector3 d{std::cos(pl.angle), std::sin(pl.angle), 0}, perp{-d.y, d.x, 0};
        const double spacing = pl.offset.x * perp.x + pl.offset.y * perp.y;
        if (std::fabs(spacing) < 1e-9) continue;
        const double shift = pl.offset.x * d.x + pl.offset.y * d.y;  // along the line, per line
        double lo = 1e300, hi = -1e300;
        for (const Point3& c : {box.min, Point3{box.max.x, box.min.y, 0}, box.max, Point3{box.min.x, box.max.y, 0}}) {
            const double v = (c.x - pl.base.x) * perp.x + (c.y - pl.base.y) * perp.y;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        long k0 = static_cast<long>(std::floor(lo / spacing)), k1 = static_cast<long>(std::ceil(hi / spacing));
        if (k0 > k1) std::swap(k0, k1);
        if (static_cast<size_t>(k1 - k0) > budget) return;
        double period = 0;
        for (double dash : pl.dashes) period += std::fabs(dash);
        for (long k = k0; k <= k1; ++k) {
            const Point3 o{pl.base.x + pl.offset.x * k, pl.base.y + pl.offset.y * k, 0};
            // Where the line crosses the loops, along d from o.
            std::vector<double> cuts;
            for (const auto& l : loops)
                for (size_t i = 0; i < l.size(); ++i) {
                    const Point3 a = l[i], b = l[(i + 1) % l.size()];
                    const double sa = (a.x - o.x) * perp.x + (a.y - o.y) * perp.y;
                    const double sb = (b.x - o.x) * perp.x + (b.y - o.y) * perp.y;
                    if ((sa > 0) == (sb > 0)) continue;
                    const double t = sa / (sa - sb);
                    cuts.push_back((a.x + (b.x - a.x) * t - o.x) * d.x + (a.y + (b.y - a.y) * t - o.y) * d.y);
                }
            std::sort(cuts.begin(), cuts.end());
            for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
                const double t0 = cuts[i], t1 = cuts[i + 1];
                auto dash = [&](double u0, double u1, bool dot) {
                    if (u1 - u0 < 1e-12 || budget == 0) return;
                    --budget;
                    emit({o.x + d.x * u0, o.y + d.y * u0, 0}, {o.x + d.x * u1, o.y + d.y * u1, 0}, dot);
                };
                if (pl.dashes.empty() || period <= 0) {
                    dash(t0, t1, false);
                    continue;
                }
                // The pattern starts at the line's own origin (shifted by k).
                const double phase = shift * k;
                double u = phase + std::floor((t0 - phase) / period) * period;
                for (size_t j = 0; u < t1 && budget; j = (j + 1) % pl.dashes.size()) {
                    const double len = pl.dashes[j];
                    const double end = u + std::fabs(len);
                    if (len >= 0) {
                        const double a = std::max(u, t0), b = std::min(len == 0 ? u : end, t1);
                        if (len == 0 && u >= t0 && u <= t1) dash(u, u + 1e-9 + period * 1e-3, true);
                        else if (a < b) dash(a, b, false);
                    }
                    u = end;
                    if (len == 0 && pl.dashes.size() == 1) break;
                }
            }
        }
    }
}

}  // namespace cad
