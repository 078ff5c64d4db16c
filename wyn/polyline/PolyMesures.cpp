// Polyline records: length, nearest point along a direction, cuts at a
// distance or a point, cuts by boundaries, and the conversions between
// lines, arcs, circles, ellipses and polylines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyInternes.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Elements.h"

using namespace polyrec;

namespace polyrec {

// Converts a line or arc record into segment form. For an arc the ends are the points at its two
// angles, and the bulge is the tangent of a quarter of the sweep: angles 0 and pi/2 give
// tan(pi/8), about 0.4142. On false, bulge is 0 and a and b are left untouched, which is how
// ent_pt_proche_g tells a single segment from a polyline.
bool segment_de_ligne(const _UENT* r, double a[3], double b[3], double& bulge)
{
    bulge = 0;
    if (!vivant(r) || r->genre != 1) return false;
    if (r->type == T_LINE) {
        std::memcpy(a, r->e.pts[0], 3 * sizeof(double));
        std::memcpy(b, r->e.pts[1], 3 * sizeof(double));
        return true;
    }
    if (r->type != T_ARC) return false;
    double c[3];
    std::memcpy(c, r->e.pts[0], sizeof c);
    const double R = r->e.reels[2], a1 = r->e.angles[0], a2 = r->e.angles[1];
    pt_polaire(a, c, a1, R);
    pt_polaire(b, c, a2, R);
    bulge = std::tan(intervalle_2pi(a2 - a1) / 4);
    return true;
}

}  // namespace polyrec

// Sums the segment lengths from vertex to vertex. With purge set it also changes the polyline,
// freeing each vertex at exactly zero length from the one kept before it; the first vertex stays.
// The surface, when asked for, is taken before any purge.
double ent_poly_longueur(_UENT* m, int en_3d, int purge, double* surface)
{
    if (!est_poly(m)) return 0;
    if (surface) *surface = ent_poly_surface(m, nullptr, 0, 0);
    double total = 0;
    _UENT* p = ent_poly_premier_vertex(m);
    for (_UENT* v = vx_suivant(p); v;) {
        const double l = longueur_segment(p, v, en_3d != 0);
        if (purge && l == 0) {
            // The successor is read before the vertex is freed, and p stays on the last kept
            // vertex, so a run of coincident vertices collapses onto its first one.
            _UENT* s = vx_suivant(v);
            vertex_libere(v);
            v = s;
            continue;
        }
        total += l;
        p = v;
        v = vx_suivant(v);
    }
    return total;
}

// Finds the foot by intersecting the segment with a line through p that runs 10000 units each way
// along the direction. When there is no intersection, pied stays unwritten and only valeurs[2],
// the segment length, is set; ent_pt_proche_g needs that length to keep its running distance
// right.
int pt_proche_direction(double pied[3], double valeurs[3], const double a[3], const double b[3], double bulge,
                        const double p[3], double direction, int mode)
{
    CArc3d arc;
    arc.set(CPoint3d(a[0], a[1], a[2]), CPoint3d(b[0], b[1], b[2]), bulge);
    const CPoint3d P(p[0], p[1], p[2]);
    CArc3d ligne;
    ligne.set(P.polar(direction, -10000), P.polar(direction, 10000), 0.0);
    CPoint3d tampon[2];
    CPoint3d* pts = tampon;
    char sur[2] = {1, 1};
    const int n = arc.intersectWith(&ligne, pts, sur);
    if (n < 1) {
        if (valeurs) valeurs[2] = arc.len(mode & 1);
        return n;
    }
    ptprox_ecrit(arc, pts[0], pied, valeurs, mode);
    return n;
}

// Tries the single segment of a line or arc, or each segment of a polyline, starting at the given
// vertex when the record is one. The outputs are written only when a segment wins, and
// depuis_debut counts from the vertex where the walk started.
_UENT* ent_pt_proche_g(_UENT* record, const double p[3], double tolerance, double direction, double* pied,
                       double* abscisse, double* decalage, double* depuis_debut, int mode)
{
    if (!vivant(record)) return nullptr;
    if (tolerance == 0) tolerance = _ecpt;
    // The sign of the tolerance matters: its size sets how far a candidate may be, but only a
    // positive one widens the margin within which an abscissa just past an end is pulled back onto
    // it. A negative one leaves that margin at _ecpt.
    double limite = _ecpt + std::fabs(tolerance);
    const double marge = tolerance > 0 ? limite : _ecpt;
    const _UENT* gagnant = nullptr;
    double g_pied[3] = {0, 0, 0}, g_t = 0, g_o = 0, g_depuis = 0;
    auto essaie = [&](const _UENT* a, const double pa[3], const double pb[3], double bulge, double cumul) {
        double f[3], v[3] = {0, 0, 0};
        const int n = pt_proche_direction(f, v, pa, pb, bulge, p, direction, mode);
        if (n < 1) return v[2];
        double t = v[0];
        const double o = v[1], L = v[2];
        // The excess is the offset plus any overshoot beyond the segment's ends. With tolerance 5,
        // an offset of 1 and an abscissa of -2 give 3, which is accepted, and the abscissa becomes
        // 0.
        double exces = std::fabs(o);
        if (t < 0) {
            exces -= t;
            if (t >= -marge) t = 0;
        } else if (t > L) {
            exces += t - L;
            if (t <= L + marge) t = L;
        }
        if (exces <= limite) {
            gagnant = a;
            pt_copie(g_pied, f);
            g_t = t;
            g_o = o;
            g_depuis = t + cumul;
            // Lowering the limit to the winner's excess makes later segments do at least as well;
            // on a tie the later one wins.
            limite = exces;
        }
        return L;
    };
    double a[3], b[3], bulge = 0;
    if (segment_de_ligne(record, a, b, bulge)) {
        essaie(record, a, b, bulge, 0);
    } else {
        _UENT* v = est_vertex(record) ? record : est_poly(record) ? ent_poly_premier_vertex(record) : nullptr;
        double cumul = 0;
        // The walk ends early once the best excess is within _ecpt.
        for (; v && vx_suivant(v) && limite > _ecpt; v = vx_suivant(v))
            cumul += essaie(v, v->v.pt, v->suivant->v.pt, v->v.renflement, cumul);
    }
    if (!gagnant) return nullptr;
    if (pied) pt_copie(pied, g_pied);
    if (abscisse) *abscisse = g_t;
    if (decalage) *decalage = g_o;
    if (depuis_debut) *depuis_debut = g_depuis;
    return const_cast<_UENT*>(gagnant);
}

