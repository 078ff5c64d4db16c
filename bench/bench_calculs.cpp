// Block adjustment of generated networks (50 stations / 2,000 points and
// 500 stations / 20,000 points, directions, 3D distances and vertical
// angles, each point seen from two stations): one run whose approximate
// coordinates are exact (one iteration), the assembly of its normal
// equations alone, and Eigen's SimplicialLDLT on the same normal
// equations. Peak memory (ru_maxrss, process-wide: run one benchmark per
// process for its own figure) is a counter.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Sparse>
#include <benchmark/benchmark.h>
#include <suitesparse/cholmod.h>

#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/SolveurBloc.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tests/ReseauDeTest.h"

namespace {

// Linux gives ru_maxrss in kB, so 204800 becomes 200 MiB. It is a high-water mark: it does not
// fall when memory is freed.
double memoireMo()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Stations on a grid 200 m apart, the first three held; the points of a
// station's cell numbered together, each seen from its station and from a
// neighbour in the numbering.
struct Reseau {
    ReseauDeTest r;
    int nSt, nPts;
    std::map<std::string, int> premier;  // first unknown of each point
    // Unknowns of the stations and of the points. With 50 stations and 2,000 points, n1 = 50
    // orientations + 47 x 3 coordinates = 191 and n2 = 2,000 x 3 = 6,000. The station unknowns
    // come first in the numbering.
    int n1 = 0, n2 = 0;

