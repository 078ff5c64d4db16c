// The recent menu commands and the double click on a menu's title
// (menu_cwnd.h).
#include "dockel/menu_cwnd.h"

#include "dockel/Dockel.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/MenuLoop.h"
#include "platform/cad/ResourceStack.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Menu.h"

namespace {

// Keeps a most-recent-first list of menu commands and replays them from a pop-up or a double
// click. Two inputs feed it: FiltreMessages passes WM_COMMAND to Enregistre, which updates the
// list and marks the item as its pull-down's default, while HookMenus watches selections and
// mouse-leaves and has LanceDefaut post that default item when the timing fits. A choice made in
// Popup is posted as WM_COMMAND too, so it can come back through the filter. The timing state sits
// in one EtatDockel, whose handles RafraichitFenetres renews before they are used.
constexpr unsigned kAucun = 0xFFFFFFFF;
constexpr std::uint32_t kDoubleClicMs = 500;
constexpr std::size_t kTexteMax = 10000;
constexpr int kProfondeurMax = 32;  // sub-menus, in case a menu holds itself
constexpr unsigned kTpmCentre = 0x0004, kTpmCentreVertical = 0x0010;

menu_cwnd g_MenuCwnd;

EtatDockel& etat()
{
    static EtatDockel e;
    return e;
}

// Walks depth first in item order and returns the menu that directly holds the command, not the
// one the search began in. An item that opens a sub-menu is entered, but its own identifier is not
// compared.
cad::MenuHandle cherche(cad::MenuHandle menu, std::uint32_t commande, std::string* texte, int profondeur)
{
    const int n = cad::getMenuItemCount(menu);
    for (int k = 0; k < n; ++k) {
        const cad::MenuHandle sous = cad::getSubMenu(menu, k);
        if (!sous && cad::getMenuItemID(menu, k) == commande) {
            if (texte) {
                std::u16string t;
                cad::getMenuString(menu, static_cast<unsigned>(k), t, ui::MF_BYPOSITION);
                *texte = sys::fromUtf16(t).substr(0, kTexteMax);
            }
            return menu;
        }
        if (sous && profondeur < kProfondeurMax)
            if (const cad::MenuHandle m = cherche(sous, commande, texte, profondeur + 1)) return m;
    }
    return 0;
}

void litVersion()
{
    EtatDockel& e = etat();
    if (e.AcadVer != 0) return;
    std::u16string v;
    e.AcadVer = cad::getVarString(u"ACADVER", v) ? fundal::atofC(sys::fromUtf16(v).c_str()) : 18.0;
}

// WM_MENUSELECT seen by the hook; true when it is not to be passed on.
bool selection(const sys::Msg& m)
{
    EtatDockel& e = etat();
    const std::uint64_t sel = m.wParam;
    const auto menu = static_cast<cad::MenuHandle>(m.lParam);
    const std::uint32_t maintenant = ui::getTickCount();
    if (menu) {
        const unsigned drapeaux = static_cast<unsigned>(sel >> 16) & 0xFFFF;
        const unsigned popup = ui::MF_POPUP | cad::kMfHilite | cad::kMfMouseSelect;
        // The unsigned subtraction stays right when the tick counter wraps. The selection must
        // equal the last one noted and be a highlighted title reached with the mouse.
        if (e.FermetureVue && maintenant - e.TempsFermeture < kDoubleClicMs && sel == e.DerniereSelection &&
            (drapeaux & popup) == popup) {
            cad::MenuHandle choisi = menu;
            if (e.AcadVer < 17.2) choisi = cad::getSubMenu(menu, static_cast<int>(sel & 0xFFFF));
            return LanceDefaut(choisi);
        }
        const unsigned avant = static_cast<unsigned>(e.DerniereSelection >> 16) & 0xFFFF;
        // Only a plain item selected with the mouse matches, as a title would also carry MF_POPUP.
        // The count test drops a menu that no longer exists; a default item just left then gets
        // its highlight back.
        if (avant == (cad::kMfHilite | cad::kMfMouseSelect) && e.DernierMenu &&
            cad::getMenuItemCount(e.DernierMenu) >= 0) {
            const auto id = static_cast<unsigned>(e.DerniereSelection & 0xFFFF);
            const unsigned etatItem = cad::getMenuState(e.DernierMenu, id, ui::MF_BYCOMMAND);
            if (etatItem != kAucun && (etatItem & cad::kMfDefault))
                cad::hiliteMenuItem(e.DernierMenu, id, ui::MF_BYCOMMAND | cad::kMfHilite);
        }
        e.DerniereSelection = sel;
        e.DernierMenu = menu;
        return false;
    }
    if (e.AcadVer >= 17.2 && sel == 0xFFFF0000u) {
        // A closing soon after a mouse-leave counts as the double click: with a leave at tick
        // 1000, a closing at 1200 runs the default item and one at 1600 does not. Clearing
        // SortieVue below lets a leave serve one closing at most.
        if (e.DernierMenu && e.SortieVue && maintenant - e.TempsSortie < kDoubleClicMs) LanceDefaut(e.DernierMenu);
        e.DernierMenu = 0;
        e.SortieVue = false;
        return true;
    }
    // DerniereSelection is left as it was, because the next selection is compared with it to
    // recognise the same title.
    e.DernierMenu = 0;
    e.TempsFermeture = maintenant;
    e.FermetureVue = true;
    return false;
}

void sortie(const sys::Msg& m)
{
    EtatDockel& e = etat();
    e.TempsSortie = ui::getTickCount();
    e.SortieVue = true;
    if (e.DernierMenu) return;
    RafraichitFenetres();
    const auto principale = static_cast<sys::Hwnd>(e.hWndAcad);
    // Three moves that end on the real position: from (300, 40) they are (300, 65), (0, 140) and
    // (300, 40).
    const sys::Point points[] = {{m.pt.x, m.pt.y + 25}, {0, m.pt.y + 100}, m.pt};
    for (const sys::Point& p : points) sys::postMessage(principale, sys::WM_MOUSEMOVE, 0, ui::makeLParam(p.x, p.y));
}

}  // namespace

