/*
 * Edits chains of entity records in memory: it moves, rounds, reverses, thins and transforms them,
 * converts them to calculation elements, and cuts polylines into pieces that it can join again.
 * The chain functions check the live mark and the kind, then follow suivant, and coordinates and
 * reals pass through small copying helpers in which _RVIDE marks an unset value. e_poly_decoupe
 * and e_poly_recolle form a pair: each piece stores the address of the vertex it hangs on, and
 * rejoining searches for that address. A vertex that is replaced in between must therefore be
 * announced through e_tab_remplace. Functions that free records leave other pointers to them
 * dangling, so neighbours and links are read beforehand.
 */
#include "wyn/channels/Operations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Accepts null, so it can serve directly as the condition of a walk along suivant.
bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

// Doubles of the packed records read and written through copies.
double* pt_de(_UENT* r, int i)
{
    char* b = reinterpret_cast<char*>(r);
    // A kind 2 record has a single point, so i is ignored for it; otherwise point i lies 24 bytes,
    // three doubles, after the one before. Kind 4 keeps its points elsewhere and is reached by its
    // own offsets.
    return reinterpret_cast<double*>(b + (r->genre == 2 ? offsetof(_UENT, v.pt) : offsetof(_UENT, e.pts) + 24 * i));
}

void lit(_UENT* r, int i, double p[3])
{
    // The bytes are copied because a double inside a packed record may be misaligned, and reading
    // it through the pointer would then be undefined.
    std::memcpy(p, pt_de(r, i), 24);
}

void ecrit(_UENT* r, int i, const double p[3])
{
    std::memcpy(pt_de(r, i), p, 24);
}

double lu(const void* champ)
{
    double v;
    std::memcpy(&v, champ, sizeof v);
    return v;
}

void pose(void* champ, double v)
{
    std::memcpy(champ, &v, sizeof v);
}

// Tests the live mark and the type but not the kind, which callers check separately where it
// matters.
bool est(const _UENT* r, int type)
{
    return vivant(r) && r->type == type;
}

}  // namespace

// Returns the number of points moved, or -1 for a record that is not live. The whole chain behind
// the record moves with it, up to a record of kind 0.
int e_deplace(_UENT* record, double dx, double dy, double dz)
{
    if (!vivant(record)) return -1;
    const double d[3] = {dx, dy, dz};
    int n = 0;
    auto bouge = [&](_UENT* r, int i, bool si_pose) {
        double p[3];
        lit(r, i, p);
        // Optional points are tested first, since adding to _RVIDE would turn an unset point into
        // a set one.
        if (si_pose && p[0] == _RVIDE) return;
        pt_somme(p, d, nullptr);
        ecrit(r, i, p);
        ++n;
    };
    _UENT* poly = nullptr;
    for (_UENT* r = record; vivant(r) && r->genre != 0; r = r->suivant) {
        if (r->genre == 2) {
            if (r->type == T_VERTEX) bouge(r, 0, false);
            continue;
        }
        if (r->genre != 1) continue;
        switch (r->type) {
        case T_LINE: bouge(r, 0, false); bouge(r, 1, false); break;
        case T_POINT: case T_CIRCLE: case T_ARC: case T_INSERT: case T_SHAPE: case T_ELLIPSE: bouge(r, 0, false); break;
        // The second point of a text is its alignment point, which may be unset.
        case T_TEXT: case T_ATTRIB: case T_ATTDEF: case T_MTEXT: bouge(r, 0, false); bouge(r, 1, true); break;
        case T_3DFACE: case T_SOLID: for (int i = 0; i < 4; ++i) bouge(r, i, false); break;
        case T_POLYLINE: if (!poly) poly = r; break;
        default: break;
        }
    }
    // The header comes before its vertices in the chain, so this waits until the walk has moved
    // them. Only the first polyline met is remembered.
    if (poly) ent_poly_elevation(poly);
    return n;
}

// Each of the three digit counts applies to one family, points, reals and angles, and a count of 0
// or less leaves that family alone. The result counts the records walked, including those in which
// nothing was rounded.
int e_arrondi(_UENT* record, int dp, int dr, int da)
{
    int n = 0;
    for (_UENT* r = record; vivant(r) && r->genre != 0; r = r->suivant, ++n) {
        if (r->genre == 2) {
            double p[3];
            lit(r, 0, p);
            if (dp > 0 && p[0] != _RVIDE) {
                for (double& c : p) c = arrondi(c, dp);
                ecrit(r, 0, p);
            }
            continue;
        }
        if (r->genre != 1) continue;
        if (dp > 0) {
            for (int i = 0; i < 4; ++i) {
                double p[3];
                lit(r, i, p);
                // Stops at the first unset point; the slots after it are not looked at.
                if (p[0] == _RVIDE) break;
                for (double& c : p) c = arrondi(c, dp);
                ecrit(r, i, p);
            }
        }
        auto arrondit = [](void* champ, int d) {
            const double v = lu(champ);
            if (v != _RVIDE) pose(champ, arrondi(v, d));
        };
        char* b = reinterpret_cast<char*>(r);
        if (dr > 0) {
            for (int i = 0; i < 6; ++i) arrondit(b + offsetof(_UENT, e.reels) + 8 * i, dr);
            arrondit(b + offsetof(_UENT, e.echelle_lt), dr);
        }
        if (da >= 1)
            for (int i = 0; i < 2; ++i) arrondit(b + offsetof(_UENT, e.angles) + 8 * i, da);
    }
    return n;
}

