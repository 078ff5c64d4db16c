// The plane fit: start from the largest triangle, unit normal by a
// heavily weighted constraint.
#include <cmath>
#include <vector>

#include "fundal/numerics/Matrice.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

using fundal::formatC;
namespace aj = geomesure::ajustement;

namespace {

constexpr double kPas = 0.0001;
constexpr double kConvergence = 0.00001;

void listeTable(CLinesPoints& t)
{
    if (aj::listage())
        t.Mprint(7, __Code("No"), __Code("_X"), __Code("_Y"), __Code("_Z"), __Code("mX"),
                 __Code("mY"), __Code("mZ"));
}

}  // namespace

int C_MCarrePlan(sObjetsGeom* set, CLinesPoints* points)
{
    if (!set) return 0;
    CPlane& plan = set->m_Plan;
    mprintf("\n\n");
    mprintf("CALCUL PLAN MC \n");
    const int np = points ? points->GetSize() : 0;
    if (np < 3) {
        mprintf("Il faut au moins 3 points pour calculer un plan \n");
        plan.Reinitialise();
        return 0;
    }
    mprintf("PARAMS : eps diff = 0.0001, div si (nb iter>3 et accr>1.5) ou niter>25, conv si "
            "corr maxi<0.00001 \n");
    mprintf("Listing des points utilisés pour le calcul \n");
    listeTable(*points);
    aj::Coordonnees coords(*points);
    const CPoint3d G = points->Barycentre();
    mprintf("barycentre ( %.4f , %.4f , %.4f ) \n", G.x, G.y, G.z);
    // The fit runs on the copy of the coordinates, centred as it reads
    // them, and on a copy of the RMS; the records are centred too only for
    // the listing and the drawing, which read them.
    const bool trace = set->m_pDxf && set->m_bDessin && set->m_TypeCalcul == 1;
    const bool liste = aj::listage();
    const std::vector<CPoint3d>& O = coords.origine();
    std::vector<CPoint3d> P(static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) P[static_cast<std::size_t>(i)] = O[static_cast<std::size_t>(i)] - G;
    if (liste || trace) coords.centre(G);
    double e = 0;
    for (const CPoint3d& q : P)
        for (unsigned j = 0; j < 3; ++j) e = std::max(e, std::fabs(q[j]));
    mprintf("Translation des coordonnées dans le repère centré sur le barycentre + facteur "
            "d'échelle = %.4f \n",
            e < 1 && e != 0 ? 1 / e : 1.0);
    listeTable(*points);

    int i1, i2, i3;
    if (!aj::triangleMax(P, i1, i2, i3)) {
        plan.Reinitialise();
        return 0;
    }
    CPlane p;
    p.Par3Points(P[static_cast<std::size_t>(i1)], P[static_cast<std::size_t>(i2)], P[static_cast<std::size_t>(i3)]);
    p.Normalise();
    std::vector<CPoint3d>().swap(P);
    std::vector<CPoint3d> E(static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) E[static_cast<std::size_t>(i)] = aj::point(*points, i)->m_Emq;
    if (trace)
        for (int i = 0; i < np; ++i) {
            const CLinePoint* r = aj::point(*points, i);
            set->m_pDxf->AjouteInsert(r->m_Pt, r->m_Nom, 0);
        }
    mprintf("Début du calcul itératif \n");
    double* x = p.m_Param + 9;
    Matrice N, b, c;
    double precedente = 1e10;
    int k = 1;
    for (;; ++k) {
        if (precedente <= kConvergence) break;
        mprintf("* Itération %d \n", k);
        if (trace) {
            CPoint3d A, B, C, D;
            if (!p.RectangleEnglobant(points, A, B, C, D)) A = B = C = D = CPoint3d();
            set->m_pDxf->AjouteLigne(A, B, 256);
            set->m_pDxf->AjouteLigne(B, C, 256);
            set->m_pDxf->AjouteLigne(C, D, 256);
            set->m_pDxf->AjouteLigne(D, A, 256);
            set->m_pDxf->AjouteInsert(A, formatC("%d", k - 1).c_str(), precedente);
        }
        aj::Normales eq(4);
        if (liste) {
            mprintf("%10s %10s %10s %10s \n", "a", "b", "c", "d");
            mprintf("%10f %10f %10f %10f \n", x[0], x[1], x[2], x[3]);
            mprintf("%10s %10s \n", "Point", "Résidu");
            for (int i = 0; i < np; ++i)
                mprintf("%10s %10f \n", aj::point(*points, i)->m_Nom,
                        p.DistanceSignee(aj::point(*points, i)->m_Pt));
        }
        // The signed distance (n.P + d) / |n| and its numeric derivatives:
        // the lengths of n and of n with each step depend on no point.
        const double a0 = x[0], b0 = x[1], c0 = x[2], d0 = x[3];
        const double pa = a0 + kPas, pb = b0 + kPas, pc = c0 + kPas, pd = d0 + kPas;
        const double n0 = CPoint3d(a0, b0, c0).dist3d();
        const double na = CPoint3d(pa, b0, c0).dist3d();
        const double nb = CPoint3d(a0, pb, c0).dist3d();
        const double nc = CPoint3d(a0, b0, pc).dist3d();
        double wmax = 0, g[4];
        for (int i = 0; i < np; ++i) {
            const CPoint3d Q = O[static_cast<std::size_t>(i)] - G;
            const CPoint3d& s2 = E[static_cast<std::size_t>(i)];
            const double l = (s2 * CPoint3d(a0, b0, c0)).dist3d();
            const double w = l == 0 ? 100000 : 1 / (l * l);
            wmax = std::max(wmax, w);
            const double r = (a0 * Q.x + b0 * Q.y + c0 * Q.z + d0) / n0;
            g[0] = ((pa * Q.x + b0 * Q.y + c0 * Q.z + d0) / na - r) / kPas;
            g[1] = ((a0 * Q.x + pb * Q.y + c0 * Q.z + d0) / nb - r) / kPas;
            g[2] = ((a0 * Q.x + b0 * Q.y + pc * Q.z + d0) / nc - r) / kPas;
            g[3] = ((a0 * Q.x + b0 * Q.y + c0 * Q.z + pd) / n0 - r) / kPas;
            eq.ajoute(w, -r, g);
        }
        const double r = p.Equation(5, CPoint3d());
        aj::derive(x, 3, kPas, r, [&] { return p.Equation(5, CPoint3d()); }, g);
        g[3] = 0;
        eq.ajoute(wmax * 1e10, -r, g);
        eq.matrices(N, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(N);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        double m = 0;
        if (aj::resout(N, b, c, m) != 0) {
            mprintf("\nProblème à l'itération %d : la matrice n'a pas pu être inversée :", k);
            plan.Reinitialise();
            return 0;
        }
        for (unsigned j = 0; j < 4; ++j) x[j] += c.at(j, 0);
        mprintf("%10s %10s %10s %10s \n", "Cor/a", "Cor/b", "Cor/c", "Cor/d");
        mprintf("%10f %10f %10f %10f \n", c.at(0, 0), c.at(1, 0), c.at(2, 0), c.at(3, 0));
        p.Normalise();
        mprintf("correction maximum : %.5f %s\n", m, m < kConvergence ? "(<0.00001)" : "(>0.00001)");
        if ((m > 1.5 * precedente && k > 3) || k > 25 || !aj::finis(x, 4)) {
            mprintf("Le calcul des Moindres Carrés a divergé (%d itérations) \n", k);
            plan.Reinitialise();
            return 0;
        }
        precedente = m;
    }
    mprintf("Le calcul des Moindres Carrés a convergé (nombre d'itérations : %d) \n", k - 1);
    mprintf("Normalisation du vecteur normal \n");
    p.Normalise();
    mprintf("Ajustement du coefficient d \n");
    const CPoint3d n(x[0], x[1], x[2]);
    const CPoint3d F = n * -x[3];
    x[3] = -n.scalarProduct(F + G);
    coords.restaure();
    double s = 0;
    for (int i = 0; i < np; ++i) {
        const double r = p.DistanceSignee(aj::point(*points, i)->m_Pt);
        s += r * r;
    }
    p.m_Emq[0] = std::sqrt(s / np);
    p.m_Param[17] = 0;
    plan = p;
    return 1;
}
