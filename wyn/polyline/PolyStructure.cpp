// Polyline records: vertices found and counted, 2D and 3D, closure,
// reversal, doubling and rotation, widths and soft vertices, cleaning.
#include <cmath>
#include <cstring>

#include "fundal/geometry/CPoint3d.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyInternes.h"
#include "wyn/polyline/PolyRecords.h"

using namespace polyrec;

namespace polyrec {

// Inserts a vertex behind apres and fills it from source. The result is null when the insertion
// fails, and callers stop there.
_UENT* vertex_copie_apres(_UENT* apres, const _UENT* source)
{
    _UENT* n = e_insere(2, apres, nullptr);
    if (!n) return nullptr;
    e_copie(n, source, 0);
    return n;
}

void vertex_libere(_UENT* v)
{
    e_libere(&v);
}

double longueur_segment(const _UENT* a, const _UENT* b, bool en_3d)
{
    const CPoint3d pa(a->v.pt[0], a->v.pt[1], a->v.pt[2]), pb(b->v.pt[0], b->v.pt[1], b->v.pt[2]);
    // The bulge belongs to the segment leaving a, so a must come before b in the chain; the bulge
    // of b plays no part.
    const double bulge = a->v.renflement;
    return en_3d ? pa.dist3dTo(pb, bulge) : pa.dist2dTo(pb, bulge);
}

void lien_fictif(_UENT* v)
{
    pose_forme(v, 0x0106);
    // With no bulge, thickness or width, the link is a plain straight segment.
    v->v.renflement = 0;
    v->v.epaisseur = 0;
    v->v.largeur = 0;
}

}  // namespace polyrec

namespace {

// Lists end with the value 16, which therefore cannot be searched for. A null list matches
// nothing, which lets callers test forms alone.
bool dans_liste(const uint8_t* liste, uint8_t valeur)
{
    if (!liste) return false;
    for (; *liste != 16; ++liste)
        if (*liste == valeur) return true;
    return false;
}

// Widths are stored as whole hundred-thousandths, so 0.25 becomes 25000; rounding rather than
// truncating keeps equal widths equal as integers.
int32_t cent_millieme(double v)
{
    return static_cast<int32_t>(std::llround(v * 100000));
}

int compte(_UENT* m)
{
    int n = 0;
    for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v)) ++n;
    return n;
}

// Distance of the closure cleaning: heights on both points count 1.
double dist_fermeture(const _UENT* a, const _UENT* b, int en_3d)
{
    const double dx = b->v.pt[0] - a->v.pt[0], dy = b->v.pt[1] - a->v.pt[1];
    const double plus = en_3d && a->v.pt[2] != 0 && b->v.pt[2] != 0 ? 1 : 0;
    return std::sqrt(dx * dx + dy * dy + plus);
}

}  // namespace

_UENT* ent_poly_fin(_UENT* r)
{
    _UENT* m = poly_de(r);
    if (!m || !m->proprio) return nullptr;
    // Walks backward from the record that the proprio of the polyline points to, skipping those of
    // genre 0, and stops at the polyline itself or at a dead record.
    for (_UENT* x = m->proprio; x && x != m && vivant(x); x = x->precedent)
        if (x->genre != 0 && x->type == T_SEQEND) return x;
    return nullptr;
}

// With 1 or -1 the count starts at r and includes it; with 2 or -2 it covers the whole polyline
// even when r is a vertex. For the third of six vertices, 1 gives 4, -1 gives 3 and 2 gives 6.
int ent_poly_compte_vertex(_UENT* r, int sens)
{
    if (!vivant(r)) return 0;
    if (sens == 2 || sens == -2) r = poly_de(r);
    _UENT* x;
    if (est_poly(r)) x = sens >= 1 ? ent_poly_premier_vertex(r) : ent_poly_dernier_vertex(r);
    else if (est_vertex(r)) x = r;
    else return 0;
    int n = 0;
    for (; est_vertex(x); x = sens >= 1 ? x->suivant : x->precedent) ++n;
    return n;
}

_UENT* ent_poly_vertex_formes(_UENT* r, const uint8_t* formes, const uint8_t* qualifs, int egal)
{
    _UENT* v = est_poly(r) ? ent_poly_premier_vertex(r) : est_vertex(r) ? r : nullptr;
    for (; v; v = vx_suivant(v)) {
        const bool dedans = dans_liste(formes, v->v.forme) || dans_liste(qualifs, v->v.qualificatif);
        // With egal set, the first vertex found in either list is returned; with egal at 0, the
        // first found in neither.
        if (dedans == (egal != 0)) return v;
    }
    return nullptr;
}

