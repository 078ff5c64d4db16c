// Calibration of sheets: the five transforms against numpy
// (data/calage_oracle.py: lstsq, the weighted Procrustes form, a
// Gauss-Newton written from the model table), the count rules, the EMQ,
// the block compensation against numpy's stacked system and its inverse,
// the sparse factor against Eigen, and the .CAL files (write, read back,
// read variants, a Python reader of the line table).
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Creux.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Python.h"

using wyntest::nombres;
using wyntest::oracle;

namespace {

using F = CCalPlani::CFeuille;
using M = CCalPlani::CMesure;

// One measure as the tests write it: number, kind (a PT_ value), sheet position x y, ground
// position X Y, weight. The fields are filled by position in braces, so changing their order would
// silently change every table below.
struct Pt {
    int no;
    int genre;
    double x, y, X, Y, w;
};

// Appends a sheet to cal and fills it directly, without reading a .CAL file. The returned pointer
// is owned by cal.m_Feuilles; it stays valid when more sheets are added, because the vector holds
// unique_ptrs and only those move.
F* feuille(CCalPlani& cal, int type, int echelle, const std::vector<Pt>& pts, const char* chemin = "C:\\CAL\\F1.CAL")
{
    cal.m_Feuilles.push_back(std::make_unique<F>());
    F* f = cal.m_Feuilles.back().get();
    // The index is the sheet's place in the vector, and each measure below carries the same number
    // in m_Feuille.
    f->m_Index = static_cast<int>(cal.m_Feuilles.size() - 1);
    f->m_Chemin = chemin;
    f->m_Type = type;
    f->m_Echelle = echelle;
    f->m_Tolerance = 0.4;
    for (const Pt& p : pts) {
        auto m = std::make_unique<M>();
        m->m_Numero = p.no;
        m->m_Genre = static_cast<std::int8_t>(p.genre);
        m->x = p.x, m->y = p.y, m->X = p.X, m->Y = p.Y, m->m_Poids = p.w;
        m->m_Feuille = f->m_Index;
        f->m_Mesures.push_back(std::move(m));
    }
    return f;
}

// The transform c applied to (x, y).
std::pair<double, double> applique(const double* c, double x, double y)
{
    // The six coefficients are two rows of three: c[2] and c[5] are the translations, the other
    // four the linear part.
    return {c[0] * x + c[1] * y + c[2], c[3] * x + c[4] * y + c[5]};
}

// Text of a double that reads back to the same value, so the Python side fits the same numbers as
// the C++ side and tolerances near 1e-11 make sense.
std::string nb(double v)
{
    char t[40];
    auto r = std::to_chars(t, t + sizeof t, v);
    // to_chars writes no terminating zero, so the string is built from the range it returns.
    return std::string(t, r.ptr);
}

// Random measures mapped by c, with noise of sigma metres.
std::vector<Pt> mesures(const double* c, int n, double sigma, unsigned graine)
{
    // A fixed seed gives the same measures at each run; callers pass different seeds to get
    // different sets.
    std::mt19937 g(graine);
    std::uniform_real_distribution<double> u(0, 800);
    // A normal distribution needs a deviation above zero, so 1 stands in when sigma is 0; the
    // noise is then not drawn at all.
    std::normal_distribution<double> bruit(0, sigma > 0 ? sigma : 1);
    std::uniform_real_distribution<double> poids(0.5, 4);
    std::vector<Pt> r;
    for (int i = 0; i < n; ++i) {
        // Two declarators in one statement are evaluated left to right, which fixes the order of
        // the draws. Passing u(g) twice as function arguments would leave that order to the
        // compiler.
        const double x = u(g), y = u(g);
        auto [X, Y] = applique(c, x, y);
        if (sigma > 0) X += bruit(g), Y += bruit(g);
        r.push_back({i + 1, PT_FIXE, x, y, X, Y, poids(g)});
    }
    return r;
}

// Sends a "fit" request of one "m" line per measure, closed by "end", to the Python script and
// returns its numbers: the six coefficients in the order of m_Coef, then the EMQ. No measure is
// filtered here, so pts must hold only usable ones.
std::vector<double> ajustement(const char* type, double s, const std::vector<Pt>& pts)
{
    std::string req = std::string("fit ") + type + " " + nb(s) + "\n";
    for (const Pt& p : pts) req += "m " + nb(p.x) + " " + nb(p.y) + " " + nb(p.X) + " " + nb(p.Y) + " " + nb(p.w) + "\n";
    req += "end\n";
    return nombres(oracle("calage_oracle.py", req));
}

// Indexed by the calibration type, 1 to 5; entry 0 is empty because type 0 means no type. The
// names are also the words sent in the "fit" request.
const char* const kNoms[] = {"", "HELMERT", "RECTANGLE", "AFFINE", "ROTA+TRANS", "TRANSLATION"};

// Transforms of each type, drawing units to metres (near 1/1000 sheets).
const double kCoefs[6][6] = {
    {},
    {0.9998, 0.0175, 1520.25, -0.0175, 0.9998, 2310.5},
    {0.9990 * 1.002, 0.0210, 1520.25, -1.002 * 0.0210, 0.9990, 2310.5},
    {1.0012, 0.0151, 1520.25, -0.0173, 0.9981, 2310.5},
    {std::cos(0.3), -std::sin(0.3), 1520.25, std::sin(0.3), std::cos(0.3), 2310.5},
    {1, 0, 1520.25, 0, 1, 2310.5},
};

// Measures made without noise must give back the coefficients they were made from, whatever their
// weights, with an EMQ of zero.
TEST(Calage, FiveTypesRecoverExactTransforms)
{
    wyntest::Sortie sortie;
    for (int t = 1; t <= 5; ++t) {
        SCOPED_TRACE(kNoms[t]);
        CCalPlani cal;
        F* f = feuille(cal, t, 1000, mesures(kCoefs[t], 9, 0, 10 + t));
        if (t == CAL_ROTATRANS) f->m_FacteurEchelle = 1000;  // s = 1000 / 1000
        // The return value is the number of unknowns estimated, which the tests below use as the
        // success value; 0 means nothing was computed.
        EXPECT_EQ(cal.CalculeFeuille(f, 0), cal_inconnues[t]);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(f->m_Coef[i], kCoefs[t][i], 1e-9) << i;
        EXPECT_NEAR(f->m_Emq, 0, 1e-9);
    }
}

// With 5 cm of noise there is no exact answer, so the weighted optimum is compared with the one
// numpy finds from the same measures.
TEST(Calage, NoisyFitsEqualNumpy)
{
    wyntest::Sortie sortie;
    for (int t = 1; t <= 5; ++t) {
        SCOPED_TRACE(kNoms[t]);
        double c[6];
        std::copy(kCoefs[t], kCoefs[t] + 6, c);
        for (double& v : c) v *= 1;
        c[2] += 650000, c[5] += 6860000;  // Lambert-sized translations
        const std::vector<Pt> pts = mesures(c, 14, 0.05, 30 + t);
        CCalPlani cal;
        F* f = feuille(cal, t, 1000, pts);
        if (t == CAL_ROTATRANS) f->m_FacteurEchelle = 1000;
        ASSERT_EQ(cal.CalculeFeuille(f, 0), cal_inconnues[t]);
        // The scale 1.0 sent to the script must match the sheet's: m_FacteurEchelle / m_Echelle =
        // 1000 / 1000 for ROTA+TRANS.
        const std::vector<double> o = ajustement(kNoms[t], 1.0, pts);
        ASSERT_EQ(o.size(), 7u);
        // Linear models in one step; the others stop within 0.1 mm of a
        // step, far closer to the optimum.
        const double tolCoef = t == CAL_RECTANGLE || t == CAL_ROTATRANS ? 1e-9 : 1e-11;
        for (int i : {0, 1, 3, 4}) EXPECT_NEAR(f->m_Coef[i], o[static_cast<size_t>(i)], tolCoef) << i;
        // The translations are near 650000 and 6860000, where a double has far fewer digits left
        // after the point, hence a tolerance of a micrometre instead of that of the linear part.
        for (int i : {2, 5}) EXPECT_NEAR(f->m_Coef[i], o[static_cast<size_t>(i)], 1e-6) << i;
        EXPECT_NEAR(f->m_Emq, o[6], 1e-9);
        for (const auto& m : f->m_Mesures) {
            auto [X, Y] = applique(f->m_Coef, m->x, m->y);
            // A residual is the transformed position minus the ground position; the opposite sign
            // would fail here.
            EXPECT_NEAR(m->eX, X - m->X, 1e-9);
            EXPECT_NEAR(m->eY, Y - m->Y, 1e-9);
        }
    }
}

// Checks which model is used when a sheet has few measures. An AFFINE of 3 measures, for example,
// returns 4 unknowns and HELMERT as its effective type, while with 4 measures it stays AFFINE with
// 6.
TEST(Calage, CountDegradationAndExclusions)
{
    wyntest::Sortie sortie;
    const struct {
        int type, n, inconnues, effectif;
    } cas[] = {
        {CAL_HELMERT, 1, 0, 0},       {CAL_TRANSLATION, 1, 2, CAL_TRANSLATION}, {CAL_ROTATRANS, 1, 0, 0},
        {CAL_AFFINE, 2, 4, CAL_HELMERT}, {CAL_AFFINE, 3, 4, CAL_HELMERT},      {CAL_RECTANGLE, 3, 4, CAL_HELMERT},
        {CAL_RECTANGLE, 2, 4, CAL_HELMERT}, {CAL_ROTATRANS, 2, 3, CAL_ROTATRANS}, {CAL_ROTATRANS, 3, 3, CAL_ROTATRANS},
        {CAL_AFFINE, 4, 6, CAL_AFFINE}, {CAL_TRANSLATION, 3, 2, CAL_TRANSLATION},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << kNoms[c.type] << " n=" << c.n);
        // The measures follow a HELMERT transform for all types. A TRANSLATION therefore fits them
        // badly, which does not matter: the checks below use the coefficients found, not kCoefs.
        std::vector<Pt> pts = mesures(kCoefs[1], c.n, 0, 7);
        // Out of every sum: a negative number, X = 0, a Calcul point.
        pts.push_back({-20, PT_FIXE, 5, 5, 9000, 9000, 1});
        pts.push_back({21, PT_FIXE, 6, 6, 0, 0, 1});
        pts.push_back({22, PT_CALCUL, 7, 7, 9100, 9100, 1});
        CCalPlani cal;
        F* f = feuille(cal, c.type, 1000, pts);
        f->m_FacteurEchelle = 1000;
        // The three measures added above are far from the others, so counting one of them would
        // change the number of unknowns or m_NbMesures. With n = 1 a HELMERT must still return 0
        // although the sheet holds four measures.
        EXPECT_EQ(cal.CalculeFeuille(f, 0), c.inconnues);
        if (c.inconnues) {
            // The reduced model is reported in m_TypeEffectif, apart from the type asked for in
            // m_Type.
            EXPECT_EQ(f->m_TypeEffectif, c.effectif);
            EXPECT_EQ(f->m_NbMesures, c.n);
            if (c.n < 3) {
                EXPECT_EQ(f->m_Emq, 0) << "fewer than three";
            }
            // The negative one has residuals; the Calcul one got its point.
            const M* neg = f->ChercheMesure(20);
            // The measure numbered -20 is found under 20: the search ignores the sign, which only
            // marks the exclusion.
            auto [X, Y] = applique(f->m_Coef, 5, 5);
            EXPECT_NEAR(neg->eX, X - 9000, 1e-6);
            EXPECT_NEAR(neg->eY, Y - 9000, 1e-6);
            const M* calc = f->ChercheMesure(22);
            auto [Xc, Yc] = applique(f->m_Coef, 7, 7);
            // The point went in with X = Y = 9100 and comes out at the transform of (7, 7), so a
            // Calcul measure's ground position is a result and gets overwritten.
            EXPECT_NEAR(calc->X, Xc, 1e-9);
            EXPECT_NEAR(calc->Y, Yc, 1e-9);
        } else {
            EXPECT_EQ(f->A(), 0) << "nothing changed";
        }
    }
}

