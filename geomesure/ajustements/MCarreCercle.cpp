// The circle fit: start normal from the plane fit, unit normal by a
// weighted constraint.
#include <cmath>

#include "fundal/numerics/Matrice.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"

using fundal::formatC;
namespace aj = geomesure::ajustement;

namespace {

constexpr double kPas = 0.0001;
constexpr double kConvergence = 0.00001;

void entete(int n)
{
    aj::enteteMCarre("CERCLE", 3, 25, "0.00001", n);
    mprintf("\nLa solution approchée est le cercle inclus dans un plan parallèle au plan MC de "
            "l'ensemble des points,");
    mprintf("\nde centre le barycentre de l'ensemble des points et de rayon la distance moyenne "
            "entre le barycentre");
    mprintf("\net l'ensemble des points");
}

}  // namespace

int C_MCarreCercle(sObjetsGeom* set, CLinesPoints* points)
{
    if (!set) return 0;
    set->m_Cercle = CCircle();
    const int n = points ? points->GetSize() : 0;
    entete(n);
    if (n == 0) return 0;
    aj::Coordonnees coords(*points);
    const CPoint3d G = points->Barycentre();
    mprintf("\nbarycentre( %.4f , %.4f , %.4f )", G.x, G.y, G.z);
    const bool trace = set->m_pDxf && set->m_bDessin;
    double somme = 0;
    for (int i = 0; i < n; ++i) {
        const CLinePoint* r = aj::point(*points, i);
        if (trace) set->m_pDxf->AjouteInsert(r->m_Pt, r->m_Nom, r->m_Pt.z);
        somme += r->m_Pt.dist3dTo(G);
    }
    const double R0 = somme / n;
    mprintf("\nrayon moyen : %.4f", R0);
    mprintf("\ntranslation des coordonnées dans le repère centré sur le barycentre");
    coords.centre(G);
    CPoint3d normale(0, 0, 1);
    if (C_MCarrePlan(set, points))
        normale.set(set->m_Plan.m_Param[9], set->m_Plan.m_Param[10], set->m_Plan.m_Param[11]);
    CCircle cercle(CPoint3d(), normale, R0);
    double* x = cercle.m_Param + 9;
    aj::section("\n4)Equations/Inconnues", 21);
    mprintf("\nInconnues : 7");
    mprintf("\n   * Xc, Yc, Zc, a, b, c, R");
    mprintf("\nEquations : %d", 2 * n + 1);
    mprintf("\n   * Distance des points au plan = 0");
    mprintf("\n   * Distance des points projetés sur le plan au centre du cercle = rayon");
    mprintf("\n   * norme(vecteur normal) = 1");
    aj::section("\n5)Calcul itératif", 17);

    Matrice A, b, c;
    double M = 1e10, W = 0;
    int k = 1;
    for (; M > kConvergence; ++k) {
        mprintf("\n");
        mprintf("\n* Itération %d", k);
        aj::trait('-', 15);
        if (trace) {
            const CCircle vu = cercle + G;
            set->m_pDxf->AjouteCercle3D(vu.m_Param[9], vu.m_Param[10], vu.m_Param[11],
                                        vu.m_Param[12], vu.m_Param[13], vu.m_Param[14],
                                        vu.m_Param[15]);
            set->m_pDxf->AjouteInsert(vu.GetCentre(), formatC("%d", k - 1).c_str(), M);
        }
        const double L = M;
        aj::Normales eq(7);
        aj::imprimeInconnues("\nMatrice des inconnues :", cercle);
        double g[7];
        for (int i = 0; i < n; ++i) {
            const CLinePoint* rec = aj::point(*points, i);
            const CPoint3d P = rec->m_Pt;
            const double l = (rec->m_Emq * cercle.GetOrientation()).dist3d();
            const double w1 = l == 0 ? 100000 : 1 / (l * l);
            W = std::max(W, w1);
            const double f1 = cercle.Equation(0, P);
            aj::derive(x, 6, kPas, f1, [&] { return cercle.Equation(0, P); }, g);
            g[6] = 0;
            eq.ajoute(w1, -f1, g);
            const double w2 = aj::inverseEmq(P - cercle.GetCentre(), rec->m_Emq);
            W = std::max(W, w2);
            const double f2 = cercle.DistanceAxe(P);
            aj::derive(x, 7, kPas, f2, [&] { return cercle.DistanceAxe(P); }, g);
            eq.ajoute(w2, -f2, g);
        }
        const double f3 = cercle.Equation(5, CPoint3d());
        for (double& v : g) v = 0;
        aj::derive(x + 3, 3, kPas, f3, [&] { return cercle.Equation(5, CPoint3d()); }, g + 3);
        eq.ajoute(1000 * W, -f3, g);
        eq.matrices(A, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(A);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        if (aj::resout(A, b, c, M) != 0) {
            mprintf("\nInversion de Matrice Impossible");
            return 0;
        }
        for (unsigned j = 0; j < 7; ++j) x[j] += c.at(j, 0);
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(c);
        aj::correctionMax(M, kConvergence, "0.00001");
        if ((M > 1.5 * L && k > 3) || k > 25 || !aj::finis(x, 7)) {
            mprintf("\nLe calcul des Moindres Carrés diverge (%d itérations)", k);
            return 0;
        }
    }
    aj::section("\n6)Résultats", 11);
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", k - 1);
    aj::imprimeInconnues("\nMatrice des inconnues :", cercle);
    mprintf("\nNormalisation du vecteur normal :");
    cercle.Normalise();
    aj::imprimeInconnues("\nMatrice des inconnues :", cercle);
    mprintf("\nTranslation du centre du cercle :");
    cercle.Deplace(G);
    aj::imprimeInconnues("\nMatrice des inconnues (résultat final) :", cercle);
    coords.restaure();
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const CPoint3d P = aj::point(*points, i)->m_Pt;
        const double f1 = cercle.Equation(0, P), f2 = cercle.DistanceAxe(P);
        s1 += f1 * f1;
        s2 += f2 * f2;
    }
    cercle.m_Emq[0] = std::sqrt(s1 / n);
    cercle.m_Emq[1] = std::sqrt(s2 / n);
    cercle.m_Emq[2] = 0;
    set->m_Cercle = cercle;
    return 1;
}
