// The French listings of the fits on the console (read back from the text
// window): headers, iteration lines, convergence marks, failures and the
// divergence limits.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "fundal/tests/fenetre_texte.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "formes.h"

namespace {

using formes::V3;
using tavik::test::consoleOutput;

// Gives 20 points at distance r from c, 4 rings of 5. Each ring is turned one radian further than
// the one before, as i also enters the second angle. The counts of 20 in the expected listing come
// from here.
std::vector<V3> sphere(const V3& c, double r)
{
    std::vector<V3> p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) p.push_back(c + formes::direction(0.4 + i * 0.7, j * 1.2 + i) * r);
    return p;
}

int compte(const std::string& texte, const std::string& motif)
{
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// The last "nombre d'itérations : k" of a listing.
int iterations(const std::string& texte)
{
    // The key ends in a colon, so the rule line "nombre d'itérations > 3" of the same listing is
    // not taken for a result. rfind picks the last fit when several are listed, atoi stops at the
    // first non-digit, and -1 means that there is no such line.
    const std::string cle = "nombre d'itérations : ";
    const std::size_t p = texte.rfind(cle);
    return p == std::string::npos ? -1 : std::atoi(texte.c_str() + p + cle.size());
}

TEST(Listings, SphereFit)
{
    auto t = formes::table(sphere(V3(10, 20, 30), 5), 0.002);
    sObjetsGeom set;
    int r = 0;
    const std::string l = consoleOutput([&] { r = set.MCarreSphere(t.get()); });
    ASSERT_EQ(r, 1);
    for (const char* ligne :
         {"\n===============================\nCALCUL : SPHERE MOINDRES CARRES\n", "\nNombre de points : 20",
          "\n - nombre d'itérations > 3 et accroissement > 1.5", "\nbarycentre( ",
          "\nInconnues : 4\n   * Xc, Yc, Zc, R\nEquations : 20", "\n* Itération 1\n---------------",
          "\n6)Résultats", "\nLe calcul des Moindres Carrés a convergé",
          "\nTranslation du centre de la sphère :"})
        EXPECT_NE(l.find(ligne), std::string::npos) << ligne;
    // The first correction is large, the last one small; one mark per
    // iteration.
    const std::size_t premiere = l.find("\ncorrection maximum : ");
    ASSERT_NE(premiere, std::string::npos);
    EXPECT_NE(l.find("(>0.0001)", premiere), std::string::npos);
    const int k = iterations(l);
    EXPECT_GE(k, 2);
    EXPECT_EQ(compte(l, "\ncorrection maximum : "), k);
    // One mark below the limit shows that the fit stops at the first correction under it and does
    // not iterate further.
    EXPECT_EQ(compte(l, "(<0.0001)"), 1);
}

TEST(Listings, GenericFitAndItsFailures)
{
    auto t = formes::table(sphere(V3(10, 20, 30), 5), 0.002);
    sObjetsGeom set;
    int r = 0;
    std::string l = consoleOutput([&] { r = C_MCarreGenerique(&set, 4, t.get()); });
    ASSERT_EQ(r, 1);
    EXPECT_NE(l.find("\nCALCUL Sphère Moindres Carrés"), std::string::npos);
    EXPECT_NE(l.find("\nCoefficients (après translation) : 10.0000"), std::string::npos);
    EXPECT_NE(l.find("\n equ.0, Res="), std::string::npos);
    EXPECT_EQ(compte(l, "\n* Itération "), iterations(l));

    // Points on a line fix no circle.
    std::vector<V3> ligne;
    for (int i = 0; i < 6; ++i) ligne.push_back(V3(i, 2 * i, 3 * i));
    t = formes::table(ligne, 0.002);
    // Kind 1 looks for the largest triangle among the points; on one line no triangle has an area,
    // so it stops with its own message.
    l = consoleOutput([&] { r = C_MCarreGenerique(&set, 1, t.get()); });
    EXPECT_EQ(r, 0);
    EXPECT_NE(l.find("Arret : les points sont alignés pour le Calcul d'un triangle max"), std::string::npos);
    l = consoleOutput([&] { r = C_MCarreCercle(&set, t.get()); });
    EXPECT_EQ(r, 0);
    // Either failure is accepted, since rounding can decide whether the matrix of such points is
    // exactly singular or still inverts into growing corrections.
    EXPECT_TRUE(l.find("\nInversion de Matrice Impossible") != std::string::npos ||
                l.find("\nLe calcul des Moindres Carrés diverge (") != std::string::npos);
}

TEST(Listings, PlaneAndCylinderFits)
{
    std::vector<V3> plan;
    // These points follow z = x/6 + y/8, with 1 cm added on every other one. The ripple leaves
    // residuals that no plane can remove.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) plan.push_back(V3(i * 3.0, j * 2.0, 0.5 * i + 0.25 * j + 0.01 * ((i + j) % 2)));
    auto t = formes::table(plan, 0.002);
    sObjetsGeom set;
    int r = 0;
    std::string l = consoleOutput([&] { r = C_MCarrePlan(&set, t.get()); });
    ASSERT_EQ(r, 1);
    for (const char* ligne : {"CALCUL PLAN MC \n", "Début du calcul itératif \n", "* Itération 1 \n",
                              "Normalisation du vecteur normal \n", "Ajustement du coefficient d \n",
                              "Le calcul des Moindres Carrés a convergé (nombre d'itérations : "})
        EXPECT_NE(l.find(ligne), std::string::npos) << ligne;
    // The plane's limit is 0.00001, ten times finer than the sphere's 0.0001.
    EXPECT_TRUE(std::regex_search(l, std::regex("correction maximum : [0-9.]+ \\(<0.00001\\)\n")));

    std::vector<V3> cyl;
    for (int h = 0; h < 4; ++h)
        for (int i = 0; i < 6; ++i) cyl.push_back(V3(2 * std::cos(i + h), 2 * std::sin(i + h), h * 1.5));
    t = formes::table(cyl, 0.002);
    l = consoleOutput([&] { r = C_MCarreCylindre(&set, t.get(), 0, 0, 1); });
    ASSERT_EQ(r, 1);
    EXPECT_NE(l.find("\nVecteur directeur de l'axe : ( 0.000000 , 0.000000 , 1.000000 )"), std::string::npos);
    // The 4 rings of 6 points give 24 equations; the other two are added by the fit itself.
    EXPECT_NE(l.find("\nEquations : 26"), std::string::npos);
}

// Clouds of random points that fix no object: the generic fit fails on
// them by its divergence rules, which the listing's sequence of largest
// corrections must show: the fit stops at the first iteration k where the
// correction m is above 100000, or above 1.5 times the previous one with k
// above 20, or k is above 40 — and not before.
TEST(Listings, DivergenceLimitsOfTheGenericFit)
{
    // The points depend on the standard library as well as on the seed: mt19937 is fixed by the
    // standard, the output of uniform_real_distribution is not. For kind 4, Z is pressed to within
    // 0.05, which leaves a nearly flat cloud and a badly determined sphere.
    const struct {
        int kind;
        unsigned graine;
    } kCas[] = {{4, 2}, {4, 5}, {7, 3}};
    int limite41 = 0;
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << NomType(c.kind) << " " << c.graine);
        std::mt19937 g(c.graine);
        std::uniform_real_distribution<double> u(-1, 1);
        std::vector<V3> p;
        for (int i = 0; i < 12; ++i) p.push_back(V3(u(g), u(g), u(g) * (c.kind == 4 ? 0.05 : 1)));
        auto t = formes::table(p, 0.002);
        sObjetsGeom set;
        int r = -1;
        const std::string l = consoleOutput([&] { r = C_MCarreGenerique(&set, c.kind, t.get()); });
        EXPECT_EQ(r, 0);
        std::vector<double> m;
        const std::string cle = "\ncorrection maximum : ";
        // The corrections are read back from the printed text, one per iteration, so m.size() is
        // the number of iterations and is checked against the one in the message.
        for (std::size_t q = l.find(cle); q != std::string::npos; q = l.find(cle, q + 1))
            m.push_back(std::strtod(l.c_str() + q + cle.size(), nullptr));
        const int k = static_cast<int>(m.size());
        ASSERT_NE(l.find("\nLe calcul des Moindres Carrés diverge (" + std::to_string(k) + " Iter)"),
                  std::string::npos);
        auto arret = [&](int j) {  // iteration j (from 1) meets the rule
            // The first iteration has no predecessor; 1e10 takes its place, so the ratio rule
            // cannot hit there. The 1e-5 allows for the rounding of the printed values: after 2.0
            // the limit is 3.0, and a printed 3.0 does not count as above it.
            const double mj = m[j - 1], avant = j > 1 ? m[j - 2] : 1e10;
            return mj > 100000 || (mj > 1.5 * avant + 1e-5 && j > 20) || j > 40;
        };
        // The last iteration gets the same margin the other way: after 2.0 a printed 3.0 passes,
        // because the unrounded value may have been just above the limit.
        EXPECT_TRUE(arret(k) || m[k - 1] > 1.5 * m[k - 2] - 1e-5) << "stopped at " << k;
        for (int j = 1; j < k; ++j) EXPECT_FALSE(arret(j)) << "should have stopped at " << j;
        // 41 is the first iteration above 40. Counting these stops makes sure that a case reached
        // the iteration limit and not just the other rules.
        if (k == 41) ++limite41;
    }
    EXPECT_GE(limite41, 1) << "the iteration limit met at least once";
}

}  // namespace