TEST(Calage, EmqOfThreeOrMore)
{
    wyntest::Sortie sortie;
    // Residuals known: the EMQ of the formula by hand of three measures.
    CCalPlani cal;
    const double id[6] = {1, 0, 0, 0, 1, 0};
    F* f = feuille(cal, CAL_HELMERT, 1000,
                   {{1, 1, 0, 0, 0.3, 0.4, 1}, {2, 1, 10, 0, 10, 0, 2}, {3, 1, 0, 10, 0.1, 10, 1}});
    // The identity is stored by hand and no fit is run, so the residuals are simply (x - X, y -
    // Y). For the first measure that is (-0.3, -0.4), of square 0.25.
    std::copy(id, id + 6, f->m_Coef);
    f->CalculeEcarts(1 | 2);
    // sum w e^2 = 1 * 0.25 + 0 + 1 * 0.01; n = 3; sum w = 4
    EXPECT_NEAR(f->m_Emq, std::sqrt(1.5 * 0.26 / (1 * 4.0)), 1e-12);
    // Two measures are left and the first still has a residual of 0.5, yet the EMQ must be exactly
    // 0: it is not defined below three.
    f->m_Mesures.pop_back();
    f->CalculeEcarts(1 | 2);
    EXPECT_EQ(f->m_Emq, 0);
}

