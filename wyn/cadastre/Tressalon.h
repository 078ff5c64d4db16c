// The client-firm parcel module: terrier centroids (blocks "1TER...", and
// "1PARDMPC" read the same way) linked to the cadastral labels ("1PARC*",
// "1S211*"), to the parcel and right-of-way contours (linetypes "S20*",
// "S-P*") integrated into a vector-base project, and to the
// land-consolidation database.
//
// CTressalon: a CDMPC with the state every operation of the module shares.
// Inherited fields with a meaning of their own here: projet_cadastre (the
// project; "**Courant**..." the current one), app_pardmpc (the application
// named nom_centro), app_lotdmpc (the application "PAR+EMP"), section (the
// section text handed to LitCentroTRES), texte_a (the layer of the error
// markers), texte_b (the series suffix, also the suffix of the parcel-state
// table), erreurs, nb_erreurs, entete, base_annexe (the recalculation's).
// Virtual slots, in order: CParc::LitCentro (inherited), ProjetDMPC
// (override), CDMPC::LitCentroDMPC (inherited), CompleteCentro (override),
// LitCentroTRES (new).
//   The integration lists (etiquettes, emprises) are vectors in reading
//   order: every reader walks them from the back, so it meets the labels
//   and contours newest first. The counts and the area always describe the
//   same integration as the lists.
//
// CCentroTRES: a CCentroDMPC of a type of its own, no field added.
//
// CDialTressalon: the module's modeless dialog (template 233, one
// instance, deleted when a drawing unloads) and a CTressalon at once.
//
// Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/ResBuf.h"
#include "platform/ui/Dialog.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/TressalonTextes.h"
#include "wyn/host/Invites.h"

struct Couche;
class CTbl;
class CSourceInteg;
class IndexEtiquettes;

class CCentroTRES : public CCentroDMPC {
public:
    explicit CCentroTRES(const char* reference = nullptr) : CCentroDMPC(reference) {}
};

// One closed parcel or right-of-way contour met by the integration.
struct noeud_emprise {
    noeud_emprise() = default;
    ~noeud_emprise();
    noeud_emprise(noeud_emprise&& autre) noexcept;
    noeud_emprise& operator=(noeud_emprise&& autre) noexcept;
    noeud_emprise(const noeud_emprise&) = delete;
    noeud_emprise& operator=(const noeud_emprise&) = delete;

    _UENT* polyligne = nullptr;  // the contour's polyline record (owned, freed by e_libere)
    Couche* contour = nullptr;   // temporary contour layer, offset by 0.05 m (owned, vc_libere flag 2)
    Projet* projet = nullptr;    // its project record, of its own (owned; see CTressalon::ProjetEmprises)
    double surface = 0;          // area of the polyline, m2, positive
    double cumul = 0;            // computed surfaces of the divisions E inside (recalculation)
};

// One cadastral label block met by the integration.
struct noeud_etiquette {
    double point[3] = {0, 0, 0};  // insertion point of the block
    uint8_t parcda = 0;           // 1 when the block name is exactly "1PARCDA"
    char texte[21] = {};          // text of its ILOT, ID or PARC* attribute, 20 characters at most
    int32_t echelle = 0;          // integer value of the "ECHELLE" key of its data, 0 when absent
    cad::AdsName objet = {0, 0};  // the block's entity name
};

class CTressalon : public CDMPC {
public:
    CTressalon();
    ~CTressalon() override;

    // 2. The module's project: "**Courant**..." (first 11 characters) the
    // current project, else the project titled projet_cadastre (case
    // ignored); it must have an integration application; app_pardmpc the
    // application nom_centro, app_lotdmpc "PAR+EMP". Null when any is
    // missing, with avertir its box ("projet invalide ", "Votre Projet n'a
    // pas d'aplication '%s' ou 'PAR+EMP'"). mode is ignored.
    Projet* ProjetDMPC(int avertir, int mode) override;
    // 4. Block scale 1.2 (npar of 4 characters or more) or 1.0; division
    // letters E0/E1 (P, R, X alike) by how many divisions share the letter,
    // and the matching SR texts "E=..." rewritten.
    void CompleteCentro(CCentroDMPC* centroide) override;
    // 5. A block of kind 4 or 5 read by LitCentroDMPC into the centroid
    // given or into a new one (the caller's); null for any other kind.
    virtual CCentroTRES* LitCentroTRES(_UENT* record, CCentroTRES* centroide = nullptr,
                                       const char* texte_section = nullptr);

    // Both lists released (records freed, contour layers deleted), the
    // counts and the areas zeroed.
    void VideListes();
    // The contour layers freed when the project the integration was made
    // for is gone or has another origin (deleted or made again by a
    // command typed while the dialog stays open): their contour is null
    // afterwards. Every reader of the contour layers runs it first.
    void ContoursVivants();
    // A project record for one contour layer of the project p: never in
    // the project list, one a contour, so that the thousands of contours
    // of a commune lengthen no search of a project's layers; p's origin
    // copied into it (and kept to know p again). The caller owns it.
    Projet* ProjetEmprises(Projet* p);

    CString nom_centro;               // block and application name of the terrier centroids
    double surf_emprises = 0;         // areas of the closed contours of the last integration
    int32_t nb_emprises = 0;          // closed contours of the last integration
    int32_t nb_emprises_ouvertes = 0; // contour polylines of the last integration that were open
    double cumul_divisions = 0;       // computed surfaces of the divisions E of the last recalculation
    std::vector<noeud_etiquette> etiquettes;  // reading order: walk from the back
    std::vector<noeud_emprise> emprises;      // reading order: walk from the back

private:
    Projet* projet_emprises_ = nullptr;  // record holding the origin the contours were made with (owned)
    Projet* projet_integre_ = nullptr;   // the project they were made for (compared, never read)
};

