// The geocodification window and its parameters driven in the console
// host: a height typed through "H.TEXTE", a field book dropped on the
// window, the rectangle zoom on selected points, selected points added to
// the semi, and the help topic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/tests/GeocodifAides.h"

namespace {

using namespace geotest;
using wyntest::tag;

const std::vector<std::string> kPts = {
    "TY=FF;No=S1;_X=100;_Y=200;_Z=10",   "TY=FF;No=S2;_X=130;_Y=240;_Z=12", "TY=FF;No=101;_X=110;_Y=205;_Z=10.5",
    "TY=FF;No=102;_X=120;_Y=205;_Z=11",  "TY=FF;No=103;_X=125;_Y=215;_Z=11.5", "TY=FF;No=F;_X=110;_Y=20205;_Z=9"};
const std::vector<std::string> kCar = {"TY=S;02=S1", "TY=V;05=S2", "TY=V;05=101;60=12", "TY=V;05=102"};

std::string param_chantier()
{
    Cchantier c;
    c.m_NomCht = kCht;
    CStringArray v;
    c.Getvar("$Geomesure", "PARAM_CODIF", 40, v);
    std::string r;
    for (size_t i = 2; i < v.size(); ++i) r += (i > 2 ? ";" : "") + v[i];
    return r;
}

// The parameters dialog (its scale combo and height button).
sys::Hwnd dialogue_parametres() { return fenetre_avec({1307, 1239}); }

// Rows of the points list selected, the first alone.
void choisit(ui::Driver& d, std::initializer_list<int> rangs)
{
    bool premier = true;
    for (int r : rangs) {
        d.clickCell(1003, r, 0, premier ? 0 : ui::kCtrl);
        premier = false;
    }
}

}  // namespace

TEST(GeocodifFenetre, TypedHeightTurnsTheComputedHeightOff)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("htexte.dxf");
    std::vector<std::string> vus;
    const auto lit = [&vus] {
        const sys::Hwnd h = dialogue_parametres();
        vus.push_back(sys::getWindowText(sys::getDlgItem(h, 1000)) + " " + sys::getWindowText(sys::getDlgItem(h, 1001)));
    };
    // "H.TEXTE" asks the height on the command line: 2.5. The scale then
    // changed to 1/1250: the tolerance follows it, the height stays.
    const std::string out = lance("SCODIF\nTPILOTE\n2.5\n", dxf, [&](ui::Driver& d) {
        d.click(1158).call(lit).click(1239).call(lit).select(1307, 5).call(lit).close(ui::IDOK);
    });
    EXPECT_NE(out.find("Quelle taille pour le texte?"), std::string::npos) << out;
    ASSERT_EQ(vus.size(), 3u) << out;
    EXPECT_NE(vus[0], "2.50000 0.06250");
    EXPECT_EQ(vus[1].substr(0, 7), "2.50000");
    EXPECT_EQ(vus[2], "2.50000 0.06250");
    EXPECT_NE(param_chantier().find("Ec=5;cH=0;cT=1;sH=2.50000;sT=0.06250;"), std::string::npos) << param_chantier();
}

TEST(GeocodifFenetre, ADroppedFieldBookShowsInItsList)
{
    chantier(kPts, kCar);
    // A second field book of three lines, written by the survey library.
    const std::string autre = "C:\\CH\\VADUD\\Autre.Carnet";
    {
        CLinesCarnet c;
        for (const char* l : {"TY=S;02=S2", "TY=V;05=103;60=L3.", "TY=V;05=S1"}) c.Add(l, 0);
        ASSERT_GT(c.SaveToFile(autre.c_str(), 0), 0);
    }
    const std::string dxf = sortie("depot.dxf");
    int avant = -1, apres = -1;
    std::string statut;
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) {
        const sys::Hwnd h = dialogue_codif();
        d.call([h, &avant] { avant = ui::ListView(sys::getDlgItem(h, 1004)).itemCount(); })
            .dropFiles(0, {autre})
            .call([h, &apres, &statut] {
                apres = ui::ListView(sys::getDlgItem(h, 1004)).itemCount();
                statut = sys::getWindowText(sys::getDlgItem(h, 1315));
            });
    });
    EXPECT_EQ(avant, 4) << out;
    EXPECT_EQ(apres, 3) << out;
    EXPECT_NE(statut.find("  ; 3 Li.Carnet (" + autre + ")"), std::string::npos) << statut << out;
}

