// spoly_edit: the interactive editing session of one plug-in polyline, run
// by the drawing and modification commands: input of new vertices through
// the segment jig (lines, arcs, contour lines, imposed shapes), the modes
// Go and Way that walk and select existing vertices, the functions behind
// the session's 46 keywords, and the end of the session.
//   State: the current vertex, the selected stretch (troncon 0 input mode,
//   +1 / -1 a stretch and its direction, 2 one segment), the pending
//   vertices of the input (pvnouveau follows the cursor, pvarc the soft
//   middle of an arc being drawn), the input form and direction.
//   The polyline is open only while a step works on it and is closed
//   before every prompt. Each function that changes it is one undo group
//   ("_undo" "_be" ... "_e"); SHORTCUTMENU is 0 for the whole session and
//   comes back at its end, on every way out.
//   Vertex links: in the jig's copies the free integer (extra) of a vertex
//   holds the address of the vertex of the edited polyline it stands for
//   (never handed to LISP; cleared when the data come back).
//   Statuses: the 1-based keyword numbers of spoly_mots_cles, 0 a point,
//   -1 Enter, -4 Escape; 23 ends the session wherever it comes from.
//   Failures: one line through dpri ("\nProbleme avec la COMMANDE
//   spoly_edit::edit()"), the loop ends the normal way; an integrity error
//   of the vertex chain ends it with its lines and five beeps.
//   Threads: the host's main thread only; the shared values below are
//   plain statics, shared with a nested session (FReprend).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Object.h"

class CPolyArc3D;
struct CPolyVertex;
class SegmentJig;
namespace cad {
class Entity;
}

// The selection of the whole polyline, as the first vertex of selectionne.
CPolyVertex* const kToutPoly = reinterpret_cast<CPolyVertex*>(1);
// One segment at the vertex, as the end vertex of selectionne.
CPolyVertex* const kUnSegment = reinterpret_cast<CPolyVertex*>(2);

// The session's keyword list, built once: the French keywords, then "_"
// and the global ones.
const char16_t* spoly_mots_cles();
// The 1-based status of a typed keyword (French, or global after "_"); 0
// when it is none.
int spoly_statut(const std::u16string& mot);

// The properties memo of FRParam_reprend (bit 0 filled, bit 1 asked, bit 2
// to apply to the next input vertex).
struct spoly_memo_t {
    uint8_t forme = 0, qualif = 0;
    uint16_t flags = 0;
    int32_t epaisseur = 0, largeur = 0;
    int drapeaux = 0;
};

// Values kept for the AutoCAD session, shared by every session.
struct spoly_partage_t {
    int osmodeGo = 1, osmodeWay = 1, osmodeAltitude = 1;
    int testFenetre = 0;              // 0 none, 1 zoom centre, 2 point in the window
    int etatMenu = 0;                 // the shortcut-menu state last set by any session
    double largeur = 0, epaisseur = 0, decalage = 0;
    CPoint3d centre;                  // of the centred circle
    uint32_t masqueCopie = 0xFFFFFFFFu & ~0x20u;
    spoly_memo_t memo;
    double tolArc = 0.01;
    int modeArc = 11;
    CPoint3d dernierTeste{1e300, 1e300, 1e300};  // the window test's last point
    // Tests: called by the next integrity check with true before it walks
    // the chain (to break it on purpose) and false after its report (to
    // mend it); used once.
    void (*casseChaine)(CPolyArc3D* poly, bool casse) = nullptr;
};
extern spoly_partage_t spoly_partage;
// The kind of the polyline a command opened last (1 tavik_poly, other the
// companion's): chooses "TAVIKPOLY" or "QUORZPOLY" in messages and the
// application of the extended-data edit.
extern int spoly_derniere_sorte;
const char* spoly_mot_classe();  // "TAVIKPOLY" or "QUORZPOLY"

