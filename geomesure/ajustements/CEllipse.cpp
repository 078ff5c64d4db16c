/*
 * Fits, reports and draws an ellipse whose plane and axis directions come from the three frame
 * angles, turned into unit vectors by GetAxeX, GetAxeY and GetAxeZ. SolutionApprochee builds a
 * first frame from a fitted plane and the farthest point. Equation and Poids then split a point's
 * error in two: off the plane, and along the ray from the centre within it. Distance does the
 * in-plane work for both the residual and its weight.
 */
#include "geomesure/ajustements/CEllipse.h"

#include <algorithm>
#include <cmath>

#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/rapports/CFichierDxf.h"

using fundal::formatC;
using geomesure::fini;
namespace aj = geomesure::ajustement;

CEllipse::CEllipse() : CEllipse(0, 0, 0, 0, 0, 0, 0, 0) {}

CEllipse::CEllipse(double xc, double yc, double zc, double omega, double phi, double kappa,
                   double grandAxe, double petitAxe)
    : CObjetGeom(5, 8, 2, 0)
{
    // Centre, angles and radii fill m_Param[9..16] in this order. No constraints are needed: three
    // angles describe the frame without the spare freedom of a normal vector.
    const double v[8] = {xc, yc, zc, omega, phi, kappa, grandAxe, petitAxe};
    for (int i = 0; i < 8; ++i) m_Param[9 + i] = v[i];
}

void CEllipse::Init()
{
    m_Type = 5;
    m_Dimension = 3;
    m_NbInconnues = 8;
    m_NbEquations = 2;
    m_NbContraintes = 0;
}

void CEllipse::Reinitialise() { *this = CEllipse(); }

void CEllipse::SetEmq(const double* values)
{
    m_Emq[0] = values[0];
    m_Emq[1] = values[1];
}

CString CEllipse::GetStrEmq() { return emqTexte(m_Emq, 2); }

CString CEllipse::GetRapport()
{
    return rapport(
        formatC("\r\n   Coordonnées du centre : (%.5f, %.5f, %.5f)   Grand axe : %.5f, Petit axe : "
                "%.5f",
                fini(m_Param[9]), fini(m_Param[10]), fini(m_Param[11]), fini(m_Param[15]),
                fini(m_Param[16])) +
        formatC("\r\n   angles de rotation : (%.5f, %.5f, %.5f)   emq/Plan : %.4f   emq/Ellipse : "
                "%.4f",
                fini(m_Param[12]), fini(m_Param[13]), fini(m_Param[14]), fini(m_Emq[0]),
                fini(m_Emq[1])));
}

void CEllipse::SolutionApprochee(CLinesPoints* points)
{
    double grand = 0, petit = 1e10;
    CPoint3d loin;
    for (int i = 0; points && i < points->GetSize(); ++i) {
        const CPoint3d& p = aj::point(*points, i)->m_Pt;
        const double l = p.dist3d();
        // The length is taken from the origin, where the barycentre of the points lies; the
        // farthest point gives both the major radius and the direction of its axis.
        if (l > grand) {
            grand = l;
            loin = p;
        }
        if (l < petit) petit = l;
    }
    double angles[3] = {0, 0, 0};
    sObjetsGeom plan;
    if (C_MCarreGenerique(&plan, 1, points) && plan.m_pObjetCourant) {
        // The major axis towards the farthest point, as the ellipse fit
        // starts: the plane's own base would put the radii across it.
        CPlane& p = *static_cast<CPlane*>(plan.m_pObjetCourant);
        const CPoint3d n = p.GetNormale();
        // Removes the part of the farthest point along the normal, leaving its direction in the
        // plane: (4, 0, 3) with normal (0, 0, 1) gives (4, 0, 0), then u = (1, 0, 0) and v = (0,
        // 1, 0). The major radius stays the full length, 5.
        CPoint3d u = loin - n * n.scalarProduct(loin), v;
        if (u.dist3d() > 0) {
            u = u / u.dist3d();
            v = n.crossProduct(u);
        } else {
            // The farthest point has no part in the plane and gives no direction, so the plane's
            // own base serves.
            p.GetBase(u, v);
        }
        if (!aj::anglesDeRepere(u, v, angles)) angles[0] = angles[1] = angles[2] = 0;
    }
    *this = CEllipse(0, 0, 0, angles[0], angles[1], angles[2], grand, petit);
}