TEST(GeocodifFenetre, RectangleZoomOnSelectedPoints)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("zoom.dxf");
    int fois = 0;
    // 101, 102, 103 span 15 x 10: 16.5 x 11 about (117.5, 210); 102 alone:
    // 10 x 10; 101 and F span 20000 high: the height stays.
    const std::string vue = "(tag \"C\" (getvar \"VIEWCTR\"))(tag \"S\" (getvar \"VIEWSIZE\"))\n";
    const std::string out =
        lance("SCODIF\nTPILOTE\n" + vue + "TPILOTE\n" + vue + "TPILOTE\n" + vue, dxf, [&](ui::Driver& d) {
            // The list sorted by name: 101, 102, 103, F, S1, S2.
            if (fois == 0) choisit(d, {0, 1, 2});
            else if (fois == 1) choisit(d, {1});
            else choisit(d, {0, 3});
            d.rightClickCell(1003, fois == 2 ? 3 : 1, 0, ui::kCtrl).menu(CDialCodif::ID_ZOOM_POINTS);
            ++fois;
        });
    std::vector<std::string> c, s;
    for (size_t p = 0; (p = out.find("\nC ", p)) != std::string::npos; ++p) c.push_back(tag(out.substr(p), "C"));
    for (size_t p = 0; (p = out.find("\nS ", p)) != std::string::npos; ++p) s.push_back(tag(out.substr(p), "S"));
    ASSERT_EQ(c.size(), 3u) << out;
    ASSERT_EQ(s.size(), 3u) << out;
    EXPECT_EQ(c[0], "(117.5 210.0 0.0)") << out;
    EXPECT_EQ(s[0], "11.0") << out;
    EXPECT_EQ(c[1], "(120.0 205.0 0.0)") << out;
    EXPECT_EQ(s[1], "10.0") << out;
    EXPECT_EQ(c[2], "(110.0 10205.0 0.0)") << out;
    EXPECT_EQ(s[2], "10.0") << out;
}

TEST(GeocodifFenetre, SelectedPointsAreAddedToTheSemi)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("ajout.dxf");
    // The whole semi, then rows 101 and 102 exported again: added, the
    // zone not emptied.
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) {
        d.click(1149).close(ui::IDOK);
        choisit(d, {0, 1});
        d.rightClickCell(1003, 1, 0, ui::kCtrl).menu(CDialCodif::ID_EXPORT_SEL);
    });
    EXPECT_EQ(ezdxf(dxf, "t = sorted(e.dxf.text for e in m.query('TEXT') if e.dxf.layer == 'SEMI$NOSEMI')\n"
                         "print(len([e for e in m.query('POINT') if e.dxf.layer == 'SEMI$PTSEMI']), ' '.join(t), end='')\n"),
              "8 101 101 102 102 103 F S1 S2")
        << out;
}

TEST(GeocodifFenetre, HelpOpensTheGeocodificationTopic)
{
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\VEK"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\DLL\\VEK.chm", ""));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\DLL\\VEK\\DIAL_GEOMESURE.htm", "<html></html>"));
    ASSERT_EQ(sets_ini("TAVIK", "General", "L", "DirHlp", "C:\\TAVIK_32\\DLL\\"), 1);
    // Without a browser on the path the pages opened are recorded.
    const std::string ancien = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string vide = tavik::test::rootPath() + "/sans-navigateur";
    ::mkdir(vide.c_str(), 0755);
    ::setenv("PATH", vide.c_str(), 1);
    chantier(kPts, kCar);
    const std::string dxf = sortie("aide.dxf");
    std::string apres_menu;
    const auto documents = [] {
        std::string s;
        sys::readFile(tavik::test::rootPath() + "/trace/documents.log", s);
        return s;
    };
    // The menu's "Aide", then F1.
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) {
        d.command(CDialCodif::ID_AIDE).call([&] { apres_menu = documents(); }).key(ui::VK_F1);
    });
    ::setenv("PATH", ancien.c_str(), 1);
    const std::string tout = documents();
    const std::string page = "VEK\\DIAL_GEOMESURE.HTM#DIAL_TOPO_GEOCODIF";
    EXPECT_NE(apres_menu.find(page), std::string::npos) << apres_menu << out;
    EXPECT_NE(tout.find(page, apres_menu.size()), std::string::npos) << tout;
}

TEST(GeocodifFenetre, ASelectionDrawsItsLinesButTheBooksFirst)
{
    chantier(kPts, {"TY=V;05=101;60=12", "TY=V;05=102;60=12", "TY=V;05=103;60=12"});
    const std::string dxf = sortie("selection.dxf");
    // Lines 0 and 2 drawn from the field book's menu: only line 2; then
    // a run over every line draws the three.
    const std::string out = lance("SCODIF\nTPILOTE\n", dxf, [&](ui::Driver& d) {
        d.clickCell(1004, 0, 0).clickCell(1004, 2, 0, ui::kCtrl);
        d.rightClickCell(1004, 2, 0, ui::kCtrl).menu(CDialCodif::ID_DESSINE_SEL).close(ui::IDOK).click(1152);
    });
    EXPECT_EQ(ezdxf(dxf, "print(sorted(e.dxf.insert.x for e in m.query('INSERT') if e.dxf.layer.startswith('CI$')), "
                         "end='')\n"),
              "[110.0, 120.0, 125.0, 125.0]")
        << out;
}
