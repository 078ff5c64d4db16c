#include "geomesure/ajustements/CPlane.h"

#include <cmath>
#include <stdexcept>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/CCircle.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"

using fundal::formatC;
using geomesure::fini;
namespace aj = geomesure::ajustement;

CPlane::CPlane() : CPlane(0, 0, 1, 0) {}

CPlane::CPlane(double a, double b, double c, double d) : CObjetGeom(1, 4, 1, 1)
{
    m_Param[9] = a;
    m_Param[10] = b;
    m_Param[11] = c;
    m_Param[12] = d;
}

CPlane::CPlane(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3) : CPlane()
{
    Par3Points(p1, p2, p3);
}

CPlane::CPlane(const CCircle& cercle) : CPlane()
{
    const CPoint3d n = cercle.GetOrientation();
    m_Param[9] = n.x;
    m_Param[10] = n.y;
    m_Param[11] = n.z;
    PasseParPoint(cercle.GetCentre());
}

CPlane::CPlane(const CObjetGeom& objet) : CPlane()
{
    const CPoint3d n = objet.GetAxeZ();
    m_Param[9] = n.x;
    m_Param[10] = n.y;
    m_Param[11] = n.z;
    PasseParPoint(objet.GetCentre());
}

void CPlane::Init()
{
    m_Type = 1;
    m_Dimension = 3;
    m_NbInconnues = 4;
    m_NbEquations = 1;
    m_NbContraintes = 1;
}

void CPlane::Reinitialise() { *this = CPlane(); }

void CPlane::SetEmq(const double* values) { m_Emq[0] = values[0]; }

CString CPlane::GetStrEmq() { return emqTexte(m_Emq, 1); }

CString CPlane::GetRapport()
{
    return rapport(formatC("\r\n   Equation : %.5f x %+.5f y %+.5f z %+.5f = 0", fini(m_Param[9]),
                           fini(m_Param[10]), fini(m_Param[11]), fini(m_Param[12])) +
                   formatC("\r\n   emq/Plan = %.4f", fini(m_Emq[0])));
}

namespace geomesure::ajustement {

// The largest triangle of the points (plane fit rules); 0 with the printed
// message when there is none.
template <class P>
int triangleMaxDe(int n, P&& pt, int& i1, int& i2, int& i3)
{
    if (n < 3) {
        mprintf("Arret : il y a moins de 3 points pour le Calcul d'un triangle max");
        return 0;
    }
    double max = -1;
    i1 = 0;
    for (int i = 1; i < n; ++i) {
        const double d = pt(0).dist3dTo(pt(i));
        if (d > max) {
            max = d;
            i1 = i;
        }
    }
    if (!(max > 0)) {
        mprintf("Arret : les points sont confondus pour le Calcul d'un triangle max");
        return 0;
    }
    i2 = i1;
    max = -1;
    for (int i = 0; i < n; ++i) {
        if (i == i1) continue;
        const double d = pt(i1).dist3dTo(pt(i));
        if (d > max) {
            max = d;
            i2 = i;
        }
    }
    max = -1;
    i3 = -1;
    for (int i = 0; i < n; ++i) {
        if (i == i1 || i == i2) continue;
        const double s = pt(i1).surf3dTo(pt(i2), pt(i));
        if (s > max) {
            max = s;
            i3 = i;
        }
    }
    if (!(max > 0)) {
        mprintf("Arret : les points sont alignés pour le Calcul d'un triangle max");
        return 0;
    }
    return 1;
}


int triangleMax(CLinesPoints& t, int& i1, int& i2, int& i3)
{
    return triangleMaxDe(t.GetSize(), [&t](int i) -> const CPoint3d& { return point(t, i)->m_Pt; }, i1, i2, i3);
}

int triangleMax(const std::vector<CPoint3d>& p, int& i1, int& i2, int& i3)
{
    return triangleMaxDe(static_cast<int>(p.size()), [&p](int i) -> const CPoint3d& { return p[static_cast<std::size_t>(i)]; }, i1, i2, i3);
}

}  // namespace geomesure::ajustement

void CPlane::SolutionApprochee(CLinesPoints* points)
{
    int i1, i2, i3;
    if (!points || !aj::triangleMax(*points, i1, i2, i3))
        throw std::runtime_error("pas de triangle max");
    Par3Points(aj::point(*points, i1)->m_Pt, aj::point(*points, i2)->m_Pt,
               aj::point(*points, i3)->m_Pt);
    Normalise();
}

