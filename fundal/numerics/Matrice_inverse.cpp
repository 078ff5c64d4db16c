// The two in-place Gauss-Jordan inversions of Matrice (exchange form).
#include <cmath>
#include <vector>

#include "fundal/numerics/Matrice.h"

namespace {

// Asks the callback about step k: 0 go on, 1 stop, 2 it threw.
int demande(CProgressMeter* meter, int k)
{
    if (!meter) return 0;
    try {
        return meter->Progressfunc(k) < 0 ? 1 : 0;
    } catch (...) {
        return 2;
    }
}

// One exchange step on pivot (r, c): every other row with a non-zero
// element in column c is reduced by the old pivot row, then the pivot row
// is scaled. p = 1 / a_rc. Calls after(i) on every row it changed.
template <class Apres>
void echange(double** a, unsigned n, unsigned r, unsigned c, Apres&& after)
{
    const double* __restrict ar = a[r];
    const double p = 1.0 / ar[c];
    for (unsigned i = 0; i < n; ++i) {
        if (i == r) continue;
        double* __restrict ai = a[i];
        const double aic = ai[c];
        if (aic == 0) continue;
        const double f = aic * p;
        for (unsigned j = 0; j < n; ++j) ai[j] -= f * ar[j];
        ai[c] = f;
        after(i);
    }
    double* pr = a[r];
    for (unsigned j = 0; j < n; ++j) pr[j] = -(p * pr[j]);
    pr[c] = p;
}

}  // namespace

int Matrice::Inverse(int diagonal, CProgressMeter* meter)
{
    m_PivotMini = 1e6;
    if (!m_ppLignes && m_pVecteur && m_nLignes == 1) {
        m_pVecteur[0] = 1.0 / m_pVecteur[0];
        return 0;
    }
    const unsigned n = m_nLignes;
    if (n == 0 || n != m_nColonnes || !m_ppLignes) return 1;
    double** a = m_ppLignes;
    bool diag = diagonal != 0 && n >= 7;

    double mean = 0;
    for (unsigned i = 0; i < n; ++i) mean += std::fabs(a[i][i]);
    mean /= n;
    mean = std::min(mean, 1.0 / mean);
    double tol = mean * 2e-13;
    if (std::isnan(tol)) return 3;
    if (tol < 1e-30) {
        tol = 2.2e-16;
        diag = false;
    }

    std::vector<int> ligPivot(n, -1), colPivot(n, -1);
    // Full search: the largest free element of each free row and its column
    // (-1 when none is above 0), kept up to date as rows change; the first
    // maximum in row order, then column order, wins.
    std::vector<double> maxLigne(diag ? 0 : n, 0.0);
    std::vector<int> colMax(diag ? 0 : n, -1);
    std::vector<unsigned> colLibres;
    const auto chercheLigne = [&](unsigned i) {
        const double* ai = a[i];
        double best = 0;
        int col = -1;
        for (unsigned j : colLibres) {
            const double v = std::fabs(ai[j]);
            if (v > best) {
                best = v;
                col = static_cast<int>(j);
            }
        }
        maxLigne[i] = best;
        colMax[i] = col;
    };
    if (!diag) {
        colLibres.resize(n);
        for (unsigned j = 0; j < n; ++j) colLibres[j] = j;
        for (unsigned i = 0; i < n; ++i) chercheLigne(i);
    }
    std::vector<char> change(n, 0);

    int status = 0;
    for (unsigned k = 0; k < n; ++k) {
        const int q = demande(meter, static_cast<int>(k));
        if (q == 1) return kArrete + static_cast<int>(k);
        if (q == 2) {
            status = 2;
            break;
        }
        double best = 0;
        unsigned r = 0, c = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (ligPivot[i] >= 0) continue;
            const double v = diag ? std::fabs(a[i][i]) : maxLigne[i];
            if (v > best) {
                best = v;
                r = i;
                c = diag ? i : static_cast<unsigned>(colMax[i]);
            }
        }
        if (best < m_PivotMini) {
            m_PivotMini = best;
            if (best < tol) {
                for (unsigned i = 0; i < n; ++i) {
                    if (ligPivot[i] < 0)
                        a[i][i] = 0;
                    else if (a[i][i] == 0)
                        a[i][i] = 1e-10;
                }
                return kSingulier + static_cast<int>(k);
            }
        }
        ligPivot[r] = static_cast<int>(c);
        colPivot[c] = static_cast<int>(r);
        if (diag) {
            echange(a, n, r, c, [](unsigned) {});
            continue;
        }
        std::erase(colLibres, c);
        std::fill(change.begin(), change.end(), 0);
        echange(a, n, r, c, [&](unsigned i) {
            if (ligPivot[i] < 0) {
                chercheLigne(i);  // while the row is still in cache
                change[i] = 1;
            }
        });
        for (unsigned i = 0; i < n; ++i)
            if (ligPivot[i] < 0 && !change[i] && colMax[i] == static_cast<int>(c)) chercheLigne(i);
    }

    // Rows and columns back in the order of the unknowns.
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i; j < n; ++j) {
            if (ligPivot[j] != static_cast<int>(i)) continue;
            if (j != i) {
                std::swap(a[i], a[j]);
                ligPivot[j] = ligPivot[i];
                ligPivot[i] = static_cast<int>(i);
            }
            break;
        }
        for (unsigned j = i; j < n; ++j) {
            if (colPivot[j] != static_cast<int>(i)) continue;
            if (j != i) {
                for (unsigned l = 0; l < n; ++l) std::swap(a[l][i], a[l][j]);
                colPivot[j] = colPivot[i];
                colPivot[i] = static_cast<int>(i);
            }
            break;
        }
    }
    return status;
}

int Matrice::InverseSimple(int, CProgressMeter* meter)
{
    const unsigned n = m_nLignes;
    if (n == 0 || n != m_nColonnes || !m_ppLignes) return 1;
    m_PivotMini = 1e6;
    double** a = m_ppLignes;
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += a[i][i];
    const double tol = (sum / n) * 2e-13;
    if (std::isnan(tol)) return 3;
    for (unsigned k = 0; k < n; ++k) {
        const int q = demande(meter, static_cast<int>(k));
        if (q == 1) return kArrete + static_cast<int>(k);
        if (q == 2) return 2;
        const double pivot = std::fabs(a[k][k]);
        if (pivot < m_PivotMini) {
            m_PivotMini = pivot;
            if (pivot < tol) return kSingulier + static_cast<int>(k);
        }
        // Whatever the tolerance (not positive when the diagonal's sum is
        // not), a pivot of 0 or not finite leaves nothing to divide by.
        if (pivot == 0 || !std::isfinite(pivot)) return kSingulier + static_cast<int>(k);
        echange(a, n, k, k, [](unsigned) {});
    }
    return 0;
}
