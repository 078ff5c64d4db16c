// Scan-line hatching of carto contours (hachures_segments) on random
// polygons with holes of 10^3, 10^4 and 10^5 vertices, at a spacing giving
// about 10^5 segments; then the island search of render mode 6 (HATCH
// entities with texts cut out) for 10^3 contours over 10^5 texts.
//   Each polygon: a star-shaped outline (random radii 600 to 1000 around
//   the origin) holding 16 star-shaped holes on a 4 x 4 grid; half the
//   vertices on the outline. Hatch direction 0.3 rad, phase 0.
//   Our time: best of 3 in a child process (its peak memory its own). The
//   polygon, the spacing and our segments are written to DIR for the peer,
//   bench/hachures_peer.py, which runs this program and shapely in the
//   same run and compares the segment sets.
// Run: bench_hachures DIR [islands]   (islands: the render-mode-6 part only)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/styles/hachures.h"

namespace {

constexpr double kAngle = 0.3;

void etoile(CPolyArc3D& p, std::mt19937& g, double cx, double cy, double r0, double r1, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> a(static_cast<size_t>(n));
    for (double& x : a) x = u(g) * 2 * M_PI;
    std::sort(a.begin(), a.end());
    for (double t : a) {
        const double r = r0 + (r1 - r0) * u(g);
        CPolyVertex v;
        v.set({cx + r * std::cos(t), cy + r * std::sin(t), 0}, 0, 0, 0, 0, 0, 0, 0);
        p.ajouteVertex(&v);
    }
    p.setClosed(true);
}

std::vector<std::unique_ptr<CPolyArc3D>> polygone(int n)
{
    std::mt19937 g(49 + n);
    std::vector<std::unique_ptr<CPolyArc3D>> r;
    r.push_back(std::make_unique<CPolyArc3D>());
    etoile(*r[0], g, 0, 0, 600, 1000, n / 2);
    const int parTrou = std::max(3, (n - n / 2) / 16);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r.push_back(std::make_unique<CPolyArc3D>());
            etoile(*r.back(), g, -300 + 200 * i, -300 + 200 * j, 40, 90, parTrou);
        }
    return r;
}

double mesure(const std::vector<const CPolyArc3D*>& anx, double pas, std::vector<hachure_segment>* segs)
{
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        hachures_calcul c;
        c.angle = kAngle;
        c.espacement = pas;
        std::vector<hachure_segment> s;
        const double t0 = bench::now();
        hachures_segments(anx, c, s);
        best = std::min(best, bench::now() - t0);
        if (segs) *segs = std::move(s);
    }
    return best;
}

void segments(const std::string& dir)
{
    for (const int n : {1000, 10000, 100000}) {
        const auto anneaux = polygone(n);
        std::vector<const CPolyArc3D*> anx;
        int sommets = 0;
        for (const auto& a : anneaux) {
            anx.push_back(a.get());
            sommets += a->nbVertex();
        }
        // The spacing for about 10^5 segments, from a first count.
        hachures_calcul c;
        c.angle = kAngle;
        c.espacement = 10;
        std::vector<hachure_segment> s;
        hachures_segments(anx, c, s);
        const double pas = 10 * static_cast<double>(s.size()) / 100000;
        const std::string ligne = bench::dansEnfant([&] {
            std::vector<hachure_segment> seg;
            const double t = mesure(anx, pas, &seg);
            char b[160];
            std::snprintf(b, sizeof b, "%.6f %zu %ld", t, seg.size(), bench::peakKb());
            return std::string(b);
        });
        double t = 0;
        size_t nb = 0;
        long kb = 0;
        std::sscanf(ligne.c_str(), "%lf %zu %ld", &t, &nb, &kb);
        std::vector<hachure_segment> seg;
        mesure(anx, pas, &seg);
        const std::string base = dir + "/h" + std::to_string(n);
        FILE* f = std::fopen((base + ".poly").c_str(), "w");
        std::fprintf(f, "%.17g %.17g\n", kAngle, pas);
        for (const auto& a : anneaux) {
            std::fprintf(f, "R");
            for (const CPolyVertex* v = a->head(); v; v = v->next()) std::fprintf(f, " %.17g %.17g", v->m_Pt.x, v->m_Pt.y);
            std::fprintf(f, "\n");
        }
        std::fclose(f);
        f = std::fopen((base + ".segs").c_str(), "w");
        for (const auto& h : seg) std::fprintf(f, "%.17g %.17g %.17g %.17g\n", h.p.x, h.p.y, h.q.x, h.q.y);
        std::fclose(f);
        std::printf("OURS %d vertices %d spacing %.6g segments %zu seconds %.6f peak_kB %ld\n", n, sommets, pas, nb, t,
                    kb);
        std::fflush(stdout);
    }
}

// 10^3 contours of 20 x 20 on a 32 x 32 grid, 10^5 texts spread over it;
// each contour drawn in render mode 6 as a HATCH whose islands are the
// texts inside (the whole model space visited for each).
void iles()
{
    cad::Database db(true);
    cad::setWorkingDatabase(&db);
    auto* p = new dialcarto("dialcarto");
    p->Normalise();
    p->representation = 6;
    dialcarto_ecran = p;
    {
        cartolgn d(p);
        Wauload(&d);
        cartolgn(p).ajoute_tligne("TRAIT", "CARTO", "3,1000!1,100", 1);
        cartolgn(p).ajoute_tligne("HACH", "CARTO", "1,1000!301,TRAIT,5,0,0,20", 1);
    }
    {
        std::mt19937 g(7);
        std::uniform_real_distribution<double> u(0, 32 * 30);
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        for (int k = 0; k < 100000; ++k) {
            auto* t = new cad::Text();
            t->setPosition({u(g), u(g), 0});
            t->setHeight(0.5);
            t->setTextString(u"T");
            ms->appendEntity(t);
            t->close();
        }
    }
    const double t0 = bench::now();
    size_t hachures = 0, iles = 0;
    for (int k = 0; k < 1000; ++k) {
        const double x = (k % 32) * 30, y = (k / 32) * 30;
        CPolyArc3D poly;
        for (const auto& q : {std::pair{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}) {
            CPolyVertex v;
            v.set({q.first, q.second, 0}, 0, 0, 0, 0, 0, 0, 0);
            poly.ajouteVertex(&v);
        }
        poly.setClosed(true);
        gpr_acad_entity r(&db);
        std::vector<cad::Entity*> entites;
        r.entites = &entites;
        cartolgn d(&r);
        d.set_ligne("HACH");
        d.set_calque("ZONE$BATI");
        d.base = &db;
        waudraw(&d, &poly);
        r.trace_chemin();
        for (cad::Entity* e : entites) {
            if (auto* h = cad::objectCast<cad::Hatch>(e)) {
                ++hachures;
                iles += static_cast<size_t>(h->numLoops() - 1);
            }
            if (e->objectId().isNull()) delete e;
        }
    }
    const double t = bench::now() - t0;
    std::printf("ISLANDS contours 1000 texts 100000 hatches %zu islands %zu seconds %.3f per_contour_ms %.3f peak_kB %ld\n",
                hachures, iles, t, t, bench::peakKb());
    dialcarto_ecran = nullptr;
    delete p;
    cad::setWorkingDatabase(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "bench_hachures DIR [islands]\n");
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode != "islands") segments(argv[1]);
    if (mode != "segments") iles();
    return 0;
}
