// The HTML palettes: small tool windows over the CAD host whose content is
// a page of the installation (reference folder "MENUS\p*.htm"). A click on
// a page element sends its command to the host; hovering shows its title;
// the palette folds to a strip and unrolls under the mouse; the page talks
// back through its hidden element "_CMDE_" ("name=value" in its value,
// then its change event). Each palette keeps its rectangles and its page's
// table state under the profile's key "Vek DialPalettes".
//   Commands, help and menu events are taken only from the suite's local
//   pages (web::isLocalAddress): a remote page could otherwise type macros
//   into the host; they are dropped with a trace line.
//   Threads: the host's main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/screen.h"
#include "wyn/host/PaletteCommune.h"

constexpr unsigned IDD_PALETTE = 192;
constexpr int IDC_PALETTE_TITRE = 1319, IDC_PALETTE_FERME = 1148;

class CMenuPalet : public CMenuPaletCommun {
public:
    CMenuPalet(sys::Hwnd parent, const char* nom, const char* url);
    ~CMenuPalet() override;

    // The page's events: handled (1) or not (0).
    int OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source) override;
    void Trace(const std::string& ligne) override;
    virtual int OnDblProjets(IHTMLElement*) { return 0; }
    virtual int OnDblApplis(IHTMLElement*) { return 0; }
    virtual int OnDblNomWau(IHTMLElement*) { return 0; }
    virtual int MajListes(int) { return 0; }

    bool OnInitDialog() override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    std::string_view typeName() const override { return "CMenuPalet"; }

    // Fold state: 1 folded, 2 open, with bit 8 for unrolled by the mouse.
    void SetEtatRepli(int etat);
    // Lays the page out (full: as if the window had moved and resized).
    void Disposition(bool complete);
    // One tick of the 30 ms timer.
    void Roule();
    void DemarreMinuterie();
    // The palette menu at a screen point.
    void Menu(sys::Point ecran);
    // Writes the page as its file's head and the live body; 1 done.
    int SauvePage(const std::string& chemin) { return CMenuPaletCommun::SauvePage(chemin, url); }
    // The state string written under "Vek DialPalettes".
    std::string Etat() const;

    // Handlers of the event map.
    HRESULT OnOverTitre(IHTMLElement* e) override;
    HRESULT OnClickCArx(IHTMLElement* e) override;
    HRESULT OnClickSelect(IHTMLElement* e) override;
    HRESULT OnDblClickProjets(IHTMLElement* e) override;
    HRESULT OnDblClickApplis(IHTMLElement* e) override;
    HRESULT OnDblClickNomWau(IHTMLElement* e) override;

    std::string nom, url, titre, etat_tbl;
    sys::Rect rect_plie{1, 300, 21, 400};
    sys::Rect rect_ouvert{1, 300, 501, 650};
    sys::Rect rect_fenetre{};
    int etat_repli = 1;
    struct {
        bool active = false;
        int compteur = -2;
    } minuterie;
    int largeur_cadre = 0, hauteur_titre = 0;
    bool placee = false;  // the window is on its rectangle (layout follows it)

protected:
    void EnvoieCommande(const std::string& valeur);
};

class CMenuPaletVek : public CMenuPalet {
public:
    using CMenuPalet::CMenuPalet;
    int OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source) override;
    int OnDblProjets(IHTMLElement* e) override;
    int OnDblApplis(IHTMLElement* e) override;
    int OnDblNomWau(IHTMLElement* e) override;
    int MajListes(int) override;
    std::string_view typeName() const override { return "CMenuPaletVek"; }

    int listes = 0;  // 1 projects filled, 2 applications
};

// The open palettes, in their order of opening.
std::vector<CMenuPalet*>& palettes_ouvertes();
// The palette unrolled by the mouse (null: none).
extern CMenuPalet* palette_deroulee;
// The palette and value of the last "FUNCALTI" event.
extern CMenuPalet* palette_altitude;
extern std::string valeur_altitude;
// Stores the launching palette (null: none) and the mode list of the
// automatic altitudes, then sends SALTIAUTO, which takes and clears both.
void alti_auto_demande(CMenuPalet* palette, const char* modes);

// Opens a page (null, "" or "?": a file dialog) into a palette (null: a
// new one): the palette, or null.
CMenuPalet* palette_ouvre(const char* nom, CMenuPalet* palette);
// A Vek palette of that name and page, restored from the registry.
void palette_vek_ouvre(const char* nom, const char* page);
void palettes_detruit();
int palettes_ecran(const char* lettre);
// The pages of the open palettes released.
void palettes_pages_libere();
// Command SCDP.
void SCDP();

// Element access on a palette's page (disp_propriete: PaletteCommune.h).
std::string dhtml_element_valeur(CDHtmlDialog* dialogue, const char* id);
bool dhtml_element_coche(CDHtmlDialog* dialogue, const char* id);
// The selected option of a SELECT element (its index in *option), false
// when none.
bool palette_element_source(CDHtmlDialog* dialogue, const char* id, int* option);
