// The symbol tablet's dialog: its controls, the grid, the chooser, the
// fold and the FLAGS menu.
#include "wyn/styles/CDialCasesWau.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/CMonitors.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/registry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"

namespace {

// Draws a page of drawing elements as a grid of cells and sends the one picked to the host,
// whether it was clicked in the grid or typed in the chooser. Control changes go through handlers
// set up in onInitDialog, which update a field, write the LISP symbols where a mode changed, and
// call wau_pages_liste. The window has a folded and an unfolded rectangle; a timer started by the
// cursor message unfolds it under the mouse and folds it again once the mouse has left. Those
// rectangles and the display options are read from the registry at construction and written back
// at destruction.
constexpr int kSansId = -1;
// Timer period in milliseconds. The counters in Minuterie are in ticks of it, so 60 ticks are
// about 1.8 seconds.
constexpr unsigned kMinuterie = 1, kPeriode = 30;
// Window area in square pixels from which disposition shows the grid: a 200 x 120 window (24000)
// hides it, a 201 x 120 one (24120) shows it.
constexpr int kAireGrille = 24001;

// An input mode. The whole part of valeur, held to 1 to 3, is the number of points (NombrePoints);
// the tenths tell apart modes with the same count.
struct ModeSaisie {
    const char* nom;
    double valeur;
};
// The position here is mode_saisie and also the combo's row, so new entries change the meaning of
// both. The 1Pt, 2Pts and 3Pts buttons pass 0, 1 and 2 and rely on those three coming first.
constexpr ModeSaisie kModes[] = {{"1Pt", 1.0},  {"2Pts", 2.0}, {"3Pts", 3.0},    {"1Pt+Z", 1.3},    {"2Pt+Z", 2.3},
                                 {"1P+H", 2.5}, {"2P+H", 3.5}, {"1Pt+L+H", 3.2}, {"diagonale", 3.7}};
const char* const kSubstitutions[] = {"Saisie", "Substitution", "Saisie+Z", "Substit+Rot", "Centroide"};
// Positions 0 to 3 go out as bits of modlgn, positions 4 to 8 as 1 to 5 in lisp_modfig.
// LitSymboles, EcritSymboles and changeFigure all depend on this order.
const char* const kFigures[] = {"Polyline",    "3DFACE",         "CONTOUR",    "Maille",      "Cercle Centre",
                                "Cercle 3Pts", "Rectangle 3Pts", "Rect.Boite", "Substitution"};
const char* const kLibelles[] = {"No Cases", "Noms", "NosGen", "Nos & Noms", "NosGen&Noms", "Nos&NosGen&Noms"};
const char* const kColonnes[] = {"2", "5", "10", "15", "20", "25", "30"};
constexpr int kFigureSubstitution = 8, kSubstitutionCentroide = 4;

// The tablet unfolded by the mouse (null: none).
CDialCasesWau* tablette_deroulee = nullptr;

// Builds the template in memory, in dialog units. The sizes are just the starting layout:
// disposition later stretches the grid to the window.
ui::DialogTemplate modele()
{
    using namespace ui;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t champ = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    // The preview is a plain sunken label that onInitDialog attaches to apercu, and the grid is
    // owner-drawn, so its rows reach dessineLigne through WM_DRAWITEM. The column combo is the one
    // with an editable text, which is why it needs a focus-loss handler besides the selection one.
    std::vector<ControlSpec> c = {
        label(IDC_WAU_TITRE, "Titre", 2, 0, 315, 10, SS_LEFT | SS_NOPREFIX),
        pushButton(IDC_WAU_FERME, "X", 320, 0, 12, 10),
        label(kSansId, "No/Nom:", 2, 13, 27, 9),
        editBox(IDC_WAU_CHOIX, 29, 12, 50, 12, champ),
        comboBox(IDC_WAU_PAGE, 82, 12, 90, 150, liste),
        label(kSansId, "NbreCol:", 175, 13, 30, 9),
        comboBox(IDC_WAU_COLONNES, 205, 12, 28, 100, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
        checkBox(IDC_WAU_COMPRESSE, "Compresse", 236, 13, 44, 10),
        label(kSansId, "Type:", 2, 27, 20, 9),
        editBox(IDC_WAU_TYPE, 22, 26, 24, 12, champ),
        label(kSansId, "TIT:", 49, 27, 16, 9),
        editBox(IDC_WAU_TIT, 65, 26, 40, 12, champ),
        comboBox(IDC_WAU_LIBELLES, 108, 26, 66, 100, liste),
        comboBox(IDC_WAU_SAISIE, 177, 26, 48, 120, liste),
        comboBox(IDC_WAU_SUBSTITUTION, 228, 26, 52, 100, liste),
        comboBox(IDC_WAU_FIGURE, 2, 40, 60, 150, liste),
        pushButton(IDC_WAU_FLAGS, "FLAGS", 64, 40, 26, 12),
        pushButton(IDC_WAU_SSCOM, "SSCOM", 92, 40, 28, 12),
        pushButton(IDC_WAU_STAT, "STAT", 122, 40, 22, 12),
        pushButton(IDC_WAU_DYN, "DYN", 146, 40, 20, 12),
        pushButton(IDC_WAU_POLY, "POLY", 168, 40, 22, 12),
        pushButton(IDC_WAU_CONTOUR, "CONTOUR", 192, 40, 34, 12),
        pushButton(IDC_WAU_CENTRO, "CENTRO", 228, 40, 30, 12),
        pushButton(IDC_WAU_1PT, "1Pt", 2, 54, 18, 11),
        pushButton(IDC_WAU_2PTS, "2Pts", 22, 54, 20, 11),
        pushButton(IDC_WAU_3PTS, "3Pts", 44, 54, 20, 11),
        checkBox(IDC_WAU_SOURIS, "B.Mouse", 68, 55, 40, 10),
        label(IDC_WAU_APERCU, "", 283, 12, 50, 53, SS_SUNKEN),
        listView(IDC_WAU_GRILLE, 0, 67, 333, 140,
                 LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_VSCROLL | WS_BORDER),
    };
    return dialogTemplate(IDD_CASES_WAU, "", 335, 210, WS_POPUP | WS_THICKFRAME, std::move(c));
}

// The help line of a control under the mouse (null: none).
const char* aideControle(int id)
{
    switch (id) {
    case IDC_WAU_TYPE: return "Couleur Bleu :V=proj.Vectoriel; A=Appli; E=tExtes; autre=1ere Lettre du Nom";
    case IDC_WAU_TIT: return "Couleur Rose : Objets contenant ce texte quelque part dans le NOM le PLAN ou le TITRE";
    case IDC_WAU_CHOIX:
        return "NOMBRE (No_CASE ou No_ABSOLU) ou NOM_OBJET ou *EDF ou ED?F* puis ESPACE pour valider la saisie";
    case IDC_WAU_PAGE: return "Choisissez Votre page WAU de saisie courante";
    case IDC_WAU_COLONNES: return "Nombre de colonnes pour votre tableau WAU";
    case IDC_WAU_COMPRESSE: return "Compresser en n'affichant pas les cases VIDES ";
    case IDC_WAU_SAISIE: return "Mode de saisie de Vos symboles : 1,2 ou 3 ; avec longueur hauteur et z à saisir ou non";
    case IDC_WAU_LIBELLES: return "Mode d'affichage des objets dans les cases (Nos , Noms ou les 2)";
    case IDC_WAU_SOURIS: return "Activer les commandes de Boutons de la souris";
    default: return nullptr;
    }
}

// Takes its text by value, so the upper-casing in place changes a copy and the caller's string
// stays as it was.
std::string majuscules(std::string t)
{
    STR::Majuscules(t.data());
    return t;
}

bool contientSansCasse(const char* texte, const std::string& cherche)
{
    // An empty search text matches nothing here, although find would report it at position 0.
    // Without this test an empty TIT field would colour each filled cell of the grid as a hit.
    if (cherche.empty() || !texte) return false;
    return majuscules(texte).find(majuscules(cherche)) != std::string::npos;
}

// A LISP symbol's number (0 for nil or none).
double symbole(const char16_t* nom)
{
    cad::ResBuf* v = nullptr;
    double n = 0;
    if (cad::getSym(nom, &v) == cad::RTNORM && v) {
        // Numbers of the three LISP kinds and the symbol T (as 1) are accepted; a value of another
        // kind, such as a string, leaves 0. Callers can thus test a flag with != 0.
        if (v->restype == cad::RTREAL) n = v->resval.rreal;
        else if (v->restype == cad::RTSHORT) n = v->resval.rint;
        else if (v->restype == cad::RTLONG) n = v->resval.rlong;
        else if (v->restype == cad::RTT) n = 1;
    }
    cad::relRb(v);
    return n;
}

// Sets a LISP symbol to a real or to a 16-bit integer. modnbr has to go as a real, since its
// tenths are what tell the modes apart.
void poseSymbole(const char16_t* nom, double valeur, bool reel)
{
    cad::ResBuf* v = cad::newRb(reel ? cad::RTREAL : cad::RTSHORT);
    if (reel) v->resval.rreal = valeur;
    else v->resval.rint = static_cast<short>(valeur);
    cad::putSym(nom, v);
    cad::relRb(v);
}

// Calls a LISP function with an optional short argument.
void appelle(const char16_t* fonction, const int* argument)
{
    // An invoke list starts with the function's name and continues with its arguments. The
    // argument is linked behind a, so releasing a at the end releases both.
    cad::ResBuf* a = cad::newRbString(cad::RTSTR, fonction);
    if (argument) {
        cad::ResBuf* n = cad::newRb(cad::RTSHORT);
        n->resval.rint = static_cast<short>(*argument);
        cad::rbAppend(a, n);
    }
    cad::ResBuf* r = nullptr;
    cad::invoke(a, &r);
    cad::relRb(r);
    cad::relRb(a);
}

// Tests a point against the rectangle grown by marge on each side, right and bottom edges
// excluded. With left 0, right 100 and a margin of 4, x from -4 to 103 is inside.
bool dedans(const sys::Rect& r, sys::Point p, int marge)
{
    return p.x >= r.left - marge && p.x < r.right + marge && p.y >= r.top - marge && p.y < r.bottom + marge;
}

// An entity drawn in the preview.
class DessinEntite : public cad::Drawable {
public:
    explicit DessinEntite(cad::Entity* e) : e_(e) {}
    ~DessinEntite() override { delete e_; }
    bool worldDraw(cad::DrawContext* ctx) const override { return ctx->geometry().draw(e_); }

private:
    cad::Entity* e_;
};

// The cell's layer is one of the current application's, or of a layer of
// the current project.
bool planApplication(const char* plan)
{
    Projet* p = etat_base.courant;
    if (!p || !p->courant || !*plan) return false;
    auto* item = static_cast<ItemBase*>(p->courant);
    // The current item is cast to an application only once its type is known to be 'R'; the &&
    // keeps that test ahead of the cast.
    return item->type == 'R' && va_couche_cherche(reinterpret_cast<Application*>(item), plan);
}
// True when the layer name matches the layer pattern (calques) of one of the project's layers. It
// lists the project's layers anew at each call, so dessineLigne asks for it just when the type
// filter holds a V.
bool planProjet(const char* plan)
{
    Projet* p = etat_base.courant;
    if (!p || !*plan) return false;
    Couche* couches[VA_COUCHES_MAX];
    const int n = va_couches("*", p, couches);
    for (int i = 0; i < n; ++i)
        if (STR::Teste_ASCII(plan, couches[i]->calques, nullptr)) return true;
    return false;
}

}  // namespace

// The chooser's edit: Enter appends a blank, which runs the text.
class CRetEditWau : public ui::Window {
public:
    ui::LResult windowProc(unsigned message, ui::WParam w, ui::LParam l) override
    {
        if (message == ui::WM_GETDLGCODE) {
            const auto* m = reinterpret_cast<const sys::Msg*>(l);
            const ui::LResult code = defaultProc(message, w, l);
            // The dialog would otherwise take Enter for its default button and the key would not
            // reach the edit. The extra flag is given for Enter alone, so Tab and Escape keep
            // their dialog meaning.
            return m && m->message == ui::WM_KEYDOWN && m->wParam == ui::VK_RETURN ? code | ui::DLGC_WANTALLKEYS : code;
        }
        if (message == ui::WM_KEYDOWN && w == ui::VK_RETURN) {
            const std::string t = text();
            setText(t + " ");
            return 0;
        }
        return defaultProc(message, w, l);
    }
    std::string_view typeName() const override { return "CRetEditWau"; }
};

// The grid: the mouse over a cell shows it in the title line and the
// preview.
class CDialCasesWau::Grille : public ui::Window {
public:
    explicit Grille(CDialCasesWau& t) : t_(t) {}
    ui::LResult windowProc(unsigned message, ui::WParam w, ui::LParam l) override
    {
        if (message == ui::WM_MOUSEMOVE) t_.Survol(t_.CaseEn(ui::pointOf(l)));
        return defaultProc(message, w, l);
    }

private:
    CDialCasesWau& t_;
};

// numero is set before the body runs, because NomRegistre builds the registry name from it. The
// saved state is read here, before any window exists, so that onInitDialog finds the fields
// filled. Without a saved text the fields keep their defaults.
CDialCasesWau::CDialCasesWau(int n, sys::Hwnd parent) : ui::Dialog(modele(), parent), numero(n)
{
    sys::RegKey cle;
    std::string texte;
    if (profil_cle("Vek DialMenus", false, cle) && profil_lit(cle, NomRegistre().c_str(), texte)) LitEtat(texte);
}

CDialCasesWau::~CDialCasesWau()
{
    // The state is saved first, while the rectangles and options are still whole. The graphics
    // view is then released before the control is detached and the window destroyed.
    EcritRegistre();
    if (tablette_deroulee == this) tablette_deroulee = nullptr;
    apercu.LibereGs();
    apercu.detach();
    if (hwnd()) destroy();
}

// The value name under which the state is kept: "CasesPage2" for tablet 2, plain "CasesPage" for
// tablet 0.
std::string CDialCasesWau::NomRegistre() const
{
    return numero > 0 ? "CasesPage" + std::to_string(numero) : std::string("CasesPage");
}

// Twelve numbers: the folded rectangle, the unfolded one (each as bottom, left, right, top), then
// columns, compression, label mode and mouse buttons. LitEtat reads them by position, so both must
// change together and new values belong at the end.
std::string CDialCasesWau::Etat() const
{
    char t[300];
    std::snprintf(t, sizeof t, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", rect_reduit.bottom, rect_reduit.left,
                  rect_reduit.right, rect_reduit.top, rect_deplie.bottom, rect_deplie.left, rect_deplie.right,
                  rect_deplie.top, std::max(2, std::atoi(colonnes.c_str())), compresse, mode_libelle,
                  boutons_souris);
    return t;
}

// Reads the list of Etat as far as it goes. Reading ends at the first part that is not a number,
// and the fields after it keep their values: "10,20,,5" sets the folded bottom to 10 and its left
// to 20 and nothing else.
void CDialCasesWau::LitEtat(const std::string& texte)
{
    int v[12];
    int n = 0;
    const char* p = texte.c_str();
    while (n < 12 && *p) {
        char* fin = nullptr;
        const long x = std::strtol(p, &fin, 10);
        if (fin == p) break;
        v[n++] = static_cast<int>(x);
        p = fin;
        if (*p != ',') break;
        ++p;
    }
    // Targets in the order Etat writes them. Position 8 is null because the column count is kept
    // as text; the loop below handles it before the pointer would be used.
    int* champs[12] = {&rect_reduit.bottom, &rect_reduit.left, &rect_reduit.right, &rect_reduit.top,
                       &rect_deplie.bottom, &rect_deplie.left, &rect_deplie.right, &rect_deplie.top,
                       nullptr,             &compresse,        &mode_libelle,      &boutons_souris};
    for (int i = 0; i < n; ++i) {
        if (i == 8) colonnes = std::to_string(std::max(2, v[i]));
        else *champs[i] = v[i];
    }
    // The registry text may hold any number, and this one is the label combo's row as well as the
    // choice of row height and cell text.
    mode_libelle = std::clamp(mode_libelle, 0, 5);
}

void CDialCasesWau::EcritRegistre() const
{
    sys::RegKey cle;
    if (profil_cle("Vek DialMenus", false, cle)) cle.setString(NomRegistre(), Etat());
}

// Truncates the mode's value: "1P+H" (2.5) asks for 2 points, "1Pt+L+H" (3.2) for 3.
int CDialCasesWau::NombrePoints() const
{
    const int i = std::clamp(mode_saisie, 0, static_cast<int>(std::size(kModes)) - 1);
    return std::clamp(static_cast<int>(kModes[i].valeur), 1, 3);
}

void CDialCasesWau::LitSymboles()
{
    // The value times ten, truncated (a hair added: 2.3 x 10 is 22.99...).
    const int code = static_cast<int>(symbole(u"modnbr") * 10 + 1e-6);
    // A value that matches no mode, such as the 0 of an unset symbol, leaves mode_saisie as it
    // was.
    for (size_t i = 0; i < std::size(kModes); ++i)
        if (static_cast<int>(kModes[i].valeur * 10 + 1e-6) == code) mode_saisie = static_cast<int>(i);
    const int sub = static_cast<int>(symbole(u"modsub"));
    if (sub >= 0 && sub < static_cast<int>(std::size(kSubstitutions))) mode_substitution = sub;
    const int lgn = static_cast<int>(symbole(u"modlgn"));
    const int fig = static_cast<int>(symbole(u"lisp_modfig"));
    // The highest bit wins, and lisp_modfig counts just when bits 4, 8 and 16 are all clear.
    // Figure 6 is written as modlgn 2 and lisp_modfig 3, and comes back here as 3 + 3 = 6.
    if (lgn & 16) mode_figure = 3;
    else if (lgn & 8) mode_figure = 2;
    else if (lgn & 4) mode_figure = 1;
    else if (fig >= 1 && fig <= 5) mode_figure = 3 + fig;
    else mode_figure = 0;
}

void CDialCasesWau::EcritSymboles() const
{
    // Nothing is written until bit 4 of the loading step is set, so a mode changed earlier stays
    // in the dialog's own fields.
    if (!(etape_chargement & 4)) return;
    poseSymbole(u"modnbr", kModes[std::clamp(mode_saisie, 0, 8)].valeur, true);
    poseSymbole(u"modsub", mode_substitution, false);
    const int codes[] = {2, 4, 8, 16};
    // The two symbols are written together so that one of them is neutral: a figure from 4 up puts
    // modlgn back to 2, a figure below 4 puts lisp_modfig to 0. A stale bit in modlgn would hide
    // the figure from LitSymboles.
    poseSymbole(u"modlgn", mode_figure < 4 ? codes[mode_figure] : 2, false);
    poseSymbole(u"lisp_modfig", mode_figure >= 4 ? mode_figure - 3 : 0, false);
}

// The order matters: the combos are filled and the LISP modes read before the base call, so that
// rows selected by index exist and are up to date. The page is listed after it, and its name is
// then put in the title.
bool CDialCasesWau::onInitDialog()
{
    // Fills a combo in array order, so a row number is the array index. The input modes need their
    // own branch because their rows are structures, of which the name is shown.
    auto remplit = [this](int id, auto&& textes) {
        ui::ComboBox c(item(id));
        c.resetContent();
        for (const auto& t : textes) {
            if constexpr (std::is_same_v<std::decay_t<decltype(t)>, ModeSaisie>) c.addString(t.nom);
            else c.addString(t);
        }
    };
    remplit(IDC_WAU_COLONNES, kColonnes);
    remplit(IDC_WAU_LIBELLES, kLibelles);
    remplit(IDC_WAU_SAISIE, kModes);
    remplit(IDC_WAU_SUBSTITUTION, kSubstitutions);
    remplit(IDC_WAU_FIGURE, kFigures);
    ui::Edit(item(IDC_WAU_CHOIX)).limitText(30);
    // Both subclass objects are members because the controls send their messages through them for
    // as long as the window lives.
    saisie_ = std::make_unique<CRetEditWau>();
    saisie_->subclass(item(IDC_WAU_CHOIX));
    grilleSouris_ = std::make_unique<Grille>(*this);
    grilleSouris_->subclass(item(IDC_WAU_GRILLE));
    apercu.attach(item(IDC_WAU_APERCU));

    handleCommand(IDC_WAU_CHOIX, ui::EN_CHANGE, [this] { Choix(); });
    handleCommand(IDC_WAU_PAGE, ui::CBN_SELCHANGE, [this] {
        // page_texte is not read from the combo in this handler, so the listing has to come first
        // for the name stored below to be the new page's.
        wau_pages_liste(this, 2 | 4 | 8);
        char cle[32];
        std::snprintf(cle, sizeof cle, "NomPageWau_%d", numero);
        Dicwvar("autocad", cle, page_texte.c_str());
        // The page name is also kept with the project when one is open, besides the general store.
        // Both use the tablet's number in the key, so each tablet remembers its own page.
        if (!chtdef.m_NomCht.empty()) chtdef.Setvar("$autocad", cle, page_texte.c_str());
        noms_pages[numero] = page_texte;
    });
    // For a number typed by hand, taken when the combo loses the focus. An empty text keeps the
    // former count, and a text without a number gives 0 and so becomes 2.
    auto colonnesChangees = [this] {
        std::string t = sys::getWindowText(item(IDC_WAU_COLONNES));
        if (t.empty()) return;
        colonnes = std::to_string(std::max(2, std::atoi(t.c_str())));
        wau_pages_liste(this, 8);
    };
    // At a selection change the combo's edit still shows the former text, so the new count is read
    // from the list row and not from the window text.
    handleCommand(IDC_WAU_COLONNES, ui::CBN_SELCHANGE, [this] {
        ui::ComboBox c(item(IDC_WAU_COLONNES));
        colonnes = std::to_string(std::max(2, std::atoi(c.lbText(c.curSel()).c_str())));
        wau_pages_liste(this, 8);
    });
    handleCommand(IDC_WAU_COLONNES, ui::CBN_KILLFOCUS, colonnesChangees);
    handleCommand(IDC_WAU_COMPRESSE, ui::BN_CLICKED, [this] {
        compresse = isButtonChecked(IDC_WAU_COMPRESSE) ? 1 : 0;
        wau_pages_liste(this, 4 | 8);
    });
    handleCommand(IDC_WAU_LIBELLES, ui::CBN_SELCHANGE, [this] {
        mode_libelle = std::max(0, ui::ComboBox(item(IDC_WAU_LIBELLES)).curSel());
        wau_pages_liste(this, 8);
    });
    handleCommand(IDC_WAU_TYPE, ui::EN_CHANGE, [this] {
        type_texte = itemText(IDC_WAU_TYPE);
        wau_pages_liste(this, 8);
    });
    handleCommand(IDC_WAU_TIT, ui::EN_CHANGE, [this] {
        tit_texte = itemText(IDC_WAU_TIT);
        wau_pages_liste(this, 8);
    });
    handleCommand(IDC_WAU_SAISIE, ui::CBN_SELCHANGE,
                  [this] { changeModeSaisie(ui::ComboBox(item(IDC_WAU_SAISIE)).curSel()); });
    handleCommand(IDC_WAU_1PT, ui::BN_CLICKED, [this] { changeModeSaisie(0); });
    handleCommand(IDC_WAU_2PTS, ui::BN_CLICKED, [this] { changeModeSaisie(1); });
    handleCommand(IDC_WAU_3PTS, ui::BN_CLICKED, [this] { changeModeSaisie(2); });
    handleCommand(IDC_WAU_SUBSTITUTION, ui::CBN_SELCHANGE,
                  [this] { changeSubstitution(ui::ComboBox(item(IDC_WAU_SUBSTITUTION)).curSel()); });
    handleCommand(IDC_WAU_CENTRO, ui::BN_CLICKED, [this] { changeSubstitution(kSubstitutionCentroide); });
    handleCommand(IDC_WAU_FIGURE, ui::CBN_SELCHANGE,
                  [this] { changeFigure(ui::ComboBox(item(IDC_WAU_FIGURE)).curSel()); });
    handleCommand(IDC_WAU_POLY, ui::BN_CLICKED, [this] { changeFigure(0); });
    handleCommand(IDC_WAU_CONTOUR, ui::BN_CLICKED, [this] { changeFigure(2); });
    handleCommand(IDC_WAU_SSCOM, ui::BN_CLICKED, [this] { envoieSimple("*^C^C(exi_typ \"SSCOM\" 1) 0", true); });
    handleCommand(IDC_WAU_STAT, ui::BN_CLICKED, [this] { envoieSimple("(ros1)", false); });
    handleCommand(IDC_WAU_DYN, ui::BN_CLICKED, [this] { envoieSimple("(rod1)", false); });
    handleCommand(IDC_WAU_SOURIS, ui::BN_CLICKED, [this] {
        boutons_souris = isButtonChecked(IDC_WAU_SOURIS) ? 1 : 0;
        if (boutons_souris) cad::setVarInt(u"MBUTTONPAN", 1);
    });
    handleCommand(IDC_WAU_FLAGS, ui::BN_CLICKED, [this] {
        const sys::Rect r = ui::Window(item(IDC_WAU_FLAGS)).screenRect();
        Drapeaux({r.left, r.bottom});
    });
    // This timer is not started here: WM_SETCURSOR starts it when the mouse comes over the window,
    // and Minuterie stops it.
    handleTimer(kMinuterie, [this] { Minuterie(); });

    LitSymboles();
    const bool r = ui::Dialog::onInitDialog();
    wau_pages_liste(this, 1 | 2 | 4 | 8);
    palette_titre_pose(hwnd(), page_texte.c_str());
    // Set directly and not by SetRepli, which would move the window and bring the main window to
    // the front during creation.
    repli = 1;
    return r;
}

void CDialCasesWau::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxText(dx, IDC_WAU_TYPE, type_texte);
    ui::ddxText(dx, IDC_WAU_TIT, tit_texte);
    ui::ddxCBString(dx, IDC_WAU_COLONNES, colonnes);
    ui::ddxCheck(dx, IDC_WAU_COMPRESSE, compresse);
    ui::ddxCBIndex(dx, IDC_WAU_LIBELLES, mode_libelle);
    ui::ddxCBIndex(dx, IDC_WAU_SAISIE, mode_saisie);
    ui::ddxCBIndex(dx, IDC_WAU_SUBSTITUTION, mode_substitution);
    ui::ddxCBIndex(dx, IDC_WAU_FIGURE, mode_figure);
    ui::ddxCheck(dx, IDC_WAU_SOURIS, boutons_souris);
    // A combo without a selection gives -1, and these fields index the tables at the top, so each
    // is brought back into its range after reading. -1 becomes 0, the first row.
    if (dx.saving()) {
        colonnes = std::to_string(std::max(2, std::atoi(colonnes.c_str())));
        mode_libelle = std::clamp(mode_libelle, 0, 5);
        mode_saisie = std::clamp(mode_saisie, 0, 8);
        mode_substitution = std::clamp(mode_substitution, 0, 4);
        mode_figure = std::clamp(mode_figure, 0, 8);
    }
}