// Returns 2 for a line or an arc, 1 for types without a direction, the number of corners for a
// face, the polyline routine's result for a polyline or a vertex, -2 for other types and 0 when
// refused.
int e_invsens(_UENT* r)
{
    if (!vivant(r) || r->genre == 0 || r->genre > 2) return 0;
    if (r->type == T_VERTEX) return ent_poly_inverse(r);
    if (r->genre != 1) return 0;
    if (r->type == T_POLYLINE || r->type == T_INSERT) e_complete(r);
    char* b = reinterpret_cast<char*>(r);
    switch (r->type) {
    case T_LINE: {
        double p[3], q[3];
        lit(r, 0, p);
        lit(r, 1, q);
        ecrit(r, 0, q);
        ecrit(r, 1, p);
        return 2;
    }
    case T_ARC: {
        // An arc's centre and angles stay as they are; the direction is carried by a bulge in code
        // 42.
        void* c42 = b + offsetof(_UENT, e.reels) + 8 * 4;
        const double v = lu(c42);
        if (v != 0 && v != _RVIDE) {
            pose(c42, -v);
        } else {
            const double a50 = lu(b + offsetof(_UENT, e.angles)), a51 = lu(b + offsetof(_UENT, e.angles) + 8);
            // Without a stored bulge the arc counts as counter-clockwise, so the reversed bulge is
            // negative: from 0 to pi it is tan(-pi/4) = -1. A second call finds that value and
            // changes it to 1.
            pose(c42, std::tan((a50 - a51) / 4));
        }
        return 2;
    }
    case T_POINT: case T_CIRCLE: case T_INSERT: case T_ELLIPSE: return 1;
    case T_POLYLINE: return ent_poly_inverse(r);
    case T_3DFACE: {
        double p[4][3];
        for (int i = 0; i < 4; ++i) lit(r, i, p[i]);
        double k[4][3];
        int n = 1;
        std::memcpy(k[0], p[0], 24);
        for (int i = 1; i < 4; ++i) {
            // Drops unset corners and corners identical, byte for byte, to the one kept before, so
            // a triangle stored with a repeated fourth corner counts as three.
            if (p[i][0] == _RVIDE || std::memcmp(p[i], k[n - 1], 24) == 0) continue;
            std::memcpy(k[n++], p[i], 24);
        }
        double vide[3] = {_RVIDE, 0, 0};
        for (int i = n; i < 4; ++i) std::memcpy(k[i], vide, 24);
        // Four corners A B C D become D C B A. Three corners A B C become C B A A, the last one
        // repeated so that the fourth slot stays filled.
        if (n == 4) {
            pt_echange(k[0], k[3]);
            pt_echange(k[1], k[2]);
        } else if (n == 3) {
            pt_echange(k[0], k[2]);
            std::memcpy(k[3], k[2], 24);
        }
        // Written back even with fewer than three corners left: the cleaned corners are then
        // stored in their old order, the rest unset, and the result is 0.
        for (int i = 0; i < 4; ++i) ecrit(r, i, k[i]);
        return n == 4 ? 4 : n == 3 ? 3 : 0;
    }
    default: return -2;
    }
}

double e_vertex_dist(const _UENT* a, const _UENT* b, double* gisement)
{
    double p[3], q[3];
    // The const is cast away only because lit takes a plain pointer; neither record is changed.
    lit(const_cast<_UENT*>(a), 0, p);
    lit(const_cast<_UENT*>(b), 0, q);
    double d = 0;
    const double g = angle_2pts(p, q, &d);
    if (gisement) *gisement = g;
    return d;
}

int e_poly_larg0(_UENT* p, int garde)
{
    if (!est(p, T_POLYLINE) || p->genre != 1) return 0;
    int n = 0;
    for (_UENT* v = p->suivant; v; v = v->suivant) {
        if (!vivant(v) || v->genre != 2 || v->type != T_VERTEX) return n;
        v->v.largeur = 0;
        // forme and qualificatif are the marks e_poly_decoupe cuts on, so any garde other than 1
        // also removes the places where the polyline could be cut.
        if (garde != 1) v->v.forme = v->v.qualificatif = 0;
        ++n;
    }
    return 1;
}

// Looks for the width in order: the value stored in code 42, then the first vertex's own width,
// then a width deduced from the first two segments. Each source is used only when the one before
// is missing, and 0 means that none was found.
double e_rlarg(_UENT* p, int type_p, int mode, double maxi, double ratio, int stocke)
{
    if (!est(p, T_POLYLINE) || p->genre != 1) return 0;
    char* b = reinterpret_cast<char*>(p);
    void* c42 = b + offsetof(_UENT, e.reels) + 8 * 4;
    if (lu(c42) != _RVIDE) return lu(c42);
    // With type_p set, only a line type starting with P or p is searched further; a stored code 42
    // has already been returned by then.
    if (type_p && p->e.ltype[0] != 'P' && p->e.ltype[0] != 'p') return 0;
    _UENT* v1 = ent_poly_premier_vertex(p);
    if (!v1) return 0;
    if (v1->v.largeur) return e_lit_larg(v1);
    if (maxi == 0) return 0;
    _UENT* v2 = v1->suivant;
    _UENT* v3 = v2 ? v2->suivant : nullptr;
    auto sommet = [](const _UENT* v) { return est(v, T_VERTEX) && v->genre == 2; };
    if (!sommet(v2) || !sommet(v3)) return 0;
    double a1 = 0, a2 = 0;
    const double d = e_vertex_dist(v1, v2, &a1), d2 = e_vertex_dist(v2, v3, &a2);
    // The first segment must have a length and be no longer than maxi, and the second must have
    // one too, or there is no direction to compare.
    if (d <= 0 || d > std::fabs(maxi) || d2 <= 0) return 0;
    // Taking 2 * atan(bulge) from the direction of the second segment gives its tangent at v2. The
    // sine then yields the signed distance of v1 from that tangent: a first segment of length 3
    // square to the second gives a width of size 3.
    const double w = std::sin(a1 - (a2 - 2 * std::atan(lu(reinterpret_cast<char*>(v2) + offsetof(_UENT, v.renflement))))) * d;
    // Refuses a first segment that leans too much. A ratio of 1.1 asks for a sine of at least
    // 0.909, about 65 degrees, and the floor of 1.001 leaves room for rounding when ratio is 1 or
    // less.
    if (w == 0 || d / std::fabs(w) > std::fmax(ratio, 1.001)) return 0;
    if (stocke && mode == 0) pose(c42, w);
    // The first vertex served only to show the width, so it is freed. Mode 0 has stored the width
    // just before, and the next call returns it at once; with mode 1 the caller must keep the
    // returned value.
    if (stocke && (mode == 0 || mode == 1)) e_libere(&v1);
    return w;
}

