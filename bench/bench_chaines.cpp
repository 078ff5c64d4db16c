// Chains of line and arc elements made to agree (chaine_compare, the inner
// step of integration) against GEOS's noding (GEOSNode) of the same two
// chains, arcs densified to TOL; and the signed area of a contour layer of
// 10^5 vectors (vc_surface) against GEOS's area of the same polygon, the
// median of 51 alternate runs (one pass takes under a millisecond).
//   Pairs: 10^4 for each size of 1, 10 and 100 elements a chain; chain A
//   runs along x, chain B along y, so that they cross in the middle;
//   "mixed" pairs take an arc for one element in two, "straight" pairs
//   only lines. Each side's inputs are built before its clock starts.
//   On the straight pairs every node of GEOS must be a vertex of our two
//   chains within TOL and back.
// Real (steady clock) and CPU (process clock) times are printed.
// Run: bench_chaines [pairs [size]] (a size alone leaves out the others
// and the area, for profiling). Times are per pair (median of the batches'
// means is not needed: one pass, interleaved batch by batch).
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double kTol = 0.0005;
constexpr int kLot = 500;  // pairs built at once

double maintenant()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of the process: on a loaded machine beside the real time.
double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void geosMessage(const char*, ...) {}

struct Element {
    double x1, y1, x2, y2, s;  // ends and signed sweep (0 a line)
};
using Chaine = std::vector<Element>;

// N elements from one side of the 100 m square to the other, along x (or
// y), the vertices jittered 2 m across.
Chaine chaine(std::mt19937& g, int n, bool selon_x, bool arcs)
{
    std::uniform_real_distribution<double> travers(-2, 2), balayage(0.2, 0.8);
    Chaine c;
    double a0 = 0, b0 = 50 + travers(g);
    for (int i = 1; i <= n; ++i) {
        const double a1 = 100.0 * i / n, b1 = 50 + travers(g);
        double s = 0;
        if (arcs && i % 2 == 0) s = (g() & 1 ? 1 : -1) * balayage(g);
        if (selon_x) c.push_back({a0, b0, a1, b1, s});
        else c.push_back({b0, a0, b1, a1, s});
        a0 = a1;
        b0 = b1;
    }
    return c;
}

_UENT* records(const Chaine& c)
{
    _UENT* tete = nullptr;
    for (const Element& e : c) {
        _UENT* r = tete ? e_ajoute(4, tete) : (tete = e_alloc(4, nullptr));
        const double p[3] = {e.x1, e.y1, 0}, q[3] = {e.x2, e.y2, 0};
        e_write(r, 10, p);
        e_write(r, 11, q);
        e_write(r, 42, &e.s);
        const int8_t un = 1;
        e_write(r, 813, &un);
        elem_calcule(r, e.s == 0 ? 0 : 2, kTol);
    }
    return tete;
}

// The chain as a GEOS line string, arcs densified so that no chord lies
// farther than TOL from its arc.
GEOSGeometry* ligne(GEOSContextHandle_t h, const Chaine& c)
{
    std::vector<double> xy{c.front().x1, c.front().y1};
    for (const Element& e : c) {
        if (e.s != 0) {
            const double corde = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
            const double r = corde / 2 / std::sin(std::fabs(e.s) / 2);
            const double pas = 2 * std::acos(1 - kTol / r);
            const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(e.s) / pas)));
            // Centre to the left of the chord for a positive sweep.
            const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
            const double d = std::sqrt(std::max(0.0, r * r - corde * corde / 4)) * (e.s > 0 ? 1 : -1);
            const double cx = mx - d * (e.y2 - e.y1) / corde, cy = my + d * (e.x2 - e.x1) / corde;
            const double a0 = std::atan2(e.y1 - cy, e.x1 - cx);
            for (int i = 1; i < n; ++i) {
                const double a = a0 + e.s * i / n;
                xy.push_back(cx + r * std::cos(a));
                xy.push_back(cy + r * std::sin(a));
            }
        }
        xy.push_back(e.x2);
        xy.push_back(e.y2);
    }
    const unsigned n = static_cast<unsigned>(xy.size() / 2);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, n, 2);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(h, s, i, xy[2 * i], xy[2 * i + 1]);
    return GEOSGeom_createLineString_r(h, s);
}

void sommets_geos(GEOSContextHandle_t h, const GEOSGeometry* g, std::vector<std::pair<double, double>>& out)
{
    const int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) {
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, g, i));
        unsigned m = 0;
        GEOSCoordSeq_getSize_r(h, s, &m);
        for (unsigned k = 0; k < m; ++k) {
            double x, y;
            GEOSCoordSeq_getXY_r(h, s, k, &x, &y);
            out.push_back({x, y});
        }
    }
}

void sommets_records(_UENT* tete, std::vector<std::pair<double, double>>& out)
{
    for (_UENT* r = tete; r && r->genre == 4; r = r->suivant) {
        double p[3];
        for (int code : {10, 11}) {
            std::memcpy(p, e_read(r, code), sizeof p);
            out.push_back({p[0], p[1]});
        }
    }
}

bool contient(const std::vector<std::pair<double, double>>& v, std::pair<double, double> p)
{
    for (const auto& q : v)
        if (std::hypot(q.first - p.first, q.second - p.second) <= kTol) return true;
    return false;
}

struct Mesure {
    double nous = 0, geos = 0, nous_cpu = 0, geos_cpu = 0;
    long desaccords = 0, paires = 0;
};

