// The offset of a polyline record (poly_decale) against GEOS's offset curve
// (GEOSOffsetCurve, mitred joins, limit 4) of the same line, its arcs
// densified so that no chord lies farther than TOL from its arc.
//   The polyline: 10^4 vertices, an x-monotone walk of segments 5 to 15 m
//   long, one in ten an arc of 30 to 60 degrees tangent to its neighbours
//   (GEOS joins a gap at an arc's end on the last chord's line, we on the
//   circle); offset 1 m to the right.
//   Each side's input is built before its clock starts; real (steady
//   clock) and CPU (process clock) medians of 7 runs after one untimed
//   run; the Hausdorff distance of the two results is printed as a check.
//   Then our time for look-aheads from 0 to 1000.
// Run: bench_decale [vertices].
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "bench/Mesure.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double kTol = 0.0005;

void geosMessage(const char*, ...) {}

struct Sommet {
    double x, y, b;
};

std::vector<Sommet> marche(int n)
{
    std::mt19937 g(43);
    std::uniform_real_distribution<double> cap(-0.7, 0.7), longueur(5, 15), bal(0.52, 1.05), u(0, 1);
    std::vector<Sommet> r;
    double x = 0, y = 0, h = cap(g);
    bool arc_avant = false;
    for (int i = 0; i + 1 < n; ++i) {
        const double l = longueur(g);
        const bool arc = u(g) < 0.1;
        double b = 0, corde = h;
        if (arc) {
            const double sw = (h > 0 ? -1 : 1) * bal(g);
            b = std::tan(sw / 4);
            corde = h + sw / 2;
            h += sw;
        } else if (!arc_avant && i > 0) {
            h = corde = cap(g);
        }
        arc_avant = arc;
        r.push_back({x, y, b});
        x += l * std::cos(corde);
        y += l * std::sin(corde);
    }
    r.push_back({x, y, 0});
    return r;
}

_UENT* polyligne(const std::vector<Sommet>& s)
{
    _UENT* m = e_alloc(1, nullptr);
    m->type = T_POLYLINE;
    for (const Sommet& v : s) {
        _UENT* x = e_ajoute(2, m);
        x->type = T_VERTEX;
        x->v.pt[0] = v.x;
        x->v.pt[1] = v.y;
        x->v.pt[2] = 0;
        x->v.renflement = v.b;
    }
    _UENT* f = e_ajoute(2, m);
    f->type = T_SEQEND;
    return m;
}

// Points of a vertex chain, arcs densified to TOL.
void densifie(std::vector<double>& xy, const std::vector<Sommet>& s)
{
    xy.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        xy.push_back(s[i].x);
        xy.push_back(s[i].y);
        if (i + 1 == s.size() || s[i].b == 0) continue;
        const double x1 = s[i].x, y1 = s[i].y, x2 = s[i + 1].x, y2 = s[i + 1].y, sw = 4 * std::atan(s[i].b);
        const double corde = std::hypot(x2 - x1, y2 - y1), r = corde / 2 / std::sin(std::fabs(sw) / 2);
        const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sw) / (2 * std::acos(1 - kTol / r)))));
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const double d = std::sqrt(std::max(0.0, r * r - corde * corde / 4)) * (sw > 0 ? 1 : -1);
        const double cx = mx - d * (y2 - y1) / corde, cy = my + d * (x2 - x1) / corde;
        const double a0 = std::atan2(y1 - cy, x1 - cx);
        for (int k = 1; k < n; ++k) {
            xy.push_back(cx + r * std::cos(a0 + sw * k / n));
            xy.push_back(cy + r * std::sin(a0 + sw * k / n));
        }
    }
}

GEOSGeometry* ligne(GEOSContextHandle_t h, const std::vector<double>& xy)
{
    const unsigned n = static_cast<unsigned>(xy.size() / 2);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, n, 2);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(h, s, i, xy[2 * i], xy[2 * i + 1]);
    return GEOSGeom_createLineString_r(h, s);
}


}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    _print = print_stdout;
    variables_generales.TOL = kTol;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);

    const std::vector<Sommet> s = marche(n);
    _UENT* source = polyligne(s);
    std::vector<double> xy;
    densifie(xy, s);
    GEOSGeometry* g = ligne(h, xy);
    const double d = 1;

    // One untimed run each: the first allocations of a run fault pages in.
    _UENT* r = nullptr;
    int sommets = poly_decale(&r, source, nullptr, d, 0, 0, 50);
    GEOSGeom_destroy_r(h, GEOSOffsetCurve_r(h, g, -d, 8, GEOSBUF_JOIN_MITRE, 4));
    const bench::Temps nous = bench::mediane([&] { sommets = poly_decale(&r, source, nullptr, d, 0, 0, 50); }, 7);
    GEOSGeometry* o = nullptr;
    const bench::Temps eux = bench::mediane([&] {
        if (o) GEOSGeom_destroy_r(h, o);
        // GEOS offsets positive distances to the left.
        o = GEOSOffsetCurve_r(h, g, -d, 8, GEOSBUF_JOIN_MITRE, 4);
    }, 7);

    std::vector<Sommet> res;
    for (_UENT* v = ent_poly_premier_vertex(r); v && v->type == T_VERTEX; v = v->suivant)
        res.push_back({v->v.pt[0], v->v.pt[1], v->v.renflement});
    std::vector<double> rxy;
    densifie(rxy, res);
    GEOSGeometry* gr = ligne(h, rxy);
    double hausdorff = -1;
    GEOSHausdorffDistance_r(h, gr, o, &hausdorff);

    std::printf("load average %.1f\n", bench::charge());
    std::printf("offset of a %d-vertex polyline, 10%% arcs, look-ahead 50 (GEOS: %zu densified points)\n", n,
                xy.size() / 2);
    std::printf("  ours %.3f ms real %.3f ms CPU (%d vertices)   GEOS %.3f ms real %.3f ms CPU   ratio %.2f real "
                "%.2f CPU   Hausdorff %.2g m\n",
                nous.reel * 1e3, nous.cpu * 1e3, sommets, eux.reel * 1e3, eux.cpu * 1e3, nous.reel / eux.reel,
                nous.cpu / eux.cpu, hausdorff);
    std::printf("look-ahead:");
    for (int regard : {0, 3, 10, 50, 200, 1000}) {
        const bench::Temps t = bench::mediane([&] { poly_decale(&r, source, nullptr, d, 0, 0, regard); }, 7);
        std::printf("  %d: %.3f ms (CPU %.3f)", regard, t.reel * 1e3, t.cpu * 1e3);
    }
    std::printf("\npeak memory %ld kB\n", bench::peakKb());
    GEOSGeom_destroy_r(h, gr);
    GEOSGeom_destroy_r(h, o);
    GEOSGeom_destroy_r(h, g);
    e_libere(&r);
    e_libere(&source);
    GEOS_finish_r(h);
    return 0;
}
