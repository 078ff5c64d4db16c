// The vertical faces of the walls of a mesh: the faces on the upper side
// of a wall (a source line ending at an upper point of "#PTS_HAUT") lifted
// to the upper heights, the lift spread around the raised vertices, and
// the step closed with vertical faces.
//   Marks: first mark byte 16 face to treat, 32 / 64 / 128 vertex 0 / 1 / 2
//   raised; second mark byte 16 face treated, 32 edge 0-1 raised, 128 edge
//   1-2, 64 edge 2-0. The low bits of the first byte (right mark, selection
//   bit 8) are left alone. Faces walked carry the pass mark (type 64).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgal/sort/CTri.h"
#include "wyn/host/Geometrie.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

namespace {

constexpr uint8_t A_TRAITER = 16, TRAITEE = 16;
constexpr double NON_LISTEE = 1e300;

uint8_t bitSommet(int i) { return static_cast<uint8_t>(32 << i); }
uint8_t bitArete(int k) { return k == 0 ? 32 : k == 1 ? 128 : 64; }
bool sommetLeve(const Vecteur* f, int i) { return f->dg[0] & bitSommet(i); }
bool areteLevee(const Vecteur* f, int k) { return f->dg[1] & bitArete(k); }

bool enEspace(const Ipt& a, const Ipt& b) { return proche1(a, b) && std::llabs(int64_t(a.z) - b.z) <= 1; }

// The vertex of f at p in plan (within 1 unit), -1 when none.
int sommetEnPlan(const Vecteur* f, const Ipt& p)
{
    for (int i = 0; i < 3; ++i)
        if (proche1(sommet(f, i), p)) return i;
    return -1;
}
int sommetEnEspace(const Vecteur* f, const Ipt& p)
{
    for (int i = 0; i < 3; ++i)
        if (enEspace(sommet(f, i), p)) return i;
    return -1;
}

// The edge joining vertices i and j.
int arete(int i, int j) { return j == suiv(i) ? i : j; }

// The unmarked faces (type 54) whose boxes meet the points' box widened
// by 2 units, in layer order, handed to the test until it answers true.
template <class Test>
void cherche(Couche* faces, std::initializer_list<Ipt> points, Test&& test)
{
    Boite b{};
    bool premier = true;
    for (const Ipt& p : points) {
        const int32_t ip[3] = {p.x, p.y, p.z};
        if (premier) boite_ipoint(&b, ip, 0);
        else boite_ajoute_ipoint(&b, ip);
        premier = false;
    }
    boite_elargit(&b, 2);
    struct Contexte {
        Test* test;
    } c{&test};
    vc_boite_parametre(
        faces, &b, vt_masque(VC_FACE3, -1), 0,
        [](Vecteur* v, void* p) -> int {
            if (v->type != VC_FACE3) return 1;
            return (*static_cast<Contexte*>(p)->test)(v) ? 0 : 1;
        },
        &c, 1);
}

// ---- Step 2: the tops of the walls.

struct Sommets {
    Ipt u;
    std::vector<Vecteur*> lignes;
};

int ligneAuPoint(Vecteur* v, void* p)
{
    if (v->type != VC_LIGNE) return 1;
    auto& s = *static_cast<Sommets*>(p);
    if (enEspace(point_vecteur(v, 0), s.u) || enEspace(point_vecteur(v, 1), s.u)) s.lignes.push_back(v);
    return 1;
}

void leveMur(Couche* faces, const Ipt& u, Vecteur* ligne)
{
    const Ipt a = point_vecteur(ligne, 0), b = point_vecteur(ligne, 1);
    const Ipt autre = enEspace(a, u) ? b : a;
    Vecteur* trouvees[2] = {};
    int n = 0;
    cherche(faces, {a, b}, [&](Vecteur* f) {
        if (sommetEnPlan(f, a) < 0 || sommetEnPlan(f, b) < 0) return false;
        trouvees[n++] = f;
        return n == 2;
    });
    if (n != 2) return;
    const auto moyenne = [](const Vecteur* f) {
        return double(sommet(f, 0).z) + sommet(f, 1).z + sommet(f, 2).z;
    };
    Vecteur* f = moyenne(trouvees[1]) > moyenne(trouvees[0]) ? trouvees[1] : trouvees[0];
    const int i = sommetEnPlan(f, u), j = sommetEnPlan(f, autre);
    if (i < 0 || j < 0 || i == j) return;
    Ipt s = sommet(f, i);
    s.z = u.z;
    ecrit_sommet(f, i, s);
    f->dg[0] |= bitSommet(i) | A_TRAITER;
    f->dg[1] |= bitArete(arete(i, j));
}

// ---- Step 3: the lift spread around the raised vertices.

// The edges of f at vertex i that are not raised: their other ends and
// plan directions from the vertex (NON_LISTEE for an edge not listed):
// first the edge that starts at the vertex, then the one that ends there.
struct Aretes {
    Ipt bout[2];
    double direction[2] = {NON_LISTEE, NON_LISTEE};
    int listees = 0;
};

Aretes aretesLibres(const Vecteur* f, int i)
{
    Aretes r;
    const Ipt u = sommet(f, i);
    const int autres[2] = {suiv(i), prec(i)};
    const int aretes[2] = {i, prec(i)};
    for (int e = 0; e < 2; ++e) {
        r.bout[e] = sommet(f, autres[e]);
        if (areteLevee(f, aretes[e])) continue;
        const double a[2] = {double(u.x), double(u.y)}, b[2] = {double(r.bout[e].x), double(r.bout[e].y)};
        r.direction[e] = angle_2pts(a, b, nullptr);
        ++r.listees;
    }
    return r;
}

void repand(Couche* faces, Vecteur* f)
{
    f->dg[0] = static_cast<uint8_t>(f->dg[0] & ~A_TRAITER);
    f->dg[1] |= TRAITEE;
    if (areteLevee(f, 0) && areteLevee(f, 1) && areteLevee(f, 2)) return;
    for (int i = 0; i < 3; ++i) {
        if (!sommetLeve(f, i)) continue;
        const Aretes af = aretesLibres(f, i);
        if (af.listees == 0) continue;
        const Ipt u = sommet(f, i);
        f->type = TYPE_PASSE;
        Vecteur* g = nullptr;
        int jg = -1;
        cherche(faces, {u}, [&](Vecteur* h) {
            if (!(h->dg[0] & A_TRAITER)) return false;
            const int j = sommetEnEspace(h, u);
            if (j < 0) return false;
            g = h;
            jg = j;
            return true;
        });
        if (g) {
            const Aretes ag = aretesLibres(g, jg);
            bool commun = false;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    if (af.direction[a] != NON_LISTEE && ag.direction[b] != NON_LISTEE &&
                        meme_plan(af.bout[a], ag.bout[b]))
                        commun = true;
            if (ag.listees > 0 && !commun) {
                double meilleur = 1e301;
                int choix = -1;
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        if (af.direction[a] == NON_LISTEE || ag.direction[b] == NON_LISTEE) continue;
                        const double d = std::abs(af.direction[a] - ag.direction[b]);
                        if (d != 0 && d < meilleur) {
                            meilleur = d;
                            choix = a;
                        }
                    }
                if (choix >= 0) {
                    std::vector<Vecteur*> marquees;
                    Ipt w = af.bout[choix];
                    for (int tour = 0; tour < 1000; ++tour) {
                        Vecteur* h = nullptr;
                        cherche(faces, {u, w}, [&](Vecteur* x) {
                            if (sommetEnPlan(x, u) < 0 || sommetEnPlan(x, w) < 0) return false;
                            h = x;
                            return true;
                        });
                        if (!h || h == g) break;
                        const int ju = sommetEnPlan(h, u), jw = sommetEnPlan(h, w);
                        Ipt s = sommet(h, ju);
                        s.z = u.z;
                        ecrit_sommet(h, ju, s);
                        h->dg[0] |= bitSommet(ju);
                        h->type = TYPE_PASSE;
                        marquees.push_back(h);
                        w = sommet(h, 3 - ju - jw);
                    }
                    for (Vecteur* h : marquees) h->type = VC_FACE3;
                }
            }
        }
        f->type = VC_FACE3;
    }
}