// Empty so that the OK command a dialog raises for Enter neither closes the tablet nor ends it.
void CDialCasesWau::onOK() {}

// A cancel command folds the tablet and does not close it, as the base method is not called. When
// it comes from the Escape key it is dropped, and the tablet keeps its state.
void CDialCasesWau::onCancel()
{
    if (!echap_) SetRepli(1);
}

bool CDialCasesWau::preTranslateMessage(sys::Msg& msg)
{
    // The base call turns Escape into a cancel command while it runs, so the flag has to be up
    // just around it. onCancel reads it to tell the key from another source of the same command.
    echap_ = msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_ESCAPE;
    const bool r = ui::Dialog::preTranslateMessage(msg);
    echap_ = false;
    return r;
}

// Shared by the combo and the three point buttons, hence the selection is set again here; setting
// it by program raises no change notification, so the handler is not called back. An index of -1
// (no selection) is ignored.
void CDialCasesWau::changeModeSaisie(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kModes))) return;
    mode_saisie = index;
    ui::ComboBox(item(IDC_WAU_SAISIE)).setCurSel(index);
    EcritSymboles();
    // The type filter follows the number of points while it is empty or a lone digit 1 to 3.
    // Choosing "1P+H" turns "1" into "2", but a filter such as "V" that the user typed is left
    // alone.
    if (type_texte.empty() || (type_texte.size() == 1 && type_texte[0] >= '1' && type_texte[0] <= '3')) {
        type_texte = std::string(1, static_cast<char>('0' + NombrePoints()));
        setItemText(IDC_WAU_TYPE, type_texte);
    }
    wau_pages_liste(this, 4 | 8);
}

