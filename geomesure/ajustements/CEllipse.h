// CEllipse: an ellipse in space (kind 5): centre m_Param[9..11], frame
// angles omega, phi, kappa [12..14] (radians), major radius [15] along the
// frame's X axis, minor radius [16] along its Y axis; the plane of the
// ellipse has the frame's Z axis as normal. Equations: 0 the distance to
// that plane, 1 the radial distance in the plane (Distance).
// m_Emq: emq/Plan, emq/Ellipse (metres).
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class GEOMESURE_API CEllipse : public CObjetGeom {
public:
    CEllipse();
    CEllipse(double xc, double yc, double zc, double omega, double phi, double kappa,
             double grandAxe, double petitAxe);

    void Init() override;
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    // Radii: largest and smallest distance to the (centred) origin; frame
    // from the generic fit of a plane (angles 0 when it fails).
    void SolutionApprochee(CLinesPoints* points) override;
    void Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points) override;
    void Deplace(const CPoint3d& v) override;
    double Equation(int i, const CPoint3d& p) override;
    double Poids(int i, CLinePoint* p) override;
    // Both radii made non-negative.
    void Normalise() override;
    void Reinitialise() override;
    double* Emq(int& n) override { n = 2; return m_Emq; }

    // Distance in the ellipse's plane between the projection of p and the
    // point of the ellipse on the ray from the centre through it (0 or
    // more); -1 when the projection is the centre. nearest, when given,
    // receives that point (empty, _RVIDE, for -1).
    double Distance(const CPoint3d& p, CPoint3d* nearest = nullptr) const;
    void SetGrandAxe(double a) { m_Param[15] = a; }
    void SetPetitAxe(double b) { m_Param[16] = b; }
    double GetGrandAxe() const { return m_Param[15]; }
    double GetPetitAxe() const { return m_Param[16]; }
    CEllipse operator+(const CPoint3d& v) const;

    double m_Emq[2] = {0, 0};
};
