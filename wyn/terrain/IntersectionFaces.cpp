/*
 * Crosses two triangulated face layers, splits their faces along the crossing and finds which
 * faces lie above or below the other layer. maille_intersection drives it: inter_contexte fixes
 * the pair, inter_face loads one face of A into the shared InterContexte, and the box search hands
 * the faces nearby to contreFace, which writes the segments as line vectors. The splits read those
 * lines back, and the marks come last, on the split faces. The separate split and mark entries run
 * the same internal steps on layers the caller already has.
 */
#include "wyn/terrain/IntersectionFaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Ecran.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/Hauteurs.h"
#include "wyn/terrain/MaillageInterne.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

namespace {

struct V3 {
    double x, y, z;
};

V3 moins(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double scalaire(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 vectoriel(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norme(const V3& a) { return std::sqrt(scalaire(a, a)); }
double composante(const V3& a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; }

// The plane of three points: unit normal and constant (n.X + k = 0);
// false for points in line.
bool plan(const V3 s[3], V3& n, double& k)
{
    n = vectoriel(moins(s[1], s[0]), moins(s[2], s[0]));
    const double l = norme(n);
    if (l == 0) return false;
    n = {n.x / l, n.y / l, n.z / l};
    k = -scalaire(n, s[0]);
    return true;
}

double aire2Plan(const V3 s[3])
{
    // Positive when the vertices turn clockwise: (0,0), (0,1), (1,0) gives 1 * 1 + 0 * 0 = 1.
    // dansFace depends on this sign.
    return (s[2].x - s[0].x) * (s[1].y - s[0].y) + (s[1].x - s[0].x) * (s[0].y - s[2].y);
}

// In plan inside the face (within _ecpt of its edges).
bool dansFace(const V3 s[3], double aire, const V3& p)
{
    for (int i = 0; i < 3; ++i) {
        const V3& a = s[i];
        const V3& b = s[suiv(i)];
        // The formula of aire2Plan with p as third vertex, so a point on the inner side gives c
        // the sign of aire. Divided by the edge length it is the distance from p to the edge,
        // which lets a point up to _ecpt outside pass.
        const double c = (b.y - a.y) * (p.x - a.x) + (b.x - a.x) * (a.y - p.y);
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        if (((c < 0 && aire > 0) || (c > 0 && aire < 0)) && (l == 0 || std::fabs(c) / l > _ecpt)) return false;
    }
    return true;
}

int axeMax(const V3& d)
{
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    return ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
}

void sommetsRelatifs(const Vecteur* f, V3 s[3])
{
    for (int i = 0; i < 3; ++i) {
        const Ipt p = sommet(f, i);
        s[i] = {p.x * ECH_INV, p.y * ECH_INV, p.z * ECH_INV};
    }
}

struct Paire {
    InterContexte* c;
    int faites = 0;
};

// Cuts the edges of both triangles by the plane of the other, keeps the cuts that fall in both in
// plan, orders them along the common line and joins consecutive ones. inter_face must have filled
// the context first.
int contreFace(Vecteur* g, void* parametre)
{
    // When a layer is crossed with itself, faces already treated carry the pass type; skipping
    // them makes each pair count once.
    if (g->type != VC_FACE3) return 1;
    auto& p = *static_cast<Paire*>(parametre);
    InterContexte& c = *p.c;
    V3 f[3], h[3];
    for (int i = 0; i < 3; ++i) f[i] = {c.sommets[i][0], c.sommets[i][1], c.sommets[i][2]};
    sommetsRelatifs(g, h);
    const V3 nf{c.normale[0], c.normale[1], c.normale[2]};
    bool coplanaire = true;
    for (const V3& q : h) coplanaire = coplanaire && std::fabs(scalaire(nf, q) + c.constante) <= _ecpt;
    // Faces in one plane have no single line of crossing. This also turns away the current face
    // when a layer is crossed with itself.
    if (coplanaire) return 1;
    V3 ng;
    double kg;
    if (!plan(h, ng, kg)) return 1;
    const double aireG = aire2Plan(h);
    // The common line runs along nf x ng; the largest component names the coordinate that varies
    // most along it, used below as the sort key.
    const int axe = axeMax(vectoriel(nf, ng));
    struct Point {
        V3 p;
        double cle;
    } points[6];
    int n = 0;
    auto coupe = [&](const V3 s[3], const V3& no, double ko) {
        for (int i = 0; i < 3 && n < 6; ++i) {
            const V3& P = s[i];
            const V3& Q = s[suiv(i)];
            const V3 e = moins(Q, P);
            // d is the height of Q over the plane less that of P. With heights 1 at P and -1 at Q,
            // d = -2 and t = -1 / -2 = 0.5, the middle of the edge. A tiny d means an edge nearly
            // parallel to the plane, where the division would be meaningless.
            const double d = scalaire(no, e);
            if (std::fabs(d) <= _ecpt) continue;
            const double t = -(scalaire(no, P) + ko) / d;
            V3 x{P.x + t * e.x, P.y + t * e.y, P.z + t * e.z};
            const int a = axeMax(e);
            const double xa = composante(x, a);
            // The product is negative between the ends and positive beyond them. On a 1 m edge the
            // overshoot let through is about 1e-8 m.
            if ((xa - composante(Q, a)) * (xa - composante(P, a)) > _ecpt * _ecpt) continue;
            if (!dansFace(f, c.aire2, x) || !dansFace(h, aireG, x)) continue;
            for (const V3* t3 : {f, h})
                for (int j = 0; j < 3; ++j)
                    if (norme(moins(x, t3[j])) <= 2 * _ecpt) x = t3[j];
            points[n++] = {x, composante(x, axe)};
        }
    };
    // Three edges of each triangle against the other's plane, hence the six slots of points.
    coupe(f, ng, kg);
    coupe(h, nf, c.constante);
    std::stable_sort(points, points + n, [](const Point& a, const Point& b) { return a.cle < b.cle; });
    int m = 0;
    // Compacts in place: a point whose key is within _ecpt of the last kept one is taken for the
    // same crossing. Keys 0, 0.00005 and 2 leave 0 and 2, thus one line.
    for (int i = 0; i < n; ++i)
        if (m == 0 || std::fabs(points[i].cle - points[m - 1].cle) > _ecpt) points[m++] = points[i];
    for (int i = 0; i + 1 < m; ++i) {
        const V3 &a = points[i].p, &b = points[i + 1].p;
        if (norme(moins(b, a)) <= 2 * _ecpt) continue;
        if (!c.inter) c.inter = vc_init_temp("_PRJINT", "*", nullptr, 0, c.pb);
        Vecteur* l = c.inter ? vect_alloue(c.inter, VC_LIGNE) : nullptr;
        if (!l) return 0;
        int32_t ia[3], ib[3];
        const double da[3] = {a.x, a.y, a.z}, db[3] = {b.x, b.y, b.z};
        pt_vers_ipoint(ia, da);
        pt_vers_ipoint(ib, db);
        auto* lv = reinterpret_cast<VecteurLigne*>(l);
        for (int k = 0; k < 3; ++k) {
            lv->pts[0][k] = ia[k];
            lv->pts[1][k] = ib[k];
        }
        vect_boite_propage(l);
        ++c.lignes;
        ++p.faites;
        c.faites.push_back(l);
        if (variables_generales.AFF) {
            ed_couleur(1, 0);
            ed_vecteur(l);
        }
    }
    return 2;
}

}  // namespace

bool inter_contexte(InterContexte& c, Couche* a, Couche* b)
{
    if (rec_type(a, 'Q') == 0) return false;
    // Resets inter too, so a layer to write into has to be given after this call. When A is
    // refused the context is left as it was.
    c = InterContexte{};
    c.a = a;
    c.b = rec_type(b, 'Q') ? b : a;
    c.pa = a->projet;
    c.pb = c.b->projet;
    c.meme_origine = prj_meme_origine(c.pa, c.pb) != 0;
    return true;
}

int inter_face(InterContexte& c, Vecteur* face)
{
    c.faites.clear();
    V3 s[3];
    for (int i = 0; i < 3; ++i) {
        int32_t ip[3];
        const Ipt q = sommet(face, i);
        ip[0] = q.x;
        ip[1] = q.y;
        ip[2] = q.z;
        double r[3];
        if (c.meme_origine) ipoint_vers_pt(r, ip);
        else {
            double monde[3];
            prj_base_vers_pt(monde, ip, c.pa);
            prj_pt_relatif(r, monde, c.pb);
        }
        s[i] = {r[0], r[1], r[2]};
        std::memcpy(c.sommets[i], r, sizeof r);
    }
    V3 n;
    if (!plan(s, n, c.constante)) return 0;
    c.normale[0] = n.x;
    c.normale[1] = n.y;
    c.normale[2] = n.z;
    c.aire2 = aire2Plan(s);
    Boite boite{};
    // Built from the vertices already carried into B's project, since the search runs in B's
    // layer.
    for (int i = 0; i < 3; ++i) {
        int32_t ip[3];
        pt_vers_ipoint(ip, c.sommets[i]);
        if (i == 0) boite_ipoint(&boite, ip, 0);
        else boite_ajoute_ipoint(&boite, ip);
    }
    Paire p{&c};
    vc_boite_parametre(c.b, &boite, vt_masque(VC_FACE3, -1), 0, contreFace, &p, 1);
    return p.faites;
}

namespace {

void effacePasses(Couche* c)
{
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v))
        if (v->type == TYPE_PASSE) v->type = VC_FACE3;
}

// The ends and crossings of each line inserted into one layer.
void eclateCouche(Couche* faces, Couche* inter)
{
    std::vector<Croisement> croisements;
    for (Vecteur* l = vc_premier(inter); l; l = vect_suivant(inter, l)) {
        if (l->type != VC_LIGNE) continue;
        const auto* lv = reinterpret_cast<const VecteurLigne*>(l);
        double bouts[2][3];
        for (int e = 0; e < 2; ++e) {
            const int32_t ip[3] = {lv->pts[e][0], lv->pts[e][1], lv->pts[e][2]};
            double monde[3];
            prj_base_vers_pt(monde, ip, inter->projet);
            prj_pt_relatif(bouts[e], monde, faces->projet);
        }
        // The ends go in first, so that the crossings are sought on the faces they have split.
        // Mode 2 leaves the general variables to the callers, which hold them in VariablesGardees.
        for (const double* b : bouts) maille_z_point(faces, b, 2);
        croisements.clear();
        segment_croisements(faces, bouts[0], bouts[1], croisements);
        // Crossings are collected before being inserted, because an insertion deletes faces the
        // search would still read; they then go in from the first end towards the second.
        std::stable_sort(croisements.begin(), croisements.end(),
                         [](const Croisement& a, const Croisement& b) { return a.position < b.position; });
        for (const Croisement& x : croisements) {
            if (x.position <= 0) continue;
            const double p[3] = {x.x, x.y, 0};
            maille_z_point(faces, p, 2);
        }
    }
}

int eclate(Couche* a, Couche* b, Couche* inter, int drapeaux)
{
    if (rec_type(inter, 'Q') == 0 || lignes_restantes(inter) == 0) return 0;
    if ((drapeaux & 1) && rec_type(a, 'Q')) eclateCouche(a, inter);
    if ((drapeaux & 2) && rec_type(b, 'Q') && b != a) eclateCouche(b, inter);
    return 1;
}

// With 0, marqueContre marks each face it can compare; a positive value leaves a band of
// undetermined faces around equality.
double tolerance()
{
    cad::ResBuf* v = nullptr;
    double t = 0;
    if (cad::getSym(u"tol_int_faces", &v) == cad::RTNORM && v) {
        if (v->restype == cad::RTREAL) t = v->resval.rreal;
        else if (v->restype == cad::RTSHORT) t = v->resval.rint;
        else if (v->restype == cad::RTLONG) t = v->resval.rlong;
    }
    cad::relRb(v);
    return t;
}

uint8_t marques(const Vecteur* f)
{
    return static_cast<uint8_t>((f->dg[0] | f->dg[1]) & (MARQUE_DESSUS | MARQUE_DESSOUS));
}

void marque(Vecteur* f, uint8_t m)
{
    // Both bits are cleared first, so a face cannot be above and below at once; m = 0 just clears.
    for (uint8_t& d : f->dg) d = static_cast<uint8_t>((d & ~(MARQUE_DESSUS | MARQUE_DESSOUS)) | m);
}

void effaceMarques(Couche* c)
{
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v))
        if (vc_type_base(v->type) == VC_FACE3) marque(v, 0);
}

