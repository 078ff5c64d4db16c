// The parameters dialog, the Lambert projection editor and the options
// window of the data checks, driven as a user would; the projections
// against PROJ's cs2cs.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/calculs/CDialControle.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tests/ReseauDeTest.h"
#include "geomesure/windows/CDialLambert.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudParamsDlg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"

namespace {

// The tests state angles in degrees and the editor keeps them in radians, so expected angles are
// multiplied by kDeg. kMm is the tolerance in metres for comparisons with cs2cs.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kMm = 0.001;

// One element per argument, since the list is appended as it stands to the argument vector of
// cs2cs. This definition and the two below share GRS80 and a null towgs84, so a conversion between
// them changes the projection and applies no datum shift.
const std::vector<std::string> kL93 = {"+proj=lcc", "+lat_1=49", "+lat_2=44", "+lat_0=46.5", "+lon_0=3",
                                       "+x_0=700000", "+y_0=6600000", "+ellps=GRS80", "+towgs84=0,0,0",
                                       "+units=m", "+no_defs"};
// The two secant parallels lie 0.75 degree either side of the origin latitude 46. The test types
// these same numbers into the editor, so both must be changed together.
const std::vector<std::string> kCC46 = {"+proj=lcc", "+lat_1=45.25", "+lat_2=46.75", "+lat_0=46", "+lon_0=3",
                                        "+x_0=1700000", "+y_0=5200000", "+ellps=GRS80", "+towgs84=0,0,0",
                                        "+units=m", "+no_defs"};
// A tangent cone of the user's own on GRS80.
const std::vector<std::string> kTangente = {"+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=3",
                                            "+k_0=0.99987742", "+x_0=600000", "+y_0=2200000", "+ellps=GRS80",
                                            "+towgs84=0,0,0", "+units=m", "+no_defs"};

// cs2cs from one system to another on one point.
std::pair<double, double> cs2cs(const std::vector<std::string>& de, const std::vector<std::string>& vers, double x,
                                double y)
{
    const std::string fichier = tavik::test::rootPath() + "/cs2cs_lambert.txt";
    // The point is handed over in a file, which cs2cs reads as its last argument. Six decimals on
    // input and output keep rounding far below the millimetre the tests tolerate.
    tavik::test::writeHostFile(fichier, fundal::formatC("%.6f %.6f\n", x, y));
    std::vector<std::string> argv = {"/usr/bin/cs2cs", "-f", "%.6f"};
    argv.insert(argv.end(), de.begin(), de.end());
    // The order matters to cs2cs: what stands before +to is the source system, what follows it the
    // target.
    argv.push_back("+to");
    argv.insert(argv.end(), vers.begin(), vers.end());
    argv.push_back(fichier);
    int code = -1;
    const std::string sortie = tavik::test::runProgram(argv, &code);
    EXPECT_EQ(code, 0) << sortie;
    // The first blank or tab ends the easting. The northing is parsed from the character after it,
    // and the number parsing stops at the next separator, so a height printed behind it does no
    // harm.
    const std::size_t blanc = sortie.find_first_of(" \t");
    EXPECT_NE(blanc, std::string::npos) << sortie;
    return {fundal::atofC(sortie.c_str()), fundal::atofC(sortie.c_str() + blanc + 1)};
}

// Gives each test a projections file and default parameters. The tests queue steps on a ui::Driver
// first and then open the dialog. The steps run inside doModal, so anything to be seen while the
// window is open is copied out by a call() step.
class Parametres : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // The definitions are put in place before InitProjections, because the tests look up
        // systems such as LZ93-CC46 by key.
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
        CtesProj::InitProjections(1);
        g_VAdudParams.SetDefaultValues();
    }
    // g_VAdudParams is global, and some tests change its projection or its RMS values. Resetting
    // it here keeps those changes out of the tests that follow.
    void TearDown() override { g_VAdudParams.SetDefaultValues(); }
    static bool lectureSeule(const ui::Dialog& d, int id) { return ui::Window(d.item(id)).style() & ui::ES_READONLY; }
    // The steps of a secant cone on RGF93 with central meridian 3 degrees.
    static ui::Driver& secante(ui::Driver& d, const char* phi0, const char* phi1, const char* phi2, const char* x0,
                               const char* y0)
    {
        // The values are typed before the click on IDC_L_SECANTE, which computes the cone from
        // them. The driver is returned so that a test can chain its own steps after the click.
        return d.select(IDC_L_ELLIPSOIDE, "RGF93")
            .type(IDC_L_PHI0, phi0)
            .type(IDC_L_PHI1, phi1)
            .type(IDC_L_PHI2, phi2)
            .type(IDC_L_LON0, "3")
            .type(IDC_L_X0, x0)
            .type(IDC_L_Y0, y0)
            .click(IDC_L_SECANTE);
    }
    // Held as a member so that it lives as long as the test. The messages shown meanwhile are read
    // through BoitesDeTest::vues().
    BoitesDeTest boites;
};

}  // namespace

