#include "geomesure/calculs/SolveurBloc.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Gauss-Jordan in exchange form on the dense m x m block a, the largest
// free element as pivot (first in row, then column order). Stops when it
// is below tol, the free diagonals set to 0; answers the pivots taken.
int gaussJordan(double* a, int m, double tol)
{
    std::vector<int> lig(static_cast<std::size_t>(m), -1), col(static_cast<std::size_t>(m), -1);
    auto at = [&](int i, int j) -> double& { return a[i * m + j]; };
    for (int k = 0; k < m; ++k) {
        double best = 0;
        int r = 0, c = 0;
        for (int i = 0; i < m; ++i) {
            if (lig[static_cast<std::size_t>(i)] >= 0) continue;
            for (int j = 0; j < m; ++j) {
                if (col[static_cast<std::size_t>(j)] >= 0) continue;
                const double v = std::fabs(at(i, j));
                if (v > best) {
                    best = v;
                    r = i;
                    c = j;
                }
            }
        }
        if (best < tol) {
            for (int i = 0; i < m; ++i)
                if (lig[static_cast<std::size_t>(i)] < 0) at(i, i) = 0;
            return k;
        }
        lig[static_cast<std::size_t>(r)] = c;
        col[static_cast<std::size_t>(c)] = r;
        const double p = 1.0 / at(r, c);
        for (int i = 0; i < m; ++i) {
            if (i == r) continue;
            const double aic = at(i, c);
            if (aic == 0) continue;
            const double f = aic * p;
            for (int j = 0; j < m; ++j) at(i, j) -= f * at(r, j);
            at(i, c) = f;
        }
        for (int j = 0; j < m; ++j) at(r, j) = -(p * at(r, j));
        at(r, c) = p;
    }
    // Rows and columns back in the order of the unknowns.
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < m; ++j) {
            if (lig[static_cast<std::size_t>(j)] != i) continue;
            if (j != i) {
                for (int l = 0; l < m; ++l) std::swap(at(i, l), at(j, l));
                lig[static_cast<std::size_t>(j)] = lig[static_cast<std::size_t>(i)];
                lig[static_cast<std::size_t>(i)] = i;
            }
            break;
        }
        for (int j = i; j < m; ++j) {
            if (col[static_cast<std::size_t>(j)] != i) continue;
            if (j != i) {
                for (int l = 0; l < m; ++l) std::swap(at(l, i), at(l, j));
                col[static_cast<std::size_t>(j)] = col[static_cast<std::size_t>(i)];
                col[static_cast<std::size_t>(i)] = i;
            }
            break;
        }
    }
    return m;
}