void CDialCasesWau::changeSubstitution(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kSubstitutions))) return;
    mode_substitution = index;
    ui::ComboBox(item(IDC_WAU_SUBSTITUTION)).setCurSel(index);
    EcritSymboles();
    wau_pages_liste(this, 4 | 8);
    if (index == kSubstitutionCentroide) wau_envoi("^C^Csub4", 0);
}

void CDialCasesWau::changeFigure(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kFigures))) return;
    mode_figure = index;
    ui::ComboBox(item(IDC_WAU_FIGURE)).setCurSel(index);
    // The symbols are written before the LISP functions below run, so those functions find the new
    // figure in them.
    EcritSymboles();
    wau_pages_liste(this, 4 | 8);
    if (index < 3) {
        // The first three figures pass the same numbers EcritSymboles puts in modlgn. The others
        // go to the second function as 0 for row 3 and 1 to 5 for rows 4 to 8.
        const int code = index == 0 ? 2 : index == 1 ? 4 : 8;
        appelle(u"c:mdlgnARX", &code);
    } else {
        const int rang = index == 3 ? 0 : index - 3;
        appelle(u"c:MFIG", &rang);
    }
    // Character 3 is Ctrl+C, sent to the current document to cancel the command in progress.
    if (cad::Document* doc = cad::curDocument()) cad::sendStringToExecute(doc, u"\x03", false, false, false);
}

