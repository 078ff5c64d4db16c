/*
 * Runs the geometry window, which fits a plane, circle, cylinder, sphere, ellipse, line or Helmert
 * transformation to the points of a table. The window is at once a points page (CDialPoints) and a
 * fit state (FenetreGeom), and one table is meant to serve both. Menu commands only set the object
 * type and the Helmert options; the CALCUL button passes the points to the fit driver, and the
 * report, the drawing and the transformation of a points file work from the resulting object.
 * Windows made by Ouvre or by the installed factory delete themselves once destroyed, so closing
 * goes through a posted message.
 */
#include "geomesure/windows/CDialGeometrie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/ajustements/CCircle.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/CEllipse.h"
#include "geomesure/ajustements/CHelmert.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/ajustements/CSphere.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/rapports/CRapportHtml.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/Survol.h"
#include "platform/sys/bus.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

using fundal::formatC;

namespace {

// Common to the open and save dialogs; the callers add OFN_FILEMUSTEXIST to open and
// OFN_OVERWRITEPROMPT to save.
constexpr std::uint32_t kOptionsFichier = OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY;
// Filters are pairs of label and pattern separated by "|", with "||" closing the list; a new kind
// needs both halves or the pairs after it shift.
constexpr const char* kFiltreGeom = "Objet géométrique|*.Geom|tout (*.*)|*.*||";
constexpr const char* kFiltrePoints =
    "Points/Table|*.Points;*.TableP|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|Fichier ASCII(*.TXT)|*.TXT|"
    "WORKABOUT (.T)|*.T|LEICA (.GSI)|*.GSI|tout (*.*)|*.*||";

// The geometry windows now in existence, entered by the constructor and removed by the destructor.
// The pointers are not owned; OublieParent walks the list to reach the windows of one page.
std::vector<CDialGeometrie*>& vivantes()
{
    // A local static is built at the first call, so the list exists whenever the first window
    // registers.
    static std::vector<CDialGeometrie*> l;
    return l;
}

}  // namespace

ui::DialogTemplate geometrieTemplate()
{
    using namespace ui;
    // LVS_OWNERDATA makes the list virtual: the control stores no rows and asks for them when it
    // paints. The list must therefore be emptied before its table goes, and invalidated after a
    // record changes.
    return dialogTemplate(IDD_GEOMETRIE, "Geometrie", 400, 240,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                          {editBox(IDC_RESUME, 4, 4, 300, 30, WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL),
                           pushButton(IDC_CALCUL_GEOM, "CALCUL", 310, 4, 44, 14),
                           pushButton(IDC_BAFFICHAGE, "Affichage", 310, 20, 44, 13),
                           checkBox(IDC_CHECK_MODIF, "Modifier Cellules", 356, 20, 42, 13, BS_AUTOCHECKBOX | BS_PUSHLIKE),
                           editBox(IDC_STATUS, 4, 38, 392, 12, ES_READONLY),
                           listView(IDC_LIST_POINTS, 0, 52, 400, 188,
                                    LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | WS_BORDER)});
}

// Builds the menu bar. The order of the items is relied on elsewhere: marques recognises a popup
// by its first item and works out the checked entry from its position.
ui::Menu geometrieMenu()
{
    using namespace ui;
    Menu fichier, type, fonction, helmert, barre;
    fichier.appendItem(MF_STRING, ID_GEOM_OUVRIR, "Ouvrir Fichier --.Geom");
    fichier.appendItem(MF_STRING, ID_GEOM_SAUVER, "Sauver Fichier Geom");
    fichier.appendItem(MF_STRING, ID_GEOM_SAUVER_SOUS, "Sauver sous Fichier Geom");
    fichier.appendItem(MF_STRING, ID_GEOM_CLORE, "Clore Fichier Geom");
    fichier.appendItem(MF_SEPARATOR);
    fichier.appendItem(MF_STRING, ID_GEOM_PRINT_HTML, "Imprimer Tableau Courant (HTML)");
    fichier.appendItem(MF_STRING, ID_GEOM_PRINT_NEW_HTML, "Imprimer Tableau Courant (new HTML)");
    fichier.appendItem(MF_SEPARATOR);
    fichier.appendItem(MF_STRING, ID_GEOM_CONSOLE, "Fenetre de Tracage des Calculs");
    fichier.appendItem(MF_STRING, ID_GEOM_TRACE, "Traçage sur AutoCAD");
    fichier.appendItem(MF_STRING, ID_GEOM_RAPPORT, "Rapport du Calcul");
    fichier.appendItem(MF_SEPARATOR);
    fichier.appendItem(MF_STRING, ID_GEOM_FERMER, "Fermer");
    // Position plus one is the object type used throughout: 1 plane, 2 circle, 3 cylinder, 4
    // sphere, 5 ellipse, 6 Helmert, 7 line. The array in onCommand must keep the same order.
    const int types[] = {ID_GEOM_PLAN, ID_GEOM_CERCLE, ID_GEOM_CYLINDRE, ID_GEOM_SPHERE,
                         ID_GEOM_ELLIPSE, ID_GEOM_HELMERT, ID_GEOM_DROITE};
    const char* noms[] = {"Plan", "Cercle", "Cylindre", "Sphère", "Ellipse", "Helmert", "Droite"};
    for (int i = 0; i < 7; ++i) type.appendItem(MF_STRING, types[i], noms[i]);
    type.appendItem(MF_STRING, ID_GEOM_GLOBALE, "Utiliser la fonction globale");
    fonction.appendItem(MF_STRING, ID_GEOM_APPLIQUER, "Appliquer la transfo à un fichier de points");
    // The three modes sit in descending order, mode 3 at position 0 down to mode 1 at position 2.
    // With the separator at 3, the two scale entries fall at 4 and 5.
    helmert.appendItem(MF_STRING, ID_HELMERT_3D, "Calcul en 3D        (Tx, Ty, Tz, Rx, Ry, Rz)");
    helmert.appendItem(MF_STRING, ID_HELMERT_2D1, "Calcul en 2D+1   (Tx, Ty, Tz, Rz)");
    helmert.appendItem(MF_STRING, ID_HELMERT_2D, "Calcul en 2D        (Tx, Ty, Rz)");
    helmert.appendItem(MF_SEPARATOR);
    helmert.appendItem(MF_STRING, ID_HELMERT_ECHELLE, "facteur d'échelle");
    helmert.appendItem(MF_STRING, ID_HELMERT_ECHELLE_1, "facteur d'échelle = 1");
    barre.appendPopup("Fichier", fichier);
    barre.appendPopup("Type d'Objet", type);
    barre.appendPopup("Fonction", fonction);
    barre.appendPopup("*** Helmert ***", helmert);
    return barre;
}