TEST(Calage, NumbersWeightsScaleProximityTypeZero)
{
    wyntest::Sortie sortie;
    CCalPlani cal;
    F* f = feuille(cal, CAL_HELMERT, 2000, {{1, 1, 0, 0, 1, 1, 0}, {2, 1, 1, 1, 2, 2, 0}, {-3, 1, 2, 2, 3, 3, 0}});
    // The numbers are 1, 2 and -3. The free one is 4 and not 3, because a negative number still
    // occupies its absolute value.
    EXPECT_EQ(f->NumeroLibre(), 4);
    EXPECT_EQ(f->ChercheMesure(3)->m_Numero, -3);
    f->CalculeEcarts(1);
    EXPECT_EQ(f->m_Mesures[0]->m_Poids, 0) << "1000 / 2000 in whole numbers";
    const double d[2] = {10, 20};
    // A number of 0 asks for the next free number, here 4, and the kind passed as 0 comes out as
    // PT_FIXE.
    M* m = setDataFromPoints(f, 0, 0, d, nullptr);
    EXPECT_EQ(m->m_Numero, 4);
    EXPECT_EQ(m->m_Genre, PT_FIXE);
    // At the same scale of 2000 a measure created here weighs 0.25, where the default given by
    // CalculeEcarts is 0: the two weightings are not interchangeable.
    EXPECT_EQ(m->m_Poids, 0.25);
    EXPECT_EQ(m->x, 10);
    EXPECT_EQ(m->y, 20);
    EXPECT_NE(wyntest::texte().find("\n\tsetDataFromPoints No 4 xy lambert img=10.00,20.00 >> 10.00,20.00"),
              std::string::npos);
    // Expected default weight for each scale. The quotient is cut to a whole number: 1000 / 500 =
    // 2, 1000 / 1001 = 0. From 20000 up, and for a scale of 0, the weight is 1; at 19999 it is
    // still 0.
    const struct {
        int echelle, poids;
    } poids[] = {{500, 2}, {1000, 1}, {1001, 0}, {19999, 0}, {20000, 1}, {0, 1}};
    for (const auto& p : poids) {
        f->m_Echelle = p.echelle;
        // The weight goes back to 0 at each turn because only a zero weight is replaced; a weight
        // already set would be kept from the scale before.
        f->m_Mesures[0]->m_Poids = 0;
        f->CalculeEcarts(1);
        EXPECT_EQ(f->m_Mesures[0]->m_Poids, p.poids) << p.echelle;
    }

    // The imposed scale of ROTA+TRANS.
    wyntest::texte().clear();
    CCalPlani rt;
    F* r = feuille(rt, CAL_ROTATRANS, 1000, mesures(kCoefs[1], 5, 0, 3));
    rt.CalculeFeuille(r, 0);
    EXPECT_NE(wyntest::texte().find("\n!!!!*** Attention, Votre echelle est imposée à 1000.00 ***!!!!\n"),
              std::string::npos);
    // m_FacteurEchelle is left alone here, unlike in the other ROTA+TRANS cases, so the first
    // column of the transform has the length 1000 announced in the message, although the measures
    // have a scale near 1.
    EXPECT_NEAR(std::hypot(r->A(), r->C()), 1000, 1e-9);

    // Proximity: pairs closer than 2 m in X and Y; a tolerance of -1 none.
    CCalPlani px;
    F* p = feuille(px, CAL_HELMERT, 1000,
                   {{1, 1, 0, 0, 100, 100, 1}, {2, 1, 0, 0, 101, 101.5, 1}, {3, 1, 0, 0, 100.5, 103, 1},
                    {-4, 1, 0, 0, 100, 100, 1}, {5, 1, 0, 0, 0, 0, 1}});
    wyntest::texte().clear();
    // Points 1 and 2 differ by (1, 1.5) and 2 and 3 by (0.5, 1.5), so both pairs count. Points 1
    // and 3 are 3 m apart in Y and do not. The measure -4 lies exactly on point 1 but is excluded,
    // as is point 5 with X = 0.
    EXPECT_EQ(px.ControleProximite(p), 2);
    EXPECT_NE(wyntest::texte().find("Points 1  et 2 trop proches\n"), std::string::npos);
    EXPECT_NE(wyntest::texte().find("Points 2  et 3 trop proches\n"), std::string::npos);
    px.m_TolProxi = -1;
    EXPECT_EQ(px.ControleProximite(p), 0);

    // Type 0 is never estimated.
    CCalPlani z;
    F* t0 = feuille(z, 0, 1000, mesures(kCoefs[1], 6, 0, 4));
    wyntest::texte().clear();
    // Six good measures would suffice for any model, so the 0 comes from the type alone.
    EXPECT_EQ(z.CalculeFeuille(t0, 0), 0);
    EXPECT_EQ(t0->A(), 0);
    EXPECT_NE(wyntest::texte().find("\nFeuille C:\\CAL\\F1.CAL : type de calage vide, non calculée"),
              std::string::npos);
}

