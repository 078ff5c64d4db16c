// Signed areas of contour layers: squares both ways, a half-disc, and
// random outlines of lines and arcs against python3-shapely's area of the
// densified outline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/Contours.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Couches.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Contours : public BaseDeTest {};

TEST_F(Contours, SquaresAndHalfDisc)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    ASSERT_NE(c, nullptr);
    const int32_t h[] = {0, 0, 0, 10000, 10000, 10000, 10000, 0};
    for (int i = 0; i < 4; ++i)
        ligne(c, h[2 * i], h[2 * i + 1], 0, h[(2 * i + 2) % 8], h[(2 * i + 3) % 8], 0);
    double aire = 0;
    EXPECT_EQ(vc_surface(c), 1);
    EXPECT_EQ(vc_sens(c, &aire), 1);
    EXPECT_EQ(aire, 1);

    Couche* d = vc_init("D", "*", "*", nullptr, 0);
    for (int i = 4; i > 0; --i)
        ligne(d, h[(2 * i) % 8], h[(2 * i + 1) % 8], 0, h[2 * i - 2], h[2 * i - 1], 0);
    EXPECT_EQ(vc_surface(d), -1);
    EXPECT_EQ(vc_sens(d, nullptr), 0);

    Couche* m = vc_init("M", "*", "*", nullptr, 0);
    arc(m, -10000, 0, 10000, 0, -kPi);
    ligne(m, 10000, 0, 0, -10000, 0, 0);
    EXPECT_NEAR(vc_surface(m), kPi / 2, 1e-15);

    Couche* vide = vc_init("V", "*", "*", nullptr, 0);
    EXPECT_EQ(vc_surface(vide), 0);
}

TEST_F(Contours, RandomOutlinesAgainstShapely)
{
    std::mt19937 g(37162);
    std::uniform_real_distribution<double> r(50, 80), b(-0.4, 0.4), pas(0.3, 1.2);
    std::string lignes;
    std::vector<Couche*> couches;
    std::vector<double> ecarts;
    for (int k = 0; k < 40; ++k) {
        // A star-shaped outline run clockwise (or not), gently curved edges.
        std::vector<std::array<int32_t, 2>> p;
        for (double a = 0; a < 2 * kPi - 0.3; a += pas(g)) {
            const double ra = r(g);
            p.push_back({static_cast<int32_t>(std::lround(ra * std::cos(-a) * 10000)),
                         static_cast<int32_t>(std::lround(ra * std::sin(-a) * 10000))});
        }
        if (k % 2) std::reverse(p.begin(), p.end());
        Couche* c = vc_init(("R" + std::to_string(k)).c_str(), "*", "*", nullptr, 0);
        ASSERT_NE(c, nullptr);
        lignes += "AIRE";
        // What the chords of 2^-16 of a turn leave out of each arc's
        // segment: R^2 |s| dtheta^2 / 12, with a margin.
        const double dtheta = 2 * kPi / 65536;
        double ecart = 1e-9;
        for (size_t i = 0; i < p.size(); ++i) {
            const auto& q = p[(i + 1) % p.size()];
            const double s = (i % 3 == 2) ? 0 : b(g);
            if (s == 0) ligne(c, p[i][0], p[i][1], 0, q[0], q[1], 0);
            else arc(c, p[i][0], p[i][1], q[0], q[1], s);
            if (s != 0) {
                const double corde = std::hypot(double(q[0]) - p[i][0], double(q[1]) - p[i][1]) * 1e-4;
                const double R = corde / 2 / std::sin(std::fabs(s) / 2);
                ecart += 1.5 * R * R * std::fabs(s) * dtheta * dtheta / 12;
            }
            lignes += " " + texte(p[i][0] * 1e-4) + " " + texte(p[i][1] * 1e-4) + " " + texte(s);
        }
        lignes += "\n";
        couches.push_back(c);
        ecarts.push_back(ecart);
    }
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), couches.size());
    for (size_t k = 0; k < couches.size(); ++k) {
        EXPECT_NEAR(vc_surface(couches[k]), ref[k], ecarts[k]) << k;
        EXPECT_EQ(vc_sens(couches[k], nullptr), k % 2 ? 0 : 1) << k;
    }
}

// A copy's ring number in its turn-back word.
void anneau(Vecteur* v, uint16_t n)
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, dg_sauve), &n, sizeof n);
}

void rectangle(Couche* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool horaire, uint16_t n)
{
    const int32_t h[] = {x0, y0, x0, y1, x1, y1, x1, y0};
    for (int k = 0; k < 4; ++k) {
        const int i = horaire ? k : 3 - k, j = horaire ? (k + 1) % 4 : (6 - k) % 4;
        anneau(ligne(c, h[2 * i], h[2 * i + 1], 0, h[2 * j], h[2 * j + 1], 0), n);
    }
}

TEST_F(Contours, SurfacesListing)
{
    Couche* c = vc_init("H", "*", "*", nullptr, 0);
    rectangle(c, 0, 0, 10000, 123456789, true, 1);
    Sortie sortie;
    double p = 0;
    etat_contour.alerte = 1;
    EXPECT_NEAR(vc_liste_surfaces(c, 0, &p), 12345.6789, 1e-9);
    EXPECT_NEAR(p, 24693.3578, 1e-9);
    const std::string ligne1 = std::string(" : ") + "     12345.6789" + "   " + "     24693.3578" + "      " + "   1" +
                               "  " + "23  " + "46";
    EXPECT_EQ(texte(), "\ncontour          superficie         périmètre        ha   a  ca"
                       "\nintérieur" + ligne1 + "\nTOTAL     :" + ligne1.substr(2) + "\n");

    // An island reached by a link segment: one inside and one outside ring,
    // a total below one hectare.
    Couche* d = vc_init("I", "*", "*", nullptr, 0);
    rectangle(d, 0, 0, 1000000, 1000000, true, 1);
    rectangle(d, 100000, 100000, 200000, 200000, false, 2);
    uint8_t pile[12] = {1, 9, 9, 9};
    etat_contour.pile_liaisons = pile;
    etat_contour.taille_pile = 12;
    texte().clear();
    EXPECT_NEAR(vc_liste_surfaces(d, 1, nullptr), 9900, 1e-9);
    EXPECT_EQ(pile[1], 1);
    EXPECT_EQ(pile[2], 0);
    EXPECT_EQ(texte(), "\ncontour          superficie         périmètre        ha   a  ca"
                       "\nintérieur :      10000.0000          400.0000         1  00  00"
                       "\nextérieur :        100.0000           40.0000            01  00"
                       "\nTOTAL     :       9900.0000          440.0000            99  00\n");
    etat_contour.pile_liaisons = nullptr;
    etat_contour.taille_pile = 0;
    etat_contour.alerte = 0;
    texte().clear();
    EXPECT_NEAR(vc_liste_surfaces(d, 1, nullptr), 9900, 1e-9);
    EXPECT_EQ(texte(), "");
}

}  // namespace
