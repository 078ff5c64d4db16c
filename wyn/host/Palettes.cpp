#include "wyn/host/Palettes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "fundal/console/CMonitors.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/registry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/metrics.h"
#include "platform/ui/Window.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/mfc/ModuleState.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Projets.h"

CMenuPalet* palette_deroulee = nullptr;
CMenuPalet* palette_altitude = nullptr;
std::string valeur_altitude;

namespace {

constexpr unsigned kWmNcHitTest = 0x0084, kWmWindowPosChanged = 0x0047, kWmMove = 0x0003;
constexpr unsigned kMinuterie = 1, kPeriode = 30;
constexpr int kHtCaption = 2, kHtTopLeft = 13, kHtTopRight = 14, kHtBottomLeft = 16, kHtBottomRight = 17,
              kHtClose = 20;
constexpr unsigned kVkRButton = 2;
constexpr const char* kFiltre = "Fichiers Palette *.htm|*.htm|Tous|*.*||";
constexpr const char* kPageNulle = "Page_Null";
constexpr size_t kEtatMax = 2000;

// The window's smallest and largest sizes, as the platform asks for them.
struct MinMaxInfo {
    sys::Point reserve, tailleMax, positionMax, suiviMin, suiviMax;
};

// The plug-in's template of the palettes.
bool modeleWyn(int id, ui::DialogTemplate& t)
{
    if (id != static_cast<int>(IDD_PALETTE)) return false;
    t = {};
    t.id = id;
    t.title = "";
    t.cx = 100;
    t.cy = 80;
    t.style = sys::WS_POPUP | sys::WS_CAPTION | sys::WS_THICKFRAME;
    t.controls = {ui::label(IDC_PALETTE_TITRE, "Titre", 2, 0, 80, 10, ui::SS_LEFT),
                  ui::pushButton(IDC_PALETTE_FERME, "X", 86, 0, 12, 10)};
    return true;
}
const char* aucuneChaine(unsigned) { return nullptr; }
bool aucuneRessource(std::string_view, std::string_view, std::string&) { return false; }
const AFX_MODULE_STATE g_EtatWyn{"Wyn", modeleWyn, aucuneChaine, aucuneRessource};

bool traces() { return pvg && pvg->DebugFlags != 0; }

bool egal_sans_casse(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void acad_devant()
{
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    if (principale) sys::setForegroundWindow(principale);
}

std::string dossier_ref()
{
    return pvg ? std::string(pvg->DirRef) : std::string();
}

bool differe(const sys::Rect& a, const sys::Rect& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

// "bottom,left,right,top" of a rectangle.
std::string bgdh(const sys::Rect& r)
{
    char t[64];
    std::snprintf(t, sizeof t, "%d,%d,%d,%d", r.bottom, r.left, r.right, r.top);
    return t;
}

// The state string read back: false when malformed (nothing changed).
bool lit_etat(const std::string& texte, sys::Rect& plie, sys::Rect& ouvert, std::string& tbl)
{
    int v[8];
    int lus = 0;
    if (std::sscanf(texte.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &lus) != 8)
        return false;
    plie = {v[1], v[3], v[2], v[0]};
    ouvert = {v[5], v[7], v[6], v[4]};
    const size_t e = texte.find("|EtatTbl=", static_cast<size_t>(lus));
    if (e != std::string::npos) tbl = texte.substr(e + 9);
    return true;
}

sys::Rect fenetre_ecran(sys::Hwnd h)
{
    sys::Rect r;
    sys::getWindowRect(h, r);
    return r;
}

void place(sys::Hwnd h, const sys::Rect& r)
{
    sys::moveWindow(h, r);
}

}  // namespace

std::vector<CMenuPalet*>& palettes_ouvertes()
{
    static std::vector<CMenuPalet*> liste;
    return liste;
}

// ------------------------------------------------------------ CMenuPalet

CMenuPalet::CMenuPalet(sys::Hwnd parent, const char* n, const char* u) : nom(n ? n : ""), url(u ? u : "")
{
    setParentWindow(parent);
    palettes_ouvertes().push_back(this);
}

CMenuPalet::~CMenuPalet()
{
    auto& liste = palettes_ouvertes();
    liste.erase(std::remove(liste.begin(), liste.end(), this), liste.end());
    if (palette_deroulee == this) palette_deroulee = nullptr;
    if (palette_altitude == this) palette_altitude = nullptr;
}

bool CMenuPalet::OnInitDialog()
{
    const bool nulle = egal_sans_casse(nom, kPageNulle);
    if (nulle) rect_plie = {1, 1, 2, 2};
    // The page is asked for once the palette is set up: its "Loaded" may be
    // handled while the navigation is still being waited for.
    const bool resultat = CDHtmlDialog::OnInitDialog();
    if (!nulle) {
        if (nom.find('=') == std::string::npos) {
            const std::string base = nom;
            for (int n = 1; n < 100; ++n) {
                const std::string essai = base + "=" + std::to_string(n);
                const auto& liste = palettes_ouvertes();
                if (std::none_of(liste.begin(), liste.end(),
                                 [&](const CMenuPalet* p) { return p != this && p->nom == essai; })) {
                    nom = essai;
                    break;
                }
            }
        }
        titre = nom;
        sys::RegKey cle;
        std::string texte;
        if (profil_cle("Vek DialPalettes", false, cle) && profil_lit(cle, nom.c_str(), texte)) {
            sys::Rect plie = rect_plie, ouvert = rect_ouvert;
            std::string tbl = etat_tbl;
            if (lit_etat(texte, plie, ouvert, tbl)) {
                rect_plie = plie;
                rect_ouvert = ouvert;
                etat_tbl = tbl;
            }
        }
        int moniteur = fen_acad_moniteur(-1, &rect_plie, &rect_ouvert);
        rect_place_moniteur(&rect_plie, &moniteur, &rect_ouvert);
        int m2 = moniteur;
        rect_place_moniteur(&rect_ouvert, &m2);
    }
    show(sys::SW_SHOWNOACTIVATE);
    modifyStyle(sys::WS_CAPTION, 0);
    largeur_cadre = ui::getSystemMetrics(ui::SM_CXDLGFRAME);
    const sys::Rect t = ui::Window(item(IDC_PALETTE_TITRE)).windowRect();
    hauteur_titre = t.bottom - t.top;
    setItemText(IDC_PALETTE_TITRE, titre);
    etat_repli = 1;
    place(hwnd(), rect_plie);
    placee = true;
    if (!nulle) {
        m_strStartPage = url;
        Navigate(url);
    }
    Disposition(true);
    return resultat;
}

std::string CMenuPalet::Etat() const
{
    return bgdh(rect_plie) + "," + bgdh(rect_ouvert) + "|EtatTbl=" + etat_tbl;
}

void CMenuPalet::Trace(const std::string& ligne)
{
    _print("%s", ligne.c_str());
}

void CMenuPalet::EnvoieCommande(const std::string& valeur)
{
    if (valeur.empty() || !PageLocale("clic")) return;
    if (traces()) _print("\n Entre en ONCLICK(ARX) cmde=%s;", valeur.c_str());
    SetEtatRepli(1);
    if (traces()) _print("SendMenuCommand(%s);", valeur.c_str());
    SendMenuCommand(valeur.c_str(), 0);
}

HRESULT CMenuPalet::OnOverTitre(IHTMLElement* e)
{
    const std::string t = e->get_title();
    if (traces()) _print("\n Entre en OnOverCArx Titre=%s;", t.c_str());
    setItemText(IDC_PALETTE_TITRE, t);
    return com::S_OK;
}

HRESULT CMenuPalet::OnClickCArx(IHTMLElement* e)
{
    EnvoieCommande(e->get_value());
    return com::S_OK;
}

HRESULT CMenuPalet::OnClickSelect(IHTMLElement* e)
{
    web::Page* p = GetPage();
    web::Rect r;
    if (!p || com::failed(p->clientRect(e->id(), r))) return com::S_FALSE;
    const web::Event& ev = e->event();
    // Not on the list's arrow: its last 22 pixels on the right.
    if (ev.y < r.top || ev.y >= r.top + r.height || ev.x >= r.left + r.width - 22) return com::S_FALSE;
    EnvoieCommande(e->get_value());
    return com::S_OK;
}

HRESULT CMenuPalet::OnDblClickProjets(IHTMLElement* e)
{
    OnDblProjets(e);
    return com::S_OK;
}
HRESULT CMenuPalet::OnDblClickApplis(IHTMLElement* e)
{
    OnDblApplis(e);
    return com::S_OK;
}
HRESULT CMenuPalet::OnDblClickNomWau(IHTMLElement* e)
{
    OnDblNomWau(e);
    return com::S_OK;
}

int CMenuPalet::OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source)
{
    const std::string ev = evenement ? evenement : "";
    const std::string v = valeur ? valeur : "";
    if (ev == "mouseover") {
        DemarreMinuterie();
        if (minuterie.compteur < 0 && (etat_repli & 8)) minuterie.compteur = 0;
        return 1;
    }
    if (ev == "Loaded") {
        // The layout's style, the title and the double click: one round trip.
        web::Page::Batch lot(GetPage());
        Disposition(true);
        if (!v.empty()) titre = v;
        setItemText(IDC_PALETTE_TITRE, titre);
        if (source) {
            source->put_title("EtatTbl=" + etat_tbl);
            source->FireEvent("dblclick");
        }
        return 1;
    }
    if (ev == "EtatTbl") {
        etat_tbl = v;
        web::Page* p = GetPage();
        web::Rect fin;
        if (p && p->offsetRect("_FINDOC_", fin) == com::S_OK) {
            rect_ouvert.bottom = rect_ouvert.top + (largeur_cadre + 5) * 2 + hauteur_titre + fin.top;
            if ((etat_repli & 7) >= 2) place(hwnd(), rect_ouvert);
        }
        return 1;
    }
    if (ev == "SENDMENU") {
        if (PageLocale("SENDMENU")) SendMenuCommand(v.c_str(), 0);
        return 1;
    }
    if (ev == "HELP") {
        if (!PageLocale("HELP")) return 1;
        const size_t pv = v.find(';');
        const std::string fichier = pv == std::string::npos ? std::string() : v.substr(0, pv);
        const std::string sujet = pv == std::string::npos ? v : v.substr(pv + 1);
        // The host has no help of its own: its file "acad" goes through the
        // same help engine.
        if (egal_sans_casse(fichier, "ACAD")) DOS::Aide("acad", sujet.c_str(), 0);
        else DOS::Aide(fichier.empty() ? nullptr : fichier.c_str(), sujet.c_str(), 0);
        return 1;
    }
    return 0;
}

void CMenuPalet::DemarreMinuterie()
{
    if (minuterie.active) return;
    minuterie.active = true;
    minuterie.compteur = (etat_repli & 8) ? -60 : -2;
    setTimer(kMinuterie, kPeriode);
}

void CMenuPalet::SetEtatRepli(int etat)
{
    if ((etat_repli & ~(16 | 32)) == etat) return;
    ui::setWindowRgn(hwnd(), {});
    etat_repli = (etat_repli & 16) | (etat & ~(16 | 32));
    place(hwnd(), (etat & 7) >= 2 ? rect_ouvert : rect_plie);
    if (etat & 8) {
        sys::setForegroundWindow(hwnd());
        acad_devant();
        if (!minuterie.active) {
            minuterie.active = true;
            setTimer(kMinuterie, kPeriode);
        }
        minuterie.compteur = -60;
    } else {
        setItemText(IDC_PALETTE_TITRE, titre);
        acad_devant();
        if ((etat & 7) == 1 && minuterie.active) minuterie.compteur = -60;
    }
    etat_repli &= ~32;
}

void CMenuPalet::Roule()
{
    const sys::Point c = ui::getCursorPos();
    const sys::Rect& r = rect_fenetre;
    const int gauche = c.x - r.left, droite = r.right - c.x, haut = c.y - r.top, bas = r.bottom - c.y;
    const int dedans = std::min(std::min(gauche, droite), std::min(haut, bas));
    const bool coin = haut < 20 && (gauche < 20 || droite < 20);
    const bool dehors = dedans < 0 || coin;
    auto arrete = [&] {
        killTimer(kMinuterie);
        minuterie.active = false;
    };
    if (!(etat_repli & 8)) {
        if (dehors) {
            arrete();
            return;
        }
        const int w = r.right - r.left, h = r.bottom - r.top;
        const bool profond = std::min(gauche, droite) > std::min(w / 4, 8) && std::min(haut, bas) > std::min(h / 4, 8);
        if (profond && ++minuterie.compteur >= 0) {
            const int etat = (etat_repli & 7) < 2 && (etat_repli & 16) ? (etat_repli & 7) | 8 : 2 | 8;
            palette_deroulee = this;
            SetEtatRepli(etat);
            minuterie.compteur = -60;
        }
        return;
    }
    const bool autre = palette_deroulee && palette_deroulee != this;
    if (dedans < -4) ++minuterie.compteur;
    if (autre || minuterie.compteur >= 3) {
        arrete();
        if (palette_deroulee == this) palette_deroulee = nullptr;
        SetEtatRepli(1);
        acad_devant();
    }
}

void CMenuPalet::Disposition(bool complete)
{
    if (!hwnd() || !placee) return;
    const sys::Rect r = fenetre_ecran(hwnd());
    const bool bouge = complete || differe(r, rect_fenetre);
    const bool taille = complete || r.right - r.left != rect_fenetre.right - rect_fenetre.left ||
                        r.bottom - r.top != rect_fenetre.bottom - rect_fenetre.top;
    rect_fenetre = r;
    etat_repli |= 32;
    if (bouge) {
        if ((etat_repli & 7) < 2) {
            rect_plie = r;
            int m = -1;
            if (rect_place_moniteur(&rect_plie, &m, &rect_ouvert) & 1) {
                place(hwnd(), rect_plie);
                rect_fenetre = fenetre_ecran(hwnd());
            }
        } else if (etat_repli & 16) {
            rect_ouvert = r;
            int m = -1;
            rect_place_moniteur(&rect_ouvert, &m, g_Monitors.Update() > 1 ? &rect_plie : nullptr);
        }
    }
    if (taille) {
        const sys::Rect client = clientRect();
        const int w = client.right - client.left, h = client.bottom - client.top;
        if (const sys::Hwnd pane = item(AFX_IDC_BROWSER))
            sys::moveWindow(pane, sys::Rect{0, hauteur_titre, w, std::max(h, hauteur_titre)});
        const bool montre = w > 120;
        if (const sys::Hwnd t = item(IDC_PALETTE_TITRE)) {
            sys::moveWindow(t, sys::Rect{largeur_cadre, 0, std::max(w - largeur_cadre - 20, largeur_cadre), hauteur_titre});
            sys::showWindow(t, montre ? sys::SW_SHOW : sys::SW_HIDE);
        }
        if (const sys::Hwnd b = item(IDC_PALETTE_FERME)) {
            sys::moveWindow(b, sys::Rect{std::max(w - 18, 0), 0, std::max(w, 18), hauteur_titre});
            sys::showWindow(b, montre ? sys::SW_SHOW : sys::SW_HIDE);
        }
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    const bool petit = (etat_repli & 7) < 2 && w * h <= 24000;
    web::Page* p = GetPage();
    // One round trip; a page without "Closed" refuses it.
    if (petit) {
        etat_repli &= ~16;
        if (p)
            p->setStyles("Closed",
                         {{"display", ""}, {"width", std::to_string(w - 10) + "px"}, {"height", std::to_string(h) + "px"}});
    } else {
        etat_repli |= 16;
        if (p) p->setStyle("Closed", "display", "none");
    }
}

void CMenuPalet::Menu(sys::Point ecran)
{
    ui::Menu menu;
    char recharger[400];
    std::snprintf(recharger, sizeof recharger, "Recharger '%s'", GetCurrentUrl().c_str());
    menu.appendItem(ui::MF_STRING, 5, "Aide sur l'utilisation des Palette");
    menu.appendItem(ui::MF_STRING, 1, recharger);
    menu.appendItem(ui::MF_STRING, 2, "Charger un autre fichier dans cette Palette ");
    menu.appendItem(ui::MF_STRING, 3, "Nouvelle Palette ");
    menu.appendItem(ui::MF_STRING, 4, "Sauver cette palette dans un Fichier");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, 10, "Clore Cette Palette");
    const int choix = ui::trackPopupMenu(menu, ui::TPM_RETURNCMD, ecran.x, ecran.y, hwnd());
    switch (choix) {
    case 5: DOS::Aide(nullptr, "PAL_PALETTES", 0); break;
    case 1: Navigate(GetCurrentUrl()); break;
    case 2: palette_ouvre(nullptr, this); break;
    case 3: palette_ouvre(nullptr, nullptr); break;
    case 4: {
        CFileDialog dlg(0, ".Htm", url.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFiltre);
        if (dlg.DoModal() == ui::IDOK) SauvePage(dlg.GetPathName());
        break;
    }
    case 10: post(sys::WM_CLOSE); break;
    default: break;
    }
}

bool CMenuPalet::onCommand(int id, unsigned code, ui::Hwnd control)
{
    if (id == IDC_PALETTE_FERME) {
        post(sys::WM_CLOSE);
        return true;
    }
    return CMenuPaletCommun::onCommand(id, code, control);
}

ui::LResult CMenuPalet::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    case sys::WM_DESTROY:
        if (!egal_sans_casse(nom, kPageNulle)) {
            sys::RegKey cle;
            if (profil_cle("Vek DialPalettes", false, cle)) cle.setString(nom, Etat());
        }
        if (minuterie.active) killTimer(kMinuterie);
        minuterie.active = false;
        break;
    case ui::WM_GETMINMAXINFO:
        if (lParam) {
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            info->suiviMin = {20, 25};
            return 0;
        }
        break;
    case ui::WM_SETCURSOR: {
        int pid = 0;
        const int code = static_cast<int>(lParam & 0xFFFF);
        sys::getWindowThreadProcessId(sys::getForegroundWindow(), &pid);
        if (pid == ::getpid() && code != kHtTopLeft && code != kHtTopRight && code != kHtBottomLeft &&
            code != kHtBottomRight && code != kHtClose)
            DemarreMinuterie();
        break;
    }
    case kWmWindowPosChanged:
    case kWmMove:
    case sys::WM_SIZE: {
        const ui::LResult r = CMenuPaletCommun::windowProc(message, wParam, lParam);
        Disposition(false);
        return r;
    }
    case sys::WM_TIMER:
        if (wParam == kMinuterie) {
            Roule();
            return 0;
        }
        break;
    case ui::WM_CONTEXTMENU: {
        sys::Point p{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
        Menu(p);
        return 0;
    }
    case kWmNcHitTest: {
        const sys::Point p{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
        const int code = cadre_zone(fenetre_ecran(hwnd()), p, largeur_cadre, hauteur_titre);
        if (!code) break;
        if (code == kHtCaption && (ui::getKeyState(kVkRButton) & 0x8000)) Menu(p);
        return code;
    }
    default: break;
    }
    return CMenuPaletCommun::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ CMenuPaletVek

int CMenuPaletVek::MajListes(int)
{
    listes = 0;
    int n = 0;
    std::string echelle;
    web::Page* p = GetPage();
    if (!p) return 0;
    if (p->value("ECHELLE", echelle) == com::S_OK && (echelle.empty() || echelle == "0")) {
        double e = 0;
        char t[64];
        if (dessin_echelle(e) && e > 0) std::snprintf(t, sizeof t, "%.0f", e * 10000);
        else std::snprintf(t, sizeof t, "500");
        p->setValue("ECHELLE", t);
        p->fire("ECHELLE", "change");
    }
    std::string html;
    auto ouverture = [&](const char* id, std::string& tete) {
        if (com::failed(p->outerHtml(id, html))) return false;
        const size_t fin = html.find('>');
        if (fin == std::string::npos) return false;
        tete = html.substr(0, fin + 1);
        return true;
    };
    std::string tete;
    if (ouverture("Projets", tete)) {
        std::string liste = tete;
        for (Projet* pr = etat_base.projets; pr; pr = pr->suivant) {
            char ligne[200];
            std::snprintf(ligne, sizeof ligne, "<OPTION id='Opt'%s>%d:%s</OPTION>\r",
                          pr == etat_base.courant ? " selected" : "", pr->numero, pr->titre);
            liste += ligne;
        }
        liste += "</SELECT>";
        p->setProperty("Projets", "outerHTML", com::Variant::text(liste));
        listes |= 1;
        ++n;
    }
    if (ouverture("Applis", tete)) {
        std::string liste = tete;
        Projet* courant = etat_base.courant;
        if (courant) {
            for (ItemBase* i = static_cast<ItemBase*>(courant->premier); i; i = i->suivant) {
                if (i->type != 'R') continue;
                const auto* a = reinterpret_cast<const Application*>(i);
                char ligne[200];
                std::snprintf(ligne, sizeof ligne, "<OPTION id='Opt'%s>%s:%s</OPTION>\r",
                              static_cast<void*>(i) == courant->courant ? " selected" : "", a->nom, a->titre);
                liste += ligne;
            }
        }
        liste += "</SELECT>";
        p->setProperty("Applis", "outerHTML", com::Variant::text(liste));
        listes |= 2;
        ++n;
    }
    return n;
}

int CMenuPaletVek::OnDblProjets(IHTMLElement* e)
{
    web::Page* p = GetPage();
    std::vector<web::Option> options;
    if (!p || com::failed(p->options(e->id(), options))) return 0;
    for (const web::Option& o : options) {
        if (!o.selected) continue;
        if (Projet* pr = prj_cherche(std::atoi(o.text.c_str())); pr && std::atoi(o.text.c_str()) > 0) {
            prj_rend_courant(pr);
            MajListes(-1);
            return 1;
        }
    }
    return 0;
}

int CMenuPaletVek::OnDblApplis(IHTMLElement* e)
{
    web::Page* p = GetPage();
    std::vector<web::Option> options;
    if (!p || com::failed(p->options(e->id(), options)) || !etat_base.courant) return 0;
    for (const web::Option& o : options) {
        if (!o.selected) continue;
        const std::string nomAppli = o.text.substr(0, o.text.find(':'));
        if (ItemBase* a = vc_cherche(nomAppli.c_str(), 'R', etat_base.courant)) {
            etat_base.courant->courant = a;
            return 1;
        }
    }
    return 0;
}

int CMenuPaletVek::OnDblNomWau(IHTMLElement* e)
{
    std::string texte;
    if (e->get_tagName() == "INPUT") {
        texte = e->get_value();
    } else {
        std::vector<web::Option> options;
        if (GetPage() && com::succeeded(GetPage()->options(e->id(), options)))
            for (const web::Option& o : options)
                if (o.selected) texte = o.text;
    }
    sys::messageBox(hwnd(), texte, "NomWau", sys::MB_OK);
    return 1;
}

int CMenuPaletVek::OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source)
{
    if (CMenuPalet::OnPageEvent(evenement, valeur, source)) return 1;
    const std::string ev = evenement ? evenement : "";
    if (ev == "WUser") {
        std::string liste;
        wau_elements_users(valeur, liste);
        if (source) source->put_title(liste);
        return 1;
    }
    if (ev == "FUNCALTI") {
        if (!PageLocale("FUNCALTI")) return 1;
        alti_auto_demande(this, valeur);
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------ functions

void alti_auto_demande(CMenuPalet* palette, const char* modes)
{
    palette_altitude = palette;
    valeur_altitude = modes ? modes : "";
    SendMenuCommand("^C^CSALTIAUTO", 0);
}

CMenuPalet* palette_ouvre(const char* nomDonne, CMenuPalet* palette)
{
    std::string nom = nomDonne ? nomDonne : "";
    std::string chemin;
    const std::string menus = dossier_ref() + "MENUS\\";
    if (nom.empty() || nom == "?") {
        CFileDialog dlg(1, ".Htm", (menus + "p*.htm*").c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFiltre);
        if (dlg.DoModal() != ui::IDOK) return nullptr;
        chemin = dlg.GetPathName();
    } else if (egal_sans_casse(nom, kPageNulle)) {
        chemin = nom;
    } else {
        const size_t barre = nom.find_last_of("\\/:");
        const bool extension = nom.find('.', barre == std::string::npos ? 0 : barre + 1) != std::string::npos;
        const std::string dansMenus = menus + nom + (extension ? "" : ".htm");
        const std::string tel = extension ? nom : nom + ".HTM";
        if (sys::fileExists(dansMenus)) chemin = dansMenus;
        else if (sys::fileExists(tel)) chemin = tel;
        else {
            char message[1200];
            std::snprintf(message, sizeof message, "Palette '%s' Introuvable (%s & %s)", nom.c_str(),
                          pvg ? pvg->DirLocal : "", dossier_ref().c_str());
            sys::messageBox(static_cast<sys::Hwnd>(cad::mainWindow()), message, "Palette", sys::MB_OK);
            return nullptr;
        }
    }
    // The palette's name: the file's, without folder and extension.
    std::string nomPalette = chemin;
    if (const size_t b = nomPalette.find_last_of("\\/"); b != std::string::npos) nomPalette.erase(0, b + 1);
    if (const size_t pt = nomPalette.rfind('.'); pt != std::string::npos) nomPalette.resize(pt);
    if (palette) {
        palette->nom = nomPalette;
        palette->url = chemin;
        palette->Navigate(chemin);
    } else {
        AFX_MANAGE_STATE(&g_EtatWyn);
        palette = new CMenuPalet(static_cast<sys::Hwnd>(cad::mainWindow()), nomPalette.c_str(), chemin.c_str());
        if (!palette->Create(IDD_PALETTE, static_cast<sys::Hwnd>(cad::mainWindow()))) {
            delete palette;
            return nullptr;
        }
    }
    acad_devant();
    return palette;
}

void palette_vek_ouvre(const char* nom, const char* page)
{
    AFX_MANAGE_STATE(&g_EtatWyn);
    auto* p = new CMenuPaletVek(static_cast<sys::Hwnd>(cad::mainWindow()), nom, page);
    if (!p->Create(IDD_PALETTE, static_cast<sys::Hwnd>(cad::mainWindow()))) delete p;
}

void palettes_notifie()
{
    for (CMenuPalet* p : std::vector<CMenuPalet*>(palettes_ouvertes()))
        if (auto* v = dynamic_cast<CMenuPaletVek*>(p); v && v->listes) v->MajListes(-1);
}

void palettes_detruit()
{
    for (CMenuPalet* p : std::vector<CMenuPalet*>(palettes_ouvertes())) {
        if (p->hwnd()) p->destroy();  // deletes it
        else delete p;
    }
}

void palettes_pages_libere()
{
    for (CMenuPalet* p : palettes_ouvertes()) p->ReleasePage();
}

int palettes_ecran(const char* lettre)
{
    auto& liste = palettes_ouvertes();
    if (liste.empty()) return 0;
    int cible = -1;
    if (lettre && (*lettre == 'S' || *lettre == 's')) {
        const int nombre = std::max(1, g_Monitors.Update());
        cible = (g_Monitors.GetBestMonitor(liste.front()->rect_fenetre, nullptr) + 1) % nombre;
    }
    int deplacees = 0;
    for (CMenuPalet* p : liste) {
        int m = fen_acad_moniteur(cible, &p->rect_plie, &p->rect_ouvert);
        if (m < 0) continue;
        rect_place_moniteur(&p->rect_plie, &m, &p->rect_ouvert);
        place(p->hwnd(), (p->etat_repli & 7) >= 2 ? p->rect_ouvert : p->rect_plie);
        p->rect_fenetre = fenetre_ecran(p->hwnd());
        ++deplacees;
    }
    return deplacees;
}

void SCDP()
{
    std::string nom;
    if (cad::isInputPending()) {
        std::u16string reponse;
        if (cad::getString(false, u"Nom du Fichier palette à charger (? si Dialogue Fichier) :", reponse) !=
            cad::RTNORM)
            return;
        nom = sys::fromUtf16(reponse);
    }
    palette_ouvre(nom.c_str(), nullptr);
}

// ------------------------------------------------------------ element access

std::string dhtml_element_valeur(CDHtmlDialog* d, const char* id)
{
    std::string v;
    disp_propriete(d, id, "value", v);
    return v;
}

bool dhtml_element_coche(CDHtmlDialog* d, const char* id)
{
    com::Variant v;
    return d && id && com::succeeded(d->GetElementProperty(id, "checked", &v)) && v.vt() == com::VT_BOOL &&
           v.whole() != 0;
}

bool palette_element_source(CDHtmlDialog* d, const char* id, int* option)
{
    int index = -1;
    if (!d || !id || !d->GetPage() || com::failed(d->GetPage()->selectedIndex(id, index)) || index < 0)
        return false;
    if (option) *option = index;
    return true;
}
