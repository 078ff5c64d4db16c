/*
 * Computes points, lines, vertical lines, arcs and circles held in calculation records, projects
 * points on them, intersects them, and cuts chains of them against one another. The functions copy
 * a record into an Elem, work on the copy and write it back; elem_calcule must have brought an
 * element to state 2 or more before the queries accept it. A query record names its elements by
 * two references, receives points, abscissas and offsets, and carries the answer code in its
 * state, which the snapping and cutting functions read next. chaine_compare runs these steps in a
 * fixed order over two chains.
 */
#include "wyn/vectorbase/Elements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Geometrie.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The element's groups copied out of the packed record and back.
struct Elem {
    // State of an element: 1 ready to compute, 2 computed, 3 changed since, 4 a piece made by a
    // cut, -1 degenerate, 0 a dropped piece. In a query record the same byte holds the answer
    // code.
    int8_t forme, etat;
    // Start, end, centre and middle of an element; a height of 0 means that the point has none. In
    // a projection query, the first is the point asked about and the second its foot.
    double p[4][3];  // 10-13
    // Radius, chord, signed sweep, developed length, sagitta. The sweep also tells the kind: 0 a
    // line, _400rd a circle, __400rd a point, _500rd a vertical line, __500rd a degenerate
    // element; other values between __400rd and _400rd are arcs.
    double r[5];     // 40-44
    // Direction from the centre to the start, then direction of the chord. On a vertical line the
    // second is 1 going up and -1 going down.
    double a[2];     // 50, 51
};

constexpr size_t OFF_TAGS = offsetof(_UENT, c.tag1);
constexpr size_t OFF_PTS = offsetof(_UENT, c.pts);
constexpr size_t TAILLE_VALEURS = offsetof(_UENT, c.lien) - OFF_PTS;
static_assert(TAILLE_VALEURS == sizeof(double) * 19);

bool calcul(const _UENT* r)
{
    return r && r->genre == 4 && (r->marque == MARQUE_VIVANT || r->marque == MARQUE_LOCAL);
}

// The groups follow one another in the record as in Elem: one copy.
static_assert(offsetof(Elem, r) == offsetof(Elem, p) + 12 * sizeof(double) &&
              offsetof(Elem, a) == offsetof(Elem, p) + 17 * sizeof(double));

Elem charge(const _UENT* r)
{
    Elem e;
    const char* b = reinterpret_cast<const char*>(r);
    std::memcpy(&e.forme, b + OFF_TAGS, 1);
    std::memcpy(&e.etat, b + OFF_TAGS + 1, 1);
    // The 12 coordinates, 5 lengths or sweeps and 2 angles move as bytes, which asks nothing of
    // their alignment in the record.
    std::memcpy(e.p, b + OFF_PTS, TAILLE_VALEURS);
    return e;
}

// Writes back the whole set of values, so a copy loaded before another function changed the record
// would undo that change; load it again with charge after such a call.
void range(_UENT* r, const Elem& e)
{
    char* b = reinterpret_cast<char*>(r);
    std::memcpy(b + OFF_TAGS, &e.forme, 1);
    std::memcpy(b + OFF_TAGS + 1, &e.etat, 1);
    std::memcpy(b + OFF_PTS, e.p, TAILLE_VALEURS);
}

double tol_de(double t)
{
    // The sign is ignored and _ecpt is the floor, so a tolerance of 0 still lets nearly equal
    // points meet.
    return std::max(std::fabs(t), _ecpt);
}

bool a_z(const double p[3])
{
    return p[2] != 0;
}

