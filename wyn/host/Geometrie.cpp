/*
 * Small numeric helpers of the drawing host: point arithmetic on 3-element arrays, mostly in plan
 * with z carried along, then rounding, a stopwatch, user prompts and coordinate frames. Plane
 * frames are heap objects made by repere_cree, kept both in a linked list and in a set of live
 * pointers, and ended by repere_libere. A frame reaches an entity through
 * repere_transforme_entite, whose walks call repere_rappel_valeur, which in turn uses
 * repere_applique. The frame functions check that set before using a frame pointer, so a stale one
 * is refused rather than read. The sim2d and repere3d functions work on plain arrays and need no
 * such lifetime.
 */
#include "wyn/host/Geometrie.h"
#include "wyn/host/Poignees.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Editor.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/msgbox.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

// Holds the latest answer to arret_demande: 1 after Yes, back to 0 after a later No.
int arret_traitement = 0;

// --- Points and distances.

void pt_copie(double destination[3], const double source[3]) { std::memmove(destination, source, 3 * sizeof(double)); }

void ipt_copie(int32_t destination[3], const int32_t source[3])
{
    std::memmove(destination, source, 3 * sizeof(int32_t));
}

void pt_echange(double a[3], double b[3])
{
    for (int i = 0; i < 3; ++i) std::swap(a[i], b[i]);
}

// With a null b, a is added to what out already holds, so out must be initialised; otherwise out
// is overwritten with a + b.
void pt_somme(double out[3], const double a[3], const double* b)
{
    for (int i = 0; i < 3; ++i) out[i] = b ? a[i] + b[i] : out[i] + a[i];
}

// A null b subtracts a from out in place; with b given, out receives a - b.
void pt_diff(double out[3], const double a[3], const double* b)
{
    for (int i = 0; i < 3; ++i) out[i] = b ? a[i] - b[i] : out[i] - a[i];
}

void ipt_somme(int32_t out[3], const int32_t a[3], const int32_t b[3])
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void ipt_diff(int32_t out[3], const int32_t a[3], const int32_t b[3])
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void pt_milieu(double out[3], const double a[3], const double b[3])
{
    for (int i = 0; i < 3; ++i) out[i] = (a[i] + b[i]) / 2;
}

// One operand becomes a double before the addition, so large coordinates do not overflow and
// halves survive: 1 and 2 give 1.5.
void ipt_milieu(double out[3], const int32_t a[3], const int32_t b[3])
{
    for (int i = 0; i < 3; ++i) out[i] = (static_cast<double>(a[i]) + b[i]) / 2;
}

// The sum is made in 64 bits, then the division truncates toward zero: 1 and 2 give 1, -1 and -2
// give -1.
void ipt_milieu_entier(int32_t out[3], const int32_t a[3], const int32_t b[3])
{
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int32_t>((static_cast<int64_t>(a[i]) + b[i]) / 2);
}

// A null base means the origin. The base is read before out is written, so both may be the same
// array; z comes from the base unchanged.
void pt_polaire(double out[3], const double* base, double angle, double distance)
{
    const double x = base ? base[0] : 0, y = base ? base[1] : 0, z = base ? base[2] : 0;
    out[0] = x + distance * std::cos(angle);
    out[1] = y + distance * std::sin(angle);
    out[2] = z;
}

void dxy_polaire(double out[2], double angle, double longueur)
{
    out[0] = longueur * std::cos(angle);
    out[1] = longueur * std::sin(angle);
}

// The rotation is given as (cosine, sine): {0, 1} sends (1, 0) to (0, 1). A null source turns
// destination in place, which works because the coordinates are copied first.
void pt_tourne(const double rotation[2], double destination[3], const double* source)
{
    const double* s = source ? source : destination;
    const double x = s[0], y = s[1], z = s[2];
    destination[0] = x * rotation[0] - y * rotation[1];
    destination[1] = x * rotation[1] + y * rotation[0];
    destination[2] = z;
}