class CDialTressalon : public ui::Dialog, public CTressalon {
public:
    static constexpr int IDD = 233;
    enum : int {
        IDC_TERMINE = 1, IDC_PREMIER_NO = 1000, IDC_AIDE = 1036, IDC_RECALCUL = 1148, IDC_REFERENCES = 1150,
        IDC_SYNCHRO = 1151, IDC_GESTION_IR = 1152, IDC_NOS_PARC = 1153, IDC_NOS_TERRIERS = 1154,
        IDC_ETAT = 1155, IDC_ACCESS = 1157, IDC_PARCELLE_ACCESS = 1158, IDC_ETAT_SEL = 1159,
        IDC_MODE_DONNEES = 1191, IDC_MODE_CENTROS = 1192, IDC_INFO_BASE = 1193, IDC_TYPE_CALCUL = 1194,
        IDC_COEF_TOL = 1257, IDC_TOL_CONFUSION = 1258, IDC_TITRE = 1259, IDC_CENTRO = 1260,
        IDC_DWG_CONTROLE = 1262, IDC_EFFACE = 1290, IDC_INTEGRE = 1291, IDC_SELECT = 1292, IDC_ECHELLE = 1293,
        IDC_ERREURS = 1294, IDC_NUMEROTER = 1295, IDC_SERIE = 1296, IDC_LISTING = 1304, IDC_PROJET = 1305,
        IDC_BLOQUE = 40148, IDC_MENU = 40151,
    };

    explicit CDialTressalon(ui::Hwnd parent = 0);
    ~CDialTressalon() override;

    void doDataExchange(ui::DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    std::string_view typeName() const override { return "CDialTressalon"; }

    // --- Settings: the seven texts, and the fields from them (fewer than
    // six: nothing changes).
    std::vector<std::string> Reglages() const;
    void LitReglages(const std::vector<std::string>& textes);
    // Written into the drawing's section "DIAL_TRESSALON" and the chantier
    // line DIAL_TRESSALON;CALCPARC;...
    void EcritReglages();
    // The controls into the fields (settings saved); false when a control
    // does not convert.
    bool LitControles();

    // --- Services of every operation.
    // flags bit 0: the integration must not be empty. The source prepared
    // (mode_centros, block name nom_centro); without a table its count,
    // with one the sort elements stored. 0 with a message when empty.
    int CollecteCentros(int drapeaux, CSourceInteg* source, CTbl* table);
    void SelectErreurs();
    // Erases the colour-230 entities of the layer texte_a (nothing, with a
    // message, when texte_a is empty).
    void EffaceErreurs();
    // An error marker for a faulty centroid: a POINT at the block's
    // insertion point, colour 230, on texte_a (only when texte_a is set);
    // nb_erreurs grows by 1 either way. 1 when a marker was made.
    int MarqueErreur(_UENT* bloc);
    // Hides the dialog windows (AutoCAD's comes to the front) / shows them.
    void Masque();
    void Montre();

    // --- Integration and cadastral references.
    void OnIntegre();
    int Integre(CSourceInteg* source);
    int ReferenceCadastrale(CCentroTRES* centroide, int drapeaux);
    int EffaceIRReliquats(CCentroTRES* centroide, const char* texte);
    void MajReferences();
    void MajDanum();
    void GestionIR();
    void ProvisoireDP();

    // --- Renumbering.
    void RenumeroteTerriers(int drapeaux);
    void OnNosTerriers();

    // --- Recalculation and report (TressalonCalculs).
    void RecalculParcellaire();
    // --- Access synchronisation and DMPC import.
    void SynchroAccess();
    void TerrierFolioAccess();
    void ImportDMPCAccess();
    // --- Parcel state documents.
    void EtatParcellaire();
    void EtatParcellaireSel();
    // --- Boundary-marker numbering.
    void NumeroteBornes();

    // The popup menu's command run (1, 2, 3, 10, 21, 50).
    void MenuAutres(int commande);
    // Title-bar help: the text of a control id ("DB:'%s'" for any other).
    std::string AideTitre(int id) const;
    // "No:" combo from the centroid name (1TEREXCE gives EXCE).
    static std::string SerieDuNom(const std::string& nom);

    CString titre;                 // title of the documents
    CString mode_donnees = "A";    // selection mode of the data to integrate
    CString mode_centros = "S";    // selection mode of the centroids
    CString dwg_controle;          // drawing of the island contours
    int32_t listing_complet = 0;
    int32_t type_calcul = 0;       // 0 whole commune, 1 provisional
    int32_t nb_integres = 0;       // vectors after the last integration
    double tol_confusion = 0.001;

private:
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    ui::Hwnd dernier_survol_ = 0;
    bool listes_remplies_ = false;
    masque_dialogues masque_;

public:
    // The label index over etiquettes (made again when the list changed).
    const IndexEtiquettes& Index();

private:
    std::unique_ptr<IndexEtiquettes> index_;
};

// The sort element of CollecteCentros: a CETriNoParc whose section field
// holds the centroid's sort key (see tressalon_cle_element) and the
// terrier number read.
class CETriTRES : public CETriNoParc {
public:
    int32_t terrier = 0;
};

// The dialog of the plug-in (STRESSALON makes it on first use), or null.
CDialTressalon* tressalon_dialogue();
// Deletes the dialog (a drawing unloads).
void tressalon_supprime();

// Commands.
void STRESSALON();
void SCENTBLOQUE();

// The report objects of the parcel-state documents released (the plug-in
// unloads).
void tressalon_etats_libere();
// The settings' numbers and list, the DANUM keys and the sort keys:
// wyn/cadastre/TressalonTextes.h.