// Points the proprio of each following record to the head, up to and including the SEQEND, and
// returns how many there are. It must be run again after a chain is relinked.
int e_chaine_proprio(_UENT* m)
{
    if (!vivant(m)) return 0;
    int n = 0;
    _UENT* dernier = m;
    for (_UENT* r = m->suivant; vivant(r) && r->genre != 0; r = r->suivant) {
        r->proprio = m;
        dernier = r;
        ++n;
        if (r->type == T_SEQEND) break;
    }
    // In the head, proprio has the opposite sense: it names the last record of the chain, or the
    // head itself when nothing follows.
    m->proprio = dernier;
    return n;
}

void e_tab_remplace(_UENT* nouveau, const _UENT* ancien, std::vector<_UENT*>& tableau)
{
    // Addresses are compared as integers and the old record is not read. Entries must be
    // redirected before the old vertex is freed, since its address may be used again afterwards.
    const int64_t vieux = static_cast<int64_t>(reinterpret_cast<intptr_t>(ancien));
    for (_UENT* r : tableau)
        if (r && r->source[0] == vieux) r->source[0] = static_cast<int64_t>(reinterpret_cast<intptr_t>(nouveau));
}

// Returns -2 when the source is refused or no element can be made, otherwise the state from
// elem_calcule, or the stored tag2 for a source that is already an element.
int e_vers_calcul(_UENT*& c, _UENT* s, double tolerance)
{
    if (!vivant(s) || (s->genre != 1 && s->genre != 2 && s->genre != 4)) return -2;
    if (s->genre == 1 && s->type != T_LINE && s->type != T_POINT && s->type != T_INSERT && s->type != T_CIRCLE &&
        s->type != T_ARC && s->type != T_3DFACE)
        return -2;
    if (s->genre == 2 && s->type != T_VERTEX) return -2;
    // Made anew: nothing of an earlier element stays behind.
    _UENT* n = (c && c->marque == MARQUE_LOCAL) ? e_alloc(-4, c) : e_alloc(4, vivant(c) ? c : nullptr);
    if (!n) return -2;
    c = n;
    if (s->genre == 4) {
        e_copie(c, s, 0);
        return c->c.tag2;
    }
    // The element keeps a handle to its source record, not a copy, so the reference is good only
    // while that record lives.
    ent_handle h = {0, 0};
    eh_pose(h, s);
    c->genre_source = 0;
    c->source[0] = h[0];
    c->source[1] = h[1];
    char* cb = reinterpret_cast<char*>(c);
    auto pt = [&](int groupe, const double p[3]) { std::memcpy(cb + offsetof(_UENT, c.pts) + 24 * groupe, p, 24); };
    // In an element code 40 is the first real, whereas in an entity record it is the third, which
    // explains the + 8 * 2 used to read the radius below.
    auto reel = [&](int code, double v) { pose(cb + offsetof(_UENT, c.reels) + 8 * (code - 40), v); };
    c->c.tag2 = 1;
    double p[4][3];
    if (s->genre == 2) {
        lit(s, 0, p[0]);
        // The swept angle is four times the arc tangent of the bulge: a bulge of 1 gives pi.
        const double s42 = 4 * std::atan(lu(reinterpret_cast<char*>(s) + offsetof(_UENT, v.renflement)));
        pt(0, p[0]);
        // The last vertex has no segment after it, so the second point keeps the value e_alloc
        // gave it.
        if (est(s->suivant, T_VERTEX) && s->suivant->genre == 2) {
            lit(s->suivant, 0, p[1]);
            pt(1, p[1]);
        }
        reel(42, s42);
        // A straight segment gets the tag of a LINE and a bulged one the tag of an ARC.
        c->c.tag1 = s42 == 0 ? '4' : '5';
        return elem_calcule(c, 2, tolerance);
    }
    for (int i = 0; i < 4; ++i) lit(s, i, p[i]);
    const char* sb = reinterpret_cast<const char*>(s);
    const double r40 = lu(sb + offsetof(_UENT, e.reels) + 8 * 2);
    const double a50 = lu(sb + offsetof(_UENT, e.angles)), a51 = lu(sb + offsetof(_UENT, e.angles) + 8);
    switch (s->type) {
    case T_LINE:
        c->c.tag1 = '4';
        pt(0, p[0]);
        pt(1, p[1]);
        return elem_calcule(c, 0, tolerance);
    case T_POINT: case T_INSERT:
        c->c.tag1 = '3';
        pt(0, p[0]);
        return elem_calcule(c, 5, tolerance);
    case T_CIRCLE:
        c->c.tag1 = '8';
        pt(2, p[0]);
        reel(40, r40);
        return elem_calcule(c, 4, tolerance);
    case T_ARC:
        c->c.tag1 = '5';
        pt(2, p[0]);
        reel(40, r40);
        pose(cb + offsetof(_UENT, c.angles), a50);
        // The sweep is wrapped into one turn: from 3pi/2 to pi/2 the difference is -pi and the
        // sweep is pi.
        reel(42, intervalle_2pi(a51 - a50));
        return elem_calcule(c, 3, tolerance);
    default: {
        // A face: marked degenerate first, then its four points kept.
        const int etat = elem_calcule(c, -1, tolerance);
        c->c.tag1 = '6';
        for (int i = 0; i < 4; ++i) pt(i, p[i]);
        return etat;
    }
    }
}