void CEllipse::Dessine(CFichierDxf* dxf, int numero, CLinesPoints*)
{
    if (!dxf) return;
    const CPoint3d c = GetCentre();
    const double a = m_Param[15], b = m_Param[16];
    // The smaller radius is searched for because nothing forces m_Param[15] to stay above
    // m_Param[16].
    dxf->AjouteFleche(c, GetAxeZ() * std::min(a, b));
    dxf->AjouteFleche(c, GetAxeX() * a);
    dxf->AjouteFleche(c, GetAxeY() * b);
    dxf->AjouteEllipse(*this);
    dxf->AjoutePoint(c, formatC("%d", numero).c_str());
}

void CEllipse::Deplace(const CPoint3d& v)
{
    m_Param[9] += v.x;
    m_Param[10] += v.y;
    m_Param[11] += v.z;
}

double CEllipse::Equation(int i, const CPoint3d& p)
{
    if (i == 0) return CPlane(static_cast<const CObjetGeom&>(*this)).DistanceSignee(p);
    // Unlike equation 0 this carries no side: points inside and outside the ellipse both give
    // positive values.
    if (i == 1) return Distance(p);
    return 0;
}

namespace geomesure::ajustement {

double poidsPlanEllipse(const CEllipse& e, const CPoint3d& sigma)
{
    const double l = (sigma * e.GetAxeZ()).dist3d();
    // Inverse square of the RMS met along the normal: 0.02 gives 1 / 0.0004 = 2500. An RMS of 0
    // there falls back to 1 instead of dividing by 0.
    return l == 0 ? 1 : 1 / (l * l);
}

double poidsEllipse(const CEllipse& e, const CPoint3d& p, const CPoint3d& sigma)
{
    CPoint3d proche;
    // No ellipse point exists on the ray when p projects onto the centre, so a neutral weight of 1
    // is returned before proche is used.
    if (e.Distance(p, &proche) < 0) return 1;
    const CPoint3d v = p - proche;
    const double l = v.dist3d();
    if (l == 0) return 1;
    // Dividing by l leaves the direction of the gap alone to choose how mX, mY and mZ count; its
    // size has no effect. That is why l = 0, which has no direction, was settled above.
    const double s = (v * sigma).dist3d() / l;
    return 1 / (s * s);
}

}  // namespace geomesure::ajustement

double CEllipse::Poids(int i, CLinePoint* p)
{
    if (!p) return 0;
    if (i == 0) return aj::poidsPlanEllipse(*this, p->m_Emq);
    if (i == 1) return aj::poidsEllipse(*this, p->m_Pt, p->m_Emq);
    return 0;
}

void CEllipse::Normalise()
{
    // An ellipse is the same for a radius and its opposite, so the sign can be dropped; Distance
    // relies on radii that are not negative. The two radii are not swapped if the minor one is
    // larger.
    m_Param[15] = std::fabs(m_Param[15]);
    m_Param[16] = std::fabs(m_Param[16]);
}

double CEllipse::Distance(const CPoint3d& p, CPoint3d* nearest) const
{
    if (nearest) nearest->setVide();
    const CPoint3d u = GetAxeX(), w = GetAxeY(), c = GetCentre();
    const double A = m_Param[15], B = m_Param[16];
    const CPoint3d q = p - c;
    double x = q.scalarProduct(u), y = q.scalarProduct(w);
    // The signs are kept apart so the work is done in one quadrant, then given back to nearest.
    const double sx = x < 0 ? -1 : 1, sy = y < 0 ? -1 : 1;
    x = std::fabs(x);
    y = std::fabs(y);
    if (x == 0 && y == 0) return -1;
    // On an axis the answer is direct, and this also avoids the 0 / 0 that the general formula
    // would give here when A is 0.
    if (x == 0) {
        if (nearest) *nearest = c + w * (sy * B);
        return std::fabs(B - y);
    }
    if (y == 0) {
        if (nearest) *nearest = c + u * (sx * A);
        return std::fabs(A - x);
    }
    // s scales (x, y) onto the ellipse: A = 4, B = 2 and (4, 1.5) give 8 / sqrt(36 + 64) = 0.8, so
    // the point is (3.2, 1.2) and the distance about 0.854.
    const double s = A * B / std::sqrt(A * A * y * y + B * B * x * x);
    const double X = s * x, Y = s * y;
    if (nearest) *nearest = c + u * (sx * X) + w * (sy * Y);
    return ((u * x + w * y) - (u * X + w * Y)).dist3d();
}

CEllipse CEllipse::operator+(const CPoint3d& v) const
{
    CEllipse e(*this);
    e.Deplace(v);
    return e;
}
