#include "fundal/numerics/Matrice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/console/consoleint.h"
#include "fundal/geometry/Mat3D.h"
#include "fundal/strings/NumText.h"

namespace {

double* newBlock(size_t n) { return new double[n](); }

}  // namespace

Matrice::Matrice()
    : m_nLignes(0), m_nColonnes(0), m_ppLignes(nullptr), m_pVecteur(nullptr),
      m_PivotMini(0), m_bTemporaire(0)
{
}

Matrice::Matrice(int n, int m) : Matrice() { SetNul(n, m); }

Matrice::Matrice(Matrice& a) : Matrice() { *this = a; }

Matrice::Matrice(Matrice&& a) noexcept : Matrice() { takeOver(a); m_bTemporaire = a.m_bTemporaire; }

// A temporary no longer owns what it handed over, so whatever it still
// holds is freed here.
Matrice::~Matrice() { release(); }

void Matrice::release()
{
    if (m_ppLignes) {
        for (std::uint32_t i = 0; i < m_nLignes; ++i) delete[] m_ppLignes[i];
        delete[] m_ppLignes;
        m_ppLignes = nullptr;
    }
    delete[] m_pVecteur;
    m_pVecteur = nullptr;
}

void Matrice::VideMatrice()
{
    if (m_bTemporaire) return;
    release();
}

void Matrice::takeOver(Matrice& a)
{
    m_nLignes = a.m_nLignes;
    m_nColonnes = a.m_nColonnes;
    m_ppLignes = std::exchange(a.m_ppLignes, nullptr);
    m_pVecteur = std::exchange(a.m_pVecteur, nullptr);
    m_PivotMini = a.m_PivotMini;
    m_bTemporaire = 0;
}

void Matrice::SetNul(int n, int m)
{
    release();
    if (n <= 0) return;
    m_nLignes = static_cast<std::uint32_t>(n);
    m_nColonnes = static_cast<std::uint32_t>(std::max(m, 1));
    m_bTemporaire = 0;
    if (m < 1) {
        m_pVecteur = newBlock(m_nLignes);
        return;
    }
    m_ppLignes = new double*[m_nLignes]();
    try {
        for (std::uint32_t i = 0; i < m_nLignes; ++i) m_ppLignes[i] = newBlock(m_nColonnes);
    } catch (...) {
        release();
        throw;
    }
}

void Matrice::SetIDN(int n, int m)
{
    if (n == 0) return;
    SetNul(n, m);
    if (!m_ppLignes && !m_pVecteur) return;
    for (std::uint32_t i = 0; i < m_nLignes; ++i) {
        if (m == 1)
            m_ppLignes[i][0] = 1.0;
        else if (m_nLignes == m_nColonnes)
            (m_ppLignes ? m_ppLignes[i][i] : m_pVecteur[i]) = 1.0;
    }
}

void Matrice::Realloc(int n)
{
    if (!m_pVecteur || m_ppLignes || n < 0) return;
    double* block = n ? newBlock(static_cast<size_t>(n)) : nullptr;
    std::copy_n(m_pVecteur, std::min<std::uint32_t>(m_nLignes, static_cast<std::uint32_t>(n)), block);
    delete[] m_pVecteur;
    m_pVecteur = block;
    m_nLignes = static_cast<std::uint32_t>(n);
}

double* Matrice::operator[](unsigned i)
{
    if (m_ppLignes) return m_ppLignes[i];
    return m_pVecteur ? m_pVecteur + i : nullptr;
}

const double* Matrice::operator[](unsigned i) const
{
    return const_cast<Matrice*>(this)->operator[](i);
}

