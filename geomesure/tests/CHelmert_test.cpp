// Helmert transformations: the rotation convention against Eigen's
// rotation products and PROJ's cct, the fit of seven known parameters with
// the fixed ones held, the two-point solution.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "testsupport/child.h"
#include "formes.h"

namespace {

using formes::V3;
constexpr double kMm = 1e-3;
constexpr double kUm = 1e-6;
constexpr double kNrad = 1e-9;  // a micrometre at a kilometre

struct Parametres {
    double omega, phi, kappa, echelle, tx, ty, tz;
};

// The transformation by Eigen: scale . Rx(omega) . Ry(phi) . Rz(kappa) . p + T.
V3 eigenHelmert(const Parametres& h, const V3& p)
{
    const Eigen::Matrix3d r = (Eigen::AngleAxisd(h.omega, V3::UnitX()) *
                               Eigen::AngleAxisd(h.phi, V3::UnitY()) *
                               Eigen::AngleAxisd(h.kappa, V3::UnitZ()))
                                  .toRotationMatrix();
    return h.echelle * (r * p) + V3(h.tx, h.ty, h.tz);
}

CHelmert objet(const Parametres& h)
{
    CHelmert o;
    const double v[7] = {h.omega, h.phi, h.kappa, h.echelle, h.tx, h.ty, h.tz};
    for (int i = 0; i < 7; ++i) o.m_Param[9 + i] = v[i];
    return o;
}

V3 v3(const CPoint3d& p) { return {p.x, p.y, p.z}; }

const Parametres kCombinaisons[] = {
    {0.002, -0.0015, 0.3, 1.0000035, 12.5, -7.25, 3.1},
    {-0.4, 0.7, -2.5, 0.98, -1000, 250, 0},
    {1.2, -1.1, 3.0, 1.5, 0, 0, -40},
};

TEST(Helmert, TransformeIsTheProductOfRotationsAboutXYZ)
{
    const V3 points[] = {{1000, 2000, 50}, {-3.5, 0.25, 700}, {0, 0, 0}};
    for (const Parametres& h : kCombinaisons) {
        const CHelmert o = objet(h);
        for (const V3& p : points) {
            SCOPED_TRACE(testing::Message() << h.omega << ' ' << p.transpose());
            EXPECT_NEAR((v3(o.Transforme(CPoint3d(p.x(), p.y(), p.z()))) - eigenHelmert(h, p)).norm(),
                        0, kUm);
        }
    }
    // Empty components stay empty.
    const CPoint3d vide = objet(kCombinaisons[0]).Transforme(CPoint3d(10, 20, _RVIDE));
    EXPECT_EQ(vide.z, _RVIDE);
    EXPECT_NE(vide.x, _RVIDE);
}

// cct's Helmert with the position-vector convention and the exact rotation
// matrix: rotations in arc-seconds, scale in ppm; one line "x y z" a point.
std::vector<V3> cct(const std::vector<std::string>& options, const std::vector<V3>& pts)
{
    std::string entree;
    for (const V3& p : pts) entree += fundal::formatC("%.6f %.6f %.6f\n", p.x(), p.y(), p.z());
    const std::string fichier = tavik::test::rootPath() + "/cct.txt";
    tavik::test::writeHostFile(fichier, entree);
    std::vector<std::string> argv = {"/usr/bin/cct", "-d", "9", "+proj=helmert",
                                     "+convention=position_vector", "+exact"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(fichier);
    int code = -1;
    const std::string sortie = tavik::test::runProgram(argv, &code);
    EXPECT_EQ(code, 0) << sortie;
    std::vector<V3> r;
    const char* p = sortie.data();
    const char* fin = p + sortie.size();
    std::vector<double> ligne;
    while (p < fin) {
        while (p < fin && (*p == ' ' || *p == '\t')) ++p;
        if (p < fin && *p == '\n') {
            if (ligne.size() >= 3) r.emplace_back(ligne[0], ligne[1], ligne[2]);
            ligne.clear();
            ++p;
            continue;
        }
        double v;
        const auto res = std::from_chars(p, fin, v);
        if (res.ec != std::errc()) {
            while (p < fin && *p != ' ' && *p != '\n') ++p;  // "inf" of the time column
            continue;
        }
        ligne.push_back(v);
        p = res.ptr;
    }
    return r;
}

TEST(Helmert, SignsOfRotationsScaleAndTranslationAsPROJ)
{
    const std::vector<V3> pts = {{1000, 2000, 50}, {-300, 45.5, 120}, {0.5, -0.25, -80}};
    constexpr double kSeconde = M_PI / 648000;
    // One rotation at a time (each axis's sign), then scale and translation.
    const struct {
        std::vector<std::string> options;
        Parametres h;
    } kCas[] = {
        {{"+rx=3600"}, {3600 * kSeconde, 0, 0, 1, 0, 0, 0}},
        {{"+ry=-7200"}, {0, -7200 * kSeconde, 0, 1, 0, 0, 0}},
        {{"+rz=10800"}, {0, 0, 10800 * kSeconde, 1, 0, 0, 0}},
        {{"+s=25", "+x=12.5", "+y=-7.25", "+z=3.1"}, {0, 0, 0, 1.000025, 12.5, -7.25, 3.1}},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.options[0]);
        const std::vector<V3> ref = cct(c.options, pts);
        ASSERT_EQ(ref.size(), pts.size());
        const CHelmert o = objet(c.h);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_NEAR((v3(o.Transforme(CPoint3d(pts[i].x(), pts[i].y(), pts[i].z()))) - ref[i]).norm(),
                        0, kUm);
    }
}

// The pairs' tables: initial points and their images, RMS 1 mm.
void tables(const Parametres& h, CLinesPoints& initial, CLinesPoints& final, bool zInitial)
{
    const V3 pts[] = {{1000, 2000, 50}, {1090, 2010, 58}, {1050, 2100, 41},
                      {960, 2080, 65},  {1010, 1950, 47}, {1120, 2150, 70}};
    const CPoint3d emq(kMm, kMm, kMm);
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        const std::string nom = "H" + std::to_string(i + 1);
        CPoint3d a(pts[i].x(), pts[i].y(), pts[i].z());
        V3 f = eigenHelmert(h, pts[i]);
        if (zInitial) f.z() = pts[i].z();
        CPoint3d b(f.x(), f.y(), f.z());
        initial.Add(nom.c_str(), &a, const_cast<CPoint3d*>(&emq));
        final.Add(nom.c_str(), &b, const_cast<CPoint3d*>(&emq));
    }
    // A point of the first table without partner is left out.
    CPoint3d seul(0, 0, 0);
    initial.Add("SEUL", &seul, const_cast<CPoint3d*>(&emq));
}

