// Lambert 93 to geographic and back on 1,000,000 points over mainland
// France: CtesProj against PROJ's proj_trans_generic on the same points.
//   bench_geodesy --benchmark_filter=CtesProj      XyToGeo then GeoToXy
//   bench_geodesy --benchmark_filter=ProjLcc       PROJ's lcc operation alone
//                                                  (radians, the same work)
//   bench_geodesy --benchmark_filter=ProjEpsg      EPSG:2154 to EPSG:4171 as a
//                                                  user of PROJ calls it (degrees)
// Each iteration converts every point both ways; items/s counts points.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"

namespace {

constexpr int kPoints = 1'000'000;

struct Points {
    std::vector<double> x, y;
    Points() : x(kPoints), y(kPoints)
    {
        std::mt19937 gen(93);
        std::uniform_real_distribution<double> ux(100000, 1200000), uy(6100000, 7100000);
        for (int i = 0; i < kPoints; ++i) {
            x[i] = ux(gen);
            y[i] = uy(gen);
        }
    }
};

const Points& points()
{
    static const Points p;
    return p;
}

// The row "L-93 :" of samples/Projections.DEF.
struct Lambert93 {
    Ellipsoide grs80{6378137.0, 0.08181919104281582, 0, 0, 0};
    CtesProj l93;
    Lambert93()
    {
        std::snprintf(l93.m_Nom, sizeof l93.m_Nom, "L-93 : Lambert 93 (RGF93)");
        l93.m_pEllipsoide = &grs80;
        l93.m_Lon0 = 3.0 * std::numbers::pi / 180;
        l93.m_N = 0.7256077650532687;
        l93.m_C = 11754255.426096007;
        l93.m_Xs = 700000.0;
        l93.m_Ys = 12655612.04987599;
    }
};

void BM_CtesProj(benchmark::State& state)
{
    const Points& p = points();
    Lambert93 l;
    std::vector<double> x(p.x), y(p.y);
    double ecart = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double xy[3] = {x[i], y[i], 0}, geo[3];
            l.l93.XyToGeo(xy, geo);
            l.l93.GeoToXy(geo, xy);
            x[i] = xy[0];
            y[i] = xy[1];
        }
        benchmark::ClobberMemory();
    }
    for (int i = 0; i < kPoints; ++i) ecart = std::max(ecart, std::hypot(x[i] - p.x[i], y[i] - p.y[i]));
    state.counters["ecart_max_m"] = ecart;
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void proj(benchmark::State& state, const char* source, const char* cible, bool radians)
{
    const Points& p = points();
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* op = cible ? proj_create_crs_to_crs(ctx, source, cible, nullptr) : proj_create(ctx, source);
    if (!op) {
        state.SkipWithError("PROJ cannot build the operation");
        proj_context_destroy(ctx);
        return;
    }
    std::vector<double> a(p.x), b(p.y);
    const size_t s = sizeof(double);
    // proj_create_crs_to_crs keeps EPSG:4171's axis order, latitude first;
    // the inverse of EPSG:2154 to EPSG:4171 starts from x, y.
    const PJ_DIRECTION aller = radians ? PJ_INV : PJ_FWD, retour = radians ? PJ_FWD : PJ_INV;
    for (auto _ : state) {
        proj_trans_generic(op, aller, a.data(), s, kPoints, b.data(), s, kPoints,
                           nullptr, 0, 0, nullptr, 0, 0);
        proj_trans_generic(op, retour, a.data(), s, kPoints, b.data(), s, kPoints, nullptr, 0, 0,
                           nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    double ecart = 0;
    for (int i = 0; i < kPoints; ++i) ecart = std::max(ecart, std::hypot(a[i] - p.x[i], b[i] - p.y[i]));
    state.counters["ecart_max_m"] = ecart;
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(op);
    proj_context_destroy(ctx);
}

void BM_ProjLcc(benchmark::State& state)
{
    proj(state,
         "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 "
         "+ellps=GRS80 +units=m",
         nullptr, true);
}

void BM_ProjEpsg(benchmark::State& state)
{
    proj(state, "EPSG:2154", "EPSG:4171", false);
}

}  // namespace

BENCHMARK(BM_CtesProj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjLcc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjEpsg)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
