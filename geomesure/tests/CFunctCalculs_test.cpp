// The computation engine: preparation, orientations and free heights, and
// approximate coordinates by radiation, intersection, free station and
// resection on field books generated from known coordinates.
#include "geomesure/calculs/CFunctCalculs.h"

#include "geomesure/calculs/CDialControle.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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
        // The checks' options outlive a run, as the window keeps them.
        if (CFunctCalculs::g_pDialControle)
            static_cast<OptionsControle&>(*CFunctCalculs::g_pDialControle) = OptionsControle();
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

// A noisy generated network: held and unknown stations in a row (one with
// a free height, one with its own orientation RMS), points around each seen
// from the neighbouring stations, some by angle only, some with a remark,
// hidden points under rods, a few sights devalidated and, if asked, a
// station line (1) or a station line and its sights (2).
void reseauBruite(ReseauDeTest& r, int stations, int parSt, int devalideStation)
{
    auto nomSt = [](int k) { return fundal::formatC("S%03d", k); };
    auto nomPt = [](int i) { return fundal::formatC("P%05d", i); };
    auto derniere = [&r]() { return r.carnet.At(static_cast<unsigned>(r.carnet.GetSize() - 1)); };
    for (int k = 0; k < stations; ++k) {
        const bool tenue = k % 3 != 1;
        r.point(nomSt(k).c_str(), 1000 + 150.0 * k, 1000 + 40.0 * (k % 4), 100 + k % 5,
                tenue ? "FF" : nullptr, 0, 0);
        if (!tenue) std::strcpy(r.pts.Add(nomSt(k).c_str(), nullptr, nullptr)->m_Type, "II");
        if (k == 5) r.pts.Find(nomSt(k).c_str())->m_Type[1] = 'X';  // a free height
    }
    auto nomCache = [](int k) { return fundal::formatC("H%03d", k); };
    for (int k = 0; k < stations; k += 3) {
        const CPoint3d c = r.vrai[nomSt(k)];
        r.point(nomCache(k).c_str(), c.x + 40, c.y + 25, c.z - 1);
        std::strcpy(r.pts.Add(nomCache(k).c_str(), nullptr, nullptr)->m_Type, "II");
    }
    const int points = stations * parSt;
    for (int i = 0; i < points; ++i) {
        const CPoint3d c = r.vrai[nomSt(i / parSt)];
        const double a = 0.53 * i, d = 25 + (i * 7919 % 80);
        r.point(nomPt(i).c_str(), c.x + d * std::cos(a), c.y + d * std::sin(a), 95 + i % 9);
        std::strcpy(r.pts.Add(nomPt(i).c_str(), nullptr, nullptr)->m_Type, i % 5 ? "II" : "IN");
    }
    for (int k = 0; k < stations; ++k) {
        r.station(nomSt(k).c_str(), 1.5, 17 * k);
        const bool devalidee = devalideStation && k == stations / 2;
        if (devalidee) derniere()->m_Flags |= 1;
        const int premiereVisee = r.carnet.GetSize();
        for (int v : {k - 1, k + 1})
            if (v >= 0 && v < stations) r.visee(nomSt(v).c_str(), 1.5, 7, false, "", r.bruit() * 2e-4);
        for (int kh : {k - 1, k, k + 1}) {
            if (kh < 0 || kh >= stations || kh % 3 != 0) continue;
            const std::string h = nomCache(kh);
            if (kh != k) {
                r.visee(h.c_str(), 1.3);
                continue;
            }
            // A rod held upright over the hidden point: two targets, then
            // the point computed from them.
            for (double hauteur : {0.5, 1.5}) {
                const std::string mire = h + fundal::formatC("&%g", hauteur);
                const CPoint3d c = r.vrai[h];
                r.point(mire.c_str(), c.x, c.y, c.z + hauteur);
                r.visee(mire.c_str(), 0, 7, false, fundal::formatC(";57=%g", hauteur));
            }
            r.visee(h.c_str(), 0, 7, false, ";57=calcul");
        }
        for (int kk = k - 2; kk <= k + 2; ++kk)
            for (int i = kk * parSt; kk >= 0 && kk < stations && i < (kk + 1) * parSt; ++i) {
                if ((i + k) % 6 == 0) continue;
                const int quoi = i % 5 == 0 || (i + k) % 4 == 0 ? 1 : 7;
                const std::string extra = (i + k) % 23 == 0 ? ";57=1" : "";
                r.visee(nomPt(i).c_str(), 1.3, quoi, quoi == 7 && (i + k) % 7 == 0, extra, r.bruit() * 3e-4,
                        r.bruit() * 3e-4, r.bruit() * 2e-3);
                if ((i * 13 + k) % 29 == 0) derniere()->m_Flags |= 1;
            }
        if (devalidee && devalideStation == 2)
            for (int i = premiereVisee; i < r.carnet.GetSize(); ++i) r.carnet.At(static_cast<unsigned>(i))->m_Flags |= 1;
    }
    // One held station keeps its orientation, with its own RMS.
    CFunctCalculs(&r.pts, &r.carnet).C_G0(nullptr, 0);
    for (int i = 0; i < r.carnet.GetSize(); ++i) {
        CLineCarnet* l = r.carnet.At(static_cast<unsigned>(i));
        if (l->m_Type[0] == 'S' && nomSt(3) == l->m_Nom) l->SetValue(CODE("mG"), "0.002");
    }
}

