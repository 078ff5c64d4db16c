// Networks of the vector base's lines: the network of axes of an
// application cut into polylines between nodes, drawn with a block at each
// node and the node numbers in the "WYN" data (for the Zuzu export); and
// the linear propagation that gathers into "_propage" every line connected
// to a point, preparing "_RUPTURE" with the vertices met once.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

// A node of the network: its point, the line ends met there, 1 some
// polyline starts here, 2 some ends here, and its number (from 1).
struct reseau_noeud {
    double x, y, z;
    int32_t bouts;
    int32_t drapeaux;
    int32_t numero;
};

// The walk's state for propage_trouve: the point and tolerance (base
// units), the vector found and the end that matched (0 start, 1 end).
struct EtatPropage {
    int32_t point[3];
    int32_t tolerance;
    Vecteur* trouve = nullptr;
    int bout = 0;
};
// 0 (stop) at the first line or arc with an end on the point, else 1.
int propage_trouve(Vecteur* v, void* etat);
// Depth-first walk from the point (updated as it goes) copying each
// connected line and arc of the source once into the target; the marks of
// the copies' second word tell how the walk left them (1 through the end,
// 2 through the start, 3 exhausted). The source's vectors met get +10 on
// their type. The number copied.
int propage_lineaire(Couche* cible, void* source, int32_t point[3], int32_t tolerance);
// The layer "_propage" of the source's project filled from the point
// (base units; null: from every line, chain after chain), the source's
// types put back, "_RUPTURE" made of the vertices met once. "_propage", or
// null (both layers deleted) when nothing was connected.
Couche* vc_propage(void* source, const int32_t* point);

// LISP: (S_RESEAUAXE application [option [node-block [end-block [link]]]]).
int S_RESEAUAXE();
// LISP: (S_VCPROPAG layer [point]) -> the layer "_propage", or nil.
int S_VCPROPAG();
