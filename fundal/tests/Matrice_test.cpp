#include "fundal/numerics/Matrice.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "fundal/tests/vers_eigen.h"

namespace {

Matrice depuis(std::initializer_list<std::initializer_list<double>> lignes)
{
    Matrice m(static_cast<int>(lignes.size()), static_cast<int>(lignes.begin()->size()));
    unsigned i = 0;
    for (const auto& l : lignes) {
        unsigned j = 0;
        for (double v : l) m[i][j++] = v;
        ++i;
    }
    return m;
}

// A random matrix made well conditioned by a heavy diagonal.
Matrice aleatoire(int n, std::mt19937& gen, bool symetrique = false)
{
    std::uniform_real_distribution<double> u(-1, 1);
    Matrice m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m[i][j] = u(gen);
    for (int i = 0; i < n; ++i) {
        if (symetrique)
            for (int j = 0; j < i; ++j) m[i][j] = m[j][i];
        m[i][i] += (i % 2 ? -1 : 1) * (n + 1.0);
    }
    return m;
}

struct Arret : CProgressMeter {
    int etape;
    bool lance;
    Arret(int e, bool l) : etape(e), lance(l) {}
    int Progressfunc(int step) override
    {
        if (step == etape) {
            if (lance) throw std::runtime_error("callback");
            return -1;
        }
        return step;
    }
};

TEST(Matrice, InverseCommeEigen)
{
    std::mt19937 gen(5);
    for (int n : {1, 2, 3, 6, 7, 12, 40}) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " mode=" << mode);
            Matrice m = aleatoire(n, gen, mode == 1);
            const Eigen::MatrixXd ref = versEigen(m).partialPivLu().inverse();
            const int status = mode == 2 ? m.InverseSimple() : m.Inverse(mode);
            ASSERT_EQ(status, 0);
            const Eigen::MatrixXd inv = versEigen(m);
            EXPECT_LT((inv - ref).cwiseAbs().maxCoeff(), 1e-9 * ref.cwiseAbs().maxCoeff());
        }
    }
}

TEST(Matrice, CasDeLaDefinition)
{
    Matrice v(1, 0);
    v[0][0] = 4;
    EXPECT_EQ(v.Inverse(), 0);
    EXPECT_EQ(v[0][0], 0.25);
    EXPECT_EQ(v.InverseSimple(), 1);

    Matrice p = depuis({{0, 1}, {1, 0}});
    EXPECT_EQ(p.Inverse(), 0);
    EXPECT_EQ(p[0][1], 1);
    EXPECT_EQ(p[0][0], 0);
    EXPECT_EQ(p.m_PivotMini, 1);

    Matrice s = depuis({{1, 2, 3}, {4, 5, 6}, {5, 7, 9}});
    EXPECT_EQ(s.Inverse(), Matrice::kSingulier + 2);
    EXPECT_LT(s.m_PivotMini, 1e-13);
    int libres = 0;
    for (unsigned i = 0; i < 3; ++i) libres += s[i][i] == 0;
    EXPECT_EQ(libres, 1);

    Matrice d = depuis({{2, 1}, {1, 3}});
    EXPECT_EQ(d.Inverse(), 0);
    EXPECT_DOUBLE_EQ(d[0][0], 0.6);
    EXPECT_DOUBLE_EQ(d[0][1], -0.2);
    EXPECT_DOUBLE_EQ(d[1][0], -0.2);
    EXPECT_DOUBLE_EQ(d[1][1], 0.4);
    EXPECT_DOUBLE_EQ(d.m_PivotMini, 5.0 / 3);

    Matrice n = depuis({{1, 0}, {0, std::nan("")}});
    EXPECT_EQ(n.Inverse(), 3);
    EXPECT_EQ(n.m_PivotMini, 1e6);
    EXPECT_EQ(n[0][0], 1);
    EXPECT_EQ(n.InverseSimple(), 3);

    // A tolerance that is not positive still finds a zero pivot.
    Matrice negatif = depuis({{-1, 0}, {0, 0}});
    EXPECT_EQ(negatif.InverseSimple(), Matrice::kSingulier + 1);
}

