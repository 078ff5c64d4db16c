// The HTML palettes in real headless Chromium, inside the console host:
// a fixture palette page, its "_CMDE_" events, clicks queuing macros, the
// states under the profile's key, rolling on the driver's clock, the page
// saved and read back, a remote page's commands ignored.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/CMonitors.h"
#include "fundal/settings/settings.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostThread.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "platform/ui/metrics.h"
#include "wyn/drafting/AltiAuto.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/Macros.h"
#include "platform/cad/Application.h"
#include "platform/sys/registry.h"
#include "testsupport/child.h"
#include "wyn/vectorbase/Projets.h"

namespace {

const char* kPage =
    "<html><head><title>Palette</title><script>\n"
    "function cmde(v){var e=document.getElementById('_CMDE_');e.value=v;e.dispatchEvent(new Event('change'));}\n"
    "function clic(id,dx){var r=document.getElementById(id).getBoundingClientRect();"
    "document.getElementById(id).dispatchEvent(new MouseEvent('click',{bubbles:true,"
    "clientX:(dx<0?r.right+dx:r.left+dx),clientY:r.top+4}));}\n"
    "</script></head>\n"
    "<body style='margin:0' onload=\"cmde('Loaded=Ma palette')\">"
    "<input type=hidden id=_CMDE_ ondblclick=\"document.getElementById('etat').innerText=this.title\">"
    "<div id=etat></div>"
    "<button id=CArx title='Ligne' value='$PAL_L' style='width:80px;height:20px'>L</button>"
    "<button id=CArxI title='Cercle' value='$PAL_C'>C</button>"
    "<button id=CArx1 title='Vide' value=''>V</button>"
    "<select id=Select title='Choix' style='width:150px'><option value='$PAL_ARC' selected>Arc</option></select>"
    "<select id=Projets size=3></select><select id=Applis size=3></select>"
    "<input id=ECHELLE value=''>"
    "<div id=Closed>ferme</div>"
    "<div id=_FINDOC_ style='position:absolute;top:400px;left:0'>fin</div>"
    "</body></html>";

std::string ecrit(const std::string& chemin, const std::string& html)
{
    sys::createDirectories(chemin.substr(0, chemin.rfind('\\')));
    EXPECT_TRUE(sys::replaceFile(chemin, html));
    return chemin;
}

bool attend(const std::function<bool()>& fait, int essais = 2000)
{
    for (int i = 0; i < essais; ++i) {
        ui::pump();
        if (fait()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The n-th macro the feeder took; the host reads what it typed.
std::string macro(size_t n, int essais = 2000)
{
    std::string m;
    attend([&] {
        cad::runHostCalls();
        if (cad::isInputPending()) cad::runInput(false);
        return macros::prise(n, m);
    }, essais);
    return m;
}

std::string lit_etat(const char* nom)
{
    sys::RegKey cle;
    std::string texte;
    if (!profil_cle("Vek DialPalettes", false, cle) || cle.getString(nom, texte) != 0) return "<absent>";
    return texte;
}

std::string script(CMenuPalet* p, const std::string& s)
{
    com::Variant v, t;
    if (com::failed(p->ExecScript(s, &v))) return "<erreur>";
    return com::succeeded(com::changeType(v, com::VT_BSTR, t)) ? t.narrow() : "";
}

struct Palettes : ::testing::Test {
    std::string menus;
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        char local[261] = "", ref[261] = "";
        tavik_32(local, ref);
        menus = std::string(ref) + "MENUS\\";
        ecrit(menus + "p1.htm", kPage);
        macros::ecoute();
    }
    void TearDown() override
    {
        palettes_detruit();
        fil_commandes_arrete();
        fil_commandes_observe(nullptr);
        cad::shutdownHost();
    }
    CMenuPalet* ouvre(const char* nom)
    {
        CMenuPalet* p = palette_ouvre(nom, nullptr);
        if (p) {
            EXPECT_TRUE(attend([&] { return p->titre == "Ma palette"; }));
        }
        return p;
    }
};

}  // namespace

TEST_F(Palettes, OpeningLoadedEventAndTableStateRestored)
{
    sys::RegKey cle;
    ASSERT_TRUE(profil_cle("Vek DialPalettes", true, cle));
    ASSERT_EQ(cle.setString("p1=1", "420,30,70,320,700,30,430,320|EtatTbl=T1"), 0);
    ui::Driver d;
    CMenuPalet* p1 = ouvre("p1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->nom, "p1=1");
    EXPECT_EQ(p1->url, menus + "p1.htm");
    EXPECT_EQ(p1->itemText(IDC_PALETTE_TITRE), "Ma palette");
    // "Loaded" answered the kept table state through the title and a
    // double click.
    EXPECT_TRUE(attend([&] { return script(p1, "document.getElementById('etat').innerText") == "EtatTbl=T1"; }));
    EXPECT_EQ(p1->etat_tbl, "T1");
    EXPECT_EQ(p1->rect_plie.left, 30);
    EXPECT_EQ(p1->rect_plie.bottom, 420);
    EXPECT_EQ(p1->rect_ouvert.right, 430);
    // Folded, on its folded rectangle, its caption gone.
    const sys::Rect f = ui::Window(p1->hwnd()).screenRect();
    EXPECT_EQ(f.left, 30);
    EXPECT_EQ(f.top, 320);
    EXPECT_EQ(f.right, 70);
    EXPECT_EQ(p1->etat_repli & 7, 1);
    EXPECT_FALSE(p1->style() & sys::WS_CAPTION);
    // The same page again: another name.
    CMenuPalet* p2 = ouvre("p1");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->nom, "p1=2");
    EXPECT_EQ(palettes_ouvertes().size(), 2u);
    // A page that cannot be found: the message, no palette.
    EXPECT_EQ(palette_ouvre("absent", nullptr), nullptr);
    ASSERT_FALSE(d.boxes().empty());
    EXPECT_EQ(d.boxes().back().text.rfind("Palette 'absent' Introuvable (", 0), 0u) << d.boxes().back().text;
    // EtatTbl: kept, and the open height follows "_FINDOC_".
    ASSERT_EQ(script(p1, "cmde('EtatTbl=T2')"), "");
    ASSERT_TRUE(attend([&] { return p1->etat_tbl == "T2"; }));
    EXPECT_EQ(p1->rect_ouvert.bottom, p1->rect_ouvert.top + (p1->largeur_cadre + 5) * 2 + p1->hauteur_titre + 400);
    // Closed: the state written under the profile's key.
    p1->destroy();
    EXPECT_EQ(lit_etat("p1=1").substr(0, 14), "420,30,70,320,");
    EXPECT_NE(lit_etat("p1=1").find("|EtatTbl=T2"), std::string::npos);
    EXPECT_EQ(palettes_ouvertes().size(), 1u);
    // Opened again, it takes the freed name and its saved state back.
    CMenuPalet* p3 = ouvre("p1");
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->nom, "p1=1");
    EXPECT_EQ(p3->etat_tbl, "T2");
    EXPECT_TRUE(attend([&] { return script(p3, "document.getElementById('etat').innerText") == "EtatTbl=T2"; }));
    // A malformed state is ignored: the defaults stay.
    ASSERT_EQ(cle.setString("p1=3", "420,30,x|EtatTbl=T9"), 0);
    CMenuPalet* p4 = ouvre("p1");
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(p4->nom, "p1=3");
    EXPECT_EQ(p4->etat_tbl, "");
    EXPECT_EQ(p4->rect_plie.right, 21);
    EXPECT_EQ(p4->rect_ouvert.bottom, 650);
    // An empty palette writes nothing.
    CMenuPalet* vide = palette_ouvre("page_null", nullptr);
    ASSERT_NE(vide, nullptr);
    EXPECT_EQ(vide->rect_plie.left, 1);
    EXPECT_EQ(vide->rect_plie.top, 1);
    vide->destroy();
    EXPECT_EQ(lit_etat("page_null"), "<absent>");
    EXPECT_EQ(lit_etat("Page_Null"), "<absent>");
}

TEST_F(Palettes, ClicksTitlesAndPageCommandsQueueMacros)
{
    ui::Driver d;
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    d.hoverElement(AFX_IDC_BROWSER, "CArx");
    d.run(p->hwnd());
    ASSERT_TRUE(attend([&] { return p->itemText(IDC_PALETTE_TITRE) == "Ligne"; }));
    p->SetEtatRepli(2);
    d.clickElement(AFX_IDC_BROWSER, "CArx");
    d.run(p->hwnd());
    EXPECT_EQ(macro(1), "$PAL_L\r");
    EXPECT_EQ(p->etat_repli & 7, 1);  // folded by the click
    EXPECT_EQ(p->itemText(IDC_PALETTE_TITRE), "Ma palette");
    d.clickElement(AFX_IDC_BROWSER, "CArxI");
    d.run(p->hwnd());
    EXPECT_EQ(macro(2), "$PAL_C\r");
    // An empty value sends nothing; the Select's arrow zone sends nothing,
    // its body its selected option's value.
    d.clickElement(AFX_IDC_BROWSER, "CArx1");
    d.run(p->hwnd());
    script(p, "clic('Select',-5)");
    script(p, "clic('Select',-21)");
    script(p, "clic('Select',5)");
    EXPECT_EQ(macro(3), "$PAL_ARC\r");
    // SENDMENU through the conversation element.
    script(p, "cmde('SENDMENU=$PAL_MENU')");
    EXPECT_EQ(macro(4), "$PAL_MENU\r");
    macro(5, 50);  // nothing more comes
    EXPECT_EQ(macros::nombre(), 4u);
    // Enter in the page does not close the palette.
    d.typeElement(AFX_IDC_BROWSER, "ECHELLE", "1\r");
    d.run(p->hwnd());
    EXPECT_TRUE(p->isWindow());
    // HELP goes to the help of the suite (here a missing file's message).
    const size_t boites = d.boxes().size();
    script(p, "cmde('HELP=ESSAI;SUJET')");
    ASSERT_TRUE(attend([&] { return d.boxes().size() > boites; }));
    EXPECT_NE(d.boxes().back().text.find("ESSAI"), std::string::npos) << d.boxes().back().text;
}

TEST_F(Palettes, PaletteMenuAndCommandScdp)
{
    ui::Driver d;
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    // SCDP with a name typed ahead opens it in a new palette.
    for (char16_t c : std::u16string(u"p1\n")) cad::typeCharacter(c);
    SCDP();
    ASSERT_EQ(palettes_ouvertes().size(), 2u);
    CMenuPalet* q = palettes_ouvertes()[1];
    ASSERT_TRUE(attend([&] { return q->titre == "Ma palette"; }));
    EXPECT_EQ(q->nom, "p1=2");
    // The palette menu: its items, then "Clore Cette Palette".
    d.menu(10);
    q->send(ui::WM_CONTEXTMENU, q->hwnd(), (300 << 16) | 100);
    ASSERT_FALSE(d.menus().empty());
    const std::string items = d.menus().back().items;
    EXPECT_NE(items.find("5 Aide sur l'utilisation des Palette"), std::string::npos) << items;
    EXPECT_NE(items.find("Recharger '" + web::addressOf(menus + "p1.htm") + "'"), std::string::npos) << items;
    EXPECT_NE(items.find("10 Clore Cette Palette"), std::string::npos) << items;
    ASSERT_TRUE(attend([&] { return palettes_ouvertes().size() == 1; }));
    EXPECT_EQ(palettes_ouvertes()[0], p);
    // Its button closes it too.
    p->send(sys::WM_COMMAND, IDC_PALETTE_FERME, 0);
    EXPECT_TRUE(attend([&] { return palettes_ouvertes().empty(); }));
}

TEST_F(Palettes, ARemotePagesCommandsAreIgnored)
{
    // A page of the host's own file system (drive Z:) is not one of the
    // suite's pages.
    const std::string page = ecrit(sys::windowsPath(sys::rootHostPath() + "/dehors/p2.htm"), kPage);
    ASSERT_EQ(page.rfind("Z:", 0), 0u);
    ui::Driver d;
    CMenuPalet* p = ouvre(page.c_str());
    ASSERT_NE(p, nullptr);
    d.clickElement(AFX_IDC_BROWSER, "CArx");
    d.run(p->hwnd());
    script(p, "cmde('SENDMENU=(command \"_ERASE\")')");
    script(p, "clic('Select',5)");
    macro(1, 50);
    EXPECT_EQ(macros::nombre(), 0u);
    // Titles still show.
    d.hoverElement(AFX_IDC_BROWSER, "CArxI");
    d.run(p->hwnd());
    EXPECT_TRUE(attend([&] { return p->itemText(IDC_PALETTE_TITRE) == "Cercle"; }));
}

TEST_F(Palettes, RollingOnTheDriversClock)
{
    ui::Driver d;
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    sys::setForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    const sys::Rect r = ui::Window(p->hwnd()).screenRect();
    ui::setCursorPos({(r.left + r.right) / 2, r.top + 60});
    p->send(ui::WM_SETCURSOR, p->hwnd(), 1);
    EXPECT_TRUE(p->minuterie.active);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->etat_repli & 7, 1);  // one tick: not yet
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->etat_repli & 15, 2 | 8);
    EXPECT_EQ(palette_deroulee, p);
    const sys::Rect o = ui::Window(p->hwnd()).screenRect();
    EXPECT_EQ(o.right, p->rect_ouvert.right);
    EXPECT_EQ(o.bottom, p->rect_ouvert.bottom);
    // Outside: after the page's mouse-over, three ticks fold it.
    ui::setCursorPos({o.right + 50, o.top + 60});
    p->OnPageEvent("mouseover", "", nullptr);
    d.wait(60);
    d.run(p->hwnd());
    EXPECT_EQ(p->etat_repli & 15, 2 | 8);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->etat_repli & 15, 1);
    EXPECT_FALSE(p->minuterie.active);
    const sys::Rect f = ui::Window(p->hwnd()).screenRect();
    EXPECT_EQ(f.right, p->rect_plie.right);
    // Near the top corner counts as outside: the timer stops at once.
    ui::setCursorPos({f.left + 2, f.top + 2});
    p->send(ui::WM_SETCURSOR, p->hwnd(), 1);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_FALSE(p->minuterie.active);
    EXPECT_EQ(p->etat_repli & 7, 1);
}

