/*
 * Works on the triangles of a terrain mesh held in a layer: draws the border, closes gaps between
 * border vertices, draws fold lines, splits four-point faces and counts the near-vertical ones.
 * Positions are integers, multiplied by ECH_INV to get real coordinates. Each public function
 * first checks the kind of record it is given and answers null or 0 for a wrong one, as it does
 * when it finds nothing. maille_ajuste calls maille_bord itself when it gets no border layer. The
 * two cell indexes replace box walks and answer with the lowest number, so results follow the
 * layer's order and not the hashing.
 */
#include "wyn/terrain/Bords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Object.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Faces.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

namespace {

// The kind is tested before the cast, so a null answer means the argument is not a record of kind
// 8182 or has no project.
Projet* projetDe(void* x) { return rec_type(x, 8182) ? static_cast<ItemBase*>(x)->projet : nullptr; }


// Compares axis by axis with the bound included, so the tolerance is a cube: with t = 1, (0,0,0)
// is close to (1,1,1) but not to (2,0,0). The 64-bit differences cannot overflow for far-apart
// 32-bit coordinates.
bool proche(const Ipt& a, const Ipt& b, int64_t t)
{
    return std::llabs(int64_t(a.x) - b.x) <= t && std::llabs(int64_t(a.y) - b.y) <= t &&
           std::llabs(int64_t(a.z) - b.z) <= t;
}
bool egal3(const Ipt& a, const Ipt& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The handle of the face's drawing entity (804), zeros when none.
void poignee(Vecteur* v, int64_t h[2])
{
    // The zeros stay when the attribute is missing or shorter than the 16 bytes of a handle.
    h[0] = h[1] = 0;
    int n = 0;
    if (const void* a = vect_attribut(v, 804, &n); a && n >= 16) std::memcpy(h, a, 16);
}

Boite boiteDe(const Ipt& a, const Ipt& b, int32_t marge)
{
    Boite r{};
    const int32_t pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    boite_ipoint_ajoute(&r, pa, pb, marge);
    return r;
}

// ---- Border.

// The cell of 4 units holding a plan position.
uint64_t cellule(int64_t x, int64_t y)
{
    // The shift rounds down below zero too: 7 falls in cell 1 and -1 in cell -1, so cells on both
    // sides of 0 have the same width. The cast of y to 32 unsigned bits keeps its sign from
    // spilling into the half that holds x.
    return (uint64_t(uint32_t(int32_t(x >> 2))) << 32) | uint32_t(int32_t(y >> 2));
}

// The live lines of "_REJETS" by the cell of their first end, in the order
// they were made (the layer's order: lines are only added at its end).
class IndexLignes {
public:
    // The number returned is the line's place in lignes_. Only the first end is indexed, so an
    // edge drawn the other way needs a second search with its ends swapped.
    uint32_t ajoute(Vecteur* l)
    {
        const uint32_t n = static_cast<uint32_t>(lignes_.size());
        lignes_.push_back(l);
        const Ipt a = point_vecteur(l, 0);
        cases_[cellule(a.x, a.y)].push_back(n);
        return n;
    }
    // The first live line whose ends are p and q in this order, each within
    // t units in plan and height; AUCUNE when none.
    uint32_t cherche(const Ipt& p, const Ipt& q, int64_t t) const
    {
        uint32_t r = AUCUNE;
        // Visits the cells touched by the square around p: with t = 1 and p.x = 4, x runs from 3
        // >> 2 = 0 to 5 >> 2 = 1. Looking in p's own cell alone would miss a line that starts at
        // 3.
        for (int64_t x = (int64_t(p.x) - t) >> 2; x <= (int64_t(p.x) + t) >> 2; ++x)
            for (int64_t y = (int64_t(p.y) - t) >> 2; y <= (int64_t(p.y) + t) >> 2; ++y) {
                const auto it = cases_.find((uint64_t(uint32_t(int32_t(x))) << 32) | uint32_t(int32_t(y)));
                if (it == cases_.end()) continue;
                // Numbers rise within one cell but not from cell to cell, so the smallest match is
                // kept over the whole search. Null entries are retired lines.
                for (uint32_t i : it->second)
                    if (i < r && lignes_[i] && proche(point_vecteur(lignes_[i], 0), p, t) &&
                        proche(point_vecteur(lignes_[i], 1), q, t))
                        r = i;
            }
        return r;
    }
    Vecteur* ligne(uint32_t i) const { return lignes_[i]; }
    // Blanks the entry instead of erasing it, as the numbers held in cases_ must keep their
    // meaning. Deleting the line from its layer is left to the caller.
    void retire(uint32_t i) { lignes_[i] = nullptr; }
    // Being the largest value, it loses in std::min against a real number, which lets bordFace
    // combine its two searches.
    static constexpr uint32_t AUCUNE = 0xFFFFFFFF;

private:
    std::vector<Vecteur*> lignes_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cases_;
};

struct Bord {
    Couche* rejets;
    Couche* tempo;
    Vecteur* ligne = nullptr;  // the one line of "#tempo"
    const char* ltype;
    IndexLignes index;
    bool manque = false;
};

// Edges cancel in pairs. With two triangles sharing one edge, the first adds three lines, the
// second removes the shared one and adds two, which leaves the four border lines. A third face on
// that edge finds no line and adds it again, so an edge remains when an odd number of faces use
// it.
int bordFace(Vecteur* f, void* parametre)
{
    if (f->type != VC_FACE3) return 1;
    auto& b = *static_cast<Bord*>(parametre);
    if (b.ltype) {
        // With a linetype asked for, a face without code 6 is passed over. The comparison ignores
        // case.
        const char* lt = vect_attribut(f, 6) ? static_cast<const char*>(vect_lit_code(f, 6)) : nullptr;
        if (!lt || strcasecmp(lt, b.ltype) != 0) return 1;
    }
    int64_t h[2];
    poignee(f, h);
    if (variables_generales.AFF) ed_vecteur(f);
    for (int k = 0; k < 3; ++k) {
        const Ipt a = sommet(f, k), c = sommet(f, suiv(k));
        ecrit_point_vecteur(b.ligne, 0, a);
        ecrit_point_vecteur(b.ligne, 1, c);
        // The same edge made before by another face, either way: the
        // first such line of "_REJETS" goes and the edge is not added.
        const uint32_t x = std::min(b.index.cherche(a, c, 1), b.index.cherche(c, a, 1));
        if (x != IndexLignes::AUCUNE) {
            vect_supprime(b.index.ligne(x));
            b.index.retire(x);
            continue;
        }
        Vecteur* l = vect_copie_vc(b.ligne, b.rejets, 1);
        if (!l) {
            b.manque = true;
            return 0;
        }
        // The border line takes the handle of its face's drawing entity, or zeros when the face
        // has none.
        if (void* a804 = vect_attribut(l, 804)) std::memcpy(a804, h, 16);
        vect_boite_propage(l);
        b.index.ajoute(l);
    }
    return 2;
}

}  // namespace

// Null covers a wrong argument, a failed setup and a mesh with no open edge, such as a closed one.
// When memory runs out midway, a message is printed and the lines made so far are still returned.
Couche* maille_bord(void* faces, const char* ltype, int filtre)
{
    Projet* projet = projetDe(faces);
    if (!projet) return nullptr;
    // An empty linetype or "*" means no linetype filter.
    if (ltype && (!ltype[0] || std::strcmp(ltype, "*") == 0)) ltype = nullptr;
    Couche* rejets = nullptr;
    {
        VariablesGardees variables(0);
        if (variables_generales.AFF) ed_couleur(-1, 1);
        variables_generales.V3D = 1;
        // Both names are about to be set up as work layers, so neither may be the layer that
        // supplies the faces.
        if (faces == vc_cherche("_REJETS", 'Q', projet) || faces == vc_cherche("#tempo", 'Q', projet)) return nullptr;
        rejets = vc_init("_REJETS", "*", "*", "804", 0, projet);
        Couche* tempo = vc_init("#tempo", "*", "*", "804", 0, projet);
        if (!rejets || !tempo) {
            if (tempo) vc_libere(tempo, 2);
            if (rejets) vc_libere(rejets, 2);
            return nullptr;
        }
        Bord b{rejets, tempo, vect_alloue(tempo, VC_LIGNE), ltype, {}, false};
        if (b.ligne) vc_boite_parametre(faces, nullptr, vt_masque(VC_FACE3, -1), filtre, bordFace, &b, 1);
        // The template line belongs to this layer, so from here on b.ligne is only tested against
        // null and must not be read through.
        vc_libere(tempo, 2);
        if (!b.ligne || b.manque) _print("\nMANQUE DE MEMOIRE\n");
    }
    if (!vc_premier(rejets)) {
        vc_libere(rejets, 2);
        return nullptr;
    }
    vc_boite_recalcule(rejets, 1);
    return rejets;
}

// ---- Adjustment.

namespace {

// The position is held twice: p is the integer form written to the layer, reel the real form that
// merging averages, so rounding does not build up from merge to merge. n starts as the number of
// faces at the vertex and then serves as its weight.
struct Sommet {
    Vecteur* v;
    Ipt p;
    double reel[3];
    double n = 0;
    bool vivant = true;
};

struct Voisin {
    const Vecteur* soi;
    Ipt p;
    int64_t tolerance;
    bool autre_position;  // the other must not be at the same position
    Vecteur* trouve = nullptr;
};

int chercheVoisin(Vecteur* v, void* parametre)
{
    auto& c = *static_cast<Voisin*>(parametre);
    if (v == c.soi || v->type != VC_POINT) return 1;
    const Ipt q = point_vecteur(v, 0);
    if (!proche(q, c.p, c.tolerance)) return 1;
    if (c.autre_position && egal3(q, c.p)) return 1;
    c.trouve = v;
    return 0;
}

// The box only narrows the walk; chercheVoisin decides with the exact per-axis test and leaves out
// the vertex itself. Null when no point qualifies.
Vecteur* voisin(Couche* sommets, const Vecteur* soi, const Ipt& p, int32_t tolerance, bool autre)
{
    Voisin c{soi, p, tolerance, autre};
    Boite b = boiteDe(p, p, tolerance);
    vc_boite_parametre(sommets, &b, vt_masque(VC_POINT, -1), 0, chercheVoisin, &c, 1);
    return c.trouve;
}

struct Lien {
    size_t sommet;
    Vecteur* face;
    int code;  // 1 vertex 0, + 20 vertex 1, + 300 vertex 2
};

struct CherchePoint {
    Ipt p;
    size_t indice;
    std::vector<Lien>* liens;
    int faces = 0;
};

// Links a face only when a corner equals the vertex exactly. Several corners can match: corners 0
// and 2 give 1 + 300 = 301.
int lieFace(Vecteur* f, void* parametre)
{
    if (f->type != VC_FACE3) return 1;
    auto& c = *static_cast<CherchePoint*>(parametre);
    int code = 0;
    const int poids[3] = {1, 20, 300};
    for (int i = 0; i < 3; ++i)
        if (egal3(sommet(f, i), c.p)) code += poids[i];
    if (!code) return 1;
    c.liens->push_back({c.indice, f, code});
    ++c.faces;
    return 2;
}

void ecritSommet(Sommet& s)
{
    ecrit_point_vecteur(s.v, 0, s.p);
    if (void* a = vect_attribut(s.v, 210)) std::memcpy(a, s.reel, sizeof s.reel);
    // The attribute holds 16 bits, so the weight is capped for storage while s.n keeps its full
    // value.
    const int16_t n = static_cast<int16_t>(std::min(s.n, 32767.0));
    if (void* a = vect_attribut(s.v, 62)) std::memcpy(a, &n, sizeof n);
    vect_boite_propage(s.v);
}

}  // namespace

// Moves nearby border vertices onto common positions, makes the faces follow, then deletes the
// faces that collapsed. The links between vertices and faces are taken before anything moves,
// because they rest on exact equality of positions. Returns the number of faces deleted.
int maille_ajuste(void* faces, Couche* bord, double tolerance)
{
    Projet* projet = projetDe(faces);
    if (!projet) return 0;
    int32_t t = 0;
    // The sign of the tolerance is ignored, and an infinite or NaN value gives 0. With 0 no vertex
    // moves, as merging needs a neighbour at a different position.
    if (std::isfinite(tolerance)) t = coord_en_entier(std::fabs(tolerance));
    if (!rec_type(bord, 'Q')) bord = maille_bord(faces, nullptr, 0);
    int effacees = 0;
    if (bord) {
        Couche* sommets = vc_init("#sommets#", "*", "*", "62,804,805,210", 0, projet);
        if (!sommets) return 0;
        vc_proximite(sommets, bord, 1e300, vt_masque(VC_LIGNE, VC_ARC, -1), 0);
        vc_epure(sommets, 1, 0, 0, 0);
        VariablesGardees variables(0);
        variables_generales.V3D = 1;
        // The list must not grow after this loop: the links and the index below refer to its
        // places, and merging holds references into it.
        std::vector<Sommet> s;
        for (Vecteur* v = vc_premier(sommets); v; v = vect_suivant(sommets, v))
            if (v->type == VC_POINT) s.push_back({v, point_vecteur(v, 0), {}});
        // Vertices with no other within the tolerance go.
        for (Sommet& x : s) {
            // Being within the tolerance works both ways, so a vertex deleted here was nobody's
            // neighbour and the order of the loop does not matter.
            if (!voisin(sommets, x.v, x.p, t, false)) {
                vect_supprime(x.v);
                x.vivant = false;
                continue;
            }
            x.reel[0] = x.p.x * ECH_INV;
            x.reel[1] = x.p.y * ECH_INV;
            x.reel[2] = x.p.z * ECH_INV;
        }
        // The faces at each vertex.
        std::vector<Lien> liens;
        for (size_t i = 0; i < s.size(); ++i) {
            Sommet& x = s[i];
            if (!x.vivant) continue;
            CherchePoint c{x.p, i, &liens};
            Boite b = boiteDe(x.p, x.p, 1);
            vc_boite_parametre(faces, &b, vt_masque(VC_FACE3, -1), 0, lieFace, &c, 1);
            x.n = c.faces;
            // A vertex that is no face's corner has no weight and goes. Those left have n of at
            // least 1, so the division in the merge never meets zero.
            if (c.faces == 0) {
                vect_supprime(x.v);
                x.vivant = false;
            } else ecritSommet(x);
        }
        std::unordered_map<const Vecteur*, size_t> indice;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].vivant) indice[s[i].v] = i;
        // Merging, each vertex with the first other one within the
        // tolerance; the passes are bounded, as the weights only grow.
        for (int passe = 0; passe < 1000; ++passe) {
            bool fusion = false;
            for (Vecteur* v = vc_premier(sommets); v; v = vect_suivant(sommets, v)) {
                const auto ip = indice.find(v);
                if (v->type != VC_POINT || ip == indice.end()) continue;
                Sommet& P = s[ip->second];
                // Two vertices already merged share one position, and asking for a different one
                // keeps them from matching each other again. Without this no pass would be free of
                // merges and the loop would run to its limit.
                Vecteur* q = voisin(sommets, P.v, P.p, t, true);
                if (!q) continue;
                const auto iq = indice.find(q);
                if (iq == indice.end()) continue;
                Sommet& Q = s[iq->second];
                const double n = P.n + Q.n;
                // Average weighted by faces: P with 2 faces at 0 and Q with 4 faces at 3 meet at
                // (2 * 0 + 4 * 3) / 6 = 2, each then weighing 6.
                for (int k = 0; k < 3; ++k) Q.reel[k] = (P.n * P.reel[k] + Q.n * Q.reel[k]) / n;
                Q.n = n;
                int32_t ip3[3];
                pt_vers_ipoint(ip3, Q.reel);
                Q.p = {ip3[0], ip3[1], ip3[2]};
                // Written at once because voisin reads positions from the layer, not from the
                // list, and the next search must see the move.
                ecritSommet(Q);
                // P takes Q's rounded position as it is, so that the two are exactly equal, which
                // both the neighbour search and the collapse test rely on.
                P.p = Q.p;
                std::memcpy(P.reel, Q.reel, sizeof P.reel);
                P.n = Q.n;
                ecritSommet(P);
                fusion = true;
            }
            if (!fusion) break;
        }
        // The faces follow their vertices.
        for (const Lien& l : liens) {
            const Ipt p = s[l.sommet].p;
            // Undoes the sum made by lieFace: 301 leaves 1, so corners 0 and 2 are set; 320 leaves
            // 20, so corners 1 and 2 are set.
            const int reste = l.code % 300;
            const bool aux[3] = {reste % 20 == 1, reste >= 20, l.code >= 300};
            for (int i = 0; i < 3; ++i)
                if (aux[i]) ecrit_sommet(l.face, i, p);
            vect_boite_propage(l.face);
        }
        std::unordered_set<Vecteur*> vues;
        for (const Lien& l : liens) {
            Vecteur* f = l.face;
            // A face can be linked through several vertices. The set is consulted first, so a face
            // deleted on an earlier link is not read again.
            if (!vues.insert(f).second || vc_type_base(f->type) != VC_FACE3) continue;
            const Ipt a = sommet(f, 0), b = sommet(f, 1), c = sommet(f, 2);
            // Only corners that are exactly equal count as a collapse; a thin face with three
            // distinct corners stays.
            if (egal3(a, b) || egal3(b, c) || egal3(c, a)) {
                face_delie(f);
                vect_supprime(f);
                ++effacees;
            }
        }
    }
    _print("\n%d face(s) effacée(s)\n", effacees);
    return effacees;
}

