// The plug-in's polyline against plain code doing the same work:
//   - a closed 100,000-vertex polyline with 10% arcs: getArea and getLen
//     against a shoelace with circular-segment terms (and the sum of the
//     chord and arc lengths) over plain arrays of the same vertices;
//   - 10^6 vertices appended from the pool and given back, against the
//     same records linked one by one from std::allocator;
//   - the binary filing of 10^6 vertices against fwrite of the same bytes
//     (field by field, into a memory stream);
//   - ptAtdist and ptAtpoint on the 100,000-vertex polyline, per call;
//   - the peak resident memory of the run (counter "pic_Mo").
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "wyn/polyline/CPolyArc3D.h"

namespace {

struct Sommet {
    double x, y, b;
};

// A star-shaped ring of n vertices, every tenth segment an arc.
std::vector<Sommet> anneau(int n)
{
    std::mt19937 alea(46);
    std::uniform_real_distribution<double> rayon(900, 1100), renflement(-0.3, 0.3);
    std::vector<Sommet> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n, r = rayon(alea);
        s[static_cast<size_t>(i)] = {r * std::cos(a), r * std::sin(a), i % 10 == 0 ? renflement(alea) : 0.0};
    }
    return s;
}

CPolyArc3D* polyligne(const std::vector<Sommet>& s)
{
    auto* p = new CPolyArc3D();
    for (const Sommet& v : s) {
        CPolyVertex x;
        x.set({v.x, v.y, 0}, v.b, 0, 0, 0, 0, 0, 0);
        p->ajouteVertex(&x);
    }
    p->setFlags(1);
    return p;
}

const std::vector<Sommet>& figure()
{
    static const std::vector<Sommet> s = anneau(100000);
    return s;
}

CPolyArc3D& poly()
{
    static CPolyArc3D* p = polyligne(figure());
    return *p;
}

double picMo()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_AireLongueur(benchmark::State& state)
{
    CPolyArc3D& p = poly();
    double aire = 0, longueur = 0;
    for (auto _ : state) {
        aire = p.getArea(&longueur);
        benchmark::DoNotOptimize(p.getLen(0, 0, 0));
    }
    state.counters["aire"] = aire;
    state.counters["longueur"] = longueur;
    state.counters["pic_Mo"] = picMo();
}

// The same sums over plain arrays: no chain, no pieces, no copies.
void BM_AireLongueurTableaux(benchmark::State& state)
{
    const std::vector<Sommet>& s = figure();
    const size_t n = s.size();
    for (auto _ : state) {
        double aire = 0, longueur = 0, longueur2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const Sommet& a = s[i];
            const Sommet& b = s[(i + 1) % n];
            aire += (a.y * b.x - a.x * b.y) * 0.5;
            const double c = std::hypot(b.x - a.x, b.y - a.y);
            if (a.b != 0) {
                const double t = 4 * std::atan(a.b), h = std::sin(t / 2);
                aire -= (t - std::sin(t)) * c * c / (8 * h * h);
                longueur += std::fabs(t / h) * c / 2;
            } else {
                longueur += c;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const Sommet& a = s[i];
            const Sommet& b = s[(i + 1) % n];
            const double c = std::hypot(b.x - a.x, b.y - a.y);
            longueur2 += a.b != 0 ? std::atan(a.b) * (a.b * a.b + 1) * c / a.b : c;
        }
        benchmark::DoNotOptimize(aire);
        benchmark::DoNotOptimize(longueur);
        benchmark::DoNotOptimize(longueur2);
        state.counters["aire"] = aire;
        state.counters["longueur"] = longueur;
    }
}

constexpr int kMillion = 1000000;