void CDialCasesWau::envoieSimple(const char* commande, bool plie)
{
    // Folding comes first because it brings the main window to the front, where the command is
    // then sent.
    if (plie) SetRepli(1);
    wau_envoi(commande, 0);
}

// ---------------------------------------------------------------- chooser

namespace {

// A found element with its kind; a null element means nothing was found. The element belongs to
// its table and is not freed here.
struct Trouve {
    int genre = 0;
    const CWauElement* element = nullptr;
};

// Tries lines, then symbols, then styles, and stops at the first hit, so a line hides a symbol of
// the same name. parNumero uses the same order.
Trouve parNom(const wau_jeu* jeu, const std::string& nom)
{
    for (const int g : {WAU_LIGNE, WAU_SYMBOLE, WAU_STYLE})
        if (const CWauElement* e = wau_cherche(jeu, g, nom.c_str(), 0)) return {g, e};
    return {};
}

Trouve parNumero(const wau_jeu* jeu, int n)
{
    for (const int g : {WAU_LIGNE, WAU_SYMBOLE, WAU_STYLE})
        if (const CWauElement* e = wau_element(jeu, g, n)) return {g, e};
    return {};
}

}  // namespace

void CDialCasesWau::Choix()
{
    // Writing the trimmed text back raises the change notification again, and change_ stops that
    // inner call.
    if (change_) return;
    std::string t = itemText(IDC_WAU_CHOIX);
    // Called at each keystroke, it waits for a last character that is a blank or below. "12" does
    // nothing yet; "12 " is trimmed to "12" and run.
    if (t.empty() || static_cast<unsigned char>(t.back()) > ' ') return;
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.pop_back();
    change_ = true;
    setItemText(IDC_WAU_CHOIX, t);
    change_ = false;
    if (t.empty()) return;
    const wau_jeu* jeu = dialcarto_ecran ? dialcarto_ecran->jeu : nullptr;
    Trouve r;
    if (t.find_first_of("?*") != std::string::npos) {
        const std::string motif = majuscules(t);
        size_t etoiles = 0;
        while (etoiles < motif.size() && motif[etoiles] == '*') ++etoiles;
        // With leading stars the search is for a piece of text: "*EDF" and "*EDF*" both give the
        // core "EDF". One star looks in the name, two or more also in the title. Without a leading
        // star the whole pattern is matched against the name. A pattern of stars alone has an
        // empty core and finds nothing.
        std::string coeur = motif.substr(etoiles);
        while (!coeur.empty() && (coeur.back() == '*' || coeur.back() == '?')) coeur.pop_back();
        std::vector<std::string> lignes;
        std::vector<Trouve> elements;
        const int genres[3] = {WAU_SYMBOLE, WAU_LIGNE, WAU_STYLE};
        for (int rang = 0; rang < 3; ++rang) {
            CTbl* table = wau_table(jeu, genres[rang]);
            if (!table) continue;
            int i = CTbl::iBOF;
            for (CElement* x = table->iNext(i); x; x = table->iNext(i)) {
                const auto* e = static_cast<const CWauElement*>(x);
                const char* titre = wau_element_user(wau_cherche_item(e->zones, "TIT"));
                bool ok;
                if (etoiles == 0) ok = STR::Teste_ASCII(e->nom, motif.c_str(), nullptr) != 0;
                else ok = contientSansCasse(e->nom, coeur) || (etoiles >= 2 && contientSansCasse(titre, coeur));
                if (!ok) continue;
                char ligne[200];
                // The kind's rank and the element's index are part of the line, so elements of the
                // same name in different tables give different lines. A long title is cut to fit
                // the buffer.
                std::snprintf(ligne, sizeof ligne, "%d!%-10s!%s  %d", rang, e->nom, titre ? titre : "", e->index);
                lignes.emplace_back(ligne);
                elements.push_back({genres[rang], e});
            }
        }
        if (lignes.empty()) return;
        CDialCombo choix(hwnd());
        choix.m_Items = lignes;
        choix.m_Titre = "Choisissez L'élément désiré";
        if (choix.doModal() != ui::IDOK) return;
        // The dialog gives back the chosen text, not its row. lignes and elements are filled in
        // step, so the position of the text is also that of its element.
        const auto at = std::find(lignes.begin(), lignes.end(), choix.m_Choix);
        if (at == lignes.end()) return;
        r = elements[static_cast<size_t>(at - lignes.begin())];
    } else if (t.find_first_not_of("0123456789") != std::string::npos) {
        r = parNom(jeu, majuscules(t));
    } else {
        const int n = std::atoi(t.c_str());
        // The number is first taken as a cell number counted from appel, then as an absolute one.
        // With appel at 100, "12" tries element 112 and, if there is none, element 12.
        r = parNumero(jeu, appel + n);
        if (!r.element && appel != 0) r = parNumero(jeu, n);
    }
    if (!r.element) return;
    // The case is a temporary one and need not be on the page shown, so an element of another page
    // can be sent too. It is freed when the method ends.
    std::unique_ptr<wau_case> c = wau_case_cree(this, r.genre, r.element, wau_table(jeu, r.genre));
    wau_case_envoie(this, c.get());
}

