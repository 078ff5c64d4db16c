// Block compensation of 100 HELMERT sheets (a 10 x 10 grid), 20 measures
// each, 4 of them points shared with the neighbours (left, right, below,
// above; edge sheets have Fixe points instead), generated with 3 cm of
// noise. Rows: the whole compensation; one iteration's factor and solve
// of the normal equations against Eigen's SimplicialLDLT (pattern analysed
// once, outside the timing, as the compensation does); the diagonal of
// N^-1 for the listing's sigma against Eigen's solves of the unit columns.
// Counters: non-zeros of both factors, the largest difference of the
// solutions and of the diagonals, and the heap each side holds at its peak
// for the normal matrix and its factor (pattern analysed, factored,
// solved), counted by the replaced global operator new.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <Eigen/Sparse>
#include <benchmark/benchmark.h>

#include "platform/sys/msgbox.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Creux.h"
#include "wyn/host/Wyn.h"

namespace {

std::atomic<long> g_tas{0}, g_pic{0};

}  // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const long t = g_tas += static_cast<long>(malloc_usable_size(p));
    for (long m = g_pic.load(); t > m && !g_pic.compare_exchange_weak(m, t);) {
    }
    return p;
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    g_tas -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Heap held at the peak of f() above what was held before it.
template <class F>
long picDe(F&& f)
{
    const long avant = g_tas.load();
    g_pic = avant;
    f();
    return g_pic.load() - avant;
}

int muet(const char*, ...) { return 0; }

// The grid of sheets, each 800 x 800 drawing units on 800 m of terrain.
void grille(CCalPlani& cal)
{
    std::mt19937 g(7);
    std::normal_distribution<double> bruit(0, 0.03);
    std::uniform_real_distribution<double> u(40, 760), angle(-0.02, 0.02), echelle(0.999, 1.001);
    const int n = 10;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            auto f = std::make_unique<CCalPlani::CFeuille>();
            f->m_Index = static_cast<int>(cal.m_Feuilles.size());
            f->m_Chemin = "C:\\CAL\\F" + std::to_string(f->m_Index) + ".CAL";
            f->m_Echelle = 1000;
            f->m_Selection = 1;
            const double t = angle(g), s = echelle(g);
            const double c[6] = {s * std::cos(t), -s * std::sin(t), 650000 + 800.0 * i, s * std::sin(t), s * std::cos(t),
                                 6860000 + 800.0 * j};
            const auto local = [&](double X, double Y, double& x, double& y) {
                const double a = X - c[2], b = Y - c[5], det = c[0] * c[4] - c[1] * c[3];
                x = (c[4] * a - c[1] * b) / det;
                y = (c[0] * b - c[3] * a) / det;
            };
            // Shared points on the four edges: numbered by the edge.
            struct Bord {
                bool existe;
                int numero;
                double X, Y;
            } bords[4] = {
                {i > 0, 100000 + (j * n + i) * 2, 650000 + 800.0 * i, 6860000 + 800.0 * j + 400},
                {i < n - 1, 100000 + (j * n + i + 1) * 2, 650000 + 800.0 * (i + 1), 6860000 + 800.0 * j + 400},
                {j > 0, 100001 + (j * n + i) * 2, 650000 + 800.0 * i + 400, 6860000 + 800.0 * j},
                {j < n - 1, 100001 + ((j + 1) * n + i) * 2, 650000 + 800.0 * i + 400, 6860000 + 800.0 * (j + 1)},
            };
            int no = 1;
            for (const Bord& b : bords) {
                auto m = std::make_unique<CCalPlani::CMesure>();
                m->m_Feuille = f->m_Index;
                m->m_Poids = 1;
                if (b.existe) {
                    m->m_Numero = b.numero;
                    m->m_Genre = PT_TRANSFERT;
                    local(b.X, b.Y, m->x, m->y);
                    m->x += bruit(g), m->y += bruit(g);
                    m->X = b.X, m->Y = b.Y;
                } else {
                    m->m_Numero = no++;
                    m->m_Genre = PT_FIXE;
                    m->x = u(g), m->y = u(g);
                    m->X = c[0] * m->x + c[1] * m->y + c[2] + bruit(g);
                    m->Y = c[3] * m->x + c[4] * m->y + c[5] + bruit(g);
                }
                f->m_Mesures.push_back(std::move(m));
            }
            for (int k = 0; k < 16; ++k) {
                auto m = std::make_unique<CCalPlani::CMesure>();
                m->m_Numero = no++;
                m->m_Genre = PT_FIXE;
                m->m_Feuille = f->m_Index;
                m->m_Poids = 1;
                m->x = u(g), m->y = u(g);
                m->X = c[0] * m->x + c[1] * m->y + c[2] + bruit(g);
                m->Y = c[3] * m->x + c[4] * m->y + c[5] + bruit(g);
                f->m_Mesures.push_back(std::move(m));
            }
            cal.m_Feuilles.push_back(std::move(f));
        }
}

struct Prepare {
    CCalPlani cal;
    int iterations = 0;
    CalCreux n;  // the normal matrix of the last iteration, unfactored
    std::vector<double> rhs;
    std::vector<std::pair<int, int>> paires;  // its pattern, upper half
    std::vector<CalCreux::Position> positions;
    std::vector<Eigen::Triplet<double>> triplets;
    Eigen::SparseMatrix<double> e;
    Eigen::VectorXd eb;

