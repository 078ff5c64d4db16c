// Rotations of Mat3D built from three angles, and the angles found back.
#include <algorithm>
#include <cmath>

#include "fundal/console/console.h"
#include "fundal/geometry/Mat3D.h"
#include "fundal/numerics/Matrice.h"

namespace {

// Angle in the unit of the letter -> radians, and back.
double versRadians(double v, char unit)
{
    if (unit == 'G') return v / radian_en_grade;
    if (unit == 'D') return v / radian_en_degre;
    return v;
}

double depuisRadians(double v, char unit)
{
    if (unit == 'G') return v * radian_en_grade;
    if (unit == 'D') return v * radian_en_degre;
    return v;
}

double asinC(double x)
{
    if (x > 1) return _100rd;
    if (x < -1) return -_100rd;
    return std::asin(x);
}

Mat3D rotation(double r00, double r01, double r02, double r10, double r11, double r12,
               double r20, double r21, double r22)
{
    Mat3D m;
    m.SetNul();
    const double v[9] = {r00, r01, r02, r10, r11, r12, r20, r21, r22};
    std::copy(v, v + 9, &m.m_Rot[0][0]);
    return m;
}

// Columns of the rotation made unit: always when their square sum differs
// from 1 by more than 1e-7 (toujours), else only when it exceeds 1.
void normeColonnes(Mat3D& m, bool toujours)
{
    for (int j = 0; j < 3; ++j) {
        const double s = m.m_Rot[0][j] * m.m_Rot[0][j] + m.m_Rot[1][j] * m.m_Rot[1][j] +
                         m.m_Rot[2][j] * m.m_Rot[2][j];
        if (toujours ? std::fabs(s - 1) > 1e-7 : s > 1) {
            const double d = std::sqrt(s) + 1e-20, k = 1 / d;
            for (int i = 0; i < 3; ++i) m.m_Rot[i][j] = toujours ? m.m_Rot[i][j] * k : m.m_Rot[i][j] / d;
        }
    }
}

// NaN when either holds one, so that a broken rotation never looks exact.
double residu(const Mat3D& a, const Mat3D& b)
{
    double r = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double d = std::fabs(a.m_Rot[i][j] - b.m_Rot[i][j]);
            if (std::isnan(d)) return d;
            r = std::max(r, d);
        }
    return r;
}

}  // namespace

Mat3D Mat3D::MOmega(double omega)
{
    const double c = std::cos(omega), s = std::sin(omega);
    return rotation(1, 0, 0, 0, c, -s, 0, s, c);
}

Mat3D Mat3D::MPhi(double phi)
{
    const double c = std::cos(phi), s = std::sin(phi);
    return rotation(c, 0, s, 0, 1, 0, -s, 0, c);
}

Mat3D Mat3D::MKappa(double kappa)
{
    const double c = std::cos(kappa), s = std::sin(kappa);
    return rotation(c, -s, 0, s, c, 0, 0, 0, 1);
}

Mat3D Mat3D::MOmegaPhiKappa(double omega, double phi, double kappa, char unit)
{
    return MOmega(versRadians(omega, unit)) * MPhi(versRadians(phi, unit)) *
           MKappa(versRadians(kappa, unit));
}

Mat3D Mat3D::MOriAvRCam(double a, double b, double c, char unit)
{
    const Mat3D f = rotation(1, 0, 0, 0, -1, 0, 0, 0, -1);
    return f * MKappa(-versRadians(a, unit)) * MOmega(versRadians(b, unit)) *
           MKappa(versRadians(c, unit));
}

double Mat3D::GetOmegaPhiKappa(double& omega, double& phi, double& kappa, char unit)
{
    normeColonnes(*this, true);
    const auto& r = m_Rot;
    double w, p, k;
    if (std::fabs(std::fabs(r[0][2]) - 1) < 1e-9) {
        p = r[0][2] < 0 ? -_100rd : _100rd;
        w = 0;
        k = asinC(r[1][0]);
        if (r[1][1] < 0) k = _200rd - k;
    } else {
        p = asinC(r[0][2]);
        const double cp = std::cos(p);
        w = -asinC(r[1][2] / cp);
        if (r[2][2] / cp < 0) w = _200rd - w;
        k = -asinC(r[0][1] / cp);
        if (r[0][0] / cp < 0) k = _200rd - k;
    }
    if (k < 0) k += _400rd;
    const double res = residu(*this, MOmegaPhiKappa(w, p, k));
    omega = depuisRadians(w, unit);
    phi = depuisRadians(p, unit);
    kappa = depuisRadians(k, unit);
    return res;
}

