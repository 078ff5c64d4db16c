// CalCreux: minimum-degree order on the quotient graph or nested dissection
// by position, symbolic pattern by the elimination tree, left-looking LDL'.
#include "wyn/cadastre/calage/Creux.h"

#include <algorithm>
#include <cmath>

namespace {

// Minimum degree on the quotient graph (the order of an approximate
// minimum degree method, with exact external degrees): an eliminated
// unknown becomes an element that stands for the clique of its
// neighbours and absorbs the elements it covers; unknowns with the same
// neighbours and elements are merged into one supervariable and
// eliminated together. The elimination order, from the graph's
// neighbour lists.
std::vector<int> ordreDegreMinimum(const std::vector<std::vector<int>>& voisins)
{
    const int n = static_cast<int>(voisins.size());
    enum : char { VARIABLE, ELEMENT, ABSORBEE, MORT };
    std::vector<char> etat(static_cast<size_t>(n), VARIABLE);
    std::vector<std::vector<int>> a(voisins), e(static_cast<size_t>(n)), l(static_cast<size_t>(n)),
        membres(static_cast<size_t>(n));
    std::vector<int> nv(static_cast<size_t>(n), 1), degre(static_cast<size_t>(n)), marque(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) degre[static_cast<size_t>(i)] = static_cast<int>(a[static_cast<size_t>(i)].size());
    std::vector<int> ordre;
    ordre.reserve(static_cast<size_t>(n));
    int tour = 0;
    const auto vivante = [&](int j) { return etat[static_cast<size_t>(j)] == VARIABLE; };
    while (static_cast<int>(ordre.size()) < n) {
        int p = -1;
        // Least degree; ties to the lowest unknown (the least fill among the
        // tie rules tried on the block of sheets).
        for (int i = 0; i < n; ++i)
            if (vivante(i) && (p < 0 || degre[static_cast<size_t>(i)] < degre[static_cast<size_t>(p)])) p = i;
        if (p < 0) break;
        const size_t up = static_cast<size_t>(p);
        // The new element: the live neighbours of p and of its elements.
        ++tour;
        marque[up] = tour;
        std::vector<int> lp;
        for (int j : a[up])
            if (vivante(j) && marque[static_cast<size_t>(j)] != tour) marque[static_cast<size_t>(j)] = tour, lp.push_back(j);
        for (int x : e[up]) {
            if (etat[static_cast<size_t>(x)] != ELEMENT) continue;
            for (int j : l[static_cast<size_t>(x)])
                if (vivante(j) && marque[static_cast<size_t>(j)] != tour)
                    marque[static_cast<size_t>(j)] = tour, lp.push_back(j);
            etat[static_cast<size_t>(x)] = MORT;
            std::vector<int>().swap(l[static_cast<size_t>(x)]);
        }
        ordre.push_back(p);
        ordre.insert(ordre.end(), membres[up].begin(), membres[up].end());
        etat[up] = ELEMENT;
        l[up] = lp;
        std::vector<int>().swap(a[up]);
        std::vector<int>().swap(e[up]);
        // Its unknowns: the covered elements and neighbours dropped.
        for (int i : lp) {
            auto& ei = e[static_cast<size_t>(i)];
            ei.erase(std::remove_if(ei.begin(), ei.end(), [&](int x) { return etat[static_cast<size_t>(x)] != ELEMENT; }),
                     ei.end());
            ei.push_back(p);
            std::sort(ei.begin(), ei.end());
            auto& ai = a[static_cast<size_t>(i)];
            ai.erase(std::remove_if(ai.begin(), ai.end(),
                                    [&](int j) { return !vivante(j) || marque[static_cast<size_t>(j)] == tour; }),
                     ai.end());
        }
        // Unknowns whose neighbours and elements are the same: one.
        for (size_t u = 0; u < lp.size(); ++u) {
            const int i = lp[u];
            if (!vivante(i)) continue;
            for (size_t w = u + 1; w < lp.size(); ++w) {
                const int j = lp[w];
                if (!vivante(j) || e[static_cast<size_t>(i)] != e[static_cast<size_t>(j)] ||
                    a[static_cast<size_t>(i)] != a[static_cast<size_t>(j)])
                    continue;
                nv[static_cast<size_t>(i)] += nv[static_cast<size_t>(j)];
                nv[static_cast<size_t>(j)] = 0;
                etat[static_cast<size_t>(j)] = ABSORBEE;
                auto& mi = membres[static_cast<size_t>(i)];
                mi.push_back(j);
                mi.insert(mi.end(), membres[static_cast<size_t>(j)].begin(), membres[static_cast<size_t>(j)].end());
                std::vector<int>().swap(membres[static_cast<size_t>(j)]);
            }
        }
        // External degrees of the unknowns of the element.
        for (int i : lp) {
            if (!vivante(i)) continue;
            ++tour;
            marque[static_cast<size_t>(i)] = tour;
            int d = 0;
            for (int j : a[static_cast<size_t>(i)])
                if (vivante(j) && marque[static_cast<size_t>(j)] != tour)
                    marque[static_cast<size_t>(j)] = tour, d += nv[static_cast<size_t>(j)];
            for (int x : e[static_cast<size_t>(i)])
                for (int j : l[static_cast<size_t>(x)])
                    if (vivante(j) && marque[static_cast<size_t>(j)] != tour)
                        marque[static_cast<size_t>(j)] = tour, d += nv[static_cast<size_t>(j)];
            degre[static_cast<size_t>(i)] = d;
        }
        // The element keeps its live unknowns only.
        auto& lq = l[up];
        lq.erase(std::remove_if(lq.begin(), lq.end(), [&](int j) { return !vivante(j); }), lq.end());
    }
    return ordre;
}

// The factor's pattern for an elimination order: a column's rows are its
// later neighbours and the rows its children in the elimination tree pass
// up. Gives the number of rows below the diagonal; fills debut and lignes
// when given.
std::size_t motif(const std::vector<std::vector<int>>& voisins, const std::vector<int>& perm,
                  const std::vector<int>& inv, std::vector<int>* debut, std::vector<int>* lignes)
{
    const size_t n = voisins.size();
    std::vector<std::vector<int>> recus(n);
    std::vector<int> marque(n, -1), r;
    if (debut) debut->assign(n + 1, 0);
    if (lignes) lignes->clear();
    std::size_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        const int ik = static_cast<int>(k);
        r.clear();
        marque[k] = ik;
        for (int j : voisins[static_cast<size_t>(perm[k])]) {
            const int rj = inv[static_cast<size_t>(j)];
            if (rj > ik && marque[static_cast<size_t>(rj)] != ik) marque[static_cast<size_t>(rj)] = ik, r.push_back(rj);
        }
        for (int rj : recus[k])
            if (marque[static_cast<size_t>(rj)] != ik) marque[static_cast<size_t>(rj)] = ik, r.push_back(rj);
        std::vector<int>().swap(recus[k]);
        std::sort(r.begin(), r.end());
        if (!r.empty()) {
            auto& parent = recus[static_cast<size_t>(r.front())];
            parent.insert(parent.end(), r.begin() + 1, r.end());
        }
        total += r.size();
        if (lignes) lignes->insert(lignes->end(), r.begin(), r.end());
        if (debut) (*debut)[k + 1] = static_cast<int>(total);
    }
    return total;
}

