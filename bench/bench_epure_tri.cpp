// Epuration and sorting of a layer of 10^5 vectors (points, lines, arcs,
// three- and four-point faces, 10 % repeats: reversed, turned, jittered
// within the tolerance):
//   epure: vc_epure (mode 0, tolerance 5 units) against a hash dedupe
//     (std::unordered_set on rounded, direction-normalised ends) over the
//     same slots; both must remove the same number (exit status 1 when
//     they do not); goal: 3 times the dedupe at most;
//   trie: vc_trie (X1 then Y1, no refinement pass) against std::stable_sort
//     of the same slots by the same keys (the first key, then strip, cell
//     and second key with the cell size vc_trie used) and their copy in
//     that order into new buffers; peak memory of the sort against the
//     layer's blocks; goals: 4 times the sort at most, a peak of 2 times
//     the blocks at most.
// Each measure runs in a child process of its own. Times in ms.
// Run: bench_epure_tri.
#include <algorithm>
#include <cmath>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/Mesure.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr int N = 100000;
constexpr int32_t T = 5;
constexpr int32_t GRILLE = 100;

void pose(Vecteur* v, const std::vector<int32_t>& p)
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p.data(), p.size() * 4);
}

Couche* couche(unsigned graine, int nombre = N)
{
    prj_reinit_base();
    Couche* c = vc_init("BENCH", "*", "*", nullptr, 0);
    std::mt19937 g(graine);
    auto q = [&] { return static_cast<int32_t>(g() % 20000) * GRILLE; };
    struct D {
        int code;
        std::vector<int32_t> p;
        double a;
    };
    std::vector<D> base;
    const int distincts = nombre * 9 / 10;
    for (int i = 0; i < distincts; ++i) {
        D d{VC_POINT + static_cast<int>(g() % 5), {}, 0};
        for (int k = 0; k < vc_nombre_points(d.code); ++k) d.p.insert(d.p.end(), {q(), q(), q() / 10});
        if (d.code == VC_ARC) d.a = 0.3 + (g() % 100) / 100.0;
        base.push_back(d);
    }
    std::vector<D> tout = base;
    for (int i = distincts; i < nombre; ++i) {
        D d = base[g() % distincts];
        const int n = vc_nombre_points(d.code);
        for (int32_t& x : d.p) x += static_cast<int32_t>(g() % (T + 1)) - T / 2;
        if (n >= 2 && g() % 2) {
            std::vector<int32_t> r;
            for (int k = n - 1; k >= 0; --k) r.insert(r.end(), d.p.begin() + 3 * k, d.p.begin() + 3 * k + 3);
            d.p = r;
            d.a = -d.a;
        }
        if (n >= 3) std::rotate(d.p.begin(), d.p.begin() + 3 * (g() % n), d.p.end());
        tout.push_back(d);
    }
    std::shuffle(tout.begin(), tout.end(), g);
    for (const D& d : tout) {
        Vecteur* v = vect_alloue(c, d.code);
        pose(v, d.p);
        if (d.code == VC_ARC) {
            const double corde = std::hypot(double(d.p[3]) - d.p[0], double(d.p[4]) - d.p[1]);
            const int32_t f = static_cast<int32_t>(std::floor(corde / 2 * std::fabs(std::tan(d.a / 4)) + 0.5));
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, fleche), &f, 4);
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle), &d.a, 8);
        }
        vect_boite_propage(v);
    }
    return c;
}

std::vector<int32_t> points(const Vecteur* v)
{
    const int n = vc_nombre_points(vc_type_base(v->type));
    std::vector<int32_t> p(static_cast<size_t>(3 * n));
    std::memcpy(p.data(), reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), p.size() * 4);
    return p;
}

struct Cle {
    int code;
    int64_t e[8];
    bool operator==(const Cle& o) const { return code == o.code && std::equal(e, e + 8, o.e); }
};

struct HashCle {
    size_t operator()(const Cle& k) const
    {
        size_t h = static_cast<size_t>(k.code);
        for (int64_t x : k.e) h = h * 1000003u ^ static_cast<size_t>(x);
        return h;
    }
};

// Rounded ends, in plan, normalised: lines and arcs by the smaller end
// first, faces by the smallest rotation in either direction.
Cle cleDe(const Vecteur* v)
{
    Cle k{vc_type_base(v->type), {}};
    const std::vector<int32_t> p = points(v);
    const int n = static_cast<int>(p.size() / 3);
    std::vector<std::pair<int64_t, int64_t>> r;
    for (int i = 0; i < n; ++i) r.push_back({std::llround(double(p[3 * i]) / GRILLE), std::llround(double(p[3 * i + 1]) / GRILLE)});
    if (n == 2 && r[1] < r[0]) std::swap(r[0], r[1]);
    if (n >= 3) {
        std::vector<std::pair<int64_t, int64_t>> best;
        for (int sens : {1, -1})
            for (int d = 0; d < n; ++d) {
                std::vector<std::pair<int64_t, int64_t>> f;
                for (int i = 0; i < n; ++i) f.push_back(r[((d + sens * i) % n + n) % n]);
                if (best.empty() || f < best) best = f;
            }
        r = best;
    }
    for (int i = 0; i < n; ++i) {
        k.e[2 * i] = r[i].first;
        k.e[2 * i + 1] = r[i].second;
    }
    return k;
}

