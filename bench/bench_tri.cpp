// The sort engine against the standard library: 1,000,000 records
// inserted then walked in order, in a CTri, in a std::multimap, and as a
// std::stable_sort of the same record pointers (the order CTri keeps for
// equal keys).
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "widgal/sort/CTri.h"

namespace {

struct Enreg {
    std::int32_t cle;
    std::int32_t valeur;
};

int compare(const void* r, const void* c, const void*)
{
    const auto a = static_cast<const Enreg*>(r)->cle, b = static_cast<const Enreg*>(c)->cle;
    return a < b ? -1 : (a > b ? 1 : 0);
}

const std::vector<Enreg>& enregistrements()
{
    static const std::vector<Enreg> v = [] {
        std::vector<Enreg> r(1000000);
        std::mt19937 g(2024);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = {static_cast<std::int32_t>(g() % 4000000), static_cast<std::int32_t>(i)};
        return r;
    }();
    return v;
}

void BM_CTri(benchmark::State& state)
{
    auto& v = const_cast<std::vector<Enreg>&>(enregistrements());
    for (auto _ : state) {
        CTri t(compare);
        for (Enreg& e : v) t.Insert(&e, 0, 1);
        std::int64_t somme = 0;
        for (void* p = t.Next(TRI_DEBUT); p; p = t.Next(nullptr)) somme += static_cast<Enreg*>(p)->valeur;
        benchmark::DoNotOptimize(somme);
    }
}

void BM_Multimap(benchmark::State& state)
{
    auto& v = const_cast<std::vector<Enreg>&>(enregistrements());
    for (auto _ : state) {
        std::multimap<std::int32_t, Enreg*> m;
        for (Enreg& e : v) m.emplace(e.cle, &e);
        std::int64_t somme = 0;
        for (const auto& [cle, p] : m) somme += p->valeur;
        benchmark::DoNotOptimize(somme);
    }
}

void BM_StableSort(benchmark::State& state)
{
    auto& v = const_cast<std::vector<Enreg>&>(enregistrements());
    for (auto _ : state) {
        std::vector<Enreg*> p;
        p.reserve(v.size());
        for (Enreg& e : v) p.push_back(&e);
        std::stable_sort(p.begin(), p.end(), [](const Enreg* a, const Enreg* b) { return a->cle < b->cle; });
        std::int64_t somme = 0;
        for (const Enreg* e : p) somme += e->valeur;
        benchmark::DoNotOptimize(somme);
    }
}

}  // namespace

BENCHMARK(BM_CTri)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Multimap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