_UENT* ent_poly_vertex_forme(_UENT* r, const uint8_t* formes, int egal)
{
    return ent_poly_vertex_formes(r, formes, nullptr, egal);
}

namespace {
// The header bit 8 and the vertex bit 32 both mark a 3D polyline and must change together; the
// elevation is redone once both are in step.
int bascule_3d(_UENT* m, bool trois_d)
{
    if (!est_poly(m)) return 0;
    m->e.c70[0] = static_cast<int16_t>(trois_d ? m->e.c70[0] | 8 : m->e.c70[0] & ~8);
    for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v))
        v->v.drapeaux = static_cast<uint16_t>(trois_d ? v->v.drapeaux | 32 : v->v.drapeaux & ~32);
    ent_poly_elevation(m);
    return 1;
}
}  // namespace

int ent_poly_2d3d(_UENT* m)
{
    return bascule_3d(m, true);
}

int ent_poly_3d2d(_UENT* m)
{
    return bascule_3d(m, false);
}

int ent_poly_interpole_z(_UENT* m, double z_bas, double z_haut)
{
    if (!vivant(m) || m->type != T_POLYLINE) return -2;
    e_contexte_poly c{};
    e_poly_ouvre(&c, m, 9, nullptr, nullptr);
    if (!c.objet) return 0;
    const int r = c.objet->epolyZ(z_bas, z_haut);
    e_poly_ferme(&c);
    return r;
}

// Closed means the header bit, or two distinct end vertices at exactly the same point with no
// tolerance. The result is -1 for a record that is not a polyline.
int ent_poly_fermee(_UENT* m)
{
    if (!est_poly(m)) return -1;
    if (m->e.c70[0] & 1) return 1;
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* L = ent_poly_dernier_vertex(m);
    return F && L && F != L && d3(F->v.pt, L->v.pt) == 0 ? 1 : 0;
}

// Makes the ends meet by geometry, without touching the header bit. Returns 1 when it changed the
// chain, 0 when the ends already coincide, and -1 with fewer than three vertices or a failed
// insertion.
int ent_poly_cloture(_UENT* m)
{
    if (!est_poly(m)) return -1;
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* L = ent_poly_dernier_vertex(m);
    if (!F || !L || F == L || vx_precedent(L) == F) return -1;
    if (d3(F->v.pt, L->v.pt) == 0) return 0;
    _UENT* F2 = vx_suivant(F);
    _UENT* L2 = vx_precedent(L);
    // If the last vertex already lies on the second, the first is a surplus stub and goes; the
    // mirror case drops the last. Only when neither holds is a copy of the first added at the end.
    if (d3(F2->v.pt, L->v.pt) <= 0.0002) vertex_libere(F);
    else if (d3(L2->v.pt, F->v.pt) <= 0.0002) vertex_libere(L);
    else if (!vertex_copie_apres(L, F)) return -1;
    return 1;
}

int ent_poly_retire_doublon_fin(_UENT* m)
{
    if (!est_poly(m)) return -1;
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* L = ent_poly_dernier_vertex(m);
    if (!F || !L || F == L || vx_suivant(F) == L) return -1;
    if (m->e.c70[0] & 1) {
        e_poly_seqend(m);
        // The ends are read again because e_poly_seqend may have changed the chain.
        F = ent_poly_premier_vertex(m);
        L = ent_poly_dernier_vertex(m);
        if (!F || !L || F == L) return -1;
    }
    if (d3(F->v.pt, L->v.pt) != 0) return 0;
    vertex_libere(L);
    return 1;
}

