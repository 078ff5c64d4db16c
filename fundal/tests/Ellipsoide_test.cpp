// Ellipsoide: geocentric conversions, the NTF to RGF93 shift and the
// translation grids, against PROJ (rows of data/datums.txt, made by
// data/make_geodesy.py) and small hand-made grids.
#include "fundal/geodesy/Ellipsoide.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/tests/geodesie.h"
#include "fundal/tests/testdata.h"

namespace {

using namespace tavik::test;

// The datums of the shipped Projections.DEF.
class Datums : public ::testing::Test {
protected:
    void SetUp() override
    {
        ecritINI("Projections.DEF", source("samples/Projections.DEF"));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ntf = Ellipsoide::Find("NTF");
        rgf = Ellipsoide::Find("RGF93");
        ASSERT_NE(ntf, nullptr);
        ASSERT_NE(rgf, nullptr);
    }
    void TearDown() override { Ellipsoide::RemoveAll(); }

    // An ellipsoid like NTF with a grid, in the list.
    Ellipsoide* ntfAvecGrille(const char* grille)
    {
        auto* e = new Ellipsoide();
        std::strcpy(e->m_Nom, "NTFG");
        e->m_a = ntf->m_a;
        e->m_e = ntf->m_e;
        e->m_Tx = ntf->m_Tx;
        e->m_Ty = ntf->m_Ty;
        e->m_Tz = ntf->m_Tz;
        std::strcpy(e->m_NomGrille, grille);
        return e;
    }

    // The translation at a node (degrees), to the nanometre.
    static void attendNoeud(Ellipsoide* e, double lon, double lat, double tx, double ty, double tz)
    {
        const double geo[3] = {lon * kDeg, lat * kDeg, 0};
        double t[3];
        ASSERT_EQ(e->GetTranslat(geo, t), 3);
        EXPECT_NEAR(t[0], tx, 1e-9);
        EXPECT_NEAR(t[1], ty, 1e-9);
        EXPECT_NEAR(t[2], tz, 1e-9);
    }

    Ellipsoide* ntf = nullptr;
    Ellipsoide* rgf = nullptr;
};

TEST_F(Datums, GeocentricAgainstProj)
{
    int n = 0;
    for (const auto& r : lireDonnees("datums.txt")) {
        if (r.tag != "C") continue;
        ++n;
        SCOPED_TRACE(testing::Message() << r.v[0] << ' ' << r.v[1] << ' ' << r.v[2]);
        const double geo[3] = {r.v[0] * kDeg, r.v[1] * kDeg, r.v[2]};
        const double* x = rgf->GeoToEcf(geo);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], r.v[3 + i], 0.01 * kMm);
        const double* g = rgf->EcfToGeo(r.v.data() + 3);
        // Longitude is meaningless at the poles (0 by rule).
        if (std::fabs(r.v[1]) < 90) {
            EXPECT_NEAR(std::remainder(g[0] - geo[0], 2 * M_PI), 0, 1e-12);
        }
        EXPECT_NEAR(g[1], geo[1], 1e-12);  // 0.01 mm
        EXPECT_NEAR(g[2], geo[2], 0.01 * kMm);
    }
    EXPECT_GT(n, 40);
}

TEST_F(Datums, GeocentricEdges)
{
    Ellipsoide wgs(6378137, 0.08181919084262157, 0, 0, 0);
    const double zero[3] = {0, 0, 0};
    const double* x = wgs.GeoToEcf(zero);
    EXPECT_DOUBLE_EQ(x[0], 6378137);
    EXPECT_DOUBLE_EQ(x[1], 0);
    EXPECT_DOUBLE_EQ(x[2], 0);
    const double equateur[3] = {6378137, 0, 0};
    const double* g = wgs.EcfToGeo(equateur);
    EXPECT_DOUBLE_EQ(g[0], 0);
    EXPECT_DOUBLE_EQ(g[1], 0);
    EXPECT_NEAR(g[2], 0, 1e-9);
    // On the polar axis λ is 0 and φ the pole; at the centre φ is 0.
    const double b = 6378137 * std::sqrt(1 - 0.08181919084262157 * 0.08181919084262157);
    const struct {
        double x, y, z, lon, lat, h;
    } kAxe[] = {
        {0, 0, b + 10, 0, M_PI / 2, 10},
        {0, 0, -b, 0, -M_PI / 2, 0},
        {-6378137, 0, 0, M_PI, 0, 0},         // the meridian opposite Greenwich
        {-6378137, -1e-9, 0, -M_PI, 0, 0},
    };
    for (const auto& c : kAxe) {
        SCOPED_TRACE(testing::Message() << c.x << ' ' << c.y << ' ' << c.z);
        const double p[3] = {c.x, c.y, c.z};
        g = wgs.EcfToGeo(p);
        EXPECT_DOUBLE_EQ(g[0], c.lon);
        EXPECT_DOUBLE_EQ(g[1], c.lat);
        EXPECT_NEAR(g[2], c.h, 1e-6);
    }
    EXPECT_DOUBLE_EQ(Ellipsoide::getRayonN(6378137, 0.1, 0), 6378137);
    EXPECT_DOUBLE_EQ(Ellipsoide::getRayonN(6378137, 0.1, 1), 6378137 / std::sqrt(0.99));
}

