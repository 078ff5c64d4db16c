// The cylinder fit from a given direction of its central line.
#include <cmath>
#include <vector>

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

void entete(int n, double ax, double ay, double az)
{
    aj::enteteMCarre("CYLINDRE", 5, 25, "0.0001", n);
    mprintf("\nLa solution approchée est le cylindre de centre le barycentre de l'ensemble des "
            "points");
    mprintf("\net de rayon la distance moyenne entre le barycentre et l'ensemble des points.");
    mprintf("\nL'axe est choisi après un balayage itératif des coordonnées angulaires "
            "sphériques :");
    mprintf("\nOn prend l'axe qui donne au calcul l'emq le plus favorable.");
    mprintf("\nVecteur directeur de l'axe : ( %f , %f , %f )", ax, ay, az);
}

// |v|, as CPoint3d::dist3d computes it.
inline double longueur(const CPoint3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Distance to the central line minus the radius, on the seven unknowns
// (|A| given: it depends on no point).
inline double residu(const double* x, double longueurA, const CPoint3d& p)
{
    const CPoint3d C(x[0], x[1], x[2]), A(x[3], x[4], x[5]);
    return longueur(A.crossProduct(p - C)) / longueurA - x[6];
}

}  // namespace

int C_MCarreCylindre(sObjetsGeom* set, CLinesPoints* points, double ax, double ay, double az)
{
    if (!set) return 0;
    CCircle& objet = set->m_Cylindre;
    objet = CCircle();
    const int n = points ? points->GetSize() : 0;
    entete(n, ax, ay, az);
    if (n == 0) return 0;
    aj::Coordonnees coords(*points);
    const CPoint3d G = points->Barycentre();
    mprintf("\nbarycentre( %.4f , %.4f , %.4f )", G.x, G.y, G.z);
    const bool trace = set->m_pDxf && set->m_bDessin;
    double somme = 0;
    for (int i = 0; i < n; ++i) {
        const CLinePoint* r = aj::point(*points, i);
        if (trace) set->m_pDxf->AjouteInsert(r->m_Pt, r->m_Nom, r->m_Pt.z);
        somme += coords.origine()[static_cast<std::size_t>(i)].dist3dTo(G);
    }
    mprintf("\nrayon moyen : %.4f", somme / n);
    mprintf("\ntranslation des coordonnées dans le repère centré sur le barycentre");
    // The fit runs on the copy of the coordinates, centred as it reads
    // them, and on a copy of the RMS (the records are not read during it).
    const std::vector<CPoint3d>& O = coords.origine();
    std::vector<CPoint3d> E(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) E[static_cast<std::size_t>(i)] = aj::point(*points, i)->m_Emq;
    CCircle cyl(0, 0, 0, ax, ay, az, somme / n);
    double* x = cyl.m_Param + 9;
    aj::section("\n4)Equations/Inconnues", 21);
    mprintf("\nInconnues : 7");
    mprintf("\n   * Xc, Yc, Zc, a, b, c, R");
    mprintf("\nEquations : %d", n + 2);
    mprintf("\n   * Distance des points au cylindre = 0");
    mprintf("\n   * norme(vecteur directeur de l'axe) = 1");
    mprintf("\n   * distance(centre du cylindre, barycentre projeté sur l'axe) = 0");
    aj::section("\n5)Calcul itératif", 17);

    Matrice N, b, c;
    double precedente = 1e10, wmax = 0;
    int k = 1;
    for (;; ++k) {
        if (precedente <= kConvergence) break;
        mprintf("\n");
        mprintf("\n* Itération %d", k);
        aj::trait('-', 15);
        if (trace)
            set->m_pDxf->AjouteInsert(cyl.GetCentre() + G, formatC("%d", k - 1).c_str(),
                                      precedente);
        aj::Normales eq(7);
        aj::imprimeInconnues("\nMatrice des inconnues :", cyl);
        double g[7];
        // |A| and |A| with each of its steps, for every point.
        double lA[7];
        lA[0] = longueur(CPoint3d(x[3], x[4], x[5]));
        for (int j = 3; j < 6; ++j) {
            const double garde = x[j];
            x[j] += kPas;
            lA[j - 2] = longueur(CPoint3d(x[3], x[4], x[5]));
            x[j] = garde;
        }
        for (int i = 0; i < n; ++i) {
            const CPoint3d Q = O[static_cast<std::size_t>(i)] - G;
            const double w = aj::inverseEmq(Q - cyl.GetCentre(), E[static_cast<std::size_t>(i)]);
            if (w > wmax) wmax = w;
            const double r = residu(x, lA[0], Q);
            for (int j = 0; j < 7; ++j) {
                const double garde = x[j];
                x[j] += kPas;
                g[j] = (residu(x, j >= 3 && j < 6 ? lA[j - 2] : lA[0], Q) - r) / kPas;
                x[j] = garde;
            }
            eq.ajoute(w, -r, g);
        }
        const double W = 1000 * wmax;
        auto norme = [&] { return CPoint3d(x[3], x[4], x[5]).dist3d() - 1; };
        double r = norme();
        for (double& v : g) v = 0;
        aj::derive(x + 3, 3, kPas, r, norme, g + 3);
        eq.ajoute(W, -r, g);
        auto pied = [&] { return CPoint3d(x[0], x[1], x[2]).scalarProduct(CPoint3d(x[3], x[4], x[5])); };
        r = pied();
        g[6] = 0;
        aj::derive(x, 6, kPas, r, pied, g);
        eq.ajoute(W, -r, g);
        eq.matrices(N, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(N);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        double m = 0;
        if (aj::resout(N, b, c, m) != 0) {
            mprintf("\nInversion de Matrice Impossible");
            return 0;
        }
        for (unsigned j = 0; j < 7; ++j) x[j] += c.at(j, 0);
        cyl.Normalise();
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(c);
        aj::correctionMax(m, kConvergence, "0.0001");
        if ((m > 1.5 * precedente && k > 5) || k > 25 || !aj::finis(x, 7)) {
            mprintf("\nLe calcul des Moindres Carrés diverge (%d Iter)", k);
            return 0;
        }
        precedente = m;
    }
    aj::section("\n6)Résultats", 11);
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", k - 1);
    aj::imprimeInconnues("\nMatrice des inconnues :", cyl);
    mprintf("\nNormalisation du vecteur normal");
    cyl.Normalise();
    aj::imprimeInconnues("\nMatrice des inconnues :", cyl);
    mprintf("\nTranslation du centre du cercle");
    cyl.Deplace(G);
    aj::imprimeInconnues("\nMatrice des inconnues (résultat final) :", cyl);
    coords.restaure();
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const double e = residu(x, longueur(CPoint3d(x[3], x[4], x[5])), aj::point(*points, i)->m_Pt);
        s += e * e;
    }
    cyl.m_Emq[0] = cyl.m_Emq[1] = 0;
    cyl.m_Emq[2] = std::sqrt(s / n);
    cyl.m_Param[17] = 0;
    objet = cyl;
    return 1;
}
