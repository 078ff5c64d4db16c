// The hatching of a contour layer (vc_hachure) against GEOS's intersection
// (GEOSIntersection) of the same scan lines with the same polygon.
//   The polygon: a star outline of 800 vertices (radii 60 to 100 m) and
//   five star holes of 40 vertices, 1,000 vertices in all, in base units.
//   Scan lines north (x = k e), e chosen so that we give about 10^5
//   pieces. GEOS takes the scan lines as one MultiLineString, its fastest
//   form; each side's input is built before its clock starts. Real and CPU
//   medians of 5 runs after one untimed run; the pieces (joined where they
//   touch, those under a millimetre left out) and their total length are
//   compared.
// Run: bench_hachure [pieces].
#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "bench/Mesure.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Hachures.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void geosMessage(const char*, ...) {}

using Anneau = std::vector<std::array<int32_t, 2>>;

Anneau etoile(std::mt19937& g, double cx, double cy, double r0, double r1, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    Anneau a;
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.2 + 0.6 * u(g)) * 2 * kPi / n, r = r0 + (r1 - r0) * u(g);
        a.push_back({static_cast<int32_t>(std::lround((cx + r * std::cos(t)) * 1e4)),
                     static_cast<int32_t>(std::lround((cy + r * std::sin(t)) * 1e4))});
    }
    return a;
}

GEOSGeometry* anneauGeos(GEOSContextHandle_t h, const Anneau& a)
{
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(a.size() + 1), 2);
    for (size_t i = 0; i <= a.size(); ++i) {
        const auto& p = a[i % a.size()];
        GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), p[0] * 1e-4, p[1] * 1e-4);
    }
    return GEOSGeom_createLinearRing_r(h, s);
}

GEOSGeometry* lignes(GEOSContextHandle_t h, double xmin, double xmax, double ymin, double ymax, double e)
{
    const double k0 = std::floor(xmin / e);
    const int n = static_cast<int>(std::ceil((xmax - k0 * e) / e)) + 2;
    std::vector<GEOSGeometry*> ls;
    for (int i = 0; i < n; ++i) {
        const double x = (k0 + i) * e;
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, s, 0, x, ymin - e);
        GEOSCoordSeq_setXY_r(h, s, 1, x, ymax + e);
        ls.push_back(GEOSGeom_createLineString_r(h, s));
    }
    return GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, ls.data(), static_cast<unsigned>(ls.size()));
}


struct M {
    double x, y1, y2;
};

// Pieces of scan lines (x, y from, y to), joined where they touch (a scan
// line through a vertex is cut there by both sides, differently), those
// under a millimetre left out (a line grazing a vertex); their number and
// total length.
void mesure(std::vector<M> ms, long* pieces, double* longueur)
{
    std::sort(ms.begin(), ms.end(), [](const M& a, const M& b) {
        return std::fabs(a.x - b.x) > 1e-3 ? a.x < b.x : a.y1 < b.y1;
    });
    *pieces = 0;
    *longueur = 0;
    double xf = 1e300, yf = 1e300;
    for (const M& m : ms) {
        *longueur += m.y2 - m.y1;
        if (m.y2 - m.y1 < 1e-3) continue;
        if (std::fabs(m.x - xf) > 1e-3 || m.y1 - yf > 2.5e-4) ++*pieces;
        xf = m.x;
        yf = m.y2;
    }
}

std::vector<M> nos_pieces(Couche* hc)
{
    std::vector<M> ms;
    for (Vecteur* v = vect_suivant(hc, nullptr); v; v = vect_suivant(hc, v)) {
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), 24);
        ms.push_back({p[0][0] * 1e-4, std::min(p[0][1], p[1][1]) * 1e-4, std::max(p[0][1], p[1][1]) * 1e-4});
    }
    return ms;
}

std::vector<M> pieces_geos(GEOSContextHandle_t h, const GEOSGeometry* x)
{
    std::vector<M> ms;
    const int n = GEOSGetNumGeometries_r(h, x);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* g = GEOSGetGeometryN_r(h, x, i);
        if (GEOSGeomTypeId_r(h, g) != GEOS_LINESTRING) continue;
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, g);
        unsigned k = 0;
        GEOSCoordSeq_getSize_r(h, s, &k);
        double x0, y0, x1, y1;
        GEOSCoordSeq_getXY_r(h, s, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(h, s, k - 1, &x1, &y1);
        ms.push_back({x0, std::min(y0, y1), std::max(y0, y1)});
    }
    return ms;
}

}  // namespace

int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    std::printf("message box: %.*s\n", static_cast<int>(texte.size()), texte.data());
    return sys::IDNO;
}

