// Integration of straight segments into the vector base with ITG 1 (ends
// snapped, crossings split, duplicates merged) against GEOS's noding
// (GEOSNode) of the same segments, in the same run.
//   Input: a jittered parcel grid, every parcel edge one LINE record (the
//   neighbouring parcels share their nodes exactly), 10^4 and 10^5
//   segments; integrated in grid order, then (reported) in random order.
//   Agreement: the same number of lines as GEOS's noded segments, each
//   one's ends within TOL of one of GEOS's and back.
//   Memory: resident bytes of the process before and after the grid-order
//   integration over the vectors kept, beside the storage arithmetic of a
//   line slot (61 bytes, a block of 73 x 50 bytes holding 59 lines, a group
//   record of 2704 bytes for 50 blocks).
// Real (steady clock) and CPU (process clock) times are printed.
// Run: bench_integration [largest count]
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

#include <malloc.h>
#include <unistd.h>

#include "bench/Mesure.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double kTol = 0.0005;

double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long resident()
{
    long pages = 0, res = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &res) != 2) res = 0;
        std::fclose(f);
    }
    return res * sysconf(_SC_PAGESIZE);
}

void geosMessage(const char*, ...) {}

struct Seg {
    double x1, y1, x2, y2;
};

// Parcels of about 20 m, their nodes jittered 3 m, rounded to base units.
std::vector<Seg> grille(int n, std::mt19937& g)
{
    const int m = static_cast<int>(std::ceil((1 + std::sqrt(1.0 + 2.0 * n)) / 2));
    std::uniform_real_distribution<double> j(-3, 3);
    auto q = [](double v) { return std::round(v * 1e4) / 1e4; };
    std::vector<double> x(static_cast<size_t>(m) * m), y(x.size());
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) {
            x[static_cast<size_t>(i) * m + k] = q(1000 + i * 20 + j(g));
            y[static_cast<size_t>(i) * m + k] = q(2000 + k * 20 + j(g));
        }
    std::vector<Seg> s;
    for (int i = 0; i < m && static_cast<int>(s.size()) < n; ++i)
        for (int k = 0; k < m && static_cast<int>(s.size()) < n; ++k) {
            const size_t a = static_cast<size_t>(i) * m + k;
            if (i + 1 < m) s.push_back({x[a], y[a], x[a + m], y[a + m]});
            if (k + 1 < m && static_cast<int>(s.size()) < n) s.push_back({x[a], y[a], x[a + 1], y[a + 1]});
        }
    return s;
}

Seg norme(Seg s)
{
    if (std::make_pair(s.x2, s.y2) < std::make_pair(s.x1, s.y1)) {
        std::swap(s.x1, s.x2);
        std::swap(s.y1, s.y2);
    }
    return s;
}

bool avant(const Seg& a, const Seg& b)
{
    return std::tie(a.x1, a.y1, a.x2, a.y2) < std::tie(b.x1, b.y1, b.x2, b.y2);
}

// Both lists sorted: the same count and, pair by pair, ends within TOL.
bool accord(std::vector<Seg> a, std::vector<Seg> b)
{
    if (a.size() != b.size()) return false;
    for (auto* v : {&a, &b}) {
        for (Seg& s : *v) s = norme(s);
        std::sort(v->begin(), v->end(), avant);
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x1 - b[i].x1) > kTol || std::fabs(a[i].y1 - b[i].y1) > kTol ||
            std::fabs(a[i].x2 - b[i].x2) > kTol || std::fabs(a[i].y2 - b[i].y2) > kTol)
            return false;
    return true;
}

struct Resultat {
    double reel = 0, proc = 0;
    std::vector<Seg> lignes;
    long octets = 0;  // resident
    long tas = 0;     // heap bytes in use
};

Resultat integre(const std::vector<Seg>& segs)
{
    prj_reinit_base();
    variables_generales.ITG = 1;
    malloc_trim(0);
    const long r0 = resident();
    const size_t t0tas = mallinfo2().uordblks;
    Couche* c = vc_init("RESEAU", "*", "*", nullptr, 0);
    _UENT* e = e_alloc(1, nullptr);
    char t[] = "LINE";
    e_write(e, 0, t);
    Resultat r;
    const double t0 = bench::now(), c0 = cpu();
    for (const Seg& s : segs) {
        const double a[3] = {s.x1, s.y1, 0}, b[3] = {s.x2, s.y2, 0};
        e_write(e, 10, a);
        e_write(e, 11, b);
        vc_integre_entite(e, c);
    }
    r.reel = bench::now() - t0;
    r.proc = cpu() - c0;
    r.octets = resident() - r0;
    r.tas = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(t0tas);
    e_libere(&e);
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
        int32_t q[6];
        std::memcpy(q, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), sizeof q);
        double a[3], b[3];
        prj_base_vers_pt(a, q, c->projet);
        prj_base_vers_pt(b, q + 3, c->projet);
        r.lignes.push_back({a[0], a[1], b[0], b[1]});
    }
    return r;
}

