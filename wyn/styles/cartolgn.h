// cartolgn: the carto-line drawer. It finds carto lines in the carto line
// table of its carto parameters (built by Wauload, looked up by
// trouve_tligne, trouve_ligne, trouve_ligne_user) and holds the drawing
// state that the instruction records of a compiled line act on while it
// draws one polyline through one renderer (gpr_acad).
//   The table of a set of parameters is named "$L", the lower-case
//   hexadecimal of the low 32 bits of the parameters' registry number, and
//   '$'; its elements are CEDynamique (key NAME!USER upper-cased, value the
//   compiled block), numbered from 1.
//   Drawing: a caller makes a drawer over its renderer, sets the line name
//   (the entity's linetype) and the layer name, may set other parameters,
//   the option word, the qualifier map or the reference height, then calls
//   waudraw. Points are the polyline's own (frame) coordinates; the
//   renderer carries them to the world. Angles inside the drawer are
//   radians counter-clockwise from +x; angles of the records are grads.
//   Text fields have fixed sizes: longer values are cut (line and key names
//   32 characters, layer name and users 65, label 199, fonts 32).
//   Threads: the host's main thread; a drawer lives for one drawing call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Object.h"

class CTbl;
class CWauElement;
class CPolyArc3D;
class dialcarto;
class gpr_acad;
struct CPolyVertex;
namespace cad {
class Database;
class LinetypeTableRecord;
}

// How the lateral offset (width record) or the height (thickness record)
// of a walked segment varies from its start to its end.
struct cartolgn_variation {
    double facteur = 0;     // f (offset f x value) or g (height g x value)
    double debut = 0;       // value at the segment's start
    double fin = 0;         // value at its end
    double diviseur = 0;    // vertex width or thickness / divisor gives the value
    double correction = 0;  // width record: added to the length walked
};

class cartolgn {
public:
    // Roles of the layer and linetype ids.
    enum { CONTOUR = 0, CORPS = 1, SYMBOLES = 2, HACHURES = 3, PARALLELES = 4 };
    // Option word bits.
    static constexpr std::uint32_t OPT_ECRAN = 1;     // screen display: hidden pieces in the pens 2 / 6
    static constexpr std::uint32_t OPT_LT_LONG = 4;   // linetype scale from L instead of T

    // A drawer for the parameters (null: the screen parameters, when they
    // exist), without renderer; its five scales start at their carto factor
    // (0.1 without).
    explicit cartolgn(dialcarto* parametres = nullptr);
    // A drawer over a renderer (not owned), on the screen parameters.
    explicit cartolgn(gpr_acad* rendu);
    // A fresh drawer with the other's drawing state: renderer, parameters,
    // scales, option word, pen W and H, names, layer and linetype ids,
    // compiled line, qualifier map, reference height and hatch option.
    explicit cartolgn(const cartolgn& autre);
    virtual ~cartolgn();
    cartolgn& operator=(const cartolgn&) = delete;

    // The copy of the drawing state made by the copying constructor.
    void copie(const cartolgn& autre);
    // The names the caller gives (cut to their fields).
    void set_ligne(const char* nom);
    void set_calque(const char* nom);
    void set_users(const char* users);

    // --- Carto line table.
    // Compiles a CARTO text into the table under NAME!USER: its index; 0
    // when the text does not compile; -1 when the key exists and remplace
    // is 0.
    int ajoute_tligne(const char* nom, const char* user, const char* texte, int remplace);
    // The index (1 or more) of the line under the first of the users
    // (comma-separated; "CARTO" when null or empty) that has it, made the
    // current line; 0 when none.
    int trouve_tligne(const char* nom, const char* users);
    // The element of that type and name in the parameters' loaded set; with
    // a key, the work text becomes that key's zone text.
    CWauElement* trouve_ligne(const char* nom, const char* cle, int type);
    CWauElement* trouve_ligne_user(const char* nom, const char* users);
    // The name of the carto line table of a set of parameters.
    static std::string nom_table(const dialcarto* parametres);

