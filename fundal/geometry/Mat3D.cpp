#include "fundal/geometry/Mat3D.h"

#include <algorithm>
#include <cmath>

#include "fundal/console/console.h"
#include "fundal/numerics/Matrice.h"

double Mat3D::m_PivotMini = 0;

namespace {

// Smallest pivot below which the 3 x 3 (2 x 2) inversions give up.
constexpr double kPivotNul = 2.2e-16;

}  // namespace

Mat3D::Mat3D(Matrice* a)
{
    SetNul();
    if (a) *this = *a;
}

void Mat3D::SetNul()
{
    std::fill(&m_Rot[0][0], &m_Rot[0][0] + 9, 0.0);
    std::fill(m_Tr, m_Tr + 3, 0.0);
}

void Mat3D::SetIDN()
{
    SetNul();
    m_Rot[0][0] = m_Rot[1][1] = m_Rot[2][2] = 1.0;
}

Mat3D& Mat3D::operator=(const Matrice& a)
{
    if (!a.hasStorage()) return *this;
    const unsigned lignes = std::min(a.m_nLignes, 3u);
    const unsigned cols = a.m_ppLignes ? std::min(a.m_nColonnes, 3u) : 1;
    for (unsigned i = 0; i < lignes; ++i) {
        for (unsigned j = 0; j < cols; ++j) m_Rot[i][j] = a.at(i, j);
        m_Tr[i] = 0;
    }
    return *this;
}

bool Mat3D::FromMatrice(Matrice* a)
{
    if (!a || a->m_nLignes < 3 || !a->hasStorage()) return false;
    const unsigned cols = a->m_ppLignes ? std::min(a->m_nColonnes, 3u) : 1;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < cols; ++j) m_Rot[i][j] = a->at(i, j);
    return true;
}

Mat3D& Mat3D::operator*=(double s)
{
    for (auto& ligne : m_Rot)
        for (double& v : ligne) v *= s;
    return *this;
}

Mat3D Mat3D::operator*(double s) const
{
    Mat3D r(*this);
    return r *= s;
}

Mat3D Mat3D::operator*(const Mat3D& b) const
{
    Mat3D r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m_Rot[i][j] = m_Rot[i][0] * b.m_Rot[0][j] + m_Rot[i][1] * b.m_Rot[1][j] +
                            m_Rot[i][2] * b.m_Rot[2][j];
        r.m_Tr[i] = m_Rot[i][0] * b.m_Tr[0] + m_Rot[i][1] * b.m_Tr[1] + m_Rot[i][2] * b.m_Tr[2] +
                    m_Tr[i];
    }
    return r;
}

double Mat3D::Determinant() const
{
    const auto& r = m_Rot;
    return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) +
           r[1][0] * (r[0][2] * r[2][1] - r[0][1] * r[2][2]) +
           r[2][0] * (r[0][1] * r[1][2] - r[0][2] * r[1][1]);
}

namespace {

// Gauss-Jordan in exchange form with full pivot search on an n x n block
// (n = 2 or 3), as Matrice::Inverse does it. 0, or 3 when a pivot falls
// below kPivotNul (a then holds the elimination state).
template <int N>
int inverseBloc(double (&a)[N][N], double (&inv)[N][N], double& pivotMini)
{
    int ligPivot[N], colPivot[N];
    std::fill(ligPivot, ligPivot + N, -1);
    std::fill(colPivot, colPivot + N, -1);
    for (int k = 0; k < N; ++k) {
        double best = 0;
        int r = 0, c = 0;
        for (int i = 0; i < N; ++i) {
            if (ligPivot[i] >= 0) continue;
            for (int j = 0; j < N; ++j) {
                if (colPivot[j] >= 0) continue;
                if (std::fabs(a[i][j]) > best) {
                    best = std::fabs(a[i][j]);
                    r = i;
                    c = j;
                }
            }
        }
        if (best < pivotMini) {
            pivotMini = best;
            if (best < kPivotNul) return 3;
        }
        ligPivot[r] = c;
        colPivot[c] = r;
        const double p = 1.0 / a[r][c];
        for (int i = 0; i < N; ++i) {
            if (i == r || a[i][c] == 0) continue;
            const double f = a[i][c] * p;
            for (int j = 0; j < N; ++j) a[i][j] -= f * a[r][j];
            a[i][c] = f;
        }
        for (int j = 0; j < N; ++j) a[r][j] = -(p * a[r][j]);
        a[r][c] = p;
    }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) inv[ligPivot[i]][colPivot[j]] = a[i][j];
    return 0;
}

}  // namespace

int Mat3D::Inverse()
{
    m_PivotMini = 1e6;
    double a[3][3], inv[3][3];
    std::copy(&m_Rot[0][0], &m_Rot[0][0] + 9, &a[0][0]);
    if (inverseBloc<3>(a, inv, m_PivotMini) != 0) return 3;
    const double t[3] = {m_Tr[0], m_Tr[1], m_Tr[2]};
    for (int i = 0; i < 3; ++i) {
        std::copy(inv[i], inv[i] + 3, m_Rot[i]);
        m_Tr[i] = -(inv[i][0] * t[0] + inv[i][1] * t[1] + inv[i][2] * t[2]);
    }
    return 0;
}

int Mat3D::InvBySwap()
{
    std::swap(m_Rot[0][1], m_Rot[1][0]);
    std::swap(m_Rot[0][2], m_Rot[2][0]);
    std::swap(m_Rot[1][2], m_Rot[2][1]);
    return 0;
}

