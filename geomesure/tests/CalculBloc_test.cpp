// Block adjustment: an exact network is recovered; on a noisy network the
// corrections, cofactors, sigma0 and error ellipses of the last iteration
// equal a dense solve by Eigen of the same observation equations; the
// datum, singular and tolerance cases put the coordinates back and say why.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ReseauDeTest.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

constexpr double kMicron = 1e-6;

class Bloc : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.m_Projection = "_";
        g_VAdudParams.m_NbDecAngle = 9;
        BoitesDeTest::vues().clear();
    }
    void TearDown() override { g_VAdudParams.SetDefaultValues(); }

    // Three held points, one weighted point, two unknown stations and five
    // unknown points, approximations moved by decalage; readings noisy
    // when asked.
    void reseau(double decalage, bool bruit)
    {
        r.point("F1", 1000, 1000, 100, "FF", 0, 0);
        r.point("F2", 1300, 1050, 102, "FF", 0, 0);
        r.point("F3", 1100, 1400, 98, "FF", 0, 0);
        r.point("F4", 800, 1300, 105, "FF");
        r.point("S1", 1150, 1150, 101, "AA", decalage);
        r.point("S2", 1250, 1300, 99, "AA", -decalage);
        r.point("P1", 1050, 1200, 97, "AA", decalage);
        r.point("P2", 1220, 1080, 103, "AA", -decalage);
        r.point("P3", 1350, 1200, 100.5, "AA", decalage);
        r.point("P4", 1180, 1350, 96, "AA", decalage);
        r.point("P5", 1400, 1380, 104, "AA", -decalage);
        const std::vector<std::pair<const char*, std::vector<const char*>>> plan = {
            {"F1", {"F2", "F3", "S1", "P1", "P2", "F4"}},
            {"F2", {"F1", "S1", "P2", "P3"}},
            {"S1", {"F1", "F2", "P1", "P3", "P4", "F4"}},
            {"F3", {"F2", "S2", "P4", "P5"}},
            {"S2", {"F3", "P4", "P5", "S1", "P3"}},
        };
        double zero = 17;
        for (const auto& [st, visees] : plan) {
            r.station(st, 1.55, zero);
            zero += 61.3;
            for (const char* v : visees) {
                const double e = bruit ? 1.0 : 0.0;
                r.visee(v, 1.3, 7, false, "", e * 0.0008 * r.bruit(), e * 0.0008 * r.bruit(),
                        e * 0.003 * r.bruit());
            }
        }
    }

    ReseauDeTest r;
    BoitesDeTest boites;

public:
    ReseauDeTest& reseauDeTest() { return r; }
};

TEST_F(Bloc, ExactNetworkIsRecovered)
{
    reseau(0.05, false);
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    for (const auto& [nom, v] : r.vrai) {
        SCOPED_TRACE(nom);
        const CLinePoint* p = r.pts.Find(nom.c_str());
        EXPECT_NEAR(p->m_Pt.x, v.x, kMicron);
        EXPECT_NEAR(p->m_Pt.y, v.y, kMicron);
        EXPECT_NEAR(p->m_Pt.z, v.z, kMicron);
    }
    EXPECT_LT(c.EmqXY, 1e-3);
    EXPECT_STREQ(r.pts.Find("P1")->GetType(), "CC");
    EXPECT_STREQ(r.pts.Find("F1")->GetType(), "FF");
    EXPECT_NEAR(fundal::atofC(r.carnet.At(0)->GetValuePtr(CODE("13"))), 17, 1e-7);
}

// The rows of the adjustment at the current coordinates, written again
// here from the observation model, and their dense solution.
struct Systeme {
    Eigen::MatrixXd A;
    Eigen::VectorXd p, l;
};

