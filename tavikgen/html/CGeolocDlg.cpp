#include "tavikgen/html/CGeolocDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/strings/NumText.h"
#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Window.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "widgal/chantier/Cchantier.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CNavigateurExterne.h"
#include "tavikgen/html/CarteTexte.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"

GeofConnexionHooks g_GeofConnexion;

namespace {

constexpr unsigned kVkReturn = 13;
constexpr const char* kPortailDefaut = "https://www.geoportail.gouv.fr/";
// The stored document the diagnostic prints (setting "WYNDOC" replaces it).
constexpr const char* kDocumentWyn = "5f0e1c2a9b7d4e3f8a6b1c0d2e4f6a8b";

sys::Hhook g_hClavier = 0;
CGeolocDlg* g_pInstallateur = nullptr;

// Office projection (x, y) to the web map's geographic datum, and back.
CtesProj* projectionOffice()
{
    if (!CtesProj::g_pProjDefGesulme) CtesProj::InitProjections(0);
    return CtesProj::g_pProjDefGesulme;
}

// The datum shifts of the project services (a project object of their own).
Cchantier& chantierCalcul()
{
    static Cchantier c;
    return c;
}

// Whether t begins with debut, case ignored.
bool commencePar(std::string_view t, std::string_view debut)
{
    if (t.size() < debut.size()) return false;
    for (std::size_t i = 0; i < debut.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t[i])) != std::tolower(static_cast<unsigned char>(debut[i])))
            return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------- coordinates

int XYToCarte(double* p)
{
    if (!p) return 0;
    CtesProj* proj = projectionOffice();
    if (!proj) return 0;
    const double xy[3] = {p[0], p[1], 0.0};
    double geo[3] = {0.0, 0.0, 0.0};
    const int r = proj->XyToGeo(xy, geo);
    if (!r) return 0;
    // From the projection's datum to the web map's.
    chantierCalcul().DatumShift(geo, proj->m_pEllipsoide, nullptr);
    CtesProj::GeoToHTC(geo);
    p[0] = geo[0];
    p[1] = geo[1];
    p[2] = 0.0;
    return r;
}

int CarteToXY(double* p)
{
    if (!p) return 0;
    CtesProj* proj = projectionOffice();
    if (!proj) return 0;
    double geo[3] = {p[0], p[1], 0.0};
    const int r = CtesProj::HTCToGeo(geo);
    if (!r) return 0;
    chantierCalcul().DatumShift(geo, nullptr, proj->m_pEllipsoide);
    double xy[3] = {0.0, 0.0, 0.0};
    if (!proj->GeoToXy(geo, xy)) return 0;
    p[0] = xy[0];
    p[1] = xy[1];
    p[2] = 0.0;
    return r;
}

int PolyCarteToXY(CString& texte)
{
    return carte::polyVersXY(texte, &CarteToXY);
}

// ------------------------------------------------------------- CGeolocDlg

int CGeolocDlg::m_TypeForme = 0;
int CGeolocDlg::m_Chargement = 0;
CGeolocDlg* CGeolocDlg::s_pCourante = nullptr;

CGeolocDlg::CGeolocDlg()
{
    ui::DialogTemplate t;
    t.title = "GeoPortail";
    t.cx = 400;
    t.cy = 300;
    t.style = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME;
    setTemplate(std::move(t));
    CtesProj::InitProjections(0);
}

CGeolocDlg::~CGeolocDlg()
{
    if (s_pCourante == this) s_pCourante = nullptr;
    if (g_pInstallateur == this) {
        sys::unhookWindowsHookEx(g_hClavier);
        g_hClavier = 0;
        g_pInstallateur = nullptr;
    }
    if (m_pExterne) {
        delete m_pExterne;
        m_pExterne = nullptr;
    } else if (web::Page* p = GetOwnPage()) {
        p->navigate("about:blank");
    }
    if (hwnd() && sys::isWindow(hwnd())) destroy();
}

CGeolocDlg* CGeolocDlg::Courante()
{
    return s_pCourante;
}

