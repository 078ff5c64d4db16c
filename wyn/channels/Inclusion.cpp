// Inclusion in contour layers: points and entities, a point inside a
// contour, the cumulated areas of the contours around centroids and the
// split of a channel's entities by a contour.
#include <cmath>
#include <cstring>
#include <vector>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/ContoursInternes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"

using namespace contours;

namespace {

// Answers whether points and entities lie inside contour layers, and sorts or measures with that
// answer. vc_pinclus is the base: it has the contour's crossings with a ray counted in
// etat_contour and turns their parity into a result, which the signe_contour of the first layer
// can invert. The other tests and dz_copy convert their points to base units and go through it.
// The edge count it leaves in etat_contour holds until the next call, so it has to be read at
// once. vc_cumul takes its areas from vc_contour instead.
int sens_inclusion(void* couche)
{
    Couche* c[VA_COUCHES_MAX];
    return vc_couches_de(couche, c) > 0 ? c[0]->signe_contour : 1;
}

}  // namespace

// Overwrites point_ref, tol_noeud and both counters of etat_contour and puts back only collecte,
// so a caller in the middle of a contour search of its own must save the others.
int vc_pinclus(void* couche, const int32_t point[3])
{
    EtatContour& e = etat_contour;
    std::memcpy(e.point_ref, point, sizeof e.point_ref);
    e.croisements = e.bords = 0;
    e.tol_noeud = tolerance_noeud();
    const int collecte = e.collecte;
    e.collecte = 0;
    Boite b;
    boite_vide(&b);
    // A box without width, from the point towards growing y: the ray itself. z is left open, so
    // heights play no part.
    b.min[0] = b.max[0] = point[0];
    b.min[1] = point[1];
    b.max[1] = INT32_MAX;
    b.min[2] = -0x7FFFFFFF;
    b.max[2] = 0x7FFFFFFF;
    vc_boite_parametre(couche, &b, vt_masque(52, 53, -1), 0, rayon_nord, nullptr, 1);
    e.collecte = collecte;
    // With sense 1 this is the plain parity: 3 crossings give 1, 2 give 0. With sense 0 it is
    // inverted, and no crossing at all gives 1.
    return (e.croisements - sens_inclusion(couche) + 1) % 2;
}

// Returns 0 when nothing was tested, 1 inside, 2 on an edge, -1 outside. The edge count is looked
// at only when the parity says outside, so an edge point the parity counts as inside gives 1.
int pt_test_inclus(Couche* couche, const double point[3], CompteursInclus* n)
{
    if (!point || point[0] == _RVIDE || rec_type(couche, 81) != 'Q') return 0;
    int32_t ipt[3];
    prj_pt_vers_base(ipt, point, couche->projet);
    if (n) ++n->testes;
    if (vc_pinclus(couche, ipt)) {
        if (n) ++n->dedans;
        return 1;
    }
    if (etat_contour.bords > 0) {
        if (n) ++n->bord;
        return 2;
    }
    return -1;
}

namespace {

void point_arc(const _UENT* r, int quel, double p[3])
{
    const double a = r->e.angles[quel];
    const double rayon = r->e.reels[2];
    p[0] = r->e.pts[0][0] + rayon * std::cos(a);
    p[1] = r->e.pts[0][1] + rayon * std::sin(a);
    p[2] = r->e.pts[0][2];
}

}  // namespace