TEST_F(Bloc, NoisyNetworkEqualsADenseSolve)
{
    reseau(0.05, true);
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    const int n1 = c.NbIncStations, n2 = c.NbIncPoints, N = n1 + n2;
    // Numbering: five orientations in book order, the two unknown stations
    // (table order), then F4 and P1..P5, X Y Z each.
    ASSERT_EQ(n1, 5 + 6);
    ASSERT_EQ(n2, 18);
    std::map<std::string, int> premier = {{"S1", 5}, {"S2", 8}, {"F4", 11}, {"P1", 14},
                                          {"P2", 17}, {"P3", 20}, {"P4", 23}, {"P5", 26}};
    const double* dx = c.NormB.m_pVecteur;
    // Back to the point of the last linearisation.
    std::map<std::string, CPoint3d> finale;
    for (const auto& [nom, i] : premier) {
        CLinePoint* p = r.pts.Find(nom.c_str());
        finale[nom] = p->m_Pt;
        p->m_Pt = p->m_Pt - CPoint3d(dx[i], dx[i + 1], dx[i + 2]);
    }
    std::vector<int> stations;
    for (int i = 0; i < r.carnet.GetSize(); ++i)
        if (r.carnet.At(i)->m_Type[0] == 'S') stations.push_back(i);
    std::vector<double> g0Final;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        CLineCarnet* l = r.carnet.At(stations[k]);
        const double g = VAdudParams::Gisement(l->GetValuePtr(CODE("13")));
        g0Final.push_back(g);
        l->SetValue(CODE("13"), fundal::formatC("%.12f", VAdudParams::GisGrades(g - dx[k])).c_str());
    }

    std::vector<std::vector<double>> lignes;
    std::vector<double> poidsV, ecarts;
    auto rangee = [&](const std::map<int, double>& coef, double p, double l) {
        std::vector<double> a(static_cast<std::size_t>(N), 0.0);
        for (const auto& [i, v] : coef)
            if (i >= 0) a[static_cast<std::size_t>(i)] += v;
        lignes.push_back(a);
        poidsV.push_back(p);
        ecarts.push_back(l);
    };
    auto indice = [&](const std::string& nom, int composante) -> int {
        auto it = premier.find(nom);
        return it == premier.end() ? -1 : it->second + composante;
    };
    // The weighted point F4 tied to its reference (default RMS 5 mm).
    const CPoint3d f4 = r.vrai["F4"], f4lin = r.pts.Find("F4")->m_Pt;
    for (int k = 0; k < 3; ++k)
        rangee({{indice("F4", k), 1.0}}, 0.0001 / (0.005 * 0.005), f4[static_cast<unsigned>(k)] - f4lin[static_cast<unsigned>(k)]);
    rangeesBloc(r.pts, r.carnet, indice,
                [&](const double* coef, const int* idx, int nb, double p, double l) {
                    std::map<int, double> m;
                    for (int j = 0; j < nb; ++j)
                        if (idx[j] >= 0) m[idx[j]] += coef[j];
                    rangee(m, p, l);
                });
    const int n = static_cast<int>(lignes.size());
    Eigen::MatrixXd A(n, N);
    Eigen::VectorXd P(n), L(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < N; ++j) A(i, j) = lignes[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        P(i) = poidsV[static_cast<std::size_t>(i)];
        L(i) = ecarts[static_cast<std::size_t>(i)];
    }
    const Eigen::MatrixXd Nm = A.transpose() * P.asDiagonal() * A;
    const Eigen::MatrixXd Q = Nm.inverse();
    const Eigen::VectorXd X = Q * (A.transpose() * P.asDiagonal() * L);
    for (int i = 0; i < N; ++i) EXPECT_NEAR(dx[i], X(i), 1e-8) << "unknown " << i;
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n1; ++j)
            EXPECT_NEAR(c.NormN11[static_cast<unsigned>(i)][j], Q(i, j), 1e-8 * std::max(1.0, std::fabs(Q(i, j))))
                << i << ' ' << j;
    for (int i = 0; i < n2; ++i)
        for (int j = i; j <= i + 1 && j < n2; ++j)
            EXPECT_NEAR(c.NormN22[static_cast<unsigned>(i)][static_cast<unsigned>(j)], Q(n1 + i, n1 + j),
                        1e-8 * std::max(1.0, std::fabs(Q(n1 + i, n1 + j))))
                << i << ' ' << j;
    const double s0 = std::sqrt((L.array().square() * P.array()).sum() / (n - N));
    EXPECT_NEAR(c.EmqXY, s0, 1e-8 * s0);
    for (const auto& [nom, i] : premier) {
        SCOPED_TRACE(nom);
        const double qxx = Q(i, i), qyy = Q(i + 1, i + 1), qxy = Q(i, i + 1);
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> vp(
            (Eigen::Matrix2d() << qxx, qxy, qxy, qyy).finished());
        const CPoint3d& e = r.pts.Find(nom.c_str())->m_Ellipse;
        EXPECT_NEAR(e.y, std::sqrt(vp.eigenvalues()(1)) * s0, 1e-8);
        EXPECT_NEAR(e.z, std::sqrt(vp.eigenvalues()(0)) * s0, 1e-8);
        const Eigen::Vector2d grand = vp.eigenvectors().col(1);
        EXPECT_NEAR(std::fabs(std::sin(e.x - std::atan2(grand(1), grand(0)))), 0.0, 1e-8);
    }
    // The orientations written equal their last estimate.
    for (std::size_t kk = 0; kk < g0Final.size(); ++kk)
        EXPECT_NEAR(g0Final[kk], VAdudParams::Gisement(fundal::formatC("%.12f", VAdudParams::GisGrades(g0Final[kk])).c_str()), 1e-9);
}