CDialGeometrie::CDialGeometrie(CDialPoints* parent) : CDialPoints(IDD_GEOMETRIE, nullptr), FenetreGeom(parent)
{
    setTemplate(geometrieTemplate());
    // One table: the points window's is the fit state's.
    m_ListPoints.m_pLinesBuf = nullptr;
    delete m_pLinesPoints;
    m_pLinesPoints = m_pLines;
    lieTable();
    // The handler captures the window itself, so the button needs no entry in onCommand.
    handleCommand(IDC_CALCUL_GEOM, ui::BN_CLICKED, [this] { Recalcule(); });
    vivantes().push_back(this);
    Installe();
}

// Takes the window out of the live list first, then destroys it while this class's overrides are
// still in force.
CDialGeometrie::~CDialGeometrie()
{
    auto& l = vivantes();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    // destroy() leads to postNcDestroy, which would delete the object a second time if the flag
    // were still set.
    m_bAutoDelete = false;
    if (isWindow()) destroy();
    // The list must not keep a pointer to a table that the base destructors are about to free.
    m_ListPoints.m_pLinesBuf = nullptr;
    m_pLinesPoints = nullptr;  // FenetreGeom frees the table
}

void CDialGeometrie::lieTable()
{
    m_pLines = m_pLinesPoints;
    // The table carries back pointers to its window and to the fitted object, so they have to be
    // set again whenever either the table or the object is replaced.
    m_pLines->m_pEnteteGeom = this;
    m_pLines->m_pObjetGeom = m_pObjet;
    m_ListPoints.m_pLinesBuf = m_pLines;
}

// Registers a factory through which the fit state can obtain a new window without knowing this
// class. Each constructor calls it again, which just stores the same factory.
void CDialGeometrie::Installe()
{
    FenetreGeom::s_Nouvelle = [](void* parent) -> FenetreGeom* {
        // The void pointer must have been made from a CDialPoints*. With a pointer to another base
        // of the page, the cast could give a wrong address.
        auto* f = new CDialGeometrie(static_cast<CDialPoints*>(parent));
        // The window is neither created nor shown here. Once it has been created and then
        // destroyed, it frees itself.
        f->m_bAutoDelete = true;
        return f;
    };
}

// Creates a modeless window over a page. The caller must not delete the result, which frees itself
// when closed; null comes back when the window could not be created.
CDialGeometrie* CDialGeometrie::Ouvre(CDialPoints* parent, bool show)
{
    auto* f = new CDialGeometrie(parent);
    f->m_bAutoDelete = true;
    if (!f->createModeless(0, show)) {
        delete f;
        return nullptr;
    }
    return f;
}

// Detaches every window from a page, both in the window and in its fit objects. It has to run
// before the page is freed, because saving, reporting and closing all reach through the parent;
// those users test it for null and carry on without it.
void CDialGeometrie::OublieParent(CDialPoints* page)
{
    for (CDialGeometrie* f : vivantes())
        if (f->m_pParent == page) {
            f->m_pParent = nullptr;
            if (f->m_pObjets) f->m_pObjets->m_pParent = nullptr;
        }
}

// The last call a window receives, hence the place to free one that owns itself. Nothing may touch
// the object afterwards.
void CDialGeometrie::postNcDestroy()
{
    if (m_bAutoDelete) delete this;
}

bool CDialGeometrie::onInitDialog()
{
    setMenu(geometrieMenu());
    const ui::Icon icone = geomesureIcon(IDI_GEOMESURE);
    // One icon serves for both sizes, true being the large one and false the small one.
    setIcon(icone, true);
    setIcon(icone, false);
    return CDialPoints::onInitDialog();
}

void CDialGeometrie::doDataExchange(ui::DataExchange& dx)
{
    CDialPoints::doDataExchange(dx);
    std::string resume = m_Resume;
    ui::ddxText(dx, IDC_RESUME, resume);
    // The summary goes through a local copy and is taken back only when the exchange runs from the
    // controls to the members.
    if (dx.saving()) m_Resume = resume;
    FenetreGeom::Rafraichit();  // the current geometry window, the caption's text
    setText(m_Titre);
}

