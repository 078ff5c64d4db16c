// The drawing variables: the settings of the on-screen drawing, of the
// hatching of contours and of the error beep, each known by three
// characters, set and listed by dvar_traite (LISP S_DVARMOD and C:S_DV).
//   AFF, COL, HCH, LIM and TEF are the general variables' storage
//   (wyn/vectorbase/Variables.h); SBR is the drawing target's dotted flag.
//   HIN is kept as the trigonometric angle in radians of the bearing
//   given in grads ((100 - bearing) grads, in [0, 2 pi)); HI+ as its grads
//   turned into radians by the clockwise factor; HEC as a positive spacing
//   with its unit (pixels or metres).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

struct VariablesDessin {
    uint8_t ABP = 0;
    int32_t BID = 50;
    int32_t BIF = 4000;
    int16_t CDD[3] = {1, 3, 5};
    int16_t DXF[2] = {7, 0};
    uint8_t EPS = 0;
    int16_t HCC = -2;
    int32_t HCL = 7;
    uint8_t HCP = 0;
    uint8_t HC_plus = 0;   // HC+
    uint8_t HDS = 1;
    double HEC = 7.5;
    uint8_t HEC_metres = 0;
    double HIN;            // radians, trigonometric
    double HI_plus = 0;    // HI+, radians
    int32_t HMO = 16;
    int16_t LPP = 0;
    double SGA = 0;
    VariablesDessin();
};
extern VariablesDessin variables_dessin;

// Sets one drawing variable (1, LPP accepted and not stored), or lists
// those whose names begin with what is left once "?" and "*" are removed
// (1). 0 unknown; -1 a wrong kind of value for CDD, COL or HCC; for the
// others a wrong kind is reported as a wrong argument of S_DVARMOD and the
// report's result (normally 0) returned.
int dvar_traite(const char* nom, int genre, const void* valeur);
// The bearing of HIN and the turn of HI+, in grads.
double dvar_hin_grades();
double dvar_hi_plus_grades();
// The drawing target's dotted flag, 0 without a target.
int dvar_sbr();
// LISP S_DVARMOD and C:S_DV: pairs name, value; a name holding "?" lists.
// The number set; everything listed when no name is given.
int S_DVARMOD();
