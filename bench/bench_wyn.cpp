// Wyn's LISP dispatcher: a call from the host through the invoke message,
// the argument walk, the handler and the pending result list, against the
// same work as a direct C++ call. The result-buffer builder's node pool
// against taking every node from the host. A selection of 1,000,000
// entities turned into visible ids in draw order against a plain loop, and
// rounding to a step against std::trunc of the same quotient. Mouse moves
// over the document view through the host's message loop, with and
// without the plug-in's window-message filter (the time a message).
// Before them, once: dessin_vide_cree on a drawing of 200,000 entities and
// 50 zone layers beside cadconsole running ERASE ALL, PURGE and SAVEAS on
// the same drawing, each in a process of its own (time and peak memory).
// Dockel's filter in the host's loop and its menu search: bench_dockel.cpp.
//   bench_wyn <path of libwyn_bench_plugin.so> [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <unordered_map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Display.h"
#include "platform/cad/Reactors.h"
#include "platform/sys/bus.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/host/DessinProjet.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Services.h"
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

// 100,000 mouse moves posted to the view and taken by the host's loop
// (batches of 1,000); argument 1: through filtre_messages.
void BM_SourisBoucle(benchmark::State& state)
{
    static const bool fenetres = [] {
        if (!cad::documentWindow()) cad::createHostWindows();
        return true;
    }();
    (void)fenetres;
    const bool filtre = state.range(0) != 0;
    if (filtre) cad::registerFilterWinMsg(filtre_messages);
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    constexpr int kMessages = 100000, kLot = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; i += kLot) {
            for (int k = 0; k < kLot; ++k) {
                const int x = 100 + (i + k) % 500, y = 100 + k % 300;
                sys::postMessage(vue, sys::WM_MOUSEMOVE, 0, static_cast<sys::LParam>(x | (y << 16)));
            }
            cad::updateDisplay();
        }
    }
    if (filtre) cad::removeFilterWinMsg(filtre_messages);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_SourisBoucle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The filter's own cost on a mouse move, which the loop's spread (several
// microseconds a message from run to run) hides in the difference above.
void BM_FiltreSouris(benchmark::State& state)
{
    if (!cad::documentWindow()) cad::createHostWindows();
    sys::Msg m{};
    m.hwnd = static_cast<sys::Hwnd>(cad::documentWindow());
    m.message = sys::WM_MOUSEMOVE;
    int i = 0;
    for (auto _ : state) {
        const int x = 100 + i % 500, y = 100 + i % 300;
        ++i;
        m.lParam = static_cast<sys::LParam>(x | (y << 16));
        benchmark::DoNotOptimize(filtre_messages(&m));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiltreSouris);

// A function run in a child process: its wall time (s) and peak resident
// memory (MB); status -1 when it failed.
struct Mesure {
    double secondes = 0, mo = 0;
    int statut = -1;
};
Mesure dans_un_processus(const std::function<int()>& travail)
{
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const pid_t pid = fork();
    if (pid == 0) _exit(travail());
    Mesure m;
    int statut = 0;
    rusage r{};
    if (pid < 0 || wait4(pid, &statut, 0, &r) != pid) return m;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    m.secondes = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
    m.mo = static_cast<double>(r.ru_maxrss) / 1024.0;
    m.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return m;
}

// The drawing: 200,000 lines, a quarter of them on 50 zone layers.
int dessin_zones(const std::string& chemin)
{
    cad::Database db(true, true);
    std::vector<cad::ObjectId> couches;
    for (int z = 0; z < 50; ++z) {
        cad::ObjectPtr<cad::LayerTable> t(db.layerTableId(), cad::OpenMode::Write);
        auto* r = new cad::LayerTableRecord;
        char nom[32];
        std::snprintf(nom, sizeof nom, "ZONE$%02d", z);
        r->setName(sys::toUtf16(nom));
        cad::ObjectId id;
        t->add(id, r);
        r->close();
        couches.push_back(id);
    }
    cad::ObjectPtr<cad::BlockTableRecord> b(db.modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < 200000; ++i) {
        auto* l = new cad::Line({double(i % 1000), double(i / 1000), 0}, {double(i % 1000) + 0.5, double(i / 1000), 0});
        if (i % 4 == 0) l->setLayer(couches[static_cast<size_t>(i / 4) % couches.size()]);
        cad::ObjectId id;
        b->appendEntity(id, l);
        l->close();
    }
    b->close();
    return a_dwg_sauve_version(&db, chemin.c_str(), 0) == cad::RTNORM ? 0 : 1;
}

void vider_contre_console()
{
    const std::string dossier = std::filesystem::temp_directory_path().string() + "/bench_wyn_" + std::to_string(getpid());
    std::filesystem::create_directories(dossier);
    const std::string a = "Z:" + dossier + "/vide_a.dwg", b = "Z:" + dossier + "/vide_b.dwg";
    const Mesure prep = dans_un_processus([&] { return dessin_zones(a); });
    if (prep.statut != 0 || !std::filesystem::copy_file(dossier + "/vide_a.dwg", dossier + "/vide_b.dwg")) {
        std::fprintf(stderr, "bench_wyn: the drawing could not be written\n");
        return;
    }
    const Mesure nous = dans_un_processus([&] { return dessin_vide_cree(a.c_str()) == 1 ? 0 : 1; });
    const std::string script = dossier + "/vide.scr";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        if (!f) return;
        std::fprintf(f, "_ERASE\nALL\n\n_PURGE\n_Layers\n?*$*\n_No\n_SAVEAS\n2013\n%s\n", b.c_str());
        std::fclose(f);
    }
    const Mesure pair = dans_un_processus([&] {
        execl(CADCONSOLE, CADCONSOLE, "-i", (dossier + "/vide_b.dwg").c_str(), "-s", script.c_str(),
              static_cast<char*>(nullptr));
        return 127;
    });
    std::printf("dessin_vide_cree 200000 entities, 50 zone layers: %.3f s, %.1f MB (status %d)\n", nous.secondes,
                nous.mo, nous.statut);
    std::printf("cadconsole ERASE ALL, PURGE, SAVEAS:             %.3f s, %.1f MB (status %d)\n", pair.secondes,
                pair.mo, pair.statut);
    if (pair.secondes > 0 && pair.mo > 0)
        std::printf("ratio ours/peer: time %.2f, memory %.2f (goal <= 1.5)\n", nous.secondes / pair.secondes,
                    nous.mo / pair.mo);
    std::filesystem::remove_all(dossier);
}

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
    vider_contre_console();
    std::fflush(stdout);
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