// --- Conversions.

namespace {

// Fixed-point form used for vertex thickness, in units of 1/100000: 0.25 becomes 25000. The result
// is 32 bits wide, so it holds magnitudes up to about 21474.
int32_t cent_millieme(double v)
{
    return static_cast<int32_t>(std::llround(v * 100000));
}

// _RVIDE marks a real that has not been set; it must be replaced before any arithmetic.
double reel_ou_zero(double v)
{
    return v == _RVIDE ? 0 : v;
}

// Appends to m, so the order of the calls is the order of the vertices. The bulge belongs to the
// segment that leaves this vertex. Returns null when no record could be added.
_UENT* nouveau_vertex(_UENT* m, const double pt[3], double bulge, int32_t epaisseur)
{
    _UENT* v = e_ajoute(2, m);
    if (!v) return nullptr;
    v->type = T_VERTEX;
    std::memcpy(v->v.pt, pt, sizeof v->v.pt);
    v->v.renflement = bulge;
    v->v.epaisseur = epaisseur;
    return v;
}

// Points of an ellipse record at steps of (pi/4) / m of its parameter, as
// the polyline import makes them, the even ones soft, then smoothed.
void ellipse_vertices(_UENT* m, const _UENT* source, int32_t epaisseur)
{
    double c[3], ax[3];
    std::memcpy(c, source->e.pts[0], sizeof c);
    std::memcpy(ax, source->e.pts[1], sizeof ax);
    // Without a main axis there is nothing to compute, and the polyline is left without vertices.
    if (ax[0] == _RVIDE) return;
    const double ratio = reel_ou_zero(source->e.reels[2]);
    double t0 = source->e.angles[0], t1 = source->e.angles[1];
    // If either parameter is unset, the whole ellipse is taken.
    if (t0 == _RVIDE || t1 == _RVIDE) {
        t0 = 0;
        t1 = 2 * M_PI;
    }
    while (t1 <= t0) t1 += 2 * M_PI;
    // Flat ellipses get the finer step. A full turn gives 9 points at pi/4, or 17 at pi/8 when the
    // ratio is below 0.7.
    const double pas = (M_PI / 4) / (ratio < 0.7 ? 2 : 1);
    // The second axis is the main one turned a quarter turn and scaled by the ratio.
    const double bx[2] = {-ax[1] * ratio, ax[0] * ratio};
    int i = 0;
    // The small slack keeps the last point when the repeated additions have carried t slightly
    // past t1.
    for (double t = t0; t <= t1 + 0.0001; t += pas, ++i) {
        const double pt[3] = {c[0] + ax[0] * std::cos(t) + bx[0] * std::sin(t),
                              c[1] + ax[1] * std::cos(t) + bx[1] * std::sin(t), c[2]};
        // A quarter of the step stands close to the exact bulge tan(step/4): for pi/4 it is 0.1963
        // against 0.1989.
        _UENT* v = nouveau_vertex(m, pt, pas * 0.25, epaisseur);
        // i starts at 0, so the soft points are the second, the fourth and so on.
        if (v && (i % 2) == 1) v->v.drapeaux = 1;
    }
    e_contexte_poly ctx{};
    e_poly_ouvre(&ctx, m, 9, nullptr, nullptr);
    if (ctx.objet) {
        ctx.objet->isClosed();
        ctx.objet->lisse(nullptr, nullptr, -1000.0, -1000.0);
    }
    e_poly_ferme(&ctx);
}

}  // namespace

