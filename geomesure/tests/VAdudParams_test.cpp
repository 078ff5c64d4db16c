// Computation parameters: angle conventions, value formats, their text
// forms and the defaults of the geometric fits.
#include "geomesure/params/VAdudParams.h"

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geometry/angles.h"
#include "fundal/tests/DossierDeTest.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = 1e-12;  // radians: 6 micrometres at 6,000 km

TEST(VAdudParams, BearingsAndAngles)
{
    const struct {
        const char* texte;
        double a;
    } kGis[] = {{"0", kPi / 2}, {"100", 0}, {"300", kPi}, {"400", kPi / 2},
                {"50", kPi / 4}, {"-100", kPi}, {"350", 3 * kPi / 4}};
    for (const auto& c : kGis) {
        SCOPED_TRACE(c.texte);
        EXPECT_NEAR(VAdudParams::Gisement(c.texte), c.a, kRad);
    }
    EXPECT_EQ(VAdudParams::Gisement(""), _RVIDE);
    EXPECT_EQ(VAdudParams::Gisement(nullptr), _RVIDE);
    EXPECT_NEAR(VAdudParams::GisGrades(kPi / 2), 0, 1e-10);
    EXPECT_NEAR(VAdudParams::GisGrades(0), 100, 1e-10);
    EXPECT_NEAR(VAdudParams::GisGrades(kPi), 300, 1e-10);
    EXPECT_NEAR(VAdudParams::GisGrades(kPi / 2 - 5 * kPi), 200, 1e-9);  // 1000 grads
    EXPECT_NEAR(VAdudParams::GisGrades(1e6 * kPi + kPi / 2), 0, 1e-6);  // no endless loop
    EXPECT_FALSE(std::isfinite(VAdudParams::GisGrades(std::numeric_limits<double>::infinity())));
    EXPECT_NEAR(VAdudParams::Angle("100", 0), -kPi / 2, kRad);
    EXPECT_NEAR(VAdudParams::Angle("100", 1), kPi / 2, kRad);
    EXPECT_EQ(VAdudParams::Angle("", 0), _RVIDE);
}