TEST_F(Parametres, MethodsFromTheSettingsAndDecimalsRaisedToTwo)
{
    // For a coordinate method the first number is the XY error and the second the Z error.
    // Choosing index 1, Cadastre, must therefore give m_EmqXY 0.05 and m_EmqZ 0.1.
    sets_ini("TOPO", "INSTRUMENTS_COORD", "L", "GPS", "0.02;0.03");
    sets_ini("TOPO", "INSTRUMENTS_COORD", "L", "Cadastre", "0.05;0.1");
    // Of the five numbers, the first ends up in m_EmqAH (0.001) and the last in m_EmqPointe
    // (0.002). Being the sole entry, the method applies without a selection step.
    sets_ini("TOPO", "INSTRUMENTS_TACHEO", "L", "TC1100", "0.001;0.0015;0.003;0.004;0.002");
    VAdudParams p;
    // Both start at the opposite of what is expected, so the test fails if the call() step never
    // runs. The second half reuses them with the values turned round.
    bool combosActifs = false, xyLectureSeule = false;
    {
        ui::Driver d;
        VAdudParamsDlg dlg(nullptr, &p);
        // One decimal for the coordinates is below the minimum and comes back as 2, while 7 for
        // the angles is kept.
        d.select(IDC_P_METH_COORD, 1).type(IDC_P_DECXYZ, "1").type(IDC_P_DECANGLE, "7").call([&] {
            combosActifs = ui::Window(dlg.item(IDC_P_METH_COORD)).isEnabled();
            xyLectureSeule = lectureSeule(dlg, IDC_P_EMQXY);
        });
        d.close(ui::IDOK);
        EXPECT_EQ(dlg.doModal(), ui::IDOK);
        ASSERT_EQ(dlg.m_MethodesCoord.size(), 2u);
        ASSERT_EQ(dlg.m_MethodesTacheo.size(), 1u);
    }
    EXPECT_TRUE(combosActifs);
    EXPECT_TRUE(xyLectureSeule);
    EXPECT_EQ(p.m_iMethodeCoord, 1);
    EXPECT_EQ(p.m_NomMethodeCoord, "Cadastre");
    EXPECT_DOUBLE_EQ(p.m_EmqXY, 0.05);
    EXPECT_DOUBLE_EQ(p.m_EmqZ, 0.1);
    EXPECT_DOUBLE_EQ(p.m_EmqAH, 0.001);  // the only tacheometer method
    EXPECT_DOUBLE_EQ(p.m_EmqPointe, 0.002);
    EXPECT_EQ(p.m_NbDecXYZ, 2);
    EXPECT_EQ(p.m_NbDecAngle, 7);
    // The level 10 marks parameters confirmed with OK. After Cancel it stays at 0, as the next
    // test checks.
    EXPECT_EQ(p.m_NiveauSource, 10);
    EXPECT_EQ(p.m_Projection, "00-Non Définie");  // not in the list: kept

    // Custom RMS: the combo greyed, the edits writable, the typed values kept.
    {
        ui::Driver d;
        VAdudParamsDlg dlg(nullptr, &p);
        d.click(IDC_P_COORD2).call([&] {
            combosActifs = ui::Window(dlg.item(IDC_P_METH_COORD)).isEnabled();
            xyLectureSeule = lectureSeule(dlg, IDC_P_EMQXY);
        });
        // The RMS is typed after the click on IDC_P_COORD2, because until then the edit is
        // read-only. The click concerns coordinates alone, so m_EmqTacheoPerso stays 0.
        d.type(IDC_P_EMQXY, "0.123").select(IDC_P_PROJECTION, CtesProj::GetProjection("LZ93-CC46")->m_Nom);
        d.close(ui::IDOK);
        EXPECT_EQ(dlg.doModal(), ui::IDOK);
    }
    EXPECT_FALSE(combosActifs);
    EXPECT_FALSE(xyLectureSeule);
    EXPECT_EQ(p.m_EmqCoordPerso, 1);
    EXPECT_DOUBLE_EQ(p.m_EmqXY, 0.123);
    EXPECT_EQ(p.m_EmqTacheoPerso, 0);
    EXPECT_EQ(p.m_Projection, CtesProj::GetProjection("LZ93-CC46")->m_Nom);
}

