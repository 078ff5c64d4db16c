// CArc3d: a plan arc or a straight segment between two 3D points, given by
// its end points and a bulge as polylines store it (P_Vertex).
//   Plan geometry in x, y; heights are interpolated linearly and a height
//   of 0 means "no height". Bearings in radians, counter-clockwise from +x.
//   Bulge: tan(central angle / 4), positive counter-clockwise, 0 for a
//   segment (centre (0, 0, 0), radius 0, tangent bearings = chord bearing).
//   Tolerance: _ecpt (0.0001 drawing units) for ends, "on the element" and
//   tangency (twice it between two circles).
//   Radius caps (calcul): above 2e6 with a half angle below 0.001 the arc
//   becomes a radius of 2e6; an arc of more than a half circle whose radius
//   exceeds 5000 gets a radius of 5000 / half angle and |bulge| <= 300000.
//   Frame: m_pMat (not owned) is a local frame: end points are taken into it
//   by set, points given to ptprox too, and the points that ptprox (result
//   not 0) and intersectWith return are brought back.
//   Results of ptprox and ptAtDist: 1 inside, -1 at the start, -2 at the
//   end, 0 off the element (within the tolerance of an end counts as that
//   end).
//   Threads: intersectWith without the caller's array returns a static
//   array of the library; concurrent callers pass their own.
#pragma once

#include "fundal/api.h"
#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/CPoint3dArray.h"
#include "fundal/geometry/P_Vertex.h"

class Mat3D;

class FUNDAL_API CArc3d {
public:
    CPoint3d m_Pt1;      // start
    CPoint3d m_Pt2;      // end
    CPoint3d m_Centre;   // centre, (0, 0, 0) for a segment
    double m_Corde;      // plan length of the chord
    double m_Rayon;      // radius, 0 for a segment
    double m_Bulge;
    double m_GisCorde;   // bearing of the chord, start to end
    double m_GisDebut;   // tangent bearing at the start, in the direction of travel
    double m_GisFin;     // tangent bearing at the end
    void* m_pReserve;    // cleared by every set; not used
    Mat3D* m_pMat;       // optional local frame

    CArc3d();
    CArc3d(const CPoint3d& p1, const CPoint3d& p2, const double& bulge);
    CArc3d(const P_Vertex* v, const CPoint3d& next);
    CArc3d(Mat3D* m, const P_Vertex* v, const CPoint3d& next);
    CArc3d(const CPoint3d& p1, const CPoint3d& pm, const CPoint3d& p2, double* gisMilieu);

    // End points and bulge, then calcul; 1.
    int set(const CPoint3d& p1, const CPoint3d& p2, const double& bulge);
    // With m: m is kept as the frame and m.p1, m.p2 are stored.
    int set(Mat3D* m, const CPoint3d& p1, const CPoint3d& p2, const double& bulge);
    // From a vertex and the next point; 0 (a zero element) for a null vertex.
    int set(const P_Vertex* v, const CPoint3d& next);
    int set(Mat3D* m, const P_Vertex* v, const CPoint3d& next);
    // The arc from p1 through pm to p2, and its tangent bearing at pm in
    // *gisMilieu; 0 (a segment p1-p2, *gisMilieu untouched) when the points
    // are aligned or pm lies within 0.0005 of an end in plan.
    int set(const CPoint3d& p1, const CPoint3d& pm, const CPoint3d& p2, double* gisMilieu);

    // Chord, bearings, radius and centre from the end points and the bulge.
    int calcul(int unused = 0);
    double fleche() const;      // sagitta |bulge x chord| / 2
    double acentre() const;     // signed central angle 4 atan(bulge)
    CPoint3d ptmilieu() const;  // middle of the arc
    // Plan length; with withSlope and both heights set, along the slope.
    double len(int withSlope = 0) const;
    // Tangent bearing at plan distance d from the start.
    double GisAtDist(double d) const;
    // With tol: 1 (g := start bearing) or 2 (g := end bearing) when
    // |sin(bearing - g)| < tol; else 3 when g (moved by whole turns) lies
    // within the arc's range of tangent bearings, 0 otherwise.
    int gis_sur_arc(double& g, double tol) const;
    // Point at distance d from the start (flags & 1: d along the slope).
    // cut 1 keeps start..out, cut 2 out..end (result 1 only).
    int ptAtDist(double d, CPoint3d& out, int flags = 0, int cut = 0);
    // Nearest point of the element to pt: foot, distance along it from the
    // start (*along) and offset (*offset, positive on the right of travel).
    // flags & 1: along as a slope distance; flags & 2: keep the foot's
    // height even off the element. cut as for ptAtDist (result not 0).
    int ptprox(CPoint3d pt, CPoint3d& foot, double* along = nullptr, double* offset = nullptr,
               int flags = 0, int cut = 0);
    // Intersections with other (0 to 2) into pts (a static array when pts
    // is null). flags (optional) in: byte 0 / 1 non-zero asks that a point
    // lie on this / the other element (2: and take heights off it); out:
    // bit i of byte 0 / 1 when point i lies on this / the other element.
    int intersectWith(CArc3d* other, CPoint3d*& pts, char* flags = nullptr);
    // Appends a chord approximation (sagitta at most tol; tol <= 0 means
    // 0.01), shifted radially by offDebut at the start to offFin at the end
    // (positive on the right of travel); returns the number of points
    // appended, 0 when tol would need more than a million chords.
    int segments(CPoint3dArray& out, double offDebut, double offFin, double tol);
    int segments(CPoint3dArray& out, double tol);
};