int main(int argc, char** argv)
{
    sys::setMessageBoxHandler(boite);
    const long voulu = argc > 1 ? std::atol(argv[1]) : 100000;
    _print = print_stdout;
    prj_reinit_base();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosMessage);
    GEOSContext_setErrorHandler_r(h, geosMessage);

    std::mt19937 g(4345);
    const double cx = 1000, cy = 2000;
    std::vector<Anneau> anneaux = {etoile(g, cx, cy, 60, 100, 800)};
    for (int k = 0; k < 5; ++k) {
        const double t = k * 2 * kPi / 5;
        anneaux.push_back(etoile(g, cx + 35 * std::cos(t), cy + 35 * std::sin(t), 6, 14, 40));
    }
    Couche* c = vc_init("CONTOUR", "*", "*", nullptr, 0);
    int sommets = 0;
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (const Anneau& a : anneaux)
        for (size_t i = 0; i < a.size(); ++i, ++sommets) {
            Vecteur* v = vect_alloue(c, VC_LIGNE);
            const int32_t p[6] = {a[i][0], a[i][1], 0, a[(i + 1) % a.size()][0], a[(i + 1) % a.size()][1], 0};
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
            vect_boite_propage(v);
            xmin = std::min(xmin, a[i][0] * 1e-4);
            xmax = std::max(xmax, a[i][0] * 1e-4);
            ymin = std::min(ymin, a[i][1] * 1e-4);
            ymax = std::max(ymax, a[i][1] * 1e-4);
        }
    std::vector<GEOSGeometry*> trous;
    for (size_t k = 1; k < anneaux.size(); ++k) trous.push_back(anneauGeos(h, anneaux[k]));
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, anneauGeos(h, anneaux[0]), trous.data(),
                                                  static_cast<unsigned>(trous.size()));

    VariablesDessin& vd = variables_dessin;
    vd.HEC = 0.05;
    vd.HEC_metres = 1;
    vd.HIN = kPi / 2;
    vd.HI_plus = 0;
    vd.HDS = 0;
    vd.ABP = 0;
    vd.HC_plus = 0;

    // The spacing for about the pieces wanted (ours counted, so that the
    // peak memory after our runs is ours and the setup's only).
    double e = 0.05;
    for (int essai = 0; essai < 3; ++essai) {
        vd.HEC = e;
        Couche* hx = vc_hachure(c);
        const long n = vc_compte(hx, 0, 0);
        vc_libere(hx, 2);
        e *= static_cast<double>(n) / static_cast<double>(voulu);
    }
    e = std::round(e * 1e4) * 1e-4;
    vd.HEC = e;
    GEOSGeometry* l = lignes(h, xmin, xmax, ymin, ymax, e);
    const int nl = GEOSGetNumGeometries_r(h, l);
    vc_libere(vc_hachure(c), 2);
    Couche* hc = nullptr;
    const bench::Temps nous = bench::mediane([&] {
        if (hc) vc_libere(hc, 2);
        hc = vc_hachure(c);
    });
    const long kbNous = bench::peakKb();
    // One untimed run.
    GEOSGeom_destroy_r(h, GEOSIntersection_r(h, l, poly));
    GEOSGeometry* x = nullptr;
    const bench::Temps eux = bench::mediane([&] {
        if (x) GEOSGeom_destroy_r(h, x);
        x = GEOSIntersection_r(h, l, poly);
    });
    const long kbTous = bench::peakKb();

    long pieces = 0, ng = 0;
    double longueur = 0, lg = 0;
    mesure(nos_pieces(hc), &pieces, &longueur);
    mesure(pieces_geos(h, x), &ng, &lg);
    const long bruts = vc_compte(hc, 0, 0), bruts_geos = GEOSGetNumGeometries_r(h, x);

    std::printf("load average %.1f\n", bench::charge());
    std::printf("hatching of a %d-vertex polygon with 5 holes, %d scan lines %.4f m apart\n", sommets, nl, e);
    std::printf("  ours %.1f ms real %.1f ms CPU   GEOSIntersection %.1f ms real %.1f ms CPU   ratio %.2f real "
                "%.2f CPU\n",
                nous.reel * 1e3, nous.cpu * 1e3, eux.reel * 1e3, eux.cpu * 1e3, nous.reel / eux.reel,
                nous.cpu / eux.cpu);
    std::printf("  pieces: ours %ld, GEOS %ld (raw %ld and %ld)   length: ours %.4f m, GEOS %.4f m (difference %.2g m)\n",
                pieces, ng, bruts, bruts_geos, longueur, lg, longueur - lg);
    std::printf("peak memory %ld kB after ours (setup included), %ld kB after GEOS\n", kbNous, kbTous);
    GEOSGeom_destroy_r(h, x);
    GEOSGeom_destroy_r(h, l);
    GEOSGeom_destroy_r(h, poly);
    GEOS_finish_r(h);
    vc_libere(hc, 2);
    return pieces == ng ? 0 : 1;
}
