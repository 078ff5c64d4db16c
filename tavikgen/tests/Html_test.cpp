// The scriptable HTML dialog, the external browser window and the web map
// dialogs in real headless Chromium, on the sample code folder
// (samples/TAVIK_32/GEOFONCIER) and small pages of the tests.
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/html/CNavigateurExterne.h"
#include "tavikgen/html/CarteTexte.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"

namespace {

// Pumps the thread until the condition holds (at most ms).
bool attend(const std::function<bool()>& fait, int ms = 30000)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fin) {
        ui::pump();
        if (fait()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fait();
}

std::string texte(web::Page* p, const std::string& script)
{
    com::Variant v;
    if (!p || com::failed(p->runScript(script, &v))) return "(erreur)";
    return v.narrow();
}

const char* kPage =
    "<html><head><title>Essai</title></head><body><div id=zone>z</div><input id=nom>"
    "<script>var etat='A';function lit(){return etat;}function plus(x){return x+'1';}"
    "function change(){setTimeout(function(){etat='B';},300);}</script></body></html>";

sys::Hwnd g_Ferme = 0;

// Keys seen going down by a low-level hook.
std::vector<unsigned> g_Touches;
sys::LResult toucheVue(int code, sys::WParam w, sys::LParam l)
{
    if (code == sys::HC_ACTION && w == sys::WM_KEYDOWN)
        g_Touches.push_back(reinterpret_cast<const sys::KeyboardLLInfo*>(l)->vkCode);
    return 0;
}

class Essai : public CMyDHtmlDialog {
public:
    Essai()
    {
        ui::DialogTemplate t;
        t.title = "Essai";
        t.cx = 200;
        t.cy = 150;
        setTemplate(t);
    }
    int SetBaseHtml(int n) override
    {
        ++bases;
        return CMyDHtmlDialog::SetBaseHtml(n);
    }
    int bases = 0;
};

class Html : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
        CtesProj::InitProjections(1);
        vfVar.VersionGeoportail = 2.0;
        ecrit(P("page.htm"), kPage);
        ecrit(P("suite.htm"), "<html><body><p id=suite>suite</p></body></html>");
    }
    // The sample code folder copied to a folder of the test.
    std::string codeFolder(const std::string& dossier)
    {
        const std::string src = std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/GEOFONCIER/";
        for (const char* f : {"GeoPortalUlme.html", "VazEzerFunc.js", "utils.js", "GeoFoncier.js", "HtmlForLOGIN.htm",
                              "accueil.htm", "img/loupe.svg"}) {
            std::string w = dossier + "\\" + f;
            for (char& c : w)
                if (c == '/') c = '\\';
            ecrit(w, tavik::test::readHostFile(src + f));
        }
        return dossier + "\\";
    }
    // The settings of the surveyors' portal dialog on a local code folder:
    // its folder stands for the portal's site.
    void reglages(const std::string& code)
    {
        std::string serveur = web::addressOf(code + "x");
        serveur.resize(serveur.size() - 2);
        serveur_ = serveur;
        ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[GEOFONCIER]\r\nDirHtmlCode=" + code + "\r\nHTTPGEOFONCIER=" + serveur +
                                                    "\r\nGEOLOCLINK=" + code + "accueil.htm\r\n");
    }
    std::string serveur_;
};

// The login connection of the tests: what it was asked, and a user.
std::vector<std::string> g_Logins;
int g_Identifiants = 0;
bool loginEssai(const char* adresse, std::string& reponse)
{
    g_Logins.push_back(adresse);
    reponse = "{\"success\":true}";
    return true;
}
bool identifiantsEssai(std::string& nom, std::string& mdp)
{
    ++g_Identifiants;
    nom = "jdupont";
    mdp = "S3cr3t-pw";
    return true;
}

}  // namespace