// The barycentre of f, in its own project's relative metres and in the
// other's.
void centre(Vecteur* f, Projet* de, Projet* vers, bool meme, double c[3], double co[3])
{
    vect_barycentre(f, nullptr, c);
    if (meme) std::memcpy(co, c, 3 * sizeof(double));
    else {
        double monde[3];
        prj_pt_absolu(monde, c, de);
        prj_pt_relatif(co, monde, vers);
    }
}

// c strictly inside o: farther than 2 _ecpt from each edge, the three
// sub-triangles adding up to o's area within 0.01 m².
bool strictementDans(const Vecteur* o, const double c[3])
{
    V3 s[3];
    sommetsRelatifs(o, s);
    const V3 p{c[0], c[1], 0};
    double somme = 0;
    for (int i = 0; i < 3; ++i) {
        const V3& a = s[i];
        const V3& b = s[suiv(i)];
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        const double x = (b.y - a.y) * (p.x - a.x) + (b.x - a.x) * (a.y - p.y);
        if (l == 0 || std::fabs(x) / l <= 2 * _ecpt) return false;
        somme += std::fabs(x) / 2;
    }
    // Outside, the sub-triangles add up to more than the face: for (0,0), (10,0), (0,10) and the
    // point (10,10) they give 50 + 50 + 50 = 150 against 50.
    return std::fabs(somme - std::fabs(aire2Plan(s)) / 2) <= 0.01;
}