// Snaps the last vertex onto the first, then removes duplicates and out-and-back spikes, starting
// over after each removal because the trailing pointers are stale. Each restart has freed at least
// one vertex, so the loop ends.
int ent_poly_nettoie_fermeture(_UENT* r, int en_3d, double tolerance)
{
    _UENT* m = poly_de(r);
    if (!m) return 0;
    const double t = tolerance > 0 ? tolerance : 0.001;
    int liberes = 0;
    bool ferme = false;
    for (;;) {
        _UENT* L = ent_poly_dernier_vertex(m);
        _UENT* F = ent_poly_premier_vertex(m);
        if (!L || !F || L == F) return 0;
        if (dist_fermeture(F, L, en_3d) < t) {
            L->v.pt[0] = F->v.pt[0];
            L->v.pt[1] = F->v.pt[1];
            L->v.pt[2] = F->v.pt[2];
            ferme = true;
        }
        bool recommence = false;
        int i = 0;
        _UENT *w = nullptr, *u = nullptr;
        for (_UENT* v = L; v; v = vx_precedent(v)) {
            ++i;
            // Here u is two places nearer the end than v; if they meet, w is the tip of a spike
            // and goes with u. Starting at the fourth vertex means u is never the last one, which
            // must survive.
            if (i >= 4 && dist_fermeture(u, v, en_3d) < t) {
                vertex_libere(w);
                vertex_libere(u);
                liberes += 2;
                recommence = true;
                break;
            }
            if (i >= 2 && dist_fermeture(w, v, en_3d) < t) {
                // Of two coincident neighbours the one nearer the start is freed, so the last
                // vertex stays.
                vertex_libere(v);
                ++liberes;
                recommence = true;
                break;
            }
            u = w;
            w = v;
        }
        if (recommence) continue;
        // A spike across the closure: with ends at (0,0) and both their neighbours at (5,0), the
        // two ends go and the closure moves to (5,0), where the next pass snaps it.
        if (ferme && i >= 4) {
            _UENT* F2 = vx_suivant(F);
            _UENT* L2 = vx_precedent(L);
            if (F2 && L2 && dist_fermeture(F2, L2, en_3d) < t) {
                vertex_libere(L);
                vertex_libere(F);
                liberes += 2;
                continue;
            }
        }
        return liberes;
    }
}

int ent_poly_inverse(_UENT* m)
{
    if (!est_poly(m)) return 0;
    e_contexte_poly c{};
    e_poly_ouvre(&c, m, 9, nullptr, nullptr);
    CPolyArc3D* p = c.objet;
    if (!p) return 0;
    const bool ferme = p->flags() & 1;
    if (ferme) {
        // A closed polyline is opened and its head added at the end, so that the closing segment
        // is an ordinary one and is reversed with the others.
        p->setClosed(false);
        if (p->head()) p->ajouteVertex(p->head());
    }
    p->einvsens(1, nullptr, nullptr);
    if (ferme) p->isClosed();
    // Read before the context is closed, since p comes from it.
    const int n = p->nbVertex();
    e_poly_ferme(&c);
    return n;
}

// Adds the way back behind the last vertex: A B C becomes A B C B A. Returns the number of
// vertices added, here 2.
int ent_poly_double(_UENT* m)
{
    if (!est_poly(m)) return -1;
    _UENT* L = ent_poly_dernier_vertex(m);
    if (!L || !vx_precedent(L)) return 0;
    int n = 0;
    _UENT* queue = L;
    for (_UENT* v = vx_precedent(L); v; v = vx_precedent(v)) {
        _UENT* x = vertex_copie_apres(queue, v);
        if (!x) break;
        queue = x;
        ++n;
    }
    // Attributes describe the segment leaving a vertex, so on the way back each moves one place
    // earlier and its bulge changes sign. Going forward matters: each vertex is read as x before
    // it is overwritten as p.
    for (_UENT* x = vx_suivant(L); x; x = vx_suivant(x)) {
        _UENT* p = x->precedent;
        p->v.largeur = x->v.largeur;
        pose_forme(p, code_forme(x));
        p->v.renflement = -x->v.renflement;
    }
    return n;
}

int ent_poly_permute(_UENT* r, int n, int sens)
{
    _UENT* m = poly_de(r);
    if (!m) return 0;
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* L = ent_poly_dernier_vertex(m);
    if (!F || !L || F == L) return 0;
    // A vertex given with n = 0 becomes the new start: n is set to its rank from the first vertex
    // and the direction is forced forward.
    if (est_vertex(r) && n == 0) {
        for (_UENT* v = F; v && v != r; v = vx_suivant(v)) ++n;
        sens = 1;
    }
    // The turn relies on the last vertex repeating the first, so a polyline whose ends do not meet
    // in plan is left alone.
    if (d2(F->v.pt, L->v.pt) > _ecpt) return 0;
    for (int i = 0; i < n; ++i) {
        F = ent_poly_premier_vertex(m);
        L = ent_poly_dernier_vertex(m);
        if (sens >= 0) {
            // One step forward turns A B C A into B C A B: the last takes the data of the first,
            // the first goes, and the new first is repeated at the end.
            e_copie(L, F, 0);
            vertex_libere(F);
            _UENT* nf = ent_poly_premier_vertex(m);
            if (!nf || nf == L || !vertex_copie_apres(L, nf)) return 0;
        } else {
            // One step backward turns A B C A into C A B C: the repeat at the end goes, and the
            // new last is copied in front.
            vertex_libere(L);
            L = ent_poly_dernier_vertex(m);
            _UENT* x = e_insere(2, m, nullptr);
            if (!x || !L) return 0;
            e_copie(x, L, 0);
        }
    }
    return 1;
}

