// A plane and a cylinder fitted to 1,000,000 points: the survey library's
// fits (points table, numeric derivatives, normal equations of Matrice)
// against Eigen on a 3 x n array. The plane's peer is the one a user of
// Eigen writes: the smallest eigenvector of the centred covariance (total
// least squares, the same optimum as the survey fit when every point has
// the same isotropic sigma, as here); the survey plane must match it to
// 1e-6 m over the cloud or the bench fails. The cylinder has no closed
// form: its peer is the same least squares written with Eigen (same start,
// same weights, same steps and stops), kept for the plane too. Memory: the bytes a
// point takes in each (allocator statistics), and the peak resident size
// of the process (run one benchmark per process to read it).
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include "fundal/console/console.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/tables/CLinesPoints.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kSigma = 0.005;
using Points = Eigen::Matrix3Xd;

const Eigen::Vector3d kAxe = Eigen::Vector3d(0.3, -0.5, 0.81).normalized();

void repere(const Eigen::Vector3d& n, Eigen::Vector3d& u, Eigen::Vector3d& v)
{
    u = (std::abs(n.x()) < 0.9 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d::UnitY()).cross(n).normalized();
    v = n.cross(u);
}

Points nuage(bool cylindre)
{
    std::mt19937 g(3);
    std::uniform_real_distribution<double> s(-50, 50), t(0, 2 * M_PI);
    std::normal_distribution<double> bruit(0, 0.002);
    Eigen::Vector3d u, v;
    repere(kAxe, u, v);
    const Eigen::Vector3d c(600000, 6800000, 120);
    Points p(3, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        Eigen::Vector3d q;
        if (cylindre) {
            const double a = t(g);
            q = c + kAxe * s(g) + (u * std::cos(a) + v * std::sin(a)) * 4.0;
        } else {
            q = c + u * s(g) + v * s(g);
        }
        p.col(i) = q + Eigen::Vector3d(bruit(g), bruit(g), bruit(g));
    }
    return p;
}

std::size_t alloue()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::unique_ptr<CLinesPoints> table(const Points& p, std::size_t& octets)
{
    const std::size_t avant = alloue();
    auto t = std::make_unique<CLinesPoints>(nullptr);
    const CPoint3d emq(kSigma, kSigma, kSigma);
    char nom[20];
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(nom, sizeof nom, "P%d", i + 1);
        CPoint3d x(p(0, i), p(1, i), p(2, i));
        t->Add(nom, &x, const_cast<CPoint3d*>(&emq));
    }
    octets = alloue() - avant;
    return t;
}

void memoire(benchmark::State& state, double octetsParPoint)
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    state.counters["octets/point"] = octetsParPoint;
    state.counters["RSS max (Mo)"] = static_cast<double>(r.ru_maxrss) / 1024;
}

// --- The fits written with Eigen: the same algorithms.

// Numeric derivatives of f over the n parameters of x by the step.
template <int N, class F>
Eigen::Matrix<double, N, 1> derivees(Eigen::Matrix<double, N, 1>& x, int n, double pas, double r, F&& f)
{
    Eigen::Matrix<double, N, 1> g = Eigen::Matrix<double, N, 1>::Zero();
    for (int j = 0; j < n; ++j) {
        const double garde = x[j];
        x[j] += pas;
        g[j] = (f() - r) / pas;
        x[j] = garde;
    }
    return g;
}

