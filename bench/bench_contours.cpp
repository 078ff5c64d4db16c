// The contour engine against GEOS (libgeos-dev, C API):
//   conts: vc_conts to exhaustion on a jittered grid of about 10^4
//     segments (5 % arcs, densified to 32 chords for GEOS) against GEOSNode then
//     GEOSPolygonize; same face count and area sum;
//   contour: vc_contour at 10^3 face centroids against polygonize plus an
//     STRtree point query each; same faces (areas);
//   pinclus: vc_pinclus of 10^5 points on a contour of 10^4 vertices
//     against GEOSPreparedContains; same answers;
//   proche: vc_proche mode 2, 10^4 queries on 10^6 vectors (grid order;
//     100 queries in random order), against a brute-force scan (timed on
//     100 queries).
// The grid is filled in grid order, as integration fills it, and again in
// random order. Times in ms; memory is the process's peak (kB) after each.
// Run: bench_contours.
#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/Mesure.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Given to initGEOS_r as both the notice and the error handler, so GEOS prints nothing: a failed
// GEOS call shows only in its return value or in the figures of the report.
void geosMessage(const char*, ...) {}

// End points in whole units of a ten-thousandth of a metre (100000 is 10 m) and the signed angle
// swept from the first to the second, in radians. Zero means a straight line; a positive angle
// turns anticlockwise.
struct Seg {
    int32_t x1, y1, x2, y2;
    double s;
};

// Writes the segment straight into the raw record of a newly allocated vector, by field offsets.
// The type must be chosen at allocation, since only an arc's record has the fields fleche and
// angle.
Vecteur* pose(Couche* c, const Seg& s)
{
    Vecteur* v = vect_alloue(c, s.s != 0 ? VC_ARC : VC_LIGNE);
    int32_t p[6] = {s.x1, s.y1, 0, s.x2, s.y2, 0};
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
    if (s.s != 0) {
        const double corde = std::hypot(double(s.x2) - s.x1, double(s.y2) - s.y1);
        // Rise of the arc over its chord, (chord / 2) * tan(|s| / 4), rounded to a unit. For a
        // chord of 100000 and s = 0.3 it is 50000 * tan(0.075), stored as 3757. It is positive for
        // both turning directions; the sign stays in the angle.
        const int32_t f = static_cast<int32_t>(std::floor(corde / 2 * std::fabs(std::tan(s.s / 4)) + 0.5));
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, fleche), &f, 4);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle), &s.s, 8);
    }
    // Comes last, once the points and the arc data are in the record, because a box can only be
    // drawn from coordinates already written.
    vect_boite_propage(v);
    return v;
}

// Draws n x n nodes 10 m apart, then links each to its right and upper neighbours, which gives
// 2n(n - 1) segments: 9940 for n = 71. The interior nodes move by up to 1.5 m on each axis, so two
// neighbours stay at least 7 m apart.
std::vector<Seg> grille(int n, std::mt19937& g)
{
    std::uniform_int_distribution<int32_t> j(-15000, 15000);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<int32_t> x(n * n), y(n * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            // Border nodes are not moved, so the outer nodes lie on an exact square. They also
            // draw nothing from the generator, so changing this test changes all the later random
            // values.
            const bool bord = i == 0 || k == 0 || i == n - 1 || k == n - 1;
            x[i * n + k] = k * 100000 + (bord ? 0 : j(g));
            y[i * n + k] = i * 100000 + (bord ? 0 : j(g));
        }
    std::vector<Seg> s;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const int a = i * n + k;
            // About one segment in twenty becomes an arc. Those along a row turn by +0.3 and those
            // along a column by -0.3, so both directions are exercised.
            if (k + 1 < n) s.push_back({x[a], y[a], x[a + 1], y[a + 1], u(g) < 0.05 ? 0.3 : 0});
            if (i + 1 < n) s.push_back({x[a], y[a], x[a + n], y[a + n], u(g) < 0.05 ? -0.3 : 0});
        }
    return s;
}

