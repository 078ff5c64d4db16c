// CDialCalculs: the computations page of the survey main window (template
// 138): the points with their computed values (left), the sights with
// their residuals (right), the computation buttons, a progress bar and a
// status line. It holds no data: it shows the main window's points table
// and field book and runs the computation engine over them.
//   Display configurations: "VIEWS_CALCULS" (sights) and
//   "VIEWS_CALCULS_XYZ" (points), saved as "LASTCONFIG" when the page goes.
//   While shown, its progress bar is the computations' bar
//   (g_pProgressCalculs); hidden, there is none.
//   Refresh (UpdateDialog): marks the page pending; with none of the flags
//   1, 2, 4 a hidden page waits until it is shown. The lists are filled
//   again when a table's change counter moved (or the field book's
//   residuals are to be recomputed).
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/api.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "geomesure/windows/CDialPoints.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/Controls.h"
#include "widgal/widgets/uitypes.h"

class CDialGeomesure;
class CLinesPoints;
class CLinesCarnet;

class GEOMESURE_API CDialCalculs : public ui::Dialog {
public:
    explicit CDialCalculs(CWnd* parent = nullptr);
    ~CDialCalculs() override;

    // Refresh (flags as the main window's); 0.
    int UpdateDialog(int flags);
    // The display configurations loaded again, a refresh pending.
    void Initialise();
    // "Pts. Approchés " and "Calcul en Bloc " with XY and Z as the
    // computation kind allows.
    void MajTitres();
    void Place();
    // The hint of a control in the main window's title.
    CString Aide(int id) const;

    void OnPreparation();
    void OnApproches();
    void OnBloc();
    void OnControles();
    void OnParametres();
    void OnAffPoints();
    void OnAffCarnet();
    void OnModifs();
    void OnSauverTout();
    void OnDev();

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    bool onCommand(int id, unsigned code, HWND control) override;
    void onOK() override {}
    void onCancel() override {}
    std::string_view typeName() const override { return "CDialCalculs"; }

    VAdudListCtrl m_ListVisees;
    CPointsListCtrl m_ListPoints;
    CDialDefAffichage m_DefAffVisees;
    CDialDefAffichage m_DefAffPoints;
    ui::ProgressBar m_Progress;
    CDialGeomesure* m_pDialGeomesure = nullptr;
    int m_nRefresh = -1;
    int m_bModif = 0;
    CLinesPoints* m_pLinesPoints = nullptr;
    CLinesCarnet* m_pLinesCarnet = nullptr;
    int m_CompteurPoints = -1;
    int m_CompteurCarnet = -1;

private:
    bool tables();
    void apresCalcul();
    HWND m_DernierSurvol = 0;
};