// The three-parameter shift, both ways, against PROJ's +towgs84 pipeline.
TEST_F(Datums, ThreeParameterShift)
{
    int n = 0;
    for (const auto& r : lireDonnees("datums.txt")) {
        if (r.tag != "T" && r.tag != "R") continue;
        ++n;
        SCOPED_TRACE(testing::Message() << r.tag << ' ' << r.v[0] << ' ' << r.v[1]);
        double geo[3] = {r.v[0] * kDeg, r.v[1] * kDeg, r.v[2]};
        Ellipsoide* de = r.tag == "T" ? ntf : rgf;
        ASSERT_EQ(de->DatumShift(geo, r.tag == "T" ? rgf : ntf), 1);
        EXPECT_LT(ecartSol(geo[0], geo[1], r.v[3] * kDeg, r.v[4] * kDeg), kMm);
        EXPECT_NEAR(geo[2], r.v[5], kMm);
    }
    EXPECT_GT(n, 80);
}

TEST_F(Datums, NothingToShift)
{
    Ellipsoide autre(ntf->m_a, ntf->m_e, 0, 0, 0);  // RGF93's translations
    double geo[3] = {0.05, 0.8, 100};
    EXPECT_EQ(rgf->DatumShift(geo, &autre), 0);
    EXPECT_EQ(rgf->DatumShift(geo, rgf), 0);
    EXPECT_EQ(rgf->DatumShift(geo, nullptr), 0);
    EXPECT_EQ(geo[0], 0.05);
    EXPECT_EQ(geo[1], 0.8);
    EXPECT_EQ(geo[2], 100);
    double t[3];
    EXPECT_EQ(ntf->GetTranslat(geo, nullptr), 0);
    EXPECT_EQ(ntf->GetTranslat(geo, t), 1);
    EXPECT_EQ(t[0], -168);
    EXPECT_EQ(t[1], -60);
    EXPECT_EQ(t[2], 320);
}

TEST_F(Datums, FindIgnoresCaseAndNewestHides)
{
    EXPECT_EQ(Ellipsoide::Find("ntf"), ntf);
    EXPECT_EQ(Ellipsoide::Find("Rgf93"), rgf);
    EXPECT_EQ(Ellipsoide::Find("NTF "), nullptr);
    EXPECT_EQ(Ellipsoide::Find(""), nullptr);
    EXPECT_EQ(Ellipsoide::Find(nullptr), nullptr);
    auto* neuf = new Ellipsoide();
    std::strcpy(neuf->m_Nom, "NTF");
    EXPECT_EQ(Ellipsoide::Find("NTF"), neuf);
    delete neuf;
    EXPECT_EQ(Ellipsoide::Find("NTF"), ntf);
    Ellipsoide::RemoveAll();
    EXPECT_EQ(Ellipsoide::g_pFirst, nullptr);
}