TEST_F(Html, ScriptsFunctionsAndTheCommandElement)
{
    Essai d;
    d.m_UrlDepart = P("page.htm");
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(attend([&] { return d.m_Phase & 0x2; }));
    EXPECT_EQ(d.bases, 1);
    EXPECT_EQ(d.m_UrlCourante, web::addressOf(P("page.htm")));
    web::Page* p = d.GetPage();
    // Only what lies between the tags runs.
    EXPECT_EQ(d.ExecScript("<script>window.cut_=1;</script>window.cut_=2;"), com::S_OK);
    EXPECT_EQ(texte(p, "String(window.cut_)"), "1");
    EXPECT_EQ(d.ExecScript(nullptr), 0);
    EXPECT_EQ(d.ExecScript("<script></script>"), -1);
    // Functions by name.
    EXPECT_EQ(d.InvokeStr("plus", 0, "a").narrow(), "a1");
    EXPECT_EQ(d.InvokeStr("lit", 0, nullptr).narrow(), "A");
    EXPECT_EQ(d.InvokeStr("absente", 0, nullptr).vt(), com::VT_EMPTY);
    EXPECT_EQ(d.bases, 1);
    EXPECT_EQ(d.InvokeStr("absente", 1, nullptr).vt(), com::VT_EMPTY);
    EXPECT_EQ(d.bases, 2);  // the base page set up again once
    // "_CMDE_": missing, then added with retCmde.
    EXPECT_EQ(d.GetCMDEValue(0), "");
    EXPECT_FALSE(d.m_pCmde);
    EXPECT_EQ(d.GetCMDEValue(1), "");
    EXPECT_TRUE(d.m_pCmde);
    EXPECT_EQ(d.ExecScript("retCmde('x&quot;y')"), com::S_OK);
    EXPECT_EQ(d.GetCMDEValue(0), "x\"y");
    EXPECT_EQ(d.ExecScript("retCmde(undefined)"), com::S_OK);
    EXPECT_EQ(d.GetCMDEValue(0), "undefined");
    // Script files: a missing one leaves the page untouched.
    std::string avant, apres;
    ASSERT_EQ(p->documentHtml(avant), com::S_OK);
    EXPECT_EQ(d.LoadJsFile("absent.js"), -1);
    ASSERT_EQ(p->documentHtml(apres), com::S_OK);
    EXPECT_EQ(avant, apres);
    ecrit(P("code\\f.js"), "function deF(){return 'F';}");
    d.m_DirCode = P("code");
    EXPECT_EQ(d.LoadJsFile("f.js"), 0);
    EXPECT_EQ(d.InvokeStr("deF", 0, nullptr).narrow(), "F");
    EXPECT_EQ(d.LoadJsFile(P("code\\f.js").c_str()), 0);  // a full path too
    d.destroy();
}

TEST_F(Html, FailingScriptsRetryForTwoSecondsOfTheDrivenClock)
{
    Essai d;
    d.m_UrlDepart = P("page.htm");
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(attend([&] { return d.m_Phase & 0x2; }));
    {
        ui::Driver pilote;
        for (int i = 0; i < 30; ++i) pilote.wait(100);
        const std::uint32_t t0 = ui::getTickCount();
        EXPECT_TRUE(com::failed(d.ExecScript("window.essais_=(window.essais_||0)+1;throw new Error('non');")));
        const std::uint32_t dt = ui::getTickCount() - t0;
        // A pause may end past its 100 ms where a page timer splits the
        // driver's wait, so the last try lands within one pause and a timer
        // step of the two seconds, after at most 22 tries.
        EXPECT_GT(dt, 2000u);
        EXPECT_LE(dt, 2200u);
        const int essais = std::stoi(texte(d.GetPage(), "String(window.essais_)"));
        EXPECT_GE(essais, 15);
        EXPECT_LE(essais, 22);
    }
    d.destroy();
}

