#include "fundal/numerics/MatriceSym.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "fundal/console/console.h"

namespace {

constexpr int kIconeErreur = 16;
constexpr unsigned kVide = 0x7F7F7F7F;

double* alloue(size_t n)
{
    void* p = std::calloc(n, sizeof(double));
    if (!p) throw std::bad_alloc();
    return static_cast<double*>(p);
}

// -1 after the error box of a refused product.
int refus(const char* texte)
{
    mMessageBox(kIconeErreur, nullptr, "%s", texte);
    return -1;
}

// The callback's answer for row i: true to stop (a negative answer, or an
// exception, which cannot leave the product).
bool arret(CProgressMeter* meter, unsigned i)
{
    if (!meter) return false;
    try {
        return meter->Progressfunc(static_cast<int>(i)) < 0;
    } catch (...) {
        return true;
    }
}

}  // namespace

double* MatriceSym::pLine::pAtt(unsigned j)
{
    if (!m_pVal) {
        m_pVal = alloue(10);
        m_nTaille = 10;
        m_nColMin = m_nColMax = j;
    } else if (j < m_nColMin) {
        const unsigned bas = m_nColMin - j;
        double* bloc = alloue(static_cast<size_t>(bas) + m_nTaille);
        std::copy_n(m_pVal, m_nColMax - m_nColMin + 1, bloc + bas);
        std::free(m_pVal);
        m_pVal = bloc;
        m_nTaille += bas;
        m_nColMin = j;
    } else if (j > m_nColMax) {
        if (j >= m_nColMin + m_nTaille) {
            const size_t taille = static_cast<size_t>(j - m_nColMin) + 10;
            void* p = std::realloc(m_pVal, taille * sizeof(double));
            if (!p) throw std::bad_alloc();
            m_pVal = static_cast<double*>(p);
            m_nTaille = static_cast<std::uint32_t>(taille);
        }
        std::fill(m_pVal + (m_nColMax + 1 - m_nColMin), m_pVal + (j + 1 - m_nColMin), 0.0);
        m_nColMax = j;
    }
    return m_pVal + (j - m_nColMin);
}

MatriceSym::MatriceSym()
    : m_nLignes(0), m_nColonnes(0), m_pLignes(nullptr), m_PivotMini(0), m_bTemporaire(0)
{
}

MatriceSym::MatriceSym(MatriceSym&& a) noexcept : MatriceSym()
{
    takeOver(a);
    m_bTemporaire = a.m_bTemporaire;
}

// A temporary that was not handed over still owns its rows.
MatriceSym::~MatriceSym() { release(); }

void MatriceSym::release()
{
    if (!m_pLignes) return;
    for (std::uint32_t i = 0; i <= m_nLignes; ++i) std::free(m_pLignes[i].m_pVal);
    delete[] m_pLignes;
    m_pLignes = nullptr;
}

void MatriceSym::VideMatrice()
{
    if (m_bTemporaire) return;
    release();
    m_bTemporaire = 0;
}

void MatriceSym::takeOver(MatriceSym& a)
{
    m_nLignes = a.m_nLignes;
    m_nColonnes = a.m_nColonnes;
    m_pLignes = std::exchange(a.m_pLignes, nullptr);
    m_PivotMini = a.m_PivotMini;
    m_bTemporaire = 0;
}

void MatriceSym::SetNul(int n, int m)
{
    release();
    if (n < 1 || m < 1) return;
    m_nLignes = static_cast<std::uint32_t>(n);
    m_nColonnes = static_cast<std::uint32_t>(m);
    m_pLignes = new pLine[m_nLignes + 1]();
    m_bTemporaire = 0;
}

MatriceSym::pLine MatriceSym::operator[](unsigned i) const
{
    if (!m_pLignes) return pLine{};
    return m_pLignes[std::min(i, m_nLignes)];
}

double* MatriceSym::pAt(unsigned i, unsigned j)
{
    if (!m_pLignes || i >= m_nLignes || j >= m_nColonnes) return nullptr;
    return m_pLignes[i].pAtt(j);
}