// ---- Fold lines.

namespace {

// The unit normal, turned upward.
bool normale(const Vecteur* f, double n[3])
{
    if (!face_plan(f, &n[0], &n[1], &n[2], 0)) return false;
    // Turning normals upward makes the comparison independent of the order in which each face
    // lists its corners. A z of exactly 0 is left as it comes.
    if (n[2] < 0)
        for (int i = 0; i < 3; ++i) n[i] = -n[i];
    return true;
}

bool aSommet(const Vecteur* f, const Ipt& p)
{
    for (int i = 0; i < 3; ++i)
        if (proche(sommet(f, i), p, 2)) return true;
    return false;
}

// The faces (type 54 when the walk began) by the cells of their vertices,
// with their places in the layer's order.
class IndexFaces {
public:
    explicit IndexFaces(void* couche)
    {
        for (Vecteur* f = vc_premier(couche); f; f = vect_suivant(couche, f)) {
            if (f->type != VC_FACE3) continue;
            const uint32_t n = static_cast<uint32_t>(faces_.size());
            faces_.push_back(f);
            for (int i = 0; i < 3; ++i) {
                const Ipt p = sommet(f, i);
                cles_.push_back({cellule(p.x, p.y), n});
            }
        }
        // Sorting groups the faces of a cell in layer order for the search below. A face with two
        // corners in one cell would be listed twice, hence the unique.
        std::sort(cles_.begin(), cles_.end());
        cles_.erase(std::unique(cles_.begin(), cles_.end()), cles_.end());
    }
    // The first unmarked face in layer order with vertices within 2 units of
    // a and b whose box meets their midpoint widened by 1 unit (the box
    // walk's answer); null when none.
    Vecteur* voisine(const Ipt& a, const Ipt& b, const Ipt& m) const
    {
        uint32_t r = 0xFFFFFFFF;
        for (int64_t x = (int64_t(a.x) - 2) >> 2; x <= (int64_t(a.x) + 2) >> 2; ++x)
            for (int64_t y = (int64_t(a.y) - 2) >> 2; y <= (int64_t(a.y) + 2) >> 2; ++y) {
                const uint64_t k = (uint64_t(uint32_t(int32_t(x))) << 32) | uint32_t(int32_t(y));
                for (auto it = std::lower_bound(cles_.begin(), cles_.end(), std::make_pair(k, uint32_t(0)));
                     it != cles_.end() && it->first == k; ++it) {
                    const Vecteur* g = faces_[it->second];
                    // The type is read again here because maille_rupture changes it as it goes: a
                    // face already handled, the searching face included, no longer matches.
                    if (it->second >= r || g->type != VC_FACE3 || !aSommet(g, a) || !aSommet(g, b)) continue;
                    int32_t boite[6];
                    if (!vect_boite(g, boite)) continue;
                    const int64_t marge = 2;
                    bool rencontre = int64_t(boite[0]) <= m.x + marge && int64_t(boite[3]) >= m.x - marge &&
                                     int64_t(boite[1]) <= m.y + marge && int64_t(boite[4]) >= m.y - marge;
                    // Without V3D the box test ignores heights, but aSommet still compares them at
                    // both ends.
                    if (variables_generales.V3D)
                        rencontre = rencontre && int64_t(boite[2]) <= m.z + marge && int64_t(boite[5]) >= m.z - marge;
                    if (rencontre) r = it->second;
                }
            }
        return r == 0xFFFFFFFF ? nullptr : faces_[r];
    }

private:
    std::vector<Vecteur*> faces_;
    std::vector<std::pair<uint64_t, uint32_t>> cles_;
};

// Length of the chord between two unit vectors at this angle: 100 grades give 2 * sin(45°), about
// 1.414, and 200 give 2. It rises steadily up to 200 grades, so chords can be compared in place of
// angles.
double corde(double grades) { return 2 * std::sin(std::fabs(grades) * std::fabs(grade_en_radian) / 2); }

}  // namespace