TEST(Helmert, KnownParametersRecoveredWithTheFixedOnesHeld)
{
    mprintEnabled = 0;
    const struct {
        int options;
        Parametres h;
    } kCas[] = {
        {0x7F, {0.002, -0.0015, 0.3, 1.0000035, 12.5, -7.25, 3.1}},  // all free
        {0x77, {0.001, 0.0007, -1.2, 1, -500, 300, 20}},             // 3D, scale held
        {0x1F, {0, 0, 0.8, 0.99998, 100, 200, -3}},                  // 2D+1 with scale
        {0x17, {0, 0, 2.5, 1, 1e5, -2e5, 0.75}},                     // 2D+1
        {0x16, {0, 0, -0.4, 1, 15, 25, 0}},                          // 2D: Z of the initial points
        {0x07, {0, 0, 0, 1, 3, 4, 5}},                               // translations only
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << std::hex << c.options);
        CLinesPoints initial, final;
        tables(c.h, initial, final, !(c.options & 1));
        sObjetsGeom set;
        ASSERT_EQ(set.HelmertTables(&initial, &final, c.options), 1);
        const double* p = set.m_Helmert.m_Param + 9;
        const double attendu[7] = {c.h.omega, c.h.phi, c.h.kappa, c.h.echelle, c.h.tx, c.h.ty, c.h.tz};
        for (int i = 0; i < 7; ++i) {
            const int bit = 0x40 >> i;
            if (!(c.options & bit)) {
                EXPECT_EQ(p[i], i == 3 ? 1.0 : 0.0) << "held parameter " << i;
            } else if (i < 3) {
                EXPECT_NEAR(std::remainder(p[i] - attendu[i], 2 * M_PI), 0, kNrad) << i;
            } else {
                EXPECT_NEAR(p[i], attendu[i], i == 3 ? kNrad : kUm) << i;
            }
        }
        EXPECT_NEAR(set.m_Helmert.m_Emq[0], 0, kUm);
        if (!(c.options & 1)) {
            EXPECT_EQ(set.m_Helmert.m_Emq[3], 0);
        }
        // The tables are as they were.
        EXPECT_EQ(final.Find("H1")->m_Pt.z,
                  c.options & 1 ? eigenHelmert(c.h, {1000, 2000, 50}).z() : 50.0);
    }
    mprintEnabled = 1;
}