unsigned MatriceSym::GetMinMaxCol(unsigned*& mins, unsigned*& maxs) const
{
    if (!mins) mins = new unsigned[m_nColonnes]();
    if (!maxs) maxs = new unsigned[m_nColonnes]();
    std::fill(mins, mins + m_nColonnes, kVide);
    for (std::uint32_t i = 0; m_pLignes && i < m_nLignes; ++i) {
        const pLine& l = m_pLignes[i];
        if (!l.m_pVal) continue;
        for (std::uint32_t j = l.m_nColMin; j <= l.m_nColMax && j < m_nColonnes; ++j) {
            if (mins[j] > i) {
                mins[j] = i;
                maxs[j] = i;
            } else {
                maxs[j] = std::max(maxs[j], i);
            }
        }
    }
    return m_nColonnes;
}

int MatriceSym::CopyTo(Matrice& m, int transpose) const
{
    m.SetNul(static_cast<int>(transpose ? m_nColonnes : m_nLignes),
             static_cast<int>(transpose ? m_nLignes : m_nColonnes));
    for (std::uint32_t i = 0; m_pLignes && m.m_ppLignes && i < m_nLignes; ++i) {
        const pLine& l = m_pLignes[i];
        if (!l.m_pVal) continue;
        for (std::uint32_t j = l.m_nColMin; j <= l.m_nColMax && j < m_nColonnes; ++j) {
            const double v = l.m_pVal[j - l.m_nColMin];
            (transpose ? m.m_ppLignes[j][i] : m.m_ppLignes[i][j]) = v;
        }
    }
    return 1;
}

namespace {

// Row record holding values[first..last] of a source, exactly that long.
MatriceSym::pLine ligneExacte(const double* values, unsigned first, unsigned last)
{
    MatriceSym::pLine l{};
    l.m_nColMin = first;
    l.m_nColMax = last;
    l.m_nTaille = last - first + 1;
    l.m_pVal = alloue(l.m_nTaille);
    std::copy(values + first, values + last + 1, l.m_pVal);
    return l;
}

// First and last non-zero (NaN included) of v[0..n); false when none.
bool bornesNonNulles(const double* v, unsigned n, unsigned& first, unsigned& last)
{
    unsigned f = 0;
    while (f < n && !(v[f] != 0)) ++f;
    if (f == n) return false;
    unsigned l = n - 1;
    while (!(v[l] != 0)) --l;
    first = f;
    last = l;
    return true;
}

}  // namespace

MatriceSym& MatriceSym::operator=(MatriceSym& a)
{
    if (&a == this) return *this;
    release();
    if (a.m_bTemporaire) {
        takeOver(a);
        return *this;
    }
    if (a.m_nLignes == 0 || a.m_nColonnes == 0) return *this;
    SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(a.m_nColonnes));
    for (std::uint32_t i = 0; a.m_pLignes && i < m_nLignes; ++i) {
        const pLine& l = a.m_pLignes[i];
        if (!l.m_pVal) continue;
        unsigned first, last;
        if (!bornesNonNulles(l.m_pVal, l.m_nColMax - l.m_nColMin + 1, first, last)) continue;
        m_pLignes[i] = ligneExacte(l.m_pVal, first, last);
        m_pLignes[i].m_nColMin += l.m_nColMin;
        m_pLignes[i].m_nColMax += l.m_nColMin;
    }
    return *this;
}

MatriceSym& MatriceSym::operator=(MatriceSym&& a) noexcept
{
    if (&a == this) return *this;
    release();
    const double pivot = m_PivotMini;
    const bool temporaire = a.m_bTemporaire;
    takeOver(a);
    if (!temporaire) m_PivotMini = pivot;
    return *this;
}

MatriceSym& MatriceSym::operator=(Matrice& a)
{
    release();
    if (a.m_nLignes && a.m_nColonnes && a.hasStorage()) {
        SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(a.m_nColonnes));
        for (std::uint32_t i = 0; i < m_nLignes; ++i) {
            const double* v = a.m_ppLignes ? a.m_ppLignes[i] : a.m_pVecteur + i;
            const unsigned n = a.m_ppLignes ? m_nColonnes : 1;
            unsigned first, last;
            if (bornesNonNulles(v, n, first, last)) m_pLignes[i] = ligneExacte(v, first, last);
        }
    }
    if (a.m_bTemporaire) Matrice libere(std::move(a));
    return *this;
}