// Draws a line on each edge where two faces meet at an angle from angle_min, included, up to
// angle_max, excluded; 0 lifts that limit. An edge without a neighbour gives no line. Null when no
// line was made.
Couche* maille_rupture(void* faces, double angle_min, double angle_max)
{
    Projet* projet = projetDe(faces);
    if (!projet) return nullptr;
    const double cmin = angle_min != 0 ? corde(angle_min) : 0, cmax = angle_max != 0 ? corde(angle_max) : 0;
    Couche* ruptures = nullptr;
    bool manque = false;
    constexpr uint8_t kVue = VC_FACE3 + 20;
    // Built before any face is marked, since it takes only faces that still have their normal
    // type.
    const IndexFaces index(faces);
    for (Vecteur* f = vc_premier(faces); f && !manque; f = vect_suivant(faces, f)) {
        if (f->type != VC_FACE3) continue;
        double n[3];
        const bool plan = normale(f, n);
        // Marked before the search, so a face cannot find itself and each pair is met only from
        // its earlier face. A face without a plane is marked as well.
        f->type = kVue;
        if (!plan) continue;
        for (int k = 0; k < 3; ++k) {
            const Ipt a = sommet(f, k), b = sommet(f, suiv(k));
            // Summed in 64 bits, as two large 32-bit coordinates could overflow.
            const Ipt m{static_cast<int32_t>((int64_t(a.x) + b.x) / 2), static_cast<int32_t>((int64_t(a.y) + b.y) / 2),
                        static_cast<int32_t>((int64_t(a.z) + b.z) / 2)};
            Vecteur* voisine = index.voisine(a, b, m);
            double g[3];
            if (!voisine || !normale(voisine, g)) continue;
            const double ch = std::sqrt((n[0] - g[0]) * (n[0] - g[0]) + (n[1] - g[1]) * (n[1] - g[1]) +
                                        (n[2] - g[2]) * (n[2] - g[2]));
            if ((cmin != 0 && ch < cmin) || (cmax != 0 && ch >= cmax)) continue;
            if (!ruptures) ruptures = vc_init("_VCFRUPT", "*", "*", nullptr, 0, projet);
            Vecteur* l = ruptures ? vect_alloue(ruptures, VC_LIGNE) : nullptr;
            if (!l) {
                manque = true;
                break;
            }
            ecrit_point_vecteur(l, 0, a);
            ecrit_point_vecteur(l, 1, b);
            vect_boite_propage(l);
            if (variables_generales.AFF) {
                ed_vecteur(f);
                ed_vecteur(voisine);
            }
        }
    }
    // Gives the marked faces their type back. The loop above leaves only by break or by its
    // condition, and a return added there would leave faces with the temporary type.
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f))
        if (f->type == kVue) f->type = VC_FACE3;
    if (manque) _print("\nMANQUE DE MEMOIRE\n");
    return ruptures;
}