// Turns a line, arc, circle or ellipse into a polyline inside the same record. Returns 0 when the
// record cannot be converted, 1 when it already was a polyline and 2 when it was converted here.
// Callers keep the 2 to know that ent_poly_en_ligne should be tried afterwards.
int ent_en_polyligne(_UENT* r)
{
    if (est_poly(r)) return 1;
    if (!vivant(r) || r->genre != 1 ||
        (r->type != T_LINE && r->type != T_CIRCLE && r->type != T_ARC && r->type != T_ELLIPSE))
        return 0;
    // The record is about to be reinitialised as a polyline, so its geometry and properties are
    // read from this copy, and its source name is carried over by hand.
    _UENT* copie = e_copie(nullptr, r, 0);
    if (!copie) return 0;
    int64_t nom[2] = {r->source[0], r->source[1]};
    e_alloc(1, r);
    r->source[0] = nom[0];
    r->source[1] = nom[1];
    r->type = T_POLYLINE;
    r->e.c70[0] = 0;
    r->e.c66 = 1;
    std::memcpy(r->e.calque, copie->e.calque, sizeof r->e.calque);
    std::memcpy(r->e.ltype, copie->e.ltype, sizeof r->e.ltype);
    r->e.c62 = copie->e.c62;
    r->e.reels[1] = copie->e.reels[1];
    r->e.pts[0][0] = r->e.pts[0][1] = 0;
    r->e.pts[0][2] = reel_ou_zero(copie->e.pts[0][2]);
    const int32_t ep = cent_millieme(reel_ou_zero(copie->e.reels[1]));
    switch (copie->type) {
    case T_LINE:
        nouveau_vertex(r, copie->e.pts[0], 0, ep);
        nouveau_vertex(r, copie->e.pts[1], 0, ep);
        break;
    case T_ARC: {
        double a[3], b[3], bulge;
        segment_de_ligne(copie, a, b, bulge);
        // The sweep sits on the first vertex only; the second has no segment after it, hence 0.
        nouveau_vertex(r, a, bulge, ep);
        nouveau_vertex(r, b, 0, ep);
        break;
    }
    case T_CIRCLE: {
        const double R = copie->e.reels[2];
        double a[3], b[3];
        std::memcpy(a, copie->e.pts[0], sizeof a);
        std::memcpy(b, copie->e.pts[0], sizeof b);
        // Two half turns of bulge -1, clockwise, from the leftmost point to the rightmost and
        // back. Centre (5,0) and radius 2 give (3,0), (7,0), (3,0). The closed flag is not set:
        // the repeated vertex closes the outline, so walks over consecutive vertices cover the
        // whole circle.
        a[0] -= R;
        b[0] += R;
        nouveau_vertex(r, a, -1.0, ep);
        nouveau_vertex(r, b, -1.0, ep);
        nouveau_vertex(r, a, 0, ep);
        break;
    }
    default: ellipse_vertices(r, copie, ep); break;
    }
    // The end record must come after the last vertex, so it is added once the geometry is
    // complete.
    _UENT* s = e_ajoute(2, r);
    if (s) s->type = T_SEQEND;
    e_libere(&copie);
    return 2;
}

// The reverse of ent_en_polyligne, again inside the same record. It accepts exactly two vertices;
// with any other count it returns 0 and changes nothing, so callers can try it on each part of a
// cut.
int ent_poly_en_ligne(_UENT* m)
{
    if (!est_poly(m)) return 0;
    _UENT* V1 = ent_poly_premier_vertex(m);
    _UENT* V2 = vx_suivant(V1);
    if (!V1 || !V2 || vx_suivant(V2)) return 0;
    // All that survives is copied out first, because e_alloc below reinitialises the record that
    // holds it.
    double p1[3], p2[3];
    std::memcpy(p1, V1->v.pt, sizeof p1);
    std::memcpy(p2, V2->v.pt, sizeof p2);
    const double b = V1->v.renflement;
    char calque[64], ltype[32];
    std::memcpy(calque, m->e.calque, sizeof calque);
    std::memcpy(ltype, m->e.ltype, sizeof ltype);
    const int16_t couleur = m->e.c62;
    const double epaisseur = m->e.reels[1];
    const int64_t nom[2] = {m->source[0], m->source[1]};
    e_alloc(1, m);
    m->source[0] = nom[0];
    m->source[1] = nom[1];
    std::memcpy(m->e.calque, calque, sizeof calque);
    std::memcpy(m->e.ltype, ltype, sizeof ltype);
    m->e.c62 = couleur;
    m->e.reels[1] = epaisseur;
    if (b == 0) {
        m->type = T_LINE;
        std::memcpy(m->e.pts[0], p1, sizeof p1);
        std::memcpy(m->e.pts[1], p2, sizeof p2);
        return 1;
    }
    // An arc record runs counterclockwise, while a negative bulge runs clockwise; swapping the
    // ends gives the same curve with a positive sweep.
    double theta = 4 * std::atan(b);
    const double* S = p1;
    const double* E = p2;
    if (theta < 0) {
        S = p2;
        E = p1;
        theta = -theta;
    }
    double c = 0;
    const double alpha = angle_2pts(S, E, &c);
    // Direction from S to the centre. For S (0,0), E (2,0) and bulge 1, theta is pi and depart 0,
    // R is 1 and the centre (1,0).
    const double depart = alpha + M_PI / 2 - theta / 2;
    const double R = (c / 2) / std::fabs(std::sin(theta / 2));
    m->type = T_ARC;
    double centre[3];
    pt_polaire(centre, S, depart, R);
    std::memcpy(m->e.pts[0], centre, sizeof centre);
    m->e.reels[2] = R;
    // Seen from the centre, S lies in the opposite direction, pi in that example. The end angle is
    // start plus sweep and is not folded back, so it can exceed 2 pi.
    m->e.angles[0] = intervalle_2pi(depart + M_PI);
    m->e.angles[1] = m->e.angles[0] + theta;
    return 1;
}