TEST_F(Parametres, HintsInTheTitleAndNouveauOpensTheLambertEditor)
{
    VAdudParams p;
    p.m_Projection = "L-93 : Lambert 93 (RGF93)";
    struct Cas {
        int id;
        const char* titre;
    };
    const Cas cas[] = {
        {IDC_P_PROJECTION, "Choix d'un système de Projection"},
        {IDC_P_TITRE, "Titre général du Dossier (à mettre en tête de listing)"},
        {IDC_P_NOUVEAU, "Gestion/création de nouveaux systèmes de projections"},
        {IDC_P_DECDIST, "définition du nombre de décimale necessaire par type de données (Sauvegarde et Impression)"},
        {IDC_P_EMQXY + 5, "définition des erreurs moyennes quadratiques par type de données. Utilisé par la gestion "
                          "des erreurs et l'affectation des poids par défaut pour la compensation en Bloc."},
        {IDC_P_ARRET, "Si lors des calculs, un écart dépasse N fois l'Emq par défaut, alors il y a arèt des calculs "
                      "ou de la compensation en Bloc."},
        {IDC_P_ZMOYEN, "Z Moyen à prendre pour le calcul de correction de distance (cas ou point sans Z)"},
        {IDC_P_REPETEES, "Lors de la préparation, élimimer 2 visées consécutives (même si écart faible (< 0.1 grade))"},
        {IDC_P_G0, "Supprimer les G0 enregistrés par l'appareil"},
        {IDC_P_TOLXY, "Paramêtres Topo Projection : L-93 : Lambert 93 (RGF93)"},
    };
    std::vector<std::string> titres;
    ui::Driver d;
    VAdudParamsDlg dlg(nullptr, &p);
    // Each hover is followed at once by a reading of the title, since the next hover replaces it.
    // The titles are compared after the dialog has closed.
    for (const Cas& c : cas) d.hover(c.id).call([&] { titres.push_back(dlg.text()); });
    // Nouveau opens a second modal dialog, so two closes are queued: the first ends the Lambert
    // editor, the second the parameters dialog.
    d.click(IDC_P_NOUVEAU).close(ui::IDCANCEL).close(ui::IDCANCEL);
    EXPECT_EQ(dlg.doModal(), ui::IDCANCEL);
    // Must hold before the loop, which uses the same index for both arrays.
    ASSERT_EQ(titres.size(), std::size(cas));
    for (std::size_t i = 0; i < titres.size(); ++i) EXPECT_EQ(titres[i], cas[i].titre) << cas[i].id;
    bool lambert = false;
    // The editor is already closed by now, so the driver's log is the evidence that a window with
    // this title was opened.
    for (const std::string& l : d.log()) lambert = lambert || l.find("Calcul de projection LAMBERT") != std::string::npos;
    EXPECT_TRUE(lambert) << testing::PrintToString(d.log());
    EXPECT_EQ(p.m_NiveauSource, 0);  // not confirmed
}