int ent_poly_epaisseur(_UENT* m, double w)
{
    if (!est_poly(m)) return 0;
    // Rounded to two decimals before comparing, so 0.254 and 0.25 both aim at 25000.
    w = std::floor(w * 100 + 0.5) / 100;
    const int32_t cible = cent_millieme(w);
    const int p = ent_poly_formes_propage(m);
    int n = 0;
    for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v)) {
        if (v->v.largeur == cible) continue;
        // Forms 2 and 6 take no width, but a width already there can still be reset to 0.
        if (w != 0 && (v->v.forme == 2 || v->v.forme == 6)) continue;
        v->v.largeur = cible;
        ++n;
    }
    // A positive result counts the widths changed; if there were none, the result of the form
    // propagation comes back negated.
    return n ? n : -p;
}

int ent_poly_durs(_UENT* m, int bouts_seuls)
{
    if (!est_poly(m)) return 0;
    // Frees only the two ends from the soft bit and returns 2 whatever they held; the full pass
    // below also clears the curve-fit bit of the header and counts the vertices it hardened.
    if (bouts_seuls) {
        _UENT* F = ent_poly_premier_vertex(m);
        _UENT* L = ent_poly_dernier_vertex(m);
        if (F) F->v.drapeaux &= 0xFE;
        if (L) L->v.drapeaux &= 0xFE;
        return 2;
    }
    m->e.c70[0] = static_cast<int16_t>(m->e.c70[0] & 0xFD);
    int n = 0;
    for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v))
        if (v->v.drapeaux & 1) {
            v->v.drapeaux &= 0xFE;
            ++n;
        }
    return n;
}

int ent_poly_retrouve(_UENT* m)
{
    if (!est_poly(m)) return -10;
    int n = 0, mous = 0;
    for (_UENT* v = ent_poly_premier_vertex(m); v; v = vx_suivant(v)) {
        ++n;
        if (v->v.drapeaux & 1) ++mous;
    }
    // Tested before anything is freed, so a polyline that would keep fewer than two hard vertices
    // is left untouched.
    if (n - mous < 2) return -1;
    m->e.c70[0] = static_cast<int16_t>(m->e.c70[0] & ~2);
    for (_UENT* v = ent_poly_premier_vertex(m); v;) {
        _UENT* s = vx_suivant(v);
        if (v->v.drapeaux & 1) {
            // The bulge before a soft vertex described an arc ending there; once the vertex is
            // gone it would bend the longer segment wrongly.
            if (_UENT* p = vx_precedent(v)) p->v.renflement = 0;
            vertex_libere(v);
        }
        v = s;
    }
    return compte(m) < 2 ? -1 : mous;
}

int ent_poly_droit(_UENT* r, int options)
{
    if (!(options & 1) || !vivant(r)) return 0;
    int n = 0;
    for (_UENT* v = r; v && vivant(v) && v->genre != 0;) {
        // The successor is read first because the purge below may remove v. The walk follows the
        // record chain from r and is not limited to one polyline.
        _UENT* s = v->suivant;
        if (est_vertex(v) && v->v.renflement != 0) {
            // A vertex whose flags hold the soft bit alone is purged rather than straightened, and
            // does not enter the count.
            if (v->v.drapeaux == 1 && est_poly(v->proprio)) {
                e_vertex_purge(v->proprio, v, 0);
            } else {
                v->v.renflement = 0;
                ++n;
            }
        }
        v = s;
    }
    return n;
}

int ent_poly_epure(_UENT* r)
{
    _UENT* m = poly_de(r);
    if (!m) return 0;
    // The record before the walk's start is never freed.
    _UENT* avant = est_poly(r) ? nullptr : r->precedent;
    // The start is worked out anew on each use, because the first vertex of the walk may have been
    // freed in between.
    auto debut = [&]() { return avant ? (est_poly(avant) ? ent_poly_premier_vertex(m) : vx_suivant(avant))
                                      : ent_poly_premier_vertex(m); };
    int pics = 0;
    // Repeats until a pass changes nothing, since removing a spike can bring two equal points side
    // by side.
    for (bool change = true; change;) {
        change = false;
        for (_UENT* a = debut(); a;) {
            _UENT* b = vx_suivant(a);
            if (!b) break;
            if (d3(a->v.pt, b->v.pt) < _ecpt) {
                // The earlier of the two goes, so the bulge kept is that of the segment leaving
                // the point and not of the empty one between them.
                vertex_libere(a);
                change = true;
            }
            a = b;
        }
        _UENT* a = debut();
        _UENT* b = vx_suivant(a);
        _UENT* c = vx_suivant(b);
        while (c) {
            // Returning to the same point is a spike only if the bulges cancel. Out with 0.5 and
            // back with -0.5 retraces the arc, while 0.5 twice encloses an area and is kept.
            if (d2(a->v.pt, c->v.pt) < _ecpt && std::fabs(a->v.renflement + b->v.renflement) < 0.0001) {
                vertex_libere(a);
                vertex_libere(b);
                pics += 2;
                change = true;
                a = c;
                b = vx_suivant(a);
                c = vx_suivant(b);
            } else {
                a = b;
                b = c;
                c = vx_suivant(c);
            }
        }
    }
    // Counts the vertices removed with spikes; merged duplicates are not included.
    return pics;
}

