// Projection conversions of a project against PROJ's cs2cs, over the
// sample definitions file (samples/Projections.DEF); old projection
// numbers and the projection combo.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/tests/DossierDeTest.h"
#include "testsupport/child.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/CDialProjections.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"

namespace {

constexpr double kMm = 1e-3;  // metres
// Cchantier takes and gives angles in radians and cs2cs in degrees; this factor crosses between
// them.
constexpr double kDeg = 3.14159265358979323846 / 180;

// Lambert II étendu with the constant NTF shift, as Projections.DEF has it.
const std::vector<std::string> kNtfLIIE = {
    "+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=0", "+k_0=0.99987742", "+x_0=600000",
    "+y_0=2200000", "+a=6378249.2", "+rf=293.4660212936269", "+pm=paris", "+towgs84=-168,-60,320",
    "+units=m", "+no_defs"};
// A zero +towgs84 still matters: PROJ shifts between datums only when both systems state their
// link to WGS84. With it, L-93 to CC46 is a pure change of projection, while going to the NTF
// system also applies that system's shift.
const std::vector<std::string> kL93 = {"+proj=lcc", "+lat_1=49", "+lat_2=44", "+lat_0=46.5",
                                       "+lon_0=3", "+x_0=700000", "+y_0=6600000", "+ellps=GRS80",
                                       "+towgs84=0,0,0", "+units=m", "+no_defs"};
// A conic zone centred on 46 degrees, its two standard parallels 0.75 degrees to either side:
// 45.25 and 46.75.
const std::vector<std::string> kCC46 = {"+proj=lcc", "+lat_1=45.25", "+lat_2=46.75", "+lat_0=46",
                                        "+lon_0=3", "+x_0=1700000", "+y_0=5200000", "+ellps=GRS80",
                                        "+towgs84=0,0,0", "+units=m", "+no_defs"};
const std::vector<std::string> kGRS80 = {"+proj=longlat", "+ellps=GRS80", "+towgs84=0,0,0",
                                         "+no_defs"};

class Projections : public DossierDeTest {
protected:
    // The definitions file has to be in place before InitProjections, since the tests look up by
    // name the projections it sets up.
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
        CtesProj::InitProjections(1);
    }

    // cs2cs from one system to another (each a list of arguments), on "x y"
    // lines; three numbers a line. Numbers cross with the C rules.
    static std::vector<std::vector<double>> cs2cs(const std::vector<std::string>& de,
                                                  const std::vector<std::string>& vers,
                                                  const std::vector<std::pair<double, double>>& pts,
                                                  const char* format = "%.6f")
    {
        std::string entree;
        // Ten decimals keep the input far finer than the millimetre compared: the last one is
        // about a hundredth of a millimetre for degrees.
        for (const auto& [x, y] : pts) entree += fundal::formatC("%.10f %.10f\n", x, y);
        const std::string fichier = tavik::test::rootPath() + "/cs2cs.txt";
        tavik::test::writeHostFile(fichier, entree);
        // The format also makes cs2cs print geographic results as decimal degrees; without it they
        // come as degrees, minutes and seconds, which the reader below could not take apart.
        std::vector<std::string> argv = {"/usr/bin/cs2cs", "-f", format};
        argv.insert(argv.end(), de.begin(), de.end());
        // The order counts: source system, "+to", target system, then the file of points.
        argv.push_back("+to");
        argv.insert(argv.end(), vers.begin(), vers.end());
        argv.push_back(fichier);
        int code = -1;
        const std::string sortie = tavik::test::runProgram(argv, &code);
        EXPECT_EQ(code, 0) << sortie;
        std::vector<std::vector<double>> r;
        const char* p = sortie.data();
        const char* fin = p + sortie.size();
        std::vector<double> ligne;
        while (p < fin) {
            // from_chars does not skip blanks, so they are passed over here. A line end closes the
            // current row, and an empty line adds none.
            while (p < fin && std::isspace(static_cast<unsigned char>(*p))) {
                // The row is cleared after the move because a moved-from vector has no promised
                // contents.
                if (*p == '\n' && !ligne.empty()) r.push_back(std::move(ligne)), ligne.clear();
                ++p;
            }
            double v;
            const auto res = std::from_chars(p, fin, v);
            // Anything that is not a number ends the reading, such as the "*" cs2cs prints for a
            // point it cannot convert. The result is then short, which is why callers compare its
            // size with the number of points before indexing it.
            if (res.ec != std::errc()) break;
            ligne.push_back(v);
            p = res.ptr;
        }
        // Keeps a last line that has no line end.
        if (!ligne.empty()) r.push_back(ligne);
        return r;
    }
};

}  // namespace

