// The client export (SEXPORT): the drawing, or DWG/DXF files, written again
// for a client. CDialAcadExport is the export's dialog (template 124) and
// its treatment: the plug-in's styled entities are recreated by the WAU
// user texts of a chosen user (CAcadExportWUser), the plug-in's polylines
// converted, altitudes set to zero, texts turned upright; FermeSortie then
// writes the per-file outputs asked for by the user texts, cleans the
// database (zone prefixes, purge, foreign extended data) and merges it into
// the current drawing or saves it in the chosen DWG/DXF version.
//   The parameter set (13 entries, project variable "$SEXPORT"): 0 key,
//   1 set name, 2 description, 3 the numbers record, 4 header prototype
//   drawings, 5 output path pattern, 6 carto parameters (';' kept as the
//   character 3), 7 extended-data applications kept, 8 WAU table, 9 WAU
//   user, 10 default command, 11 error drawing, 12 integration project.
//   Threads: the host's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "widgal/mfc/CComboBox.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/zones/ExportDialogue.h"
#include "wyn/zones/ExportNombres.h"
#include "wyn/zones/ParamsExport.h"

class cartolgn;
class gpr_acad_entity;
namespace cad {
class Entity;
}

constexpr int IDD_ACAD_EXPORT = 124;

class CDialAcadExport : public CParamsExport, public ui::Dialog {
public:
    explicit CDialAcadExport(sys::Hwnd parent = 0);
    ~CDialAcadExport() override;

    int TraiteEntite(_UENT* record, cad::Database* db, int option) override;
    int EcritEntite(_UENT* record, cad::Database* db, int option, const char* extra) override;
    int FermeSortie(cad::Database* db, const char* nom, int drapeaux) override;
    int TraiteBase(cad::Database* source, cad::Database* cible) override;
    // Altitudes, conversion of a plug-in polyline by the letter, texts
    // turned upright; 1.
    virtual int RetoucheEntite(cad::Entity* e, cad::Database* db, int option, char lettre);

    // --- The dialog.
    std::intptr_t doModal() override;
    bool onInitDialog() override;
    void onOK() override;
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CDialAcadExport"; }
    // Buttons (public for the tests' sake of naming).
    void FichierEntete();
    void CartoDialogue();
    void CartoEcran();

    // --- The numbers record (entry 3).
    std::string EcritNombres() const;
    // The fields read (an older version index translated); their number.
    int LitNombres(const char* texte);
    // The version of a list entry ("DWG Version 2013" 2013, 0 read as 2000).
    static int VersionDeTexte(const char* texte);
    // An older index form (0 to 9) as a version; others unchanged.
    static int VersionAncienne(int v);
    // The entry of the version list nearest to a version (first on a tie).
    static int IndexVersion(int version);
    static const char* const* const kVersions;
    // The conversion letter of an index (" LA32ED "), 0 for index 0.
    static char LettreConversion(int index);
    char lettre() const { return option_defaut.empty() ? 0 : option_defaut[0]; }

    // --- State.
    std::string commande_defaut;   // "uu!" + entry 10, set by TraiteBase
    int reserve = 0;
    int dezoner = 1;
    int retourne_textes = 0;
    int purge_ltypes = 1, purge_styles = 1, purge_plans = 1, purge_blocs = 1;
    int option_vue = 3;
    double fleche = 0;
    int option_altitude = 0;
    int index_conversion = 1;
    double angle_saisi = 100;      // grads, the typed view angle
    cartolgn* dessinateur = nullptr;  // during TraiteBase only
    // The database of the current drawing the merges go to (tests: a
    // database of their own); null: the host's.
    cad::Database* courante = nullptr;

private:
    void activeWau();
    void titreSurvol(int id);
    CExportCommun commun_;
    int survol_ = 0;
};

// The client worker: the user text of one record, written into the target
// through the dialog.
class CAcadExportWUser : public CWauUserTraite {
public:
    CAcadExportWUser(_UENT* record, const char* texte, cad::Database* cible, int option, int prefixe,
                     CDialAcadExport* dialogue);
    int TraiteEntiteDefaut(_UENT* record, cad::Database* cible, int option) override;
    int TraiteEntite(_UENT* record, cad::Database* cible, int option, const char* options) override;
    int Commande() override;
    CDialAcadExport* dialogue = nullptr;

private:
    int cmdEx();
};

// The command.
void SEXPORT();
// The set SEXPORT keeps while the plug-in stays loaded (the tests empty it).
extern std::vector<std::string> sexport_parametres;
