// A palette of TavikTools: a captionless HTML dialog for one owner window,
// rolled up to a strip or open, opening under a resting mouse and rolling
// up once it has left; its rectangles and table state kept under
// "<root>\Vek DialPalettes", the list of an owner's palettes under
// "<root>\Vek DialPalettesIni" (root: the subkey given, else
// "TAVIK_32\Palettes", of the current user). Pages come from the
// reference folder's "MENUS\".
//   The page sends events through "_CMDE_"; requests to the CAD host's
//   side start with "#*#" and go through SendMenuCommand.
//   Only local pages are shown (web::isLocalAddress).
//   Threads: the program's user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/screen.h"
#include "wyn/host/PaletteCommune.h"

constexpr unsigned IDD_TOOLS_PALETTE = 192, IDR_TOOLS_PAGE = 111;
constexpr int IDC_TOOLS_TITRE = 2192, IDC_TOOLS_FERME = 2193;

class CMenuPalet : public CMenuPaletCommun {
public:
    explicit CMenuPalet(sys::Hwnd owner);
    ~CMenuPalet() override;

    int OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source) override;
    // Fills the page's scale, project and application lists: the number of
    // lists filled.
    virtual int MajListes(int);
    void Trace(const std::string& ligne) override;

    bool OnInitDialog() override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    std::string_view typeName() const override { return "CMenuPalet"; }

    HRESULT OnOverTitre(IHTMLElement* e) override;
    HRESULT OnOverCArxI(IHTMLElement* e) override;
    HRESULT OnClickCArx(IHTMLElement* e) override;
    HRESULT OnClickCArxI(IHTMLElement* e) override;
    HRESULT OnClickSelect(IHTMLElement* e) override;
    HRESULT OnDblClickProjets(IHTMLElement* e) override;
    HRESULT OnDblClickApplis(IHTMLElement* e) override;
    HRESULT OnDblClickNomWau(IHTMLElement* e) override;

    // The registry root of the palette's keys.
    std::string Racine() const;
    // The text written under "Vek DialPalettes".
    std::string Etat() const;
    // A move or resize laid out (taille: the size changed too).
    void Deplacee(bool taille);
    // One tick of the 30 ms timer.
    void Roule();
    void Menu(sys::Point ecran);

    int numero = 0;
    sys::Hwnd proprietaire = 0;
    int processus = 0;
    std::string nom, chemin, titre, sous_cle, etat_tbl;
    sys::Rect rect_plie{0, 300, 20, 400};
    sys::Rect rect_ouvert{0, 300, 500, 650};
    int listes = 0;
    int repli = 0;
    bool minuterie = false;
    int compteur = 0;
    sys::Rect rect_fenetre{};
    bool placee = false;  // on its rectangle: moves are recorded from then

private:
    void EnvoieValeur(const std::string& valeur);
    void MontreTitre();
};

// The open palettes in opening order.
std::vector<CMenuPalet*>& palettes_ouvertes();
// The palette opened by hovering (null: none).
extern CMenuPalet* palette_survol;
// The dialog frame width and the title height, taken at each opening.
extern int largeur_cadre, hauteur_titre;

CMenuPalet* palette_charge(const char* nom, CMenuPalet* palette, sys::Hwnd owner);
int palettes_init_app(sys::Hwnd owner, const char* sous_cle);
int palettes_sauve_app(sys::Hwnd owner, const char* sous_cle);
int palettes_fin_app(sys::Hwnd owner, const char* sous_cle);
int palettes_ecran_app(sys::Hwnd owner, const char* comment);
void palette_etat_sauve(CMenuPalet* palette, const char* sous_cle);
int palette_repli(int etat, CMenuPalet* palette);
// Moves both rectangles to a monitor (-1: the one that best holds the
// window) keeping their distances to the nearest sides: the monitor, -1
// when nothing moved.
int rect_vers_moniteur(int moniteur, sys::Hwnd fenetre, sys::Rect* rect, sys::Rect* second);
// A palette deleted with its window.
void palette_detruit(CMenuPalet* palette);
// A "HELP" value: "file;topic", or a topic alone (a ";" first is no
// split).
void aide_sujet(const std::string& valeur, std::string& fichier, std::string& sujet);