// A circle or arc is first made a polyline and remains one; other records that are not polylines
// come back unchanged. The division itself is done by the opened object, with fleche passed on as
// its limit, and the same record is returned in each case.
_UENT* ent_divise_arcs(_UENT* r, double fleche)
{
    if (!vivant(r)) return r;
    if (r->genre == 1 && (r->type == T_CIRCLE || r->type == T_ARC)) ent_en_polyligne(r);
    if (!est_poly(r)) return r;
    e_contexte_poly c{};
    e_poly_ouvre(&c, r, 9, nullptr, nullptr);
    if (c.objet) c.objet->divise_arcs(fleche);
    e_poly_ferme(&c);
    return r;
}

// --- Point at a distance.

int ent_point_a_distance(_UENT* r, double distance, double tolerance, double point[3], double* gisement)
{
    CPolyArc3D p;
    e_contexte_poly c{};
    e_poly_ouvre(&c, r, 3, &p, nullptr);
    // Closes the context on every return path. It is declared after p and c, so it is destroyed
    // before them and the close still finds both alive.
    struct Fermeture {
        e_contexte_poly& c;
        ~Fermeture() { e_poly_ferme(&c); }
    } fermeture{c};
    if (!c.etat) return 0;
    CPoint3d pt;
    double dans = 0;
    CPolyVertex* v = p.ptAtdist(nullptr, distance, tolerance, 0, &pt, &dans);
    if (!v) return 0;
    double g = 0;
    CPolyVertex* n = p.suivant(v);
    // The point sits on v although a positive distance was travelled, so the bearing is that of
    // the segment arriving at v, taken at its end. Otherwise it is taken on the segment leaving v;
    // with neither segment it stays 0.
    if (dans > 0 && pt.dist2dTo(v->m_Pt) < 1e-9) {
        if (CPolyVertex* b = p.precedent(v)) g = CArc3d(b, v->m_Pt).m_GisFin;
    } else if (n) {
        g = CArc3d(v, n->m_Pt).GisAtDist(dans);
    }
    point[0] = pt.x;
    point[1] = pt.y;
    point[2] = pt.z;
    if (gisement) *gisement = g;
    return 1;
}

// --- Cut at a distance or a point.

namespace {

// A vertex made inside the segment a-b at the distance t from a (segment
// length s); a's bulge shared between the two parts.
_UENT* insere_dans(_UENT* A, _UENT* B, double t, double s)
{
    // Copying A gives the new vertex A's thickness and other properties. Bit 0, the one
    // ellipse_vertices sets on soft points, is then cleared on the copy.
    _UENT* n = vertex_copie_apres(A, A);
    if (!n) return nullptr;
    n->v.drapeaux &= 0xFE;
    const double bulge = A->v.renflement;
    if (bulge == 0) {
        n->v.pt[0] = A->v.pt[0] + (B->v.pt[0] - A->v.pt[0]) * t / s;
        n->v.pt[1] = A->v.pt[1] + (B->v.pt[1] - A->v.pt[1]) * t / s;
    } else {
        // The swept angle is shared in proportion to the length, and the new point is reached from
        // A by a chord. For A (0,0), B (2,0), bulge 1, s = pi and t = pi/2: thetap is pi/2, the
        // bearing -pi/4 and the chord 1.4142, which gives (1,-1). Both halves get bulge tan(pi/8).
        const double theta = 4 * std::atan(bulge);
        const double thetap = theta * t / s;
        const double g = angle_2pts(A->v.pt, B->v.pt, nullptr) + (thetap - theta) / 2;
        const double corde = 2 * std::sin(thetap / 2) * t / thetap;
        double q[3];
        pt_polaire(q, A->v.pt, g, corde);
        n->v.pt[0] = q[0];
        n->v.pt[1] = q[1];
        A->v.renflement = std::tan(thetap / 4);
        n->v.renflement = std::tan((theta - thetap) / 4);
    }
    const double za = A->v.pt[2], zb = B->v.pt[2];
    // The height is interpolated only when both ends have one: 4 and 8 give 6 halfway, while a 0
    // at either end gives 0.
    n->v.pt[2] = za != 0 && zb != 0 ? za + (zb - za) * t / s : 0;
    return n;
}

// Cut at a distance d of the segment a-b of length s whose nearer end to
// the walk's start lies at a.
_UENT* coupe_segment(_UENT* A, _UENT* B, double a, double s, double d, bool avant)
{
    // N is the end the walk meets first and M the other. A cut within twice _ecpt of either reuses
    // that vertex, which avoids a segment of almost no length.
    _UENT* N = avant ? A : B;
    _UENT* M = avant ? B : A;
    if (std::fabs(a - d) <= 2 * _ecpt) return N;
    if (std::fabs(a + s - d) <= 2 * _ecpt) return M;
    // insere_dans measures from A whichever way the walk goes. Backwards, with a = 10, s = 4 and d
    // = 11, the cut lies 1 from B and so 3 from A.
    const double t = avant ? d - a : s - (d - a);
    return insere_dans(A, B, t, s);
}

bool hors_boite(const _UENT* A, const _UENT* B, const double p[3], double tol)
{
    const double* a = A->v.pt;
    const double* b = B->v.pt;
    double marge = tol + 1e-9;
    // An arc rises above its chord by chord times |bulge| / 2: a chord of 2 with bulge 1 rises by
    // 1. The box is widened by that much on all sides, whichever side the arc bulges to. Only x
    // and y are compared.
    if (A->v.renflement != 0) marge += std::hypot(b[0] - a[0], b[1] - a[1]) * std::fabs(A->v.renflement) / 2;
    return p[0] < std::min(a[0], b[0]) - marge || p[0] > std::max(a[0], b[0]) + marge ||
           p[1] < std::min(a[1], b[1]) - marge || p[1] > std::max(a[1], b[1]) + marge;
}

// The polyline split after C: C's copy and the vertices after it go to a
// new POLYLINE (their records moved, not copied).
_UENT* separe(_UENT* m, _UENT* C)
{
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* L = ent_poly_dernier_vertex(m);
    F->v.drapeaux &= 0xFE;
    L->v.drapeaux &= 0xFE;
    _UENT* fin = ent_poly_fin(m);
    _UENT* n = e_copie(nullptr, m, 3);
    if (!n) return nullptr;
    // The copied links would still lead into m's chain. In a main record proprio designates the
    // last record of its chain, so for an empty one it is the record itself.
    n->suivant = n->precedent = nullptr;
    n->proprio = n;
    _UENT* tete = e_ajoute(2, n);
    if (!tete) {
        e_libere(&n);
        return nullptr;
    }
    e_copie(tete, C, 0);
    // Moves the run after C up to the last vertex.
    _UENT* premier = C->suivant;
    if (premier != fin && est_vertex(premier)) {
        _UENT* dernier = L;
        // Whatever followed the last vertex, normally the SEQEND, is joined to C so that m stays a
        // complete chain. If the last vertex was the tail, C takes that role.
        _UENT* apres = dernier->suivant;
        C->suivant = apres;
        if (apres) apres->precedent = C;
        if (m->proprio == dernier) m->proprio = C;
        tete->suivant = premier;
        premier->precedent = tete;
        dernier->suivant = nullptr;
        // Each moved vertex must name its new owner, and n must name its new tail before the end
        // record is appended behind it.
        for (_UENT* x = premier; x; x = x->suivant) x->proprio = n;
        n->proprio = dernier;
    }
    _UENT* s = e_ajoute(2, n);
    if (s) {
        if (fin) e_copie(s, fin, 0);
        s->type = T_SEQEND;
    }
    return n;
}

}  // namespace

