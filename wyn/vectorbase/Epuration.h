// Epuration: the vectors of a layer or application that repeat an earlier
// one within a plan and a height tolerance, found through a sorted index
// on the smallest x and handed to an action (deletion by default).
//   Modes (absolute value; a negative mode walks backward, so the last of
//   equal vectors is kept): 0 the repeats only; 1 the repeats and the
//   vectors they repeat; 2 the repeats, the repeated ones selected; 3 as 1
//   when the repeat comes from another drawing entity (attribute 804).
//   The duplicate mark is bit value 128 of the right marks.
//   Heights are compared only with the 3D flag on. A line or arc whose two
//   ends meet is counted, never compared, acted on or indexed.
//   The general variables are saved in slot 0 and restored on every exit.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"

// The comparison state handed to vect_semblable: the reference vector, the
// tolerances, the vector found similar (null until one is) and the value
// answered on a match.
struct EtatSemblable {
    Vecteur* reference = nullptr;
    int32_t tolerance = 0;          // plan, base units
    int32_t tolerance_z = 0;        // height, base units
    vc_fonction action = nullptr;   // null: vect_supprime
    int resultat = 2;
};

// The repeats found, plus the vectors deleted by the final pass of modes 1
// and 3; -1 for anything but a layer or an application.
int vc_epure(void* couche_ou_appli, int drapeau_3d, int mode, int32_t tolerance_plan,
             int32_t tolerance_hauteur, vc_fonction action = nullptr);
// 2 (the state's result) when v repeats the state's reference: the repeat
// counted and the action applied to v; otherwise 1.
int vect_semblable(Vecteur* v, EtatSemblable* etat);
// An action in place of deletion: bit value 2 of the right marks set; 2.
int vect_marque_repetition(Vecteur* v);
// The smallest x of the first two points (a point's own x); 0 for an
// unknown code.
int32_t vect_xmin(const Vecteur* v);
// Repeats counted by the last run (module state).
extern int vc_epure_repetitions;
