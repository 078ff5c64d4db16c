// The static office API and the map pages' commands: facts about a
// chantier's affair, "EXE", the version a page announces, "SELAFF" on the
// dialog layer's clock, the page attachment key, the shapes a map sends
// back ("ENDFORME") converted against PROJ's cs2cs into the pages, and the
// texts those commands read.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/FormesCarte.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

using bureau::kBase;
using bureau::shell;
using bureau::source;
constexpr const char* kCht = "C:\\CHANTIERS\\AFF\\1234\\PROJET.CHT";


// cs2cs from EPSG:2154 to EPSG:3857 of "x y" points.
std::vector<std::pair<double, double>> versCarte(const std::vector<std::pair<double, double>>& pts)
{
    std::string entree;
    for (const auto& [x, y] : pts) entree += fundal::formatC("%.6f %.6f\n", x, y);
    const std::string fichier = tavik::test::rootPath() + "/cs2cs_api.txt";
    tavik::test::writeHostFile(fichier, entree);
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/cs2cs", "-f", "%.6f", "EPSG:2154", "EPSG:3857", fichier}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    std::vector<std::pair<double, double>> r;
    std::size_t debut = 0;
    while (debut < sortie.size()) {
        std::size_t fin = sortie.find('\n', debut);
        if (fin == std::string::npos) fin = sortie.size();
        // The numbers by the C rules, whatever the locale.
        double v[2] = {0, 0};
        const char* p = sortie.data() + debut;
        const char* const f = sortie.data() + fin;
        int n = 0;
        while (n < 2 && p < f) {
            while (p < f && (*p == ' ' || *p == '\t')) ++p;
            const auto res = std::from_chars(p, f, v[n]);
            if (res.ec != std::errc()) break;
            p = res.ptr;
            ++n;
        }
        if (n == 2) r.emplace_back(v[0], v[1]);
        debut = fin + 1;
    }
    return r;
}

class Api : public ::testing::Test {
protected:
    void SetUp() override
    {
        while (g_CloseGesUlme() > 0) {
        }
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\AFF\\1234"));
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/GESULME/datas.mdb"), kBase, false));
        ASSERT_TRUE(sys::copyFile(source("samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF", false));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        vfVar.VersionGeoportail = 2.0;
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, kBase);
    }
    void TearDown() override
    {
        CGesUlme::DeleteCDialGesUlme();
        CGesUlme::DeleteCGeoPortailDlg();
        CGesUlme::DeleteCGeoFoncierDlg();
        vfVar.VersionGeoportail = 2.0;
        CGeolocDlg::m_TypeForme = 0;
        while (g_CloseGesUlme() > 0) {
        }
    }
};

}  // namespace

TEST_F(Api, GetGesUlmeGivesTitleAndCommunesOfTheChantiersAffair)
{
    shell("UPDATE GAFFAIRES SET TCOM_INSEE = '45234,41018;99999' WHERE REF_ARC = 'AF-1234' COLLATE BINARY;");
    ASSERT_TRUE(sys::replaceFile(kCht, "$VARCHT;TITRE;Titre du chantier\r\n$GESULME;INFOS;AF-1234;Gestion\r\n"));
    Cchantier c;
    c.m_NomCht = kCht;
    c.m_Titre = "Titre du chantier";
    const std::string attendu = "Lotissement des Prés;Commune(s):Orléans/Blois/99999/";
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("TC", &c)), attendu);
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("TC", &c)), attendu);  // not growing
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("CxT", &c)), "Commune(s):Orléans/Blois/99999/;Lotissement des Prés");
    EXPECT_EQ(g_CloseGesUlme(), 0);  // the call closed what it opened
    // An affair that is not there: the chantier's title, nothing for the communes.
    ASSERT_TRUE(sys::replaceFile(kCht, "$GESULME;INFOS;AF-9'9;Gestion\r\n"));
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("TC", &c)), "Titre du chantier;");
    // Without the office database in use.
    ASSERT_TRUE(sys::replaceFile(kCht, "$GESULME;INFOS;AF-1234;Gestion\r\n"));
    pvg->EnLigne = 0;
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("T", &c)), "Titre du chantier");
    EXPECT_EQ(std::string(CGesUlme::GetGesUlme("", &c)), "");
}

