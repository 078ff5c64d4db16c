// Synthetic shapes for the fit tests and the independent least-squares
// solves of the same models with Eigen (Gauss-Newton on minimal
// parameters, central-difference Jacobians, complete orthogonal
// decomposition): the references the fits are compared with.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geomesure/tables/CLinesPoints.h"

namespace formes {

using V3 = Eigen::Vector3d;

// Points P1, P2 … with an isotropic RMS sigma (metres).
inline std::unique_ptr<CLinesPoints> table(const std::vector<V3>& pts, double sigma)
{
    auto t = std::make_unique<CLinesPoints>(nullptr);
    t->m_Separ = ';';
    for (std::size_t i = 0; i < pts.size(); ++i) {
        CPoint3d p(pts[i].x(), pts[i].y(), pts[i].z()), s(sigma, sigma, sigma);
        t->Add(("P" + std::to_string(i + 1)).c_str(), &p, &s);
    }
    return t;
}

inline std::vector<V3> bruite(std::vector<V3> pts, double sigma, unsigned graine)
{
    std::mt19937 g(graine);
    std::normal_distribution<double> n(0, sigma);
    for (V3& p : pts) p += V3(n(g), n(g), n(g));
    return pts;
}

// An orthonormal frame whose third axis is n.
inline void repere(const V3& n, V3& u, V3& v)
{
    const V3 z = n.normalized();
    u = (std::abs(z.x()) < 0.9 ? V3::UnitX() : V3::UnitY()).cross(z).normalized();
    v = z.cross(u);
}

inline V3 direction(double theta, double phi)
{
    return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

// Weighted residuals of a model at parameters x.
using Residus = std::function<Eigen::VectorXd(const Eigen::VectorXd&)>;

// Gauss-Newton from x until the step is below 1e-12 (at most 100 steps).
inline Eigen::VectorXd gaussNewton(const Residus& f, Eigen::VectorXd x)
{
    for (int k = 0; k < 100; ++k) {
        const Eigen::VectorXd r = f(x);
        Eigen::MatrixXd J(r.size(), x.size());
        for (int j = 0; j < x.size(); ++j) {
            const double h = 1e-7 * std::max(1.0, std::abs(x[j]));
            Eigen::VectorXd a = x, b = x;
            a[j] += h;
            b[j] -= h;
            J.col(j) = (f(a) - f(b)) / (2 * h);
        }
        const Eigen::VectorXd dx = J.completeOrthogonalDecomposition().solve(-r);
        x += dx;
        if (dx.norm() < 1e-12) break;
    }
    return x;
}

// RMS of the ellipse's radial distance as the fits define it, for an
// ellipse of centre c, unit axes u (major a) and w (minor b).
inline double distanceRadiale(const V3& p, const V3& c, const V3& u, const V3& w, double a,
                              double b)
{
    const double x = std::abs((p - c).dot(u)), y = std::abs((p - c).dot(w));
    const double s = a * b / std::sqrt(a * a * y * y + b * b * x * x);
    return std::abs(std::hypot(x, y) * (1 - s));
}

}  // namespace formes
