// Contour lines and isobaths of face layers: the definition of the classes
// of lines (interval, line style, layer), the cut of every face by every
// level into line pieces of a contour layer, the pieces chained into
// polylines made in the drawing with the style and layer of their class,
// the isobaths between a reference layer and a bottom layer, and the count
// of the vertices and edges of a face layer.
//   Units: the pieces are line vectors in base units (1/10000 m) of the
//   face layer's project, both ends at the level's height; levels are
//   multiples of the level step in units. Lengths and heights given in
//   metres.
//   Classes: class k (1-based) is the k-th group of the definition; a
//   level belongs to the first class whose absolute interval in units
//   divides it. A class of negative interval claims its levels without
//   drawing them. The class is attribute 62 of each piece.
//   Contour layer: "_COURBE" and the next serial (vc_init_temp), AutoCAD
//   layers "*", attribute 62, its pieces in descending order of level
//   (face order within a level). Pieces along break-line edges carry 8 in
//   both mark bytes.
//   Isobath layer: "_ISOBATH" of the reference layer's project; a piece's
//   height is the depth level (k x step, negative below the reference).
//   Threads: the host's main thread; one computation at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wyn/vectorbase/Base.h"

struct crb_definition;

namespace terrain {

// The definition text ("interval,style[,layer];..." spaces and tabs
// ignored, upper-cased) into d; the echo in normal form into echo (taille
// bytes, always terminated; none when null or 0) and into d.texte. The
// count of classes, or -1 an empty or zero interval (or one whose units
// round to 0, lie beyond +-214748 m or are not finite), -2 a group
// without "," or a style empty or longer than 8 characters, -3 more than
// 10 groups (d kept as it was), -4 an interval repeated, -5 a style not
// found in the current style table set (general variable WAU); the count
// is 0 after every code but -3. A missing layer is the plane of the line
// style in the current set, else "0".
int crb_definit(crb_definition& d, const char* texte, char* echo, size_t taille);

// The contour layer of the faces (type 54) of a layer or application
// passing the selection filter, cut at every multiple of the level step
// (metres) between the faces' lowest and highest heights. espacement: the
// minimum spacing (m); on a layer declaring attribute 850 each face's
// slope is stored there, and a face where step / slope < espacement does
// not draw the last class. Edge mode: a piece along a face edge is made
// once (0, with the break-line marks on a break-line edge), not along a
// break-line edge (1), never (2). Null when nothing was made, for a step
// of 0 units or beyond the 32-bit units, or for no class.
Couche* crb_calcule(void* faces, double espacement, double pas, const int32_t* intervalles, int nombre, int filtre,
                    int mode_aretes);

// The pieces of a contour or isobath layer chained (vc_polys) and made in
// the drawing: 3D polylines with en_3d, chains shorter (3D) than
// longueur_min (m) dropped, shifted by decalage (m) in height, each on the
// layer and with the linetype of its class (layer "0" and no linetype for
// an empty slot), colour 0. Escape asks whether to stop. The number made;
// 3D and the layer's marks are put back on every exit.
int crb_cree(Couche* couche, double longueur_min, double decalage, const char styles[10][9],
             const char calques[10][31], int en_3d);

// The isobaths of the reference faces above the bottom faces, every step
// (m) of depth, classed by the intervals (units). Null when nothing was
// made. The reference faces get their heights back on every exit.
Couche* crb_isobathe(Couche* reference, Couche* fond, double pas, const int32_t* intervalles, int nombre);

// Prints "nbre points = %d ; nombre ligne = %d \n": the distinct plan
// positions of the faces' vertices and the distinct directed edges of the
// faces of non-zero plan area, each taken clockwise. 1, 0 for no layer or
// application.
int maille_etire(void* faces);

// Figures of the last crb_calcule for the benchmarks: faces cut, pieces
// made, seconds.
struct CourbesContexte {
    long faces = 0;
    long pieces = 0;
    double t_coupe = 0, t_ecriture = 0;
};
extern CourbesContexte courbes_contexte;

}  // namespace terrain