bool CGeolocDlg::LitReglage(const char* section, const char* cle, CString& out)
{
    char buf[1024] = {0};
    const int n = DOS::Gets_ini("GESULME", section, "LR", cle, buf, sizeof buf);
    if (n <= 5) return false;
    out.assign(buf, std::min<std::size_t>(static_cast<std::size_t>(n), std::strlen(buf)));
    return true;
}

void CGeolocDlg::Enregistre()
{
    // The fields are packed: read and written whole, never bound.
    if (m_Sorte == 1 && vfVar.pGeoportail == nullptr) {
        vfVar.pGeoportail = static_cast<CGeoPortailDlg*>(this);
        std::snprintf(vfVar.PageGeoportail, sizeof vfVar.PageGeoportail, "%s", g_szTavikgenModule);
        s_pCourante = this;
    } else if (m_Sorte == 2 && vfVar.pGeofoncier == nullptr) {
        vfVar.pGeofoncier = static_cast<CGeoFoncierDlg*>(this);
        std::snprintf(vfVar.PageGeofoncier, sizeof vfVar.PageGeofoncier, "%s", g_szTavikgenModule);
        s_pCourante = this;
    }
}

int CGeolocDlg::ZoomC(double* point, int flags)
{
    if (!point || !sys::isWindowVisible(GetHWnd())) return 0;
    double p[3] = {point[0], point[1], 0.0};
    if (!(flags & 0x1)) XYToCarte(p);
    ExecScript(fundal::formatC("GSetCenter(%.2f,%.2f);", p[0], p[1]).c_str());
    return 1;
}

int CGeolocDlg::InitDraw()
{
    ExecScript("InitDraw();");
    return 1;
}

int CGeolocDlg::DrawCentro(double* centre, double rayon, const char* titre, const char* tip)
{
    if (!centre || !sys::isWindowVisible(GetHWnd())) return 0;
    double p[3] = {centre[0], centre[1], 0.0};
    XYToCarte(p);
    m_Dessin += carte::teteDessin("DrawCentro", titre, tip, static_cast<long>(rayon / 50));
    m_Dessin += fundal::formatC(",'#00ff00',%.1f,%.1f,%.1f);", p[0], p[1], rayon);
    return 1;
}

int CGeolocDlg::DrawBox(double* coin, double* oppose, const char* titre, const char* tip)
{
    if (!coin || !oppose || !sys::isWindowVisible(GetHWnd())) return 0;
    double a[3] = {coin[0], coin[1], 0.0}, b[3] = {oppose[0], oppose[1], 0.0};
    XYToCarte(a);
    XYToCarte(b);
    m_Dessin += carte::teteDessin("DrawBox", titre, tip, 2);
    m_Dessin += fundal::formatC(",'#808080',%.1f,%.1f,%.1f,%.1f);", std::min(a[0], b[0]), std::min(a[1], b[1]),
                                std::fabs(b[0] - a[0]), std::fabs(b[1] - a[1]));
    return 1;
}

int CGeolocDlg::DrawObj(const char* objets, const char* suffixe, const char* tip, long*)
{
    if (!objets || !sys::isWindowVisible(GetHWnd())) return 0;
    carte::dessinObjets(m_Dessin, objets, suffixe, tip, &XYToCarte);
    return 1;
}

int CGeolocDlg::DrawBuffer(const char* script)
{
    if (script) {
        ExecScript(script);
        return 1;
    }
    const std::string s = carte::scriptTampon(m_Dessin);
    m_Dessin.clear();
    if (!s.empty()) ExecScript(s.c_str());
    return 1;
}

int CGeolocDlg::GetForme(const char* forme, const char* titre, int sorte)
{
    if (titre && sys::isWindowVisible(GetHWnd())) setText(titre);
    m_TypeForme = sorte;
    // The shape name goes into a script text: quotes and backslashes kept out.
    std::string nom;
    for (const char* c = forme ? forme : ""; *c; ++c)
        if (*c != '\'' && *c != '\\' && *c != '\r' && *c != '\n') nom += *c;
    ExecScript(("GetForme('" + nom + "');").c_str());
    return 1;
}

