// CPlane: the plane a.x + b.y + c.z + d = 0 (kind 1), unknowns a, b, c, d
// in m_Param[9..12]; one point equation (signed distance), one constraint
// |n| = 1. m_Emq: emq/Plan, the RMS of the distances (metres).
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class CCircle;

class GEOMESURE_API CPlane : public CObjetGeom {
public:
    // The plane z = 0.
    CPlane();
    CPlane(double a, double b, double c, double d);
    // Through three points (Par3Points; z = 0 when two of them are equal).
    CPlane(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    // Normal = the circle's normal vector, through its centre.
    explicit CPlane(const CCircle& cercle);
    // Normal = the object's GetAxeZ, through its centre (an ellipse's plane).
    explicit CPlane(const CObjetGeom& objet);

    void Init() override;
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    // The plane of the largest triangle, normalised. std::runtime_error with
    // the printed message when the points give none.
    void SolutionApprochee(CLinesPoints* points) override;
    // The covering rectangle of the points (corners at the origin when it
    // cannot be built) and the number at its first corner.
    void Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points) override;
    void Deplace(const CPoint3d& v) override;
    double Equation(int i, const CPoint3d& p) override;
    double Poids(int i, CLinePoint* p) override;
    void Normalise() override;
    void Reinitialise() override;
    double* Emq(int& n) override { n = 1; return m_Emq; }

    // 0 (plane unchanged) when two points are equal; n not normalised.
    int Par3Points(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    CPoint3d GetNormale() const;
    CPoint3d Projete(const CPoint3d& p) const;
    double DistanceSignee(const CPoint3d& p) const;
    CPoint3d GetPointPlan() const;
    void PasseParPoint(const CPoint3d& p);
    void MultiplieCoef(double k);
    // Two unit vectors of the plane; a, b, c are first floored to 1e-10.
    void GetBase(CPoint3d& u, CPoint3d& v);
    // Corners A, B, C, D of the rectangle of the plane covering the
    // projections of the points, with a margin of a fifth of the smaller
    // extent: 1, or 0 (with the printed message) without a triangle.
    int RectangleEnglobant(CLinesPoints* points, CPoint3d& A, CPoint3d& B, CPoint3d& C,
                           CPoint3d& D);

    double m_Emq[1] = {0};
};
