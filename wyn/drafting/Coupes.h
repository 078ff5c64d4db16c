// SCOUPE: a vertical section through a building surveyed as the plug-in's
// 3D polylines. Each crossing of the section line with a selected polyline
// becomes a point of the section (x along the line, y the height above its
// start); walls with a thickness become vertical segments, and crossings
// of equal height are chained into ground and top lines. The drawing is
// placed at a picked point and turned to the view twist; everything goes
// to the model space.
//   Threads: the host's main thread only.
#pragma once

#include <vector>

// One crossing of the section line.
struct CoupePoint {
    double x = 0, y = 0, z = 0;
    double epaisseur = 0;
    double decalage = 0;
    int pris = 0;
};

// The chain lines of the sorted crossings, as (from, to) pairs of
// section points (x, y, offset): ground lines then top lines of each
// pass, passes repeated until one takes nothing.
struct CoupeSegment {
    double a[3], b[3];
};
void coupe_chaine(std::vector<CoupePoint>& points, std::vector<CoupeSegment>& segments);
// Inserts a crossing after those equal to it (x, then y, within 0.00005).
void coupe_insere(std::vector<CoupePoint>& points, const CoupePoint& p);

void SCOUPE();