TEST_F(Palettes, FrameHitTestAndMinimumTrackingSize)
{
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    p->SetEtatRepli(2);
    const sys::Rect r = ui::Window(p->hwnd()).screenRect();
    const int b = std::max(2 * p->largeur_cadre, 6);
    struct Cas {
        int x, y, code;
    } cas[] = {
        {r.left + 1, r.top + 1, 13},          {r.left + 1, (r.top + r.bottom) / 2, 10},
        {r.left + 1, r.bottom - 1, 16},       {r.right - 1, r.top + 1, 14},
        {r.right - 1, (r.top + r.bottom) / 2, 11}, {r.right - 1, r.bottom - 1, 17},
        {r.left + 50, r.top + b + 1, 2},      {r.left + 50, r.bottom - 2, 15},
    };
    for (const Cas& c : cas) {
        const auto lp = static_cast<ui::LParam>((c.x & 0xFFFF) | ((c.y & 0xFFFF) << 16));
        EXPECT_EQ(p->send(0x0084, 0, lp), c.code) << c.x << "," << c.y;
    }
    struct {
        sys::Point a, b, c, min, max;
    } info{};
    p->send(ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LParam>(&info));
    EXPECT_EQ(info.min.x, 20);
    EXPECT_EQ(info.min.y, 25);
    // A change of fold state removes any window region; no change keeps it.
    ASSERT_TRUE(ui::setWindowRgn(p->hwnd(), {ui::Rect{0, 0, 40, 20}}));
    p->SetEtatRepli(2);
    EXPECT_EQ(ui::getWindowRgn(p->hwnd()).size(), 1u);
    p->SetEtatRepli(1);
    EXPECT_TRUE(ui::getWindowRgn(p->hwnd()).empty());
}