CString CGeolocDlg::TypeOf(const char* expression)
{
    web::Page* p = PageConversation();
    std::string v;
    if (!p || p->value("_CMDE_", v) == web::kNoElement) return "NoCmde";
    ExecScript(("_CMDE_.value = typeof(" + std::string(expression ? expression : "") + ");").c_str());
    p->value("_CMDE_", v);
    return v;
}

const DHtmlEventMapEntry* CGeolocDlg::GetDHtmlEventMap() const
{
    static const DHtmlEventMapEntry carte[] = {
        DHTML_EVENT("_CMDE_", DISPID_HTMLELEMENTEVENTS_ONCLICK, &CGeolocDlg::OnNewCommand),
        {nullptr, 0, nullptr, nullptr}};
    return carte;
}

HRESULT CGeolocDlg::OnNewCommand(IHTMLElement* element)
{
    if (!element) return com::S_OK;
    const std::string valeur = element->get_value();
    element->put_title("");
    if (!(InitIHTML(0) & 0x1)) return com::S_OK;
    std::string commande, argument;
    if (!carte::litCommande(valeur, commande, argument)) return com::S_OK;
    m_Reponse = CGeolocCmde(commande.c_str(), argument.c_str());
    if (!m_Reponse.empty()) element->put_title(m_Reponse);
    return com::S_OK;
}

CString CGeolocDlg::CGeolocCmde(const char* commande, const char* argument)
{
    const std::string cmd = commande ? commande : "";
    const std::string arg = argument ? argument : "";
    if (tavikgenTraceFlags())
        mprintf("\n %s : CGeolocDlg::CGeolocCmde(%s ,%s )", g_szTavikgenModule, cmd.c_str(), arg.c_str());
    CString reponse;
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (cmd == "PROGRESS") {
        const int v = carte::litEntier(arg);
        m_Chargement = v;
        char t[80];
        if (v >= 100) std::snprintf(t, sizeof t, "Chargement Terminé");
        else std::snprintf(t, sizeof t, "Chargement en cours : %d Pour Cent", v);
        setText(t);
    } else if (cmd == "EXE") {
        if (arg == "GESULME" && CGesUlme::CDialGesUlme(0, 3)) reponse = arg + ":OK";
    } else if (cmd == "WTEXTE") {
        setText(arg);
    } else if (cmd == "RELOAD") {
        SetBaseHtml(0);
    } else if (cmd == "GETFEN") {
        if (acad) {
            double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
            if (acad->GAcadGetCorner(a, "Fenetre GEOPORTAIL : ", b)) {
                XYToCarte(a);
                XYToCarte(b);
                char t[128];
                std::snprintf(t, sizeof t, "%d %d %d %d", static_cast<int>(a[0]), static_cast<int>(a[1]),
                              static_cast<int>(b[0]), static_cast<int>(b[1]));
                reponse = t;
            }
        }
    } else if (cmd == "ZOOMC") {
        double p[3] = {0, 0, 0};
        if (acad && carte::litDeuxReels(arg, p[0], p[1]) >= 1) acad->GAcadZoomC(p, "$GEO", 0);
    } else if (cmd == "Print") {
        mprintf("%s", carte::remplace(arg, "&n", "\n").c_str());
    } else if (cmd == "SRCMAKEZ" || cmd == "SRCMAKE") {
        if (acad && acad->GAcadInsertImage(arg.c_str(), cmd == "SRCMAKEZ" ? 1 : 0)) reponse = "OK";
    } else if (cmd == "EXEWB") {
        int a = 7, b = 2;
        carte::litDeuxEntiers(arg, a, b);
        // Printing only: any other browser command from a page is ignored.
        if (web::Page* p = PageConversation(); p && (a == web::OLECMDID_PRINT || a == web::OLECMDID_PRINTPREVIEW)) {
            std::string pdf;
            p->printToPdf(pdf);
        }
    } else if (g_FirstCDialGesUlme) {
        reponse = g_FirstCDialGesUlme->GesulmeCmde(cmd.c_str(), arg.c_str());
    }
    return reponse;
}

