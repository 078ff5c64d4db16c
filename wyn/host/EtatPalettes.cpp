#include "wyn/host/EtatPalettes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "fundal/console/CMonitors.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Application.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/ViewInput.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/drafting/Curseur.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CDialCasesWau.h"

int etat_palettes = 0;
std::string noms_pages[4];

namespace {

constexpr size_t kValeurMax = 2000;
constexpr unsigned kWmMButtonDown = 0x0207, kWmMButtonUp = 0x0208, kWmMouseWheel = 0x020A,
                   kWmXButtonUp = 0x020C, kWmTimerAcad = 49466;
constexpr sys::WParam kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 0x10;
constexpr int kVkMenu = 18, kVkF1 = 0x70, kVkF13 = 0x7C;

bool filtreEnregistre = false;
sys::Hwnd fenetreActive = 0;

// The filter's own state.
struct EtatFiltre {
    int boutons = 0;          // 1 left with a modifier, 2 middle, 4 right with a modifier
    bool glisse = false;      // the middle button moved while held
    bool coinAttendu = false;  // a zoom window waits for its second corner
    sys::Point appui;         // where the last press was (client)
    sys::WParam touches = 0;  // its key flags
    std::uint32_t tempsAlt = 0;
    bool altAppuye = false;
    int toucheF = 0;  // the function key pressed after Alt (1-13)
    double facteur = 1;
    std::uint32_t dernierZoom = 0;
    bool zoome = false;
};
EtatFiltre f;

sys::Point position(sys::LParam l)
{
    return {static_cast<short>(l & 0xFFFF), static_cast<short>((l >> 16) & 0xFFFF)};
}
sys::LParam lparam(sys::Point p)
{
    return static_cast<sys::LParam>((static_cast<unsigned>(p.x) & 0xFFFF) | ((static_cast<unsigned>(p.y) & 0xFFFF) << 16));
}

std::string commande_courante()
{
    std::u16string noms;
    cad::getVarString(u"CMDNAMES", noms);
    return sys::fromUtf16(noms);
}
bool commence(const std::string& texte, const char* debut) { return texte.compare(0, std::strlen(debut), debut) == 0; }

void envoie(const char16_t* texte)
{
    if (cad::Document* doc = cad::curDocument()) cad::sendStringToExecute(doc, texte, false, false, false);
}

void clic_gauche(sys::Hwnd vue, sys::Point p)
{
    sys::postMessage(vue, sys::WM_LBUTTONDOWN, kMkLButton, lparam(p));
    sys::postMessage(vue, sys::WM_LBUTTONUP, 0, lparam(p));
}

// The message's window is a dialog's, or lies outside the host's main window.
bool hors_vue(sys::Hwnd h)
{
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    for (sys::Hwnd w = h; w; w = sys::getParent(w)) {
        // The document view counts as the main window's, whatever its parent.
        if (w == principale || w == vue) return false;
        if (sys::getClassName(w) == "#32770") return true;
    }
    return true;
}

bool espace_papier()
{
    int tilemode = 1, cvport = 2;
    cad::getVarInt(u"TILEMODE", tilemode);
    cad::getVarInt(u"CVPORT", cvport);
    return tilemode == 0 && cvport == 1;
}

}  // namespace

// ----- Registry.

bool profil_cle(const char* sous_cle, bool supprime, sys::RegKey& cle)
{
    std::u16string profil;
    if (!cad::getVarString(u"CPROFILE", profil)) profil = cad::currentProfile();
    std::u16string complet;
    if (cad::profileRegistryKey(profil, complet) != cad::eOk) return false;
    std::string chemin = sys::fromUtf16(complet);
    const size_t barre = chemin.find('\\');
    chemin = barre == std::string::npos ? std::string() : chemin.substr(barre + 1);
    if (sous_cle && *sous_cle) {
        if (supprime) {
            sys::RegKey parent;
            if (sys::RegKey::open(sys::RegRoot::CurrentUser, chemin, parent) == 0) parent.deleteTree(sous_cle);
        }
        chemin += '\\';
        chemin += sous_cle;
    }
    return sys::RegKey::create(sys::RegRoot::CurrentUser, chemin, cle) == 0;
}

bool profil_lit(const sys::RegKey& cle, const char* nom, std::string& valeur)
{
    std::string texte;
    if (cle.getString(nom, texte) != 0 || texte.size() >= kValeurMax) return false;
    valeur = texte;
    return true;
}

