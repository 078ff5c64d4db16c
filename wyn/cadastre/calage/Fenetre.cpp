// The calibration dialog's window: template, lists, fields, commands,
// notifications, layout, the mouse hook, and the commands SCAL and
// SCALCMDE.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/messages.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/drafting/Messages.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/Wyn.h"

// Shows the records of a CCalPlani in two lists and a set of fields, and turns buttons, menus and
// list clicks into work on those records. Data goes both ways through doDataExchange: LitChamps
// reads the fields and the selected rows into the records, Rafraichit writes them back and refills
// the lists named by its bits (4 sheets, 2 measures). Rows hold record addresses that are looked
// up again before use, and m_bRemplit silences notifications during a fill. Work that needs the
// drawing is left in cal_action_pendante, the dialog hides, and the command SCALCMDE runs it and
// shows the dialog again.
int CCalPlaniFenetre::s_bBoutonDroit = 0;
int cal_action_pendante = 0;

namespace {

// The dialog SCALCMDE works for (set with the action).
CCalPlani* s_ActionDialogue = nullptr;
// The mouse hook and the activations that hold it.
sys::Hhook s_Crochet = 0;
int s_CrochetUtilisations = 0;
// A refresh asked from a list notification runs once the list is done.
constexpr unsigned kRafraichitPlusTard = sys::WM_APP + 0x196;
// The sheets chosen anew: the measures list follows once the click is done.
constexpr unsigned kSelectionPlusTard = sys::WM_APP + 0x197;

// Keeps s_bBoutonDroit at 1 while the right button is down. The list handler reads it to tell a
// focus change made by a right click, which only opens a menu, from one that must load a record.
sys::LResult cal_souris(int code, sys::WParam w, sys::LParam l)
{
    if (code == sys::HC_ACTION) {
        if (w == sys::WM_RBUTTONDOWN) CCalPlaniFenetre::s_bBoutonDroit = 1;
        else if (w == sys::WM_RBUTTONUP) CCalPlaniFenetre::s_bBoutonDroit = 0;
    }
    // The event is passed on in every case, so that the other hooks and the target window still
    // get it.
    return sys::callNextHookEx(s_Crochet, code, w, l);
}

std::string fmt(const char* format, double v) { return fundal::formatC(format, v); }

// A type outside 0 to 5, which a record could carry, gives an empty text instead of reading past
// the table.
const char* nomType(int t) { return t >= 0 && t <= 5 ? cal_types_calage[t] : ""; }
const char* nomGenre(int g) { return g >= 0 && g <= 4 ? cal_types_point[g] : ""; }

struct Colonne {
    const char* titre;
    int largeur;
    int format;
};
// The order fixes the column numbers: RemplitListes writes its texts by these indexes, and
// cal_compare decodes the sort column from them. A column inserted or moved here must be followed
// in both places.
const Colonne kColonnesFeuilles[] = {
    {"No", 40, ui::LVCFMT_RIGHT},    {"Type", 60, ui::LVCFMT_LEFT},     {"Ech.", 60, ui::LVCFMT_RIGHT},
    {"Emq.", 60, ui::LVCFMT_RIGHT},  {"Calage", 60, ui::LVCFMT_RIGHT},  {"Nom", 600, ui::LVCFMT_LEFT},
};
const Colonne kColonnesMesures[] = {
    {"", 20, ui::LVCFMT_LEFT},          {"Feuille", 45, ui::LVCFMT_RIGHT}, {"No Pt", 40, ui::LVCFMT_RIGHT},
    {"x mesure", 20, ui::LVCFMT_RIGHT}, {"y mesure", 20, ui::LVCFMT_RIGHT}, {"X Ground", 20, ui::LVCFMT_RIGHT},
    {"Y Ground", 20, ui::LVCFMT_RIGHT}, {"Type", 35, ui::LVCFMT_LEFT},     {"Poids", 60, ui::LVCFMT_RIGHT},
    {"Ex", 60, ui::LVCFMT_RIGHT},       {"Ey", 60, ui::LVCFMT_RIGHT},      {"EDist", 60, ui::LVCFMT_RIGHT},
};

// The commands: id, the texts that start it (a button's and the menus').
struct Texte {
    // An id of 0 marks a separator line. An id above ID_CAL_ACTION is an action number added to
    // that base: ID_CAL_ACTION + 13 starts action 13 of cal_execute_action.
    int id;
    const char* texte;
};
// Pop-up "Popup Feuille" (right click on the sheets list, or ">>").
const Texte kMenuFeuille[] = {
    {ID_CAL_CALCUL_SELECT, "Calculer Calage(s) selectionné(s) INDEPENDANTS"},
    {ID_CAL_CALCUL_BLOC, "Calculer Calages selectionnés EN BLOC"},
    {0, nullptr},
    {ID_CAL_ACTION + 1, "Nouveau(x) Calage(s) selon Image(s)"},
    {ID_CAL_CHARGE_CAL, "Nouveau(x) Calage(s) Selon Fichier(s) CAL"},
    {ID_CAL_ZONE_COURANTE, "Nouveau Calage selon Zone Courante"},
    {0, nullptr},
    {ID_CAL_ECHELLE_SELECT, "Appliquer Echelle courante >> Calage(s) selectionnés "},
    {ID_CAL_TOL_SELECT, "Appliquer Tol.Cad courante >> Calage(s)selectionnés"},
    {ID_CAL_TYPE_SELECT, "Appliquer Type Calage courant >> Calage(s) selectionnés"},
    {ID_CAL_AUX_IMAGES, "Appliquer les Calages Selectionnées Aux Images associées"},
    {0, nullptr},
    {ID_CAL_ACTION + 2, "Appliquer le calage sélectionné à des entités à selectionner"},
    {ID_CAL_ACTION + 13, "Appliquer le calage sélectionné à des entités à selectionner (Par duplication)"},
    {ID_CAL_ACTION + 15, "Appliquer le calage INVERSE a une selection d'entités (Duplication) <<"},
    {ID_CAL_ACTION + 3, "Appliquer élastique à des objets sélectionnés (par déplacement)"},
    {ID_CAL_ACTION + 14, "Appliquer élastique à des objets sélectionnés (par duplication)"},
    {0, nullptr},
    {ID_CAL_DESSIN_LIENS, "Dessin Liens et Nos de points Calage(s) selectionné(s)"},
    {ID_CAL_LISTING_ECRAN, "Listing du contenu selectionné à l'écran"},
    {ID_CAL_LISTING_CAL, "Listing des Feuilles sélectionnés (Forme Idem --.CAL)"},
    {0, nullptr},
    {ID_CAL_SAUVE_SELECT, "Sauver Calage(s) Sélectionnées"},
    {ID_CAL_SAUVE_TOUT, "SauverTous les  Fichiers CAL"},
    {ID_CAL_EFFACE_SELECT, "Effacer Calages selectionnées"},
    {ID_CAL_EFFACE_TOUT, "Effacer tous les CALAGES "},
};
// Pop-up "ListData" (right click on the measures list).
const Texte kMenuMesures[] = {
    {ID_CAL_ACTION + 4, "Ajouter Select Liens (et Nos) >>Calage courant"},
    {ID_CAL_ACTION + 12, "Ajouter Liens de bloquage  (sommets de polyligne bloquant)"},
    {ID_CAL_ACTION + 5, "Ajouter Data Pick_Point1 + Point2 (Pick ou Coord) "},
    {ID_CAL_ACTION + 6, "Ajouter Data No Terrain +  Pick_Point1"},
    {ID_CAL_ACTION + 10, "Ajouter Data Points Sélectionnés dans Feuille"},
    {ID_CAL_ACTION + 8, "Ajouter Data Automatique des Points dans la Feuille"},
    {ID_CAL_ACTION + 11, "Ajouter Data Automatique Points dans la Feuille + Min/Max"},
    {0, nullptr},
    {ID_CAL_ACTION + 9, "Repointer Mesures Selectionnées"},
    {ID_CAL_ACTION + 109, "Repointer Mesures+Terrain Selectionnées"},
    {0, nullptr},
    {ID_CAL_MESURES_EFFACE, "Effacer Mesures Select"},
    {ID_CAL_MESURES_ACTIVE, "Activer Mesures Select"},
    {ID_CAL_MESURES_DESACTIVE, "Desactiver Mesures Select"},
    {ID_CAL_POIDS_SELECT, "Appliquer Poids Courant "},
    {ID_CAL_GENRE_SELECT, "Appliquer Type Point Courant"},
};
// The menu bar's "Fichiers".
const Texte kMenuFichiers[] = {
    {ID_CAL_CHARGE_CAL, "Charger Fichiers --.CAL"},
    {ID_CAL_ACTION + 1, "Charger/Creer Calage(s) selon Image(s)"},
    {ID_CAL_ZONE_COURANTE, "Calage Z.Courante"},
    {0, nullptr},
    {ID_CAL_CHARGE_LIENS, "Charger Liens selon Fichier N°,x,y,z,X,Y,Z"},
    {ID_CAL_CHARGE_XYZ, "Charger Fichier Terrain No,X,Y,(Z,Type)"},
    {ID_CAL_SAUVE_XYZ, "Sauver les Points dans un Fichier ASCII"},
    {ID_CAL_VIDE_POINTS, "Vider tous les points XYZ de la mémoire"},
    {0, nullptr},
    {ID_CAL_ACTION + 7, "Nouveau Points X,Y,Z selon Sélection de Textes"},
    {0, nullptr},
    {ID_CAL_SAUVE_TOUT, "SauverTous les  Fichiers CAL"},
    {ID_CAL_SAUVE_SELECT, "Sauver Calage(s) Sélectionnées"},
};

// Entries appear in the order of the table, and a null text is never read, because a zero id takes
// the separator branch.
ui::Menu menuDe(const Texte* t, size_t n)
{
    ui::Menu m;
    for (size_t i = 0; i < n; ++i)
        if (t[i].id) m.appendItem(ui::MF_STRING, t[i].id, t[i].texte);
        else m.appendItem(ui::MF_SEPARATOR);
    return m;
}

ui::DialogTemplate modele()
{
    using namespace ui;
    std::vector<ControlSpec> c;
    // LVS_OWNERDRAWFIXED sends the drawing of each row to the dialog as WM_DRAWITEM, which
    // onInitDialog handles. LVS_SHOWSELALWAYS keeps the selected rows visible while the focus is
    // in a field, which matters because the commands work on those rows.
    const std::uint32_t liste = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP;
    const std::uint32_t edit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    c.push_back(listView(IDC_CAL_FEUILLES, 4, 4, 552, 70, liste));
    // The sheet.
    c.push_back(label(-1, "Calage:", 4, 80, 26, 10));
    c.push_back(editBox(IDC_CAL_CHEMIN, 32, 78, 200, 12, edit));
    c.push_back(comboBox(IDC_CAL_TYPE, 236, 78, 70, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    c.push_back(editBox(IDC_CAL_COMMUNE, 310, 78, 80, 12, edit));
    c.push_back(editBox(IDC_CAL_SERVICE, 394, 78, 70, 12, edit));
    c.push_back(editBox(IDC_CAL_OPERATEUR, 468, 78, 88, 12, edit));
    c.push_back(label(-1, "Feuille:", 4, 96, 26, 10));
    c.push_back(editBox(IDC_CAL_FEUILLE, 32, 94, 80, 12, edit));
    c.push_back(editBox(IDC_CAL_EMQ, 116, 94, 50, 12, edit));
    c.push_back(label(-1, "Echelle:", 170, 96, 28, 10));
    c.push_back(editBox(IDC_CAL_ECHELLE, 200, 94, 40, 12, edit));
    c.push_back(label(-1, "Tol.Cad.:", 244, 96, 30, 10));
    c.push_back(editBox(IDC_CAL_TOLERANCE, 276, 94, 40, 12, edit));
    c.push_back(pushButton(ID_CAL_APPLIQUE_FEUILLE, "APPLIQUER", 320, 94, 50, 12));
    c.push_back(pushButton(ID_CAL_MENU_FEUILLE, ">>", 374, 94, 20, 12));
    c.push_back(pushButton(ID_CAL_CALCUL_SELECT, "Calcul Select", 398, 94, 52, 12));
    c.push_back(pushButton(ID_CAL_CALCUL_BLOC, "Calcul Bloc", 454, 94, 48, 12));
    c.push_back(pushButton(ID_CAL_ZONE_COURANTE, "Calage Z.Courante", 506, 94, 50, 12));
    c.push_back(label(-1, "X=", 4, 112, 12, 10));
    c.push_back(editBox(IDC_CAL_A, 18, 110, 64, 12, edit));
    c.push_back(editBox(IDC_CAL_B, 84, 110, 64, 12, edit));
    c.push_back(editBox(IDC_CAL_TX, 150, 110, 70, 12, edit));
    c.push_back(label(-1, "Y=", 4, 126, 12, 10));
    c.push_back(editBox(IDC_CAL_C, 18, 124, 64, 12, edit));
    c.push_back(editBox(IDC_CAL_D, 84, 124, 64, 12, edit));
    c.push_back(editBox(IDC_CAL_TY, 150, 124, 70, 12, edit));
    c.push_back(pushButton(ID_CAL_SAUVE_TOUT, "Sauve Tout", 226, 110, 50, 12));
    c.push_back(pushButton(ID_CAL_SAUVE_SELECT, "Sauve Select", 280, 110, 50, 12));
    c.push_back(pushButton(ID_CAL_CHARGE_CAL, "Charger Fichiers --.CAL", 334, 110, 86, 12));
    c.push_back(pushButton(ID_CAL_ACTION + 1, "Calage Image(s)", 424, 110, 60, 12));
    c.push_back(label(-1, "Tol.Proxi:", 226, 126, 34, 10));
    c.push_back(editBox(IDC_CAL_TOLPROXI, 262, 124, 36, 12, edit));
    c.push_back(checkBox(IDC_CAL_ZOOM, "ZOOM", 302, 125, 34, 10));
    c.push_back(checkBox(IDC_CAL_AUTO, "Calcul Auto", 340, 125, 52, 10));
    c.push_back(pushButton(ID_CAL_ZOOM_PLUS, "Z+", 396, 124, 20, 12));
    c.push_back(pushButton(ID_CAL_ZOOM_MOINS, "Z-", 420, 124, 20, 12));
    // The measure.
    c.push_back(label(-1, "No", 4, 142, 12, 10));
    c.push_back(editBox(IDC_CAL_NUMERO, 18, 140, 36, 12, edit));
    c.push_back(comboBox(IDC_CAL_GENRE, 58, 140, 60, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    c.push_back(label(-1, "P", 122, 142, 8, 10));
    c.push_back(editBox(IDC_CAL_POIDS, 132, 140, 36, 12, edit));
    c.push_back(label(-1, "XY", 172, 142, 12, 10));
    c.push_back(editBox(IDC_CAL_GX, 186, 140, 64, 12, edit));
    c.push_back(editBox(IDC_CAL_GY, 252, 140, 64, 12, edit));
    c.push_back(label(-1, "xy", 320, 142, 10, 10));
    c.push_back(editBox(IDC_CAL_LX, 332, 140, 56, 12, edit));
    c.push_back(editBox(IDC_CAL_LY, 390, 140, 56, 12, edit));
    c.push_back(pushButton(ID_CAL_APPLIQUE_MESURE, "APPLIQUER", 450, 140, 50, 12));
    c.push_back(pushButton(ID_CAL_ACTION + 4, "Ajout Liens/Nos", 4, 156, 60, 12));
    c.push_back(pushButton(ID_CAL_ACTION + 5, "Ajout Points", 68, 156, 50, 12));
    // The sizes given to the two lists and the status line are only a start: Place stretches them
    // to the width of the window and hangs the status line on its bottom edge.
    c.push_back(listView(IDC_CAL_MESURES, 4, 172, 552, 120, liste));
    c.push_back(label(IDC_CAL_ETAT, "", 0, 296, 560, 10));
    DialogTemplate t = dialogTemplate(IDD_CALPLANI, "Calage Plani 2d (Helmerth,2 Echelles,Affine)", 560, 306,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, std::move(c));
    return t;
}

}  // namespace

// --- The lists.

int CalListe::SortColum(int code)
{
    // Never sorted yet: the first click sorts ascending.
    if (m_Tri == 0 && code < 0 && code > -0x10000) code = -code;
    // m_Tri holds the column plus one, negative for descending, and 0 for unsorted. Codes from
    // 0x10000 up go to the base class without replacing the remembered sort.
    if (code < 0x10000) m_Tri = code;
    const int r = CVekListCtrl::SortColum(code);
    // The measures' sort is also noted in the CCalPlani, where code that does not know the window
    // can read it.
    if (m_bMesures && m_pFenetre) m_pFenetre->m_Cal.m_ColonneTri = m_Tri;
    return r;
}

int CalListe::onSelectAll()
{
    // The base class selects the rows first; ToutesFeuilles then reads that selection to set the
    // flags and list the measures of all the sheets.
    const int r = CVekListCtrl::onSelectAll();
    if (!m_bMesures && m_pFenetre) m_pFenetre->ToutesFeuilles();
    return r;
}

// Orders two rows for the list control, given their item data and the list itself. The data is
// searched among the live records by FeuilleDe or MesureDe, and a row that no longer has a record
// compares as equal.
int cal_compare(ui::LParam a, ui::LParam b, ui::LParam liste)
{
    const auto* l = reinterpret_cast<const CalListe*>(liste);
    if (!l || !l->m_pFenetre || l->m_Tri == 0) return 0;
    // For example m_Tri = -3 gives column 2, the scale, with sign -1, so descending.
    const int colonne = std::abs(l->m_Tri) - 1, signe = l->m_Tri < 0 ? -1 : 1;
    const CCalPlaniFenetre& w = *l->m_pFenetre;
    if (l->m_bMesures) {
        const CCalPlani::CMesure* m = w.MesureDe(a);
        const CCalPlani::CMesure* n = w.MesureDe(b);
        if (!m || !n) return 0;
        // Measures are compared by the text key that cal_cle_mesure builds for the column, so the
        // order depends on how that key is formatted.
        return signe * cal_cle_mesure(*m, colonne).compare(cal_cle_mesure(*n, colonne));
    }
    const CCalPlani::CFeuille* f = w.FeuilleDe(a);
    const CCalPlani::CFeuille* g = w.FeuilleDe(b);
    if (!f || !g) return 0;
    int r = 0;
    switch (colonne) {
    case 0: r = (f->m_Index > g->m_Index) - (f->m_Index < g->m_Index); break;
    case 1: r = fundal::formatC("%d", f->m_Type).compare(fundal::formatC("%d", g->m_Type)); break;
    // Padding with zeros makes the text order follow the numbers: 500 and 1000 become 00000500 and
    // 00001000, whereas the plain texts would put 1000 first.
    case 2: r = fundal::formatC("%08d", f->m_Echelle).compare(fundal::formatC("%08d", g->m_Echelle)); break;
    // The width of 8 counts the point and the decimals: 2.5 becomes 0002.500 and 10 becomes
    // 0010.000, which compare in the right order.
    case 3: r = fundal::formatC("%08.3f", f->m_Emq).compare(fundal::formatC("%08.3f", g->m_Emq)); break;
    case 5: r = f->m_NomImage.compare(g->m_NomImage); break;
    default: break;
    }
    // Equal keys, and a column without a case such as 4 (Calage), fall back on the path, so that
    // the order stays the same from one fill to the next. The sign applies to this tie-break too.
    if (r == 0) r = f->m_Chemin.compare(g->m_Chemin);
    return signe * (r > 0 ? 1 : r < 0 ? -1 : 0);
}

// --- The window.

CCalPlaniFenetre* cal_fenetre(CCalPlani& cal)
{
    // A window object whose system window is gone counts as no window. Callers therefore test this
    // result instead of m_pFenetre, and SCAL builds a new window when it is null.
    auto* w = static_cast<CCalPlaniFenetre*>(cal.m_pFenetre.get());
    return w && w->isWindow() ? w : nullptr;
}

CCalPlaniFenetre::CCalPlaniFenetre(CCalPlani& cal) : ui::Dialog(modele()), m_Cal(cal)
{
    // Both lists need the way back to this window before any sort, since cal_compare returns 0 for
    // every pair while m_pFenetre is null.
    m_ListeFeuilles.m_pFenetre = this;
    m_ListeMesures.m_pFenetre = this;
    m_ListeMesures.m_bMesures = true;
    m_ListeFeuilles.m_pfnSortCompare = cal_compare;
    m_ListeMesures.m_pfnSortCompare = cal_compare;
    m_MenuFeuille = menuDe(kMenuFeuille, std::size(kMenuFeuille));
    m_MenuMesures = menuDe(kMenuMesures, std::size(kMenuMesures));
}

CCalPlaniFenetre::~CCalPlaniFenetre()
{
    // Destroying the lists can still send notifications; the flag makes the change handler ignore
    // them.
    m_bRemplit = true;
    // The hook is removed whatever the number of activations counted, because no deactivation may
    // follow to bring the count down.
    if (s_Crochet && s_CrochetUtilisations > 0) {
        sys::unhookWindowsHookEx(s_Crochet);
        s_Crochet = 0;
        s_CrochetUtilisations = 0;
    }
    if (isWindow()) destroy();
}

// The row data serves only as a key compared with the live sheets, and is not followed as a
// pointer. A row left over from a removed sheet thus gives null. The search is linear in the
// number of sheets.
CCalPlani::CFeuille* CCalPlaniFenetre::FeuilleDe(ui::LParam data) const
{
    for (const auto& f : m_Cal.m_Feuilles)
        if (reinterpret_cast<ui::LParam>(f.get()) == data) return f.get();
    return nullptr;
}

// Same search by address, through the measures of all the sheets. The owner is written to feuille
// only when the measure is found, so the caller must test the result before using it.
CCalPlani::CMesure* CCalPlaniFenetre::MesureDe(ui::LParam data, CCalPlani::CFeuille** feuille) const
{
    if (data == 0) return nullptr;
    for (const auto& f : m_Cal.m_Feuilles)
        for (const auto& m : f->m_Mesures)
            if (reinterpret_cast<ui::LParam>(m.get()) == data) {
                if (feuille) *feuille = f.get();
                return m.get();
            }
    return nullptr;
}

CCalPlani::CFeuille* CCalPlaniFenetre::FeuilleFocus() const
{
    // The focused row is a single one, whereas several may be selected. Fields are exchanged with
    // the focused record; the group commands use the selection.
    const int i = m_ListeFeuilles.nextItem(-1, ui::LVNI_FOCUSED);
    return i < 0 ? nullptr : FeuilleDe(static_cast<ui::LParam>(m_ListeFeuilles.itemData(i)));
}

CCalPlani::CMesure* CCalPlaniFenetre::MesureFocus() const
{
    const int i = m_ListeMesures.nextItem(-1, ui::LVNI_FOCUSED);
    return i < 0 ? nullptr : MesureDe(static_cast<ui::LParam>(m_ListeMesures.itemData(i)));
}

// Runs doDataExchange in the reading direction, which also sets the selection flags from the lists
// when every field could be read. The commands call it before they use either.
bool CCalPlaniFenetre::LitChamps() { return updateData(true); }

void CCalPlaniFenetre::Rafraichit(int portee)
{
    // The scope passes through m_Portee because updateData takes no such argument. It goes back to
    // 7 afterwards, so that an exchange started elsewhere fills both lists. With 0 only the fields
    // are rewritten.
    m_Cal.m_Portee = portee;
    updateData(false);
    m_Cal.m_Portee = 7;
}

void CCalPlaniFenetre::doDataExchange(ui::DataExchange& dx)
{
    CCalPlani& c = m_Cal;
    // The lists are bound to their controls before anything else, since both RemplitListes and
    // MarqueSelection work on them.
    ui::ddxControl(dx, IDC_CAL_FEUILLES, m_ListeFeuilles);
    ui::ddxControl(dx, IDC_CAL_MESURES, m_ListeMesures);
    // Comes before the fields because it puts the choices into the two combo boxes, without which
    // an index could not be shown, and because it drops current pointers to removed records.
    if (!dx.saving()) RemplitListes();
    ui::ddxText(dx, IDC_CAL_CHEMIN, c.m_sChemin);
    ui::ddxCBIndex(dx, IDC_CAL_TYPE, c.m_nType);
    ui::ddxText(dx, IDC_CAL_COMMUNE, c.m_sCommune);
    ui::ddxText(dx, IDC_CAL_SERVICE, c.m_sService);
    ui::ddxText(dx, IDC_CAL_OPERATEUR, c.m_sOperateur);
    ui::ddxText(dx, IDC_CAL_FEUILLE, c.m_sNomFeuille);
    ui::ddxText(dx, IDC_CAL_EMQ, c.m_Emq);
    ui::ddxText(dx, IDC_CAL_ECHELLE, c.m_nEchelle);
    ui::ddxText(dx, IDC_CAL_TOLERANCE, c.m_Tolerance);
    const int coefs[6] = {IDC_CAL_A, IDC_CAL_B, IDC_CAL_TX, IDC_CAL_C, IDC_CAL_D, IDC_CAL_TY};
    for (int i = 0; i < 6; ++i) ui::ddxText(dx, coefs[i], c.m_Coef[i]);
    ui::ddxText(dx, IDC_CAL_NUMERO, c.m_nNumero);
    ui::ddxCBIndex(dx, IDC_CAL_GENRE, c.m_nGenre);
    ui::ddxText(dx, IDC_CAL_POIDS, c.m_Poids);
    ui::ddxText(dx, IDC_CAL_GX, c.m_X);
    ui::ddxText(dx, IDC_CAL_GY, c.m_Y);
    ui::ddxText(dx, IDC_CAL_LX, c.m_x);
    ui::ddxText(dx, IDC_CAL_LY, c.m_y);
    ui::ddxText(dx, IDC_CAL_TOLPROXI, c.m_TolProxi);
    ui::ddxCheck(dx, IDC_CAL_ZOOM, c.m_bZoom);
    int automatique = c.m_bCalculAuto ? 1 : 0;
    ui::ddxCheck(dx, IDC_CAL_AUTO, automatique);
    c.m_bCalculAuto = automatique != 0;
    // The flags follow the lists only on a complete read; after a field that fails, the former
    // flags stay.
    if (dx.saving() && !dx.failed()) MarqueSelection();
}

void CCalPlaniFenetre::MarqueSelection()
{
    // All flags are cleared before those of the selected rows are set. A measure whose sheet is
    // not listed has no row, so it loses its flag and the commands on selected measures no longer
    // touch it.
    for (const auto& f : m_Cal.m_Feuilles) {
        f->m_Selection = 0;
        for (const auto& m : f->m_Mesures) m->m_Selection = 0;
    }
    for (int i = m_ListeFeuilles.nextItem(-1, ui::LVNI_SELECTED); i >= 0;
         i = m_ListeFeuilles.nextItem(i, ui::LVNI_SELECTED))
        if (CCalPlani::CFeuille* f = FeuilleDe(static_cast<ui::LParam>(m_ListeFeuilles.itemData(i))))
            f->m_Selection = 1;
    for (int i = m_ListeMesures.nextItem(-1, ui::LVNI_SELECTED); i >= 0;
         i = m_ListeMesures.nextItem(i, ui::LVNI_SELECTED))
        if (CCalPlani::CMesure* m = MesureDe(static_cast<ui::LParam>(m_ListeMesures.itemData(i))))
            m->m_Selection = 1;
}

void CCalPlaniFenetre::RemplitListes()
{
    CCalPlani& c = m_Cal;
    // A command may have removed the current sheet or measure since the last fill. Both tests
    // compare addresses only, and must come before the pointers are used below.
    if (!c.Existe(c.m_pFeuille)) c.m_pFeuille = nullptr;
    if (c.m_pMesure && !MesureDe(reinterpret_cast<ui::LParam>(c.m_pMesure))) c.m_pMesure = nullptr;
    // Inserting rows, selecting them and setting their boxes raises the same notifications as the
    // user's clicks. Without this flag, a fill would load records into the fields and recompute
    // sheets.
    m_bRemplit = true;
    ui::ComboBox types(item(IDC_CAL_TYPE)), genres(item(IDC_CAL_GENRE));
    // Texts and columns are added only once: the count is 0 at the first exchange, and later fills
    // find them in place.
    if (types.count() == 0)
        for (const char* t : cal_types_calage) types.addString(t);
    if (genres.count() == 0)
        for (const char* g : cal_types_point) genres.addString(g);
    const std::uint32_t ex = ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT;
    if (m_ListeFeuilles.columnCount() < 3) {
        m_ListeFeuilles.setExtendedStyle(m_ListeFeuilles.extendedStyle() | ex);
        for (const Colonne& k : kColonnesFeuilles)
            m_ListeFeuilles.insertColumn(m_ListeFeuilles.columnCount(), k.titre, k.format, k.largeur);
    }
    if (m_ListeMesures.columnCount() < 3) {
        // The boxes of the measures list show whether a measure is active. The sheets list has
        // none.
        m_ListeMesures.setExtendedStyle(m_ListeMesures.extendedStyle() | ex | ui::LVS_EX_CHECKBOXES);
        for (const Colonne& k : kColonnesMesures)
            m_ListeMesures.insertColumn(m_ListeMesures.columnCount(), k.titre, k.format, k.largeur);
    }
    const unsigned sf = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
    if (c.m_Portee & 4) {
        m_ListeFeuilles.deleteAllItems();
        // The current sheet is selected at every full fill, even if its flag was off. Code that
        // unselects it must also clear m_pFeuille, as the Ctrl click does.
        if (c.m_pFeuille) c.m_pFeuille->m_Selection = 1;
        for (size_t i = 0; i < c.m_Feuilles.size(); ++i) {
            CCalPlani::CFeuille* f = c.m_Feuilles[i].get();
            const int r = static_cast<int>(i);
            // The index is the position in m_Feuilles, not the row after sorting. It is shown plus
            // one, and the measures list repeats the same number in its Feuille column.
            f->m_Index = r;
            m_ListeFeuilles.insertItem(r, std::to_string(r + 1));
            m_ListeFeuilles.setItemText(r, 1, nomType(f->m_Type));
            m_ListeFeuilles.setItemText(r, 2, std::to_string(f->m_Echelle));
            m_ListeFeuilles.setItemText(r, 3, fundal::formatC("%.4f", f->m_Emq));
            m_ListeFeuilles.setItemText(r, 4, f->m_Image.isNull() ? "Local" : "Image");
            m_ListeFeuilles.setItemText(r, 5, f->NomFichier());
            m_ListeFeuilles.setItemData(r, reinterpret_cast<std::uintptr_t>(f));
            if (f == c.m_pFeuille) m_ListeFeuilles.setItemState(r, sf, sf);
            else if (f->m_Selection) m_ListeFeuilles.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        }
        // Sorting waits until every row has its item data, which the comparison depends on.
        // Without a sort the order of the records remains.
        if (m_ListeFeuilles.m_Tri) m_ListeFeuilles.sortItems(cal_compare, reinterpret_cast<ui::LParam>(&m_ListeFeuilles));
    }
    if (c.m_Portee & 2) {
        m_ListeMesures.deleteAllItems();
        if (c.m_pMesure) c.m_pMesure->m_Selection = 1;
        int lignes = 0, actives = 0;
        // Goes by the rows selected in the sheets list, not by the flags. On a fill of both lists,
        // the sheets must therefore be done first, as they are here.
        for (int i = m_ListeFeuilles.nextItem(-1, ui::LVNI_SELECTED); i >= 0;
             i = m_ListeFeuilles.nextItem(i, ui::LVNI_SELECTED)) {
            CCalPlani::CFeuille* f = FeuilleDe(static_cast<ui::LParam>(m_ListeFeuilles.itemData(i)));
            if (!f) continue;
            // The residuals are brought up to date before the Ex, Ey and EDist columns are written
            // from them.
            f->CalculeEcarts(1 | 2 | 4);
            for (const auto& p : f->m_Mesures) {
                CCalPlani::CMesure* m = p.get();
                m->m_Feuille = f->m_Index;
                const int r = m_ListeMesures.itemCount();
                m_ListeMesures.insertItem(r, "");
                m_ListeMesures.setItemText(r, 1, std::to_string(f->m_Index + 1));
                // The sign of m_Numero tells whether the measure is active: 12 and -12 both show
                // as 12, the first with its box checked, the second without.
                m_ListeMesures.setItemText(r, 2, std::to_string(std::abs(m->m_Numero)));
                m_ListeMesures.setItemText(r, 3, fmt("%.4f ", m->x));
                m_ListeMesures.setItemText(r, 4, fmt("%.4f ", m->y));
                m_ListeMesures.setItemText(r, 5, fmt("%.4f ", m->X));
                m_ListeMesures.setItemText(r, 6, fmt("%.4f ", m->Y));
                m_ListeMesures.setItemText(r, 7, nomGenre(m->m_Genre));
                m_ListeMesures.setItemText(r, 8, fmt("%.3f ", m->m_Poids));
                m_ListeMesures.setItemText(r, 9, fmt("%.4f ", m->eX));
                m_ListeMesures.setItemText(r, 10, fmt("%.4f ", m->eY));
                m_ListeMesures.setItemText(r, 11, fmt("%.4f ", m->eD));
                m_ListeMesures.setItemData(r, reinterpret_cast<std::uintptr_t>(m));
                m_ListeMesures.setCheck(r, m->m_Numero > 0);
                if (m == c.m_pMesure) m_ListeMesures.setItemState(r, sf, sf);
                else if (m->m_Selection) m_ListeMesures.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
                ++lignes;
                if (m->m_Numero > 0) ++actives;
            }
            // Written after each sheet with the running counts, so the last selected sheet leaves
            // the totals for all of them.
            setItemText(IDC_CAL_ETAT, fundal::formatC(" Nbre de Mesure(s) = %d  dont %d Active(s)", lignes, actives));
        }
        if (m_ListeMesures.m_Tri) m_ListeMesures.sortItems(cal_compare, reinterpret_cast<ui::LParam>(&m_ListeMesures));
    }
    m_bRemplit = false;
}

// The full fill turns the m_Selection flags into selected rows, which is how a selection made on
// the records reaches the screen.
void CCalPlaniFenetre::MarqueLignesFeuilles() { Rafraichit(7); }

void CCalPlaniFenetre::ToutesFeuilles()
{
    // The flags are set first because the refresh that follows can rewrite the fields but does not
    // read the list's selection into the records.
    MarqueSelection();
    Rafraichit(2);
}

// Moves one focused record to or from the dialog's fields. Bits: 4 the sheet, 2 the measure, 1
// from fields to record (otherwise record to fields), 8 read the controls first. APPLIQUER on a
// sheet passes 4 + 1 + 8 = 13; a focus change in the measures list passes 2. Returns how many
// records were exchanged, 0 when no row has the focus.
int CCalPlaniFenetre::Echange(int flags)
{
    CCalPlani& c = m_Cal;
    if (flags & 8) LitChamps();
    int n = 0;
    bool feuilleEcrite = false;
    if (flags & 4) {
        if (CCalPlani::CFeuille* f = FeuilleFocus()) {
            if (flags & 1) {
                f->m_Chemin = c.m_sChemin;
                f->m_Type = c.m_nType;
                f->m_Commune = c.m_sCommune;
                f->m_Service = c.m_sService;
                f->m_Operateur = c.m_sOperateur;
                f->m_NomFeuille = c.m_sNomFeuille;
                f->m_Emq = c.m_Emq;
                f->m_Echelle = c.m_nEchelle;
                f->m_Tolerance = c.m_Tolerance;
                std::memcpy(f->m_Coef, c.m_Coef, sizeof c.m_Coef);
                feuilleEcrite = true;
            } else {
                c.m_sChemin = f->m_Chemin;
                c.m_nType = f->m_Type;
                c.m_sCommune = f->m_Commune;
                c.m_sService = f->m_Service;
                c.m_sOperateur = f->m_Operateur;
                c.m_sNomFeuille = f->m_NomFeuille;
                c.m_Emq = f->m_Emq;
                c.m_nEchelle = f->m_Echelle;
                c.m_Tolerance = f->m_Tolerance;
                std::memcpy(c.m_Coef, f->m_Coef, sizeof c.m_Coef);
                // A measure of the former sheet must not stay current once another sheet is
                // loaded.
                if (c.m_pFeuille != f) c.m_pMesure = nullptr;
                c.m_pFeuille = f;
            }
            ++n;
        }
    }
    if (flags & 2) {
        if (CCalPlani::CMesure* m = MesureFocus()) {
            if (flags & 1) {
                m->m_Numero = c.m_nNumero;
                m->m_Genre = static_cast<std::int8_t>(c.m_nGenre);
                m->m_Poids = c.m_Poids;
                m->X = c.m_X;
                m->Y = c.m_Y;
                m->x = c.m_x;
                m->y = c.m_y;
            } else {
                c.m_nNumero = m->m_Numero;
                c.m_nGenre = m->m_Genre;
                c.m_Poids = m->m_Poids;
                c.m_X = m->X;
                c.m_Y = m->Y;
                c.m_x = m->x;
                c.m_y = m->y;
                const bool nouvelle = c.m_pMesure != m;
                c.m_pMesure = m;
                // Zooms only when the measure has just become current, so that loading it again
                // does not move the view. A ground point with X or Y equal to 0 is left out.
                if (nouvelle && c.m_bZoom && m->X != 0 && m->Y != 0) {
                    const double p[3] = {m->X, m->Y, 0};
                    ut_zoom_point(p, nullptr, 0);
                }
            }
            ++n;
        }
    }
    if (flags & 1) {
        // Scope 7 and scope 6 both refill the two lists, so a changed measure also shows its new
        // residuals.
        if (flags & 8) Rafraichit(feuilleEcrite ? 7 : 6);
    } else if (n > 0) {
        // Only the fields are rewritten. This path runs inside a list's notification, where a
        // refill would delete the very rows being reported.
        Rafraichit(0);
    }
    return n;
}

bool CCalPlaniFenetre::onInitDialog()
{
    ui::Menu barre;
    barre.appendPopup("Fichiers", menuDe(kMenuFichiers, std::size(kMenuFichiers)));
    setMenu(barre);
    const bool r = ui::Dialog::onInitDialog();
    for (int id : {int(ID_CAL_APPLIQUE_FEUILLE), int(ID_CAL_APPLIQUE_MESURE), int(ID_CAL_MENU_FEUILLE), int(ID_CAL_ZOOM_PLUS),
                   int(ID_CAL_ZOOM_MOINS), int(IDC_CAL_ZOOM)})
        handleCommand(id, ui::BN_CLICKED, [this, id] { Commande(id); });
    // Every id between these two bounds gets a handler, which supposes that they are numbered in
    // one run. A new command placed outside it needs its own registration, or its button and menu
    // entry do nothing.
    for (int id = ID_CAL_CALCUL_SELECT; id <= ID_CAL_VIDE_POINTS; ++id)
        handleCommand(id, 0, [this, id] { Commande(id); });
    for (int a = 1; a <= 15; ++a) handleCommand(ID_CAL_ACTION + a, 0, [this, a] { Commande(ID_CAL_ACTION + a); });
    // Action 109 lies outside the run 1 to 15, so it is registered apart. Action 100 is not
    // registered, being called directly by ID_CAL_DESSIN_LIENS.
    handleCommand(ID_CAL_ACTION + 109, 0, [this] { Commande(ID_CAL_ACTION + 109); });
    handleCommand(IDC_CAL_TOLPROXI, ui::EN_KILLFOCUS, [this] { LitChamps(); });
    // Posted from the check box handler, so it runs once the notification has returned and the
    // list can be emptied without harm to the control's own work.
    handleMessage(kRafraichitPlusTard, [this](ui::WParam, ui::LParam) -> ui::LResult {
        Rafraichit(7);
        return 0;
    });
    // A click changes the focus before it has finished changing the selection. This message comes
    // later, when the selected rows can be read and their measures listed.
    handleMessage(kSelectionPlusTard, [this](ui::WParam, ui::LParam) -> ui::LResult {
        MarqueSelection();
        Rafraichit(2);
        return 0;
    });
    // Drawn by the list painter of the suite.
    handleMessage(ui::WM_DRAWITEM, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        const auto* d = reinterpret_cast<const ui::DrawItemStruct*>(l);
        // Returning 0 leaves other owner-drawn controls to the default handling; 1 says that the
        // row has been drawn.
        if (!d || d->ctlType != ui::ODT_LISTVIEW) return 0;
        liste_couleur_item(d->ctlId == IDC_CAL_FEUILLES ? static_cast<const ui::ListView&>(m_ListeFeuilles)
                                                        : static_cast<const ui::ListView&>(m_ListeMesures),
                           *d);
        return 1;
    });
    handleMessage(ui::WM_SIZE, [this](ui::WParam, ui::LParam) -> ui::LResult {
        Place();
        return 0;
    });
    handleMessage(ui::WM_ACTIVATE, [](ui::WParam w, ui::LParam) -> ui::LResult {
        // The low word holds the activation state. The count lets the hook be set at the first
        // activation and removed at the last deactivation, so it does not watch the mouse while
        // the dialog is in the background.
        if ((w & 0xFFFF) != ui::WA_INACTIVE) {
            if (s_CrochetUtilisations++ == 0) s_Crochet = sys::setWindowsHookEx(sys::WH_MOUSE_LL, cal_souris, 0);
        } else if (s_CrochetUtilisations > 0 && --s_CrochetUtilisations == 0) {
            sys::unhookWindowsHookEx(s_Crochet);
            s_Crochet = 0;
            // The release of the button may happen after the hook has gone, and a flag left at 1
            // would block the loading of records at the next activation.
            CCalPlaniFenetre::s_bBoutonDroit = 0;
        }
        return 0;
    });
    // Builds the same handler for both lists; the captured flag tells which one is speaking, since
    // only the measures have boxes.
    auto changement = [this](bool mesures) {
        return [this, mesures](const ui::NmHdr& h) -> ui::LResult {
            if (m_bRemplit) return 0;
            const auto& n = reinterpret_cast<const ui::NmListView&>(h);
            // Keeps the bits that changed, because one notification can report selection, focus
            // and box together.
            const unsigned diff = n.uNewState ^ n.uOldState;
            if (mesures && (diff & ui::LVIS_STATEIMAGEMASK) && n.iItem >= 0) {
                CCalPlani::CFeuille* f = nullptr;
                if (CCalPlani::CMesure* m = MesureDe(n.lParam, &f)) {
                    // The state image number is in bits 12 to 15, where 1 is an empty box and 2 a
                    // checked one: 0x2000 >> 12 = 2.
                    const bool coche = ((n.uNewState & ui::LVIS_STATEIMAGEMASK) >> 12) == 2;
                    const int a = std::abs(m->m_Numero);
                    // Only the sign changes, so the point number survives: unchecking 12 gives
                    // -12, and checking it again gives 12.
                    m->m_Numero = coche ? a : -a;
                    // Recomputing touches the owner sheet alone. The refresh is posted with or
                    // without Calcul Auto, as the count of active measures has changed anyway.
                    if (m_Cal.m_bCalculAuto) {
                        m_Cal.CalculeFeuille(f, 0);
                        m_Cal.ControleProximite(f);
                    }
                    post(kRafraichitPlusTard);
                }
                return 0;
            }
            // Only the row that gains the focus loads its record; the one that loses it is
            // ignored. For a sheet, the measures list follows through the posted message.
            if ((diff & ui::LVIS_FOCUSED) && (n.uNewState & ui::LVIS_FOCUSED) && !s_bBoutonDroit) {
                Echange(mesures ? 2 : 4);
                if (!mesures) post(kSelectionPlusTard);
            }
            return 0;
        };
    };
    handleNotify(IDC_CAL_FEUILLES, ui::LVN_ITEMCHANGED, changement(false));
    handleNotify(IDC_CAL_MESURES, ui::LVN_ITEMCHANGED, changement(true));
    handleNotify(IDC_CAL_FEUILLES, ui::NM_CLICK, [this](const ui::NmHdr& h) -> ui::LResult {
        const auto& n = reinterpret_cast<const ui::NmItemActivate&>(h);
        // A plain click is already covered by the focus change. With Ctrl, a row can be unselected
        // while it keeps the focus, and that case is handled here.
        if (!(n.uKeyFlags & ui::LVKF_CONTROL) || n.iItem < 0) return 0;
        // The list toggled the row: the flags follow it.
        MarqueSelection();
        // A sheet taken out of the selection stops being current, otherwise the next full fill
        // would select it again.
        if (m_Cal.m_pFeuille && !m_Cal.m_pFeuille->m_Selection) m_Cal.m_pFeuille = nullptr, m_Cal.m_pMesure = nullptr;
        Rafraichit(2);
        return 0;
    });
    handleNotify(IDC_CAL_FEUILLES, ui::NM_RCLICK, [this](const ui::NmHdr&) -> ui::LResult {
        const ui::Point p = ui::clientToScreen(item(IDC_CAL_FEUILLES), {10, 10});
        ui::trackPopupMenu(m_MenuFeuille, ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd());
        return 0;
    });
    handleNotify(IDC_CAL_MESURES, ui::NM_RCLICK, [this](const ui::NmHdr&) -> ui::LResult {
        const ui::Point p = ui::clientToScreen(item(IDC_CAL_MESURES), {10, 10});
        ui::trackPopupMenu(m_MenuMesures, ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd());
        return 0;
    });
    Place();
    return r;
}

// Enter applies the sheet's fields instead of closing the dialog.
void CCalPlaniFenetre::onOK() { Commande(ID_CAL_APPLIQUE_FEUILLE); }

// Closing only hides the window. The fields are read first, and the records, the sort and the
// selection are still there when SCAL shows it again.
void CCalPlaniFenetre::onCancel()
{
    LitChamps();
    show(sys::SW_HIDE);
}

void CCalPlaniFenetre::Place()
{
    const ui::Window feuilles(item(IDC_CAL_FEUILLES)), mesures(item(IDC_CAL_MESURES)), etat(item(IDC_CAL_ETAT));
    // A WM_SIZE can come before the controls exist; nothing is placed then, and onInitDialog calls
    // Place once more at its end.
    if (!feuilles.hwnd() || !mesures.hwnd() || !etat.hwnd()) return;
    const ui::Rect client = clientRect(), rf = feuilles.windowRect(), rm = mesures.windowRect();
    // The first top positions are kept: the lists grow with the window.
    if (m_HautFeuilles < 0) m_HautFeuilles = rf.top, m_HautMesures = rm.top;
    const int largeur = client.right - client.left;
    // The sheets list keeps its height and only widens. The measures list takes all the height
    // that is gained.
    feuilles.move({0, m_HautFeuilles, largeur, rf.bottom});
    // With a client area 600 high, the list ends at 585 and the status line fills 585 to 600. The
    // max keeps the bottom from rising above the top in a very low window.
    mesures.move({0, m_HautMesures, largeur, std::max(m_HautMesures, client.bottom - 15)});
    etat.move({0, client.bottom - 15, largeur, client.bottom});
}

void CCalPlaniFenetre::Commande(int id)
{
    CCalPlani& c = m_Cal;
    // Returns a separate list of pointers, so that a loop can remove sheets from m_Feuilles while
    // it goes through the selection.
    const auto selection = [&c]() {
        std::vector<CCalPlani::CFeuille*> r;
        for (const auto& f : c.m_Feuilles)
            if (f->m_Selection) r.push_back(f.get());
        return r;
    };
    const auto mesuresSelect = [&c]() {
        std::vector<std::pair<CCalPlani::CFeuille*, CCalPlani::CMesure*>> r;
        for (const auto& f : c.m_Feuilles)
            for (const auto& m : f->m_Mesures)
                if (m->m_Selection) r.push_back({f.get(), m.get()});
        return r;
    };
    // Tested before the switch: every id in this range is an action, and a number without a case
    // ends in the message of cal_execute_action.
    if (id > ID_CAL_ACTION && id <= ID_CAL_ACTION + 109) {
        LanceAction(id - ID_CAL_ACTION);
        return;
    }
    switch (id) {
    case ID_CAL_APPLIQUE_FEUILLE: Echange(4 | 1 | 8); break;
    case ID_CAL_APPLIQUE_MESURE: Echange(2 | 1 | 8); break;
    case ID_CAL_MENU_FEUILLE: {
        const ui::Window b(item(ID_CAL_MENU_FEUILLE));
        const ui::Rect r = b.screenRect();
        ui::trackPopupMenu(m_MenuFeuille, ui::TPM_RIGHTBUTTON, r.left, r.bottom, hwnd());
        break;
    }
    case IDC_CAL_ZOOM: LitChamps(); break;
    case ID_CAL_ZOOM_PLUS: ut_zoom_facteur(2); break;
    case ID_CAL_ZOOM_MOINS: ut_zoom_facteur(0.5); break;
    case ID_CAL_CALCUL_SELECT:
        LitChamps();
        // CalculeSelection does its own refresh at the end, unlike the block computation below,
        // which is followed by one here.
        c.CalculeSelection();
        break;
    case ID_CAL_CALCUL_BLOC:
        LitChamps();
        c.CalculBloc();
        Rafraichit(7);
        break;
    case ID_CAL_SAUVE_TOUT:
        LitChamps();
        c.SauveTout();
        break;
    case ID_CAL_SAUVE_SELECT:
        LitChamps();
        c.SauveSelection();
        break;
    case ID_CAL_EFFACE_SELECT:
        LitChamps();
        // The path is copied because the sheet that owns it goes away during the call.
        for (CCalPlani::CFeuille* f : selection()) c.RetireFeuille(std::string(f->m_Chemin));
        Rafraichit(7);
        break;
    case ID_CAL_EFFACE_TOUT:
        c.m_Feuilles.clear();
        // Clearing the list has freed the records, so both pointers are reset before the refresh
        // uses them.
        c.m_pFeuille = nullptr;
        c.m_pMesure = nullptr;
        Rafraichit(7);
        break;
    case ID_CAL_CHARGE_CAL:
        LitChamps();
        c.ChargeCal();
        break;
    case ID_CAL_ZONE_COURANTE: c.CalageZoneCourante(); break;
    case ID_CAL_ECHELLE_SELECT:
    case ID_CAL_TOL_SELECT:
    case ID_CAL_TYPE_SELECT:
        LitChamps();
        for (CCalPlani::CFeuille* f : selection()) {
            if (id == ID_CAL_ECHELLE_SELECT) f->m_Echelle = c.m_nEchelle;
            else if (id == ID_CAL_TOL_SELECT) f->m_Tolerance = c.m_Tolerance;
            else {
                f->m_Type = c.m_nType;
                // The type chooses the transformation that is fitted, so the parameters are
                // computed again when Calcul Auto is on. The scale and the tolerance are only
                // stored.
                if (c.m_bCalculAuto) c.CalculeFeuille(f, 0);
            }
        }
        Rafraichit(7);
        break;
    case ID_CAL_AUX_IMAGES:
        LitChamps();
        c.AppliqueAuxImages();
        break;
    case ID_CAL_LISTING_ECRAN:
        LitChamps();
        c.ListingEcran("C:\\~COMPENSATION_PLANI_ECRAN.TXT");
        break;
    case ID_CAL_LISTING_CAL:
        LitChamps();
        c.ListingCal("C:\\~COMPENSATION_PLANI_CAL.TXT");
        break;
    case ID_CAL_MESURES_EFFACE:
    case ID_CAL_MESURES_ACTIVE:
    case ID_CAL_MESURES_DESACTIVE:
    case ID_CAL_POIDS_SELECT:
        LitChamps();
        for (auto [f, m] : mesuresSelect()) {
            if (id == ID_CAL_MESURES_EFFACE) {
                // Compared before the erase, which frees the measure. The other pairs stay valid,
                // because the vector holds pointers and erasing moves only those.
                if (m == c.m_pMesure) c.m_pMesure = nullptr;
                auto& v = f->m_Mesures;
                v.erase(std::remove_if(v.begin(), v.end(), [m](const auto& p) { return p.get() == m; }), v.end());
            } else if (id == ID_CAL_POIDS_SELECT) {
                m->m_Poids = c.m_Poids;
            } else {
                const int a = std::abs(m->m_Numero);
                // Taking the absolute value first makes the command repeatable: deactivating -12
                // again leaves -12.
                m->m_Numero = id == ID_CAL_MESURES_ACTIVE ? a : -a;
            }
        }
        // The selected sheets are recomputed here even when Calcul Auto is off, since the set of
        // measures or their weights has changed.
        c.CalculeSelection();
        break;
    case ID_CAL_GENRE_SELECT:
        LitChamps();
        for (auto [f, m] : mesuresSelect()) m->m_Genre = static_cast<std::int8_t>(c.m_nGenre);
        // The point type is stored without a new computation, and only the measures list is
        // refilled.
        Rafraichit(2 | 1);
        break;
    case ID_CAL_CHARGE_LIENS:
        LitChamps();
        c.ChargeLiensTXT();
        break;
    case ID_CAL_CHARGE_XYZ:
        LitChamps();
        c.ChargePointsXYZ();
        break;
    case ID_CAL_SAUVE_XYZ:
        LitChamps();
        c.SauvePointsXYZ();
        break;
    case ID_CAL_VIDE_POINTS:
        c.m_Points->Clear();
        sys::messageBox(hwnd(), "Plus de points en mémoire ", "Wyn", sys::MB_OK);
        break;
    case ID_CAL_DESSIN_LIENS:
        LitChamps();
        // Called directly and not through LanceAction, so the dialog stays on screen while the
        // links are drawn.
        cal_execute_action(c, 100);
        break;
    default: break;
    }
}

void CCalPlaniFenetre::LanceAction(int action)
{
    // The fields and the selection are read before the dialog hides, as the action will run later
    // on what the records hold.
    LitChamps();
    cal_action_pendante = action;
    s_ActionDialogue = &m_Cal;
    show(sys::SW_HIDE);
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    // The two Ctrl+C characters cancel a command in progress, then SCALCMDE is typed. The action
    // thus runs as a command of the drawing, where points and entities can be picked. Without an
    // open document the action just stays pending.
    if (cad::Document* doc = cad::curDocument()) cad::sendStringToExecute(doc, u"\x03\x03SCALCMDE\n", false, false, false);
}

void CCalPlani::LanceAction(int action)
{
    // Without a window nothing is sent to the command line: the action is only noted, and the next
    // SCALCMDE runs it.
    if (CCalPlaniFenetre* w = cal_fenetre(*this)) w->LanceAction(action);
    else {
        cal_action_pendante = action;
        s_ActionDialogue = this;
    }
}

// --- The commands.

void SCAL()
{
    // The records are created at the first call and outlive the window, until cal_plani_supprime
    // deletes them.
    if (!g_pCalPlani) g_pCalPlani = new CCalPlani;
    CCalPlani& c = *g_pCalPlani;
    CCalPlaniFenetre* w = cal_fenetre(c);
    if (!w) {
        // Set before the window is handed to m_pFenetre, whose deleter calls this function. The
        // cast is needed to delete the object as the class it was built as.
        CalFenetreDetruit::detruit = [](ui::Dialog* d) { delete static_cast<CCalPlaniFenetre*>(d); };
        auto* neuve = new CCalPlaniFenetre(c);
        c.m_pFenetre.reset(neuve);
        const auto principale = static_cast<ui::Hwnd>(cad::mainWindow());
        if (!neuve->createModeless(principale, false)) {
            // The failed window is deleted at once and the records are kept, so SCAL can be tried
            // again.
            c.m_pFenetre.reset();
            return;
        }
        if (principale) MyForegroundWindow(principale);
        w = neuve;
    } else {
        w->LitChamps();
    }
    w->show(sys::SW_SHOW);
}

void SCALCMDE()
{
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    CCalPlani* c = s_ActionDialogue;
    // The noted dialog may have been deleted since, so its address is compared with the live one
    // before it is used. The pending number is not cleared here, so SCALCMDE typed again repeats
    // the last action.
    if (!c || c != g_pCalPlani || cal_action_pendante == 0) return;
    cal_execute_action(*c, cal_action_pendante);
}

void cal_execute_action(CCalPlani& c, int action)
{
    // Every way out goes through this, including the refusal for want of a sheet, since
    // LanceAction has hidden the dialog. The window is looked up again because it may have gone
    // during the action.
    const auto revient = [&c] {
        if (CCalPlaniFenetre* w = cal_fenetre(c)) w->show(sys::SW_SHOW);
    };
    CCalPlani::CFeuille* f = nullptr;
    if (action >= 2 && action <= 6) {
        // The argument 1 also associates the sheet with its image. The sheet found is handed to
        // actions 5 and 6; the others in this range only need it to exist.
        f = c.FeuilleCourante(1);
        if (!f) {
            sys::messageBox(0, "Vous devez avoir une feuille sélectionnée pour saisir", "Wyn", sys::MB_OK);
            revient();
            return;
        }
        _print("Feuille Courante :%s\n", f->m_NomImage.c_str());
    }
    switch (action) {
    case 1: c.CalageImages(); break;
    // Set against the menu texts, the argument adds up: 1 elastic, 2 by duplication, 256 inverse.
    // So action 14 passes 1 + 2 = 3, and action 15, inverse by duplication, passes 256 + 2 = 258.
    case 2: c.TransformeEntites(0); break;
    case 3: c.TransformeEntites(1); break;
    case 13: c.TransformeEntites(2); break;
    case 14: c.TransformeEntites(3); break;
    case 15: c.TransformeEntites(258); break;
    case 4: c.AjouteLiens(); break;
    case 5: c.SaisieMesures(1, nullptr, f); break;
    case 6: c.SaisieMesures(2, nullptr, f); break;
    case 7: c.PointsSelonTextes(); break;
    case 8: c.MesuresAutomatiques(false); break;
    case 9: c.Repointe(3); break;
    case 109: c.Repointe(4); break;
    case 10: c.MesuresSelonTextes(); break;
    case 11: c.MesuresAutomatiques(true); break;
    case 12: c.AjouteLiensBloquage(); break;
    case 100: c.DessineLiens(); break;
    default: _print("\nAction %d non disponible", action); break;
    }
    revient();
}
