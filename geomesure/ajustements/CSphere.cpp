#include "geomesure/ajustements/CSphere.h"

#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/commun/nombres.h"

using fundal::formatC;
using geomesure::fini;
namespace aj = geomesure::ajustement;

CSphere::CSphere() : CSphere(CPoint3d(), 1) {}

CSphere::CSphere(const CPoint3d& centre, double rayon) : CObjetGeom(4, 4, 1, 0)
{
    m_Param[9] = centre.x;
    m_Param[10] = centre.y;
    m_Param[11] = centre.z;
    m_Param[12] = rayon;
}

void CSphere::Init()
{
    m_Type = 4;
    m_Dimension = 3;
    m_NbInconnues = 4;
    m_NbEquations = 1;
    m_NbContraintes = 0;
}

void CSphere::Reinitialise() { *this = CSphere(); }

void CSphere::SetEmq(const double* values) { m_Emq[0] = values[0]; }

CString CSphere::GetStrEmq() { return emqTexte(m_Emq, 1); }

CString CSphere::GetRapport()
{
    return rapport(formatC("\r\n   Coordonnées du centre : (%.5f, %.5f, %.5f)   Rayon : %.5f",
                           fini(m_Param[9]), fini(m_Param[10]), fini(m_Param[11]),
                           fini(m_Param[12])) +
                   formatC("\r\n   emq/Sphère : %.4f", fini(m_Emq[0])));
}

void CSphere::SolutionApprochee(CLinesPoints* points)
{
    m_Param[9] = m_Param[10] = m_Param[11] = 0;
    const int n = points ? points->GetSize() : 0;
    double somme = 0;
    for (int i = 0; i < n; ++i) somme += aj::point(*points, i)->m_Pt.dist3d();
    m_Param[12] = n ? somme / n : 0;
}

void CSphere::Deplace(const CPoint3d& v)
{
    m_Param[9] += v.x;
    m_Param[10] += v.y;
    m_Param[11] += v.z;
}

double CSphere::Equation(int i, const CPoint3d& p)
{
    return i == 0 ? (p - GetCentre()).dist3d() - m_Param[12] : 0;
}

double CSphere::Poids(int i, CLinePoint* p)
{
    if (i != 0 || !p) return 0;
    const double w = aj::inverseEmq(p->m_Pt - GetCentre(), p->m_Emq);
    return w * w;
}

CPoint3d CSphere::PointLePlusProche(const CPoint3d& p) const
{
    const CPoint3d v = GetCentre() - p;
    const double l = v.dist3d();
    if (l == 0) return p;
    return p + v * ((l - m_Param[12]) / l);
}