// ----- State saved and restored.

int palettes_restaure()
{
    sys::RegKey cle;
    if (!profil_cle("Vek DialPalettesIni", false, cle)) return 1;
    std::string nom, donnees;
    std::uint32_t type = 0;
    for (std::uint32_t i = 0; i < 1000 && cle.enumValue(i, nom, type, donnees) == 0; ++i) {
        if (type != sys::kRegSz || nom.size() > 100) continue;
        const size_t zero = donnees.find('\0');
        if (zero != std::string::npos) donnees.resize(zero);
        if (donnees.size() > kValeurMax) continue;
        palette_vek_ouvre(nom.c_str(), donnees.c_str());
    }
    return 1;
}

void palettes_sauve_liste()
{
    sys::RegKey cle;
    if (!profil_cle("Vek DialPalettesIni", true, cle)) return;
    for (const CMenuPalet* p : palettes_ouvertes()) cle.setString(p->nom, p->url);
}

void palettes_sauve_etat()
{
    if (!etat_palettes && palettes_ouvertes().empty()) return;
    sys::RegKey cle;
    if (!profil_cle("Vek DialMenus", false, cle)) return;
    std::string etat;
    for (int i = 0; i < 4; ++i) {
        etat += std::to_string(wau_tablette_visible(i) ? 1 : 0) + ",";
        if (const CDialCasesWau* t = wau_tablette(i)) t->EcritRegistre();
    }
    cle.setString("EtatOnLoad", etat);
    Dicwvar("DialMenus", "EtatOnLoad", etat.c_str());
    palettes_sauve_liste();
}

void palettes_ferme()
{
    if (etat_palettes || !palettes_ouvertes().empty()) {
        palettes_sauve_etat();
        etat_palettes &= ~2;
        if (boutons_wyn) {
            boutons_libere(*boutons_wyn);
            delete boutons_wyn;
            boutons_wyn = nullptr;
        }
        if (filtreEnregistre) {
            cad::removeFilterWinMsg(filtre_messages);
            filtreEnregistre = false;
        }
        fil_commandes_arrete();
        for (int i = 0; i < 4; ++i) wau_tablette_detruit(i);
        palettes_detruit();
        etat_palettes = 0;
        return;
    }
    // Nothing open: the feeder still never outlives the palettes.
    fil_commandes_arrete();
}

int SLP_restaure()
{
    etape_chargement &= ~16;
    if (!(etat_palettes & 2)) {
        etat_palettes |= 2;
        for (std::string& n : noms_pages) n.clear();
        sys::RegKey cle;
        std::string etat;
        if (profil_cle("Vek DialMenus", false, cle) && profil_lit(cle, "EtatOnLoad", etat)) {
            int slot = 0;
            for (const char* p = etat.c_str(); *p && slot < 4; ++slot) {
                const char* virgule = std::strchr(p, ',');
                const std::string valeur = virgule ? std::string(p, virgule) : std::string(p);
                if (std::atoi(valeur.c_str()) != 0 && !wau_tablette(slot)) wau_tablette_ouvre(slot);
                if (!virgule) break;
                p = virgule + 1;
            }
        }
        pages_wau_noms();
    }
    if (!boutons_wyn) {
        boutons_wyn = new boutons;
        boutons_init(*boutons_wyn);
        boutons_charge(*boutons_wyn, "AcadButtons", "DEFAULT;PSAISIE;PMODIF;PWAY;SAISISYM;ROTADYN;STX;SSCOM;RDEX;SUBSTSYM;");
    }
    if (!filtreEnregistre) filtreEnregistre = cad::registerFilterWinMsg(filtre_messages);
    palettes_restaure();
    etat_palettes |= 1;
    return 1;
}

void SLP() { SLP_restaure(); }

void SCW()
{
    for (int i = 0; i < 4; ++i)
        if (wau_tablette_ouvre(i)) break;
    pages_wau_noms();
}

// ----- The tablets' frames.

namespace {
constexpr unsigned kWmContextMenu = 0x007B, kWmNcRButtonUp = 0x00A5, kWmCommand = 0x0111, kWmNcHitTest = 0x0084;
constexpr int kHtCaption = 2;
constexpr int kFermeTablette = 1149, kCloreWau = 1;
}  // namespace