// ---- Four-point faces.

namespace {

double longueur3d(const Ipt& a, const Ipt& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Makes one triangle with the quad's attributes, or null when none can be had. The box comes last,
// once the corners are written.
Vecteur* moitie(Vecteur* quad, Couche* couche, const Ipt& a, const Ipt& b, const Ipt& c)
{
    Vecteur* f = vect_reutilise(couche, VC_FACE3);
    if (!f) return nullptr;
    ecrit_sommet(f, 0, a);
    ecrit_sommet(f, 1, b);
    ecrit_sommet(f, 2, c);
    vect_copie_attributs(quad, f);
    vect_boite_propage(f);
    return f;
}

// The first half made as a new entity on the old one's layer and
// linetype, the old entity showing the second.
void refaitEntites(Vecteur* quad, Vecteur* premiere, Vecteur* seconde)
{
    cad::AdsName nom;
    int n = 0;
    const void* a = vect_attribut(quad, 804, &n);
    if (!a || n < 16) return;
    std::memcpy(nom, a, sizeof nom);
    if (nom[0] == 0 && nom[1] == 0) return;
    RecordGarde lu(AutoCAD_lit_e_s(nullptr, nom, 0));
    if (!lu) return;
    RecordGarde r(e_alloc(1, nullptr));
    cad::AdsName fait = {0, 0};
    if (r && vect_entget(premiere, r.r, lu->e.calque, lu->e.ltype) && e_make(r.r) == cad::RTNORM &&
        !e_dernier_id.isNull())
        cad::getAdsName(fait, e_dernier_id);
    // Written even when no entity could be made, so the first half holds either its own entity's
    // handle or zeros.
    vect_ecrit_code(premiere, 804, fait);
    double p[3][3];
    for (int i = 0; i < 3; ++i) std::memcpy(p[i], vect_lit_code(seconde, 10 + i), sizeof p[i]);
    for (int i = 0; i < 3; ++i) e_write(lu.r, 10 + i, p[i]);
    // A 3DFACE always has four corners; repeating the third as the fourth makes it a triangle.
    e_write(lu.r, 13, p[2]);
    e_mod(lu.r);
}

}  // namespace

// A positive filter takes the selected faces, a negative one the others, 0 all of them. Returns
// the number of faces replaced.
int maille_face43(void* couche, int filtre)
{
    if (rec_type(couche, 8182) == 0) return 0;
    // Collected beforehand, because the loop below adds faces to the layer and deletes from it,
    // which the walk should not meet.
    std::vector<Vecteur*> quads;
    for (Vecteur* v = vc_premier(couche); v; v = vect_suivant(couche, v))
        if (v->type == VC_FACE4 && (filtre == 0 || vc_selectionne(v) == (filtre > 0))) quads.push_back(v);
    std::unordered_set<const Vecteur*> effaces;
    int n = 0;
    for (Vecteur* q : quads) {
        Couche* c = vect_couche(q);
        const Ipt p[4] = {point_vecteur(q, 0), point_vecteur(q, 1), point_vecteur(q, 2), point_vecteur(q, 3)};
        // Cuts along the shorter diagonal, measured in space: 0, 1, 3 and 1, 2, 3 when 1-3 is
        // shorter, else 0, 1, 2 and 0, 2, 3, also for equal lengths. Both halves keep the quad's
        // turning direction.
        const bool court13 = longueur3d(p[1], p[3]) < longueur3d(p[0], p[2]);
        Vecteur* f1 = court13 ? moitie(q, c, p[0], p[1], p[3]) : moitie(q, c, p[0], p[1], p[2]);
        Vecteur* f2 = f1 ? (court13 ? moitie(q, c, p[1], p[2], p[3]) : moitie(q, c, p[0], p[2], p[3])) : nullptr;
        // The quad is deleted only once both halves exist, so on a failure it stays whole. Faces
        // replaced earlier remain so and are counted.
        if (!f2) {
            if (f1) vect_supprime(f1);
            _print("\nMANQUE DE MEMOIRE\n");
            break;
        }
        refaitEntites(q, f1, f2);
        effaces.insert(q);
        vect_supprime(q);
        ++n;
    }
    // A three-point face linked to a replaced face loses the link.
    if (!effaces.empty())
        for (Vecteur* f = vc_premier(couche); f; f = vect_suivant(couche, f)) {
            if (vc_type_base(f->type) != VC_FACE3) continue;
            for (int k = 0; k < 3; ++k)
                if (effaces.count(lien(f, k))) ecrit_lien(f, k, nullptr);
        }
    return n;
}

// Counts the three-point faces whose plan area is tiny for their size; nothing is changed.
int maille_faces_verticales(void* faces)
{
    if (rec_type(faces, 8182) == 0) return 0;
    int n = 0;
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        if (f->type != VC_FACE3) continue;
        double x[3], y[3], z[3];
        for (int i = 0; i < 3; ++i) {
            const Ipt s = sommet(f, i);
            x[i] = s.x * ECH_INV;
            y[i] = s.y * ECH_INV;
            z[i] = s.z * ECH_INV;
        }
        const double aire = ((x[2] - x[0]) * (y[1] - y[0]) + (x[1] - x[0]) * (y[0] - y[2])) / 2;
        double l = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = suiv(i);
            // The longest side is measured in space, so a steep face keeps a large l while its
            // plan area shrinks.
            l = std::max(l, std::sqrt((x[j] - x[i]) * (x[j] - x[i]) + (y[j] - y[i]) * (y[j] - y[i]) +
                                      (z[j] - z[i]) * (z[j] - z[i])));
        }
        // Area over longest side is a width, compared with _ecpt: a plan area of 0.5 on a side of
        // 100 gives 0.005. Testing l first avoids dividing by zero for a face reduced to a point.
        if (aire <= 0 || l == 0 || aire / l < _ecpt) ++n;
    }
    return n;
}

}  // namespace terrain