// The plane: a, b, c, d on centred points, start from the largest
// triangle, weight 1 / |sigma (.) n|^2, constraint |n| = 1 weighted
// 1e10 x the largest weight, stop at a correction of 1e-5.
Eigen::Vector4d planEigen(const Points& p0, double sigma)
{
    const Eigen::Vector3d g = p0.rowwise().mean();
    const Points p = p0.colwise() - g;
    const long n = p.cols();
    long i1 = 0, i2 = 0, i3 = 0;
    (p.colwise() - p.col(0)).colwise().norm().maxCoeff(&i1);
    (p.colwise() - p.col(i1)).colwise().norm().maxCoeff(&i2);
    const Eigen::Vector3d e = p.col(i2) - p.col(i1);
    double smax = -1;
    for (long i = 0; i < n; ++i) {
        const double s = e.cross(p.col(i) - p.col(i1)).norm();
        if (s > smax) {
            smax = s;
            i3 = i;
        }
    }
    Eigen::Vector3d nn = e.cross(p.col(i3) - p.col(i1));
    Eigen::Vector4d x;
    x << nn, -nn.dot(p.col(i1));
    x /= nn.norm();
    double precedente = 1e10;
    while (precedente > 0.00001) {
        Eigen::Matrix4d N = Eigen::Matrix4d::Zero();
        Eigen::Vector4d b = Eigen::Vector4d::Zero();
        double wmax = 0;
        for (long i = 0; i < n; ++i) {
            const Eigen::Vector3d P = p.col(i);
            const double l = sigma * x.head<3>().norm();
            const double w = 1 / (l * l);
            wmax = std::max(wmax, w);
            auto f = [&] { return (x.head<3>().dot(P) + x[3]) / x.head<3>().norm(); };
            const double r = f();
            const Eigen::Vector4d gr = derivees<4>(x, 4, 0.0001, r, f);
            N.selfadjointView<Eigen::Upper>().rankUpdate(gr, w);
            b -= w * r * gr;
        }
        auto c = [&] { return x.head<3>().norm() - 1; };
        const double r = c();
        const Eigen::Vector4d gr = derivees<4>(x, 3, 0.0001, r, c);
        N.selfadjointView<Eigen::Upper>().rankUpdate(gr, wmax * 1e10);
        b -= wmax * 1e10 * r * gr;
        const Eigen::Vector4d dx = N.selfadjointView<Eigen::Upper>().ldlt().solve(b);
        x += dx;
        x /= x.head<3>().norm();
        precedente = dx.cwiseAbs().maxCoeff();
    }
    x[3] = -x.head<3>().dot(-x[3] * x.head<3>() + g);
    return x;
}