void Mat3D::ApplyToPt(CPoint3d& out, const CPoint3d* in) const
{
    const CPoint3d p = in ? *in : out;
    for (int i = 0; i < 3; ++i)
        out[i] = m_Rot[i][0] * p.x + m_Rot[i][1] * p.y + m_Rot[i][2] * p.z + m_Tr[i];
}

void Mat3D::ApplyToPtInv(CPoint3d& out, const CPoint3d* in) const
{
    const CPoint3d p = (in ? *in : out) - CPoint3d(m_Tr[0], m_Tr[1], m_Tr[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = m_Rot[0][i] * p.x + m_Rot[1][i] * p.y + m_Rot[2][i] * p.z;
}

void Mat3D::ApplyRot(CPoint3d& out, const CPoint3d* in) const
{
    const CPoint3d p = in ? *in : out;
    for (int i = 0; i < 3; ++i) out[i] = m_Rot[i][0] * p.x + m_Rot[i][1] * p.y + m_Rot[i][2] * p.z;
}

void Mat3D::ApplyRotInv(CPoint3d& out, const CPoint3d* in) const
{
    const CPoint3d p = in ? *in : out;
    for (int i = 0; i < 3; ++i) out[i] = m_Rot[0][i] * p.x + m_Rot[1][i] * p.y + m_Rot[2][i] * p.z;
}

void Mat3D::ApplyTrans(CPoint3d& out, const CPoint3d* in) const
{
    out = (in ? *in : out) + CPoint3d(m_Tr[0], m_Tr[1], m_Tr[2]);
}

void Mat3D::ApplyTrans(CPoint3d& p) const { ApplyTrans(p, nullptr); }

void Mat3D::ApplyToPt2D(double* out, const double* in) const
{
    const double x = in ? in[0] : out[0], y = in ? in[1] : out[1];
    out[0] = m_Rot[0][0] * x + m_Rot[0][1] * y + m_Tr[0];
    out[1] = m_Rot[1][0] * x + m_Rot[1][1] * y + m_Tr[1];
}

void Mat3D::getCoordSystem(double* O, double* X, double* Y, double* Z) const
{
    double* axes[3] = {X, Y, Z};
    if (O) std::copy(m_Tr, m_Tr + 3, O);
    for (int j = 0; j < 3; ++j)
        if (axes[j])
            for (int i = 0; i < 3; ++i) axes[j][i] = m_Rot[i][j];
}

void Mat3D::setCoordSystem(const double* O, const double* X, const double* Y, const double* Z)
{
    const double* axes[3] = {X, Y, Z};
    if (O) std::copy(O, O + 3, m_Tr);
    for (int j = 0; j < 3; ++j)
        if (axes[j])
            for (int i = 0; i < 3; ++i) m_Rot[i][j] = axes[j][i];
}

bool Mat3D::SetFromVxVy(const double* vx, const double* vy)
{
    if (!vx || !vy) return false;
    const double lx = Dist3D(vx);
    if (!(lx >= 1e-5)) return false;
    double z[3];
    crossProduct(vx, vy, z);
    const double lz = Dist3D(z);
    if (!(lz >= 1e-5)) return false;
    for (int i = 0; i < 3; ++i) {
        m_Rot[0][i] = vx[i] / lx;
        m_Rot[2][i] = z[i] / lz;
    }
    double y[3];
    crossProduct(m_Rot[2], m_Rot[0], y);
    const double ly = Dist3D(y);
    for (int i = 0; i < 3; ++i) m_Rot[1][i] = y[i] / ly;
    return true;
}

void Mat3D::SetFromNormVector(const double* n)
{
    std::fill(m_Tr, m_Tr + 3, 0.0);
    double z[3] = {0, 0, 1};
    const double nn = n ? n[0] * n[0] + n[1] * n[1] + n[2] * n[2] : 0;
    if (n && std::fabs(nn - 1) < 1e-16) {
        std::copy(n, n + 3, z);
    } else if (n && nn >= 1e-9 && std::isfinite(nn)) {
        const double l = std::sqrt(nn);
        for (int i = 0; i < 3; ++i) z[i] = n[i] / l;
    }
    std::copy(z, z + 3, m_Rot[2]);
    double* x = m_Rot[0];
    if (std::fabs(z[0]) < 1.0 / 64 && std::fabs(z[1]) < 1.0 / 64) {
        const double l = std::sqrt(z[0] * z[0] + z[2] * z[2]);
        x[0] = z[2] / l;
        x[1] = 0;
        x[2] = -z[0] / l;
    } else {
        const double l = std::sqrt(z[0] * z[0] + z[1] * z[1]);
        x[0] = -z[1] / l;
        x[1] = z[0] / l;
        x[2] = 0;
    }
    crossProduct(z, x, m_Rot[1]);
}

double Mat3D::Dist3D(const double* v) { return Matrice::Dist3D(v); }

bool Mat3D::crossProduct(const double* a, const double* b, double* c)
{
    return Matrice::crossProduct(a, b, c);
}

void Mat3D::Mprint() const
{
    for (int i = 0; i < 3; ++i)
        mprintf("\n[NoLi]:%3d %+12e %+12e %+12e Tr=%+14.4f", i, m_Rot[i][0], m_Rot[i][1],
                m_Rot[i][2], m_Tr[i]);
    mprintf("\n");
}