TEST_F(Palettes, PageSavedAsItsHeadAndLiveBodyReadBackInChromium)
{
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(attend([&] { return script(p, "document.getElementById('etat').innerText").rfind("EtatTbl=", 0) == 0; }));
    script(p, "document.getElementById('etat').innerText='modifié'");
    const std::string copie = menus + "copie.htm";
    ASSERT_EQ(p->SauvePage(copie), 1);
    std::string texte;
    ASSERT_TRUE(sys::readFile(copie, texte));
    EXPECT_EQ(texte.find("<html><head><title>Palette</title><script>"), 0u);
    EXPECT_NE(texte.find("modifié"), std::string::npos);
    web::Page relue;
    ASSERT_EQ(relue.load(copie), com::S_OK);
    std::string etat;
    ASSERT_EQ(relue.innerHtml("etat", etat), com::S_OK);
    EXPECT_EQ(etat, "modifié");
    com::Variant v;
    ASSERT_EQ(relue.runScript("typeof cmde", &v), com::S_OK);
    EXPECT_EQ(v.narrow(), "function");
}

TEST_F(Palettes, VekPaletteListsAndStateRestoredFromTheList)
{
    prj_reinit_base();
    prj_cree(12, "Alpha");
    prj_cree(15, "Beta");
    sys::RegKey liste;
    ASSERT_TRUE(profil_cle("Vek DialPalettesIni", true, liste));
    ASSERT_EQ(liste.setString("p1=3", menus + "p1.htm"), 0);
    ASSERT_EQ(palettes_restaure(), 1);
    ASSERT_EQ(palettes_ouvertes().size(), 1u);
    auto* v = dynamic_cast<CMenuPaletVek*>(palettes_ouvertes()[0]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->nom, "p1=3");
    ASSERT_TRUE(attend([&] { return v->titre == "Ma palette"; }));
    EXPECT_EQ(v->MajListes(-1), 2);
    EXPECT_EQ(v->listes, 3);
    std::vector<web::Option> options;
    ASSERT_EQ(v->GetPage()->options("Projets", options), com::S_OK);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].text, "12:Alpha");
    EXPECT_FALSE(options[0].selected);
    EXPECT_EQ(options[1].text, "15:Beta");
    EXPECT_TRUE(options[1].selected);
    std::string echelle;
    v->GetPage()->value("ECHELLE", echelle);
    EXPECT_EQ(echelle, "500");
    // A double click on a project makes it current.
    ASSERT_EQ(v->GetPage()->select("Projets", 0), com::S_OK);
    ASSERT_EQ(v->GetPage()->fire("Projets", "dblclick"), com::S_OK);
    ASSERT_TRUE(attend([&] { return etat_base.courant && etat_base.courant->numero == 12; }));
    // The list saved back names the open palette and its page.
    palettes_sauve_liste();
    sys::RegKey relue;
    ASSERT_TRUE(profil_cle("Vek DialPalettesIni", false, relue));
    std::string page;
    EXPECT_EQ(relue.getString("p1=3", page), 0);
    EXPECT_EQ(page, menus + "p1.htm");
    prj_reinit_base();
}