// Every byte the run can have written: coordinates, types, flags,
// counters and last counts of the points, text and (if asked) flags of the
// lines, the messages.
std::vector<std::string> etat(const ReseauDeTest& r, bool drapeauxLignes = true)
{
    std::vector<std::string> e;
    auto octets = [](const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); };
    for (int i = 0; i < r.pts.GetSize(); ++i) {
        const CLinePoint* p = const_cast<CLinesPoints&>(r.pts).At(static_cast<unsigned>(i));
        e.push_back(std::string(p->m_Nom) + " " + p->m_Type + " " + octets(&p->m_Pt, sizeof p->m_Pt) +
                    fundal::formatC(" %d %d %d %d ", p->nG0, p->nAH, p->nDist, p->nDZ) +
                    octets(&p->m_Flags, sizeof p->m_Flags) + octets(p->m_Buf, static_cast<std::size_t>(p->m_Long)));
    }
    for (int i = 0; i < r.carnet.GetSize(); ++i) {
        const CLineCarnet* l = const_cast<CLinesCarnet&>(r.carnet).At(static_cast<unsigned>(i));
        e.push_back(octets(l->m_Buf, static_cast<std::size_t>(l->m_Long)) +
                    (drapeauxLignes ? octets(&l->m_Flags, sizeof l->m_Flags) : ""));
    }
    e.push_back(std::to_string(r.pts.m_Compteur) + " " + std::to_string(r.carnet.m_Compteur));
    for (const std::string& v : BoitesDeTest::vues()) e.push_back(v);
    return e;
}

TEST_F(Calculs, IndexedApproximateCoordinatesEqualTheFullPasses)
{
    const struct {
        int stations, parSt, mode, devalideStation;
        bool complet;
    } kCas[] = {{7, 6, 0, 0, true},   {10, 6, 0, 0, true},  {10, 6, 515, 0, true},
                {9, 7, 514, 0, true}, {9, 7, 516, 0, false}, {7, 6, 0, 1, true}};
    for (const auto& k : kCas) {
        SCOPED_TRACE(testing::Message() << k.stations << ' ' << k.parSt << ' ' << k.mode);
        std::vector<std::string> etats[2];
        int rendus[2] = {};
        for (int sans = 0; sans < 2; ++sans) {
            BoitesDeTest::vues().clear();
            ReseauDeTest reseau;
            reseauBruite(reseau, k.stations, k.parSt, k.devalideStation);
            CFunctCalculs c(&reseau.pts, &reseau.carnet);
            c.m_SansIndex = sans == 1;
            rendus[sans] = c.C_CalculApproches(k.mode);
            etats[sans] = etat(reseau);
        }
        // Without first positions the run stops.
        if (k.complet)
            EXPECT_GT(rendus[0], k.stations * k.parSt / 2) << etats[0].back();
        else
            EXPECT_EQ(rendus[0], -1);
        EXPECT_EQ(rendus[0], rendus[1]);
        ASSERT_EQ(etats[0].size(), etats[1].size());
        for (std::size_t i = 0; i < etats[0].size(); ++i) EXPECT_EQ(etats[0][i], etats[1][i]) << i;
    }
}