TEST(Helmert, TwoPointSolution)
{
    const Parametres h{0, 0, 0.75, 1.002, 150, -80, 4};
    const CPoint3d A1(1000, 2000, 10), B1(1100, 2050, 14);
    const V3 a2 = eigenHelmert(h, {A1.x, A1.y, A1.z}), b2 = eigenHelmert(h, {B1.x, B1.y, B1.z});
    const CPoint3d A2(a2.x(), a2.y(), a2.z()), B2(b2.x(), b2.y(), b2.z());
    sObjetsGeom set;
    ASSERT_EQ(set.Helmert2Points(A1, B1, A2, B2, 1), 1);
    const double* p = set.m_Helmert.m_Param + 9;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], h.kappa, kNrad);
    EXPECT_NEAR(p[3], h.echelle, kNrad);
    EXPECT_NEAR(p[4], h.tx, kUm);
    EXPECT_NEAR(p[5], h.ty, kUm);
    // TZ: the mean height difference of the pairs.
    EXPECT_NEAR(p[6], (a2.z() + b2.z()) / 2 - 12, kUm);

    // Without the scale bit the scale is 1 exactly; without TZ, TZ is 0.
    sPtHelmert paires[2] = {{"A", A1, A2}, {"B", B1, B2}};
    CPoint3d emq[2] = {{kMm, kMm, kMm}, {kMm, kMm, kMm}};
    ASSERT_EQ(set.MCarreHelmert(2, paires, emq, emq, 0x16), 1);
    EXPECT_EQ(set.m_Helmert.m_Param[12], 1.0);
    EXPECT_EQ(set.m_Helmert.m_Param[15], 0.0);

    // Coincident points in plan fail and leave the defaults.
    ASSERT_EQ(set.Helmert2Points(A1, CPoint3d(A1.x, A1.y, 50), A2, B2, 1), 0);
    EXPECT_EQ(set.m_Helmert.m_Param[12], 1.0);
    for (int i : {9, 10, 11, 13, 14, 15}) EXPECT_EQ(set.m_Helmert.m_Param[i], 0.0) << i;
}

TEST(Helmert, FailuresLeaveTheDefaults)
{
    mprintEnabled = 0;
    const CPoint3d emq(kMm, kMm, kMm);
    const struct {
        const char* cas;
        std::vector<CPoint3d> pts;
    } kCas[] = {
        {"too close", {{0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}}},
        {"collinear", {{0, 0, 0}, {10, 10, 0}, {20, 20, 0}, {35, 35, 0}}},
        {"one pair", {{0, 0, 0}}},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.cas);
        CLinesPoints a, b;
        for (std::size_t i = 0; i < c.pts.size(); ++i) {
            const std::string nom = "P" + std::to_string(i);
            CPoint3d p = c.pts[i], q = c.pts[i] + CPoint3d(5, 5, 0);
            a.Add(nom.c_str(), &p, const_cast<CPoint3d*>(&emq));
            b.Add(nom.c_str(), &q, const_cast<CPoint3d*>(&emq));
        }
        sObjetsGeom set;
        set.m_Helmert.m_Param[13] = 99;
        EXPECT_EQ(set.HelmertTables(&a, &b, 0x7F), 0);
        EXPECT_EQ(set.m_Helmert.m_Param[12], 1.0);
        EXPECT_EQ(set.m_Helmert.m_Param[13], 0.0);
        EXPECT_EQ(set.m_Helmert.m_Emq[0], 0.0);
    }
    mprintEnabled = 1;
}

}  // namespace