// The automatic altitudes from the palette: the page's "FUNCALTI" event
// stores the palette and its modes and queues SALTIAUTO, which takes and
// clears both, reads the settings from the page's elements (a check box,
// values; empty values keep theirs; the scale per thousand; the user's key
// before "ORI"; the linetype only for CR_LIGNE) and folds the palette.
TEST_F(Palettes, AutomaticAltitudesTakeTheirSettingsFromThePage)
{
    std::string page = kPage;
    const std::string echelle = "<input id=ECHELLE value=''>";
    page.replace(page.find(echelle), echelle.size(),
                 "<input id=ECHELLE value='2000'><input type=checkbox id=ALTI_TSEMI>"
                 "<input type=checkbox id=ALTI_COTEN_OK checked><input id=ALTI_DIST value='1.5'>"
                 "<input id=ALTI_DCONFUS value=''><input id=ALTI_WAU value='AUTRE'><input id=ALTI_USER value='MOI'>"
                 "<input id=ALTI_TYPELI value='T*'>");
    ecrit(menus + "p3.htm", page);
    palette_vek_ouvre("p3", (menus + "p3.htm").c_str());
    ASSERT_EQ(palettes_ouvertes().size(), 1u);
    CMenuPalet* v = palettes_ouvertes()[0];
    ASSERT_TRUE(attend([&] { return v->titre == "Ma palette"; }));
    v->SetEtatRepli(2);
    const int tsemi = alti_auto.tsemi;
    const double dist = alti_auto.dist, dconfus = alti_auto.dconfus, echelle_avant = alti_auto.echelle;
    const std::string wau = alti_auto.nom_wau, cle = alti_auto.cle_zone;
    alti_auto.dconfus = 0.07;
    script(v, "cmde('FUNCALTI=SEL_ERR')");
    ASSERT_TRUE(attend([&] { return palette_altitude == v; }));
    EXPECT_EQ(valeur_altitude, "SEL_ERR");
    EXPECT_NE(macro(1).find("SALTIAUTO"), std::string::npos);
    SALTIAUTO();
    EXPECT_EQ(palette_altitude, nullptr);
    EXPECT_EQ(valeur_altitude, "");
    EXPECT_EQ(alti_auto.tsemi, 0);
    EXPECT_EQ(alti_auto.coten_ok, 1);
    EXPECT_DOUBLE_EQ(alti_auto.dist, 1.5);
    EXPECT_DOUBLE_EQ(alti_auto.dconfus, 0.07);
    EXPECT_DOUBLE_EQ(alti_auto.echelle, 2.0);
    EXPECT_EQ(alti_auto.nom_wau, "AUTRE");
    EXPECT_EQ(alti_auto.cle_zone, "MOI+ORI");
    EXPECT_EQ(alti_auto.motif_ligne, "*");
    EXPECT_EQ(v->etat_repli & 3, 1);
    alti_auto.palette = nullptr;
    alti_auto.tsemi = tsemi;
    alti_auto.dist = dist;
    alti_auto.dconfus = dconfus;
    alti_auto.echelle = echelle_avant;
    alti_auto.nom_wau = wau;
    alti_auto.cle_zone = cle;
}

