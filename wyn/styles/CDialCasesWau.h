// CDialCasesWau: the WAU symbol tablet, a modeless dialog (template 177)
// that shows one page of the screen parameters' WAU table as a grid of
// cells (symbols, lines, text styles); a click on a cell, or a number or
// a name typed in 1229, starts the host's input of that element through a
// command string. Four tablets at most, numbers 0 to 3, each built on its
// first opening and kept until it is destroyed.
//
//   Page model: the page elements (kind 1006) define the pages; cell k
//   (mini <= k <= maxi) shows the element numbered appel + k, looked for
//   among the symbols, then the lines, then the styles, an element of
//   another page passed over when the current page number is above 0. Cell
//   0, when empty, is the temporary zoning line. Compressed, the filled
//   cells are packed from position 1 behind cell 0.
//   A symbol family (1ARBRE, 2ARBRE, 3ARBRE) shows the variant of the
//   input mode's number of points, else the next existing one in the cycle
//   1, 2, 3 (a variant exists when its plane slot is set and its name is
//   found in the symbol table).
//   Commands (through SendMenuCommand, ^C as the control code 3): '*',
//   two cancels and "(exi_typ \"SSNOM\" -2) K 0 N" (K 2 symbol, 6 line, 7
//   style; N the element's number); a line in the figure mode
//   "Substitution" gives "SSUBSTITUE"; the zoning line "*^C^C(exi_typ
//   \"SSFIX\" -3) 6 0 BYLAYER".
//   Registry, under the profile's key "Vek DialMenus": "CasesPage" (tablet
//   0) or "CasesPage%d", twelve integers: reduced rectangle bottom, left,
//   right, top; expanded rectangle the same; columns; compress flag; label
//   mode; mouse-buttons flag. Read when the tablet is built (fewer values
//   leave the others at their defaults, columns below 2 give 2), written
//   when it is destroyed and by the palettes' state save.
//   LISP symbols (written when a mode is chosen once a drawing has been
//   loaded, read each time the tablet is shown): modnbr (input mode, real),
//   modsub
//   (substitution, short), modlgn (figure code, short), lisp_modfig
//   (figure rank, short); modtxt, modimp, modgrp, modmot read by the FLAGS
//   menu.
//   Fold: a reduced strip that unfolds after the mouse has rested on it
//   (a 30 ms timer; the count starts at -2, -60 after each fold change)
//   and folds back when the mouse has been more than 4 pixels outside for
//   3 ticks or another tablet is the one unfolded.
//   Threads: the host's main thread; the timer runs on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wyn/drafting/GsPreview.h"
#include "platform/sys/screen.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListView.h"

class CTbl;
class CWauElement;
struct wau_jeu;

constexpr int IDD_CASES_WAU = 177;
// Posted to a tablet that its own messages close ("Clore WAU", 1149): it
// is destroyed once they are over.
constexpr unsigned WM_WAU_DETRUIT = 0x0400 + 0x150;
// The controls.
enum : int {
    IDC_WAU_GRILLE = 1220, IDC_WAU_PAGE = 1221, IDC_WAU_COLONNES = 1224, IDC_WAU_COMPRESSE = 1225,
    IDC_WAU_LIBELLES = 1227, IDC_WAU_TYPE = 1228, IDC_WAU_CHOIX = 1229, IDC_WAU_TIT = 1230,
    IDC_WAU_SAISIE = 1232, IDC_WAU_SUBSTITUTION = 1234, IDC_WAU_FIGURE = 1235, IDC_WAU_APERCU = 1237,
    IDC_WAU_TITRE = 1319, IDC_WAU_FLAGS = 1148, IDC_WAU_FERME = 1149, IDC_WAU_SSCOM = 1236,
    IDC_WAU_STAT = 1272, IDC_WAU_DYN = 1275, IDC_WAU_POLY = 1239, IDC_WAU_CONTOUR = 1274,
    IDC_WAU_CENTRO = 1273, IDC_WAU_1PT = 1276, IDC_WAU_2PTS = 1278, IDC_WAU_3PTS = 1277,
    IDC_WAU_SOURIS = 1242,
};

// One cell of a tablet.
struct wau_case {
    int genre = 0;          // 1 the temporary zoning line, 2 symbol, 6 line, 7 text style
    int numero = 0;         // the element's number (less the page's appel: its number on the page)
    int numero_general = 0;
    std::int32_t couleur = 0;
    char nom[29] = {};      // a family's name carries the variant digit chosen
    char titre[99] = {};    // the element's TIT
    std::int32_t plans[3] = {};  // three for symbols, one otherwise
    int variante = 0;       // 1 to 3 for a family, 0 otherwise
    char nom_plan[33] = {};  // the name of the chosen variant's plane
};

// The cell chosen last in a tablet (a copy, valid until the next choice),
// null before any.
extern wau_case* wau_case_courante;

class CDialCasesWau : public ui::Dialog {
public:
    CDialCasesWau(int numero, sys::Hwnd parent);
    // Writes the registry value, then destroys the controls.
    ~CDialCasesWau() override;