    Prepare()
    {
        _print = muet;
        sys::setMessageBoxHandler([](sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDNO; });
        grille(cal);
        cal.CalculBloc();
        iterations = cal.gnInc;
        // The last iteration's equations again, kept unfactored.
        cal.m_bBloc = true;
        cal.m_Creux->vide();
        const int t = cal.m_Creux->taille();
        cal.m_Rhs.SetNul(t, 0);
        for (const auto& f : cal.m_Feuilles)
            if (f->m_Selection) cal.EquationsFeuille(f.get());
        cal.m_bBloc = false;
        n = *cal.m_Creux;
        rhs.resize(static_cast<size_t>(t));
        for (int i = 0; i < t; ++i) rhs[static_cast<size_t>(i)] = cal.m_Rhs[static_cast<unsigned>(i)][0];
        for (int i = 0; i < t; ++i)
            for (int j = 0; j < t; ++j)
                if (const double v = n.valeur(i, j); v != 0) {
                    triplets.emplace_back(i, j, v);
                    if (i < j) paires.emplace_back(i, j);
                }
        positions = cal.PositionsBloc(t);
        e.resize(t, t);
        e.setFromTriplets(triplets.begin(), triplets.end());
        eb = Eigen::Map<Eigen::VectorXd>(rhs.data(), t);
    }
};

Prepare& donnees()
{
    static Prepare p;
    return p;
}

void BM_CompensationBloc(benchmark::State& state)
{
    _print = muet;
    for (auto _ : state) {
        state.PauseTiming();
        CCalPlani cal;
        grille(cal);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cal.CalculBloc());
        state.counters["iterations"] = cal.gnInc;
        state.counters["inconnues"] = cal.m_nInconnues;
    }
}

void BM_IterationCreux(benchmark::State& state)
{
    Prepare& p = donnees();
    CalCreux f = p.n;
    std::vector<double> x;
    for (auto _ : state) {
        f.valeursDe(p.n);
        f.factorise();
        x = p.rhs;
        f.resous(x);
        benchmark::DoNotOptimize(x.data());
    }
    // The solutions compared on N x = N 1 (the last iteration's own
    // right-hand side is near zero once converged).
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(p.e);
    const Eigen::VectorXd b = p.e * Eigen::VectorXd::Ones(p.e.rows());
    const Eigen::VectorXd ref = ldlt.solve(b);
    std::vector<double> y(b.data(), b.data() + b.size());
    f.resous(y);
    double ecart = 0;
    for (size_t i = 0; i < y.size(); ++i) ecart = std::max(ecart, std::fabs(y[i] - ref(static_cast<long>(i))));
    state.counters["nnzL"] = static_cast<double>(f.nonNuls());
    state.counters["ecart_max"] = ecart;
    state.counters["n"] = p.n.taille();
}

void BM_IterationEigen(benchmark::State& state)
{
    Prepare& p = donnees();
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
    ldlt.analyzePattern(p.e);
    Eigen::VectorXd x;
    for (auto _ : state) {
        ldlt.factorize(p.e);
        x = ldlt.solve(p.eb);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["nnzL"] = static_cast<double>(ldlt.matrixL().nestedExpression().nonZeros());  // strictly lower
}

// Peak heap of one side's whole solve: ours builds its structure from the
// pattern and sums the values into it; the peer builds its matrix from the
// triplets (the triplet list itself not counted), then analyses, factors and
// solves.
void BM_MemoireCreux(benchmark::State& state)
{
    Prepare& p = donnees();
    long pic = 0;
    for (auto _ : state) {
        pic = picDe([&] {
            CalCreux f;
            f.structure(p.n.taille(), p.paires, p.positions);
            f.vide();
            for (const auto& t : p.triplets)
                if (t.row() <= t.col()) f.ajoute(t.row(), t.col(), t.value());
            f.factorise();
            std::vector<double> x = p.rhs;
            f.resous(x);
            benchmark::DoNotOptimize(x.data());
        });
    }
    state.counters["pic_octets"] = static_cast<double>(pic);
}

void BM_MemoireEigen(benchmark::State& state)
{
    Prepare& p = donnees();
    long pic = 0;
    for (auto _ : state) {
        pic = picDe([&] {
            Eigen::SparseMatrix<double> e(p.e.rows(), p.e.cols());
            e.setFromTriplets(p.triplets.begin(), p.triplets.end());
            Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(e);
            Eigen::VectorXd x = ldlt.solve(p.eb);
            benchmark::DoNotOptimize(x.data());
        });
    }
    state.counters["pic_octets"] = static_cast<double>(pic);
}

void BM_SigmaCreux(benchmark::State& state)
{
    Prepare& p = donnees();
    CalCreux f = p.n;
    f.factorise();
    std::vector<double> d;
    for (auto _ : state) {
        d = f.diagonaleInverse();
        benchmark::DoNotOptimize(d.data());
    }
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(p.e);
    double ecart = 0;
    const long n = p.e.rows();
    for (long i = 0; i < n; ++i) {
        Eigen::VectorXd u = Eigen::VectorXd::Unit(n, i);
        ecart = std::max(ecart, std::fabs(ldlt.solve(u)(i) - d[static_cast<size_t>(i)]));
    }
    state.counters["ecart_max"] = ecart;
}

void BM_SigmaEigen(benchmark::State& state)
{
    Prepare& p = donnees();
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(p.e);
    const long n = p.e.rows();
    std::vector<double> d(static_cast<size_t>(n));
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) d[static_cast<size_t>(i)] = ldlt.solve(Eigen::VectorXd::Unit(n, i))(i);
        benchmark::DoNotOptimize(d.data());
    }
}

BENCHMARK(BM_CompensationBloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterationCreux)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IterationEigen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoireCreux)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoireEigen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SigmaCreux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SigmaEigen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
