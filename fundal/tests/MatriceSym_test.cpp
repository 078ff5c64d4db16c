#include "fundal/numerics/MatriceSym.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "fundal/tests/vers_eigen.h"

#include "platform/sys/encoding.h"

namespace {

// A random symmetric positive definite matrix of half band w, stored
// through pAt, and the same as a dense matrix.
void bandeSpd(int n, int w, std::mt19937& gen, MatriceSym& s, Matrice& d)
{
    std::uniform_real_distribution<double> u(-1, 1);
    s.SetNul(n, n);
    d.SetNul(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < std::min(n, i + w + 1); ++j) {
            const double v = i == j ? 2.0 * w + 1 + u(gen) : u(gen);
            d[i][j] = d[j][i] = v;
            *s.pAt(i, j) = v;
            *s.pAt(j, i) = v;
        }
}

double ecart(MatriceSym& s, Matrice& d)
{
    double e = 0, m = 0;
    for (unsigned i = 0; i < d.m_nLignes; ++i)
        for (unsigned j = 0; j < d.m_nColonnes; ++j) {
            e = std::max(e, std::fabs(s[i][j] - d[i][j]));
            m = std::max(m, std::fabs(d[i][j]));
        }
    return e / m;
}

// A non-symmetric m x n matrix, each row over its own range of columns,
// as a profile matrix and the same as Eigen's.
void profilAleatoire(int m, int n, std::mt19937& gen, MatriceSym& s, Eigen::MatrixXd& e)
{
    std::uniform_real_distribution<double> u(-2, 2);
    s.SetNul(m, n);
    e = Eigen::MatrixXd::Zero(m, n);
    for (int i = 0; i < m; ++i) {
        const int debut = (i * 2) % n, fin = std::min(n - 1, debut + 1 + i % 3);
        for (int j = debut; j <= fin; ++j) e(i, j) = *s.pAt(i, j) = u(gen);
    }
}

struct Arret : CProgressMeter {
    int Progressfunc(int step) override { return step == 3 ? -1 : step; }
};

TEST(MatriceSym, InverseCommeLaDense)
{
    std::mt19937 gen(21);
    for (int n : {1, 5, 9, 30}) {
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " mode=" << mode);
            MatriceSym s;
            Matrice d;
            bandeSpd(n, 3, gen, s, d);
            ASSERT_EQ(d.Inverse(), 0);
            const int status = mode < 2 ? s.Inverse(mode) : s.InverseSimple(mode == 3 ? 2 : 0);
            ASSERT_EQ(status, 0);
            EXPECT_LT(ecart(s, d), 1e-12);
        }
    }
}

TEST(MatriceSym, CroissanceDesLignes)
{
    MatriceSym s;
    s.SetNul(3, 30);
    *s.pAt(0, 5) = 1;
    EXPECT_EQ(s[0].m_nColMin, 5u);
    EXPECT_EQ(s[0].m_nTaille, 10u);
    s.pAt(0, 2);
    EXPECT_EQ(s[0].m_nColMin, 2u);
    EXPECT_EQ(s[0].m_nColMax, 5u);
    EXPECT_EQ(s[0].m_nTaille, 13u);
    EXPECT_EQ(s[0][3], 0);
    EXPECT_EQ(s[0][5], 1);
    s.pAt(0, 20);
    EXPECT_EQ(s[0].m_nColMax, 20u);
    EXPECT_EQ(s[0].m_nTaille, 28u);
    EXPECT_EQ(s.pAt(3, 0), nullptr);
    EXPECT_EQ(s.pAt(0, 30), nullptr);
    EXPECT_EQ(s[3][4], 0);
    EXPECT_EQ(s[99][4], 0);
    MatriceSym vide;
    EXPECT_EQ(vide.pAt(0, 0), nullptr);
    EXPECT_EQ(vide[0][0], 0);
}

