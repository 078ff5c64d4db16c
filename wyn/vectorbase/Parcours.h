// Walks over the vectors of a layer, or of every layer of an application:
// pruned by a box at the layer, group, block and vector, filtered by type
// mask and selection, each vector handed to a function.
//   A function's result: 0 stops the walk, 1 lets the vector pass
//   uncounted, 2 or more counts it. A walk returns the count, or minus the
//   count (-1 for none) when it was stopped (by the function, the user or
//   the cap).
//   Type masks: bit (code - 50) mod 32 per code; -1 the five base types
//   (for an application's bounded walk, its own mask), -2 every bit.
//   Selection filter: 0 all, > 0 selected vectors, < 0 unselected.
//   A box: with the 3D mode off its z range is widened to the whole range
//   in the caller's box first. Vector boxes: points, an arc widened by its
//   sagitta + 1 (in 64 bits).
//   A walk visits the vectors present when it reached their block: slots
//   the function adds behind are not visited. The function may delete
//   vectors, CTR on or off: the group being walked is kept until the walk
//   leaves it.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "wyn/vectorbase/Base.h"

using vc_fonction = int (*)(Vecteur* v);
using vc_fonction_param = int (*)(Vecteur* v, void* parametre);

// Walk settings (module state): Esc polled at blocks 0, 10, 20, 30, 40;
// the cap of counted calls of vc_parcourt (0 none); the vector last found
// by vc_non_vide.
extern int vc_interruptible;
extern int vc_plafond;
extern Vecteur* vc_trouve;

// The mask of codes ended by a negative number.
int32_t vt_masque(int code, ...);
// The codes of a list text (integers separated by commas, blanks or bars,
// "*" as -9), ended by -10; null for a list of nothing. The caller frees
// it (free).
short* vb_liste_codes(const char* texte);
// The mask of a code list text: -1 for a null or empty text, "*" or an
// element "*"; 0 for a list of nothing; else the bits of the codes.
int32_t vt_masque_texte(const char* texte);

int vc_parcourt(void* couche_ou_appli, Boite* boite, int32_t masque, int filtre, vc_fonction fonction);
int vc_boite_parametre(void* couche_ou_appli, Boite* boite, int32_t masque, int filtre,
                       vc_fonction_param fonction, void* parametre, int sens);