    bool onInitDialog() override;
    // Enter does nothing; Cancel folds, but for the Escape key.
    void onOK() override;
    void onCancel() override;
    void doDataExchange(ui::DataExchange& dx) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    bool onNotify(const ui::NmHdr& header, ui::LResult* result) override;
    // A tablet whose window is destroyed leaves its slot and is deleted.
    void postNcDestroy() override;
    std::string_view typeName() const override { return "CDialCasesWau"; }

    // The fold state: 1 reduced, 2 expanded, with 8 when expanded by the
    // mouse (16, the window large enough for the grid, is kept).
    void SetRepli(int etat);
    // The window moved to the rectangle of its state.
    void Place();
    // One tick of the 30 ms timer.
    void Minuterie();
    // The registry value: its name, its text, its reading.
    std::string NomRegistre() const;
    std::string Etat() const;
    void LitEtat(const std::string& texte);
    void EcritRegistre() const;
    // The modes from the LISP symbols, and written back.
    void LitSymboles();
    void EcritSymboles() const;
    // The element chooser on the text of 1229.
    void Choix();
    // The grid rebuilt for the cells, the label mode and the columns.
    void ConstruitGrille();
    // The cell under a point of the grid's client area (-1 none).
    int CaseEn(ui::Point client) const;
    // A click on a cell: its command sent.
    void Clic(int cellule);
    // The title line and the preview for the cell under the mouse.
    void Survol(int cellule);
    void Apercu(const wau_case& cellule);
    // The FLAGS menu at a screen point.
    void Drapeaux(ui::Point ecran);
    // Number of points of the input mode (1 to 3).
    int NombrePoints() const;
    // The columns of the grid, the label column's presence.
    int Colonnes() const;
    bool ColonneLibelles() const { return !compresse; }
    // The grid's owner drawing of one row.
    void dessineLigne(const ui::DrawItemStruct& d);

    int numero;
    std::string page_texte;   // the current page text (the entry cut at ':')
    int page_numero = 0;      // its page element's number, 0 when not a page
    int appel = 0;            // the page's appel
    std::vector<std::unique_ptr<wau_case>> cases;
    sys::Rect rect_reduit{0, 200, 20, 300};
    sys::Rect rect_deplie{0, 200, 500, 550};
    int repli = 1;
    std::string colonnes = "10";
    int compresse = 0;
    int mode_libelle = 3;
    static int boutons_souris;   // shared by the four tablets
    int mode_saisie = 0;         // index in the input modes
    int mode_substitution = 0;
    int mode_figure = 0;         // index in the figures
    int courantes[3] = {-1, -1, -1};  // general numbers of the last symbol, line and style clicked
    std::string type_texte, tit_texte;
    int compteur = -2;
    bool minuterie_active = false;
    int survolee = -1;
    int colonnes_grille = 0;  // the columns of the grid built last
    int largeur_colonne = 40;
    CGsPreviewCtrl apercu;

private:
    class Grille;
    void changeModeSaisie(int index);
    void changeSubstitution(int index);
    void changeFigure(int index);
    void disposition();
    void envoieSimple(const char* commande, bool plie);
    bool place_ = true;    // moving the window ourselves (or not placed yet): its rectangle is not taken
    bool echap_ = false;   // the Cancel comes from the Escape key
    bool change_ = false;  // 1229 being put back by the chooser
    int dehors_ = 0;       // ticks spent outside while unfolded by the mouse
    std::unique_ptr<ui::Window> grilleSouris_;
    std::unique_ptr<ui::Window> saisie_;
    std::vector<std::unique_ptr<cad::Drawable>> dessins_;
};

// The tablet of a number (null when not built).
CDialCasesWau* wau_tablette(int numero);
// Opens tablet 0 to 3: builds it, creates its window (a child of the host's
// main window at its reduced rectangle) or takes its fields, shows it; 1
// when shown, 0 for another number or a tablet shown already.
int wau_tablette_ouvre(int numero);
// Destroys a tablet (its registry value written); from within its own
// messages too (its window destroyed first, the object after).
void wau_tablette_detruit(int numero);
// Whether a tablet exists and its window is shown.
bool wau_tablette_visible(int numero);
// The tablets' common mouse-buttons flag.
int wau_option_commune();
// Rebuilds by bits: 1 the page list, 2 the current page, 4 the cells, 8 the
// grid.
void wau_pages_liste(CDialCasesWau* tablette, int quoi);
// A new cell for an element of a kind (2 symbol, 6 line, 7 style) of a
// table; null for none. The tablet (or null) gives the input mode.
std::unique_ptr<wau_case> wau_case_cree(const CDialCasesWau* tablette, int genre, const CWauElement* element,
                                        CTbl* table);
// The zoning line.
std::unique_ptr<wau_case> wau_case_zonage();
// The command text of a cell (figure mode "Substitution" for lines:
// "SSUBSTITUE").
std::string wau_case_commande(const wau_case& c, bool substitution);
// Sends a cell's command: the text-entry dialog cancelled, the tablet
// folded, the cell made the current one.
void wau_case_envoie(CDialCasesWau* tablette, const wau_case* cellule);
// What the tablets send (SendMenuCommand; tests put a recorder there).
extern int (*wau_envoi)(const char* macro, int pause);