EtatDockel& Dockel() { return etat(); }

menu_cwnd& MenuCwnd() { return g_MenuCwnd; }

void RafraichitFenetres()
{
    etat().hWndAcad = cad::mainWindow();
    etat().hMenuBar = cad::getMenuItemCount(cad::menuBarHandle()) > 0 ? cad::menuBarHandle() : 0;
}

cad::MenuHandle ChercheCommande(cad::MenuHandle menu, std::uint32_t commande, std::string* texte)
{
    if (!menu || commande == 0) return 0;
    return cherche(menu, commande, texte, 0);
}

bool LanceDefaut(cad::MenuHandle menu)
{
    const int n = cad::getMenuItemCount(menu);
    for (int k = 0; k < n; ++k) {
        const unsigned s = cad::getMenuState(menu, static_cast<unsigned>(k), ui::MF_BYPOSITION);
        if (s == kAucun || !(s & cad::kMfDefault) || (s & ui::MF_POPUP)) continue;
        const unsigned id = cad::getMenuItemID(menu, k);
        if (id == kAucun || id == 0) continue;
        RafraichitFenetres();
        const auto principale = static_cast<sys::Hwnd>(etat().hWndAcad);
        // Posted ahead of the command, so that the menu loop is cancelled before the command is
        // handled.
        sys::postMessage(principale, cad::kWmCancelMode, 0, 0);
        sys::postMessage(principale, ui::WM_COMMAND, id, 0);
        return true;
    }
    return false;
}

bool FiltreMessages(sys::Msg* m)
{
    if (m->message != ui::WM_COMMAND) return false;
    menu_cwnd& w = MenuCwnd();
    if (w.m_NbLignes >= 1) w.Enregistre(static_cast<std::uint32_t>(m->wParam));
    return false;
}

sys::LResult HookMenus(int code, sys::WParam wParam, sys::LParam lParam)
{
    if (code >= 0 && lParam) {
        const auto* m = reinterpret_cast<const sys::Msg*>(lParam);
        if (m->message == cad::kWmMenuSelect || m->message == cad::kWmMouseLeave) {
            litVersion();
            if (m->message == cad::kWmMenuSelect) {
                if (selection(*m)) return 1;
            } else if (etat().AcadVer >= 17.2) {
                sortie(*m);
            }
        }
    }
    return sys::callNextHookEx(MenuCwnd().m_Hook, code, wParam, lParam);
}

