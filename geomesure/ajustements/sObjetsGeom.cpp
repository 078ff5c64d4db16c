#include "geomesure/ajustements/sObjetsGeom.h"

#include <cmath>

#include "fundal/numerics/Matrice.h"
#include "geomesure/ajustements/outils.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"

namespace aj = geomesure::ajustement;

sObjetsGeom::sObjetsGeom(void* parent) : m_pParent(parent) { g_VAdudParams.LoadEmqGeom(); }

sObjetsGeom::~sObjetsGeom()
{
    delete m_pObjetCourant;
    delete m_pDxf;
}

namespace {

void enteteSphere(int n)
{
    aj::enteteMCarre("SPHERE", 3, 25, "0.0001", n);
    mprintf("\nLa solution approchée est la sphère de centre le barycentre de l'ensemble des "
            "points");
    mprintf("\net de rayon la distance moyenne entre le barycentre et l'ensemble des points");
}

}  // namespace

int sObjetsGeom::MCarreSphere(CLinesPoints* points)
{
    constexpr double eps = 0.0001;
    m_Sphere.Reinitialise();
    const int n = points ? points->GetSize() : 0;
    enteteSphere(n);
    if (n == 0) return 0;
    aj::Coordonnees coords(*points);
    const CPoint3d g = points->Barycentre();
    mprintf("\nbarycentre( %.4f , %.4f , %.4f )", g.x, g.y, g.z);
    double somme = 0;
    for (int i = 0; i < n; ++i) somme += (aj::point(*points, i)->m_Pt - g).dist3d();
    CSphere s(CPoint3d(), somme / n);
    mprintf("\nrayon moyen : %.4f", s.m_Param[12]);
    mprintf("\ntranslation des coordonnées dans le repère centré sur le barycentre");
    coords.centre(g);
    aj::section("\n4)Equations/Inconnues", 21);
    mprintf("\nInconnues : 4");
    mprintf("\n   * Xc, Yc, Zc, R");
    mprintf("\nEquations : %d", n);
    mprintf("\n   * Distance des points au centre = rayon");
    aj::section("\n5)Calcul itératif", 17);

    Matrice N, b, dx;
    double precedente = 1e10;
    int k = 0;
    while (precedente > eps) {
        ++k;
        mprintf("\n");
        mprintf("\n* Itération %d", k);
        aj::trait('-', 15);
        aj::imprimeInconnues("\nMatrice des inconnues :", s);
        aj::Normales eq(4);
        double gr[4];
        for (int i = 0; i < n; ++i) {
            CLinePoint* rec = aj::point(*points, i);
            const CPoint3d p = rec->m_Pt;
            const double w = s.Poids(0, rec);
            const double r = s.Equation(0, p);
            aj::derive(s.m_Param + 9, 4, eps, r, [&] { return s.Equation(0, p); }, gr);
            eq.ajoute(w, -r, gr);
        }
        eq.matrices(N, b);
        mprintf("\n\nMatrice des mesures :");
        aj::imprime(N);
        mprintf("\n\nMatrice des résidus :");
        aj::imprime(b);
        double m;
        if (aj::resout(N, b, dx, m) != 0) {
            mprintf("\nInversion de Matrice Impossible");
            return 0;
        }
        for (int j = 0; j < 4; ++j) s.m_Param[9 + j] += dx.at(static_cast<unsigned>(j), 0);
        mprintf("\n\nMatrice des corrections :");
        aj::imprime(dx);
        aj::correctionMax(m, eps, "0.0001");
        if ((m > 1.5 * precedente && k > 3) || k > 25) {
            mprintf("\nLe calcul des Moindres Carrés diverge (%d itérations)", k);
            return 0;
        }
        precedente = m;
    }
    aj::section("\n6)Résultats", 11);
    mprintf("\nLe calcul des Moindres Carrés a convergé");
    mprintf("\nnombre d'itérations : %d", k);
    aj::imprimeInconnues("\nMatrice des inconnues :", s);
    mprintf("\nTranslation du centre de la sphère :");
    s.Deplace(g);
    aj::imprimeInconnues("\nMatrice des inconnues (résultat final) :", s);
    coords.restaure();
    double e = 0;
    for (int i = 0; i < n; ++i) {
        const double r = s.Equation(0, aj::point(*points, i)->m_Pt);
        e += r * r;
    }
    s.m_Emq[0] = std::sqrt(e / n);
    m_Sphere = s;
    return 1;
}
