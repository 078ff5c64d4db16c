#include "geomesure/calculs/SolveurBloc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <queue>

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

// The earlier dense path: LDL^T over a profile in reverse Cuthill-McKee
// order of the scaled dense block; the left-out diagonals set to 0.
int factoriseProfil(Matrice& n11)
{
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
    const std::vector<int> ordre = cuthillMcKee(adj, N);
    std::vector<int> position(nn);
    for (int i = 0; i < N; ++i) position[static_cast<std::size_t>(ordre[static_cast<std::size_t>(i)])] = i;
    std::vector<int> premier(nn, 0);
    // Rows are addressed from their first column (L.data() + debut[i] -
    // premier[i]): starting the rows nn places in keeps those addresses
    // inside L, also when every profile is empty.
    std::vector<std::size_t> debut(nn + 1, nn);
    for (int i = 0; i < N; ++i) {
        const int u = ordre[static_cast<std::size_t>(i)];
        int f = i;
        for (std::size_t e = adj.debut[static_cast<std::size_t>(u)]; e < adj.debut[static_cast<std::size_t>(u) + 1]; ++e)
            f = std::min(f, position[static_cast<std::size_t>(adj.val[e])]);
        premier[static_cast<std::size_t>(i)] = f;
        debut[static_cast<std::size_t>(i) + 1] = debut[static_cast<std::size_t>(i)] + static_cast<std::size_t>(i - f);
    }
    std::vector<double> L(debut[nn], 0.0), D(nn, 0.0);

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

}  // namespace