// Tells whether b lies outside the tube around a-c: 1 outside, 0 inside. An area is divided by
// each side in turn, and one quotient reaching its limit is enough; the limit on side a-c is half
// that of the others.
int pt_hors_tube(double tol, const double a[3], const double b[3], const double c[3], int dimension)
{
    // A quotient over a null length never reaches the tolerance.
    auto atteint = [](double aire, double longueur, double seuil) { return longueur > 0 && aire / longueur >= seuil; };
    const double A = std::fabs(aire_quadri(b, b, c, a));
    if (atteint(A, dist2d(c, a), tol / 2) || atteint(A, dist2d(c, b), tol) || atteint(A, dist2d(a, b), tol)) return 1;
    // An elevation of exactly 0 is taken as no elevation, and the test in height is then skipped
    // even in dimension 3.
    if (dimension != 3 || a[2] == 0 || b[2] == 0 || c[2] == 0) return 0;
    auto d3 = [](const double p[3], const double q[3]) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    };
    const double ab = d3(a, b), ac = d3(a, c);
    const double bz = b[2] - a[2], cz = c[2] - a[2];
    // Each point is placed by its distance from a and its height above a. For a (0, 0, 1), b (3,
    // 0, 5), c (6, 0, 1): ab = 5, ac = 6, bz = 4, cz = 0, so C = 24 and 24 / 6 = 4 over side a-c.
    // In plan the three are aligned, so only this test can put b outside.
    const double C = std::fabs(cz * ab - bz * ac);
    const double lac = std::hypot(ac, cz), lab = std::hypot(ab, bz), lbc = std::hypot(ac - ab, cz - bz);
    return (atteint(C, lac, tol / 2) || atteint(C, lab, tol) || atteint(C, lbc, tol)) ? 1 : 0;
}

// Removes vertices that add nothing to the shape and returns how many remain, or -1 when fewer
// than two do. The vector v mirrors the chain, so a vertex has to leave both together.
int e_tube(_UENT* p, double dmin, double smax, double tube, int en_3d, int meme_ltype)
{
    if (!est(p, T_POLYLINE) || p->genre != 1) return 0;
    std::vector<_UENT*> v;
    for (_UENT* r = p->suivant; est(r, T_VERTEX) && r->genre == 2; r = r->suivant) v.push_back(r);
    auto point = [](_UENT* r, double q[3]) { lit(r, 0, q); };
    auto dist = [&](_UENT* a, _UENT* b) {
        double x[3], y[3];
        point(a, x);
        point(b, y);
        if (!en_3d) return dist2d(x, y);
        return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
    };
    auto libere = [&](size_t i) {
        _UENT* r = v[i];
        // A copy of the pointer is passed, then the entry is erased. Later entries move down by
        // one, which is why the loops do not advance i after a removal.
        e_libere(&r);
        v.erase(v.begin() + static_cast<long>(i));
    };
    if (dmin != 0)
        while (v.size() > 2 && dist(v[v.size() - 1], v[v.size() - 2]) < dmin) libere(v.size() - 2);
    const int dim = en_3d ? 3 : 2;
    // b outside the tube around a-c; a missing neighbour puts nothing out.
    auto hors = [&](_UENT* a, _UENT* b, _UENT* c) {
        if (!a || !c) return false;
        double x[3], y[3], z[3];
        point(a, x);
        point(b, y);
        point(c, z);
        return pt_hors_tube(tube, x, y, z, dim) != 0;
    };
    // The first pass offers only vertices with bit 1 of drapeaux, so those go first; the second
    // offers all that remain. The two end vertices are not candidates in either.
    for (int passe = 0; passe < 2; ++passe) {
        for (size_t i = 1; i + 1 < v.size();) {
            _UENT *u = v[i - 1], *s = v[i], *w = v[i + 1];
            if (passe == 0 && !(s->v.drapeaux & 1)) {
                ++i;
                continue;
            }
            // With meme_ltype a change of line type holds the vertex in place. The comparison is
            // bounded by the field size, so it does not depend on a terminator.
            if (meme_ltype && std::strncmp(s->v.ltype, u->v.ltype, sizeof s->v.ltype) != 0) {
                ++i;
                continue;
            }
            if (dmin != 0 && dist(u, s) < dmin) {
                libere(i);
                continue;
            }
            // Removing s would join two segments into one, so it stays when their lengths together
            // exceed smax. A tube of 0 leaves only the removal of short segments.
            if ((smax != 0 && dist(u, s) + dist(s, w) > smax) || tube == 0) {
                ++i;
                continue;
            }
            _UENT* avant_u = i >= 2 ? v[i - 2] : nullptr;
            _UENT* apres_w = i + 2 < v.size() ? v[i + 2] : nullptr;
            // Removing s also changes the segments beside u and w. Those two must therefore stay
            // within the tube when seen from their new neighbours, or the error would build up
            // from one removal to the next.
            if (!hors(u, s, w) && !hors(avant_u, u, w) && !hors(u, w, apres_w)) {
                libere(i);
                continue;
            }
            ++i;
        }
    }
    return v.size() < 2 ? -1 : static_cast<int>(v.size());
}

