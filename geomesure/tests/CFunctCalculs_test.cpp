// The computation engine: preparation, orientations and free heights, and
// approximate coordinates by radiation, intersection, free station and
// resection on field books generated from known coordinates.
#include "geomesure/calculs/CFunctCalculs.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ReseauDeTest.h"

namespace {

constexpr double kMicron = 1e-6;

class Calculs : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.m_Projection = "_";
        BoitesDeTest::vues().clear();
        r.point("F1", 1000, 1000, 100, "FF", 0, 0);
        r.point("F2", 1300, 1050, 102, "FF", 0, 0);
        r.point("F3", 1100, 1400, 98, "FF", 0, 0);
        r.point("F4", 800, 1300, 105, "FF", 0, 0);
    }
    void TearDown() override { g_VAdudParams.SetDefaultValues(); }

    CLinePoint* inconnu(const char* nom, double x, double y, double z, const char* types = "II")
    {
        r.point(nom, x, y, z);
        CLinePoint* p = r.pts.Add(nom, nullptr, nullptr);
        std::snprintf(p->m_Type, sizeof p->m_Type, "%s", types);
        return p;
    }
    void attendVrai(const char* nom, bool z = true)
    {
        SCOPED_TRACE(nom);
        const CLinePoint* p = r.pts.Find(nom);
        ASSERT_NE(p, nullptr);
        const CPoint3d& v = r.vrai[nom];
        EXPECT_NEAR(p->m_Pt.x, v.x, kMicron);
        EXPECT_NEAR(p->m_Pt.y, v.y, kMicron);
        if (z) {
            EXPECT_NEAR(p->m_Pt.z, v.z, kMicron);
        }
    }

    ReseauDeTest r;
    BoitesDeTest boites;
};

TEST_F(Calculs, OrientationAndFreeHeightWrittenOnTheStations)
{
    r.station("F1", 1.5, 12.25);
    r.visee("F2", 1.5);
    r.visee("F3", 1.5);
    r.station("F4", 1.5, 300);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_G0(nullptr, 0), 1);  // F4 has no sight
    EXPECT_NEAR(fundal::atofC(r.carnet.At(0)->GetValuePtr(CODE("13"))), 12.25, 1e-5);
    EXPECT_STREQ(r.carnet.At(0)->GetValuePtr(CODE("vG")), "0.00000");
    EXPECT_STREQ(r.carnet.At(3)->GetValuePtr(CODE("vG")), "-1");  // no sight
    EXPECT_STREQ(r.carnet.At(3)->GetValuePtr(CODE("13")), "");
    // "mG" holds the orientation as it is.
    r.carnet.At(0)->SetValue(CODE("13"), "50");
    r.carnet.At(0)->SetValue(CODE("mG"), "0.001");
    EXPECT_EQ(c.C_G0(nullptr, 0), 0);
    EXPECT_STREQ(r.carnet.At(0)->GetValuePtr(CODE("13")), "50");
    // A free height from one sight: "Z0" and no "vZ".
    r.carnet.RemoveAll(1);
    r.pts.Find("F4")->m_Type[1] = 'X';
    r.station("F4", 1.5, 0);
    r.visee("F1", 1.7);
    EXPECT_EQ(c.C_Z0(nullptr, 0), 1);
    EXPECT_NEAR(fundal::atofC(r.carnet.At(0)->GetValuePtr(CODE("Z0"))), 105, 1e-4);
    EXPECT_STREQ(r.carnet.At(0)->GetValuePtr(CODE("vZ")), "");
}