TEST_F(Projections, OldNumbers)
{
    // 8 gives CC41 and 17 gives CC50, so at both ends the zone is the number plus 33. -1, 0 and 18
    // fall outside the known numbers and give the undefined name.
    const struct {
        int n;
        const char* nom;
    } cas[] = {{99, "_Locale"}, {6, "L-93 :"}, {18, "_Non Définie"}, {-1, "_Non Définie"},
               {0, "_Non Définie"}, {8, "LZ93-CC41:"}, {17, "LZ93-CC50:"}, {5, "L-IIE:"}};
    for (const auto& c : cas) EXPECT_STREQ(Cchantier::GetNomProj(c.n), c.nom) << c.n;
}

TEST_F(Projections, PlaneToPlaneAgainstCs2cs)
{
    const std::vector<std::pair<double, double>> l93 = {
        {652469.02, 6862035.26}, {355577.80, 6689723.10}, {1045000.0, 6280000.0}};
    Cchantier c;
    c.m_Projection = "L-93 :";
    CtesProj* cc46 = CtesProj::GetProjection("LZ93-CC46:");
    CtesProj* liie = CtesProj::GetProjection("L-IIE:");
    // Fatal checks, since both pointers are used in the loop below.
    ASSERT_NE(cc46, nullptr);
    ASSERT_NE(liie, nullptr);
    const auto versCC46 = cs2cs(kL93, kCC46, l93);
    const auto versLIIE = cs2cs(kL93, kNtfLIIE, l93);
    ASSERT_EQ(versCC46.size(), l93.size());
    ASSERT_EQ(versLIIE.size(), l93.size());
    for (size_t i = 0; i < l93.size(); ++i) {
        SCOPED_TRACE(i);
        // Lambert works in place: the array holds the origin's coordinates before the call and the
        // target's after it.
        double p[3] = {l93[i].first, l93[i].second, 0};
        double echelle = 0;
        ASSERT_EQ(c.Lambert(p, CtesProj::GetProjection("L-93 :"), cc46, &echelle), 1);
        EXPECT_NEAR(p[0], versCC46[i][0], kMm);
        EXPECT_NEAR(p[1], versCC46[i][1], kMm);
        // The scale returned is the target projection's, taken at the converted point, which p
        // holds by now.
        EXPECT_NEAR(echelle, cc46->ProjScale(p, nullptr), 1e-9);
        // A null origin is the project's projection (chosen by the point),
        // a null target too when the origin is given.
        double q[3] = {l93[i].first, l93[i].second, 0};
        ASSERT_EQ(c.Lambert(q, nullptr, liie, nullptr), 1);
        EXPECT_NEAR(q[0], versLIIE[i][0], kMm);
        EXPECT_NEAR(q[1], versLIIE[i][1], kMm);
        // q still holds the L-IIE result of the call above, so this is the way back and has to end
        // on the starting point.
        ASSERT_EQ(c.Lambert(q, liie, nullptr, nullptr), 1);
        EXPECT_NEAR(q[0], l93[i].first, kMm);
        EXPECT_NEAR(q[1], l93[i].second, kMm);
    }
}

TEST_F(Projections, EdgesOfTheConversions)
{
    Cchantier c;
    CtesProj* l93 = CtesProj::GetProjection("L-93 :");
    ASSERT_NE(l93, nullptr);
    double p[3] = {652469.02, 6862035.26, 12.5};
    EXPECT_EQ(c.Lambert(p, l93, l93, nullptr), 1);  // same projection: unchanged
    // Compared exactly: with the same projection on both sides nothing is computed, so no rounding
    // is allowed for.
    EXPECT_EQ(p[0], 652469.02);
    c.m_Projection = "INCONNUE";
    // A null origin is looked up by the project's projection name, and an unknown name makes the
    // conversion fail. The whole-number form below follows the same rule.
    EXPECT_EQ(c.Lambert(p, nullptr, l93, nullptr), 0);
    long n[2] = {652469, 6862035};
    EXPECT_EQ(c.Lambert(n, l93, l93, nullptr), 1);
    EXPECT_EQ(c.Lambert(n, nullptr, l93, nullptr), 0);

    // The whole-number form truncates what the double form gives.
    c.m_Projection = "L-93 :";
    CtesProj* cc46 = CtesProj::GetProjection("LZ93-CC46:");
    // Whole values, so that both forms start from the very same point and differ only in how they
    // return the result.
    double d[3] = {652469.0, 6862035.0, 0};
    ASSERT_EQ(c.Lambert(d, l93, cc46, nullptr), 1);
    long w[2] = {652469, 6862035};
    ASSERT_EQ(c.Lambert(w, l93, cc46, nullptr), 1);
    // The cast drops the decimals without rounding: 1.9 would become 1.
    EXPECT_EQ(w[0], static_cast<long>(d[0]));
    EXPECT_EQ(w[1], static_cast<long>(d[1]));

    // No projection gives a scale of 0, a value no real scale takes.
    EXPECT_EQ(Cchantier::LambertScale(p, nullptr), 0.0);
    EXPECT_GT(Cchantier::LambertScale(p, l93), 0.999);
    EXPECT_EQ(c.GeoToXYZ(nullptr, l93, nullptr), 0);
    c.m_Projection = "";
    double g[3] = {2.35 * kDeg, 48.85 * kDeg, 0};
    // Neither the call nor the project names a projection, so there is nothing to convert to.
    EXPECT_EQ(c.GeoToXYZ(g, nullptr, nullptr), 0);
}

