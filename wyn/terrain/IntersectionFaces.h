// Intersection of two face layers: the segments where their faces cross
// made as line vectors of an intersection layer, the faces split along
// them, the faces of each layer marked above or below the other, and the
// flat work layer that stands for a horizontal plane.
//   The face-by-layer intersection (inter_contexte, inter_face) is also the
//   engine of the isobaths: set up the context of a reference layer against
//   a bottom layer, give it the layer to write into (inter), then
//   intersect one face at a time (its heights may be shifted in between).
//   Coordinates: lines are made in B's project, in its base units; the
//   faces of A are carried into B's relative metres (through world
//   coordinates when the origins differ).
//   Tolerance: _ecpt (0.0001 m): a vertex within _ecpt of the other plane
//   lies in it; points within 2 _ecpt (3D) of a vertex are moved onto it;
//   pieces of 2 _ecpt or less are not made.
//   Marks of faces: bit 16 above the other layer, bit 32 below, in both
//   mark bytes (dg[0], dg[1]); neither: undetermined.
//   The box searches compare heights: the general variable 3D must be on
//   while inter_face runs (maille_intersection sets it).
//   Threads: the host's main thread only.
#pragma once

#include <vector>

#include "wyn/vectorbase/Base.h"

namespace terrain {

constexpr uint8_t MARQUE_DESSUS = 16, MARQUE_DESSOUS = 32;

struct InterContexte {
    Couche* a = nullptr;
    Couche* b = nullptr;        // A itself when none was given
    Couche* inter = nullptr;    // made as "_PRJINT<n>" in B's project on the first line, unless given
    Projet* pa = nullptr;
    Projet* pb = nullptr;
    bool meme_origine = true;
    int lignes = 0;             // lines made since the set-up
    // The face of A being intersected, in B's relative metres: vertices,
    // unit normal n and constant k of its plane (n.X + k = 0), twice its
    // signed plan area (positive clockwise).
    double sommets[3][3] = {};
    double normale[3] = {};
    double constante = 0;
    double aire2 = 0;
    // The lines the last inter_face made, in order.
    std::vector<Vecteur*> faites;
};

// The context of A against B (null B: A); false when A is not a layer.
bool inter_contexte(InterContexte& c, Couche* a, Couche* b);
// One face of A (its current vertices) against every face (type 54) of B
// whose box meets it; the lines made (also in c.faites). A slot refused
// by the intersection layer ends the face (the lines made so far stay).
int inter_face(InterContexte& c, Vecteur* face);

// The whole operation: every face of A against B, then with lines made
// the splits (split flags: bit 1 A, bit 2 B) and, when the mark flags
// share a bit with them, the marks. The intersection layer, null when no
// line was made. The general variables are put back.
Couche* maille_intersection(Couche* a, Couche* b, int eclate, int marque);
// The ends of every line of the intersection layer and its crossings with
// the face edges inserted into A (bit 1) and B (bit 2; ignored without
// B). 1 when the layer held a line, else 0.
int maille_inter_eclate(Couche* a, Couche* b, Couche* inter, int drapeaux);
// The faces of A (bit 1) marked against B and those of B (bit 2) against
// A; a missing layer is the reference height (0 marks nothing for B's
// faces). The tolerance is the LISP symbol tol_int_faces when it holds a
// number, else 0. 1 when a flag bit was set; 0 for neither bit, nothing
// changed.
int maille_inter_marque(Couche* a, Couche* b, double reference, int drapeaux);
// "$prjtmp$" in the project of the layer (or application): two faces at
// the height (metres) over its extent widened by 10 m; null when it has
// no extent.
Couche* maille_couche_temp(void* couche_ou_appli, double hauteur);

}  // namespace terrain