// Nested dissection by position: the set is cut at the median of its
// longer side, and the fewest unknowns that cover every coupling across
// the cut (a minimum vertex cover of the cut's bipartite graph, from a
// maximum matching) are eliminated after both halves, which are cut in
// turn. Sheets meet only through their shared points, so the covers are
// lines of points and the sheets' own unknowns stay in the halves. Small
// sets keep the minimum-degree ranks.
class Dissection {
public:
    Dissection(const std::vector<std::vector<int>>& voisins, const std::vector<CalCreux::Position>& pos,
               const std::vector<int>& rangDegre)
        : v_(voisins), pos_(pos), rang_(rangDegre), cote_(voisins.size(), 0), apparie_(voisins.size(), -1),
          vu_(voisins.size(), 0)
    {
    }

    std::vector<int> ordre()
    {
        std::vector<int> tous(v_.size());
        for (size_t i = 0; i < tous.size(); ++i) tous[i] = static_cast<int>(i);
        coupe(std::move(tous));
        return std::move(ordre_);
    }

private:
    static constexpr size_t kFeuille = 8;

    void parRang(std::vector<int>& s) const
    {
        std::sort(s.begin(), s.end(), [&](int a, int b) { return rang_[static_cast<size_t>(a)] < rang_[static_cast<size_t>(b)]; });
    }