TEST(Matrice, FormesRefusees)
{
    Matrice vide;
    EXPECT_EQ(vide.Inverse(), 1);
    EXPECT_EQ(vide.InverseSimple(), 1);
    Matrice rect(2, 3);
    EXPECT_EQ(rect.Inverse(), 1);
    EXPECT_EQ(rect.m_PivotMini, 1e6);
    Matrice a(2, 3), b(2, 2);
    EXPECT_FALSE((a * b).hasStorage());
    EXPECT_FALSE((a + b).hasStorage());
    Matrice col(3, 1), ligne(1, 3);
    EXPECT_EQ(col.RemoveColumn(0), -1);
    EXPECT_EQ(ligne.RemoveLine(0), -1);
    EXPECT_EQ(a.RemoveColumn(3), -1);
    EXPECT_EQ(vide.RemoveLine(0), -1);
    EXPECT_EQ(vide.Determinant(), 0);
}

TEST(Matrice, ArretEtExceptionDuRappel)
{
    std::mt19937 gen(7);
    for (const bool lance : {false, true}) {
        Matrice m = aleatoire(5, gen);
        Arret a(2, lance);
        EXPECT_EQ(m.Inverse(0, &a), lance ? 2 : Matrice::kArrete + 2);
        Matrice s = aleatoire(5, gen);
        EXPECT_EQ(s.InverseSimple(0, &a), lance ? 2 : Matrice::kArrete + 2);
    }
}

TEST(Matrice, DrapeauDiagonal)
{
    std::mt19937 gen(11);
    for (int n : {6, 7}) {
        Matrice a = aleatoire(n, gen), b(a);
        a[0][n - 1] = 5 * n;  // the full search would take this pivot first
        b[0][n - 1] = 5 * n;
        ASSERT_EQ(a.Inverse(1), 0);
        ASSERT_EQ(b.Inverse(0), 0);
        bool pareil = true;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) pareil = pareil && a[i][j] == b[i][j];
        EXPECT_EQ(pareil, n == 6) << n;  // below 7 rows the flag is ignored
    }
}

TEST(Matrice, StockageEtProduits)
{
    Matrice v(4, 0);
    EXPECT_EQ(v.m_ppLignes, nullptr);
    EXPECT_EQ(v.m_nColonnes, 1u);
    Matrice c(4, 1);
    EXPECT_NE(c.m_ppLignes, nullptr);
    Matrice u;
    u.SetIDN(4, 1);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(u[i][0], 1);
    v.Realloc(6);
    EXPECT_EQ(v.m_nLignes, 6u);
    EXPECT_EQ(v[5][0], 0);

    Matrice a = depuis({{1, 2, 3}, {4, 5, 6}});
    Matrice b = depuis({{1, 0}, {0, 1}, {2, 2}, {9, 9}});  // rows past the inner size ignored
    Matrice p = a * b;
    EXPECT_EQ(p.m_nLignes, 2u);
    EXPECT_EQ(p[1][0], 16);
    EXPECT_EQ(p[1][1], 17);
    Matrice t = a.Transpose();
    EXPECT_EQ(t.m_nLignes, 3u);
    EXPECT_EQ(t[2][1], 6);
    Matrice s = a + a;
    EXPECT_EQ(s[1][2], 12);
    Matrice z = a - a;
    EXPECT_EQ(z[1][2], 0);

    // A scaled temporary hands its storage over.
    Matrice d;
    Matrice tmp = a * 2.0;
    double* bloc = tmp[0];
    d = tmp;
    EXPECT_EQ(d[0], bloc);
    EXPECT_EQ(d.m_bTemporaire, 0);
    EXPECT_EQ(tmp[0], nullptr);
    EXPECT_EQ(a[1][2], 6);
    EXPECT_EQ(d[1][2], 12);

    // Columns and rows removed keep the others, infinities included.
    Matrice r = depuis({{1, 2, INFINITY}, {4, 5, 6}});
    EXPECT_EQ(r.RemoveColumn(1), 1);
    EXPECT_EQ(r.m_nColonnes, 2u);
    EXPECT_EQ(r[0][0], 1);
    EXPECT_EQ(r[1][1], 6);
    EXPECT_EQ(r.RemoveLine(0), 1);
    EXPECT_EQ(r.m_nLignes, 1u);
    EXPECT_EQ(r[0][0], 4);
}

