// CObjetGeom: a geometric object fitted to survey points by least squares,
// and the helpers its kinds share. Kinds (m_Type): 1 plane CPlane, 2
// circle and 3 cylinder CCircle, 4 sphere CSphere, 5 ellipse CEllipse,
// 6 Helmert transformation CHelmert, 7 line CDroite.
//   m_Param[0..4]: RMS of the point equations 0 to 4, written by the
//   generic fit; [9 .. 9 + m_NbInconnues - 1] the unknowns of the kind;
//   [17] the largest point weight met (the constraints weigh 1e10 times it).
//   Equations of a point are numbered 0 to m_NbEquations - 1, constraints
//   on the unknowns alone 5 to 5 + m_NbContraintes - 1.
//   Units: metres; the ellipse's frame angles omega, phi, kappa in radians
//   (rotation Mat3D::MOmegaPhiKappa, its columns the frame's axes).
//   Weights: point RMS mX, mY, mZ in metres (CLinePoint::m_Emq).
//   No result: the unknowns m_Param[9..16] all exactly 0 (EstNul); a
//   failed fit leaves its object so.
//   Texts: numbers with the C rules; a value that is not finite is written
//   as 0, so no NaN reaches a report or a file.
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class CFichierDxf;
class CLinePoint;
class CLinesPoints;
class Matrice;

class GEOMESURE_API CObjetGeom {
public:
    CObjetGeom(int type, int nbInconnues, int nbEquations, int nbContraintes);
    // Deleted through the base by the set of fit objects.
    virtual ~CObjetGeom() = default;
    CObjetGeom(const CObjetGeom&) = default;
    CObjetGeom& operator=(const CObjetGeom&) = default;

    // The five integers of the kind; unknowns untouched.
    virtual void Init() = 0;
    // Copies the kind's result values (m_Emq) from values.
    virtual void SetEmq(const double* values) = 0;
    // Every unknown "%.30f;" (the "RESULTAT=" line of a geometry table).
    virtual CString GetStrParam();
    // Every result value with the distance decimals + 10, each followed by
    // ";" (the "RES_EMQ=" line).
    virtual CString GetStrEmq() = 0;
    // The report text; " (Le calcul a échoué)" without a result.
    virtual CString GetRapport() = 0;
    // Start values from points centred on their barycentre. The plane
    // throws std::runtime_error when the points give no triangle.
    virtual void SolutionApprochee(CLinesPoints* points) = 0;
    virtual void Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points) = 0;
    virtual void Deplace(const CPoint3d& v) = 0;
    // Residual of equation i for p (constraints: p ignored).
    virtual double Equation(int i, const CPoint3d& p) = 0;
    // Weight of equation i for the point (constraints: p may be null).
    virtual double Poids(int i, CLinePoint* p) = 0;
    virtual void Normalise() = 0;

    // m_Param[9..16] all exactly 0 (a NaN counts as non-zero).
    bool EstNul() const;
    CPoint3d GetCentre() const { return {m_Param[9], m_Param[10], m_Param[11]}; }
    CPoint3d GetOrientation() const { return {m_Param[12], m_Param[13], m_Param[14]}; }
    // Unit axes of the frame of the angles m_Param[12..14].
    CPoint3d GetAxeX() const;
    CPoint3d GetAxeY() const;
    CPoint3d GetAxeZ() const;
    // |orientation x (p - centre)| / |orientation| - m_Param[15].
    double DistanceAxe(const CPoint3d& p) const;
    // The unknowns as a column of m_NbInconnues rows.
    void GetParamMatrice(Matrice& m) const;
    // Unknowns and results to their defaults of the kind (its constructor).
    virtual void Reinitialise() = 0;
    // The result values of the kind (m_Emq) and their number.
    virtual double* Emq(int& n) = 0;

    std::int32_t m_Type;
    std::int32_t m_Dimension = 3;
    std::int32_t m_NbInconnues;
    std::int32_t m_NbEquations;
    std::int32_t m_NbContraintes;
    double m_Param[18] = {};

protected:
    // The result values "%.Nf;" with N the distance decimals + 10.
    CString emqTexte(const double* v, int n) const;
    // The report, or " (Le calcul a échoué)" when EstNul.
    CString rapport(const CString& texte) const;
};

// Adds one observation (weight w, value r, derivative row a) to the
// normal equations N (n x n) and b: N[j][i] += w a[i] a[j] for i <= j,
// mirrored; b[i] += w a[i] r.
GEOMESURE_API void AjouteEquation(Matrice& N, Matrice& b, double w, double r, const double* a,
                                  int n);
// "Plan", "Cercle", "Cylindre", "Sphère", "Ellipse", "Helmert", "Droite"
// for 1 to 7, else "".
GEOMESURE_API const char* NomType(int type);
// The column layout of a geometry table for the object's kind; "???" for
// an unknown kind.
GEOMESURE_API CString ColonnesType(const CObjetGeom& objet);
