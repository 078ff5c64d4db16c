/*
 * Reads heights from a face layer and drapes points, vectors and polylines on it. hauteur searches
 * the faces around a point by box, and teste interpolates in each face met; on request insere
 * splits the face at the point. maille_vc_pose and poly_pose send every point through
 * maille_z_point, and poly_pose can add vertices where segment_croisements finds face edges. The
 * pass mark on the type keeps split and thin faces out of the running search and has to be removed
 * afterwards. _RVIDE is the answer when no face holds the point.
 */
#include "wyn/terrain/Hauteurs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Object.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/terrain/Faces.h"
#include "wyn/vectorbase/Copies.h"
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

// Factor on _ecpt: a point closer than this to an edge counts as lying on it.
constexpr double kSurBord = 1.4;

// One height query and its answer, handed through the box search to teste. hauteur fills it by
// position, so the order of the fields matters. premiere stays null and z stays _RVIDE until a
// face answers.
struct Requete {
    Couche* faces;
    double x, y;
    double z = _RVIDE;
    Vecteur* premiere = nullptr;
    int comptees = 0;  // answers that differed, thin faces
    bool insertion;
};

// The drawing entity a vector names (804), when the layer declares it.
bool nomEntite(Vecteur* v, cad::AdsName nom)
{
    if (!vect_attribut(v, 804)) return false;
    const void* n = vect_lit_code(v, 804);
    if (!n) return false;
    std::memcpy(nom, n, sizeof(cad::AdsName));
    // A pair of zeros means no entity; refaitEntites writes it for a face whose entity could not
    // be made.
    return nom[0] != 0 || nom[1] != 0;
}

// The entities of the new faces made with the old one's layer and
// linetype, the old one erased; a new face keeps no name when its entity
// could not be made.
void refaitEntites(Vecteur* ancienne, Vecteur* const* nouvelles, int n)
{
    cad::AdsName nom;
    if (!nomEntite(ancienne, nom)) return;
    RecordGarde lu(AutoCAD_lit_e_s(nullptr, nom, 0));
    const cad::AdsName vide = {0, 0};
    // Without the old entity's record there is no layer or linetype to copy, so the new faces are
    // left with no name and nothing is erased.
    if (!lu) {
        for (int i = 0; i < n; ++i) vect_ecrit_code(nouvelles[i], 804, vide);
        return;
    }
    for (int i = 0; i < n; ++i) {
        RecordGarde r(e_alloc(1, nullptr));
        cad::AdsName fait = {0, 0};
        // The conditions run in order, and e_dernier_id is read only after e_make succeeds; any
        // failure leaves the pair of zeros.
        if (r && vect_entget(nouvelles[i], r.r, lu->e.calque, lu->e.ltype) && e_make(r.r) == cad::RTNORM &&
            !e_dernier_id.isNull())
            cad::getAdsName(fait, e_dernier_id);
        vect_ecrit_code(nouvelles[i], 804, fait);
    }
    cad::entDel(nom);
}

// The face replaced by one face for each edge the point is not on.
void insere(Requete& r, Vecteur* f, const double dist[3], double z)
{
    Ipt p;
    const double m[3] = {r.x, r.y, z};
    int32_t ip[3];
    pt_vers_ipoint(ip, m);
    p = {ip[0], ip[1], ip[2]};
    Vecteur* nouvelles[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        // A face built on an edge that holds the point would be flat. A point well inside gives
        // three faces, a point on one edge gives two.
        if (dist[i] < kSurBord * _ecpt) continue;
        Vecteur* g = vect_copie_vc(f, r.faces, 1);
        if (!g) continue;
        // The new faces start with no links, neither to each other nor to the old neighbours.
        for (int k = 0; k < 3; ++k) ecrit_lien(g, k, nullptr);
        // Copy i keeps edge i and takes the point in place of the opposite vertex.
        ecrit_sommet(g, prec(i), p);
        // The two other edges now end at the point. They lose their break-line and wall bits
        // unless the point lies on the old edge, in which case the new edge runs along it and
        // keeps them.
        for (int k : {suiv(i), prec(i)})
            if (dist[k] > kSurBord * _ecpt) ecrit_bits_cote(g, k, 0);
        vect_boite_propage(g);
        // The mark makes teste pass over the new faces while the same search is still running;
        // hauteur removes it.
        g->type = TYPE_PASSE;
        if (variables_generales.AFF) {
            ed_couleur(1, 0);
            ed_vecteur(g);
        }
        nouvelles[n++] = g;
    }
    // When no copy could be made, the old face stays in place.
    if (n == 0) return;
    refaitEntites(f, nouvelles, n);
    // The neighbours are unlinked before the slot goes, or they would keep pointing at a deleted
    // face.
    face_delie(f);
    vect_supprime(f);
}

