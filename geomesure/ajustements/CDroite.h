// CDroite: a line in space (kind 7): direction m_Param[9..11], a point of
// it [12..14]. Equations 0, 1, 2: X, Y, Z of (foot of the perpendicular -
// point); constraints 5 |direction| = 1 and 6 point . direction = 0.
// m_Emq: one value (metres).
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class GEOMESURE_API CDroite : public CObjetGeom {
public:
    CDroite();

    void Init() override;
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    // Through the point farthest from the origin and the point farthest
    // from that one.
    void SolutionApprochee(CLinesPoints* points) override;
    void Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points) override;
    void Deplace(const CPoint3d& v) override;
    double Equation(int i, const CPoint3d& p) override;
    double Poids(int i, CLinePoint* p) override;
    void Normalise() override;
    void Reinitialise() override;
    double* Emq(int& n) override { n = 1; return m_Emq; }

    CPoint3d GetDirection() const { return {m_Param[9], m_Param[10], m_Param[11]}; }
    void SetDirection(const CPoint3d& d);
    CPoint3d GetPoint() const { return {m_Param[12], m_Param[13], m_Param[14]}; }
    void SetPoint(const CPoint3d& p);
    // Foot of the perpendicular from p.
    CPoint3d Projete(const CPoint3d& p) const;
    double Distance(const CPoint3d& p) const;

    double m_Emq[1] = {0};
};
