// SALTIPT's search in the altitude mode: 2 x 10^4 texts and 2 x 10^4
// points, the command's grid (AltiIndex) beside nanoflann's k-d tree
// radius searches followed by the same gap rule; both must give the same
// text-to-point choices, checked against the command's literal loop over
// every object on a share of the texts. One run; total time (index, texts
// and choices) and peak memory printed.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <nanoflann.hpp>

#include "bench/Mesure.h"
#include "wyn/drafting/AltiRecherche.h"

namespace {

struct Nuage {
    const std::vector<AltiCible>& c;
    size_t kdtree_get_point_count() const { return c.size(); }
    double kdtree_get_pt(size_t i, size_t d) const { return d == 0 ? c[i].x : c[i].y; }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};

using Arbre = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Nuage>, Nuage, 2>;

// The command's rule over every object, in list order.
int litteral(const std::vector<AltiCible>& c, const AltiTexte& t, double distance)
{
    double meilleur = 100000;
    int g = -1;
    for (size_t i = 0; i < c.size(); ++i) {
        double e;
        if (alti_ecart(c[i], t, distance, true, e) && e < meilleur) meilleur = e, g = static_cast<int>(i);
    }
    return g >= 0 && meilleur <= distance * t.h ? g : -1;
}

}  // namespace

int main()
{
    constexpr size_t n = 20000;
    constexpr double distance = 3.0;
    std::mt19937_64 alea(74);
    std::uniform_real_distribution<double> u01(0, 1);
    // Points 10 m apart on average over a square, a fifth at z 0.
    const double cote = 10 * std::sqrt(static_cast<double>(n));
    std::vector<AltiCible> points(n);
    for (AltiCible& p : points) p = {cote * u01(alea), cote * u01(alea), u01(alea) < 0.2 ? 0.0 : 100 + 50 * u01(alea)};
    // Each text near a point: 0.5 to 1.5 high, turned anyhow, its altitude
    // the point's within 2 cm, six characters long.
    std::vector<AltiTexte> textes(n);
    for (size_t i = 0; i < n; ++i) {
        const AltiCible& p = points[(i * 7919) % n];
        AltiTexte& t = textes[i];
        t.h = 0.5 + u01(alea);
        t.rotation = 2 * M_PI * u01(alea);
        t.largeur = 6 * 0.9 * t.h, t.haut = t.h;
        const double along = -t.largeur * u01(alea), across = t.h * (0.2 + u01(alea));
        t.x = p.x + along * std::cos(t.rotation) - across * std::sin(t.rotation);
        t.y = p.y + along * std::sin(t.rotation) + across * std::cos(t.rotation);
        t.altitude = (p.z == 0 ? 100 + 50 * u01(alea) : p.z) + 0.02 * (u01(alea) - 0.5);
    }

    const double t0 = bench::now();
    double portee = 0;
    for (const AltiTexte& t : textes) portee += alti_portee(t, distance);
    const AltiIndex index(points, portee / static_cast<double>(n));
    std::vector<int> grille(n);
    for (size_t i = 0; i < n; ++i) grille[i] = index.choisit(textes[i], distance, true);
    const double t1 = bench::now();

    Nuage nuage{points};
    Arbre arbre(2, nuage, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    arbre.buildIndex();
    std::vector<int> kd(n);
    std::vector<std::pair<unsigned, double>> trouves;
    nanoflann::SearchParams sp;
    sp.sorted = false;
    for (size_t i = 0; i < n; ++i) {
        const AltiTexte& t = textes[i];
        const double q[2] = {t.x, t.y}, r = alti_portee(t, distance);
        trouves.clear();
        arbre.radiusSearch(q, r * r, trouves, sp);
        double meilleur = 100000;
        int g = -1;
        for (const auto& [k, d2] : trouves) {
            double e;
            if (!alti_ecart(points[k], t, distance, true, e)) continue;
            if (e < meilleur || (e == meilleur && static_cast<int>(k) < g)) meilleur = e, g = static_cast<int>(k);
        }
        kd[i] = g >= 0 && meilleur <= distance * t.h ? g : -1;
    }
    const double t2 = bench::now();

    size_t differents = 0, litteraux = 0, trouvesTous = 0;
    for (size_t i = 0; i < n; ++i) {
        if (grille[i] != kd[i]) ++differents;
        if (grille[i] >= 0) ++trouvesTous;
    }
    for (size_t i = 0; i < n; i += 40)
        if (litteral(points, textes[i], distance) != grille[i]) ++litteraux;
    std::printf("SALTIPT search, altitude mode: %zu texts, %zu points, %zu texts placed\n", n, n, trouvesTous);
    std::printf("  grid (command)     %8.2f ms\n", 1000 * (t1 - t0));
    std::printf("  nanoflann k-d tree %8.2f ms\n", 1000 * (t2 - t1));
    std::printf("  ratio grid / nanoflann %.2f (goal <= 1.2)\n", (t1 - t0) / (t2 - t1));
    std::printf("  choices different from nanoflann's: %zu; from the literal loop (1 text in 40): %zu\n", differents,
                litteraux);
    std::printf("  peak memory %ld kB\n", bench::peakKb());
    return differents || litteraux ? 1 : 0;
}