// The sights of a devalidated station line are left out with it, as if
// devalidated too; they were once read as the previous station's.
TEST_F(Calculs, SightsOfADevalidatedStationAreLeftOutWithIt)
{
    std::vector<std::string> etats[2];
    int rendus[2] = {}, blocs[2] = {};
    for (int variante = 0; variante < 2; ++variante) {
        BoitesDeTest::vues().clear();
        ReseauDeTest reseau;
        reseauBruite(reseau, 7, 6, 1 + variante);
        CFunctCalculs c(&reseau.pts, &reseau.carnet);
        c.m_SansIndex = variante == 1;
        rendus[variante] = c.C_CalculApproches(0);
        blocs[variante] = c.C_CalculBlock(3, false);
        c.C_ControleCalculs();
        etats[variante] = etat(reseau, false);
    }
    EXPECT_GT(rendus[0], 7 * 6 / 2);
    EXPECT_EQ(rendus[0], rendus[1]);
    EXPECT_EQ(blocs[0], blocs[1]);
    ASSERT_EQ(etats[0].size(), etats[1].size());
    for (std::size_t i = 0; i < etats[0].size(); ++i) EXPECT_EQ(etats[0][i], etats[1][i]) << i;
}

TEST_F(Calculs, RadiatedPointsAveragedAndHiddenPointsComputed)
{
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini", "[MIRES_PTS_CACHES]\r\ncanne=0.5;1.0;1.5;2.0;2.5\r\n");
    r.pts.m_NomFichier = P("leve.Points");
    inconnu("R1", 1150, 1220, 97.3, "RR");
    r.station("F1", 1.6, 0, ";13=0");
    r.visee("R1", 1.3);
    r.visee("R1", 1.3);
    r.visee("R1", 1.3, 7, false, "", 0, 0, 0.1);  // 10 cm too long
    // A rod leaning over H: targets 1 and 3, 0.5 m and 1.5 m up; K has one.
    const CPoint3d h(1200, 1100, 100), u = CPoint3d(0.1, 0.2, 0.9) / std::sqrt(0.86);
    for (const auto& [nom, d] : {std::pair{"H&1", 0.5}, std::pair{"H&3", 1.5}}) {
        CPoint3d m = h + u * d;
        r.pts.Add(nom, &m, nullptr);
    }
    CPoint3d k(1300, 1300, 100);
    r.pts.Add("K&2", &k, nullptr);
    CFunctCalculs c(&r.pts, &r.carnet);
    EXPECT_EQ(c.C_Rayonnes(), 3);
    const CLinePoint* r1 = r.pts.Find("R1");
    const CPoint3d v = r.vrai["R1"];
    const double g = std::atan2(v.y - 1000, v.x - 1000);
    const double surplus = 0.1 * std::cos(std::atan((v.z - 100 - 1.6 + 1.3) / std::hypot(v.x - 1000, v.y - 1000)));
    EXPECT_NEAR(r1->m_Pt.x, v.x + surplus * std::cos(g) / 3, 1e-4);
    EXPECT_NEAR(r1->m_Pt.y, v.y + surplus * std::sin(g) / 3, 1e-4);
    EXPECT_EQ(r1->m_NbPbSeg, 3);  // in plan every determination is averaged in
    EXPECT_TRUE(r1->m_Flags & 16);
    EXPECT_TRUE(r.carnet.At(3)->m_Flags & 16);
    EXPECT_FALSE(r.carnet.At(1)->m_Flags & 16);
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(), " : Il y a 1 ERREUR(S) ");
    const CLinePoint* hp = r.pts.Find("H");
    ASSERT_NE(hp, nullptr);
    EXPECT_STREQ(hp->GetType(), "RR");
    EXPECT_NEAR(hp->m_Pt.x, h.x, 1e-9);
    EXPECT_NEAR(hp->m_Pt.y, h.y, 1e-9);
    EXPECT_NEAR(hp->m_Pt.z, h.z, 1e-9);
    EXPECT_EQ(r.pts.Find("K"), nullptr);
    int pos = 0;
    EXPECT_FALSE(r.pts.Find("K&2", &pos)->EstValide());
    EXPECT_FALSE(r.pts.Find("H&1", &pos)->EstValide());
    const std::string page = lit(P("leve_Calcul des points rayonnés.HTM"));
    EXPECT_NE(page.find("Point R1 : X="), std::string::npos);
    EXPECT_NE(page.find("Calcul du point H"), std::string::npos);
}