// Cuts the polyline at a distance, or at the foot of a point when one is given, in which case d is
// the tolerance. r keeps the first part and the second is returned. A mode of 10 or more only
// inserts the vertex and returns it without splitting. Null means no cut, including one that would
// fall on the first or last vertex.
_UENT* ent_coupe(_UENT* r, double d, const double* point, int mode)
{
    if (!vivant(r)) return nullptr;
    const bool insere_seul = mode >= 10;
    if (insere_seul) mode -= 10;
    const bool en_3d = mode != 0;
    _UENT* m;
    _UENT* depart = nullptr;
    int conv = 1;
    if (est_vertex(r)) {
        m = poly_de(r);
        depart = r;
        if (!m) return nullptr;
    } else {
        conv = ent_en_polyligne(r);
        if (conv == 0) return nullptr;
        m = r;
    }
    // A line or arc that is not cut becomes itself again.
    auto echec = [&]() -> _UENT* {
        // This only restores two-vertex records: a converted circle has three vertices and stays a
        // polyline.
        if (conv == 2) ent_poly_en_ligne(m);
        return nullptr;
    };
    if (m->e.c70[0] & 1) e_poly_seqend(m);
    _UENT* C = nullptr;
    if (!point) {
        // A negative distance is walked from the far end: -3 on a polyline of length 10 cuts 7
        // from its start.
        const bool arriere = d < 0;
        d = std::fabs(d);
        // This call also purges zero-length segments. It is skipped when a starting vertex was
        // given; the walk below then detects the end by itself.
        if (!depart && ent_poly_longueur(m, en_3d, 1, nullptr) <= d - _ecpt) return echec();
        double a = 0;
        _UENT* v = depart ? depart : arriere ? ent_poly_dernier_vertex(m) : ent_poly_premier_vertex(m);
        for (;;) {
            _UENT* A = arriere ? vx_precedent(v) : v;
            _UENT* B = arriere ? v : vx_suivant(v);
            if (!A || !B) return echec();
            const double s = longueur_segment(A, B, en_3d);
            // a is the length already walked, so this is the first segment that reaches d, with
            // _ecpt of slack so that rounding cannot push a cut past its vertex.
            if (a + s >= d - _ecpt) {
                C = coupe_segment(A, B, a, s, d, !arriere);
                break;
            }
            a += s;
            v = arriere ? A : B;
        }
    } else {
        CPoint3d P(point[0], point[1], point[2]);
        // The point goes through the polyline's frame first, since it is compared with the stored
        // vertex coordinates.
        if (m->e.repere) m->e.repere->ApplyToPt(P, nullptr);
        const double p[3] = {P.x, P.y, P.z};
        const double tol = d == 0 ? _ecpt : std::fabs(d);
        _UENT* premier = ent_poly_premier_vertex(m);
        _UENT *gA = nullptr, *gB = nullptr;
        double meilleur = 1e300, g_t = 0, g_L = 0, g_pied[3] = {0, 0, 0};
        for (_UENT* A = depart ? depart : premier; A && vx_suivant(A); A = vx_suivant(A)) {
            _UENT* B = A->suivant;
            // A segment whose box lies farther than the tolerance cannot win:
            // its excess is at least its distance to the point.
            if (hors_boite(A, B, p, tol)) continue;
            double f[3], val[3];
            pt_proche_arc(f, val, A->v.pt, B->v.pt, A->v.renflement, p, mode & 3);
            double t = val[0];
            const double L = val[2];
            double exces = std::fabs(val[1]);
            if (t < 0) {
                exces -= t;
                t = 0;
                pt_copie(f, A->v.pt);
            } else if (t > L) {
                exces += t - L;
                t = L;
                pt_copie(f, B->v.pt);
            }
            // A foot on the very start would cut nothing. Skipping it leaves a later segment that
            // passes through the same point the chance to win.
            if (A == premier && t <= _ecpt) continue;
            // The comparison is strict, so on a tie the earlier segment is kept; the search stops
            // as soon as one is within _ecpt.
            if (exces <= tol && exces < meilleur) {
                meilleur = exces;
                gA = A;
                gB = B;
                g_t = t;
                g_L = L;
                pt_copie(g_pied, f);
                if (exces <= _ecpt) break;
            }
        }
        if (!gA) return echec();
        // Feet on either extremity are refused before anything is inserted, and one on an inner
        // vertex reuses that vertex.
        if (gA == premier && d2(g_pied, gA->v.pt) <= _ecpt) return echec();
        if (!vx_suivant(gB) && d2(g_pied, gB->v.pt) <= _ecpt) return echec();
        if (d2(g_pied, gA->v.pt) <= _ecpt) C = gA;
        else if (d2(g_pied, gB->v.pt) <= _ecpt) C = gB;
        else C = coupe_segment(gA, gB, 0, g_L, g_t, true);
    }
    if (!C) return echec();
    if (C == ent_poly_premier_vertex(m) || C == ent_poly_dernier_vertex(m)) {
        if (insere_seul) return C;
        return echec();
    }
    if (insere_seul) return C;
    _UENT* n = separe(m, C);
    // Each part with two vertices becomes a line or arc again. A circle cut in its first half
    // gives an arc and a three-vertex part that remains a polyline.
    if (conv == 2) {
        ent_poly_en_ligne(m);
        if (n) ent_poly_en_ligne(n);
    } else {
        if (!depart) ent_poly_elevation(m);
        if (n) {
            ent_poly_elevation(n);
            n->e.reels[4] = m->e.reels[4];
        }
    }
    return n;
}