// 3D distance counting the heights only when both points have one.
double dist3d(const double a[3], const double b[3])
{
    const double dx = a[0] - b[0], dy = a[1] - b[1];
    // Heights 0 and 5 add nothing, since 0 stands for no height; heights 2 and 5 over the same
    // plan point give a distance of 3.
    const double dz = (a_z(a) && a_z(b)) ? a[2] - b[2] : 0;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void eleve(Elem& e, int8_t etat)
{
    if (e.etat < etat) e.etat = etat;
}

// Leaves the sweep strictly within one full turn either way and keeps its sign: 1.25 turns become
// 0.25 and -1.25 become -0.25. An exact full turn becomes 0, so a circle cannot be requested
// through its sweep.
void reduit_balayage(double& s)
{
    while (s >= _400rd) s -= _400rd;
    while (s <= __400rd) s += _400rd;
}

void vers_2pi(double& a)
{
    a = intervalle_2pi(a);
}

// The state from 1 to 2 after a successful computation.
void calcule_fait(Elem& e)
{
    if (e.etat == 1) e.etat = 2;
}

// A piece fresh from a cut (state 4) is dropped with state 0. An older element gets state -1 and
// the sweep __500rd, the pair that chaine_premier_degenere and chaine_raccorde look for.
void res_degenere(Elem& e)
{
    if (e.etat == 4) {
        e.etat = 0;
        return;
    }
    e.forme = '4';
    e.etat = -1;
    e.r[2] = __500rd;
}

void res_ligne(Elem& e)
{
    double l = 0;
    e.forme = '4';
    e.a[1] = angle_2pts(e.p[0], e.p[1], &l);
    e.r[1] = e.r[3] = l;
    pt_milieu(e.p[3], e.p[0], e.p[1]);
    e.p[3][2] = (a_z(e.p[0]) && a_z(e.p[1])) ? (e.p[0][2] + e.p[1][2]) / 2 : 0;
    e.r[2] = 0;
    e.r[4] = 0;
    calcule_fait(e);
}

void res_verticale(Elem& e)
{
    e.forme = '4';
    pt_milieu(e.p[3], e.p[0], e.p[1]);
    // The chord is signed here and the length is not: going from height 5 to height 2 gives -3 and
    // 3, with the direction -1.
    e.r[1] = e.p[1][2] - e.p[0][2];
    e.r[2] = _500rd;
    e.r[3] = std::fabs(e.r[1]);
    e.r[4] = 0;
    e.a[1] = e.r[1] >= 0 ? 1 : -1;
    calcule_fait(e);
}

// The location must already stand in p[0]; an end or middle held before is overwritten from it.
void res_point(Elem& e)
{
    e.forme = '3';
    pt_copie(e.p[1], e.p[0]);
    pt_copie(e.p[3], e.p[0]);
    e.r[2] = __400rd;
    e.r[1] = e.r[3] = e.r[4] = 0;
    e.a[1] = 0;
    calcule_fait(e);
}

// The point at the centre (the state raised to 3).
void res_point_centre(Elem& e)
{
    eleve(e, 3);
    pt_copie(e.p[0], e.p[2]);
    res_point(e);
}

void res_cercle(Elem& e, double rayon)
{
    e.forme = '8';
    e.r[0] = std::fabs(rayon);
    e.r[2] = _400rd;
    e.r[3] = _400rd * e.r[0];
    calcule_fait(e);
}

void test_ligne(Elem& e, double t)
{
    // The 3D test has to come first. Ends over one plan point with heights 2 and 5 then pass on to
    // the vertical case; tested in plan first, they could not be told from ends that really
    // coincide.
    if (dist3d(e.p[0], e.p[1]) <= t) {
        e.r[2] = 0;
        res_degenere(e);
    } else if (dist2d(e.p[0], e.p[1]) <= t) {
        res_verticale(e);
    } else {
        res_ligne(e);
    }
}

// A change of kind counts as a modification, hence state 3 before the test; the ends may still
// prove vertical or degenerate there.
void devient_ligne(Elem& e, double t)
{
    e.forme = '4';
    eleve(e, 3);
    test_ligne(e, t);
}

// R and the sweep share their sign, which makes R * s a positive length and puts the centre on the
// correct side. For a chord from (0,0) to (2,0) and a sweep of PI, R is 1, the centre (1,0), the
// start angle PI and the middle (1,-1); a sweep of -PI gives the same centre and the middle (1,1).
void res_arc(Elem& e, double R, double f)
{
    const double s = e.r[2];
    e.forme = '5';
    e.r[0] = std::fabs(R);
    e.r[3] = R * s;
    e.r[4] = std::fabs(f);
    pt_polaire(e.p[2], e.p[0], e.a[1] - s / 2 + PI / 2, R);
    e.p[2][2] = e.p[0][2];
    e.a[0] = angle_2pts(e.p[2], e.p[0], nullptr);
    pt_polaire(e.p[3], e.p[2], e.a[0] + s / 2, e.r[0]);
    e.p[3][2] = (a_z(e.p[0]) && a_z(e.p[1])) ? (e.p[0][2] + e.p[1][2]) / 2 : 0;
    calcule_fait(e);
}

void test_arc(Elem& e, double t)
{
    reduit_balayage(e.r[2]);
    double c = 0;
    e.a[1] = angle_2pts(e.p[0], e.p[1], &c);
    e.r[1] = c;
    const double s = e.r[2];
    // The radius formula below would divide by zero without a sweep, and a chord of no length has
    // no direction.
    if (s == 0 || c <= _ecpt) return devient_ligne(e, t);
    // Signed sagitta, then signed radius, from the chord and the sweep: a chord of 1.414 with a
    // sweep of PI / 2 gives f = 0.293 and R = 1.
    const double f = std::tan(s / 4) * c / 2;
    const double R = (c / 2) / std::sin(s / 2);
    // Up to half a turn, a short chord or a flat arc becomes a line. Beyond it a short chord means
    // a nearly closed curve, so the radius is tested first and the chord then separates an arc
    // from a full circle.
    if (std::fabs(s) <= PI) {
        if (c <= t || std::fabs(f) <= t) return devient_ligne(e, t);
        return res_arc(e, R, f);
    }
    if (std::fabs(R) <= t) return devient_ligne(e, t);
    if (c > t) return res_arc(e, R, f);
    // The ends meet: a full circle.
    e.forme = '8';
    eleve(e, 3);
    pt_polaire(e.p[2], e.p[0], e.a[1] - s / 2 + PI / 2, R);
    const bool z1 = a_z(e.p[0]), z2 = a_z(e.p[1]);
    e.p[2][2] = (z2 && !z1) ? e.p[1][2] : (z1 && !z2) ? e.p[0][2] : (e.p[0][2] + e.p[1][2]) / 2;
    e.r[0] = std::fabs(R);
    if (e.r[0] <= t) return res_point_centre(e);
    res_cercle(e, R);
}

// Builds both ends from the centre, radius, start angle and sweep, and gives them the centre's
// height. test_arc then derives the remaining values from those ends. A sweep that reduces to 0, a
// full turn included, yields a point at the start.
void forme_centre(Elem& e, double t)
{
    reduit_balayage(e.r[2]);
    const double R = e.r[0];
    if (std::fabs(R) <= _ecpt) return res_point_centre(e);
    pt_polaire(e.p[0], e.p[2], e.a[0], R);
    e.p[0][2] = e.p[2][2];
    if (e.r[2] == 0) {
        eleve(e, 3);
        return res_point(e);
    }
    pt_polaire(e.p[1], e.p[2], e.a[0] + e.r[2], R);
    e.p[1][2] = e.p[2][2];
    test_arc(e, t);
}

void forme_trois_points(Elem& e, double t)
{
    // The angles below are taken from the centre, so it must differ in plan from both ends;
    // otherwise the element falls back to a line.
    if (pt2d_egal_tol(e.p[0], e.p[1], t) || pt2d_egal_tol(e.p[0], e.p[2], t) ||
        pt2d_egal_tol(e.p[1], e.p[2], t))
        return devient_ligne(e, t);
    if (e.forme == '4') return test_ligne(e, t);
    const double ancien = e.r[2];
    double s = angle_2pts(e.p[2], e.p[1], nullptr) - angle_2pts(e.p[2], e.p[0], nullptr);
    vers_2pi(s);
    if (ancien < 0) s -= _400rd;
    // Two sweeps join the same directions; the one within half a turn of the former sweep is kept,
    // which lets an arc flatten and change side. With a former sweep of 0.1 and ends now -0.05
    // apart, vers_2pi gives 6.233, too far from 0.1, and the sweep becomes -0.05.
    if (std::fabs(ancien - s) <= PI) e.r[2] = s;
    else e.r[2] = s >= 0 ? s - _400rd : s + _400rd;
    test_arc(e, t);
}

// --- Projection.

struct Pied {
    double pied[3];
    // Developed distance from the start to the foot, then the offset: positive to the left of a
    // line or arc, positive outside a circle, a plain distance from a point or a vertical line.
    double abscisse, decalage;
};

bool est_calcule(const _UENT* r)
{
    return calcul(r) && r->c.tag2 >= 2;
}

double z_interpole(const Elem& e, double abscisse)
{
    // Without a height at both ends the result is 0. Otherwise it is linear in the abscissa, also
    // past the ends: heights 10 and 20 over a length of 5 give 14 at abscissa 2.
    if (!a_z(e.p[0]) || !a_z(e.p[1]) || e.r[3] == 0) return 0;
    return e.p[0][2] + (e.p[1][2] - e.p[0][2]) * abscisse / e.r[3];
}

Pied projette(const Elem& e, const double m[3])
{
    Pied r{};
    const double s = e.r[2];
    double d = 0;
    if (s == __400rd) {
        pt_copie(r.pied, e.p[3]);
        r.decalage = dist2d(m, e.p[3]);
        if (!a_z(e.p[3])) r.pied[2] = 0;
    } else if (s == _500rd) {
        pt_copie(r.pied, e.p[3]);
        // The foot takes the height of the point itself, so the abscissa is the climb from the
        // start in the direction of the line, negative before the start.
        r.pied[2] = m[2];
        r.decalage = dist2d(m, e.p[3]);
        r.abscisse = (m[2] - e.p[0][2]) * e.a[1];
    } else if (s == 0) {
        // The line is treated as unbounded. From (0,0) along the x axis, the point (3,4) has d =
        // 5, which gives the abscissa 3 and the offset 4.
        const double a = angle_2pts(e.p[0], m, &d);
        const double x = a - e.a[1];
        r.abscisse = d * std::cos(x);
        r.decalage = d * std::sin(x);
        pt_polaire(r.pied, e.p[0], e.a[1], r.abscisse);
        r.pied[2] = z_interpole(e, r.abscisse);
    } else if (s == _400rd) {
        const double R = e.r[0];
        const double a = angle_2pts(e.p[2], m, &d);
        // At the centre no direction exists; the foot is put at angle 0, with the abscissa 0 and
        // the full radius as inward offset.
        if (d <= _ecpt) {
            pt_polaire(r.pied, e.p[2], 0, R);
            r.decalage = -R;
        } else {
            pt_polaire(r.pied, e.p[2], a, R);
            r.abscisse = a * R;
            r.decalage = d - R;
        }
        r.pied[2] = 0;
    } else {
        const double R = e.r[0];
        const double a = angle_2pts(e.p[2], m, &d);
        if (d <= _ecpt) {
            pt_copie(r.pied, e.p[0]);
            r.decalage = s > 0 ? R : -R;
        } else {
            pt_polaire(r.pied, e.p[2], a, R);
            // v is the middle of the gap facing the arc, counted from the start along the sweep.
            // Points up to it count forward, possibly past the end; those beyond it count backward
            // from the start. On a quarter turn of radius 10 (length 15.7), v is 5 PI / 4: a point
            // PI round gets 31.4, one 3 PI / 2 round gets -15.7.
            double u = a - e.a[0], v = s / 2 - PI;
            vers_2pi(u);
            vers_2pi(v);
            if (s < 0) {
                u -= _400rd;
                v -= _400rd;
            }
            if (std::fabs(v) >= std::fabs(u)) r.abscisse = std::fabs(u) * R;
            else r.abscisse = s > 0 ? -(std::fabs(u - _400rd) * R) : -(std::fabs(u + _400rd) * R);
            r.decalage = s > 0 ? R - d : d - R;
        }
        r.pied[2] = z_interpole(e, r.abscisse);
    }
    return r;
}

void ecrit_projection(Elem& q, const Pied& p)
{
    pt_copie(q.p[1], p.pied);
    q.r[0] = q.r[2] = p.abscisse;
    q.r[1] = q.r[3] = p.decalage;
}

// The along-tolerance of an element: t on a line, the angle of a chord t
// on an arc.
double tol_long(const Elem& e, double t)
{
    if (e.r[2] == 0 || e.r[2] == _500rd) return t;
    const double R2 = 2 * e.r[0];
    // The test keeps the argument of asin below 1 on tiny radii. For R = 1 and t = 1 the result is
    // 2 * asin(0.5) = 1.047.
    return R2 > t ? R2 * std::asin(t / R2) : t;
}

// Codes: 10 before the start, 20 past the end, 90 at the start, 95 at the end, 60 inside an arc,
// 70 inside a line. Where both ends are within tl, d1 and d2 pick the nearer one, and a tie goes
// to the start.
int classe_abscisse(const Elem& e, double a, double tl, double d1, double d2, bool arc)
{
    const double r = e.r[3] - a;
    if (a < 0) return 10;
    if (r < 0) return 20;
    if (a <= tl && d2 > d1) return 90;
    if (r <= tl && d1 > d2) return 95;
    if (a <= tl) return 90;
    if (r > tl) return arc ? 60 : 70;
    return 95;
}

// The point of the element at a developed distance from its start.
void point_a(const Elem& e, double s, double out[3])
{
    if (e.r[2] == 0) {
        pt_polaire(out, e.p[0], e.a[1], s);
    } else {
        const double sg = e.r[2] > 0 ? 1 : -1;
        pt_polaire(out, e.p[2], e.a[0] + sg * s / e.r[0], e.r[0]);
    }
    out[2] = z_interpole(e, s);
}

bool arbitrable(const _UENT* r)
{
    if (!est_calcule(r)) return false;
    double s;
    std::memcpy(&s, reinterpret_cast<const char*>(r) + OFF_PTS + 14 * sizeof(double), sizeof s);
    // The strict bounds shut out points, circles and vertical lines, whose sweep is a marker and
    // not an angle to measure along.
    return s > __400rd && s < _400rd;
}

}  // namespace