bool tablette_cadre_message(int slot, sys::Hwnd fenetre, unsigned message, sys::WParam w, sys::LParam l,
                            sys::LResult* resultat)
{
    if (slot < 0 || slot > 3 || !wau_tablette(slot)) return false;
    // From the tablet's own window the closing waits for its messages.
    auto ferme = [&] {
        if (fenetre && wau_tablette(slot)->hwnd() == fenetre) sys::postMessage(fenetre, WM_WAU_DETRUIT, 0, 0);
        else wau_tablette_detruit(slot);
    };
    auto menu_clore = [&](sys::Point p) {
        ui::Menu menu;
        menu.appendItem(ui::MF_STRING, kCloreWau, "Clore WAU");
        if (ui::trackPopupMenu(menu, ui::TPM_RETURNCMD, p.x, p.y, fenetre) == kCloreWau) ferme();
    };
    if (message == kWmContextMenu || (message == kWmNcRButtonUp && static_cast<int>(w) == kHtCaption)) {
        menu_clore(position(l));
        if (resultat) *resultat = 0;
        return true;
    }
    if (message == kWmCommand && static_cast<int>(w & 0xFFFF) == kFermeTablette) {
        ferme();
        if (resultat) *resultat = 0;
        return true;
    }
    if (message == kWmNcHitTest && fenetre) {
        sys::Rect r;
        sys::getWindowRect(fenetre, r);
        const sys::Hwnd t = ui::findItem(fenetre, 1319);
        const int titre = t ? ui::Window(t).windowRect().bottom - ui::Window(t).windowRect().top : 0;
        const sys::Point p = position(l);
        const int code = cadre_zone(r, p, ui::getSystemMetrics(ui::SM_CXFRAME), titre);
        if (!code) return false;
        if (resultat) *resultat = code;
        if (code == kHtCaption && (ui::getKeyState(ui::VK_RBUTTON) & 0x8000)) menu_clore(p);
        return true;
    }
    return false;
}

int palette_titre_pose(sys::Hwnd dialogue, const char* texte)
{
    if (!texte) return 0;
    if (const sys::Hwnd titre = ui::findItem(dialogue, 1319)) sys::setWindowText(titre, texte);
    return 1;
}

// ----- Monitors.

int fen_acad_moniteur(int moniteur, sys::Rect* rect, sys::Rect* second)
{
    if (!rect) return -1;
    const int nombre = g_Monitors.Update();
    if (nombre < 2 || moniteur >= nombre) return -1;
    if (moniteur < 0) {
        sys::Rect acad;
        sys::getWindowRect(static_cast<sys::Hwnd>(cad::mainWindow()), acad);
        moniteur = g_Monitors.GetBestMonitor(acad, nullptr);
    }
    const int actuel = g_Monitors.GetBestMonitor(*rect, nullptr);
    if (actuel == moniteur) return -1;
    const sys::Rect de = g_Monitors.GetWorkArea(actuel), vers = g_Monitors.GetWorkArea(moniteur);
    const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
    const int dx = cx < (de.left + de.right) / 2 ? vers.left - de.left : vers.right - de.right;
    const int dy = cy < (de.top + de.bottom) / 2 ? vers.top - de.top : vers.bottom - de.bottom;
    for (sys::Rect* r : {rect, second}) {
        if (!r) continue;
        r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    }
    return moniteur;
}

int palette_ecran_choisi(char lettre)
{
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(lettre)));
    const char texte[2] = {l, 0};
    palettes_ecran(texte);
    int cible = -1;
    if (l == 'S') {
        for (int i = 0; i < 4; ++i)
            if (wau_tablette_visible(i)) {
                const int nombre = std::max(1, g_Monitors.Update());
                cible = (g_Monitors.GetBestMonitor(wau_tablette(i)->screenRect(), nullptr) + 1) % nombre;
                break;
            }
    }
    int deplacees = 0;
    for (int i = 0; i < 4; ++i) {
        if (!wau_tablette_visible(i)) continue;
        CDialCasesWau* t = wau_tablette(i);
        const bool deplie = (t->repli & 7) >= 2;
        sys::Rect& courant = deplie ? t->rect_deplie : t->rect_reduit;
        sys::Rect& autre = deplie ? t->rect_reduit : t->rect_deplie;
        int m = fen_acad_moniteur(cible, &courant, &autre);
        if (m < 0) continue;
        rect_place_moniteur(&courant, &m, &autre);
        sys::moveWindow(t->hwnd(), courant);
        ++deplacees;
    }
    return deplacees;
}