TEST_F(Html, WaitForValuesDocumentsAndTimeOuts)
{
    Essai d;
    d.m_UrlDepart = P("page.htm");
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(attend([&] { return d.m_Phase & 0x2; }));
    // A time-out of 0 gives "timeout" at once, even on the expected value.
    EXPECT_EQ(d.WaitFor("lit", "A", 0, nullptr, 0), "timeout");
    EXPECT_EQ(d.WaitFor("lit", "A", 5000, nullptr, 0), "A");
    EXPECT_EQ(d.WaitFor("lit", "Z", 300, nullptr, 0), "timeout");
    // Negative: as soon as the value leaves the expected one.
    d.ExecScript("change();");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(d.WaitFor("lit", "A", -20000, nullptr, 0), "B");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // With a key: confirmation boxes answer yes by themselves.
    EXPECT_EQ(d.WaitFor("lit", "B", 2000, nullptr, 13), "B");
    EXPECT_EQ(texte(d.GetPage(), "String(confirm('?'))"), "true");
    // A message 0x8002 while waiting with a key: the key is sent again.
    g_Touches.clear();
    const sys::Hhook crochet = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, &toucheVue, 0);
    sys::postMessage(d.hwnd(), 0x8002, 0, 0);
    EXPECT_EQ(d.WaitFor("lit", "Z", 500, nullptr, 'K'), "timeout");
    sys::unhookWindowsHookEx(crochet);
    EXPECT_EQ(g_Touches, std::vector<unsigned>{'K'});
    // "*": the next document.
    d.ExecScript("setTimeout(function(){location.href='suite.htm';},200);");
    const CString r = d.WaitFor("lit", "Z", 20000, "*", 0);
    EXPECT_NE(r, "timeout");
    EXPECT_EQ(d.m_UrlCourante, web::addressOf(P("suite.htm")));
    // The dialog closed while waiting.
    g_Ferme = d.hwnd();
    sys::setTimer(0, 0, 100, [](sys::Hwnd, unsigned, sys::WParam id, std::uint32_t) {
        sys::killTimer(0, static_cast<unsigned>(id));
        sys::destroyWindow(g_Ferme);
    });
    d.ExecScript("etat='A';");
    EXPECT_EQ(d.WaitFor("", "x", 5000, nullptr, 0), "closed");
}

TEST_F(Html, ExternalWindowNavigatesClosesAndReopens)
{
    CNavigateurExterne n;
    n.Attache(nullptr);
    EXPECT_EQ(n.Actualise(1), 0);
    EXPECT_EQ(n.SetValeur("nom", "x"), -1);
    ASSERT_EQ(n.Navigue(P("page.htm").c_str()), 0);
    ASSERT_NE(n.Document(), nullptr);
    EXPECT_EQ(n.EtatPret(), web::Complete);
    CString url;
    EXPECT_EQ(n.UrlCourante(url), 0);
    EXPECT_EQ(url, web::addressOf(P("page.htm")));
    EXPECT_TRUE(n.ElementParId("nom"));
    EXPECT_FALSE(n.ElementParId("absent"));
    EXPECT_EQ(n.SetValeur("absent", "x"), -1);
    EXPECT_EQ(n.SetValeur("nom", "x'y"), com::S_OK);
    std::string v;
    EXPECT_EQ(n.Document()->value("nom", v), com::S_OK);
    EXPECT_EQ(v, "x'y");
    EXPECT_EQ(n.ExecScript("<script>window.z_=5;</script>window.z_=6;"), com::S_OK);
    EXPECT_EQ(texte(n.Document(), "String(window.z_)"), "5");
    // The window is the process's, on the bus.
    const ui::Hwnd h = n.Handle();
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(sys::isWindowVisible(h));
    EXPECT_NE(CNavigateurExterne::FenetreDuProcessus(), 0u);
    // The user closes it.
    sys::sendMessage(h, sys::WM_CLOSE, 0, 0);
    EXPECT_EQ(n.Actualise(1), 0);
    EXPECT_EQ(n.Document(), nullptr);
    EXPECT_EQ(n.UrlCourante(url), -1);
    // The next navigation opens a new one.
    ASSERT_EQ(n.Navigue(P("suite.htm").c_str()), 0);
    ASSERT_NE(n.Document(), nullptr);
    EXPECT_TRUE(sys::isWindow(n.Handle()));
    EXPECT_FALSE(sys::isWindow(h) && h == n.Handle());
    EXPECT_TRUE(n.ElementParId("suite"));
    n.Quitte();
    EXPECT_EQ(n.Actualise(0), 0);
}

