// CDialDMPC: the DMPC workstation. The dialog is the DMPC document: it
// derives from the dialog class and from CDMPC, so the job's settings are
// its members and every DMPC operation receives it. Here: its members,
// its construction (settings, the DMPC project, the carto users, the
// saved state "DIAL_DMPC" of the drawing), the cadastre zone, the link
// with the calibration dialog, the checks, the computation runs, the
// reset of surveyed surfaces, the creation of DMPC centroids and the
// export files. The window itself (template 232, its controls and menus)
// is built elsewhere; without it the members stand for the controls.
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
