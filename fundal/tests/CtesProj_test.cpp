// CtesProj on the shipped Projections.DEF against PROJ (rows of
// data/projections.txt and data/htc.txt, made by data/make_geodesy.py), the
// lookups, the definitions file and the web-map planes.
#include "fundal/geodesy/CtesProj.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "fundal/state/fVar.h"
#include "fundal/tests/geodesie.h"
#include "fundal/tests/testdata.h"

namespace {

using namespace tavik::test;

// The projection of the file for each EPSG code of the reference rows.
const std::map<int, const char*> kNoms = {
    {2154, "L-93 :"},      {3942, "LZ93-CC42:"}, {3943, "LZ93-CC43:"}, {3944, "LZ93-CC44:"},
    {3945, "LZ93-CC45:"},  {3946, "LZ93-CC46:"}, {3947, "LZ93-CC47:"}, {3948, "LZ93-CC48:"},
    {3949, "LZ93-CC49:"},  {3950, "LZ93-CC50:"}, {27561, "L-I  :"},    {27562, "L-II :"},
    {27563, "L-III:"},     {27564, "L-IV :"},    {27572, "L-IIE:"},    {32631, "UTM31N"},
    {32740, "UTM40S"},
};

class Projections : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shipped file, and a southern UTM zone for the sign of k0.
        ecritINI("Projections.DEF", source("samples/Projections.DEF") +
                                        "UTM40S: UTM zone 40 Sud (WGS84)=WGS84,57,-1,0,0,0\r\n");
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    }
    void TearDown() override
    {
        CtesProj::InitProjections(1);
        Ellipsoide::RemoveAll();
    }
    static CtesProj* proj(int epsg)
    {
        CtesProj* p = CtesProj::GetProjection(kNoms.at(epsg));
        EXPECT_NE(p, nullptr) << epsg;
        return p;
    }
};

// Forward and inverse against cs2cs, and the inverse of the forward.
TEST_F(Projections, AgainstProj)
{
    std::map<int, int> vus;
    for (const auto& r : lireDonnees("projections.txt")) {
        if (r.tag != "F" && r.tag != "I") continue;
        const int epsg = static_cast<int>(r.v[0]);
        SCOPED_TRACE(testing::Message() << r.tag << ' ' << epsg << ' ' << r.v[1] << ' ' << r.v[2]);
        const CtesProj* p = proj(epsg);
        ASSERT_NE(p, nullptr);
        ++vus[epsg];
        // Lambert is exact (the rows hold micrometres); Snyder's series for
        // the transverse Mercator are within 0.5 mm across a zone.
        const bool utm = p->m_Nom[0] == 'U';
        const double tol = utm ? kMm : 0.01 * kMm;
        if (r.tag == "F") {
            const double geo[3] = {r.v[1] * kDeg, r.v[2] * kDeg, 12.5};
            double xy[3], retour[3];
            ASSERT_EQ(p->GeoToXy(geo, xy), 1);
            EXPECT_NEAR(xy[0], r.v[3], tol);
            EXPECT_NEAR(xy[1], r.v[4], tol);
            EXPECT_EQ(xy[2], 12.5);
            ASSERT_EQ(p->XyToGeo(xy, retour), 1);
            // Snyder's series do not invert each other exactly.
            EXPECT_LT(ecartSol(retour[0], retour[1], geo[0], geo[1]), (utm ? 0.5 : 0.001) * kMm);
            EXPECT_EQ(retour[2], 12.5);
        } else {
            const double xy[3] = {r.v[1], r.v[2], 0};
            double geo[3];
            ASSERT_EQ(p->XyToGeo(xy, geo), 1);
            EXPECT_LT(ecartSol(geo[0], geo[1], r.v[3] * kDeg, r.v[4] * kDeg), tol);
        }
    }
    EXPECT_EQ(vus.size(), kNoms.size());
}

