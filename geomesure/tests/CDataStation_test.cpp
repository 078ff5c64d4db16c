// The station object: reductions of readings generated from known
// coordinates, eccentricities, calibration tables, sigmas and weights,
// tolerance flags, counting, hidden points and free heights.
#include "geomesure/calculs/CDataStation.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ReseauDeTest.h"

namespace {

constexpr double kMm = 1e-3, kMicron = 1e-6;

class Station : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.m_Projection = "_";
        r.point("S", 1000, 2000, 100, "FF");
        r.point("R", 1100, 2050, 101, "FF");
        r.point("P1", 1030, 2200, 95.5, "RR");
        r.point("P2", 800, 1900, 120.25, "RR");
        r.point("P3", 1000, 2300, 100, "RR");
    }
    void TearDown() override { g_VAdudParams.SetDefaultValues(); }

    CLineCarnet* ligne(int i) { return r.carnet.At(static_cast<unsigned>(i)); }
    // Reads every line; the station object holds the last sight.
    void litTout(CDataStation& st, int quoi = 3)
    {
        for (int i = 0; i < r.carnet.GetSize(); ++i) st.ReadLine(ligne(i), quoi);
    }

    ReseauDeTest r;
};

TEST_F(Station, ReductionsGiveTheTrueTarget)
{
    // The zero of the circle at 37.5 grads, "13" on the line; face left and
    // right, "08" = 0 for a horizontal sight.
    const struct {
        const char* nom;
        bool cd;
    } kCas[] = {{"P1", false}, {"P1", true}, {"P2", false}, {"P2", true}};
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.nom << (c.cd ? " CD" : " CG"));
        r.carnet.RemoveAll(1);
        r.station("S", 1.55, 37.5, ";13=37.5");
        r.visee(c.nom, 1.3, 7, c.cd);
        CDataStation st(&r.pts);
        st.ReadLine(ligne(0), 3);
        EXPECT_EQ(st.Flags, 1 | 2 | 4);
        ASSERT_EQ(st.ReadLine(ligne(1), 3), 1);
        const CPoint3d& v = r.vrai[c.nom];
        const CPoint3d& s = r.vrai["S"];
        EXPECT_NEAR(st.Dh, std::hypot(v.x - s.x, v.y - s.y), kMicron);
        EXPECT_NEAR(st.DZ, v.z - s.z, kMicron);
        EXPECT_NEAR(st.XYZVi[0], v.x, kMicron);
        EXPECT_NEAR(st.XYZVi[1], v.y, kMicron);
        EXPECT_NEAR(st.XYZVi[2], v.z, kMicron);
        EXPECT_EQ(st.getCircle(), c.cd ? 2 : 1);
        EXPECT_LT(std::cos(st.AVr), 1.0 + 1e-12);
        EXPECT_GE(std::cos(st.AVr), 0.0);
    }
    // "08" = 0: a horizontal sight; a station without "03": Hi = 0.
    r.carnet.RemoveAll(1);
    r.carnet.Add("TY=S;02=S;13=0", 1);
    r.carnet.Add("TY=V;05=P3;07=0;08=0;09=300;06=0", 1);
    CDataStation st(&r.pts);
    litTout(st);
    EXPECT_EQ(st.Hi, 0.0);
    EXPECT_EQ(st.AV, 0.0);
    EXPECT_NEAR(st.DZ, 300.0 * 300.0 / 15000000.0, kMicron);
    EXPECT_NEAR(st.XYZVi[0], 1000, kMm);
    EXPECT_NEAR(st.XYZVi[1], 2300, kMm);
}

TEST_F(Station, ProjectionScaleLengthensTheRadiatedDistance)
{
    r.station("S", 1.55, 0, ";13=0");
    r.visee("P3", 1.55, 7);
    CDataStation st(&r.pts);
    st.ReadLine(ligne(0), 1);  // values only: KProj stays 1 until reduced
    EXPECT_EQ(st.KProj, 1.0);
    st.KProj = 1.0002;          // as GetKProjection gives it near a Lambert's edge
    st.ReadLine(ligne(1), 3);
    EXPECT_NEAR(st.XYZVi[1] - 2000, 300 * 1.0002, kMicron);
}

TEST_F(Station, EccentricitiesReduceToTheTarget)
{
    // The prism stands off the point: above it (Z), along the line of
    // sight (Y) or to its side (X). The offsets bring the sight back.
    const CPoint3d p = r.vrai["P1"], s = r.vrai["S"];
    const double g = std::atan2(p.y - s.y, p.x - s.x);
    const CPoint3d avant(std::cos(g), std::sin(g), 0), droite(std::sin(g), -std::cos(g), 0);
    const struct {
        const char* code;
        double valeur;
        CPoint3d prisme;
    } kCas[] = {
        {"DcZ+", 0.5, p - CPoint3d(0, 0, 0.5)},
        {"DcZ-", 0.5, p + CPoint3d(0, 0, 0.5)},
        {"DcY+", 0.8, p - avant * 0.8},   // a sight going down: the zenith shrinks
        {"DcY-", 0.8, p + avant * 0.8},
        {"DcX+", 0.3, p - droite * 0.3},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.code);
        r.carnet.RemoveAll(1);
        r.point("PR", c.prisme.x, c.prisme.y, c.prisme.z);
        r.station("S", 1.5, 0, ";13=0");
        const ReseauDeTest::Lecture m = r.lecture("PR", 1.5, false);
        r.carnet.Add(("TY=V;05=P1;06=1.5;07=" + r.f(m.ah) + ";08=" + r.f(m.z) + ";09=" + r.f(m.di) +
                      ";" + c.code + "=" + r.f(c.valeur))
                         .c_str(),
                     1);
        CDataStation st(&r.pts);
        litTout(st);
        EXPECT_NEAR(st.XYZVi[0], p.x, kMm);
        EXPECT_NEAR(st.XYZVi[1], p.y, kMm);
        EXPECT_NEAR(st.XYZVi[2], p.z, kMm);
    }
}

