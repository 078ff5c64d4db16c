// Fitting entities onto the vector base.
#include "wyn/channels/Pose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "platform/cad/Editor.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

// Moves insertion points and polyline vertices onto nearby vectors of a vector base, and cuts
// polyline segments where a base vector ends along them. vc_pose does this for one entity: it
// snaps the vertices first, then holds each segment against the base through pose_segment, which
// reports back in a Contexte. SVCPOSE is the interactive command: it asks for a distance and a
// selection, chooses or builds the base, and calls vc_pose on each entity. The distance is kept
// here from one command to the next.
double pose_distance = 0;
// vc_pose adds to this without resetting it, so a caller who wants the count for one run sets it
// to 0 first, as SVCPOSE does.
int pose_deplaces = 0;

namespace {

constexpr double kDeuxUnites = 2 * ECH_INV;

// Compares in plan, ignoring z; a shift of up to two base units on each axis does not count as a
// move.
bool bouge(const double a[3], const double b[3])
{
    return std::fabs(a[0] - b[0]) > kDeuxUnites || std::fabs(a[1] - b[1]) > kDeuxUnites;
}

// The point snapped onto the nearest of the layers' points, lines and arcs
// within d: true when it was.
bool accroche(Couche* const* couches, int n, double p[3], double d, double tz, int drapeaux)
{
    double meilleur = 1e300, q[3];
    for (int k = 0; k < n; ++k) {
        // Each layer starts from the original point, because vc_polyprox moves the one it is
        // given.
        double t[3] = {p[0], p[1], p[2]};
        if (!vc_polyprox(couches[k], t, d, tz, drapeaux | 1)) continue;
        const double e = std::hypot(t[0] - p[0], t[1] - p[1]);
        // At equal distance the earlier layer wins.
        if (e < meilleur) {
            meilleur = e;
            std::memcpy(q, t, sizeof q);
        }
    }
    if (meilleur > 1e299) return false;
    // Only x and y are taken, so the point keeps its own height.
    p[0] = q[0];
    p[1] = q[1];
    return true;
}

// Passes through the base walk as its void* parameter: vc_pose fills in the tolerances, the flags
// and the vertex, and pose_segment sets the bits of resultat.
struct Contexte {
    double d = 0, t = 0;
    int drapeaux = 0;
    _UENT* courant = nullptr;  // the segment's start vertex
    int resultat = 0;          // 1 on a base vector, 2 a vertex inserted
};

// Where a point falls on a segment or arc: the foot, the distance along it, the distance from it
// and the length of the support.
struct Projection {
    double pied[3];
    double abscisse, decalage, longueur;
    bool sur;
};

Projection projette(const double a[3], const double b[3], double bulge, const double p[3])
{
    Projection r{};
    // The values start far beyond the tolerances, so an offset left unwritten would not pass for a
    // match.
    double v[3] = {1e10, 1e10, 1e10};
    pt_proche_arc(r.pied, v, a, b, bulge, p, 0);
    r.abscisse = v[0];
    // The sign, which tells the side, is dropped; the tests compare a plain distance.
    r.decalage = std::fabs(v[1]);
    r.longueur = v[2];
    return r;
}

// The point at a developed distance along a segment or arc.
void point_a(const double a[3], const double b[3], double bulge, double m, double out[3])
{
    CArc3d arc(CPoint3d(a[0], a[1], a[2]), CPoint3d(b[0], b[1], b[2]), bulge);
    CPoint3d q;
    arc.ptAtDist(m, q);
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
}

// Plan length of the segment from the vertex to the next (an arc's length
// for a bulge).
double longueur_plane(const _UENT* v)
{
    const _UENT* w = v->suivant;
    const double c = std::hypot(w->v.pt[0] - v->v.pt[0], w->v.pt[1] - v->v.pt[1]);
    const double b = v->v.renflement;
    if (b == 0 || c == 0) return c;
    // The bulge is the tangent of a quarter of the arc's angle, so s is the full angle. The chord
    // is 2R sin(s/2) and the arc R s, which gives the formula below: bulge 1 and chord 2 give s =
    // pi and a length of pi. The early return above avoids dividing by zero for a straight
    // segment.
    const double s = 4 * std::atan(std::fabs(b));
    return c * s / 2 / std::sin(s / 2);
}

// The segment (current vertex to the next) held against one base vector:
// 0 when it fits (the walk stops), 2 otherwise.
int pose_segment(Vecteur* vect, void* param)
{
    auto& c = *static_cast<Contexte*>(param);
    const int base = vc_type_base(vect->type);
    if (base != VC_LIGNE && base != VC_ARC) return 2;
    _UENT* sv = c.courant;
    _UENT* sn = sv->suivant;
    if (!sn || sn->type != T_VERTEX) return 2;
    // The base stores its points as integers; the vector's project converts them to drawing
    // coordinates.
    int32_t ip[2][3];
    std::memcpy(ip, reinterpret_cast<const char*>(vect) + offsetof(Vecteur, pts), 24);
    double va[3], vb[3];
    prj_base_vers_pt(va, ip[0], vect_projet(vect));
    prj_base_vers_pt(vb, ip[1], vect_projet(vect));
    double vbul = 0;
    if (base == VC_ARC) {
        double angle;
        std::memcpy(&angle, reinterpret_cast<const char*>(vect) + offsetof(VecteurArc, angle), 8);
        // Turns the arc's angle into a bulge, so arcs and polyline segments go through the same
        // projection; a half circle gives 1.
        vbul = std::tan(angle / 4);
    }
    const double* sa = sv->v.pt;
    const double* sb = sn->v.pt;
    const double sbul = sv->v.renflement;
    const double t = c.t, d = c.d;

    const Projection p0 = projette(va, vb, vbul, sa);
    const double LV = p0.longueur;
    // A vector shorter than the tolerance along it gives no usable direction.
    if (LV < t) return 2;
    // t is the play beyond the vector's ends and d the distance from it. With a length of 10, t
    // 0.01 and d 0.05, a point fits from -0.01 to 10.01 along the vector and up to 0.05 away.
    auto sur = [&](const Projection& p) { return p.abscisse >= -t && p.abscisse <= LV + t && p.decalage <= d; };
    if (!sur(p0)) return 2;
    const bool droits = vbul == 0 && sbul == 0;
    bool pose = false;
    const Projection p1 = projette(va, vb, vbul, sb);
    if (sur(p1)) {
        // Two straight lines that agree at both ends agree between them. An arc can share its ends
        // with a line or another arc and still bulge away, so the middle of the segment is checked
        // as well.
        if (droits) {
            pose = true;
        } else {
            const Projection ps = projette(sa, sb, sbul, sa);
            double m[3];
            point_a(sa, sb, sbul, ps.longueur / 2, m);
            pose = projette(va, vb, vbul, m).decalage <= d;
        }
        if (pose) c.resultat |= 1;
    } else {
        // A base vector ending along the segment: the segment is cut there.
        const double* bouts[2] = {vb, va};
        const double positions[2] = {LV, 0};
        // Tries the vector's end, then its start, because the segment may run either way along it.
        for (int k = 0; k < 2 && !pose; ++k) {
            const double* E = bouts[k];
            // Passes over the end where the segment itself starts, since nothing would be covered
            // between the two.
            if (std::hypot(E[0] - p0.pied[0], E[1] - p0.pied[1]) <= 2 * t + 0.0001) continue;
            const Projection pe = projette(sa, sb, sbul, E);
            // The cut has to leave at least t on both sides, so that no tiny piece is made.
            if (pe.abscisse < t || pe.abscisse > pe.longueur - t || pe.decalage > d) continue;
            // The point halfway between the start's foot and the vector's end shows whether the
            // curves stay together. On a vector of length 10 with the foot at 4, that is 7 towards
            // the end and 2 towards the start.
            const double m = (p0.abscisse + positions[k]) / 2;
            if (droits) {
                pose = true;
            } else {
                double q[3];
                point_a(va, vb, vbul, m, q);
                pose = projette(sa, sb, sbul, q).decalage <= d;
            }
            if (!pose) return 2;
            c.resultat |= 1;
            _UENT* n = ent_coupe(sv, pe.abscisse, nullptr, 10);
            if (n && n->type == T_VERTEX) {
                // The new vertex takes the exact x and y of the vector's end when it lies within
                // d; its z stays as cut.
                if (std::hypot(n->v.pt[0] - E[0], n->v.pt[1] - E[1]) <= d) {
                    n->v.pt[0] = E[0];
                    n->v.pt[1] = E[1];
                }
                c.resultat |= 2;
            }
        }
    }
    if (!(c.resultat & 1)) return 2;
    if (c.drapeaux & 2) sv->v.drapeaux |= 256;
    if (c.drapeaux & 4) {
        // The link: the vector's handle number in the vertex's spare bytes.
        ent_handle h;
        eh_pose(h, vect);
        std::memcpy(sv->v.extra, &h[1], 8);
        // Bit 512 records that the segment runs against the vector's direction. p1 was taken
        // before a cut, but it still tells the direction.
        if (p1.abscisse < p0.abscisse) sv->v.drapeaux |= 512;
    }
    return 0;
}

}  // namespace