TEST(MatriceSym, CasDeLaDefinition)
{
    MatriceSym s;
    s.SetNul(2, 2);
    *s.pAt(0, 0) = 4;
    *s.pAt(0, 1) = 2;
    *s.pAt(1, 0) = 2;
    *s.pAt(1, 1) = 3;
    EXPECT_EQ(s.Inverse(), 0);
    EXPECT_DOUBLE_EQ(s[0][0], 0.375);
    EXPECT_DOUBLE_EQ(s[0][1], -0.25);
    EXPECT_DOUBLE_EQ(s[1][0], -0.25);
    EXPECT_DOUBLE_EQ(s[1][1], 0.5);

    MatriceSym trou;
    trou.SetNul(3, 3);
    *trou.pAt(0, 0) = 1;
    *trou.pAt(2, 2) = 1;
    EXPECT_EQ(trou.Inverse(), Matrice::kSingulier + 1);
    EXPECT_EQ(trou[0][0], 1);
    EXPECT_EQ(trou[1].m_pVal, nullptr);

    MatriceSym rect;
    rect.SetNul(2, 3);
    EXPECT_EQ(rect.Inverse(), 1);
    EXPECT_EQ(rect.InverseSimple(), 1);

    MatriceSym nan;
    nan.SetNul(2, 2);
    *nan.pAt(0, 0) = std::nan("");
    *nan.pAt(1, 1) = 1;
    EXPECT_EQ(nan.Inverse(), 3);
    EXPECT_EQ(nan.InverseSimple(), 3);

    MatriceSym sing;
    sing.SetNul(2, 2);
    *sing.pAt(0, 0) = 1;
    *sing.pAt(0, 1) = 2;
    *sing.pAt(1, 0) = 2;
    *sing.pAt(1, 1) = 4;
    EXPECT_EQ(sing.Inverse(), Matrice::kSingulier + 1);

    std::mt19937 gen(2);
    MatriceSym b;
    Matrice d;
    bandeSpd(8, 2, gen, b, d);
    Arret a;
    EXPECT_EQ(b.Inverse(0, &a), Matrice::kArrete + 3);
}

TEST(MatriceSym, InverseSimpleRefuseUnPivotNulOuNonFini)
{
    const double inf = std::numeric_limits<double>::infinity();
    using Lignes = std::vector<std::vector<double>>;
    // Singular or indefinite with a zero pivot, whatever the sign of the
    // diagonal's sum (and so of the tolerance); pivots that overflow.
    const struct {
        const char* nom;
        Lignes a;
        int status;
    } echecs[] = {
        {"singulière, diagonale négative", {{-1, 1}, {1, -1}}, Matrice::kSingulier + 1},
        {"singulière, somme nulle", {{1, 1}, {1, 1}}, Matrice::kSingulier + 1},
        {"laplacien", {{-2, 1, 1}, {1, -2, 1}, {1, 1, -2}}, Matrice::kSingulier + 2},
        {"indéfinie, diagonale nulle", {{0, 1}, {1, 0}}, Matrice::kSingulier},
        {"diagonale nulle au second pas", {{-1, 0}, {0, 0}}, Matrice::kSingulier + 1},
        {"pivot infini", {{inf, 1}, {1, 1}}, Matrice::kSingulier},
        {"pivot infini en route", {{1, inf}, {inf, 1}}, Matrice::kSingulier + 1},
    };
    // Indefinite or negative definite, invertible with diagonal pivots.
    const Lignes reussites[] = {
        {{1, 2}, {2, -1}},
        {{-4, 1, 0}, {1, -3, 1}, {0, 1, -5}},
        {{2, 3, 0}, {3, 1, 1}, {0, 1, -4}},
    };
    auto profil = [](const Lignes& a, MatriceSym& s) {
        s.SetNul(static_cast<int>(a.size()), static_cast<int>(a.size()));
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < a.size(); ++j) *s.pAt(i, j) = a[i][j];
    };
    auto dense = [](const Lignes& a) {
        Matrice d(static_cast<int>(a.size()), static_cast<int>(a.size()));
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < a.size(); ++j) d[i][j] = a[i][j];
        return d;
    };
    for (const auto& c : echecs) {
        SCOPED_TRACE(c.nom);
        for (int flags : {0, 2}) {
            MatriceSym s;
            profil(c.a, s);
            EXPECT_EQ(s.InverseSimple(flags), c.status) << "flags " << flags;
        }
        Matrice d = dense(c.a);
        EXPECT_EQ(d.InverseSimple(), c.status);
    }
    for (const auto& a : reussites) {
        SCOPED_TRACE(testing::Message() << "n=" << a.size() << " a00=" << a[0][0]);
        MatriceSym s;
        profil(a, s);
        const Eigen::MatrixXd ref = versEigen(s).inverse();
        ASSERT_EQ(s.InverseSimple(), 0);
        EXPECT_LT((versEigen(s) - ref).cwiseAbs().maxCoeff(), 1e-14 * ref.cwiseAbs().maxCoeff());
        Matrice d = dense(a);
        ASSERT_EQ(d.InverseSimple(), 0);
        EXPECT_LT((versEigen(d) - ref).cwiseAbs().maxCoeff(), 1e-14 * ref.cwiseAbs().maxCoeff());
    }
}