    // --- Drawers. Results: above 0 something drawn; 0 or less nothing
    // (the caller draws the polyline plainly); -2 after a fault.
    // The line of the current compiled line, kind 3, over the polyline;
    // marker mode 0 none, 1 segment numbers, 2 the start vertex's extra.
    // 1 drawn, -2 every segment fictitious, 0 nothing.
    int draw_ligne_simple(const CPolyArc3D* poly, int marqueurs, cartolgn_variation* largeur,
                          cartolgn_variation* epaisseur);
    // A kind-2 line: each 300 record draws its line along the polyline.
    void draw_ligne_parallele(const CPolyArc3D* poly);
    // A kind-1 line: the contour's rings bordered (300), hatched or filled
    // (301) and given AutoCAD HATCH entities (302); other records change
    // the drawing state once. 1 (a contour shorter than 0.01 draws
    // nothing). Faults are printed and thrown on.
    int draw_hachurage(const CPolyArc3D* poly, int marqueurs);
    // The hatch line walker: the current line along the straight piece
    // from vertex to vertex_suivant in the current direction A, from the
    // remaining length as left; 1 (a fault is printed, not thrown).
    int draw_droit();
    // One HATCH entity over the rings (closed): the record has the layout
    // of 302 (pattern name at 4, option bits at 36, scale at 44, inset at
    // 52, island options at 60). Associative boundaries take the colour,
    // layer and linetype given; with option bits 3 the border flag is
    // cleared. Drawn through the renderer's display context, else added to
    // the drawer's database.
    void draw_hatch_autocad(const unsigned char* record, std::vector<CPolyArc3D*>& anneaux, bool& bordure,
                            int couleur_bord, double angle, double espacement, cad::ObjectId calque_bord,
                            cad::ObjectId ltype_bord);
    // The body walker: the pattern along the current segment; 1.
    int draw_segment(cartolgn_variation* largeur, cartolgn_variation* epaisseur);
    // The executor: single mode runs the current record only (1 when it
    // made the remaining length positive); run mode runs records up to the
    // next dash or the end of a part (1).
    int execute_motif(int seul);
    // The pattern skipped forward while the remaining length is negative.
    int avance_motif();
    // The period of the main part (its dashes and gaps times L).
    double longueur_motif();
    // Height labels (record 8) laid along the body: 1 when one was written.
    int place_cote(int& plume);
    // The pen value handed to the renderer for the current piece.
    int etat_plume(int drapeau);
    // The offset of the current record's point (x at 4, y at 12, z at 20)
    // from P.
    CPoint3d point_relatif() const;

    // --- Linetypes made from carto lines.
    // The renderer's linetype by name, made (and built) when missing: the
    // result of set_ltype (1 existing, 3 created, -1 failed).
    int choisit_ltype(const char* nom);
    // Line lookups move the current line, its key and the scales: a guard
    // puts them back when it goes out of scope.
    struct GardeLigne {
        explicit GardeLigne(cartolgn& l) : lgn(l), ligne(l.ligne), cle(l.cle_ligne)
        {
            std::copy(std::begin(l.echelles), std::end(l.echelles), echelles);
        }
        ~GardeLigne()
        {
            lgn.ligne = ligne;
            lgn.cle_ligne = cle;
            std::copy(std::begin(echelles), std::end(echelles), lgn.echelles);
        }
        GardeLigne(const GardeLigne&) = delete;
        GardeLigne& operator=(const GardeLigne&) = delete;
        cartolgn& lgn;
        const unsigned char* ligne;
        const std::string cle;
        double echelles[5];
    };
    // 1 when the line NAME is of kind 3 and its main part holds point or
    // circle records.
    int a_des_symboles(const char* nom);
    // Fills a linetype record from the carto line of its name ("-NAME" the
    // other side, "_NAME" shapes only): dashes and gaps in units of 0.1,
    // shapes 130 (a line piece) and 133 (a circle) of "ltypeshp" through
    // the text style "ShapeLtype" of the database (null: the working one),
    // at most 12 elements. A name that is no carto line of kind 3 leaves
    // the record unchanged.
    void construit_ltype(cad::LinetypeTableRecord* lt, cad::Database* db);