int racine(std::vector<int>& parent, int i)
{
    while (parent[static_cast<std::size_t>(i)] != i) {
        parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

// Compressed lists: the entries of list i at debut[i] .. debut[i + 1].
struct Listes {
    std::vector<std::size_t> debut;
    std::vector<int> val;
};

// Reverse Cuthill-McKee order of the graph adj (position -> node), each
// connected part started from a pseudo-peripheral node of low degree.
std::vector<int> cuthillMcKee(const Listes& adj, int n)
{
    auto degre = [&](int i) {
        return static_cast<int>(adj.debut[static_cast<std::size_t>(i) + 1] - adj.debut[static_cast<std::size_t>(i)]);
    };
    std::vector<int> parDegre(static_cast<std::size_t>(n));
    std::iota(parDegre.begin(), parDegre.end(), 0);
    std::stable_sort(parDegre.begin(), parDegre.end(), [&](int a, int b) { return degre(a) < degre(b); });
    std::vector<int> ordre, niveau(static_cast<std::size_t>(n), -1), vu(static_cast<std::size_t>(n), 0);
    ordre.reserve(static_cast<std::size_t>(n));
    std::vector<int> file;
    int marque = 0;
    // Breadth-first levels from s over the unplaced nodes; the last level's
    // node of least degree and the depth.
    auto niveaux = [&](int s, int& dernier) {
        ++marque;
        file.assign(1, s);
        vu[static_cast<std::size_t>(s)] = marque;
        niveau[static_cast<std::size_t>(s)] = 0;
        int prof = 0;
        for (std::size_t q = 0; q < file.size(); ++q) {
            const int u = file[q];
            for (std::size_t e = adj.debut[static_cast<std::size_t>(u)]; e < adj.debut[static_cast<std::size_t>(u) + 1]; ++e) {
                const int v = adj.val[e];
                if (vu[static_cast<std::size_t>(v)] == marque || vu[static_cast<std::size_t>(v)] < 0) continue;
                vu[static_cast<std::size_t>(v)] = marque;
                niveau[static_cast<std::size_t>(v)] = niveau[static_cast<std::size_t>(u)] + 1;
                prof = std::max(prof, niveau[static_cast<std::size_t>(v)]);
                file.push_back(v);
            }
        }
        dernier = s;
        for (int u : file)
            if (niveau[static_cast<std::size_t>(u)] == prof &&
                (dernier == s || degre(u) < degre(dernier)))
                dernier = u;
        return prof;
    };
    std::vector<int> voisins;
    for (int depart : parDegre) {
        if (vu[static_cast<std::size_t>(depart)] < 0) continue;
        int s = depart, loin = 0;
        int prof = niveaux(s, loin);
        for (int essai = 0; essai < 4; ++essai) {
            int loin2 = 0;
            const int p2 = niveaux(loin, loin2);
            if (p2 <= prof) break;
            s = loin;
            prof = p2;
            loin = loin2;
        }
        // Cuthill-McKee from s; placed nodes are marked -1.
        const std::size_t d0 = ordre.size();
        ordre.push_back(s);
        vu[static_cast<std::size_t>(s)] = -1;
        for (std::size_t q = d0; q < ordre.size(); ++q) {
            const int u = ordre[q];
            voisins.clear();
            for (std::size_t e = adj.debut[static_cast<std::size_t>(u)]; e < adj.debut[static_cast<std::size_t>(u) + 1]; ++e)
                if (vu[static_cast<std::size_t>(adj.val[e])] >= 0) voisins.push_back(adj.val[e]);
            std::stable_sort(voisins.begin(), voisins.end(), [&](int a, int b) { return degre(a) < degre(b); });
            for (int v : voisins) {
                if (vu[static_cast<std::size_t>(v)] < 0) continue;
                vu[static_cast<std::size_t>(v)] = -1;
                ordre.push_back(v);
            }
        }
    }
    std::reverse(ordre.begin(), ordre.end());
    return ordre;
}

}  // namespace

int SolveurBloc::inversePoints(MatriceSym& n22)
{
    const unsigned n2 = n22.m_nLignes;
    gIdx.clear();
    gDebut.clear();
    gInv.clear();
    gDebutInv.clear();
    gS.clear();
    gT.clear();
    gDebutS.clear();
    gDebutT.clear();
    if (n2 == 0 || n2 != n22.m_nColonnes || !n22.m_pLignes) return 1;
    for (unsigned i = 0; i < n2; ++i)
        if (!n22.m_pLignes[i].m_pVal) return Matrice::kSingulier + static_cast<int>(i);
    double somme = 0;
    for (unsigned i = 0; i < n2; ++i) somme += std::fabs(n22.m_pLignes[i][i]);
    double tol = (somme / n2) * 2e-13;
    if (std::isnan(tol)) return 3;
    if (tol < 1e-30) tol = 2.2e-16;

    // Groups: unknowns joined by a stored non-zero element, numbered in the
    // order of their first unknown.
    std::vector<int> parent(n2);
    std::iota(parent.begin(), parent.end(), 0);
    for (unsigned i = 0; i < n2; ++i) {
        const MatriceSym::pLine& l = n22.m_pLignes[i];
        for (unsigned j = l.m_nColMin; j <= l.m_nColMax; ++j)
            if (j != i && l.m_pVal[j - l.m_nColMin] != 0) {
                const int a = racine(parent, static_cast<int>(i)), b = racine(parent, static_cast<int>(j));
                if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
            }
    }
    groupe.assign(n2, -1);
    rang.assign(n2, 0);
    std::vector<int> taille;
    for (unsigned i = 0; i < n2; ++i) {
        const int r = racine(parent, static_cast<int>(i));
        if (r == static_cast<int>(i)) {
            groupe[i] = static_cast<int>(taille.size());
            taille.push_back(0);
        } else {
            groupe[i] = groupe[static_cast<std::size_t>(r)];
        }
        rang[i] = taille[static_cast<std::size_t>(groupe[i])]++;
    }
    const std::size_t ng = taille.size();
    gDebut.assign(ng + 1, 0);
    for (std::size_t g = 0; g < ng; ++g) gDebut[g + 1] = gDebut[g] + taille[g];
    gIdx.resize(n2);
    gDebutInv.assign(ng + 1, 0);
    for (std::size_t g = 0; g < ng; ++g)
        gDebutInv[g + 1] = gDebutInv[g] + static_cast<std::size_t>(taille[g]) * static_cast<std::size_t>(taille[g]);
    for (unsigned i = 0; i < n2; ++i)
        gIdx[static_cast<std::size_t>(gDebut[static_cast<std::size_t>(groupe[i])] + rang[i])] = static_cast<int>(i);
    gInv.assign(gDebutInv[ng], 0.0);

    int pivots = 0;
    bool manque = false;
    for (std::size_t g = 0; g < ng; ++g) {
        const int m = taille[g];
        const int* idx = &gIdx[static_cast<std::size_t>(gDebut[g])];
        double* a = &gInv[gDebutInv[g]];
        for (int p = 0; p < m; ++p)
            for (int q = 0; q < m; ++q)
                a[p * m + q] = n22.m_pLignes[idx[p]][static_cast<unsigned>(idx[q])];
        const int k = gaussJordan(a, m, tol);
        pivots += k;
        manque = manque || k < m;
    }
    // The blocks written back, whole or as their elimination stopped.
    for (std::size_t g = 0; g < ng; ++g) {
        const int m = taille[g];
        const int* idx = &gIdx[static_cast<std::size_t>(gDebut[g])];
        const double* a = &gInv[gDebutInv[g]];
        for (int p = 0; p < m; ++p) {
            const unsigned r = static_cast<unsigned>(idx[p]);
            for (int q = 0; q < m; ++q) {
                const unsigned c = static_cast<unsigned>(idx[q]);
                const double v = a[p * m + q];
                const MatriceSym::pLine& l = n22.m_pLignes[r];
                if (v != 0 || (c >= l.m_nColMin && c <= l.m_nColMax)) *n22.pAt(r, c) = v;
            }
        }
    }
    return manque ? Matrice::kSingulier + pivots : 0;
}

void SolveurBloc::reduit(Matrice& n11, MatriceSym& n12, double* b1, const double* b2)
{
    const unsigned n1 = n12.m_nLignes, n2 = n12.m_nColonnes;
    // The columns of N12: station unknowns and values.
    std::vector<std::size_t> colDebut(n2 + 1, 0);
    for (unsigned a = 0; a < n1; ++a) {
        const MatriceSym::pLine& l = n12.m_pLignes[a];
        for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j)
            if (l.m_pVal[j - l.m_nColMin] != 0) ++colDebut[j + 1];
    }
    for (unsigned j = 0; j < n2; ++j) colDebut[j + 1] += colDebut[j];
    std::vector<int> colLig(colDebut[n2]);
    std::vector<double> colVal(colDebut[n2]);
    {
        std::vector<std::size_t> pos(colDebut.begin(), colDebut.end() - 1);
        for (unsigned a = 0; a < n1; ++a) {
            const MatriceSym::pLine& l = n12.m_pLignes[a];
            for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
                const double v = l.m_pVal[j - l.m_nColMin];
                if (v == 0) continue;
                colLig[pos[j]] = static_cast<int>(a);
                colVal[pos[j]++] = v;
            }
        }
    }
    const std::size_t ng = gDebut.size() - 1;
    gDebutS.assign(ng + 1, 0);
    gDebutT.assign(ng + 1, 0);
    gS.clear();
    gT.clear();
    std::vector<int> place(n1, -1);
    std::vector<double> B;
    for (std::size_t g = 0; g < ng; ++g) {
        const int m = gDebut[g + 1] - gDebut[g];
        const int* idx = &gIdx[static_cast<std::size_t>(gDebut[g])];
        const std::size_t s0 = gS.size();
        for (int q = 0; q < m; ++q)
            for (std::size_t e = colDebut[static_cast<std::size_t>(idx[q])]; e < colDebut[static_cast<std::size_t>(idx[q]) + 1]; ++e)
                if (place[static_cast<std::size_t>(colLig[e])] < 0) {
                    place[static_cast<std::size_t>(colLig[e])] = 0;
                    gS.push_back(colLig[e]);
                }
        std::sort(gS.begin() + static_cast<std::ptrdiff_t>(s0), gS.end());
        const int ns = static_cast<int>(gS.size() - s0);
        const int* S = gS.data() + s0;
        for (int a = 0; a < ns; ++a) place[static_cast<std::size_t>(S[a])] = a;
        B.assign(static_cast<std::size_t>(ns * m), 0.0);
        for (int q = 0; q < m; ++q)
            for (std::size_t e = colDebut[static_cast<std::size_t>(idx[q])]; e < colDebut[static_cast<std::size_t>(idx[q]) + 1]; ++e)
                B[static_cast<std::size_t>(place[static_cast<std::size_t>(colLig[e])] * m + q)] = colVal[e];
        for (int a = 0; a < ns; ++a) place[static_cast<std::size_t>(S[a])] = -1;
        // T = B N22^-1, then N11 -= T B^T and b1 -= T b2.
        const double* inv = &gInv[gDebutInv[g]];
        const std::size_t t0 = gT.size();
        gT.resize(t0 + static_cast<std::size_t>(ns * m), 0.0);
        double* T = gT.data() + t0;  // no element for a group no station sees
        for (int a = 0; a < ns; ++a)
            for (int q = 0; q < m; ++q) {
                double v = 0;
                for (int k = 0; k < m; ++k) v += B[static_cast<std::size_t>(a * m + k)] * inv[k * m + q];
                T[a * m + q] = v;
            }
        for (int a = 0; a < ns; ++a) {
            double* ra = n11[static_cast<unsigned>(S[a])];
            const double* ta = T + a * m;
            double vb = 0;
            for (int q = 0; q < m; ++q) vb += ta[q] * b2[idx[q]];
            b1[S[a]] -= vb;
            for (int c = 0; c < ns; ++c) {
                double v = 0;
                for (int q = 0; q < m; ++q) v += ta[q] * B[static_cast<std::size_t>(c * m + q)];
                ra[S[c]] -= v;
            }
        }
        gDebutS[g + 1] = gS.size();
        gDebutT[g + 1] = gT.size();
    }
}