// ------------------------------------------------------------------- grid

int CDialCasesWau::Colonnes() const { return std::max(1, colonnes_grille); }

void CDialCasesWau::ConstruitGrille()
{
    const sys::Hwnd h = item(IDC_WAU_GRILLE);
    if (!h) return;
    ui::ListView g(h);
    // Row height for the lines of text in a cell: 18 for one line (modes 0 to 2), 32 for two (3
    // and 4), 46 for three (5). These must follow the cases of the label switch in dessineLigne.
    const int hauteur = mode_libelle < 3 ? 18 : mode_libelle > 4 ? 46 : 32;
    g.setImageHeight(hauteur);
    size_t nom = 4;
    for (const auto& c : cases)
        if (c) nom = std::max(nom, std::strlen(c->nom));
    // Characters a column must hold: 4 for the short number, 8 for the general one, otherwise the
    // longest name on the page. The width that follows is at least 40 pixels.
    const size_t car = mode_libelle == 0 ? 4 : mode_libelle == 2 ? 8 : nom;
    largeur_colonne = std::max(40, static_cast<int>(0.9 * ui::kCharWidth * static_cast<double>(car)));
    int cols = std::max(2, std::atoi(colonnes.c_str()));
    // In compressed mode the typed column count gives way to what fits, with 25 pixels kept back:
    // a grid 425 wide with columns of 40 gets (425 - 25) / 40 = 10 columns.
    if (compresse) {
        const int largeur = g.clientRect().right;
        cols = std::max(1, (largeur - 25) / largeur_colonne);
    }
    colonnes_grille = cols;
    g.setRedraw(false);
    g.deleteAllItems();
    while (g.columnCount() > 0) g.deleteColumn(0);
    int col = 0;
    if (ColonneLibelles()) g.insertColumn(col++, "", ui::LVCFMT_LEFT, 30);
    for (int i = 0; i < cols; ++i) g.insertColumn(col++, "", ui::LVCFMT_LEFT, largeur_colonne);
    // Rounded up so that a last partial row is kept: 23 cells in 10 columns give (23 + 9) / 10 = 3
    // rows. The items have no text, as dessineLigne paints them from cases.
    const int lignes = static_cast<int>((cases.size() + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols));
    for (int i = 0; i < lignes; ++i) g.insertItem(i, "");
    g.setRedraw(true);
    g.invalidate();
}