// The plane as Eigen's users fit it: through the centroid, normal along
// the covariance's smallest eigenvector; a, b, c, d with |n| = 1, c >= 0.
Eigen::Vector4d planFerme(const Points& p)
{
    const Eigen::Vector3d g = p.rowwise().mean();
    Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
    for (long i = 0; i < p.cols(); ++i) {
        const Eigen::Vector3d q = p.col(i) - g;
        cov.selfadjointView<Eigen::Upper>().rankUpdate(q);
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> e(cov.selfadjointView<Eigen::Upper>());
    Eigen::Vector3d n = e.eigenvectors().col(0);
    if (n.z() < 0) n = -n;
    Eigen::Vector4d x;
    x << n, -n.dot(g);
    return x;
}

// The largest gap between two planes' heights over the cloud (the
// distances from the points of a box of 100 m about c, along the normal).
double ecart(Eigen::Vector4d a, Eigen::Vector4d b, const Eigen::Vector3d& c)
{
    if (a[2] < 0) a = -a;
    if (b[2] < 0) b = -b;
    const double dc = std::abs((a.head<3>().dot(c) + a[3]) - (b.head<3>().dot(c) + b[3]));
    return dc + 100 * (a.head<3>() - b.head<3>()).norm();
}

// The cylinder: point, direction, radius on centred points from a start
// direction, weight |v| / |sigma (.) v|, constraints |A| = 1 and C.A = 0
// weighted 1000 x the largest weight, stop at a correction of 1e-4.
Eigen::Matrix<double, 7, 1> cylindreEigen(const Points& p0, double sigma, const Eigen::Vector3d& a0)
{
    using V7 = Eigen::Matrix<double, 7, 1>;
    const Eigen::Vector3d g = p0.rowwise().mean();
    const Points p = p0.colwise() - g;
    const long n = p.cols();
    V7 x;
    x << 0, 0, 0, a0, p.colwise().norm().mean();
    auto residu = [&](const Eigen::Vector3d& P) {
        return x.segment<3>(3).cross(P - x.head<3>()).norm() / x.segment<3>(3).norm() - x[6];
    };
    double precedente = 1e10, wmax = 0;
    while (precedente > 0.0001) {
        Eigen::Matrix<double, 7, 7> N = Eigen::Matrix<double, 7, 7>::Zero();
        V7 b = V7::Zero();
        for (long i = 0; i < n; ++i) {
            const Eigen::Vector3d P = p.col(i);
            const Eigen::Vector3d v = P - x.head<3>();
            const double w = v.norm() / (sigma * v.norm());
            wmax = std::max(wmax, w);
            const double r = residu(P);
            const V7 gr = derivees<7>(x, 7, 0.0001, r, [&] { return residu(P); });
            N.selfadjointView<Eigen::Upper>().rankUpdate(gr, w);
            b -= w * r * gr;
        }
        const double W = 1000 * wmax;
        auto norme = [&] { return x.segment<3>(3).norm() - 1; };
        double r = norme();
        V7 gr = V7::Zero();
        for (int j = 3; j < 6; ++j) {
            const double garde = x[j];
            x[j] += 0.0001;
            gr[j] = (norme() - r) / 0.0001;
            x[j] = garde;
        }
        N.selfadjointView<Eigen::Upper>().rankUpdate(gr, W);
        b -= W * r * gr;
        auto pied = [&] { return x.head<3>().dot(x.segment<3>(3)); };
        r = pied();
        gr = derivees<7>(x, 6, 0.0001, r, pied);
        N.selfadjointView<Eigen::Upper>().rankUpdate(gr, W);
        b -= W * r * gr;
        const V7 dx = N.selfadjointView<Eigen::Upper>().ldlt().solve(b);
        x += dx;
        x.segment<3>(3).normalize();
        precedente = dx.cwiseAbs().maxCoeff();
    }
    x.head<3>() += g;
    return x;
}

const Eigen::Vector3d kDepart = (kAxe + Eigen::Vector3d(0.05, 0.02, -0.03)).normalized();

void BM_PlanTavik(benchmark::State& state)
{
    mprintEnabled = 0;
    std::size_t octets = 0;
    const auto t = table(nuage(false), octets);
    sObjetsGeom set;
    for (auto _ : state) benchmark::DoNotOptimize(C_MCarrePlan(&set, t.get()));
    if (!set.m_Plan.m_Emq[0]) state.SkipWithError("the plane fit failed");
    const double* q = set.m_Plan.m_Param + 9;
    const Points p = nuage(false);
    const double d = ecart(Eigen::Vector4d(q[0], q[1], q[2], q[3]), planFerme(p), p.rowwise().mean());
    state.counters["ecart (m)"] = d;
    if (!(d <= 1e-6)) state.SkipWithError("the plane differs from the closed form");
    memoire(state, static_cast<double>(octets) / kPoints);
}

void BM_PlanEigen(benchmark::State& state)
{
    const std::size_t avant = alloue();
    const Points p = nuage(false);
    const double octets = static_cast<double>(alloue() - avant) / kPoints;
    for (auto _ : state) benchmark::DoNotOptimize(planEigen(p, kSigma + 0.0001));
    memoire(state, octets);
}

void BM_PlanEigenFerme(benchmark::State& state)
{
    const std::size_t avant = alloue();
    const Points p = nuage(false);
    const double octets = static_cast<double>(alloue() - avant) / kPoints;
    for (auto _ : state) benchmark::DoNotOptimize(planFerme(p));
    memoire(state, octets);
}

void BM_CylindreTavik(benchmark::State& state)
{
    mprintEnabled = 0;
    std::size_t octets = 0;
    const auto t = table(nuage(true), octets);
    sObjetsGeom set;
    for (auto _ : state)
        benchmark::DoNotOptimize(C_MCarreCylindre(&set, t.get(), kDepart.x(), kDepart.y(), kDepart.z()));
    if (!set.m_Cylindre.m_Emq[2]) state.SkipWithError("the cylinder fit failed");
    memoire(state, static_cast<double>(octets) / kPoints);
}

void BM_CylindreEigen(benchmark::State& state)
{
    const std::size_t avant = alloue();
    const Points p = nuage(true);
    const double octets = static_cast<double>(alloue() - avant) / kPoints;
    for (auto _ : state) benchmark::DoNotOptimize(cylindreEigen(p, kSigma + 0.0001, kDepart));
    memoire(state, octets);
}

}  // namespace

BENCHMARK(BM_PlanTavik)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanEigen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanEigenFerme)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CylindreTavik)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CylindreEigen)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