TEST_F(Station, CalibrationTableCorrectsOnce)
{
    ecrit("C:\\TAVIK_32\\INI\\TOPO.DEF", "[GENERAL]\r\nDIR_ETALONNAGE=" + P("etal\\") + "\r\n");
    // Out of order, a zero interval, a line without "=", a bad number.
    ecrit(P("etal\\TC1_MINI.THE"),
          "200=200.010\r\n100=100.004\r\ncommentaire\r\n100=100.5\r\n0=0.2\r\nxx=3\r\n300=300.0\r\n");
    const struct {
        double di, corrige;
    } kCas[] = {
        {50, 50.002},      // from (0, 0) to the first row
        {150, 150.007},    // between 100 and 200
        {300, 300.0},      // on the last row
        {400, 400.0},      // beyond: the last row's correction (0)
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.di);
        r.carnet.RemoveAll(1);
        r.carnet.Add("TY=S;02=S;APP=TC1", 1);
        r.carnet.Add(("TY=V;05=P3;PRIS=MINI;08=100;09=" + r.f(c.di)).c_str(), 1);
        CDataStation st(&r.pts);
        litTout(st);
        EXPECT_NEAR(st.Di, c.corrige, 1e-9);
        double d = 0, cor = 0;
        ASSERT_EQ(ligne(1)->GetReal(CODE("09"), d), 1);
        ASSERT_EQ(ligne(1)->GetReal(CODE("CorD"), cor), 1);
        EXPECT_NEAR(d, c.corrige, 1e-6);
        EXPECT_NEAR(cor, c.corrige - c.di, 1e-6);
        // Read again: already corrected, never twice.
        litTout(st);
        EXPECT_NEAR(st.Di, c.corrige, 1e-6);
    }
    // A name that would leave the folder gives no table.
    ecrit(P("TC1_MINI.THE"), "100=200\r\n");
    r.carnet.RemoveAll(1);
    r.carnet.Add("TY=S;02=S;APP=..\\TC1", 1);
    r.carnet.Add("TY=V;05=P3;PRIS=MINI;08=100;09=100", 1);
    CDataStation st(&r.pts);
    litTout(st);
    EXPECT_EQ(st.Di, 100.0);
    EXPECT_STREQ(ligne(1)->GetValuePtr(CODE("CorD")), "");
}

TEST_F(Station, SigmasWeightsAndToleranceFlags)
{
    VAdudParams& prm = g_VAdudParams;
    r.station("S", 1.5, 0, ";13=0");
    r.visee("P1", 1.5, 7);
    r.visee("P1", 1.5, 7, false, ";mH=0.001;mD=0");
    CDataStation st(&r.pts);
    st.ReadLine(ligne(0), 3);
    st.ReadLine(ligne(1), 3);
    double pAH = 0, pD = 0, pAV = 0, pDZ = 0;
    EXPECT_EQ(st.GetPoids(&pAH, &pD, &pAV, &pDZ), 15);
    const double sAH = prm.m_EmqAH * ReseauDeTest::kGr + prm.m_EmqPointe / st.DiMes;
    EXPECT_DOUBLE_EQ(st.SigAH, sAH);
    EXPECT_DOUBLE_EQ(pAH, 0.0001 / (sAH * sAH));
    EXPECT_DOUBLE_EQ(pD, 0.0001 / (prm.m_EmqDi * prm.m_EmqDi));
    EXPECT_DOUBLE_EQ(st.SigDZ, std::fabs(std::sin(st.SigAV) * st.DiMes / std::cos(st.AV)));
    st.ReadLine(ligne(2), 3);
    EXPECT_EQ(st.GetPoids(&pAH, &pD, nullptr, nullptr) & 3, 3);
    EXPECT_DOUBLE_EQ(st.SigAH, 0.001 * ReseauDeTest::kGr);
    EXPECT_EQ(pD, 1.0);  // a sigma of 0: weight 1
    // Residuals against the true coordinates are nil; moving the target by
    // 3 sigma of distance flags the sight and both ends.
    st.ReadLine(ligne(1), 3);
    EXPECT_EQ(st.UpdateEcarts(nullptr, nullptr) & 0xF, 7);
    EXPECT_NEAR(st.eH, 0, 1e-9);
    EXPECT_NEAR(st.eD, 0, kMicron);
    EXPECT_EQ(st.FlagsTol & 0xFFF, 0);
    const CPoint3d v = r.vrai["P1"], s = r.vrai["S"];
    const double g = std::atan2(v.y - s.y, v.x - s.x), e = 3 * prm.m_EmqDi;
    const double loin[3] = {v.x + e * std::cos(g), v.y + e * std::sin(g), v.z};
    st.ReadLine(ligne(1), 3);
    st.UpdateEcarts(nullptr, loin);
    EXPECT_TRUE(st.FlagsTol & 2);
    EXPECT_EQ(st.RapportMax, 2);  // 3D distance: 3 sigma shortened by the slope
    EXPECT_TRUE(ligne(1)->m_Flags & 16);
    EXPECT_TRUE(ligne(0)->m_Flags & 16);
    EXPECT_TRUE(r.pts.Find("P1")->m_Flags & 16);
}