// The mode says which values are given: 0 two ends; 1 start, direction and chord; 2 ends and
// sweep; 3 centre, radius, start angle and sweep; 4 centre and radius; 5 a point; 6 a vertical
// line taken as such; 7 ends and centre after a move; -1 forces a degenerate element. A state
// below 1 is refused with -2, so a degenerate element needs a new state before it is computed
// again. Otherwise the resulting state is the answer.
int elem_calcule(_UENT* element, int mode, double tolerance)
{
    if (!calcul(element) || element->c.tag2 < 1 || mode < -1 || mode > 7) return -2;
    const double t = tol_de(tolerance);
    Elem e = charge(element);
    switch (mode) {
    case 0: test_ligne(e, t); break;
    case 1:
        pt_polaire(e.p[1], e.p[0], e.a[1], e.r[1]);
        test_ligne(e, t);
        break;
    case 2: test_arc(e, t); break;
    case 3: forme_centre(e, t); break;
    case 4:
        if (std::fabs(e.r[0]) <= t) res_point_centre(e);
        else res_cercle(e, e.r[0]);
        break;
    case 5: res_point(e); break;
    case 6: res_verticale(e); break;
    case 7: forme_trois_points(e, t); break;
    default: res_degenere(e); break;
    }
    range(element, e);
    return e.etat;
}

int elem_calcule_m0(_UENT* e, double t) { return elem_calcule(e, 0, t); }
int elem_calcule_m1(_UENT* e, double t) { return elem_calcule(e, 1, t); }
int elem_calcule_m2(_UENT* e, double t) { return elem_calcule(e, 2, t); }
int elem_calcule_m3(_UENT* e, double t) { return elem_calcule(e, 3, t); }
int elem_calcule_m4(_UENT* e, double t) { return elem_calcule(e, 4, t); }
int elem_calcule_m5(_UENT* e, double t) { return elem_calcule(e, 5, t); }

// The pointers travel as integers inside the record and are not owned: the elements must stay
// alive as long as the query is used. Null empties a reference.
void elem_references(_UENT* requete, _UENT* premier, _UENT* second)
{
    if (!requete) return;
    requete->source[0] = static_cast<int64_t>(reinterpret_cast<intptr_t>(premier));
    requete->source[1] = static_cast<int64_t>(reinterpret_cast<intptr_t>(second));
}

_UENT* elem_premier(const _UENT* requete)
{
    return requete ? reinterpret_cast<_UENT*>(static_cast<intptr_t>(requete->source[0])) : nullptr;
}

_UENT* elem_second(const _UENT* requete)
{
    return requete ? reinterpret_cast<_UENT*>(static_cast<intptr_t>(requete->source[1])) : nullptr;
}

// Unlike elem_point_proche, this neither classifies the foot nor changes the query's state, and
// the foot may lie beyond the ends.
int elem_projete_point(_UENT* requete)
{
    if (!calcul(requete)) return -1;
    const _UENT* er = elem_premier(requete);
    if (!est_calcule(er)) return -1;
    Elem q = charge(requete);
    ecrit_projection(q, projette(charge(er), q.p[0]));
    range(requete, q);
    return 1;
}

// The code is answered and also stored in the query's state: 99 on a point, 50 on a circle, 60 or
// 70 inside an arc or a line, 80 or 85 at the start or end of an arc, 90 or 95 at those of a line,
// 10 or 20 on the extension. 0 or a negative code means farther than the tolerance; the foot is
// still written.
int elem_point_proche(_UENT* requete, double tolerance)
{
    if (!calcul(requete)) return -1;
    const _UENT* er = elem_premier(requete);
    if (!est_calcule(er)) return -1;
    const double t = tol_de(tolerance);
    const Elem e = charge(er);
    Elem q = charge(requete);
    const double* m = q.p[0];
    const double s = e.r[2];
    auto fin = [&](int code) {
        q.etat = static_cast<int8_t>(code);
        range(requete, q);
        return code;
    };
    if (std::fabs(s) == _400rd) {
        const Pied p = projette(e, m);
        ecrit_projection(q, p);
        return fin(std::fabs(p.decalage) > t ? 0 : (s < 0 ? 99 : 50));
    }
    const bool verticale = s == _500rd, arc = !verticale && s != 0;
    const double d1 = verticale ? dist3d(m, e.p[0]) : dist2d(m, e.p[0]);
    const double d2 = verticale ? dist3d(m, e.p[1]) : dist2d(m, e.p[1]);
    auto debut = [&]() {
        pt_copie(q.p[1], e.p[0]);
        q.r[1] = d1;
        q.r[0] = 0;
        return fin(arc ? 80 : 90);
    };
    auto bout = [&]() {
        pt_copie(q.p[1], e.p[1]);
        q.r[0] = e.r[3];
        q.r[1] = d2;
        return fin(arc ? 85 : 95);
    };
    int code = 0;
    // An end within t wins before any projection; when both are, the nearer one wins, and the
    // start on a tie.
    if (d1 <= t && d2 > d1) code = 90;
    else if (d2 <= t && d1 > d2) code = 95;
    else if (d1 <= t) code = 90;
    else if (d2 <= t) code = 95;
    if (verticale) {
        if (code == 90) return debut();
        if (code == 95) return bout();
        const Pied p = projette(e, m);
        ecrit_projection(q, p);
        code = classe_abscisse(e, p.abscisse, t, d1, d2, false);
        if (std::fabs(p.decalage) > t) return fin(-code);
        if (code == 90) return debut();
        if (code == 95) return bout();
        return fin(code);
    }
    if (code == 0) {
        const Pied p = projette(e, m);
        ecrit_projection(q, p);
        code = classe_abscisse(e, p.abscisse, tol_long(e, t), d1, d2, arc);
        if (std::fabs(p.decalage) > t) return fin(-code);
        if (code != 90 && code != 95) return fin(code);
    }
    // Near an end: the arbiter may prefer a point just inside, or the
    // other end.
    q.etat = code == 90 ? 0 : 1;
    range(requete, q);
    const int avis = prox_arbitre_bout(requete, tolerance);
    q = charge(requete);
    if (avis == 1) return fin(arc ? 60 : 70);
    if (avis == 2) code = code == 90 ? 95 : 90;
    return code == 90 ? debut() : bout();
}