void CGeolocDlg::OnCancel()
{
    const sys::Msg* m = GetCurrentMessage();
    if (m && m->message == sys::WM_KEYDOWN) return;
    CMyDHtmlDialog::OnCancel();
}

void CGeolocDlg::OnOK()
{
    // Enter typed in the page (this platform's pages take their keys
    // themselves, past the keyboard hook): the surveyors' portal runs
    // VkEnter; no map dialog closes on it.
    const sys::Msg* m = GetCurrentMessage();
    if (m && m->message == sys::WM_KEYDOWN) {
        if (m_Sorte == 2 && m->wParam == kVkReturn) ExecScript("VkEnter();");
        return;
    }
    CMyDHtmlDialog::OnOK();
}

ui::LResult CGeolocDlg::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    case sys::WM_ACTIVATE:
        if ((wParam & 0xFFFF) != sys::WA_INACTIVE) {
            m_Etat |= 0x100;
            if ((m_Sorte == 1 && vfVar.pGeoportail == static_cast<void*>(this)) ||
                (m_Sorte == 2 && vfVar.pGeofoncier == static_cast<void*>(this)))
                s_pCourante = this;
        } else {
            m_Etat &= ~0x100u;
        }
        break;
    case sys::WM_SHOWWINDOW:
        if (!wParam) m_Etat &= ~0x100u;
        break;
    case sys::WM_SIZE:
        if (!ui::getWindowRgn(hwnd()).empty()) ui::setWindowRgn(hwnd(), {}, false);
        break;
    default: break;
    }
    return CMyDHtmlDialog::windowProc(message, wParam, lParam);
}

// ---------------------------------------------------------- CGeoPortailDlg

CGeoPortailDlg::CGeoPortailDlg()
{
    m_Sorte = 1;
    Enregistre();
}

CGeoPortailDlg::~CGeoPortailDlg()
{
    if (vfVar.pGeoportail == this) {
        vfVar.pGeoportail = nullptr;
        vfVar.PageGeoportail[0] = 0;
    }
}

bool CGeoPortailDlg::OnInitDialog()
{
    m_UrlDepart = kPortailDefaut;
    if (LitReglage("GESULME", "DIRCARTES", m_DirCartes)) m_DirCode = m_DirCartes;
    LitReglage("GESULME", "DirHtmlCode", m_DirCode);
    LitReglage("GESULME", "GEOPORTLINK", m_UrlDepart);
    return CMyDHtmlDialog::OnInitDialog();
}

int CGeoPortailDlg::SetBaseHtml(int)
{
    return 1;
}

// ---------------------------------------------------------- CGeoFoncierDlg

const char* const CGeoFoncierDlg::kServeurDefaut = "https://pro.geofoncier.fr";

namespace {

sys::LResult crochetClavier(int code, sys::WParam wParam, sys::LParam lParam)
{
    if (code == sys::HC_ACTION && lParam) {
        const auto* k = reinterpret_cast<const sys::KeyboardLLInfo*>(lParam);
        CGeolocDlg* d = CGeolocDlg::Courante();
        if (k->vkCode == kVkReturn && d && d->m_Sorte == 2 && sys::isWindow(d->GetHWnd())) {
            const ui::Hwnd avant = sys::getForegroundWindow();
            const bool actif = (d->m_Etat & 0x100) || ui::isDescendant(d->GetHWnd(), avant) ||
                               (d->m_hWndExterne && (avant == d->m_hWndExterne ||
                                                     ui::isDescendant(d->m_hWndExterne, avant)));
            if (actif) {
                if (wParam == sys::WM_KEYUP || wParam == sys::WM_SYSKEYUP) {
                    if (d->m_pExterne) d->m_pExterne->AttendPret(1000);
                    sys::setForegroundWindow(d->GetHWnd());
                    d->ExecScript("VkEnter();");
                }
                return 1;
            }
        }
    }
    return sys::callNextHookEx(g_hClavier, code, wParam, lParam);
}

}  // namespace

CGeoFoncierDlg::CGeoFoncierDlg()
{
    m_Sorte = 2;
    Enregistre();
}