// Writes a number in the style of a sample text: what surrounds the sample's number is kept and
// its digits are replaced. A missing or empty sample gives "S = 12" for 12.3.
std::string texte_nombre_formate(double v, const char* modele)
{
    // Signs count as digits, so a minus can be replaced or written like one. The zero byte is
    // excluded by hand because strchr would find the terminator.
    auto chiffre = [](char c) { return c != 0 && std::strchr("+-0123456789", c) != nullptr; };
    char imp[64];
    if (!modele || !*modele) {
        snprintf_c(imp, sizeof imp, "S = %.0f", arrondi(v, 0));
        return imp;
    }
    const std::string m = modele;
    std::string prefixe, numerique, queue, nombre;
    // The search starts at the second character, so a leading point is not taken as the decimal
    // point.
    const size_t point = m.find('.', 1);
    if (point != std::string::npos) {
        size_t n = 0;
        while (point + 1 + n < m.size() && std::isdigit(static_cast<unsigned char>(m[point + 1 + n]))) ++n;
        snprintf_c(imp, sizeof imp, "%.4f", arrondi(v, static_cast<double>(n)));
        const std::string s = imp;
        const size_t p = s.find('.');
        nombre = s.substr(0, p);
        // At most four decimals exist in the printed number, so a longer sample is cut to four.
        // For 12.5 and the sample "S = 000.00 m2" the queue is ".50 m2" and the result "S = 12.50
        // m2".
        queue = s.substr(p, 1 + std::min<size_t>(n, 4)) + m.substr(point + 1 + n);
        const std::string avant = m.substr(0, point);
        size_t i = 0;
        while (i < avant.size() && !chiffre(avant[i])) ++i;
        prefixe = avant.substr(0, i);
        numerique = avant.substr(i);
    } else {
        snprintf_c(imp, sizeof imp, "%.0f", arrondi(v, 0));
        nombre = imp;
        size_t i = 0;
        while (i < m.size() && !chiffre(m[i])) ++i;
        prefixe = m.substr(0, i);
        size_t fin = i;
        while (fin < m.size() && (chiffre(m[fin]) || m[fin] == ' ')) ++fin;
        // On to the last pair of adjacent digits before a unit "m2".
        const size_t unite = m.find("m2", i);
        const size_t limite = unite == std::string::npos ? m.size() : unite;
        // Moves the end of the number back or forward to the last two adjacent digits. In "S = 1
        // 000 m2" the run of digits and blanks took in the blank before "m2"; this gives it back
        // to the queue.
        for (size_t k = limite; k >= i + 2; --k)
            if (chiffre(m[k - 2]) && chiffre(m[k - 1])) {
                fin = k;
                break;
            }
        numerique = m.substr(i, fin - i);
        queue = m.substr(fin);
    }
    // Eleven zeros in front give room for a number longer than the sample's.
    std::string zone = std::string(11, '0') + numerique;
    size_t gauche = zone.size();
    size_t k = zone.size();
    // Fills from the right and passes over characters that are not digits, so separators keep
    // their places: 25000 written into "1 000" gives "25 000". Unused places on the left are cut
    // off at gauche, so the sample's leading zeros do not remain.
    for (size_t j = nombre.size(); j > 0 && k > 0;) {
        --k;
        if (!chiffre(zone[k])) continue;
        zone[k] = nombre[--j];
        gauche = k;
    }
    return prefixe + zone.substr(gauche) + queue;
}

// Hands each set point, angle and size to the callback, which may change it in place, and returns
// the number of calls. The type number passed is 5002 for three doubles, 5008 for the angle and
// 5001 for the other reals.
int e_pour_points(_UENT* r, rappel_valeur rappel, int, void* contexte)
{
    if (!vivant(r) || !rappel) return 0;
    int n = 0;
    char* b = reinterpret_cast<char*>(r);
    // The value goes through an aligned copy written back after the call.
    auto passe = [&](int code, size_t decalage, int type, int taille) {
        double v[3];
        std::memcpy(v, b + decalage, static_cast<size_t>(taille) * 8);
        rappel(code, v, type, contexte);
        std::memcpy(b + decalage, v, static_cast<size_t>(taille) * 8);
        ++n;
    };
    auto pose_reel = [&](size_t decalage) { return lu(b + decalage) != _RVIDE; };
    if (r->genre == 1 && r->type > 0) {
        for (int i = 0; i < 4; ++i) {
            const size_t d = offsetof(_UENT, e.pts) + 24 * static_cast<size_t>(i);
            if (pose_reel(d)) passe(10 + i, d, 5002, 3);
        }
        const size_t d50 = offsetof(_UENT, e.angles);
        const bool texte = r->type == T_TEXT || r->type == T_INSERT || r->type == T_ATTRIB || r->type == T_ATTDEF ||
                           r->type == T_MTEXT;
        // An unset rotation on a text or an insert becomes 0 first, so that a callback that turns
        // things has an angle to change. The 0 stays in the record even if the callback does
        // nothing.
        if (!pose_reel(d50) && texte) pose(b + d50, 0.0);
        if (pose_reel(d50)) passe(50, d50, 5008, 1);
        const size_t d40 = offsetof(_UENT, e.reels) + 16;
        if (pose_reel(d40)) passe(40, d40, 5001, 1);
        if (r->type == T_INSERT || r->type == T_SHAPE)
            for (int c = 41; c <= 43; ++c)
                if (pose_reel(d40 + 8 * static_cast<size_t>(c - 40))) passe(c, d40 + 8 * static_cast<size_t>(c - 40), 5001, 1);
    } else if (r->genre == 2 && r->type > 0 && r->type != T_SEQEND) {
        if (pose_reel(offsetof(_UENT, v.pt))) passe(10, offsetof(_UENT, v.pt), 5002, 3);
    } else if (r->genre == 4) {
        for (int i = 0; i < 4; ++i) {
            if (i == 0 && r->type == T_POLYLINE) continue;
            const size_t d = offsetof(_UENT, c.pts) + 24 * static_cast<size_t>(i);
            if (pose_reel(d)) passe(10 + i, d, 5002, 3);
        }
        const size_t d50 = offsetof(_UENT, c.angles);
        // In an element an angle of 0, not _RVIDE, is what is passed over.
        if (lu(b + d50) != 0) passe(50, d50, 5008, 1);
    }
    return n;
}