int SolveurBloc::inversePoints(MatriceSym& n22)
{
    const unsigned n2 = n22.m_nLignes;
    gIdx.clear();
    gDebut.clear();
    gInv.clear();
    gDebutInv.clear();
    gS.clear();
    gB.clear();
    gDebutS.clear();
    gDebutB.clear();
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

// Supernodal factors of the reduced first block. Positions are places in
// the elimination order; supernode k holds the columns at positions
// sDebut[k] .. sDebut[k + 1] and, below them, the rows at the positions
// sLig[sLigDebut[k] ..] (sorted); its block is column-major from
// sBloc[k], w + r rows (its own columns first, then those rows) by w.
struct SolveurBloc::Facteurs {
    int n = 0;
    std::vector<int> ordre, position;       // position -> unknown, unknown -> position
    std::vector<int> sDebut, sDe;           // supernode of each position
    std::vector<std::size_t> sLigDebut, sBloc;
    std::vector<int> sLig;
    std::vector<double> L, D;
    std::vector<std::size_t> aDebut;        // the pattern they were ordered for
    std::vector<int> aCol;

    int ns() const { return static_cast<int>(sDebut.size()) - 1; }
    int w(int k) const { return sDebut[k + 1] - sDebut[k]; }
    int r(int k) const { return static_cast<int>(sLigDebut[k + 1] - sLigDebut[k]); }
    const int* lig(int k) const { return sLig.data() + sLigDebut[k]; }
    // Place of position q in supernode k's block rows (-1: not there).
    int place(int k, int q) const
    {
        const int d = sDebut[k], wk = w(k);
        if (q >= d && q < d + wk) return q - d;
        const int* b = lig(k);
        const int* e = b + r(k);
        const int* p = std::lower_bound(b, e, q);
        return p != e && *p == q ? wk + static_cast<int>(p - b) : -1;
    }
};

namespace {

// Minimum-degree order of the symmetric pattern (upper halves of the rows
// in aDebut / aCol, each row's diagonal first) into f's supernodes.
// Unknowns with the same closed neighbourhood are eliminated together;
// the neighbours left with no other neighbour than the eliminated ones
// join the supernode.
void ordonne(int n, const std::vector<std::size_t>& aDebut, const std::vector<int>& aCol,
             SolveurBloc::Facteurs& f)
{
    // Neighbour lists of the unknowns.
    std::vector<std::size_t> vDebut(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        for (std::size_t e = aDebut[i] + 1; e < aDebut[i + 1]; ++e) {
            ++vDebut[i + 1];
            ++vDebut[aCol[e] + 1];
        }
    for (int i = 0; i < n; ++i) vDebut[i + 1] += vDebut[i];
    std::vector<int> voisin(vDebut[n]);
    {
        std::vector<std::size_t> p(vDebut.begin(), vDebut.end() - 1);
        for (int i = 0; i < n; ++i)
            for (std::size_t e = aDebut[i] + 1; e < aDebut[i + 1]; ++e) {
                voisin[p[i]++] = aCol[e];
                voisin[p[aCol[e]]++] = i;
            }
    }
    for (int i = 0; i < n; ++i) std::sort(voisin.begin() + vDebut[i], voisin.begin() + vDebut[i + 1]);
    // Supervariables: equal closed neighbourhoods (hashed, then compared).
    auto ferme = [&](int i, std::vector<int>& v) {
        v.assign(voisin.begin() + vDebut[i], voisin.begin() + vDebut[i + 1]);
        v.insert(std::lower_bound(v.begin(), v.end(), i), i);
    };
    std::vector<std::uint64_t> cle(n);
    for (int i = 0; i < n; ++i) {
        std::uint64_t h = 1469598103934665603ull ^ (vDebut[i + 1] - vDebut[i]);
        std::uint64_t s = static_cast<std::uint64_t>(i);
        for (std::size_t e = vDebut[i]; e < vDebut[i + 1]; ++e) s += static_cast<std::uint64_t>(voisin[e]);
        h = (h ^ s) * 1099511628211ull;
        cle[i] = h;
    }
    std::vector<int> parCle(n);
    std::iota(parCle.begin(), parCle.end(), 0);
    std::sort(parCle.begin(), parCle.end(), [&](int a, int b) { return cle[a] != cle[b] ? cle[a] < cle[b] : a < b; });
    std::vector<int> sv(n, -1);
    {
        std::vector<int> va, vb;
        for (std::size_t d = 0; d < parCle.size();) {
            std::size_t e = d;
            while (e < parCle.size() && cle[parCle[e]] == cle[parCle[d]]) ++e;
            for (std::size_t x = d; x < e; ++x) {
                const int i = parCle[x];
                if (sv[i] >= 0) continue;
                sv[i] = i;
                ferme(i, va);
                for (std::size_t y = x + 1; y < e; ++y) {
                    const int j = parCle[y];
                    if (sv[j] >= 0) continue;
                    ferme(j, vb);
                    if (va == vb) sv[j] = i;
                }
            }
            d = e;
        }
    }
    // Supervariables numbered by their first unknown; members ascending.
    std::vector<int> num(n, -1), poids;
    std::vector<std::vector<int>> membres;
    for (int i = 0; i < n; ++i) {
        if (sv[i] == i) {
            num[i] = static_cast<int>(membres.size());
            membres.emplace_back();
        }
        membres[num[sv[i]]].push_back(i);
    }
    const int m = static_cast<int>(membres.size());
    std::vector<std::vector<int>> adj(m);
    for (int s = 0; s < m; ++s) {
        const int i = membres[s][0];
        poids.push_back(static_cast<int>(membres[s].size()));
        for (std::size_t e = vDebut[i]; e < vDebut[i + 1]; ++e) {
            const int t = num[sv[voisin[e]]];
            if (t != s) adj[s].push_back(t);
        }
        std::sort(adj[s].begin(), adj[s].end());
        adj[s].erase(std::unique(adj[s].begin(), adj[s].end()), adj[s].end());
    }
    std::vector<long> degre(m, 0);
    auto calcule = [&](int s) {
        long d = 0;
        for (int t : adj[s]) d += poids[t];
        degre[s] = d;
    };
    using Entree = std::pair<long, int>;
    std::priority_queue<Entree, std::vector<Entree>, std::greater<Entree>> tas;
    for (int s = 0; s < m; ++s) {
        calcule(s);
        tas.push({degre[s], s});
    }
    std::vector<char> elimine(m, 0), joint(m, 0);
    std::vector<int> Nv, fusion;
    std::vector<std::vector<int>> structure;   // of each supernode, in supervariables
    std::vector<std::vector<int>> colonnes;    // supervariables of each supernode
    std::vector<int> tmp;
    while (!tas.empty()) {
        const auto [d, v] = tas.top();
        tas.pop();
        if (elimine[v] || d != degre[v]) continue;
        elimine[v] = 1;
        Nv = adj[v];
        fusion.assign(1, v);
        for (int u : Nv) {
            // (adj[u] u Nv) - {u, v}
            tmp.clear();
            std::set_union(adj[u].begin(), adj[u].end(), Nv.begin(), Nv.end(), std::back_inserter(tmp));
            adj[u].clear();
            for (int t : tmp)
                if (t != u && t != v) adj[u].push_back(t);
            if (adj[u].size() + 1 == Nv.size()) {
                fusion.push_back(u);
                joint[u] = 1;
            }
        }
        std::vector<int> reste;
        for (int u : Nv)
            if (!joint[u]) reste.push_back(u);
        for (int u : fusion) {
            elimine[u] = 1;
            adj[u].clear();
        }
        for (int u : reste) {
            if (fusion.size() > 1) {
                std::vector<int>& a = adj[u];
                a.erase(std::remove_if(a.begin(), a.end(), [&](int t) { return joint[t] != 0; }), a.end());
            }
            calcule(u);
            tas.push({degre[u], u});
        }
        for (int u : fusion) joint[u] = 0;
        colonnes.push_back(fusion);
        structure.push_back(std::move(reste));
        adj[v].clear();
    }
    // Positions, then the supernodes' rows.
    f.n = n;
    f.ordre.clear();
    f.position.assign(n, -1);
    f.sDebut.assign(1, 0);
    for (const auto& c : colonnes) {
        for (int s : c)
            for (int i : membres[s]) {
                f.position[i] = static_cast<int>(f.ordre.size());
                f.ordre.push_back(i);
            }
        f.sDebut.push_back(static_cast<int>(f.ordre.size()));
    }
    const int ns = f.ns();
    f.sDe.assign(n, 0);
    for (int k = 0; k < ns; ++k)
        for (int p = f.sDebut[k]; p < f.sDebut[k + 1]; ++p) f.sDe[p] = k;
    f.sLigDebut.assign(1, 0);
    f.sLig.clear();
    f.sBloc.assign(1, 0);
    for (int k = 0; k < ns; ++k) {
        const std::size_t d = f.sLig.size();
        for (int s : structure[k])
            for (int i : membres[s]) f.sLig.push_back(f.position[i]);
        std::sort(f.sLig.begin() + d, f.sLig.end());
        f.sLigDebut.push_back(f.sLig.size());
        const std::size_t w = f.w(k), r = f.sLig.size() - d;
        f.sBloc.push_back(f.sBloc.back() + (w + r) * w);
    }
}

}  // namespace

void SolveurBloc::ligneT(std::size_t g, int a, double* t) const
{
    const int m = gDebut[g + 1] - gDebut[g];
    const double* B = gB.data() + gDebutB[g] + a * m;
    const double* inv = &gInv[gDebutInv[g]];
    for (int q = 0; q < m; ++q) {
        double v = 0;
        for (int k = 0; k < m; ++k) v += B[k] * inv[k * m + q];
        t[q] = v;
    }
}

void SolveurBloc::reduit(const MatriceCreuse& n11, MatriceSym* n12, double* b1, const double* b2)
{
    n = static_cast<int>(n11.m_nLignes);
    reduite = n12 && n > 0 && gDebut.size() > 1;
    const std::size_t ng = reduite ? gDebut.size() - 1 : 0;
    // Each group's stations (the rows of N12 reaching its unknowns, in
    // order) and B, its columns of N12 over them: two passes over N12.
    gDebutS.assign(ng + 1, 0);
    gDebutB.assign(ng + 1, 0);
    std::vector<int> derniere(ng, -1);
    const unsigned n1 = reduite ? n12->m_nLignes : 0;
    for (unsigned a = 0; a < n1; ++a) {
        const MatriceSym::pLine& l = n12->m_pLignes[a];
        for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
            if (l.m_pVal[j - l.m_nColMin] == 0) continue;
            const int g = groupe[j];
            if (derniere[g] == static_cast<int>(a)) continue;
            derniere[g] = static_cast<int>(a);
            ++gDebutS[g + 1];
        }
    }
    for (std::size_t g = 0; g < ng; ++g) {
        gDebutB[g + 1] = gDebutB[g] + gDebutS[g + 1] * static_cast<std::size_t>(gDebut[g + 1] - gDebut[g]);
        gDebutS[g + 1] += gDebutS[g];
    }
    gS.resize(gDebutS[ng]);
    gB.assign(gDebutB[ng], 0.0);
    std::fill(derniere.begin(), derniere.end(), -1);
    {
        std::vector<std::size_t> suite(gDebutS.begin(), gDebutS.end() - 1);
        for (unsigned a = 0; a < n1; ++a) {
            const MatriceSym::pLine& l = n12->m_pLignes[a];
            for (unsigned j = l.m_nColMin; l.m_pVal && j <= l.m_nColMax; ++j) {
                const double v = l.m_pVal[j - l.m_nColMin];
                if (v == 0) continue;
                const int g = groupe[j];
                if (derniere[g] != static_cast<int>(a)) {
                    derniere[g] = static_cast<int>(a);
                    gS[suite[g]++] = static_cast<int>(a);
                }
                const int m = gDebut[g + 1] - gDebut[g];
                const std::size_t place = suite[g] - 1 - gDebutS[g];
                gB[gDebutB[g] + place * static_cast<std::size_t>(m) + static_cast<std::size_t>(rang[j])] = v;
            }
        }
    }
    // The groups touching each station unknown, in group order.
    std::vector<std::size_t> parDebut(static_cast<std::size_t>(n) + 1, 0);
    for (int x : gS) ++parDebut[x + 1];
    for (int i = 0; i < n; ++i) parDebut[i + 1] += parDebut[i];
    std::vector<int> par(parDebut[n]);
    {
        std::vector<std::size_t> p(parDebut.begin(), parDebut.end() - 1);
        for (std::size_t g = 0; g < ng; ++g)
            for (std::size_t e = gDebutS[g]; e < gDebutS[g + 1]; ++e) par[p[gS[e]]++] = static_cast<int>(g);
    }
    // Row by row: the pattern (diagonal, N11's elements, the stations the
    // row's groups touch), then N11 less each group's term in group order,
    // each element computed as the dense reduction computed it.
    aDebut.assign(1, 0);
    aCol.clear();
    aVal.clear();
    std::vector<int> ou(n, -1);
    int mMax = 1;
    for (std::size_t g = 0; g < ng; ++g) mMax = std::max(mMax, gDebut[g + 1] - gDebut[g]);
    std::vector<double> tv(static_cast<std::size_t>(mMax));
    double* ta = tv.data();
    for (int i = 0; i < n; ++i) {
        const std::size_t d = aCol.size();
        aCol.push_back(i);
        ou[i] = 0;
        for (const MatriceCreuse::Element& e : n11.ligne(static_cast<unsigned>(i)))
            if (ou[e.col] < 0) {
                ou[e.col] = 0;
                aCol.push_back(static_cast<int>(e.col));
            }
        for (std::size_t x = parDebut[i]; x < parDebut[i + 1]; ++x) {
            const std::size_t g = static_cast<std::size_t>(par[x]);
            for (std::size_t e = gDebutS[g]; e < gDebutS[g + 1]; ++e)
                if (gS[e] > i && ou[gS[e]] < 0) {
                    ou[gS[e]] = 0;
                    aCol.push_back(gS[e]);
                }
        }
        std::sort(aCol.begin() + static_cast<std::ptrdiff_t>(d), aCol.end());
        for (std::size_t e = d; e < aCol.size(); ++e) ou[aCol[e]] = static_cast<int>(e);
        aVal.resize(aCol.size(), 0.0);
        for (const MatriceCreuse::Element& e : n11.ligne(static_cast<unsigned>(i))) aVal[ou[e.col]] = e.val;
        for (std::size_t x = parDebut[i]; x < parDebut[i + 1]; ++x) {
            const std::size_t g = static_cast<std::size_t>(par[x]);
            const int m = gDebut[g + 1] - gDebut[g];
            const int* idx = &gIdx[gDebut[g]];
            const int* S = gS.data() + gDebutS[g];
            const int ns = static_cast<int>(gDebutS[g + 1] - gDebutS[g]);
            const int a = static_cast<int>(std::lower_bound(S, S + ns, i) - S);
            const double* B = gB.data() + gDebutB[g];
            ligneT(g, a, ta);
            double vb = 0;
            for (int q = 0; q < m; ++q) vb += ta[q] * b2[idx[q]];
            b1[i] -= vb;
            for (int c = a; c < ns; ++c) {
                double v = 0;
                for (int q = 0; q < m; ++q) v += ta[q] * B[c * m + q];
                aVal[ou[S[c]]] -= v;
            }
        }
        for (std::size_t e = d; e < aCol.size(); ++e) ou[aCol[e]] = -1;
        aDebut.push_back(aCol.size());
    }
}

double SolveurBloc::diagonale(int k) const { return aVal[aDebut[k]]; }

int SolveurBloc::factorise(MatriceCreuse& n11, double s)
{
    echelle = s != 0 ? s : 1;
    Q.reset();
    if (n == 0) return 1;
    for (double& v : aVal) v *= s;
    const std::size_t nn = static_cast<std::size_t>(n);
    double moyenne = 0;
    for (std::size_t i = 0; i < nn; ++i) moyenne += std::fabs(aVal[aDebut[i]]);
    moyenne /= nn;
    moyenne = std::min(moyenne, 1.0 / moyenne);
    double tol = moyenne * 2e-13;
    if (std::isnan(tol)) return 3;
    if (tol < 1e-30) tol = 2.2e-16;

    // The order and supernodes, again only when the pattern changed.
    if (!F || F->n != n || F->aDebut != aDebut || F->aCol != aCol) {
        auto f = std::make_shared<Facteurs>();
        ordonne(n, aDebut, aCol, *f);
        f->aDebut = aDebut;
        f->aCol = aCol;
        F = std::move(f);
    } else if (F.use_count() > 1) {
        F = std::make_shared<Facteurs>(*F);  // the cofactors of a run keep theirs
    }
    Facteurs& f = *F;
    const int ns = f.ns();
    f.L.assign(f.sBloc[ns], 0.0);
    f.D.assign(nn, 0.0);
    for (std::size_t i = 0; i < nn; ++i)
        for (std::size_t e = aDebut[i]; e < aDebut[i + 1]; ++e) {
            const int pi = f.position[i], pj = f.position[aCol[e]];
            const int p = std::min(pi, pj), q = std::max(pi, pj);
            const int k = f.sDe[p];
            f.L[f.sBloc[k] + static_cast<std::size_t>(p - f.sDebut[k]) * static_cast<std::size_t>(f.w(k) + f.r(k)) +
                static_cast<std::size_t>(f.place(k, q))] = aVal[e];
        }

    // Left-looking: each supernode takes the updates of the supernodes
    // whose rows reach it, then is factorised; a pivot below the tolerance
    // is left out (its column of L stays 0).
    std::vector<int> tete(ns, -1), suivant(ns, -1), curseur(ns, 0), rel(nn, 0);
    std::vector<double> W, tmp;
    int omis = 0;
    for (int k = 0; k < ns; ++k) {
        const int wk = f.w(k), rk = f.r(k), dk = f.sDebut[k], ld = wk + rk;
        double* blk = f.L.data() + f.sBloc[k];
        for (int c = 0; c < wk; ++c) rel[dk + c] = c;
        const int* lk = f.lig(k);
        for (int t = 0; t < rk; ++t) rel[lk[t]] = wk + t;
        for (int j = tete[k]; j >= 0;) {
            const int jSuivant = suivant[j];
            const int wj = f.w(j), rj = f.r(j), ldj = wj + rj, p = curseur[j];
            const int* lj = f.lig(j);
            const double* bj = f.L.data() + f.sBloc[j];
            int c = 0;
            while (p + c < rj && lj[p + c] < dk + wk) ++c;
            const int m = rj - p;
            W.assign(static_cast<std::size_t>(c * wj), 0.0);
            for (int x = 0; x < wj; ++x) {
                const double dx = f.D[f.sDebut[j] + x];
                for (int y = 0; y < c; ++y) W[y * wj + x] = dx * bj[x * ldj + wj + p + y];
            }
            tmp.resize(static_cast<std::size_t>(m));
            for (int y = 0; y < c; ++y) {
                std::fill(tmp.begin() + y, tmp.end(), 0.0);
                const double* wy = W.data() + y * wj;
                for (int x = 0; x < wj; ++x) {
                    const double t = wy[x];
                    if (t == 0) continue;
                    const double* col = bj + x * ldj + wj + p;
                    for (int i = y; i < m; ++i) tmp[i] += col[i] * t;
                }
                double* cible = blk + static_cast<std::size_t>(rel[lj[p + y]]) * static_cast<std::size_t>(ld);
                for (int i = y; i < m; ++i) cible[rel[lj[p + i]]] -= tmp[i];
            }
            curseur[j] = p + c;
            if (p + c < rj) {
                const int kk = f.sDe[lj[p + c]];
                suivant[j] = tete[kk];
                tete[kk] = j;
            }
            j = jSuivant;
        }
        for (int x = 0; x < wk; ++x) {
            double* cx = blk + x * ld;
            const double d = cx[x];
            if (std::fabs(d) < tol || std::isnan(d)) {
                f.D[dk + x] = 0;
                std::fill(cx + x + 1, cx + ld, 0.0);
                ++omis;
                continue;
            }
            f.D[dk + x] = d;
            for (int i = x + 1; i < ld; ++i) cx[i] /= d;
            for (int y = x + 1; y < wk; ++y) {
                const double t = cx[y] * d;
                if (t == 0) continue;
                double* cy = blk + y * ld;
                for (int i = y; i < ld; ++i) cy[i] -= cx[i] * t;
            }
        }
        if (rk > 0) {
            const int kk = f.sDe[lk[0]];
            suivant[k] = tete[kk];
            tete[kk] = k;
        }
    }
    if (!omis) return 0;

    // A singular block: the earlier dense path names the unknowns and the
    // step; its diagonal goes to n11.
    Matrice a;
    a.SetNul(n, n);
    const MatriceCreuse& assemblee = n11;
    for (int i = 0; i < n; ++i)
        for (const MatriceCreuse::Element& e : assemblee.ligne(static_cast<unsigned>(i))) {
            a[static_cast<unsigned>(i)][e.col] = e.val;
            a[e.col][i] = e.val;
        }
    if (reduite) {
        const std::size_t ng = gDebut.size() - 1;
        for (std::size_t g = 0; g < ng; ++g) {
            const int m = gDebut[g + 1] - gDebut[g];
            const int* S = gS.data() + gDebutS[g];
            const int nsg = static_cast<int>(gDebutS[g + 1] - gDebutS[g]);
            const double* B = gB.data() + gDebutB[g];
            std::vector<double> tv(static_cast<std::size_t>(m));
            double* ta = tv.data();
            for (int x = 0; x < nsg; ++x) {
                double* ra = a[static_cast<unsigned>(S[x])];
                ligneT(g, x, ta);
                for (int c = 0; c < nsg; ++c) {
                    double v = 0;
                    for (int q = 0; q < m; ++q) v += ta[q] * B[c * m + q];
                    ra[S[c]] -= v;
                }
            }
        }
    }
    a *= s;
    int statut = factoriseProfil(a);
    if (statut == 0) {
        // The dense path kept every pivot: the left-out ones are this
        // order's.
        int gardes = 0;
        for (int i = 0; i < n; ++i) {
            const int p = f.position[i];
            if (f.D[p] == 0) a[static_cast<unsigned>(i)][i] = 0;
            else ++gardes;
        }
        statut = Matrice::kSingulier + gardes;
    }
    for (int i = 0; i < n; ++i) *n11.pAt(static_cast<unsigned>(i), static_cast<unsigned>(i)) = a[static_cast<unsigned>(i)][i];
    return statut;
}

void SolveurBloc::resout(double* x) const
{
    if (!F || n == 0) return;
    const Facteurs& f = *F;
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int p = 0; p < n; ++p) y[p] = x[f.ordre[p]];
    const int ns = f.ns();
    for (int k = 0; k < ns; ++k) {
        const int wk = f.w(k), rk = f.r(k), dk = f.sDebut[k], ld = wk + rk;
        const double* blk = f.L.data() + f.sBloc[k];
        const int* lk = f.lig(k);
        for (int c = 0; c < wk; ++c) {
            const double v = y[dk + c];
            if (v == 0) continue;
            const double* col = blk + c * ld;
            for (int i = c + 1; i < wk; ++i) y[dk + i] -= col[i] * v;
            for (int t = 0; t < rk; ++t) y[lk[t]] -= col[wk + t] * v;
        }
    }
    for (int p = 0; p < n; ++p) y[p] = f.D[p] != 0 ? y[p] / f.D[p] : 0.0;
    for (int k = ns - 1; k >= 0; --k) {
        const int wk = f.w(k), rk = f.r(k), dk = f.sDebut[k], ld = wk + rk;
        const double* blk = f.L.data() + f.sBloc[k];
        const int* lk = f.lig(k);
        for (int c = wk - 1; c >= 0; --c) {
            const double* col = blk + c * ld;
            double v = y[dk + c];
            for (int i = c + 1; i < wk; ++i) v -= col[i] * y[dk + i];
            for (int t = 0; t < rk; ++t) v -= col[wk + t] * y[lk[t]];
            y[dk + c] = v;
        }
    }
    for (int p = 0; p < n; ++p) x[f.ordre[p]] = echelle * y[p];
}