// Answers 2 when the face gave a height and 1 when it did not. The type test comes first, so
// marked faces are passed over.
int teste(Vecteur* f, void* parametre)
{
    auto& r = *static_cast<Requete*>(parametre);
    if (f->type != VC_FACE3) return 1;
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i) {
        const Ipt s = sommet(f, i);
        x[i] = s.x * ECH_INV;
        y[i] = s.y * ECH_INV;
        z[i] = s.z * ECH_INV;
    }
    // The first face to answer fixes the height; later ones are only counted, and only when they
    // differ by more than _ecpt.
    auto repond = [&](double h) {
        if (!r.premiere) {
            r.premiere = f;
            r.z = h;
        } else if (std::fabs(r.z - h) > _ecpt) ++r.comptees;
    };
    // A point on a vertex takes that vertex's height and returns before any insertion. A height of
    // exactly 0 is answered as _ecpt.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(r.x - x[i]) < _ecpt && std::fabs(r.y - y[i]) < _ecpt) {
            repond(z[i] == 0 ? _ecpt : z[i]);
            return 2;
        }
    // Twice the signed plan area in m², positive when clockwise. Stopping at 0 also guarantees
    // that no edge has zero length in the divisions below.
    const double d = (x[2] - x[0]) * (y[1] - y[0]) + (x[1] - x[0]) * (y[0] - y[2]);
    if (d == 0) return 1;
    double longueur[3], L = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = suiv(i);
        longueur[i] = std::hypot(x[j] - x[i], y[j] - y[i]);
        L = std::max(L, longueur[i]);
    }
    // Twice the area over the longest edge is the smallest height of the face. Below two _ecpt the
    // face is too thin to interpolate in, so it is marked, and counted so that hauteur knows a
    // mark has to be removed.
    if (std::fabs(d) / L < 2 * _ecpt) {
        ++r.comptees;
        f->type = TYPE_PASSE;
        maille_faces_verticales_vues = 1;
        return 1;
    }
    double c[3], dist[3];
    for (int i = 0; i < 3; ++i) {
        const int j = suiv(i);
        c[i] = (y[j] - y[i]) * (r.x - x[i]) + (x[j] - x[i]) * (y[i] - r.y);
        dist[i] = std::fabs(c[i]) / longueur[i];
        // The sign is compared with that of d, so both windings work. A point outside an edge is
        // still accepted within the edge tolerance.
        if (((c[i] < 0 && d > 0) || (c[i] > 0 && d < 0)) && dist[i] > kSurBord * _ecpt) return 1;
    }
    // Each vertex is weighted by the area facing it. For (0,0), (0,10), (10,0) with heights 10,
    // 20, 30 and the point (2,3), c is 20, 50, 30 and d is 100, so h = (50*10 + 30*20 + 20*30) /
    // 100 = 17.
    double h = (c[1] * z[0] + c[2] * z[1] + c[0] * z[2]) / d;
    if (h == 0) h = 0.0001;
    repond(h);
    if (r.insertion) insere(r, f, dist, h);
    return 2;
}

double hauteur(Couche* faces, const double point[3], bool insertion, Vecteur** face)
{
    if (face) *face = nullptr;
    if (rec_type(faces, 'Q') == 0) return _RVIDE;
    // V3D is held at 0 during the search and put back on every way out, exceptions included.
    const int8_t v3d = variables_generales.V3D;
    variables_generales.V3D = 0;
    Requete r{faces, point[0], point[1], _RVIDE, nullptr, 0, insertion};
    try {
        const double m[3] = {point[0], point[1], 0};
        int32_t ip[3];
        pt_vers_ipoint(ip, m);
        Boite b{};
        boite_ipoint(&b, ip, 5);
        vc_boite_parametre(faces, &b, vt_masque(VC_FACE3, -1), 0, teste, &r, 1);
    } catch (...) {
        variables_generales.V3D = v3d;
        throw;
    }
    // Walks back from the end of the layer, where the copies are expected, and stops at the first
    // vector whose type is not raised.
    if (insertion)
        for (Vecteur* v = vc_dernier(faces); v && v->type > VC_FACE4; v = vect_precedent(faces, v))
            v->type = static_cast<uint8_t>(vc_type_base(v->type));
    // Thin faces may lie anywhere in the layer, so the whole of it is walked, but only when
    // something was counted.
    if (r.comptees)
        for (Vecteur* v = vc_premier(faces); v; v = vect_suivant(faces, v))
            if (v->type >= 61 && v->type <= 65) v->type = static_cast<uint8_t>(v->type - 10);
    variables_generales.V3D = v3d;
    if (face) *face = r.premiere;
    return r.z;
}

}  // namespace

