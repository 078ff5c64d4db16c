// CParamsExport: the parameters and the run shared by the export commands
// (the Zuzu export and the client DWG/DXF export). It holds the named
// parameter set, the WAU table set with the processing table built from its
// users' "I=" items, the error drawing and its report, and builds the
// export databases the derived exports treat and write.
//   The interpreter of WAU user texts reads the plain fields below as the
//   state of the run.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CTbl;
class dialcarto;
struct wau_jeu;
class CParc;
struct Projet;
struct _UENT;
namespace cad {
class Database;
}

// A processing-table entry: the name part (type and key, compared byte by
// byte) then the value fields, packed as the table stores them.
#pragma pack(push, 1)
struct EntreeTraitement {
    short type;          // 2, 6 or 7, + 0x1000 when the key is a layer
    char cle[36];        // the layer, or else the style
    int element;         // number of the declaring WAU element
    char marques[4];     // '*' for each field that began with '*'
    char style[36];
    int couleur;         // -100: any
    double valeur;
};
#pragma pack(pop)
constexpr int ENTREE_TRAITEMENT_NOM = 38;
constexpr int ENTREE_TRAITEMENT_VALEUR = int(sizeof(EntreeTraitement)) - ENTREE_TRAITEMENT_NOM;

class CParamsExport {
public:
    CParamsExport() = default;
    virtual ~CParamsExport();
    CParamsExport(const CParamsExport&) = delete;
    CParamsExport& operator=(const CParamsExport&) = delete;

    // A new target database: CreeBase of no name over the prototype list
    // in modele (owned by the caller).
    virtual cad::Database* cible(int, const char* modele);

    // The operations the derived exports override, with their defaults.
    // Into the error drawing, when there is one (counted); 1.
    virtual int TraiteEntite(_UENT* record, cad::Database* cible, int option);
    // The entity of the record made in db; its status.
    virtual int EcritEntite(_UENT* record, cad::Database* db, int option, const char* extra);
    // The project's vectors refilled from the model space of db; the
    // number of vectors integrated.
    virtual int Integre(cad::Database* db);
    // 1 when a WAU table set is loaded (the processing table rebuilt).
    virtual int ChargeWau();
    virtual int OuvreSortie(const char* source);
    virtual int FermeSortie(cad::Database* db, const char* source, int drapeaux);
    virtual int TraiteBase(cad::Database* source, cad::Database* cible);

    // One export run over the source mode: prototypes (entry 4), output
    // pattern (entry 5) and error drawing path; 1.
    int Exporte(const char* prototypes, const char* motif, const char* erreur);

    // The output name of a source (null or empty: the current drawing)
    // after pattern (null: entry 5), its folder made.
    std::string NomSortie(const char* source, const char* motif) const;
    // A database from a prototype list ("A+B,C": A and B merged, C unused;
    // '*' the current drawing's output); null or empty: a default one.
    cad::Database* CreeBase(const char* nom, const char* liste);

    // The parameter set padded to n entries.
    void Complete(size_t n);

    // --- State of a run, read by the WAU interpreter.
    int decimales = -1;                       // rounding decimals; negative: none
    Projet* projet = nullptr;                 // the integration project
    std::string rapport;                      // error report
    int erreurs = 0;                          // errors of the report
    int marquees = 0;                         // entities written to the error drawing
    cad::Database* cible_erreur = nullptr;    // error drawing, null when none
    std::vector<std::pair<std::string, cad::Database*>> cibles;  // per-file outputs, newest first
    std::string modele;                       // prototype list of new targets
    std::string zone_defaut;                  // the WAU user
    std::string option_defaut;                // polyline conversion letter
    dialcarto* carto = nullptr;               // carto parameters
    double angle_vue = 0;                     // view angle, grads
    double angle_vue_rad = 0;                 // the same, radians
    wau_jeu* jeu = nullptr;                   // the WAU table set (owned when ChargeWau loaded it)
    CParc* parc = nullptr;                    // parcel database, made by the interpreter (owned)

    // --- Parameters.
    std::vector<std::string> params;          // the parameter set (entries 0 to 12)
    std::string table_wau;                    // WAU table name
    int traitement_wau = 1;                   // use the WAU treatment
    std::string nom_projet;                   // integration project title
    char mode_source = 'A';
    int version = 0;                          // output version; negative: DXF
    int abandon = 0;                          // set by a worker asking to stop
    CTbl* traitements = nullptr;              // processing table (owned)

private:
    void libereWau();
    wau_jeu* charge_ = nullptr;  // the set ChargeWau loaded
};
