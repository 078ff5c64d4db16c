// Sending the vector base to the stereo co-product: the faces layer (or
// the current item) of the current project, walked around the co-product's
// view, each vector handed to the co-product's function with its points in
// world coordinates.
//   The co-product lives in the host's process: it registers its function
//   and its exchange record through qrz_enregistre, exported by the plug-in,
//   and gets a registry number (never an address). The entity name given
//   to S_QRZDRAWVB carries that number in its first word (both words must
//   be non-null); a number naming no registration is reported as the
//   platform's access violation and nothing is called.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wyn/host/api.h"

#pragma pack(push, 1)
// The fields of the co-product's exchange record the plug-in uses.
struct qrz_echange {
    uint8_t tete[8];
    uint32_t nombre;     // points of the current vector (written here)
    double* points;      // its points, x y z in world coordinates, valid during the call
    uint8_t reserve[40];
    double centre[3];    // centre of the co-product's view (world)
    double largeur;      // of the view, metres; 0 or less: the whole layer
    double hauteur;
};
#pragma pack(pop)
static_assert(offsetof(qrz_echange, nombre) == 8 && offsetof(qrz_echange, points) == 12 &&
              offsetof(qrz_echange, centre) == 60 && offsetof(qrz_echange, largeur) == 84 &&
              offsetof(qrz_echange, hauteur) == 92);

// Called once per vector: 1 for a point vector, else 0; its result r makes
// the walk go on (r + 1: -1 stops, 0 passes uncounted, 1 counts).
using qrz_fonction = int (*)(int point, qrz_echange* echange);

// The registry number of a co-product's function and record (neither
// null), 0 when refused; qrz_retire ends a registration (1, 0 for a number
// naming none).
WYN_C int64_t qrz_enregistre(qrz_fonction fonction, qrz_echange* echange);
WYN_C int qrz_retire(int64_t numero);

// The walk for a registration: the walk's count (negative when the
// function stopped it), 0 when nothing was sent.
int qrz_dessine(int64_t numero);

// LISP: (S_QRZDRAWVB name) -> the walk's result.
int S_QRZDRAWVB();
