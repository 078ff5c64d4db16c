// The ellipse fit: start frame from the plane fit, numeric derivatives of
// the plane and radial distances.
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
constexpr double kConvergence = 0.0001;

void entete(int n)
{
    aj::enteteMCarre("ELLIPSE", 20, 40, "0.0001", n);
    mprintf("\nLa solution approchée est l'ellipse incluse dans le plan MC de l'ensemble des "
            "points,");
    mprintf("\nde centre le barycentre de l'ensemble des points");
    mprintf("\nPour le grand axe on prend la direction du centre vers le point qui en est le plus "
            "éloigné.");
    mprintf("\na et b sont respectivement les distances vers le point le plus éloigné et vers le "
            "plus proche.");
}

}  // namespace

int C_MCarreEllipse(sObjetsGeom* set, CLinesPoints* points)
{
    if (!set) return 0;
    set->m_Ellipse = CEllipse();
    const int n = points ? points->GetSize() : 0;
    entete(n);
    if (n == 0) return 0;
    aj::Coordonnees coords(*points);
    const CPoint3d G = points->Barycentre();
    mprintf("\nbarycentre( %.4f , %.4f , %.4f )", G.x, G.y, G.z);
    const bool trace = set->m_pDxf && set->m_bDessin;
    if (trace)
        for (int i = 0; i < n; ++i) {
            const CLinePoint* r = aj::point(*points, i);
            set->m_pDxf->AjoutePoint(r->m_Pt, (CString("P") + r->m_Nom).c_str());
        }
    mprintf("\ntranslation des coordonnées dans le repère centré sur le barycentre");
    coords.centre(G);
    double grand = 0, petit = 1e10;
    CPoint3d loin;
    for (int i = 0; i < n; ++i) {
        const CPoint3d& p = aj::point(*points, i)->m_Pt;
        const double l = p.dist3d();
        if (l > grand) {
            grand = l;
            loin = p;
        }
        if (l < petit) petit = l;
    }
    mprintf("\nPetit axe : %.4f, Grand axe : %.4f", petit, grand);
    const CPoint3d u = grand > 0 ? loin / grand : CPoint3d(1, 0, 0);
    double angles[3] = {0, 0, 0};
    if (C_MCarrePlan(set, points)) {
        const CPoint3d v = set->m_Plan.GetNormale().crossProduct(u);
        if (!aj::anglesDeRepere(u, v, angles)) angles[0] = angles[1] = angles[2] = 0;
    }
    CEllipse e(0, 0, 0, angles[0], angles[1], angles[2], grand, petit);
    double* x = e.m_Param + 9;
    aj::section("\n4)Equations/Inconnues", 21);
    mprintf("\nInconnues : 8");
    mprintf("\n   * Xc, Yc, Zc, omega, phi, kappa, a, b");
    mprintf("\nEquations : %d", 2 * n);
    mprintf("\n   * Distance des points au plan de l'ellipse = 0");
    mprintf("\n   * Distance des projections des points sur le plan à l'ellipse = 0");
    aj::section("\n5)Calcul itératif", 17);

    Matrice A, b, c;
    double M = 1e10;
    int k = 1;
    for (; M > kConvergence; ++k) {
        mprintf("\n");
        mprintf("\n* Itération %d", k);
        aj::trait('-', 15);
        if (trace) {
            const double s = std::min(x[6], x[7]);
            const CPoint3d O = e.GetCentre() + G;
            set->m_pDxf->AjouteFleche(O, e.GetAxeZ() * s);
            set->m_pDxf->AjouteFleche(O, e.GetAxeX() * x[6]);
            set->m_pDxf->AjouteFleche(O, e.GetAxeY() * x[7]);
            set->m_pDxf->AjouteEllipse(e + G);
            set->m_pDxf->AjoutePoint(O, formatC("%d", k - 1).c_str());
        }
        const double L = M;
        aj::Normales eq(8);
        aj::imprimeInconnues("\nMatrice des inconnues :", e);
        double g[8];
        for (int i = 0; i < n; ++i) {
            const CLinePoint* rec = aj::point(*points, i);
            const CPoint3d P = rec->m_Pt;
            const double w1 = aj::poidsPlanEllipse(e, rec->m_Emq);
            const double f1 = e.Equation(0, P);
            aj::derive(x, 8, kPas, f1, [&] { return e.Equation(0, P); }, g);
            eq.ajoute(w1, -f1, g);
            CPoint3d proche;
            const double f2 = e.Distance(P, &proche);
            if (f2 < 0) {
                mMessageBox(0, "!Ellipse", "%s", "Distance point-ellipse non trouvée");
                return 0;
            }
            if (trace)
                set->m_pDxf->AjoutePoint(proche + G, formatC("%d.%s", k, rec->m_Nom).c_str());
            const double w2 = aj::poidsEllipse(e, P, rec->m_Emq);
            // A step that puts the centre on the point's projection gives
            // no slope.
            aj::derive(x, 8, kPas, f2, [&] {
                const double d = e.Distance(P);
                return d < 0 ? f2 : d;
            }, g);
            eq.ajoute(w2, -f2, g);
            if (aj::listage()) mprintf("\nPoint %d, Vi plan = %10f, Vi ell = %10f", i, f1, f2);
        }
        eq.matrices(A, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(A);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        if (aj::resout(A, b, c, M) != 0) {
            mprintf("\nInversion de Matrice Impossible");
            return 0;
        }
        for (unsigned j = 0; j < 8; ++j) x[j] += c.at(j, 0);
        e.Normalise();
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(c);
        aj::imprimeInconnues("\nNouvelle Matrice des inconnues :", e);
        aj::correctionMax(M, kConvergence, "0.0001");
        if ((M > 1.5 * L && k > 20) || k > 40 || !aj::finis(x, 8)) {
            mprintf("\nLe calcul des Moindres Carrés diverge (%d Iter)", k);
            return 0;
        }
    }
    aj::section("\n6)Résultats", 11);
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", k - 1);
    aj::imprimeInconnues("\nMatrice des inconnues :", e);
    mprintf("\nTranslation du centre de l'ellipse");
    e.Deplace(G);
    aj::imprimeInconnues("\nMatrice des inconnues (résultat final) :", e);
    coords.restaure();
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const CPoint3d P = aj::point(*points, i)->m_Pt;
        const double f1 = e.Equation(0, P), f2 = e.Distance(P);
        s1 += f1 * f1;
        s2 += f2 * f2;
    }
    e.m_Emq[0] = std::sqrt(s1 / n);
    e.m_Emq[1] = std::sqrt(s2 / n);
    set->m_Ellipse = e;
    return 1;
}