class spoly_edit {
public:
    // id: the polyline (null with a prototype: a new one of its class in
    // the current space); lectureSeule: fall back to a read-only session
    // when the polyline cannot be opened for write.
    spoly_edit(cad::ObjectId id, const cad::Entity* proto, bool lectureSeule = false);
    // End of life: SHORTCUTMENU restored, pending vertices dropped, the
    // highlight removed; a polyline of fewer than two vertices erased,
    // unless the session was made with the fallback flag (FReprend's).
    ~spoly_edit();
    spoly_edit(const spoly_edit&) = delete;
    spoly_edit& operator=(const spoly_edit&) = delete;

    // The main loop, until Q, QFS, Escape, Enter at the input prompt, 23
    // from a mode or an integrity error.
    void edit();

    // Openings (each closes the previous one first); false when the
    // polyline does not open so.
    bool ouvreEcriture();
    bool ouvreLecture();
    void ferme();

    // Selection: (v, kUnSegment) one segment at v; (kToutPoly, _) all;
    // (v, w) the stretch from v to w (w null: to the tail, or the head of a
    // closed polyline). false when a bound is not in the chain.
    bool selectionne(CPolyVertex* v, CPolyVertex* w);
    // The stretch's bounds in its direction (swapped when troncon < 0).
    void bornes(CPolyVertex*& premier, CPolyVertex*& dernier, double& d1, double& d2) const;
    // pvarc and pvnouveau out of the chain (polyline open for write).
    void abandonneAttente();
    // Pointers no longer in the chain forgotten and chosen again; false
    // only for a polyline without vertices.
    bool repare();
    // Highlight of the selected stretch: the number of segments shown.
    int surligne(bool oui);
    // OSMODE set, the previous value answered.
    static int echangeOsmode(int valeur);
    // The integrity check of the chain: the number of errors.
    int integrite();
    // The trace line of a vertex (skipped inside scripts and dialogs).
    void trace(const CPolyVertex* v, int sensTrace);
    // Shortcut menus: 0 end, 1 input, 2 mode Go, 3 mode Way.
    void menu(int etat);
    // The jig's own answer (last typed text of the session's jig).
    std::u16string texteTape() const;
    // One input pass's preparation (polyline open for write, psegment
    // made): the pending vertices, then the jig's entity of the moving
    // vertex and its neighbours.
    void prepareAttente();
    void prepareJig();

    SegmentJig* psegment = nullptr;
    cad::ObjectId idPoly;
    CPolyArc3D* poly = nullptr;
    CPolyVertex* pvcourant = nullptr;
    CPolyVertex* pvdebut = nullptr;
    CPolyVertex* pvfin = nullptr;
    double distDebut = 0, distFin = 0;
    int tours = 0;
    int ouverture = 0;
    CPolyVertex* pvarc = nullptr;
    CPolyVertex* pvnouveau = nullptr;
    // 0 nothing highlighted, 1 the whole entity, 2 the segments' markers.
    int surbrillance = 0;
    std::vector<long> marqueurs;
    int troncon = 0;
    int modeSaisie = 12;
    int sens = 1;
    int sensRepete = 1;
    int osmodeSauve = 0;
    int menuCourant = 0;
    int shortcutSauve = -1;
    double altitude = 0;

    bool lectureSeule = false;  // opened read-only (FReprend's fallback)
    bool emprunte = false;      // made with the fallback flag: FReprend's other polyline
    bool dansGroupe = false;    // within a function's undo group: changes recorded
    bool quitte = false;        // the exit flag
    bool altitudeTapee = false; // a number was typed at the altitude prompt
    double altitudeNombre = 0;
    bool decideAvant = true;    // the neighbour ahead (else behind) decides arc or line
    bool arcEnCours = false;    // the segment being input is an arc

private:
    void saisieUnPas();
    int resultatSaisie(int statut);
    void altitudeContour();
};