TEST_F(Station, CountingOncePerKindPerPair)
{
    r.pts.Find("P1")->m_Type[0] = 'I';
    r.pts.Find("P1")->m_Type[1] = 'I';
    r.station("S", 1.5, 0, ";13=0");
    r.visee("R", 1.5, 7);
    r.visee("P1", 1.5, 7);
    r.visee("P1", 1.5, 7, true);   // the same pair again
    r.visee("R", 1.5, 7);
    CDataStation st(&r.pts);
    int total = 0;
    for (int i = 0; i < r.carnet.GetSize(); ++i)
        if (st.ReadLine(ligne(i), 3) && ligne(i)->m_Type[0] == 'V') total += st.UpdateComptage();
    const CLinePoint* p1 = r.pts.Find("P1");
    const CLinePoint* sp = r.pts.Find("S");
    EXPECT_EQ(p1->nAH, 1);
    EXPECT_EQ(p1->nDist, 1);
    EXPECT_EQ(p1->nDZ, 1);
    EXPECT_EQ(sp->nDist, 1);   // only R is known among the targets in FCA
    EXPECT_EQ(sp->nDZ, 1);
    EXPECT_EQ(sp->nG0, 0);     // the first direction fixes the orientation
    // Counters raised, plus one a sight from a station known in XY.
    EXPECT_EQ(total, (5 + 1) + (3 + 1) + 1 + 1);
    sLienPoint::Libere(r.pts.Find("S")->m_pTraite);
    sLienPoint::Libere(r.pts.Find("P1")->m_pTraite);
    sLienPoint::Libere(r.pts.Find("R")->m_pTraite);
}

TEST_F(Station, HiddenPointOnARod)
{
    // Targets 1 m and 3 m up a rod leaning over P3: the hidden point is
    // where the line through them meets key 0.
    const CPoint3d bas = r.vrai["P3"], haut(1000.3, 2300.4, 103);
    const CPoint3d u = (haut - bas) / 3.0;
    r.point("M1", bas.x + u.x, bas.y + u.y, bas.z + u.z);
    r.point("M3", haut.x, haut.y, haut.z);
    r.station("S", 1.5, 0, ";13=0");
    r.visee("M1", 0, 7, false, ";57=1");
    r.visee("M3", 0, 7, false, ";57=3");
    r.carnet.Add("TY=V;05=P3;57=calcul", 1);
    CDataStation st(&r.pts);
    st.ReadLine(ligne(0), 3);
    st.ReadLine(ligne(1), 3);
    EXPECT_EQ(st.XYZVi[0], _RVIDE);  // a rod target is not a point
    st.ReadLine(ligne(2), 3);
    ASSERT_EQ(st.ReadLine(ligne(3), 3), 1);
    EXPECT_NEAR(st.XYZVi[0], bas.x, kMicron);
    EXPECT_NEAR(st.XYZVi[1], bas.y, kMicron);
    EXPECT_NEAR(st.XYZVi[2], bas.z, kMicron);
    // One key only: nothing to compute.
    st.ReadLine(ligne(0), 3);
    st.ReadLine(ligne(1), 3);
    EXPECT_EQ(st.ReadLine(ligne(3), 3), 0);
}

TEST_F(Station, FreeHeightStationUsesZ0)
{
    CLinePoint* s = r.pts.Find("S");
    s->m_Type[1] = 'X';
    r.station("S", 1.5, 0, ";13=0;Z0=100");
    r.visee("R", 1.5, 7);
    s->m_Pt.z = _RVIDE;
    CDataStation st(&r.pts);
    litTout(st);
    EXPECT_TRUE(st.Flags & 8);
    EXPECT_NEAR(st.XYZVi[2], 101, kMicron);
    st.UpdateEcarts(nullptr, nullptr);
    EXPECT_NEAR(st.edZ, 0, kMicron);
    EXPECT_EQ(s->m_Pt.z, _RVIDE);
    // A target of altimetric type X leaves DZ empty.
    r.pts.Find("R")->m_Type[1] = 'X';
    st.ReadLine(ligne(1), 3);
    st.UpdateEcarts(nullptr, nullptr);
    EXPECT_EQ(st.DZ, _RVIDE);
}

}  // namespace