// Builds the same segment in metres for GEOS, which has no arcs here: an arc becomes 32 chords, a
// line one. The sequence passes to the returned line string, which the caller owns.
GEOSGeometry* ligne_geos(GEOSContextHandle_t h, const Seg& s)
{
    const int n = s.s != 0 ? 32 : 1;
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, n + 1, 2);
    const double x1 = s.x1 * 1e-4, y1 = s.y1 * 1e-4, x2 = s.x2 * 1e-4, y2 = s.y2 * 1e-4;
    if (s.s == 0) {
        GEOSCoordSeq_setXY_r(h, cs, 0, x1, y1);
        GEOSCoordSeq_setXY_r(h, cs, 1, x2, y2);
    } else {
        const double c = std::hypot(x2 - x1, y2 - y1), b = std::atan2(y2 - y1, x2 - x1);
        // The radius keeps the sign of the angle. The start tangent points along b - s / 2 and the
        // centre lies a quarter turn to its left; a negative radius puts it on the right instead.
        // A 10 m chord with s = 0.3 gives r = 5 / sin(0.15), about 33.46 m.
        const double r = c / 2 / std::sin(s.s / 2), d = b - s.s / 2 + M_PI / 2;
        const double cx = x1 + r * std::cos(d), cy = y1 + r * std::sin(d), a0 = std::atan2(y1 - cy, x1 - cx);
        for (int k = 0; k <= n; ++k) {
            const double a = a0 + s.s * k / n;
            // Both end points are copied, not computed from the centre: rounding in the sine and
            // cosine would leave them slightly off the neighbouring segments, and the faces would
            // not close.
            if (k == 0) GEOSCoordSeq_setXY_r(h, cs, 0, x1, y1);
            else if (k == n) GEOSCoordSeq_setXY_r(h, cs, k, x2, y2);
            else GEOSCoordSeq_setXY_r(h, cs, k, cx + std::fabs(r) * std::cos(a), cy + std::fabs(r) * std::sin(a));
        }
    }
    return GEOSGeom_createLineString_r(h, cs);
}

// Number of faces and sum of their areas in square metres, filled for each side and printed next
// to each other as the check that both found the same faces.
struct Faces {
    int n = 0;
    double somme = 0;
};