// Gathered and printed in one piece: every print is a few messages to the
// text window, far dearer than the formatting (a 100 k vector printed a
// value at a time took minutes). Skipped as mprintf is when nothing shows it.
void Matrice::Mprint() const
{
    if (!fundal::console::sortieOuverte()) return;
    std::string t;
    if (m_ppLignes) {
        const auto entete = [&] {
            t += "\n[NoCol]:";
            for (std::uint32_t j = 0; j < m_nColonnes; ++j) t += fundal::formatC("        %06u ", j);
        };
        entete();
        for (std::uint32_t i = 0; i < m_nLignes; ++i) {
            t += fundal::formatC("\n[%05u]:", i);
            if (m_ppLignes[i])
                for (std::uint32_t j = 0; j < m_nColonnes; ++j) t += fundal::formatC("%+6e ", m_ppLignes[i][j]);
        }
        if (m_nLignes > 20) entete();
    } else if (m_pVecteur) {
        t += "\n";
        for (std::uint32_t i = 0; i < m_nLignes; ++i) t += fundal::formatC("%+6e  ", m_pVecteur[i]);
    }
    mprint(t.c_str());
}

Matrice& Matrice::operator=(Matrice& a)
{
    if (&a == this) return *this;
    release();
    if (a.m_bTemporaire) {
        takeOver(a);
        return *this;
    }
    m_nLignes = a.m_nLignes;
    m_nColonnes = a.m_nColonnes;
    m_bTemporaire = 0;
    if (a.m_ppLignes) {
        m_ppLignes = new double*[m_nLignes]();
        try {
            for (std::uint32_t i = 0; i < m_nLignes; ++i) {
                m_ppLignes[i] = new double[m_nColonnes];
                std::copy_n(a.m_ppLignes[i], m_nColonnes, m_ppLignes[i]);
            }
        } catch (...) {
            release();
            throw;
        }
    } else if (a.m_pVecteur) {
        m_pVecteur = new double[m_nLignes];
        std::copy_n(a.m_pVecteur, m_nLignes, m_pVecteur);
    }
    return *this;
}

Matrice& Matrice::operator=(Matrice&& a) noexcept
{
    if (&a == this) return *this;
    release();
    const double pivot = m_PivotMini;
    const bool temporaire = a.m_bTemporaire;
    takeOver(a);
    if (!temporaire) m_PivotMini = pivot;  // only a temporary hands it over
    return *this;
}

Matrice& Matrice::operator=(const Mat3D& t)
{
    if (!(m_nLignes == 3 && m_nColonnes == 3 && m_ppLignes)) SetNul(3, 3);
    for (int i = 0; i < 3; ++i) {
        if (!m_ppLignes[i]) m_ppLignes[i] = newBlock(3);
        std::copy_n(t.m_Rot[i], 3, m_ppLignes[i]);
    }
    return *this;
}

bool Matrice::SetFromVxVy(const double* vx, const double* vy)
{
    Mat3D t;
    t.SetIDN();
    if (!t.SetFromVxVy(vx, vy)) return false;
    *this = t;
    return true;
}

Matrice& Matrice::operator*=(double s)
{
    if (m_ppLignes) {
        for (std::uint32_t i = 0; i < m_nLignes; ++i)
            for (std::uint32_t j = 0; j < m_nColonnes; ++j) m_ppLignes[i][j] *= s;
    } else if (m_pVecteur) {
        for (std::uint32_t i = 0; i < m_nLignes; ++i) m_pVecteur[i] *= s;
    }
    return *this;
}

Matrice Matrice::operator*(double s)
{
    Matrice r;
    if (m_bTemporaire)
        r.takeOver(*this);
    else
        r = *this;
    r *= s;
    r.m_bTemporaire = 1;
    return r;
}

namespace {

// a + sign * b with b's storage form; 0 x 0 for different shapes.
Matrice addSub(const Matrice& a, const Matrice& b, double sign)
{
    Matrice r;
    if (a.m_nLignes != b.m_nLignes || a.m_nColonnes != b.m_nColonnes || !a.hasStorage() ||
        !b.hasStorage())
        return r;
    if (b.m_ppLignes) {
        r.SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(a.m_nColonnes));
        for (std::uint32_t i = 0; i < a.m_nLignes; ++i)
            for (std::uint32_t j = 0; j < a.m_nColonnes; ++j)
                r.m_ppLignes[i][j] = a.at(i, j) + sign * b.m_ppLignes[i][j];
    } else {
        r.SetNul(static_cast<int>(a.m_nLignes), 0);
        for (std::uint32_t i = 0; i < a.m_nLignes; ++i)
            r.m_pVecteur[i] = a.at(i, 0) + sign * b.m_pVecteur[i];
    }
    return r;
}

}  // namespace