void BM_SommetsPool(benchmark::State& state)
{
    for (auto _ : state) {
        CPolyArc3D p;
        CPolyVertex v;
        for (int i = 0; i < kMillion; ++i) {
            v.m_Pt.set(i, 2.0 * i, 0);
            p.ajouteVertex(&v);
        }
        benchmark::DoNotOptimize(p.tail());
        p.videVertex();
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_SommetsAllocator(benchmark::State& state)
{
    std::allocator<CPolyVertex> a;
    for (auto _ : state) {
        CPolyVertex *tete = nullptr, *queue = nullptr;
        CPolyVertex v;
        for (int i = 0; i < kMillion; ++i) {
            v.m_Pt.set(i, 2.0 * i, 0);
            CPolyVertex* x = a.allocate(1);
            x->copie(&v);
            x->m_pLien1 = queue;
            x->m_pLien2 = nullptr;
            if (queue) queue->m_pLien2 = x;
            else tete = x;
            queue = x;
        }
        benchmark::DoNotOptimize(queue);
        for (CPolyVertex* x = tete; x;) {
            CPolyVertex* n = x->next();
            a.deallocate(x, 1);
            x = n;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

// A million vertices of every mask but the frame's.
CPolyArc3D& million()
{
    static CPolyArc3D* p = [] {
        auto* q = new CPolyArc3D();
        for (int i = 0; i < kMillion; ++i) {
            CPolyVertex v;
            v.set({double(i), 0.5 * i, i % 3 ? 0.0 : 100.0 + i}, i % 10 ? 0.0 : 0.25, i % 7 ? 0.0 : 0.5,
                  static_cast<uint16_t>(i % 5 == 0), static_cast<uint8_t>(i % 9), 0, i % 11 ? 0 : i, 0);
            q->ajouteVertex(&v);
        }
        return q;
    }();
    return *p;
}

void BM_ClassementDwg(benchmark::State& state)
{
    CPolyArc3D& p = million();
    size_t octets = 0;
    for (auto _ : state) {
        cad::DwgFiler f(cad::FilerType::Copy, nullptr);
        p.dwgOutFields(&f);
        octets = f.data().size();
        benchmark::DoNotOptimize(f.data().data());
    }
    state.counters["octets"] = static_cast<double>(octets);
    state.SetItemsProcessed(state.iterations() * kMillion);
}

// The same fields, written one by one with fwrite into a memory stream.
void BM_ClassementFwrite(benchmark::State& state)
{
    CPolyArc3D& p = million();
    for (auto _ : state) {
        char* tampon = nullptr;
        size_t taille = 0;
        FILE* f = open_memstream(&tampon, &taille);
        const auto ecrit = [&](const void* d, size_t n) { std::fwrite(d, 1, n, f); };
        const int8_t version = 5, zero = 0;
        const int16_t fl = 0;
        const double d = 0;
        ecrit(&version, 1);
        ecrit(&fl, 2);
        ecrit(&fl, 2);
        ecrit(&d, 8);
        ecrit(&d, 8);
        ecrit(&d, 8);
        ecrit(&zero, 1);
        for (const CPolyVertex* v = p.head(); v; v = v->next()) {
            int8_t m = 1;
            if (v->m_Pt.z != 0) m |= 2;
            if (v->m_Bulge != 0) m |= 4;
            if (v->flags || v->forme || v->qualif) m |= 8;
            if (v->epaisseur_ || v->largeur_) m |= 16;
            if (v->extra) m |= 32;
            ecrit(&m, 1);
            ecrit(&v->m_Pt, (m & 2) ? 24 : 16);
            if (m & 4) ecrit(&v->m_Bulge, 8);
            if (m & 8) {
                const int32_t w = v->flags | v->forme << 16 | v->qualif << 24;
                ecrit(&w, 4);
            }
            if (m & 16) ecrit(&v->epaisseur_, 8);
            if (m & 32) {
                const int32_t e = static_cast<int32_t>(v->extra);
                ecrit(&e, 4);
            }
        }
        ecrit(&zero, 1);
        std::fclose(f);
        benchmark::DoNotOptimize(tampon);
        std::free(tampon);
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void BM_PtAtdist(benchmark::State& state)
{
    CPolyArc3D& p = poly();
    double total = 0;
    p.getLen(0, 0, 0);
    total = p.getLen(0, 0, 0);
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> d(0, total);
    for (auto _ : state) {
        CPoint3d q;
        benchmark::DoNotOptimize(p.ptAtdist(nullptr, d(alea), 0, 0, &q, nullptr));
    }
}

void BM_PtAtpoint(benchmark::State& state)
{
    CPolyArc3D& p = poly();
    std::mt19937 alea(8);
    std::uniform_real_distribution<double> c(-1200, 1200);
    for (auto _ : state) {
        CPoint3d pied;
        double a, o, s;
        benchmark::DoNotOptimize(p.ptAtpoint(nullptr, CPoint3d(c(alea), c(alea), 0), 0, 0, &pied, &a, &o, &s));
    }
    state.counters["pic_Mo"] = picMo();
}

BENCHMARK(BM_AireLongueur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AireLongueurTableaux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SommetsPool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SommetsAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassementDwg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassementFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtAtdist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PtAtpoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