// Rounds to n decimals with halves going up, not away from zero: with n = 1, 0.25 gives 0.3 and
// -0.25 gives -0.2. A negative n rounds to tens, hundreds and so on.
void pt_arrondi(double point[3], int n)
{
    const double p = std::pow(10.0, n);
    for (int i = 0; i < 3; ++i) point[i] = std::floor(point[i] * p + 0.5) / p;
}

double dist2d(const double a[3], const double b[3]) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

double dist2d_carre(const double a[3], const double b[3])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

// dx and dy go through arrondi_pas before the hypotenuse, and the length goes through it again, so
// the result can differ from dist2d rounded once.
double dist2d_arrondi(const double a[3], const double b[3], double pas)
{
    const double dx = arrondi_pas(b[0] - a[0], pas), dy = arrondi_pas(b[1] - a[1], pas);
    return arrondi_pas(std::hypot(dx, dy), pas);
}

// Differences are taken in double so distant int32 coordinates cannot overflow. Adding 0.5 before
// truncation rounds to nearest, the length being non-negative: (0,0) to (2,2) is 2.83 and gives 3.
int idist2d(const int32_t a[3], const int32_t b[3])
{
    const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
    return static_cast<int>(std::trunc(std::hypot(dx, dy) + 0.5));
}

namespace {

// The length is stored before the early return, so a null vector yields both length 0 and angle 0.
double gisement(double dx, double dy, double* longueur)
{
    const double l = std::hypot(dx, dy);
    if (longueur) *longueur = l;
    if (dx == 0 && dy == 0) return 0;
    return intervalle_2pi(std::atan2(dy, dx));
}

}  // namespace

// With one pointer null, the other is read as a vector from the origin, whichever argument it is:
// a alone gives the direction toward a, not away from it. Two nulls give angle 0 and distance 0.
double angle_2pts(const double* a, const double* b, double* distance)
{
    double dx = 0, dy = 0;
    if (a && b) {
        dx = b[0] - a[0];
        dy = b[1] - a[1];
    } else if (a || b) {
        const double* v = a ? a : b;
        dx = v[0];
        dy = v[1];
    }
    return gisement(dx, dy, distance);
}

// Follows the null rules of angle_2pts; the angle uses the exact length while the stored one is
// rounded to the nearest integer.
double angle_2ipts(const int32_t* a, const int32_t* b, int32_t* longueur)
{
    double dx = 0, dy = 0;
    if (a && b) {
        dx = static_cast<double>(b[0]) - a[0];
        dy = static_cast<double>(b[1]) - a[1];
    } else if (a || b) {
        const int32_t* v = a ? a : b;
        dx = v[0];
        dy = v[1];
    }
    double l = 0;
    const double g = gisement(dx, dy, &l);
    if (longueur) *longueur = static_cast<int32_t>(std::trunc(l + 0.5));
    return g;
}

// A zero tolerance demands exact equality; otherwise its sign is ignored and a distance equal to
// it still matches.
int pt2d_egal_tol(const double a[3], const double b[3], double tolerance)
{
    if (tolerance == 0) return a[0] == b[0] && a[1] == b[1];
    return dist2d(a, b) <= std::fabs(tolerance);
}

int pt_egal_tol(const double a[3], const double b[3], double tolerance)
{
    if (tolerance == 0) return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    return CPoint3d(a[0], a[1], a[2]).dist3dTo(CPoint3d(b[0], b[1], b[2])) <= std::fabs(tolerance);
}

int ipt_egal_tol(const int32_t a[3], const int32_t b[3], int32_t tolerance, int avec_z)
{
    const int64_t t = tolerance;
    auto proche = [&](int i) { return std::llabs(static_cast<int64_t>(a[i]) - b[i]) <= t; };
    return proche(0) && proche(1) && (!avec_z || proche(2));
}

// The area is signed, positive for clockwise corners: the unit square (0,0), (1,0), (1,1), (0,1)
// runs counter-clockwise and gives -1.
double aire_quadri(const double a[3], const double b[3], const double c[3], const double d[3])
{
    return ((d[1] - b[1]) * a[0] + (a[1] - c[1]) * b[0] + (b[1] - d[1]) * c[0] + (c[1] - a[1]) * d[0]) / 2;
}