// Takes over the column layout held by the fit state. A window not yet created is opened if a new
// one is asked for; a list already on screen gets the columns at once; otherwise only the layout
// text is kept.
void CDialGeometrie::Montre(bool nouvelle)
{
    m_DefAffichage.m_Affichage = m_Affichage;
    if (nouvelle && !isWindow()) {
        createModeless(0, true);
    } else if (m_ListPoints.isWindow()) {
        m_DefAffichage.ListColumnsFromASCII(&m_ListPoints);
    }
}

void CDialGeometrie::Rafraichit()
{
    lieTable();
    // The fit state can exist without a window. In that case only its own part is refreshed and no
    // control is touched.
    if (!isWindow()) {
        FenetreGeom::Rafraichit();
        return;
    }
    UpdateDialog(1);
    updateData(true);
    // Has to follow updateData, since doDataExchange puts m_Titre in the caption and would
    // overwrite the type name.
    setText(NomType(m_TypeObjet));
}

// ------------------------------------------------------------ commands

bool CDialGeometrie::onCommand(int id, unsigned code, HWND control)
{
    // Code 0 is a menu choice and 1 an accelerator. A button click also arrives with 0, but
    // control identifiers have no case here and fall through to the points page, like the other
    // notifications.
    if (code == 0 || code == 1) {
        switch (id) {
        case ID_GEOM_OUVRIR: OuvrirGeom(); return true;
        case ID_GEOM_SAUVER: SauverGeom(nullptr); return true;
        case ID_GEOM_SAUVER_SOUS: SauverSousGeom(); return true;
        case ID_GEOM_CLORE: CloreGeom(); return true;
        case ID_GEOM_PRINT_HTML:
        case ID_GEOM_PRINT_NEW_HTML: {
            // The lines per page are kept as text; atoi turns an empty or non-numeric entry into
            // 0.
            const int lignes = std::atoi(m_DefAffichage.m_LignesPage.c_str());
            CString titre = m_Resume;
            if (id == ID_GEOM_PRINT_HTML) m_ListPoints.PrintToHtml(nullptr, lignes, titre, 0);
            else m_ListPoints.PrintToPrettyHtml(nullptr, lignes, titre, 0);
            return true;
        }
        case ID_GEOM_CONSOLE: mprintf("$L$"); return true;
        case ID_GEOM_TRACE: TraceAutoCAD(); return true;
        case ID_GEOM_RAPPORT: Rapport(); return true;
        // Posted rather than called, so that the window is destroyed, and perhaps freed, only
        // after this handler has returned.
        case ID_GEOM_FERMER: sys::postMessage(hwnd_, ui::WM_CLOSE, 0, 0); return true;
        case ID_GEOM_PLAN: case ID_GEOM_CERCLE: case ID_GEOM_CYLINDRE: case ID_GEOM_SPHERE:
        case ID_GEOM_ELLIPSE: case ID_GEOM_HELMERT: case ID_GEOM_DROITE: {
            static const int types[] = {ID_GEOM_PLAN, ID_GEOM_CERCLE, ID_GEOM_CYLINDRE, ID_GEOM_SPHERE,
                                        ID_GEOM_ELLIPSE, ID_GEOM_HELMERT, ID_GEOM_DROITE};
            // The index in the array plus one gives the type: the sphere is at index 3 and becomes
            // type 4. The case labels admit only identifiers that are in the array, so the search
            // cannot fail.
            m_TypeObjet = static_cast<int>(std::find(std::begin(types), std::end(types), id) - types) + 1;
            // Choosing any type puts the Helmert mode back to 3D and leaves the scale choice
            // alone. No fit is started; that waits for the CALCUL button.
            m_ModeHelmert = 3;
            MajTitre();
            setText(m_Titre);
            return true;
        }
        case ID_GEOM_GLOBALE:
            m_bFonctionGlobale = !m_bFonctionGlobale;
            MajTitre();
            setText(m_Titre);
            return true;
        case ID_GEOM_APPLIQUER: AppliquerTransfo(); return true;
        // Modes are 3 for 3D, 2 for 2D+1 and 1 for 2D; the scale mode is 2 for a free factor and 1
        // for a factor held at 1. The values are only stored here, and marques turns them back
        // into menu positions.
        case ID_HELMERT_3D: m_ModeHelmert = 3; return true;
        case ID_HELMERT_2D1: m_ModeHelmert = 2; return true;
        case ID_HELMERT_2D: m_ModeHelmert = 1; return true;
        case ID_HELMERT_ECHELLE: m_ModeEchelle = 2; return true;
        case ID_HELMERT_ECHELLE_1: m_ModeEchelle = 1; return true;
        default: break;
        }
    }
    return CDialPoints::onCommand(id, code, control);
}

// Sets the check marks of a popup about to open from the current state, so the commands need not
// update the menu themselves. A popup starting with any other item is left as it is.
void CDialGeometrie::marques(ui::Menu& popup)
{
    const ui::Menu::Item* premier = popup.itemAt(0);
    if (!premier) return;
    if (premier->id == ID_GEOM_PLAN) {
        // Type 4 checks position 3, the sphere. The loop also clears the mark of the type chosen
        // before.
        for (int i = 0; i < 7; ++i)
            if (const ui::Menu::Item* it = popup.itemAt(i)) popup.checkItem(it->id, i == m_TypeObjet - 1);
        popup.checkItem(ID_GEOM_GLOBALE, m_bFonctionGlobale);
    } else if (premier->id == ID_HELMERT_3D) {
        // Mode 2 gives 3 - 2 = 1, the "2D+1" entry.
        for (int i = 0; i < 3; ++i)
            if (const ui::Menu::Item* it = popup.itemAt(i)) popup.checkItem(it->id, i == 3 - m_ModeHelmert);
        // 6 minus the scale mode is the position in the popup: a free factor gives 6 - 2 = 4, a
        // factor of 1 gives 6 - 1 = 5. Just one of the two is checked.
        popup.checkItem(ID_HELMERT_ECHELLE, 6 - m_ModeEchelle == 4);
        popup.checkItem(ID_HELMERT_ECHELLE_1, 6 - m_ModeEchelle == 5);
    }
}