// For a polyline, returns the number of segments or pieces that fitted no base vector, so 0 means
// that all those tested fitted. For an insertion, 0 means placed and 1 no point near enough. -1
// means an unsuitable record or no base layers, and -2 another entity type. A null base means the
// current project's integration.
int vc_pose(void* base, _UENT* entite, int drapeaux, double confusion, double tz)
{
    if (rec_type(entite, 1) != 1) return -1;
    if (!base) {
        Projet* p = etat_base.courant;
        base = p ? p->integration : nullptr;
    }
    Couche* couches[VA_COUCHES_MAX];
    const int n = base ? vc_couches_de(base, couches) : 0;
    if (n <= 0) return -1;
    // The distance across has a lower limit only, while the play along a vector is also held to
    // 0.01. A confusion of 0.5 gives d = 0.5 and t = 0.01; a confusion of 0 gives 0.0002 for both.
    const double d = std::max(confusion, 0.0002);
    Contexte c;
    c.d = d;
    c.t = std::clamp(confusion, 0.0002, 0.01);
    c.drapeaux = drapeaux;
    if (entite->type == T_INSERT) {
        // An insertion point goes onto vector points only.
        double p[3];
        std::memcpy(p, entite->e.pts[0], sizeof p);
        if (!accroche(couches, n, p, d, tz, 0)) return 1;
        entite->e.pts[0][0] = p[0];
        entite->e.pts[0][1] = p[1];
        return 0;
    }
    if (entite->type != T_POLYLINE) return -2;
    e_poly_seqend(entite);
    // All vertices are snapped before the first segment is tested, because a segment is judged by
    // both its ends.
    for (_UENT* v = ent_poly_premier_vertex(entite); v && v->type == T_VERTEX; v = v->suivant) {
        v->v.reserve[0] = 0;
        if (drapeaux & 8) std::memset(v->v.extra, 0, 8);
        if (drapeaux & 1) {
            const double avant[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
            if (accroche(couches, n, v->v.pt, d, tz, 48) && bouge(avant, v->v.pt)) ++pose_deplaces;
        }
    }
    int manques = 0;
    const int32_t masque = vt_masque(51, 52, 53, -1);
    auto vertex = [](const _UENT* x) { return x && x->type == T_VERTEX; };
    // The segment as read: from debut to fin (the vertex that followed it),
    // of plan length longueur; the vertices inserted into it lie between.
    _UENT* v = ent_poly_premier_vertex(entite);
    _UENT* debut = v;
    _UENT* fin = v;
    double longueur = 0;
    while (vertex(v) && vertex(v->suivant)) {
        const int chiffre = v->v.forme;
        // Bit 256 takes a segment out of the fitting, and it does not count as missed. Shape 2
        // always sets it, shape 6 only without flag 8.
        if ((!(drapeaux & 8) && chiffre == 6) || chiffre == 2) v->v.drapeaux |= 256;
        if (v->v.drapeaux & 256) {
            // fin moves along too, so that the next vertex is seen as the start of a new segment.
            fin = v->suivant;
            v = v->suivant;
            continue;
        }
        const double depart[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
        const double arrivee[3] = {v->suivant->v.pt[0], v->suivant->v.pt[1], v->suivant->v.pt[2]};
        // Reaching fin means that a segment as read begins. Otherwise v is a vertex inserted by a
        // cut, and debut and longueur must keep describing the whole segment.
        if (v == fin) {
            debut = v;
            fin = v->suivant;
            longueur = longueur_plane(v);
        }
        c.courant = v;
        c.resultat = 0;
        // The box is built on the start vertex alone, because pose_segment first requires that
        // vertex to lie on the base vector.
        Boite b{};
        boite_point(&b, v->v.pt, couches[0]->projet, d);
        // Stops at the first layer that gave a match.
        for (int k = 0; k < n && !(c.resultat & 1); ++k)
            vc_boite_parametre(couches[k], &b, masque, 0, pose_segment, &c, 1);
        if (v->suivant != fin) {
            // Vertices inserted: once the pieces before the end run longer
            // than 1.5 times the segment, the rest of it is left as it is.
            double l = 0;
            for (_UENT* w = debut; vertex(w) && w->suivant && w->suivant != fin; w = w->suivant) {
                l += longueur_plane(w);
                if (l > 1.5 * longueur) {
                    // The step at the end of the loop then lands on fin, and the next segment
                    // begins there.
                    v = fin->precedent;
                    break;
                }
            }
        }
        if (c.resultat == 0) ++manques;
        if (bouge(depart, v->v.pt)) ++pose_deplaces;
        // After a cut the next vertex is the inserted one, which differs from the old end, so an
        // insertion counts here as one.
        if (!vertex(v->suivant) || bouge(arrivee, v->suivant->v.pt)) ++pose_deplaces;
        // After a cut this is the new vertex, so the rest is tested as a piece of its own: A to B
        // cut at C gives A to C now and C to B on the next turn.
        v = v->suivant;
    }
    return manques;
}

void SVCPOSE()
{
    ProjetTemporaire prive("$POSE$");
    if (!prive.p) return;
    // The first use takes the general tolerance; later ones propose the last distance entered, and
    // a cancelled question leaves it unchanged.
    if (pose_distance == 0) pose_distance = variables_generales.TOL;
    double d = pose_distance;
    if (get_real_mot(d, u"Distance de Confusion ", nullptr) == cad::RTCAN) return;
    pose_distance = d;
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return;
    // Its destructor frees the selection on each of the returns that follow.
    struct Jeu {
        cad::AdsName& s;
        ~Jeu() { cad::ssFree(s); }
    } jeu{ss};
    const int oui = demande_oui_non(
        "Travailler sur une intégration des entités sélectionnées (si Non alors Base du VCINIT) ? ", 6);
    if (oui < 0) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    void* base = nullptr;
    // A yes builds a base from the selection itself, in the private project, so the entities are
    // fitted onto one another.
    if (oui == 6) {
        Couche* c = vc_init("VECTPOSE", "*", "*", nullptr, 0, prive.p);
        Application* a = va_init("$VAPOSE", -1, "*", nullptr, prive.p);
        if (!c || !a) return;
        a->tolerance = pose_distance;
        a->itg = 1;
        base = a;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            cad::AdsName nom;
            if (cad::getAdsName(nom, *it) != cad::eOk) continue;
            _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
            // An entity that cannot be read is passed over and the others still count.
            if (!r) continue;
            vc_integre_entite(r, a);
            e_libere(&r);
        }
    } else {
        Projet* p = etat_base.courant;
        base = p ? p->integration : nullptr;
    }
    int vecteurs = 0;
    if (base) {
        vc_epure(base, 0, 0, 5, 2147483647);
        vecteurs = vc_compte(base, 0, 0);
        // The count can come back negative; its size is what matters here.
        if (vecteurs < 0) vecteurs = -vecteurs;
        _print("\n %d Vecteurs dans la Base Vectorielle ", vecteurs);
    }
    if (!base || vecteurs <= 0) {
        sys::messageBox(0, "La Base vectorielle est Vide ", "Wyn", sys::MB_OK | sys::MB_ICONINFORMATION);
        return;
    }
    pose_deplaces = 0;
    int fermetures = 0;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, *it) != cad::eOk) continue;
        _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
        if (!r) continue;
        // Run before and after the fitting, because vc_pose moves and inserts vertices in between;
        // both results go into the printed total.
        fermetures += ent_poly_nettoie_fermeture(r, 1, pose_distance);
        // Flag 1 alone: vertices are snapped and segments cut, but no match mark or link to the
        // vector is stored.
        vc_pose(base, r, 1, pose_distance, 0);
        fermetures += ent_poly_nettoie_fermeture(r, 0, 0);
        // Must come before e_libere, which gives up the record.
        e_smod(r);
        e_libere(&r);
    }
    _print("\n %d Sommet épurés ; %d sommets insérés ou déplacés", fermetures, pose_deplaces);
    cad::prompt(u"\n");
}