// Turns a point of the grid into an index in cases, or -1 outside the cells, on the label column
// or past the last cell. With a label column and 10 columns, row 2 and sub-item 4 give 2 x 10 + 3
// = 23. The slot at that index may be empty, so callers test it.
int CDialCasesWau::CaseEn(ui::Point client) const
{
    const sys::Hwnd h = item(IDC_WAU_GRILLE);
    if (!h) return -1;
    ui::ListView g(h);
    ui::LvHitTestInfo ht;
    ht.pt = client;
    const int ligne = g.subItemHitTest(ht);
    if (ligne < 0 || ht.iSubItem < 0) return -1;
    const int colonne = ht.iSubItem - (ColonneLibelles() ? 1 : 0);
    if (colonne < 0 || colonne >= Colonnes()) return -1;
    const int k = ligne * Colonnes() + colonne;
    return k < static_cast<int>(cases.size()) ? k : -1;
}

// Paints a whole row, one sub-item at a time. Label cells show the number of the row's first cell,
// places past the end are white, and empty slots show their index in grey.
void CDialCasesWau::dessineLigne(const ui::DrawItemStruct& d)
{
    ui::Canvas& c = *d.dc;
    ui::ListView g(d.hwndItem);
    const int ligne = static_cast<int>(d.itemId);
    const int cols = Colonnes();
    const int premiere = ColonneLibelles() ? 1 : 0;
    const std::string type = majuscules(type_texte);
    c.setBkMode(ui::TRANSPARENT);
    for (int s = 0; s < g.columnCount(); ++s) {
        ui::Rect r;
        if (!g.subItemRect(ligne, s, ui::LVIR_BOUNDS, r)) continue;
        const ui::Rect texte{r.left + 2, r.top + 1, r.right - 1, r.bottom};
        if (s < premiere) {
            c.fillRect(r, ui::rgb(240, 240, 240));
            c.setTextColor(ui::rgb(0, 0, 0));
            c.drawText(std::to_string(ligne * cols), texte, ui::DT_LEFT | ui::DT_NOPREFIX);
            continue;
        }
        const int k = ligne * cols + s - premiere;
        if (k >= static_cast<int>(cases.size())) {
            c.fillRect(r, ui::rgb(255, 255, 255));
            continue;
        }
        const wau_case* w = cases[static_cast<size_t>(k)].get();
        if (!w) {
            c.fillRect(r, ui::rgb(255, 255, 255));
            c.setTextColor(ui::rgb(150, 150, 150));
            c.drawText(std::to_string(k), texte, ui::DT_LEFT | ui::DT_NOPREFIX);
            continue;
        }
        const char lettre = w->genre == WAU_STYLE ? 'E' : w->nom[0] ? w->nom[0] : ' ';
        char libelle[48], general[48];
        std::snprintf(libelle, sizeof libelle, "%c %d", lettre, w->genre == 1 ? 0 : w->numero - appel);
        std::snprintf(general, sizeof general, "%c %d", lettre, w->numero_general);
        const int rang = w->genre == WAU_SYMBOLE ? 0 : w->genre == WAU_LIGNE ? 1 : w->genre == WAU_STYLE ? 2 : -1;
        ui::Color fond;
        // Each of the three kinds has its own current element, so up to three kinds can show one
        // in yellow at a time. This colour takes the place of the filter colours.
        if (rang >= 0 && courantes[rang] == w->numero_general) {
            fond = ui::rgb(255, 255, 130);
        } else {
            int rouge = 255, bleu = 255;
            const char initiale = static_cast<char>(std::toupper(static_cast<unsigned char>(lettre)));
            const bool lettreType = !type.empty() && type.find(initiale) != std::string::npos;
            // A type hit lowers the blue and a text hit the red, so the two stay readable
            // together: both give 200, 255, 200. The letters A and V also count as plain initials,
            // so a V lights names starting with V besides the project's layers.
            if (lettreType || (type.find('A') != std::string::npos && planApplication(w->nom_plan)) ||
                (type.find('V') != std::string::npos && planProjet(w->nom_plan)))
                bleu = 200;
            if (contientSansCasse(w->nom, tit_texte) || contientSansCasse(w->nom_plan, tit_texte) ||
                contientSansCasse(w->titre, tit_texte))
                rouge = 200;
            fond = ui::rgb(rouge, 255, bleu);
        }
        c.fillRect(r, fond);
        c.setTextColor(w->genre == WAU_SYMBOLE ? ui::rgb(100, 0, 0)
                       : w->genre == WAU_LIGNE ? ui::rgb(0, 100, 0)
                       : w->genre == WAU_STYLE ? ui::rgb(0, 0, 100)
                                               : ui::rgb(150, 150, 150));
        std::string montre;
        switch (mode_libelle) {
        case 0: montre = libelle; break;
        case 1: montre = w->nom; break;
        case 2: montre = general; break;
        case 3: montre = std::string(libelle) + "\n" + w->nom; break;
        case 4: montre = std::string(general) + "\n" + w->nom; break;
        default: montre = std::string(libelle) + "\n" + general + "\n" + w->nom; break;
        }
        c.drawText(montre, texte, ui::DT_LEFT | ui::DT_NOPREFIX);
    }
}

// Marks the cell as current, folds the tablet if the mouse had unfolded it, and sends the case
// last, once the main window is in front again. An index outside the page or an empty slot does
// nothing.
void CDialCasesWau::Clic(int k)
{
    if (k < 0 || k >= static_cast<int>(cases.size()) || !cases[static_cast<size_t>(k)]) return;
    const wau_case* w = cases[static_cast<size_t>(k)].get();
    const int rang = w->genre == WAU_SYMBOLE ? 0 : w->genre == WAU_LIGNE ? 1 : w->genre == WAU_STYLE ? 2 : -1;
    if (rang >= 0) courantes[rang] = w->numero_general;
    if (repli & 8) SetRepli(1);
    if (const sys::Hwnd g = item(IDC_WAU_GRILLE)) ui::invalidate(g);
    wau_case_envoie(this, w);
}

void CDialCasesWau::Survol(int k)
{
    // Both the grid's mouse moves and WM_SETCURSOR come here, so the same cell is reported many
    // times; the title and preview are redone just when it changes. An index of 0 or more must lie
    // inside cases, as CaseEn ensures.
    if (k == survolee) return;
    survolee = k;
    if (k < 0 || !cases[static_cast<size_t>(k)]) return;
    const wau_case& w = *cases[static_cast<size_t>(k)];
    char t[400];
    int n = std::snprintf(t, sizeof t, "No=%d : %d ; %s", w.genre == 1 ? 0 : w.numero - appel, w.numero_general,
                          w.nom);
    // snprintf returns the length it wanted, which can pass the buffer's. The test on n keeps the
    // next part from starting outside it and the remaining size from wrapping round.
    if (w.nom_plan[0] && n > 0 && n < static_cast<int>(sizeof t))
        n += std::snprintf(t + n, sizeof t - static_cast<size_t>(n), " * %s", w.nom_plan);
    if (w.titre[0] && n > 0 && n < static_cast<int>(sizeof t))
        std::snprintf(t + n, sizeof t - static_cast<size_t>(n), " | %s", w.titre);
    palette_titre_pose(hwnd(), t);
    Apercu(w);
}

