// Wyn's LISP dispatcher: a call from the host through the invoke message,
// the argument walk, the handler and the pending result list, against the
// same work as a direct C++ call. And the result-buffer builder's node
// pool against taking every node from the host.
//   bench_wyn <path of libwyn_bench_plugin.so> [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/host/Cresbuf.h"

namespace {

std::string plugin;

cad::ResBuf* appel()
{
    cad::ResBuf* a = cad::newRbString(cad::RTSTR, u"BENCHSOMME");
    cad::ResBuf* b = cad::rbShort(cad::RTSHORT, 12);
    cad::ResBuf* c = cad::rbReal(cad::RTREAL, 2.5);
    cad::ResBuf* d = cad::rbReal(cad::RTREAL, 0.25);
    a->rbnext = b;
    b->rbnext = c;
    c->rbnext = d;
    return a;
}

void BM_DispatchLisp(benchmark::State& state)
{
    cad::ResBuf* args = appel();
    for (auto _ : state) {
        cad::ResBuf* resultat = nullptr;
        if (cad::invoke(args, &resultat) != cad::RTNORM) state.SkipWithError("invoke");
        benchmark::DoNotOptimize(resultat);
        cad::relRb(resultat);
    }
    cad::relRb(args);
}
BENCHMARK(BM_DispatchLisp);

// The same sum and count, returned as a vector.
__attribute__((noinline)) std::vector<double> sommeDirecte(const std::vector<double>& valeurs)
{
    double s = 0;
    for (double v : valeurs) s += v;
    return {s, static_cast<double>(valeurs.size())};
}

void BM_DirectCall(benchmark::State& state)
{
    const std::vector<double> valeurs = {12, 2.5, 0.25};
    for (auto _ : state) benchmark::DoNotOptimize(sommeDirecte(valeurs));
}
BENCHMARK(BM_DirectCall);

// Short chains built and emptied: through the pool, and node by node from
// the host.
void BM_CresbufPool(benchmark::State& state)
{
    Cresbuf garde;
    const double p[3] = {1, 2, 3};
    const int16_t n = 7;
    for (auto _ : state) {
        Cresbuf c;
        c.AddPoint(cad::RTPOINT, p);
        c.AddWStr(cad::RTSTR, u"BATI");
        c.AddShort(cad::RTSHORT, &n);
        benchmark::DoNotOptimize(c.head);
    }
}
BENCHMARK(BM_CresbufPool);

void BM_HostNodes(benchmark::State& state)
{
    for (auto _ : state) {
        cad::ResBuf* a = cad::rbPoint(cad::RTPOINT, 1, 2, 3);
        a->rbnext = cad::newRbString(cad::RTSTR, u"BATI");
        a->rbnext->rbnext = cad::rbShort(cad::RTSHORT, 7);
        benchmark::DoNotOptimize(a);
        cad::relRb(a);
    }
}
BENCHMARK(BM_HostNodes);

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("bench_wyn <libwyn_bench_plugin.so> [options]\n", stderr);
        return 2;
    }
    // The host takes a Windows path: Z: and the host's absolute path.
    std::error_code ec;
    const std::filesystem::path chemin = std::filesystem::absolute(argv[1], ec).lexically_normal();
    if (ec || !std::filesystem::is_regular_file(chemin, ec)) {
        std::fprintf(stderr, "bench_wyn: no plug-in at %s\n", argv[1]);
        return 2;
    }
    plugin = chemin.string();
    cad::setOutputSink([](std::u16string_view) {});
    cad::newDocument();
    if (cad::loadModule("Z:" + plugin) != cad::RTNORM) {
        std::fprintf(stderr, "bench_wyn: the host could not load %s\n", plugin.c_str());
        return 2;
    }
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    cad::shutdownHost();
    return 0;
}
