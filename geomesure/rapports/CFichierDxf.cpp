/*
 * Survey results are turned into DXF text held in memory as separate pieces: layers, block,
 * viewport and entities. The drawing methods reduce their shape to segments that go through the
 * first AjouteLigne, while AjouteInsert appends its own text to the same m_Entites. Ecrire joins
 * the pieces in section order and writes them in one go. Sizes, error scale, colours and current
 * layer are read when an entity is added, so CalculeTailles has to run before the calls that
 * depend on it. Points given to AjoutePoint are the exception: they become text inside Ecrire,
 * with the size in force then.
 */
#include "geomesure/rapports/CFichierDxf.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/CEllipse.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/process.h"

using fundal::formatC;

namespace {

// One NaN or infinite value refuses the whole set. AjouteLigne relies on this to drop segments
// whose construction divided by a zero length.
bool finis(std::initializer_list<double> valeurs)
{
    for (double v : valeurs)
        if (!std::isfinite(v)) return false;
    return true;
}

// An INSERT's coordinate or altitude: empty or not finite is 0.
double ou0(double v) { return v == _RVIDE || !std::isfinite(v) ? 0.0 : v; }

}  // namespace

CFichierDxf::CFichierDxf(const char* name, int flags) : m_Chemin(name ? name : "")
{
    if (flags & 1) {
        // Two digits for each part keep the suffix at a fixed width: 14:05:09 gives "-140509".
        const std::time_t maintenant = std::time(nullptr);
        std::tm t{};
        localtime_r(&maintenant, &t);
        m_Chemin += formatC("-%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
    }
    m_Chemin += ".dxf";
    AjouteCalque("0", 7);
    AjouteCalque("NUM", 7);
    // A negative colour number switches a DXF layer off and keeps the colour, here 7, for when the
    // viewer turns it on.
    AjouteCalque("ALTI", -7);
    // Block coordinates are multiplied by the scale of each INSERT, so the circle of radius 0.3 is
    // drawn with radius 0.3 x m_Taille. DXF reads this text as pairs of lines, a group code then
    // its value; adding or losing a single line shifts everything after it.
    m_Blocs =
        "0\nBLOCK\n8\n0\n2\nPOINT\n70\n2\n10\n0.0\n20\n0.0\n30\n0.0\n3\nPOINT\n"
        "0\nCIRCLE\n5\n214\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n0.3\n"
        "0\nPOINT\n5\n210\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
        "0\nATTDEF\n5\n215\n8\nNUM\n10\n0.0\n20\n0.7\n30\n0.0\n40\n2.0\n1\nNC\n11\n0.0\n21\n0.0"
        "\n31\n0.0\n3\n\n2\nNUM\n70\n"
        "0\n74\n1\n1001\nACDBATTR\n1070\n0\n1070\n1\n"
        "0\nATTDEF\n5\n216\n8\nALTI\n10\n0\n20\n-2.0\n30\n0.0\n40\n2.0\n1\n0\n11\n0.0\n"
        "21\n0.0\n31\n0.0\n3\n\n2\nALTI\n70\n0\n74\n3\n1001\nACDBATTR\n1070\n0\n1070\n1\n"
        "0\nENDBLK\n5\n202\n8\n0\n";
    DefinitVue(0, 100, 0, 100);
}

// The point table belongs to this object, which is why copying is deleted in the class. When
// AjoutePoint was never called the pointer is null and delete does nothing.
CFichierDxf::~CFichierDxf() { delete m_pPoints; }

void CFichierDxf::DefinitVue(double xmin, double xmax, double ymin, double ymax)
{
    const double dx = xmax - xmin, dy = ymax - ymin;
    // A box of 100 x 100 gives 150, since 100 exceeds 66.7; a box of 300 x 100 gives 300, since
    // 100 does not exceed 200.
    const double hauteur = dy > dx / 1.5 ? 1.5 * dy : dx;
    // The text is assigned afresh, not appended, so the last call replaces the constructor's view.
    m_Vport =
        "0\nTABLE\n2\nVPORT\n70\n1\n0\nVPORT\n2\n*ACTIVE\n70\n0\n10\n0.0\n20\n0.0\n11\n1.0\n21\n"
        "1.0\n";
    m_Vport += formatC("12\n%f\n22\n%f\n", geomesure::fini((xmin + xmax) / 2),
                       geomesure::fini((ymin + ymax) / 2));
    m_Vport +=
        "13\n0.0\n23\n0.0\n14\n100.0\n24\n100.0\n15\n100.0\n25\n100.0\n16\n0.0\n26\n0.0\n36\n"
        "1.0\n17\n0.0\n27\n0.0\n37\n0.0\n";
    m_Vport += formatC("40\n%f\n", geomesure::fini(hauteur));
    m_Vport +=
        "41\n2\n42\n50.0\n43\n0.0\n44\n0.0\n50\n0.0\n51\n0.0\n71\n0\n72\n1000\n73\n1\n74\n1\n75"
        "\n0\n76\n0\n77\n0\n78\n0\n0\nENDTAB\n";
}

void CFichierDxf::AjouteCalque(const char* name, int colour)
{
    m_Calques += formatC("0\nLAYER\n2\n%s\n70\n0\n62\n%d\n6\nCONTINUOUS\n", name ? name : "",
                         colour);
}

void CFichierDxf::AjouteLigne(double x1, double y1, double z1, double x2, double y2, double z2,
                              int colour)
{
    // The segment is left out whole, because "%f" would otherwise write "nan" or "inf" where a
    // reader expects a number.
    if (!finis({x1, y1, z1, x2, y2, z2})) return;
    m_Entites += formatC(
        "0\nLINE\n5\n\n8\n%s\n62\n%d\n10\n%f\n20\n%f\n30\n%f\n11\n%f\n21\n%f\n31\n%f\n",
        m_Calque.c_str(), colour, x1, y1, z1, x2, y2, z2);
}

void CFichierDxf::AjouteLigne(const CPoint3d& a, const CPoint3d& b, int colour)
{
    AjouteLigne(a.x, a.y, a.z, b.x, b.y, b.z, colour);
}

void CFichierDxf::AjouteInsert(double x, double y, double z, const char* name, double altitude)
{
    x = ou0(x);
    y = ou0(y);
    z = ou0(z);
    altitude = ou0(altitude);
    const char* nom = name ? name : "";
    m_Entites += "0\nINSERT\n8\n" + m_CalqueInsert;
    // Most pieces from here on start with the line end that closes the value before them, so they
    // cannot be reordered or dropped singly. Code 66 with value 1 announces that attributes
    // follow, which makes the two ATTRIB and the closing SEQEND mandatory.
    m_Entites += formatC("\n66\n1\n2\nPOINT\n10\n%f\n20\n%f\n30\n%f", x, y, z);
    m_Entites += formatC("\n41\n%f\n42\n%f\n43\n%f", m_Taille, m_Taille, m_Taille);
    m_Entites += "\n0\nATTRIB\n8\nNUM";
    m_Entites += formatC("\n10\n%f\n20\n%f\n30\n%f", x, y, z);
    // The INSERT scale does not act on the attributes written here, so the text height of 2.0 in
    // the block definition is multiplied by m_Taille explicitly.
    m_Entites += formatC("\n40\n%f\n1\n%s\n11\n%f\n21\n%f\n31\n%f", 2 * m_Taille, nom, x, y, z);
    m_Entites +=
        "\n2\nNUM\n70\n0\n74\n1\n1001\nACDBATTR\n1070\n0\n1070\n1\n0\nATTRIB\n8\nALTI";
    m_Entites += formatC("\n10\n%f\n20\n%f\n30\n%f\n40\n%f\n1\n%.2f\n", x, y, z, 2 * m_Taille,
                         altitude);
    m_Entites += formatC("11\n%f\n21\n%f\n31\n%f", x, y, z);
    m_Entites += "\n2\nSALTI\n70\n0\n74\n3\n1001\nACDBATTR\n1070\n0\n1070\n1\n0\nSEQEND\n";
}

void CFichierDxf::AjouteInsert(const CPoint3d& p, const char* name, double altitude)
{
    AjouteInsert(p.x, p.y, p.z, name, altitude);
}

void CFichierDxf::AjouteVisee(double xs, double ys, double zs, double xv, double yv, double zv)
{
    const CPoint3d s(xs, ys, zs), d = CPoint3d(xv, yv, zv) - s;
    // The product with the vertical gives a horizontal vector square to the sight. For a sight of
    // (9, 0, 0) from the origin and m_Taille 1, the tip is at x = 3 and the barbs end at x = 1.5,
    // y = -0.75 and 0.75. A vertical sight leaves n null, so its head has no finite coordinates
    // and AjouteLigne drops it, keeping the shaft.
    const CPoint3d n = d.crossProduct(CPoint3d(0, 0, 1));
    AjouteLigne(s, CPoint3d(xv, yv, zv), 256);
    const CPoint3d pointe = s + d / 3;
    const CPoint3d recul = pointe - d / d.dist3d() * (1.5 * m_Taille);
    const CPoint3d cote = n / n.dist3d() * (0.75 * m_Taille);
    AjouteLigne(pointe, recul + cote, 256);
    AjouteLigne(pointe, recul - cote, 256);
}

void CFichierDxf::AjouteRectangle(double x, double y, double z, double orientation, double a,
                                  double b)
{
    int couleur = 80;
    // Without a range of errors the division below has no meaning and the colour stays 80.
    if (m_ErreurMax != m_ErreurMin) {
        // The range is cut into eight steps. With errors from 0.01 to 0.05, a = 0.03 gives step 3
        // and colour 50. The 1e-7 keeps the largest error in step 7 (colour 10) instead of step 8
        // (colour 0), and puts the smallest in step -1 (colour 90).
        const double pas =
            std::floor(8 * (a - m_ErreurMin - 1e-7) / (m_ErreurMax - m_ErreurMin));
        // Converting a NaN or infinite step to int would be undefined, so such a step keeps the
        // default colour.
        if (std::isfinite(pas)) couleur = static_cast<int>(80 - 10 * pas);
    }
    const double grand = a * m_EchelleErreur, petit = b * m_EchelleErreur;
    const double travers = orientation + _100rd;
    // The first corner is half a side along and half a side across from the centre; the others
    // follow by walking whole sides. With orientation 0 and sides 4 and 2, the corners are at (±2,
    // ±1) around the point.
    const CPoint3d p1 = CPoint3d(x, y, z).polar(orientation, grand / 2).polar(travers, petit / 2);
    const CPoint3d p2 = p1.polar(orientation, -grand);
    const CPoint3d p3 = p2.polar(travers, -petit);
    const CPoint3d p4 = p3.polar(orientation, grand);
    AjouteLigne(p1, p2, couleur);
    AjouteLigne(p2, p3, couleur);
    AjouteLigne(p3, p4, couleur);
    AjouteLigne(p4, p1, couleur);
}

void CFichierDxf::BasePlan(CPoint3d n, CPoint3d& u, CPoint3d& v)
{
    // Flooring turns a component in [0, 1e-10) into an exact 0, so the equality tests below work
    // and n.x is not a tiny positive divisor. n is a copy; the caller's vector is untouched.
    for (int i = 0; i < 3; ++i) n[i] = std::floor(n[i] / 1e-10) * 1e-10;
    // If a component of n is 0, the matching axis already lies in the plane. Otherwise u is built
    // so that its dot product with n cancels: for n = (1, 2, 3), u = (-300, 0, 100) gives -300 +
    // 300 = 0.
    if (n.x == 0) u.set(100, 0, 0);
    else if (n.y == 0) u.set(0, 100, 0);
    else if (n.z == 0) u.set(0, 0, 100);
    else u.set(-100 * n.z / n.x, 0, 100);
    v = u.crossProduct(n);
    u.normalize();
    v.normalize();
}

void CFichierDxf::AjouteFleche(const CPoint3d& origin, const CPoint3d& vector)
{
    // For a vector (0, 0, 10) from the origin, h is 2 and the head's base sits at z = 8, its
    // corners 1 either side of the shaft along u.
    const double h = vector.dist3d() / 5;
    CPoint3d u, v;
    BasePlan(vector, u, v);
    const CPoint3d pointe = origin + vector, base = origin + vector * 0.8;
    const CPoint3d a = base + u * (h / 2), b = base - u * (h / 2);
    AjouteLigne(origin, pointe, 256);
    AjouteLigne(a, pointe, 256);
    AjouteLigne(b, pointe, 256);
    AjouteLigne(b, a, 256);
}

void CFichierDxf::AjouteCercle3D(double xc, double yc, double zc, double nx, double ny,
                                 double nz, double radius)
{
    CPoint3d u, v;
    BasePlan(CPoint3d(nx, ny, nz), u, v);
    const CPoint3d c(xc, yc, zc);
    // u and v are perpendicular unit vectors, so each computed point lies at the radius from the
    // centre.
    auto point = [&](double t) { return c + u * (radius * std::cos(t)) + v * (radius * std::sin(t)); };
    const double pas = _400rd / 100;
    CPoint3d precedent = point(0);
    for (double t = pas; t < _400rd; t += pas) {
        const CPoint3d p = point(t);
        AjouteLigne(precedent, p, 256);
        precedent = p;
    }
}

void CFichierDxf::AjouteEllipse(const CEllipse& ellipse)
{
    const CPoint3d c = ellipse.GetCentre(), u = ellipse.GetAxeX(), v = ellipse.GetAxeY();
    const double a = ellipse.GetGrandAxe(), b = ellipse.GetPetitAxe();
    // The axes serve as directions and the lengths come from a and b: t = 0 gives c + a u, and a
    // quarter turn gives c + b v.
    auto point = [&](double t) { return c + u * (a * std::cos(t)) + v * (b * std::sin(t)); };
    const double pas = _400rd / 1000;
    CPoint3d precedent = point(0);
    for (int i = 1; i < 1000; ++i) {
        const CPoint3d p = point(i * pas);
        AjouteLigne(precedent, p, 256);
        precedent = p;
    }
}

void CFichierDxf::AjoutePoint(const CPoint3d& p, const char* name)
{
    if (!m_pPoints) {
        m_pPoints = new CLinesPoints(nullptr);
        m_pPoints->m_Separ = ';';
    }
    // Add receives the address of a local copy, so the caller's const point cannot be altered
    // through it.
    CPoint3d xyz = p;
    m_pPoints->Add(name, &xyz, nullptr);
}

namespace {

// For each point, the plan distance to the nearest other point at a
// non-zero distance (1e10 when there is none): the same numbers as the
// comparison of every pair, found in a uniform grid of about one point a
// cell, searched ring by ring until no nearer point can lie further out.
std::vector<double> plusProchesVoisins(const std::vector<const CLinePoint*>& v)
{
    const std::size_t n = v.size();
    std::vector<double> resultat(n, 1e10);
    if (n < 2) return resultat;
    double x0 = v[0]->m_Pt.x, x1 = x0, y0 = v[0]->m_Pt.y, y1 = y0;
    for (const CLinePoint* p : v) {
        x0 = std::min(x0, p->m_Pt.x);
        x1 = std::max(x1, p->m_Pt.x);
        y0 = std::min(y0, p->m_Pt.y);
        y1 = std::max(y1, p->m_Pt.y);
    }
    const double w = x1 - x0, h = y1 - y0;
    if (!(w > 0 || h > 0) || !std::isfinite(w) || !std::isfinite(h)) return resultat;  // all at one place
    // The first term aims at about n cells; the second keeps the grid bounded when the points are
    // nearly in line. 100 points over 100 x 25 give s = 5 and 21 x 6 cells; over 100 x 0 they give
    // s = 1 and 101 x 1.
    const double s = std::max(std::sqrt(w * h / static_cast<double>(n)), std::max(w, h) / static_cast<double>(n));
    const long nx = static_cast<long>(w / s) + 1, ny = static_cast<long>(h / s) + 1;
    auto colonne = [&](double x) { return std::min(nx - 1, static_cast<long>((x - x0) / s)); };
    auto rangee = [&](double y) { return std::min(ny - 1, static_cast<long>((y - y0) / s)); };
    // The points by cell (counting sort).
    std::vector<std::size_t> debut(static_cast<std::size_t>(nx * ny) + 1, 0), ordre(n);
    std::vector<long> cellule(n);
    for (std::size_t i = 0; i < n; ++i) {
        cellule[i] = colonne(v[i]->m_Pt.x) + rangee(v[i]->m_Pt.y) * nx;
        ++debut[static_cast<std::size_t>(cellule[i]) + 1];
    }
    // Counts were stored one slot up, so the running sum makes debut[c] the start of cell c and
    // debut[c + 1] its end: counts 2, 0, 1 become 0, 2, 2, 3. Filling advances the copy in place,
    // leaving debut intact for the searches.
    for (std::size_t c = 1; c < debut.size(); ++c) debut[c] += debut[c - 1];
    std::vector<std::size_t> place(debut.begin(), debut.end() - 1);
    for (std::size_t i = 0; i < n; ++i) ordre[place[static_cast<std::size_t>(cellule[i])]++] = i;
    const long anneauxMax = std::max(nx, ny);
    for (std::size_t i = 0; i < n; ++i) {
        const CLinePoint* p = v[i];
        const long cx = cellule[i] % nx, cy = cellule[i] / nx;
        double d = 1e10;
        auto examine = [&](long x, long y) {
            if (x < 0 || y < 0 || x >= nx || y >= ny) return;
            const std::size_t c = static_cast<std::size_t>(x + y * nx);
            for (std::size_t k = debut[c]; k < debut[c + 1]; ++k) {
                const CLinePoint* q = v[ordre[k]];
                const double e = p->m_Pt.dist2dTo(q->m_Pt);
                // Points at the same plan position as p are skipped like p itself; a zero spacing
                // would pull the mean down.
                if (q != p && e != 0 && e < d) d = e;
            }
        };
        // Ring a is two full rows plus two columns without their corners, so no cell is scanned
        // twice. A candidate found in ring 1 at 7 with s = 5 does not stop the search, as ring 2
        // may hold a nearer point; after ring 2 the limit is nearly 10 and the loop ends. The 1e-6
        // absorbs rounding at cell edges.
        for (long a = 0; a <= anneauxMax; ++a) {
            if (a == 0) {
                examine(cx, cy);
            } else {
                for (long x = cx - a; x <= cx + a; ++x) {
                    examine(x, cy - a);
                    examine(x, cy + a);
                }
                for (long y = cy - a + 1; y <= cy + a - 1; ++y) {
                    examine(cx - a, y);
                    examine(cx + a, y);
                }
            }
            // Points of the rings beyond lie at least a cells away.
            if (d <= (static_cast<double>(a) - 1e-6) * s) break;
        }
        resultat[i] = d;
    }
    return resultat;
}

}  // namespace

void CFichierDxf::CalculeTailles(CLinesPoints* points)
{
    std::vector<const CLinePoint*> valides;
    for (int i = 0; points && i < points->GetSize(); ++i) {
        const CLinePoint* p = points->At(i);
        if (p && !(p->m_Flags & 1) && p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE)
            valides.push_back(p);
    }
    const std::vector<double> plusProches = plusProchesVoisins(valides);
    m_ErreurMin = 1e10;
    m_ErreurMax = 0;
    for (const CLinePoint* p : valides) {
        if (p->m_Ellipse.x == _RVIDE) continue;
        if (p->m_Ellipse.y < m_ErreurMin) m_ErreurMin = p->m_Ellipse.y;
        if (p->m_Ellipse.y > m_ErreurMax) m_ErreurMax = p->m_Ellipse.y;
    }
    double somme = 0;
    for (double d : plusProches) somme += d;
    const double m1 = somme / static_cast<double>(plusProches.size());
    double somme2 = 0;
    int n2 = 0;
    for (double d : plusProches) {
        // The second mean ignores isolated points. Spacings 1, 1, 1, 9 have a mean of 3; the 9 is
        // not below 6, so m2 is 1.
        if (d < 2 * m1) {
            somme2 += d;
            ++n2;
        }
    }
    const double m2 = somme2 / n2;
    // Written as a negation so that a NaN, from 0 divided by 0, also takes this branch.
    if (!(m2 > 0.001)) {  // no valid point gives no number
        m_Taille = m_EchelleErreur = m_PdSize = 1.0;
        return;
    }
    m_Taille = m2 / 15;
    // The scale makes the longest error rectangle 20 symbol sizes long: with m2 = 15 and a largest
    // error of 0.05, m_Taille is 1 and the scale 400. A largest error of 0 would divide by zero,
    // so the scale is then left as it was.
    if (m_ErreurMax != 0) m_EchelleErreur = m_Taille * 20 / m_ErreurMax;
    m_PdSize = m_Taille / 6;
}

int CFichierDxf::Ecrire()
{
    if (m_pPoints) {
        for (int i = 0; i < m_pPoints->GetSize(); ++i) {
            const CLinePoint* p = m_pPoints->At(i);
            // The Z is passed twice, as the insertion height and as the altitude shown in the
            // label.
            AjouteInsert(p->m_Pt.x, p->m_Pt.y, p->m_Pt.z, p->m_Nom, p->m_Pt.z);
        }
    }
    CString t = "0\nSECTION\n2\nHEADER\n";
    t += formatC("9\n$PDSIZE\n40\n%f\n", geomesure::fini(m_PdSize));
    t += "9\n$PDMODE\n70\n0\n0\nENDSEC\n";
    t += "0\nSECTION\n2\nTABLES\n" + m_Vport + "0\nTABLE\n2\nLAYER\n70\n9\n" + m_Calques +
         "0\nENDTAB\n";
    // ACDBATTR has to be declared in the APPID table because the attributes carry extended data
    // under that name (code 1001).
    t += "0\nTABLE\n2\nAPPID\n70\n12\n0\nAPPID\n2\nACAD\n70\n0\n0\nAPPID\n2\nACADANNOTATIVE\n70\n"
         "0\n0\nAPPID\n2\nACAECLAYERSTANDARD\n70\n0\n0\nAPPID\n2\nACDBATTR\n70\n0\n0\nENDTAB\n"
         "0\nENDSEC\n";
    // The blocks come before the entities, since each INSERT refers to the block POINT by name.
    t += "0\nSECTION\n2\nBLOCKS\n" + m_Blocs + "0\nENDSEC\n";
    t += "0\nSECTION\n2\nENTITIES\n" + m_Entites + "0\nENDSEC\n0\nEOF\n";
    return geomesure::ecritTexte(m_Chemin, t, 1) ? 1 : 0;
}

int CFichierDxf::Ouvrir()
{
    // The outcome of the opening is not examined. Ecrire has to come first, as it is what puts the
    // file at m_Chemin.
    sys::openDocument(m_Chemin);
    return 1;
}
