// CDMPC: the document class of a parcel-modification document (DMPC). In
// the drawing each parcel to divide is a centroid block "1PARDMPC" (or a
// block "1TER...") whose attributes hold, per division (plot), its letter
// (R1, R2 ...), surface (SR1 ...), PR1 ... and IR1 ..., beside NPAR, NTER
// and the numbered copies CNPAR01, CNPAR02 ... The class holds the
// parameters of the work, finds the vector-base project and applications
// of the DMPC data, reads DMPC blocks into CCentroDMPC records while laying
// out and renumbering their division attributes, collects the DMPC blocks of
// a selection, keeps the semi-point layers and links the parcels with the
// parcel database (CParc).
//   Derived classes: the DMPC dialog (with a dialog), the client-firm class
//   (CTressalon, which overrides CompleteCentro and reads its own records
//   through LitCentroDMPC); the style-table interpreter keeps one on its
//   stack.
//   Layout of divisions (LitCentroDMPC): an attribute is "at the standard
//   place" (placement_standard 1) when, from the block's insertion point,
//   its alignment point lies along or across its text direction (within
//   1e-6) at more than one and less than four text heights; such
//   attributes are where the block definition put them, so an R there is
//   an unused template division (deleted with its SR/PR/IR), and an SR, PR
//   or IR there is moved 1.5 text heights below the attribute before it
//   (rotation - 100 grads). Tags become R%d, SR%d, PR%d, IR%d by rank.
//   Blocks with more than 250 division letters: the 251st and later R
//   attributes are left as they are (with the attributes of their division)
//   and "\nCentroide %s&%s : plus de 250 divisions" is printed once.
//   Ownership: the records read stay the caller's; the centroid records
//   LitCentroDMPC allocates are the caller's to delete.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/sys/window.h"
#include "widgal/mfc/afxtypes.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/cadastre/calage/CalPlani.h"

struct Projet;
struct Application;
struct Couche;
struct Vecteur;
class CTbl;
class CSourceInteg;
class MyRecordsetPtr;
namespace cad {
class Database;
}

class CDMPC : public CParc {
public:
    CDMPC();
    ~CDMPC() override;

    // (1: CParc::LitCentro, inherited.)
    // 2. The project of the DMPC: projet_cadastre, or projet_arpentage with
    // mode bit 0 ("**Courant**..." the current project, else the project of
    // that title, case ignored), and its applications (app_lot_arpentage
    // "1LOTDMPC" with bit 0; app_pardmpc "1PARDMPC" and app_lotdmpc
    // "1LOTDMPC" without). Bit 1 makes it current. Null when there is no
    // project, or, with avertir, an application is missing (each with its
    // box: "projet invalide ", "Votre Projet n'a pas d'aplication 1PARDMPC
    // ou 1LOTDMPC").
    virtual Projet* ProjetDMPC(int avertir, int mode);
    // 3. Reads a DMPC block ("1PARDMPC" or "1TER...") into the record given
    // or into a new one (built with section as reference text), laying out
    // its division attributes in the chain (see the header comment): empty
    // R deleted, missing SR inserted ("S = 0"; ".=" becomes "="), missing PR
    // inserted for "1PARDMPC" only, lone SR/PR/IR deleted except an IR whose
    // number names a division without one (moved behind it), NPAR and NTER
    // read, CNPAR renumbered. A non-empty section is copied into the record.
    // The record, or null for a block of another kind.
    virtual CCentroDMPC* LitCentroDMPC(_UENT* record, CCentroDMPC* centroide = nullptr,
                                       const char* section = nullptr);
    // 4. Called by the parcel computation after a "1TER" centroid is
    // computed; nothing here.
    virtual void CompleteCentro(CCentroDMPC* centroide);

    // --- The parcel computation (wyn/cadastre/CalculDMPC.cpp).
    // Contours of the parcel (in couche_parc) and of its divisions (in
    // couche_div, layers or applications), surfaces, the cadastral
    // tolerance, compensation and rounding, results into the block's
    // attributes and data, the side database, the parcel database and the
    // two listing texts. modes: 1 full computation, 2 folio synchronised,
    // 4 results and state rows recorded (terrier checked), 8 detailed
    // listing, 16 survey mode (through the sheet's inverse when helmert is
    // set), 32 letters, SUR and side database left alone. communes: 500
    // bytes of the run (a commune's state rows purged once), or null.
    // 1, + 2 for a marked summary line, 5 (7) when the terrier disagrees,
    // -15 when the state table was not made. The state rows of a parcel and
    // its record change in one transaction: a failure leaves the old rows
    // (the line marked "**").
    int CalculeParcelle(int modes, CCentroDMPC* centroide, void* couche_parc, void* couche_div, uint8_t* communes,
                        CString* resume, CString* detail, const CCalPlani::CFeuille* feuille);

    // --- Semi points (wyn/cadastre/Semis.h).
    // Reloads calques_semi[kind] (0 the cadastre project, 1 the survey
    // project) from the drawing: the layer "$PointsSemi" made again and
    // filled from the texts (kind 1: on layers PTSEMI, NOSEMI, *$PTSEMI,
    // *$NOSEMI, *$NUMPT*) or the first attribute of the blocks PTRAT*,
    // PTCONS*, PTNUM* (kind 0), raising premier_no. When both kinds live in
    // one project they share that layer: the other slot is cleared. Its
    // vectors, 0 when no project or nothing selected.
    int ChargeSemis(int genre);