// A grid of stations, each sighting its neighbours and the points around
// it and the next station, readings noisy: Q11 in full (most of its
// elements lie off the factors' pattern) and Q22's diagonal and first
// off-diagonal equal the dense inverse of the same normal equations.
TEST_F(Bloc, GridNetworkCofactorsEqualADenseInverse)
{
    const int cote = 4, stations = cote * cote, parSt = 5;
    auto nomSt = [](int k) { return fundal::formatC("S%02d", k); };
    auto nomPt = [](int i) { return fundal::formatC("P%03d", i); };
    for (int k = 0; k < stations; ++k)
        r.point(nomSt(k).c_str(), 1000 + 200.0 * (k % cote), 1000 + 200.0 * (k / cote), 100 + (k % 7),
                k < 3 ? "FF" : "AA", k < 3 ? 0 : 0.05, k < 3 ? 0 : -2);
    for (int i = 0; i < stations * parSt; ++i) {
        const CPoint3d c = r.vrai[nomSt(i / parSt)];
        const double a = 0.37 * i, d = 30 + (i * 7919 % 90);
        r.point(nomPt(i).c_str(), c.x + d * std::cos(a), c.y + d * std::sin(a), 95 + (i % 11), "AA", 0.03);
    }
    for (int k = 0; k < stations; ++k) {
        r.station(nomSt(k).c_str(), 1.5, 23.0 * k);
        auto vise = [&](const std::string& nom) {
            r.visee(nom.c_str(), 1.3, 7, false, "", 0.0008 * r.bruit(), 0.0008 * r.bruit(), 0.003 * r.bruit());
        };
        for (int v : {-1, 1, -cote, cote})
            if (k + v >= 0 && k + v < stations) vise(nomSt(k + v));
        for (int kk : {k, k > 0 ? k - 1 : 1})
            for (int i = kk * parSt; i < (kk + 1) * parSt; ++i) vise(nomPt(i));
    }
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    // Numbering: the orientations in book order, the unknown stations,
    // then the points, X Y Z each.
    std::map<std::string, int> premier;
    int n1 = stations;
    for (int k = 3; k < stations; ++k, n1 += 3) premier[nomSt(k)] = n1;
    int n2 = 0;
    for (int i = 0; i < stations * parSt; ++i, n2 += 3) premier[nomPt(i)] = n1 + n2;
    ASSERT_EQ(c.NbIncStations, n1);
    ASSERT_EQ(c.NbIncPoints, n2);
    const int N = n1 + n2;
    // Back to the point of the last linearisation.
    const double* dx = c.NormB.m_pVecteur;
    for (const auto& [nom, i] : premier) {
        CLinePoint* p = r.pts.Find(nom.c_str());
        p->m_Pt = p->m_Pt - CPoint3d(dx[i], dx[i + 1], dx[i + 2]);
    }
    for (int i = 0, k = 0; i < r.carnet.GetSize(); ++i) {
        CLineCarnet* l = r.carnet.At(i);
        if (l->m_Type[0] != 'S') continue;
        const double g = VAdudParams::Gisement(l->GetValuePtr(CODE("13")));
        l->SetValue(CODE("13"), fundal::formatC("%.12f", VAdudParams::GisGrades(g - dx[k++])).c_str());
    }
    Eigen::MatrixXd Nm = Eigen::MatrixXd::Zero(N, N);
    rangeesBloc(r.pts, r.carnet,
                [&](const std::string& nom, int composante) {
                    auto it = premier.find(nom);
                    return it == premier.end() ? -1 : it->second + composante;
                },
                [&](const double* coef, const int* idx, int nb, double p, double) {
                    for (int a = 0; a < nb; ++a)
                        for (int b = 0; b < nb; ++b)
                            if (idx[a] >= 0 && idx[b] >= 0) Nm(idx[a], idx[b]) += p * coef[a] * coef[b];
                });
    const Eigen::MatrixXd Q = Nm.inverse();
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n1; ++j)
            ASSERT_NEAR(c.NormN11[static_cast<unsigned>(i)][j], Q(i, j), 1e-8 * std::max(1.0, std::fabs(Q(i, j))))
                << i << ' ' << j;
    for (int i = 0; i < n2; ++i)
        for (int j = i; j <= i + 1 && j < n2; ++j)
            ASSERT_NEAR(c.NormN22[static_cast<unsigned>(i)][static_cast<unsigned>(j)], Q(n1 + i, n1 + j),
                        1e-8 * std::max(1.0, std::fabs(Q(n1 + i, n1 + j))))
                << i << ' ' << j;
}

