// The window of the calibration dialog (template 196, modeless, resizable,
// menu bar "Fichiers"): the sheets list (1249), the measures list (1248,
// with check boxes), the fields of the current sheet and measure, the
// buttons and pop-up menus, and the commands SCAL and SCALCMDE.
//   The window belongs to its CCalPlani (m_pFenetre), which keeps every
//   record: the window only shows them and moves the fields.
//   List rows carry the address of their sheet or measure as item data;
//   it is checked against the records before use.
//   While the window is active a low-level mouse hook records whether the
//   right button is down, so that a right click (a pop-up menu) leaves the
//   current row and the fields as they are.
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "widgal/widgets/CVekListCtrl.h"
#include "wyn/cadastre/calage/CalPlani.h"

constexpr int IDD_CALPLANI = 196;
enum : int {
    IDC_CAL_FEUILLES = 1249, IDC_CAL_MESURES = 1248, IDC_CAL_CHEMIN = 1259, IDC_CAL_TYPE = 1258,
    IDC_CAL_COMMUNE = 1256, IDC_CAL_SERVICE = 1250, IDC_CAL_OPERATEUR = 1251, IDC_CAL_FEUILLE = 1252,
    IDC_CAL_EMQ = 1255, IDC_CAL_ECHELLE = 1253, IDC_CAL_TOLERANCE = 1254, IDC_CAL_A = 1112, IDC_CAL_B = 1113,
    IDC_CAL_TX = 1114, IDC_CAL_C = 1115, IDC_CAL_D = 1116, IDC_CAL_TY = 1117, IDC_CAL_NUMERO = 1118,
    IDC_CAL_GENRE = 1261, IDC_CAL_POIDS = 1121, IDC_CAL_GX = 1119, IDC_CAL_GY = 1120, IDC_CAL_LX = 1122,
    IDC_CAL_LY = 1123, IDC_CAL_TOLPROXI = 1264, IDC_CAL_ZOOM = 1262, IDC_CAL_AUTO = 1263, IDC_CAL_ETAT = 1270,
};
// Commands: buttons and menu items of one command share its id.
enum : int {
    ID_CAL_APPLIQUE_FEUILLE = 1271, ID_CAL_APPLIQUE_MESURE = 1272, ID_CAL_MENU_FEUILLE = 1273,
    ID_CAL_ZOOM_PLUS = 1274, ID_CAL_ZOOM_MOINS = 1275,
    ID_CAL_CALCUL_SELECT = 40601, ID_CAL_CALCUL_BLOC, ID_CAL_SAUVE_TOUT, ID_CAL_SAUVE_SELECT, ID_CAL_EFFACE_SELECT,
    ID_CAL_EFFACE_TOUT, ID_CAL_CHARGE_CAL, ID_CAL_ZONE_COURANTE, ID_CAL_ECHELLE_SELECT, ID_CAL_TOL_SELECT,
    ID_CAL_TYPE_SELECT, ID_CAL_AUX_IMAGES, ID_CAL_DESSIN_LIENS, ID_CAL_LISTING_ECRAN, ID_CAL_LISTING_CAL,
    ID_CAL_MESURES_EFFACE, ID_CAL_MESURES_ACTIVE, ID_CAL_MESURES_DESACTIVE, ID_CAL_POIDS_SELECT,
    ID_CAL_GENRE_SELECT, ID_CAL_CHARGE_LIENS, ID_CAL_CHARGE_XYZ, ID_CAL_SAUVE_XYZ, ID_CAL_VIDE_POINTS,
    // The pending actions 1 to 15 (SCALCMDE): ID_CAL_ACTION + code.
    ID_CAL_ACTION = 40700,
};

class CCalPlaniFenetre;

// A list of the dialog: sorted by cal_compare on its sort column; the
// measures list remembers the column for CFeuille::TrieMesures; Ctrl+A in
// the sheets list tells the dialog.
class CalListe : public CVekListCtrl {
public:
    int SortColum(int code) override;
    int onSelectAll() override;
    CCalPlaniFenetre* m_pFenetre = nullptr;
    bool m_bMesures = false;
    // The sort column (signed, 0 none): the list's own code is reset when
    // its header is first attached.
    int m_Tri = 0;
};

// The comparison of both lists (context: the CalListe): text keys of the
// sort column, byte by byte, times the sign of the column.
int cal_compare(ui::LParam a, ui::LParam b, ui::LParam liste);

class CCalPlaniFenetre : public ui::Dialog {
public:
    explicit CCalPlaniFenetre(CCalPlani& cal);
    ~CCalPlaniFenetre() override;

    CCalPlani& m_Cal;
    CalListe m_ListeFeuilles, m_ListeMesures;
    ui::Menu m_MenuFeuille, m_MenuMesures;
    // Set by the mouse hook while the right button is down.
    static int s_bBoutonDroit;
    // Rows being written: list notifications are not user input then.
    bool m_bRemplit = false;
    int m_HautFeuilles = -1, m_HautMesures = -1;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    void onCancel() override;  // hides: the records stay for the next SCAL
    void onOK() override;

    // The fields read back (updateData(true)); MarqueSelection follows.
    bool LitChamps();
    // The fields and the lists of the scope rewritten.
    void Rafraichit(int portee);
    void RemplitListes();
    void MarqueSelection();
    // The sheet rows' selection from the sheets' selected flags, the
    // current sheet's row focused; the measures list and fields refreshed.
    void MarqueLignesFeuilles();
    int Echange(int flags);
    CCalPlani::CFeuille* FeuilleFocus() const;
    CCalPlani::CMesure* MesureFocus() const;
    CCalPlani::CFeuille* FeuilleDe(ui::LParam data) const;
    CCalPlani::CMesure* MesureDe(ui::LParam data, CCalPlani::CFeuille** feuille = nullptr) const;
    void LanceAction(int action);
    // Ctrl+A in the sheets list.
    void ToutesFeuilles();
    void Commande(int id);
    void Place();
};

// The window of a dialog when it exists, else null.
CCalPlaniFenetre* cal_fenetre(CCalPlani& cal);

// SCAL and SCALCMDE.
void SCAL();
void SCALCMDE();
// The pending action of SCALCMDE (0 none yet): kept, so that SCALCMDE
// typed again runs it again.
extern int cal_action_pendante;
// Runs an action of the dialog in the command context (1 to 15, 109 the
// repointing with the terrain point, 100 the links drawn); the dialog
// shown again afterwards.
void cal_execute_action(CCalPlani& c, int action);