TEST(MatriceSym, ProduitsNonSymetriquesCommeEigen)
{
    std::mt19937 gen(17);
    MatriceSym a, b;
    Eigen::MatrixXd ea, eb;
    profilAleatoire(5, 7, gen, a, ea);
    profilAleatoire(6, 7, gen, b, eb);
    std::uniform_real_distribution<double> u(-3, 3);
    Eigen::VectorXd x5(5), x7(7), y5(5), y7(7);
    for (auto* v : {&x5, &x7, &y5, &y7})
        for (Eigen::Index i = 0; i < v->size(); ++i) (*v)(i) = u(gen);
    const double tol = 1e-13;

    // y -= A^T x: a 7-vector from a 5 x 7 matrix.
    Eigen::VectorXd y = y7;
    EXPECT_EQ(MatriceSym::SubMulT(y.data(), a, x5.data()), 0);
    EXPECT_LT((y - (y7 - ea.transpose() * x5)).cwiseAbs().maxCoeff(), tol);
    // y += w A x.
    y = y5;
    EXPECT_EQ(MatriceSym::AddMul(y.data(), a, x7.data(), -0.5), 0);
    EXPECT_LT((y - (y5 - 0.5 * ea * x7)).cwiseAbs().maxCoeff(), tol);

    // C += A B^T (profile B, transposed on the fly), C -= A B^T (dense C),
    // and C += A B with B^T as a profile and as a dense matrix.
    const Eigen::MatrixXd abT = ea * eb.transpose();
    MatriceSym c1, bT;
    EXPECT_EQ(MatriceSym::AddMul(c1, a, b, 1), 0);
    EXPECT_LT((versEigen(c1) - abT).cwiseAbs().maxCoeff(), tol);
    Matrice c2;
    EXPECT_EQ(MatriceSym::SubMulNT(c2, a, b), 0);
    EXPECT_LT((versEigen(c2) + abT).cwiseAbs().maxCoeff(), tol);
    bT = b.Transpose();
    MatriceSym c3;
    EXPECT_EQ(MatriceSym::AddMul(c3, a, bT, 0), 0);
    EXPECT_LT((versEigen(c3) - abT).cwiseAbs().maxCoeff(), tol);
    Matrice bTd(7, 6);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 6; ++j) bTd[i][j] = eb(j, i);
    MatriceSym c4;
    EXPECT_EQ(MatriceSym::AddMul(c4, a, bTd), 0);
    EXPECT_LT((versEigen(c4) - abT).cwiseAbs().maxCoeff(), tol);
}

TEST(MatriceSym, CopiesEtTransposee)
{
    MatriceSym s;
    s.SetNul(2, 6);
    for (unsigned j = 0; j <= 5; ++j) *s.pAt(0, j) = (j == 2 || j == 4) ? j : 0;
    *s.pAt(1, 1) = std::nan("");
    MatriceSym c;
    c = s;
    EXPECT_EQ(c[0].m_nColMin, 2u);
    EXPECT_EQ(c[0].m_nColMax, 4u);
    EXPECT_EQ(c[0][4], 4);
    EXPECT_TRUE(std::isnan(c[1][1]));

    MatriceSym t;
    t = s.Transpose();
    EXPECT_EQ(t.m_nLignes, 6u);
    EXPECT_EQ(t.m_nColonnes, 2u);
    EXPECT_EQ(t.m_bTemporaire, 0);
    EXPECT_EQ(t[4][0], 4);
    EXPECT_EQ(t[0].m_pVal, nullptr);

    Matrice d;
    EXPECT_EQ(s.CopyTo(d, 1), 1);
    EXPECT_EQ(d.m_nLignes, 6u);
    EXPECT_EQ(d.m_nColonnes, 2u);
    EXPECT_EQ(d[2][0], 2);

    Matrice dense(2, 3);
    dense[0][1] = 7;
    dense[1][2] = -1;
    MatriceSym depuisDense;
    depuisDense = dense;
    EXPECT_EQ(depuisDense[0].m_nColMin, 1u);
    EXPECT_EQ(depuisDense[0].m_nColMax, 1u);
    EXPECT_EQ(depuisDense[1][2], -1);

    unsigned *mins = nullptr, *maxs = nullptr;
    EXPECT_EQ(s.GetMinMaxCol(mins, maxs), 6u);
    EXPECT_EQ(mins[0], 0u);  // row 0 still stores columns 0..5
    EXPECT_EQ(maxs[1], 1u);
    delete[] mins;
    delete[] maxs;
}