Mesure compare(GEOSContextHandle_t h, int n, bool arcs, int paires, unsigned graine)
{
    std::mt19937 g(graine);
    Mesure m;
    for (int fait = 0; fait < paires; fait += kLot) {
        const int lot = std::min(kLot, paires - fait);
        std::vector<std::pair<Chaine, Chaine>> entrees;
        for (int i = 0; i < lot; ++i) entrees.push_back({chaine(g, n, true, arcs), chaine(g, n, false, arcs)});

        std::vector<_UENT*> a(lot), b(lot);
        for (int i = 0; i < lot; ++i) {
            a[i] = records(entrees[i].first);
            b[i] = records(entrees[i].second);
        }
        double t = maintenant(), c = cpu();
        for (int i = 0; i < lot; ++i) chaine_compare(a[i], b[i], kTol);
        m.nous += maintenant() - t;
        m.nous_cpu += cpu() - c;

        std::vector<GEOSGeometry*> entree(lot), noeuds(lot);
        for (int i = 0; i < lot; ++i) {
            GEOSGeometry* deux[2] = {ligne(h, entrees[i].first), ligne(h, entrees[i].second)};
            entree[i] = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, deux, 2);
        }
        t = maintenant();
        c = cpu();
        for (int i = 0; i < lot; ++i) noeuds[i] = GEOSNode_r(h, entree[i]);
        m.geos += maintenant() - t;
        m.geos_cpu += cpu() - c;

        for (int i = 0; i < lot; ++i) {
            if (!arcs) {
                std::vector<std::pair<double, double>> nous, eux;
                sommets_records(a[i], nous);
                sommets_records(b[i], nous);
                sommets_geos(h, noeuds[i], eux);
                bool accord = true;
                for (const auto& p : eux) accord = accord && contient(nous, p);
                for (const auto& p : nous) accord = accord && contient(eux, p);
                m.desaccords += !accord;
            }
            GEOSGeom_destroy_r(h, noeuds[i]);
            GEOSGeom_destroy_r(h, entree[i]);
            e_libere(&a[i]);
            e_libere(&b[i]);
        }
        m.paires += lot;
    }
    return m;
}

void pose(Vecteur* v, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t p[6] = {x1, y1, 0, x2, y2, 0};
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
    vect_boite_propage(v);
}

void surfaces(GEOSContextHandle_t h, int n)
{
    // A star-shaped outline of n lines run clockwise, radii 400 to 500 m.
    std::mt19937 g(37);
    std::uniform_real_distribution<double> rayon(400, 500);
    std::vector<int32_t> xy;
    for (int i = 0; i < n; ++i) {
        const double a = -2 * 3.14159265358979323846 * i / n, r = rayon(g);
        xy.push_back(static_cast<int32_t>(std::lround(r * std::cos(a) * 10000)));
        xy.push_back(static_cast<int32_t>(std::lround(r * std::sin(a) * 10000)));
    }
    Couche* c = vc_init("CONTOUR", "*", "*", nullptr, 0);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        pose(vect_alloue(c, VC_LIGNE), xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
    }
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n + 1), 2);
    for (int i = 0; i <= n; ++i)
        GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), xy[2 * (i % n)] * 1e-4, xy[2 * (i % n) + 1] * 1e-4);
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);

    std::vector<double> nous, eux, nous_cpu, eux_cpu;
    double aire = 0, aire_geos = 0;
    for (int k = 0; k < 51; ++k) {
        double t = maintenant(), u = cpu();
        aire = vc_surface(c);
        nous.push_back(maintenant() - t);
        nous_cpu.push_back(cpu() - u);
        t = maintenant();
        u = cpu();
        GEOSArea_r(h, poly, &aire_geos);
        eux.push_back(maintenant() - t);
        eux_cpu.push_back(cpu() - u);
    }
    for (auto* v : {&nous, &eux, &nous_cpu, &eux_cpu}) std::sort(v->begin(), v->end());
    std::printf("area of a %d-vector contour  ours %.3f ms  GEOS %.3f ms  ratio %.2f  (CPU %.3f / %.3f ms, %.2f)  "
                "(areas %.4f and %.4f m2)\n",
                n, nous[25] * 1e3, eux[25] * 1e3, nous[25] / eux[25], nous_cpu[25] * 1e3, eux_cpu[25] * 1e3,
                nous_cpu[25] / eux_cpu[25], aire, aire_geos);
    GEOSGeom_destroy_r(h, poly);
    vc_libere(c, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    const int paires = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int seule = argc > 2 ? std::atoi(argv[2]) : 0;
    _print = print_stdout;
    prj_reinit_base();
    variables_generales.V3D = 0;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);
    std::printf("%d pairs of crossing chains a size; times per pair\n", paires);
    for (int n : {1, 10, 100}) {
        if (seule && n != seule) continue;
        for (bool arcs : {false, true}) {
            const Mesure m = compare(h, n, arcs, paires, static_cast<unsigned>(n * 2 + arcs));
            std::printf("chains of %3d elements, %-8s  ours %9.3f us  GEOS %9.3f us  ratio %.2f  (CPU %.3f / %.3f us, %.2f)",
                        n, arcs ? "mixed" : "straight", m.nous / m.paires * 1e6, m.geos / m.paires * 1e6,
                        m.nous / m.geos, m.nous_cpu / m.paires * 1e6, m.geos_cpu / m.paires * 1e6,
                        m.nous_cpu / m.geos_cpu);
            if (!arcs) std::printf("  nodes %s (%ld of %ld pairs differ)", m.desaccords ? "DIFFER" : "agree",
                                   m.desaccords, m.paires);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (!seule || seule == 100000) surfaces(h, 100000);
    GEOS_finish_r(h);
    return 0;
}