MatriceSym MatriceSym::Transpose()
{
    MatriceSym r;
    if (m_pLignes) {
        r.SetNul(static_cast<int>(m_nColonnes), static_cast<int>(m_nLignes));
        // The range of each new row first, so that each grows once.
        std::vector<unsigned> first(m_nColonnes, kVide), last(m_nColonnes, 0);
        for (std::uint32_t i = 0; i < m_nLignes; ++i) {
            const pLine& l = m_pLignes[i];
            for (std::uint32_t j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j)
                if (l.m_pVal[j - l.m_nColMin] != 0) {
                    first[j] = std::min(first[j], i);
                    last[j] = std::max(last[j], i);
                }
        }
        for (std::uint32_t j = 0; j < m_nColonnes; ++j) {
            if (first[j] == kVide) continue;
            pLine& l = r.m_pLignes[j];
            l.m_nColMin = first[j];
            l.m_nColMax = last[j];
            l.m_nTaille = last[j] - first[j] + 1;
            l.m_pVal = alloue(l.m_nTaille);
        }
        for (std::uint32_t i = 0; i < m_nLignes; ++i) {
            const pLine& l = m_pLignes[i];
            for (std::uint32_t j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
                const double v = l.m_pVal[j - l.m_nColMin];
                if (v != 0) r.m_pLignes[j].m_pVal[i - r.m_pLignes[j].m_nColMin] = v;
            }
        }
    }
    r.m_bTemporaire = 1;
    if (m_bTemporaire) release();
    return r;
}

void MatriceSym::Mprint() const
{
    for (std::uint32_t i = 0; m_pLignes && i < m_nLignes; ++i) {
        mprintf("\n[%05u]", i);
        const pLine& l = m_pLignes[i];
        if (!l.m_pVal) continue;
        mprintf("[%05u,%05u]:", l.m_nColMin, l.m_nColMax);
        for (std::uint32_t j = l.m_nColMin; j <= l.m_nColMax; ++j)
            mprintf("%+6e ", l.m_pVal[j - l.m_nColMin]);
    }
}

int MatriceSym::AddMul(double* y, MatriceSym& a, double* x, double w, CProgressMeter* meter)
{
    if (!y || !x) return refus("MatriceSym:AddMul(double *,...):probleme de Données");
    for (std::uint32_t i = 0; a.m_pLignes && i < a.m_nLignes; ++i) {
        if (arret(meter, i)) return Matrice::kArrete + static_cast<int>(i);
        const pLine& l = a.m_pLignes[i];
        for (std::uint32_t j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j)
            y[i] += (l.m_pVal[j - l.m_nColMin] * x[j]) * w;
    }
    return 0;
}

int MatriceSym::SubMulT(double* y, MatriceSym& a, double* x, CProgressMeter* meter)
{
    if (!y || !x) return refus("MatriceSym:SubMul(double *,...):probleme de Données");
    for (std::uint32_t i = 0; a.m_pLignes && i < a.m_nLignes; ++i) {
        if (arret(meter, i)) return Matrice::kArrete + static_cast<int>(i);
        const pLine& l = a.m_pLignes[i];
        for (std::uint32_t j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j)
            y[j] -= l.m_pVal[j - l.m_nColMin] * x[i];
    }
    return 0;
}

int MatriceSym::AddMul(MatriceSym& c, MatriceSym& a, Matrice& b, CProgressMeter* meter)
{
    const char* texte = "MatriceSym:AddMul(...):probleme de Colonne et lignes";
    if (!b.hasStorage()) return refus(texte);
    if (c.m_pLignes && (c.m_nLignes < a.m_nLignes || c.m_nColonnes < b.m_nColonnes))
        return refus(texte);
    if (b.m_nLignes < a.m_nColonnes) return refus(texte);
    if (!c.m_pLignes) c.SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(b.m_nColonnes));
    for (std::uint32_t i = 0; a.m_pLignes && i < a.m_nLignes; ++i) {
        if (arret(meter, i)) return Matrice::kArrete + static_cast<int>(i);
        const pLine& l = a.m_pLignes[i];
        if (!l.m_pVal) continue;
        for (std::uint32_t j = 0; j < b.m_nColonnes; ++j) {
            double s = 0;
            for (std::uint32_t k = l.m_nColMin; k <= l.m_nColMax; ++k) {
                const double aik = l.m_pVal[k - l.m_nColMin];
                if (aik != 0) s += aik * b.at(k, j);
            }
            if (s != 0) *c.pAt(i, j) += s;
        }
    }
    return 0;
}

