// The cut of a polyline record by boundary lines (ent_ajuste) against
// shapely.ops.split of the same line by the same lines, in the same run;
// then the cleaning of repeated points and spikes (ent_poly_epure) and of
// aligned vertices (ent_poly_tend) at two sizes.
//   The line: an x-monotone walk of N vertices (1 m steps, a slow wave with
//   noise); the boundaries: M lines across it, slightly tilted, numbered in
//   a shuffled order. Our boundary list is built once, as shapely's
//   MultiLineString is. Medians of 5 runs after one untimed run; the pieces
//   must agree with shapely's (count, order, ends within 1e-6, and every
//   boundary number we give names a boundary through that end).
// Run: bench_ajuste [vertices] [boundaries].
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"

namespace {

struct P {
    double x, y;
};

_UENT* polyligne(const std::vector<P>& s)
{
    _UENT* m = e_alloc(1, nullptr);
    m->type = T_POLYLINE;
    for (const P& v : s) {
        _UENT* x = e_ajoute(2, m);
        x->type = T_VERTEX;
        x->v.pt[0] = v.x;
        x->v.pt[1] = v.y;
        x->v.pt[2] = 0;
    }
    e_ajoute(2, m)->type = T_SEQEND;
    return m;
}

template <class F>
double mediane(F f, int fois = 5)
{
    std::vector<double> r;
    for (int i = 0; i < fois; ++i) {
        const double t0 = bench::now();
        f();
        r.push_back(bench::now() - t0);
    }
    std::sort(r.begin(), r.end());
    return r[r.size() / 2];
}

void libere(liste_codee* l)
{
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext)
        if (e->restype == 5006) {
            auto* r = static_cast<_UENT*>(eh_record(e->resval.rlname));
            e_libere(&r);
        }
    liste_free(l);
}

const char* const kPeer = R"(
import sys, time
from shapely.geometry import LineString, MultiLineString, Point
from shapely.ops import split
lignes = open(sys.argv[1]).read().split("\n")
v = list(map(float, lignes[0].split()))
l = LineString(list(zip(v[0::2], v[1::2])))
bords = []
for t in lignes[1:]:
    if t.strip():
        b = list(map(float, t.split()))
        bords.append(LineString([(b[0], b[1]), (b[2], b[3])]))
mb = MultiLineString(bords)
split(l, mb)
ts = []
for i in range(5):
    t0 = time.perf_counter()
    r = split(l, mb)
    ts.append(time.perf_counter() - t0)