TEST_F(Calculs, PreparationAddsPointsSettlesTypesAndDevalidatesRemeasures)
{
    g_VAdudParams.m_ConvertirControle = 1;
    r.point("P", 1200, 1200, 100);
    r.carnet.Add("TY=S;02=F2", 1);                    // nothing sighted: retyped 0
    r.carnet.Add("TY=S;02=F1;13=10", 1);
    r.carnet.Add("TY=V;05=100123;07=10", 1);           // a control point
    r.carnet.Add("TY=V;05=P;07=20;09=10", 1);
    r.carnet.Add("TY=V;05=P;07=20.5;09=10", 1);        // differs: the first goes
    r.carnet.Add("TY=V;05=P;07=20.5;09=10", 1);        // equal: both stay
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_PrepareCalculs(-1), 1);
    EXPECT_STREQ(r.carnet.At(0)->GetType(), "0");
    EXPECT_FALSE(r.carnet.At(0)->EstValide());
    EXPECT_STREQ(r.carnet.At(2)->m_Nom, "123");
    EXPECT_FALSE(r.carnet.At(3)->EstValide());
    EXPECT_TRUE(r.carnet.At(4)->EstValide());
    EXPECT_TRUE(r.carnet.At(5)->EstValide());
    ASSERT_NE(r.pts.Find("P"), nullptr);
    EXPECT_STREQ(r.pts.Find("P")->GetType(), "II");   // several sights
    EXPECT_STREQ(r.pts.Find("123")->GetType(), "RR");  // one sight
    EXPECT_STREQ(r.pts.Find("F1")->GetType(), "FF");
    EXPECT_EQ(r.carnet.At(1)->GetValuePtr(CODE("13")), std::string());  // recorded G0 removed
    ASSERT_EQ(BoitesDeTest::vues().size(), 1u);
    EXPECT_NE(BoitesDeTest::vues()[0].find("1 point(s) ont été dévalidé(s)"), std::string::npos);
}

TEST_F(Calculs, RadiationFromAnOrientedStation)
{
    inconnu("P", 1150, 1220, 97.3);
    r.station("F1", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3);
    r.station("F3", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculApproches(0), 2);
    attendVrai("P");
    EXPECT_STREQ(r.pts.Find("P")->GetType(), "AA");
}

TEST_F(Calculs, IntersectionOfTwoBearings)
{
    inconnu("P", 1150, 1220, 97.3, "IN");
    r.station("F1", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3, 1);
    r.station("F2", 1.6, 0);
    r.visee("F3", 1.5);
    r.visee("P", 1.3, 1);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculApproches(0), 1);
    attendVrai("P", false);
    // Two nearly parallel bearings give no intersection: nothing to place.
    r.carnet.RemoveAll(1);
    inconnu("Q", 1600, 1100, 100, "IN");
    r.point("F5", 1900, 1150.0001, 100, "FF", 0, 0);
    r.station("F2", 1.6, 0);
    r.visee("F1", 1.5);
    r.visee("Q", 1.3, 1);
    r.station("F5", 1.6, 0);
    r.visee("F3", 1.5);
    r.visee("Q", 1.3, 1);
    CFunctCalculs c2(&r.pts, &r.carnet);
    EXPECT_EQ(c2.C_CalculApproches(0), -1);
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(),
              " : Arret des calculs\r\nImpossible de calculer le Point :'Q' en XY");
}

TEST_F(Calculs, FreeStationOnBothSidesFindsTheRightSolution)
{
    // One known target measured with a distance, one with an angle only,
    // and a third distance that only the right solution satisfies; the
    // station stands on either side of the line of the two references, and
    // beyond the angle target, where the first solution is the wrong one.
    const struct {
        double x, y;
    } kCas[] = {{1150, 1250}, {1200, 900}, {900, 1150}, {1250, 1300}, {1350, 1100}, {1380, 1000}};
    for (const auto& k : kCas) {
        SCOPED_TRACE(testing::Message() << k.x << ' ' << k.y);
        r.carnet.RemoveAll(1);
        r.pts.Remove("L");
        inconnu("L", k.x, k.y, 101.2);
        r.station("L", 1.5, 33);
        r.visee("F1", 1.5, 7);
        r.visee("F2", 1.5, 1);
        r.visee("F3", 1.5, 6);
        CFunctCalculs c(&r.pts, &r.carnet);
        EXPECT_EQ(c.C_CalculApproches(0), 2);
        attendVrai("L");
    }
}

TEST_F(Calculs, ResectionOnThreeTargets)
{
    inconnu("L", 1150, 1200, 101.2, "IN");
    r.station("L", 1.5, 71);
    r.visee("F1", 1.5, 1);
    r.visee("F2", 1.5, 1);
    r.visee("F4", 1.5, 1);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculApproches(0), 1);
    attendVrai("L", false);
}

TEST_F(Calculs, DistanceBeyondToleranceStopsTheRun)
{
    g_VAdudParams.m_FacteurArret = 10;   // 10 x 5 mm
    inconnu("P", 1150, 1220, 97.3);
    r.station("F1", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3);
    r.station("F3", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3, 7, false, "", 0, 0, 0.5);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_CalculApproches(0), -1);
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(),
              " : Arret des calculs\r\nImpossible de calculer le Point :'P' en XY");
}

}  // namespace