CGeoFoncierDlg::~CGeoFoncierDlg()
{
    if (vfVar.pGeofoncier == this) {
        vfVar.pGeofoncier = nullptr;
        vfVar.PageGeofoncier[0] = 0;
    }
}

int CGeoFoncierDlg::LogHttp()
{
    if (m_Serveur.empty()) {
        m_Serveur = kServeurDefaut;
        LitReglage("GEOFONCIER", "DirHtmlCode", m_DirCode);
        LitReglage("GEOFONCIER", "HTTPGEOFONCIER", m_Serveur);
        std::string dans = m_DirCode;
        if (!dans.empty() && dans.back() != '\\' && dans.back() != '/') dans += '\\';
        m_PageLogin.clear();
        if (!dans.empty()) sys::readFile(dans + "HtmlForLOGIN.htm", m_PageLogin);
    }
    // The login query holds no credential: the connection posts them.
    m_Login = "/?login=''";
    m_PageLogin = carte::remplace(carte::remplace(m_PageLogin, "%HttpServeur%", m_Serveur), "%GetHttpLogin%", m_Serveur + m_Login);
    if (!g_GeofConnexion.login) return 0;
    std::string reponse;
    if (!g_GeofConnexion.login((m_Serveur + m_Login).c_str(), reponse)) return 0;
    return reponse.rfind("{\"success", 0) == 0 ? 1 : 0;
}

void CGeoFoncierDlg::Wyn()
{
    CString doc = kDocumentWyn;
    LitReglage("GEOFONCIER", "WYNDOC", doc);
    std::string id;
    for (char c : doc)
        if (std::isxdigit(static_cast<unsigned char>(c))) id += c;
    const std::string adresse = m_Serveur + "/index.php?option=com_geofoncier&task=print&doc=" + id;
    std::string base;
    for (char c : m_Serveur)
        if (c != '\'' && c != '\\') base += c;
    std::string cible;
    for (char c : adresse)
        if (c != '\'' && c != '\\') cible += c;
    ExecScript(("var w_=window.open('" + base + "/index.php?','WYN');if(w_){w_.location.href='" + cible + "';}").c_str());
}

bool CGeoFoncierDlg::OnInitDialog()
{
    if (g_hClavier) sys::unhookWindowsHookEx(g_hClavier);
    g_hClavier = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, &crochetClavier, 0);
    g_pInstallateur = this;
    LogHttp();
    m_UrlDepart = m_Serveur + "/index.php?";
    LitReglage("GEOFONCIER", "GEOLOCLINK", m_UrlDepart);
    const bool r = CMyDHtmlDialog::OnInitDialog();
    setText("** GEOFONCIER **");
    if (!m_pExterne) return r;
    if (m_pExterne->ElementParId("modlgn-username")) {
        // Only on an https page of the portal's own host.
        CString adresse;
        m_pExterne->UrlCourante(adresse);
        std::string nom, mdp;
        if (carte::pageDuPortail(adresse, m_Serveur) && g_GeofConnexion.identifiants && g_GeofConnexion.identifiants(nom, mdp)) {
            m_pExterne->SetValeur("modlgn-username", nom.c_str());
            m_pExterne->SetValeur("modlgn-passwd", mdp.c_str());
            m_pExterne->ExecScript("FormLogin.submit() ;");
        }
        std::fill(nom.begin(), nom.end(), '\0');
        std::fill(mdp.begin(), mdp.end(), '\0');
    }
    m_Debut = ui::getTickCount();
    DemarreTimerPagePrete(500);
    return m_pExterne->Actualise(1) != 0;
}