void CDialCasesWau::Apercu(const wau_case& w)
{
    apercu.VerifieGs(1, nullptr);
    cad::PreviewView* modele = ut_gs_manager(&apercu);
    // The view holds addresses of the drawings in dessins_, so it is emptied before they are
    // freed.
    if (modele) modele->clear();
    dessins_.clear();
    // Sizes follow the drawing scale, with a floor. A factor of 0.02 gives 200, hence a square
    // with sides of 2.4 and a view at least 1 wide; a factor of 0.001 gives 10 and is raised to
    // 50.
    const double echelle =
        dialcarto_ecran ? std::max(50.0, dialcarto_ecran->facteur * 10000) : 500.0;
    cad::Entity* e = nullptr;
    cad::ObjectId id;
    if (w.genre == WAU_SYMBOLE) {
        auto* b = new cad::BlockReference;
        if (tbl_block_id(w.nom, &id, 0) == 0) b->setBlockTableRecord(id);
        e = b;
    } else if (w.genre == WAU_LIGNE || w.genre == 1) {
        // A line type has no shape of its own, so it is shown on a closed square around the
        // origin. If the name is not found, the square keeps its default line type.
        auto* p = new tavik_poly;
        const double d = 0.006 * echelle;
        const double coins[4][2] = {{-d, -d}, {d, -d}, {d, d}, {-d, d}};
        for (const auto& q : coins) p->ajouteVertex()->set(CPoint3d(q[0], q[1], 0), 0, 0, 0, 0, 0, 0, 0);
        p->setClosed(true);
        if (tbl_ltype_id(w.nom, &id, 0) == 0) p->setLinetype(id);
        e = p;
    } else if (w.genre == WAU_STYLE) {
        auto* x = new cad::Text;
        x->setTextString(sys::toUtf16(w.nom));
        const CWauStyle* s = static_cast<const CWauStyle*>(
            wau_element(dialcarto_ecran ? dialcarto_ecran->jeu : nullptr, WAU_STYLE, w.numero_general));
        x->setHeight(s && s->hc != 0 ? s->hc / 6.0 : 0.5);
        if (s) {
            x->setWidthFactor(s->lc != 0 ? s->lc : 1.0);
            // The slant is in grads and the entity wants radians: 200 grads are pi, so 100 gives
            // pi / 2.
            x->setOblique(s->ic * M_PI / 200);
        }
        if (tbl_style_id(w.nom, &id, 0) == 0) x->setTextStyle(id);
        e = x;
    }
    if (!e || !modele) {
        // No drawing object has taken the entity over yet, so it is freed here. Past this block
        // DessinEntite owns it.
        delete e;
        apercu.invalidate();
        return;
    }
    // A colour outside 1 to 256, or the empty mark, becomes 256, the by-layer colour.
    e->setColorIndex(w.couleur > 0 && w.couleur <= 256 && w.couleur != INDICE_VIDE ? w.couleur : 256);
    dessins_.push_back(std::make_unique<DessinEntite>(e));
    modele->addDrawable(dessins_.back().get());
    const double minimum = 0.005 * echelle;
    // The minimum field keeps a very small or empty element from being blown up to fill the
    // preview.
    if (!modele->zoomExtents(1.2) || modele->fieldWidth() < minimum || modele->fieldHeight() < minimum)
        modele->setView(modele->target(), modele->direction(), std::max(minimum, modele->fieldWidth()),
                        std::max(minimum, modele->fieldHeight()));
    // The view is painted by the control, not attached to it.
    apercu.invalidate();
}

// ------------------------------------------------------------ the window

void CDialCasesWau::Place()
{
    if (!hwnd()) return;
    // While place_ is up, windowProc does not take the move for one made by the user and leaves
    // the saved rectangles alone.
    place_ = true;
    sys::moveWindow(hwnd(), (repli & 7) >= 2 ? rect_deplie : rect_reduit);
    place_ = false;
    disposition();
}

// The low three bits of repli are the fold state (1 folded, 2 and up unfolded), 8 means unfolded
// by the mouse, and 16 that the grid is shown. disposition owns bit 16, so it is left out of the
// comparison and carried over.
void CDialCasesWau::SetRepli(int etat)
{
    if ((repli & ~16) == etat) return;
    repli = (repli & 16) | etat;
    place_ = true;
    if (hwnd()) sys::moveWindow(hwnd(), (etat & 7) >= 2 ? rect_deplie : rect_reduit);
    place_ = false;
    // A long wait of 60 ticks: after a click folds the tablet under the mouse, it does not spring
    // open again at once.
    compteur = -60;
    dehors_ = 0;
    if (etat & 8) {
        if (!minuterie_active && hwnd()) {
            minuterie_active = true;
            setTimer(kMinuterie, kPeriode);
        }
        // Unfolding by the mouse puts the cursor in the chooser so that a number can be typed
        // directly. The other states give the foreground back to the main window.
        if (const sys::Hwnd c = item(IDC_WAU_CHOIX)) sys::setFocus(c);
    } else if (const auto principale = static_cast<sys::Hwnd>(cad::mainWindow())) {
        if (tablette_deroulee == this) tablette_deroulee = nullptr;
        sys::setForegroundWindow(principale);
    }
    disposition();
}

void CDialCasesWau::Minuterie()
{
    const sys::Point c = ui::getCursorPos();
    const sys::Rect r = screenRect();
    auto arrete = [this] {
        killTimer(kMinuterie);
        minuterie_active = false;
    };
    if (!(repli & 8)) {
        if (!dedans(r, c, 0)) {
            arrete();
            return;
        }
        // Counts the ticks the mouse rests on the folded tablet. Starting at -2, as WM_SETCURSOR
        // sets it, it unfolds at the second tick, about 60 ms; starting at -60, after about 1.8
        // seconds.
        if ((repli & 7) < 2 && ++compteur >= 0) {
            tablette_deroulee = this;
            SetRepli(2 | 8);
        }
        return;
    }
    // The mouse must be more than 4 pixels outside for three ticks in a row, about 90 ms, and
    // coming back resets the count. Another tablet unfolding folds this one at once.
    dehors_ = dedans(r, c, 4) ? 0 : dehors_ + 1;
    if ((tablette_deroulee && tablette_deroulee != this) || dehors_ >= 3) {
        arrete();
        SetRepli(1);
    }
}

