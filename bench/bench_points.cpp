// Loading a table of 100,000 points (own format, flags 3 as the points
// window opens a file) from an unsorted and from a sorted file, against
// std::sort of the same records with the same comparison, and against
// adding the lines one by one (binary search and insertion: quadratic on
// unsorted input). Files go to /tmp (Z:\tmp).
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fundal/strings/NumText.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/files.h"

namespace {

constexpr int kPoints = 100000;
const char* kNonTrie = "Z:\\tmp\\tavik_bench_points_u.Points";
const char* kTrie = "Z:\\tmp\\tavik_bench_points_s.Points";

std::vector<std::string> lignes(bool trie)
{
    std::vector<int> n(kPoints);
    for (int i = 0; i < kPoints; ++i) n[i] = i + 1;
    if (!trie) std::shuffle(n.begin(), n.end(), std::mt19937(17));
    std::vector<std::string> l;
    for (int i : n)
        l.push_back(fundal::formatC("TY=FF;No=P%d;_X=%d.125;_Y=%d.5;_Z=12.25;04=B", i, 600000 + i,
                                    6800000 - i));
    return l;
}

void ecrit(const char* path, bool trie)
{
    std::string t = "VERSION=100\r\nSEPARATOR=;\r\n";
    for (const std::string& l : lignes(trie)) t += l + "\r\n";
    sys::replaceFile(path, t);
}

void Charge(benchmark::State& state, const char* path)
{
    for (auto _ : state) {
        CLinesPoints t;
        benchmark::DoNotOptimize(t.LoadFromFile(path, 3));
    }
}

void BM_ChargeNonTrie(benchmark::State& state) { Charge(state, kNonTrie); }
void BM_ChargeTrie(benchmark::State& state) { Charge(state, kTrie); }

void BM_StdSort(benchmark::State& state)
{
    CLinesPoints source;
    source.m_bNoDelete = 1;
    std::vector<CLinePoint*> recs;
    for (const std::string& l : lignes(false)) {
        auto* r = static_cast<CLinePoint*>(source.NewLineBuf(0));
        r->FromString(l.c_str(), ';', 0);
        recs.push_back(r);
    }
    for (auto _ : state) {
        std::vector<CLinePoint*> v = recs;
        std::sort(v.begin(), v.end(), [](const CLinePoint* a, const CLinePoint* b) {
            return fCompareNomPoint(a->m_Nom, b->m_Nom) < 0;
        });
        benchmark::DoNotOptimize(v.data());
    }
    for (CLinePoint* r : recs) delete r;
}

void BM_UnParUnNonTrie(benchmark::State& state)
{
    const std::vector<std::string> l = lignes(false);
    for (auto _ : state) {
        CLinesPoints t;
        for (const std::string& s : l) t.Add(s.c_str(), 3);
        benchmark::DoNotOptimize(t.GetSize());
    }
}

}  // namespace

BENCHMARK(BM_ChargeNonTrie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeTrie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnParUnNonTrie)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    ecrit(kNonTrie, false);
    ecrit(kTrie, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sys::deleteFile(kNonTrie);
    sys::deleteFile(kTrie);
    return 0;
}
