// The Zuzu export (SEXPELYX): the drawing's entities written as a Zuzu
// object file (".ASC": coded polylines with their geometry sections, point
// symbols and texts, each with its attribute lines) and a relations file
// (".RLT"). What an entity becomes is said by the user text of its style
// element for the chosen WAU user, run by CZuzuExportWUser, whose commands
// "Ex" (the object), "Ea" and "Eatt" (attributes) and "Er", "Er2" to "Er5"
// (relations) write the records. The drawing is not changed.
//   Both files are made beside their targets and replace them only once
//   whole (FermeSortie): a failed export leaves the previous pair.
//   The parameter set (12 entries, project variable "$SEXPELYX"): 0 key,
//   1 set name, 2 description, 3 the numbers record (reserved, source mode
//   code, maximum sagitta, coordinate factor), 4 header prototypes, 5 output
//   path pattern, 6 error drawing, 7 integration project, 8 WAU table,
//   9 WAU user, 10 creation date, 11 a user text run on every object.
//   Threads: the host's main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/zones/ExportDialogue.h"
#include "wyn/zones/ParamsExport.h"

namespace sys {
class AtomicWriter;
}

constexpr int IDD_ZUZU_EXPORT = 239;

class CDialZuzuExport : public CParamsExport, public ui::Dialog {
public:
    explicit CDialZuzuExport(sys::Hwnd parent = 0);
    ~CDialZuzuExport() override;

    int TraiteEntite(_UENT* record, cad::Database* db, int option) override;
    int EcritEntite(_UENT* record, cad::Database* db, int option, const char* extra) override;
    int OuvreSortie(const char* source) override;
    int FermeSortie(cad::Database* db, const char* source, int drapeaux) override;
    int TraiteBase(cad::Database* source, cad::Database* cible) override;

    std::intptr_t doModal() override;
    bool onInitDialog() override;
    void onOK() override;
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CDialZuzuExport"; }

    // The numbers record (entry 3).
    std::string EcritNombres() const;
    int LitNombres(const char* texte);

    // Lines of the files (each "\n" written CR LF).
    void EcritObjet(const std::string& texte);
    void EcritRelation(const std::string& texte);
    // A position (X, Y, and Z when trois) in the file's integer units.
    std::string Position(const double p[3], bool trois) const;

    // --- State.
    std::string base_sortie;            // outputs without extension
    double facteur = 100;               // coordinate factor
    int reserve = 0;
    double fleche = 0;
    std::vector<std::string> attente;   // attribute lines for the next object
    std::vector<std::string> relations; // relation requests of the database
    int objets = 0;
    int compte_relations[10] = {};
    std::vector<std::string> liens;     // the link index, sorted
    std::string nom_courant;
    int numero_courant = 0;

private:
    CExportCommun commun_;
    std::unique_ptr<sys::AtomicWriter> asc_, rlt_;
    std::string chemin_asc_, chemin_rlt_;
    bool echec_ = false;
};

class CZuzuExportWUser : public CWauUserTraite {
public:
    CZuzuExportWUser(_UENT* record, const char* texte, cad::Database* cible, int option, int prefixe,
                     CDialZuzuExport* dialogue);
    int Commande() override;
    CDialZuzuExport* dialogue = nullptr;

private:
    int cmdEx();
    int cmdEa();
    int cmdEatt();
    int cmdEr(char type);
    // The polyline's sections written; points and sections added.
    void ecritPolyligne(_UENT* poly, int code, int& section, int& points);
    bool imbrique_ = false;  // running the text of every object
};

// The vertices of a polyline record counted, a vertex within tolerance of
// the one before (in X, Y and Z) removed; *trois set when a Z is not 0.
int poly_compte_sommets(_UENT* record, int* trois, double tolerance);

void SEXPELYX();
extern std::vector<std::string> sexpelyx_parametres;