TEST_F(Calculs, DataChecksReportTheirFindings)
{
    r.carnet.m_NomFichier = P("leve.Carnet");
    r.pts.Find("F3")->m_Pt.z = 0;  // a fixed point without height
    inconnu("P", 1150, 1220, 97.3);
    inconnu("SEUL", 0, 0, 0);       // in no line of the book
    r.station("F1", 1.6, 0);
    r.visee("F1", 1.5);             // a station sighting itself
    r.visee("P", 1.5);
    r.visee("P", 1.5);
    r.visee("P", 1.5);
    r.visee("P", 1.5, 7, true);     // 3 face left, 1 face right
    r.visee("F2", 1.5, 3);          // angles only, then the same again 5 mgon off
    r.visee("F2", 1.5, 3, false, "", 0.005);
    r.carnet.Add("TY=V;05=ABSENT;07=10", 1);  // no height of prism, no point
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_ControleCalculs(), 1);
    ASSERT_NE(CFunctCalculs::g_pDialControle, nullptr);
    const std::string page = lit(P("leve_Controle.HTM"));
    ASSERT_NE(page, "(absent)");
    for (const char* attendu :
         {"Stations qui se visent elles-mêmes", "Point fixe en Z avec Altitude Nulle ;",
          "2 visée(s) CD, 1 problème(s) de parité",  // the self sight is read at 200 grads
          "Le point SEUL n&#39;apparait nulle part dans le carnet",
          "Le point visé ABSENT n&#39;est pas dans la liste des points",
          "3 visée(s) juste angulaire(s), 1 Problème(s) de cohérence", "Station F1 (Index 0)"}) {
        EXPECT_NE(page.find(attendu), std::string::npos) << attendu;
    }
    // Empty prism heights are not checked by default.
    EXPECT_EQ(page.find("Visées sans hauteur de prisme"), std::string::npos);
    // Planimetry off: the check of empty prism heights is forced on.
    g_VAdudParams.m_TypeCalcul = 1;
    ASSERT_EQ(c.C_ControleCalculs(), 1);
    EXPECT_NE(lit(P("leve_Controle.HTM")).find("Visées sans hauteur de prisme"), std::string::npos);
    EXPECT_EQ(CFunctCalculs::g_pDialControle->bCompAH, 0);
}

// Distances measured twice: from F1 twice to P, once 10 cm too long (a
// gross difference), F2 to P once, and F1 and F2 from each other: two
// segments measured more than once, one problem, on F1 - P, its distance
// difference the 10 cm of slope distance taken to the horizontal.
TEST_F(Calculs, RedundantDistancesComparedSegmentBySegment)
{
    r.carnet.m_NomFichier = P("leve.Carnet");
    inconnu("P", 1150, 1220, 97.3);
    r.station("F1", 1.6, 0);
    const ReseauDeTest::Lecture m = r.lecture("P", 1.3, false);
    r.visee("P", 1.3);
    r.visee("P", 1.3, 7, false, "", 0, 0, 0.1);
    r.visee("F2", 1.5);
    r.station("F2", 1.6, 0);
    r.visee("F1", 1.5);
    r.visee("P", 1.3, 7, false, "", 0, 0, 0.002);  // alone on its segment
    CFunctCalculs c(&r.pts, &r.carnet);
    ASSERT_EQ(c.C_ControleCalculs(), 1);
    const std::string page = lit(P("leve_Controle.HTM"));
    ASSERT_NE(page, "(absent)");
    for (const char* attendu : {"Comparaison des mesures de distances redondantes", "[Tol.Dist=5.0mm, Tol.DZ=5.0mm]",
                                "2 segment(s) mesuré(s) plusieurs fois, 1 Problème(s) de cohérence"})
        EXPECT_NE(page.find(attendu), std::string::npos) << attendu << "\n" << page;
    // The row: the two sights' indices, the segment, the differences (mm).
    const size_t ligne = page.find("F1 - P");
    ASSERT_NE(ligne, std::string::npos) << page;
    EXPECT_EQ(page.find("F1 - F2"), std::string::npos);  // within tolerance
    const size_t debut = page.rfind("<TR", ligne);
    const size_t fin = page.find("</TR>", ligne);
    ASSERT_NE(debut, std::string::npos);
    std::vector<std::string> cellules;
    for (size_t k = page.find("<TD", debut); k < fin; k = page.find("<TD", k + 1)) {
        const size_t a = page.find('>', k) + 1;
        std::string t = page.substr(a, page.find("</TD>", a) - a);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        cellules.push_back(t);
    }
    ASSERT_EQ(cellules.size(), 6u) << page.substr(debut, fin - debut);
    EXPECT_EQ(cellules[0], "1");
    EXPECT_EQ(cellules[1], "2");
    const double av = (100 - m.z) * ReseauDeTest::kGr;
    EXPECT_NEAR(fundal::atofC(cellules[3].c_str()), 100 * std::cos(av), 1.0);  // mm
    EXPECT_LT(std::fabs(fundal::atofC(cellules[4].c_str())), 5.0);
    EXPECT_EQ(cellules[5], "*******");  // 20 times the tolerance: seven marks at most
}

}  // namespace