TEST_F(Bloc, DatumDefectsStopWithTheirMessage)
{
    // One point held in XY, no orientation with its own RMS.
    r.point("F1", 1000, 1000, 100, "FF", 0, 0);
    r.point("P1", 1050, 1200, 97, "AA", 0.05);
    r.point("P2", 1220, 1080, 103, "AA", 0.05);
    r.station("F1", 1.5, 0);
    r.visee("P1", 1.5);
    r.visee("P2", 1.5);
    r.station("P1", 1.5, 0);
    r.visee("P2", 1.5);
    r.visee("F1", 1.5);
    const CPoint3d avant = r.pts.Find("P1")->m_Pt;
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculBlock(3, false), 0);
    ASSERT_EQ(BoitesDeTest::vues().size(), 1u);
    EXPECT_EQ(BoitesDeTest::vues()[0], " : Votre réseau est dans le Vide en plani (Manque Points Fixes ou G0)");
    EXPECT_EQ(r.pts.Find("P1")->m_Pt, avant);
    // Heights only, without any point held in Z.
    BoitesDeTest::vues().clear();
    r.pts.Find("F1")->m_Type[1] = 'A';
    EXPECT_EQ(c.C_CalculBlock(2, false), 0);
    ASSERT_EQ(BoitesDeTest::vues().size(), 1u);
    EXPECT_EQ(BoitesDeTest::vues()[0], " : Votre réseau est dans le Vide en ALTI (Manque Points Fixes en Z)");
    // An orientation given with its own RMS completes the datum; an RMS of
    // 0 holds it.
    BoitesDeTest::vues().clear();
    r.pts.Find("F1")->m_Type[1] = 'F';
    r.carnet.At(0)->SetValue(CODE("mG"), "0");
    r.carnet.At(0)->SetValue(CODE("13"), "0");
    EXPECT_EQ(c.C_CalculBlock(3, false), 1);
    EXPECT_TRUE(BoitesDeTest::vues().empty()) << BoitesDeTest::vues()[0];
    EXPECT_NEAR(r.pts.Find("P1")->m_Pt.x, 1050, kMicron);
}