// --- Modes Go and Way, the keyword handler, the window test (statuses of
// spoly_mots_cles). Mode flags: 1 split (a point on a segment inserts a
// vertex), 4 single pick (FReprend).
int spoly_mode_go(spoly_edit& s, int drapeaux, const char16_t* invite, int premier);
int spoly_mode_way(spoly_edit& s, int drapeaux, const char16_t* invite);
// 1 a move found its target, 23 the end, a function's value, or -100 when
// the status is not handled.
int spoly_mots(spoly_edit& s, int statut, SegmentJig* jig, int drapeaux);
int spoly_test_fenetre(spoly_edit& s, const CPoint3d* point);
// The companion product's cursor move ("QRZ_SetCursorPos") when linked.
void spoly_curseur(const CPoint3d& monde);

// --- Edit functions.
// Statuses 28 to 43 and 46: 0 or more; -100 for another status.
int spoly_fonction(spoly_edit& s, int statut, SegmentJig* jig);
// Statuses 1 to 13 (and the moves 6, 7); -100 for another status.
int spoly_propriete(spoly_edit& s, int statut, SegmentJig* jig, int drapeaux);
// Prompts. Value prompt: a number, "+"/"-" and 2 points; other text is
// left in texte and the default answers.
double spoly_invite_valeur(double defaut, const CPoint3d* base, const char* libelle, const char16_t* motsCles,
                           CPoint3d* p1, CPoint3d* p2, std::u16string* texte);
// The status of the last value or Z prompt (RTNORM, or RTCAN / RTERROR
// when cancelled: the default was answered and nothing should change).
extern int spoly_invite_statut;
// The kind and qualifier answered at the last form prompt (-1 kept).
extern int spoly_invite_forme_lue[2];
double spoly_invite_z(double defaut, const CPoint3d& base, const char* libelle, const char16_t* motsCles,
                      CPoint3d* point);
// kind + 256 x qualifier.
int spoly_invite_forme(int forme, int qualif);
// A vertex-flag letter, or -1; reponses: 0 or 1.
int spoly_invite_lissage(CPolyArc3D* poly, int& reponses);
void spoly_invite_largeur(CPolyArc3D* poly);
// The extended data of one application: "?" lists, "-" removes all,
// "NOM=Valeur" replaces one item (the entity open; upgraded as needed).
void spoly_xdata(cad::Entity* e, const std::string& texte, const char* appli);
// The imposed shape of modeSaisie on a polyline: the count of vertices
// when complete, -1 when more are needed, 0 without a shape.
int spoly_forme_imposee(spoly_edit& s, CPolyArc3D* poly);
// One undo group around a function.
struct spoly_groupe_undo {
    explicit spoly_groupe_undo(spoly_edit& s);
    ~spoly_groupe_undo();
    spoly_edit& s;
};
// A vertex-flag letter of the smoothing options applied to one vertex.
void spoly_lettre(CPolyVertex* v, int lettre);

// --- FReprend.
// Copy mask bits: 1 form, 2 flags, 4 width, 8 thickness, 0x10 soft
// vertices blocked, 0x20 links.
// The stretch of a session copied after apres (null: the tail) of the
// destination; the last vertex inserted.
CPolyVertex* spoly_copie_troncon(const spoly_edit& source, CPolyArc3D* dest, CPolyVertex* apres, uint32_t masque,
                                 const CPolyVertex* defaut);
// The copy-mask prompt: the new mask (memo bit 1 set when asked).
uint32_t spoly_invite_masque(uint32_t masque, const char* texte);
// The mask's letters "TCEHB" of its bits (or "TCWHB" with global).
std::string spoly_lettres_masque(uint32_t masque, bool global = false);
// Reads an answer of the copy-mask prompt (upper-cased inside): the mask,
// memo when "M" is in it.
uint32_t spoly_lit_masque(uint32_t masque, const std::string& reponse, bool& memo);
int spoly_freprend(spoly_edit& s);
int spoly_frparam(spoly_edit& s);