// Judges an end of the first element by its distance to the second one prolonged. 0 keeps the end;
// 2 prefers the other end, on an element too short to hold an inner point; 1 has written a point
// slightly more than t inside. With t = 0.01 and a length of 5, that point lies just past 0.01 or
// just before 4.99.
int prox_arbitre_bout(_UENT* requete, double tolerance)
{
    if (!calcul(requete)) return -1;
    const int etat = requete->c.tag2;
    if (etat != 0 && etat != 1) return -1;
    const _UENT* er = elem_premier(requete);
    const _UENT* fr = elem_second(requete);
    if (!arbitrable(er) || !arbitrable(fr)) return -1;
    const double t = tol_de(tolerance);
    const Elem e = charge(er), f = charge(fr);
    const double ecart = std::fabs(projette(f, e.p[etat]).decalage);
    if (ecart <= t) return 0;
    if (e.r[3] <= 2 * t + _ecpt) return std::fabs(projette(f, e.p[1 - etat]).decalage) < ecart ? 2 : 0;
    const double s = etat == 0 ? t + _ecpt : e.r[3] - (t + _ecpt);
    double pq[3];
    point_a(e, s, pq);
    if (std::fabs(projette(f, pq).decalage) < ecart) {
        Elem q = charge(requete);
        pt_copie(q.p[1], pq);
        q.r[0] = s;
        range(requete, q);
        return 1;
    }
    return 0;
}

// -1 stands for no usable crossing: a refused kind, parallel lines, a tangency, or curves that do
// not reach each other. Otherwise the answer counts the crossings lying on both elements; points
// outside them are still written, and the state becomes 100 plus the count.
int elem_intersection(_UENT* requete, double tolerance)
{
    if (!calcul(requete)) return -1;
    const _UENT* ar = elem_premier(requete);
    const _UENT* br = elem_second(requete);
    if (!est_calcule(ar) || !est_calcule(br)) return -1;
    const Elem A = charge(ar), B = charge(br);
    auto refuse = [](const Elem& e) { return e.r[2] == _500rd || e.r[2] == __400rd || e.r[2] == __500rd; };
    if (refuse(A) || refuse(B)) return -1;
    const double t = tol_de(tolerance);
    Elem q = charge(requete);
    auto sur = [](double a, const Elem& e) { return a >= -_ecpt && a <= e.r[3] + _ecpt; };

    if (A.r[2] == 0 && B.r[2] == 0) {
        double d = A.a[1] - B.a[1];
        vers_2pi(d);
        // Folds d to the angle between the lines whatever their directions. Lines that part by no
        // more than t over the shorter length count as parallel: a length of 10 at an angle of
        // 0.001 opens by 0.01.
        if (d > 3 * PI / 2) d -= _400rd;
        else if (d > PI / 2) d -= PI;
        if (std::fabs(std::min(A.r[3], B.r[3]) * d) <= t) return -1;
        const double ax = A.p[1][0] - A.p[0][0], ay = A.p[1][1] - A.p[0][1];
        const double bx = B.p[1][0] - B.p[0][0], by = B.p[1][1] - B.p[0][1];
        const double det = ax * by - ay * bx;
        if (det == 0) return -1;
        const double cx = B.p[0][0] - A.p[0][0], cy = B.p[0][1] - A.p[0][1];
        // Fractions along A and B by Cramer's rule. A from (0,0) to (10,0) and B from (4,-2) to
        // (4,2) give det = 40, u = 0.4 and v = 0.5, hence the abscissas 4 on A and 2 on B.
        const double u = (cx * by - cy * bx) / det, v = (cx * ay - cy * ax) / det;
        q.p[0][0] = A.p[0][0] + u * ax;
        q.p[0][1] = A.p[0][1] + u * ay;
        q.r[0] = u * A.r[3];
        q.r[1] = v * B.r[3];
        q.p[0][2] = z_interpole(A, q.r[0]);
        q.a[0] = z_interpole(B, q.r[1]);
        const int n = (sur(q.r[0], A) && sur(q.r[1], B)) ? 1 : 0;
        q.etat = static_cast<int8_t>(100 + n);
        range(requete, q);
        return n;
    }

    double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
    if (A.r[2] != 0 && B.r[2] != 0) {
        double D = 0;
        const double a = angle_2pts(A.p[2], B.p[2], &D);
        const double r1 = A.r[0], r2 = B.r[0];
        if (D <= t || D - r1 - r2 > t || std::fabs(D - r1 - r2) <= t || D - std::fabs(r1 - r2) < -t ||
            std::fabs(D - std::fabs(r1 - r2)) <= t)
            return -1;
        // x runs from A's centre to the common chord, and h is the half angle seen from there.
        // Radii of 5 at a distance of 6 give x = 3, a half chord of 4 and h = 0.927. With the
        // chord behind A's centre x is negative and so is the atan, hence the added PI.
        const double x = (D * D + r1 * r1 - r2 * r2) / (2 * D);
        double h = std::atan(std::sqrt(std::max(0.0, r1 * r1 - x * x)) / x);
        if (h < 0) h += PI;
        pt_polaire(p1, A.p[2], a + h, r1);
        pt_polaire(p2, A.p[2], a - h, r1);
    } else {
        const Elem& L = A.r[2] == 0 ? A : B;
        const Elem& C = A.r[2] == 0 ? B : A;
        const Pied pc = projette(L, C.p[2]);
        const double R = C.r[0];
        const double o = std::fabs(pc.decalage) - R;
        // Above t the line misses the circle, around 0 it is tangent. With R = 5 and the centre 3
        // off the line, h is 4 and the crossings lie 4 before and 4 after the foot.
        if (o > t || std::fabs(o) <= t) return -1;
        const double h = std::sqrt(std::max(0.0, R * R - pc.decalage * pc.decalage));
        pt_polaire(p1, L.p[0], L.a[1], pc.abscisse - h);
        pt_polaire(p2, L.p[0], L.a[1], pc.abscisse + h);
    }
    const Pied a1 = projette(A, p1), a2 = projette(A, p2);
    const Pied b1 = projette(B, p1), b2 = projette(B, p2);
    pt_copie(q.p[0], p1);
    pt_copie(q.p[1], p2);
    q.p[0][2] = a1.pied[2];
    q.p[1][2] = a2.pied[2];
    q.r[0] = a1.abscisse;
    q.r[2] = a2.abscisse;
    q.r[1] = b1.abscisse;
    q.r[3] = b2.abscisse;
    q.a[0] = b1.pied[2];
    q.a[1] = b2.pied[2];
    const bool ok1 = sur(q.r[0], A) && sur(q.r[1], B);
    const bool ok2 = sur(q.r[2], A) && sur(q.r[3], B);
    const int n = static_cast<int>(ok1) + static_cast<int>(ok2);
    // With a count of 1 the valid crossing must come first, since callers then read the first
    // place alone; points, abscissas and heights have to change places together.
    if (!ok1 && ok2) {
        pt_echange(q.p[0], q.p[1]);
        std::swap(q.r[0], q.r[2]);
        std::swap(q.r[1], q.r[3]);
        std::swap(q.a[0], q.a[1]);
    }
    q.etat = static_cast<int8_t>(100 + n);
    range(requete, q);
    return n;
}

// ===== Element chains.