TEST_F(Projections, GeographicAndBackAgainstCs2cs)
{
    Cchantier c;
    c.m_Projection = "L-93 :";
    const std::vector<std::pair<double, double>> geo = {{2.3522, 48.8566}, {-1.5536, 47.2184}};
    // cs2cs receives the degrees as listed, longitude first; the loop turns the same pairs into
    // radians for the project.
    const auto xy = cs2cs(kGRS80, kL93, geo);
    ASSERT_EQ(xy.size(), geo.size());
    for (size_t i = 0; i < geo.size(); ++i) {
        double p[3] = {geo[i].first * kDeg, geo[i].second * kDeg, 7.5};
        double echelle = 0;
        // The null projection stands for the project's, L-93 here, both on this way and on the way
        // back.
        ASSERT_EQ(c.GeoToXYZ(p, nullptr, &echelle), 1);
        EXPECT_NEAR(p[0], xy[i][0], kMm);
        EXPECT_NEAR(p[1], xy[i][1], kMm);
        // The height passes through unchanged.
        EXPECT_EQ(p[2], 7.5);
        EXPECT_NEAR(echelle, 1.0, 1e-3);
        ASSERT_EQ(c.XYZToGeo(p, nullptr, nullptr), 1);
        // 1.6e-10 radians times an Earth radius of about 6,378,000 m is 0.00102 m.
        EXPECT_NEAR(p[0], geo[i].first * kDeg, 1.6e-10);  // 1 mm on the ground
        EXPECT_NEAR(p[1], geo[i].second * kDeg, 1.6e-10);
    }
}

TEST_F(Projections, DatumShifts)
{
    Cchantier c;
    Ellipsoide* ntf = Ellipsoide::Find("NTF");
    ASSERT_NE(ntf, nullptr);
    double g[3] = {2.3522 * kDeg, 48.8566 * kDeg, 0};
    // 0 means that no shift was made, not that the call failed: the two datums are the same,
    // whether both are left null or both are NTF. The coordinates stay exactly as they were.
    EXPECT_EQ(c.DatumShift(g, nullptr, nullptr), 0);  // both the default
    EXPECT_EQ(g[0], 2.3522 * kDeg);
    EXPECT_EQ(c.DatumShift(g, ntf, ntf), 0);
    // Twelve decimals because the results are degrees: with the usual six, the last one is worth
    // about 0.1 m on the ground, far coarser than the millimetre checked.
    const auto ref = cs2cs({"+proj=longlat", "+a=6378249.2", "+rf=293.4660212936269",
                            "+towgs84=-168,-60,320", "+no_defs"},
                           kGRS80, {{2.3522, 48.8566}}, "%.12f");
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_EQ(c.DatumShift(g, ntf, nullptr), 1);  // to the default datum (GRS80 constants)
    EXPECT_NEAR(g[0], ref[0][0] * kDeg, 1.6e-10);
    EXPECT_NEAR(g[1], ref[0][1] * kDeg, 1.6e-10);
}

TEST_F(Projections, ComboOfProjections)
{
    EXPECT_EQ(Cchantier::UpdateComboProjection("L-93 :", nullptr), -1);
    CComboBox combo;
    // Gives -1 as the null combo does, yet the list has been filled, as the entries read next
    // show.
    EXPECT_EQ(Cchantier::UpdateComboProjection("*AUTO", &combo), -1);
    std::string t;
    combo.GetLBText(0, t);
    EXPECT_EQ(t, "_AUTO (Lambert)");
    combo.GetLBText(1, t);
    EXPECT_EQ(t, "_Non Définie");
    combo.GetLBText(2, t);
    EXPECT_EQ(t, "_Locale");
    // The combo holds three fixed entries and then one for each projection of the linked list, so
    // a named projection has an index of 3 or more.
    int n = 0;
    for (const CtesProj* p = CtesProj::g_pFirstCtesProj; p; p = p->m_pNext) ++n;
    EXPECT_EQ(combo.GetCount(), 3 + n);
    std::string nom = CtesProj::GetProjection("L-93 :")->m_Nom;
    // Lowers the letters in place, on a copy, so the projection's own name is not changed.
    STR::Minuscules(nom.data());
    const int i = Cchantier::UpdateComboProjection(nom.c_str(), &combo);  // case ignored
    EXPECT_GE(i, 3);
    EXPECT_EQ(combo.GetCount(), 3 + n);  // not added again
    EXPECT_EQ(combo.GetCurSel(), i);
}