void CDialCasesWau::disposition()
{
    if (!hwnd()) return;
    const sys::Rect w = screenRect();
    const bool grande = (w.right - w.left) * (w.bottom - w.top) >= kAireGrille;
    const sys::Hwnd g = item(IDC_WAU_GRILLE);
    if (!g) return;
    // Bit 16 follows the real size of the window and not the fold state, so a folded tablet
    // enlarged by the user shows its grid too.
    if (grande) repli |= 16;
    else repli &= ~16;
    const sys::Rect client = clientRect();
    const ui::Rect avant = ui::Window(g).windowRect();
    const int haut = avant.top;
    // The grid keeps its top and takes the rest of the client area. The larger of the two bottoms
    // keeps its height from going negative in a small window.
    sys::moveWindow(g, sys::Rect{0, haut, client.right, std::max(haut, client.bottom)});
    sys::showWindow(g, grande ? sys::SW_SHOW : sys::SW_HIDE);
    if (grande && compresse && largeur_colonne > 0) {
        const double tiennent = (client.right - 25) / static_cast<double>(largeur_colonne);
        const double d = tiennent - colonnes_grille;
        // Columns are rebuilt just when their number no longer suits the width. With 10 columns of
        // 40, a width of 470 gives 11.125 - 10 = 1.125 and 420 gives 9.875 - 10 = -0.125, so both
        // rebuild; 440 gives 0.375 and does not. The tolerance spares a rebuild at each small
        // resize.
        if (std::fabs(d) > 1.1 || (d < -0.1 && colonnes_grille > 1)) ConstruitGrille();
    }
}

ui::LResult CDialCasesWau::windowProc(unsigned message, ui::WParam w, ui::LParam l)
{
    sys::LResult pris = 0;
    // The frame handling shared by the tablets sees each message first and may answer it, in which
    // case nothing below runs.
    if (tablette_cadre_message(numero, hwnd(), message, w, l, &pris)) return pris;
    switch (message) {
    case ui::WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const ui::DrawItemStruct*>(l);
        if (d && d->ctlId == static_cast<unsigned>(IDC_WAU_GRILLE)) {
            dessineLigne(*d);
            return 1;
        }
        break;
    }
    case ui::WM_SETCURSOR: {
        const auto controle = static_cast<sys::Hwnd>(w);
        // w is the window under the mouse, so a control's help appears in the title by pointing at
        // it. Controls without a help line leave the title as it is.
        if (const char* aide = aideControle(sys::getDlgCtrlID(controle)); aide && controle != hwnd())
            palette_titre_pose(hwnd(), aide);
        if (controle && controle == item(IDC_WAU_GRILLE))
            Survol(CaseEn(ui::screenToClient(controle, ui::getCursorPos())));
        // Minuterie stops the timer when the mouse leaves, and this message, sent as the mouse
        // moves over the window, starts it again.
        if (!minuterie_active) {
            minuterie_active = true;
            compteur = (repli & 8) ? -60 : -2;
            setTimer(kMinuterie, kPeriode);
        }
        break;
    }
    case ui::WM_CLOSE:
        SetRepli(1);
        return 0;
    case WM_WAU_DETRUIT:
        // Nothing of this object may be used after the call, so the message ends here without
        // reaching the base class.
        wau_tablette_detruit(numero);
        return 0;
    case ui::WM_WINDOWPOSCHANGED:
    case ui::WM_MOVE:
    case ui::WM_SIZE: {
        // The base class handles the change first, so the rectangle read below is the final one.
        const ui::LResult r = ui::Dialog::windowProc(message, w, l);
        if (!place_ && hwnd()) {
            // A move or resize by the user is stored in the rectangle of the present fold state,
            // so each state comes back where it was left and is saved by Etat. If the monitor
            // check adjusts it, the window is moved to match, under place_ so that this move is
            // not recorded again.
            sys::Rect& courant = (repli & 7) >= 2 ? rect_deplie : rect_reduit;
            const sys::Rect fenetre = screenRect();
            if (fenetre.left != courant.left || fenetre.top != courant.top || fenetre.right != courant.right ||
                fenetre.bottom != courant.bottom) {
                courant = fenetre;
                int m = -1;
                if (rect_place_moniteur(&courant, &m) & 1) {
                    place_ = true;
                    sys::moveWindow(hwnd(), courant);
                    place_ = false;
                }
            }
        }
        disposition();
        return r;
    }
    case ui::WM_DESTROY:
        // Stopped while the window still exists, since the timer belongs to it.
        if (minuterie_active) killTimer(kMinuterie);
        minuterie_active = false;
        break;
    default: break;
    }
    return ui::Dialog::windowProc(message, w, l);
}

bool CDialCasesWau::onNotify(const ui::NmHdr& h, ui::LResult* result)
{
    if (h.idFrom == static_cast<std::uintptr_t>(IDC_WAU_GRILLE) && h.code == ui::NM_CLICK) {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        Clic(CaseEn(a.ptAction));
        if (result) *result = 0;
        return true;
    }
    return ui::Dialog::onNotify(h, result);
}

// ------------------------------------------------------------------ FLAGS

void CDialCasesWau::Drapeaux(ui::Point ecran)
{
    // Starting values, used when a variable cannot be read.
    int attreq = 0, attdia = 0, attmode = 1;
    cad::getVarInt(u"ATTREQ", attreq);
    cad::getVarInt(u"ATTDIA", attdia);
    cad::getVarInt(u"ATTMODE", attmode);
    const bool modtxt = symbole(u"modtxt") != 0;
    auto coche = [](bool oui) { return ui::MF_STRING | (oui ? ui::MF_CHECKED : 0u); };
    ui::Menu m;
    m.appendItem(coche(attreq), 1, "Saisie des Attributs (ATTREQ)");
    m.appendItem(coche(attdia), 2, "Boite de dialogue de Saisie des Attributs (ATTDIA)");
    const char* const modes[] = {"Tous les attributs Invisible (ATTMODE)", "Visibilité attributs Normale (ATTMODE)",
                                 "Tous les attributs Visible (ATTMODE)"};
    // The present ATTMODE is left out of the menu, and entry 10 + v stands for the value v, which
    // the switch gets back by subtracting 10.
    for (int v = 0; v < 3; ++v)
        if (v != attmode) m.appendItem(ui::MF_STRING, 10 + v, modes[v]);
    m.appendItem(ui::MF_SEPARATOR);
    m.appendItem(coche(modtxt), 20, "Insersion Symboles Mode Dynamique (sinon STATIC)");
    m.appendItem(coche(symbole(u"modimp") != 0), 21, "Mode Imrereri  (Symboles et Courbes)");
    m.appendItem(coche(symbole(u"modgrp") != 0), 22, "Mode de selection/traitement des Attributs = GROUPE");
    m.appendItem(coche(symbole(u"modmot") != 0), 23, "Mode de traitement d'une Entite Texte/Attdef MOT par MOT");
    const int choix = ui::trackPopupMenu(m, ui::TPM_RETURNCMD, ecran.x, ecran.y, hwnd());
    switch (choix) {
    // 0 means the menu was dismissed: nothing changes and the tablet stays unfolded. After a
    // choice it is folded, which gives the main window the foreground.
    case 0: return;
    case 1: cad::setVarInt(u"ATTREQ", attreq ? 0 : 1); break;
    case 2: cad::setVarInt(u"ATTDIA", attdia ? 0 : 1); break;
    case 10:
    case 11:
    case 12:
        cad::setVarInt(u"ATTMODE", choix - 10);
        // Attributes already drawn take the new visibility at the next regeneration, so one is
        // sent along.
        wau_envoi("^C^C_regen", 0);
        break;
    // Sends the same commands as the STAT and DYN buttons, choosing the one opposite to the state
    // read before the menu opened.
    case 20: wau_envoi(modtxt ? "(ros1)" : "(rod1)", 0); break;
    case 21: appelle(u"c:imprec", nullptr); break;
    case 22: appelle(u"c:attgrp", nullptr); break;
    case 23: appelle(u"c:motgrp", nullptr); break;
    default: break;
    }
    SetRepli(1);
}