Matrice Matrice::operator+(Matrice& b) { return addSub(*this, b, 1.0); }

Matrice Matrice::operator-(Matrice& b) { return addSub(*this, b, -1.0); }

Matrice Matrice::operator*(Matrice& b)
{
    Matrice r;
    if (!hasStorage() || !b.hasStorage() || m_nColonnes > b.m_nLignes) return r;
    const std::uint32_t n = m_nLignes, inner = m_nColonnes;
    if (b.m_ppLignes) {
        const std::uint32_t m = b.m_nColonnes;
        r.SetNul(static_cast<int>(n), static_cast<int>(m));
        // i-k-j order: each sum still runs over k in ascending order.
        for (std::uint32_t i = 0; i < n; ++i) {
            double* __restrict ri = r.m_ppLignes[i];
            for (std::uint32_t k = 0; k < inner; ++k) {
                const double aik = at(i, k);
                const double* __restrict bk = b.m_ppLignes[k];
                for (std::uint32_t j = 0; j < m; ++j) ri[j] += aik * bk[j];
            }
        }
    } else if (m_ppLignes) {
        r.SetNul(static_cast<int>(n), 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            double s = 0;
            for (std::uint32_t k = 0; k < inner; ++k) s += m_ppLignes[i][k] * b.m_pVecteur[k];
            r.m_pVecteur[i] = s;
        }
    } else {
        if (b.m_nLignes < n) return r;
        r.SetNul(static_cast<int>(n), 0);
        for (std::uint32_t i = 0; i < n; ++i) r.m_pVecteur[i] = m_pVecteur[i] * b.m_pVecteur[i];
    }
    return r;
}

Matrice Matrice::Transpose()
{
    Matrice r;
    if (!hasStorage()) return r;
    r.SetNul(static_cast<int>(m_nColonnes), static_cast<int>(m_nLignes));
    for (std::uint32_t i = 0; i < m_nLignes; ++i)
        for (std::uint32_t j = 0; j < m_nColonnes; ++j) r.m_ppLignes[j][i] = at(i, j);
    return r;
}

namespace {

// Determinant of the n x n block of rows[] starting at column col.
double expansion(double* const* rows, unsigned n, unsigned col)
{
    if (n == 2) return rows[0][col] * rows[1][col + 1] - rows[0][col + 1] * rows[1][col];
    std::vector<double*> mineur(n - 1);
    double det = 0;
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned k = 0, m = 0; k < n; ++k)
            if (k != i) mineur[m++] = rows[k];
        const double terme = rows[i][col] * expansion(mineur.data(), n - 1, col + 1);
        det += (i % 2) ? -terme : terme;
    }
    return det;
}

}  // namespace

double Matrice::Determinant()
{
    if (!m_ppLignes || m_nLignes != m_nColonnes || m_nLignes == 0) return 0;
    if (m_nLignes == 1) return m_ppLignes[0][0];
    return expansion(m_ppLignes, m_nLignes, 0);
}

int Matrice::RemoveColumn(unsigned c)
{
    if (!m_ppLignes || c >= m_nColonnes || m_nColonnes == 1) return -1;
    for (std::uint32_t i = 0; i < m_nLignes; ++i)
        std::copy(m_ppLignes[i] + c + 1, m_ppLignes[i] + m_nColonnes, m_ppLignes[i] + c);
    --m_nColonnes;
    return 1;
}

int Matrice::RemoveLine(unsigned r)
{
    if (!hasStorage() || r >= m_nLignes || m_nLignes == 1) return -1;
    if (m_pVecteur) {
        std::copy(m_pVecteur + r + 1, m_pVecteur + m_nLignes, m_pVecteur + r);
    } else {
        delete[] m_ppLignes[r];
        std::copy(m_ppLignes + r + 1, m_ppLignes + m_nLignes, m_ppLignes + r);
    }
    --m_nLignes;
    return 1;
}

double Matrice::Dist3D(const double* v)
{
    if (!v) return 0;
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool Matrice::crossProduct(const double* a, const double* b, double* c)
{
    if (!a || !b || !c) return false;
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    return true;
}