std::vector<Seg> geos(GEOSContextHandle_t h, const std::vector<Seg>& segs, double& reel, double& proc)
{
    std::vector<GEOSGeometry*> g;
    g.reserve(segs.size());
    for (const Seg& s : segs) {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, cs, 0, s.x1, s.y1);
        GEOSCoordSeq_setXY_r(h, cs, 1, s.x2, s.y2);
        g.push_back(GEOSGeom_createLineString_r(h, cs));
    }
    GEOSGeometry* m = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, g.data(), static_cast<unsigned>(g.size()));
    const double t0 = bench::now(), c0 = cpu();
    GEOSGeometry* n = GEOSNode_r(h, m);
    reel = bench::now() - t0;
    proc = cpu() - c0;
    std::vector<Seg> out;
    const int k = GEOSGetNumGeometries_r(h, n);
    for (int i = 0; i < k; ++i) {
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, n, i));
        unsigned len = 0;
        GEOSCoordSeq_getSize_r(h, cs, &len);
        for (unsigned p = 0; p + 1 < len; ++p) {
            Seg s{};
            GEOSCoordSeq_getXY_r(h, cs, p, &s.x1, &s.y1);
            GEOSCoordSeq_getXY_r(h, cs, p + 1, &s.x2, &s.y2);
            out.push_back(s);
        }
    }
    GEOSGeom_destroy_r(h, n);
    GEOSGeom_destroy_r(h, m);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const int plus = argc > 1 ? std::atoi(argv[1]) : 100000;
    _print = print_stdout;
    variables_generales.V3D = 0;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);
    // A line slot and its share of the block and group records.
    const double arithmetique = (vc_taille_bloc(0) + sizeof(GroupeBlocs) / 50.0) / (vc_taille_bloc(0) / 61);
    double par_segment[2] = {0, 0}, cpu_segment[2] = {0, 0};
    int rang = 0;
    for (int n : {10000, 100000}) {
        if (n > plus) continue;
        std::mt19937 g(static_cast<unsigned>(n));
        const std::vector<Seg> segs = grille(n, g);
        double gr = 0, gc = 0;
        const std::vector<Seg> eux = geos(h, segs, gr, gc);
        const Resultat nous = integre(segs);
        std::vector<Seg> melange = segs;
        std::shuffle(melange.begin(), melange.end(), g);
        const Resultat hasard = integre(melange);
        cpu_segment[rang] = nous.proc / static_cast<double>(segs.size());
        par_segment[rang++] = nous.reel / static_cast<double>(segs.size());
        std::printf("%6zu segments  ours %8.3f s  GEOSNode %8.3f s  ratio %6.2f  (CPU %.3f / %.3f s, %.2f)  "
                    "%zu lines / %zu: %s\n",
                    segs.size(), nous.reel, gr, nous.reel / gr, nous.proc, gc, nous.proc / gc, nous.lignes.size(),
                    eux.size(), accord(nous.lignes, eux) ? "agree" : "DIFFER");
        std::printf("        random order  ours %8.3f s  ratio %6.2f  %zu lines: %s\n", hasard.reel, hasard.reel / gr,
                    hasard.lignes.size(), accord(hasard.lignes, eux) ? "agree" : "DIFFER");
        const double res = static_cast<double>(nous.octets) / static_cast<double>(nous.lignes.size());
        const double tas = static_cast<double>(nous.tas) / static_cast<double>(nous.lignes.size());
        std::printf("        a vector: resident %.1f bytes (%+.1f %%), heap in use %.1f bytes (%+.1f %%); arithmetic %.1f\n",
                    res, (res / arithmetique - 1) * 100, tas, (tas / arithmetique - 1) * 100, arithmetique);
        std::fflush(stdout);
    }
    if (rang == 2)
        std::printf("time a segment from 10^4 to 10^5: x %.2f (CPU x %.2f)\n", par_segment[1] / par_segment[0],
                    cpu_segment[1] / cpu_segment[0]);
    GEOS_finish_r(h);
    return 0;
}
