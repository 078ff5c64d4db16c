// The geocodification window.
#include "wyn/geocodif/CDialCodif.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "geomesure/com/CGeomesureApp.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "platform/cad/Application.h"
#include "platform/cad/Object.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menu.h"
#include "widgal/mfc/ModuleState.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/geocodif/Codif.h"
#include "wyn/geocodif/DessinSemi.h"
#include "wyn/geocodif/Export.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/XData.h"

namespace {

// Runs the modeless window from which field-book codes are drawn and tied back to drawing
// entities. The window shows two tables owned by the survey window and refills its lists when a
// table's address or change counter differs from the last one seen. Button and menu ids arrive in
// onCommand, which calls the drawing steps directly or forwards file commands to the survey
// window, then refreshes through updateData. This pointer owns the single instance:
// codif_dialogue_ouvre fills it, closing only hides the window, and codif_decharge destroys it.
// Free functions at the end move the current row, match entities to lines and set the view.
std::unique_ptr<CDialCodif> dialogue;

ui::DialogTemplate modele()
{
    using namespace ui;
    using D = CDialCodif;
    std::vector<ControlSpec> c;
    const struct {
        int id;
        const char* texte;
        int x, y, cx;
    } boutons[] = {
        {D::IDC_SEMI, "Dessin des points", 4, 4, 70},       {D::IDC_X_SEMI, "X", 76, 4, 12},
        {D::IDC_POLYGO, "Dessin de la polygo", 92, 4, 72},  {D::IDC_X_POLYGO, "X", 166, 4, 12},
        {D::IDC_CI, "Codif. Intermédiaire", 182, 4, 74},    {D::IDC_X_CI, "X", 258, 4, 12},
        {D::IDC_CF, "Codif. Finale", 274, 4, 56},           {D::IDC_CF_SEL, "Codif. Finale sur Sel.Acad", 332, 4, 92},
        {D::IDC_X_CF, "X", 426, 4, 12},                     {D::IDC_PARAMETRES, "Paramètres", 442, 4, 50},
        {D::IDC_CHERCHE, "=>", 64, 22, 16},                 {D::IDC_SUIVANTE, "Sel >", 82, 22, 26},
        {D::IDC_ACAD_CARNET, "Acad->Carnet", 110, 22, 52},  {D::IDC_SEL_ERR, "Select Erreurs", 164, 22, 58},
        {D::IDC_OR_SSEL, "Orient Symboles", 224, 22, 62},   {D::IDC_OR_SEL, "Orient Pts.Cotés", 288, 22, 66},
    };
    // All buttons share one height, so the table above holds only position and width. A new button
    // needs an entry there, a case in onCommand and, for its help line, a case in Aide.
    for (const auto& b : boutons) c.push_back(pushButton(b.id, b.texte, b.x, b.y, b.cx, 14));
    c.push_back(editBox(D::IDC_NUMERO, 4, 23, 58, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    c.push_back(checkBox(D::IDC_GEOMESURE, "Geomesure : Off", 358, 23, 66, 12, BS_PUSHLIKE));
    c.push_back(checkBox(D::IDC_MODIF, "Modif Cellules:Off", 426, 23, 66, 12, BS_PUSHLIKE));
    c.push_back(checkBox(D::IDC_ZOOM, "Zoom C", 494, 23, 30, 12, BS_PUSHLIKE));
    // With LVS_OWNERDATA the control keeps a row count and the selection but no text, so rows are
    // addressed by index and a stale index must be checked against itemCount before use.
    c.push_back(listView(D::IDC_POINTS, 4, 40, 120, 200,
                         LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    c.push_back(listView(D::IDC_CARNET, 128, 40, 396, 200,
                         LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    c.push_back(progressBar(D::IDC_PROGRES, 4, 244, 120, 10));
    c.push_back(label(D::IDC_STATUT, "", 128, 244, 396, 10));
    DialogTemplate t = dialogTemplate(D::IDD, "Importer des données depuis Geomesure", 528, 258,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, std::move(c));
    // This style is what makes Windows send WM_DROPFILES to the window; the handler is registered
    // in the constructor.
    t.exStyle |= WS_EX_ACCEPTFILES;
    return t;
}

ui::Menu barre()
{
    using D = CDialCodif;
    ui::Menu fichiers, aide, m;
    fichiers.appendItem(ui::MF_STRING, D::ID_OUVRIR_CARNET, "Ouvrir Fichier --.Carnet");
    fichiers.appendItem(ui::MF_STRING, D::ID_CLORE_CARNET, "Clore --.Carnet Courant");
    fichiers.appendItem(ui::MF_STRING, D::ID_AJOUTER_CARNET, "Ajouter Autre  --.Carnet à la Suite");
    fichiers.appendItem(ui::MF_STRING, D::ID_SAUVER_CARNET, "Sauver Fichier --.Carnet");
    fichiers.appendItem(ui::MF_STRING, D::ID_SAUVER_SOUS_CARNET, "Sauver Fichier Sous  --.Carnet");
    fichiers.appendItem(ui::MF_STRING, D::ID_EDIT_CARNET, "Edit --.Carnet Courant");
    fichiers.appendItem(ui::MF_SEPARATOR);
    fichiers.appendItem(ui::MF_STRING, D::ID_OUVRIR_POINTS, "Ouvrir Fichier --.Points");
    fichiers.appendItem(ui::MF_STRING, D::ID_AJOUTER_POINTS, "Ajouter Autre  --.Points à la Suite");
    fichiers.appendItem(ui::MF_SEPARATOR);
    fichiers.appendItem(ui::MF_STRING, D::ID_EXPORT_POINTS,
                        "Export Points Autocad  (Lignes,Symboles et Textes) vers un Fichier Topo (.points)");
    aide.appendItem(ui::MF_STRING, D::ID_AIDE, "Aide");
    aide.appendItem(ui::MF_STRING, D::ID_ABOUT, "About");
    m.appendPopup("FICHIERS", fichiers);
    m.appendPopup("?", aide);
    return m;
}

sys::Hwnd principale() { return static_cast<sys::Hwnd>(cad::mainWindow()); }

int aide_codif() { return DOS::Aide("VEK", "DIAL_GEOMESURE.htm#DIAL_TOPO_GEOCODIF", 0); }

// The selected rows of a list, from the first.
std::vector<int> selection(const VAdudListCtrl& l) { return l.SelectedRows(); }

// Index -1 addresses all rows at once, which is how seul clears the earlier selection first. With
// seul false the row is added to the selection, so a multiple choice made by the user survives.
void selectionne(VAdudListCtrl& l, int row, bool seul)
{
    if (seul) l.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    l.setItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    l.ensureVisible(row);
}

// Gives -1 when no row has the focus. codif_cherche_point relies on that value: it raises it to 0
// for the points and adds 1 to it for the field book.
int ligne_courante(const VAdudListCtrl& l) { return l.nextItem(-1, ui::LVNI_FOCUSED); }

}  // namespace

CDialCodif* codif_dialogue() { return dialogue.get(); }

ui::Hwnd codif_dialogue_hwnd() { return dialogue ? dialogue->hwnd() : 0; }

CDialCodif::CDialCodif() : Dialog(modele(), principale())
{
    // The layouts must be in place before onInitDialog, which passes these two objects the lists
    // to build columns for. The standard copies are taken from the same strings, so both start
    // equal.
    m_DefPoints.m_Affichage = "OK:0025!No:0060";
    m_DefCarnet.m_Affichage = "OK:0025!ID:0030!No:0060!60:0100!62:1000!";
    m_DefPoints.m_AffichageStandard = m_DefPoints.m_Affichage;
    m_DefCarnet.m_AffichageStandard = m_DefCarnet.m_Affichage;
    setMenu(barre());
    handleMessage(ui::WM_DROPFILES, [this](WPARAM drop, LPARAM) -> LRESULT {
        OnDropFiles(drop);
        return 0;
    });
    // The low word of wParam holds the activation state and the high word the minimised flag,
    // hence the mask. Each activation runs a loading exchange, so changes made to the tables while
    // another window was in front appear on return.
    handleMessage(ui::WM_ACTIVATE, [this](WPARAM how, LPARAM) -> LRESULT {
        if ((how & 0xffff) != ui::WA_INACTIVE) {
            if (CDialGeomesure* g = geomesure_fenetre()) g->m_nFlags |= 4;
            updateData(false);
        }
        return 0;
    });
    // Keeps the points list at its present width within limits and gives the rest to the field
    // book. WM_SIZE can arrive before onInitDialog has attached the lists, hence the early return.
    // With a client width of 600 the left list stays between 100 and 300; with a client bottom of
    // 400 the lists normally end at 382 and the status line takes 384 to 398.
    handleMessage(ui::WM_SIZE, [this](WPARAM, LPARAM) -> LRESULT {
        if (!m_ListPoints.hwnd() || !m_ListCarnet.hwnd()) return 0;
        const ui::Rect client = clientRect();
        const ui::Rect r = m_ListPoints.windowRect();
        const int haut = r.top, bas = std::max(haut + 20, client.bottom - 18);
        const int largeur = client.right - client.left;
        // std::clamp needs a lower bound no greater than the upper one; the inner max guarantees
        // that.
        const int lp = std::clamp(r.right - r.left, largeur / 6, std::max(largeur / 6, largeur / 2));
        sys::moveWindow(m_ListPoints.hwnd(), ui::Rect{0, haut, lp, bas});
        sys::moveWindow(m_ListCarnet.hwnd(), ui::Rect{lp + 2, haut, largeur, bas});
        sys::moveWindow(item(IDC_STATUT), ui::Rect{lp + 2, bas + 2, largeur, bas + 16});
        return 0;
    });
}

CDialCodif::~CDialCodif() = default;

bool CDialCodif::onInitDialog()
{
    // Attaching gives the two members their window handles. The WM_SIZE handler and the
    // right-click test in preTranslateMessage depend on those handles.
    m_ListPoints.subclass(item(IDC_POINTS));
    m_ListCarnet.subclass(item(IDC_CARNET));
    for (VAdudListCtrl* l : {&m_ListPoints, &m_ListCarnet})
        ui::ListView(l->hwnd()).setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_INFOTIP |
                                                 (l == &m_ListCarnet ? ui::LVS_EX_HEADERDRAGDROP : 0u));
    if (m_ListPoints.columnCount() == 0) m_DefPoints.ListColumnsFromASCII(&m_ListPoints);
    if (m_ListCarnet.columnCount() == 0) m_DefCarnet.ListColumnsFromASCII(&m_ListCarnet);
    // The lists receive plain pointers to members of this dialog, so the layouts must stay at the
    // same address while the lists use them.
    m_ListPoints.m_pDefAffichage = &m_DefPoints;
    m_ListCarnet.m_pDefAffichage = &m_DefCarnet;
    return Dialog::onInitDialog();
}

// Refills a list only when its table has another address or another counter than at the last fill,
// or when forced. If the counter seen was 12 and an edit brings it to 13, the next call refills;
// at 12 again nothing happens and the user's scroll position and selection are left alone. A
// missing table is passed on as null and its counter recorded as -1.
void CDialCodif::Remplit(bool force)
{
    CLinesPoints* pts = geomesure_points();
    CLinesCarnet* car = geomesure_carnet();
    if (force || pts != m_TablePoints || (pts && pts->m_Compteur != m_CompteurPoints)) {
        // The edit call comes before Fill, while the list still stands on the previous rows.
        m_ListPoints.UpdateEdit(-1);
        m_ListPoints.Fill(pts);
        m_TablePoints = pts;
        m_CompteurPoints = pts ? pts->m_Compteur : -1;
    }
    if (force || car != m_TableCarnet || (car && car->m_Compteur != m_CompteurCarnet)) {
        m_ListCarnet.UpdateEdit(-1);
        m_ListCarnet.Fill(car);
        m_TableCarnet = car;
        m_CompteurCarnet = car ? car->m_Compteur : -1;
    }
}

// Serves both directions. Saving reads the boxes, restores the current rows and stores the
// parameters; loading refills the lists. Captions, list flags and the status line are updated in
// both, so one pass is enough to make a toggle visible.
void CDialCodif::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCheck(dx, IDC_MODIF, m_bModif);
    ui::ddxCheck(dx, IDC_ZOOM, m_bZoom);
    CDialGeomesure* g = geomesure_fenetre();
    // When loading, the toggle is derived from the real visibility of the survey window and not
    // from the last click, so it stays right if that window was hidden by other means.
    if (!dx.saving()) m_bGeomesure = g && sys::isWindowVisible(g->hwnd()) ? 1 : 0;
    ui::ddxCheck(dx, IDC_GEOMESURE, m_bGeomesure);
    setItemText(IDC_MODIF, m_bModif ? "Modif Carnet:On" : "Modif Carnet:Off");
    setItemText(IDC_GEOMESURE, m_bGeomesure ? "Geomesure : On" : "Geomesure : Off");
    // Switching edit mode off clears the whole flag word, while switching it on adds bit 1 to what
    // is there. The zoom option below touches only bit 2 and keeps the others.
    m_ListCarnet.m_nEditFlags = m_bModif ? (m_ListCarnet.m_nEditFlags | 1) : 0;
    for (VAdudListCtrl* l : {&m_ListPoints, &m_ListCarnet})
        l->m_Options = static_cast<unsigned char>(m_bZoom ? (l->m_Options | 2) : (l->m_Options & ~2));
    CLinesPoints* pts = geomesure_points();
    CLinesCarnet* car = geomesure_carnet();
    char statut[1200];
    std::snprintf(statut, sizeof statut, "%d Points (%s)  ; %d Li.Carnet (%s)", pts ? pts->GetSize() : 0,
                  geomesure_fichier_points().c_str(), car ? car->GetSize() : 0, geomesure_fichier_carnet().c_str());
    setItemText(IDC_STATUT, statut);
    // The title is shared with the hover help written by windowProc, so each exchange puts the
    // counts and file names back. snprintf cuts very long paths at the buffer's size.
    setText(statut);
    if (dx.saving()) {
        // The remembered rows may be -1 or lie past the end after a table has shrunk, so both
        // bounds are tested before the row is selected.
        if (m_PointCourant >= 0 && m_PointCourant < m_ListPoints.itemCount()) selectionne(m_ListPoints, m_PointCourant, false);
        if (m_LigneCourante >= 0 && m_LigneCourante < m_ListCarnet.itemCount())
            selectionne(m_ListCarnet, m_LigneCourante, false);
        codif_param_sauve();
    } else {
        Remplit(false);
    }
}

// A caller first gives the range, then moves the bar with a negative plage: codif_intermediaire
// calls (0, total), then (i, -1) for each line, and (0, -1) to finish. An empty job gets a range
// of 1 so that the bar never has equal limits.
void CDialCodif::Progression(int pos, int plage)
{
    // The cached handle is looked up again if its window no longer exists.
    if (!m_Progres || !sys::isWindow(m_Progres)) m_Progres = item(IDC_PROGRES);
    ui::ProgressBar b(m_Progres);
    if (plage >= 0) {
        b.setRange(0, plage > 0 ? plage : 1);
        b.setPos(0);
    } else {
        b.setPos(pos);
    }
}

// Rows whose record is missing or of another type are dropped by the cast, so the result can be
// shorter than the selection. The pointers lead to records of the survey table and are not the
// caller's to delete.
std::vector<CLinePoint*> CDialCodif::PointsSelectionnes()
{
    std::vector<CLinePoint*> r;
    for (int i : selection(m_ListPoints))
        if (auto* p = dynamic_cast<CLinePoint*>(m_ListPoints.Record(i))) r.push_back(p);
    return r;
}

// codif_intermediaire finds each of these lines again by comparing its address with the field
// book's entries, so the pointers must be the table's own and not copies.
std::vector<CLineCarnet*> CDialCodif::LignesSelectionnees()
{
    std::vector<CLineCarnet*> r;
    for (int i : selection(m_ListCarnet))
        if (auto* l = dynamic_cast<CLineCarnet*>(m_ListCarnet.Record(i))) r.push_back(l);
    return r;
}

std::string CDialCodif::Aide(int id) const
{
    switch (id) {
    case IDC_SEMI: return "Dessin des points dans une zone SEMI créée si nécessaire";
    case IDC_POLYGO: return "Dessin des visées dans une zone VISEES créée si nécessaire";
    case IDC_CI: return "Dessin de la codif intermédiaire dans une zone CI créée si nécessaire";
    case IDC_CF: return "Codif Finale basée les entités de la Zone CI. Crée une zone CF si nécessaire";
    case IDC_CF_SEL: return "Codif Finale basée sur une sélection d'entités Autocad. Crée une zone CF si nécessaire";
    case IDC_X_SEMI: return "Suppresion du contenu de la zone SEMI";
    case IDC_X_POLYGO: return "Suppresion du contenu de la zone VISEES";
    case IDC_X_CI: return "Suppresion du contenu de la zone CI";
    case IDC_X_CF: return "Suppresion du contenu de la zone CF";
    case IDC_GEOMESURE: return "Ouverture/Fermeture de la fenetre Geomesure Associées";
    case IDC_PARAMETRES: return "Paramètres du dessin de la GéoCodification";
    case IDC_POINTS:
        return "Points : " + geomesure_fichier_points() +
               " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau)";
    case IDC_CARNET:
        return "Carnet : " + geomesure_fichier_carnet() +
               " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau)";
    case IDC_MODIF: return "Passage en mode Modification des données du Carnet ; Permet l'ajout d'enregistrements";
    case IDC_ZOOM: return "Active/Désactive le Zoom centre Automatique lors d'un click sur une ligne de Carnet";
    case IDC_ACAD_CARNET: return "Sélectionne les ligne de carnet correspondates aux Entités Autocad sélectionnées";
    case IDC_NUMERO: return "Définir un No de point manuellement (cas d'une longue liste de points)";
    case IDC_CHERCHE: return "Se positionner sur le No de point mentionné par le texte à gauche";
    case IDC_SUIVANTE: return "Passer à la ligne sélectionnée suivante";
    case IDC_SEL_ERR: return "Selectionner les erreurs d'interprétation de Géocidif Finale";
    default: return "Contrôles";
    }
}

// Sees messages before the child controls do, so F1 also works while the number box or a list has
// the focus. The descendant test also covers windows nested inside a list, such as its header.
bool CDialCodif::preTranslateMessage(sys::Msg& msg)
{
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_F1 &&
        (msg.hwnd == hwnd() || ui::isDescendant(hwnd(), msg.hwnd))) {
        aide_codif();
        return true;
    }
    // Returning true swallows the button release, from which the default procedure would otherwise
    // generate WM_CONTEXTMENU; one click thus opens one menu.
    if (msg.message == ui::WM_RBUTTONUP || msg.message == ui::WM_CONTEXTMENU) {
        if (msg.hwnd == m_ListPoints.hwnd() || ui::isDescendant(m_ListPoints.hwnd(), msg.hwnd)) {
            menuContextuel(IDC_POINTS);
            return true;
        }
        if (msg.hwnd == m_ListCarnet.hwnd() || ui::isDescendant(m_ListCarnet.hwnd(), msg.hwnd)) {
            menuContextuel(IDC_CARNET);
            return true;
        }
    }
    return Dialog::preTranslateMessage(msg);
}

LRESULT CDialCodif::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    // WM_SETCURSOR is sent again as the mouse moves, with the window under it in wParam.
    // Remembering the last one limits the title change to the moment the mouse enters another
    // control.
    if (message == ui::WM_SETCURSOR) {
        const auto sous = static_cast<ui::Hwnd>(wParam);
        if (sous != hwnd() && sous != m_DernierSurvol) {
            int id = sys::getDlgCtrlID(sous);
            // A nested window such as a list header may have no id of its own; its parent's id
            // then selects the help text.
            if (id <= 0) id = sys::getDlgCtrlID(sys::getParent(sous));
            if (id > 0) setText(Aide(id));
            m_DernierSurvol = sous;
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}

// Hiding keeps the object, its lists and the selection, so codif_dialogue_ouvre can show the same
// window again without rebuilding it.
void CDialCodif::onCancel()
{
    sys::showWindow(hwnd(), sys::SW_HIDE);
}

// Passes the dropped files on to the survey window, then forces a refill so the lists follow
// whatever was loaded. Without that window the drop handle is released here, since nobody else
// will receive it.
void CDialCodif::OnDropFiles(WPARAM drop)
{
    CDialGeomesure* g = geomesure_fenetre();
    if (!g) {
        ui::dragFinish(drop);
        return;
    }
    // Makes the survey module's MFC state current until the end of the scope, so that resources
    // are looked up in that module while its window works.
    AFX_MANAGE_STATE(GeomesureModuleState());
    sys::showWindow(g->hwnd(), sys::SW_SHOWNORMAL);
    if (g->PageCourante() != 1) {
        g->m_TabGeomesure.setCurSel(1);
        // Selecting a tab by program sends no notification, so the page-change handler has to be
        // called by hand.
        g->OnNMClickTabGeomesure();
    }
    g->OnDropFiles(drop);
    Remplit(true);
    updateData(false);
}

void CDialCodif::menuContextuel(int liste)
{
    ui::Menu m;
    if (liste == IDC_POINTS) {
        m.appendItem(ui::MF_STRING, ID_ZOOM_POINTS, "Zoom sur le(s) point(s)");
        m.appendItem(ui::MF_STRING, ID_EXPORT_SEL, "Exporter ce Points Vers Autocad");
    } else {
        m.appendItem(ui::MF_STRING, ID_DESSINE_SEL, "Dessiner la GeoCodification");
        m.appendItem(ui::MF_STRING, ID_ZOOM_CARNET, "Zoom Autocad sur sélection");
    }
    const ui::Point p = ui::getCursorPos();
    // TPM_RETURNCMD returns the chosen id instead of posting a command, and 0 when the menu is
    // dismissed. The id goes through onCommand with code 0, the same path as a menu bar entry.
    const int choix = ui::trackPopupMenu(m, ui::TPM_RETURNCMD, p.x, p.y, hwnd());
    if (choix > 0) onCommand(choix, 0, 0);
}

bool CDialCodif::onCommand(int id, unsigned code, ui::Hwnd control)
{
    // Menu entries and button clicks both carry code 0; other notifications, such as text changes
    // in the number box, go to the base class.
    if (code != 0 && code != ui::BN_CLICKED) return Dialog::onCommand(id, code, control);
    CDialGeomesure* g = geomesure_fenetre();
    // Common frame of the file commands: save the boxes, run the command under the survey module's
    // state, then refill and reload. The inner block ends that state before the lists of this
    // window are touched. Without a survey window the command is skipped but the refresh still
    // runs.
    auto avec_echange = [&](auto f) {
        updateData(true);
        if (g) {
            AFX_MANAGE_STATE(GeomesureModuleState());
            f(*g);
        }
        Remplit(false);
        updateData(false);
    };
    switch (id) {
    case IDC_SEMI: codif_semi(this, nullptr); return true;
    case IDC_POLYGO: codif_polygo(this); return true;
    case IDC_CI:
        // Tested before the save, so nothing is written when the parameters are not ready.
        // codif_intermediaire repeats the test for callers that come straight to it, such as
        // ID_DESSINE_SEL.
        if (!codif_param_pret()) return true;
        if (g) g->SaveChtData();
        codif_intermediaire(this, nullptr);
        return true;
    case IDC_CF: codif_finale(this, 1); return true;
    case IDC_CF_SEL: codif_finale(this, 0); return true;
    case IDC_X_SEMI:
    case IDC_X_POLYGO:
    case IDC_X_CI:
    case IDC_X_CF: {
        if (!codif_param_pret()) return true;
        CDialParamCodif* p = g_pParamCodif;
        // Each X button empties the zone of its own step; IDC_X_CI, for example, empties zC, the
        // zone codif_intermediaire draws into.
        codif_zone_vide(id == IDC_X_SEMI ? p->zS : id == IDC_X_POLYGO ? p->zP : id == IDC_X_CI ? p->zC : p->zD);
        return true;
    }
    case IDC_PARAMETRES:
        if (g_pParamCodif && g_pParamCodif->doModal() == ui::IDOK && g) g->SaveChtData();
        return true;
    case IDC_GEOMESURE:
        // The first exchange reads the new button state, the second recomputes it from the
        // window's visibility, so the button falls back to Off when there is no survey window.
        // Restoring that window may activate it, hence the call that brings this one back in
        // front.
        updateData(true);
        if (g) sys::showWindow(g->hwnd(), m_bGeomesure ? sys::SW_RESTORE : sys::SW_HIDE);
        updateData(false);
        sys::setForegroundWindow(hwnd());
        return true;
    case IDC_MODIF:
        if (m_ListCarnet.UpdateEdit(-1) >= 0) updateData(true), updateData(false);
        return true;
    // One saving pass is enough, because doDataExchange sets the list options in that direction
    // too.
    case IDC_ZOOM: updateData(true); return true;
    case IDC_CHERCHE: codif_cherche_point(this); return true;
    case IDC_SUIVANTE: codif_ligne_suivante(this); return true;
    case IDC_ACAD_CARNET: acad_vers_carnet(this); return true;
    case IDC_SEL_ERR: alti_auto_demande(nullptr, "SEL_ERR"); return true;
    case IDC_OR_SSEL: alti_auto_demande(nullptr, "OR_SSEL"); return true;
    case IDC_OR_SEL: alti_auto_demande(nullptr, "OR_SEL"); return true;
    case ID_OUVRIR_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnAddOpenCarnet(0); }); return true;
    case ID_CLORE_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnCloseCarnet(); }); return true;
    case ID_AJOUTER_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnAddOpenCarnet(1); }); return true;
    case ID_SAUVER_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnSaveCarnet(); }); return true;
    case ID_SAUVER_SOUS_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnSaveAsCarnet(); }); return true;
    case ID_EDIT_CARNET: avec_echange([](CDialGeomesure& w) { w.GetCurDialCarnet()->OnEditCarnet(); }); return true;
    case ID_OUVRIR_POINTS: avec_echange([](CDialGeomesure& w) { w.m_DialPoints.OnAddOpenPoints(0); }); return true;
    case ID_AJOUTER_POINTS: avec_echange([](CDialGeomesure& w) { w.m_DialPoints.OnAddOpenPoints(257); }); return true;
    case ID_EXPORT_POINTS:
        // Same order as avec_echange, but without the survey module's state, and the export runs
        // even when no survey window exists.
        updateData(true);
        acad_vers_points(this);
        Remplit(false);
        updateData(false);
        return true;
    case ID_AIDE: aide_codif(); return true;
    case ID_ABOUT:
        sys::messageBox(hwnd(), "Application de Géocodification topographique", "About", sys::MB_OK);
        return true;
    case ID_ZOOM_POINTS: {
        std::vector<const double*> pts;
        for (CLinePoint* p : PointsSelectionnes())
            if (p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE) pts.push_back(&p->m_Pt.x);
        zoom_fenetre(pts);
        return true;
    }
    case ID_EXPORT_SEL: {
        const std::vector<CLinePoint*> pts = PointsSelectionnes();
        codif_semi(this, &pts);
        return true;
    }
    case ID_DESSINE_SEL: {
        const std::vector<CLineCarnet*> l = LignesSelectionnees();
        codif_intermediaire(this, &l);
        return true;
    }
    case ID_ZOOM_CARNET: {
        std::vector<const double*> pts;
        // A field-book line has no coordinates, so its point is looked up by name. Lines naming an
        // unknown or unplaced point are passed over, and the view stays as it is if none remains.
        if (CLinesPoints* t = geomesure_points())
            for (CLineCarnet* l : LignesSelectionnees())
                if (CLinePoint* p = t->Find(l->m_Nom))
                    if (p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE) pts.push_back(&p->m_Pt.x);
        if (!pts.empty()) zoom_fenetre(pts);
        return true;
    }
    default: break;
    }
    return Dialog::onCommand(id, code, control);
}