TEST_F(Parametres, NumberAndAngleDisplayOfTheLambertEditor)
{
    struct Nombre {
        double v;
        const char* texte;
    };
    // Zero shows as an empty field and short values get six decimals. Above 10000 there are three,
    // a last zero being dropped: -654321.00049 gives -654321.00. Long values stop at fifteen
    // characters by cutting: 12.0398777777778 loses its final 8 and ends in 777, where rounding to
    // twelve decimals would give 778.
    const Nombre nombres[] = {{0, ""},
                              {0.5, "0.500000"},
                              {12345.67891, "12345.679"},
                              {-654321.00049, "-654321.00"},
                              {12.03987777777778, "12.039877777777"},
                              {0.7256077650532687, "0.7256077650533"},
                              {3, "3.000000"}};
    for (const Nombre& n : nombres) EXPECT_EQ(CDialLambert::FormatReel(n.v), n.texte) << n.v;
    struct Angle {
        const char* texte;
        double radians;
        bool reecrit;
    };
    // The prefixes r, d and g mean radians, degrees and gons: g50 is 50/200 of pi, hence pi/4. A
    // bare number uses the factor passed in, here degrees, and is not flagged for rewriting. In
    // -0:30:00 the sign covers the whole angle although the degrees are zero, giving -0.5 degree.
    const Angle angles[] = {{"r0.5", 0.5, true},          {"d45", kPi / 4, true},
                            {"g50", kPi / 4, true},        {"45", kPi / 4, false},
                            {" 12:2:23.56 ", (12 + 2 / 60.0 + 23.56 / 3600) * kDeg, true},
                            {"-0:30:00", -0.5 * kDeg, true}, {"", 0, false}};
    for (const Angle& a : angles) {
        // Starts as the opposite of the expected flag, so LitAngle has to set it in both cases,
        // including when the answer is false.
        bool r = !a.reecrit;
        EXPECT_NEAR(CDialLambert::LitAngle(a.texte, kDeg, &r), a.radians, 1e-15) << a.texte;
        EXPECT_EQ(r, a.reecrit) << a.texte;
    }
    // In the dialog: the central meridian is written back in degrees, a
    // latitude stays as typed.
    std::string lon0, phi1;
    ui::Driver d;
    CDialLambert dlg;
    d.type(IDC_L_LON0, "12:2:23.56").type(IDC_L_PHI1, "g1.25").click(IDC_L_CALCUL).call([&] {
        lon0 = dlg.itemText(IDC_L_LON0);
        phi1 = dlg.itemText(IDC_L_PHI1);
    });
    d.close(ui::IDCANCEL);
    dlg.doModal();
    EXPECT_EQ(lon0, "12.039877777777");
    EXPECT_EQ(phi1, "g1.25");
    // The text keeps its gon notation, but the member holds radians: 1.25 gon is 1.25 * pi / 200.
    EXPECT_DOUBLE_EQ(dlg.m_Phi1, 1.25 * kPi / 200);
}

TEST_F(Parametres, SecantLambert93GivesIgnsConstants)
{
    ui::Driver d;
    CDialLambert dlg;
    // The parallels are given as 44 then 49, the reverse of kL93. A secant cone does not depend on
    // their order.
    secante(d, "46.5", "44", "49", "700000", "6600000").close(ui::IDCANCEL);
    dlg.doModal();
    // IGN, NT/G 71: n 0.7256077650, C 11754255.426 m, Xs 700000 m, Ys 12655612.050 m.
    // The values pass through their display (13 decimals, or 3 above 10000).
    EXPECT_NEAR(dlg.m_n, 0.7256077650, 1e-10);
    // Half a unit of the third decimal, the most that rounding to three decimals can take away.
    EXPECT_NEAR(dlg.m_C, 11754255.426, 0.0005);
    EXPECT_DOUBLE_EQ(dlg.m_Xs, 700000);
    EXPECT_NEAR(dlg.m_Ys, 12655612.050, 0.0005);
    EXPECT_DOUBLE_EQ(dlg.m_a, 6378137.0);
    EXPECT_NEAR(dlg.m_InvF, 298.257222101, 1e-8);  // GRS80 completed from a and e
}