// --- Cut by boundaries.

namespace {

// One boundary segment and its box, minimum x, y, z then maximum. Both belong to the boundary
// list, so an Index must not outlive that list.
struct Seuil {
    _UENT* calcul;
    const double* boite;
};

// The boundary pieces and a grid over their boxes; the candidates of a box
// come out in list order.
struct Index {
    std::vector<Seuil> seuils;
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
    int nx = 1, ny = 1;
    std::vector<std::vector<int>> cases;
    // For each piece, the number of the last query that met it. A piece is filed in every cell its
    // box touches, and this keeps it from being reported twice.
    std::vector<int> marque;
    int tour = 0;

    void construit(liste_codee* l)
    {
        for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
            if (e->restype != 5014) continue;
            auto* c = reinterpret_cast<_UENT*>(static_cast<intptr_t>(e->resval.rlong64));
            if (!vivant(c) || c->genre != 4 || !c->c.lien) continue;
            seuils.push_back({c, reinterpret_cast<const double*>(static_cast<intptr_t>(c->c.lien))});
        }
        marque.assign(seuils.size(), 0);
        if (seuils.empty()) return;
        double x1 = -1e300, y1 = -1e300;
        x0 = y0 = 1e300;
        for (const Seuil& s : seuils) {
            x0 = std::min(x0, s.boite[0]);
            y0 = std::min(y0, s.boite[1]);
            x1 = std::max(x1, s.boite[3]);
            y1 = std::max(y1, s.boite[4]);
        }
        // About two cells per side for each unit of the square root of the count: 100 pieces give
        // a 20 by 20 grid. The lower bound on dx and dy avoids a division by zero.
        const int n = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(seuils.size()))));
        nx = ny = std::clamp(2 * n, 1, 512);
        dx = std::max((x1 - x0) / nx, 1e-9);
        dy = std::max((y1 - y0) / ny, 1e-9);
        cases.assign(static_cast<size_t>(nx * ny), {});
        for (int i = 0; i < static_cast<int>(seuils.size()); ++i) {
            int a, b, c, d;
            plage(seuils[static_cast<size_t>(i)].boite, a, b, c, d);
            for (int y = c; y <= d; ++y)
                for (int x = a; x <= b; ++x) cases[static_cast<size_t>(y * nx + x)].push_back(i);
        }
    }

    void plage(const double* b, int& xa, int& xb, int& ya, int& yb) const
    {
        // A box outside the grid is clamped to the border cells, so the lookup stays in range; the
        // box test in candidats then discards what does not overlap.
        auto cx = [&](double x) { return std::clamp(static_cast<int>(std::floor((x - x0) / dx)), 0, nx - 1); };
        auto cy = [&](double y) { return std::clamp(static_cast<int>(std::floor((y - y0) / dy)), 0, ny - 1); };
        xa = cx(b[0]);
        xb = cx(b[3]);
        ya = cy(b[1]);
        yb = cy(b[4]);
    }

    void candidats(const double* b, std::vector<int>& out)
    {
        out.clear();
        if (seuils.empty()) return;
        if (++tour == 0) {
            std::fill(marque.begin(), marque.end(), 0);
            tour = 1;
        }
        int xa, xb, ya, yb;
        plage(b, xa, xb, ya, yb);
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x)
                for (int i : cases[static_cast<size_t>(y * nx + x)]) {
                    if (marque[static_cast<size_t>(i)] == tour) continue;
                    marque[static_cast<size_t>(i)] = tour;
                    const double* s = seuils[static_cast<size_t>(i)].boite;
                    if (s[0] <= b[3] && b[0] <= s[3] && s[1] <= b[4] && b[1] <= s[4]) out.push_back(i);
                }
        // Cells are visited by position, so sorting restores list order, and the boundary tried
        // first does not depend on the grid.
        std::sort(out.begin(), out.end());
    }
};