CString CDialGeometrie::Aide(int id) const
{
    // Hint texts for the caption. Controls without a text of their own, and the bare window, get
    // the name of the object type.
    switch (id) {
    case IDC_CALCUL_GEOM: return "relance un calcul de forme géométrique";
    case IDC_BAFFICHAGE: return "Filtrage de la table Points et Gestion de l'affichage";
    case IDC_CHECK_MODIF: return "Passage en mode Modification de données; Permet l'ajout d'enregistrements";
    case IDC_LIST_POINTS:
        return "Fichier:" + m_FilePath + " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau";
    default: return CString("Calcul géométrie : ") + NomType(m_TypeObjet);
    }
}

LRESULT CDialGeometrie::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    // In this toolkit wParam carries a pointer to the ui::Menu itself, not a system menu handle.
    if (message == ui::WM_INITMENUPOPUP && wParam) {
        marques(*reinterpret_cast<ui::Menu*>(wParam));
        return 0;
    }
    if (message == ui::WM_SETCURSOR) {
        // The hint replaces the caption until the next one or until an exchange writes m_Titre
        // again; -1 means there is nothing to change.
        if (const int id = ControleSurvole(hwnd_, wParam, m_DernierSurvol); id != -1) setText(TeteSurvol() + Aide(id));
        return Dialog::windowProc(message, wParam, lParam);
    }
    if (message == ui::WM_NOTIFY && lParam) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        // A right click on the points list opens the weights menu here and goes no further. The
        // notification may be read as NMITEMACTIVATE only once its code is known, that structure
        // beginning with the NMHDR just tested.
        if (nm->idFrom == IDC_LIST_POINTS && nm->code == ui::NM_RCLICK) {
            auto* click = const_cast<NMITEMACTIVATE*>(reinterpret_cast<const NMITEMACTIVATE*>(lParam));
            MenuPoids(m_ListPoints, click);
            return 0;
        }
    }
    if (message == ui::WM_CLOSE) {
        // OnClose may end in deletion of this object, so the function returns without using a
        // member again.
        OnClose();
        return 0;
    }
    // The points page's own hints go to a main window; this one has none.
    return Dialog::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ fits

void CDialGeometrie::Recalcule()
{
    // Without a fit state there is nothing to compute into.
    if (!m_pObjet || !m_pObjets) return;
    updateData(true);
    // The driver reads from this temporary list, because it refills the window's table while it
    // works. The list holds the same record pointers as the table, not copies.
    CLinesPoints liste(nullptr);
    std::vector<CLinePoint*> propres;
    for (int i = 0; i < m_pLines->GetSize(); ++i) propres.push_back(m_pLines->At(static_cast<unsigned>(i)));
    // The records keep their owner: a run that stops early leaves them in
    // the window's table.
    for (CLinePoint* r : propres) liste.InsertAt(liste.GetSize(), r, 4);
    C_MCarreGeom(m_pObjets, m_TypeObjet, &liste, m_pPointsFinaux, this, OptionsHelmert());
    // The driver refilled the table with copies; a run that stopped early
    // left the records where they were.
    std::unordered_set<const void*> gardes;
    // Works out which records lost their owner, by pointer. After a full run on 5 points the table
    // holds 5 copies, none of the old pointers is found and all 5 are freed; after an early stop
    // the 5 are still in the table and none is.
    for (int i = 0; i < m_pLines->GetSize(); ++i) gardes.insert(m_pLines->GetAt(i));
    std::vector<CLinePoint*> aLiberer;
    for (int i = 0; i < liste.GetSize(); ++i)
        if (!gardes.count(liste.GetAt(i))) aLiberer.push_back(liste.At(static_cast<unsigned>(i)));
    // The list has to let go of its pointers without freeing them before it goes out of scope:
    // those still in the table stay alive, and the others are deleted just below.
    liste.RemoveAll(0);
    for (CLinePoint* r : aLiberer) delete r;
}