TEST_F(Parametres, ConversionsOfANewProjectionAgainstCs2cs)
{
    // The current projection of the parameters is the system of point 1 in the editor, so it has
    // to match kL93, the system given to cs2cs. The key with its colon is enough here, without the
    // title.
    g_VAdudParams.m_Projection = "L-93 :";
    const double x1 = 652431.123, y1 = 6862047.456;
    // Secant CC46 forward (">>>"), then a point back ("<<<").
    const auto cc46 = cs2cs(kL93, kCC46, x1, y1);
    const double x2 = 1701234.5, y2 = 5212345.6;
    const auto retour = cs2cs(kCC46, kL93, x2, y2);
    {
        ui::Driver d;
        CDialLambert dlg;
        secante(d, "46", "45.25", "46.75", "1700000", "5200000")
            .type(IDC_L_X1, fundal::formatC("%.3f", x1))
            .type(IDC_L_Y1, fundal::formatC("%.3f", y1))
            .click(IDC_L_VERS);
        double vx = 0, vy = 0;
        // The forward result is saved here because the next steps type another point over X2 and
        // Y2.
        d.call([&] {
            vx = dlg.m_x2;
            vy = dlg.m_y2;
        });
        d.type(IDC_L_X2, fundal::formatC("%.1f", x2)).type(IDC_L_Y2, fundal::formatC("%.1f", y2)).click(IDC_L_DEPUIS);
        d.close(ui::IDCANCEL);
        dlg.doModal();
        EXPECT_NEAR(dlg.m_n, 0.7193606118567375, 1e-12);
        EXPECT_NEAR(dlg.m_Ys, 11369285.63754902, 0.0005);
        EXPECT_NEAR(vx, cc46.first, kMm);
        EXPECT_NEAR(vy, cc46.second, kMm);
        // The backward conversion has replaced the point typed in X1 and Y1, so these members now
        // hold its result.
        EXPECT_NEAR(dlg.m_x1, retour.first, kMm);
        EXPECT_NEAR(dlg.m_y1, retour.second, kMm);
    }
    // Tangent definition.
    const auto tangente = cs2cs(kL93, kTangente, x1, y1);
    ui::Driver d;
    CDialLambert dlg;
    // A tangent cone needs one parallel and a scale factor, so K0 is typed in place of PHI1 and
    // PHI2 and the other button is clicked.
    d.select(IDC_L_ELLIPSOIDE, "RGF93")
        .type(IDC_L_PHI0, "46.8")
        .type(IDC_L_K0, "0.99987742")
        .type(IDC_L_LON0, "3")
        .type(IDC_L_X0, "600000")
        .type(IDC_L_Y0, "2200000")
        .click(IDC_L_TANGENTE)
        .type(IDC_L_X1, fundal::formatC("%.3f", x1))
        .type(IDC_L_Y1, fundal::formatC("%.3f", y1))
        .click(IDC_L_VERS)
        .close(ui::IDCANCEL);
    dlg.doModal();
    const double phi0 = 46.8 * kDeg;
    EXPECT_NEAR(dlg.m_n, std::sin(phi0), 1e-13);
    // On a tangent cone the apex lies k0 * N / tan(phi0) north of the origin parallel, N being the
    // radius GrandeNormale returns. Subtracting the false northing 2200000 from m_Ys leaves that
    // distance.
    EXPECT_NEAR(dlg.m_Ys - 2200000, 0.99987742 * CDialLambert::GrandeNormale(phi0, dlg.m_a, dlg.m_e) / std::tan(phi0),
                0.0005);
    EXPECT_DOUBLE_EQ(dlg.m_Xs, 600000);
    EXPECT_NEAR(dlg.m_x2, tangente.first, kMm);
    EXPECT_NEAR(dlg.m_y2, tangente.second, kMm);
}