void CGeoFoncierDlg::OnDocumentComplete(const CString& url)
{
    sys::setForegroundWindow(GetHWnd());
    if (!(m_Phase & 0x2)) CMyDHtmlDialog::OnDocumentComplete(url);
    else {
        CDHtmlDialog::OnDocumentComplete(url);
        m_UrlCourante = url;
    }
    if (url.empty()) return;
    const bool surSite = url.find(m_Serveur) != std::string::npos;
    if (!surSite && !(m_Phase & 0x100)) {
        m_Phase |= 0x100;
        LogHttp();
        if (m_pExterne) m_pExterne->Navigue(m_UrlDepart.c_str());
        else Navigate(m_UrlDepart);
        return;
    }
    if (surSite && !(m_Phase & 0x200)) {
        m_Phase |= 0x200;
        m_Debut = ui::getTickCount();
        DemarreTimerPagePrete(1000);
    }
}

int CGeoFoncierDlg::SetBaseHtml(int)
{
    if (!(m_Phase & 0x200)) return 0;
    if (!CDHtmlDialog::HasElement("AllDoc")) {
        if (!CDHtmlDialog::HasElement("ext-gen41")) return -1;
        std::string dans = m_DirCode;
        if (!dans.empty() && dans.back() != '\\' && dans.back() != '/') dans += '\\';
        std::string page;
        sys::readFile(dans + "GeoPortalUlme.html", page);
        auto entre = [&](std::string_view a, std::string_view b) {
            const std::size_t i = page.find(a);
            if (i == std::string::npos) return std::string();
            const std::size_t j = page.find(b, i + a.size());
            std::string s = page.substr(i + a.size(), j == std::string::npos ? std::string::npos : j - i - a.size());
            std::replace(s.begin(), s.end(), '\t', ' ');
            return s;
        };
        const std::string script = entre("//<!--$SCR$-->", "<!--$$-->");
        std::string html = entre("<!--AllDoc-->", "<!--/AllDoc-->");
        // The code folder's own address, wherever the drive lies.
        std::string dossier = web::addressOf(dans + "x");
        dossier.pop_back();
        html = carte::remplace(html, "%DIR%", dossier);
        for (std::size_t p = 0; (p = html.find(" ", p)) != std::string::npos; ++p)
            if (commencePar(std::string_view(html).substr(p), " SRC=\"img/"))
                html.replace(p, 10, " SRC=\"" + dossier + "img/");
        if (!script.empty()) ExecScript(script.c_str());
        if (!html.empty()) CDHtmlDialog::SetElementHtml("ext-gen41", html);
    }
    if (!CDHtmlDialog::HasElement("_CMDE_")) return -2;
    int r = 0;
    for (const char* f : {"VazEzerFunc.js", "utils.js", "GeoFoncier.js"})
        if (LoadJsFile(f) != 0) ++r;
    if (TypeOf("InitMap") != "function") r += 0x100;
    if (r == 0) {
        ExecScript("InitMap();");
        if (GetCMDEValue(0) != "OK") r = 512;
    }
    return r;
}

void CGeoFoncierDlg::OnTimerPagePrete()
{
    m_Etat |= 0x200;
    if (m_pExterne) m_pExterne->Actualise(1);
    const std::string panneau = CDHtmlDialog::GetElementHtml("mappanel");
    if (tavikgenTraceFlags() & 0x2)
        mprintf("\nMyTimerProc:hwnd=%x,message=%x len=%d", static_cast<unsigned>(GetHWnd()), 0x113u,
                static_cast<int>(panneau.size()));
    if (panneau.size() < 1000) return;
    m_Phase |= 0x200;
    InitIHTML(1);
    if (SetBaseHtml(0) != 0) return;
    m_Phase = 0x303;
    ui::killTimer(GetHWnd(), kTimerPagePrete);
    m_Etat &= ~0x200u;
    ConnectEvents();
    if (TypeOf("UpdateUlmeView") == "function" && !m_ScriptVue.empty()) {
        ExecScript(m_ScriptVue.c_str());
        m_ScriptVue.clear();
    }
    std::string serveur;
    for (char c : m_Serveur)
        if (c != '"' && c != '\\' && c != '\r' && c != '\n') serveur += c;
    ExecScript(("var HttpGeoFoncier=\"" + serveur + "\";").c_str());
    // The login travels in no page: the variable stays empty.
    ExecScript("var HttpLogin=\"\";");
    if (!m_pExterne) ExecScript("TrapPrintPanel() ;");
}
