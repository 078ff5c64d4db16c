// CDialCodif: the geocodification window (template 235, modeless, one for
// the plug-in, made by SCODIF and destroyed at each drawing unload by
// codif_decharge). It shows the survey window's points table (list 1003)
// and field book (list 1004), runs the pipeline SEMI -> VISEES -> CI -> CF
// (each step with an "X" that empties its zone), links field-book lines
// and drawing entities both ways, and reaches the survey window's file
// commands and the parameters.
//   Status and title: "%d Points (%s)  ; %d Li.Carnet (%s)".
//   The help line: the title shows the help of the control the mouse
//   enters.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <vector>

#include "geomesure/windows/CDialDefAffichage.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/Dialog.h"

class CLinePoint;
class CLineCarnet;

class CDialCodif : public ui::Dialog {
public:
    static constexpr int IDD = 235;
    enum : int {
        IDC_NUMERO = 1000, IDC_POINTS = 1003, IDC_CARNET = 1004, IDC_MODIF = 1027, IDC_CHERCHE = 1148,
        IDC_SEMI = 1149, IDC_SUIVANTE = 1150, IDC_X_CI = 1151, IDC_CI = 1152, IDC_CF = 1153, IDC_POLYGO = 1154,
        IDC_X_SEMI = 1155, IDC_X_POLYGO = 1156, IDC_X_CF = 1157, IDC_PARAMETRES = 1158, IDC_CF_SEL = 1159,
        IDC_SEL_ERR = 1160, IDC_OR_SSEL = 1161, IDC_OR_SEL = 1162, IDC_ZOOM = 1262, IDC_ACAD_CARNET = 1290,
        IDC_PROGRES = 1308, IDC_GEOMESURE = 1310, IDC_STATUT = 1315,
        // Menu and pop-up commands.
        ID_OUVRIR_CARNET = 32801, ID_CLORE_CARNET, ID_AJOUTER_CARNET, ID_SAUVER_CARNET, ID_SAUVER_SOUS_CARNET,
        ID_EDIT_CARNET, ID_OUVRIR_POINTS, ID_AJOUTER_POINTS, ID_EXPORT_POINTS, ID_AIDE, ID_ABOUT,
        ID_ZOOM_POINTS = 32851, ID_EXPORT_SEL, ID_DESSINE_SEL, ID_ZOOM_CARNET,
    };

    CDialCodif();
    ~CDialCodif() override;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void onOK() override {}
    void onCancel() override;
    std::string_view typeName() const override { return "CDialCodif"; }

    // The progress bar: with a range above or equal to 0 sets it (position
    // 0), else moves it to pos.
    void Progression(int pos, int plage);
    // The help text of a control.
    std::string Aide(int id) const;
    // The selected records of the lists.
    std::vector<CLinePoint*> PointsSelectionnes();
    std::vector<CLineCarnet*> LignesSelectionnees();
    // The lists refilled from the survey window's tables.
    void Remplit(bool force);
    void OnDropFiles(WPARAM drop);

    VAdudListCtrl m_ListPoints, m_ListCarnet;
    CDialDefAffichage m_DefPoints, m_DefCarnet;
    int m_CompteurPoints = -1, m_CompteurCarnet = -1;
    const void* m_TablePoints = nullptr;
    const void* m_TableCarnet = nullptr;
    int m_bModif = 0, m_bGeomesure = 0, m_bZoom = 0;
    int m_LigneCourante = -1, m_PointCourant = -1;
    std::string m_FichierZone;

private:
    void menuContextuel(int liste);
    ui::Hwnd m_DernierSurvol = 0;
    ui::Hwnd m_Progres = 0;  // the progress bar, found once: a run moves it at every line
};

// The dialog (null while none is open), its window.
CDialCodif* codif_dialogue();
ui::Hwnd codif_dialogue_hwnd();
// SCODIF's part: made (parameters loaded) when missing, then shown.
void codif_dialogue_ouvre();
// The point of field 1000 looked for in both lists.
void codif_cherche_point(CDialCodif* d);
// The next selected row of each list made current.
void codif_ligne_suivante(CDialCodif* d);
// Field-book lines selected from the GEOCODE of picked entities.
void acad_vers_carnet(CDialCodif* d);
// The view on the rectangle of the points, 1.1 times its size, at least
// 10, a size of 10000 or more keeping that dimension: 1, 0 without points.
int zoom_fenetre(const std::vector<const double*>& points);