TEST(VAdudParams, FormatsUseTheProjectsDecimals)
{
    VAdudParams p;
    EXPECT_STREQ(p.FormatXYZ(12.5), "12.5000");
    EXPECT_STREQ(p.FormatDist(_RVIDE), "");
    EXPECT_STREQ(p.FormatGisElem(0), "100.00000");
    EXPECT_STREQ(p.FormatGisElem(_RVIDE), "");
    EXPECT_STREQ(p.FormatAngleElem(-kPi / 2, 0), "100.00000");
    EXPECT_STREQ(p.FormatAngleElem(kPi / 2, 0), "-100.00000");
    EXPECT_STREQ(p.FormatAngleElem(kPi / 2, 1), "100.00000");
    CString propre;
    EXPECT_STREQ(p.FormatDist(1.23456, &propre), "1.2346");
    EXPECT_EQ(propre, "1.2346");
    // Decimals beyond what one digit holds are clamped, never a broken pattern.
    p.m_NbDecXYZ = 15;
    EXPECT_STREQ(p.FormatXYZ(1.0), "1.000000000");
    p.m_NbDecXYZ = -3;
    EXPECT_STREQ(p.FormatXYZ(1.6), "2");
    // No NaN nor infinity ever comes out as a number.
    EXPECT_STREQ(p.FormatXYZ(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_STREQ(p.FormatDist(-std::numeric_limits<double>::infinity()), "");
}

TEST(VAdudParams, ParamLineFieldsInOrder)
{
    VAdudParams p;
    p.m_Projection = "L-93 :";
    p.m_EmqCoordPerso = 1;
    p.m_iMethodeTacheo = 2;
    CString t;
    p.ToString(t);
    EXPECT_EQ(t,
              "L-93 :;0;5;4;4;200;0.005000;0.005000;0.005000;0.005000;0.002000;0.002000;0.002000;"
              "0;0;0.00;-1;2;0;1;1;0.00500;0.00500");
}

TEST(VAdudParams, ParamLineRoundTripButTheMethodSelections)
{
    VAdudParams a;
    a.m_Projection = "CC46";
    a.m_DZparXYAV = 1;
    a.m_NbDecAngle = 4;
    a.m_NbDecDist = 3;
    a.m_NbDecXYZ = 2;
    a.m_FacteurArret = 50;
    a.m_EmqDZ = 0.011;
    a.m_EmqDi = 0.012;
    a.m_EmqXY = 0.013;
    a.m_EmqZ = 0.014;
    a.m_EmqAH = 0.0015;
    a.m_EmqAV = 0.0016;
    a.m_EmqPointe = 0.017;
    a.m_TypeCalcul = 2;
    a.m_DevaliderRepetees = 1;
    a.m_ZMoyen = 123.25;
    a.m_iMethodeCoord = 3;
    a.m_iMethodeTacheo = 4;
    a.m_SupprimerG0 = 0;
    a.m_ConvertirControle = 0;
    a.m_TolXY = 0.02;
    a.m_TolZ = 0.03;
    CString t;
    a.ToString(t);
    VAdudParams b;
    b.m_iMethodeCoord = 7;
    b.m_EmqTacheoPerso = 1;
    b.FromString(t.c_str());
    CString u;
    b.ToString(u);
    a.m_iMethodeCoord = a.m_iMethodeTacheo = 0;
    CString attendu;
    a.ToString(attendu);
    EXPECT_EQ(u, attendu);
    EXPECT_EQ(b.m_iMethodeCoord, 0);
    EXPECT_EQ(b.m_EmqTacheoPerso, 0);
}

TEST(VAdudParams, ShortOrBrokenParamLines)
{
    VAdudParams p;
    p.FromString("Locale");  // no ";": only the projection
    EXPECT_EQ(p.m_Projection, "Locale");
    EXPECT_EQ(p.m_NbDecAngle, 5);
    p.FromString("X;1;3");  // missing fields keep their values
    EXPECT_EQ(p.m_DZparXYAV, 1);
    EXPECT_EQ(p.m_NbDecAngle, 3);
    EXPECT_EQ(p.m_NbDecDist, 4);
    // A NaN or an infinity in a file is not taken, and never written back.
    p.FromString("X;0;5;4;4;200;nan;inf;-inf;0.5");
    EXPECT_EQ(p.m_EmqDZ, 0.005);
    EXPECT_EQ(p.m_EmqDi, 0.005);
    EXPECT_EQ(p.m_EmqZ, 0.5);
    p.m_ZMoyen = std::numeric_limits<double>::infinity();
    CString t;
    p.ToString(t);
    EXPECT_EQ(t.find("inf"), CString::npos) << t;
    EXPECT_EQ(t.find("nan"), CString::npos) << t;
    p.FromString("");
    EXPECT_EQ(p.m_Projection, "X");
}

TEST(VAdudParams, KeyedFormRoundTrip)
{
    VAdudParams a;
    a.m_Projection = "L-93 ;bis";
    a.m_Titre = "Levé; rue";
    a.m_NbDecXYZ = 3;
    a.m_EmqAV = 0.0042;
    a.m_iMethodeCoord = 2;
    a.m_EmqTacheoPerso = 1;
    CString t;
    a.ToStringSepar(t);
    EXPECT_EQ(t,
              "nA=5;nD=4;nC=3;nE=200;mX=0.00500;mZ=0.00500;mH=0.00200;mV=0.00420;mD=0.00500;"
              "mM=0.00500;mP=0.00200;fX=0;vR=0;XZ=0;ZM=0.00;PR=L-93 ,bis;TI=Levé, rue;iC=2;iT=-1;"
              "Dg=1;C1=1;TX=0.00500;TZ=0.00500;");
    VAdudParams b;
    b.FromStringSepar(t);
    EXPECT_EQ(b.m_Projection, "L-93 ,bis");
    EXPECT_EQ(b.m_Titre, "Levé, rue");
    EXPECT_EQ(b.m_NbDecXYZ, 3);
    EXPECT_DOUBLE_EQ(b.m_EmqAV, 0.0042);
    EXPECT_EQ(b.m_iMethodeCoord, 2);
    EXPECT_EQ(b.m_EmqCoordPerso, 0);  // a method chosen
    EXPECT_EQ(b.m_EmqTacheoPerso, 1);  // -1: custom
    b.FromStringSepar("xx;nA=7;mX;ZZ=3");  // unknown and short pieces are skipped
    EXPECT_EQ(b.m_NbDecAngle, 7);
}

TEST(VAdudParams, TitleLine)
{
    VAdudParams p;
    CString ligne;
    p.m_Titre = "Levé";
    p.UpdateTitle(ligne);
    EXPECT_EQ(ligne, "TITLE=Levé");
    p.m_Titre.clear();
    ligne = "TITLE=Rue des Lilas";
    p.UpdateTitle(ligne);
    EXPECT_EQ(p.m_Titre, "Rue des Lilas");
    p.m_Titre.clear();
    ligne = "Sans clé";
    p.UpdateTitle(ligne);
    EXPECT_EQ(p.m_Titre, "Sans clé");
    p.m_Titre = "Autre";
    p.UpdateTitle(ligne);
    EXPECT_EQ(p.m_Titre, "Autre");  // both set: nothing changes
    EXPECT_EQ(ligne, "Sans clé");
}

TEST(VAdudParams, CurrentDate)
{
    EXPECT_TRUE(std::regex_match(VAdudParams::GetCurDate(),
                                 std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\n)")));
}

class ParamsReglages : public DossierDeTest {};

TEST_F(ParamsReglages, DefaultRmsOfTheFits)
{
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
          "[EMQ_GEOMETRIE]\r\n1=0.001;0.002;0.003\r\n4=0.01;0.02\r\n"
          "2=1;2;3\r\n3=1;2;3\r\n5=1;2;3\r\n6=1;2;3\r\n7=1;2;3\r\n8=1;2;3\r\n9=1;2;3\r\n"
          "10=1;2;3\r\n11=9;9;9\r\n");
    VAdudParams p;
    EXPECT_EQ(p.LoadEmqGeom(), 1);
    EXPECT_EQ(p.m_EmqGeom[0].type, 1.0);
    EXPECT_EQ(p.m_EmqGeom[0].emq[2], 0.003);
    EXPECT_EQ(p.m_EmqGeom[1].type, 4.0);
    EXPECT_EQ(p.m_EmqGeom[1].emq[1], 0.02);
    EXPECT_EQ(p.m_EmqGeom[1].emq[2], 0.0);
    EXPECT_EQ(p.m_EmqGeom[9].type, 10.0);  // ten at most
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini", "[AUTRE]\r\nA=1\r\n");
    EXPECT_EQ(p.LoadEmqGeom(), 1);
    EXPECT_EQ(p.m_EmqGeom[0].type, -1.0);
}

class ParamsProjection : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                        "/samples/Projections.DEF"));
        CtesProj::InitProjections(1);
    }
};

