// CDialDMPC: the DMPC workstation. The dialog is the DMPC document: it
// derives from the dialog class and from CDMPC, so the job's settings are
// its members and every DMPC operation receives it. Here: its members,
// its construction (settings, the DMPC project, the carto users, the
// saved state "DIAL_DMPC" of the drawing), the cadastre zone, the link
// with the calibration dialog, the checks, the computation runs, the
// reset of surveyed surfaces, the creation of DMPC centroids and the
// export files. The window itself (template 232, its controls and menus)
// is in DialDMPC.cpp and MenusDMPC.cpp; without it the members stand for
// the controls.
//   Saved state "DIAL_DMPC" (ten texts): 0 "%d,%d,%d,%d,%d,%lf,%lf"
//   numeroter, premier_no, helmert, vue_cadastre, vue_arpentage,
//   echelle_plan, coef_tol; 1 "%d,%lf,%lf,%lf,%lf,%lf,%lf" transfo_active
//   and transfo; 2 projet_cadastre; 3 projet_arpentage; 4 geometre; 5
//   section; 6 commune; 7 zone_cadastre; 8, 9 empty.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cad/ResBuf.h"
#include "platform/ui/Dialog.h"
#include "wyn/cadastre/DMPC.h"

class CTavikHtml;

// The controls of template 232.
enum : int {
    IDC_DMPC_GEOMETRE = 1292, IDC_DMPC_COMMUNE = 1256, IDC_DMPC_SECTION = 1258, IDC_DMPC_ECHELLE = 1293,
    IDC_DMPC_COMMUNE_SECTION = 1239, IDC_DMPC_BASCULE = 1301, IDC_DMPC_ON = 1150, IDC_DMPC_VUE_CADASTRE = 1303,
    IDC_DMPC_VUE_ARPENTAGE = 1304, IDC_DMPC_DOLLAR = 1305, IDC_DMPC_ZONE = 1297, IDC_DMPC_FONCTIONS = 1148,
    IDC_DMPC_SAISIE = 1290, IDC_DMPC_NUMEROTER = 1295, IDC_DMPC_PREMIER_NO = 1000, IDC_DMPC_HELMERT = 1302,
    IDC_DMPC_DONNEES = 1191, IDC_DMPC_PRJ_CADASTRE = 1299, IDC_DMPC_INTEGRE_CADASTRE = 1291,
    IDC_DMPC_PRJ_ARPENTAGE = 1180, IDC_DMPC_INTEGRE_ARPENTAGE = 1296, IDC_DMPC_ETAT = 1193,
    IDC_DMPC_COEF_TOL = 1257, IDC_DMPC_PRESENTATION = 1294, IDC_DMPC_TRAITEMENT = 1192,
    IDC_DMPC_CALCULS = 1149, IDC_DMPC_AIDE = 1036,
};

class CDialDMPC : public ui::Dialog, public CDMPC {
public:
    static constexpr int IDD = 232;
    // Construction steps: defaults, the surveyor "NOMGEOM", the project
    // "PARCELLAIRE_VEK_et_DMPC" (run from "PARCELLAIRE.CHT" when missing;
    // still missing: the OK/Cancel box, Cancel ends here with the
    // defaults), ",DMPC" in the carto users, the saved state read.
    explicit CDialDMPC(ui::Hwnd parent = 0);
    ~CDialDMPC() override;

    // The cadastre zone: zone_cadastre cut before its first "$" (unless
    // it begins with one).
    std::string ZoneCadastre();
    // Hands the job to the calibration dialog (made with creer): commune,
    // scale, the sheet of the cadastre zone selected (made with creer when
    // missing), its image binding cleared. 1 when a sheet is selected.
    int PrepareHelmert(int creer);

