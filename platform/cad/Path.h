// Internal: the geometry of polylines, a chain of straight and circular
// segments (bulges) in a plane (OCS of a normal) or in 3D.
#pragma once

#include <functional>
#include <vector>

#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"

namespace cad {

struct Path {
    std::vector<Point3> pts;     // OCS when ocs, else world
    std::vector<double> bulges;  // one per vertex (segment starting there)
    bool closed = false;
    bool ocs = true;
    Vector3 normal{0, 0, 1};

    int segments() const;
    double endParam() const { return segments(); }
    // Segment i at u in [0, 1]: point and derivatives in the path's frame.
    void segEval(int i, double u, Point3& p, Vector3* d1, Vector3* d2) const;
    double segLength(int i) const;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const;  // world
    double length() const;
    double distAtParam(double t) const;
    double paramAtDist(double d) const;
    // Closest point: its parameter and distance (world point given).
    double closestParam(const Point3& world, double* distance, bool extend = false) const;
    double signedArea() const;  // OCS, counter-clockwise positive
    void pieces(std::vector<Entity::Piece>& out) const;
    // The part between two parameters (t0 < t1, wrapping past the end of a
    // closed path when t1 exceeds its end parameter).
    Path sub(double t0, double t1) const;
    // Offset to the right of travel (negative: left); false when it cannot
    // be made.
    bool offset(double d, Path& out) const;
    Point3 toWorld(const Point3& p) const { return ocs ? ocsToWorld(p, normal) : p; }
    Point3 toLocal(const Point3& p) const { return ocs ? worldToOcs(p, normal) : p; }
};

// Centre, radius and start angle of a bulged segment a-b (2D); false for a
// straight one.
bool bulgeArc(const Point3& a, const Point3& b, double bulge, Point3& center, double& radius,
              double& startAngle, double& sweep);

// A loop of a hatch as a closed path in the hatch's plane (OCS): lines
// and arcs as bulged segments, elliptic arcs and splines as chords.
Path hatchLoopPath(const Hatch::Loop& l, const Hatch* h);

// A path as chords (arcs in steps of 5 degrees), each point with its
// parameter along the path (segment index + fraction) when params is given.
void pathChords(const Path& p, std::vector<Point3>& out, std::vector<double>* params = nullptr);

// The dashes of a hatch's pattern inside its loops (chords in the OCS):
// each dash by its ends in the OCS; a dot (a dash of length 0) comes as a
// short dash with dot set. Nothing when the pattern is far too fine for its
// area (over 200,000 dashes).
void hatchDashes(const Hatch* h, const std::vector<std::vector<Point3>>& loops,
                 const std::function<void(const Point3& a, const Point3& b, bool dot)>& dash);

}  // namespace cad