// NTF to RGF93 through a GR3D grid made from PROJ's ntf_r93.gsb: inside the
// grid the result is PROJ's grid shift; outside, the three parameters.
TEST_F(Datums, GridShiftAgainstNtv2)
{
    ecritINI("GR3D_NTF.TXT", source("fundal/tests/data/gr3d_ntf.txt"));
    Ellipsoide* grille = ntfAvecGrille("gr3d_ntf.txt");
    const std::string console = consoleOutput([&] {
    int n = 0;
    for (const auto& r : lireDonnees("datums.txt")) {
        if (r.tag != "G") continue;
        ++n;
        SCOPED_TRACE(testing::Message() << r.v[0] << ' ' << r.v[1]);
        double geo[3] = {r.v[0] * kDeg, r.v[1] * kDeg, 0};
        double t[3];
        EXPECT_EQ(grille->GetTranslat(geo, t), 3);
        ASSERT_EQ(grille->DatumShift(geo, rgf), 1);
        EXPECT_LT(ecartSol(geo[0], geo[1], r.v[2] * kDeg, r.v[3] * kDeg), kMm);
    }
    EXPECT_GT(n, 30);
    EXPECT_EQ(grille->m_NbLon, 11);
    EXPECT_EQ(grille->m_NbLat, 8);
    for (const auto& r : lireDonnees("datums.txt")) {
        if (r.tag != "T") continue;
        const double lon = r.v[0], lat = r.v[1];
        if (lon >= 2 && lon < 3 && lat >= 48.5 && lat < 49.2) continue;
        double geo[3] = {lon * kDeg, lat * kDeg, r.v[2]};
        ASSERT_EQ(grille->DatumShift(geo, rgf), 1);
        EXPECT_LT(ecartSol(geo[0], geo[1], r.v[3] * kDeg, r.v[4] * kDeg), kMm) << lon << ' ' << lat;
    }
    });
    EXPECT_EQ(console, "");  // nothing of the grid file reported
}

// Where the grid answers: west and south of it, its last column and row.
TEST_F(Datums, GridBounds)
{
    ecritINI("gr3d_ntf.txt", source("fundal/tests/data/gr3d_ntf.txt"));
    Ellipsoide* grille = ntfAvecGrille("gr3d_ntf.txt");
    const struct {
        double lon, lat;
        int attendu;
    } kCas[] = {
        {2.0, 48.5, 3},        {2.95, 49.15, 3},         {1.9999999, 48.6, 1},
        {2.5, 48.4999999, 1},  {3.0000001, 48.6, 1},     {2.5, 49.2000001, 1},
        {2.9999999, 49.1999999, 3},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.lon << ' ' << c.lat);
        const double geo[3] = {c.lon * kDeg, c.lat * kDeg, 0};
        double t[3];
        EXPECT_EQ(grille->GetTranslat(geo, t), c.attendu);
        if (c.attendu == 1) {
            EXPECT_EQ(t[0], -168);
            EXPECT_EQ(t[2], 320);
        }
    }
    // The first node, exactly: its values to the millimetre.
    attendNoeud(grille, 2.0, 48.5, -197.077, -59.820, 287.672);
}