TEST(Calage, SingularSystemKeepsCoefficients)
{
    wyntest::Sortie sortie;
    CCalPlani cal;
    // Four measures keep the AFFINE model from being reduced to HELMERT, and all of them lie at
    // (5, 5), so its normal matrix cannot be inverted.
    F* f = feuille(cal, CAL_AFFINE, 1000,
                   {{1, 1, 5, 5, 10, 10, 1}, {2, 1, 5, 5, 10, 11, 1}, {3, 1, 5, 5, 11, 10, 1}, {4, 1, 5, 5, 12, 10, 1}});
    // Recognisable values, so that a partial write of the solution would show.
    const double avant[6] = {2, 0.5, 7, -0.5, 2, 9};
    std::copy(avant, avant + 6, f->m_Coef);
    EXPECT_EQ(cal.CalculeFeuille(f, 0), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f->m_Coef[i], avant[i]);
    EXPECT_NE(wyntest::texte().find("matrice singulière, calage inchangé"), std::string::npos);
    // An inverse of determinant 0 leaves the point.
    const double nul[6] = {1, 2, 0, 2, 4, 0};
    double p[2] = {3, 4};
    f->VersLocal(p, nul);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 4);
}

TEST(Calage, MeanPointsAndTransfer)
{
    wyntest::Sortie sortie;
    CCalPlani cal;
    feuille(cal, CAL_HELMERT, 1000, {{7, PT_TRANSFERT, 0, 0, 100, 200, 1}, {8, PT_NUMEROTE, 0, 0, 50, 60, 2}});
    F* b = feuille(cal, CAL_HELMERT, 1000, {{7, PT_TRANSFERT, 0, 0, 103, 203, 2}, {9, PT_FIXE, 0, 0, 1, 1, 1}},
                   "C:\\CAL\\F2.CAL");
    b->m_Selection = 1;
    // Two points result, 7 and 8. Point 7 is the weighted mean of its two measures: X = (1 * 100 +
    // 2 * 103) / 3 = 102 and Y = (1 * 200 + 2 * 203) / 3 = 202.
    EXPECT_EQ(cal.MoyennePoints(false), 2);
    const CCalPlani::CElementPoint* p = cal.Point(7, false);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->X, 102);
    EXPECT_DOUBLE_EQ(p->Y, 202);
    EXPECT_EQ(p->m_NbMesures, 2);
    EXPECT_EQ(p->Z, 9999.9);
    EXPECT_EQ(cal.Point(9, false), nullptr) << "Fixe points stay out";
    // Copies the means from the point table back into the measures: the first sheet's X goes from
    // 100 to 102. It depends on MoyennePoints having filled the table first.
    cal.ReporteCoordonnees();
    EXPECT_DOUBLE_EQ(cal.m_Feuilles[0]->m_Mesures[0]->X, 102);
    b->m_Mesures[0]->X = 110;  // only the selected sheet counts now
    // Only the second sheet is selected, so point 8 of the first sheet drops out of the count and
    // point 7 takes the single value 110 instead of a mean.
    EXPECT_EQ(cal.MoyennePoints(true), 1);
    EXPECT_EQ(cal.Point(7, false)->X, 110);
}

