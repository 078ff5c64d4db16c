/*
 * Fits, reports and draws a line held as a direction and one of its points in m_Param[9..14].
 * Projete is the base of the rest: Equation takes its residuals from it, and Normalise uses it to
 * bring the stored point to the foot of the perpendicular from the origin. The direction may have
 * any length between two calls of Normalise, so the methods divide by it where length matters.
 */
#include "geomesure/ajustements/CDroite.h"

#include <cmath>

#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/rapports/CFichierDxf.h"

using fundal::formatC;
using geomesure::fini;
namespace aj = geomesure::ajustement;

// The unknowns all start at 0, so a new or reinitialised line counts as having no result (EstNul).
CDroite::CDroite() : CObjetGeom(7, 6, 3, 2) {}

void CDroite::Init()
{
    m_Type = 7;
    m_Dimension = 3;
    m_NbInconnues = 6;
    m_NbEquations = 3;
    m_NbContraintes = 2;
}

void CDroite::Reinitialise() { *this = CDroite(); }

void CDroite::SetEmq(const double* values) { m_Emq[0] = values[0]; }

CString CDroite::GetStrEmq() { return emqTexte(m_Emq, 1); }

CString CDroite::GetRapport()
{
    return rapport(formatC("\r\n   Vecteur directeur : (%.5f, %.5f, %.5f)", fini(m_Param[9]),
                           fini(m_Param[10]), fini(m_Param[11])) +
                   formatC("\r\n   Point appartenant à la droite : (%.5f, %.5f, %.5f)",
                           fini(m_Param[12]), fini(m_Param[13]), fini(m_Param[14])));
}

void CDroite::SolutionApprochee(CLinesPoints* points)
{
    const int n = points ? points->GetSize() : 0;
    if (!n) return;
    auto plusLoin = [&](const CPoint3d& de) {
        CPoint3d loin = aj::point(*points, 0)->m_Pt;
        // Starting below 0 lets the first point be taken even at distance 0; among equal distances
        // the first one stays.
        double max = -1;
        for (int i = 0; i < n; ++i) {
            const double d = (aj::point(*points, i)->m_Pt - de).dist3d();
            if (d > max) {
                max = d;
                loin = aj::point(*points, i)->m_Pt;
            }
        }
        return loin;
    };
    const CPoint3d A = plusLoin(CPoint3d());
    const CPoint3d B = plusLoin(A);
    SetDirection(B - A);
    SetPoint((A + B) / 2);
    // Points at x = -3, 1 and 2 give A = -3, B = 2, direction 5 and middle -0.5; this makes the
    // direction 1 and moves the point to 0. When all points coincide the direction stays (0, 0,
    // 0).
    Normalise();
}

void CDroite::Dessine(CFichierDxf* dxf, int numero, CLinesPoints* points)
{
    if (!dxf) return;
    const CPoint3d D = GetDirection(), O = GetPoint();
    const double l = D.dist3d();
    double t = 0;
    // The largest projection on the direction, either side of O, becomes the half-length, so the
    // segment drawn is symmetrical about O and spans every point's foot.
    for (int i = 0; points && l > 0 && i < points->GetSize(); ++i)
        t = std::max(t, std::fabs((aj::point(*points, i)->m_Pt - O).scalarProduct(D)) / l);
    const CPoint3d u = l > 0 ? D / l : CPoint3d();
    dxf->AjouteLigne(O + u * t, O - u * t, 256);
    dxf->AjoutePoint(O, formatC("%d", numero).c_str());
    dxf->AjouteLigne(O, CPoint3d(), 256);
}

// The direction is untouched; point . direction = 0 may no longer hold until Normalise is called.
void CDroite::Deplace(const CPoint3d& v) { SetPoint(GetPoint() + v); }

double CDroite::Equation(int i, const CPoint3d& p)
{
    if (i >= 0 && i <= 2) return (Projete(p) - p)[static_cast<unsigned>(i)];
    if (i == 5) return GetDirection().dist3d() - 1;
    if (i == 6) return GetPoint().scalarProduct(GetDirection());
    return 0;
}

double CDroite::Poids(int i, CLinePoint*)
{
    // Fixed weights: the point's RMS plays no part and m_Param[17] is neither read nor written. A
    // constraint counts 100 times as much as one coordinate.
    if (i >= 0 && i <= 2) return 100;
    if (i == 5 || i == 6) return 10000;
    return 0;
}

void CDroite::Normalise()
{
    const CPoint3d d = GetDirection();
    const double l = d.dist3d();
    if (l > 0) SetDirection(d / l);
    SetPoint(Projete(CPoint3d()));
}

void CDroite::SetDirection(const CPoint3d& d)
{
    m_Param[9] = d.x;
    m_Param[10] = d.y;
    m_Param[11] = d.z;
}

void CDroite::SetPoint(const CPoint3d& p)
{
    m_Param[12] = p.x;
    m_Param[13] = p.y;
    m_Param[14] = p.z;
}

CPoint3d CDroite::Projete(const CPoint3d& p) const
{
    const CPoint3d u = GetDirection(), A = GetPoint();
    const double uu = u.scalarProduct(u);
    if (uu == 0) return A;
    // Dividing by u . u makes a unit direction unnecessary: u (2, 0, 0), A (0, 1, 0) and p (3, 5,
    // 0) give 6 / 4 = 1.5, so the foot is (3, 1, 0).
    return A + u * ((p - A).scalarProduct(u) / uu);
}

double CDroite::Distance(const CPoint3d& p) const
{
    const CPoint3d u = GetDirection();
    // The direction must not be zero, since its length divides the result.
    return u.crossProduct(p - GetPoint()).dist3d() / u.dist3d();
}