    // --- Line-finding state.
    dialcarto* parametres = nullptr;
    // Size S, length L, lateral T, vertical V and the fifth scale.
    double echelles[5] = {0.1, 0.1, 0.1, 0.1, 0.1};
    std::string nom_ligne;                       // the current line name
    std::string cle_ligne;                       // its key name (last lookup)
    const unsigned char* ligne = nullptr;        // the current compiled line
    char* texte_travail = nullptr;               // owned

    // --- Drawing state.
    gpr_acad* rendu = nullptr;
    int instruction = 0;               // offset of the current record in the block
    std::uint32_t options = 0;
    double W = 0, H = 0;               // pen width and height of the last record 101
    int traits = 0;                    // trait bits of the current segment
    std::string police;                // label font (empty: the default style)
    std::string nom2;                  // label second name
    bool a_police = false;
    std::string nom_calque;            // the entity's layer
    std::string users;                 // users of the carto lines
    std::string texte_cote;            // label text (records 8 and 11)
    cad::ObjectId calques[5];          // layer ids by role
    cad::ObjectId ltypes[5];           // linetype ids by role (no contour role)
    const CPolyVertex* vertex = nullptr;
    const CPolyVertex* vertex_suivant = nullptr;
    CArc3d segment;
    double reste = 0;                  // remaining length
    int plume = 0;                     // pen state
    CPoint3d P;
    double A = 0, cosA = 1, sinA = 0;
    const unsigned char* qualifs;      // 10 bytes: map of vertex qualifiers 0-9
    double cote[3] = {0, 0, 0};        // record 8: A x T, L x 100B, L x 100C
    double compte_cote = 0;            // countdown to the next label
    CPoint3d debut_cote;               // start of the label's gap
    double valeur9 = 0, valeur10[2] = {0, 0};
    cad::Database* base = nullptr;
    std::int32_t option_hachure = 1;
    double hauteur_ref = 0;
    double longueur_segment = 0;
    int espace = -1;                   // target space of added entities (espace_ajoute)

    // Scale indices.
    static constexpr int S = 0, L = 1, T = 2, V = 3;

private:
    bool cote_ouverte_ = false;  // a label gap is being walked
    double longueur_cote_ = 0;
    unsigned char qualifs_propres_[10];
    // Runs a section (mark 240 to 252) at a place and bearing.
    void section(int marque, const CPoint3d& lieu, double gisement, const cartolgn_variation* largeur,
                 const cartolgn_variation* epaisseur, int bout, bool inverseV = false);
    void oriente(double a);
    void label_milieu(const char* texte, double h, double facteur, double inclinaison);
    void corps_segment(const CPolyArc3D* poly, cartolgn_variation* largeur, cartolgn_variation* epaisseur,
                       double gisPrecedent, double gisSuivant, bool suivant);
};

// (Re)builds the carto line table of the drawer's parameters from their
// WAU and LGN tables and the built-in lines: the number of lines.
int Wauload(cartolgn* dessinateur);

// The entry of the polyline's display and explode: the drawer set up from
// its parameters and the entity (scales, renderer, colours), then the
// line's user text or its compiled line drawn (lgndraw). Above 0 when
// something was drawn; -2 after a fault.
int waudraw(cartolgn* dessinateur, const CPolyArc3D* poly);
// The compiled line of the drawer's line name dispatched by its kind.
int lgndraw(cartolgn* dessinateur, const CPolyArc3D* poly, int marqueurs);
// Rebuilds every linetype of the working database from the carto lines
// and marks the screen parameters' linetypes built.
void SMAJTL();