    Reseau(int stations, int points) : nSt(stations), nPts(points)
    {
        // These parameters are global and are set only when a network is built; a network taken
        // again from g_Reseau does not set them anew.
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.m_Projection = "_";
        g_VAdudParams.m_NbDecAngle = 9;
        // Rounded up so that the grid holds every station: 50 stations give a side of 8, and
        // station 10 then stands in column 2 of row 1, at x = 1400 and y = 1200.
        const int cote = static_cast<int>(std::ceil(std::sqrt(stations)));
        auto nomSt = [](int k) { return fundal::formatC("S%04d", k); };
        auto nomPt = [](int i) { return fundal::formatC("P%06d", i); };
        std::vector<CPoint3d> st;
        for (int k = 0; k < stations; ++k) {
            const CPoint3d p(1000 + 200.0 * (k % cote), 1000 + 200.0 * (k / cote), 100 + (k % 7));
            st.push_back(p);
            r.point(nomSt(k).c_str(), p.x, p.y, p.z, k < 3 ? "FF" : "AA", 0, k < 3 ? 0 : -2);
        }
        const int parSt = points / stations;
        for (int i = 0; i < points; ++i) {
            // With 40 points per station, point 85 falls in cell 2. The modulo sends the points
            // left over by an uneven division back to the first cells.
            const CPoint3d& c = st[static_cast<std::size_t>(i / parSt % stations)];
            // The distance runs from 30 to 119 m. At 80,000 points the product i * 7919 stays near
            // 633 million, within an int.
            const double a = 0.37 * i, d = 30 + (i * 7919 % 90);
            r.point(nomPt(i).c_str(), c.x + d * std::cos(a), c.y + d * std::sin(a), 95 + (i % 11), "AA");
        }
        n1 = stations;  // orientations
        // Starts at 3 because the held stations have no coordinate unknowns; they stay out of the
        // map, and indice() answers -1 for them.
        for (int k = 3; k < stations; ++k, n1 += 3) premier[nomSt(k)] = n1;
        for (int i = 0; i < points; ++i, n2 += 3) premier[nomPt(i)] = n1 + n2;
        for (int k = 0; k < stations; ++k) {
            r.station(nomSt(k).c_str(), 1.5, 0);
            // The neighbours are taken by number and checked only against the ends of the list:
            // with a side of 8, station 7 also sights station 8, at the start of the next row.
            for (int v : {-1, 1, -cote, cote})
                if (k + v >= 0 && k + v < stations) r.visee(nomSt(k + v).c_str(), 1.5);
            // Station 5 sights the points of cells 5 and 4; station 0, with no cell before it,
            // takes 0 and 1.
            for (int kk : {k, k > 0 ? k - 1 : 1})
                for (int i = kk * parSt; i < (kk + 1) * parSt && i < points; ++i)
                    r.visee(nomPt(i).c_str(), 1.5);
        }
    }
    // Number of the unknown for coordinate c (0 to 2) of a point, or -1 when the name has none.
    int indice(const std::string& nom, int c) const
    {
        auto it = premier.find(nom);
        return it == premier.end() ? -1 : it->second + c;
    }
};

// Holds one network at a time, so that repeated calls of a benchmark with the same sizes do not
// build it again. Asking for other sizes destroys it, and with it any reference reseau() gave
// before.
std::unique_ptr<Reseau> g_Reseau;
Reseau& reseau(int stations, int points)
{
    if (!g_Reseau || g_Reseau->nSt != stations || g_Reseau->nPts != points)
        g_Reseau = std::make_unique<Reseau>(stations, points);
    return *g_Reseau;
}

void BM_CalculBloc(benchmark::State& state)
{
    Reseau& n = reseau(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // The calculation object is made anew for each run, and its construction is part of the
        // time.
        CFunctCalculs c(&n.r.pts, &n.r.carnet);
        if (c.C_CalculBlock(3, false) != 1) state.SkipWithError("no convergence");
    }
    state.counters["unknowns"] = n.n1 + n.n2;
    state.counters["peak_MiB"] = memoireMo();
}

// The engine's normal equations, assembled by its own row accumulation.
void assemble(Reseau& n, CFunctCalculs& c)
{
    // The counts and the four cleared blocks are set again on each call, so one object can be
    // assembled repeatedly without adding to the previous sums. The right-hand side is one vector,
    // stations then points.
    c.NbIncStations = n.n1;
    c.NbIncPoints = n.n2;
    c.NormB.SetNul(n.n1 + n.n2, 0);
    c.NormN11.SetNul(n.n1, n.n1);
    c.NormN12.SetNul(n.n1, n.n2);
    c.NormN22.SetNul(n.n2, n.n2);
    rangeesBloc(n.r.pts, n.r.carnet, [&](const std::string& nom, int k) { return n.indice(nom, k); },
                [&](const double* coef, const int* idx, int nb, double p, double l) {
                    // MatCumul is given only the weight, the constant and the count, so the row's
                    // coefficients and unknowns must first be copied into the object's own arrays.
                    for (int j = 0; j < nb; ++j) {
                        c.Coef[j] = coef[j];
                        c.IdxInc[j] = idx[j];
                    }
                    c.MatCumul(p, l, nb);
                });
}

void BM_Assemblage(benchmark::State& state)
{
    Reseau& n = reseau(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CFunctCalculs c(&n.r.pts, &n.r.carnet);
    c.C_G0(nullptr, 0);
    // The clearing of the blocks is timed along with the accumulation.
    for (auto _ : state) assemble(n, c);
    state.counters["peak_MiB"] = memoireMo();
}

// The engine's normal equations in full, as triplets (both halves).
std::vector<Eigen::Triplet<double>> triplets(CFunctCalculs& c, int n1)
{
    std::vector<Eigen::Triplet<double>> t;
    for (int i = 0; i < n1; ++i)
        for (const MatriceCreuse::Element& e : c.NormN11.ligne(static_cast<unsigned>(i))) {
            if (e.val == 0) continue;
            t.emplace_back(i, static_cast<int>(e.col), e.val);
            // Each element off the diagonal is mirrored. The diagonal must go in once, because
            // setFromTriplets adds up duplicates and would double it.
            if (e.col != static_cast<unsigned>(i)) t.emplace_back(static_cast<int>(e.col), i, e.val);
        }
    // Adds a block whose first element stands at row di, column dj of the full matrix, with its
    // transpose if symetrique is set.
    auto ajoute = [&](MatriceSym& m, int di, int dj, bool symetrique) {
        for (unsigned i = 0; i < m.m_nLignes; ++i) {
            const MatriceSym::pLine l = m[i];
            // A line stores only the columns from m_nColMin to m_nColMax, both included: with 4
            // and 6, column 5 is m_pVal[1]. A line without values has a null pointer and is passed
            // over.
            for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
                const double v = l.m_pVal[j - l.m_nColMin];
                if (v == 0) continue;
                t.emplace_back(di + static_cast<int>(i), dj + static_cast<int>(j), v);
                if (symetrique) t.emplace_back(dj + static_cast<int>(j), di + static_cast<int>(i), v);
            }
        }
    };
    // With n1 = 191, element (2, 5) of this block goes to (2, 196) and to (196, 2). The points'
    // block after it is entered as stored, without mirroring.
    ajoute(c.NormN12, 0, n1, true);
    ajoute(c.NormN22, n1, n1, false);
    return t;
}

void BM_EigenLDLT(benchmark::State& state)
{
    Reseau& n = reseau(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CFunctCalculs c(&n.r.pts, &n.r.carnet);
    c.C_G0(nullptr, 0);
    assemble(n, c);
    const int N = n.n1 + n.n2;
    Eigen::SparseMatrix<double> A(N, N);
    {
        const auto t = triplets(c, n.n1);
        A.setFromTriplets(t.begin(), t.end());
    }
    // A view on the object's own vector, not a copy, so c must stay alive and unchanged while the
    // loop solves.
    const Eigen::Map<Eigen::VectorXd> b(c.NormB.m_pVecteur, N);
    for (auto _ : state) {
        // Built inside the loop, so each iteration pays for the ordering and the symbolic analysis
        // as well as the numeric factorisation.
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(A);
        Eigen::VectorXd x = ldlt.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["unknowns"] = N;
    state.counters["peak_MiB"] = memoireMo();
}

// CHOLMOD (SuiteSparse, Debian's build) on the same normal equations, its
// upper half: analysis (its default ordering), supernodal factorisation
// and solve, every iteration.
void BM_Cholmod(benchmark::State& state)
{
    Reseau& n = reseau(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CFunctCalculs c(&n.r.pts, &n.r.carnet);
    c.C_G0(nullptr, 0);
    assemble(n, c);
    const int N = n.n1 + n.n2;
    cholmod_common cc;
    // Must precede every other CHOLMOD call, since they all work through cc; cholmod_finish comes
    // last, after the matrices are freed.
    cholmod_start(&cc);
    cc.supernodal = CHOLMOD_SUPERNODAL;
    cholmod_sparse* A = nullptr;
    {
        Eigen::SparseMatrix<double> E(N, N);
        const auto t = triplets(c, n.n1);
        E.setFromTriplets(t.begin(), t.end());
        const Eigen::SparseMatrix<double> U = E.triangularView<Eigen::Upper>();
        // The three ones declare the columns sorted, the storage packed and the upper half stored.
        // The upper triangle copied from Eigen meets all three.
        A = cholmod_allocate_sparse(static_cast<std::size_t>(N), static_cast<std::size_t>(N),
                                    static_cast<std::size_t>(U.nonZeros()), 1, 1, 1, CHOLMOD_REAL, &cc);
        // Both sides hold compressed columns with int indices, so the arrays are copied as they
        // are; there are N + 1 column starts, the last being the count of non-zeros.
        std::copy(U.outerIndexPtr(), U.outerIndexPtr() + N + 1, static_cast<int*>(A->p));
        std::copy(U.innerIndexPtr(), U.innerIndexPtr() + U.nonZeros(), static_cast<int*>(A->i));
        std::copy(U.valuePtr(), U.valuePtr() + U.nonZeros(), static_cast<double*>(A->x));
    }
    cholmod_dense* b = cholmod_allocate_dense(static_cast<std::size_t>(N), 1, static_cast<std::size_t>(N), CHOLMOD_REAL, &cc);
    std::copy(c.NormB.m_pVecteur, c.NormB.m_pVecteur + N, static_cast<double*>(b->x));
    for (auto _ : state) {
        cholmod_factor* L = cholmod_analyze(A, &cc);
        cholmod_factorize(A, L, &cc);
        cholmod_dense* x = cholmod_solve(CHOLMOD_A, L, b, &cc);
        if (cc.status != CHOLMOD_OK) state.SkipWithError("cholmod");
        benchmark::DoNotOptimize(x->x);
        // The solution and the factor are freed in each iteration, within the timing; otherwise
        // memory would grow with the number of iterations.
        cholmod_free_dense(&x, &cc);
        cholmod_free_factor(&L, &cc);
    }
    cholmod_free_dense(&b, &cc);
    cholmod_free_sparse(&A, &cc);
    cholmod_finish(&cc);
    state.counters["unknowns"] = N;
    state.counters["peak_MiB"] = memoireMo();
}

// One iteration's solve of the engine on the same normal equations: the
// point groups inverted, the stations reduced, ordered, scaled and
// factorised, both blocks solved back.
void BM_SolveurBloc(benchmark::State& state)
{
    Reseau& n = reseau(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CFunctCalculs c(&n.r.pts, &n.r.carnet);
    c.C_G0(nullptr, 0);
    assemble(n, c);
    const int n1 = n.n1, n2 = n.n2;
    for (auto _ : state) {
        state.PauseTiming();
        MatriceSym n22;
        // The inversion and the reduction work on this copy and on that of the right-hand side, so
        // the next iteration finds the assembled equations intact. The copying is left out of the
        // time.
        n22 = c.NormN22;
        std::vector<double> b(c.NormB.m_pVecteur, c.NormB.m_pVecteur + n1 + n2);
        state.ResumeTiming();
        SolveurBloc sb;
        auto T0 = std::chrono::steady_clock::now();
        // Stores the milliseconds since the last lap and restarts from there. The counter is
        // assigned, not summed, so the report shows the laps of the last iteration.
        auto lap = [&](const char* k) { auto t = std::chrono::steady_clock::now(); state.counters[k] = std::chrono::duration<double, std::milli>(t - T0).count(); T0 = t; };
        // From here on n22 holds the inverse, which the reduction and the final product for the
        // points rely on.
        if (sb.inversePoints(n22) != 0) state.SkipWithError("singular points");
        lap("t_inv");
        sb.reduit(c.NormN11, &c.NormN12, b.data(), b.data() + n1);
        lap("t_red");
        double trace = 0;
        for (int k = 0; k < n1; ++k) trace += sb.diagonale(k);
        // n1 / trace scales the reduced diagonal to a mean of 1: entries 3 and 5 give 2 / 8 =
        // 0.25, hence 0.75 and 1.25. The trace is therefore read after the reduction.
        if (sb.factorise(c.NormN11, n1 / trace) != 0) state.SkipWithError("singular stations");
        lap("t_fact");
        std::vector<double> dx1(b.begin(), b.begin() + n1);
        sb.resout(dx1.data());
        lap("t_res");
        // The points follow from the stations: the stations' share is taken off the right-hand
        // side, then the rest is multiplied by the inverted blocks. dx2 starts at zero because
        // AddMul adds to it.
        MatriceSym::SubMulT(b.data() + n1, c.NormN12, dx1.data());
        std::vector<double> dx2(static_cast<std::size_t>(n2), 0.0);
        MatriceSym::AddMul(dx2.data(), n22, b.data() + n1, 1.0);
        lap("t_back");
        benchmark::DoNotOptimize(dx2.data());
    }
    state.counters["unknowns"] = n1 + n2;
    state.counters["peak_MiB"] = memoireMo();
}

// Approximate coordinates: held stations 200 m apart, each oriented on its
// neighbour, each point seen from five or six stations around its own;
// every point unknown. Second argument 0: the full passes over the book
// for every point, 1: the book's index.
void BM_Approches(benchmark::State& state)
{
    // At least 7 stations: for 250, 250 / 40 gives 6, raised to 7, with 35 points each, so 245
    // points in all. For 1000 it is 25 stations of 40.
    const int stations = std::max(7, static_cast<int>(state.range(0)) / 40);
    const int parSt = static_cast<int>(state.range(0)) / stations, points = parSt * stations;
    for (auto _ : state) {
        state.PauseTiming();
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.m_Projection = "_";
        // A new network for each iteration, built with the clock stopped, so that every run starts
        // with its points still unknown.
        auto r = reseauApproches(stations, parSt, true);
        CFunctCalculs c(&r->pts, &r->carnet);
        c.m_SansIndex = state.range(1) == 0;
        state.counters["lines"] = r->carnet.GetSize();
        state.counters["points"] = points;
        state.ResumeTiming();
        const int n = c.C_CalculApproches(0);
        state.PauseTiming();
        // The full count is twice the number of points, 490 for 245; anything else marks the
        // benchmark as failed and leaves the loop.
        if (n != 2 * points) {
            state.SkipWithError("points left");
            break;
        }
        // Freed while the clock is stopped, so that the destruction of the network is not
        // measured.
        r.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// The largest size runs with the index only.
BENCHMARK(BM_Approches)
    ->Args({250, 0})->Args({250, 1})->Args({1000, 0})->Args({1000, 1})->Args({2000, 0})
    ->Args({2000, 1})->Args({5000, 1})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
// Sizes: 6 k, 62 k, 124 k and 248 k unknowns.
#define TAILLES Args({50, 2000})->Args({500, 20000})->Args({1000, 40000})->Args({2000, 80000})
// One iteration per size, as each is a whole adjustment; the benchmarks below let the library
// choose their number.
BENCHMARK(BM_CalculBloc)->TAILLES->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assemblage)->TAILLES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveurBloc)->TAILLES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenLDLT)->TAILLES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cholmod)->TAILLES->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