TEST(MatriceSym, Produits)
{
    std::mt19937 gen(9);
    MatriceSym a;
    Matrice ad;
    bandeSpd(6, 2, gen, a, ad);
    double x[6] = {1, -2, 3, 0.5, 0, 2}, y[6] = {}, yT[6] = {};
    EXPECT_EQ(MatriceSym::AddMul(y, a, x, 2.0), 0);
    EXPECT_EQ(MatriceSym::SubMulT(yT, a, x), 0);
    for (int i = 0; i < 6; ++i) {
        double ref = 0;
        for (int j = 0; j < 6; ++j) ref += ad[i][j] * x[j];
        EXPECT_NEAR(y[i], 2 * ref, 1e-12);
        EXPECT_NEAR(yT[i], -ref, 1e-12);  // symmetric: A^T x = A x
    }
    // C += A B (dense and profile B), C += A B^T, C -= A B^T.
    Matrice bd(6, 3);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j) bd[i][j] = (i + 1) * (j - 1);
    MatriceSym bs;
    bs = bd;
    MatriceSym c1, c2, c3;
    EXPECT_EQ(MatriceSym::AddMul(c1, a, bd), 0);
    EXPECT_EQ(MatriceSym::AddMul(c2, a, bs, 0), 0);
    MatriceSym bt;
    bt = bs.Transpose();
    EXPECT_EQ(MatriceSym::AddMul(c3, a, bt, 1), 0);
    Matrice ref = ad * bd;
    Matrice c4;
    EXPECT_EQ(MatriceSym::SubMulNT(c4, a, bt), 0);
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned j = 0; j < 3; ++j) {
            EXPECT_NEAR(c1[i][j], ref[i][j], 1e-12);
            EXPECT_NEAR(c2[i][j], ref[i][j], 1e-12);
            EXPECT_NEAR(c3[i][j], ref[i][j], 1e-12);
            EXPECT_NEAR(c4[i][j], -ref[i][j], 1e-12);
        }
    // The row-by-row callback: stopped at row 3 after rows 0..2.
    Arret arret;
    double z[6] = {};
    EXPECT_EQ(MatriceSym::AddMul(z, a, x, 1.0, &arret), Matrice::kArrete + 3);
    EXPECT_NE(z[2], 0);
    EXPECT_EQ(z[3], 0);
}

TEST(MatriceSym, ProduitsRefuses)
{
    MatriceSym a, b, c;
    a.SetNul(2, 3);
    b.SetNul(4, 3);
    c.SetNul(2, 1);
    double x[3] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(MatriceSym::AddMul(nullptr, a, x, 1.0), -1);
    EXPECT_EQ(MatriceSym::SubMulT(x, a, nullptr), -1);
    EXPECT_EQ(MatriceSym::AddMul(c, a, b, 1), -1);  // C has one column, B^T four
    Matrice cd(1, 1);
    EXPECT_EQ(MatriceSym::SubMulNT(cd, a, b), -1);
    const std::string texte = sys::fromUtf8(testing::internal::GetCapturedStderr());
    EXPECT_NE(texte.find("MatriceSym:AddMul(double *,...):probleme de Données"), std::string::npos);
    EXPECT_NE(texte.find("MatriceSym:SubMul(double *,...):probleme de Données"), std::string::npos);
    EXPECT_NE(texte.find("MatriceSym:AddMul(...):probleme de Colonne et lignes"), std::string::npos);
    EXPECT_NE(texte.find("MatriceSym:SubMulT(...):probleme de Colonne et lignes"), std::string::npos);

    // SubMulNT into an empty dense C makes it A rows x B rows.
    *a.pAt(0, 0) = 1;
    *a.pAt(1, 2) = 2;
    *b.pAt(3, 2) = 5;
    Matrice vide;
    EXPECT_EQ(MatriceSym::SubMulNT(vide, a, b), 0);
    EXPECT_EQ(vide.m_nLignes, 2u);
    EXPECT_EQ(vide.m_nColonnes, 4u);
    EXPECT_EQ(vide[1][3], -10);
}

TEST(MatriceSym, Listing)
{
    MatriceSym s;
    s.SetNul(3, 3);
    EXPECT_EQ(tavik::test::consoleOutput([&] { s.Mprint(); }), "\n[00000]\n[00001]\n[00002]");
    *s.pAt(1, 2) = 1.5;
    EXPECT_EQ(tavik::test::consoleOutput([&] { s.Mprint(); }),
              "\n[00000]\n[00001][00002,00002]:+1.500000e+00 \n[00002]");
}

}  // namespace
