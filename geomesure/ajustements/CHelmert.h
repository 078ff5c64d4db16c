// CHelmert: a Helmert transformation (kind 6): rotations Omega, Phi,
// Kappa about X, Y, Z (radians, counter-clockwise), scale, translations
// TX, TY, TZ in m_Param[9..15]:
//   final = scale . Rx(Omega) . Ry(Phi) . Rz(Kappa) . initial + T.
// m_Dimension 3 selects the 3D column layout, other values the planimetric
// one. m_Emq: Emq, EmqX, EmqY, EmqZ (metres). Its fits are the set's own
// (sObjetsGeom::HelmertTables); the generic operations answer nothing.
#pragma once

#include "geomesure/ajustements/CObjetGeom.h"

class CLinePoint;

// One point common to the two tables of a Helmert fit.
struct GEOMESURE_API sPtHelmert {
    char Nom[20];
    CPoint3d Initial;
    CPoint3d Final;
};

class GEOMESURE_API CHelmert : public CObjetGeom {
public:
    // Scale 1, the rest 0.
    CHelmert();

    void Init() override;
    void SetEmq(const double* values) override;
    CString GetStrEmq() override;
    CString GetRapport() override;
    void SolutionApprochee(CLinesPoints*) override {}
    void Dessine(CFichierDxf*, int, CLinesPoints*) override {}
    void Deplace(const CPoint3d&) override {}
    double Equation(int, const CPoint3d&) override { return 0; }
    double Poids(int, CLinePoint*) override { return 0; }
    void Normalise() override {}
    void Reinitialise() override;
    double* Emq(int& n) override { n = 4; return m_Emq; }

    // The transformed point; a component whose input is empty (_RVIDE)
    // stays empty.
    CPoint3d Transforme(const CPoint3d& p) const;
    // out = Final - Transforme(Initial): its plan length when planimetric
    // is not 0, else its length.
    double Residu(const sPtHelmert& paire, CPoint3d& out, int planimetric) const;

    double m_Emq[4] = {0, 0, 0, 0};
};