// --- Sparse factor.

TEST(CalageCreux, FactorAndInverseDiagonalEqualEigen)
{
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 40;
    std::vector<std::pair<int, int>> paires;
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    for (int k = 0; k < 90; ++k) {
        const int i = static_cast<int>(g() % n), j = static_cast<int>(g() % n);
        if (i == j) continue;
        // The same pair can be drawn several times, in either direction; structure has to accept
        // such repeats, while the dense matrix sums their values.
        paires.emplace_back(i, j);
        const double v = u(g);
        a(i, j) += v, a(j, i) += v;
    }
    // A diagonal between 9 and 11 outweighs the few off-diagonal values, each below 1 in size
    // before summing, which keeps the matrix well conditioned for the 1e-12 comparisons.
    for (int i = 0; i < n; ++i) a(i, i) = 10 + u(g);
    CalCreux c;
    // The order of calls is structure for the pattern, vide, ajoute for the values, factorise, and
    // only then resous and diagonaleInverse, which use the factor.
    c.structure(n, paires);
    c.vide();
    // Each off-diagonal value is given once, with i <= j; adding the mirrored half too would count
    // it twice.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            if (a(i, j) != 0) c.ajoute(i, j, a(i, j));
    ASSERT_EQ(c.factorise(), 0);
    Eigen::VectorXd b = Eigen::VectorXd::Random(n);
    std::vector<double> x(b.data(), b.data() + n);
    c.resous(x);
    const Eigen::VectorXd ref = a.ldlt().solve(b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], ref(i), 1e-12);
    const Eigen::MatrixXd inv = a.inverse();
    const std::vector<double> d = c.diagonaleInverse();
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d[static_cast<size_t>(i)], inv(i, i), 1e-12);
    // A zero column is singular.
    CalCreux s;
    s.structure(3, {{0, 1}});
    s.vide();
    // Unknowns 0 and 1 form the block (1 1; 1 1). Eliminating the first leaves 1 - 1 * 1 = 0 as
    // the second pivot, although no column is zero in the matrix as entered.
    s.ajoute(0, 0, 1), s.ajoute(1, 1, 1), s.ajoute(0, 1, 1);
    s.ajoute(2, 2, 1);
    EXPECT_NE(s.factorise(), 0);
}

// Sheets of four parameters on a grid, each pair of neighbours tied by a
// shared point of two unknowns, the values random positive definite
// (observation rows of each sheet and its points). Ordered by position,
// the factor is never larger than by minimum degree (on a square grid,
// clearly smaller) and solves the same; without a position for every
// unknown the order is the minimum degree's.
TEST(CalageCreux, OrderByPositionsOnAGridOfSheets)
{
    // One grid to try: its size, whether positions are passed, whether one of them is missing, and
    // whether a clearly smaller factor is expected.
    struct Cas {
        int colonnes, lignes;
        bool positions, inconnueSansPosition, plusPetit;
    };
    for (const Cas& cas : {Cas{8, 8, true, false, true}, Cas{12, 3, true, false, false}, Cas{8, 8, false, false, false},
                           Cas{8, 8, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << cas.colonnes << "x" << cas.lignes << " positions " << cas.positions);
        std::mt19937 g(11);
        std::uniform_real_distribution<double> u(-1, 1);
        const int feuilles = cas.colonnes * cas.lignes;
        std::vector<CalCreux::Position> pos;
        std::vector<std::vector<int>> cliques;  // a sheet's parameters with one of its points
        // The four parameters of a sheet share the position of its centre. The entries of pos
        // follow the numbering of the unknowns, so all sheets come before the first point.
        for (int f = 0; f < feuilles; ++f)
            for (int a = 0; a < 4; ++a) pos.push_back({800.0 * (f % cas.colonnes) + 400, 800.0 * (f / cas.colonnes) + 400});
        int n = 4 * feuilles;
        for (int f = 0; f < feuilles; ++f) {
            const int i = f % cas.colonnes, j = f / cas.colonnes;
            // Only the right and the lower neighbour are visited, so each pair of sheets is tied
            // once. The 8 x 8 grid has 112 ties and thus 4 * 64 + 2 * 112 = 480 unknowns.
            for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
                if (i + di >= cas.colonnes || j + dj >= cas.lignes) continue;
                const int h = f + di + dj * cas.colonnes;
                // The shared point lies halfway between the two centres: sheets at (400, 400) and
                // (1200, 400) give (800, 400).
                const CalCreux::Position p{800.0 * i + 400 + 400 * di, 800.0 * j + 400 + 400 * dj};
                // Pushed twice, once for each of the point's two unknowns n and n + 1, to keep pos
                // in step with n.
                pos.push_back(p), pos.push_back(p);
                for (int s : {f, h}) cliques.push_back({4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3, n, n + 1});
                n += 2;
            }
        }
        // A single NaN, here for one parameter of the second sheet, must send the whole ordering
        // back to minimum degree, as if no position had been passed.
        if (cas.inconnueSansPosition) pos[5].x = std::numeric_limits<double>::quiet_NaN();
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
        std::vector<std::pair<int, int>> paires;
        for (const auto& c : cliques) {
            for (size_t x = 0; x < c.size(); ++x)
                for (size_t y = x + 1; y < c.size(); ++y) paires.emplace_back(c[x], c[y]);
            // Each random row adds its product with itself, which can never make the matrix
            // negative; the 0.5 added to the diagonal further down then makes it strictly positive
            // definite.
            for (int r = 0; r < 3; ++r) {
                Eigen::VectorXd ligne(static_cast<long>(c.size()));
                for (auto& v : ligne) v = u(g);
                for (size_t x = 0; x < c.size(); ++x)
                    for (size_t y = 0; y < c.size(); ++y) a(c[x], c[y]) += ligne(static_cast<long>(x)) * ligne(static_cast<long>(y));
            }
        }
        for (int i = 0; i < n; ++i) a(i, i) += 0.5;
        CalCreux degre, places;
        degre.structure(n, paires);
        places.structure(n, paires, cas.positions ? pos : std::vector<CalCreux::Position>{});
        if (cas.plusPetit)
            EXPECT_LT(places.nonNuls(), degre.nonNuls() * 97 / 100);  // lines of points as separators
        else if (cas.positions && !cas.inconnueSansPosition)
            EXPECT_LE(places.nonNuls(), degre.nonNuls());
        else
            EXPECT_EQ(places.nonNuls(), degre.nonNuls());
        places.vide();
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                if (a(i, j) != 0) places.ajoute(i, j, a(i, j));
        ASSERT_EQ(places.factorise(), 0);
        const Eigen::VectorXd b = Eigen::VectorXd::Random(n);
        std::vector<double> x(b.data(), b.data() + n);
        places.resous(x);
        const Eigen::LDLT<Eigen::MatrixXd> ldlt = a.ldlt();
        const Eigen::VectorXd ref = ldlt.solve(b);
        // The tolerance is relative for large values and absolute below 1.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], ref(i), 1e-9 * std::max(1.0, std::fabs(ref(i))));
        const Eigen::VectorXd inv = ldlt.solve(Eigen::MatrixXd::Identity(n, n)).diagonal();
        const std::vector<double> d = places.diagonaleInverse();
        for (int i = 0; i < n; ++i) EXPECT_NEAR(d[static_cast<size_t>(i)], inv(i), 1e-9 * std::max(1.0, std::fabs(inv(i))));
    }
}