TEST_F(Html, ExternalWindowGivesUpOnAPageThatNeverCompletes)
{
    tavik::test::LoopbackServer serveur([](int fd) {
        tavik::test::receiveSome(fd, 2000);
        tavik::test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><p id=debut>debut");
        tavik::test::receiveSome(fd, 15000);  // never ends the page
    });
    web::Page chaud;  // the browser started beforehand: only the wait is timed
    ASSERT_TRUE(chaud.alive());
    CNavigateurExterne n;
    n.Attache(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const int r = n.Navigue(("http://" + serveur.address() + ":" + std::to_string(serveur.port()) + "/lent").c_str());
    const auto dt = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r, 0);  // shown, with what the browser has
    EXPECT_GE(dt, std::chrono::milliseconds(6000));
    EXPECT_LT(dt, std::chrono::milliseconds(20000));  // bounded, even on a loaded machine
    EXPECT_NE(n.EtatPret(), web::Complete);
    n.Quitte();
}

TEST_F(Html, MapDialogsRegisterInTheirOwnFieldOnly)
{
    ASSERT_EQ(vfVar.pGeoportail, nullptr);
    ASSERT_EQ(vfVar.pGeofoncier, nullptr);
    auto* f = new CGeoFoncierDlg;
    {
        CGeoPortailDlg a;
        EXPECT_EQ(vfVar.pGeoportail, &a);
        EXPECT_STREQ(vfVar.PageGeoportail, g_szTavikgenModule);
        EXPECT_EQ(CGeolocDlg::Courante(), &a);
        CGeoPortailDlg b;
        EXPECT_EQ(vfVar.pGeoportail, &a);
        EXPECT_EQ(vfVar.pGeofoncier, f);
        EXPECT_EQ(a.m_Sorte, 1);
        EXPECT_EQ(f->m_Sorte, 2);
        // Hidden: nothing is drawn.
        double c[3] = {700000, 6600000, 0};
        EXPECT_EQ(a.DrawObj("1,SG_TOPO,0,T;0,0!5,0!5,5;}", nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(a.DrawCentro(c, 10, "t", nullptr), 0);
        EXPECT_EQ(a.DrawBox(c, c, "t", nullptr), 0);
        EXPECT_EQ(a.ZoomC(c, 0), 0);
        EXPECT_TRUE(a.m_Dessin.empty());
    }
    EXPECT_EQ(vfVar.pGeoportail, nullptr);
    EXPECT_EQ(vfVar.PageGeoportail[0], 0);
    EXPECT_EQ(vfVar.pGeofoncier, f);
    delete f;
    EXPECT_EQ(vfVar.pGeofoncier, nullptr);
}

namespace {

// The CAD side of the page commands.
class FauxAcad : public CAcadFunctions {
public:
    int GAcadGetCorner(double* first, const char* prompt, double* opposite) override
    {
        invite = prompt;
        first[0] = 700000.5;
        first[1] = 6600000.5;
        opposite[0] = 700100.5;
        opposite[1] = 6600200.5;
        return 1;
    }
    int GAcadZoomC(double* point, const char* projection, double) override
    {
        zoom = fundal::formatC("%.2f %.2f %s", point[0], point[1], projection);
        return 1;
    }
    int GAcadInsertImage(const char* request, int flag) override
    {
        image = std::string(request) + "/" + std::to_string(flag);
        return 1;
    }
    std::string invite, zoom, image;
};

// A ready surveyors' portal dialog on the sample code folder.
struct Portail {
    explicit Portail(bool externe)
    {
        if (externe) {
            d.m_pExterne = new CNavigateurExterne;
            d.m_pExterne->Attache(&d);
        }
    }
    bool ouvre() { return d.Create() && attend([&] { return d.m_Phase == 0x303; }, 60000); }
    web::Page* page() { return d.GetPage(); }
    CGeoFoncierDlg d;
};

}  // namespace

TEST_F(Html, SurveyorsPortalBuildsItsPageDrawsAndAnswersCommands)
{
    g_GeofConnexion = {&loginEssai, &identifiantsEssai};
    g_Logins.clear();
    g_Identifiants = 0;
    const std::string code = codeFolder(win + "\\GEO");
    reglages(code);
    pvg->DebugFlags = 7;
    std::string console;
    Portail po(false);
    console = tavik::test::consoleOutput([&] {
        ASSERT_TRUE(po.ouvre());
        CGeoFoncierDlg& d = po.d;
        web::Page* p = po.page();
        EXPECT_EQ(d.m_Serveur, serveur_);
        EXPECT_EQ(d.text(), "** GEOFONCIER **");
        EXPECT_EQ(vfVar.pGeofoncier, &d);
        // The library's page is in the portal's.
        EXPECT_TRUE(d.HasElement("AllDoc"));
        EXPECT_TRUE(d.HasElement("_CMDE_"));
        EXPECT_EQ(texte(p, "typeof InitMap"), "function");
        EXPECT_EQ(texte(p, "document.getElementById('ulmeLoupe').getAttribute('src')"),
                  web::addressOf(code + "img\\loupe.svg"));
        EXPECT_EQ(texte(p, "HttpGeoFoncier"), serveur_);
        EXPECT_EQ(texte(p, "HttpLogin"), "");
        EXPECT_EQ(texte(p, "document.getElementById('ulmeImprime').getAttribute('data-piege')"), "1");
        EXPECT_EQ(d.TypeOf("GSetCenter"), "function");
        EXPECT_EQ(d.TypeOf("rien"), "undefined");

        // Drawing through the buffer: titles with what scripts and pages fear.
        const char* titre = "a'b\"c\\d\re\nf$g<h>&i";
        d.InitDraw();
        EXPECT_EQ(d.DrawObj("1,SG_AURBA,0,T;652469,6862035!10,0!10,10;}9,SG_TOPO,0;652469,6862035!5,0!5,5;}",
                            titre, nullptr, nullptr),
                  1);
        double c[3] = {652469.5, 6862035.5, 0};
        EXPECT_EQ(d.DrawCentro(c, 150, titre, "pointe"), 1);
        double b1[3] = {652569.5, 6862135.5, 0}, b2[3] = {652469.5, 6862035.5, 0};
        EXPECT_EQ(d.DrawBox(b1, b2, "boite", nullptr), 1);
        std::string tampon = d.m_Dessin;
        EXPECT_EQ(d.DrawBuffer(nullptr), 1);
        EXPECT_TRUE(d.m_Dessin.empty());
        const std::string vu = texte(p, "Array.from(document.querySelectorAll('#ulmeDessin > *')).map(function(e){"
                                        "return e.tagName+'|'+(e.getAttribute('fill')=='none'?e.getAttribute('stroke'):"
                                        "e.getAttribute('fill'))+'|'+e.querySelector('title').textContent+'|'+"
                                        "e.getAttribute('data-tip')+'|'+(e.getAttribute('points')||'').split(' ').length;"
                                        "}).join('\\n')");
        const std::string t = "a'b\"c\\d ef g<h>&i";
        EXPECT_EQ(vu, "polygon|#ff8080|T}" + t + "|T}" + t + "|4\npolygon|#ff0000|" + t + "|" + t + "|4\ncircle|#00ff00|" +
                          t + "|pointe|1\nrect|#808080|boite|boite|1");
        // The ring's first point, converted, closes it.
        double q[3] = {652469, 6862035, 0};
        XYToCarte(q);
        const std::string pts = texte(p, "(function(){var a=document.querySelector('#ulmeDessin polygon').points;"
                                         "return [a[0].x,a[0].y,a[a.numberOfItems-1].x,a[a.numberOfItems-1].y]"
                                         ".map(function(v){return v.toFixed(1);}).join(' ');})()");
        const std::string pt = fundal::formatC("%.1f %.1f", q[0], q[1]);
        EXPECT_EQ(pts, pt + " " + pt);
        EXPECT_EQ(texte(p, "document.querySelector('#ulmeDessin circle').getAttribute('r')"), "150");
        // The box from its upper-right corner first: the same as lower-left first.
        XYToCarte(b1);
        XYToCarte(b2);
        const std::string boite = fundal::formatC("%.1f %.1f %.1f %.1f", b2[0], b2[1], b1[0] - b2[0], b1[1] - b2[1]);
        EXPECT_EQ(texte(p, "['x','y','width','height'].map(function(a){return (+document.querySelector('#ulmeDessin rect')"
                           ".getAttribute(a)).toFixed(1);}).join(' ')"),
                  boite);
        EXPECT_NE(tampon.find("DrawBox('boite','boite',2,'black','#808080',"), std::string::npos);

        // Page commands through "_CMDE_".
        d.ExecScript("envoieCmde('PROGRESS','100');");
        EXPECT_TRUE(attend([&] { return d.text() == "Chargement Terminé"; }, 10000));
        d.ExecScript("envoieCmde('PROGRESS','42');");
        EXPECT_TRUE(attend([&] { return d.text() == "Chargement en cours : 42 Pour Cent"; }, 10000));
        d.ExecScript("envoieCmde('WTEXTE','un');envoieCmde('WTEXTE','fin');");
        EXPECT_TRUE(attend([&] { return d.text() == "fin"; }, 10000));
        // The handler on values of its own: no '=', or '=' first, is ignored.
        auto cmde = [&](const std::string& valeur) {
            p->setAttribute("_CMDE_", "title", "avant");
            p->setValue("_CMDE_", valeur);
            IHTMLElement e(&d, "_CMDE_");
            d.OnNewCommand(&e);
            return e.get_title();
        };
        EXPECT_EQ(cmde("WTEXTE"), "");
        EXPECT_EQ(cmde("=WTEXTE"), "");
        EXPECT_EQ(d.text(), "fin");
        EXPECT_EQ(cmde("WTEXTE=deux=2"), "");
        EXPECT_EQ(d.text(), "deux=2");
        EXPECT_EQ(d.CGeolocCmde("EXE", "autre"), "");
        EXPECT_EQ(d.CGeolocCmde("EXE", "GESULME"), "GESULME:OK");  // the office window made
        CGesUlme::DeleteCDialGesUlme();
        EXPECT_EQ(d.CGeolocCmde("AUTRE", "x"), "");
        for (const char* cmd : {"GETFEN", "ZOOMC", "SRCMAKE", "SRCMAKEZ"}) EXPECT_EQ(d.CGeolocCmde(cmd, "1,2"), "") << cmd;
        // With the CAD side.
        {
            FauxAcad acad;
            ASSERT_EQ(vfVar.pAcadFunctions, &acad);
            double a[3] = {700000.5, 6600000.5, 0}, z[3] = {700100.5, 6600200.5, 0};
            XYToCarte(a);
            XYToCarte(z);
            char attendu[128];
            std::snprintf(attendu, sizeof attendu, "%d %d %d %d", static_cast<int>(a[0]), static_cast<int>(a[1]),
                          static_cast<int>(z[0]), static_cast<int>(z[1]));
            d.ExecScript("envoieCmde('GETFEN','');");
            EXPECT_TRUE(attend([&] { return texte(p, "document.getElementById('_CMDE_').title") == attendu; }, 10000));
            EXPECT_EQ(acad.invite, "Fenetre GEOPORTAIL : ");
            EXPECT_EQ(d.CGeolocCmde("ZOOMC", "1.5,2.5"), "");
            EXPECT_EQ(acad.zoom, "1.50 2.50 $GEO");
            EXPECT_EQ(d.CGeolocCmde("SRCMAKEZ", "img"), "OK");
            EXPECT_EQ(acad.image, "img/1");
        }
        // Browser commands: print and its preview only.
        const std::string impressions = tavik::test::rootPath() + "/print";
        auto pdfs = [&] { return sys::findFiles(sys::windowsPath(impressions) + "\\*.pdf").size(); };
        const std::size_t avant = pdfs();
        EXPECT_EQ(d.CGeolocCmde("EXEWB", "42,1"), "");
        EXPECT_EQ(d.CGeolocCmde("EXEWB", "4"), "");
        EXPECT_EQ(pdfs(), avant);
        EXPECT_EQ(d.CGeolocCmde("EXEWB", "6,2"), "");
        EXPECT_EQ(pdfs(), avant + 1);
        d.CGeolocCmde("Print", "ligne&nsuite");
        // A shape asked by the host comes back as "ENDFORME=".
        d.GetForme("circle", "Cercle ?", 3);
        EXPECT_EQ(CGeolocDlg::m_TypeForme, 3);
        EXPECT_EQ(d.text(), "Cercle ?");
        EXPECT_EQ(texte(p, "G_FORME.nom"), "circle");
        d.GetForme("poly'gon\\');x_=1;//", nullptr, 2);  // a name cannot break out of its string
        EXPECT_EQ(texte(p, "G_FORME.nom"), "polygon);x_=1;//");
        EXPECT_EQ(texte(p, "typeof x_"), "undefined");
        d.destroy();
    });
    pvg->DebugFlags = 0;
    EXPECT_NE(console.find("ligne\nsuite"), std::string::npos);
    EXPECT_NE(console.find("CGeolocCmde(PROGRESS ,100 )"), std::string::npos);
    // No credential anywhere: the login went by the connection alone.
    EXPECT_EQ(g_Identifiants, 0);
    ASSERT_FALSE(g_Logins.empty());
    for (const std::string& l : g_Logins) EXPECT_EQ(l, serveur_ + "/?login=''");
    EXPECT_EQ(po.d.m_Login.find("jdupont"), std::string::npos);
    EXPECT_EQ(console.find("jdupont"), std::string::npos);
    EXPECT_EQ(console.find("S3cr3t"), std::string::npos);
    EXPECT_NE(po.d.m_PageLogin.find("action=\"" + serveur_ + "/?login=''\""), std::string::npos);
    EXPECT_EQ(po.d.m_PageLogin.find("%"), std::string::npos);
    g_GeofConnexion = {};
}

TEST_F(Html, SurveyorsPortalBasePageResults)
{
    const std::string code = codeFolder(win + "\\GEO");
    reglages(code);
    Portail po(false);
    ASSERT_TRUE(po.ouvre());
    CGeoFoncierDlg& d = po.d;
    // Already built: the scripts again, InitMap answering.
    EXPECT_EQ(d.SetBaseHtml(0), 0);
    // A missing script file.
    const std::string sans = codeFolder(win + "\\SANS");
    sys::deleteFile(sans + "utils.js");
    d.m_DirCode = sans;
    EXPECT_EQ(d.SetBaseHtml(0), 1);
    // No InitMap in the page.
    const std::string sansInit = codeFolder(win + "\\SANSINIT");
    ecrit(sansInit + "GeoFoncier.js", "function Autre(){}");
    d.ExecScript("InitMap=undefined;");
    d.m_DirCode = sansInit;
    EXPECT_EQ(d.SetBaseHtml(0), 0x100);
    // InitMap that does not answer "OK".
    const std::string ko = codeFolder(win + "\\KO");
    ecrit(ko + "GeoFoncier.js", "function InitMap(){retCmde('KO');}");
    d.m_DirCode = ko;
    EXPECT_EQ(d.SetBaseHtml(0), 512);
    d.m_Phase &= ~0x200u;
    EXPECT_EQ(d.SetBaseHtml(0), 0);
    d.destroy();
}

TEST_F(Html, EnterRunsVkEnterAndNeverReachesThePage)
{
    const std::string code = codeFolder(win + "\\GEO");
    reglages(code);
    Portail po(false);
    ASSERT_TRUE(po.ouvre());
    CGeoFoncierDlg& d = po.d;
    web::Page* p = po.page();
    d.ExecScript("window.vk_=0;window.kd_=[];VkEnter=function(){vk_++;};"
                 "document.addEventListener('keydown',function(e){kd_.push(e.keyCode);},true);");
    sys::setForegroundWindow(d.hwnd());
    EXPECT_EQ(CGeolocDlg::Courante(), &d);
    EXPECT_TRUE(d.m_Etat & 0x100);
    // Keys of the window: Enter is taken by the hook, the others pass.
    std::vector<int> vues;
    {
        ui::Driver pilote;
        pilote.key('A').key(13).key('B');
        pilote.run(d.hwnd());
    }
    EXPECT_EQ(texte(p, "String(vk_)"), "1");
    EXPECT_EQ(texte(p, "kd_.join(',')"), "");
    // Enter typed in the page itself: the search runs, the dialog stays.
    EXPECT_EQ(p->typeInto("ulmeRecherche", "AF-12\r"), com::S_OK);
    EXPECT_TRUE(attend([&] { return texte(p, "String(vk_)") == "2"; }, 5000));
    EXPECT_TRUE(sys::isWindow(d.hwnd()));
    EXPECT_TRUE(d.isVisible());
    d.destroy();
}

TEST_F(Html, SurveyorsPortalInAnExternalWindow)
{
    g_GeofConnexion = {&loginEssai, &identifiantsEssai};
    g_Identifiants = 0;
    const std::string code = codeFolder(win + "\\GEO");
    reglages(code);
    Portail po(true);
    ASSERT_TRUE(po.ouvre());
    CGeoFoncierDlg& d = po.d;
    ASSERT_NE(d.m_pExterne->Document(), nullptr);
    EXPECT_EQ(d.GetPage(), d.m_pExterne->Document());
    EXPECT_NE(d.m_hWndExterne, 0u);
    // A file page is not the portal's https site: the form stays empty.
    EXPECT_EQ(g_Identifiants, 0);
    std::string v = "?";
    EXPECT_EQ(d.m_pExterne->Document()->value("modlgn-username", v), com::S_OK);
    EXPECT_EQ(v, "");
    // The map works in that window.
    d.InitDraw();
    d.DrawObj("1,SG_AUTRE,0,X;652469,6862035!10,0!10,10;}", nullptr, nullptr, nullptr);
    d.DrawBuffer(nullptr);
    EXPECT_EQ(texte(d.m_pExterne->Document(), "String(document.querySelectorAll('#ulmeDessin polygon').length)"), "1");
    d.ExecScript("envoieCmde('WTEXTE','externe');");
    EXPECT_TRUE(attend([&] { return d.text() == "externe"; }, 10000));
    // A second dialog destroyed while its window is open lets go of its page first.
    {
        Portail autre(true);
        ASSERT_TRUE(autre.d.Create());
        ASSERT_NE(autre.d.m_pExterne->Document(), nullptr);
        EXPECT_EQ(autre.d.GetPage(), autre.d.m_pExterne->Document());
    }
    // The user closes the window: the dialog forgets its page.
    sys::sendMessage(d.m_hWndExterne, sys::WM_CLOSE, 0, 0);
    EXPECT_EQ(d.m_pExterne->Actualise(1), 0);
    EXPECT_EQ(d.GetPage(), d.GetOwnPage());
    d.destroy();
    g_GeofConnexion = {};
}

TEST_F(Html, GeoportalOpensItsConfiguredPageAndIgnoresEscape)
{
    ecrit("C:\\TAVIK_32\\INI\\GESULME.ini",
          "[GESULME]\r\nDIRCARTES=" + P("cartes") + "\r\nGEOPORTLINK=" + P("page.htm") + "\r\n");
    CGeoPortailDlg d;
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(attend([&] { return d.m_Phase & 0x2; }));
    EXPECT_EQ(d.m_UrlCourante, web::addressOf(P("page.htm")));
    EXPECT_EQ(d.m_DirCartes, P("cartes"));
    EXPECT_EQ(d.m_DirCode, P("cartes"));
    EXPECT_EQ(d.text(), "GeoPortail");
    EXPECT_EQ(d.SetBaseHtml(0), 1);
    EXPECT_EQ(d.TypeOf("lit"), "NoCmde");
    // Centring on a page without the map's functions: the script fails, the call is done.
    double c[3] = {700000.5, 6600000.5, 0};
    EXPECT_EQ(d.ZoomC(c, 0), 1);
    {
        ui::Driver pilote;
        pilote.key(27);
        pilote.run(d.hwnd());
    }
    EXPECT_TRUE(sys::isWindow(d.hwnd()));
    EXPECT_TRUE(d.isVisible());
    sys::postMessage(d.hwnd(), sys::WM_CLOSE, 0, 0);
    EXPECT_TRUE(attend([&] { return !sys::isWindow(d.hwnd()) || !d.isVisible(); }, 10000));
}
