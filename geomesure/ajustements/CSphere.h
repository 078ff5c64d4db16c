// CSphere: centre m_Param[9..11] and radius [12] (kind 4); one equation,
// the distance to the centre minus the radius. m_Emq: emq/Sphère (metres).
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class GEOMESURE_API CSphere : public CObjetGeom {
public:
    // Radius 1.
    CSphere();
    CSphere(const CPoint3d& centre, double rayon);

    void Init() override;
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    // Centre at the (centred) origin, radius the mean distance to it.
    void SolutionApprochee(CLinesPoints* points) override;
    void Dessine(CFichierDxf*, int, CLinesPoints*) override {}
    void Deplace(const CPoint3d& v) override;
    double Equation(int i, const CPoint3d& p) override;
    double Poids(int i, CLinePoint* p) override;
    void Normalise() override {}
    void Reinitialise() override;
    double* Emq(int& n) override { n = 1; return m_Emq; }

    // The nearest point of the surface; p itself at the centre.
    CPoint3d PointLePlusProche(const CPoint3d& p) const;

    double m_Emq[1] = {0};
};
