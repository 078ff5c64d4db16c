// CWauUserTraite: the user-command interpreter. It runs a WAU user string
// (CWauUser) against one entity record: each item is a command chosen by
// its key that inspects or changes the record, derives records from it or
// emits records to a target. Drawing runs it through CWauDrawUser; the
// exports run their own subclasses with their CParamsExport as context.
//   Results of commands: 1 continue, 0 stop the string, -1 cancelled by the
//   user, -2 aborted by the user. Traite answers 0 at the end of the text or
//   the first result below 1.
//   Style strings are project data that may come from outside, so a run is
//   bounded: at most limite_items steps (items executed, block places, arc
//   splits, records walked by "x" and "j", two per vertex of a polyline
//   made into a band by "c"; each item costs one more for every record the
//   run added to the records it works on), limite_sauts "G" jumps and
//   limite_r "R" switches; past one of them the run prints one
//   "\nProbleme ..." line and answers 0. "El" calls only the LISP functions
//   and "b" only the BASIC functions listed in the settings (section
//   "WAUUSER", keys "LISP" and "BASIC", comma-separated names), and never a
//   BASIC row flagged as touching files, folders, devices or processes; a
//   refused call prints one line and gives 1.
//   Angles in user strings are grads (grade_en_radian); angles in records
//   radians. Lengths are drawing units.
//   Ownership: the head belongs to the caller and is never freed; copies,
//   contours and other records the commands make are the interpreter's.
//   Threads: the host's main thread; one interpreter per entity and string,
//   on its caller's stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wyn/styles/CWauUser.h"

struct _UENT;
struct wau_jeu;
struct Application;
class CParamsExport;
class CParc;
namespace cad {
class Database;
}

class CWauUserTraite : public CWauUser {
public:
    static constexpr int SLOTS = 10;
    // Bounds of one run.
    // Items executed, places tried by "B", arcs split by "U", the records
    // after the first that "x" with a negative code walks, the records "j"
    // walks to the vertices it copies and two for each vertex of a polyline
    // that "c" makes into a band count together against limite_items.
    // Each item also costs one for every record the run added so far (the
    // attributes "z" appends, the arcs "U" splits, the vertices a band of
    // "c" has beyond its polyline's): a chain grown in a loop cannot make
    // the walks of the later passes quadratic.
    static constexpr int limite_items = 1000000;
    static constexpr int limite_sauts = 10000;
    static constexpr int limite_r = 64;
    // Blocks placed by one "B" command at most.
    static constexpr int limite_blocs = 100000;

    // Empty interpreter: no record, no text, emit option 1.
    CWauUserTraite();
    // Over a record (head and current), a text, a target, an emit option and
    // the layer prefix flag.
    CWauUserTraite(_UENT* record, const char* texte, cad::Database* cible, int option, int prefixe);
    virtual ~CWauUserTraite();

    // Emission: calls TraiteEntite without option string.
    virtual int TraiteEntiteDefaut(_UENT* record, cad::Database* cible, int option);
    // Emits one record (rounded by the context's decimals first): the
    // creation's result.
    virtual int TraiteEntite(_UENT* record, cad::Database* cible, int option, const char* options);
    virtual int Traite();
    // Executes the item whose key is in cle.
    virtual int Commande();
    // The main record of a record: the reference entity, else the record,
    // else the head; its owner when it is a sub-record.
    virtual _UENT* EntitePrincipale(_UENT* record);
    // The application of the context's project by name (kind 'R', then
    // 'Q'); the current application for an empty name; null with a message.
    virtual Application* TrouveApplication(const char* nom);
    // Drops the references to *record; flag 1 frees it, flag 2 protects the
    // head. 0.
    virtual int Oublie(_UENT** record, int drapeaux);

    // Changes *v by the next value: a non-zero number replaces it; "A n"
    // floor to n, "R n" rounds to n decimals, "M n" fmod, "&" and "|" on
    // integers; anything else 0; no value or an empty one leaves it.
    int ModifieValeur(double* v);
    // A sum of terms [%][number][x|y|z] over three values; an empty text 0.
    static double EvalueExpression(const char* texte, double valeurs[3], int index);
    // The context's parcel database, made on first use (null without context).
    CParc* ParcContexte();

    // The reference entity of command "s" (null outside it).
    static _UENT* reference;
    // The last centroid point, written by "C" and read by "ZV".
    static double dernier_centroide[3];

    // --- State (the exports' subclasses read and set it).
    cad::Database* cible = nullptr;
    cad::Database* cible_initiale = nullptr;
    CParamsExport* contexte = nullptr;
    _UENT* tete = nullptr;
    _UENT* derive = nullptr;
    _UENT* courant = nullptr;
    _UENT* sauves[SLOTS] = {};
    wau_jeu* jeu = nullptr;
    int cle = 0;
    int genre_courant = 0;
    int option = 1;
    int prefixe = 0;
    double largeur = 0, largeur_defaut = 0, largeur_param = 0;

protected:
    // A record the interpreter made becomes the head; the previous one it
    // made is freed.
    void prend_tete(_UENT* r);
    _UENT* tete_propre_ = nullptr;
    // Other records the interpreter made (freed at destruction unless
    // forgotten with freeing before).
    void possede(_UENT* r);
    std::vector<_UENT*> possedes_;
    // The item's text start, for a command that rewrites the text around it.
    const char* item_ = nullptr;
    // Bounds spent in this run; the records it added.
    int items_ = 0, sauts_ = 0, changements_ = 0, croissance_ = 0;
    // Set when a bound stops the run.
    bool epuise_ = false;
    // Prints the bound's line and stops the run.
    void epuise(const char* quoi);

    // The command groups.
    int cmdSaut();
    int cmdTest();
    int cmdAutre();
    int cmdPause();
    int cmdMessage();
    int cmdBlocs();
    int cmdBlocMilieu();
    int cmdForme();
    int cmdDeplace();
    int cmdRotation();
    int cmdEchelles();
    int cmdU();
    int cmdContour();
    int cmdAttributValeur();
    int cmdAttribut();
    int cmdSlots();
    int cmdProprietes();
    int cmdChamp();
    int cmdXdata(int quoi);
    int cmdLisp();
    int cmdBasic();
    int cmdEmet();
    int cmdCible();
    int cmdAttributsTextes();
    int cmdPiece();
    int cmdSommets();
    int cmdTalus();
    int cmdInverse();
    int cmdLargeur();
    int cmdAltitudes();
    int cmdPose();

    // An insert at the middle of the current polyline's first segment, on
    // the inner side, made current.
    int poseBlocMilieu(const std::string& bloc, const std::string& calque, bool style);
    // Searches «!L=label» in the text and continues after it: 1 found.
    int cherche_label(const char* label);
};

// Packed keys of the commands (as CWauUser::LitCle gives them).
constexpr int wau_cle(const char* k)
{
    std::uint32_t c = 0;
    for (; *k; ++k) c = c * 256u + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(*k)));
    return static_cast<int>(c);
}

// The carto factor of the context's carto parameters; 0 without.
double user_facteur_carto(const CParamsExport* contexte);

// The names the settings allow a user string to call: "El" the LISP
// functions, "b" the BASIC functions (without regard to case). Read from the
// settings at each call.
bool user_lisp_autorise(const char* nom);
bool user_basic_autorise(const char* nom);
