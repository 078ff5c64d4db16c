// Areas of contour layers: the signed area of the closed chain of lines
// and arcs a layer holds (positive when it runs clockwise) and its
// direction.
//   Points in metres without the project origin; arcs carry their signed
//   central angle.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

struct Couche;
struct Vecteur;
struct _UENT;

// The area term of a vector followed by the next: the shoelace term of its
// end point, less the circular segment of an arc (signed by its angle);
// its length added to *perimetre when given.
double surface_terme(const Vecteur* v, const Vecteur* suivant, double* perimetre);
// The signed area of the live vectors of the layer taken as one closed
// chain; 0 for an empty layer.
double vc_surface(Couche* couche);
// 1 when the signed area is >= 0 (clockwise), else 0; the area in *aire.
int vc_sens(Couche* couche, double* aire);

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
    Vecteur* prochain_contour = nullptr;
    Vecteur* prochaine_ligne = nullptr;
    int phase_lignes = 0, depart_neuf = 0, mode_contour = 0, mode_ligne = 0;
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