ts.sort()
print(ts[2])
for g in r.geoms:
    c = g.coords
    print(c[0][0], c[0][1], c[-1][0], c[-1][1])
)";

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int nb = argc > 2 ? std::atoi(argv[2]) : 1000;
    _print = print_stdout;
    std::mt19937 g(48);
    std::uniform_real_distribution<double> bruit(-0.3, 0.3), pente(-0.05, 0.05);
    std::vector<P> s;
    for (int i = 0; i < n; ++i) s.push_back({i * 1.0, 20 * std::sin(i / 500.0) + bruit(g)});
    struct B {
        double x1, y1, x2, y2;
    };
    std::vector<B> bords;
    const double pas = (n - 1.0) / nb;
    for (int k = 0; k < nb; ++k) {
        const double x = (k + 0.5) * pas + 0.123, t = pente(g);
        bords.push_back({x - 100 * t, -100, x + 100 * t, 100});
    }
    std::shuffle(bords.begin(), bords.end(), g);

    const char* racine = std::getenv("TAVIK_ROOT");
    const std::string fichier = std::string(racine && *racine ? racine : "/tmp") + "/bench_ajuste.txt";
    if (FILE* f = std::fopen(fichier.c_str(), "w")) {
        for (const P& p : s) std::fprintf(f, "%.17g %.17g ", p.x, p.y);
        std::fprintf(f, "\n");
        for (const B& b : bords) std::fprintf(f, "%.17g %.17g %.17g %.17g\n", b.x1, b.y1, b.x2, b.y2);
        std::fclose(f);
    }

    _UENT* m = polyligne(s);
    liste_codee* seuils = nullptr;
    std::vector<_UENT*> lims;
    for (const B& b : bords) {
        _UENT* l = polyligne({{b.x1, b.y1}, {b.x2, b.y2}});
        seuils = ent_seuils_construit(l, seuils);
        lims.push_back(l);
    }
    liste_codee* res = ent_ajuste(nullptr, &seuils, m);
    libere(res);
    res = nullptr;
    const double nous = mediane([&] {
        if (res) libere(res);
        res = ent_ajuste(nullptr, &seuils, m);
    });

    // The peer.
    const std::string cmd = "/usr/bin/python3 -c '" + std::string(kPeer) + "' " + fichier;
    FILE* pp = popen(cmd.c_str(), "r");
    double eux = -1;
    std::vector<std::array<double, 4>> ref;
    if (pp) {
        if (std::fscanf(pp, "%lf", &eux) != 1) eux = -1;
        std::array<double, 4> a{};
        while (std::fscanf(pp, "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]) == 4) ref.push_back(a);
        pclose(pp);
    }

    // The check.
    std::vector<_UENT*> pieces;
    for (cad::ResBuf* e = liste_tete(res); e; e = e->rbnext)
        if (e->restype == 5006) pieces.push_back(static_cast<_UENT*>(eh_record(e->resval.rlname)));
    int ecarts = 0, numeros = 0, faux = 0;
    auto sur = [&](const _UENT* v, int k) {
        const B& b = bords[static_cast<size_t>(k - 1)];
        const double dx = b.x2 - b.x1, dy = b.y2 - b.y1;
        return std::fabs((v->v.pt[0] - b.x1) * dy - (v->v.pt[1] - b.y1) * dx) / std::hypot(dx, dy) < 1e-6;
    };
    for (size_t i = 0; i < pieces.size() && i < ref.size(); ++i) {
        _UENT* f = ent_poly_premier_vertex(pieces[i]);
        _UENT* z = ent_poly_dernier_vertex(pieces[i]);
        if (std::fabs(f->v.pt[0] - ref[i][0]) > 1e-6 || std::fabs(f->v.pt[1] - ref[i][1]) > 1e-6 ||
            std::fabs(z->v.pt[0] - ref[i][2]) > 1e-6 || std::fabs(z->v.pt[1] - ref[i][3]) > 1e-6)
            ++ecarts;
        for (const _UENT* v : {f, z})
            if (v->source[0]) {
                ++numeros;
                if (!sur(v, static_cast<int>(v->source[0]))) ++faux;
            }
    }
    std::printf("ent_ajuste: %d vertices cut by %d lines\n", n, nb);
    std::printf("  ours %.1f ms   shapely.ops.split %.1f ms   ratio %.2f   pieces %zu / %zu, %d ends differ, "
                "%d numbers given, %d wrong\n",
                nous * 1e3, eux * 1e3, nous / eux, pieces.size(), ref.size(), ecarts, numeros, faux);
    libere(res);
    ent_seuils_libere(seuils);
    for (_UENT*& l : lims) e_libere(&l);
    e_libere(&m);

    // Cleaning at two sizes: a wavy line with noise, repeats and spikes.
    for (int taille : {10000, 100000}) {
        std::vector<P> w;
        for (int i = 0; w.size() < static_cast<size_t>(taille); ++i) {
            const P p{i * 0.5, 5 * std::sin(i / 50.0) + bruit(g) * 0.01};
            w.push_back(p);
            if (i % 17 == 0) w.push_back({p.x + 0.00003, p.y});
            if (i % 23 == 0) {
                w.push_back({p.x + 0.2, p.y + 3});
                w.push_back(p);
            }
        }
        w.resize(static_cast<size_t>(taille));
        std::vector<_UENT*> copies;
        for (int k = 0; k < 6; ++k) copies.push_back(polyligne(w));
        size_t c = 0;
        int ote = 0;
        const double te = mediane([&] { ote = ent_poly_epure(copies[c++]); });
        for (_UENT*& x : copies) e_libere(&x);
        copies.clear();
        for (int k = 0; k < 6; ++k) copies.push_back(polyligne(w));
        c = 0;
        int tendus = 0;
        const double tt = mediane([&] { tendus = ent_poly_tend(copies[c++], 0.05, 0, 0); });
        for (_UENT*& x : copies) e_libere(&x);
        std::printf("  %6d vertices: ent_poly_epure %.2f ms (%d spike vertices)   ent_poly_tend %.2f ms (%d "
                    "removed)\n",
                    taille, te * 1e3, ote, tt * 1e3, tendus);
    }
    return 0;
}