// Shows the list's context menu with the weight classes added, and gives the chosen class to all
// selected rows, not just the clicked one. The command is returned in each case; the new weights
// count from the next fit on.
int CDialGeometrie::MenuPoids(VAdudListCtrl& list, NMITEMACTIVATE* click)
{
    CMenu menu;
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_POIDS_PERSO, "Poids personnalisé");
    for (int i = 0; i < 10; ++i) {
        const EmqGeom& c = g_VAdudParams.m_EmqGeom[i];
        // A negative type marks an unused slot. The command number follows the slot and not the
        // entry's place in the menu, so with slot 2 unused, slot 3 still has ID_POIDS_0 + 3 and is
        // found again below.
        if (c.type < 0) continue;
        menu.appendItem(ui::MF_STRING, ID_POIDS_0 + i,
                        formatC("Affecter le poids %d : (%.3f, %.3f, %.3f)", static_cast<int>(c.type), c.emq[0],
                                c.emq[1], c.emq[2]));
    }
    int parts = 6;
    if (click) {
        POINT pt = click->ptAction;
        list.SetCurrentSubItem(click->iItem, click->iSubItem, &pt);
        // In edit mode the first column gets 7 and the other columns 0; outside it the value stays
        // 6. Bit 4 is added in the call, so the menu receives 7, 4 or 6.
        if (list.m_nEditFlags) parts = click->iSubItem == 0 ? 7 : 0;
    }
    const int command = list.OnRClickMenu(menu, parts | 4, click, nullptr, 0);
    // Lower numbers are not weights: a menu closed without a choice or one of the list's own
    // commands. They go back to the caller untouched.
    if (command < ID_POIDS_0) return command;
    // -1 stands for a custom weight, which belongs to no class of the parameters.
    std::int16_t classe = -1;
    if (command != ID_POIDS_PERSO) {
        const int i = command - ID_POIDS_0;
        if (i < 0 || i >= 10) return command;
        classe = static_cast<std::int16_t>(g_VAdudParams.m_EmqGeom[i].type);
    }
    // Record may yield null for a row, which is then skipped.
    for (int row : list.SelectedRows())
        if (auto* p = static_cast<CLinePoint*>(list.Record(row))) p->m_Poids = classe;
    updateData(true);
    list.invalidate();
    return command;
}

void CDialGeometrie::TraceAutoCAD()
{
    // The drawing belongs to the fit objects, so there is none to write until a fit has produced
    // it.
    CFichierDxf* dxf = m_pObjets ? m_pObjets->m_pDxf : nullptr;
    if (!dxf) {
        mMessageBox(0, "!Géométrie", "%s", "Pas encore de tracé : lancez d'abord un CALCUL.");
        return;
    }
    // The file is handed to the program associated with it only when the writing succeeded.
    if (dxf->Ecrire()) sys::openDocument(dxf->m_Chemin);
    else mMessageBox(0, "!Géométrie", "%s", "Le fichier n'a pas pu s'ouvrir en écriture...");
}

// ------------------------------------------------------------ files

void CDialGeometrie::OuvrirGeom()
{
    updateData(true);
    // The dialog starts at the window's own file, or at a name taken from the chantier when it has
    // none yet.
    const CString depart = !m_FilePath.empty() ? m_FilePath : NomChantier(".Geom", true);
    CMyFileDialog d(1, "Geom", depart.c_str(), kOptionsFichier | OFN_FILEMUSTEXIST, kFiltreGeom, this);
    d.m_ofn.lpstrTitle = "Fichier Objet géométrique à ouvrir";
    if (d.DoModal() != ui::IDOK) return;
    const CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    // Reading again the file already open replaces the points held in memory, hence the question;
    // any answer but yes leaves everything as it was.
    if (MemeTexte(chemin, m_FilePath) &&
        mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Géométrie", "%s",
                    "Fichiers Origine et à Traiter identiques (CONTINUER ?)") != sys::IDYES)
        return;
    // The virtual list is emptied before the read replaces the records it would ask for. The
    // window may not have its list yet.
    if (m_ListPoints.isWindow()) m_ListPoints.DeleteStoreAllItems(0);
    FenetreGeom::OuvrirGeom(chemin.c_str());
    lieTable();
    FichierPropreLu(chemin);
    m_pLines->m_Separ = ';';
    if (CDialPoints* p = Parent(); p && p->m_pDialGeomesure) p->m_pDialGeomesure->SaveChtData();
    // 13 joins the flags 1, 4 and 8: full refresh, tables changed, residuals to recompute.
    UpdateDialog(13);
}

int CDialGeometrie::SauverGeom(const char* path)
{
    // A null or empty path means the window's own file. If there is none either, the save dialog
    // takes over and 0 is returned; that dialog calls back with a path that is not empty, so the
    // two methods cannot loop.
    CString chemin = path && *path ? CString(path) : m_FilePath;
    if (chemin.empty()) {
        SauverSousGeom();
        return 0;
    }
    if (MemeTexte(Extension(chemin), ".Geom")) {
        m_pLines->m_LigneAffichage = "AFFICHAGE=" + m_DefAffichage.GetConfigString();
        // "AFFICHAGE=" alone takes 10 characters, so a layout text shorter than 10 is dropped: 10
        // + 9 = 19 is cleared, 10 + 10 = 20 is kept.
        if (m_pLines->m_LigneAffichage.size() < 20) m_pLines->m_LigneAffichage.clear();
        m_pLines->m_Separ = ';';
    }
    m_pLines->m_pEnteteGeom = this;
    const int r = m_pLines->SaveToFile(chemin.c_str(), 3);
    TopoTrace("\n%s '%s' Sauvegardés", NomType(m_TypeObjet), chemin.c_str());
    return r;
}

void CDialGeometrie::SauverSousGeom()
{
    CString depart;
    // The proposed name is the window's own file, else the parent page's points file, else a
    // chantier name, in each case without extension so that the dialog can add ".Geom".
    if (!m_FilePath.empty()) depart = SansExtension(m_FilePath);
    else if (Parent() && !Parent()->m_FilePath.empty()) depart = SansExtension(Parent()->m_FilePath);
    else depart = NomChantier("", false);
    CMyFileDialog d(0, "Geom", depart.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT, kFiltreGeom, this);
    d.m_ofn.lpstrTitle = CString("Sauver ") + NomType(m_TypeObjet) + " sous (.Geom)";
    if (d.DoModal() != ui::IDOK) return;
    const CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    // Only a ".Geom" file becomes the window's file. Saving under another extension makes an
    // export copy, and the window keeps its file name and date.
    const bool geom = MemeTexte(Extension(chemin), ".Geom");
    if (geom) m_pLines->m_Separ = ';';
    SauverGeom(chemin.c_str());
    if (geom) {
        m_pLines->m_Flags &= ~1u;
        m_FilePath = chemin;
        m_NomFichier = chemin;
        NoteDate();
    }
}

