// The survey windows' lists on 100,000 points and a field book of 30,000
// lines (300 stations):
//   - SortColum on "_X" against std::stable_sort of the same pointers with
//     the same comparison;
//   - every cell of the field-book list with the residual columns
//     "eH eD eV eS ob" read row by row, against C_UpdateEcarts on the same
//     book (the residual station reads each station once); the points are
//     all of types the engine recomputes (F, C), so that both sides work
//     out the residuals of every sight;
//   - the points list filled with a name range and the filter mode 3
//     (_mListPointsUpdate), with the peak memory of the process.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "geomesure/windows/CDialPoints.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/Dialog.h"

namespace {

constexpr int kPoints = 100000, kStations = 300, kVisees = 99;
constexpr int kListe = 100;

struct Donnees {
    CLinesPoints points;
    CLinesCarnet carnet;
    Donnees()
    {
        std::mt19937 g(5);
        std::uniform_real_distribution<double> u(0, 5000);
        for (int i = 1; i <= kPoints; ++i)
            points.Add(fundal::formatC("TY=%s;No=P%d;_X=%.3f;_Y=%.3f;_Z=%.3f", i % 3 ? "FF" : "CC", i, 600000 + u(g),
                                       6800000 + u(g), 100 + u(g) / 100)
                           .c_str(),
                       1);
        std::uniform_int_distribution<int> n(1, kPoints);
        for (int s = 0; s < kStations; ++s) {
            carnet.Add(fundal::formatC("TY=S;02=P%d;03=1.55;13=%.4f", n(g), u(g) / 12.5).c_str(), 1);
            for (int v = 0; v < kVisees; ++v)
                carnet.Add(fundal::formatC("TY=V;05=P%d;06=1.3;07=%.4f;08=%.4f;09=%.3f", n(g), u(g) / 12.5,
                                           95 + u(g) / 500, 10 + u(g) / 10)
                               .c_str(),
                           1);
        }
        carnet.m_fnLinesPoints = [this] { return &points; };
    }
};

Donnees& donnees()
{
    static Donnees d;
    return d;
}

// A list window with columns of the given codes.
struct Liste {
    ui::Dialog dialog;
    VAdudListCtrl list;
    explicit Liste(const std::vector<std::pair<const char*, char>>& colonnes)
    {
        ui::DialogTemplate t;
        t.title = "Liste";
        t.cx = 400;
        t.cy = 200;
        t.controls = {ui::listView(kListe, 0, 0, 400, 200, ui::LVS_REPORT | ui::LVS_OWNERDATA)};
        dialog.setTemplate(t);
        dialog.createModeless();
        list.subclass(dialog.item(kListe));
        int c = 0;
        for (const auto& [code, type] : colonnes) {
            list.InsertColumn(c, code, ui::LVCFMT_RIGHT, 60, type, 20, 0);
            list.SetColumnCodes(c++, {__Code(code)});
        }
    }
};

void BM_SortColumX(benchmark::State& state)
{
    Liste l({{"No", 'N'}, {"_X", 'C'}});
    l.list.Fill(&donnees().points);
    int sens = 2;
    for (auto _ : state) {
        l.list.SortColum(sens);
        sens = -sens;
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_StableSortX(benchmark::State& state)
{
    Liste l({{"No", 'N'}, {"_X", 'C'}});
    l.list.Fill(&donnees().points);
    std::vector<void*> p;
    for (int i = 0; i < kPoints; ++i) p.push_back(donnees().points.At(static_cast<unsigned>(i)));
    int sens = 2;
    for (auto _ : state) {
        l.list.m_ColSort = sens;
        std::vector<void*> q = p;
        std::stable_sort(q.begin(), q.end(),
                         [&](void* a, void* b) { return VAdudListCtrl::Compare(a, b, &l.list) < 0; });
        benchmark::DoNotOptimize(q.data());
        sens = -sens;
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_CellulesEcarts(benchmark::State& state)
{
    Liste l({{"eH", 'A'}, {"eD", 'D'}, {"eV", 'A'}, {"eS", 'D'}, {"ob", 'T'}});
    CLinesCarnet& c = donnees().carnet;
    l.list.Fill(&c);
    CString v;
    for (auto _ : state) {
        c.OublieEcarts();
        for (int row = 0; row < c.GetSize(); ++row)
            for (int col = 0; col < 5; ++col) benchmark::DoNotOptimize(l.list.GetValue(row, col, v));
    }
    state.SetItemsProcessed(state.iterations() * c.GetSize());
}

void BM_UpdateEcarts(benchmark::State& state)
{
    for (auto _ : state) {
        CFunctCalculs f(&donnees().points, &donnees().carnet);
        benchmark::DoNotOptimize(f.C_UpdateEcarts("FCAR"));
    }
    state.SetItemsProcessed(state.iterations() * donnees().carnet.GetSize());
}

long picMemoireKo()
{
    long ko = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char ligne[256];
        while (std::fgets(ligne, sizeof ligne, f))
            if (std::sscanf(ligne, "VmHWM: %ld", &ko) == 1) break;
        std::fclose(f);
    }
    return ko;
}

void BM_ListPointsUpdate(benchmark::State& state)
{
    Liste l({{"No", 'N'}, {"_X", 'C'}});
    CDialDefAffichage config;
    config.m_NoMin = "P1000";
    config.m_NoMax = "P90000";
    config.m_FiltreIntelligent = 3;
    int montres = 0;
    for (auto _ : state) montres = CDialPoints::_mListPointsUpdate(l.list, config, &donnees().points);
    state.counters["rows"] = montres;
    state.counters["peak_MB"] = static_cast<double>(picMemoireKo()) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The pairing of two pages of 100,000 points each by binary search.
void BM_Appariement(benchmark::State& state)
{
    CLinesPoints& a = donnees().points;
    for (auto _ : state)
        for (int i = 0; i < a.GetSize(); ++i) {
            CLinePoint* p = a.At(static_cast<unsigned>(i));
            if (CLinePoint* q = a.Find(p->m_Nom)) p->m_PtComp = q->m_Pt;
        }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_SortColumX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellulesEcarts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEcarts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPointsUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Appariement)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