// The cofactors s A^-1 of the factorised block: those on the factors'
// pattern (same layout as L), any other from the two columns of L^-1.
class SolveurBloc::Inverse : public MatriceCreuse::Cofacteurs {
public:
    Inverse(std::shared_ptr<const Facteurs> f, double s) : F(std::move(f)), echelle(s)
    {
        const Facteurs& f0 = *F;
        const int ns = f0.ns();
        Qb.assign(f0.L.size(), 0.0);
        std::vector<double> G;
        for (int k = ns - 1; k >= 0; --k) {
            const int wk = f0.w(k), rk = f0.r(k), ld = wk + rk;
            const double* L = f0.L.data() + f0.sBloc[k];
            const int* lk = f0.lig(k);
            // G: the block's rows and columns in full, Q over the rows
            // below taken from the supernodes above.
            G.assign(static_cast<std::size_t>(ld) * static_cast<std::size_t>(ld), 0.0);
            for (int b = 0; b < rk; ++b)
                for (int a = b; a < rk; ++a) {
                    const double v = surMotif(lk[b], lk[a]);
                    G[static_cast<std::size_t>(wk + b) * ld + wk + a] = v;
                    G[static_cast<std::size_t>(wk + a) * ld + wk + b] = v;
                }
            for (int x = wk - 1; x >= 0; --x) {
                const double* lx = L + x * ld;
                double* gx = G.data() + static_cast<std::size_t>(x) * ld;
                for (int i = x + 1; i < ld; ++i) {
                    const double* gi = G.data() + static_cast<std::size_t>(i) * ld;
                    double v = 0;
                    for (int m = x + 1; m < ld; ++m) v += gi[m] * lx[m];
                    gx[i] = -v;
                }
                const double dx = f0.D[f0.sDebut[k] + x];
                double d = dx != 0 ? 1.0 / dx : 0.0;
                for (int i = x + 1; i < ld; ++i) d -= lx[i] * gx[i];
                gx[x] = d;
                for (int i = x + 1; i < ld; ++i) G[static_cast<std::size_t>(i) * ld + x] = gx[i];
                double* qx = Qb.data() + f0.sBloc[k] + static_cast<std::size_t>(x) * ld;
                for (int i = x; i < ld; ++i) qx[i] = gx[i];
            }
        }
        y1.assign(static_cast<std::size_t>(f0.n), 0.0);
        y2.assign(static_cast<std::size_t>(f0.n), 0.0);
    }