    // --- Runs (wyn/cadastre/TraitementsDMPC.cpp).
    // The failed checks of the bits (1 integrated vectors, 2 commune and
    // surveyor, 4 scale), their messages joined in one box; their sum.
    int Controle(int controles);
    // Every DMPC centroid of the processing source computed (modes of
    // CalculeParcelle; 15, 12, 24), the summary and listing printed on the
    // plug-in's console. The parcels processed; a computation that stops
    // the run prints where.
    int CalculSurfaces(int mode);
    // The SR of capital divisions set to "<R>=0.0 m2"; centroids changed.
    int RazSurfacesArpentees();
    // DMPC centroids ("1PARDMPC") made from the cadastre's 1PAR and 1TER
    // blocks of a selection; negative when a question was cancelled.
    int CreeCentrosDMPC();

    // --- Export files (wyn/cadastre/ExportDMPC.cpp), into the folder
    // "DMPC\\" of the project's folder.
    // Mode 2 drawing coordinates, 3 those of the scanned sheet image
    // selected; one file per section, the calibration file, the survey
    // point files. The files written with new lines.
    int ExportDMPC(int mode);
    // One export file from the parts (nine; fewer than eight: nothing) with
    // the new lines bounded by the marks of plans ("%p" of the pattern the
    // number in four digits; "$?$..." printed on the console instead).
    // The new lines found; the parts emptied.
    int ExportLignes(std::string* parts, int nombre_parts, const std::string& modele, int numero, void* plans);
    // A "TXT" record of a text entity record; 0 for none or an empty text.
    int TexteDMPC(std::string& sortie, _UENT* texte);
    // A drawing point into the image frame (transfo inverted), in place.
    void VersImage(double* point);
    // The survey points of a selection (null: asked) through the current
    // calibrated sheet; names null: the project's "Leves.NXY" and
    // "LevesTrans.NXY". A tolerance of 0 or more keeps the points near a
    // semi point. 0.
    int ExportPointsSemi(const char* leve, const char* trans, const cad::AdsName* selection, double tolerance);

    // The saved state written into "DIAL_DMPC" / read from it (more than
    // six entries; an item that does not parse keeps its value).
    void EcritEtat();
    void LitEtat();

    int32_t cmde_pendante = 0;
    int32_t nb_vecteurs = 0;
    CString source_integ = "C";
    CString source_traitement = "S";
    CString geometre;
    CString commune;
    CString zone_cadastre;
    int32_t nb_pages = 0;
    double transfo[6] = {1, 0, 0, 0, 1, 0};
    int32_t transfo_active = 0;
    int32_t vue_cadastre = 0;
    int32_t vue_arpentage = 0;

    // --- The window (wyn/cadastre/DialDMPC.cpp): template 232 made by
    // SDMPC, its controls bound to the members, the commands of its
    // buttons. The saving direction of the exchange writes "DIAL_DMPC".
    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    // A size message removes the window region; the control under the
    // cursor is remembered (dmpc_dernier_survol).
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    // "TERMINE" reads the controls and hides; Escape hides.
    void onOK() override;
    void onCancel() override;
    // The controls read back (the state written); false when one does
    // not convert. Without a window: true, nothing read.
    bool LitControles();
    // The members written to the controls (nothing without a window).
    void EcritControles();
    // "<INTEGRE>" of either side: the source's entities into the
    // project's application, duplicates removed, the vectors counted.
    void OnIntegreCadastre();
    void OnIntegreArpentage();
    // "<<": commune, section and scale from the cadastre sheet's blocks
    // and polylines (their "EDIGEO" data and attributes).
    void OnCommuneSection();
    // Mode bits: 1 the cadastre side shown (else the survey side), 2 in
    // the current paper-space viewport, 4 the zone's "$DIVE"/"$NOSEMI"
    // layers apart, 8 only the "$" layers. dollar below 0: the check
    // state of "$*".
    void BasculeCalques(int mode, int dollar = -1);
    // The current view saved as "V_CADASTRE" (0) or "V_ARPENTS" (1) when
    // that view's check box is checked.
    void SauveVue(int i);
    // "Calculs/Sorties >>": the pop-up menu and its action.
    void OnCalculsSorties();
    void ActionCalculs(int id);
    // 257 the current viewport locked or unlocked, 258 its scale chosen;
    // the title block refreshed.
    void FenetreCourante(int id);
    // The operation of a command number of SDMPCCMDE (1 to 11); 0 for
    // another number.
    int ExecuteCommande(int numero);
    // The number stored and SDMPCCMDE sent.
    void LanceCommande(int numero);