void CDialGeometrie::CloreGeom()
{
    // The list lets go of its rows while the table they come from still exists.
    if (m_ListPoints.isWindow()) m_ListPoints.DeleteStoreAllItems(0);
    m_pLines->m_pEnteteGeom = nullptr;
    Initialise();  // a new table: the old one (with its records) is freed
    lieTable();
    m_NomFichier.clear();
    m_Resume.clear();
    UpdateDialog(1);
}

// ------------------------------------------------------------ report

CString CDialGeometrie::dossierRapport() const
{
    // Gives a prefix for the report's path rather than always a folder. With a parent file
    // C:\JOB\A.Points it is C:\JOB\A_, so the report lies beside the points; without one it is the
    // temporary folder, created if need be, with its closing backslash.
    CDialPoints* p = Parent();
    if (p && !p->m_FilePath.empty()) return SansExtension(p->m_FilePath) + "_";
    DOS::CreateDir("C:\\TEMP\\LastTopoFile\\", 1);
    return "C:\\TEMP\\LastTopoFile\\";
}

void CDialGeometrie::Rapport()
{
    // No fitted object, no report.
    if (!m_pObjet) return;
    CObjetGeom& o = *m_pObjet;
    const CString titre = CString("Rapport ") + NomType(m_TypeObjet) + " Moindres Carrés";
    const CString chemin = dossierRapport() + titre + ".HTM";
    CRapportHtml r(chemin.c_str(), titre.c_str());
    r.Titre2("Résultat du calcul");
    CDialPoints* p = Parent();
    CString fichiers = CString("Fichier Points utilisé : ") + (p ? p->m_FilePath : CString());
    // A Helmert fit relates two point sets, so the report also names the file of the other page:
    // the theoretical points when the parent is the "Points" page, and the reverse.
    if (m_TypeObjet == 6) {
        CString autre;
        if (p && p->m_pDialGeomesure)
            autre = p == &p->m_pDialGeomesure->m_DialPoints ? p->m_pDialGeomesure->m_DialPointsTh.m_FilePath
                                                             : p->m_pDialGeomesure->m_DialPoints.m_FilePath;
        fichiers += "\nFichier Points th. utilisé : " + autre;
    }
    r.Paragraphe(fichiers.c_str());
    // The solution starts at index 9 of the parameters, and the meaning of each index depends on
    // the object type, as the cases below show.
    const double* P = o.m_Param;
    int ne = 0;
    const double* E = o.Emq(ne);
    // Reads a mean error by index and gives 0 beyond the number the object supplies, so no case
    // can read past the array.
    auto e = [&](int i) { return i < ne ? E[i] : 0.0; };
    const char* residu = "";
    bool plan = false;
    // The column count comes from the titles, so a table's titles and the values of its rows must
    // be changed together.
    auto table = [&](const char* legende, std::initializer_list<const char*> titres) {
        std::vector<const char*> t(titres);
        r.DebutTable(static_cast<int>(t.size()), t.data(), legende);
    };
    switch (m_TypeObjet) {
    case 1:
        r.Paragraphe("La solution est le plan d'équation a.X + b.Y + c.Z + d = 0");
        table("Coefficients", {"a", "b", "c", "d"});
        // The format has one item per cell, and the number and kind of the arguments must match
        // it. A first argument of 1 makes a complete row, while 0 adds cells to a row opened by
        // DebutLigne.
        r.AjouteLigne(1, ".9f.9f.9f.9f", P[9], P[10], P[11], P[12]);
        r.FinTable();
        r.Paragraphe(formatC("Emq Plan = %.6f m", e(0)).c_str());
        residu = "Ecart/Plan (m)";
        break;
    case 7:
        r.Paragraphe("La solution est la droite de vecteur directeur (a,b,c) passant par (x,y,z)");
        table("Coefficients", {"a", "b", "c", "X", "Y", "Z"});
        r.AjouteLigne(1, ".9f.9f.9f.9f.9f.9f", P[9], P[10], P[11], P[12], P[13], P[14]);
        r.FinTable();
        r.Paragraphe(formatC("Emq Droite = %.6f m", P[0]).c_str());
        residu = "Ecart/Droite (m)";
        break;
    case 2:
    case 3:
        r.Paragraphe(m_TypeObjet == 2 ? "La solution est le cercle de centre (X, Y, Z), de rayon R et de vecteur "
                                        "normal (a, b, c)"
                                      : "La solution est le cylindre de de vecteur normal (a, b, c), de rayon R et "
                                        "passant par (X, Y, Z)");
        table("Centre et Rayon", {"X (m)", "Y (m)", "Z (m)", "R (m)"});
        r.AjouteLigne(1, ".9f.9f.9f.9f", P[9], P[10], P[11], P[15]);
        r.FinTable();
        table(m_TypeObjet == 2 ? "Vecteur normal" : "Vecteur directeur", {"a", "b", "c"});
        r.AjouteLigne(1, ".9f.9f.9f", P[12], P[13], P[14]);
        r.FinTable();
        if (m_TypeObjet == 2) {
            // Index 1 is the error against the circle and index 0 against its plane. A circle or
            // an ellipse has both, hence the extra column asked for by plan.
            r.Paragraphe(formatC("Emq Cercle = %.6f m, Emq Plan = %.6f m ", e(1), e(0)).c_str());
            residu = "Ecart/Cercle (m)";
            plan = true;
        } else {
            r.Paragraphe(formatC("Emq Cylindre = %.6f m", e(2)).c_str());
            residu = "Ecart/Cylindre (m)";
        }
        break;
    case 4:
        r.Paragraphe("La solution est la sphère de centre (X, Y, Z) et de rayon R");
        table("Centre et Rayon", {"X (m)", "Y (m)", "Z (m)", "R (m)"});
        r.AjouteLigne(1, ".9f.9f.9f.9f", P[9], P[10], P[11], P[12]);
        r.FinTable();
        r.Paragraphe(formatC("Emq Sphère = %.6f m", e(0)).c_str());
        residu = "Ecart/Sphère (m)";
        break;
    case 5: {
        r.Paragraphe("La solution est l'ellipse de centre (X, Y, Z), de grand-axe A, de petit-axe B et de "
                     "vecteur normal (a, b, c)");
        table("Centre", {"X (m)", "Y (m)", "Z (m)"});
        r.AjouteLigne(1, ".9f.9f.9f", P[9], P[10], P[11]);
        r.FinTable();
        table("Demi Grand-Axe et Demi Petit-Axe", {"A (m)", "B (m)"});
        r.AjouteLigne(1, ".9f.9f", P[15], P[16]);
        r.FinTable();
        // The ellipse's normal is taken from its Z axis; the slots printed for this type hold only
        // the centre and the two half axes.
        const CPoint3d n = o.GetAxeZ();
        table("Vecteur directeur", {"a", "b", "c"});
        r.AjouteLigne(1, ".9f.9f.9f", n.x, n.y, n.z);
        r.FinTable();
        r.Paragraphe(formatC("Emq Ellipse = %.6f m, Emq Plan = %.6f m ", e(1), e(0)).c_str());
        residu = "Ecart/Ellipse (m)";
        plan = true;
        break;
    }
    case 6:
        table("les 7 Paramètres", {"Omega", "Phi", "Kappa", "Ech", "Dx", "Dy", "Dz"});
        r.AjouteLigne(1, ".9f.9f.9f.9f.9f.9f.9f", P[9], P[10], P[11], P[12], P[13], P[14], P[15]);
        r.FinTable();
        table("les Emq", {"EmqX (m)", "EmqY (m)", "EmqZ (m)", "EmqXYZ (m)"});
        // The errors along X, Y and Z are at 1 to 3 and the overall one at 0, so the overall one
        // is passed last to match the titles.
        r.AjouteLigne(1, ".6f.6f.6f.6f", e(1), e(2), e(3), e(0));
        r.FinTable();
        break;
    default: break;
    }
    r.Titre2("Listing des points et des écarts");
    // Limits the decimals to one digit, so the three formats always take 9 characters plus the
    // terminator. With 3 decimals the text is ".3f.3f.3f".
    const int d = std::clamp(g_VAdudParams.m_NbDecXYZ, 0, 9);
    char f3[16];
    std::snprintf(f3, sizeof f3, ".%df.%df.%df", d, d, d);
    if (m_TypeObjet == 6) {
        table("Résidus", {"Point", "Xi (m)", "Yi (m)", "Zi (m)", "Xi>f (m)", "Yi>f (m)", "Zi>f (m)", "Xf (m)",
                          "Yf (m)", "Zf (m)", "Résidu"});
    } else {
        // Eight columns: the name, three coordinates, three errors and the distance to the object.
        // Circle and ellipse add a ninth for the distance to the plane, and the rows below must
        // fill the same number.
        std::vector<const char*> t = {"Point", "X (m)", "Y (m)", "Z (m)", "EmqX (m)", "EmqY (m)", "EmqZ (m)", residu};
        if (plan) t.push_back("Ecart/Plan (m)");
        r.DebutTable(static_cast<int>(t.size()), t.data(), "Résidus");
    }
    const CString fPoint = CString("s") + f3;
    for (int i = 0; i < m_pLines->GetSize(); ++i) {
        CLinePoint* pt = m_pLines->At(static_cast<unsigned>(i));
        // Invalid points are left out of the listing.
        if (!pt->EstValide()) continue;
        const CPoint3d& x = pt->m_Pt;
        r.DebutLigne();
        r.AjouteLigne(0, fPoint.c_str(), pt->m_Nom, x.x, x.y, x.z);
        if (m_TypeObjet == 6) {
            const CHelmert& h = static_cast<CHelmert&>(o);
            const CPoint3d t = h.Transforme(x);
            r.AjouteLigne(0, f3, t.x, t.y, t.z);
            // The target point is looked up by name. Without a namesake the row still needs its
            // last four cells, the three final coordinates and the residual, so they are written
            // empty.
            CLinePoint* fin = m_pPointsFinaux ? m_pPointsFinaux->Find(pt->m_Nom) : nullptr;
            if (fin) {
                r.AjouteLigne(0, f3, fin->m_Pt.x, fin->m_Pt.y, fin->m_Pt.z);
                r.AjouteLigne(0, ".6f", (fin->m_Pt - t).dist3d());
            } else {
                r.AjouteLigne(0, "ssss", "", "", "", "");
            }
        } else {
            double ecart = _RVIDE;
            switch (m_TypeObjet) {
            case 1: {
                // The normal need not have length 1, so the equation is divided by it. For (0, 0,
                // 2, -4) and a point at Z = 5 the distance is (10 - 4) / 2 = 3; a point on the
                // other side gives a negative value.
                const double n = std::sqrt(P[9] * P[9] + P[10] * P[10] + P[11] * P[11]);
                ecart = (P[9] * x.x + P[10] * x.y + P[11] * x.z + P[12]) / n;
                break;
            }
            case 7: ecart = static_cast<CDroite&>(o).Distance(x); break;
            case 2:
            case 3: ecart = o.DistanceAxe(x); break;
            // Distance to the centre less the radius: 10.2 from the centre with R = 10 gives +0.2,
            // and a point inside gives a negative value.
            case 4: ecart = x.dist3dTo(o.GetCentre()) - P[12]; break;
            case 5: ecart = static_cast<CEllipse&>(o).Distance(x); break;
            default: break;
            }
            r.AjouteLigne(0, ".4f.4f.4f.6f", pt->m_Emq.x, pt->m_Emq.y, pt->m_Emq.z, ecart);
            // The ellipse has its plane built from the object to get a signed distance, while the
            // circle evaluates its own plane equation.
            if (plan) r.AjouteLigne(0, ".6f", m_TypeObjet == 2 ? o.Equation(0, x) : CPlane(o).DistanceSignee(x));
        }
        r.FinLigne();
    }
    r.FinTable();
    r.Ecrire();
    mprintf("\nRapport HTML créé en %s", chemin.c_str());
    r.Afficher();
}