// Scale factor and meridian convergence against proj -V.
TEST_F(Projections, ScaleAndConvergence)
{
    int n = 0;
    for (const auto& r : lireDonnees("projections.txt")) {
        if (r.tag != "K") continue;
        ++n;
        const int epsg = static_cast<int>(r.v[0]);
        SCOPED_TRACE(testing::Message() << epsg << ' ' << r.v[1] << ' ' << r.v[2]);
        const CtesProj* p = proj(epsg);
        ASSERT_NE(p, nullptr);
        const bool utm = p->m_Nom[0] == 'U';
        const double xy[3] = {r.v[1], r.v[2], 0};
        // PROJ prints 8 decimals. The transverse Mercator factor is a
        // spherical approximation, its convergence follows Snyder's series.
        const double kTol = utm ? 2e-5 : 1e-8, cTol = utm ? 1e-6 : 1e-7;
        EXPECT_NEAR(p->ProjScale(xy, nullptr), r.v[3], kTol);
        EXPECT_NEAR(p->AConvergence(xy, nullptr) / kDeg, r.v[4], cTol);
        double geo[3];
        ASSERT_EQ(p->XyToGeo(xy, geo), 1);
        const double phi = geo[1];
        EXPECT_NEAR(p->ProjScale(xy, geo), r.v[3], kTol);
        EXPECT_NEAR(p->AConvergence(xy, geo) / kDeg, r.v[4], cTol);
        EXPECT_DOUBLE_EQ(geo[1], phi - 0.001);  // the caller's latitude, lowered
    }
    EXPECT_EQ(n, 36);
    // A height reduces the Lambert factor by h / N.
    const CtesProj* l93 = proj(2154);
    const double xy[3] = {700000, 6600000, 1000};
    const double sans[3] = {700000, 6600000, 0};
    double geo[3];
    ASSERT_EQ(l93->XyToGeo(sans, geo), 1);
    EXPECT_NEAR(l93->ProjScale(sans, nullptr) - l93->ProjScale(xy, nullptr),
                1000 / l93->ProjNorm(geo[1]), 1e-15);
    EXPECT_EQ(l93->ProjScale(nullptr, nullptr), 0);
    EXPECT_EQ(l93->AConvergence(nullptr, nullptr), 0);
}

// The choice by plane coordinates, one metre either side of each bound.
TEST_F(Projections, ChosenByCoordinates)
{
    const struct {
        long x, y;
        const char* nom;
    } kBornes[] = {
        {700000, 6600000, "L-93 :"},     {1700000, 6200000, "LZ93-CC47:"},
        {1700000, 6700000, nullptr},     {600000, 2200000, "L-IIE:"},
        {-5, 6600000, nullptr},          {0, 6600000, nullptr},
        {1, 6600000, "L-93 :"},          {1090000, 6600000, "L-93 :"},
        {1090001, 6600000, nullptr},     {1090001, 6599999, "LZ93-CC47:"},
        {700000, 6100000, nullptr},      {700000, 6100001, "L-93 :"},
        {700000, 7199999, "L-93 :"},     {700000, 7200000, nullptr},
        {600000, 1600000, nullptr},      {600000, 1600001, "L-IIE:"},
        {600000, 2799999, "L-IIE:"},     {600000, 2800000, nullptr},
        {2100000, 1000000, "LZ93-CC42:"}, {2100001, 1000000, nullptr},
        {1700000, -1, nullptr},          {1700000, 0, nullptr},  // zone 41: none in the file
        {1700000, 999999, nullptr},      {1700000, 1599999, "LZ93-CC42:"},
        {1700000, 1600000, nullptr},     {1700000, 9500000, "LZ93-CC50:"},
        {1700000, 9500001, nullptr},     {1700000, 9000000, "LZ93-CC50:"},
    };
    for (const auto& c : kBornes)
        EXPECT_EQ(CtesProj::GetProjection(c.x, c.y),
                  c.nom ? CtesProj::GetProjection(c.nom) : nullptr)
            << c.x << ' ' << c.y;
    // By name, or by the point for "_AUT…" and a null name.
    const double xy[3] = {700000.9, 6600000.9, 0};
    EXPECT_EQ(CtesProj::GetProjection("_AUTO (Lambert)", xy), CtesProj::GetProjection("L-93 :"));
    EXPECT_EQ(CtesProj::GetProjection(nullptr, xy), CtesProj::GetProjection("L-93 :"));
    EXPECT_EQ(CtesProj::GetProjection("L-IIE", xy), CtesProj::GetProjection("L-IIE:"));
    EXPECT_EQ(CtesProj::GetProjection(nullptr, nullptr), nullptr);
    const double loin[3] = {1e300, NAN, 0};
    EXPECT_EQ(CtesProj::GetProjection(nullptr, loin), nullptr);
}