    // --- Parcel database links (wyn/cadastre/LiensAdmin.h).
    // Looks the centroid up in PApport (commune, section, number) into q and
    // brings the block and the database into agreement. mode bit 0 the
    // cadastral surface into SCA; bit 1 the folio (">123" writes AFOLIO) and
    // the owner's name into FOL; bit 2 the terrier into NTER, and the report
    // line printed. 0 no database or parcel not found, else 1 + 2 folio or
    // name changed + 4 terrier changed + 256 terrier missing.
    int SynchroAdmin(CCentroDMPC* centroide, MyRecordsetPtr& q, int mode);
    // The assignment of a relic letter ("A" for E, "G" for X, "B" for R, P
    // or an empty letter, or XAffect of ZEVExcedantsBrams for the parcel
    // and letter); "" for another letter or without a database.
    std::string AffectationReliquat(CCentroDMPC* centroide, const char* lettre, MyRecordsetPtr* q = nullptr);
    // The parcel-state table name ("ZevEtatParc" + texte_b, nothing added
    // for a texte_b beginning "*"). mode bit 1 with a texte_b: made when
    // missing (an empty copy of ZEVETATPARC with index IX_OINDEX) after the
    // question "Creation de la table ACCESS : %s "; bit 0: the column
    // ZTerrier TEXT(5) added. Null when the creation is refused, or for a
    // suffix of more than 20 characters or holding a control character
    // (printed).
    std::optional<std::string> TableEtat(int mode);

    sys::Hwnd fenetre = 0;           // shows the next semi number in its control 1000 when set
    double echelle_plan = 0;         // scale denominator ("Ech. 1/")
    double coef_tol = 1.0;           // coefficient of the cadastral tolerance
    int32_t numeroter = 0;           // "Numéroter"
    int32_t premier_no = 1;          // highest semi number met; the next is one more
    Couche* calques_semi[3] = {};    // semi points: plain, "+", "-" (not owned)
    CString projet_cadastre;         // "PRJ Cadastre"; "**Courant**" the current project
    CString projet_arpentage;        // "PRJ Arpentage"
    Application* app_pardmpc = nullptr;        // "1PARDMPC" of the cadastre project
    Application* app_lotdmpc = nullptr;        // "1LOTDMPC" of the cadastre project
    Application* app_lot_arpentage = nullptr;  // "1LOTDMPC" of the survey project
    int32_t helmert = 0;             // "Helmert sur Arpentage"
    CString section;                 // current section ("S:")
    CString texte_a;                 // set by the derived dialogs
    CString texte_b;                 // suffix of the state table; "*" or empty for none
    CString erreurs;                 // error lines of the computation
    CString entete;                  // heading of each commune of the listing
    int32_t nb_erreurs = 0;          // error lines of the client-firm module
    cad::Database* base_annexe = nullptr;  // side database of the client-firm module (not owned)
    int32_t commune_listee = 0;      // commune whose heading was written last
};

// The layer the parcel computation searches its contours in for a layer
// or an application given: the layer itself, or the application's only
// layer; null for none or an application of several (searched on a copy
// made for each parcel).
Couche* dmpc_couche_cherchee(void* couche_ou_appli);
// The layer a contour search follows for a layer or an application: that
// layer, the application's only layer, or for an application of several
// a temporary copy of them named from the prefix (freed with the holder).
// The side marks the searches set on the copy are carried back to the
// application's vectors when the holder goes (a vector cut on the copy
// takes the marks of each of its pieces), as a search of the application
// itself would have left them.
struct CoucheRecherche {
    Couche* couche = nullptr;
    Couche* copie = nullptr;
    explicit CoucheRecherche(void* couche_ou_appli, const char* prefixe = "$DMPCCont");
    ~CoucheRecherche();
    CoucheRecherche(const CoucheRecherche&) = delete;
    CoucheRecherche& operator=(const CoucheRecherche&) = delete;
    struct Origine {
        Vecteur* copie;
        Vecteur* source;
        uint8_t dg[2];  // the copy's mark bytes as it was made
    };
    std::vector<Origine> origines;
};
// Whether an attribute stands at the standard place of its division (1),
// or not (0); an attribute followed by an SR with a text of two characters
// or more is moved slightly (0.2 right, 0.1 down) and answers 0.
int placement_standard(CDMPC* document, _UENT* insert, _UENT* attribut);
// CNPAR attributes after the block tagged CNPAR01, CNPAR02 ... and given
// NPAR's text (leading blanks removed; a blank text stays empty): the
// number of tags and texts changed.
int centro_numerote_cnpar(CCentroDMPC* centroide);
// The DMPC blocks of a source (null: a local one) prepared with the mode
// letter and the filter (null: "0=INSERT;2=1PARDM*,1TER*,1MUR*") stored in
// the table as CETriNoParc (section and number of the block, commune 0,
// the block's record, which the element owns) under the indexes 1, 2, ...;
// the table's name index sorts them when built with tri_no_parc. The
// number stored; 0 and the box "Pas de données" (not in mode S) when the
// source gives nothing.
int dmpc_selectionne(CTbl* table, char mode, const char* section = nullptr, const char* filtre = nullptr,
                     CSourceInteg* source = nullptr);
// The layouts of the drawing other than "Model" (case ignored), in the
// dictionary's order: their names and ids into the arrays given (emptied
// first). Their count, 0 when the dictionary cannot be opened.
int noms_presentations(cad::Database* db, CStringArray* noms, std::vector<cad::ObjectId>* ids);
// The host application's services, asked once and kept.
struct ServicesHote {
    std::string cle_produit;  // the host's registry product root key
};
const ServicesHote& services_hote();