// An x of _RVIDE ends the list early, though the first point is not tested. The sign follows
// aire_quadri and the area is truncated toward zero, so a triangle of area 0.5 gives 0, as do one
// or two points.
int aire_pts4(const double points[12])
{
    int n = 1;
    while (n < 4 && points[3 * n] != _RVIDE) ++n;
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const double* p = points + 3 * i;
        const double* q = points + 3 * ((i + 1) % n);
        s += p[0] * q[1] - q[0] * p[1];
    }
    return static_cast<int>(std::trunc(-s / 2));
}

// Cuts the face with the horizontal line at the point's y, sorts the crossings by x and
// interpolates z between the two that enclose the point. Returns the 1-based rank of that span, 0
// when x lies outside the crossings, -1 with fewer than two. z is written only on success.
int face_z_interpole(double point[3], const double face[12])
{
    const int n = face[9] == _RVIDE ? 3 : 4;
    const double x = point[0], y = point[1];
    struct Croisement {
        double x, z;
    };
    std::vector<Croisement> c;
    for (int i = 0; i < n; ++i) {
        const double* a = face + 3 * i;
        const double* b = face + 3 * ((i + 1) % n);
        // Horizontal edges are skipped, which avoids a division by zero. The interval excludes its
        // lower end so that a vertex passed through counts once: on a square from y = 0 to 10, y =
        // 10 finds two crossings and y = 0 none, hence -1.
        if (a[1] == b[1] || !(std::min(a[1], b[1]) < y && y <= std::max(a[1], b[1]))) continue;
        const double t = (y - a[1]) / (b[1] - a[1]);
        c.push_back({a[0] + t * (b[0] - a[0]), a[2] + t * (b[2] - a[2])});
    }
    if (c.size() < 2) return -1;
    std::stable_sort(c.begin(), c.end(), [](const Croisement& p, const Croisement& q) { return p.x < q.x; });
    // Neighbouring crossings are tried, not separate pairs, so with four crossings a result of 2
    // means the middle span.
    for (size_t k = 0; k + 1 < c.size(); ++k) {
        const Croisement& p = c[k];
        const Croisement& q = c[k + 1];
        if (p.x <= x && x <= q.x) {
            // Two crossings at the same x, as at a top vertex, would divide zero by zero; the
            // second one's z is taken instead.
            point[2] = p.x == q.x ? q.z : p.z + (q.z - p.z) * (x - p.x) / (q.x - p.x);
            return static_cast<int>(k) + 1;
        }
    }
    return 0;
}

// --- Numbers.

double acos_gr(double x) { return std::acos(x) * radian_en_grade; }
// An argument outside [-1, 1] gives NaN.
double asin_gr(double x) { return std::asin(x) * radian_en_grade; }
double atan_gr(double x) { return std::atan(x) * radian_en_grade; }

// Zero agrees with both signs: (0, -3) and (0, 3) both give 1.
int meme_signe(double a, double b) { return (a >= 0 && b >= 0) || (a <= 0 && b <= 0); }

double reel_min(double a, double b) { return a < b ? a : b; }
double reel_max(double a, double b) { return a > b ? a : b; }

// Snaps to the nearest multiple of pas only when it lies within tolerance: with pas 10 and
// tolerance 3, 47 becomes 50, but 44 stays because 40 is 4 away. A zero pas or tolerance leaves
// the value alone.
int32_t iarrondi_pas(int32_t valeur, int32_t pas, int32_t tolerance)
{
    if (pas == 0 || tolerance == 0) return valeur;
    const int64_t v = valeur, p = pas;
    const int64_t demi = v >= 0 ? std::llabs(p) : -std::llabs(p);
    // Doubling both terms keeps the half step exact for odd steps. demi takes the sign of the
    // value, so halves go away from zero: 45 gives 50 and -45 gives -50.
    const int64_t proche = (2 * v + demi) / (2 * p) * p;
    // Near the int32 limits the multiple may not fit: 2147483647 with pas 10 would become
    // 2147483650, so the value is returned unchanged.
    if (proche < INT32_MIN || proche > INT32_MAX) return valeur;
    return std::llabs(proche - v) <= std::llabs(static_cast<int64_t>(tolerance)) ? static_cast<int32_t>(proche)
                                                                              : valeur;
}