TEST_F(ParamsProjection, ScaleFactorOfTheProjectsProjection)
{
    VAdudParams p;
    p.m_Projection = "L-93 :";
    double pt[3] = {700000, 6600000, 0};
    const double k = Cchantier::LambertScale(pt, CtesProj::GetProjection("L-93 :"));
    ASSERT_GT(k, 0.997);
    EXPECT_EQ(p.GetKProjection(pt), k);
    double sansZ[3] = {700000, 6600000, _RVIDE};
    p.m_ZMoyen = 0;
    EXPECT_EQ(p.GetKProjection(sansZ), k);  // the mean Z stands for it
    double loin[3] = {700000, 7800000, 0};  // about 57° north: beyond 1.003
    ASSERT_GT(Cchantier::LambertScale(loin, CtesProj::GetProjection("L-93 :")), 1.003);
    EXPECT_EQ(p.GetKProjection(loin), 1.0);
    double vide[3] = {_RVIDE, 0, 0};
    EXPECT_EQ(p.GetKProjection(vide), 1.0);
    EXPECT_EQ(p.GetKProjection(nullptr), 1.0);
    p.m_Projection = "_";
    EXPECT_EQ(p.GetKProjection(pt), 1.0);
    p.m_Projection = "Inconnue";
    EXPECT_EQ(p.GetKProjection(pt), 1.0);
}

}  // namespace
