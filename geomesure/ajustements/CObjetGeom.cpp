/*
 * Shared ground of the fitted objects: text output of unknowns and results, the test for a missing
 * result, frame axes, distance to an axis and the building of normal equations. The kinds differ
 * in how they use m_Param, so these helpers rely on its layout: unknowns from index 9, centre
 * first for those that call GetCentre, radius at 15 for DistanceAxe.
 */
#include "geomesure/ajustements/CObjetGeom.h"

#include <cmath>

#include "fundal/geometry/Mat3D.h"
#include "fundal/numerics/Matrice.h"
#include "fundal/strings/NumText.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudParams.h"

using fundal::formatC;

CObjetGeom::CObjetGeom(int type, int nbInconnues, int nbEquations, int nbContraintes)
    : m_Type(type), m_NbInconnues(nbInconnues), m_NbEquations(nbEquations),
      m_NbContraintes(nbContraintes)
{
}

CString CObjetGeom::GetStrParam()
{
    CString s;
    for (int i = 0; i < m_NbInconnues; ++i)
        s += formatC("%.30f;", geomesure::fini(m_Param[9 + i]));
    return s;
}

CString CObjetGeom::emqTexte(const double* v, int n) const
{
    // The format is itself built by a format: with 3 decimals "%%.%df;" becomes "%.13f;".
    const CString format =
        formatC("%%.%df;", geomesure::chiffreDecimales(g_VAdudParams.m_NbDecDist) + 10);
    CString s;
    for (int i = 0; i < n; ++i) s += formatC(format.c_str(), geomesure::fini(v[i]));
    return s;
}

CString CObjetGeom::rapport(const CString& texte) const
{
    return EstNul() ? CString(" (Le calcul a échoué)") : texte;
}

bool CObjetGeom::EstNul() const
{
    // The range is the same for all kinds, so a kind with fewer unknowns must leave the rest at 0:
    // a line uses 9 to 14, and a value left in 15 or 16 would hide its failure.
    for (int i = 9; i <= 16; ++i)
        if (!(m_Param[i] == 0)) return false;
    return true;
}

namespace {

CPoint3d axe(const double* angles, const CPoint3d& e)
{
    // Rotating a base vector yields one column of the rotation, the frame's axis. This has meaning
    // when m_Param[12..14] hold angles; a circle keeps its normal there.
    const Mat3D r = Mat3D::MOmegaPhiKappa(angles[0], angles[1], angles[2]);
    CPoint3d out;
    r.ApplyRot(out, &e);
    const double l = out.dist3d();
    return l > 0 ? out / l : out;
}

}  // namespace

CPoint3d CObjetGeom::GetAxeX() const { return axe(m_Param + 12, {1, 0, 0}); }
CPoint3d CObjetGeom::GetAxeY() const { return axe(m_Param + 12, {0, 1, 0}); }
CPoint3d CObjetGeom::GetAxeZ() const { return axe(m_Param + 12, {0, 0, 1}); }

double CObjetGeom::DistanceAxe(const CPoint3d& p) const
{
    const CPoint3d o = GetOrientation();
    // Negative inside the radius. Orientation (0, 0, 2), centre at the origin, p (3, 4, 7) and
    // radius 2 give 10 / 2 - 2 = 3. The orientation must not be zero.
    return o.crossProduct(p - GetCentre()).dist3d() / o.dist3d() - m_Param[15];
}

void CObjetGeom::GetParamMatrice(Matrice& m) const
{
    m.SetNul(m_NbInconnues, 0);
    for (int i = 0; i < m_NbInconnues; ++i) m[static_cast<unsigned>(i)][0] = m_Param[9 + i];
}

void AjouteEquation(Matrice& N, Matrice& b, double w, double r, const double* a, int n)
{
    for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
        for (unsigned j = i; j < static_cast<unsigned>(n); ++j) {
            N[j][i] += w * a[i] * a[j];
            // Copied, not added, so the two halves stay equal. N and b must be zeroed before the
            // first observation: w = 2, r = 3 and a = (1, 4) add 2, 8, 8, 32 to N and 6, 24 to b.
            N[i][j] = N[j][i];
        }
        b[i][0] += w * a[i] * r;
    }
}

const char* NomType(int type)
{
    switch (type) {
    case 1: return "Plan";
    case 2: return "Cercle";
    case 3: return "Cylindre";
    case 4: return "Sphère";
    case 5: return "Ellipse";
    case 6: return "Helmert";
    case 7: return "Droite";
    default: return "";
    }
}

CString ColonnesType(const CObjetGeom& objet)
{
    const char* debut = "OK:40!No:0060!_X:0120!_Y:0120!_Z:0120!Poid:0040!";
    switch (objet.m_Type) {
    case 1: return CString(debut) + "G-EP:0130!";
    case 7: return CString(debut) + "G-ED:0130!";
    case 2: return CString(debut) + "G-EP:0117!G-EC:0117!";
    case 3: return CString(debut) + "G-EC:0130!";
    case 4: return CString(debut) + "G-ES:0130!";
    case 5: return CString(debut) + "G-EP:0117!G-EE:0117!";
    case 6:
        // The Helmert layouts do not use the common start, and their last column has no closing
        // "!", unlike the other kinds; a column appended to them needs one first.
        if (objet.m_Dimension == 3)
            return "OK:40!No:0060!_X:0120!_Y:0120!_Z:0120!mX:0065!mY:0065!mZ:0065!G-HX:0120!"
                   "G-HY:0120!G-HZ:0120!G-EH:0125!G-EX:0075!G-EY:0075!G-EZ:0075";
        return "OK:40!No:0060!_X:0120!_Y:0120!mX:0065!mY:0065!G-HX:0120!G-HY:0120!G-EH:0125!"
               "G-EX:0075!G-EY:0075";
    default: return "???";
    }
}