void e_texte_libere(_UENT* m)
{
    if (!vivant(m) || m->genre != 1) return;
    // texte is released with free and repere with delete, so they must be allocated to match.
    // Clearing both pointers makes a second call harmless.
    std::free(m->e.texte);
    m->e.texte = nullptr;
    delete m->e.repere;
    m->e.repere = nullptr;
}

// Frees v, or the last vertex when v is null, and returns a neighbour that is still alive: the
// previous vertex, else the next, else null. With continuer it goes on through adjacent vertices
// that carry bit 1 of drapeaux.
_UENT* e_vertex_purge(_UENT* p, _UENT* v, int continuer)
{
    if (!v) v = ent_poly_dernier_vertex(p);
    _UENT* vu = nullptr;
    auto sommet = [](const _UENT* x) { return est(x, T_VERTEX) && x->genre == 2; };
    while (sommet(v)) {
        // Both neighbours are read before e_libere, after which v can no longer be followed.
        _UENT* avant = sommet(v->precedent) ? v->precedent : nullptr;
        _UENT* apres = sommet(v->suivant) ? v->suivant : nullptr;
        vu = avant ? avant : apres;
        e_libere(&v);
        if (!continuer) break;
        if (avant && (avant->v.drapeaux & 1)) v = avant;
        else if (apres && (apres->v.drapeaux & 1)) v = apres;
        else break;
    }
    return vu;
}

int e_repere_tran(_UENT* record, rappel_valeur rappel, int mode, void* contexte)
{
    // The context is read as a plane only in mode 1, and only if it is a live one of kind 1.
    // Otherwise it passes to the callback untouched and the records get no special treatment.
    repere_plan* rep = (mode == 1 && contexte) ? static_cast<repere_plan*>(contexte) : nullptr;
    if (rep && (rep->genre != 1 || rep->marque != MARQUE_VIVANT)) rep = nullptr;
    const int base = rep ? rep->drapeaux : 0;
    int n = 0;
    for (_UENT* r = record; vivant(r) && r->genre != 0; r = r->suivant) {
        if (!rep) {
            n += e_pour_points(r, rappel, mode, contexte);
            continue;
        }
        int f = base;
        const bool insert = r->genre == 1 && r->type == T_INSERT;
        if (r->genre == 1 && r->type == T_CIRCLE && (base & 1)) f |= 4;
        if (insert && (base & 16)) {
            // With bit 16 an insert gets its own flags. From base 25 (16 + 8 + 1), a turned insert
            // gives 27, bits 1 and 2 raised; an unturned one gives 24, bits 1, 2 and 4 cleared.
            const double rotation = lu(reinterpret_cast<char*>(r) + offsetof(_UENT, e.angles));
            if ((base & 2) || ((base & 8) && rotation != 0 && rotation != _RVIDE)) f |= 3;
            else f &= ~7;
        }
        // The callback sees the flags through the shared plane, so they are changed for this
        // record and put back right after the call.
        rep->drapeaux = f;
        double avant[3];
        lit(r, 0, avant);
        n += e_pour_points(r, rappel, mode, contexte);
        rep->drapeaux = base;
        if (!insert || !(base & 16)) continue;
        // The attributes keep their places relative to the insertion point.
        double apres[3];
        lit(r, 0, apres);
        double sx = 1, sy = 1;
        if (base & 1) {
            // A zero x factor counts as 1 and a zero y factor as the x one. Bit 256 inverts both,
            // so a factor of 2 becomes 0.5.
            sx = rep->echelle_x != 0 ? rep->echelle_x : 1;
            sy = rep->echelle_y != 0 ? rep->echelle_y : sx;
            if (base & 256) {
                sx = 1 / sx;
                sy = 1 / sy;
            }
        }
        while (vivant(r->suivant) && r->suivant->genre == 1 && r->suivant->type == T_ATTRIB) {
            // Moves the outer walk along as well, so these attributes are not passed to the
            // callback and are not counted in the result.
            r = r->suivant;
            for (int i = 0; i < 2; ++i) {
                double p[3];
                lit(r, i, p);
                if (p[0] == _RVIDE) continue;
                // An insert moved from (10, 10) to (100, 50) with both factors 2 takes an
                // attribute at (12, 10) to (104, 50). The height difference is kept unscaled.
                p[0] = apres[0] + (p[0] - avant[0]) * sx;
                p[1] = apres[1] + (p[1] - avant[1]) * sy;
                p[2] = apres[2] + (p[2] - avant[2]);
                ecrit(r, i, p);
            }
        }
    }
    return n;
}

namespace {

bool est_vertex(const _UENT* r)
{
    return vivant(r) && r->genre == 2 && r->type == T_VERTEX;
}

int marque_vertex(const _UENT* v)
{
    // Combines the two bytes, so a plain mark of 2, 3 or 6 matches only with qualificatif 0; forme
    // 2 with qualificatif 1 gives 258 and is not cut.
    return v->v.forme + 256 * v->v.qualificatif;
}

double ecart2d(_UENT* a, _UENT* b)
{
    double p[3], q[3];
    lit(a, 0, p);
    lit(b, 0, q);
    return dist2d(p, q);
}

int64_t mot(const _UENT* r)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(r));
}