TEST_F(Api, ExeOpensTheOfficeWindowAndTheRestAnswersNothing)
{
    struct Cas {
        const char* commande;
        const char* argument;
        long drapeaux;
        const char* reponse;
    };
    const Cas cas[] = {
        {"EXE", "GESULME", 0, "GESULME:OK"}, {"EXE", "autre", 0, ""},     {"EXE", "", 0, ""},
        {"AUTRE", "GESULME", 0, ""},         {"CHTINFOS", "T", 0, ""},    {"EXE", "GESULME", 2, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.commande) + " " + c.argument);
        EXPECT_EQ(CGesUlme::GesUlmeCmde(c.commande, c.argument, c.drapeaux), c.reponse);
    }
    ASSERT_NE(g_FirstCDialGesUlme, nullptr);
    EXPECT_TRUE(g_FirstCDialGesUlme->isVisible());
    // Flag 1: the window's own commands.
    chtdef.m_NomCht = kCht;
    chtdef.m_Titre = "Défaut";
    EXPECT_EQ(CGesUlme::GesUlmeCmde("CHTINFOS", "N", 1), kCht);
    EXPECT_EQ(CGesUlme::GesUlmeCmde("CHTINFOS", "Titre", 1), "Défaut");
    EXPECT_EQ(CGesUlme::GesUlmeCmde("CHTINFOS", "X", 1), "");
    EXPECT_EQ(CGesUlme::UpdateListAffaires(), 0);
    CGesUlme::DeleteCDialGesUlme();
    EXPECT_EQ(g_FirstCDialGesUlme, nullptr);
    EXPECT_EQ(CGesUlme::GesUlmeCmde("CHTINFOS", "N", 1), "");
    EXPECT_EQ(CGesUlme::UpdateListAffaires(), 0);
    double boite[4] = {0, 0, 1, 1};
    EXPECT_EQ(CGesUlme::DrawAffaires(1, 7, boite), 0);
}

TEST_F(Api, TheVersionIsTakenOnlyForTheModuleThatMadeTheMap)
{
    ASSERT_EQ(vfVar.pGeoportail, nullptr);
    CGeoPortailDlg* d = CGesUlme::CGeoPortailDlg(0, 0);  // mode 0: the object only
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(vfVar.pGeoportail, d);
    EXPECT_FALSE(d->isWindow());
    EXPECT_EQ(CGesUlme::CGeoPortailDlg(0, 0), d);  // one per process
    EXPECT_EQ(CGesUlme::GesUlmeCmde("GEOPORTAL_VER", "ver2.1", 0), "");
    EXPECT_DOUBLE_EQ(vfVar.VersionGeoportail, 2.1);
    EXPECT_EQ(CGesUlme::GesUlmeCmde("GEOPORTAL_VER", "aucun", 0), "");
    EXPECT_DOUBLE_EQ(vfVar.VersionGeoportail, 2.1);  // no number: unchanged
    // Made by another library build.
    char autre[sizeof vfVar.PageGeoportail];
    std::memcpy(autre, vfVar.PageGeoportail, sizeof autre);
    std::snprintf(vfVar.PageGeoportail, sizeof vfVar.PageGeoportail, "%s", "c:\\autre\\tavikgen.dll");
    EXPECT_EQ(CGesUlme::GesUlmeCmde("GEOPORTAL_VER", "ver3", 0), "");
    EXPECT_DOUBLE_EQ(vfVar.VersionGeoportail, 2.1);
    std::memcpy(vfVar.PageGeoportail, autre, sizeof autre);
    // Upper case in the stored path is the same module.
    for (char& ch : vfVar.PageGeoportail) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CGesUlme::GesUlmeCmde("GEOPORTAL_VER", "v 3.5", 0), "");
    EXPECT_DOUBLE_EQ(vfVar.VersionGeoportail, 3.5);
    CGesUlme::DeleteCGeoPortailDlg();
    EXPECT_EQ(vfVar.pGeoportail, nullptr);
}

TEST_F(Api, AttachKeyAndZoomWithoutAMap)
{
    EXPECT_EQ(CGesUlme::GesulmeDispatch("GEOPORTAIL", nullptr), 0);
    EXPECT_EQ(CGesUlme::GesulmeDispatch("geoportal", nullptr), 0);
    EXPECT_EQ(CGesUlme::GesulmeDispatch("GEOPORTAL", nullptr), 0);  // no page: nothing made
    EXPECT_EQ(vfVar.pGeoportail, nullptr);
    double p[3] = {1, 2, 0};
    EXPECT_EQ(CGesUlme::ZoomCGeop(p), 0);
    CGesUlme::CGeoPortailDlg(0, 0);
    EXPECT_EQ(CGesUlme::GesulmeDispatch("GEOPORTAL", nullptr), 1);  // one exists
    EXPECT_EQ(CGesUlme::ZoomCGeop(p), 0);  // not shown: nothing done
}

