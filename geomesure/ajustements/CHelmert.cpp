/*
 * Applies a Helmert transformation to points and measures what remains against known final points.
 * Residu goes through Transforme, so both follow the same order: rotation, scale, translation.
 * Angles stay in radians in m_Param and become gons in the report alone.
 */
#include "geomesure/ajustements/CHelmert.h"

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/commun/nombres.h"

using fundal::formatC;
using geomesure::fini;

// With scale 1 a new object leaves points unchanged, and EstNul does not take it for a failed fit.
CHelmert::CHelmert() : CObjetGeom(6, 7, 0, 0) { m_Param[12] = 1; }

void CHelmert::Init()
{
    m_Type = 6;
    // Goes back to the 3D layout; a planimetric dimension must be set after this call.
    m_Dimension = 3;
    m_NbInconnues = 7;
    m_NbEquations = 0;
    m_NbContraintes = 0;
}

void CHelmert::Reinitialise() { *this = CHelmert(); }

void CHelmert::SetEmq(const double* values)
{
    for (int i = 0; i < 4; ++i) m_Emq[i] = values[i];
}

CString CHelmert::GetStrEmq() { return emqTexte(m_Emq, 4); }

CString CHelmert::GetRapport()
{
    return rapport(
        formatC("\r\n   Omega = %.5fgon, Phi = %.5fgon, Kappa = %.5fgon, Echelle = %.5f",
                fini(m_Param[9] * radian_en_grade), fini(m_Param[10] * radian_en_grade),
                fini(m_Param[11] * radian_en_grade), fini(m_Param[12])) +
        formatC("\r\n   TX = %.5fm, TY = %.5fm, TZ = %.5fm, Emq = %.4fm (%.4fm, %.4fm, %.4fm)",
                fini(m_Param[13]), fini(m_Param[14]), fini(m_Param[15]), fini(m_Emq[0]),
                fini(m_Emq[1]), fini(m_Emq[2]), fini(m_Emq[3])));
}

CPoint3d CHelmert::Transforme(const CPoint3d& p) const
{
    const Mat3D r = Mat3D::MOmegaPhiKappa(m_Param[9], m_Param[10], m_Param[11]);
    CPoint3d q;
    r.ApplyRot(q, &p);
    CPoint3d out = q * m_Param[12] + CPoint3d(m_Param[13], m_Param[14], m_Param[15]);
    // Empty components are restored last, since the arithmetic above would turn the _RVIDE mark
    // into an ordinary number.
    for (unsigned i = 0; i < 3; ++i)
        if (p[i] == _RVIDE) out[i] = _RVIDE;
    return out;
}

double CHelmert::Residu(const sPtHelmert& paire, CPoint3d& out, int planimetric) const
{
    out = paire.Final - Transforme(paire.Initial);
    // out keeps its three components in both cases: (3, 4, 12) returns 5 in plan and 13 in space.
    return planimetric ? out.dist2d() : out.dist3d();
}