// The remembered lookup does not outlive a reload of the list.
TEST_F(Projections, RememberedLookupForgottenOnReload)
{
    CtesProj* avant = CtesProj::GetProjection(700000L, 6600000L);
    ASSERT_NE(avant, nullptr);
    ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    CtesProj* apres = CtesProj::GetProjection(700000L, 6600000L);
    EXPECT_EQ(apres, CtesProj::GetProjection("L-93 :"));
    EXPECT_STREQ(apres->m_Nom, "L-93 : Lambert 93 (RGF93)");
    EXPECT_EQ(CtesProj::g_pProjDefGesulme, apres);
}

TEST_F(Projections, ByName)
{
    const CtesProj* premier = CtesProj::g_pFirstCtesProj;
    EXPECT_EQ(CtesProj::GetProjection("*"), premier);
    EXPECT_STREQ(premier->m_Nom, "L-93 : Lambert 93 (RGF93)");
    EXPECT_EQ(CtesProj::GetProjection("L-93"), premier);
    EXPECT_EQ(CtesProj::GetProjection("L-9"), nullptr);   // a short name matches a whole name
    EXPECT_EQ(CtesProj::GetProjection("l-93 :"), nullptr);  // case counts
    EXPECT_EQ(CtesProj::GetProjection("_X"), nullptr);
    EXPECT_EQ(CtesProj::GetProjection(""), nullptr);
    EXPECT_EQ(CtesProj::GetProjection(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_STREQ(CtesProj::GetProjection("L-II")->m_Nom, "L-II : Lambert II Centre (NTF)");
    EXPECT_STREQ(CtesProj::GetProjection("L-IIE")->m_Nom, "L-IIE: Lambert II étendu (NTF)");
    EXPECT_EQ(CtesProj::g_pProjDefGesulme, premier);
    int n = 0;
    for (const CtesProj* p = premier; p; p = p->m_pNext) ++n;
    EXPECT_EQ(n, 18);
    const CtesProj* utm = CtesProj::GetProjection("UTM31N");
    EXPECT_EQ(utm->m_N, 0.9996);
    EXPECT_EQ(CtesProj::GetProjection("UTM40S")->m_N, -0.9996);
    EXPECT_STREQ(utm->m_pEllipsoide->m_Nom, "WGS84");
}

// Rows the loader takes, changes or drops; dropped rows are reported with
// the file and the line.
TEST_F(Projections, DefinitionRows)
{
    ecritINI("Projections.DEF",
             "' comment line long enough\n"
             "[Ellipsoides]\n"
             "  Sph = 6378137 , 0.08 , 1 , 2 , 3  \n"
             "SPH=6378000,0.05,0,0,0,grille.gr3\n"  // hides the row above
             "ZERO=6378000,0,0,0,0\n"                // line 5: e = 0, dropped
             "NOTE=a,b,c\n"                          // line 6: unreadable, dropped
             "[Autre section]\n"
             "LX-IGNORE=SPH,1,2,3,4,5\n"
             "[projections]\n"
             "LG-GRADES=sph,100,0.7,1e7,6e5,8e6\n"   // no VERSION: grads
             "Version = 1\n"
             "LD-DEGRES=SPH,90,0.7,1e7,6e5,8e6\n"
             "Meridien=2.5\n"
             "LM-MERIDIEN=SPH,3,0.7,1e7,6e5,8e6\n"
             "LY-SANS-YS=SPH,3,0.7,1e7,6e5\n"        // line 15: dropped
             "U-ECHELLE=SPH,3,1\n"
             "U-ZERO=SPH,3,0\n"
             "GX-APRES=LATER,3,1\n"                  // line 18: ellipsoid defined later
             "GZ-SANS-P1=SPH\n"                      // line 19: dropped
             "[ELLIPSOIDE]\n"
             "LATER=6378000,0.05,0,0,0\n"
             "Q\n"                                   // shorter than 10: ignored
             "no equals sign here\n");
    const std::string sortie =
        consoleOutput([] { ASSERT_NE(CtesProj::InitProjections(1), nullptr); });
    std::string attendu;
    for (int ligne : {5, 6, 15, 18, 19})
        attendu += "\nFichier:" + cheminINI("Projections.DEF") + " ligne " +
                   std::to_string(ligne) + " Non Conforme";
    EXPECT_EQ(sortie, attendu);

    const Ellipsoide* sph = Ellipsoide::Find("sph");
    ASSERT_NE(sph, nullptr);
    EXPECT_EQ(sph->m_a, 6378000);
    EXPECT_STREQ(sph->m_NomGrille, "grille.gr3");
    EXPECT_EQ(sph->m_pNext->m_Tz, 3);  // the older SPH, still in the list
    EXPECT_EQ(Ellipsoide::Find("ZERO"), nullptr);

    std::string noms;
    for (const CtesProj* p = CtesProj::g_pFirstCtesProj; p; p = p->m_pNext)
        noms += std::string(p->m_Nom) + ";";
    EXPECT_EQ(noms, "LG-GRADES;LD-DEGRES;LM-MERIDIEN;U-ECHELLE;U-ZERO;");
    const CtesProj* g = CtesProj::GetProjection("LG-GRADES");
    EXPECT_DOUBLE_EQ(g->m_Lon0, M_PI / 2);
    EXPECT_EQ(g->m_pEllipsoide, sph);
    EXPECT_EQ(g->m_Meridien, 0);
    EXPECT_DOUBLE_EQ(CtesProj::GetProjection("LD-DEGRES")->m_Lon0, M_PI / 2);
    const CtesProj* m = CtesProj::GetProjection("LM-MERIDIEN");
    EXPECT_DOUBLE_EQ(m->m_Meridien, 2.5 * kDeg);
    EXPECT_EQ(m->m_C, 1e7);
    EXPECT_EQ(m->m_Xs, 6e5);
    EXPECT_EQ(m->m_Ys, 8e6);
    EXPECT_EQ(CtesProj::GetProjection("U-ECHELLE")->m_N, 0.9996);
    EXPECT_EQ(CtesProj::GetProjection("U-ZERO")->m_N, 0);
    EXPECT_EQ(CtesProj::g_pProjDefGesulme, nullptr);  // no "L-93 :" here

    // With a prime meridian, the inverse gives back the longitude.
    const double geo[3] = {4 * kDeg, 47 * kDeg, 0};
    double xy[3], retour[3];
    ASSERT_EQ(m->GeoToXy(geo, xy), 1);
    ASSERT_EQ(m->XyToGeo(xy, retour), 1);
    EXPECT_NEAR(retour[0], geo[0], 1e-13);
    EXPECT_NEAR(retour[1], geo[1], 1e-12);
}

TEST_F(Projections, MissingFile)
{
    ASSERT_TRUE(sys::deleteFile(cheminINI("Projections.DEF")));
    const Sorties s = sorties([] {
        EXPECT_EQ(CtesProj::InitProjections(1), nullptr);
        EXPECT_EQ(CtesProj::GetProjection("L-93 :"), nullptr);  // tries again
    });
    const std::string texte = "Fichier :'" + cheminINI("Projections.DEF") + "' Non Trouvé";
    EXPECT_EQ(s.console, texte + texte);  // printed at each try
    EXPECT_EQ(compte(s.boites, texte), 1u) << s.boites;  // shown once
    EXPECT_EQ(CtesProj::g_pFirstCtesProj, nullptr);
    EXPECT_EQ(Ellipsoide::g_pFirst, nullptr);
}

TEST_F(Projections, ConversionFailures)
{
    const CtesProj* l93 = CtesProj::GetProjection("L-93 :");
    double out[3];
    const double geo[3] = {0.05, 0.8, 0};
    EXPECT_EQ(l93->GeoToXy(nullptr, out), 0);
    EXPECT_EQ(l93->GeoToXy(geo, nullptr), 0);
    EXPECT_EQ(l93->XyToGeo(nullptr, out), 0);
    EXPECT_EQ(l93->XyToGeo(geo, nullptr), 0);
    // The apex of the cone and a point that is not a number.
    const std::string sortie = consoleOutput([&] {
        const double apex[3] = {l93->m_Xs, l93->m_Ys, 0};
        EXPECT_EQ(l93->XyToGeo(apex, out), 0);
        const double nan[3] = {NAN, 6600000, 0};
        EXPECT_EQ(l93->XyToGeo(nan, out), 0);
    });
    EXPECT_EQ(sortie, "\nTransformation Impossible\nTransformation Impossible");

    CtesProj autre;
    std::strcpy(autre.m_Nom, "X-AUTRE");
    autre.m_pEllipsoide = l93->m_pEllipsoide;
    EXPECT_EQ(autre.GeoToXy(geo, out), 0);
    EXPECT_EQ(autre.XyToGeo(geo, out), 0);
    EXPECT_EQ(autre.ProjScale(geo, nullptr), 1);
    CtesProj vide;
    std::strcpy(vide.m_Nom, "L-SANS");  // no ellipsoid
    EXPECT_EQ(vide.GeoToXy(geo, out), 0);
}

// The scaled geographic plane of the file: degrees.
TEST_F(Projections, GeographicPlane)
{
    const CtesProj* g = CtesProj::GetProjection("GEO-WGS84");
    ASSERT_NE(g, nullptr);
    const double geo[3] = {2.35 * kDeg, 48.85 * kDeg, 35};
    double xy[3] = {0, 0, -1}, retour[3] = {0, 0, -1};
    ASSERT_EQ(g->GeoToXy(geo, xy), 1);
    EXPECT_NEAR(xy[0], 2.35, 1e-13);
    EXPECT_NEAR(xy[1], 48.85, 1e-13);
    EXPECT_EQ(xy[2], -1);  // no height written
    ASSERT_EQ(g->XyToGeo(xy, retour), 1);
    EXPECT_NEAR(retour[0], geo[0], 1e-15);
    EXPECT_NEAR(retour[1], geo[1], 1e-15);
    EXPECT_EQ(g->ProjScale(xy, nullptr), 1);
}

// Both web-map modes against PROJ's merc and eqc on the sphere.
TEST_F(Projections, WebMapPlanes)
{
    const double version = vfVar.VersionGeoportail;
    int n = 0;
    for (const auto& r : lireDonnees("htc.txt")) {
        ++n;
        SCOPED_TRACE(testing::Message() << r.tag << ' ' << r.v[0] << ' ' << r.v[1]);
        vfVar.VersionGeoportail = r.tag == "M" ? 2.0 : 1.5;
        double p[2] = {r.v[0] * kDeg, r.v[1] * kDeg};
        EXPECT_EQ(CtesProj::GeoToHTC(p), r.tag == "M" ? 2 : 1);
        EXPECT_NEAR(p[0], r.v[2], kMm);
        EXPECT_NEAR(p[1], r.v[3], kMm);
        EXPECT_EQ(CtesProj::HTCToGeo(p), r.tag == "M" ? 2 : 1);
        EXPECT_NEAR(p[0], r.v[0] * kDeg, 1e-14);
        EXPECT_NEAR(p[1], r.v[1] * kDeg, 1e-14);
    }
    EXPECT_EQ(n, 12);
    vfVar.VersionGeoportail = 2.0;
    double q[2] = {0, M_PI / 4};
    CtesProj::GeoToHTC(q);
    EXPECT_NEAR(q[1], 6378137 * std::log(std::tan(3 * M_PI / 8)), 1e-8);
    EXPECT_EQ(CtesProj::GeoToHTC(nullptr), 0);
    EXPECT_EQ(CtesProj::HTCToGeo(nullptr), 0);
    vfVar.VersionGeoportail = version;
}

}  // namespace