    double cofacteur(unsigned i, unsigned j) const override
    {
        double v = 0;
        const int a = static_cast<int>(i), b = static_cast<int>(j);
        bloc(&a, 1, &b, 1, &v);
        return v;
    }

    // out[x * nj + y] = Q(I[x], J[y]); the columns of L^-1 that the
    // elements off the pattern need are each computed once.
    void bloc(const int* I, int ni, const int* J, int nj, double* out) const
    {
        const Facteurs& f = *F;
        std::vector<int> manquants;
        for (int x = 0; x < ni; ++x)
            for (int y = 0; y < nj; ++y) {
                const int pi = f.position[I[x]], pj = f.position[J[y]];
                const long l = place(std::min(pi, pj), std::max(pi, pj));
                if (l >= 0) out[x * nj + y] = echelle * Qb[static_cast<std::size_t>(l)];
                else manquants.push_back(x * nj + y);
            }
        if (manquants.empty()) return;
        // (L^-1 e_p)' D^-1 (L^-1 e_q): both columns are nonzero only on
        // the supernodes above their own.
        std::vector<int> quelles;
        for (int e : manquants) {
            quelles.push_back(f.position[I[e / nj]]);
            quelles.push_back(f.position[J[e % nj]]);
        }
        std::sort(quelles.begin(), quelles.end());
        quelles.erase(std::unique(quelles.begin(), quelles.end()), quelles.end());
        std::vector<std::vector<std::pair<int, double>>> colonnes(quelles.size());
        for (std::size_t c = 0; c < quelles.size(); ++c) {
            montee(quelles[c], y1, t1);
            for (int x : t1)
                if (y1[x] != 0) colonnes[c].push_back({x, y1[x]});
            for (int x : t1) y1[x] = 0;
        }
        auto colonne = [&](int p) -> const std::vector<std::pair<int, double>>& {
            return colonnes[static_cast<std::size_t>(std::lower_bound(quelles.begin(), quelles.end(), p) - quelles.begin())];
        };
        for (int e : manquants) {
            const auto& u = colonne(f.position[I[e / nj]]);
            const auto& w = colonne(f.position[J[e % nj]]);
            for (const auto& [x, v] : w) y2[x] = v;
            double v = 0;
            for (const auto& [x, yx] : u)
                if (f.D[x] != 0) v += yx * y2[x] / f.D[x];
            for (const auto& [x, yx] : w) y2[x] = 0;
            out[e] = echelle * v;
        }
    }

private:
    // Index in Qb of the element (p, q), p <= q, or -1 off the pattern.
    long place(int p, int q) const
    {
        const Facteurs& f = *F;
        const int k = f.sDe[p];
        const int l = f.place(k, q);
        return l < 0 ? -1 : static_cast<long>(f.sBloc[k] + static_cast<std::size_t>(p - f.sDebut[k]) * static_cast<std::size_t>(f.w(k) + f.r(k)) + static_cast<std::size_t>(l));
    }
    double surMotif(int p, int q) const
    {
        const long l = place(std::min(p, q), std::max(p, q));
        return l < 0 ? 0.0 : Qb[static_cast<std::size_t>(l)];
    }
    void montee(int p, std::vector<double>& y, std::vector<int>& t) const
    {
        const Facteurs& f = *F;
        t.clear();
        y[p] = 1;
        int k = f.sDe[p];
        int c0 = p - f.sDebut[k];
        for (int c = f.sDebut[k]; c < f.sDebut[k] + f.w(k); ++c) t.push_back(c);
        for (;;) {
            const int wk = f.w(k), rk = f.r(k), dk = f.sDebut[k], ld = wk + rk;
            const double* blk = f.L.data() + f.sBloc[k];
            const int* lk = f.lig(k);
            for (int c = c0; c < wk; ++c) {
                const double v = y[dk + c];
                if (v == 0) continue;
                const double* col = blk + c * ld;
                for (int i = c + 1; i < wk; ++i) y[dk + i] -= col[i] * v;
                for (int x = 0; x < rk; ++x) y[lk[x]] -= col[wk + x] * v;
            }
            if (rk == 0) break;
            k = f.sDe[lk[0]];
            c0 = 0;
            for (int c = f.sDebut[k]; c < f.sDebut[k] + f.w(k); ++c) t.push_back(c);
        }
    }