void codif_dialogue_ouvre()
{
    // The order counts on first use: the object exists before the parameters are loaded, and both
    // come before the window is created. If creation fails the pointer is emptied again, so the
    // next call starts afresh.
    if (!dialogue) {
        dialogue = std::make_unique<CDialCodif>();
        if (CDialGeomesure* g = geomesure_fenetre()) {
            AFX_MANAGE_STATE(GeomesureModuleState());
            g->OpenChtFiles(6);
        }
        codif_param_charge();
        if (!dialogue->createModeless(principale(), false)) {
            dialogue.reset();
            return;
        }
    }
    if (!sys::isWindowVisible(dialogue->hwnd())) sys::showWindow(dialogue->hwnd(), sys::SW_SHOWNORMAL);
}

void codif_decharge()
{
    if (!dialogue) return;
    // The parameters are saved while the dialog still exists. The window is then destroyed ahead
    // of the object, because its message handlers hold a pointer to that object.
    codif_param_sauve();
    if (dialogue->hwnd()) {
        sys::showWindow(dialogue->hwnd(), sys::SW_HIDE);
        dialogue->destroy();
    }
    dialogue.reset();
    _print("\nModule CODIF Dechargé\n");
}

void codif_cherche_point(CDialCodif* d)
{
    if (!d) return;
    std::string t = d->itemText(CDialCodif::IDC_NUMERO);
    STR::Espace(t.data());
    // Espace works on the raw buffer and can leave a shorter text ended by a zero. Resizing brings
    // the string's length in line with it, so that the empty test and the comparison see the same
    // text.
    t.resize(std::strlen(t.c_str()));
    if (t.empty()) return;
    VAdudListCtrl& lp = d->m_ListPoints;
    const int np = lp.itemCount();
    const int dp = std::max(0, ligne_courante(lp));
    for (int k = 0; k < np; ++k) {
        // The search starts at the focused row itself and wraps round, so a point already current
        // is found again at once. An empty list never reaches the division.
        const int i = (dp + k) % np;
        const auto* p = dynamic_cast<CLinePoint*>(lp.Record(i));
        if (p && sys::equalsNoCase(p->m_Nom, t)) {
            selectionne(lp, i, true);
            d->m_PointCourant = i;
            break;
        }
    }
    VAdudListCtrl& lc = d->m_ListCarnet;
    const int nc = lc.itemCount();
    // Starts one row after the focus, unlike the points, because several lines can name the same
    // point: repeated clicks walk through them. With 10 rows and the focus on 7 the order is 8, 9,
    // 0 and so on up to 7; without a focus it starts at 0.
    const int dc = ligne_courante(lc) + 1;
    for (int k = 0; k < nc; ++k) {
        const int i = (dc + k) % nc;
        const auto* l = dynamic_cast<CLineCarnet*>(lc.Record(i));
        if (l && sys::equalsNoCase(l->m_Nom, t)) {
            selectionne(lc, i, true);
            d->m_LigneCourante = i;
            break;
        }
    }
}

