// CDialGeomesure: the survey main window (template 102, menu 129): a tab
// control with the pages 0 "Points", 1 "Carnet", 2 "Calculs", 3 "Points
// Théoriques", the file-name button 1117, and the commands of the menu
// bar; a command it has no handler for goes to the current points page
// (the "Points" page when another page is shown), then to the field-book
// page.
//   Chantier keys ($Geomesure): FILES (points; field book; theoretical
//   points), TITLE, PARAM (the computation parameters, which may hold
//   ";"), DIALIMPEXP, DIALGEOM. The window rectangle: under the user's
//   settings key "\CDialGeomesure\", "WindowRect", 16 bytes (left, top,
//   right, bottom as 32-bit integers), read back whatever its type.
//   UpdateDialog flags: 1 every page fully, 4 tables changed, 8 field-book
//   residuals to recompute.
//   Dropped files: ".POINTS" or "_T.COD" to a points page, ".CARNET" or
//   "_L.COD" to the field book, a Psion database by its extension (".T"
//   points), others to the points page shown or else the field book (whose
//   file then takes "Multi" so that saving keeps the file it came from);
//   Ctrl or Shift held appends.
//   Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "geomesure/api.h"
#include "geomesure/formats/ProprietaireExport.h"
#include "geomesure/windows/CDialCalculs.h"
#include "geomesure/windows/CDialCarnet.h"
#include "geomesure/windows/CDialPoints.h"
#include "widgal/widgets/CMyTabCtrl.h"
#include "widgal/widgets/uitypes.h"

class GEOMESURE_API CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CAboutDlg"; }
};

class GEOMESURE_API CDialGeomesure : public ui::Dialog, public ProprietaireExport {
public:
    explicit CDialGeomesure(CWnd* parent = nullptr);
    ~CDialGeomesure() override;

    int OpenChtFiles(int flags);
    void SaveChtData() override;
    void UpdateDialog(int flags) override;
    CDialPoints* GetCurDialPoints(int orFirst);
    CDialCarnet* GetCurDialCarnet() { return &m_DialCarnet; }
    // What the import and export dialog asks of its owner.
    CLinesPoints* PointsExport(CString& file) override;
    CLinesCarnet* CarnetExport(CString& file) override;
    void TitreExport(const char* text) override;
    void SetTitle(const char* text);
    void filtrer(int mode);
    void ReinitCalcul();
    void OnClose();
    // The dropped files, Ctrl or Shift held at the drop (append).
    void OnDropFiles(WPARAM drop);
    void OuvreFichiers(const std::vector<CString>& files, int append);
    void OnNMClickTabGeomesure();
    // The current tab.
    int PageCourante() const;
    // Pairs each point with its namesake on the other points page.
    void AppairePoints();

    void OnProjetSaveall();
    void OnOpenCht() { OpenChtFiles(7); }
    void OnExploreCht();
    void OnReinitAll();
    void OnDialImportExport();
    void OnOpenTavikpad();
    void OnPrintHtml() { imprime(false); }
    void OnPrintPrettyHtml() { imprime(true); }
    void OnProjetQuitter();
    void OnFiltrePointsACalculer() { filtrer(3); }
    void OnFiltreDernierCalcul() { filtrer(1); }
    void OnCalculsAddPtnameFromCarnet();
    void OnCalculsPtsRayonnes();
    void OnCalculsGisOrigines();
    void OnCalculsAltLibres();
    void OnFuncReinitCalcul() { ReinitCalcul(); }
    void OnFuncDessinAutoCAD();
    // A geometry window over the "Points" page; a reference frame window.
    void OnFuncOpenGeometrie();
    void OnFuncOpenRepere();
    // Starts the GPS receiver and its dialog's thread when they are not
    // running, and listens to its readings (once).
    void OnFuncOpenTopoGps();
    // The functions that come with the computations and fits.
    void OnNonDisponible();
    // The parameters dialog; on OK the chantier keys and a refresh (13).
    void OnProjetGlobalParam();
    // The points and sights in a DXF file of C:\TEMP, opened.
    void OnExportDXF();
    // The points' coordinates into another projection, chosen by the user.
    void OnFuncChangeProjection();
    int OnHelpInfo();
    void OnAbout();
    void OnFichierCourant();
    // The GPS reading callback: 1 when the fix is usable.
    static int EcouteGps(int quality, double latitude, double longitude);

    bool onInitDialog() override;
    bool onCommand(int id, unsigned code, HWND control) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void onOK() override {}
    void onCancel() override {}
    std::string_view typeName() const override { return "CDialGeomesure"; }

    CMyTabCtrl m_TabGeomesure;
    std::uint32_t m_nFlags = 0;
    CDialPoints m_DialPoints;
    CDialPoints m_DialPointsTh;
    CDialCarnet m_DialCarnet;
    CDialCalculs m_DialCalculs;
    unsigned char m_bFiltreDernierCalcul = 0;
    unsigned char m_bFiltreACalculer = 0;

    ui::Icon m_hIcon = 0;

private:
    void imprime(bool jolie);
    void place();
    void marquesFiltres();
    HWND m_DernierSurvol = 0;
};

// The window rectangle's registry key under the current user.
GEOMESURE_API std::string CleFenetreGeomesure();