// The end points of the lines and arcs of a layer (or of an
// application's layers) hashed by place, for many walks in small boxes
// around nodes. It holds while the layers add and delete no vector (a
// change of either is noticed: valide() answers false and the walks of
// vc_boite_extremites fall back to vc_boite_parametre); vectors moved
// meanwhile are not seen. Marks and marked type codes may change.
//   Memory: some 24 to 32 bytes a line or arc.
//   With colonnes, the same lines and arcs are also filed by columns of x
//   (the x extent of each, an arc's sagitta added), for walks in narrow
//   upright boxes (vc_boite_colonnes): some 16 bytes more a line or arc,
//   and 4 a column it meets.
class IndexExtremites {
public:
    explicit IndexExtremites(void* couche_ou_appli, bool colonnes = false);
    IndexExtremites(const IndexExtremites&) = delete;
    IndexExtremites& operator=(const IndexExtremites&) = delete;
    void* cible() const { return cible_; }
    // The layers hold the vectors they held when the index was made.
    bool valide() const;

private:
    struct Etat {
        Couche* couche;
        GroupeBlocs* premier;
        GroupeBlocs* dernier;
        int32_t bloc;
        uint32_t libres, supprimes;
    };
    friend int vc_boite_extremites(const IndexExtremites&, Boite*, int32_t, int, vc_fonction_param, void*,
                                   const int32_t[2], int32_t);
    friend int vc_boite_colonnes(const IndexExtremites&, Boite*, int32_t, int, vc_fonction_param, void*);
    void fait_colonnes();
    // valide(), which also gives the layers and the application found.
    bool valide(Couche** couches, Application** appli) const;
    bool memesItems() const;
    void prendItems() const;
    void* cible_;
    bool pret_ = false;
    std::vector<Etat> couches_;
    // For an application: its pattern, project and the project's items as
    // they were, so that an unchanged chain of items gives the same layers
    // without matching their names again.
    struct Item {
        const ItemBase* item;
        uint8_t type, marque;
        char nom[sizeof ItemBase::nom];
    };
    bool items_ = false;
    mutable const Projet* projet_ = nullptr;
    mutable char motif_[sizeof Application::motif] = {};
    mutable std::vector<Item> chaine_;
    std::vector<Vecteur*> vecteurs_;   // walk order
    std::vector<uint32_t> debuts_;     // bucket b: entrees_[debuts_[b] .. debuts_[b + 1])
    std::vector<uint32_t> entrees_;    // vector numbers, ascending in each bucket
    uint64_t masque_seaux_ = 0;
    // Columns of 2^pas_colonne_ base units from colonne0_: column c holds
    // colonnes_[debuts_colonnes_[c] .. debuts_colonnes_[c + 1]) (vector
    // numbers, highest top first, so that a walk stops at the first below
    // its box); the vectors of more than kLarge columns are in larges_
    // (ascending) and met by every walk. etendues_: each vector's plan box
    // as the walk's window test sees it (an arc's widened by its sagitta).
    struct Etendue {
        int32_t x0, y0, x1, y1;
    };
    bool colonnes_pretes_ = false;
    int pas_colonne_ = 0;
    int64_t colonne0_ = 0;
    std::vector<uint32_t> debuts_colonnes_, colonnes_, larges_;
    std::vector<Etendue> etendues_;
};
// What vc_boite_parametre(index.cible(), boite, masque, filtre, fonction,
// parametre, 1) does, in the same order and with the same result, but
// handing over only the lines and arcs with an end point within rayon (in
// x and in y) of centre. Through the index while it is valid, CTR is off
// and Esc is not polled; by the walk otherwise.
int vc_boite_extremites(const IndexExtremites& index, Boite* boite, int32_t masque, int filtre,
                        vc_fonction_param fonction, void* parametre, const int32_t centre[2], int32_t rayon);

// What vc_boite_parametre(index.cible(), boite, masque, filtre, fonction,
// parametre, 1) does, in the same order and with the same result, but
// handing over only the lines and arcs (a function that lets the other
// vectors pass uncounted gives what the walk gives). Through the index's
// columns while it is valid, was made with colonnes, the box meets at most
// 16 columns, CTR is off and Esc is not polled; by the walk otherwise.
int vc_boite_colonnes(const IndexExtremites& index, Boite* boite, int32_t masque, int filtre,
                      vc_fonction_param fonction, void* parametre);

Vecteur* vc_premier(void* couche_ou_appli);
Vecteur* vc_dernier(void* couche_ou_appli);
// The next (previous) live vector in the vector's layer; through an
// application's next (previous) layers when the first argument is one. A
// null vector gives vc_premier (vc_dernier).
Vecteur* vect_suivant(void* couche_ou_appli, Vecteur* v);
Vecteur* vect_precedent(void* couche_ou_appli, Vecteur* v);

int vc_compte(void* couche_ou_appli, int imprime, int filtre);
int vc_non_vide(void* couche_ou_appli, int filtre);
// The line or arc nearest to the point among those whose boxes meet the
// point's box widened by the tolerance (0.0001 m when not above 0).
Vecteur* vc_vect_proche(const int32_t point[3], void* couche_ou_appli, const char* types, double tolerance);
// Plan distance in metres from a base point to a line or arc vector, both
// taken without origin; 1e300 for anything else.
double vect_distance_point(const int32_t point[3], const Vecteur* v, CArc3d* element);
// The points of the vectors as point vectors of the target layer; with a
// distance below 1e300 only those whose height lies within +-(distance +
// TOL + 5 units) of 0 (3D on during the walk). The walk's result.
int vc_sommets(Couche* cible, void* couche_ou_appli, double distance, int32_t masque, int drapeau, int filtre);
// The points of the source's vectors of the mask passing the filter
// copied as point vectors (with the attributes the target declares) into
// the target; a distance below 1e300 keeps those whose height lies within
// the band of vc_sommets. The walk's result.
int vc_proximite(Couche* cible, void* source, double distance, int32_t masque, int filtre);