// Loads the segments into a new layer, extracts the contours, then repeats the work with GEOS. The
// GEOS faces then supply the query points of the second comparison, so that part depends on the
// polygonize result staying alive until the end.
void conts(const char* ordre, const std::vector<Seg>& segs, GEOSContextHandle_t h)
{
    prj_reinit_base();
    etat_contour = EtatContour{};
    Couche* c = vc_init("RESEAU", "*", "*", nullptr, 0);
    for (const Seg& s : segs) pose(c, s);
    // Ours.
    double t0 = bench::now();
    // Rewinds the layer before the walk, and again after it, so that neither the extraction nor
    // the later vc_contour calls start from the state left by an earlier walk.
    vc_raz(c);
    Faces nous;
    // Each call hands over one contour, which the loop measures and releases. The walk ends on the
    // VC_FIN_CONTOURS marker or on a null pointer; the marker is not an entity and must not reach
    // the body.
    for (_UENT* p; (p = vc_conts(c, 0)) != VC_FIN_CONTOURS && p;) {
        ++nous.n;
        nous.somme += ent_poly_surface(p, nullptr, 0, 0);
        e_libere(&p);
    }
    const double t_nous = bench::now() - t0;
    vc_raz(c);
    // Read before the GEOS geometries are built, so that they do not count in this figure.
    const long kb_nous = bench::peakKb();
    // GEOS.
    std::vector<GEOSGeometry*> g;
    for (const Seg& s : segs) g.push_back(ligne_geos(h, s));
    // The collection takes ownership of the line strings, so they are released with it and not one
    // by one. Building them stays outside the clock.
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, g.data(), static_cast<unsigned>(g.size()));
    t0 = bench::now();
    GEOSGeometry* noeuds = GEOSNode_r(h, coll);
    const GEOSGeometry* un[1] = {noeuds};
    // Polygonize only borrows its input: the noded lines and the faces are released separately at
    // the end.
    GEOSGeometry* poly = GEOSPolygonize_r(h, un, 1);
    const double t_geos = bench::now() - t0;
    Faces eux;
    eux.n = GEOSGetNumGeometries_r(h, poly);
    for (int i = 0; i < eux.n; ++i) {
        double a = 0;
        GEOSArea_r(h, GEOSGetGeometryN_r(h, poly, i), &a);
        eux.somme += a;
    }
    std::printf("conts (%s order, %zu segments): ours %.1f ms (%d faces, %.4f m2), GEOS node+polygonize %.1f ms "
                "(%d faces, %.4f m2), ratio %.2f, peak %ld kB\n",
                ordre, segs.size(), t_nous * 1e3, nous.n, nous.somme, t_geos * 1e3, eux.n, eux.somme,
                t_nous / t_geos, kb_nous);

    // Contours at 10^3 centroids of GEOS's faces.
    std::vector<std::array<double, 2>> centres;
    for (int i = 0; i < eux.n && centres.size() < 1000; ++i) {
        // A point on the surface is sure to belong to its face, whereas the centroid of a concave
        // face can fall outside it. The loop takes the first thousand faces at most.
        GEOSGeometry* pt = GEOSPointOnSurface_r(h, GEOSGetGeometryN_r(h, poly, i));
        double x, y;
        GEOSGeomGetX_r(h, pt, &x);
        GEOSGeomGetY_r(h, pt, &y);
        centres.push_back({x, y});
        GEOSGeom_destroy_r(h, pt);
    }
    std::vector<double> a_nous(centres.size()), a_eux(centres.size());
    t0 = bench::now();
    for (size_t k = 0; k < centres.size(); ++k) {
        // Back from metres to whole units, which moves the point by at most half a unit on each
        // axis.
        const int32_t p[3] = {static_cast<int32_t>(std::lround(centres[k][0] * 1e4)),
                              static_cast<int32_t>(std::lround(centres[k][1] * 1e4)), 0};
        _UENT* r = vc_contour(c, p, 1);
        // An area of 0 stands for no contour found, the same convention as aire on the GEOS side.
        a_nous[k] = r ? ent_poly_surface(r, nullptr, 0, 0) : 0;
        e_libere(&r);
    }
    const double tc_nous = bench::now() - t0;
    t0 = bench::now();
    // Noding and polygonizing are done again inside the clock, so that the GEOS time covers all it
    // needs to answer the queries from bare segments.
    GEOSGeometry* noeuds2 = GEOSNode_r(h, coll);
    const GEOSGeometry* un2[1] = {noeuds2};
    GEOSGeometry* poly2 = GEOSPolygonize_r(h, un2, 1);
    GEOSSTRtree* arbre = GEOSSTRtree_create_r(h, 10);
    const int nf = GEOSGetNumGeometries_r(h, poly2);
    for (int i = 0; i < nf; ++i) {
        const GEOSGeometry* f = GEOSGetGeometryN_r(h, poly2, i);
        // The tree stores only the pointer, and its C interface wants it without const. The faces
        // belong to poly2, which must therefore outlive the tree.
        GEOSSTRtree_insert_r(h, arbre, f, const_cast<GEOSGeometry*>(f));
    }
    // What the query callback needs: it is passed as a plain C function pointer, so the lambda
    // cannot capture and receives this through its data argument.
    struct Requete {
        GEOSContextHandle_t h;
        const GEOSGeometry* pt;
        double aire;
    };
    for (size_t k = 0; k < centres.size(); ++k) {
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(h, centres[k][0], centres[k][1]);
        Requete q{h, pt, 0};
        GEOSSTRtree_query_r(
            h, arbre, pt,
            [](void* item, void* data) {
                auto* r = static_cast<Requete*>(data);
                auto* f = static_cast<const GEOSGeometry*>(item);
                // The tree only selects by bounding box, so several faces may come up; the exact
                // test decides. A non-zero area means the face is already found. The comparison
                // with 1 matters because GEOS returns 2 on an exception.
                if (r->aire == 0 && GEOSContains_r(r->h, f, r->pt) == 1) GEOSArea_r(r->h, f, &r->aire);
            },
            &q);
        a_eux[k] = q.aire;
        GEOSGeom_destroy_r(h, pt);
    }
    const double tc_geos = bench::now() - t0;
    int memes = 0;
    // Arcs densified 32 to an arc differ by up to 1e-4 of a face.
    for (size_t k = 0; k < centres.size(); ++k) memes += std::fabs(a_nous[k] - a_eux[k]) <= 1e-4 * a_eux[k];
    std::printf("contour at %zu centroids (%s order): ours %.1f ms, GEOS polygonize+STRtree %.1f ms, ratio %.2f, "
                "same faces %d/%zu, peak %ld kB\n",
                centres.size(), ordre, tc_nous * 1e3, tc_geos * 1e3, tc_nous / tc_geos, memes, centres.size(),
                bench::peakKb());
    GEOSSTRtree_destroy_r(h, arbre);
    GEOSGeom_destroy_r(h, poly2);
    GEOSGeom_destroy_r(h, noeuds2);
    GEOSGeom_destroy_r(h, poly);
    GEOSGeom_destroy_r(h, noeuds);
    GEOSGeom_destroy_r(h, coll);
}