TEST_F(Parametres, SavingReplacesTheLineOfTheSameKeyAndKeepsTheOthers)
{
    const std::string fichier = "C:\\TAVIK_32\\INI\\ProjectionsN.DEF";
    // The key is the part before the colon. LZ-VV is already there under another title and must be
    // replaced in place; LZ-VW has to come through untouched.
    ecrit(fichier, "[PROJECTIONS]\r\nLZ-VV:Ancienne=RGF93,3,1,2,3,4\r\nLZ-VW:Autre=RGF93,3,5,6,7,8\r\n");
    ui::Driver d;
    CDialLambert dlg;
    secante(d, "46.5", "44", "49", "700000", "6600000")
        .type(IDC_L_NOM, "LZ-VV:Titre")
        .click(IDC_L_CALCUL)
        .click(IDC_L_SAVE_RESEAU)
        .click(IDC_L_SAVE)
        .close(ui::IDCANCEL);
    dlg.doModal();
    // Field order is ellipsoid, central meridian in degrees, n, C, Xs, Ys. The numbers are in
    // FormatReel form, which is why the northing 12655612.050 appears as 12655612.05.
    const std::string ligne = "LZ-VV:Titre=RGF93,3.000000," + CDialLambert::FormatReel(dlg.m_n) + "," +
                              CDialLambert::FormatReel(dlg.m_C) + ",700000.00,12655612.05\n";
    EXPECT_EQ(lit(fichier), "[PROJECTIONS]\r\n" + ligne + "LZ-VW:Autre=RGF93,3,5,6,7,8\r\n");
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    EXPECT_EQ(BoitesDeTest::vues().back(), " : Projection 'LZ-VV:Titre' Enregistrée");
    char valeur[200] = "";
    // Saving also records the ellipsoid in the same file, as its semi-major axis and its
    // eccentricity.
    EXPECT_GT(gets_ini("ProjectionsN", "ELLIPSOIDES", "L", "RGF93", valeur, sizeof valeur), 0);
    EXPECT_STREQ(valeur, "6378137.000,0.081819191043");
    // Another key is added at the end.
    ui::Driver d2;
    CDialLambert dlg2;
    // Here n is typed directly and no cone button is clicked. The key LZ-XX is new, so nothing is
    // replaced.
    d2.select(IDC_L_ELLIPSOIDE, "RGF93").type(IDC_L_N, "0.7").type(IDC_L_NOM, "LZ-XX:Nouvelle").click(IDC_L_CALCUL);
    d2.click(IDC_L_SAVE_RESEAU).close(ui::IDCANCEL);
    dlg2.doModal();
    EXPECT_NE(lit(fichier).find("LZ-VW:Autre=RGF93,3,5,6,7,8\r\nLZ-XX:Nouvelle=RGF93,"), std::string::npos) << lit(fichier);
}

TEST_F(Parametres, ChecksOptionsWindow)
{
    // Set before the window object is built, because its constructor takes the default tolerances
    // from the parameters. They are shown in thousandths: 0.0015 becomes 1.5.
    g_VAdudParams.m_EmqAH = 0.0015;
    CDialControle o;
    EXPECT_DOUBLE_EQ(o.TolAH, 1.5);
    bool angleSeul = false, distanceSeule = true;
    std::string montre;
    {
        ui::Driver d;
        d.call([&] { montre = o.itemText(IDC_CTRL_TOLAH); });
        // Unticking the angles locks both angle tolerances and leaves the distance one writable,
        // so the two flags start at the opposite values.
        d.check(IDC_CTRL_ANGLES, false).call([&] {
            angleSeul = lectureSeule(o, IDC_CTRL_TOLAH) && lectureSeule(o, IDC_CTRL_TOLAV);
            distanceSeule = lectureSeule(o, IDC_CTRL_TOLDIST);
        });
        // Zero and negative tolerances are both raised to 1e-5, so a tolerance is strictly
        // positive after OK.
        d.type(IDC_CTRL_TOLDIST, "0").type(IDC_CTRL_TOLDZ, "-3").check(IDC_CTRL_HPVIDE, true).close(ui::IDOK);
        EXPECT_EQ(o.DoModal(), 1);
    }
    EXPECT_EQ(montre, "1.5");
    EXPECT_TRUE(angleSeul);
    EXPECT_FALSE(distanceSeule);
    EXPECT_EQ(o.bAngles, 0);
    EXPECT_EQ(o.bHpVide, 1);
    EXPECT_DOUBLE_EQ(o.TolDist, 1e-5);
    EXPECT_DOUBLE_EQ(o.TolDZ, 1e-5);
    // Cancelled: 2, the tolerances as they were.
    ui::Driver d;
    d.type(IDC_CTRL_TOLDIST, "7").close(ui::IDCANCEL);
    EXPECT_EQ(o.DoModal(), 2);
    EXPECT_DOUBLE_EQ(o.TolDist, 1e-5);
}