int ent_poly_segments_courts(_UENT* m, double longueur, int options)
{
    if (!est_poly(m)) return 0;
    _UENT* p = ent_poly_premier_vertex(m);
    int n = 0;
    for (_UENT* v = vx_suivant(p); v;) {
        const double l = longueur_segment(p, v, options & 1) ;
        const double lp = (options & 1) ? l : d2(p->v.pt, v->v.pt);
        // A short segment shrinks to its midpoint: p moves there and v goes. p is then tested
        // against its new successor, so a run of short segments collapses step by step.
        if (lp < longueur) {
            p->v.pt[0] = (p->v.pt[0] + v->v.pt[0]) / 2;
            p->v.pt[1] = (p->v.pt[1] + v->v.pt[1]) / 2;
            const double za = p->v.pt[2], zb = v->v.pt[2];
            // For heights 1 and 4, option 2 gives 1, option 4 gives 4 and neither gives 2.5;
            // option 2 wins if both are set.
            p->v.pt[2] = (options & 2) ? std::fmin(za, zb) : (options & 4) ? std::fmax(za, zb) : (za + zb) / 2;
            vertex_libere(v);
            ++n;
            v = vx_suivant(p);
        } else {
            p = v;
            v = vx_suivant(v);
        }
    }
    // A negative result warns that fewer than two vertices remain; -1 is also returned when
    // nothing was merged.
    if (compte(m) < 2) return n ? -n : -1;
    return n;
}

int ent_poly_alignes(_UENT* a, _UENT* b, double tolerance, int hauteur, int memes_attributs)
{
    if (!est_vertex(a) || !est_vertex(b)) return 0;
    int r = 1;
    for (_UENT* v = vx_suivant(a);; v = vx_suivant(v)) {
        // Running off the end means b does not come after a, and the answer is no. If b directly
        // follows a, the result is 1 without any test.
        if (!v) return 0;
        if (v == b) return r;
        if ((v->v.drapeaux & 2) || v->v.forme != a->v.forme) return 0;
        if (memes_attributs && (std::strncmp(v->v.ltype, a->v.ltype, sizeof v->v.ltype) != 0 ||
                                v->v.qualificatif != a->v.qualificatif))
            return 0;
        double pied[3], val[3], p[3];
        std::memcpy(p, v->v.pt, sizeof p);
        r = pt_proj_segment(pied, val, a->v.pt, b->v.pt, p);
        if (std::fabs(val[1]) > tolerance) r = 0;
        // A height of 0 is not compared, so vertices with no height of their own do not break an
        // alignment.
        if (hauteur && v->v.pt[2] != 0 && std::fabs(v->v.pt[2] - pied[2]) > tolerance) r = 0;
        if (r == 0) return 0;
    }
}

int ent_poly_tend(_UENT* m, double tolerance, int hauteur, int memes_attributs)
{
    if (!est_poly(m)) return -1;
    ent_poly_durs(m, 0);
    ed_couleur_gardee = 0;
    int n = 0;
    for (_UENT* a = ent_poly_premier_vertex(m); a; a = vx_suivant(a)) {
        _UENT* b = vx_suivant(vx_suivant(a));
        if (!b) break;
        _UENT* dernier = nullptr;
        // Starts two vertices on and moves b outward while the whole run still fits. Every vertex
        // in between is tested again against each longer chord, so small deviations cannot add up
        // unnoticed.
        for (; b && ent_poly_alignes(a, b, tolerance, hauteur, memes_attributs) == 1; b = vx_suivant(b)) dernier = b;
        if (!dernier) continue;
        for (_UENT* v = vx_suivant(a); v && v != dernier;) {
            _UENT* s = vx_suivant(v);
            vertex_libere(v);
            ++n;
            v = s;
        }
        // The vertices between a and dernier are gone, so the segment leaving a now spans the run
        // and must be straight.
        a->v.renflement = 0;
    }
    return n;
}
