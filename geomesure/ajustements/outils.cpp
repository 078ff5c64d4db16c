#include "geomesure/ajustements/outils.h"

#include "fundal/numerics/Matrice.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/CObjetGeom.h"

namespace geomesure::ajustement {

void trait(char c, int n)
{
    if (n > 0) mprintf("\n%s", std::string(static_cast<std::size_t>(n), c).c_str());
}

void section(const char* titre, int n)
{
    trait('-', n);
    mprintf("%s", titre);
    trait('-', n);
}

void enteteMCarre(const char* objet, int iterAccroissement, int iterMax, const char* convergence,
                  int n)
{
    const std::string titre = std::string("CALCUL : ") + objet + " MOINDRES CARRES";
    const int largeur = static_cast<int>(titre.size());
    mprintf("\n\n\n");
    trait('=', largeur);
    mprintf("\n%s", titre.c_str());
    trait('=', largeur);
    section("\n1)Paramètres du calcul", 22);
    mprintf("\nepsilon pour les différentielles : 0.0001");
    mprintf("\ncritères de divergence :");
    mprintf("\n - nombre d'itérations > %d et accroissement > 1.5", iterAccroissement);
    mprintf("\n - nombre d'itérations > %d", iterMax);
    mprintf("\ncritère de convergence :");
    mprintf("\n - correction maximum < %s", convergence);
    section("\n2)Listing des points utilisés pour le calcul", 44);
    mprintf("\nNombre de points : %d", n);
    section("\n3)Calcul de la solution approchée", 33);
}

void imprimeInconnues(const char* titre, const CObjetGeom& objet)
{
    mprintf("%s", titre);
    Matrice m;
    objet.GetParamMatrice(m);
    imprime(m);
}

void imprime(const Matrice& m)
{
    if (listage()) m.Mprint();
}

bool finis(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

Coordonnees::Coordonnees(CLinesPoints& points) : m_Points(points)
{
    m_Origine.reserve(static_cast<std::size_t>(points.GetSize()));
    for (int i = 0; i < points.GetSize(); ++i) m_Origine.push_back(point(points, i)->m_Pt);
}

Coordonnees::~Coordonnees() { restaure(); }

void Coordonnees::centre(const CPoint3d& g)
{
    m_Deplaces = true;
    for (int i = 0; i < m_Points.GetSize(); ++i) point(m_Points, i)->m_Pt -= g;
}

void Coordonnees::restaure()
{
    if (!m_Deplaces) return;
    const int n = std::min(m_Points.GetSize(), static_cast<int>(m_Origine.size()));
    for (int i = 0; i < n; ++i) point(m_Points, i)->m_Pt = m_Origine[static_cast<std::size_t>(i)];
}

double inverseEmq(const CPoint3d& v, const CPoint3d& sigma)
{
    const double l = v.dist3d();
    if (l == 0) return std::sqrt(3.0) / sigma.dist3d();
    return l / (v * sigma).dist3d();
}

}  // namespace geomesure::ajustement

#include "fundal/geometry/Mat3D.h"

namespace geomesure::ajustement {

bool anglesDeRepere(const CPoint3d& x, const CPoint3d& y, double angles[3])
{
    Mat3D r;
    r.SetIDN();
    const double vx[3] = {x.x, x.y, x.z}, vy[3] = {y.x, y.y, y.z};
    if (!r.SetFromVxVy(vx, vy)) return false;
    r.InvBySwap();
    r.GetOmegaPhiKappa(angles[0], angles[1], angles[2]);
    return true;
}

}  // namespace geomesure::ajustement

namespace geomesure::ajustement {

int resout(Matrice& N, Matrice& b, Matrice& c, double& m)
{
    if (const int code = N.Inverse()) return code;
    c = N * b;
    m = 0;
    for (unsigned j = 0; j < c.m_nLignes; ++j) {
        const double v = c.at(j, 0);
        if (!std::isfinite(v)) return -1;
        m = std::max(m, std::fabs(v));
    }
    return c.m_nLignes == b.m_nLignes ? 0 : -1;
}

void correctionMax(double m, double seuil, const char* texteSeuil)
{
    mprintf("\ncorrection maximum : %.5f %s%s)", m, m < seuil ? "(<" : "(>", texteSeuil);
}

}  // namespace geomesure::ajustement

namespace geomesure::ajustement {

void Normales::matrices(Matrice& N, Matrice& b) const
{
    N.SetNul(m_n, m_n);
    b.SetNul(m_n, 0);
    for (unsigned i = 0; i < static_cast<unsigned>(m_n); ++i) {
        for (unsigned j = i; j < static_cast<unsigned>(m_n); ++j) N[i][j] = N[j][i] = m_N[i][j];
        b[i][0] = m_b[i];
    }
}

}  // namespace geomesure::ajustement