int CPlane::RectangleEnglobant(CLinesPoints* points, CPoint3d& A, CPoint3d& B, CPoint3d& C,
                               CPoint3d& D)
{
    if (!points) return 0;
    CLinesPoints projections;
    for (int i = 0; i < points->GetSize(); ++i) {
        CPoint3d p = Projete(aj::point(*points, i)->m_Pt);
        CLinePoint* r = new CLinePoint(&projections);
        r->SetNom(aj::point(*points, i)->m_Nom);
        r->m_Pt = p;
        projections.Add(r, 0);
    }
    int i1, i2, i3;
    if (!aj::triangleMax(projections, i1, i2, i3)) return 0;
    const CPoint3d O = aj::point(projections, i1)->m_Pt;
    const CPoint3d P2 = aj::point(projections, i2)->m_Pt - O;
    const CPoint3d P3 = aj::point(projections, i3)->m_Pt - O;
    CPoint3d u = P2 / P2.dist3d();
    CPoint3d v = P2.crossProduct(P3).crossProduct(P2);
    v = v / v.dist3d();
    // Oriented towards the third point.
    if (v.scalarProduct(P3) < 0) v = v * -1.0;
    double smin = 1e10, tmin = 1e10, smax = -1e10, tmax = -1e10;
    for (int i = 0; i < projections.GetSize(); ++i) {
        const CPoint3d q = aj::point(projections, i)->m_Pt - O;
        const double s = q.scalarProduct(u), t = q.scalarProduct(v);
        smin = std::min(smin, s);
        smax = std::max(smax, s);
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
    }
    const double M = std::min((smax - smin) / 5, (tmax - tmin) / 5);
    A = O + u * (smin - M) + v * (tmin - M);
    B = O + u * (smax + M) + v * (tmin - M);
    C = O + u * (smax + M) + v * (tmax + M);
    D = O + u * (smin - M) + v * (tmax + M);
    return 1;
}

void CPlane::Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points)
{
    if (!dxf) return;
    CPoint3d A, B, C, D;
    if (!RectangleEnglobant(points, A, B, C, D)) A = B = C = D = CPoint3d();
    dxf->AjouteLigne(A, B, 256);
    dxf->AjouteLigne(B, C, 256);
    dxf->AjouteLigne(C, D, 256);
    dxf->AjouteLigne(D, A, 256);
    dxf->AjoutePoint(A, formatC("%d", numero).c_str());
}

void CPlane::Deplace(const CPoint3d& v)
{
    const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
    const double s = m_Param[12] / n.dist3d();
    m_Param[12] = -n.scalarProduct(v - n * s);
}

double CPlane::Equation(int i, const CPoint3d& p)
{
    const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
    if (i == 0) return (n.scalarProduct(p) + m_Param[12]) / n.dist3d();
    if (i == 5) return n.dist3d() - 1;
    return 0;
}

double CPlane::Poids(int i, CLinePoint* p)
{
    if (i == 0) {
        if (!p) return 0;
        const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
        const double l = (p->m_Emq * n).dist3d();
        const double w = l == 0 ? 100000 : 1 / (l * l);
        if (w > m_Param[17]) m_Param[17] = w;
        return w;
    }
    if (i == 5) return m_Param[17] * 1e10;
    return 0;
}

void CPlane::Normalise()
{
    const double l = CPoint3d(m_Param[9], m_Param[10], m_Param[11]).dist3d();
    if (l > 0) MultiplieCoef(1 / l);
}

int CPlane::Par3Points(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3)
{
    if (p1 == p2 || p1 == p3 || p2 == p3) return 0;
    const CPoint3d n = (p2 - p1).crossProduct(p3 - p1);
    m_Param[9] = n.x;
    m_Param[10] = n.y;
    m_Param[11] = n.z;
    m_Param[12] = -n.scalarProduct(p1);
    return 1;
}

CPoint3d CPlane::GetNormale() const
{
    const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
    return n / n.dist3d();
}

CPoint3d CPlane::Projete(const CPoint3d& p) const
{
    const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
    const double l = n.dist3d();
    return p - n * ((n.scalarProduct(p) + m_Param[12]) / l / l);
}

double CPlane::DistanceSignee(const CPoint3d& p) const
{
    const CPoint3d n(m_Param[9], m_Param[10], m_Param[11]);
    return (n.scalarProduct(p) + m_Param[12]) / n.dist3d();
}

CPoint3d CPlane::GetPointPlan() const
{
    const double a = m_Param[9], b = m_Param[10], c = m_Param[11], d = m_Param[12];
    if (c != 0) return {0, 0, -d / c};
    if (b != 0) return {0, -d / b, 0};
    return {-d / a, 0, 0};
}

void CPlane::PasseParPoint(const CPoint3d& p)
{
    m_Param[12] = -CPoint3d(m_Param[9], m_Param[10], m_Param[11]).scalarProduct(p);
}

void CPlane::MultiplieCoef(double k)
{
    for (int i = 9; i <= 12; ++i) m_Param[i] *= k;
}

void CPlane::GetBase(CPoint3d& u, CPoint3d& v)
{
    for (int i = 9; i <= 11; ++i) m_Param[i] = std::floor(m_Param[i] / 1e-10) * 1e-10;
    CFichierDxf::BasePlan(CPoint3d(m_Param[9], m_Param[10], m_Param[11]), u, v);
}