double maille_z_point(Couche* faces, const double point[3], int mode, Vecteur** face)
{
    // Modes other than 0 insert the point into the mesh. Mode 2 does so without the
    // VariablesGardees that the other modes hold during the call.
    if (mode == 2) return hauteur(faces, point, true, face);
    VariablesGardees variables(0);
    return hauteur(faces, point, mode != 0, face);
}

double maille_z_lit(Couche* faces, const double point[3], Vecteur** face)
{
    // Same reading as mode 0 of maille_z_point, without VariablesGardees.
    return hauteur(faces, point, false, face);
}

namespace {

// Relative metres of a base point of one project in another's.
void versProjet(double out[3], const int32_t ip[3], Projet* de, Projet* vers, bool meme)
{
    if (meme) {
        ipoint_vers_pt(out, ip);
        return;
    }
    // Between projects of different origin the point goes through world coordinates.
    double monde[3];
    prj_base_vers_pt(monde, ip, de);
    prj_pt_relatif(out, monde, vers);
}

// A linked entity that is no polyline rebuilt from the vector.
void refaitVecteur(Vecteur* v)
{
    cad::AdsName nom;
    if (!nomEntite(v, nom)) return;
    RecordGarde lu(AutoCAD_lit_e_s(nullptr, nom, 0));
    if (!lu || lu->type == T_POLYLINE || lu->type == T_LWPOLYLINE || lu->type == T_TAVIKPOLY) return;
    RecordGarde r(e_alloc(1, nullptr));
    if (!r || !vect_entget(v, r.r, lu->e.calque, lu->e.ltype) || e_make(r.r) != cad::RTNORM || e_dernier_id.isNull())
        return;
    cad::AdsName fait = {0, 0};
    if (cad::getAdsName(fait, e_dernier_id) != cad::eOk) return;
    // The old entity is erased only once the new one exists and its name is known; an earlier
    // failure leaves the vector tied to the old one.
    cad::entDel(nom);
    vect_ecrit_code(v, 804, fait);
}

}  // namespace

// Returns the number of vectors changed, not of points. Only heights move, x and y stay, and a
// point off the mesh keeps its own height.
int maille_vc_pose(Couche* faces, void* vecteurs, int mode)
{
    if (rec_type(faces, 'Q') == 0 || rec_type(vecteurs, 8182) == 0) return 0;
    Projet* pf = faces->projet;
    int changes = 0;
    Couche* couches[VA_COUCHES_MAX];
    const int nb = vc_couches_de(vecteurs, couches);
    for (int c = 0; c < nb; ++c) {
        Projet* pv = couches[c]->projet;
        const bool meme = prj_meme_origine(pv, pf) != 0;
        for (Vecteur* v = vc_premier(couches[c]); v; v = vect_suivant(couches[c], v)) {
            if (v->type < VC_POINT || v->type > VC_FACE4) continue;
            bool change = false;
            for (int i = 0; i < vc_nombre_points(v->type); ++i) {
                int32_t ip[3];
                char* place = reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12 * i;
                std::memcpy(ip, place, 12);
                double rel[3];
                versProjet(rel, ip, pv, pf, meme);
                const double h = maille_z_point(faces, rel, mode);
                if (h == _RVIDE) continue;
                int32_t z;
                if (meme) z = coord_en_entier(h);
                else {
                    // The height belongs to the mesh's project, so it goes through world
                    // coordinates before it is written in the vector's own base units.
                    const double r[3] = {rel[0], rel[1], h};
                    double monde[3];
                    int32_t retour[3];
                    prj_pt_absolu(monde, r, pf);
                    prj_pt_vers_base(retour, monde, pv);
                    z = retour[2];
                }
                // An equal height is no change, which spares widening the boxes and rebuilding the
                // entity.
                if (z == ip[2]) continue;
                ip[2] = z;
                std::memcpy(place, ip, 12);
                change = true;
            }
            if (!change) continue;
            ++changes;
            vect_boite_propage(v);
            refaitVecteur(v);
        }
    }
    return changes;
}

