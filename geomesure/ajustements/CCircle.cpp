/*
 * Residuals, weights, start values, report and drawing of a circle or a cylinder, which share the
 * seven unknowns m_Param[9..15]. m_Type tells them apart: 3 is a cylinder, any other value is
 * handled as a circle. For a fit, SolutionApprochee sets the start, then Equation and Poids give
 * each point's residuals and weights. Point weights must be asked before constraint weights,
 * because these are scaled from the largest point weight kept in m_Param[17].
 */
#include "geomesure/ajustements/CCircle.h"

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

CCircle::CCircle() : CCircle(0, 0, 0, 0, 1, 0, 1) {}

CCircle::CCircle(const CPoint3d& centre, const CPoint3d& normale, double rayon)
    : CCircle(centre.x, centre.y, centre.z, normale.x, normale.y, normale.z, rayon)
{
}

CCircle::CCircle(double xc, double yc, double zc, double a, double b, double c, double rayon)
    : CObjetGeom(2, 7, 2, 2)
{
    const double v[7] = {xc, yc, zc, a, b, c, rayon};
    for (int i = 0; i < 7; ++i) m_Param[9 + i] = v[i];
}

void CCircle::Init()
{
    // Kind 3 is kept, so initialising a cylinder again does not turn it into a circle.
    if (m_Type != 3) m_Type = 2;
    m_Dimension = 3;
    m_NbInconnues = 7;
    m_NbEquations = 2;
    m_NbContraintes = 2;
}

void CCircle::Reinitialise()
{
    // The assignment below brings back kind 2 with the defaults, so the kind is saved first and
    // restored after it.
    const int type = m_Type == 3 ? 3 : 2;
    *this = CCircle();
    m_Type = type;
}

// A cylinder keeps its own RMS, the third value, through a geometry table.
void CCircle::SetEmq(const double* values)
{
    for (int i = 0; i < (m_Type == 3 ? 3 : 2); ++i) m_Emq[i] = values[i];
}

CString CCircle::GetStrEmq() { return emqTexte(m_Emq, m_Type == 3 ? 3 : 2); }

CString CCircle::GetRapport()
{
    CString t = formatC("\r\n   Coordonnées du centre : (%.5f, %.5f, %.5f)   Rayon : %.10f",
                        fini(m_Param[9]), fini(m_Param[10]), fini(m_Param[11]), fini(m_Param[15]));
    t += formatC("\r\n   Vecteur normal : (%.5f, %.5f, %.5f)   ", fini(m_Param[12]),
                 fini(m_Param[13]), fini(m_Param[14]));
    if (m_Type == 3) t += formatC("emq/Cylindre : %.4f", fini(m_Emq[2]));
    else t += formatC("emq/Plan : %.4f   emq/Cylindre : %.4f", fini(m_Emq[0]), fini(m_Emq[1]));
    return rapport(t);
}

void CCircle::SolutionApprochee(CLinesPoints* points)
{
    for (int i = 9; i <= 15; ++i) m_Param[i] = 0;
    const int n = points ? points->GetSize() : 0;
    double somme = 0;
    // The points are centred on their barycentre, so a point's length is its distance to the
    // centre (0, 0, 0): lengths 1.9, 2.0 and 2.1 give radius 2.
    for (int i = 0; i < n; ++i) somme += aj::point(*points, i)->m_Pt.dist3d();
    if (n) m_Param[15] = somme / n;
    sObjetsGeom plan;
    if (C_MCarreGenerique(&plan, 1, points) && plan.m_pObjetCourant) {
        m_Param[12] = plan.m_pObjetCourant->m_Param[9];
        m_Param[13] = plan.m_pObjetCourant->m_Param[10];
        m_Param[14] = plan.m_pObjetCourant->m_Param[11];
    }
}

void CCircle::Dessine(CFichierDxf* dxf, int numero, CLinesPoints*)
{
    if (!dxf) return;
    dxf->AjouteCercle3D(m_Param[9], m_Param[10], m_Param[11], m_Param[12], m_Param[13],
                        m_Param[14], m_Param[15]);
    dxf->AjouteInsert(GetCentre(), formatC("%d", numero).c_str(), 0);
}

void CCircle::Deplace(const CPoint3d& v)
{
    m_Param[9] += v.x;
    m_Param[10] += v.y;
    m_Param[11] += v.z;
}

double CCircle::Equation(int i, const CPoint3d& p)
{
    const CPoint3d N = GetOrientation();
    switch (i) {
    case 0:
        if (m_Type == 3) return 0;
        // Dividing by |N| gives a true signed distance even when N is not unit: N (0, 0, 2),
        // centre (0, 0, 1) and p (0, 0, 4) give (8 - 2) / 2 = 3.
        return (N.scalarProduct(p) - N.scalarProduct(GetCentre())) / N.dist3d();
    case 1: return DistanceAxe(p);
    case 5: return N.dist3d() - 1;
    // Sliding a cylinder's centre along its axis leaves equation 1 unchanged; this constraint
    // settles on the axis point nearest the origin.
    case 6: return m_Type == 3 ? GetCentre().scalarProduct(N) : 0;
    default: return 0;
    }
}

double CCircle::Poids(int i, CLinePoint* p)
{
    double w = 0;
    if (i == 0 && m_Type != 3 && p) {
        const double l = (p->m_Emq * GetOrientation()).dist3d();
        w = l == 0 ? 100000 : 1 / (l * l);
    } else if (i == 1 && p) {
        w = aj::inverseEmq(p->m_Pt - GetCentre(), p->m_Emq);
    } else if (i == 5 || (i == 6 && m_Type == 3)) {
        // Returns before m_Param[17] is updated, so a constraint weight never feeds the next one.
        // A largest point weight of 10000 gives 1e14; before any point weight the result is 0.
        return m_Param[17] * 1e10;
    } else {
        return 0;
    }
    if (w > m_Param[17]) m_Param[17] = w;
    return w;
}

void CCircle::Normalise()
{
    const double l = GetOrientation().dist3d();
    if (l == 0) return;
    for (int i = 12; i <= 14; ++i) m_Param[i] /= l;
}

CPoint3d CCircle::PointLePlusProche(const CPoint3d& p) const
{
    const CPlane plan(*this);
    const CPoint3d v = GetCentre() - plan.Projete(p);
    const double l = v.dist3d();
    if (l == 0) return p;
    // Centre at the origin, normal along Z, radius 2: p (5, 0, 3) has l = 5 and moves by 3/5 of v
    // to (2, 0, 3). Inside the radius the factor is negative and p moves outwards.
    return p + v * ((l - m_Param[15]) / l);
}

CCircle CCircle::operator+(const CPoint3d& v) const
{
    CCircle c(*this);
    c.Deplace(v);
    return c;
}