uint8_t oppose(uint8_t m)
{
    return m == MARQUE_DESSUS ? MARQUE_DESSOUS : m == MARQUE_DESSOUS ? MARQUE_DESSUS : 0;
}

// The faces of x against y (null: the reference height); premier says
// whether x is A (the rules of A's faces) or B.
void marqueContre(Couche* x, Couche* y, double reference, double t, bool premier, bool autre)
{
    const bool meme = y ? prj_meme_origine(x->projet, y->projet) != 0 : true;
    bool fixe = false;
    double e = 0;
    for (Vecteur* f = vc_premier(x); f; f = vect_suivant(x, f)) {
        if (f->type != VC_FACE3) continue;
        double c[3], co[3];
        centre(f, x->projet, y ? y->projet : x->projet, meme, c, co);
        double zf = c[2], zo = reference;
        Vecteur* o = nullptr;
        if (y) {
            zo = maille_z_lit(y, co, &o);
            if (zo == _RVIDE) continue;
            if (!premier && zo == 0) zo = 0.0001;
        } else if (!premier && reference == 0) continue;
        if (!fixe) {
            // Rounding allowance: a billionth of the first height compared, then kept for the
            // whole layer. At 200 m it is 0.0000002 m; closer heights are made equal, so they fall
            // on the tie case below.
            e = std::fabs(zo) / 1e9;
            fixe = true;
        }
        if (std::fabs(zo - zf) < e) zf = zo;
        uint8_t m = 0;
        // Ties go opposite ways so that the two layers agree: with t = 0 and both heights 12, A's
        // face is above (12 <= 12) and B's is below (12 <= 12). With t = 0.05, 12 against 12.03
        // meets neither condition and m stays 0.
        if (premier) m = zf + t < zo ? MARQUE_DESSOUS : zo <= zf - t ? MARQUE_DESSUS : 0;
        else m = zf + t <= zo ? MARQUE_DESSOUS : zo < zf - t ? MARQUE_DESSUS : 0;
        if (m) marque(f, m);
        if (!o || !autre || !m || std::fabs(zo - zf) <= 2 * _ecpt || !strictementDans(o, co)) continue;
        // A's pass runs first and may overwrite marks on B's faces, which B's own pass then
        // settles; B's pass fills in A's faces where they have no mark.
        if (premier || !marques(o)) marque(o, oppose(m));
    }
}

}  // namespace

