// menu_cwnd: the recent commands of the CAD host's menu bar, their pop-up
// ("SDC") and the double click on a menu's title. One object of the module,
// made when the module is loaded and destroyed when it is unloaded.
//
//   Recording (the host's window-message filter, FiltreMessages): a
//   WM_COMMAND whose whole 32-bit word is found as an item of the menu bar
//   moves to the front of the list (one entry a command, the list length's
//   most recent kept), becomes its pull-down's default item and the only
//   highlighted item there. Every other message returns at once.
//   List length: N_LIGNE_MENU of "TAVIK" [ACAD] (stores L then R) read at
//   construction: its integer part when in [0, 90), else 10; 0 records
//   nothing. Written back to the local store at destruction.
//   Double click (the thread's WH_MSGFILTER hook, HookMenus): a menu's
//   default item runs (WM_CANCELMODE, then WM_COMMAND with its identifier
//   posted to the main window) when its title, from version 17.2 on,
//   receives a mouse-leave followed within 500 ms by the menu's closing
//   (0xFFFF0000); before 17.2, when its selection comes back within 500 ms
//   of a closing. Times: the dialog layer's clock (ui::getTickCount), so
//   a ui::Driver's waits decide. ACADVER is read once ("19.0s": 19.0; 18.0
//   when it cannot be read).
//   Hidden window: a child of the main window (empty title and rectangle,
//   id 0) made on the first recorded command or the first "SDC"; the
//   WM_MENUSELECT it receives are posted on to the main window.
//   Failure: a missing menu bar or a command that is not on it stops the
//   step, silently.
// Threads: the host's thread (the hook is the loading thread's).
#pragma once

#include <cstdint>
#include <string>

#include "platform/cad/Menus.h"
#include "platform/sys/bus.h"
#include "platform/ui/Window.h"

class menu_cwnd : public ui::Window {
public:
    static constexpr int kMaxCommandes = 100;

    menu_cwnd();
    ~menu_cwnd() override;

    std::uint32_t m_Commandes[kMaxCommandes] = {};  // most recent first; 0 ends the list
    int m_Cree = 0;                                  // the hidden window made
    int m_NbLignes = 0;                              // the list length
    sys::Hhook m_Hook = 0;

    // A menu command run: the list, the pull-down's default and highlight.
    void Enregistre(std::uint32_t commande);
    // The hidden window, made once.
    void CreeFenetre();
    // The "SDC" pop-up of the recent commands.
    void Popup();

    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "menu_cwnd"; }
};

// The module's object.
menu_cwnd& MenuCwnd();

// The filter registered with the host (never swallows a message).
bool FiltreMessages(sys::Msg* message);
// The WH_MSGFILTER hook's procedure.
sys::LResult HookMenus(int code, sys::WParam wParam, sys::LParam lParam);

// The menu (the pull-down holding it) of a command in a menu and its
// sub-menus, its text in texte when given; 0 when none.
cad::MenuHandle ChercheCommande(cad::MenuHandle menu, std::uint32_t commande, std::string* texte = nullptr);
// Runs the first default item of a menu that is no pop-up and whose
// identifier is valid; whether one was found.
bool LanceDefaut(cad::MenuHandle menu);

// The module's state, plain globals as the host's thread alone uses them.
struct EtatDockel {
    std::uintptr_t hWndAcad = 0;       // the host's main window, refreshed at each use
    cad::MenuHandle hMenuBar = 0;      // the menu bar's handle, refreshed at each use
    double AcadVer = 0;                // ACADVER, 0 until read
    std::uint64_t DerniereSelection = 0;  // the last WM_MENUSELECT's value
    cad::MenuHandle DernierMenu = 0;   // the last selected menu, 0 none
    std::uint32_t TempsFermeture = 0;  // the tick of the last menu closing
    bool FermetureVue = false;         // a closing was noted
    std::uint32_t TempsSortie = 0;     // the tick of the last mouse-leave
    bool SortieVue = false;            // a mouse-leave was noted (and not forgotten)
};
EtatDockel& Dockel();
// Refreshes the main window and the menu bar's handle.
void RafraichitFenetres();