TEST(Matrice, Determinant)
{
    std::mt19937 gen(3);
    for (int n : {2, 3, 5, 7}) {
        Matrice m = aleatoire(n, gen);
        const double ref = versEigen(m).determinant();
        EXPECT_NEAR(m.Determinant(), ref, 1e-9 * std::fabs(ref)) << n;
    }
    Matrice un = depuis({{-3.5}});
    EXPECT_EQ(un.Determinant(), -3.5);
}

TEST(Matrice, Listing)
{
    Matrice m(21, 2);
    std::string texte = tavik::test::consoleOutput([&] { m.Mprint(); });
    EXPECT_EQ(texte.substr(0, 39), "\n[NoCol]:        000000         000001 ");
    EXPECT_NE(texte.find("\n[00020]:+0.000000e+00 +0.000000e+00 \n[NoCol]:"), std::string::npos);
    Matrice n(20, 1);
    texte = tavik::test::consoleOutput([&] { n.Mprint(); });
    EXPECT_EQ(texte.rfind("[NoCol]"), 1u);  // the header once
}

// The listing is sent in one piece; the window must show what printing it a
// value at a time showed, across the window's 1,000-character pieces.
TEST(Matrice, ListingInOnePieceShowsWhatPrintsOneByOneShowed)
{
    std::mt19937_64 alea(55);
    std::uniform_real_distribution<double> mantisse(-10, 10);
    std::uniform_int_distribution<int> exposant(-300, 300);
    const auto valeur = [&] { return std::ldexp(mantisse(alea), exposant(alea) % 40) * std::pow(10.0, exposant(alea)); };
    struct Cas {
        int lignes, colonnes;
    };
    for (const Cas c : {Cas{700, 1}, Cas{25, 3}, Cas{20, 60}, Cas{1, 1}}) {
        Matrice m(c.lignes, c.colonnes);
        for (int i = 0; i < c.lignes; ++i)
            for (int j = 0; j < c.colonnes; ++j) m[static_cast<unsigned>(i)][j] = valeur();
        if (c.lignes > 3) {
            m[0][0] = 0;
            m[1][0] = -0.0;
            m[2][0] = std::numeric_limits<double>::infinity();
            m[3][0] = std::nan("");
        }
        const std::string un = tavik::test::consoleOutput([&] {
            const auto n = static_cast<std::uint32_t>(c.lignes);
            const auto p = static_cast<std::uint32_t>(c.colonnes);
            if (!m.m_ppLignes) {
                mprintf("\n");
                for (std::uint32_t i = 0; i < n; ++i) mprintf("%+6e  ", m.m_pVecteur[i]);
                return;
            }
            const auto entete = [&] {
                mprintf("\n[NoCol]:");
                for (std::uint32_t j = 0; j < p; ++j) mprintf("        %06u ", j);
            };
            entete();
            for (std::uint32_t i = 0; i < n; ++i) {
                mprintf("\n[%05u]:", i);
                for (std::uint32_t j = 0; j < p; ++j) mprintf("%+6e ", m[i][j]);
            }
            if (n > 20) entete();
        });
        EXPECT_GT(un.size(), 10u);
        EXPECT_EQ(tavik::test::consoleOutput([&] { m.Mprint(); }), un) << c.lignes << "x" << c.colonnes;
    }
}

}  // namespace