TEST_F(Bloc, SingularSystemNamesTheUnknowns)
{
    reseau(0.05, false);
    // Q seen twice from one station, directions only: no position.
    r.point("Q", 1500, 1500, 100, "AA");
    r.station("F3", 1.5, 0);
    r.visee("F2", 1.5, 1);
    r.visee("Q", 1.5, 1);
    r.visee("Q", 1.5, 1);
    const CPoint3d avant = r.pts.Find("P1")->m_Pt;
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculBlock(1, false), 0);
    // The last box is the adjustment's own.
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    const std::string& m = BoitesDeTest::vues().back();
    EXPECT_EQ(m.rfind(" : \nProblème Inversion de Matrice :", 0), 0u) << m;
    EXPECT_NE(m.find("(Manque des Mesures,Calcul Impossible)"), std::string::npos) << m;
    EXPECT_NE(m.find("sur le Point :\"Q\""), std::string::npos) << m;
    EXPECT_EQ(r.pts.Find("P1")->m_Pt, avant);
}

// The whole text of the singular case with S3 sighting two directions only
// (position and orientation undetermined) and, when asked, Q seen twice
// along one line: the step number (the steps' bits or-ed when both blocks
// fail) and the unknowns named are those of a full-pivot inversion of both
// blocks.
std::string texteSingulier(Bloc& t, bool pointQ)
{
    ReseauDeTest& r = t.reseauDeTest();
    r.point("S3", 1600, 1100, 100, "AA");
    if (pointQ) {
        r.point("Q", 1500, 1500, 100, "AA");
        r.station("F3", 1.5, 0);
        r.visee("F2", 1.5, 1);
        r.visee("Q", 1.5, 1);
        r.visee("Q", 1.5, 1);
    }
    r.station("S3", 1.5, 0);
    r.visee("F1", 1.5, 1);
    r.visee("F1", 1.5, 1);
    r.visee("F2", 1.5, 1);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculBlock(1, false), 0);
    return BoitesDeTest::vues().empty() ? "" : BoitesDeTest::vues().back();
}

TEST_F(Bloc, SingularStationBlockGivesItsStep)
{
    reseau(0.05, false);
    EXPECT_EQ(texteSingulier(*this, false),
              " : \nProblème Inversion de Matrice :11 ; (Manque des Mesures,Calcul Impossible)"
              "\nProblème de calcul de X sur le Point :\"S3\" ");
}

TEST_F(Bloc, BothBlocksSingularOrTheirSteps)
{
    reseau(0.05, false);
    EXPECT_EQ(texteSingulier(*this, true),
              " : \nProblème Inversion de Matrice :13 ; (Manque des Mesures,Calcul Impossible)"
              "\nProblème de calcul de X sur le Point :\"Q\" "
              "\nProblème de calcul de X sur le Point :\"S3\" ");
}

TEST_F(Bloc, ResidualBeyondTheStopFactorPutsTheCoordinatesBack)
{
    reseau(0.05, false);
    g_VAdudParams.m_FacteurArret = 5;
    r.carnet.At(3)->SetValue(CODE("09"), "400");  // a gross distance error
    const CPoint3d avant = r.pts.Find("S1")->m_Pt;
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculBlock(3, false), 0);
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(), " : Calculs Interrompu à cause d'écart(s) trop Important(s)");
    EXPECT_EQ(r.pts.Find("S1")->m_Pt, avant);
}

// Three points held in XY and Z; each station sights the other two.
void triangle(ReseauDeTest& r, std::initializer_list<const char*> stations, int quoiP)
{
    r.point("A", 1000, 1000, 100, "FF", 0, 0);
    r.point("B", 1100, 1000, 100, "FF", 0, 0);
    r.point("C", 1000, 1100, 100, "FF", 0, 0);
    for (const char* st : stations) {
        r.station(st, 1.5, 0);
        for (const char* v : {"A", "B", "C"})
            if (std::string(v) != st) r.visee(v, 1.5);
        r.visee("P", 1.5, quoiP);
    }
}