// Loads a segment into a calculation record: '5' with the signed sweep for an arc, '4' with 0 for
// a straight one. The derived values are then computed by the routine for that kind, so this must
// run before the record is intersected.
void pose_calcul(_UENT* c, const _UENT* A, const _UENT* B)
{
    const double bulge = A->v.renflement;
    c->c.tag1 = bulge != 0 ? '5' : '4';
    c->c.tag2 = 1;
    for (int k = 0; k < 3; ++k) {
        c->c.pts[0][k] = A->v.pt[k];
        c->c.pts[1][k] = B->v.pt[k];
    }
    c->c.reels[2] = bulge != 0 ? 4 * std::atan(bulge) : 0;
    if (bulge != 0) elem_calcule_m2(c, _ecpt);
    else elem_calcule_m0(c, _ecpt);
}

_UENT* calcul_nouveau()
{
    _UENT* c = e_calloc(e_taille(4), 0);
    if (c) e_alloc(4, c);
    return c;
}

// The list is created with its first piece, so a list still null tells ent_ajuste that nothing was
// cut.
void ajoute_piece(liste_codee** pieces, _UENT* m)
{
    if (!*pieces) *pieces = liste_new(1000);
    ent_handle h;
    eh_pose(h, m);
    liste_ajoute(*pieces, 5006, h, 5006, 16);
}

// The first cut of the polyline by a boundary: the second part, and the
// boundary's number in *numero; null when none cuts it.
_UENT* premiere_coupe(_UENT* m, Index& ix, _UENT* S, _UENT* q, std::vector<int>& cands, int* numero)
{
    for (_UENT* A = ent_poly_premier_vertex(m); A && vx_suivant(A); A = vx_suivant(A)) {
        double boite[6];
        segment_boite(boite, A);
        ix.candidats(boite, cands);
        if (cands.empty()) continue;
        pose_calcul(S, A, A->suivant);
        for (int i : cands) {
            elem_references(q, S, ix.seuils[static_cast<size_t>(i)].calcul);
            const int n = elem_intersection(q, _ecpt);
            if (n < 1) continue;
            const double X1[3] = {q->c.pts[0][0], q->c.pts[0][1], q->c.pts[0][2]};
            const double X2[3] = {q->c.pts[1][0], q->c.pts[1][1], q->c.pts[1][2]};
            // ent_coupe refuses a point on an extremity of the polyline, so a boundary that merely
            // touches an end does not cut, and the one that made the previous cut does not cut
            // there again. The second intersection is tried only after such a refusal.
            _UENT* second = ent_coupe(m, _ecpt, X1, 0);
            if (!second && n == 2) second = ent_coupe(m, _ecpt, X2, 0);
            if (second) {
                *numero = i + 1;
                return second;
            }
        }
    }
    return nullptr;
}

// Returns 1 when the pieces of m were added to the list, 0 when no boundary cuts it; m is then not
// listed and the caller must deal with it. Take a line from 0 to 10 with boundary 1 at 3 and
// boundary 2 at 7: the pieces are 0-3, 3-7 and 7-10, in that order.
int clippe(_UENT* m, Index& ix, liste_codee** pieces, int profondeur)
{
    if (profondeur + 1 >= 101) {
        dpri("************* Erreur de recursivité sur : poly_clippe (%d)", profondeur + 1);
        // The uncut rest is kept as a piece.
        ajoute_piece(pieces, m);
        return 1;
    }
    _UENT* S = calcul_nouveau();
    _UENT q{};
    e_alloc(-4, &q);
    std::vector<int> cands;
    _UENT* cur = m;
    int numero_debut = 0;
    bool coupe = false;
    for (;;) {
        int i = 0;
        _UENT* second = S ? premiere_coupe(cur, ix, S, &q, cands, &i) : nullptr;
        if (!second) {
            if (coupe) {
                ajoute_piece(pieces, cur);
                // Boundary numbers are left in source[0] of the end vertices: here the one that
                // starts the final remainder, below the one that ends a front part left whole.
                if (_UENT* F = ent_poly_premier_vertex(cur)) F->source[0] = numero_debut;
            }
            break;
        }
        coupe = true;
        // The front part may still be crossed by a boundary further down the list, so it is
        // clipped in turn and added here only if nothing cut it.
        if (!clippe(cur, ix, pieces, profondeur + 1)) {
            ajoute_piece(pieces, cur);
            if (_UENT* L = ent_poly_dernier_vertex(cur)) L->source[0] = i;
        }
        cur = second;
        numero_debut = i;
    }
    e_libere(&S);
    return coupe ? 1 : 0;
}

}  // namespace