// A request stores its palette and modes (none: empty), the later one
// replacing the earlier, and sends the command each time; the command
// takes both. A palette closed before the command runs is not read; its
// modes still run.
TEST_F(Palettes, AltitudeRequestsStoredUntilTheCommandTakesThem)
{
    std::string page = kPage;
    const std::string echelle = "<input id=ECHELLE value=''>";
    page.replace(page.find(echelle), echelle.size(), "<input id=ECHELLE value='2000'><input id=ALTI_DIST value='1.5'>");
    ecrit(menus + "p4.htm", page);
    palette_vek_ouvre("p4", (menus + "p4.htm").c_str());
    ASSERT_EQ(palettes_ouvertes().size(), 1u);
    CMenuPalet* v = palettes_ouvertes()[0];
    ASSERT_TRUE(attend([&] { return v->titre == "Ma palette"; }));
    const struct {
        CMenuPalet* palette;
        const char* modes;
        const char* gardes;
    } cas[] = {{v, "OR_SEL;;SEL_ERR", "OR_SEL;;SEL_ERR"}, {nullptr, "CR_1COTE", "CR_1COTE"}, {v, nullptr, ""}};
    size_t n = 0;
    for (const auto& c : cas) {
        alti_auto_demande(c.palette, c.modes);
        EXPECT_EQ(palette_altitude, c.palette) << n;
        EXPECT_EQ(valeur_altitude, c.gardes) << n;
        EXPECT_EQ(macro(++n), "\x03\x03SALTIAUTO\r") << n;  // two cancels, the command, Enter
    }
    const double dist = alti_auto.dist, echelle_avant = alti_auto.echelle;
    alti_auto.dist = 9;
    alti_auto_demande(v, "SEL_ERR");
    EXPECT_EQ(macro(++n), "\x03\x03SALTIAUTO\r");
    v->destroy();
    EXPECT_EQ(palette_altitude, nullptr);  // forgotten with its palette
    EXPECT_EQ(valeur_altitude, "SEL_ERR");
    SALTIAUTO();
    EXPECT_EQ(palette_altitude, nullptr);
    EXPECT_EQ(valeur_altitude, "");
    EXPECT_DOUBLE_EQ(alti_auto.dist, 9);  // the closed page's 1.5 not read
    EXPECT_EQ(alti_auto.palette, nullptr);
    alti_auto.dist = dist;
    alti_auto.echelle = echelle_avant;
}

