// CCircle: a circle in space (kind 2) or a cylinder (kind 3): centre (for
// a cylinder a point of its central line) m_Param[9..11], normal vector
// (the cylinder's direction) [12..14], radius [15].
//   Circle: equation 0 the distance to its plane, 1 the distance to its
//   central line minus the radius; constraint 5 |N| = 1. Cylinder:
//   equation 1 only; constraints 5 |N| = 1 and 6 centre . N = 0.
//   m_Emq: emq/Plan, emq/Cylindre of a circle; [2] emq/Cylindre of a
//   cylinder (metres).
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class GEOMESURE_API CCircle : public CObjetGeom {
public:
    // Normal (0, 1, 0), radius 1.
    CCircle();
    CCircle(const CPoint3d& centre, const CPoint3d& normale, double rayon);
    CCircle(double xc, double yc, double zc, double a, double b, double c, double rayon);

    void Init() override;
    // The first two values.
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    // Radius = mean distance to the barycentre; normal from the generic fit
    // of a plane ((0, 0, 0) when it fails).
    void SolutionApprochee(CLinesPoints* points) override;
    void Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points) override;
    void Deplace(const CPoint3d& v) override;
    double Equation(int i, const CPoint3d& p) override;
    double Poids(int i, CLinePoint* p) override;
    void Normalise() override;
    void Reinitialise() override;
    double* Emq(int& n) override { n = 3; return m_Emq; }

    // p moved parallel to the circle's plane onto the cylinder of its
    // radius; p itself when it lies on the central line.
    CPoint3d PointLePlusProche(const CPoint3d& p) const;
    CCircle operator+(const CPoint3d& v) const;

    double m_Emq[3] = {0, 0, 0};
};