double Mat3D::GetOriAvRCam(double& a, double& b, double& c, char unit)
{
    normeColonnes(*this, true);
    const auto& r = m_Rot;
    double ra, rb, rc;
    if (std::fabs(std::fabs(r[2][2]) - 1) < 1e-9) {
        rb = 0;
        rc = 0;
        ra = asinC(r[0][1]);
        if (r[2][2] > 0) {
            rb = -_200rd;
            ra = -ra;
        }
        if (r[0][0] < 0) ra = _200rd - ra;
    } else {
        const double t = std::acos(r[2][2]);
        rb = t - _200rd;
        const double S = std::sin(t);
        rc = asinC(r[2][0] / S);
        if (S * r[2][1] < 0) rc = _200rd - rc;
        ra = asinC(r[0][2] / S);
        if (S * r[1][2] > 0) ra = _200rd - ra;
    }
    if (rc < 0) rc += _400rd;
    if (ra < 0) ra += _400rd;
    const double res = residu(*this, MOriAvRCam(ra, rb, rc));
    if (res > 1e-6) mprintf("\n**** Erreur GetOriAvRCam de %.6f ", res);
    a = depuisRadians(ra, unit);
    b = depuisRadians(rb, unit);
    c = depuisRadians(rc, unit);
    return res;
}

double Mat3D::GetPhiOmegaKappa(double& phi, double& omega, double& kappa, char unit)
{
    normeColonnes(*this, false);
    const auto& r = m_Rot;
    const double w = -asinC(r[1][2]);
    const double cw = std::cos(w);
    double p = asinC(r[0][2] / cw);
    if (r[2][2] / cw < 0) p = -_200rd - p;
    double k = asinC(r[1][0] / cw);
    if (r[1][1] / cw < 0) k = -_200rd - k;
    const double res = residu(*this, MPhi(p) * MOmega(w) * MKappa(k));
    phi = depuisRadians(p, unit);
    omega = depuisRadians(w, unit);
    kappa = depuisRadians(k, unit);
    return res;
}

double Mat3D::GetKappaPhiOmega(double& kappa, double& phi, double& omega, char unit)
{
    normeColonnes(*this, false);
    const auto& r = m_Rot;
    const double p = -asinC(r[2][0]);
    const double cp = std::cos(p);
    double w = asinC(r[2][1] / cp);
    if (cp * r[2][2] < 0) w = -_200rd - w;
    double k = asinC(r[1][0] / cp);
    if (cp * r[0][0] < 0) k = -_200rd - k;
    const double res = residu(*this, MKappa(k) * MPhi(p) * MOmega(w));
    kappa = depuisRadians(k, unit);
    phi = depuisRadians(p, unit);
    omega = depuisRadians(w, unit);
    return res;
}

Matrice Matrice::MOmega(double omega)
{
    Matrice m;
    m = Mat3D::MOmega(omega);
    return m;
}

Matrice Matrice::MPhi(double phi)
{
    Matrice m;
    m = Mat3D::MPhi(phi);
    return m;
}

Matrice Matrice::MKappa(double kappa)
{
    Matrice m;
    m = Mat3D::MKappa(kappa);
    return m;
}

double Matrice::GetOmegaPhiKappa(double& omega, double& phi, double& kappa, char unit)
{
    Mat3D t(this);
    return t.GetOmegaPhiKappa(omega, phi, kappa, unit);
}

double Matrice::GetPhiOmegaKappa(double& phi, double& omega, double& kappa, char unit)
{
    Mat3D t(this);
    return t.GetPhiOmegaKappa(phi, omega, kappa, unit);
}