// Small grids written here; each row says what GetTranslat gives at
// (2.25°, 48.25°) and the x translation there.
TEST_F(Datums, HandMadeGrids)
{
    const std::string gr3d =
        "GR3D1 2 2.5 48 48.5 .25 .25\r\n"
        // nodes by column: x translation 1 m more per column, 2 m per row
        "00001 2.00 48.00 -168.000 -60.000 320.000                                \r\n"
        "00002 2.00 48.25 -166.000 -60.000 320.000                                \r\n"
        "00003 2.00 48.50 -164.000 -60.000 320.000                                \r\n"
        "00004 2.25 48.00 -167.000 -60.000 320.000                                \r\n"
        "00005 2.25 48.25 -165.000 -60.000 320.000                                \r\n"
        "00006 2.25 48.50 -163.000 -60.000 320.000                                \r\n"
        "00007 2.50 48.00 -166.000 -60.000 320.000                                \r\n"
        "00008 2.50 48.25 -164.000 -60.000 320.000                                \r\n"
        "00009 2.50 48.50 -162.000 -60.000 320.000                                \r\n";
    const std::string mnt =
        "2 2.5 48 48.5 .25 .25 0 0 3 1\n"
        "-168 -60 320 9  -166 -60 320 9  -164 -60 320 9\n"
        "-167 -60 320 9  -165 -60 320 9  -163 -60 320 9\n"
        "-166 -60 320 9  -164 -60 320 9  -162 -60 320 9\n";
    const struct {
        const char* nom;
        std::string texte;
        int resultat;
        double tx;
    } kCas[] = {
        // The middle of the first cell: -168 + (0 + 2 + 1 + 3) / 4.
        {"a.gr3", gr3d, 3, -166.5},
        {"b.MNT", mnt, 3, -166.5},
        {"c.mnt", mnt, 3, -166.5},
        // node lines shorter than 65 characters: a grid of zeros
        {"d.txt", "GR3D1 2 2.5 48 48.5 .25 .25\n00001 2.00 48.00 -150 -60 320\n", 3, -168},
        {"e.txt", "GR3D1 2 2.5 48 48.5 .25 0\n", 1, -168},          // no latitude step
        {"f.txt", "GR3D1 2 2.25 48 48.5 .25 .25\n", 2, -168},       // two columns: no grid
        {"g.txt", "00001 2.00 48.00 -150 -60 320\n", 2, -168},      // no header
        {"h.mnt", "2 2.5 48 48.5 .25 5 0 0 3 0\n", 0, -168},        // latitude step 5
        {"i.mnt", "2 2.5 48 48.5 .25 .25 0 0 2 1\n", 0, -168},      // k = 2
        // one node only, 1 m off, weighing a quarter in the middle of the cell
        {"j.mnt", "2 2.5 48 48.5 .25 .25 0 0 3 0\n-167 -60 320\n", 3, -168 + 0.25},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.nom);
        ecritINI(c.nom, c.texte);
        Ellipsoide* e = ntfAvecGrille(c.nom);
        const double geo[3] = {2.125 * kDeg, 48.125 * kDeg, 0};
        double t[3];
        if (c.resultat == 0) {
            const Sorties s = sorties([&] { EXPECT_EQ(e->GetTranslat(geo, t), 0); });
            const std::string texte = std::string("Fichier:") + c.nom + " Non Conforme";
            EXPECT_EQ(s.console, "\n" + texte);
            EXPECT_EQ(compte(s.boites, texte), 1u) << s.boites;
        } else {
            EXPECT_EQ(e->GetTranslat(geo, t), c.resultat);
        }
        EXPECT_NEAR(t[0], c.tx, 1e-9);
        EXPECT_EQ(t[1], -60);
        EXPECT_EQ(t[2], 320);
        delete e;
    }
}

TEST_F(Datums, GridFileMissingOrDamaged)
{
    Ellipsoide* e = ntfAvecGrille("absente.gr3");
    const double geo[3] = {2.125 * kDeg, 48.125 * kDeg, 0};
    double t[3];
    const std::string absente = consoleOutput([&] { EXPECT_EQ(e->GetTranslat(geo, t), 1); });
    EXPECT_EQ(t[0], -168);
    EXPECT_EQ(absente, "\nImpossible d'ouvrir Fichier GRILLE:absente.gr3");
    // Tried again once it is there.
    ecritINI("absente.gr3", "GR3D1 2 2.5 48 48.5 .25 .25\n");
    EXPECT_EQ(e->GetTranslat(geo, t), 3);

    // A node line that cannot be read, or lies outside the grid, or whose
    // difference from the constants does not fit, is reported and skipped.
    ecritINI("abime.gr3",
             "GR3D1 2 2.5 48 48.5 .25 .25\n"
             "00001 2.00 48.00 -168.000 -60.000 xyz                                \n"
             "00002 9.00 48.00 -168.000 -60.000 320.000                             \n"
             "00003 2.00 48.25 -100.000 -60.000 320.000                             \n"
             "00004 2.00 48.00 -167.000 -60.000 320.000                             \n");
    Ellipsoide* abime = ntfAvecGrille("abime.gr3");
    const std::string sortie = consoleOutput([&] { EXPECT_EQ(abime->GetTranslat(geo, t), 3); });
    std::string attendu;
    for (int ligne : {2, 3, 4})
        attendu += "\nFichier:" + cheminINI("abime.gr3") + " ligne " + std::to_string(ligne) +
                   " Non Conforme";
    EXPECT_EQ(sortie, attendu);
    EXPECT_NEAR(t[0], -168 + 0.25, 1e-9);  // node 4 alone holds 1 m
}

// Rounded to the nearest millimetre, negative differences too.
TEST_F(Datums, GridRoundsToTheMillimetre)
{
    ecritINI("r.gr3",
             "GR3D1 2 2.5 48 48.5 .25 .25\n"
             "00001 2.00 48.00 -168.0019999 -60.0005001 319.9994999                       \n");
    attendNoeud(ntfAvecGrille("r.gr3"), 2.0, 48.0, -168.002, -60.001, 319.999);
}

}  // namespace