    void coupe(std::vector<int> s)
    {
        if (s.size() <= kFeuille) return feuille(s);
        double x0 = pos_[static_cast<size_t>(s[0])].x, x1 = x0, y0 = pos_[static_cast<size_t>(s[0])].y, y1 = y0;
        for (int i : s) {
            const auto& p = pos_[static_cast<size_t>(i)];
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const bool enX = x1 - x0 >= y1 - y0;
        const auto c = [&](int i) { return enX ? pos_[static_cast<size_t>(i)].x : pos_[static_cast<size_t>(i)].y; };
        std::vector<double> valeurs;
        valeurs.reserve(s.size());
        for (int i : s) valeurs.push_back(c(i));
        std::sort(valeurs.begin(), valeurs.end());
        // Cuts tried at the distinct values between the 35 % and 65 %
        // quantiles (the 64 nearest the median): the one with the smallest
        // cover wins, the most even one among equals. Points lie on the
        // sheets' edges, so the best cut is usually at an edge rather than at
        // the exact median.
        const size_t n = valeurs.size(), bas = n * 35 / 100, haut = std::max(bas + 1, n * 65 / 100);
        std::vector<size_t> essais;
        for (size_t q = bas; q < haut; ++q)
            if (q == bas || valeurs[q - 1] != valeurs[q]) essais.push_back(q);
        const auto loin = [&](size_t q) { return q > n / 2 ? q - n / 2 : n / 2 - q; };
        std::stable_sort(essais.begin(), essais.end(), [&](size_t x, size_t y) { return loin(x) < loin(y); });
        if (essais.size() > 64) essais.resize(64);
        std::vector<int> a, b, separateur;
        size_t meilleure = 0;
        bool trouve = false;
        for (size_t q : essais) {
            const double m = valeurs[q];
            std::vector<int> ca, cb;
            for (int i : s) (c(i) < m ? ca : cb).push_back(i);
            if (ca.empty() || cb.empty()) continue;
            for (int i : ca) cote_[static_cast<size_t>(i)] = 1;
            for (int i : cb) cote_[static_cast<size_t>(i)] = 2;
            std::vector<int> sep = couverture(ca);
            for (int i : s) cote_[static_cast<size_t>(i)] = 0;
            const size_t ecart = ca.size() > cb.size() ? ca.size() - cb.size() : cb.size() - ca.size();
            if (!trouve || sep.size() < separateur.size() || (sep.size() == separateur.size() && ecart < meilleure)) {
                trouve = true;
                meilleure = ecart;
                a.swap(ca), b.swap(cb), separateur.swap(sep);
            }
        }
        if (!trouve) return feuille(s);
        for (int i : separateur) cote_[static_cast<size_t>(i)] = 3;
        const auto retire = [&](std::vector<int>& t) {
            t.erase(std::remove_if(t.begin(), t.end(), [&](int i) { return cote_[static_cast<size_t>(i)] == 3; }), t.end());
        };
        retire(a), retire(b);
        for (int i : separateur) cote_[static_cast<size_t>(i)] = 0;
        std::vector<int>().swap(s);
        coupe(std::move(a));
        coupe(std::move(b));
        feuille(separateur);
    }

    void feuille(std::vector<int>& s)
    {
        parRang(s);
        ordre_.insert(ordre_.end(), s.begin(), s.end());
    }

    // Side 1 against side 2 (cote_): the unknowns of a minimum cover of the
    // edges between them (König).
    std::vector<int> couverture(const std::vector<int>& a)
    {
        std::vector<int> gauche;
        for (int i : a)
            for (int j : v_[static_cast<size_t>(i)])
                if (cote_[static_cast<size_t>(j)] == 2) {
                    gauche.push_back(i);
                    break;
                }
        for (int i : gauche) {
            ++tour_;
            augmente(i);
        }
        // Alternating walk from the unmatched left unknowns: the cover is
        // the left ones not reached and the right ones reached.
        ++tour_;
        std::vector<int> pile;
        for (int i : gauche)
            if (apparie_[static_cast<size_t>(i)] < 0) vu_[static_cast<size_t>(i)] = tour_, pile.push_back(i);
        std::vector<int> droite;
        while (!pile.empty()) {
            const int i = pile.back();
            pile.pop_back();
            for (int j : v_[static_cast<size_t>(i)]) {
                if (cote_[static_cast<size_t>(j)] != 2 || vu_[static_cast<size_t>(j)] == tour_) continue;
                vu_[static_cast<size_t>(j)] = tour_;
                droite.push_back(j);
                const int k = apparie_[static_cast<size_t>(j)];
                if (k >= 0 && vu_[static_cast<size_t>(k)] != tour_) vu_[static_cast<size_t>(k)] = tour_, pile.push_back(k);
            }
        }
        std::vector<int> r;
        for (int i : gauche)
            if (vu_[static_cast<size_t>(i)] != tour_) r.push_back(i);
        r.insert(r.end(), droite.begin(), droite.end());
        for (int i : gauche)
            if (apparie_[static_cast<size_t>(i)] >= 0) apparie_[static_cast<size_t>(apparie_[static_cast<size_t>(i)])] = -1;
        for (int i : gauche) apparie_[static_cast<size_t>(i)] = -1;
        return r;
    }

    // An augmenting path from a left unknown (depth-first, iterative).
    void augmente(int depart)
    {
        struct Pas {
            int i;
            size_t k;
        };
        std::vector<Pas> pile{{depart, 0}};
        while (!pile.empty()) {
            Pas& p = pile.back();
            const auto& vi = v_[static_cast<size_t>(p.i)];
            if (p.k == vi.size()) {
                pile.pop_back();
                continue;
            }
            const int j = vi[p.k++];
            if (cote_[static_cast<size_t>(j)] != 2 || vu_[static_cast<size_t>(j)] == tour_) continue;
            vu_[static_cast<size_t>(j)] = tour_;
            const int k = apparie_[static_cast<size_t>(j)];
            if (k < 0) {
                // Flip the path: each left unknown on the stack takes the
                // right unknown it went through.
                int libre = j;
                for (size_t q = pile.size(); q-- > 0;) {
                    const int g = pile[q].i;
                    const int ancien = apparie_[static_cast<size_t>(g)];
                    apparie_[static_cast<size_t>(g)] = libre;
                    apparie_[static_cast<size_t>(libre)] = g;
                    libre = ancien;
                }
                return;
            }
            pile.push_back({k, 0});
        }
    }

    const std::vector<std::vector<int>>& v_;
    const std::vector<CalCreux::Position>& pos_;
    const std::vector<int>& rang_;
    std::vector<char> cote_;
    std::vector<int> apparie_, vu_;
    int tour_ = 0;
    std::vector<int> ordre_;
};

}  // namespace

void CalCreux::structure(int n, const std::vector<std::pair<int, int>>& paires, const std::vector<Position>& positions)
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
    perm_ = ordreDegreMinimum(voisins);
    const auto inverse = [n](const std::vector<int>& perm) {
        std::vector<int> inv(static_cast<size_t>(n), -1);
        for (int k = 0; k < n; ++k) inv[static_cast<size_t>(perm[static_cast<size_t>(k)])] = k;
        return inv;
    };
    inv_ = inverse(perm_);
    const bool places = positions.size() == static_cast<size_t>(n) &&
                        std::all_of(positions.begin(), positions.end(),
                                    [](const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    if (places && n > 0) {
        std::vector<int> perm = Dissection(voisins, positions, inv_).ordre();
        std::vector<int> inv = inverse(perm);
        if (motif(voisins, perm, inv, nullptr, nullptr) < motif(voisins, perm_, inv_, nullptr, nullptr)) {
            perm_.swap(perm);
            inv_.swap(inv);
        }
    }
    motif(voisins, perm_, inv_, &debut_, &lignes_);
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