int SolveurBloc::factorise(Matrice& n11, double s)
{
    echelle = s != 0 ? s : 1;
    n = 0;
    const unsigned nn = n11.m_nLignes;
    if (nn == 0 || nn != n11.m_nColonnes || !n11.m_ppLignes) return 1;
    const int N = static_cast<int>(nn);
    double moyenne = 0;
    for (unsigned i = 0; i < nn; ++i) moyenne += std::fabs(n11[i][i]);
    moyenne /= nn;
    moyenne = std::min(moyenne, 1.0 / moyenne);
    double tol = moyenne * 2e-13;
    if (std::isnan(tol)) return 3;
    if (tol < 1e-30) tol = 2.2e-16;
    n = N;

    // Graph of the non-zero elements, then its order.
    std::vector<const double*> a(nn);
    for (unsigned i = 0; i < nn; ++i) a[i] = n11[i];
    Listes adj;
    adj.debut.assign(nn + 1, 0);
    for (unsigned i = 0; i < nn; ++i)
        for (unsigned j = 0; j < i; ++j)
            if (a[i][j] != 0 || a[j][i] != 0) {
                ++adj.debut[i + 1];
                ++adj.debut[j + 1];
            }
    for (unsigned i = 0; i < nn; ++i) adj.debut[i + 1] += adj.debut[i];
    adj.val.resize(adj.debut[nn]);
    {
        std::vector<std::size_t> pos(adj.debut.begin(), adj.debut.end() - 1);
        for (unsigned i = 0; i < nn; ++i)
            for (unsigned j = 0; j < i; ++j)
                if (a[i][j] != 0 || a[j][i] != 0) {
                    adj.val[pos[i]++] = static_cast<int>(j);
                    adj.val[pos[j]++] = static_cast<int>(i);
                }
    }
    ordre = cuthillMcKee(adj, N);
    std::vector<int> position(nn);
    for (int i = 0; i < N; ++i) position[static_cast<std::size_t>(ordre[static_cast<std::size_t>(i)])] = i;
    premier.assign(nn, 0);
    // Rows are addressed from their first column (L.data() + debut[i] -
    // premier[i]): starting the rows nn places in keeps those addresses
    // inside L, also when every profile is empty.
    debut.assign(nn + 1, nn);
    for (int i = 0; i < N; ++i) {
        const int u = ordre[static_cast<std::size_t>(i)];
        int f = i;
        for (std::size_t e = adj.debut[static_cast<std::size_t>(u)]; e < adj.debut[static_cast<std::size_t>(u) + 1]; ++e)
            f = std::min(f, position[static_cast<std::size_t>(adj.val[e])]);
        premier[static_cast<std::size_t>(i)] = f;
        debut[static_cast<std::size_t>(i) + 1] = debut[static_cast<std::size_t>(i)] + static_cast<std::size_t>(i - f);
    }
    L.assign(debut[nn], 0.0);
    D.assign(nn, 0.0);

    // L D L^T row by row over the profile; a pivot below the tolerance is
    // left out (its column of L stays 0).
    int gardes = 0;
    std::vector<int> omis;
    for (int i = 0; i < N; ++i) {
        const int fi = premier[static_cast<std::size_t>(i)];
        double* __restrict r = L.data() + debut[static_cast<std::size_t>(i)] - fi;  // r[j], fi <= j < i
        const double* ai = a[static_cast<std::size_t>(ordre[static_cast<std::size_t>(i)])];
        for (int j = fi; j < i; ++j) r[j] = ai[ordre[static_cast<std::size_t>(j)]];
        for (int j = fi; j < i; ++j) {
            const int fj = premier[static_cast<std::size_t>(j)];
            const double* __restrict lj = L.data() + debut[static_cast<std::size_t>(j)] - fj;
            double v = r[j];
            for (int k = std::max(fi, fj); k < j; ++k) v -= r[k] * lj[k];
            r[j] = v;  // L(i, j) D(j)
        }
        double d = ai[ordre[static_cast<std::size_t>(i)]];
        for (int j = fi; j < i; ++j) {
            const double u = r[j];
            const double l = D[static_cast<std::size_t>(j)] != 0 ? u / D[static_cast<std::size_t>(j)] : 0.0;
            r[j] = l;
            d -= u * l;
        }
        if (std::fabs(d) < tol || std::isnan(d)) {
            D[static_cast<std::size_t>(i)] = 0;
            omis.push_back(ordre[static_cast<std::size_t>(i)]);
        } else {
            D[static_cast<std::size_t>(i)] = d;
            ++gardes;
        }
    }
    if (omis.empty()) return 0;
    for (int u : omis) n11[static_cast<unsigned>(u)][u] = 0;
    return Matrice::kSingulier + gardes;
}

