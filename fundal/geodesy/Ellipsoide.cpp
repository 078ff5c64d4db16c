/*
 * Keeps the list of datums and moves positions between them. DatumShift takes both translations at
 * the point, goes to geocentric metres with GeoToEcf, adds the difference and returns to angles
 * with the target's EcfToGeo. GetTranslat starts from the constants and, when a grid is named,
 * loads it through chargeGrille on first need and adds the interpolated differences. Each
 * conversion answers in its own static array, so a result must be used or copied before the same
 * method is called again.
 */
#include "fundal/geodesy/Ellipsoide.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "fundal/geodesy/GrilleTranslation.h"
#include "fundal/geodesy/LectureTexte.h"

Ellipsoide* Ellipsoide::g_pFirst = nullptr;

Ellipsoide::Ellipsoide()
{
    m_pNext = g_pFirst;
    g_pFirst = this;
}

Ellipsoide::Ellipsoide(double a, double e, double tx, double ty, double tz)
    : m_a(a), m_e(e), m_Tx(tx), m_Ty(ty), m_Tz(tz)
{
}

Ellipsoide::~Ellipsoide()
{
    // Walks the links themselves rather than the objects, so the head needs no special case. An
    // ellipsoid outside the list is simply not found.
    for (Ellipsoide** p = &g_pFirst; *p; p = &(*p)->m_pNext) {
        if (*p == this) {
            *p = m_pNext;
            break;
        }
    }
    delete[] m_pGrille;
}

// Every field, the list link and the grid pointer included.
Ellipsoide& Ellipsoide::operator=(const Ellipsoide& other) = default;

Ellipsoide* Ellipsoide::Find(const char* name)
{
    if (!name || !*name) return nullptr;
    for (Ellipsoide* e = g_pFirst; e; e = e->m_pNext)
        if (fundal::geodesie::egauxSansCasse(e->m_Nom, name)) return e;
    return nullptr;
}

// Each delete moves g_pFirst on, because the destructor unlinks the object; without that the loop
// would delete the same one twice.
void Ellipsoide::RemoveAll()
{
    while (g_pFirst) delete g_pFirst;
}

double Ellipsoide::getRayonN(double a, double e, double s)
{
    const double es = e * s;
    return a / std::sqrt(1 - es * es);
}

double* Ellipsoide::GeoToEcf(const double* geo)
{
    static double ecf[3];
    const double sl = std::sin(geo[0]), cl = std::cos(geo[0]);
    const double sp = std::sin(geo[1]), cp = std::cos(geo[1]);
    const double n = getRayonN(m_a, m_e, sp);
    ecf[0] = (n + geo[2]) * cp * cl;
    ecf[1] = (n + geo[2]) * cp * sl;
    ecf[2] = ((1 - m_e * m_e) * n + geo[2]) * sp;
    return ecf;
}

double* Ellipsoide::EcfToGeo(const double* xyz)
{
    static double geo[3];
    constexpr double pi = std::numbers::pi;
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    const double e2 = m_e * m_e;
    // The axis ratio b/a. The numerator and denominator of the latitude are both multiplied by it
    // further down, which spares a division.
    const double bp = std::sqrt(1 - e2);
    double p = std::hypot(x, y);
    const double r = std::hypot(p, z);
    double mu = pi / 2;
    if (p > 1e-5)
        mu = std::atan((z / p) * (e2 * m_a / r + bp));
    else
        p = 0;
    // The half-angle form covers all quadrants: x = -1, y = 1 gives p = 1.41421, a quotient of
    // 2.41421, and twice 67.5° is 135°. It fails as x + p nears 0, hence the other branch.
    if (x + p > 1e-7)
        geo[0] = 2 * std::atan(y / (x + p));
    else  // on the polar axis, or on the meridian opposite Greenwich
        geo[0] = p > 0 ? (y < 0 ? -pi : pi) : 0;
    const double smu = std::sin(mu), cmu = std::cos(mu);
    const double d = (p - e2 * m_a * cmu * cmu * cmu) * bp;
    double phi;
    if (d > 1e-5)
        phi = std::atan((bp * z + e2 * m_a * smu * smu * smu) / d);
    else  // on the polar axis: a pole, or the centre
        phi = z > 0 ? pi / 2 : z < 0 ? -pi / 2 : 0;
    const double sp = std::sin(phi);
    geo[1] = phi;
    // This form of the height does not divide by cos φ, so it holds at the poles, where it becomes
    // |z| less the polar radius.
    geo[2] = p * std::cos(phi) + z * sp - m_a * std::sqrt(1 - e2 * sp * sp);
    return geo;
}

int Ellipsoide::GetTranslat(const double* geo, double* t)
{
    if (!t) return 0;
    t[0] = m_Tx;
    t[1] = m_Ty;
    t[2] = m_Tz;
    if (!m_NomGrille[0] || !geo) return 1;
    if (!m_pGrille) {
        const int r = fundal::geodesie::chargeGrille(*this);
        // Without a grid the loader's 0, 1 or 2 is passed on, and t keeps the constants.
        if (!m_pGrille) return r;
    }
    constexpr double deg = 180 / std::numbers::pi;
    const double lon = geo[0] * deg, lat = geo[1] * deg;
    // The negated comparisons also send NaN outside the grid.
    if (!(lon >= m_LonMin) || !(lat >= m_LatMin)) return 1;
    const double u = (lon - m_LonMin) / m_PasLon, v = (lat - m_LatMin) / m_PasLat;
    // A cell needs the next column and row: with 5 columns, u = 3.9 uses columns 3 and 4, while u
    // = 4 is outside.
    if (!(u < m_NbLon - 1) || !(v < m_NbLat - 1)) return 1;
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const double fu = (lon - m_LonMin - i * m_PasLon) / m_PasLon;
    const double fv = (lat - m_LatMin - j * m_PasLat) / m_PasLat;
    // Nodes run along latitude first: with 10 rows, i = 2 and j = 3 is node 23, whose values start
    // at index 69.
    const short* g00 = m_pGrille + 3 * (static_cast<long>(m_NbLat) * i + j);
    const short* g01 = g00 + 3;
    const short* g10 = g00 + 3L * m_NbLat;
    const short* g11 = g10 + 3;
    for (int c = 0; c < 3; ++c) {
        // Along latitude on both columns first, then between them. Values 100 and 200 at fu = 0.25
        // give 125 mm, added to the constant as 0.125 m.
        const double a = g00[c] + (g01[c] - g00[c]) * fv;
        const double b = g10[c] + (g11[c] - g10[c]) * fv;
        t[c] += (a + (b - a) * fu) / 1000;
    }
    return 3;
}

int Ellipsoide::DatumShift(double* geo, Ellipsoide* to)
{
    if (!to || to == this || !geo) return 0;
    double t1[3], t2[3];
    GetTranslat(geo, t1);
    to->GetTranslat(geo, t2);
    // Adding t1 reaches the common frame and taking off t2 enters the target's. Both are evaluated
    // at the same source position.
    const double d[3] = {t1[0] - t2[0], t1[1] - t2[1], t1[2] - t2[2]};
    if (d[0] == 0 && d[1] == 0 && d[2] == 0) return 0;
    const double* ecf = GeoToEcf(geo);
    const double p[3] = {ecf[0] + d[0], ecf[1] + d[1], ecf[2] + d[2]};
    const double* g = to->EcfToGeo(p);
    geo[0] = g[0];
    geo[1] = g[1];
    geo[2] = g[2];
    return 1;
}