// Adds to out without clearing it, in the order the faces are met. An edge shared by two faces is
// reported by both, so the caller has to sort and drop repeats.
void segment_croisements(Couche* faces, const double v[3], const double w[3], std::vector<Croisement>& out)
{
    struct Coupe {
        double vx, vy, wx, wy;
        std::vector<Croisement>* out;
    } c{v[0], v[1], w[0], w[1], &out};
    const double m1[3] = {std::min(v[0], w[0]), std::min(v[1], w[1]), 0};
    const double m2[3] = {std::max(v[0], w[0]), std::max(v[1], w[1]), 0};
    int32_t a[3], b[3];
    pt_vers_ipoint(a, m1);
    pt_vers_ipoint(b, m2);
    Boite boite{};
    boite_ipoint_ajoute(&boite, a, b, 2);
    const int8_t v3d = variables_generales.V3D;
    variables_generales.V3D = 0;
    vc_boite_parametre(
        faces, &boite, vt_masque(VC_FACE3, -1), 0,
        [](Vecteur* f, void* p) {
            if (f->type != VC_FACE3) return 1;
            const auto& k = *static_cast<Coupe*>(p);
            const double tol = kSurBord * _ecpt;
            const double dx = k.wx - k.vx, dy = k.wy - k.vy, l = std::hypot(dx, dy);
            if (l == 0) return 1;
            int trouves = 0;
            // A straight segment enters and leaves a triangle, so two crossings per face are
            // enough.
            for (int i = 0; i < 3 && trouves < 2; ++i) {
                const Ipt A = sommet(f, i), B = sommet(f, suiv(i));
                const double ax = A.x * ECH_INV, ay = A.y * ECH_INV, bx = B.x * ECH_INV, by = B.y * ECH_INV;
                auto pres = [&](double x, double y) {
                    return std::hypot(x - k.vx, y - k.vy) <= tol || std::hypot(x - k.wx, y - k.wy) <= tol;
                };
                // An edge starting or ending at one of the segment's ends would only give back a
                // point that is already there.
                if (pres(ax, ay) || pres(bx, by)) continue;
                const double ex = bx - ax, ey = by - ay, le = std::hypot(ex, ey);
                const double den = dx * ey - dy * ex;
                // den is l times le times the sine of the angle between the two, so the limit for
                // parallel lines does not depend on their lengths.
                if (le == 0 || std::fabs(den) <= 1e-15 * l * le) continue;
                // t runs along the segment and u along the edge, both from 0 to 1; multiplied by
                // the lengths they are compared with the tolerance in metres.
                const double t = ((ax - k.vx) * ey - (ay - k.vy) * ex) / den;
                const double u = ((ax - k.vx) * dy - (ay - k.vy) * dx) / den;
                if (t * l < -tol || t * l > l + tol || u * le < -tol || u * le > le + tol) continue;
                const double x = k.vx + t * dx, y = k.vy + t * dy;
                if (pres(x, y)) continue;
                // The position is the distance from v in base units: 2.5 m gives 25000. One that
                // is ahead of v but rounds to 0 becomes 1, because poly_pose drops positions below
                // 1.
                long position = std::lround(t * l * ECH);
                if (t > 0 && position < 1) position = 1;
                k.out->push_back({x, y, position});
                ++trouves;
            }
            return 2;
        },
        &c, 1);
    variables_generales.V3D = v3d;
}

namespace {

// The polyline's points carried to world for the time of the draping.
struct RepereOte {
    _UENT* p;
    std::unique_ptr<Mat3D> m;
    explicit RepereOte(_UENT* poly) : p(poly)
    {
        // With no frame on the polyline m stays null, and the destructor does nothing.
        if (p->e.repere) {
            m = std::make_unique<Mat3D>(*p->e.repere);
            e_matrice(p, nullptr, 1);
        }
    }
    ~RepereOte()
    {
        // Runs on every way out of poly_pose, so vertices inserted meanwhile in world coordinates
        // are carried back with the rest.
        if (m) e_matrice(p, m.get(), 1);
    }
};

double hauteurMonde(Couche* faces, const double monde[3], int mode, double defaut)
{
    double rel[3];
    prj_pt_relatif(rel, monde, faces->projet);
    const double h = maille_z_point(faces, rel, mode);
    // Off the mesh the caller's default is returned, which in poly_pose is the vertex's present
    // height.
    if (h == _RVIDE) return defaut;
    const double r[3] = {rel[0], rel[1], h};
    double retour[3];
    prj_pt_absolu(retour, r, faces->projet);
    return retour[2];
}

}  // namespace

