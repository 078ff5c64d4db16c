/*
 * Cuts triangulated surfaces into contour pieces, chains pieces into drawing polylines, and
 * intersects a surface shifted in height with a second one to get isobaths. In crb_calcule the
 * level range is fixed first, then coupeFace, called back per face, gathers pieces in a Coupe, and
 * ecritPieces sorts them into a new layer once the traversal has ended. crb_cree can take that
 * layer or the one from crb_isobathe, since both carry the class in attribute 62. Guard
 * destructors restore the 3D setting and the face heights and free the scratch layer of midpoints.
 */
#include "wyn/terrain/Courbes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/terrain/CourbesInterne.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

CourbesContexte courbes_contexte;

namespace {

using Horloge = std::chrono::steady_clock;

double secondes(Horloge::time_point depuis)
{
    return std::chrono::duration<double>(Horloge::now() - depuis).count();
}

// Quotient rounded down, where C++ division rounds towards zero: -25000 by 10000 gives -2 there
// and -3 here. The divisor must not be 0.
int64_t division_plancher(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// ---- Computation.

namespace {

struct Piece {
    int32_t a[2], b[2];
    int32_t z;
    int16_t classe;
    uint8_t rupture;
};

struct Reel {
    double x, y;
    int32_t z;
};

// State that coupeFace receives through the void pointer of the traversal. premier and dernier are
// multiples of pas, in units, while pas_m and espacement are metres. intervalles is borrowed from
// the caller, and manque, once set, discards the whole result.
struct Coupe {
    int64_t pas;
    int64_t premier, dernier;
    const int32_t* intervalles;
    int nombre;
    int mode_aretes;
    double pas_m, espacement;
    bool aminci;     // thinning rule active (the layer declares 850)
    Couche* milieu;
    std::vector<Piece> pieces;
    long faces = 0;
    bool manque = false;
};

struct ChercheMilieu {
    Ipt m;
    bool trouve = false;
};

// Matches a stored midpoint within 5 units (0.5 mm) on each axis; the differences are taken in 64
// bits so that distant coordinates cannot overflow. Returns 0 on a match, as nothing more needs to
// be looked at.
int chercheMilieu(Vecteur* v, void* p)
{
    auto& c = *static_cast<ChercheMilieu*>(p);
    int32_t q[3];
    std::memcpy(q, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof q);
    if (std::llabs(int64_t(q[0]) - c.m.x) <= 5 && std::llabs(int64_t(q[1]) - c.m.y) <= 5 &&
        std::llabs(int64_t(q[2]) - c.m.z) <= 5) {
        c.trouve = true;
        return 0;
    }
    return 1;
}

// Whether the piece along a face edge was made already (its midpoint in
// "#milieu"); when not, the midpoint goes there.
bool dejaFaite(Coupe& c, const int32_t a[2], const int32_t b[2], int32_t z)
{
    ChercheMilieu m;
    m.m = {static_cast<int32_t>((int64_t(a[0]) + b[0]) / 2), static_cast<int32_t>((int64_t(a[1]) + b[1]) / 2), z};
    const int32_t ip[3] = {m.m.x, m.m.y, m.m.z};
    Boite boite{};
    boite_ipoint(&boite, ip, 5);
    vc_boite_parametre(c.milieu, &boite, vt_masque(VC_POINT, -1), 0, chercheMilieu, &m, 1);
    if (m.trouve) return true;
    Vecteur* p = vect_alloue(c.milieu, VC_POINT);
    // Out of memory answers true so that no piece is added; coupeFace then returns 0 and
    // crb_calcule discards the pieces.
    if (!p) {
        c.manque = true;
        return true;
    }
    std::memcpy(reinterpret_cast<char*>(p) + offsetof(Vecteur, pts), ip, sizeof ip);
    vect_boite_propage(p);
    return false;
}

// The slope of a face: tan of its inclination, 0 for a degenerate face,
// 1e300 for a vertical one.
double pente(const Vecteur* f)
{
    const Ipt a = sommet(f, 0), b = sommet(f, 1), c = sommet(f, 2);
    const double u[3] = {(double(b.x) - a.x) * ECH_INV, (double(b.y) - a.y) * ECH_INV, (double(b.z) - a.z) * ECH_INV};
    const double v[3] = {(double(c.x) - a.x) * ECH_INV, (double(c.y) - a.y) * ECH_INV, (double(c.z) - a.z) * ECH_INV};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l == 0) return 0;
    const double nz = std::fabs(n[2] / l);
    if (nz == 0) return 1e300;
    // nz is the cosine of the inclination: at 45 degrees it is 0.7071 and the result is 1. The max
    // keeps a rounding excess in nz from putting a negative number under the root.
    return std::sqrt(std::max(0.0, 1 - nz * nz)) / nz;
}

// Cuts one face by the levels between its lowest and highest vertices. A level line crosses two
// edges that meet at one vertex, so a level needs that vertex, two interpolations, and the tests
// that drop point-like, unwanted or repeated pieces.
int coupeFace(Vecteur* f, void* parametre)
{
    Coupe& c = *static_cast<Coupe*>(parametre);
    const Ipt s[3] = {sommet(f, 0), sommet(f, 1), sommet(f, 2)};
    bool aminci = false;
    if (c.aminci) {
        const double p = pente(f);
        if (void* a = vect_attribut(f, 850)) std::memcpy(a, &p, sizeof p);
        // pas_m / p is the plan distance between successive levels: a 1 m step on a slope of 2
        // gives 0.5 m, thinned when espacement is 0.8. Testing p > 0 first avoids dividing by zero
        // on flat faces.
        aminci = c.espacement > 0 && p > 0 && c.pas_m / p < c.espacement;
    }
    const int32_t zmin = std::min({s[0].z, s[1].z, s[2].z}), zmax = std::max({s[0].z, s[1].z, s[2].z});
    if (zmin == zmax) return 1;
    ++c.faces;
    // The first level at or above zmin (floor division, so that negative
    // heights lose no level).
    int64_t niveau = std::max(c.premier, division_plancher(int64_t(zmin) + 100, c.pas) * c.pas);
    int bas = -1, haut = -1, milieu = -1;
    Reel r[3];
    for (; niveau <= zmax && niveau <= c.dernier; niveau += c.pas) {
        int classe = 0;
        // The first interval that divides the level wins: with 50000 then 10000 units, level
        // 100000 is class 1 and 30000 is class 2. A zero interval is skipped, as the modulo would
        // divide by zero.
        for (int j = 0; j < c.nombre; ++j) {
            const int64_t i = std::llabs(int64_t(c.intervalles[j]));
            if (i != 0 && niveau % i == 0) {
                classe = j + 1;
                break;
            }
        }
        // The starting level may lie under the face: for zmin 12300 and a step of 10000 it is
        // 10000, left out here before 20000 is tried. The last class is dropped only on a thinned
        // face.
        if (classe == 0 || c.intervalles[classe - 1] < 0 || (aminci && classe == c.nombre) || niveau < zmin) continue;
        if (bas < 0) {
            for (int i = 0; i < 3 && bas < 0; ++i)
                if (s[i].z == zmin) bas = i;
            for (int i = 0; i < 3 && haut < 0; ++i)
                if (i != bas && s[i].z == zmax) haut = i;
            milieu = 3 - bas - haut;
            for (int i = 0; i < 3; ++i) r[i] = {s[i].x * ECH_INV, s[i].y * ECH_INV, s[i].z};
        }
        const int32_t z = static_cast<int32_t>(niveau);
        // commun is the vertex from which both crossed edges start. With heights 0, 4 and 10,
        // level 6 starts from the vertex at 10 and level 4 from the one at 0. When the middle
        // vertex is as low as bas, haut is taken, so that neither edge is horizontal and t has a
        // non-zero divisor.
        const bool sous = s[milieu].z < z || s[milieu].z == s[bas].z;
        const int commun = sous ? haut : bas;
        const int autres[2] = {sous ? bas : haut, milieu};
        int32_t p[2][2];
        bool sommets = true;
        for (int e = 0; e < 2; ++e) {
            // From the edge's first end in x then y, so that the two faces of
            // an edge put its crossing at the very same unit.
            int i = commun, j = autres[e];
            if (s[j].x < s[i].x || (s[j].x == s[i].x && s[j].y < s[i].y)) std::swap(i, j);
            const Reel& C = r[i];
            const Reel& V = r[j];
            double t = (double(z) - C.z) / (double(V.z) - C.z);
            t = std::clamp(t, 0.0, 1.0);
            // t is exactly 0 or 1 when the level equals a vertex height, so sommets stays true
            // only if both ends are vertices: the piece runs along a horizontal edge or shrinks to
            // one vertex.
            sommets = sommets && (t == 0 || t == 1);
            p[e][0] = static_cast<int32_t>(std::lround((C.x + (V.x - C.x) * t) * ECH));
            p[e][1] = static_cast<int32_t>(std::lround((C.y + (V.y - C.y) * t) * ECH));
        }
        // The level only touches a vertex, or both crossings round to the same unit.
        if (p[0][0] == p[1][0] && p[0][1] == p[1][1]) continue;
        uint8_t rupture = 0;
        if (sommets) {
            if (c.mode_aretes == 2) continue;
            for (int k = 0; k < 3; ++k)
                if (s[k].z == z && s[suiv(k)].z == z) {
                    if (est_rupture(f, k)) rupture = 1;
                    break;
                }
            if (rupture && c.mode_aretes == 1) continue;
            // Asked last, because dejaFaite records the midpoint: pieces refused by the edge mode
            // leave no trace. A sloping face on the other side of the edge would yield the same
            // piece, which is stopped here.
            if (dejaFaite(c, p[0], p[1], z)) continue;
        }
        c.pieces.push_back({{p[0][0], p[0][1]}, {p[1][0], p[1][1]}, z, static_cast<int16_t>(classe), rupture});
    }
    return c.manque ? 0 : 1;
}

// The pieces as line vectors, the highest level first (the order of the
// key ZMINI_INV), in face order within a level.
Couche* ecritPieces(Coupe& c, Projet* projet)
{
    Couche* couche = vc_init_temp("_COURBE", "*", "62", 0, projet);
    if (!couche) return nullptr;
    std::vector<uint32_t> ordre(c.pieces.size());
    // A counting sort is used while the table of levels stays in proportion to the pieces;
    // otherwise a stable sort gives the same order. Bucket 0 is dernier, the highest level. With
    // dernier 50000, step 10000 and pieces at 30000, 50000 and 30000, the buckets are 2, 0 and 2,
    // and the pieces are written in the order 1, 0, 2.
    const int64_t niveaux = (c.dernier - c.premier) / c.pas + 1;
    if (niveaux > 0 && niveaux <= int64_t(c.pieces.size()) + 1024) {
        std::vector<uint32_t> debut(static_cast<size_t>(niveaux) + 1, 0);
        for (const Piece& p : c.pieces) ++debut[static_cast<size_t>((c.dernier - p.z) / c.pas) + 1];
        for (size_t i = 1; i < debut.size(); ++i) debut[i] += debut[i - 1];
        for (uint32_t i = 0; i < c.pieces.size(); ++i)
            ordre[debut[static_cast<size_t>((c.dernier - c.pieces[i].z) / c.pas)]++] = i;
    } else {
        for (uint32_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
        std::stable_sort(ordre.begin(), ordre.end(),
                         [&](uint32_t a, uint32_t b) { return c.pieces[a].z > c.pieces[b].z; });
    }
    for (uint32_t i : ordre) {
        const Piece& p = c.pieces[i];
        Vecteur* v = vect_alloue(couche, VC_LIGNE);
        if (!v) {
            vc_libere(couche, 2);
            _print("\nMANQUE DE MEMOIRE\n");
            return nullptr;
        }
        auto* l = reinterpret_cast<VecteurLigne*>(v);
        const int32_t pts[2][3] = {{p.a[0], p.a[1], p.z}, {p.b[0], p.b[1], p.z}};
        std::memcpy(l->pts, pts, sizeof pts);
        if (void* a = vect_attribut(v, 62)) std::memcpy(a, &p.classe, sizeof p.classe);
        if (p.rupture) {
            v->dg[0] |= 8;
            v->dg[1] |= 8;
        }
    }
    vc_boite_recalcule(couche, 1);
    return couche;
}

// Scans the layer's attribute table, at most 30 entries and ended early by the tag -10. A record
// that is not of type 'Q' answers false, which turns thinning off.
bool declare850(void* couche)
{
    if (!rec_type(couche, 'Q')) return false;
    const Couche* c = static_cast<const Couche*>(couche);
    for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i)
        if (c->attributs[i][0] == 850) return true;
    return false;
}

// The layer deleted with the owner.
struct CoucheTemporaire {
    Couche* c = nullptr;
    ~CoucheTemporaire()
    {
        if (c) vc_libere(c, 2);
    }
};

}  // namespace

Couche* crb_calcule(void* faces, double espacement, double pas, const int32_t* intervalles, int nombre, int filtre,
                    int mode_aretes)
{
    courbes_contexte = CourbesContexte{};
    if (rec_type(faces, 8182) == 0 || !intervalles || nombre <= 0) return nullptr;
    Projet* projet = static_cast<ItemBase*>(faces)->projet;
    int32_t pas_u = 0;
    if (!unites(pas, pas_u) || pas_u <= 0) return nullptr;
    nombre = std::min(nombre, 10);
    const auto debut = Horloge::now();
    if (auto* ancienne = reinterpret_cast<Couche*>(vc_cherche("_COURBE", 'Q', projet)); ancienne && ancienne != faces)
        vc_libere(ancienne, 2);
    // The stored box: boxes only grow, and a wider range of levels than the
    // faces reach changes nothing.
    int32_t mn[3], mx[3];
    vc_etendue(faces, mn, mx, 1, 0);
    if (mn[2] > mx[2] && vc_etendue(faces, mn, mx, 0, 0) <= 0) return nullptr;
    CoucheTemporaire milieu;
    milieu.c = vc_init("#milieu", "*", "*", nullptr, 0, projet);
    if (!milieu.c) return nullptr;
    Coupe c{};
    c.pas = pas_u;
    // First multiple of the step not below the lowest height. The remainder takes the sign of the
    // height: 25000 with a step of 10000 gives 20000, raised to 30000, while -25000 gives -20000
    // at once.
    c.premier = int64_t(mn[2]) - mn[2] % c.pas;
    if (c.premier < mn[2]) c.premier += c.pas;
    c.dernier = int64_t(mx[2]) - mx[2] % c.pas;
    c.intervalles = intervalles;
    c.nombre = nombre;
    c.mode_aretes = mode_aretes;
    c.pas_m = pas_u * ECH_INV;
    c.espacement = espacement;
    c.aminci = declare850(faces);
    c.milieu = milieu.c;
    vc_boite_parametre(faces, nullptr, vt_masque(VC_FACE3, -1), filtre, coupeFace, &c, 1);
    courbes_contexte.faces = c.faces;
    courbes_contexte.pieces = static_cast<long>(c.pieces.size());
    courbes_contexte.t_coupe = secondes(debut);
    if (c.manque) {
        _print("\nMANQUE DE MEMOIRE\n");
        return nullptr;
    }
    if (c.pieces.empty()) return nullptr;
    const auto t = Horloge::now();
    Couche* r = ecritPieces(c, projet);
    courbes_contexte.t_ecriture = secondes(t);
    return r;
}

// ---- Creation.

namespace {

// 3D and the marks of the layer put back with the owner.
struct CreationGarde {
    // V3D is copied by its initializer before the constructor body sets it to 1, so the destructor
    // gives back the caller's value.
    Couche* couche;
    int8_t v3d = variables_generales.V3D;
    explicit CreationGarde(Couche* c) : couche(c)
    {
        variables_generales.V3D = 1;
        vc_raz(couche);
    }
    ~CreationGarde()
    {
        vc_raz(couche);
        variables_generales.V3D = v3d;
    }
};

}  // namespace

int crb_cree(Couche* couche, double longueur_min, double decalage, const char styles[10][9],
             const char calques[10][31], int en_3d)
{
    if (rec_type(couche, 'Q') == 0) return 0;
    CreationGarde garde(couche);
    int n = 0;
    for (;;) {
        // 0x8001 covers Escape held down now or pressed since the last query; the question is put
        // only when one of the two is set.
        if ((sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001) != 0 && arret_demande()) break;
        RecordGarde r(vc_polys(couche, 1, 3, 5));
        if (!r) break;
        if (en_3d) ent_poly_2d3d(r.r);
        ent_poly_elevation(r.r);
        if (ent_poly_longueur(r.r, 1, 1, nullptr) < longueur_min) continue;
        if (decalage != 0) e_deplace(r.r, 0, 0, decalage);
        // Colour 62 holds the 1-based class, so class 3 uses slot 2; a class outside 1 to 10 falls
        // back to layer 0 without a linetype. It must be read before 62 is overwritten with 0
        // below.
        const int k = r->e.c62 - 1;
        const bool classe = k >= 0 && k < 10;
        const char* calque = classe && styles && calques && calques[k][0] ? calques[k] : "0";
        const char* style = classe && styles ? styles[k] : "";
        e_write(r.r, 8, calque);
        if (style[0]) e_write(r.r, 6, style);
        const int16_t zero = 0;
        e_write(r.r, 62, &zero);
        if (e_make(r.r) == cad::RTNORM) ++n;
    }
    return n;
}

// ---- Isobaths.

namespace {

struct Rencontre {
    bool oui = false;
};

int rencontre(Vecteur* v, void* p)
{
    if (v->type != VC_FACE3) return 1;
    static_cast<Rencontre*>(p)->oui = true;
    return 0;
}

// The heights of a face shifted by dz units (clamped), put back with the
// owner.
struct Decalage {
    Vecteur* f;
    int32_t z[3];
    explicit Decalage(Vecteur* face) : f(face)
    {
        for (int i = 0; i < 3; ++i) z[i] = sommet(f, i).z;
    }
    // Shifts from the saved heights, not the current ones, so repeated calls do not add up and
    // clamping loses nothing; a shift of 0 restores the face exactly.
    void vers(int64_t dz)
    {
        for (int i = 0; i < 3; ++i) {
            Ipt s = sommet(f, i);
            s.z = static_cast<int32_t>(std::clamp<int64_t>(z[i] + dz, INT32_MIN, INT32_MAX));
            ecrit_sommet(f, i, s);
        }
    }
    ~Decalage() { vers(0); }
};

// Chooses the class as coupeFace does, except that a class of negative interval is still returned.
// Level 0 goes to the first non-zero interval; a result of 0 means that no interval divides the
// level.
int classeDe(int64_t niveau, const int32_t* intervalles, int nombre)
{
    for (int j = 0; j < nombre; ++j) {
        const int64_t i = std::llabs(int64_t(intervalles[j]));
        if (i != 0 && niveau % i == 0) return j + 1;
    }
    return 0;
}

}  // namespace

// Moves a reference face vertically by multiples of the step and intersects it with the bottom at
// each stop, so a line found at shift dz marks where the bottom lies dz from the reference.
Couche* crb_isobathe(Couche* reference, Couche* fond, double pas, const int32_t* intervalles, int nombre)
{
    InterContexte c;
    if (!rec_type(reference, 'Q') || !rec_type(fond, 'Q') || !inter_contexte(c, reference, fond)) return nullptr;
    int32_t mn[3], mx[3];
    if (vc_etendue(fond, mn, mx, 0, 0) <= 0) return nullptr;
    int32_t pas_u = 0;
    if (!unites(pas, pas_u) || pas_u <= 0) return nullptr;
    if (!intervalles) nombre = 0;
    nombre = std::clamp(nombre, 0, 10);
    Couche* iso = vc_init("_ISOBATH", "*", "*", "62", 0, reference->projet);
    if (!iso) return nullptr;
    c.inter = iso;
    {
        VariablesGardees variables(0);
        variables_generales.V3D = 1;
        for (Vecteur* f = vc_premier(reference); f; f = vect_suivant(reference, f)) {
            if (f->type != VC_FACE3) continue;
            Boite boite{};
            int32_t fmin = INT32_MAX, fmax = INT32_MIN;
            for (int i = 0; i < 3; ++i) {
                const Ipt s = sommet(f, i);
                int32_t ip[3] = {s.x, s.y, s.z};
                // The search box is in the bottom's coordinates, so reference vertices pass
                // through world coordinates when the origins differ.
                if (!c.meme_origine) {
                    double monde[3], rel[3];
                    prj_base_vers_pt(monde, ip, c.pa);
                    prj_pt_relatif(rel, monde, c.pb);
                    pt_vers_ipoint(ip, rel);
                }
                if (i == 0) boite_ipoint(&boite, ip, 0);
                else boite_ajoute_ipoint(&boite, ip);
                fmin = std::min(fmin, s.z);
                fmax = std::max(fmax, s.z);
            }
            // Two units of margin absorb rounding. The box is open in height because the face will
            // be moved up and down.
            boite_elargit(&boite, 2);
            boite.min[2] = INT32_MIN;
            boite.max[2] = INT32_MAX;
            Rencontre r;
            vc_boite_parametre(fond, &boite, vt_masque(VC_FACE3, -1), 0, rencontre, &r, 1);
            if (!r.oui) continue;
            // First shift that brings the face's top up to the bottom's lowest point: for mn
            // -95000, fmax 2000 and step 10000, -97000 / 10000 gives -9, and -10 would leave the
            // face wholly below. A positive quotient is rounded down, hence the extra step.
            int64_t k = (int64_t(mn[2]) - fmax) / pas_u;
            if (k >= 1) ++k;
            Decalage d(f);
            for (;; ++k) {
                const int64_t dz = k * pas_u;
                if (int64_t(fmin) + dz >= mx[2]) break;
                d.vers(dz);
                const int faites = inter_face(c, f);
                if (faites <= 0) continue;
                const int32_t z = static_cast<int32_t>(std::clamp<int64_t>(dz, INT32_MIN, INT32_MAX));
                const int16_t classe = static_cast<int16_t>(classeDe(dz, intervalles, nombre));
                for (Vecteur* l : c.faites) {
                    auto* lv = reinterpret_cast<VecteurLigne*>(l);
                    int32_t pts[2][3];
                    std::memcpy(pts, lv->pts, sizeof pts);
                    // The lines come in the bottom's coordinates and return to the reference's
                    // here. The height is replaced after the conversion, which would otherwise
                    // overwrite it.
                    for (auto& p : pts) {
                        if (!c.meme_origine) {
                            double monde[3];
                            prj_base_vers_pt(monde, p, c.pb);
                            prj_pt_vers_base(p, monde, c.pa);
                        }
                        p[2] = z;
                    }
                    std::memcpy(lv->pts, pts, sizeof pts);
                    if (void* a = vect_attribut(l, 62)) std::memcpy(a, &classe, sizeof classe);
                    vect_boite_propage(l);
                    if (variables_generales.AFF) {
                        ed_couleur(classe, 0);
                        ed_vecteur(l);
                    }
                }
            }
        }
    }
    if (!vc_premier(iso)) {
        vc_libere(iso, 2);
        return nullptr;
    }
    vc_boite_recalcule(iso, 1);
    return iso;
}

// ---- Vertices and edges.

int maille_etire(void* faces)
{
    if (rec_type(faces, 8182) == 0) return 0;
    std::vector<uint64_t> sommets;
    struct Arete {
        uint64_t a, b;
        bool operator<(const Arete& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Arete& o) const { return a == o.a && b == o.b; }
    };
    std::vector<Arete> aretes;
    // Plan position packed with x in the high half and y in the low half. The cast to uint32_t
    // keeps a negative y from spreading its sign bits over x. Height is left out, so vertices one
    // above the other count once.
    const auto cle = [](const Ipt& p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); };
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        if (f->type != VC_FACE3) continue;
        Ipt s[3] = {sommet(f, 0), sommet(f, 1), sommet(f, 2)};
        for (const Ipt& p : s) sommets.push_back(cle(p));
        const int64_t a = aire2(s[0], s[1], s[2]);
        if (a == 0) continue;
        // A common orientation makes two neighbours run along their shared edge in opposite
        // directions, so it counts twice: two triangles side by side give 4 points and 6 edges.
        if (a < 0) std::swap(s[1], s[2]);
        for (int k = 0; k < 3; ++k) aretes.push_back({cle(s[k]), cle(s[suiv(k)])});
    }
    std::sort(sommets.begin(), sommets.end());
    sommets.erase(std::unique(sommets.begin(), sommets.end()), sommets.end());
    std::sort(aretes.begin(), aretes.end());
    aretes.erase(std::unique(aretes.begin(), aretes.end()), aretes.end());
    _print("nbre points = %d ; nombre ligne = %d \n", static_cast<int>(sommets.size()), static_cast<int>(aretes.size()));
    return 1;
}

}  // namespace terrain