namespace {

// States of points waiting in a list: E_COUPE asks for a cut of the first element, E_CROISE is a
// crossing where the second must be cut as well, E_BOUT is an end of the element under study. They
// lie above 99, the highest code of elem_point_proche, so one comparison separates the two
// families.
constexpr int8_t E_COUPE = 101, E_CROISE = 102, E_BOUT = 110;

bool chainon(const _UENT* r)
{
    return r && r->genre == 4 && r->marque == MARQUE_VIVANT;
}

_UENT* dernier(_UENT* chaine)
{
    // The head's proprio is taken as the last link; when it is not a live element, the backward
    // walk starts from the head itself.
    _UENT* d = chaine->proprio ? chaine->proprio : chaine;
    return chainon(d) ? d : chaine;
}

// The forward and backward walks over the computed elements of a chain.
template <class F>
void avant(_UENT* chaine, F f)
{
    // The next link is read after f returns, so f must leave r in the chain, and a link it adds
    // behind r is visited too.
    for (_UENT* r = chaine; chainon(r); r = r->suivant)
        if (est_calcule(r)) f(r);
}

template <class F>
void arriere(_UENT* chaine, F f)
{
    // The start is fetched once and the walk goes towards the head, so links added beyond the
    // current one are not visited.
    for (_UENT* r = dernier(chaine); chainon(r); r = r->precedent)
        if (est_calcule(r)) f(r);
}

double s_de(const _UENT* r)
{
    double s;
    // The sweep stands 14 values in: after 12 coordinates, the radius and the chord.
    std::memcpy(&s, reinterpret_cast<const char*>(r) + OFF_PTS + 14 * sizeof(double), sizeof s);
    return s;
}

bool est_point(const _UENT* r)
{
    return s_de(r) == __400rd;
}

bool est_cercle(const _UENT* r)
{
    return s_de(r) == _400rd;
}

bool ligne_ou_arc(const Elem& e)
{
    return e.r[2] > __400rd && e.r[2] < _400rd;
}

bool est_arc(const Elem& e)
{
    return ligne_ou_arc(e) && e.r[2] != 0;
}

// The height of a point put on the element being changed: its own, unless
// both have a height and they agree within t.
double regle_z(double propre, double autre, double t)
{
    // With t = 0.01, own 10 and other 10.004 give 10.004, so that both sides share one height; own
    // 10 and other 12 stay at 10, and own 0 stays 0.
    return (propre != 0 && autre != 0 && std::fabs(propre - autre) <= t) ? autre : propre;
}

// A query record in the caller's storage.
_UENT requete_locale(_UENT* premier, _UENT* second)
{
    _UENT q{};
    e_alloc(-4, &q);
    elem_references(&q, premier, second);
    return q;
}

void pose_point(_UENT& q, int groupe, const double p[3])
{
    Elem e = charge(&q);
    pt_copie(e.p[groupe], p);
    range(&q, e);
}

int8_t etat_de(const _UENT& r)
{
    return r.c.tag2;
}

void pose_etat(_UENT& r, int8_t s)
{
    r.c.tag2 = s;
}

// Recomputes an element after a move of an end (state raised to 3).
int recalcule(_UENT* r, Elem& e, double t)
{
    eleve(e, 3);
    range(r, e);
    // A former vertical line goes through mode 0, where a moved end can make it an ordinary line.
    // Mode 5 copies p[0] over the other points, so a point is moved by its start only.
    const int mode = e.r[2] == __400rd ? 5 : est_arc(e) ? 7 : 0;
    return elem_calcule(r, mode, t);
}

int deplace_bout(_UENT* r, int bout, const double p[3], double t)
{
    Elem e = charge(r);
    // An end already exactly there leaves the state as it is, so the element is not marked as
    // changed.
    if (e.p[bout][0] == p[0] && e.p[bout][1] == p[1] && e.p[bout][2] == p[2]) return e.etat;
    pt_copie(e.p[bout], p);
    return recalcule(r, e, t);
}

// Splits one element at a point: 1 done or nothing to do, 0 not usable.
int coupe(_UENT* r, const double p[3], double t)
{
    if (!est_calcule(r)) return 0;
    Elem e = charge(r);
    if (!ligne_ou_arc(e)) return 0;
    // A cut at an existing end, compared exactly in plan, counts as done and adds no record.
    if ((e.p[0][0] == p[0] && e.p[0][1] == p[1]) || (e.p[1][0] == p[0] && e.p[1][1] == p[1])) return 1;
    _UENT* n = e_ajoute(4, e_principal(r));
    if (!n || !e_copie(n, r, 0)) return 1;
    const int mode = est_arc(e) ? 7 : 0;
    // r keeps the part from the cut to its end, and the new record takes the part before it: a
    // line from (0,0) to (10,0) cut at (4,0) leaves (4,0) to (10,0) in r. Several cuts of one
    // element must therefore go from its start to its end, because a point before an earlier cut
    // is no longer on r.
    pt_copie(e.p[0], p);
    eleve(e, 3);
    range(r, e);
    elem_calcule(r, mode, t);
    Elem f = charge(n);
    pt_copie(f.p[1], p);
    f.etat = 4;
    range(n, f);
    elem_calcule(n, mode, t);
    return 1;
}

// Along-tolerance of the element a record names.
double tol_long_de(const _UENT* r, double t)
{
    return r ? tol_long(charge(r), t) : t;
}

double abscisse(const _UENT& r, int groupe = 40)
{
    return charge(&r).r[groupe - 40];
}

void coupe_arcs_longs(_UENT* chaine, double t)
{
    arriere(chaine, [t](_UENT* r) {
        const double s = std::fabs(s_de(r));
        // One halving is enough: a sweep below a full turn gives two halves below half a turn.
        if (s > PI && s < _400rd) elem_coupe_milieu(r, t);
    });
}

bool a_utile(_UENT* chaine)
{
    bool oui = false;
    avant(chaine, [&](_UENT* r) { oui = oui || !est_cercle(r); });
    return oui;
}

using Trouvailles = std::vector<_UENT>;

// Among the record i and the later ones of state 100 or more for the same
// first element, the smallest abscissa (the later on ties); the later ones
// within the along-tolerance of i's abscissa are spent.
size_t choisit(Trouvailles& l, size_t i, double tl)
{
    const _UENT* el = elem_premier(&l[i]);
    const double ai = abscisse(l[i]);
    size_t meilleur = i;
    double am = ai;
    for (size_t j = i + 1; j < l.size(); ++j) {
        if (etat_de(l[j]) < 100 || elem_premier(&l[j]) != el) continue;
        const double aj = abscisse(l[j]);
        if (std::fabs(aj - ai) <= tl) {
            pose_etat(l[j], 0);
            continue;
        }
        if (aj <= am) {
            am = aj;
            meilleur = j;
        }
    }
    return meilleur;
}

}  // namespace

int elem_cale_sur_pied(_UENT* requete, double tolerance)
{
    if (!calcul(requete) || requete->c.tag2 < 1) return -2;
    _UENT* el = elem_second(requete);
    if (!est_calcule(el) || est_cercle(el)) return -2;
    const Elem q = charge(requete);
    // The shape byte of the query serves here as an end number, not a shape letter: 0 moves the
    // start of the second element to the foot, another value its end.
    return deplace_bout(el, q.forme == 0 ? 0 : 1, q.p[1], tol_de(tolerance));
}

int elem_cale_extremite(_UENT* requete, double tolerance)
{
    if (!calcul(requete)) return -2;
    const int code = requete->c.tag2;
    if (code < 80 || code > 99) return -2;
    _UENT* el = elem_premier(requete);
    if (!est_calcule(el) || est_cercle(el)) return -2;
    const Elem q = charge(requete);
    // 85 and 95 name the end; the other codes go to the start, including the 99 of a point, which
    // is carried by p[0]. The target is the point asked about, not its foot.
    return deplace_bout(el, (code == 85 || code == 95) ? 1 : 0, q.p[0], tol_de(tolerance));
}