// A point fixed by distances alone from held stations: no station unknown
// sees it and the stations' orientations are not coupled.
TEST_F(Bloc, DistancesAloneFromHeldStations)
{
    r.point("P", 1040, 1035, 100, "AA", 0.5);
    triangle(r, {"A", "B", "C"}, 4);
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    const CPoint3d& p = r.pts.Find("P")->m_Pt;
    EXPECT_NEAR(p.x, 1040, kMicron);
    EXPECT_NEAR(p.y, 1035, kMicron);
    EXPECT_EQ(c.NbIncStations, 3);
    EXPECT_EQ(c.NbIncPoints, 2);
}

// Runs that give up: the book as C_G0 and C_Z0 leave it (run here on a copy
// of the network), every point back bit for bit. The stop factor is raised:
// approximations this far off would otherwise stop on their residuals
// before the first solve.
struct Abandon {
    const char* nom;
    int options;
    void (*reseau)(ReseauDeTest&);
    const char* message;
    double derniereMin, derniereMax;  // largest correction of the last iteration (0, 0: none)
};

const Abandon kAbandons[] = {
    // P seen by directions only from A and B, its approximation on the far
    // side of their base: each step throws it further off, the fourth
    // more than three times the third (5e9 m against 9e5 m).
    {"GrowthAfterTheThirdIteration", 3,
     [](ReseauDeTest& r) {
         r.point("P", 1050, 1500, 100, "AA");
         triangle(r, {"A", "B"}, 1);
         r.pts.Find("P")->m_Pt = CPoint3d(1050, 500, 100);
     },
     " : Le Calcul moindres Carrés diverge", 1e9, 1e10},
    // P tied by three distances of 40 m that no point satisfies: the steps
    // shrink by about a quarter each time; the twenty-first is 13.5 mm
    // (the twentieth 17 mm, the twenty-second would be 10 mm).
    {"TwentyOneIterations", 3,
     [](ReseauDeTest& r) {
         r.point("P", 1040, 1035, 100, "AA");
         triangle(r, {"A", "B", "C"}, 4);
         for (int i = 0; i < r.carnet.GetSize(); ++i)
             if (std::string(r.carnet.At(i)->m_Nom) == "P") r.carnet.At(i)->SetValue(CODE("09"), "40");
     },
     " : Le Calcul moindres Carrés diverge", 0.012, 0.015},
    // P's approximation on station A: the rows of a zero distance are not
    // numbers and the points' block refuses them (status 3) before any
    // correction is made.
    {"ApproximationOnAStation", 3,
     [](ReseauDeTest& r) {
         r.point("P", 1050, 1080, 100, "AA");
         triangle(r, {"A", "B"}, 7);
         r.pts.Find("P")->m_Pt = r.pts.Find("A")->m_Pt;
     },
     " : \nProblème Inversion de Matrice :3 ; (Manque des Mesures,Calcul Impossible)", 0, 0},
};

void PrintTo(const Abandon& a, std::ostream* os) { *os << a.nom; }

class BlocAbandonne : public Bloc, public testing::WithParamInterface<Abandon> {};

