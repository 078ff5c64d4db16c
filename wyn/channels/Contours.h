// Areas of contour layers: the signed area of the closed chain of lines
// and arcs a layer holds (positive when it runs clockwise) and its
// direction.
//   Points in metres without the project origin; arcs carry their signed
//   central angle.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"

struct _UENT;
struct liste_codee;

// The area term of a vector followed by the next: the shoelace term of its
// end point, less the circular segment of an arc (signed by its angle);
// its length added to *perimetre when given.
double surface_terme(const Vecteur* v, const Vecteur* suivant, double* perimetre);
// The signed area of the live vectors of the layer taken as one closed
// chain; 0 for an empty layer.
double vc_surface(Couche* couche);
// 1 when the signed area is >= 0 (clockwise), else 0; the area in *aire.
int vc_sens(Couche* couche, double* aire);

// The reserved value (all bits set but the lowest) that resets the
// iterators, ends the contours of vc_conts and resets a node choice.
inline Vecteur* const VC_REPRISE = reinterpret_cast<Vecteur*>(~static_cast<uintptr_t>(1));
inline _UENT* const VC_FIN_CONTOURS = reinterpret_cast<_UENT*>(~static_cast<uintptr_t>(1));

// The working state of the contour engine, one per process; its search
// fills it, the polyline builder and the surfaces listing read it.
struct EtatContour {
    int32_t tol_noeud = 0;          // node tolerance, base units
    int32_t demi_boite = 0;         // search box half-width (TOL), base units
    int32_t point_ref[3] = {0, 0, 0};
    int sens = 1;                   // +1 p1 -> p2, -1 p2 -> p1
    Vecteur* choisi = nullptr;      // the vector chosen at the last node
    int croisements = 0, bords = 0;
    int32_t croisement_max = 0;
    int collecte = 0;
    void* candidats = nullptr;      // the candidate chain
    Couche* rupture = nullptr;
    int tentative = 0;
    double gis_retour = 0, gis_retour_premier = 0;
    int32_t noeud[3] = {0, 0, 0};
    struct Meilleur {
        double angle = 0, depart = 0, corde = 0, demi_angle = 0;
        int type = 0;
        Vecteur* vecteur = nullptr;
    } meilleur[2];                  // right and left turning rules
    uint8_t* pile_liaisons = nullptr;  // one byte per ring, TPC + 10 bytes
    int taille_pile = 0;
    // The next-contour and next-line searches.
    Vecteur* prochain_contour = VC_REPRISE;   // VC_REPRISE: from the first vector
    Vecteur* prochaine_ligne = VC_REPRISE;
    int phase_lignes = 0, depart_neuf = 1, mode_contour = 0, mode_ligne = 0;
    char filtre_ltype[32] = {};
    double filtre_41 = 0;
    int fourche = 0, fin_ligne = 0;
    int candidats_noeud = 0, candidats_filtres = 0;
    int alerte = 0;                 // the listing printed (AID, one S_CONTOUR call)
};
extern EtatContour etat_contour;

// Areas and perimeters of the rings of a contour layer (ring number in
// each copy's turn-back word, link halves left out): the ring bytes of
// the link-segment stack set (1 inside, area >= 0), the listing printed
// when the alert flag is set. The signed total area; the total perimeter
// in *perimetre.
double vc_liste_surfaces(Couche* couche, int paires, double* perimetre);

// The contour copies (null-terminated; each pointing to its source vector
// by attribute 855) as a POLYLINE record with one VERTEX a copy, a closing
// vertex and a SEQEND: points in real coordinates, bulges of arcs, widths
// (40, else 41, of the source, negated on a copy running on its left, else
// carried on), flags words, side bits (871), digits (822: link halves 6 1,
// rings outside 7, contour marks, the source's 822, or with flags bit 2
// its code bytes), the source's linetype on each vertex with flags bit 4.
// Layer and linetype: the given ones, else PLN and TLI, else the first
// source's, else the style tables' or the drawing's current ones. A start
// on a vertex of flags bit 1 is moved round (5 times at most). Null when
// out of memory.
_UENT* vecteurs_vers_poly(Vecteur* const* copies, const char* calque, const char* ltype, int drapeaux);
// The live copies of the layer from the first one that is not a link half
// round to those before it, through vecteurs_vers_poly.
_UENT* vc_vers_poly(Couche* couche, int drapeaux);

// ---- The contour search around a point.
//   Candidates are the lines and arcs met by a half-line going north from
//   the point (half a base unit east of it), nearest first; from each the
//   follower walks node to node, turning by the rule of CDG, until the
//   chain closes, and keeps it when it holds the point. The copies live in
//   the temporary layer "#contour#", deleted before the search returns;
//   dead ends leave numbered points in "_RUPTURE" until the next search.