// Puts the same outline in a layer and in a GEOS polygon, then asks both sides about the same
// points, keeping the answers for a comparison outside the clocks.
void pinclus(GEOSContextHandle_t h, std::mt19937& g)
{
    prj_reinit_base();
    Couche* c = vc_init("CONTOUR", "*", "*", nullptr, 0);
    // A star-shaped clockwise outline of 10^4 vertices, radius 500 to 1000 m.
    const int n = 10000;
    std::uniform_real_distribution<double> r(500, 1000), u(-1100, 1100);
    std::vector<std::array<int32_t, 2>> v(n);
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, n + 1, 2);
    for (int i = 0; i < n; ++i) {
        // The angle decreases with i, which makes the outline clockwise. The radius is drawn
        // afresh for each vertex, so the outline is jagged but cannot cross itself: the angles
        // stay in order.
        const double a = -2 * M_PI * i / n, ra = r(g);
        v[i] = {static_cast<int32_t>(std::lround(ra * std::cos(a) * 1e4)), static_cast<int32_t>(std::lround(ra * std::sin(a) * 1e4))};
        // GEOS receives the rounded vertices, not the computed ones, so both sides test the very
        // same outline.
        GEOSCoordSeq_setXY_r(h, cs, i, v[i][0] * 1e-4, v[i][1] * 1e-4);
    }
    // A GEOS ring must repeat its first point at the end, hence n + 1 positions; in the layer the
    // modulo below closes the outline.
    GEOSCoordSeq_setXY_r(h, cs, n, v[0][0] * 1e-4, v[0][1] * 1e-4);
    for (int i = 0; i < n; ++i) pose(c, {v[i][0], v[i][1], v[(i + 1) % n][0], v[(i + 1) % n][1], 0});
    // The outline's direction is worked out once and stored in the layer before the first point
    // test, outside the clock.
    c->signe_contour = static_cast<uint8_t>(vc_sens(c, nullptr));
    // The ring takes over the sequence and the polygon takes over the ring, so releasing the
    // polygon releases all three.
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
    const int m = 100000;
    std::vector<std::array<int32_t, 3>> pts(m);
    for (auto& p : pts) p = {static_cast<int32_t>(std::lround(u(g) * 1e4)), static_cast<int32_t>(std::lround(u(g) * 1e4)), 0};
    std::vector<char> nous(m), eux(m);
    double t0 = bench::now();
    for (int k = 0; k < m; ++k) nous[k] = static_cast<char>(vc_pinclus(c, pts[k].data()));
    const double t_nous = bench::now() - t0;
    std::vector<GEOSGeometry*> gp(m);
    for (int k = 0; k < m; ++k) gp[k] = GEOSGeom_createPointFromXY_r(h, pts[k][0] * 1e-4, pts[k][1] * 1e-4);
    t0 = bench::now();
    // Preparing the polygon is inside the clock, while making the GEOS points is not.
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poly);
    for (int k = 0; k < m; ++k) eux[k] = static_cast<char>(GEOSPreparedContains_r(h, prep, gp[k]) == 1);
    const double t_geos = bench::now() - t0;
    int memes = 0;
    double ecart_max = 0;  // distance to the outline of the points that differ
    for (int k = 0; k < m; ++k) {
        memes += nous[k] == eux[k];
        if (nous[k] != eux[k]) {
            double dk = 0;
            // A point exactly on the outline is not contained for GEOS, so differences are
            // expected there. The largest distance shows whether the differing points really hug
            // the outline.
            GEOSDistance_r(h, GEOSGetExteriorRing_r(h, poly), gp[k], &dk);
            ecart_max = std::max(ecart_max, dk);
        }
    }
    std::printf("pinclus %d points, %d-vertex contour: ours %.1f ms, GEOS prepared contains %.1f ms, ratio %.2f, "
                "same answers %d/%d (the others within %.6f m of the outline), peak %ld kB\n",
                m, n, t_nous * 1e3, t_geos * 1e3, t_nous / t_geos, memes, m, ecart_max, bench::peakKb());
    // The prepared geometry refers to the polygon, so it goes first.
    GEOSPreparedGeom_destroy_r(h, prep);
    for (auto* p : gp) GEOSGeom_destroy_r(h, p);
    GEOSGeom_destroy_r(h, poly);
}