// ---- Step 5: the vertical faces.

void ferme(Couche* faces, Vecteur* f)
{
    f->type = TYPE_PASSE;
    for (int i = 0; i < 3; ++i) {
        if (!sommetLeve(f, i)) continue;
        f->dg[0] = static_cast<uint8_t>(f->dg[0] & ~bitSommet(i));
        const Ipt u = sommet(f, i);
        for (int w : {suiv(i), prec(i)}) {
            const Ipt pw = sommet(f, w);
            Vecteur* h = nullptr;
            cherche(faces, {u, pw}, [&](Vecteur* x) {
                if (sommetEnPlan(x, u) < 0 || sommetEnPlan(x, pw) < 0) return false;
                h = x;
                return true;
            });
            if (!h) continue;
            const Ipt hu = sommet(h, sommetEnPlan(h, u));
            if (std::llabs(int64_t(hu.z) - u.z) <= 1) continue;
            const Ipt troisieme = sommetLeve(f, w) ? sommet(h, sommetEnPlan(h, pw)) : pw;
            Vecteur* v = face_nouvelle(faces, u, hu, troisieme);
            if (v) v->type = TYPE_PASSE;
        }
    }
}

}  // namespace

void maille_traite_verticales(Couche* faces)
{
    Couche* hauts = maille_contexte.pts_haut;
    void* source = maille_contexte.source;
    if (rec_type(faces, 'Q') == 0 || rec_type(hauts, 'Q') == 0 || rec_type(source, 8182) == 0) return;
    if (!vc_premier(hauts)) return;
    // 1. The upper points by height, repeats left out.
    {
        CTri tri;
        tri.SetFunc("Z1", CleTriVect);
        if (vc_tri_charge(hauts, &tri, "~BIS") > 0) vc_tri_applique(&tri, hauts->projet);
    }
    // 2.
    for (Vecteur* p = vc_premier(hauts); p; p = vect_suivant(hauts, p)) {
        if (p->type != VC_POINT) continue;
        VariablesGardees variables(0);
        variables_generales.V3D = 1;
        Sommets s{point_vecteur(p, 0), {}};
        Boite b{};
        const int32_t ip[3] = {s.u.x, s.u.y, s.u.z};
        boite_ipoint(&b, ip, 2);
        vc_boite_parametre(source, &b, vt_masque(VC_LIGNE, -1), 0, ligneAuPoint, &s, 1);
        variables_generales.V3D = 0;
        for (Vecteur* l : s.lignes) leveMur(faces, s.u, l);
    }
    // 3. The faces to treat only lose their mark here: one walk meets them
    // in layer order.
    {
        VariablesGardees variables(0);
        variables_generales.V3D = 0;
        for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f))
            if (f->type == VC_FACE3 && (f->dg[0] & A_TRAITER)) repand(faces, f);
    }
    // 4.
    vc_boite_recalcule(faces, 1);
    // 5.
    {
        VariablesGardees variables(0);
        variables_generales.V3D = 0;
        for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f))
            if (f->type == VC_FACE3 && (f->dg[0] & (bitSommet(0) | bitSommet(1) | bitSommet(2)))) ferme(faces, f);
        // 6.
        for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f))
            if (f->type == TYPE_PASSE) f->type = VC_FACE3;
    }
}

}  // namespace terrain
