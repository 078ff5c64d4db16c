// CalCreux: minimum-degree order, symbolic pattern, left-looking LDL'.
#include "wyn/cadastre/calage/Creux.h"

#include <algorithm>
#include <cmath>

void CalCreux::structure(int n, const std::vector<std::pair<int, int>>& paires)
{
    n_ = n;
    std::vector<std::vector<int>> voisins(static_cast<size_t>(n));
    for (const auto& [i, j] : paires) {
        if (i == j || i < 0 || j < 0 || i >= n || j >= n) continue;
        voisins[static_cast<size_t>(i)].push_back(j);
        voisins[static_cast<size_t>(j)].push_back(i);
    }
    for (auto& v : voisins) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    // Minimum degree on the elimination graph (ties: the lowest unknown).
    // The neighbours of an unknown when it goes are its factor column.
    perm_.assign(static_cast<size_t>(n), 0);
    inv_.assign(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> colonnes(static_cast<size_t>(n));
    std::vector<char> parti(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        // Among the unknowns of least degree, the one whose elimination
        // adds the fewest new pairs (then the lowest).
        size_t degre = static_cast<size_t>(-1);
        for (int i = 0; i < n; ++i)
            if (!parti[static_cast<size_t>(i)]) degre = std::min(degre, voisins[static_cast<size_t>(i)].size());
        int meilleur = -1;
        long moindre = -1;
        for (int i = 0; i < n; ++i) {
            const auto& v = voisins[static_cast<size_t>(i)];
            if (parti[static_cast<size_t>(i)] || v.size() != degre) continue;
            long ajout = 0;
            for (size_t a = 0; a < v.size(); ++a) {
                const auto& va = voisins[static_cast<size_t>(v[a])];
                for (size_t b = a + 1; b < v.size(); ++b)
                    if (!std::binary_search(va.begin(), va.end(), v[b])) ++ajout;
            }
            if (meilleur < 0 || ajout < moindre) {
                meilleur = i;
                moindre = ajout;
                if (ajout == 0) break;
            }
        }
        parti[static_cast<size_t>(meilleur)] = 1;
        perm_[static_cast<size_t>(k)] = meilleur;
        inv_[static_cast<size_t>(meilleur)] = k;
        std::vector<int> v = std::move(voisins[static_cast<size_t>(meilleur)]);
        for (int a : v) {
            auto& va = voisins[static_cast<size_t>(a)];
            va.erase(std::lower_bound(va.begin(), va.end(), meilleur));
            std::vector<int> u;
            u.reserve(va.size() + v.size());
            std::set_union(va.begin(), va.end(), v.begin(), v.end(), std::back_inserter(u));
            u.erase(std::remove(u.begin(), u.end(), a), u.end());
            va = std::move(u);
        }
        colonnes[static_cast<size_t>(k)] = std::move(v);
    }
    debut_.assign(static_cast<size_t>(n) + 1, 0);
    lignes_.clear();
    for (int k = 0; k < n; ++k) {
        std::vector<int> r;
        for (int a : colonnes[static_cast<size_t>(k)]) r.push_back(inv_[static_cast<size_t>(a)]);
        std::sort(r.begin(), r.end());
        lignes_.insert(lignes_.end(), r.begin(), r.end());
        debut_[static_cast<size_t>(k) + 1] = static_cast<int>(lignes_.size());
    }
    l_.assign(lignes_.size(), 0);
    d_.assign(static_cast<size_t>(n), 0);
    diagA_.assign(static_cast<size_t>(n), 0);
}

void CalCreux::vide()
{
    std::fill(l_.begin(), l_.end(), 0);
    std::fill(d_.begin(), d_.end(), 0);
    std::fill(diagA_.begin(), diagA_.end(), 0);
}

int CalCreux::position(int i, int j) const
{
    int a = inv_[static_cast<size_t>(i)], b = inv_[static_cast<size_t>(j)];
    if (a > b) std::swap(a, b);
    const auto d = lignes_.begin() + debut_[static_cast<size_t>(a)],
               f = lignes_.begin() + debut_[static_cast<size_t>(a) + 1];
    const auto p = std::lower_bound(d, f, b);
    return p != f && *p == b ? static_cast<int>(p - lignes_.begin()) : -1;
}

void CalCreux::ajoute(int i, int j, double v)
{
    if (i == j) {
        d_[static_cast<size_t>(inv_[static_cast<size_t>(i)])] += v;
        diagA_[static_cast<size_t>(inv_[static_cast<size_t>(i)])] += v;
        return;
    }
    const int p = position(i, j);
    if (p >= 0) l_[static_cast<size_t>(p)] += v;
}

double CalCreux::valeur(int i, int j) const
{
    if (i == j) return diagA_[static_cast<size_t>(inv_[static_cast<size_t>(i)])];
    const int p = position(i, j);
    return p >= 0 ? l_[static_cast<size_t>(p)] : 0;
}

int CalCreux::factorise()
{
    const size_t n = static_cast<size_t>(n_);
    if (n == 0) return 1;
    double moyenne = 0;
    for (double v : diagA_) moyenne += std::fabs(v);
    moyenne /= static_cast<double>(n);
    moyenne = std::min(moyenne, 1.0 / moyenne);
    double tol = moyenne * 2e-13;
    if (std::isnan(tol)) return 1;
    if (tol < 1e-30) tol = 2.2e-16;

    // Left-looking: the columns j < k that reach row k are kept in a list
    // per row (suivant_), each with the place of its next row (prochain_).
    std::vector<int> tete(n, -1), suivant(n, -1), prochain(n, 0);
    std::vector<double> w(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const int d = debut_[k], f = debut_[k + 1];
        for (int p = d; p < f; ++p) w[static_cast<size_t>(lignes_[static_cast<size_t>(p)])] = l_[static_cast<size_t>(p)];
        double dk = d_[k];
        for (int j = tete[k]; j >= 0;) {
            const int apres = suivant[static_cast<size_t>(j)];
            const int p0 = prochain[static_cast<size_t>(j)];
            const double lkj = l_[static_cast<size_t>(p0)];
            const double t = lkj * d_[static_cast<size_t>(j)];
            dk -= lkj * t;
            const int fj = debut_[static_cast<size_t>(j) + 1];
            for (int p = p0 + 1; p < fj; ++p)
                w[static_cast<size_t>(lignes_[static_cast<size_t>(p)])] -= l_[static_cast<size_t>(p)] * t;
            if (p0 + 1 < fj) {
                prochain[static_cast<size_t>(j)] = p0 + 1;
                const size_t r = static_cast<size_t>(lignes_[static_cast<size_t>(p0) + 1]);
                suivant[static_cast<size_t>(j)] = tete[r];
                tete[r] = j;
            }
            j = apres;
        }
        if (!(std::fabs(dk) >= tol)) return 1;
        d_[k] = dk;
        for (int p = d; p < f; ++p) {
            const size_t r = static_cast<size_t>(lignes_[static_cast<size_t>(p)]);
            l_[static_cast<size_t>(p)] = w[r] / dk;
            w[r] = 0;
        }
        if (d < f) {
            prochain[k] = d;
            const size_t r = static_cast<size_t>(lignes_[static_cast<size_t>(d)]);
            suivant[k] = tete[r];
            tete[r] = static_cast<int>(k);
        }
    }
    return 0;
}

void CalCreux::resous(std::vector<double>& b) const
{
    const size_t n = static_cast<size_t>(n_);
    std::vector<double> y(n);
    for (size_t k = 0; k < n; ++k) y[k] = b[static_cast<size_t>(perm_[k])];
    for (size_t k = 0; k < n; ++k)
        for (int p = debut_[k]; p < debut_[k + 1]; ++p)
            y[static_cast<size_t>(lignes_[static_cast<size_t>(p)])] -= l_[static_cast<size_t>(p)] * y[k];
    for (size_t k = 0; k < n; ++k) y[k] /= d_[k];
    for (size_t k = n; k-- > 0;) {
        double s = y[k];
        for (int p = debut_[k]; p < debut_[k + 1]; ++p)
            s -= l_[static_cast<size_t>(p)] * y[static_cast<size_t>(lignes_[static_cast<size_t>(p)])];
        y[k] = s;
    }
    for (size_t k = 0; k < n; ++k) b[static_cast<size_t>(perm_[k])] = y[k];
}

std::vector<double> CalCreux::diagonaleInverse() const
{
    // (a^-1)ii = sum over k of z_k^2 / d_k with z = L^-1 e_i: only the ranks
    // from i's on are touched.
    const size_t n = static_cast<size_t>(n_);
    std::vector<double> r(n, 0), z(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t k0 = static_cast<size_t>(inv_[i]);
        z[k0] = 1;
        double s = 0;
        for (size_t k = k0; k < n; ++k) {
            const double zk = z[k];
            if (zk == 0) continue;
            s += zk * zk / d_[k];
            for (int p = debut_[k]; p < debut_[k + 1]; ++p)
                z[static_cast<size_t>(lignes_[static_cast<size_t>(p)])] -= l_[static_cast<size_t>(p)] * zk;
            z[k] = 0;
        }
        r[i] = s;
    }
    return r;
}