// Returns -1 and leaves the box unwritten when A has no following vertex. The margin is the arc's
// rise plus 0.0001, so boxes that only touch still overlap and a straight segment's box has some
// width.
int segment_boite(double boite[6], const _UENT* A)
{
    const _UENT* B = vx_suivant(A);
    if (!est_vertex(A) || !B) return -1;
    const double marge =
        A->v.renflement != 0 ? d2(A->v.pt, B->v.pt) * std::fabs(A->v.renflement) / 2 + 0.0001 : 0.0001;
    for (int k = 0; k < 3; ++k) {
        boite[k] = std::min(A->v.pt[k], B->v.pt[k]) - marge;
        boite[k + 3] = std::max(A->v.pt[k], B->v.pt[k]) + marge;
    }
    return 1;
}

// Appends the segments of one boundary entity to the list, creating the list if needed. An
// unusable entity leaves it as it was. The conversion is done on a scratch copy, so the boundary
// itself keeps its type.
liste_codee* ent_seuils_construit(_UENT* limite, liste_codee* seuils)
{
    if (!seuils) seuils = liste_new(1000);
    if (!seuils || !vivant(limite) || limite->genre != 1) return seuils;
    _UENT* copie = e_scopie(nullptr, limite, 0);
    if (!copie) return seuils;
    if (ent_en_polyligne(copie)) {
        for (_UENT* A = ent_poly_premier_vertex(copie); A && vx_suivant(A); A = vx_suivant(A)) {
            _UENT* c = calcul_nouveau();
            if (!c) break;
            pose_calcul(c, A, A->suivant);
            // The box is a separate allocation whose address is kept in the record's lien field;
            // ent_seuils_libere is its counterpart and must release it with delete[].
            auto* boite = new double[6];
            segment_boite(boite, A);
            c->c.lien = static_cast<int64_t>(reinterpret_cast<intptr_t>(boite));
            // What is stored is the 8-byte pointer to the record, not its contents.
            liste_ajoute(seuils, 5014, &c, 5014, 8);
        }
    }
    e_libere(&copie);
    return seuils;
}

// Frees each box, then its record, then the list. The box goes first because its only address is
// in the record. Returns the number of boundary entries met, or 0 for anything that is not a live
// list.
int ent_seuils_libere(liste_codee* seuils)
{
    if (!seuils || seuils->genre != 253 || seuils->marque != MARQUE_VIVANT) return 0;
    int n = 0;
    for (cad::ResBuf* e = liste_tete(seuils); e; e = e->rbnext) {
        if (e->restype != 5014) continue;
        auto* c = reinterpret_cast<_UENT*>(static_cast<intptr_t>(e->resval.rlong64));
        if (vivant(c) && c->genre == 4) {
            delete[] reinterpret_cast<double*>(static_cast<intptr_t>(c->c.lien));
            c->c.lien = 0;
            e_libere(&c);
        }
        ++n;
    }
    liste_free(seuils);
    return n;
}

// Cuts m in place: when it returns 1, m itself is among the pieces, and when it returns 0, m is
// whole and still the caller's to free. The grid is rebuilt on each call.
int poly_clippe(_UENT* m, liste_codee* seuils, liste_codee** pieces, int profondeur)
{
    if (!est_poly(m) || !pieces) return 0;
    Index ix;
    ix.construit(seuils);
    return clippe(m, ix, pieces, profondeur);
}

// Cuts a copy of r by the boundaries and returns the list of pieces, or null when nothing cuts it;
// r is not changed. A caller passing seuils gets the prepared boundaries back, can reuse them for
// other entities, and must free them with ent_seuils_libere. When *seuils is already filled,
// limites is not read.
liste_codee* ent_ajuste(const void* limites, liste_codee** seuils, _UENT* r)
{
    if (!vivant(r) || r->genre != 1) return nullptr;
    liste_codee* l = seuils ? *seuils : nullptr;
    if (!l && limites) {
        const auto* tete = static_cast<const rec_marque*>(limites);
        if (tete->type == 253 && tete->marque == MARQUE_VIVANT) {
            auto* liste = const_cast<liste_codee*>(static_cast<const liste_codee*>(limites));
            for (cad::ResBuf* e = liste_tete(liste); e; e = e->rbnext) {
                if (e->restype != 5006) continue;
                auto* x = static_cast<_UENT*>(eh_record(e->resval.rlname));
                // The entity being cut is left out of its own boundaries.
                if (x && x != r) l = ent_seuils_construit(x, l);
            }
        } else if (tete->marque == MARQUE_VIVANT && tete->type == 1) {
            l = ent_seuils_construit(const_cast<_UENT*>(static_cast<const _UENT*>(limites)), l);
        }
        if (seuils) *seuils = l;
    }
    if (!l) return nullptr;
    liste_codee* pieces = nullptr;
    _UENT* copie = e_scopie(nullptr, r, -1);
    int conv = copie ? 1 : 0;
    if (copie && !est_poly(copie)) conv = ent_en_polyligne(copie);
    if (conv) poly_clippe(copie, l, &pieces, 0);
    // With pieces, the copy has become one of them and belongs to the list; it is freed only when
    // no cut was made.
    if (!pieces) e_libere(&copie);
    if (!seuils) ent_seuils_libere(l);
    if (pieces && conv == 2) {
        for (cad::ResBuf* e = liste_tete(pieces); e; e = e->rbnext)
            if (e->restype == 5006) ent_poly_en_ligne(static_cast<_UENT*>(eh_record(e->resval.rlname)));
    }
    return pieces;
}