TEST_F(Api, SelaffSelectsOnceWithin500MsOfTheLayersClock)
{
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    ASSERT_NE(d, nullptr);
    ui::Driver pilote;  // its clock moves only with its waits
    auto selaff = [&](const char* arg) { return CGesUlme::GesUlmeCmde("SELAFF", arg, 1); };
    EXPECT_EQ(selaff("AF-1235|Bornage"), "");
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF-1235\"");
    ASSERT_EQ(d->m_ListAffaires.itemCount(), 1);
    EXPECT_EQ(d->m_Affaire, "AF-1235");
    d->m_Filtre.clear();
    selaff("AF-1235|Bornage");
    EXPECT_EQ(d->m_Filtre, "");  // the same text at once: ignored
    pilote.wait(500);
    pilote.run(d->hwnd());
    selaff("AF-1235|Bornage");
    EXPECT_EQ(d->m_Filtre, "");  // 500 ms: still ignored
    pilote.wait(1);
    pilote.run(d->hwnd());
    selaff("AF-1235|Bornage");
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF-1235\"");  // 501 ms
    // Another text at once; the part after '}' of the reference.
    selaff("x}AF-1236|Plan");
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF-1236\"");
    // A quote selects nothing and changes nothing.
    const std::string avant = shell("SELECT count(*) FROM GAFFAIRES;");
    selaff("AF\" OR \"1\"=\"1");
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF\"\" OR \"\"1\"\"=\"\"1\"");
    EXPECT_EQ(d->m_ListAffaires.itemCount(), 0);
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES;"), avant);
    // A page that refuses to be left (a changed party, its changes kept)
    // keeps the list.
    CDialClients& clients = d->m_DialClients;
    clients.UpdateDialog("AF-1235", 1);
    const CString nom = clients.itemText(IDC_CLI_NOM);
    ASSERT_FALSE(nom.empty());
    clients.setItemText(IDC_CLI_NOM, nom + " Fils");
    {
        ui::Driver refus;
        refus.call([&] { selaff("AF-1234"); }).answer(ui::IDNO);
        refus.run(d->hwnd());
        EXPECT_EQ(refus.boxes().size(), 1u);
    }
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF\"\" OR \"\"1\"\"=\"\"1\"");
    clients.setItemText(IDC_CLI_NOM, nom);
    // A hidden window takes nothing.
    d->show(sys::SW_HIDE);
    selaff("AF-1237");
    EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC=\"AF\"\" OR \"\"1\"\"=\"\"1\"");
}

TEST_F(Api, EndformeReachesThePagesConvertedAndTruncated)
{
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    ASSERT_NE(d, nullptr);
    const std::vector<std::pair<double, double>> l93 = {
        {652469.02, 6862035.26}, {700000.5, 6600000.5}, {355577.80, 6689723.10}};
    const auto carte = versCarte(l93);
    ASSERT_EQ(carte.size(), l93.size());
    auto cmde = [&](const std::string& arg) { return CGesUlme::GesUlmeCmde("ENDFORME", arg.c_str(), 1); };
    std::string t;  // numbers written by the C rules, as pages send them
    // A circle to the parcels page: whole office metres (no point within
    // 1 cm of a whole metre), the radius truncated.
    CComboBox& projection = d->m_DialParcelles.m_ComboProj;
    const int projections = projection.GetCount();
    ASSERT_GT(projections, 2);
    ASSERT_GE(projection.SelectString(-1, "LZ93-CC47:"), 0);
    t = fundal::formatC("circle:%.6f,%.6f,25.9", carte[0].first, carte[0].second);
    EXPECT_EQ(cmde(t), "OK");
    EXPECT_EQ(d->m_DialParcelles.itemText(IDC_PAR_X), "652469");
    EXPECT_EQ(d->m_DialParcelles.itemText(IDC_PAR_Y), "6862035");
    EXPECT_EQ(d->m_DialParcelles.itemText(IDC_PAR_RAYON), "25");
    // The default projection selected, the list of projections kept.
    EXPECT_EQ(d->m_DialParcelles.itemText(IDC_PAR_PROJECTION), CtesProj::g_pProjDefGesulme->m_Nom);
    EXPECT_EQ(projection.GetCount(), projections);
    // To the search dialog's point, then its circle.
    d->m_pRecherche = new CGesUlmeRecherche(d);
    ASSERT_TRUE(d->m_pRecherche->createModeless(0, false));
    CGeolocDlg::m_TypeForme = 1;
    t = fundal::formatC("circle:%.6f,%.6f,10", carte[1].first, carte[1].second);
    cmde(t);
    EXPECT_EQ(d->m_pRecherche->itemText(IDC_RECH_PX), "700000");
    EXPECT_EQ(d->m_pRecherche->itemText(IDC_RECH_PY), "6600000");
    CGeolocDlg::m_TypeForme = 2;
    t = fundal::formatC("circle:%.6f,%.6f,-7.5", carte[2].first, carte[2].second);
    cmde(t);
    EXPECT_EQ(d->m_pRecherche->itemText(IDC_RECH_CX), "355577");
    EXPECT_EQ(d->m_pRecherche->itemText(IDC_RECH_CY), "6689723");
    EXPECT_EQ(d->m_pRecherche->itemText(IDC_RECH_RAYON), "-7");
    // A rectangle: the centroids page's box, then its drawing.
    t = fundal::formatC("rectangle:%.6f,%.6f;%.6f,%.6f", carte[1].first, carte[1].second, carte[0].first,
                  carte[0].second);
    cmde(t);
    EXPECT_NEAR(d->m_DialCentros.m_Box[0], 700000.5, 0.01);
    EXPECT_NEAR(d->m_DialCentros.m_Box[1], 6600000.5, 0.01);
    EXPECT_NEAR(d->m_DialCentros.m_Box[2], 652469.02, 0.01);
    EXPECT_NEAR(d->m_DialCentros.m_Box[3], 6862035.26, 0.01);
    EXPECT_EQ(d->m_DialCentros.m_Dessins, 1);
    // A polygon: stored as a contour with mode 2.
    t = fundal::formatC("polygon:%.6f %.6f,%.6f %.6f,%.6f %.6f", carte[0].first, carte[0].second,
                  carte[1].first, carte[1].second, carte[2].first, carte[2].second);
    cmde(t);
    EXPECT_EQ(d->m_DialCentros.m_Contour, "C,_TL_,0;652469,6862035;700000,6600000;355577,6689723;");
    EXPECT_EQ(d->m_DialCentros.m_ModeContour, 2);
    EXPECT_EQ(d->m_DialCentros.m_Dessins, 2);
    // y 0 or another prefix: "OK" and nothing written.
    EXPECT_EQ(cmde("rectangle:1,1;2,0"), "OK");
    EXPECT_EQ(d->m_DialCentros.m_Dessins, 2);
    EXPECT_EQ(cmde("carré:1,2"), "OK");
    // "DrawAffaires" with a zero corner draws nothing.
    EXPECT_EQ(CGesUlme::GesUlmeCmde("DrawAffaires", "7,1,2,3,0", 1), "");
}

