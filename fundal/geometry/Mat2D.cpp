#include "fundal/geometry/Mat2D.h"

#include <algorithm>
#include <cmath>

#include "fundal/console/console.h"
#include "fundal/numerics/Matrice.h"

double Mat2D::m_PivotMini = 0;

Mat2D::Mat2D(Matrice* a)
{
    SetNul();
    if (a) *this = *a;
}

Mat2D& Mat2D::operator=(const Matrice& a)
{
    if (!a.hasStorage()) return *this;
    const unsigned lignes = std::min(a.m_nLignes, 2u);
    const unsigned cols = a.m_ppLignes ? std::min(a.m_nColonnes, 2u) : 1;
    for (unsigned i = 0; i < lignes; ++i) {
        for (unsigned j = 0; j < cols; ++j) m_Rot[i][j] = a.at(i, j);
        m_Tr[i] = 0;
    }
    return *this;
}

bool Mat2D::FromMatrice(Matrice* a)
{
    if (!a || a->m_nLignes < 2 || !a->hasStorage()) return false;
    const unsigned cols = a->m_ppLignes ? std::min(a->m_nColonnes, 2u) : 1;
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < cols; ++j) m_Rot[i][j] = a->at(i, j);
    return true;
}

void Mat2D::SetNul()
{
    m_Rot[0][0] = m_Rot[0][1] = m_Rot[1][0] = m_Rot[1][1] = 0;
    m_Tr[0] = m_Tr[1] = 0;
}

void Mat2D::SetIDN()
{
    SetNul();
    m_Rot[0][0] = m_Rot[1][1] = 1;
}

Mat2D& Mat2D::operator*=(double s)
{
    for (auto& ligne : m_Rot)
        for (double& v : ligne) v *= s;
    return *this;
}

Mat2D Mat2D::operator*(double s) const
{
    Mat2D r(*this);
    return r *= s;
}

Mat2D Mat2D::operator*(const Mat2D& b) const
{
    Mat2D r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) r.m_Rot[i][j] = m_Rot[i][0] * b.m_Rot[0][j] + m_Rot[i][1] * b.m_Rot[1][j];
        r.m_Tr[i] = m_Rot[i][0] * b.m_Tr[0] + m_Rot[i][1] * b.m_Tr[1] + m_Tr[i];
    }
    return r;
}

double Mat2D::Determinant() const { return m_Rot[0][0] * m_Rot[1][1] - m_Rot[0][1] * m_Rot[1][0]; }

int Mat2D::Inverse()
{
    m_PivotMini = 1e6;
    double a[2][2] = {{m_Rot[0][0], m_Rot[0][1]}, {m_Rot[1][0], m_Rot[1][1]}};
    int ligPivot[2] = {-1, -1}, colPivot[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        double best = 0;
        int r = 0, c = 0;
        for (int i = 0; i < 2; ++i) {
            if (ligPivot[i] >= 0) continue;
            for (int j = 0; j < 2; ++j)
                if (colPivot[j] < 0 && std::fabs(a[i][j]) > best) {
                    best = std::fabs(a[i][j]);
                    r = i;
                    c = j;
                }
        }
        if (best < m_PivotMini) {
            m_PivotMini = best;
            if (best < 2.2e-16) return 3;
        }
        ligPivot[r] = c;
        colPivot[c] = r;
        const double p = 1.0 / a[r][c];
        const int i = 1 - r;
        if (a[i][c] != 0) {
            const double f = a[i][c] * p;
            for (int j = 0; j < 2; ++j) a[i][j] -= f * a[r][j];
            a[i][c] = f;
        }
        for (int j = 0; j < 2; ++j) a[r][j] = -(p * a[r][j]);
        a[r][c] = p;
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) m_Rot[ligPivot[i]][colPivot[j]] = a[i][j];
    const double tx = m_Tr[0], ty = m_Tr[1];
    m_Tr[0] = -(m_Rot[0][0] * tx + m_Rot[0][1] * ty);
    m_Tr[1] = -(m_Rot[1][0] * tx + m_Rot[1][1] * ty);
    return 0;
}

void Mat2D::ApplyToPt(double* out, const double* in) const
{
    const double x = in ? in[0] : out[0], y = in ? in[1] : out[1];
    out[0] = m_Rot[0][0] * x + m_Rot[0][1] * y + m_Tr[0];
    out[1] = m_Rot[1][0] * x + m_Rot[1][1] * y + m_Tr[1];
}

void Mat2D::ApplyToPtInv(double* out, const double* in) const
{
    const double dx = (in ? in[0] : out[0]) - m_Tr[0], dy = (in ? in[1] : out[1]) - m_Tr[1];
    const double a = m_Rot[0][0], b = m_Rot[0][1], c = m_Rot[1][0], d = m_Rot[1][1];
    const double e = a * a + c * c;
    out[0] = (a * dx + c * dy) / e;
    out[1] = (b * dx + d * dy) / e;
}

void Mat2D::ApplyRot(double* out, const double* in) const
{
    const double x = in ? in[0] : out[0], y = in ? in[1] : out[1];
    out[0] = m_Rot[0][0] * x + m_Rot[0][1] * y;
    out[1] = m_Rot[1][0] * x + m_Rot[1][1] * y;
}

void Mat2D::ApplyRotInv(double* out, const double* in) const
{
    const double x = in ? in[0] : out[0], y = in ? in[1] : out[1];
    out[0] = m_Rot[0][0] * x + m_Rot[1][0] * y;
    out[1] = m_Rot[0][1] * x + m_Rot[1][1] * y;
}

void Mat2D::ApplyTrans(double* out, const double* in) const
{
    const double x = in ? in[0] : out[0], y = in ? in[1] : out[1];
    out[0] = x + m_Tr[0];
    out[1] = y + m_Tr[1];
}

void Mat2D::ApplyTrans(double* p) const { ApplyTrans(p, nullptr); }

double Mat2D::Dist2D(const double* v)
{
    if (!v) return 0;
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

bool Mat2D::SetFromPt1Pt2PtN1ptN2(const double* pt1, const double* pt2, const double* ptN1,
                                  const double* ptN2)
{
    if (!pt1 || !pt2 || !ptN1 || !ptN2) return false;
    const double dx = pt2[0] - pt1[0], dy = pt2[1] - pt1[1];
    const double ex = ptN2[0] - ptN1[0], ey = ptN2[1] - ptN1[1];
    const double L = dx * dx + dy * dy;
    if (!(L > 0)) return false;
    const double a = (ex * dx + ey * dy) / L, b = (ex * dy - ey * dx) / L;
    m_Rot[0][0] = a;
    m_Rot[0][1] = b;
    m_Rot[1][0] = -b;
    m_Rot[1][1] = a;
    m_Tr[0] = ptN1[0] - a * pt1[0] - b * pt1[1];
    m_Tr[1] = ptN1[1] + b * pt1[0] - a * pt1[1];
    return true;
}

Mat2D Mat2D::MKappa(double kappa)
{
    Mat2D r;
    const double c = std::cos(kappa), s = std::sin(kappa);
    r.m_Rot[0][0] = c;
    r.m_Rot[0][1] = -s;
    r.m_Rot[1][0] = s;
    r.m_Rot[1][1] = c;
    r.m_Tr[0] = r.m_Tr[1] = 0;
    return r;
}

void Mat2D::Mprint() const
{
    for (int i = 0; i < 2; ++i)
        mprintf("\n[NoLi]:%3d %+8e %+8e Tr=%+12.4f", i, m_Rot[i][0], m_Rot[i][1], m_Tr[i]);
    mprintf("\n");
}