// A piece: a numbered copy of the polyline with its fields and data,
// pointing back to the vertex it hangs on.
_UENT* piece_de(_UENT* p, _UENT* v, int genre_source)
{
    _UENT* q = e_copie(nullptr, p, 3);
    if (!q) return nullptr;
    q->genre_source = static_cast<uint8_t>(genre_source);
    // The address says where the piece belongs, the -1 below marks it as waiting to be put back,
    // and genre_source tells e_poly_recolle in which way.
    q->source[0] = mot(v);
    q->source[1] = -1;
    return q;
}

// A free-standing SEQEND record, linked by the caller.
_UENT* seqend_libre()
{
    _UENT* s = e_calloc(e_taille(2), 0);
    if (!s) return nullptr;
    e_alloc(2, s);
    s->type = T_SEQEND;
    return s;
}

// A vertex's own fields (not its links) from another vertex.
void vertex_prend(_UENT* cible, const _UENT* source)
{
    // Position, bulge, widths and marks are copied together, while suivant, precedent and proprio
    // stay the target's own.
    std::memcpy(&cible->v, &source->v, sizeof(UENT_vertex));
}

// The vertex copied into a new record after r; null when out of memory.
_UENT* vertex_copie_apres(_UENT* r, const _UENT* modele)
{
    _UENT* n = e_insere(2, r, nullptr);
    if (!n) return nullptr;
    e_copie(n, modele, 0);
    return n;
}

}  // namespace

// Cuts the polyline at its marked vertices and returns the number of entries; entry 0 is p itself,
// shortened. A record that is not a polyline comes back as the single entry. Since p is changed in
// place, the original is restored only through e_poly_recolle.
int e_poly_decoupe(_UENT* p, std::vector<_UENT*>& tableau)
{
    tableau.clear();
    tableau.push_back(p);
    if (!est(p, T_POLYLINE) || p->genre != 1) return 1;
    p->genre_source = 0;
    e_complete(p);
    // Runs parallel to tableau. A piece from marks 2 and 3 is entered as 1 because the current
    // walk goes straight on into it; a loop is entered as 0 and walked later for cuts of its own.
    std::vector<char> parcouru{0};
    bool coupe_en_dernier = false;
    for (size_t i = 0; i < tableau.size(); ++i) {
        if (parcouru[i]) continue;
        parcouru[i] = 1;
        _UENT* poly = tableau[i];
        _UENT* x = poly->suivant;
        while (est_vertex(x)) {
            const int m = marque_vertex(x);
            if ((m == 2 || m == 3) && est_vertex(x->suivant)) {
                // The piece and its SEQEND are both made before any link changes, so a lack of
                // memory leaves the chain whole.
                _UENT* q = piece_de(p, x, m);
                _UENT* s = q ? seqend_libre() : nullptr;
                if (!s) {
                    e_libere(&q);
                    break;
                }
                _UENT* suite = x->suivant;
                // With B marked in A B C D, the first part becomes A B and a new SEQEND, and the
                // piece receives C D with the old SEQEND.
                x->suivant = s;
                s->precedent = x;
                q->suivant = suite;
                suite->precedent = q;
                // The mark is cleared because genre_source of the piece now holds it.
                x->v.forme = 0;
                e_chaine_proprio(poly);
                e_chaine_proprio(q);
                tableau.push_back(q);
                parcouru.push_back(1);
                coupe_en_dernier = true;
                poly = q;
                x = suite;
                continue;
            }
            if (m == 6) {
                _UENT* retour = nullptr;
                // A loop is closed by the first later vertex that comes back to x in plan, within
                // four times _ecpt.
                for (_UENT* y = x->suivant; est_vertex(y); y = y->suivant)
                    if (ecart2d(x, y) <= 4 * _ecpt) {
                        retour = y;
                        break;
                    }
                // The walk stays on x, which now carries the returning
                // vertex's fields and may open a cut or another loop.
                if (retour && retour != x->suivant) {
                    _UENT* q = piece_de(p, x, 6);
                    if (!q) break;
                    _UENT* premier = x->suivant;
                    _UENT* suite = retour->suivant;
                    // In A B C D B' E, x takes the place of both B and B': the main chain becomes
                    // A x E, and C D go to the loop.
                    x->suivant = suite;
                    if (suite) suite->precedent = x;
                    q->suivant = premier;
                    premier->precedent = q;
                    retour->suivant = nullptr;
                    vertex_prend(x, retour);
                    x->source[1] = -2;
                    _UENT vide;
                    e_alloc(-2, &vide);
                    // The returning vertex has given its fields to x. Its record is emptied to the
                    // defaults and reused as the SEQEND of the loop, so no allocation is needed
                    // here.
                    vertex_prend(retour, &vide);
                    retour->type = T_SEQEND;
                    e_chaine_proprio(poly);
                    e_chaine_proprio(q);
                    tableau.push_back(q);
                    parcouru.push_back(0);
                    coupe_en_dernier = false;
                    continue;
                }
            }
            x = x->suivant;
        }
    }
    for (_UENT* q : tableau) e_chaine_proprio(q);
    if (coupe_en_dernier) {
        _UENT* fin = tableau.back();
        _UENT* dernier = ent_poly_dernier_vertex(fin);
        _UENT* premier = ent_poly_premier_vertex(p);
        _UENT* tete = ent_poly_premier_vertex(fin);
        // When the last piece first closes on its own start and then runs back to the start of p,
        // that final vertex is dropped. The test against tete protects a piece of a single vertex.
        if (dernier && premier && tete && dernier != tete && ecart2d(dernier, premier) <= _ecpt &&
            est_vertex(dernier->precedent) && ecart2d(dernier->precedent, tete) <= _ecpt)
            e_libere(&dernier);
    }
    return static_cast<int>(tableau.size());
}

