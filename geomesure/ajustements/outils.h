// Internal helpers of the geometric fits: listing, exact restoring of the
// points' coordinates, finite checks, direction-dependent weights.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/CPoint3d.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"

class Matrice;
class CObjetGeom;

namespace geomesure::ajustement {

// Per-point listings are skipped when console output is off (they cost
// more than the fit on large tables).
inline bool listage() { return mprintEnabled > 0; }

// A line feed and n times c.
void trait(char c, int n);
// "\n<title>" between two lines of n '-'.
void section(const char* titre, int n);
// The head of an iterative fit's listing, up to the title of its third
// section (the approximate solution, which each fit then describes):
// "CALCUL : <OBJET> MOINDRES CARRES", the divergence limits (iterations
// beyond iterAccroissement with a growth > 1.5, or beyond iterMax), the
// convergence threshold as printed, and the number of points.
void enteteMCarre(const char* objet, int iterAccroissement, int iterMax, const char* convergence,
                  int n);
// The matrix on the console when the listing is on.
void imprime(const Matrice& m);
// The title, then the object's parameters as a matrix (imprime).
void imprimeInconnues(const char* titre, const CObjetGeom& objet);

inline bool fini(const CPoint3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool finis(const double* v, int n);

// Keeps the coordinates of every record and puts them back, bit for bit,
// when it goes (so a fit leaves the caller's table as it found it); a
// table centre never moved is left alone.
class Coordonnees {
public:
    explicit Coordonnees(CLinesPoints& points);
    ~Coordonnees();
    Coordonnees(const Coordonnees&) = delete;
    Coordonnees& operator=(const Coordonnees&) = delete;
    // Subtracts g from every point.
    void centre(const CPoint3d& g);
    // The original coordinates back now.
    void restaure();
    // The coordinates kept, in table order.
    const std::vector<CPoint3d>& origine() const { return m_Origine; }

private:
    CLinesPoints& m_Points;
    std::vector<CPoint3d> m_Origine;
    bool m_Deplaces = false;  // centre moved the records
};

inline CLinePoint* point(CLinesPoints& t, int i) { return t.At(static_cast<unsigned>(i)); }

// 1 / (RMS along v): |v| / |v (.) sigma|; along no direction (v = 0) the
// mean RMS |sigma| / sqrt(3) stands for it.
double inverseEmq(const CPoint3d& v, const CPoint3d& sigma);

}  // namespace geomesure::ajustement

namespace geomesure::ajustement {
// The largest triangle of the points (plane fit rules); 0 with the printed
// message when there is none.
int triangleMax(CLinesPoints& t, int& i1, int& i2, int& i3);
// The same over coordinates in an array.
int triangleMax(const std::vector<CPoint3d>& p, int& i1, int& i2, int& i3);
}  // namespace geomesure::ajustement

namespace geomesure::ajustement {
// Omega, phi, kappa (radians) of the frame whose X axis is along x and
// whose XY plane holds y: the rotation has the frame's axes as columns, so
// that GetAxeX of the angles gives x back. False when x or x × y is
// shorter than 1e-5.
bool anglesDeRepere(const CPoint3d& x, const CPoint3d& y, double angles[3]);
}  // namespace geomesure::ajustement

class CEllipse;
namespace geomesure::ajustement {
// Weights of the ellipse's equations: the plane, 1 / |sigma (.) normal|^2
// (1 for 0); the ellipse, 1 / (RMS along p - nearest)^2 (1 on the ellipse
// or at its centre).
double poidsPlanEllipse(const CEllipse& e, const CPoint3d& sigma);
double poidsEllipse(const CEllipse& e, const CPoint3d& p, const CPoint3d& sigma);
}  // namespace geomesure::ajustement

namespace geomesure::ajustement {
// g[j] = (f() with params[j] + eps - r) / eps for j in [0, n), each
// parameter put back after its step.
template <class F>
void derive(double* params, int n, double eps, double r, F&& f, double* g)
{
    for (int j = 0; j < n; ++j) {
        const double garde = params[j];
        params[j] += eps;
        g[j] = (f() - r) / eps;
        params[j] = garde;
    }
}
// Inverts N and solves c = N^-1 b: 0, the inversion's status code when N
// is singular, -1 when the solution is not finite. m: the largest |c[j]|.
int resout(Matrice& N, Matrice& b, Matrice& c, double& m);
// "\ncorrection maximum : %.5f " and "(<seuil)" or "(>seuil)".
void correctionMax(double m, double seuil, const char* texteSeuil);
}  // namespace geomesure::ajustement

namespace geomesure::ajustement {
// Normal equations of at most 8 unknowns, summed in place (the upper half)
// and handed over as Matrice once complete.
class Normales {
public:
    explicit Normales(int n) : m_n(n) {}
    // N += w a a^T, b += w a r.
    void ajoute(double w, double r, const double* a)
    {
        for (int i = 0; i < m_n; ++i) {
            const double wa = w * a[i];
            for (int j = i; j < m_n; ++j) m_N[i][j] += wa * a[j];
            m_b[i] += wa * r;
        }
    }
    // N (n x n, both halves) and b (n).
    void matrices(Matrice& N, Matrice& b) const;

private:
    int m_n;
    double m_N[8][8] = {};
    double m_b[8] = {};
};
}  // namespace geomesure::ajustement
