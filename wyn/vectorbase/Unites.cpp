/*
 * Converts world points in metres to the 32-bit units of the base and back, and builds, grows and
 * compares boxes in those units. A world point goes through the project's frame or origin, then a
 * range test, then rounding; the box functions that take real points use that same conversion. The
 * first such conversion on a project without an origin fixes one, so it changes the project and
 * later results depend on it. Shared state is the silent flag, the beep count and the general
 * variables for 3D mode and tolerance. A box must be set before points are added to it.
 */
#include "wyn/vectorbase/Unites.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sys/msgbox.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

// Zero leaves reports on. The value 127 still counts as set, so after a first bad point the later
// ones stay silent too, until the caller puts the flag back to 0.
uint8_t vb_hors_limite_muet = 0;

namespace {

// Sums are made in 64 bits and only then brought back: 2147483647 + 5 gives 2147483647, where a
// 32-bit sum would overflow.
int32_t borne(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t borneReel(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it; it
    // becomes 0.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool troisD()
{
    return variables_generales.V3D != 0;
}

CPoint3d origine(const Projet* p)
{
    CPoint3d o;
    std::memcpy(&o, &p->origine, sizeof o);
    return o;
}

void poseOrigine(Projet* p, const CPoint3d& o)
{
    std::memcpy(&p->origine, &o, sizeof o);
}

Mat3D repere(const Projet* p)
{
    Mat3D m;
    std::memcpy(&m, &p->repere, sizeof m);
    return m;
}

// Bit 2 means a frame, bit 1 an origin. The conversions test the frame first, so with both bits
// set the origin is not used.
bool modeRepere(const Projet* p)
{
    return p->mode_origine & 2;
}

// Report of a point out of range; what prj_pt_vers_base answers.
int horsLimite(Projet* p, const double pt[3])
{
    // This 0 becomes the answer of prj_pt_vers_base, where a point in range gives a non-zero mode.
    if (vb_hors_limite_muet) {
        vb_hors_limite_muet = 127;
        return 0;
    }
    if (beep_compte() <= 5) {
        beep_erreur();
        const CPoint3d o = origine(p);
        char ligne[300];
        snprintf_c(ligne, sizeof ligne, "\nPrj_No:%d Origine Base Vect %g,%g,%g  point %g,%g,%g\n", p->numero,
                   o.x, o.y, o.z, pt[0], pt[1], pt[2]);
        _print("%s", ligne);
        // The offer to move the origin to the view centre is tied to one value of the count, so a
        // run of bad points does not ask each time. It is not made with a frame, which ignores the
        // origin. The reported point is not converted again.
        if (beep_compte() == 5 && !modeRepere(p) &&
            sys::messageBox(0, "Reinitialiser la Base Vectorielle ?", "Wyn", sys::MB_YESNO | sys::MB_ICONQUESTION) ==
                sys::IDYES) {
            double centre[3] = {0, 0, 0};
            getvar_point(u"VIEWCTR", centre);
            prj_origine_fixe(p, centre);
        }
    }
    return 1;
}

}  // namespace

// The half is added on the side of the sign, then cut: 1.23456 gives 12345.6, then 12346.1, then
// 12346; -1.23456 gives -12346.
int32_t coord_en_entier(double v)
{
    const double n = v * ECH;
    return borneReel(n >= 0 ? std::trunc(n + 0.5) : std::trunc(n - 0.5));
}

int pt_vers_ipoint(int32_t ipt[3], const double pt[3])
{
    for (int i = 0; i < 3; ++i) ipt[i] = coord_en_entier(pt[i]);
    return 1;
}

int ipoint_vers_pt(double pt[3], const int32_t ipt[3])
{
    for (int i = 0; i < 3; ++i) pt[i] = ipt[i] * ECH_INV;
    return 1;
}

int prj_origine_point_auto(Projet* p, const double pt[3])
{
    if (!p) return 0;
    const double pas = 0.0001 * 1e8;
    // The grid corner below the point: (652300, 6861200, 35) gives (650000, 6860000, 0). The
    // height stays 0 unless it passes 10000 m either way.
    CPoint3d candidat(std::floor(pt[0] / pas) * pas, std::floor(pt[1] / pas) * pas, 0.0);
    if (std::fabs(pt[2]) > pas) candidat.z = std::floor(pt[2] / pas) * pas;
    // A quarter of the int32 reach. The point lies less than 10000 m from the corner on each plan
    // axis, so an origin borrowed within 53687 m keeps it under 64000 m, far inside the limit.
    const double limite = 0.0001 * 2147483647.0 * 0.25;
    Projet* proche = nullptr;
    double meilleure = limite;
    for (Projet* q = etat_base.projets; q; q = q->suivant) {
        // The test for exactly 1 also leaves out projects with a frame, even when they carry the
        // origin bit.
        if (q == p || q->marque != MARQUE_VIVANT || q->mode_origine != 1) continue;
        const CPoint3d o = origine(q);
        const double d = std::hypot(o.x - candidat.x, o.y - candidat.y);
        if (d < meilleure) {
            meilleure = d;
            proche = q;
            if (d == 0) break;
        }
    }
    // Sharing another project's origin, height included, gives both the same integers for the same
    // world point. The distance was taken in plan and from the grid corner, not from the point
    // itself.
    poseOrigine(p, proche ? origine(proche) : candidat);
    p->mode_origine = 1;
    return proche ? proche->numero : 0;
}

// Returns the project's mode for a point in range and the answer of horsLimite otherwise. Without
// a project the value is clamped and nothing is reported.
int prj_pt_vers_base(int32_t ipt[3], const double pt[3], Projet* p)
{
    if (!p) return pt_vers_ipoint(ipt, pt);
    CPoint3d rel(pt[0], pt[1], pt[2]);
    if (modeRepere(p)) {
        const Mat3D m = repere(p);
        m.ApplyToPtInv(rel);
    } else {
        // Must come before the origin is read: the first point converted decides the origin for
        // those that follow.
        if (!(p->mode_origine & 1)) prj_origine_point_auto(p, pt);
        const CPoint3d o = origine(p);
        rel.x -= o.x;
        rel.y -= o.y;
        rel.z -= o.z;
    }
    // Written as a negated <= so that NaN counts as outside too. Height does not take part; it is
    // clamped by the rounding.
    const bool dehors = !(std::fabs(rel.x) <= VB_LIMITE) || !(std::fabs(rel.y) <= VB_LIMITE);
    if (dehors) {
        ipt[0] = ipt[1] = 0x7FFFFFFF;
        ipt[2] = coord_en_entier(rel.z);
    } else {
        ipt[0] = coord_en_entier(rel.x);
        ipt[1] = coord_en_entier(rel.y);
        ipt[2] = coord_en_entier(rel.z);
    }
    // Tests the world height, not the relative one, so a height beyond the limit is stored as 0
    // whatever the origin.
    if (std::fabs(pt[2]) > VB_LIMITE) ipt[2] = 0;
    if (dehors) return horsLimite(p, pt);
    return static_cast<int>(p->mode_origine);
}

// Does not fix an origin: a project with neither bit set gives the stored coordinates back as
// plain metres. Returns 3 through a frame, 1 otherwise.
int prj_base_vers_pt(double pt[3], const int32_t ipt[3], const Projet* p)
{
    ipoint_vers_pt(pt, ipt);
    if (!p) return 1;
    if (modeRepere(p)) {
        CPoint3d q(pt[0], pt[1], pt[2]);
        repere(p).ApplyToPt(q);
        pt[0] = q.x;
        pt[1] = q.y;
        pt[2] = q.z;
        return 3;
    }
    if (p->mode_origine & 1) {
        const CPoint3d o = origine(p);
        pt[0] += o.x;
        pt[1] += o.y;
        pt[2] += o.z;
    }
    return 1;
}

// Same shift as prj_pt_vers_base, including the automatic origin, but without rounding or range
// test. The result is written last, so out and pt may be the same array.
int prj_pt_relatif(double out[3], const double pt[3], Projet* p)
{
    CPoint3d q(pt[0], pt[1], pt[2]);
    int r = 1;
    if (p && modeRepere(p)) {
        repere(p).ApplyToPtInv(q);
        r = 3;
    } else if (p) {
        if (!(p->mode_origine & 1)) prj_origine_point_auto(p, pt);
        const CPoint3d o = origine(p);
        q.x -= o.x;
        q.y -= o.y;
        q.z -= o.z;
    }
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    return r;
}

int prj_pt_absolu(double out[3], const double rel[3], const Projet* p)
{
    CPoint3d q(rel[0], rel[1], rel[2]);
    int r = 1;
    if (p && modeRepere(p)) {
        repere(p).ApplyToPt(q);
        r = 3;
    } else if (p && (p->mode_origine & 1)) {
        const CPoint3d o = origine(p);
        q.x += o.x;
        q.y += o.y;
        q.z += o.z;
    }
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    return r;
}

// Sets the real tolerance and its integer twin together, as 0.0002 and 2, so that real and integer
// comparisons agree.
int32_t vb_distance_fixe(double distance)
{
    variables_generales.TOL = distance;
    variables_generales.TOL_base = coord_en_entier(distance);
    return variables_generales.TOL_base;
}

// --- Boxes.

int boite_vide(Boite* b)
{
    // Minima above maxima make the first point added set both bounds. The flags and the oblique
    // part are left as they were.
    for (int i = 0; i < 3; ++i) {
        b->min[i] = BOITE_VIDE_MIN;
        b->max[i] = BOITE_VIDE_MAX;
    }
    return 1;
}

// A null point gives a box at 0,0,0. The flags are kept, so with flag 16 already set a margin also
// grows the oblique part.
int boite_ipoint(Boite* b, const int32_t* ipt, int32_t marge)
{
    for (int i = 0; i < 3; ++i) b->min[i] = b->max[i] = ipt ? ipt[i] : 0;
    if (marge != 0) boite_elargit(b, marge);
    return 1;
}

int boite_ipoint_ajoute(Boite* b, const int32_t* ipt, const int32_t ipt2[3], int32_t marge)
{
    boite_ipoint(b, ipt, 0);
    boite_ajoute_ipoint(b, ipt2);
    if (marge != 0) boite_elargit(b, marge);
    return 1;
}

int boite_point(Boite* b, const double pt[3], Projet* p, double marge)
{
    int32_t ipt[3];
    prj_pt_vers_base(ipt, pt, p);
    // Cleared before the margin, otherwise boite_elargit would also grow an oblique part left from
    // an earlier use.
    b->drapeaux = 0;
    boite_ipoint(b, ipt, 0);
    // A margin of 0.001 m is 10 units and moves each side by 11. One too small to round to a unit
    // still moves each side by 1.
    if (marge != 0) boite_elargit(b, coord_en_entier(marge));
    return 1;
}

int boite_2points(Boite* b, const double p1[3], const double p2[3], Projet* p, double marge)
{
    boite_point(b, p1, p, 0);
    boite_ajoute_point(b, p2, p);
    if (marge != 0) boite_elargit(b, coord_en_entier(marge));
    return 1;
}

int boite_ajoute_ipoint(Boite* b, const int32_t ipt[3])
{
    int change = 0;
    // The two tests are independent because on an empty box one point has to set both the minimum
    // and the maximum.
    for (int i = 0; i < 3; ++i) {
        if (ipt[i] < b->min[i]) {
            b->min[i] = ipt[i];
            change = 1;
        }
        if (ipt[i] > b->max[i]) {
            b->max[i] = ipt[i];
            change = 1;
        }
    }
    return change;
}

int boite_ajoute_point(Boite* b, const double pt[3], Projet* p)
{
    int32_t ipt[3];
    prj_pt_vers_base(ipt, pt, p);
    return boite_ajoute_ipoint(b, ipt);
}

// Merges the upright bounds only; flags and oblique part of b stay as they are. Returns 1 when b
// grew.
int boite_union(Boite* b, const Boite* autre)
{
    if (!autre) return 0;
    int change = 0;
    for (int i = 0; i < 3; ++i) {
        if (autre->min[i] < b->min[i]) {
            b->min[i] = autre->min[i];
            change = 1;
        }
        if (autre->max[i] > b->max[i]) {
            b->max[i] = autre->max[i];
            change = 1;
        }
    }
    return change;
}

namespace {

// The oblique part on the exact rectangle of longueur x largeur from (ox,
// oy) (base units): its origin the integer point nearest (x, y), its
// extents covering the rectangle from there.
void obliqueEntier(Boite* b, double x, double y, double ox, double oy, double longueur, double largeur)
{
    const double c = b->cosinus, s = b->sinus;
    const int32_t ix = borneReel(std::nearbyint(x)), iy = borneReel(std::nearbyint(y));
    // How far the rounded origin lies from the exact one, along and across the direction. Taking
    // it off the extents keeps the far sides in place.
    const double du = (ix - ox) * c + (iy - oy) * s, dv = -(ix - ox) * s + (iy - oy) * c;
    b->origine[0] = ix;
    b->origine[1] = iy;
    b->etendue[0] = borneReel(std::ceil(longueur - du));
    b->etendue[1] = borneReel(std::ceil(largeur - dv));
}

// The oblique part from an exact origin and extents: the integer origin is
// taken behind and to the right of the exact one, so that rounding never
// cuts the element or its margin.
void poseOblique(Boite* b, double ox, double oy, double longueur, double largeur)
{
    // Rounding moves each axis by up to 0.5, at most 0.7071 along any direction, so a shift of
    // 0.75 back and to the right keeps the exact origin covered. With direction (1, 0), origin
    // (100.3, 50.3) and length 20, the origin becomes (100, 50) and the length 21.
    const double c = b->cosinus, s = b->sinus;
    obliqueEntier(b, ox - 0.75 * c + 0.75 * s, oy - 0.75 * s - 0.75 * c, ox, oy, longueur, largeur);
}

}  // namespace

// Needs a valid oblique part and does not test flag 16. With direction (1, 0), origin (100, 50)
// and extents 20 x 4, margins of 1, 2, 3 and 4 give origin (99, 47) and extents 23 x 11.
int boite_oblique_grandit(Boite* b, double arriere, double avant, double droite, double gauche)
{
    const double c = b->cosinus, s = b->sinus;
    const double ox = b->origine[0] - arriere * c + droite * s, oy = b->origine[1] - arriere * s - droite * c;
    obliqueEntier(b, ox, oy, ox, oy, b->etendue[0] + arriere + avant, b->etendue[1] + droite + gauche);
    return 1;
}

int boite_elargit(Boite* b, int32_t marge)
{
    // The extra unit exceeds the 0.7071 that rounding the oblique origin can cost, so the margin
    // asked for is still kept there.
    const int64_t m = int64_t(marge) + 1;
    for (int i = 0; i < 3; ++i) {
        b->min[i] = borne(b->min[i] - m);
        b->max[i] = borne(b->max[i] + m);
    }
    if (b->drapeaux & 16) {
        // Margin + 1 on every side.
        const double d = static_cast<double>(m);
        boite_oblique_grandit(b, d, d, d, d);
        b->origine[2] = borne(b->origine[2] - m);
        b->etendue[2] = borne(b->etendue[2] + 2 * m);
    }
    return 1;
}

namespace {

void pointsVecteur(const Vecteur* v, int n, int32_t pts[4][3])
{
    std::memcpy(pts, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
}

}  // namespace

// Flag 1 on entry asks for the oblique part, flag 16 on return says it was made. A type without
// points leaves the box untouched.
int boite_vecteur(Boite* b, const Vecteur* v, int sens)
{
    if (!v) return -1;
    const int type = vc_type_base(v->type);
    const int n = vc_nombre_points(type);
    if (n == 0) return b->drapeaux;
    int32_t pts[4][3];
    pointsVecteur(v, n, pts);
    boite_ipoint(b, pts[0], 0);
    for (int i = 1; i < n; ++i) boite_ajoute_ipoint(b, pts[i]);
    int64_t fleche = 0;
    double angle = 0;
    if (type == VC_ARC) {
        const auto* a = reinterpret_cast<const VecteurArc*>(v);
        fleche = std::llabs(int64_t(a->fleche));
        angle = a->angle;
        // With its flags hidden, boite_elargit grows only the upright bounds and not a stale
        // oblique part.
        const uint8_t garde = b->drapeaux;
        b->drapeaux = 0;
        boite_elargit(b, borne(fleche));
        b->drapeaux = garde;
    }
    if (!(b->drapeaux & 1)) return b->drapeaux;
    if (type == VC_FACE3 || type == VC_FACE4) {
        b->drapeaux = static_cast<uint8_t>(b->drapeaux & ~16);
        return b->drapeaux;
    }
    b->sinus = 0;
    b->cosinus = 1;
    b->origine[0] = pts[0][0];
    b->origine[1] = pts[0][1];
    b->origine[2] = pts[0][2];
    b->etendue[0] = b->etendue[1] = b->etendue[2] = 0;
    if (type == VC_LIGNE || type == VC_ARC) {
        const int32_t* d = pts[0];
        const int32_t* f = pts[1];
        // Turning the ends round reverses the direction of the rectangle; it spans the sagitta on
        // both sides of the chord, so it covers the arc either way.
        if (type == VC_ARC && sens) std::swap(d, f);
        const double dx = (double(f[0]) - d[0]) * ECH_INV, dy = (double(f[1]) - d[1]) * ECH_INV;
        const double l = std::hypot(dx, dy);
        const double s = l > 0 ? dy / l : 0, c = l > 0 ? dx / l : 1;
        b->sinus = s;
        b->cosinus = c;
        const double corde = l * ECH;
        if (type == VC_LIGNE) {
            b->origine[2] = std::min(d[2], f[2]);
            b->etendue[0] = borneReel(std::ceil(corde));
            b->etendue[2] = borne(std::llabs(int64_t(f[2]) - d[2]));
        } else {
            // The sagitta of the angle when it passes the stored one, and
            // beyond a half circle the arc passes the ends of its chord.
            const double a = std::fabs(angle);
            // For a chord of 2000 and a half circle, 1000 * tan(pi / 4) gives 1000, the radius.
            const double fl = std::max<double>(double(fleche), corde / 2 * std::fabs(std::tan(a / 4)));
            double depasse = 0;
            // Radius less half the chord: a chord of 2000 and an angle of 3 pi / 2 give 1414.2 -
            // 1000, so 414.2 beyond each end.
            if (a > M_PI) depasse = corde / (2 * std::sin(a / 2)) - corde / 2;
            if (!std::isfinite(depasse)) depasse = fl;
            poseOblique(b, d[0] + fl * s - depasse * c, d[1] - fl * c - depasse * s, corde + 2 * depasse, 2 * fl);
            b->origine[2] = d[2];
        }
    }
    b->drapeaux = static_cast<uint8_t>(b->drapeaux | 16);
    return b->drapeaux;
}

// Tolerances are inclusive, and differences are taken in 64 bits because two int32 values can lie
// further apart than an int32 holds.
int ipt_egal(const int32_t a[3], const int32_t b[3], int32_t tol_plan, int32_t tol_hauteur)
{
    if (std::llabs(int64_t(a[0]) - b[0]) > tol_plan || std::llabs(int64_t(a[1]) - b[1]) > tol_plan) return 0;
    if (troisD() && std::llabs(int64_t(a[2]) - b[2]) > tol_hauteur) return 0;
    return 1;
}

int boite_contient(const Boite* b, const int32_t ipt[3])
{
    const int n = troisD() ? 3 : 2;
    for (int i = 0; i < n; ++i)
        if (ipt[i] < b->min[i] || ipt[i] > b->max[i]) return 0;
    return 1;
}

// Bounds are inclusive, so boxes that only touch do intersect.
int boite_intersecte(const Boite* b1, const Boite* b2)
{
    const int n = troisD() ? 3 : 2;
    for (int i = 0; i < n; ++i)
        if (b1->max[i] < b2->min[i] || b2->max[i] < b1->min[i]) return 0;
    return 1;
}

namespace {

// The corners of an oblique rectangle (base units, as doubles).
void coins(const Boite* b, double x[4], double y[4])
{
    const double c = b->cosinus, s = b->sinus;
    const double l = b->etendue[0], w = b->etendue[1];
    const double ox = b->origine[0], oy = b->origine[1];
    const double u[4] = {0, l, l, 0}, v[4] = {0, 0, w, w};
    for (int i = 0; i < 4; ++i) {
        x[i] = ox + u[i] * c - v[i] * s;
        y[i] = oy + u[i] * s + v[i] * c;
    }
}

// Whether the rectangle of b, seen in the frame of a, leaves a's.
bool separe(const Boite* a, const Boite* b)
{
    double x[4], y[4];
    coins(b, x, y);
    const double c = a->cosinus, s = a->sinus;
    double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
    for (int i = 0; i < 4; ++i) {
        // In its own frame a is simply 0 to length by 0 to width, so comparing the extremes of b's
        // corners is enough: a smallest u of 11 against a length of 10 leaves a gap.
        const double dx = x[i] - a->origine[0], dy = y[i] - a->origine[1];
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    return umax < 0 || umin > a->etendue[0] || vmax < 0 || vmin > a->etendue[1];
}

}  // namespace

int boite_oblique_intersecte(const Boite* b1, const Boite* b2)
{
    if (!boite_intersecte(b1, b2)) return 0;
    // Without two oblique parts the upright test is the final answer.
    if (!(b1->drapeaux & 16) || !(b2->drapeaux & 16)) return 1;
    // Both ways are needed: two rectangles are apart exactly when a side direction of one or the
    // other shows a gap.
    if (separe(b1, b2) || separe(b2, b1)) return 0;
    if (troisD()) {
        const int64_t h1 = b1->origine[2], h2 = b2->origine[2];
        if (h1 + b1->etendue[2] < h2 || h2 + b2->etendue[2] < h1) return 0;
    }
    return 1;
}