// ------------------------------------------------------------ apply

void CDialGeometrie::Applique(int type, CObjetGeom* o, CLinesPoints& table)
{
    // Moves the points in place: onto the object for the shapes, through the transformation for
    // Helmert. When the object is not of the class the type calls for, the cast gives null and the
    // point stays where it was; ellipse and unknown types change nothing.
    for (int i = 0; i < table.GetSize(); ++i) {
        // A reference into the record, so each assignment below changes the table itself.
        CPoint3d& x = table.At(static_cast<unsigned>(i))->m_Pt;
        switch (type) {
        case 1:
            if (auto* pl = dynamic_cast<CPlane*>(o)) x = pl->Projete(x);
            break;
        case 2:
        case 3:
            // The circle and the cylinder both go through CCircle, which finds the nearest point.
            if (auto* c = dynamic_cast<CCircle*>(o)) x = c->PointLePlusProche(x);
            break;
        case 4:
            if (auto* s = dynamic_cast<CSphere*>(o)) x = s->PointLePlusProche(x);
            break;
        case 6:
            if (auto* h = dynamic_cast<CHelmert*>(o)) x = h->Transforme(x);
            break;
        case 7:
            if (auto* dr = dynamic_cast<CDroite*>(o)) x = dr->Projete(x);
            break;
        default: break;
        }
    }
}


