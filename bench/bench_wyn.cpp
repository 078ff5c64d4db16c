// Wyn's LISP dispatcher: a call from the host through the invoke message,
// the argument walk, the handler and the pending result list, against the
// same work as a direct C++ call. The result-buffer builder's node pool
// against taking every node from the host. A selection of 1,000,000
// entities turned into visible ids in draw order against a plain loop, and
// rounding to a step against std::trunc of the same quotient.
//   bench_wyn <path of libwyn_bench_plugin.so> [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"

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

// --- Selections turned into visible ids in draw order.
//   A drawing of 1,000,000 lines on 100 layers (5 off, 5 frozen) with a
//   full draw-order table (a shuffled order); the set of every entity.

constexpr int kEntites = 1000000;

struct Dessin {
    cad::Document* doc = nullptr;
    std::vector<cad::ObjectId> ids;                     // in the set's order
    std::unordered_map<const void*, uint64_t> ordre;    // id -> rank in the draw order
};

Dessin& dessin()
{
    static Dessin d;
    if (d.doc) return d;
    d.doc = cad::newDocument();
    cad::Database* db = d.doc->database();
    std::vector<cad::ObjectId> calques;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
        for (int i = 0; i < 100; ++i) {
            auto* l = new cad::LayerTableRecord();
            l->setName(u"C" + sys::toUtf16(std::to_string(i)));
            l->setIsOff(i % 10 == 3 && i < 50);
            l->setIsFrozen(i % 10 == 7 && i < 50);
            cad::ObjectId id;
            t->add(id, l);
            l->close();
            calques.push_back(id);
        }
    }
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
        for (int i = 0; i < kEntites; ++i) {
            auto* l = new cad::Line({double(i), 0, 0}, {double(i), 1, 0});
            l->setLayer(calques[static_cast<size_t>(i) % calques.size()]);
            cad::ObjectId id;
            ms->appendEntity(id, l);
            l->close();
            d.ids.push_back(id);
        }
    }
    std::vector<cad::ObjectId> melange = d.ids;
    std::shuffle(melange.begin(), melange.end(), std::mt19937(27));
    cad::DrawOrderTable* t = nullptr;
    cad::getDrawOrderTable(db->modelSpaceId(), t, cad::OpenMode::Write, true);
    t->setFullDrawOrder(melange);
    for (cad::ObjectId id : d.ids) d.ordre.emplace(id.stub(), t->sortHandle(id));
    t->close();
    return d;
}

void BM_SsIdsVisibles(benchmark::State& state)
{
    Dessin& d = dessin();
    cad::setCurDocument(d.doc);
    std::vector<cad::ObjectId> ids;
    for (auto _ : state) {
        state.PauseTiming();
        cad::AdsName ss = {0, 0};
        cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, ss);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ss_ids_visibles(ss, ids, 7));
    }
    state.counters["ids"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_SsIdsVisibles)->Unit(benchmark::kMillisecond);

// The same ids, the same layer test through a hash map, a stable sort on
// the draw-order rank, reversed.
void BM_BouclePlate(benchmark::State& state)
{
    Dessin& d = dessin();
    cad::setCurDocument(d.doc);
    std::vector<cad::ObjectId> ids;
    for (auto _ : state) {
        std::unordered_map<const void*, bool> calques;
        ids.clear();
        for (cad::ObjectId id : d.ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (!e) continue;
            if (e->visibility() != cad::Visibility::Visible) continue;
            const cad::ObjectId c = e->layerId();
            auto it = calques.find(c.stub());
            if (it == calques.end()) {
                cad::ObjectPtr<cad::LayerTableRecord> l(c, cad::OpenMode::Read);
                it = calques.emplace(c.stub(), l && !l->isOff() && !l->isFrozen()).first;
            }
            if (it->second) ids.push_back(id);
        }
        std::vector<std::pair<uint64_t, cad::ObjectId>> rang;
        rang.reserve(ids.size());
        for (cad::ObjectId id : ids) rang.emplace_back(d.ordre.at(id.stub()), id);
        std::stable_sort(rang.begin(), rang.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < rang.size(); ++k) ids[k] = rang[k].second;
        std::reverse(ids.begin(), ids.end());
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["ids"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_BouclePlate)->Unit(benchmark::kMillisecond);

// --- Rounding to a step: 10,000,000 values.

constexpr size_t kValeurs = 10000000;

const std::vector<double>& valeurs()
{
    static std::vector<double> v = [] {
        std::vector<double> r(kValeurs);
        std::mt19937_64 g(5);
        std::uniform_real_distribution<double> x(-1e6, 1e6);
        for (double& a : r) a = x(g);
        return r;
    }();
    return v;
}

void BM_ArrondiPas(benchmark::State& state)
{
    const std::vector<double>& v = valeurs();
    std::vector<double> r(v.size()), t(v.size());
    const double pas = 0.005;
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); ++i) r[i] = arrondi_pas(v[i], pas);
        benchmark::DoNotOptimize(r.data());
    }
    for (size_t i = 0; i < v.size(); ++i) {
        const double q = (v[i] >= 0 ? v[i] + pas / 2 : v[i] - pas / 2) / pas;
        t[i] = std::trunc(q) * pas;
    }
    if (std::memcmp(r.data(), t.data(), r.size() * sizeof(double)) != 0) state.SkipWithError("résultats différents");
}
BENCHMARK(BM_ArrondiPas)->Unit(benchmark::kMillisecond);

void BM_TruncQuotient(benchmark::State& state)
{
    const std::vector<double>& v = valeurs();
    std::vector<double> r(v.size());
    const double pas = 0.005;
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); ++i) {
            const double q = (v[i] >= 0 ? v[i] + pas / 2 : v[i] - pas / 2) / pas;
            r[i] = std::trunc(q) * pas;
        }
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_TruncQuotient)->Unit(benchmark::kMillisecond);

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
