// Scan-line hatching of closed rings: the crossings of parallel hatch lines
// with the rings, sorted along and across the lines and paired into hatch
// segments. The drawer (cartolgn::draw_hachurage) walks each segment with
// its carto line; tests and the benchmark call the computation alone.
//   Frame: the plane is turned so that the hatch direction (angle, radians
//   counter-clockwise from +x) becomes +y: X = (x - x0) c - (y - y0) s,
//   Y = (y - y0) c + (x - x0) s with s = sin(pi/2 - angle), c = cos(pi/2 -
//   angle). Hatch lines are X = k spacing + phase. The origin (x0, y0)
//   moves to the nearest multiple of 10000 of the first ring's first vertex
//   when that lies more than 10000 from 0 in x, so that far coordinates
//   keep their precision.
//   A straight segment takes the lines with xmin <= X < xmax (a vertex on a
//   line counts once where the ring crosses it, twice or not at all where
//   it only touches it); a segment spanning less than 0.0001 or more than
//   100000 spacings across the lines takes none.
//   Threads: any; no shared state.
#pragma once

#include <cstddef>
#include <vector>

#include "fundal/geometry/CPoint3d.h"

class CPolyArc3D;

// One crossing in the turned frame (X cut to 4 decimals).
struct hachure_croisement {
    double X, Y, z;
};

struct hachure_segment {
    CPoint3d p, q;  // plane coordinates, ends shortened by the size scale
};

struct hachures_calcul {
    double angle = 0;       // hatch direction, radians
    double espacement = 1;  // between two hatch lines (> 0)
    double phase = 0;
    double retrait = 0;     // S: each end moves inward by it
    std::size_t plafond = 2000000;  // crossings at most; beyond: nothing
    const char* nom_ligne = "";     // for the messages
    // Out: the origin used, the crossings found, the number of blocks of
    // 100 crossings allocated, and whether the cap was reached.
    double x0 = 0, y0 = 0;
    std::size_t croisements = 0;
    std::size_t blocs = 0;
    bool plafonne = false;
};

// The hatch segments of the rings (each taken closed), in order along the
// lines and then across them. A pair that the shortening reverses, and a
// pair shorter than 0.001 after it, gives no segment. False when the cap
// was reached (no segment).
bool hachures_segments(const std::vector<const CPolyArc3D*>& anneaux, hachures_calcul& calcul,
                       std::vector<hachure_segment>& segments);

// The crossings alone, sorted (for tests).
bool hachures_croisements(const std::vector<const CPolyArc3D*>& anneaux, hachures_calcul& calcul,
                          std::vector<hachure_croisement>& croisements);