    std::shared_ptr<const Facteurs> F;
    double echelle;
    std::vector<double> Qb;
    mutable std::vector<double> y1, y2;
    mutable std::vector<int> t1, t2;
};

void SolveurBloc::cofacteurs(MatriceCreuse& n11)
{
    if (!F || n == 0) return;
    auto q = std::make_shared<const Inverse>(F, echelle);
    Q = q;
    n11.setCofacteurs(q);
}

void SolveurBloc::completeQ22(MatriceSym& n22) const
{
    const unsigned n2 = n22.m_nLignes;
    if (!Q || !reduite || gDebutS.size() != gDebut.size() || groupe.size() != n2) return;
    // Q11 over the stations of two groups, gathered once per pair.
    std::vector<double> qs, Ta, Tb;
    std::size_t ga0 = SIZE_MAX, gb0 = SIZE_MAX;
    for (unsigned r = 0; r < n2; ++r) {
        const std::size_t ga = static_cast<std::size_t>(groupe[r]);
        const int ma = gDebut[ga + 1] - gDebut[ga], ra = rang[r];
        const int* Sa = gS.data() + gDebutS[ga];
        const int na = static_cast<int>(gDebutS[ga + 1] - gDebutS[ga]);
        Ta.resize(static_cast<std::size_t>(na * ma));
        for (int a = 0; a < na; ++a) ligneT(ga, a, Ta.data() + a * ma);
        for (unsigned c = r; c <= r + 1 && c < n2; ++c) {
            const std::size_t gb = static_cast<std::size_t>(groupe[c]);
            const int mb = gDebut[gb + 1] - gDebut[gb], rb = rang[c];
            const int* Sb = gS.data() + gDebutS[gb];
            const int nb = static_cast<int>(gDebutS[gb + 1] - gDebutS[gb]);
            Tb.resize(static_cast<std::size_t>(nb * mb));
            for (int b = 0; b < nb; ++b) ligneT(gb, b, Tb.data() + b * mb);
            if (ga != ga0 || gb != gb0) {
                qs.resize(static_cast<std::size_t>(na * nb));
                Q->bloc(Sa, na, Sb, nb, qs.data());
                ga0 = ga;
                gb0 = gb;
            }
            double v = 0;
            for (int a = 0; a < na; ++a) {
                const double ta = Ta[a * ma + ra];
                if (ta == 0) continue;
                const double* qa = qs.data() + a * nb;
                double t = 0;
                for (int b = 0; b < nb; ++b) t += qa[b] * Tb[b * mb + rb];
                v += ta * t;
            }
            if (v != 0) *n22.pAt(r, c) += v;
        }
    }
}