// In the CAD host with the plug-in loaded, the palette restored from the
// profile's list: its scale field comes from the drawing's carto
// parameters (a drawing at 1/2000), its "WUser" event gives the user texts
// of a style table's elements for the drawing's WAU users (CARTO), symbols
// before lines as the set orders its tables.
TEST(PaletteDansLHote, ScaleAndUserTextsFromTheDrawingsCarto)
{
    const std::string racine = tavik::test::rootPath();
    char local[261] = "", ref[261] = "";
    tavik_32(local, ref);
    // The page of the fixture with a project in its list, as a saved page
    // would hold it.
    std::string page = kPage;
    const std::string projets = "<select id=Projets size=3>";
    page.replace(page.find(projets), projets.size(), projets + "<option>12:ALPHA</option>");
    ecrit(std::string(ref) + "MENUS\\p1.htm", page);
    // The product's profile, current, listing the palette.
    sys::RegKey profils, liste;
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser, cad::registryProductRootKey() + "\\Profiles", profils), 0);
    ASSERT_EQ(profils.setString("", "VEK"), 0);
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser,
                                  cad::registryProductRootKey() + "\\Profiles\\VEK\\Vek DialPalettesIni", liste),
              0);
    ASSERT_EQ(liste.setString("p1", std::string(ref) + "MENUS\\p1.htm"), 0);
    // The palettes come from SLP alone (not from the first idle turn too).
    ASSERT_GT(sets_ini("TAVIK", "ACAD", "L", "WAIT_BEFORE_INIT", "3600000"), 0);
    ecrit("C:\\WAU\\U.WAU", "L,1,3,ROUTE{TIT!Route}{CARTO!Lt=ROUTE!c=1}\r\nL,2,3,SENTIER{TIT!Sentier}\r\n"
                            "S,1,2,ARBRE{CARTO!s=1.5}{AUTRE!x}\r\n");
    // A drawing that holds its carto record, made by the host, then set to
    // 1/2000 in its text.
    int rc = -1;
    std::string out = tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-o", racine + "/base.dxf"}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::string dxf = tavik::test::readHostFile(racine + "/base.dxf");
    const size_t echelle = dxf.find(";CARTO;1000;ZEIWCL;");
    ASSERT_NE(echelle, std::string::npos);
    dxf.replace(echelle, 19, ";CARTO;2000;ZEIWCL;");
    tavik::test::writeHostFile(racine + "/base.dxf", dxf);
    tavik::test::writeHostFile(racine + "/palette.scr", "(S_PRJINIT 12 \"ALPHA\")\nSLP\n(tstpalette \"ECHELLE\")\n"
                                                        "(tstpalette \"WUser\" \"C:\\\\WAU\\\\U.WAU\")\n");
    out = tavik::test::runProgram(
        {CADCONSOLE, "-l", WYN_TESTPLUGIN, "-i", racine + "/base.dxf", "-s", racine + "/palette.scr"}, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("\nECHELLE 2000"), std::string::npos) << out;
    EXPECT_NE(out.find("\nWUSER ARBRE:s=1.5;ROUTE:Lt=ROUTE!c=1;\n"), std::string::npos) << out;
}

