// Matrice and MatriceSym against Eigen on the same matrices.
//   bench_matrices --benchmark_filter=Inverse      dense inverses, n = 100, 300, 1000
//   bench_matrices --benchmark_filter=Profil       banded SPD systems, half band 50
// Each case reports the peak resident memory of the process (run one case
// per process to read it per case).
#include <random>

#include <sys/resource.h>

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include "fundal/numerics/Matrice.h"
#include "fundal/numerics/MatriceSym.h"

namespace {

constexpr int kDemiBande = 50;

double picMo()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

Eigen::MatrixXd dense(int n)
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m(i, j) = u(gen);
    m.diagonal().array() += n;
    return m;
}

void BM_InverseMatrice(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Eigen::MatrixXd ref = dense(n);
    Matrice m(n, n);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) m[i][j] = ref(i, j);
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.Inverse());
    }
    state.counters["pic_Mo"] = picMo();
}

void BM_InverseEigenPartialPivLU(benchmark::State& state)
{
    const Eigen::MatrixXd ref = dense(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Eigen::MatrixXd inv = ref.partialPivLu().inverse();
        benchmark::DoNotOptimize(inv.data());
    }
    state.counters["pic_Mo"] = picMo();
}

// A banded SPD matrix, half band kDemiBande, as triplets (i, j, v), j >= i.
std::vector<Eigen::Triplet<double>> bande(int n)
{
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Eigen::Triplet<double>> t;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < std::min(n, i + kDemiBande + 1); ++j)
            t.emplace_back(i, j, i == j ? 2.0 * kDemiBande + 1 : u(gen));
    return t;
}

// MatriceSym has no factorisation: a system is solved through its inverse
// (InverseSimple in band mode, which fills in to the dense inverse) and a
// product.
void BM_ProfilMatriceSym(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto t = bande(n);
    std::vector<double> b(n, 1.0), x(n);
    for (auto _ : state) {
        state.PauseTiming();
        MatriceSym a;
        a.SetNul(n, n);
        for (const auto& e : t) {
            *a.pAt(e.row(), e.col()) = e.value();
            *a.pAt(e.col(), e.row()) = e.value();
        }
        std::fill(x.begin(), x.end(), 0.0);
        state.ResumeTiming();
        if (a.InverseSimple(2) != 0) state.SkipWithError("singular");
        MatriceSym::AddMul(x.data(), a, b.data(), 1.0);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["pic_Mo"] = picMo();
}

void BM_ProfilEigenSimplicialLDLT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto t = bande(n);
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(t.begin(), t.end());
    const Eigen::VectorXd b = Eigen::VectorXd::Ones(n);
    for (auto _ : state) {
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Upper> ldlt(a);
        Eigen::VectorXd x = ldlt.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["pic_Mo"] = picMo();
}

}  // namespace

BENCHMARK(BM_InverseMatrice)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseEigenPartialPivLU)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfilMatriceSym)->Arg(500)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProfilEigenSimplicialLDLT)->Arg(500)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