// --- Timing and user feedback.

namespace {

// A replacement clock must count in milliseconds like the steady clock, since chrono divides by
// 100 to get tenths of a second.
int64_t (*horloge_chrono)() = nullptr;
int64_t marque_debut = 0, marque_tour = 0;

int64_t ticks()
{
    if (horloge_chrono) return horloge_chrono();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void chrono_horloge(int64_t (*horloge)()) { horloge_chrono = horloge; }

// Keeps a start mark and a lap mark; modes 1 and 2 move the lap mark, 3 moves both, 4 and the
// default only read. Mode 0 at 1000 ms, mode 1 at 2550 and mode 2 at 4000 return 0, 15 and 30
// tenths. Mode 0 must come first, or times run from the clock's own zero.
long chrono(int mode)
{
    const int64_t t = ticks();
    int64_t e;
    switch (mode) {
    case 0: marque_debut = marque_tour = t; return 0;
    case 1: e = t - marque_tour; marque_tour = t; break;
    case 2: e = t - marque_debut; marque_tour = t; break;
    case 3: e = t - marque_debut; marque_debut = marque_tour = t; break;
    case 4: e = t - marque_debut; break;
    default: e = t - marque_tour; break;
    }
    // The steady clock neither wraps nor goes back: the correction of a
    // negative time for a wrapped tick counter (+86400) never applies here.
    return static_cast<long>(e / 100);
}

// With a text, valeur is the upper limit of a new meter; without one it is the position reached.
// Open the meter with a text, advance it with null texts, then pass a negative value to restore
// the status bar.
int progression(int valeur, const char* texte)
{
    if (valeur < 0) cad::restoreStatusBar();
    else if (texte) cad::setStatusBarProgressMeter(large(texte), 0, valeur);
    else cad::setStatusBarProgressMeterPos(valeur);
    return 1;
}

int arret_demande()
{
    _print("\n");
    arret_traitement =
        sys::messageBox(0, "Arrêter le traitement", "Wyn", sys::MB_YESNO | sys::MB_ICONQUESTION) == sys::IDYES ? 1 : 0;
    return arret_traitement;
}

// Returns the character code for a key (type 2), 0 for a cursor move (type 5) and 1 otherwise.
int grread_evenement()
{
    int type = 0;
    cad::ResBuf r{};
    cad::grRead(1, type, &r);
    if (type == 2) return r.resval.rint;
    return type == 5 ? 0 : 1;
}

// --- Plane frames.

namespace {

repere_plan* premier_repere = nullptr;
repere_plan* dernier_repere = nullptr;
// Holding addresses apart from the frames lets a pointer be checked without reading the memory it
// names. The function-local static is built on first use, whatever the initialisation order.
std::unordered_set<const repere_plan*>& reperes_vivants()
{
    static std::unordered_set<const repere_plan*> s;
    return s;
}

// The set lookup must come before the field tests: a freed frame's fields may not be read.
bool vivant(const repere_plan* r) { return r && reperes_vivants().count(r) && r->genre == 1 && r->marque == 254; }

void enchaine(repere_plan* r)
{
    r->precedent = dernier_repere;
    r->suivant = nullptr;
    if (dernier_repere) dernier_repere->suivant = r;
    else premier_repere = r;
    dernier_repere = r;
    reperes_vivants().insert(r);
}

// Reads the frame's links, so it must run before the delete; list and set change together here and
// in enchaine.
void dechaine(repere_plan* r)
{
    if (r->precedent) r->precedent->suivant = r->suivant;
    else premier_repere = r->suivant;
    if (r->suivant) r->suivant->precedent = r->precedent;
    else dernier_repere = r->precedent;
    reperes_vivants().erase(r);
}

// Compares bits, so 0.0 and -0.0 differ and nearly equal frames are not merged. The flags are not
// compared.
bool memes_valeurs(const repere_plan* a, const repere_plan* b)
{
    return std::memcmp(a->origine, b->origine, sizeof a->origine) == 0 &&
           std::memcmp(a->mat, b->mat, sizeof a->mat) == 0;
}

}  // namespace

// mode % 1000 picks the construction and a non-zero mode / 1000 asks for sharing. A live repere is
// overwritten in place; otherwise a frame is allocated or, when sharing, an equal one returned. A
// shared frame is deleted by a single repere_libere, whoever else holds it. Returns null without
// data or for a degenerate matrix.
repere_plan* repere_cree(repere_plan* repere, int mode, const double* donnees, double angle, double sx, double sy)
{
    const int construction = mode % 1000;
    const bool partage = mode / 1000 != 0;
    if (!donnees) return nullptr;
    repere_plan f;
    // Zero means not given: sx falls back to 1 and sy to sx, which also keeps the divisions below
    // defined.
    if (sx == 0) sx = 1;
    if (sy == 0) sy = sx;
    double gis;
    if (construction == 1) {
        std::memcpy(f.origine, donnees, sizeof f.origine);
        // The angle is counted clockwise from the y axis: at angle 0 the matrix is {0, 1, -1, 0},
        // so a point 5 above the origin becomes (5, 0).
        const double si = std::sin(angle), co = std::cos(angle);
        f.mat[0] = si / sx;
        f.mat[1] = co / sx;
        f.mat[2] = -co / sy;
        f.mat[3] = si / sy;
        f.echelle_x = 1 / sx;
        f.echelle_y = 1 / sy;
        gis = intervalle_2pi(std::atan2(co, si));
    } else {
        // Finds the rotation and scale taking P1P2 onto Q1Q2. P1 (0,0), P2 (1,0), Q1 (0,0), Q2
        // (0,2) give {0, -2, 2, 0}, which sends (1,0) to (0,2). If P1 and P2 coincide, n is 0 and
        // the resulting NaN is rejected by the determinant test.
        if (construction == 3) {
            const double *p1 = donnees, *q1 = donnees + 3, *p2 = donnees + 6, *q2 = donnees + 9;
            const double ax = p2[0] - p1[0], ay = p2[1] - p1[1], bx = q2[0] - q1[0], by = q2[1] - q1[1];
            const double n = ax * ax + ay * ay;
            f.mat[0] = f.mat[3] = (ax * bx + ay * by) / n;
            f.mat[1] = (bx * ay - by * ax) / n;
            f.mat[2] = -f.mat[1];
            // P1 - origin = M^-1 Q1.
            const double det = f.mat[0] * f.mat[3] - f.mat[1] * f.mat[2];
            const double ix = (f.mat[3] * q1[0] - f.mat[1] * q1[1]) / det;
            const double iy = (-f.mat[2] * q1[0] + f.mat[0] * q1[1]) / det;
            f.origine[0] = p1[0] - ix;
            f.origine[1] = p1[1] - iy;
            // repere_applique subtracts the origin's z, so this difference brings P1's height to
            // Q1's.
            f.origine[2] = p1[2] - q1[2];
        } else {
            std::memcpy(f.origine, donnees, sizeof f.origine);
            std::memcpy(f.mat, donnees + 3, sizeof f.mat);
        }
        f.echelle_x = std::hypot(f.mat[0], f.mat[2]);
        f.echelle_y = std::hypot(f.mat[1], f.mat[3]);
        gis = intervalle_2pi(std::atan2(f.mat[1] / sy, f.mat[0] / sx));
    }
    const double det = f.mat[0] * f.mat[3] - f.mat[1] * f.mat[2];
    // A singular matrix would send every point to infinity or NaN.
    if (det == 0 || !std::isfinite(det) || !std::isfinite(gis)) {
        dpri("\n Repère impossible : transformation dégénérée");
        return nullptr;
    }
    // Stored negated so that repere_rappel_valeur adds it to a direction going in and subtracts it
    // coming back.
    f.angle = -gis;
    f.inverse[0] = f.mat[3] / det;
    f.inverse[1] = -f.mat[1] / det;
    f.inverse[2] = -f.mat[2] / det;
    f.inverse[3] = f.mat[0] / det;
    // Flags and list links are saved into the new value before the assignment, so the frame keeps
    // its place in the list and pointers to it stay good.
    if (vivant(repere)) {
        f.drapeaux = repere->drapeaux;
        f.suivant = repere->suivant;
        f.precedent = repere->precedent;
        *repere = f;
        return repere;
    }
    if (partage)
        for (repere_plan* r = premier_repere; r; r = r->suivant)
            if (memes_valeurs(r, &f)) return r;
    auto* r = new repere_plan(f);
    enchaine(r);
    return r;
}

// A null pointer frees every frame and returns how many; otherwise 1, or 0 when the frame is not
// live.
int repere_libere(repere_plan* repere)
{
    if (repere) {
        if (!vivant(repere)) return 0;
        dechaine(repere);
        poignee_retire(repere);  // a handle given to LISP names nothing any more
        delete repere;
        return 1;
    }
    int n = 0;
    while (premier_repere) {
        repere_plan* r = premier_repere;
        dechaine(r);
        poignee_retire(r);
        delete r;
        ++n;
    }
    return n;
}

// Computes M(p - origin), or with bit 256 the inverse, M^-1 p + origin; z is only shifted. The
// bits come from the argument, not from the frame's own flags. A frame that is not live returns 0
// and leaves the point as it was.
int repere_applique(const repere_plan* repere, double point[3], int drapeaux)
{
    if (!vivant(repere)) return 0;
    const double* m = repere->mat;
    const double* o = repere->origine;
    if (drapeaux & 256) {
        const double* i = repere->inverse;
        const double x = point[0], y = point[1];
        point[0] = i[0] * x + i[1] * y + o[0];
        point[1] = i[2] * x + i[3] * y + o[1];
        point[2] += o[2];
    } else {
        const double dx = point[0] - o[0], dy = point[1] - o[1];
        point[0] = m[0] * dx + m[1] * dy;
        point[1] = m[2] * dx + m[3] * dy;
        point[2] -= o[2];
    }
    return 1;
}

// Callback for entity values, steered by the frame's flags: 1 points, 2 angles, 4 lengths, 8
// non-zero angles, 256 inverse direction. It returns 1 even when it changes nothing.
int repere_rappel_valeur(int code, void* valeur, int type, void* contexte)
{
    const auto* r = static_cast<const repere_plan*>(contexte);
    if (!vivant(r) || !valeur) return 1;
    const int f = r->drapeaux;
    switch (type) {
    case cad::RTREAL:
        if (f & 4) {
            // Codes 41 and 43 use the x factor, 40 and 42 the y factor, other reals stay as they
            // are: with echelle_y = 2, a code 40 value of 5 becomes 10, and 10 becomes 5 in
            // inverse.
            const double e = (code == 41 || code == 43) ? r->echelle_x : (code == 40 || code == 42) ? r->echelle_y : 1;
            double& v = *static_cast<double*>(valeur);
            v = (f & 256) ? v / e : v * e;
        }
        break;
    case cad::RTPOINT: {
        auto* p = static_cast<double*>(valeur);
        if ((f & 1) && p[0] != _RVIDE) repere_applique(r, p, f);
        break;
    }
    case cad::RTORINT: {
        double& v = *static_cast<double*>(valeur);
        if ((f & 2) || ((f & 8) && v != 0)) {
            v = intervalle_2pi((f & 256) ? v - r->angle : v + r->angle);
            // An angle landing on zero is nudged to 1e-16, so a later pass with bit 8 still sees
            // it as non-zero and turns it.
            if (std::fabs(v) < 1e-16) v = 1e-16;
        }
        break;
    }
    default: break;
    }
    return 1;
}

// contexte points to the int number of decimals; a null one, or an empty point, leaves the value
// untouched.
int arrondi_rappel_point(int, void* valeur, int type, void* contexte)
{
    auto* p = static_cast<double*>(valeur);
    if (type == cad::RTPOINT && p && contexte && p[0] != _RVIDE) pt_arrondi(p, *static_cast<const int*>(contexte));
    return 1;
}

int repere_transforme_entite(repere_plan* repere, _UENT* entite, int drapeaux)
{
    if (!entite) return 1;
    double o[3], u[3], v[3];
    if (e_image_vecteurs(entite, o, u, v, 0)) {
        // u and v are directions, which a frame's shift must not move, so their end points are
        // transformed and the new origin subtracted. With the frame at (10,0) unrotated, o =
        // (10,0) and u = (5,0) give 0 and 5; transforming u directly would give -5.
        double fu[3] = {o[0] + u[0], o[1] + u[1], o[2] + u[2]};
        double fv[3] = {o[0] + v[0], o[1] + v[1], o[2] + v[2]};
        const int f = repere ? repere->drapeaux : 0;
        repere_applique(repere, o, f);
        repere_applique(repere, fu, f);
        repere_applique(repere, fv, f);
        for (int i = 0; i < 3; ++i) {
            u[i] = fu[i] - o[i];
            v[i] = fv[i] - o[i];
        }
        e_image_vecteurs(entite, o, u, v, 1);
        // Its points are those vectors: the walk would move them again.
        return 1;
    }
    if (drapeaux & 1) e_repere_tran(entite, repere_rappel_valeur, 1, repere);
    else e_pour_points(entite, repere_rappel_valeur, 0, repere);
    return 1;
}

// Reads the entity, transforms it and writes it back: bit 2 uses e_make and wins over bit 1, which
// uses e_smod and also selects the walk above; otherwise e_mod. Returns 1 even when the entity
// cannot be read.
int repere_transforme_entite(repere_plan* repere, const int64_t nom[2], int drapeaux)
{
    _UENT* e = AutoCAD_lit_e_s(0, nom, 0);
    if (!e) {
        dpri("\n repere_transforme_entite : entité illisible");
        return 1;
    }
    repere_transforme_entite(repere, e, drapeaux);
    if (drapeaux & 2) e_make(e);
    else if (drapeaux & 1) e_smod(e);
    else e_mod(e);
    e_libere(&e);
    return 1;
}

// Fills {tx, ty, tz, k cos, k sin} so that sim2d_applique sends p1 to q1 and p2 to q2 in plan.
// (0,0), (1,0) onto (5,5), (5,7) give k = 2 and a quarter turn: {5, 5, tz, 0, 2}. p1 and p2 must
// be apart in plan, as their distance is the divisor.
void sim2d_depuis_couples(double repere[5], const double p1[3], const double q1[3], const double p2[3],
                          const double q2[3])
{
    double lp = 0, lq = 0;
    const double gp = angle_2pts(p1, p2, &lp), gq = angle_2pts(q1, q2, &lq);
    const double k = lq / lp, a = gq - gp;
    repere[3] = k * std::cos(a);
    repere[4] = k * std::sin(a);
    repere[0] = q1[0] - (repere[3] * p1[0] - repere[4] * p1[1]);
    repere[1] = q1[1] - (repere[4] * p1[0] + repere[3] * p1[1]);
    repere[2] = q1[2] - p1[2];
}

// Scale and rotation act on x and y, while z is only shifted. The input is copied first, so out
// may be in.
void sim2d_applique(const double repere[5], double out[3], const double in[3])
{
    const double a = repere[3], b = repere[4];
    const double x = in[0], y = in[1], z = in[2];
    out[0] = a * x - b * y + repere[0];
    out[1] = b * x + a * y + repere[1];
    out[2] = z + repere[2];
}

// Elements 0 to 8 hold the matrix row by row, its columns being the local axes in global
// coordinates; 9 to 11 hold the origin.
void repere3d_vers_global(double out[3], const double point[3], const double repere[12])
{
    const double x = point[0], y = point[1], z = point[2];
    for (int r = 0; r < 3; ++r) out[r] = repere[3 * r] * x + repere[3 * r + 1] * y + repere[3 * r + 2] * z + repere[9 + r];
}

// Multiplies by the transpose instead of an inverse, so it undoes repere3d_vers_global only when
// the axes are perpendicular unit vectors.
void repere3d_vers_local(double out[3], const double point[3], const double repere[12])
{
    const double d[3] = {point[0] - repere[9], point[1] - repere[10], point[2] - repere[11]};
    for (int c = 0; c < 3; ++c) out[c] = repere[c] * d[0] + repere[3 + c] * d[1] + repere[6 + c] * d[2];
}