    // --- The functions and input menus (wyn/cadastre/MenusDMPC.cpp).
    void OnFonctions();
    void OnSaisie();
    void ActionFonctions(int id);
    void ActionSaisie(int id);
    // The menus as shown (the input menu from the symbol table loaded).
    ui::Menu MenuFonctions() const;
    ui::Menu MenuSaisie() const;
    // Colour 7 on the visible entities of the cadastre zone's layers
    // (mode 4) or of a selection (mode 5): their count.
    int Noircit(int mode);
    // The entities of a selection copied through the calibrated sheet of
    // the cadastre zone (only linetype "LPARDMPC" with lpardmpc); ZON
    // restored whatever happens. 1 when copied.
    int TransformeParCopie(bool lpardmpc);
    // The Helmert tie points of a selection paired with the survey
    // points: the sheet's measure count, 0 on failure.
    int CorrelePTRAT();
    // The PT* blocks of a selection without a number numbered from
    // premier_no + 1: the count numbered.
    int NumerotePoints();
    // The *MIT symbols of a selection moved and turned onto the nearest
    // line of the cadastre project: the count changed, -1 without vectors.
    int OrienteMitoyens();

    // --- Presentation sheets (wyn/cadastre/PresentationDMPC.cpp).
    // Mode 1 the layout of "Présentation:" brought in from the sheet
    // template and centred on the view; mode 2 a copy of it named after
    // the commune, section and parcel, centred on a selection of DMPC
    // centroids. 1 when a layout was prepared, 0 otherwise.
    int Presentation(int mode);
    // The viewports of the layout (null: the current one) but the first
    // turned on, centred on centre, scaled 1000/echelle_plan and locked
    // (centre null: left as they are); the north arrows turned to the
    // twist; the title-block tags filled. 1 when the layout was found.
    int RemplitCartouche(const char* presentation = nullptr, const CPoint3d* centre = nullptr,
                         const char* section = nullptr, const char* numero = nullptr,
                         const char* date = nullptr);

    // --- Green sheets (wyn/cadastre/FichesVertes.cpp), through the
    // report object's print template. 0.
    int FichesVertes();
    // Closes the page opened at scripts[debut_page]: owners folded into 3
    // columns, plots into 7, written into its RECTO line; "VersoFin();"
    // appended; both lists emptied.
    void VersoFin(int debut_page, std::vector<std::string>& scripts, std::vector<std::string>& proprietaires,
                  std::vector<std::string>& parcelles);
    // Runs the waiting lines in order ("$CurrentPage" set before each
    // RECTO line), then empties them and resets nb_pages.
    void VideScripts(CTavikHtml& html, std::vector<std::string>& scripts);
};

// The dialog of the plug-in (made by SDMPC on first use), or null.
extern CDialDMPC* g_pDialDMPC;
// The clock of the DMPC headers and file dates (null: the system's). For
// tests.
extern std::time_t (*dmpc_horloge)();
std::time_t dmpc_maintenant();
// The two answers of the centroid creation, kept while the plug-in is
// loaded (6 yes, 7 no).
extern int dmpc_reponse_sr, dmpc_reponse_entieres;

// The command SDMPC: the dialog made on first use, its window created
// (parent the host's main window) or its controls read back, then shown.
void SDMPC();
// The command SDMPCCMDE: the pending command number (asked when none) run.
void SDMPCCMDE();
// The dialog deleted and its pointer cleared (the plug-in's unload).
void dial_dmpc_supprime();
// What the dialog and its menus send to the host (SendMenuCommand; tests
// put a recorder there).
extern int (*dmpc_envoi)(const char* macro, int pause);
// The control the cursor was last over in the dialog (its window), or 0.
extern ui::Hwnd dmpc_dernier_survol;