// --- Block compensation.

struct Bloc : ::testing::Test {
    CCalPlani cal;
    sys::MessageBoxHandler avant = nullptr;
    // Static, as is the answer below, because the message box handler is a lambda without capture
    // and cannot reach the fixture object.
    static inline std::vector<std::string> boites;
    static inline int reponse = sys::IDNO;
    void SetUp() override
    {
        // The listing's editor is the settings' NOTEPAD, that is $VISUAL:
        // none here, so that nothing is started.
        ::unsetenv("VISUAL");
        boites.clear();
        // Boxes are recorded and answered here instead of being shown, so that CalculBloc cannot
        // wait for a user. The handler in place before is kept for TearDown, since the setting
        // outlives the fixture.
        avant = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view t, std::string_view, unsigned) {
            boites.emplace_back(t);
            return reponse;
        });
    }
    void TearDown() override { sys::setMessageBoxHandler(avant); }
};

// Two HELMERT sheets sharing points 101-103; each has its four Fixe points.
void deuxFeuilles(CCalPlani& cal, unsigned graine)
{
    std::mt19937 g(graine);
    std::normal_distribution<double> bruit(0, 0.03);
    // HELMERT form: A B Tx, then -B A Ty. The two sheets have slightly different scales and turn
    // in opposite directions.
    const double c1[6] = {0.99990, 0.0121, 650100.0, -0.0121, 0.99990, 6860200.0};
    const double c2[6] = {1.00005, -0.0093, 650900.0, 0.0093, 1.00005, 6860210.0};
    const double terrain[3][2] = {{650850, 6860300}, {650870, 6860500}, {650860, 6860700}};
    std::vector<Pt> a, b;
    for (int i = 0; i < 4; ++i) {
        const double x = 100 + 150 * i, y = 80 + 170 * (i % 2);
        auto [X, Y] = applique(c1, x, y);
        a.push_back({i + 1, PT_FIXE, x, y, X + bruit(g), Y + bruit(g), 1});
        auto [X2, Y2] = applique(c2, x + 20, y + 300);
        b.push_back({i + 11, PT_FIXE, x + 20, y + 300, X2 + bruit(g), Y2 + bruit(g), 1});
    }
    // The inverses of the shared points, moved a little on each sheet.
    for (int k = 0; k < 3; ++k) {
        const double X = terrain[k][0], Y = terrain[k][1];
        for (int s = 0; s < 2; ++s) {
            const double* c = s ? c2 : c1;
            // Cramer's rule on the 2 x 2 linear part, after removing the translation, turns the
            // ground point into a sheet position; the noise is then added on the sheet.
            const double u = X - c[2], v = Y - c[5], det = c[0] * c[4] - c[1] * c[3];
            const double x = (c[4] * u - c[1] * v) / det + bruit(g), y = (c[0] * v - c[3] * u) / det + bruit(g);
            // The ground position comes from the sheet's own transform of the moved point. Both
            // sheets thus hold slightly different X Y for the same number, and the compensation
            // has something to reconcile.
            auto [Xe, Ye] = applique(c, x, y);
            (s ? b : a).push_back({101 + k, PT_TRANSFERT, x, y, Xe, Ye, 1});
        }
    }
    // Both sheets are selected, the state in which the block calculation takes them.
    feuille(cal, CAL_HELMERT, 1000, a, "C:\\CAL\\F1.CAL")->m_Selection = 1;
    feuille(cal, CAL_HELMERT, 1000, b, "C:\\CAL\\F2.CAL")->m_Selection = 1;
}