menu_cwnd::menu_cwnd()
{
    m_Hook = sys::setWindowsHookEx(sys::WH_MSGFILTER, HookMenus, sys::getCurrentThreadId());
    double n = 0;
    getr_ini("TAVIK", "ACAD", "LR", "N_LIGNE_MENU", &n);
    // The bound keeps the length at 89 or less, so the end mark at m_Commandes[m_NbLignes] stays
    // inside the array. 89.9 gives 89, while 90 and -1 give 10; with no stored value n stays 0 and
    // nothing is recorded.
    m_NbLignes = n >= 0 && n < 90 ? static_cast<int>(n) : 10;
}

menu_cwnd::~menu_cwnd()
{
    const double n = m_NbLignes;
    setr_ini("TAVIK", "ACAD", "L", "N_LIGNE_MENU", &n);
    if (m_Hook) sys::unhookWindowsHookEx(m_Hook);
    m_Hook = 0;
}

void menu_cwnd::Enregistre(std::uint32_t commande)
{
    RafraichitFenetres();
    const cad::MenuHandle menu = ChercheCommande(Dockel().hMenuBar, commande);
    if (!menu) return;
    // place stops at the command's old entry, at the first free one or at m_NbLignes. With length
    // 3 and A, B, C held, B gives B, A, C; a new D gives D, A, B, C, and the 0 then written at
    // index 3 drops C.
    int place = 0;
    while (place < m_NbLignes && m_Commandes[place] != commande && m_Commandes[place] != 0) ++place;
    for (int k = place; k > 0; --k) m_Commandes[k] = m_Commandes[k - 1];
    m_Commandes[0] = commande;
    m_Commandes[m_NbLignes] = 0;
    // Set before the loop below, which recognises the item by its default flag.
    cad::setMenuDefaultItem(menu, commande, false);
    CreeFenetre();
    const int n = cad::getMenuItemCount(menu);
    for (int k = 0; k < n; ++k) {
        const unsigned s = cad::getMenuState(menu, static_cast<unsigned>(k), ui::MF_BYPOSITION);
        if (s == kAucun || (s & ui::MF_SEPARATOR)) continue;
        if (s & cad::kMfDefault)
            cad::hiliteMenuItem(menu, static_cast<unsigned>(k), ui::MF_BYPOSITION | cad::kMfHilite);
        else if (s & cad::kMfHilite)
            cad::hiliteMenuItem(menu, static_cast<unsigned>(k), ui::MF_BYPOSITION);
    }
}

void menu_cwnd::CreeFenetre()
{
    // m_Cree alone is not enough: the window is a child and goes when the main window is
    // destroyed, so isWindow decides whether to make it again.
    if (m_Cree && isWindow()) return;
    RafraichitFenetres();
    const auto principale = static_cast<ui::Hwnd>(Dockel().hWndAcad);
    if (!principale) return;
    m_Cree = create(ui::kWindowClass, "", ui::WS_CHILD, ui::Rect{0, 0, 0, 0}, principale, 0) ? 1 : 0;
}

void menu_cwnd::Popup()
{
    // The host takes its resources from this module while the pop-up runs.
    cad::pushResourceHandle(ModuleDockel());
    // Its destructor restores the resource handle on every way out, including the early return for
    // an empty menu and an exception.
    struct Rend {
        ~Rend() { cad::popResourceHandle(); }
    } rend;
    CreeFenetre();
    RafraichitFenetres();
    ui::Menu menu;
    for (int k = 0; k < m_NbLignes && m_Commandes[k]; ++k) {
        std::string texte;
        if (ChercheCommande(Dockel().hMenuBar, m_Commandes[k], &texte))
            menu.appendItem(ui::MF_STRING, static_cast<int>(m_Commandes[k]), texte);
    }
    if (menu.empty()) return;
    const ui::Point p = ui::getCursorPos();
    const auto principale = static_cast<ui::Hwnd>(Dockel().hWndAcad);
    const int choix = ui::trackPopupMenu(menu, kTpmCentre | kTpmCentreVertical | ui::TPM_RETURNCMD | ui::TPM_NONOTIFY,
                                         p.x, p.y, principale);
    // TPM_RETURNCMD hands the choice back instead of sending it, so it is posted here; 0 means
    // that nothing was chosen.
    if (choix > 1) sys::postMessage(principale, ui::WM_COMMAND, static_cast<sys::WParam>(choix), 0);
}

ui::LResult menu_cwnd::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == cad::kWmMenuSelect && Dockel().hWndAcad)
        sys::postMessage(static_cast<sys::Hwnd>(Dockel().hWndAcad), message, wParam, lParam);
    return ui::Window::windowProc(message, wParam, lParam);
}
