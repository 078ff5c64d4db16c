/*
 * Builds a segment or a circular arc from its end points, then measures it, projects points on it,
 * cuts it, intersects it with another element and splits it into chords. The two-point set
 * overloads store the points and let calcul derive the rest, while the three-point one derives
 * everything itself. A zero m_Bulge then selects the straight formulas. When an arc is involved,
 * intersectWith tests its candidate points with ptprox. Cuts modify the element and intersectWith
 * clears both frames for a while, so these calls need exclusive use of the objects.
 */
#include "fundal/geometry/CArc3d.h"

#include <algorithm>
#include <cmath>

#include "fundal/geometry/Mat3D.h"

namespace {

double signe(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

bool deuxHauteurs(const CPoint3d& a, const CPoint3d& b) { return a.z != 0 && b.z != 0; }

// g moved by whole turns into [lo, lo + 2pi]; far or non-finite values are
// first brought near so that the steps always end.
double ramene(double g, double lo)
{
    // Adding a turn to an infinite value changes nothing, so without this exit a loop below could
    // run forever.
    if (!std::isfinite(g) || !std::isfinite(lo)) return g;
    if (std::fabs(g - lo) > 1024 * _400rd) g = lo + std::fmod(g - lo, _400rd);
    while (g < lo) g += _400rd;
    while (g > lo + _400rd) g -= _400rd;
    return g;
}

// p brought back from the frame m to the world (the exact inverse).
void versMonde(const Mat3D* m, CPoint3d& p)
{
    Mat3D inv(*m);
    if (inv.Inverse() == 0)
        inv.ApplyToPt(p);
    else
        m->ApplyToPtInv(p);
}

}  // namespace

CArc3d::CArc3d()
    : m_Corde(0), m_Rayon(0), m_Bulge(0), m_GisCorde(0), m_GisDebut(0), m_GisFin(0),
      m_pReserve(nullptr), m_pMat(nullptr)
{
}

CArc3d::CArc3d(const CPoint3d& p1, const CPoint3d& p2, const double& bulge) : CArc3d()
{
    set(p1, p2, bulge);
}

CArc3d::CArc3d(const P_Vertex* v, const CPoint3d& next) : CArc3d() { set(v, next); }

CArc3d::CArc3d(Mat3D* m, const P_Vertex* v, const CPoint3d& next) : CArc3d() { set(m, v, next); }

CArc3d::CArc3d(const CPoint3d& p1, const CPoint3d& pm, const CPoint3d& p2, double* gisMilieu)
    : CArc3d()
{
    set(p1, pm, p2, gisMilieu);
}

int CArc3d::set(const CPoint3d& p1, const CPoint3d& p2, const double& bulge)
{
    return set(nullptr, p1, p2, bulge);
}

int CArc3d::set(Mat3D* m, const CPoint3d& p1, const CPoint3d& p2, const double& bulge)
{
    m_pReserve = nullptr;
    m_pMat = m;
    m_Pt1 = p1;
    m_Pt2 = p2;
    // The end points enter the frame before calcul runs, so chord, bearings, radius and centre are
    // all measured in the frame; the bulge is taken as given.
    if (m) {
        m->ApplyToPt(m_Pt1);
        m->ApplyToPt(m_Pt2);
    }
    m_Bulge = bulge;
    return calcul();
}

int CArc3d::set(const P_Vertex* v, const CPoint3d& next) { return set(nullptr, v, next); }

int CArc3d::set(Mat3D* m, const P_Vertex* v, const CPoint3d& next)
{
    // A null vertex resets the whole element, and m is not kept as its frame.
    if (!v) {
        *this = CArc3d();
        return 0;
    }
    return set(m, v->m_Pt, next, v->m_Bulge);
}

int CArc3d::calcul(int)
{
    m_GisCorde = m_Pt1.gisTo(m_Pt2, &m_Corde);
    // Written as a negation so that a NaN product also gives a segment. m_Bulge has to become 0
    // here, because GisAtDist and ptprox test it before dividing by the radius.
    if (!(std::fabs(m_Corde * m_Bulge) >= 1e-5)) {
        m_Centre.set(0, 0, 0);
        m_GisDebut = m_GisFin = m_GisCorde;
        m_Rayon = 0;
        m_Bulge = 0;
        return 1;
    }
    // h is half the central angle and also the angle between the chord and each end tangent. A
    // chord of 2 with bulge 1 gives h = pi/2 and R = 1, a half circle.
    double h = 2 * std::atan(m_Bulge);
    double R = std::fabs(m_Corde / std::sin(h) / 2);
    if (R > 5000) {
        // On so flat an arc sin(h) is practically h, hence h = chord / (2 x 2e6). A chord of 1000
        // with bulge 0.0001 has R = 2.5e6 and ends with bulge 0.000125.
        if (R > 2e6 && std::fabs(h) < 0.001) {
            R = 2e6;
            h = signe(h) * m_Corde / 4e6;
            m_Bulge = h / 2;
        } else if (std::fabs(h) > _100rd) {
            if (std::fabs(m_Bulge) > 300000) m_Bulge = signe(m_Bulge) * 300000;
            R = 5000 / std::fabs(h);
        }
    }
    m_GisFin = m_GisCorde + h;
    m_GisDebut = m_GisCorde - h;
    m_Rayon = R;
    // The centre lies a quarter turn to the left of the start tangent for a positive bulge, to the
    // right for a negative one.
    const double versCentre = h > 0 ? (m_GisDebut - _100rd) + _200rd : (m_GisDebut + _100rd) + _200rd;
    m_Centre = m_Pt1.polar(versCentre, R);
    return 1;
}

int CArc3d::set(const CPoint3d& p1, const CPoint3d& pm, const CPoint3d& p2, double* gisMilieu)
{
    m_pReserve = nullptr;
    m_pMat = nullptr;
    m_Pt1 = p1;
    m_Pt2 = p2;
    m_GisCorde = m_Pt1.gisTo(m_Pt2, &m_Corde);
    double d1, d2;
    const double g1 = gissuiv(p1.gisTo(pm, &d1), m_GisCorde);
    const double g2 = gissuiv(pm.gisTo(p2, &d2), m_GisCorde);
    const double s = std::sin(g1 - g2);
    if (d1 < 0.0005 || d2 < 0.0005 || s == 0 || std::isnan(s)) {
        m_Centre.set(0, 0, 0);
        m_GisDebut = m_GisFin = m_GisCorde;
        m_Rayon = 0;
        m_Bulge = 0;
        return 0;
    }
    // P is the point of the circle opposite pm, since p1-P is perpendicular to p1-pm; the centre
    // is therefore the middle of pm and P. For (0, 0), (1, 1), (2, 0), P is (1, -1) and the centre
    // (1, 0).
    const CPoint3d P = p1.polar(g1 + _100rd, -std::cos(m_GisCorde - g2) * m_Corde / s);
    m_Centre.set((pm.x + P.x) / 2, (pm.y + P.y) / 2, 0);
    const double k = signe(g2 - g1);
    m_Rayon = m_Centre.dist2dTo(pm);
    double tm = gissuiv(m_Centre.gisTo(pm) + k * _100rd, m_GisCorde);
    // A chord's bearing is the mean of the tangent bearings at its two ends, so an end tangent is
    // twice the chord bearing minus the tangent at pm.
    m_GisDebut = 2 * g1 - tm;
    m_GisFin = 2 * g2 - tm;
    // The three bearings move together: the bulge comes from the difference of two, and *gisMilieu
    // must stay in the same range.
    if (m_GisDebut < 0) {
        m_GisDebut += _400rd;
        m_GisFin += _400rd;
        tm += _400rd;
    }
    m_Bulge = std::tan((m_GisFin - m_GisDebut) / 4);
    if (gisMilieu) *gisMilieu = tm;
    m_Centre.z = deuxHauteurs(p1, p2) ? (p1.z + p2.z) / 2 : 0;
    return 1;
}

double CArc3d::fleche() const { return std::fabs(m_Bulge * m_Corde) / 2; }

double CArc3d::acentre() const { return 4 * std::atan(m_Bulge); }

CPoint3d CArc3d::ptmilieu() const { return m_Pt1.milieu(m_Pt2, m_Bulge); }

double CArc3d::len(int withSlope) const
{
    const double l = m_Bulge != 0 ? std::fabs(4 * std::atan(m_Bulge) * m_Rayon) : m_Pt1.dist2dTo(m_Pt2);
    if (withSlope && deuxHauteurs(m_Pt1, m_Pt2)) {
        const double dz = m_Pt1.z - m_Pt2.z;
        return std::sqrt(l * l + dz * dz);
    }
    return l;
}

double CArc3d::GisAtDist(double d) const
{
    if (m_Bulge == 0) return m_GisCorde;
    return m_GisDebut + (m_GisFin - m_GisDebut) * d / std::fabs(4 * std::atan(m_Bulge) * m_Rayon);
}

int CArc3d::gis_sur_arc(double& g, double tol) const
{
    if (tol != 0) {
        // The sine is also near 0 for the opposite direction, so a g half a turn away matches too
        // and is replaced by the stored bearing.
        if (std::fabs(std::sin(m_GisDebut - g)) < tol) {
            g = m_GisDebut;
            return 1;
        }
        if (std::fabs(std::sin(m_GisFin - g)) < tol) {
            g = m_GisFin;
            return 2;
        }
    }
    // Tangent bearings grow along a counter-clockwise arc and fall along a clockwise one, so the
    // range starts at m_GisDebut or at m_GisFin. g keeps its moved value even when the result is
    // 0.
    if (m_Bulge >= 0) {
        g = ramene(g, m_GisDebut);
        return g < m_GisFin ? 3 : 0;
    }
    g = ramene(g, m_GisFin);
    return g < m_GisDebut ? 3 : 0;
}

int CArc3d::ptAtDist(double d, CPoint3d& out, int flags, int cut)
{
    const double L = len(flags & 1), tol = _ecpt;
    if (L == 0) {
        out = m_Pt1;
        return 0;
    }
    // The end is tested first, so an element shorter than the tolerance gives its end for d = 0.
    // Beyond the tolerance, out is left untouched.
    if (d > L - tol) {
        if (d > L + tol) return 0;
        out = m_Pt2;
        return -2;
    }
    if (d < tol) {
        if (d < -tol) return 0;
        out = m_Pt1;
        return -1;
    }
    // NaN fails each comparison above and would otherwise reach the cut.
    if (!(d == d)) return 0;
    const double t = d / L;
    double b = 0;
    if (m_Bulge == 0) {
        out = m_Pt1 + (m_Pt2 - m_Pt1) * t;
    } else {
        b = m_GisDebut + (m_GisFin - m_GisDebut) * t;
        out = m_Centre.polar(m_Bulge > 0 ? b - _100rd : b + _100rd, m_Rayon);
    }
    // Centre and radius are kept, and the bulge follows from the remaining angle: a half circle
    // cut at its middle gets tan(pi/8) = 0.414. Points at an end have returned above and cut
    // nothing.
    if (cut == 1) {
        m_Pt2 = out;
        if (m_Bulge == 0) {
            m_Corde = t * m_Corde;
        } else {
            m_Corde = m_Pt1.dist2dTo(out);
            m_GisFin = b;
            m_Bulge = std::tan((b - m_GisDebut) / 4);
        }
    } else if (cut == 2) {
        m_Pt1 = out;
        if (m_Bulge == 0) {
            m_Corde -= t * m_Corde;
        } else {
            m_Corde = out.dist2dTo(m_Pt2);
            m_GisDebut = b;
            m_Bulge = std::tan((m_GisFin - b) / 4);
        }
    }
    return 1;
}

int CArc3d::ptprox(CPoint3d pt, CPoint3d& foot, double* along, double* offset, int flags, int cut)
{
    const double tol = _ecpt;
    if (m_pMat) m_pMat->ApplyToPt(pt);
    const double z1 = m_Pt1.z, z2 = m_Pt2.z;
    int res;
    double s, a = 0, off;
    if (m_Bulge == 0) {
        double d;
        const double g = m_Pt1.gisTo(pt, &d);
        // s is the projection of pt on the chord and off its signed distance from the line. On the
        // segment (0, 0)-(10, 0), pt (3, -4) has d = 5 and gives s = 3, off = 4.
        const double ang = m_GisCorde - g;
        s = std::cos(ang) * d;
        off = std::sin(ang) * d;
        if (m_Corde != 0) {
            if (s < -tol || s > m_Corde + tol) {
                res = 0;
            } else if (s < 0) {
                s = 0;
                res = -1;
            } else if (s > m_Corde) {
                s = m_Corde;
                res = -2;
            } else {
                res = 1;
            }
            foot = m_Pt1.polar(m_GisCorde, s);
            foot.z = z1 + (z2 - z1) * s / m_Corde;
        } else {
            foot.set(m_Pt1.x, m_Pt1.y, pt.z);
            if (pt.z < std::min(z1, z2) - tol || pt.z > std::max(z1, z2) + tol)
                res = 0;
            else if (std::fabs(pt.z - z1) < tol)
                res = -1;
            else if (std::fabs(pt.z - z2) < tol)
                res = -2;
            else
                res = 1;
            // On a vertical element s only carries a sign, negative when pt lies beyond the start.
            // A slope distance takes that sign through copysign; a plan distance is brought to 0
            // by the 1e-7 test.
            s = (z1 != z2 && (pt.z - z1) / (z2 - z1) < 0) ? -1e-10 : 1e-10;
        }
    } else {
        const double ta = tol / m_Rayon, sg = signe(m_Bulge);
        double dc;
        const double g = m_Centre.gisTo(pt, &dc);
        off = (dc - m_Rayon) * sg;
        foot = m_Centre.polar(g, m_Rayon);
        // a is the angle swept from the start: the tangent bearing at the foot minus the start
        // bearing. For a clockwise arc it is made negative below, like theta, so that a / theta is
        // the fraction travelled.
        a = intervalle_2pi(g - m_GisDebut + sg * _100rd);
        const double theta = 4 * std::atan(m_Bulge);
        if ((m_Bulge < 0 && a <= ta) || (m_Bulge > 0 && a >= _400rd - ta)) {
            a = 0;
            res = -1;
        } else if (m_Bulge < 0) {
            a -= _400rd;
            if (a < theta - ta) {
                res = 0;
                if (theta - a > _400rd + a) a += _400rd;
            } else if (a < theta) {
                a = theta;
                res = -2;
            } else {
                res = 1;
            }
        } else {
            if (a > theta + ta) {
                res = 0;
                // Off the arc, the foot is counted from the nearer end. With theta at 90 degrees
                // and a at 300, the end is 210 away and the start 60, so a becomes -60.
                if (a - theta > _400rd - a) a -= _400rd;
            } else if (a > theta) {
                a = theta;
                res = -2;
            } else {
                res = 1;
            }
        }
        foot.z = z1 + (z2 - z1) * a / theta;
        s = a * m_Rayon * sg;
    }

    bool hauteurGardee = false;
    if (res == -1) {
        foot = m_Pt1;
    } else if (res == -2) {
        foot = m_Pt2;
    } else if (res == 1 || (flags & 2)) {
        hauteurGardee = deuxHauteurs(m_Pt1, m_Pt2);
        if (!hauteurGardee) foot.z = 0;
    } else {
        foot.z = 0;
    }
    // A cut changes m_Corde, which is a plan length, while s may become a slope distance just
    // below.
    const double sPlan = s;
    const bool aUnBout = res == -1 || res == -2;
    if ((flags & 1) && std::fabs(s) < 1e100 && (hauteurGardee || (aUnBout && (flags & 2)))) {
        const double dz = foot.z - z1;
        s = std::copysign(std::sqrt(s * s + dz * dz), s);
    }
    if (std::fabs(s) < 1e-7) s = 0;
    if (along) *along = s;
    if (offset) *offset = off;
    // Off the element nothing is cut, and foot stays in the frame's coordinates.
    if (res == 0) return 0;

    if (cut == 1) {
        m_Pt2 = foot;
        if (m_Bulge == 0) {
            m_Corde = sPlan;
        } else {
            m_Corde = m_Pt1.dist2dTo(foot);
            m_GisFin = m_GisDebut + a;
            m_Bulge = std::tan((m_GisFin - m_GisDebut) / 4);
        }
    } else if (cut == 2) {
        m_Pt1 = foot;
        if (m_Bulge == 0) {
            m_Corde -= sPlan;
        } else {
            m_Corde = foot.dist2dTo(m_Pt2);
            m_GisDebut += a;
            m_Bulge = std::tan((m_GisFin - m_GisDebut) / 4);
        }
    }
    if (m_pMat) versMonde(m_pMat, foot);
    return res;
}

namespace {

CPoint3d g_Intersections[2];

// Height along a segment at plan distance s from its start; 0 without a
// frame when an end has no height.
double hauteurSur(const CArc3d& e, double s, bool cadre)
{
    if (!cadre && !deuxHauteurs(e.m_Pt1, e.m_Pt2)) return 0;
    return e.m_Pt1.z + (e.m_Pt2.z - e.m_Pt1.z) * s / e.m_Corde;
}

}  // namespace

int CArc3d::intersectWith(CArc3d* other, CPoint3d*& pts, char* flags)
{
    // pts needs room for two points. Without flags, points off the elements are returned as well,
    // as crossings of the full lines and circles.
    if (!pts) pts = g_Intersections;
    if (!other) return 0;
    const double tol = _ecpt;
    const char sur0 = flags ? flags[0] : 0, sur1 = flags ? flags[1] : 0;

    if (m_Bulge == 0 && other->m_Bulge == 0) {
        double dist;
        const double gis = m_Pt1.gisTo(other->m_Pt1, &dist);
        const double den = std::sin(m_GisCorde - other->m_GisCorde);
        if (den == 0 || std::isnan(den)) return 0;
        // Law of sines in the triangle formed by both starts and the crossing. For (0, 0)-(10, 0)
        // and (4, -3)-(4, 3), s = -0.8 x 5 / -1 = 4.
        const double s = std::sin(gis - other->m_GisCorde) * dist / den;
        CPoint3d p = m_Pt1.polar(m_GisCorde, s);
        p.z = 0;
        const bool surCeci = -tol < s && s < m_Corde + tol;
        if (surCeci && std::fabs(s) < tol) {
            p = m_Pt1;
        } else if (surCeci && std::fabs(s - m_Corde) < tol) {
            p = m_Pt2;
        } else if (surCeci || (flags && (sur0 == 0 || (sur0 & 2)))) {
            p.z = hauteurSur(*this, s, m_pMat != nullptr);
        }

        const CPoint3d& o1 = other->m_Pt1;
        const CPoint3d& o2 = other->m_Pt2;
        // Measuring along the longer axis of other keeps the division by span away from a
        // near-zero value.
        const bool enY = std::fabs(o2.y - o1.y) > std::fabs(o2.x - o1.x);
        const double span = enY ? o2.y - o1.y : o2.x - o1.x;
        const double pos = enY ? p.y - o1.y : p.x - o1.x;
        const bool surAutre = span > 0 ? (-tol < pos && pos < span + tol)
                                       : span < 0 && (span - tol < pos && pos < tol);
        if (surAutre && std::fabs(pos) < tol)
            p = o1;
        else if (surAutre && std::fabs(pos - span) < tol)
            p = o2;
        if ((surAutre && p.z == 0) || (flags && (sur1 & 2)))
            p.z = deuxHauteurs(o1, o2) ? o1.z + (o2.z - o1.z) * pos / span : 0;

        if (flags) {
            if ((sur0 && !surCeci) || (sur1 && !surAutre)) return 0;
            flags[0] = surCeci;
            flags[1] = surAutre;
        }
        if (m_pMat) versMonde(m_pMat, p);
        pts[0] = p;
        return 1;
    }

    // An arc and anything, in plan: both frames are set aside meanwhile.
    Mat3D* const cadre = m_pMat;
    // The stored points are already in their frames, so ptprox must not transform the candidates
    // again. Both pointers are read before either is cleared, and each exit below goes through
    // retour to restore them.
    Mat3D* const cadreAutre = other->m_pMat;
    m_pMat = nullptr;
    other->m_pMat = nullptr;
    const auto retour = [&](int n) {
        m_pMat = cadre;
        other->m_pMat = cadreAutre;
        return n;
    };

    CPoint3d centre;
    double rayon, gis, alpha;
    if (m_Bulge != 0 && other->m_Bulge != 0) {
        double d;
        gis = m_Centre.gisTo(other->m_Centre, &d);
        const double r1 = m_Rayon, r2 = other->m_Rayon;
        if (d > r1 + r2 + 2 * tol || std::fabs(r1 - r2) - 2 * tol > d || d < tol) return retour(0);
        // Circles that miss each other by no more than the tolerance touch at one point. Otherwise
        // the law of cosines gives the angle: radii 3 and 4 at distance 5 give cos(alpha) = 18 /
        // 30 = 0.6.
        if (d > r1 + r2 || std::fabs(r1 - r2) > d)
            alpha = 0;
        else  // rounding may step just past 1
            alpha = std::acos(std::clamp((d * d + r1 * r1 - r2 * r2) / (2 * d * r1), -1.0, 1.0));
        centre = m_Centre;
        rayon = r1;
    } else {
        CArc3d& arc = m_Bulge != 0 ? *this : *other;
        CArc3d& seg = m_Bulge != 0 ? *other : *this;
        CPoint3d pied;
        double h;
        // Only the offset h and its sign matter here. A positive h puts the centre on the right of
        // the line, so the line lies a quarter turn left of the chord bearing.
        seg.ptprox(arc.m_Centre, pied, nullptr, &h, 0, 0);
        gis = seg.m_GisCorde + _100rd;
        if (h < 0) {
            gis += _200rd;
            h = -h;
        }
        if (h > arc.m_Rayon + tol) return retour(0);
        alpha = h >= arc.m_Rayon - tol ? 0 : std::acos(h / arc.m_Rayon);
        centre = arc.m_Centre;
        rayon = arc.m_Rayon;
    }

    int n = 0;
    char masque0 = 0, masque1 = 0;
    const int candidats = alpha == 0 ? 1 : 2;
    for (int c = 0; c < candidats; ++c) {
        CPoint3d p = centre.polar(c == 0 ? gis + alpha : gis - alpha, rayon);
        CPoint3d pied;
        const bool surCeci = ptprox(p, pied, nullptr, nullptr, (sur0 & 2) ? 2 : 0, 0) != 0;
        p = pied;
        CPoint3d piedAutre;
        const bool surAutre =
            other->ptprox(p, piedAutre, nullptr, nullptr, (sur1 & 2) ? 2 : 0, 0) != 0;
        if (!surCeci && !cadre) p.z = 0;
        if (p.z == 0 && surAutre) p.z = piedAutre.z;
        if (flags && ((sur0 && !surCeci) || (sur1 && !surAutre))) continue;
        // Bits follow the position in pts, not the candidate number: when the first candidate is
        // rejected, the second one takes bit 0.
        if (surCeci) masque0 |= static_cast<char>(1 << n);
        if (surAutre) masque1 |= static_cast<char>(1 << n);
        if (cadre) versMonde(cadre, p);
        pts[n++] = p;
    }
    if (flags) {
        flags[0] = masque0;
        flags[1] = masque1;
    }
    return retour(n);
}

int CArc3d::segments(CPoint3dArray& out, double offDebut, double offFin, double tol)
{
    // The offsets are added to the radius, and outward is the right side only on a
    // counter-clockwise arc, so they change sign on a clockwise one.
    if (m_GisDebut > m_GisFin) {
        offDebut = -offDebut;
        offFin = -offFin;
    }
    if (tol <= 0) tol = 0.01;
    const double z1 = m_Pt1.z, z2 = m_Pt2.z, sg = signe(m_Bulge);
    // polar copies the centre's height, which gives the first point the height of the start.
    m_Centre.z = z1;
    if (std::max(2 * tol, 0.0004) >= m_Rayon) {
        out.append(m_Pt1.polar(m_GisDebut - sg * _100rd, offDebut));
        out.append(m_Pt2.polar(m_GisFin - sg * _100rd, offFin));
        return 2;
    }
    const double theta = 4 * std::atan(m_Bulge);
    // A chord spanning the angle pas has a sagitta of about R x pas x pas / 8. With R = 100 and
    // tol = 0.01, pas is 0.0283, and a quarter circle takes 56 chords, so 57 points.
    const double pas = std::sqrt(std::fabs(8 * tol / m_Rayon));
    double cordes = 1;
    if (pas < std::fabs(theta)) cordes = std::trunc(std::fabs(theta) / pas) + 1;
    // Tested while still a double, before the conversion to int could overflow and before anything
    // is appended.
    if (cordes > 1e6) return 0;
    const int n = static_cast<int>(cordes);
    out.append(m_Centre.polar(m_GisDebut - sg * _100rd, m_Rayon + offDebut));
    for (int i = 1; i < n; ++i) {
        CPoint3d p = m_Centre.polar(m_GisDebut - sg * _100rd + i * theta / n,
                                    m_Rayon + offDebut + i * (offFin - offDebut) / n);
        p.z = z1 + i * (z2 - z1) / n;
        out.append(p);
    }
    CPoint3d fin = m_Centre.polar(m_GisFin - sg * _100rd, m_Rayon + offFin);
    fin.z = z2;
    out.append(fin);
    m_Centre.z = (z1 + z2) / 2;
    return n + 1;
}

int CArc3d::segments(CPoint3dArray& out, double tol) { return segments(out, 0, 0, tol); }