void SPSCREEN()
{
    std::u16string reponse;
    if (cad::getString(false, u"Ecran des Palettes : (A) Pour Ecran Autocad ; (S) Pour Swap :", reponse) !=
        cad::RTNORM)
        return;
    const std::string texte = sys::fromUtf16(reponse);
    palette_ecran_choisi(texte.empty() ? 'A' : texte[0]);
}

// ----- The window-message filter.

void filtre_messages_raz() { f = EtatFiltre{}; }

int zoom_curseur(sys::Hwnd fenetre, double facteur, const sys::Point* ecran)
{
    static bool enCours = false;
    if (enCours || facteur <= 0) return 0;
    enCours = true;
    int resultat = 0;
    try {
        const auto vue = fenetre ? fenetre : static_cast<sys::Hwnd>(cad::documentWindow());
        const sys::Point client = ecran ? ui::screenToClient(vue, *ecran) : cad::viewCursor();
        const cad::Point3 c = cad::viewPixelToDisplay(client.x, client.y);
        cad::ViewState v = cad::currentView();
        v.center.x = c.x + (v.center.x - c.x) / facteur;
        v.center.y = c.y + (v.center.y - c.y) / facteur;
        v.height /= facteur;
        cad::setCurrentView(v);
        filtre_points_efface();
        resultat = 1;
    } catch (...) {
        resultat = 0;
    }
    enCours = false;
    return resultat;
}