// Returns -1 if any vertex has a bulge, before anything is changed, otherwise the number of
// vertices inserted. All existing vertices are draped first, since the insertion below uses their
// new heights.
int poly_pose(_UENT* poly, Couche* faces, int mode, int insere)
{
    if (rec_type(poly, 1) == 0 || rec_type(faces, 'Q') == 0) return 0;
    for (_UENT* v = ent_poly_premier_vertex(poly); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
        if (v->v.renflement != 0) return -1;
    RepereOte repere(poly);
    int insertions = 0;
    try {
        if (variables_generales.AFF) ed_couleur(0, 0);
        for (_UENT* v = ent_poly_premier_vertex(poly); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
            v->v.pt[2] = hauteurMonde(faces, v->v.pt, mode, v->v.pt[2]);
        ent_poly_elevation(poly);
        if (!insere) return 0;
        const double tol = kSurBord * _ecpt;
        std::vector<Croisement> candidats;
        for (_UENT* V = ent_poly_premier_vertex(poly); V && V->genre == 2 && V->type == T_VERTEX;) {
            // W is taken before anything is inserted, so the walk goes on from it and does not
            // visit the new vertices.
            _UENT* W = V->suivant;
            if (!W || W->genre != 2 || W->type != T_VERTEX) break;
            double v[3], w[3];
            prj_pt_relatif(v, V->v.pt, faces->projet);
            prj_pt_relatif(w, W->v.pt, faces->projet);
            candidats.clear();
            // Candidates hold positions, not faces, so they stay usable when the mode makes
            // maille_z_point split faces further down.
            segment_croisements(faces, v, w, candidats);
            std::stable_sort(candidats.begin(), candidats.end(),
                             [](const Croisement& a, const Croisement& b) { return a.position < b.position; });
            _UENT* dernier = V;
            double dx = v[0], dy = v[1];
            for (const Croisement& c : candidats) {
                // Sorted repeats from neighbouring faces lie next to each other and are dropped
                // against the last vertex accepted.
                if (c.position < 1 || std::hypot(c.x - dx, c.y - dy) <= tol || std::hypot(c.x - v[0], c.y - v[1]) <= tol)
                    continue;
                const double r[3] = {c.x, c.y, 0};
                double h = maille_z_point(faces, r, mode);
                // Off the mesh the height is taken along the segment: from 10 to 20, at 3 m of 12
                // m, it is 12.5.
                if (h == _RVIDE) {
                    const double l = std::hypot(w[0] - v[0], w[1] - v[1]);
                    h = v[2] + (w[2] - v[2]) * std::hypot(c.x - v[0], c.y - v[1]) / l;
                }
                const double rh[3] = {c.x, c.y, h};
                double monde[3];
                prj_pt_absolu(monde, rh, faces->projet);
                _UENT* n = e_insere(2, dernier, nullptr);
                if (!n) break;
                n->type = dernier->type;
                // The new vertex inherits the data of the one before it, then only its point is
                // replaced.
                n->v = dernier->v;
                std::memcpy(n->v.pt, monde, sizeof monde);
                dernier = n;
                dx = c.x;
                dy = c.y;
                ++insertions;
            }
            V = W;
        }
        return insertions;
    } catch (...) {
        // Vertices already inserted stay in the polyline and are counted in the answer.
        _print("\nProbleme avec poly_pose()");
        return insertions;
    }
}

// Strips the raised types from every layer that x stands for and leaves types below 60 untouched.
void maille_demarque(void* x)
{
    Couche* couches[VA_COUCHES_MAX];
    const int n = vc_couches_de(x, couches);
    for (int i = 0; i < n; ++i)
        for (Vecteur* v = vc_premier(couches[i]); v; v = vect_suivant(couches[i], v))
            if (v->type >= 60) v->type = static_cast<uint8_t>(vc_type_base(v->type));
}

}  // namespace terrain