// The contour around a point in base units: a closed POLYLINE record (the
// caller frees it), or null with a line printed. flags go to the polyline
// builder with bit 1 set.
_UENT* vc_contour(Couche* couche, const int32_t point[3], int drapeaux);
// The same from a point in real coordinates.
_UENT* vc_contour_pt(Couche* couche, const double point[3], int drapeaux);
// Follows a contour from the start vector (etat_contour.choisi, with its
// direction in etat_contour.sens) into the contour layer: 1 closed (mode
// 1: and holding the reference point), -1 closed around something else,
// -2 no way on at a node, -3 more than NBC vectors, -2000 no slot.
int vc_suit_contour(void* couche, Couche* contour, Vecteur* depart, int mode);
// The ray test of one vector against the reference point (walk function):
// 2 counted, 1 not.
int rayon_nord(Vecteur* v, void* parametre);
// The node choices by the right and the left rule (walk functions); the
// reserved value VC_REPRISE resets the rule's best candidate. 2 when the
// vector became the best candidate, else 1.
int choix_droite(Vecteur* v, void* parametre);
int choix_gauche(Vecteur* v, void* parametre);
// Pairs of copies of one vector run both ways become link halves (type +
// 10), rings numbered; the number of pairs, TPC when there are too many.
int vc_liaisons(Couche* contour);

// ---- The faces of a network one by one, then its lines.
// The next contour of the layer or application, VC_FIN_CONTOURS once when
// they are exhausted, then its lines, then null (marks cleared). With
// VC_REPRISE as layer: the position reset, null.
_UENT* vc_conts(void* couche, int drapeaux);
// The next line (a chain followed both ways from a start vector), null at
// the end (vc_raz then run). fourches: stop at forks; filtres: 1 same
// linetype, 2 same code 41.
_UENT* vc_polys(void* couche, int fourches, int filtres, int drapeaux);
int vc_suit_ligne(void* couche, Couche* tempo, Vecteur* depart, int fourches, int filtres);
// While alive, the node choices of the followers (vc_polys, vc_conts) and
// of the contour searches (vc_contour) on that layer or application take
// their candidates from an index of its line ends made here rather than
// from a walk of the layer at every node; with colonnes, the contour
// searches' north ray takes its own from the index's columns too: the
// same chains and contours, for a loop that adds, deletes and moves none
// of the layer's vectors meanwhile (marks aside; an addition or a
// deletion is noticed and the walks come back). Scopes of several layers
// may be alive at once; for one layer the innermost serves.
class NoeudsIndexes {
public:
    explicit NoeudsIndexes(void* couche, bool colonnes = false);
    ~NoeudsIndexes();
    NoeudsIndexes(const NoeudsIndexes&) = delete;
    NoeudsIndexes& operator=(const NoeudsIndexes&) = delete;

private:
    IndexExtremites index_;
};
// Every mark the searches leave cleared, set-aside vectors back, both
// iterators restarted: 1.
int vc_raz(void* couche);
// Right/left contour marks cleared (bit 1 kept); the vectors walked.
int vc_dg0(void* couche);

// ---- Inclusion in a contour layer (the parity of crossings of the
// half-line north; a layer whose sense flag is 0 holds the boundary of the
// outside region).
// Points tested, inside, on the boundary.
struct CompteursInclus {
    int16_t testes = 0, dedans = 0, bord = 0;
};
// 1 inside, 0 outside.
int vc_pinclus(void* couche, const int32_t point[3]);
// 0 for an empty point, 1 inside, 2 on the boundary, -1 outside.
int pt_test_inclus(Couche* couche, const double point[3], CompteursInclus* compteurs);
// 1 every point tested inside or on the boundary, 2 some, -1 none, 0 not
// applicable.
int vc_einclus(_UENT* entite, void* couche, CompteursInclus* compteurs);
// Total area of the contours around the point vectors of the centroid
// layer, each written into its linked entity.
double vc_cumul(Couche* contour, Couche* centroides);
// A point inside the contour of the layer (base units): the centre of its
// box, else beside the first vector whose offset point by the distance in
// metres (to its right, or left when the sense flag is 0) lies inside. 1
// and the point, else 0.
int vc_polycent(Couche* couche, int32_t point[3], double distance);
// The entities of a read channel (1-50; 100 the drawing) inside the
// contour of the layer or application of that name written to the inside
// channel, the others to the outside one (1-10, 100 the drawing, 0 none);
// a polyline split into inside pieces (with the crossing segments) and
// outside pieces. The number written inside.
int dz_copy(int entree, int dedans, int dehors, const char* couche);

// ---- Nearest vectors and the point base.
// The point base: the layers PTOP_L and PTOP_N of the current project
// made with those attribute codes (PTOP_L answered), or deleted with null.
Couche* vc_ptinit(const char* codes);
// A point of the base (1 PTOP_L, else PTOP_N) at a real point, its text
// under code 830; null without a point base or a slot.
Vecteur* vc_ptcopy(int laquelle, const double point[3], const char* texte);
// Vectors with a point near a base point: mode 1 the first, 2 the nearest
// (a Vecteur*), 3 their handles appended to the list (the list), 4 a chain
// of calculation records (the chain); the count in *compte. Tolerances in
// metres; a z tolerance of 0 or a reference z of 0 leaves z out.
void* vc_point(void* couche, const int32_t point[3], const char* types, int mode, double tolerance, double tol_z,
               int* compte, liste_codee* liste);
// The vector passing nearest to a base point: mode 1 the first within the
// tolerance, 2 the nearest; its distance in metres and its nearest point.
Vecteur* vc_proche(void* couche, const int32_t point[3], const char* types, int mode, double tolerance, double tol_z,
                   int* trouve, double* distance, int32_t plus_proche[3]);
// A real point snapped onto the layer's points (flags 32) or lines and arcs
// (16): x, y copied back with 1, z with 2; the vector used, or null.
Vecteur* vc_polyprox(Couche* couche, double point[3], double tolerance, double tol_z, int drapeaux);