bool filtre_messages(sys::Msg* m)
{
    if (!m) return false;
    const unsigned message = m->message;
    if (message == kWmTimerAcad || message == sys::WM_TIMER) {
        const sys::Hwnd active = sys::getActiveWindow();
        int pid = 0;
        if (active && (sys::getWindowThreadProcessId(active, &pid), pid == ::getpid())) {
            if (g_pSQuorzTAVIK) {
                g_pSQuorzTAVIK->hWndAcad = cad::mainWindow();
                g_pSQuorzTAVIK->hWndAcad2 = cad::mainWindow();
                g_pSQuorzTAVIK->hWndDoc = cad::documentWindow();
            }
            fenetreActive = active;
            filtre_points_cree();
        }
        return false;
    }
    // A move with the middle button up changes nothing whatever the state:
    // spared the host's variables (one move after another goes through here).
    if (message == sys::WM_MOUSEMOVE && !(f.boutons & 2)) return false;
    const bool souris = message >= sys::WM_MOUSEFIRST && message <= sys::WM_MOUSELAST;
    const bool bouton = (souris && (m->wParam & (kMkLButton | kMkRButton | kMkMButton)) != 0) || f.boutons;
    // An extra button's number lies in the high word (X1 is 0x10000): the
    // pass-through bit cannot apply to it.
    const bool marque = message != kWmXButtonUp && (m->wParam & 0x10000);
    if (vfVar.EtatVue || marque || !wau_option_commune() || var_No_WM_INPUT_StereoMouse ||
        espace_papier() || (!bouton && hors_vue(m->hwnd)) || commence(commande_courante(), "PLOT"))
        return false;
    const sys::Hwnd vue = static_cast<sys::Hwnd>(cad::documentWindow());
    const sys::WParam touches = m->wParam & (kMkShift | kMkControl);
    switch (message) {
    case kWmMouseWheel: {
        const short delta = static_cast<short>((m->wParam >> 16) & 0xFFFF);
        const double pas = std::sqrt(2.0);
        f.facteur = delta > 0 ? f.facteur * pas : f.facteur / pas;
        if (f.zoome && m->time - f.dernierZoom < 60) return true;
        try {
            const sys::Point ecran = position(m->lParam);
            if (zoom_curseur(vue, f.facteur, &ecran)) {
                f.facteur = 1;
                f.dernierZoom = m->time;
                f.zoome = true;
            }
        } catch (...) {
            sys::messageBox(0, "Erreur de Zoom Souris ; prévenir Vormanel", "Wyn", sys::MB_OK);
        }
        return true;
    }
    case kWmMButtonDown: {
        if (f.coinAttendu) {
            f.coinAttendu = false;
            const std::string c = commande_courante();
            if (commence(c, "ZOOM") || commence(c, "PAN")) {
                clic_gauche(vue, position(m->lParam));
                return true;
            }
        }
        f.boutons |= 2;
        f.glisse = false;
        f.appui = position(m->lParam);
        f.touches = touches;
        return touches != 0;
    }
    case sys::WM_MOUSEMOVE:
        if (f.boutons & 2) {
            const sys::Point p = position(m->lParam);
            if (std::abs(p.x - f.appui.x) > 3 || std::abs(p.y - f.appui.y) >= 4) f.glisse = true;
        }
        return false;
    case kWmMButtonUp: {
        if (!(f.boutons & 2)) return false;
        f.boutons &= ~2;
        const sys::WParam t = f.touches | touches;
        if (t == kMkControl) {
            envoie(u"'_zoom _w\r");
            clic_gauche(vue, f.appui);
            f.coinAttendu = true;
            return true;
        }
        if (t == kMkShift) {
            envoie(u"'_zoom _p\r");
            return true;
        }
        if (t == (kMkShift | kMkControl)) {
            sd_ini(0, 0);
            cad::redraw(nullptr, 1);
            envoie(u"'_zoom _e\r");
            return true;
        }
        if (f.glisse || m->wParam == 256) return false;
        SZOOMC();
        filtre_points_efface();
        const sys::Point p = cad::viewCursor();
        sys::postMessage(vue, sys::WM_MOUSEMOVE, 0, lparam({p.x - 2, p.y}));
        sys::postMessage(vue, sys::WM_MOUSEMOVE, 0, lparam({p.x + 2, p.y}));
        clic_gauche(vue, p);
        return true;
    }
    case sys::WM_LBUTTONDOWN:
        if (!touches || (SelectAcAdInputEnCours & 3) || !boutons_wyn) return false;
        if (touches & kMkShift) {
            f.boutons |= 1;
            f.touches = touches;
            return true;
        }
        if (commence(commande_courante(), "GRIP")) envoie(u"_C\r");
        return false;
    case sys::WM_LBUTTONUP:
        if (!(f.boutons & 1)) return false;
        f.boutons &= ~1;
        if (boutons_wyn) bouton_execute(*boutons_wyn, sys::WM_LBUTTONDOWN, static_cast<unsigned>(f.touches));
        return true;
    case sys::WM_RBUTTONDOWN:
        if (!touches) return false;
        f.boutons |= 4;
        f.touches = touches;
        return true;
    case sys::WM_RBUTTONUP:
        if (!(f.boutons & 4)) return false;
        f.boutons &= ~4;
        if (boutons_wyn) bouton_execute(*boutons_wyn, sys::WM_RBUTTONDOWN, static_cast<unsigned>(f.touches));
        return true;
    case kWmXButtonUp: {
        const unsigned x = static_cast<unsigned>((m->wParam >> 16) & 0xFFFF);
        if (boutons_wyn && (x == 1 || x == 2)) bouton_execute(*boutons_wyn, x, static_cast<unsigned>(touches));
        return false;
    }
    case sys::WM_KEYDOWN:
    case sys::WM_SYSKEYDOWN: {
        const int vk = static_cast<int>(m->wParam);
        if (vk == kVkMenu) {
            f.tempsAlt = m->time;
            f.altAppuye = true;
            return false;
        }
        if (vk >= kVkF1 && vk <= kVkF13 && f.altAppuye && m->time - f.tempsAlt <= 30) {
            f.toucheF = vk - kVkF1 + 1;
            return true;
        }
        return false;
    }
    case sys::WM_KEYUP:
    case sys::WM_SYSKEYUP: {
        const int vk = static_cast<int>(m->wParam);
        if (vk == kVkMenu) {
            f.altAppuye = false;
            return false;
        }
        if (f.toucheF && vk == kVkF1 + f.toucheF - 1) {
            const unsigned numero = static_cast<unsigned>(f.toucheF);
            f.toucheF = 0;
            unsigned mod = 0;
            if (sys::getKeyState(16) < 0) mod |= kMkShift;
            if (sys::getKeyState(17) < 0) mod |= kMkControl;
            if (boutons_wyn) bouton_execute(*boutons_wyn, numero, mod);
            return true;
        }
        return false;
    }
    default: return false;
    }
}
