#include "fundal/numerics/MatriceSym.h"

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"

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