TEST_F(Projections, DialogConvertsAPointAsCs2csDoes)
{
    const std::vector<std::pair<double, double>> l93 = {{652469.02, 6862035.26}, {355577.80, 6689723.10}};
    const auto versCC46 = cs2cs(kL93, kCC46, l93);
    ASSERT_EQ(versCC46.size(), l93.size());
    const std::string origine = CtesProj::GetProjection("L-93 :")->m_Nom;
    const std::string finale = CtesProj::GetProjection("LZ93-CC46:")->m_Nom;
    CDialProjections dlg;
    ui::Driver d;
    // The driver's steps are set down before the dialog opens and are played while Choose runs;
    // hence the references to dlg, which has to outlive them.
    d.call([&] {
         // The origin side is fixed, the final side is the user's.
         EXPECT_FALSE(CWnd(dlg.item(1072)).isEnabled());
         EXPECT_TRUE(CWnd(dlg.item(1073)).isEnabled());
         EXPECT_EQ(ui::ComboBox(dlg.item(1075)).lbText(1), "$Hauteur Ellipsoide");
     })
        .select(1073, finale)
        .type(1134, "2.5")
        .key(ui::VK_RETURN)  // Enter alone does not close
        .call([&] { EXPECT_FALSE(dlg.ended()); })
        .click(1074);
    // The origin is given by the program before Choose, since its list is disabled and the user
    // cannot set it.
    dlg.m_ProjOrigine = origine;
    ASSERT_EQ(dlg.Choose(2), ui::IDOK);
    ASSERT_NE(dlg.m_pProjOrigine, nullptr);
    ASSERT_NE(dlg.m_pProjFinale, nullptr);
    EXPECT_EQ(dlg.m_pAltiOrigine, nullptr);
    for (size_t i = 0; i < l93.size(); ++i) {
        const double in[3] = {l93[i].first, l93[i].second, 100};
        double out[3] = {0, 0, 0};
        ASSERT_EQ(dlg.Transform(in, out), 1);
        EXPECT_NEAR(out[0], versCC46[i][0], kMm);
        EXPECT_NEAR(out[1], versCC46[i][1], kMm);
        // The constant typed in the dialog is added to the height: 100 + 2.5.
        EXPECT_DOUBLE_EQ(out[2], 102.5);
    }
    // The same projection on both sides: the point, and the height constant.
    dlg.m_pProjFinale = dlg.m_pProjOrigine;
    const double in[3] = {652469.02, 6862035.26, 10};
    double out[3];
    ASSERT_EQ(dlg.Transform(in, out), 1);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_DOUBLE_EQ(out[2], 12.5);
    dlg.m_pProjFinale = nullptr;
    // Without a final projection the transformation reports 0 instead of copying the point.
    EXPECT_EQ(dlg.Transform(in, out), 0);
}

TEST_F(Projections, DialogAltitudeSystemsFromTheSettings)
{
    // Written before the dialog exists, so that its lists can take it in. A gives one entry; B has
    // no value and gives none, which leaves three with the blank and the ellipsoid height.
    ecrit("C:\\TAVIK_32\\INI\\projections.ini", "[ALTITUDES]\r\nA=a.mnt\r\nB=\r\n");
    CDialProjections dlg;
    ui::Driver d;
    d.call([&] {
         const ui::ComboBox o(dlg.item(1075)), f(dlg.item(1076));
         // Inside a lambda a fatal check leaves only the lambda, not the test; here it keeps entry
         // 2 from being read in a shorter list.
         ASSERT_EQ(o.count(), 3);
         EXPECT_EQ(o.lbText(0), " ");
         EXPECT_EQ(o.lbText(2), "A=a.mnt");
         EXPECT_EQ(f.count(), 3);
     })
        .select(1075, "A=a.mnt")
        .click(1074);
    // A grid that cannot be found does not keep the dialog from closing with OK: the altitude
    // system stays null and the reason is put in m_Erreurs.
    ASSERT_EQ(dlg.Choose(3), ui::IDOK);
    EXPECT_EQ(dlg.m_pAltiOrigine, nullptr);  // no such grid
    EXPECT_EQ(dlg.m_Erreurs, "Grille : 'a.mnt' Introuvable\n");
}