// Writes the sheets as a "bloc" request: "f" opens a sheet and "m" gives a measure, marked T for a
// transfer point and F for any other kind.
std::string requeteBloc(const CCalPlani& cal)
{
    std::string r = "bloc\n";
    for (const auto& f : cal.m_Feuilles) {
        r += "f\n";
        for (const auto& m : f->m_Mesures)
            r += std::string("m ") + (m->m_Genre == PT_TRANSFERT ? "T " : "F ") + std::to_string(m->m_Numero) + " " +
                 nb(m->x) + " " + nb(m->y) + " " + nb(m->X) + " " + nb(m->Y) + " " + nb(m->m_Poids) + "\n";
    }
    return r + "end\n";
}

TEST_F(Bloc, TwoSheetsThreeSharedPointsEqualNumpy)
{
    wyntest::Sortie sortie;
    deuxFeuilles(cal, 11);
    // The request is built before CalculBloc, which replaces X and Y of the shared measures by the
    // compensated positions; built afterwards, it would describe another problem.
    const std::string req = requeteBloc(cal);
    reponse = sys::IDYES;
    ASSERT_EQ(cal.CalculBloc(), 1);
    // Four parameters for each of the two sheets and two coordinates for each of the three shared
    // points.
    EXPECT_EQ(cal.m_nInconnues, 8 + 6);
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0].rfind("m_Emq0 = ", 0), 0u) << boites[0];
    EXPECT_NE(boites[0].find("; Détail des résultats des 2 Feuilles en 'C:\\COMPENSATION_PLANI_BLOC.TXT'"),
              std::string::npos);

    std::istringstream o(oracle("calage_oracle.py", req));
    std::string mot;
    std::vector<std::vector<double>> feuilles, points;
    double emq0 = 0;
    while (o >> mot) {
        std::string l;
        std::getline(o, l);
        std::vector<double> v = nombres(l);
        // An "f" line holds six coefficients then the sigmas of A, B, Tx and Ty; a "p" line holds
        // the number, X, Y and their two sigmas. Any other word is taken as the line of the
        // overall EMQ.
        if (mot == "f") feuilles.push_back(v);
        else if (mot == "p") points.push_back(v);
        else emq0 = v.at(0);
    }
    ASSERT_EQ(feuilles.size(), 2u);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(cal.m_Emq0, emq0, 1e-9);
    for (size_t k = 0; k < 2; ++k) {
        const F& f = *cal.m_Feuilles[k];
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(f.m_Coef[i], feuilles[k][static_cast<size_t>(i)], i % 3 == 2 ? 1e-6 : 1e-10) << k << ' ' << i;
    }
    ASSERT_TRUE(sys::fileExists("C:\\COMPENSATION_PLANI_BLOC.TXT"));
    const std::vector<double>& diag = cal.m_DiagInverse;
    ASSERT_EQ(diag.size(), 14u);
    for (size_t k = 0; k < 3; ++k) {
        const CCalPlani::CElementPoint* p = cal.Point(static_cast<int>(points[k][0]), false);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->X, points[k][1], 1e-6);
        EXPECT_NEAR(p->Y, points[k][2], 1e-6);
        // m_Inconnue is the column of the point's X and the next one that of its Y. The standard
        // deviation is the root of the inverse's diagonal term times the overall EMQ.
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(p->m_Inconnue)]) * cal.m_Emq0, points[k][3], 1e-9);
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(p->m_Inconnue) + 1]) * cal.m_Emq0, points[k][4], 1e-9);
        // One common position for both sheets' measures.
        for (const auto& f : cal.m_Feuilles) {
            const M* m = f->ChercheMesure(p->m_Numero);
            // Exact equality is meant: the measures must receive the point's value itself, not one
            // computed again by each sheet's transform.
            EXPECT_EQ(m->X, p->X);
            EXPECT_EQ(m->Y, p->Y);
        }
    }
    // sigma of A, B, Tx, Ty of both sheets.
    for (size_t k = 0; k < 2; ++k) {
        const F& f = *cal.m_Feuilles[k];
        const int c = f.m_Colonne;
        // The sigmas of A and B need the factor m_s to come back to the units of the coefficients,
        // while those of Tx and Ty below do not.
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(c)]) * cal.m_Emq0 * f.m_s, feuilles[k][6], 1e-12);
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(c) + 1]) * cal.m_Emq0 * f.m_s, feuilles[k][7], 1e-12);
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(c) + 2]) * cal.m_Emq0, feuilles[k][8], 1e-9);
        EXPECT_NEAR(std::sqrt(diag[static_cast<size_t>(c) + 3]) * cal.m_Emq0, feuilles[k][9], 1e-9);
    }

    // The listing, read back by a Python reader of its parts.
    const std::string lu = python(R"(
import sys, re
t = open(sys.argv[1], 'rb').read()
assert b'\r\n' in t and b'\n' not in t.replace(b'\r\n', b'')
t = t.decode('cp1252').replace('\r\n', '\n')
assert t.startswith('=' * 61 + '\n| COMPENSATION de Feuilles Cadatre selon les Moindres carr\u00e9s |\n' + '=' * 61)
m = re.search(r'Emq0 = ([0-9.]+) ; (\d+) Feuilles \u00e0 Traiter en bloc ; (\d+) Inconnues', t)
print(m.group(1), m.group(2), m.group(3))
part = t.split('Liste des Points de Transfert')[1].split('\n')[2:5]
for l in part: print(l.split()[0], l.split()[1], l.split()[4], l.split()[5], l.split()[6])
obs = t.split('Liste des observations')[1].split('\n')[2:]
print(sum(1 for l in obs if re.match(r'^\s*\d+\s+-?\d+ ', l) and len(l.split()) == 11))
assert t.endswith('\n********* FIN DU LISTING **************\n')
)",
                                  "C:\\COMPENSATION_PLANI_BLOC.TXT");
    std::istringstream s(lu);
    double e;
    int nf, ni;
    s >> e >> nf >> ni;
    EXPECT_NEAR(e, emq0, 1e-4);
    EXPECT_EQ(nf, 2);
    EXPECT_EQ(ni, 14);
    for (size_t k = 0; k < 3; ++k) {
        int no, nm;
        std::string genre;
        double sx, sy;
        s >> no >> genre >> sx >> sy >> nm;
        EXPECT_EQ(no, static_cast<int>(points[k][0]));
        EXPECT_EQ(genre, "Transfert");
        // The listing holds rounded decimals, so the comparison is looser than the one made on the
        // values in memory.
        EXPECT_NEAR(sx, points[k][3], 6e-4);
        EXPECT_NEAR(sy, points[k][4], 6e-4);
        EXPECT_EQ(nm, 2);
    }
    int obs = 0;
    s >> obs;
    // Each sheet lists its four Fixe points and three shared ones: 2 * 7 = 14, the same figure as
    // the number of unknowns only by coincidence.
    EXPECT_EQ(obs, 14);
}