namespace {

// The live VERTEX or SEQEND at that address in the chains of the array
// (other than entry i), with the entry holding it; addresses only are
// compared, so a stale reference is never followed.
_UENT* vertex_cherche(int64_t ref, const std::vector<_UENT*>& tableau, size_t i, size_t& ou)
{
    for (size_t j = 0; j < tableau.size(); ++j) {
        if (j == i || !vivant(tableau[j])) continue;
        for (_UENT* r = tableau[j]->suivant; vivant(r) && r->genre != 0; r = r->suivant)
            if (mot(r) == ref && r->genre == 2 && (r->type == T_VERTEX || r->type == T_SEQEND)) {
                ou = j;
                return r;
            }
    }
    return nullptr;
}

bool dans_chaine(int64_t ref, _UENT* m)
{
    for (_UENT* r = m->suivant; vivant(r) && r->genre != 0; r = r->suivant)
        if (mot(r) == ref) return true;
    return false;
}

bool en_attente(const _UENT* q)
{
    // The -1 is written by piece_de, so other polylines in the array are never taken for pieces to
    // put back.
    return est(q, T_POLYLINE) && q->genre == 1 && q->source[1] == -1;
}

// The piece's vertices put back behind v (before v when v is a SEQEND)
// in v's polyline m; the piece and its SEQEND freed. The first and last
// vertices put back, null when the piece had none.
std::pair<_UENT*, _UENT*> remet(_UENT*& piece, _UENT* v, _UENT* m)
{
    _UENT* premier = est_vertex(piece->suivant) ? piece->suivant : nullptr;
    _UENT* dernier = premier;
    if (premier) {
        while (est_vertex(dernier->suivant)) dernier = dernier->suivant;
        // The piece is closed over the gap before it is freed, so that its vertices, now in the
        // other chain, are not freed with it.
        piece->suivant = dernier->suivant;
        if (piece->suivant) piece->suivant->precedent = piece;
        // Nothing may follow a SEQEND, so for one the vertices are inserted in front of it.
        _UENT* apres = v->type == T_SEQEND ? v->precedent : v;
        _UENT* suite = apres->suivant;
        apres->suivant = premier;
        premier->precedent = apres;
        dernier->suivant = suite;
        if (suite) suite->precedent = dernier;
        for (_UENT* r = premier;; r = r->suivant) {
            r->proprio = m;
            if (r == dernier) break;
        }
    }
    e_libere(&piece);
    e_chaine_proprio(m);
    return {premier, dernier};
}

}  // namespace

// Puts the pieces back where they hang and removes them from the array. The result is 0 after the
// work; a piece whose vertex was not found remains in the array, so a caller can tell by its size.
int e_poly_recolle(std::vector<_UENT*>& tableau)
{
    if (tableau.size() < 2) return static_cast<int>(tableau.size());
    if (!est(tableau[0], T_POLYLINE) || tableau[0]->genre != 1) return 0;
    const double tol = std::max(variables_generales.TOL, _ecpt);
    // A piece goes back once the pieces hanging inside it are back, and
    // after the earlier pieces hanging on the same vertex.
    for (bool avance = true; avance;) {
        // Passes are repeated until one puts nothing back, since each returned piece may release
        // others that were waiting for it.
        avance = false;
        for (size_t i = 1; i < tableau.size(); ++i) {
            _UENT* q = tableau[i];
            if (!en_attente(q)) continue;
            const int64_t ref = q->source[0];
            size_t ou = 0;
            _UENT* v = vertex_cherche(ref, tableau, i, ou);
            if (!v) continue;
            bool attend = false;
            for (size_t k = 1; k < tableau.size() && !attend; ++k)
                attend = k != i && en_attente(tableau[k]) &&
                         ((k < i && tableau[k]->source[0] == ref) || dans_chaine(tableau[k]->source[0], q));
            if (attend) continue;
            // Read before remet, which frees the piece.
            const int genre = q->genre_source;
            _UENT* m = e_principal(v);
            auto [premier, dernier] = remet(q, v, m);
            tableau[i] = nullptr;
            avance = true;
            if (!premier) continue;
            if (genre == 2 || genre == 3) {
                if (v->type == T_VERTEX) {
                    v->v.forme = static_cast<uint8_t>(genre);
                    // With qualificatif 1 the restored mark no longer matches the plain values 2
                    // and 3, so another e_poly_decoupe will not cut here.
                    v->v.qualificatif = 1;
                }
            } else if (genre == 6) {
                if (v->type != T_VERTEX) continue;
                // A loop that no longer ends where it starts is closed first with a copy of its
                // first vertex.
                if (ecart2d(dernier, premier) > 4 * _ecpt) {
                    if (_UENT* c = vertex_copie_apres(dernier, premier)) dernier = c;
                }
                // The copy of v is the vertex that returns from the loop. Pieces still hanging on
                // v are moved to it, so a second loop on the same vertex lands after the first
                // one.
                if (_UENT* copie = vertex_copie_apres(dernier, v)) e_tab_remplace(copie, v, tableau);
                for (_UENT* b : {v, dernier}) {
                    // Both ends of the loop get the plain mark 6 again, so the loop can be cut out
                    // another time.
                    b->v.forme = 6;
                    b->v.qualificatif = 0;
                }
            } else if (v->type == T_VERTEX && ecart2d(v, premier) <= tol) {
                // For other pieces a first vertex that coincides with v replaces it. The
                // references are redirected before v is freed, so that no entry is left naming a
                // freed vertex.
                e_tab_remplace(premier, v, tableau);
                e_libere(&v);
            }
            e_chaine_proprio(m);
        }
    }
    for (_UENT* q : tableau)
        if (q) e_chaine_proprio(q);
    // The slots of pieces put back were set to null during the passes, which kept the indexes
    // steady; they are removed only now.
    tableau.erase(std::remove(tableau.begin(), tableau.end(), nullptr), tableau.end());
    return 0;
}