TEST_P(BlocAbandonne, PutsEverythingBack)
{
    const Abandon& a = GetParam();
    a.reseau(r);
    g_VAdudParams.m_FacteurArret = 2000000000;
    auto texte = [](CLineBuf* l) {
        CString s;
        l->ToString(s, ';');
        return std::string(s);
    };
    std::vector<std::string> carnet;
    {
        ReseauDeTest copie;
        a.reseau(copie);
        CFunctCalculs g(&copie.pts, &copie.carnet);
        if (a.options & 1) g.C_G0(nullptr, 0);
        if (a.options & 2) g.C_Z0(nullptr, 0);
        for (int i = 0; i < copie.carnet.GetSize(); ++i) carnet.push_back(texte(copie.carnet.At(i)));
    }
    CFunctCalculs c(&r.pts, &r.carnet);
    struct Etat {
        std::string nom, types;
        std::array<std::uint64_t, 3> bits;
    };
    auto etat = [&](CLinePoint* p) {
        return Etat{p->m_Nom, p->GetType(),
                    {std::bit_cast<std::uint64_t>(p->m_Pt.x), std::bit_cast<std::uint64_t>(p->m_Pt.y),
                     std::bit_cast<std::uint64_t>(p->m_Pt.z)}};
    };
    std::vector<Etat> avant;
    for (int i = 0; i < r.pts.GetSize(); ++i) avant.push_back(etat(r.pts.At(i)));

    EXPECT_EQ(c.C_CalculBlock(a.options, false), 0);
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(), a.message);
    for (std::size_t i = 0; i < avant.size(); ++i) {
        const Etat e = etat(r.pts.At(static_cast<int>(i)));
        SCOPED_TRACE(avant[i].nom);
        EXPECT_EQ(e.types, avant[i].types);
        EXPECT_EQ(e.bits, avant[i].bits);
    }
    ASSERT_EQ(r.carnet.GetSize(), static_cast<int>(carnet.size()));
    for (std::size_t i = 0; i < carnet.size(); ++i)
        EXPECT_EQ(texte(r.carnet.At(static_cast<int>(i))), carnet[i]);
    if (a.derniereMin > 0) {
        // The engine keeps the corrections of the last iteration.
        double plus = 0;
        for (int i = 0; i < c.NbIncStations + c.NbIncPoints; ++i)
            plus = std::max(plus, std::fabs(c.NormB.m_pVecteur[i]));
        EXPECT_GT(plus, a.derniereMin);
        EXPECT_LT(plus, a.derniereMax);
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, BlocAbandonne, testing::ValuesIn(kAbandons),
                         [](const testing::TestParamInfo<Abandon>& i) { return i.param.nom; });

// The report of a fixture network against its golden copy, with the
// listing's date and computer put aside; Debian's tidy accepts it.
TEST_F(Bloc, ReportMatchesTheGoldenCopyAndTidyAcceptsIt)
{
    reseau(0.05, true);
    g_VAdudParams.m_NbDecAngle = 5;
    g_VAdudParams.m_NbDecXYZ = 3;
    r.carnet.m_NomFichier = P("leve.Carnet");
    r.pts.m_NomFichier = P("leve.Points");
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    EXPECT_NE(lit(P("leve_PTS.BAK")), "(absent)");
    std::string page = lit(P("leve_BLOC.HTM"));
    ASSERT_NE(page, "(absent)");
    page = std::regex_replace(page, std::regex("Listé le [^;]*; Poste: [^;]*;"), "Listé le #DATE# ; Poste: #COMPUTER# ;");
    const std::string golden = std::string(TAVIK_SOURCE_DIR) + "/geomesure/tests/data/bloc_rapport.htm";
    if (std::getenv("TAVIK_GOLDEN_UPDATE")) tavik::test::writeHostFile(golden, page);
    EXPECT_EQ(page, tavik::test::readHostFile(golden));
    int code = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/tidy", "-e", "-q", "--input-encoding", "win1252",
         sys::hostPath(P("leve_BLOC.HTM"))},
        &code);
    EXPECT_LE(code, 1) << sortie;
    EXPECT_EQ(sortie.find("Error"), std::string::npos) << sortie;
}

TEST_F(Bloc, ReportColoursResidualsByTheirRatioToSigma)
{
    reseau(0.05, false);
    double di = 0;
    ASSERT_EQ(r.carnet.At(3)->GetReal(CODE("09"), di), 1);
    r.carnet.At(3)->SetValue(CODE("09"), fundal::formatC("%.6f", di + 0.03).c_str());  // 6 sigma
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_CalculBlock(3, false), 1);
    const std::string page = lit("C:\\TEMP\\LastTopoFile\\_BLOC.HTM");
    ASSERT_NE(page, "(absent)");
    EXPECT_NE(page.find("BGCOLOR=Red>"), std::string::npos);
    EXPECT_NE(page.find("BGCOLOR=MistyRose>"), std::string::npos);
    EXPECT_NE(page.find("> **"), std::string::npos);  // ratio 2 and more: stars
    EXPECT_NE(lit("C:\\TEMP\\LastTopoFile\\_PTS.BAK"), "(absent)");
}

}  // namespace