// A null reference is simply not cut, so a caller limits the cut to one element by leaving the
// other reference empty.
int elem_coupe_point(_UENT* requete, double tolerance)
{
    if (!calcul(requete)) return -2;
    const double t = tol_de(tolerance);
    const Elem q = charge(requete);
    const int un = coupe(elem_premier(requete), q.p[0], t);
    const int deux = coupe(elem_second(requete), q.p[0], t);
    return (un || deux) ? 1 : -2;
}

int elem_coupe_milieu(_UENT* element, double tolerance)
{
    if (!chainon(element) || !est_calcule(element)) return -2;
    Elem e = charge(element);
    if (!ligne_ou_arc(e)) return -2;
    const double t = tol_de(tolerance);
    _UENT* n = e_ajoute(4, e_principal(element));
    if (!n || !e_copie(n, element, 0)) return -2;
    // Both halves meet at the stored middle. Mode 2 rebuilds an arc from its ends and the halved
    // sweep, so 1.5 PI gives twice 0.75 PI; a line has a half sweep of 0 and takes mode 0.
    const double moitie = e.r[2] / 2;
    const int mode = moitie == 0 ? 0 : 2;
    double m[3];
    pt_copie(m, e.p[3]);
    pt_copie(e.p[0], m);
    e.r[2] = moitie;
    eleve(e, 3);
    range(element, e);
    elem_calcule(element, mode, t);
    Elem f = charge(n);
    pt_copie(f.p[1], m);
    f.r[2] = moitie;
    f.etat = 4;
    range(n, f);
    elem_calcule(n, mode, t);
    return 1;
}

_UENT* chaine_premier_degenere(_UENT* chaine)
{
    for (_UENT* r = chaine; chainon(r); r = r->suivant)
        if (r->c.tag2 == -1 && s_de(r) == __500rd) return r;
    return nullptr;
}

// Stretches a later degenerate element over an earlier one that it touches, so that pieces too
// short alone can add up to a line. With a tolerance of 1, (0,0)-(0.6,0) and (0.6,0)-(1.2,0) turn
// the second into (0,0)-(1.2,0), which is counted; the first keeps its mark. A result still too
// short is marked again and serves in turn when the walk reaches it.
int chaine_raccorde(_UENT* liste, double tolerance)
{
    if (!chainon(liste)) return -1;
    const double T = tol_de(tolerance), t2 = tolerance * tolerance;
    auto marque = [](const _UENT* r) { return r->c.tag2 == -1 && s_de(r) == __500rd; };
    bool vu = false;
    int fait = 0;
    for (_UENT* e = liste; chainon(e); e = e->suivant) {
        if (!marque(e)) continue;
        vu = true;
        const Elem E = charge(e);
        const double x0 = std::min(E.p[0][0], E.p[1][0]) - T, x1 = std::max(E.p[0][0], E.p[1][0]) + T;
        const double y0 = std::min(E.p[0][1], E.p[1][1]) - T, y1 = std::max(E.p[0][1], E.p[1][1]) + T;
        _UENT* gagnant = nullptr;
        int cas = 0;
        double mini = 0;
        for (_UENT* c = e->suivant; chainon(c); c = c->suivant) {
            if (!marque(c)) continue;
            const Elem C = charge(c);
            if (std::max(C.p[0][0], C.p[1][0]) < x0 || std::min(C.p[0][0], C.p[1][0]) > x1 ||
                std::max(C.p[0][1], C.p[1][1]) < y0 || std::min(C.p[0][1], C.p[1][1]) > y1)
                continue;
            const double d[4] = {dist2d_carre(E.p[0], C.p[0]), dist2d_carre(E.p[0], C.p[1]),
                                 dist2d_carre(E.p[1], C.p[0]), dist2d_carre(E.p[1], C.p[1])};
            const int k = indice_min(d, 4);
            if (d[k] > t2) continue;
            if (!gagnant || d[k] < mini) {
                gagnant = c;
                cas = k;
                mini = d[k];
            }
            if (mini < 0.0001) break;
        }
        if (!gagnant) continue;
        Elem C = charge(gagnant);
        // The case numbers the pair of ends that meet: 0 and 1 are E's start with C's start or
        // end, 2 and 3 are E's end with them. C's meeting end moves to E's far end.
        switch (cas) {
        case 0: pt_copie(C.p[0], E.p[1]); break;
        case 1: pt_copie(C.p[1], E.p[1]); break;
        case 2: pt_copie(C.p[0], E.p[0]); break;
        default: pt_copie(C.p[1], E.p[0]); break;
        }
        // elem_calcule refuses the state -1, so it is raised first; from 3, an element that is
        // still too short returns to the -1 mark.
        C.etat = 3;
        range(gagnant, C);
        if (elem_calcule(gagnant, 0, T) > 2) ++fait;
    }
    if (!vu) return -1;
    return fait ? 1 : -1;
}

namespace {

// A plan box holding the element, widened by the margin; not sure (no
// box) for degenerate elements and vertical lines.
struct BoiteElem {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool sure = false;
};

BoiteElem boite_elem(const _UENT* r, double marge)
{
    // Only the groups the box needs: this runs for every pair of elements.
    const char* o = reinterpret_cast<const char*>(r);
    double p[3][3], s, R;
    std::memcpy(p, o + OFF_PTS, sizeof p);
    std::memcpy(&s, o + OFF_PTS + 14 * sizeof(double), sizeof s);
    std::memcpy(&R, o + OFF_PTS + 12 * sizeof(double), sizeof R);
    BoiteElem b;
    auto ajoute = [&](double x, double y) {
        if (!b.sure) {
            b = {x, y, x, y, true};
            return;
        }
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
    };
    if (s == __500rd || s == _500rd || r->c.tag2 < 2) return b;
    if (s == __400rd) {
        ajoute(p[0][0], p[0][1]);
    } else if (s == _400rd) {
        ajoute(p[2][0] - R, p[2][1] - R);
        ajoute(p[2][0] + R, p[2][1] + R);
    } else {
        ajoute(p[0][0], p[0][1]);
        ajoute(p[1][0], p[1][1]);
        R = std::fabs(R);
        if (s != 0 && std::fabs(s) <= PI) {
            // Within half a turn the arc stays within its sagitta of the chord.
            marge += R * (1 - std::cos(s / 2));
        } else if (s != 0) {
            // Beyond half a turn the box of the whole circle is taken: larger than needed, but it
            // cannot miss a part of the arc.
            ajoute(p[2][0] - R, p[2][1] - R);
            ajoute(p[2][0] + R, p[2][1] + R);
        }
    }
    if (!std::isfinite(b.x0 + b.y0 + b.x1 + b.y1)) return BoiteElem{};
    b.x0 -= marge;
    b.y0 -= marge;
    b.x1 += marge;
    b.y1 += marge;
    return b;
}

// The boxes of a chain's computed elements in walk order, kept while the
// chain does not change (a chain compared with itself keeps none).
class BoitesChaine {
public:
    BoitesChaine(_UENT* chaine, bool gardees) : chaine_(chaine), gardees_(gardees) {}
    void prepare()
    {
        // Boxes that are kept are rebuilt only once stale, and k_ then stays where the last walk
        // ended: call relit before the next walk.
        if (valides_) return;
        v_.clear();
        avant(chaine_, [&](_UENT* r) { v_.push_back(boite_elem(r, 0)); });
        valides_ = gardees_;
        k_ = 0;
    }
    void relit() { k_ = 0; }
    // The box of the next element of the walk.
    const BoiteElem& suivante() { return v_[k_++]; }
    // Needed once elements of the chain may have moved or been cut, as an old box could rule out a
    // pair that now touches.
    void perime() { valides_ = false; }

private:
    _UENT* chaine_;
    bool gardees_, valides_ = false;
    std::vector<BoiteElem> v_;
    size_t k_ = 0;
};

// Elements whose widened boxes are apart can neither touch nor cross, nor
// hold a point of the other within the tolerance.
bool eloignes(const BoiteElem& a, const BoiteElem& b)
{
    return a.sure && b.sure && (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0);
}

}  // namespace

