// SALTIPT's grid search against the command's literal loop over every
// object in list order, on random drawings that put objects on the grid's
// cell borders, at negative coordinates, twice at one place (equal gaps:
// the first object wins) and at z 0, in both modes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "wyn/drafting/AltiRecherche.h"

namespace {

int litteral(const std::vector<AltiCible>& c, const AltiTexte& t, double distance, bool altitude)
{
    double meilleur = 100000;
    int g = -1;
    for (size_t i = 0; i < c.size(); ++i) {
        double e;
        if (alti_ecart(c[i], t, distance, altitude, e) && e < meilleur) meilleur = e, g = static_cast<int>(i);
    }
    return g >= 0 && meilleur <= distance * t.h ? g : -1;
}

TEST(AltiRecherche, GridChoosesAsTheLiteralLoop)
{
    std::mt19937_64 alea(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (const double cellule : {0.5, 3.0, 40.0}) {
        std::vector<AltiCible> c;
        for (int i = 0; i < 400; ++i) {
            // Whole multiples of the cell side put objects on its borders.
            const double x = std::round(-50 + 100 * u(alea)), y = std::round(-50 + 100 * u(alea));
            c.push_back({x, y, u(alea) < 0.3 ? 0.0 : std::round(1000 * u(alea)) / 100});
            if (i % 10 == 0) c.push_back(c.back());  // the same place twice
        }
        const AltiIndex index(c, cellule);
        int trouves = 0;
        for (int k = 0; k < 2000; ++k) {
            const AltiCible& p = c[static_cast<size_t>(k) % c.size()];
            AltiTexte t{};
            t.h = 0.2 + 2 * u(alea);
            t.rotation = 6.3 * u(alea);
            t.largeur = 4 * 0.9 * t.h, t.haut = t.h;
            t.x = p.x + 6 * (u(alea) - 0.5), t.y = p.y + 6 * (u(alea) - 0.5);
            t.altitude = p.z + 0.04 * (u(alea) - 0.5);
            for (const bool altitude : {true, false}) {
                const int g = index.choisit(t, 3.0, altitude);
                ASSERT_EQ(g, litteral(c, t, 3.0, altitude)) << cellule << " " << k;
                trouves += g >= 0;
            }
        }
        EXPECT_GT(trouves, 1000);
    }
}

// The letters of where the point lies, in the text's own frame.
TEST(AltiRecherche, DirectionLetters)
{
    AltiTexte t{};
    t.x = 10, t.y = 10, t.h = 1, t.rotation = M_PI / 2, t.largeur = 5, t.haut = 1;
    // Turned a quarter: along is +y, across is -x.
    EXPECT_EQ(alti_lettres({10.5, 12, 0}, t), "N");   // below the baseline, under the middle
    EXPECT_EQ(alti_lettres({8, 12, 0}, t), "S");      // above its top
    EXPECT_EQ(alti_lettres({10.5, 9, 0}, t), "NE");   // before its start
    EXPECT_EQ(alti_lettres({8, 16, 0}, t), "SO");     // beyond its end
    EXPECT_EQ(alti_lettres({9.5, 12, 0}, t), "");     // within
}

}  // namespace