// 10^6 short lines, one a cell of a 1000 x 1000 grid of 10 m cells, in grid
// order (as integration of a survey fills a layer) or in random order.
void proche(std::mt19937& g, bool aleatoire)
{
    prj_reinit_base();
    Couche* c = vc_init("VECTEURS", "*", "*", nullptr, 0);
    const int cote = 1000;
    // In units: a start anywhere in its 10 m cell, an end up to 2 m away on each axis, and queries
    // over the whole 10 km square.
    std::uniform_int_distribution<int32_t> u(0, 100000), d(-20000, 20000), q0(0, cote * 100000);
    std::vector<Seg> segs;
    segs.reserve(cote * cote);
    for (int i = 0; i < cote; ++i)
        for (int k = 0; k < cote; ++k) {
            const int32_t x = k * 100000 + u(g), y = i * 100000 + u(g);
            segs.push_back({x, y, x + d(g), y + d(g), 0});
        }
    if (aleatoire) std::shuffle(segs.begin(), segs.end(), g);
    std::vector<Vecteur*> tous;
    tous.reserve(segs.size());
    for (const Seg& s : segs) tous.push_back(pose(c, s));
    const int m = aleatoire ? 100 : 10000;
    std::vector<std::array<int32_t, 3>> q(m);
    for (auto& p : q) p = {q0(g), q0(g), 0};
    double t0 = bench::now();
    int trouves = 0, memes = 0;
    // Starts at -1, which marks a query that found nothing; the check below relies on it.
    std::vector<double> dist(m, -1);
    for (int k = 0; k < m; ++k) {
        int t = 0;
        vc_proche(c, q[k].data(), "*", 2, 20.0, 0, &t, &dist[k], nullptr);
        trouves += t;
    }
    const double t_nous = (bench::now() - t0) / m;
    // Must not exceed m, as the check reads dist[k] for each of these queries. A hundred already
    // means 10^8 distance computations.
    const int mb = 100;
    t0 = bench::now();
    for (int k = 0; k < mb; ++k) {
        double best = 1e300;
        for (Vecteur* v : tous) best = std::min(best, vect_distance_point(q[k].data(), v, nullptr));
        // When the nearest vector is within the 20 m radius, both distances must agree to 2e-4 m,
        // two units; otherwise the search must have left its -1.
        memes += (best <= 20.0) ? std::fabs(best - dist[k]) < 2e-4 : dist[k] < 0;
    }
    const double t_brut = (bench::now() - t0) / mb;
    std::printf("proche mode 2 (%s order), %d queries on %zu vectors: ours %.2f us/query (%d found within 20 m), brute "
                "force %.0f us/query (100 queries), %.0fx faster, same distances %d/%d, peak %ld kB\n",
                aleatoire ? "random" : "grid", m, tous.size(), t_nous * 1e6, trouves, t_brut * 1e6, t_brut / t_nous,
                memes, mb, bench::peakKb());
}

}  // namespace

int main()
{
    GEOSContextHandle_t h = initGEOS_r(geosMessage, geosMessage);
    // A fixed seed, so a run can be repeated. All the steps draw from this one generator in turn,
    // so adding or moving a step changes the data of those after it.
    std::mt19937 g(38);
    std::vector<Seg> s = grille(71, g);
    conts("grid", s, h);
    // The same segments in another order, so a change in the figures comes from the order of
    // insertion alone.
    std::shuffle(s.begin(), s.end(), g);
    conts("random", s, h);
    pinclus(h, g);
    proche(g, false);
    proche(g, true);
    finishGEOS_r(h);
    prj_reinit_base();
    return 0;
}