void codif_ligne_suivante(CDialCodif* d)
{
    if (!d) return;
    for (VAdudListCtrl* l : {&d->m_ListCarnet, &d->m_ListPoints}) {
        int& courante = l == &d->m_ListCarnet ? d->m_LigneCourante : d->m_PointCourant;
        const std::vector<int> sel = l->SelectedRows();
        if (sel.empty()) continue;
        // The first selected row is the fallback that makes the walk wrap. With rows 2, 5 and 9
        // selected, a current row of 5 leads to 9, and 9 leads back to 2.
        int suivante = sel.front();
        for (int i : sel)
            if (i > courante) {
                suivante = i;
                break;
            }
        courante = suivante;
        // Only the focus moves. The selection must stay whole, since the next call walks through
        // it again.
        l->setItemState(suivante, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
        l->ensureVisible(suivante);
        l->invalidate();
        if (l == &d->m_ListCarnet && d->m_bZoom)
            if (const auto* c = dynamic_cast<CLineCarnet*>(l->Record(suivante)))
                if (CLinesPoints* t = geomesure_points())
                    if (CLinePoint* p = t->Find(c->m_Nom)) {
                        // An unset height is replaced by 0 so that the marker value is not used as
                        // a coordinate.
                        double xyz[3] = {p->m_Pt.x, p->m_Pt.y, p->m_Pt.z == _RVIDE ? 0 : p->m_Pt.z};
                        ut_zoom_point(xyz, nullptr, 0);
                    }
    }
}

void acad_vers_carnet(CDialCodif* d)
{
    if (!d) return;
    VAdudListCtrl& lc = d->m_ListCarnet;
    // Each round replaces the previous selection with the lines of the newly picked entities; the
    // loop ends when the pick returns nothing.
    for (;;) {
        cad::AdsName ss = {0, 0};
        if (ss_get_filtre("", ss, d->hwnd()) <= 0) break;
        std::vector<cad::ObjectId> ids;
        ss_ids_visibles(ss, ids, 4);
        lc.setItemState(-1, 0, ui::LVIS_SELECTED);
        _print("\n");
        int n = 0;
        for (const cad::ObjectId& id : ids) {
            cad::Object* o = nullptr;
            if (cad::openObject(o, id, cad::OpenMode::Read) != cad::eOk) continue;
            char geocode[512] = {};
            const int lu = xd_lit_objet(o, "GEOCODE", geocode, sizeof geocode);
            // Closed straight after reading, so no entity stays open during the search through the
            // field book or the printing.
            o->close();
            if (lu < 0) continue;
            // Point up to the first ";", column up to the second, the code
            // is the rest (it may hold ";" itself).
            const std::string g = geocode;
            const size_t a = g.find(';');
            const size_t b = a == std::string::npos ? a : g.find(';', a + 1);
            if (b == std::string::npos) continue;
            // For example "12;60;A;B" gives point 12, column 60 and code "A;B". An empty code is
            // refused below because it would be found inside any text.
            const std::string point = g.substr(0, a), colonne = g.substr(a + 1, b - a - 1), code = g.substr(b + 1);
            const int col = __Code(colonne.c_str());
            if (col <= 0 || code.empty()) continue;
            // All matching lines are selected, not just one. As the loop runs backwards, the
            // current line ends up being the lowest match of the last entity that had one.
            for (int i = lc.itemCount() - 1; i >= 0; --i) {
                auto* l = dynamic_cast<CLineCarnet*>(lc.Record(i));
                if (!l || !sys::equalsNoCase(l->m_Nom, point)) continue;
                const char* v = l->GetValuePtr(col);
                // A field can hold several codes, so it is enough that the entity's code occurs
                // somewhere in it.
                if (!v || !std::strstr(v, code.c_str())) continue;
                lc.setItemState(i, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
                d->m_LigneCourante = i;
                _print("Ind=%d,%s:%s ! ", i, l->m_Nom, code.c_str());
                ++n;
            }
        }
        if (d->m_LigneCourante >= 0) lc.ensureVisible(d->m_LigneCourante);
        (void)n;
        // Counts selected rows, so a line reached from two entities counts once.
        _print("\n %d Lignes Carnet sélectionnées", lc.selectedCount());
        sys::showWindow(d->hwnd(), sys::SW_SHOW);
        lc.invalidate();
    }
    prompt_str("");
}

int zoom_fenetre(const std::vector<const double*>& points)
{
    if (points.empty()) return 0;
    double x0 = points[0][0], x1 = x0, y0 = points[0][1], y1 = y0;
    for (const double* p : points) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
    }
    const double centre[3] = {(x0 + x1) / 2, (y0 + y1) / 2, 0};
    if (!ut_zoom_point(centre, nullptr, 0)) return 0;
    cad::ViewTableRecord* v = ut_vue_courante();
    if (!v) return 0;
    // Points at (0, 0) and (200, 50) give a centre of (100, 25), a width of 220 and a height of
    // 55. A single point has no extent and gets 10 by 10.
    const double l = std::max(10.0, (x1 - x0) * 1.1), h = std::max(10.0, (y1 - y0) * 1.1);
    if (l < 10000) v->setWidth(l);
    if (h < 10000) v->setHeight(h);
    return ut_vue_applique(v);
}