Couche* maille_intersection(Couche* a, Couche* b, int eclates, int marques_)
{
    InterContexte c;
    if (!inter_contexte(c, a, b)) return nullptr;
    VariablesGardees variables(0);
    variables_generales.V3D = 1;
    for (Vecteur* f = vc_premier(a); f; f = vect_suivant(a, f)) {
        if (f->type != VC_FACE3) continue;
        inter_face(c, f);
        // Keeps the face out of later searches when b is a itself. effacePasses has to undo it
        // before the splits, because height queries answer on type 54 only.
        f->type = TYPE_PASSE;
    }
    effacePasses(a);
    if (c.lignes == 0) return nullptr;
    if (eclates) eclate(a, b, c.inter, eclates);
    // Marking needs a flag shared with the splits, yet marques_ alone then chooses the layers:
    // splits 1 with marks 3 marks both, splits 1 with marks 2 marks neither.
    if (eclates & marques_ & 3) {
        const double t = tolerance();
        // Both layers are cleared before either is marked: marking A also puts opposite marks on
        // B's faces, which a later clearing would lose.
        if ((marques_ & 1)) effaceMarques(a);
        if ((marques_ & 2) && b) effaceMarques(b);
        if (marques_ & 1) marqueContre(a, b, 0, t, true, (marques_ & 2) != 0);
        if ((marques_ & 2) && b) marqueContre(b, a, 0, t, false, (marques_ & 1) != 0);
    }
    return c.inter;
}