void SolveurBloc::resout(double* x) const
{
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = x[ordre[static_cast<std::size_t>(i)]];
    for (int i = 0; i < n; ++i) {
        const int fi = premier[static_cast<std::size_t>(i)];
        const double* r = L.data() + debut[static_cast<std::size_t>(i)] - fi;
        double v = y[static_cast<std::size_t>(i)];
        for (int j = fi; j < i; ++j) v -= r[j] * y[static_cast<std::size_t>(j)];
        y[static_cast<std::size_t>(i)] = v;
    }
    for (int i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = D[static_cast<std::size_t>(i)] != 0 ? y[static_cast<std::size_t>(i)] / D[static_cast<std::size_t>(i)] : 0.0;
    for (int i = n - 1; i >= 0; --i) {
        const int fi = premier[static_cast<std::size_t>(i)];
        const double* r = L.data() + debut[static_cast<std::size_t>(i)] - fi;
        const double v = y[static_cast<std::size_t>(i)];
        for (int j = fi; j < i; ++j) y[static_cast<std::size_t>(j)] -= r[j] * v;
    }
    for (int i = 0; i < n; ++i) x[ordre[static_cast<std::size_t>(i)]] = echelle * y[static_cast<std::size_t>(i)];
}

void SolveurBloc::inverse(Matrice& n11) const
{
    if (n == 0) return;
    const std::size_t nn = static_cast<std::size_t>(n);
    // The columns of L below the diagonal.
    Listes col;
    col.debut.assign(nn + 1, 0);
    for (int k = 0; k < n; ++k)
        for (int j = premier[static_cast<std::size_t>(k)]; j < k; ++j)
            if (L[debut[static_cast<std::size_t>(k)] + static_cast<std::size_t>(j - premier[static_cast<std::size_t>(k)])] != 0)
                ++col.debut[static_cast<std::size_t>(j) + 1];
    for (std::size_t j = 0; j < nn; ++j) col.debut[j + 1] += col.debut[j];
    col.val.resize(col.debut[nn]);
    std::vector<double> colL(col.debut[nn]);
    {
        std::vector<std::size_t> pos(col.debut.begin(), col.debut.end() - 1);
        for (int k = 0; k < n; ++k)
            for (int j = premier[static_cast<std::size_t>(k)]; j < k; ++j) {
                const double v = L[debut[static_cast<std::size_t>(k)] + static_cast<std::size_t>(j - premier[static_cast<std::size_t>(k)])];
                if (v == 0) continue;
                col.val[pos[static_cast<std::size_t>(j)]] = k;
                colL[pos[static_cast<std::size_t>(j)]++] = v;
            }
    }
    // Q = D^-1 L^-1 + (I - L^T) Q, rows from the last; each row mirrored
    // into its column once known.
    std::vector<double> Q(nn * nn, 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double* __restrict qi = Q.data() + static_cast<std::size_t>(i) * nn;
        for (std::size_t e = col.debut[static_cast<std::size_t>(i)]; e < col.debut[static_cast<std::size_t>(i) + 1]; ++e) {
            const double l = colL[e];
            const double* __restrict qk = Q.data() + static_cast<std::size_t>(col.val[e]) * nn;
            for (std::size_t j = static_cast<std::size_t>(i) + 1; j < nn; ++j) qi[j] -= l * qk[j];
        }
        double d = D[static_cast<std::size_t>(i)] != 0 ? 1.0 / D[static_cast<std::size_t>(i)] : 0.0;
        for (std::size_t e = col.debut[static_cast<std::size_t>(i)]; e < col.debut[static_cast<std::size_t>(i) + 1]; ++e)
            d -= colL[e] * qi[col.val[e]];
        qi[i] = d;
        for (std::size_t j = static_cast<std::size_t>(i) + 1; j < nn; ++j) Q[j * nn + static_cast<std::size_t>(i)] = qi[j];
    }
    for (std::size_t i = 0; i < nn; ++i) {
        double* ri = n11[static_cast<unsigned>(ordre[i])];
        const double* qi = Q.data() + i * nn;
        for (std::size_t j = 0; j < nn; ++j) ri[ordre[j]] = echelle * qi[j];
    }
}

void SolveurBloc::completeQ22(MatriceSym& n22, const Matrice& q11) const
{
    const unsigned n2 = n22.m_nLignes;
    if (gDebutS.size() != gDebut.size() || groupe.size() != n2) return;
    for (unsigned r = 0; r < n2; ++r) {
        const std::size_t ga = static_cast<std::size_t>(groupe[r]);
        const int ma = gDebut[ga + 1] - gDebut[ga], ra = rang[r];
        const int* Sa = gS.data() + gDebutS[ga];
        const int na = static_cast<int>(gDebutS[ga + 1] - gDebutS[ga]);
        const double* Ta = gT.data() + gDebutT[ga];
        for (unsigned c = r; c <= r + 1 && c < n2; ++c) {
            const std::size_t gb = static_cast<std::size_t>(groupe[c]);
            const int mb = gDebut[gb + 1] - gDebut[gb], rb = rang[c];
            const int* Sb = gS.data() + gDebutS[gb];
            const int nb = static_cast<int>(gDebutS[gb + 1] - gDebutS[gb]);
            const double* Tb = gT.data() + gDebutT[gb];
            double v = 0;
            for (int a = 0; a < na; ++a) {
                const double ta = Ta[a * ma + ra];
                if (ta == 0) continue;
                const double* qa = q11[static_cast<unsigned>(Sa[a])];
                double t = 0;
                for (int b = 0; b < nb; ++b) t += qa[Sb[b]] * Tb[b * mb + rb];
                v += ta * t;
            }
            if (v != 0) *n22.pAt(r, c) += v;
        }
    }
}