TEST_F(Palettes, PalettesMovedToTheNextMonitor)
{
    ASSERT_TRUE(sys::replaceFile(sys::platformIni(),
                                 "[SCREEN]\r\nMonitors=2\r\nMonitor1=0,0,1920,1080\r\nMonitor2=1920,0,1920,1080\r\n"));
    g_Monitors.Update();
    // Its own rectangle, whatever the cases before left: away from the
    // monitors' edges, which an edge within 10 pixels snaps to.
    sys::RegKey cle;
    ASSERT_TRUE(profil_cle("Vek DialPalettes", true, cle));
    ASSERT_EQ(cle.setString("p1=1", "420,30,70,320,700,30,430,320|EtatTbl="), 0);
    CMenuPalet* p = ouvre("p1");
    ASSERT_NE(p, nullptr);
    const int avant = p->rect_plie.left;
    EXPECT_EQ(avant, 30);
    EXPECT_EQ(palettes_ecran("S"), 1);
    EXPECT_EQ(p->rect_plie.left, avant + 1920);
    EXPECT_EQ(ui::Window(p->hwnd()).screenRect().left, avant + 1920);
    EXPECT_EQ(palettes_ecran("A"), 1);  // back to the host's monitor
    EXPECT_EQ(p->rect_plie.left, avant);
}