std::string epure()
{
    Couche* c = couche(1);
    // The peer first, over the same slots in chain order.
    const double t0 = bench::now();
    std::unordered_set<Cle, HashCle> vus;
    vus.reserve(N);
    int pair = 0;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v))
        if (!vus.insert(cleDe(v)).second) ++pair;
    const double t1 = bench::now();
    const int nous = vc_epure(c, 0, 0, T, 2147483647);
    const double t2 = bench::now();
    char ligne[300];
    std::snprintf(ligne, sizeof ligne,
                  "epure: vc_epure %.1f ms (%d removed), unordered_set %.1f ms (%d removed), ratio %.2f (goal <= 3), %s\n",
                  (t2 - t1) * 1e3, nous, (t1 - t0) * 1e3, pair, (t2 - t1) / (t1 - t0),
                  nous == pair ? "same number removed" : "DIFFERENT numbers removed");
    return ligne;
}

long residentKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

long octetsBlocs(Couche* c)
{
    long n = 0;
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant)
        for (int i = 0; i < 50 && g->blocs[i].groupe; ++i)
            if (g->blocs[i].tampon) n += c->taille_bloc;
    return n;
}

std::string trie()
{
    // The sort's code run once on a small layer, so that its pages are not
    // counted in the peak.
    vc_trie(couche(3, 1000), "X1", "Y1", 0);
    Couche* c = couche(2);
    const long blocs = octetsBlocs(c);
    // The peak from here on: the building's freed heap given back, the
    // high-water mark reset to the resident size.
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const long avant = residentKb();
    const double t0 = bench::now();
    const double cote = vc_trie(c, "X1", "Y1", 0);
    const double t1 = bench::now();
    const long pic = bench::peakKb();
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "trie: vc_trie %.1f ms (cell %.3f m), layer blocks %ld kB, peak +%ld kB, peak/blocks %.2f (goal <= 2)",
                  (t1 - t0) * 1e3, cote, blocs / 1024, pic - avant, (blocs / 1024.0 + double(pic - avant)) / (blocs / 1024.0));
    return ligne + std::string(" ") + std::to_string(cote);
}

std::string pair(double cote)
{
    Couche* c = couche(2);
    int32_t mn[3], mx[3];
    vc_etendue(c, mn, mx, 0, 0);
    const int64_t w = std::max<int64_t>(1, coord_en_entier(cote));
    const double t0 = bench::now();
    std::vector<Vecteur*> s;
    s.reserve(N);
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) s.push_back(v);
    auto x1 = [](const Vecteur* v) { int32_t p[3]; std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 12); return p[0]; };
    auto y1 = [](const Vecteur* v) { int32_t p[3]; std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 12); return p[1]; };
    std::stable_sort(s.begin(), s.end(), [&](const Vecteur* a, const Vecteur* b) { return x1(a) < x1(b); });
    struct E {
        int64_t strie, cellule;
        Vecteur* v;
    };
    std::vector<E> e;
    e.reserve(s.size());
    for (Vecteur* v : s) {
        int32_t b[6];
        vect_boite(v, b);
        const int64_t strie = std::max<int64_t>(0, (int64_t(b[0]) - mn[0] - 1 + w - 1) / w - 1);
        e.push_back({strie, (int64_t(y1(v)) - mn[1]) / w, v});
    }
    std::stable_sort(e.begin(), e.end(), [&](const E& a, const E& b) {
        if (a.strie != b.strie) return a.strie < b.strie;
        if (a.cellule != b.cellule) return a.cellule < b.cellule;
        return y1(a.v) < y1(b.v);
    });
    // The slots copied in that order into new buffers.
    std::vector<char> copie;
    copie.reserve(static_cast<size_t>(octetsBlocs(c)));
    for (const E& x : e) {
        const char* p = reinterpret_cast<const char*>(x.v);
        copie.insert(copie.end(), p, p + x.v->taille);
    }
    const double t1 = bench::now();
    char ligne[160];
    std::snprintf(ligne, sizeof ligne, "%.3f", (t1 - t0) * 1e3);
    return ligne;
}

}  // namespace

int main()
{
    variables_generales.AID = 0;
    const std::string e = bench::dansEnfant(epure);
    std::printf("%s", e.c_str());
    const std::string t = bench::dansEnfant(trie);
    if (e.empty() || t.empty()) return 2;
    const double cote = std::stod(t.substr(t.rfind(' ') + 1));
    const double ms = std::stod(t.substr(t.find("vc_trie ") + 8));
    const double pms = std::stod(bench::dansEnfant([cote] { return pair(cote); }));
    std::printf("%s\n", t.substr(0, t.rfind(' ')).c_str());
    std::printf("trie: std::stable_sort + copy %.1f ms, ratio %.2f (goal <= 4)\n", pms, ms / pms);
    return e.find("same number removed") != std::string::npos ? 0 : 1;
}