int MatriceSym::AddMul(MatriceSym& c, MatriceSym& a, MatriceSym& b, int transpose,
                       CProgressMeter* meter)
{
    const char* texte = "MatriceSym:AddMul(...):probleme de Colonne et lignes";
    const std::uint32_t bCols = transpose ? b.m_nLignes : b.m_nColonnes;
    const std::uint32_t bLignes = transpose ? b.m_nColonnes : b.m_nLignes;
    if (c.m_pLignes && (c.m_nLignes < a.m_nLignes || c.m_nColonnes < bCols)) return refus(texte);
    if (bLignes < a.m_nColonnes) return refus(texte);
    if (!c.m_pLignes) c.SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(bCols));
    if (!b.m_pLignes) return 0;
    unsigned *mins = nullptr, *maxs = nullptr;
    if (!transpose) b.GetMinMaxCol(mins, maxs);
    const std::vector<unsigned> premiers(mins, mins + (mins ? b.m_nColonnes : 0));
    const std::vector<unsigned> derniers(maxs, maxs + (maxs ? b.m_nColonnes : 0));
    delete[] mins;
    delete[] maxs;
    for (std::uint32_t i = 0; a.m_pLignes && i < a.m_nLignes; ++i) {
        if (arret(meter, i)) return Matrice::kArrete + static_cast<int>(i);
        const pLine& l = a.m_pLignes[i];
        if (!l.m_pVal) continue;
        for (std::uint32_t j = 0; j < bCols; ++j) {
            unsigned k0, k1;
            if (transpose) {
                const pLine& bj = b.m_pLignes[j];
                if (!bj.m_pVal) continue;
                k0 = std::max(l.m_nColMin, bj.m_nColMin);
                k1 = std::min(l.m_nColMax, bj.m_nColMax);
            } else {
                if (premiers[j] == kVide) continue;
                k0 = std::max(l.m_nColMin, premiers[j]);
                k1 = std::min(l.m_nColMax, derniers[j]);
            }
            double s = 0;
            for (unsigned k = k0; k <= k1 && k0 <= k1; ++k) {
                const double aik = l.m_pVal[k - l.m_nColMin];
                if (aik != 0) s += aik * (transpose ? b.m_pLignes[j][k] : b.m_pLignes[k][j]);
            }
            if (s != 0) *c.pAt(i, j) += s;
        }
    }
    return 0;
}

int MatriceSym::SubMulNT(Matrice& c, MatriceSym& a, MatriceSym& b, CProgressMeter* meter)
{
    if ((c.m_ppLignes && (c.m_nLignes < a.m_nLignes || c.m_nColonnes < b.m_nLignes)) ||
        b.m_nColonnes < a.m_nColonnes)
        return refus("MatriceSym:SubMulT(...):probleme de Colonne et lignes");
    if (!c.m_ppLignes) c.SetNul(static_cast<int>(a.m_nLignes), static_cast<int>(b.m_nLignes));
    for (std::uint32_t i = 0; a.m_pLignes && c.m_ppLignes && i < a.m_nLignes; ++i) {
        if (arret(meter, i)) return Matrice::kArrete + static_cast<int>(i);
        const pLine& l = a.m_pLignes[i];
        if (!l.m_pVal) continue;
        for (std::uint32_t j = 0; b.m_pLignes && j < b.m_nLignes; ++j) {
            const pLine& bj = b.m_pLignes[j];
            if (!bj.m_pVal) continue;
            const unsigned k0 = std::max(l.m_nColMin, bj.m_nColMin);
            const unsigned k1 = std::min(l.m_nColMax, bj.m_nColMax);
            double s = 0;
            for (unsigned k = k0; k <= k1 && k0 <= k1; ++k) {
                const double aik = l.m_pVal[k - l.m_nColMin];
                if (aik != 0) s += aik * bj.m_pVal[k - bj.m_nColMin];
            }
            if (s != 0) c.m_ppLignes[i][j] -= s;
        }
    }
    return 0;
}