TEST(FormesCarte, TextsOfThePages)
{
    FormeCarte f;
    EXPECT_EQ(litForme("circle:1.5,-2.25,3e2", f), FormeCarte::Cercle);
    EXPECT_DOUBLE_EQ(f.x1, 1.5);
    EXPECT_DOUBLE_EQ(f.y1, -2.25);
    EXPECT_DOUBLE_EQ(f.rayon, 300);
    EXPECT_EQ(litForme("rectangle:1,2;3,4", f), FormeCarte::Rectangle);
    EXPECT_DOUBLE_EQ(f.x2, 3);
    EXPECT_DOUBLE_EQ(f.y2, 4);
    EXPECT_EQ(litForme("rectangle:1,2,3,4", f), FormeCarte::Rectangle);
    EXPECT_DOUBLE_EQ(f.y2, 0);  // a wrong separator stops the reading
    EXPECT_EQ(litForme("polygon:1 2,3 4", f), FormeCarte::Polygone);
    EXPECT_EQ(f.points, "1 2,3 4");
    EXPECT_EQ(litForme("CIRCLE:1,2,3", f), FormeCarte::Aucune);
    DessinCarte d;
    EXPECT_TRUE(litDessin("7,1.5,2,3,4.25", d));
    EXPECT_EQ(d.quoi, 7);
    EXPECT_DOUBLE_EQ(d.y2, 4.25);
    EXPECT_FALSE(litDessin("7,1,2,3", d));
    EXPECT_FALSE(litDessin("1e400,1,2,3,4", d));
    EXPECT_EQ(filtreSelaff("AF-1|t"), "WHERE REF_ARC=\"AF-1\"");
    EXPECT_EQ(filtreSelaff("a}b}c|d}e"), "WHERE REF_ARC=\"b}c\"");
    EXPECT_EQ(filtreSelaff("\"\""), "WHERE REF_ARC=\"\"\"\"\"\"");
    EXPECT_DOUBLE_EQ(premierNombre("ver2.1"), 2.1);
    EXPECT_DOUBLE_EQ(premierNombre("v0 0.0 -3"), -3);
    EXPECT_DOUBLE_EQ(premierNombre("rien"), 0);
    EXPECT_EQ(tronque(-7.9), -7);
    EXPECT_EQ(tronque(1e300), 2147483647);
    EXPECT_EQ(tronque(-1e300), -2147483647 - 1);
}