int maille_inter_eclate(Couche* a, Couche* b, Couche* inter, int drapeaux)
{
    VariablesGardees variables(0);
    return eclate(a, b, inter, drapeaux);
}

int maille_inter_marque(Couche* a, Couche* b, double reference, int drapeaux)
{
    if (!(drapeaux & 3)) return 0;
    // A record that is not a layer becomes null, and marqueContre then compares the other layer's
    // faces with the reference height.
    if (!rec_type(a, 'Q')) a = nullptr;
    if (!rec_type(b, 'Q')) b = nullptr;
    VariablesGardees variables(0);
    const double t = tolerance();
    if ((drapeaux & 1) && a) effaceMarques(a);
    if ((drapeaux & 2) && b) effaceMarques(b);
    if ((drapeaux & 1) && a) marqueContre(a, b, reference, t, true, (drapeaux & 2) != 0);
    if ((drapeaux & 2) && b) marqueContre(b, a, reference, t, false, (drapeaux & 1) != 0);
    return 1;
}

Couche* maille_couche_temp(void* couche, double hauteur)
{
    if (rec_type(couche, 8182) == 0) return nullptr;
    int32_t mn[3], mx[3];
    if (vc_etendue(couche, mn, mx, 0, 0) <= 0) return nullptr;
    Projet* projet = reinterpret_cast<ItemBase*>(couche)->projet;
    Couche* t = vc_init("$prjtmp$", "*", "*", nullptr, 0, projet);
    if (!t) return nullptr;
    // Widened in 64 bits, since adding 100000 units near the int32 limits would overflow; b then
    // clamps. An extent from -50000 to 250000 becomes -150000 to 350000.
    const int64_t x0 = int64_t(mn[0]) - 100000, y0 = int64_t(mn[1]) - 100000;
    const int64_t x1 = int64_t(mx[0]) + 100000, y1 = int64_t(mx[1]) + 100000;
    auto b = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t z = coord_en_entier(hauteur);
    const Ipt p00{b(x0), b(y0), z}, p01{b(x0), b(y1), z}, p10{b(x1), b(y0), z}, p11{b(x1), b(y1), z};
    // The two triangles share the diagonal p01-p10 and both turn clockwise. If either is refused,
    // the half-made layer is freed.
    if (!face_nouvelle(t, p00, p01, p10) || !face_nouvelle(t, p11, p10, p01)) {
        vc_libere(t, 2);
        return nullptr;
    }
    vc_boite_recalcule(t, 1);
    return t;
}

}  // namespace terrain