// Changes both chains in place so that their elements meet at shared points. Ends are aligned
// first, cuts at vertices follow, then crossings, and last the sweeps of coinciding arcs. -1 means
// that a head is not a live element; otherwise the answer is 1, even when nothing changed.
int chaine_compare(_UENT* A, _UENT* B, double tolerance)
{
    if (!chainon(A) || !chainon(B)) return -1;
    const double t = tol_de(tolerance);
    // Only the boxes of A's elements get this margin; those of B are built with 0, which still
    // keeps pairs that lie within the tolerance.
    const double marge = 10 * t;
    // 0. Arcs beyond a half turn are halved.
    if (!a_utile(A) || !a_utile(B)) return 1;
    coupe_arcs_longs(A, t);
    coupe_arcs_longs(B, t);
    Trouvailles l;
    l.reserve(16);
    // Phases 1 and 2 change only A; 3 and 4 change B where they found
    // something on it.
    BoitesChaine boites_b(B, e_principal(A) != e_principal(B));

    // 1. Ends of A onto B.
    avant(A, [&](_UENT* a) {
        const bool a_point = est_point(a);
        const Elem ea = charge(a);
        const BoiteElem ba = boite_elem(a, marge);
        boites_b.prepare();
        const int seuil = a_point ? 99 : est_arc(ea) ? 85 : 95;
        _UENT garde[2] = {};
        e_alloc(-4, &garde[0]);
        e_alloc(-4, &garde[1]);
        for (int bout = 0; bout < (a_point ? 1 : 2); ++bout) {
            _UENT q = requete_locale(nullptr, a);
            q.c.tag1 = static_cast<int8_t>(bout);
            pose_point(q, 0, ea.p[bout]);
            boites_b.relit();
            avant(B, [&](_UENT* b) {
                const BoiteElem& bb = boites_b.suivante();
                if (!a_point && est_point(b)) return;
                if (eloignes(ba, bb)) return;
                elem_references(&q, b, a);
                const int code = elem_point_proche(&q, t);
                // An end of a line accepts the ends and insides of lines and the inside of an arc,
                // but not an arc's end (rank 85 against 95); an end of an arc accepts that too. A
                // point meets only points, and the 50 of a circle stays below the three
                // thresholds.
                const int rang = (code == 70 || code == 60) ? 96 : code == 80 ? 85 : code == 90 ? 95 : code;
                if (code < 50 || rang < seuil) return;
                const int code_garde = etat_de(garde[bout]);
                const double o = std::fabs(charge(&q).r[1]), og = std::fabs(charge(&garde[bout]).r[1]);
                // The higher code wins, so an end is preferred to an inside; with equal codes the
                // smaller offset wins, the later element on a tie.
                if (code > code_garde || (code == code_garde && o <= og)) garde[bout] = q;
            });
        }
        // The moves wait until both ends have been measured: a is the second element of these
        // queries, and the arbiter would otherwise judge against an a already moved.
        for (int bout = 0; bout < 2; ++bout) {
            if (etat_de(garde[bout]) < 50) continue;
            Elem g = charge(&garde[bout]);
            g.p[1][2] = regle_z(ea.p[bout][2], g.p[1][2], t);
            range(&garde[bout], g);
            elem_cale_sur_pied(&garde[bout], t);
        }
    });

    // 2. Vertices of B inside A.
    arriere(A, [&](_UENT* a) {
        l.clear();
        const bool a_point = est_point(a);
        _UENT q = requete_locale(a, nullptr);
        const BoiteElem ba = boite_elem(a, marge);
        boites_b.prepare();
        boites_b.relit();
        avant(B, [&](_UENT* b) {
            const BoiteElem& bb = boites_b.suivante();
            if (!a_point && est_point(b)) return;
            if (eloignes(ba, bb)) return;
            pose_point(q, 0, charge(b).p[0]);
            const int code = elem_point_proche(&q, t);
            // Only positions inside a are noted; an end of a needs no cut, and 10 or 20 lie on its
            // extension.
            if (code >= 21 && code <= 79) {
                pose_etat(q, E_COUPE);
                l.push_back(q);
            }
        });
        const double tl = tol_long_de(a, t);
        for (size_t i = 0; i < l.size(); ++i) {
            while (etat_de(l[i]) >= 100) {
                _UENT& p = l[choisit(l, i, tl)];
                Elem e = charge(&p);
                // The cut falls on B's own vertex and not on its foot, so both chains share the
                // exact plan point; the height remains a's unless the two agree.
                e.p[0][2] = regle_z(e.p[1][2], e.p[0][2], t);
                range(&p, e);
                elem_coupe_point(&p, t);
                pose_etat(p, 0);
            }
        }
    });

    // 3. Ends of A against B.
    avant(A, [&](_UENT* a) {
        if (est_cercle(a)) return;
        l.clear();
        const bool a_point = est_point(a);
        const Elem ea = charge(a);
        _UENT q = requete_locale(nullptr, nullptr);
        double tl = t;
        const BoiteElem ba = boite_elem(a, marge);
        boites_b.prepare();
        boites_b.relit();
        avant(B, [&](_UENT* b) {
            const BoiteElem& bb = boites_b.suivante();
            if (est_cercle(b)) return;
            if (eloignes(ba, bb)) return;
            tl = tol_long_de(b, t);
            elem_references(&q, b, nullptr);
            const int n = (a_point || est_point(b)) ? 1 : 2;
            int code_debut = 0;
            size_t place_debut = 0;
            for (int bout = 0; bout < n; ++bout) {
                pose_point(q, 0, ea.p[bout]);
                q.c.tag1 = static_cast<int8_t>(bout);
                const int code = elem_point_proche(&q, t);
                if (code <= 20) continue;
                pose_etat(q, code < 80 ? E_COUPE : static_cast<int8_t>(code));
                // When a's first end cuts b and its second end meets an end of b, the move goes in
                // the list before the cut. After the cut, b's start would be the cut point, and
                // the move would shift the wrong place.
                if (bout == 1 && code > 70 && code_debut >= 21 && code_debut <= 79)
                    l.insert(l.begin() + static_cast<long>(place_debut), q);
                else l.push_back(q);
                if (bout == 0) {
                    code_debut = code;
                    place_debut = l.size() - 1;
                }
            }
        });
        if (!l.empty()) boites_b.perime();
        for (size_t i = 0; i < l.size(); ++i) {
            while (etat_de(l[i]) >= 80) {
                _UENT* p = &l[i];
                if (etat_de(*p) == E_COUPE) p = &l[choisit(l, i, tl)];
                Elem e = charge(p);
                e.p[0][2] = regle_z(e.p[1][2], e.p[0][2], t);
                range(p, e);
                if (etat_de(*p) == E_COUPE) elem_coupe_point(p, t);
                else elem_cale_extremite(p, t);
                pose_etat(*p, 0);
            }
        }
    });

    // 4. Crossings.
    arriere(A, [&](_UENT* a) {
        const Elem ea = charge(a);
        if (!ligne_ou_arc(ea)) return;
        l.clear();
        for (int bout = 0; bout < 2; ++bout) {
            // The ends of a enter the list first. Points found close to them later take their
            // exact coordinates in pass 1, so that a cut there in pass 3 finds an existing end and
            // does nothing.
            _UENT n = requete_locale(a, nullptr);
            Elem e = charge(&n);
            pt_copie(e.p[0], ea.p[bout]);
            e.r[0] = bout ? ea.r[3] : 0;
            e.etat = E_BOUT;
            range(&n, e);
            l.push_back(n);
        }
        l.push_back(requete_locale(nullptr, nullptr));
        const bool a_ligne = ea.r[2] == 0;
        const BoiteElem ba = boite_elem(a, marge);
        boites_b.prepare();
        boites_b.relit();
        avant(B, [&](_UENT* b) {
            if (eloignes(ba, boites_b.suivante())) return;
            const Elem eb = charge(b);
            if (eb.r[2] == _400rd || eb.r[2] == _500rd) return;
            const bool b_point = eb.r[2] == __400rd;
            _UENT q = requete_locale(a, b);
            int codes[2] = {0, 0};
            bool note[2] = {false, false};
            for (int bout = 0; bout < (b_point ? 1 : 2); ++bout) {
                pose_point(q, 0, eb.p[bout]);
                q.c.tag1 = static_cast<int8_t>(bout);
                const int code = elem_point_proche(&q, t);
                if (code > 20) {
                    l.push_back(q);
                    note[bout] = true;
                }
                // Codes 10 and 20 are not listed but still count here: an end of b on a's
                // extension weighs in the tests below.
                codes[bout] = code > 0 ? code : 0;
            }
            if (b_point) return;
            auto ajoute_croisement = [&](const _UENT& x, int k) {
                _UENT c = x;
                Elem e = charge(&c);
                // The second crossing moves to the first places, since the passes below read the
                // point, abscissas and height there.
                if (k == 1) {
                    pt_copie(e.p[0], e.p[1]);
                    e.r[0] = e.r[2];
                    e.r[1] = e.r[3];
                    e.a[0] = e.a[1];
                }
                e.etat = E_CROISE;
                range(&c, e);
                l.push_back(c);
            };
            if (a_ligne && eb.r[2] == 0) {
                // Two lines with an end of b within t of a, prolonged or not, have no separate
                // crossing to look for.
                if (codes[0] || codes[1]) return;
                if (elem_intersection(&q, t) == 1) ajoute_croisement(q, 0);
                return;
            }
            if ((note[0] && note[1]) || (codes[0] && codes[1])) return;
            const int n = elem_intersection(&q, _ecpt);
            if (n <= 0) return;
            if (!note[0] && !note[1]) {
                for (int k = 0; k < n; ++k) ajoute_croisement(q, k);
                return;
            }
            // One end of b near a: the crossing farther along b from it.
            const Elem r = charge(&q);
            const double depuis = note[0] ? 0 : eb.r[3];
            const int loin = std::fabs(r.r[3] - depuis) > std::fabs(r.r[1] - depuis) ? 1 : 0;
            // With one valid crossing it stands in the first place; loin = 1 then means that it is
            // the touch near b's noted end, already listed, and nothing is added.
            if (loin < n) ajoute_croisement(q, loin);
        });
        for (const _UENT& x : l)
            if (elem_second(&x)) boites_b.perime();
        const double tla = tol_long(ea, t);
        // Pass 1: points close along a become one.
        for (size_t i = 0; i < l.size(); ++i) {
            const int8_t s = etat_de(l[i]);
            if (s < 50) continue;
            const Elem ei = charge(&l[i]);
            // Crossings and ends of a hold their point in p[0], the other records their foot on a
            // in p[1]; the abscissa along a is in r[0] for both.
            const int gi = (s == E_CROISE || s == E_BOUT) ? 0 : 1;
            for (size_t j = i + 1; j < l.size(); ++j) {
                const int8_t sj = etat_de(l[j]);
                if (sj < 50) continue;
                Elem ej = charge(&l[j]);
                if (std::fabs(ej.r[0] - ei.r[0]) > tla) continue;
                const int gj = (sj == E_CROISE || sj == E_BOUT) ? 0 : 1;
                if (std::memcmp(ej.p[gj], ei.p[gi], sizeof ei.p[gi]) == 0) continue;
                // On an element of length 10 with a tolerance of 0.01, a point at 9.995 takes the
                // abscissa 10 and the coordinates of a's end.
                pt_copie(ej.p[gj], ei.p[gi]);
                ej.r[0] = ei.r[0];
                range(&l[j], ej);
            }
        }
        // Pass 2: b split at crossings, b's ends moved onto a.
        for (size_t i = 0; i < l.size(); ++i) {
            while (etat_de(l[i]) >= 50 && elem_second(&l[i])) {
                _UENT* b = elem_second(&l[i]);
                // b is cut from its smallest abscissa onwards, as coupe requires, and crossings
                // within tlb share one cut of b but remain as cuts of a. The ends of b stand
                // before its crossings in the list, so they are moved while b is still whole.
                if (etat_de(l[i]) == E_CROISE) {
                    const double tlb = tol_long_de(b, t);
                    const double ai = abscisse(l[i], 41);
                    size_t pris = i;
                    double am = ai;
                    for (size_t j = i + 1; j < l.size(); ++j) {
                        if (etat_de(l[j]) != E_CROISE || elem_second(&l[j]) != b) continue;
                        const double aj = abscisse(l[j], 41);
                        if (std::fabs(aj - ai) <= tlb) {
                            elem_references(&l[j], a, nullptr);
                            pose_etat(l[j], E_COUPE);
                        } else if (aj <= am) {
                            am = aj;
                            pris = j;
                        }
                    }
                    _UENT& p = l[pris];
                    Elem e = charge(&p);
                    const double za = e.p[0][2];
                    double pb[3];
                    pt_copie(pb, e.p[0]);
                    pb[2] = regle_z(e.a[0], za, t);
                    // A query naming b alone leaves a whole until pass 3; cutting a now would hand
                    // its first part to another record while points on it still wait.
                    _UENT seul = requete_locale(b, nullptr);
                    pose_point(seul, 0, pb);
                    elem_coupe_point(&seul, t);
                    elem_references(&p, a, nullptr);
                    pose_etat(p, E_COUPE);
                } else if (etat_de(l[i]) < 100) {
                    _UENT& p = l[i];
                    Elem e = charge(&p);
                    const Elem eb = charge(b);
                    e.p[1][2] = regle_z(eb.p[p.c.tag1 == 0 ? 0 : 1][2], e.p[1][2], t);
                    range(&p, e);
                    elem_cale_sur_pied(&p, t);
                    // An end of b inside a also asks for a cut of a at the foot; one that met an
                    // end of a is finished.
                    if (etat_de(p) < 80) {
                        e = charge(&p);
                        pt_copie(e.p[0], e.p[1]);
                        range(&p, e);
                        elem_references(&p, a, nullptr);
                        pose_etat(p, E_COUPE);
                    } else {
                        pose_etat(p, 0);
                    }
                } else {
                    break;
                }
            }
        }
        // Pass 3: a split at every point found on it, nearest first.
        for (size_t i = 0; i < l.size(); ++i) {
            while (etat_de(l[i]) >= 100 && elem_premier(&l[i])) {
                _UENT& p = l[choisit(l, i, tla)];
                elem_coupe_point(&p, t);
                pose_etat(p, 0);
            }
        }
    });

    // 5. Arcs of the same curve take the same sweep.
    _UENT* b0 = nullptr;
    avant(B, [&](_UENT* b) {
        if (!b0 && est_arc(charge(b))) b0 = b;
    });
    if (b0) {
        avant(A, [&](_UENT* a) {
            for (_UENT* b = b0; chainon(b); b = b->suivant) {
                Elem ea = charge(a);
                const Elem eb = charge(b);
                if (!est_arc(ea) || !est_calcule(b) || !est_arc(eb)) continue;
                // Close sagittas and identical plan ends, in the same or the reverse order,
                // identify one curve. Sweeps of 1.2 and 1.2001 then become equal, and a reversed
                // arc takes the opposite sign.
                if (std::fabs(ea.r[4] - eb.r[4]) > t) continue;
                auto egal = [](const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1]; };
                const bool meme = (ea.r[2] > 0) == (eb.r[2] > 0);
                if (meme && egal(ea.p[0], eb.p[0]) && egal(ea.p[1], eb.p[1])) ea.r[2] = eb.r[2];
                else if (!meme && egal(ea.p[0], eb.p[1]) && egal(ea.p[1], eb.p[0])) ea.r[2] = -eb.r[2];
                else continue;
                eleve(ea, 3);
                range(a, ea);
                elem_calcule(a, 2, t);
            }
        });
    }

    // 6. Arcs beyond a half turn are halved again.
    coupe_arcs_longs(A, t);
    coupe_arcs_longs(B, t);
    return 1;
}