// Tests a few points that stand for the entity. Returns 1 when all tested points are inside or on
// an edge, 2 when some are, -1 when none is, 0 when the entity or the layer is refused. A type
// without a test point has 0 tested and 0 found, hence 1.
int vc_einclus(_UENT* entite, void* couche, CompteursInclus* n)
{
    CompteursInclus local;
    if (!n) n = &local;
    *n = CompteursInclus{};
    if (!entite || entite->genre > 10 || !vivante(couche)) return 0;
    Couche* cs[VA_COUCHES_MAX];
    if (vc_couches_de(couche, cs) <= 0) return 0;
    Couche* c = cs[0];
    // An application's layers answer through the first one's project; the
    // ray test itself walks them all.
    auto teste = [&](const double p[3]) {
        // Zero means an empty point and nothing else. Outside is -1, which counts as true, so the
        // chains below go on after an outside point and stop only at an empty one.
        if (!p || p[0] == _RVIDE) return 0;
        int32_t ipt[3];
        prj_pt_vers_base(ipt, p, c->projet);
        ++n->testes;
        if (vc_pinclus(couche, ipt)) {
            ++n->dedans;
            return 1;
        }
        if (etat_contour.bords > 0) {
            ++n->bord;
            return 2;
        }
        return -1;
    };
    switch (entite->type) {
    case T_LINE:
        if (teste(entite->e.pts[0])) teste(entite->e.pts[1]);
        break;
    case T_POINT: case T_CIRCLE: case T_TEXT: case T_INSERT: case T_ATTRIB: case T_SHAPE: case T_ATTDEF: case T_MTEXT:
        teste(entite->e.pts[0]);
        break;
    case T_VERTEX:
        teste(entite->v.pt);
        break;
    case T_ARC: {
        double p[3], q[3];
        point_arc(entite, 1, p);
        point_arc(entite, 0, q);
        if (teste(p)) teste(q);
        break;
    }
    case T_POLYLINE:
        for (_UENT* v = entite->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
            if (!teste(v->v.pt)) break;
        break;
    case T_3DFACE: {
        // The mean of the first three corners stands for the face, where dz_copy looks at the four
        // corners.
        const double p[3] = {(entite->e.pts[0][0] + entite->e.pts[1][0] + entite->e.pts[2][0]) / 3,
                             (entite->e.pts[0][1] + entite->e.pts[1][1] + entite->e.pts[2][1]) / 3, 0};
        teste(p);
        break;
    }
    default:
        break;
    }
    const int oui = n->dedans + n->bord;
    if (n->testes == oui) return 1;
    return oui > 0 ? 2 : -1;
}

// Looks for a point inside the contour: the centre of its box, then for each line or arc the
// middle of the chord moved sideways by distance. The layer's box must be up to date. point is
// written only on success.
int vc_polycent(Couche* couche, int32_t point[3], double distance)
{
    if (rec_type(couche, 81) != 'Q') return 0;
    const uint8_t f = couche->signe_contour;
    // Forced to 1 so that vc_pinclus gives the plain parity; the real value, kept in f, picks the
    // side to try and is put back at the end.
    couche->signe_contour = 1;
    int trouve = 0;
    int32_t p[3] = {static_cast<int32_t>((int64_t(couche->boite[0]) + couche->boite[3]) / 2),
                    static_cast<int32_t>((int64_t(couche->boite[1]) + couche->boite[4]) / 2), 0};
    if (vc_pinclus(couche, p)) trouve = 1;
    for (Vecteur* v = vect_suivant(couche, nullptr); v && !trouve; v = vect_suivant(couche, v)) {
        if (vc_type_base(v->type) != VC_LIGNE && vc_type_base(v->type) != VC_ARC) continue;
        int32_t q[2][3];
        points(v, q);
        const double A[3] = {q[0][0] * ECH_INV, q[0][1] * ECH_INV, 0}, B[3] = {q[1][0] * ECH_INV, q[1][1] * ECH_INV, 0};
        const double b = angle_2pts(A, B, nullptr);
        // For an edge from (0,0) to (10,0) with f = 1 and a distance of 0.001, b is 0 and dir
        // -pi/2, so the point tried is (5,-0.001); another f gives (5,0.001).
        const double dir = f == 1 ? b - 3.14159265358979323846 / 2 : b + 3.14159265358979323846 / 2;
        const double M[2] = {(A[0] + B[0]) / 2 + distance * std::cos(dir), (A[1] + B[1]) / 2 + distance * std::sin(dir)};
        p[0] = coord_en_entier(M[0]);
        p[1] = coord_en_entier(M[1]);
        p[2] = 0;
        if (vc_pinclus(couche, p)) trouve = 1;
    }
    couche->signe_contour = f;
    if (trouve) std::memcpy(point, p, sizeof p);
    return trouve;
}

double vc_cumul(Couche* contour, Couche* centroides)
{
    double total = 0;
    if (rec_type(contour, 81) != 'Q' || rec_type(centroides, 81) != 'Q') return 0;
    for (Vecteur* v = vect_suivant(centroides, nullptr); v; v = vect_suivant(centroides, v)) {
        if (v->type != VC_POINT) continue;
        int32_t p[3];
        std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
        // Zeros to begin with: a linked entity whose point has no contour is updated with zero
        // area and perimeter.
        double aire = 0, perimetre = 0;
        if (_UENT* poly = vc_contour(contour, p, 1)) {
            aire = ent_poly_surface(poly, &perimetre, 0, 0);
            total += aire;
            e_libere(&poly);
        }
        int n = 0;
        if (vect_attribut(v, 804, &n) && n > 0) {
            // The linked entity is reached through the vector's handle.
            int64_t h[2];
            eh_pose(h, v);
            e_majslv(h, aire, perimetre, 0, 0);
        }
    }
    while (ItemBase* r = vc_cherche("_RUPTURE", 'Q', contour->projet)) vc_libere(reinterpret_cast<Couche*>(r), 2);
    // The layers just deleted must not stay reachable through the contour state.
    etat_contour.rupture = nullptr;
    return total;
}

namespace {

// Returns 1 when the record was written. Channel 0 stands for no output, 100 for the drawing
// itself.
int ecrit(_UENT* r, int canal)
{
    if (canal == 0) return 0;
    if (canal == 100) return e_make(r) == cad::RTNORM ? 1 : 0;
    return d_putes(r, canal) > 0 ? 1 : 0;
}

// The run of vertices [debut, fin] written as a polyline of its own: the
// head relinked to the run and the SEQEND for the write, then restored.
int ecrit_morceau(_UENT* tete, std::vector<_UENT*>& v, _UENT* seqend, size_t debut, size_t fin, int canal)
{
    // A run needs two vertices; a lone one is refused here, which spares the callers the check.
    if (fin < debut + 1 || canal == 0) return 0;
    // All links are read before the first is changed: the next piece and the final release walk
    // the same list and need it whole.
    _UENT* const s_tete = tete->suivant;
    _UENT* const s_fin = v[fin]->suivant;
    _UENT* const p_debut = v[debut]->precedent;
    _UENT* const p_seq = seqend ? seqend->precedent : nullptr;
    tete->suivant = v[debut];
    v[debut]->precedent = tete;
    v[fin]->suivant = seqend;
    if (seqend) seqend->precedent = v[fin];
    const int n = ecrit(tete, canal);
    tete->suivant = s_tete;
    v[debut]->precedent = p_debut;
    v[fin]->suivant = s_fin;
    if (seqend) seqend->precedent = p_seq;
    return n;
}

}  // namespace

// Copies the entities of channel entree to dedans or dehors according to the contour nom, and
// returns how many records or polyline pieces went to dedans. Polylines are split at their
// vertices, with no new point computed on the contour.
int dz_copy(int entree, int dedans, int dehors, const char* nom)
{
    ItemBase* cible = nom ? vc_cherche(nom, 0) : nullptr;
    if (!cible || !vivante(cible)) return 0;
    Couche* cs[VA_COUCHES_MAX];
    if (vc_couches_de(cible, cs) <= 0) return 0;
    Projet* projet = cs[0]->projet;
    struct Muet {
        Muet() { vb_hors_limite_muet = 1; }
        ~Muet() { vb_hors_limite_muet = 0; }
    } muet;
    auto dans = [&](const double p[3]) {
        int32_t ipt[3];
        // Set again before each conversion, because 127 found afterwards marks a point beyond the
        // base's range, which then counts as outside.
        vb_hors_limite_muet = 1;
        prj_pt_vers_base(ipt, p, projet);
        if (vb_hors_limite_muet == 127) ipt[0] = 0x7FFFFFFF;
        vb_hors_limite_muet = 1;
        return ipt[0] != 0x7FFFFFFF && vc_pinclus(cible, ipt) == 1;
    };
    int compte = 0;
    _UENT* r = nullptr;
    // Channel 100: the drawing entities named by the running function's
    // arguments, in turn.
    auto suivante = [&]() {
        if (entree != 100) return DGETES(entree, &r) > 0;
        // r changes only for a record really read, so the last one is still there for the release
        // at the end.
        _UENT* lu = AutoCAD_lit_e_s(r, nullptr, 1);
        if (lu) r = lu;
        return lu != nullptr;
    };
    while (suivante()) {
        bool interieur = false;
        switch (r->type) {
        case T_LINE:
            interieur = dans(r->e.pts[1]) || dans(r->e.pts[0]);
            break;
        case T_POINT: case T_CIRCLE: case T_INSERT: case T_TEXT: case T_ATTRIB: case T_SHAPE: case T_ATTDEF: case T_MTEXT:
            interieur = dans(r->e.pts[0]);
            break;
        case T_ARC: {
            double p[3], q[3];
            point_arc(r, 1, p);
            point_arc(r, 0, q);
            interieur = dans(p) || dans(q);
            break;
        }
        case T_3DFACE:
            interieur = dans(r->e.pts[3]) || dans(r->e.pts[2]) || dans(r->e.pts[1]) || dans(r->e.pts[0]);
            break;
        case T_POLYLINE: {
            std::vector<_UENT*> v;
            _UENT* seqend = nullptr;
            for (_UENT* x = r->suivant; x && x->genre == 2; x = x->suivant) {
                if (x->type == T_VERTEX) v.push_back(x);
                else if (x->type == T_SEQEND) {
                    seqend = x;
                    break;
                }
            }
            std::vector<char> in(v.size());
            for (size_t i = 0; i < v.size(); ++i) in[i] = dans(v[i]->v.pt);
            // Runs before the inside pass because it edits in. For flags in, out, out, in it
            // writes vertices 1 to 2, and the inside pass then writes 0 to 1 and 2 to 3, so each
            // segment goes out once.
            if (dehors) {
                long debut = -1;
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!in[i]) {
                        if (debut < 0) {
                            // A single outside vertex before an inside one cannot make a piece, so
                            // it joins the inside run: in, out, in becomes one piece 0 to 2.
                            if (i + 1 < v.size() && in[i + 1]) in[i] = 1;
                            else debut = static_cast<long>(i);
                        }
                    } else if (debut >= 0) {
                        ecrit_morceau(r, v, seqend, static_cast<size_t>(debut), i - 1, dehors);
                        debut = -1;
                    }
                }
                if (debut >= 0) ecrit_morceau(r, v, seqend, static_cast<size_t>(debut), v.size() - 1, dehors);
            }
            if (dedans) {
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!in[i]) continue;
                    // The run is widened by one vertex on both sides, which gives the segments
                    // crossing the contour to the inside.
                    const size_t debut = i > 0 ? i - 1 : 0;
                    size_t j = i;
                    while (j < v.size() && in[j]) ++j;
                    const size_t fin = j < v.size() ? j : v.size() - 1;
                    if (fin >= debut + 1) compte += ecrit_morceau(r, v, seqend, debut, fin, dedans) > 0 ? 1 : 0;
                    // v[j] is outside or past the end, so the loop's own increment may skip it.
                    i = j;
                }
            }
            continue;
        }
        default:
            // Other types are not tested and go with the inside ones.
            interieur = true;
            break;
        }
        if (interieur) {
            if (dedans && ecrit(r, dedans)) ++compte;
        } else {
            ecrit(r, dehors);
        }
    }
    e_libere(&r);
    return compte;
}