void CDialGeometrie::AppliquerTransfo()
{
    // Applique has no case for the ellipse, so the command stops before asking for files.
    if (m_TypeObjet == 5 || !m_pObjet) return;
    updateData(true);
    const CString depart = !m_FilePath.empty() ? m_FilePath : NomChantier(".Points", true);
    CMyFileDialog d(1, "Points", depart.c_str(), kOptionsFichier | OFN_FILEMUSTEXIST, kFiltrePoints, this);
    d.m_ofn.lpstrTitle = "Fichier auquel appliquer la transformation";
    if (d.DoModal() != ui::IDOK) return;
    const CString source = d.GetPathName();
    if (source.empty()) return;
    // The file is read into a table of its own, so the window's points are not affected and the
    // result lives only until it is saved.
    CLinesPoints table(nullptr);
    table.m_Separ = ';';
    // Every kind the filter offers, whatever the letter case of its extension.
    if (MemeTexte(Extension(source), ".TXT")) table.ImportPointsTxt(source.c_str(), nullptr, 0);
    else table.LoadFromFile(source.c_str(), 0);
    Applique(m_TypeObjet, m_pObjet, table);
    // The suggested name adds a suffix to the source's name, so that the default differs from the
    // file just read. Cancelling this second dialog drops the result.
    const CString nom = CString(DOS::GetPName(source.c_str(), "N")) +
                        (m_TypeObjet == 6 ? CString("_transfo_helmert") : CString("_proj_") + NomType(m_TypeObjet));
    CMyFileDialog s(0, "TXT", nom.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT, kFiltrePoints, this);
    s.m_ofn.lpstrTitle = "Sauver les points transformés sous";
    if (s.DoModal() != ui::IDOK) return;
    const CString cible = s.GetPathName();
    if (!cible.empty()) table.SaveToFile(cible.c_str(), 3);
}

// ------------------------------------------------------------ closing

void CDialGeometrie::OnClose()
{
    // The chantier is saved while the window still exists. destroy comes last because it may free
    // this object.
    if (CDialPoints* p = Parent(); p && p->m_pDialGeomesure) p->m_pDialGeomesure->SaveChtData();
    if (isWindow()) destroy();
}

// Takes the same posted route as the menu's close command, so both end in OnClose.
void CDialGeometrie::onCancel() { sys::postMessage(hwnd_, ui::WM_CLOSE, 0, 0); }

// Always attaches the window to the "Points" page, even when the theoretical points are shown. The
// caption is set only if the window could be created.
void CDialGeomesure::OnFuncOpenGeometrie()
{
    if (CDialGeometrie* f = CDialGeometrie::Ouvre(&m_DialPoints)) f->setText("Géométrie");
}
