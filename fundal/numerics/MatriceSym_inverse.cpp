// The in-place Gauss-Jordan inversions of MatriceSym, with fill-in.
#include <cmath>
#include <vector>

#include "fundal/numerics/MatriceSym.h"

namespace {

using pLine = MatriceSym::pLine;

// Row l made to cover columns lo..hi (growing it), then its block.
double* couvre(pLine& l, unsigned lo, unsigned hi)
{
    l.pAtt(lo);
    l.pAtt(hi);
    return l.m_pVal - l.m_nColMin;
}

// True when the callback asks to stop before step k; its exceptions pass.
bool arret(CProgressMeter* meter, unsigned k)
{
    return meter && meter->Progressfunc(static_cast<int>(k)) < 0;
}

// Exchange step on pivot (r, c) over the rows of lignes (all but r are
// reduced when their element in column c is stored and non-zero).
void echange(pLine* rows, unsigned r, unsigned c, unsigned iMin, unsigned iMax)
{
    pLine& pr = rows[r];
    const unsigned lo = pr.m_nColMin, hi = pr.m_nColMax;
    const double p = 1.0 / pr[c];
    for (unsigned i = iMin; i <= iMax; ++i) {
        if (i == r) continue;
        pLine& li = rows[i];
        const double aic = li[c];
        if (aic == 0) continue;
        const double f = aic * p;
        double* __restrict ai = couvre(li, lo, hi);
        const double* __restrict ar = pr.m_pVal - lo;
        for (unsigned j = lo; j <= hi; ++j) ai[j] -= f * ar[j];
        ai[c] = f;
    }
    double* ar = pr.m_pVal - lo;
    for (unsigned j = lo; j <= hi; ++j) ar[j] = -(p * ar[j]);
    *pr.pAtt(c) = p;
}

}  // namespace

int MatriceSym::Inverse(int diagonal, CProgressMeter* meter)
{
    const unsigned n = m_nLignes;
    if (n == 0 || n != m_nColonnes || !m_pLignes) return 1;
    m_PivotMini = 1e6;
    const bool diag = diagonal != 0 && n >= 7;
    for (unsigned i = 0; i < n; ++i)
        if (!m_pLignes[i].m_pVal) return Matrice::kSingulier + static_cast<int>(i);
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += std::fabs(m_pLignes[i][i]);
    double tol = (sum / n) * 2e-13;
    if (std::isnan(tol)) return 3;
    if (tol < 1e-30) tol = 2.2e-16;

    std::vector<int> ligPivot(n, -1), colPivot(n, -1);
    int status = 0;
    try {
        for (unsigned k = 0; k < n; ++k) {
            if (arret(meter, k)) return Matrice::kArrete + static_cast<int>(k);
            double best = 0;
            unsigned r = 0, c = 0;
            for (unsigned i = 0; i < n; ++i) {
                if (ligPivot[i] >= 0) continue;
                const pLine& l = m_pLignes[i];
                if (diag) {
                    if (std::fabs(l[i]) > best) {
                        best = std::fabs(l[i]);
                        r = c = i;
                    }
                    continue;
                }
                for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
                    if (colPivot[j] >= 0) continue;
                    const double v = std::fabs(l.m_pVal[j - l.m_nColMin]);
                    if (v > best) {
                        best = v;
                        r = i;
                        c = j;
                    }
                }
            }
            if (best < m_PivotMini) {
                m_PivotMini = best;
                if (best < tol) {
                    for (unsigned i = 0; i < n; ++i)
                        if (ligPivot[i] < 0) *m_pLignes[i].pAtt(i) = 0;
                    return Matrice::kSingulier + static_cast<int>(k);
                }
            }
            ligPivot[r] = static_cast<int>(c);
            colPivot[c] = static_cast<int>(r);
            echange(m_pLignes, r, c, 0, n - 1);
        }
    } catch (...) {
        status = 2;  // the callback threw, or a row could not grow
    }

    // Rows and columns back in the order of the unknowns.
    try {
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = i; j < n; ++j) {
                if (ligPivot[j] != static_cast<int>(i)) continue;
                if (j != i) {
                    std::swap(m_pLignes[i], m_pLignes[j]);
                    ligPivot[j] = ligPivot[i];
                    ligPivot[i] = static_cast<int>(i);
                }
                break;
            }
            for (unsigned j = i; j < n; ++j) {
                if (colPivot[j] != static_cast<int>(i)) continue;
                if (j != i) {
                    for (unsigned l = 0; l < n; ++l) {
                        pLine& li = m_pLignes[l];
                        const double vi = li[i], vj = li[j];
                        if (vi == vj) continue;
                        *li.pAtt(i) = vj;
                        *li.pAtt(j) = vi;
                    }
                    colPivot[j] = colPivot[i];
                    colPivot[i] = static_cast<int>(i);
                }
                break;
            }
        }
    } catch (...) {
        status = 2;
    }
    return status;
}

int MatriceSym::InverseSimple(int flags, CProgressMeter* meter)
{
    const unsigned n = m_nLignes;
    if (n == 0 || n != m_nColonnes || !m_pLignes) return 1;
    m_PivotMini = 1e6;
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += m_pLignes[i][i];
    const double tol = (sum / n) * 2e-13;
    if (std::isnan(tol)) return 3;
    try {
        for (unsigned k = 0; k < n; ++k) {
            if (arret(meter, k)) return Matrice::kArrete + static_cast<int>(k);
            const double pivot = std::fabs(m_pLignes[k][k]);
            if (pivot < m_PivotMini) {
                m_PivotMini = pivot;
                if (pivot < tol) return Matrice::kSingulier + static_cast<int>(k);
            }
            // Whatever the tolerance (not positive when the diagonal's sum
            // is not), a pivot of 0 or not finite leaves nothing to divide by.
            if (pivot == 0 || !std::isfinite(pivot)) return Matrice::kSingulier + static_cast<int>(k);
            pLine& lk = m_pLignes[k];
            lk.pAtt(k);  // an empty row still has its pivot place
            const bool bande = flags & 2;
            echange(m_pLignes, k, k, bande ? lk.m_nColMin : 0,
                    bande ? std::min(lk.m_nColMax, n - 1) : n - 1);
        }
    } catch (...) {
        return 2;
    }
    return 0;
}
