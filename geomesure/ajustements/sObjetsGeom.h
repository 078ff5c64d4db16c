// sObjetsGeom: the working set of a geometric fit — one object of each
// kind, the current object of the generic fit, the DXF trace of the
// computation and the kind and result of the last fit.
//   Owns the current object and the trace writer (deleted with the set).
//   The constructor loads the default fit RMS of the computation parameters
//   (settings "TOPO", [EMQ_GEOMETRIE]).
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/ajustements/CCircle.h"
#include "geomesure/ajustements/CEllipse.h"
#include "geomesure/ajustements/CHelmert.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/ajustements/CSphere.h"
#include "geomesure/api.h"

class CFichierDxf;
class CLinesPoints;

class GEOMESURE_API sObjetsGeom {
public:
    explicit sObjetsGeom(void* parent = nullptr);
    ~sObjetsGeom();
    sObjetsGeom(const sObjetsGeom&) = delete;
    sObjetsGeom& operator=(const sObjetsGeom&) = delete;

    // Sphere fit of the points (iterated least squares, numeric
    // derivatives): 1 converged, the result in m_Sphere; 0 failed (singular
    // system, divergence, no point), m_Sphere at its defaults. The points'
    // coordinates are as before on every path.
    int MCarreSphere(CLinesPoints* points);

    // Helmert fit between the points the two tables have in common (by
    // name; the first table's order). options: the free parameters, 0x40
    // Omega, 0x20 Phi, 0x10 Kappa, 0x08 scale, 0x04 TX, 0x02 TY, 0x01 TZ;
    // the others hold 0 (scale 1). Without TZ the final heights are taken
    // as the initial ones. 1 success (m_Helmert), 0 failure (m_Helmert at
    // its defaults). The tables are not changed.
    int HelmertTables(CLinesPoints* initial, CLinesPoints* final, int options);
    // The fit of n pairs with their RMS (metres; a negative component marks
    // a point left out). Two pairs: the direct planimetric solution.
    int MCarreHelmert(int n, sPtHelmert* paires, CPoint3d* emqInitial, CPoint3d* emqFinal,
                      int options);
    // Rotation about Z, scale (when asked), translations from two pairs:
    // 1, or 0 when a pair's two points coincide in plan.
    int Helmert2Points(const CPoint3d& A1, const CPoint3d& B1, const CPoint3d& A2,
                       const CPoint3d& B2, int echelle);

    CObjetGeom* m_pObjetCourant = nullptr;  // owned
    CPlane m_Plan;
    CCircle m_Cercle;
    CCircle m_Cylindre;
    CSphere m_Sphere;
    CEllipse m_Ellipse;
    CHelmert m_Helmert;
    double m_Reserve[3] = {0, 0, 0};
    void* m_pParent;
    std::int32_t m_TypeCalcul = 0;          // kind of the fit in progress
    CFichierDxf* m_pDxf = nullptr;          // owned; null: no trace
    bool m_bDessin = true;                  // draw the construction
    double m_AjoutEmq = 0.0001;             // added to the points' RMS by the driver
    std::int32_t m_Resultat = 0;            // 1 success of the last fit
};