TEST_F(Bloc, SingleMeasureTransferPointAndStops)
{
    wyntest::Sortie sortie;
    deuxFeuilles(cal, 12);
    // Point 104 on the first sheet only: printed, not an unknown, not usable.
    const double c[2] = {300, 300}, t[2] = {650400, 6860500};
    M* m = setDataFromPoints(cal.m_Feuilles[0].get(), 104, PT_TRANSFERT, c, t);
    // The sheet position is set outright, so the test does not depend on how setDataFromPoints
    // turns c into x and y.
    m->x = 300, m->y = 300;
    ASSERT_EQ(cal.CalculBloc(), 1);
    EXPECT_NE(wyntest::texte().find("\nPoint Transfert No :104 Non pris en Calcul (une seulle mesure)"),
              std::string::npos);
    EXPECT_EQ(cal.Point(104, false)->m_Inconnue, 0);
    EXPECT_EQ(cal.m_nInconnues, 14);
    // Four Fixe points and the three shared ones; point 104 is left out of the count although the
    // sheet now holds eight measures.
    EXPECT_EQ(cal.m_Feuilles[0]->m_NbMesures, 7);

    // A ROTA+TRANS sheet of three usable measures joins as HELMERT.
    CCalPlani r;
    std::vector<Pt> pts = mesures(kCoefs[1], 3, 0.01, 9);
    feuille(r, CAL_ROTATRANS, 1000, pts)->m_Selection = 1;
    feuille(r, CAL_HELMERT, 1000, mesures(kCoefs[1], 5, 0.01, 8), "C:\\CAL\\F2.CAL")->m_Selection = 1;
    r.m_Feuilles[0]->m_FacteurEchelle = 1000;
    EXPECT_EQ(r.CalculBloc(), 1);
    EXPECT_EQ(r.m_Feuilles[0]->m_TypeEffectif, CAL_HELMERT);
    // Two HELMERT sheets of four parameters and no shared point. Had the first stayed ROTA+TRANS,
    // with 3 unknowns, the total would be 7.
    EXPECT_EQ(r.m_nInconnues, 8);

    // One usable measure stops the block with its box.
    CCalPlani u;
    // The second measure is a transfer point with X = 0 and no partner on the other sheet, which
    // leaves one usable. A TRANSLATION computed alone accepts a single measure, but the block does
    // not.
    feuille(u, CAL_TRANSLATION, 1000, {{1, PT_FIXE, 1, 1, 100, 100, 1}, {2, PT_TRANSFERT, 500, 500, 0, 0, 1}})->m_Selection =
        1;
    feuille(u, CAL_HELMERT, 1000, mesures(kCoefs[1], 5, 0.01, 6), "C:\\CAL\\F2.CAL")->m_Selection = 1;
    boites.clear();
    // The second sheet has enough measures, yet the whole block is given up: one bad sheet is not
    // simply skipped.
    EXPECT_EQ(u.CalculBloc(), 0);
    ASSERT_EQ(boites.size(), 1u) << boites[0];
    EXPECT_EQ(boites[0], "La Feuille : C:\\CAL\\F1.CAL n'as pas assez de mesures\nArrèt des calculs");
}

}  // namespace
