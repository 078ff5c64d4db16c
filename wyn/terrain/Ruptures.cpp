// Break lines forced into the mesh as edges, and the faces that touch them.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "wyn/host/Wyn.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/MaillageInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"

namespace terrain {

namespace {

// A line of "#REJETS" with its unit normal: s(q) > 0 right of its
// direction, 0 within one unit of it.
struct Ligne {
    Ipt p0, p1;
    double a = 0, b = 0, c = 0;
    uint8_t drapeau = 0;

    int64_t s(const Ipt& q) const { return static_cast<int64_t>(std::trunc(a * q.x + b * q.y + c)); }
    // The break-line bits of an edge on this line (wall foot with flag 1).
    uint8_t bits() const { return static_cast<uint8_t>((drapeau & 1) ? 9 : 1); }
};

// One face crossed: the edge through which the line leaves it and the
// index of that edge in the next face.
struct Croisee {
    Vecteur* face;
    int sortie;
    int entree;
};

enum class Trouve { rien, le_long, croise };

struct Recherche {
    const Ligne* l;
    long borne;
    Trouve resultat = Trouve::rien;
    std::vector<Croisee>* liste;
};

void marqueCote(Vecteur* f, int k, uint8_t bits)
{
    ecrit_bits_cote(f, k, static_cast<uint8_t>(bits_cote(f, k) | bits));
    if (Vecteur* n = lien(f, k)) {
        const int j = cote_retour(n, f);
        if (j >= 0) ecrit_bits_cote(n, j, static_cast<uint8_t>(bits_cote(n, j) | bits));
    }
}

// The faces crossed from the corner at vertex i of f; false when the line
// leaves the mesh, a back link is missing or the walk runs too long.
bool collecte(const Ligne& l, Vecteur* f, int i, long borne, std::vector<Croisee>& liste)
{
    liste.clear();
    Vecteur* courante = f;
    int sortie = suiv(i);
    for (long n = 0;; ++n) {
        if (n > borne) {
            _print("erreur conception de face voir VORMANEL 3dmaille\n");
            return false;
        }
        Vecteur* g = lien(courante, sortie);
        const int e = cote_retour(g, courante);
        if (!g || e < 0 || g->type != VC_FACE3) return false;
        liste.push_back({courante, sortie, e});
        const Ipt r = sommet(g, prec(e));
        const int64_t sr = l.s(r);
        if (sr == 0 || proche1(r, l.p1)) {
            liste.push_back({g, -1, -1});
            return true;
        }
        courante = g;
        sortie = sr < 0 ? prec(e) : suiv(e);
    }
}

int chercheDepart(Vecteur* f, void* p)
{
    auto* r = static_cast<Recherche*>(p);
    if (f->type != VC_FACE3) return 1;
    const Ligne& l = *r->l;
    for (int i = 0; i < 3; ++i) {
        if (!meme_plan(sommet(f, i), l.p0)) continue;
        const int64_t sp = l.s(sommet(f, suiv(i))), sq = l.s(sommet(f, prec(i)));
        if (sp > 0 || sq < 0) continue;
        if (sp == 0 || sq == 0) {
            marqueCote(f, sp == 0 ? i : prec(i), l.bits());
            r->resultat = Trouve::le_long;
            return 0;
        }
        if (collecte(l, f, i, r->borne, *r->liste)) {
            r->resultat = Trouve::croise;
            return 0;
        }
    }
    return 1;
}

double hauteurSurLigne(const Ligne& l, const Ipt& x)
{
    const int64_t dx = int64_t(l.p1.x) - l.p0.x, dy = int64_t(l.p1.y) - l.p0.y;
    const bool parY = std::llabs(dx) <= std::llabs(dy);
    const double etendue = double(parY ? dy : dx);
    const double u = double(parY ? int64_t(x.y) - l.p0.y : int64_t(x.x) - l.p0.x);
    return l.p0.z + u * (double(l.p1.z) - l.p0.z) / etendue;
}

Vecteur* copieFace(Vecteur* f, Couche* faces)
{
    Vecteur* c = vect_copie_vc(f, faces, 1);
    if (!c) throw ManqueMemoire();
    return c;
}

void relie(Vecteur* f, int k, Vecteur* n, int j)
{
    ecrit_lien(f, k, n);
    ecrit_lien(n, j, f);
}

// Where the line crosses the edge from P to Q (on either side of it).
Ipt pointCoupe(const Ligne& l, const Ipt& P, const Ipt& Q)
{
    const int64_t sp = l.s(P), sq = l.s(Q);
    const double t = double(sp) / double(sp - sq);
    Ipt X;
    X.x = static_cast<int32_t>(P.x + static_cast<int64_t>(std::trunc((double(Q.x) - P.x) * t)));
    X.y = static_cast<int32_t>(P.y + static_cast<int64_t>(std::trunc((double(Q.y) - P.y) * t)));
    X.z = static_cast<int32_t>(std::llround(hauteurSurLigne(l, X)));
    return X;
}

// The points of the first n crossed edges, each checked so that the four
// faces its cut makes have a positive area (a point that the truncation
// puts onto an end of its edge would make flat faces); false when one is
// not.
bool pointsCoupes(const Ligne& l, const std::vector<Croisee>& liste, size_t n, std::vector<Ipt>& points)
{
    points.clear();
    for (size_t i = 0; i < n; ++i) {
        Vecteur* F = liste[i].face;
        const int k = liste[i].sortie;
        const Ipt P = sommet(F, k), Q = sommet(F, suiv(k));
        const Ipt C = i == 0 ? sommet(F, prec(k)) : points.back();
        const Ipt D = sommet(liste[i + 1].face, prec(liste[i].entree));
        const Ipt X = pointCoupe(l, P, Q);
        if (aire2(P, X, C) <= 0 || aire2(X, Q, C) <= 0 || aire2(Q, X, D) <= 0 || aire2(X, P, D) <= 0) return false;
        points.push_back(X);
    }
    return true;
}

// The crossed edge between liste[i] and liste[i+1] cut at X, both faces
// split in two there; the new edge from the previous vertex on the line is
// a break-line edge. The next record is moved onto the part that holds its
// exit edge.
void coupe(const Ligne& l, Couche* faces, std::vector<Croisee>& liste, size_t i, const Ipt& X)
{
    Vecteur* F = liste[i].face;
    Vecteur* G = liste[i + 1].face;
    const int k = liste[i].sortie, j = liste[i].entree;
    const int k1 = suiv(k), k2 = prec(k), j1 = suiv(j), j2 = prec(j);
    const uint8_t coupee = bits_cote(F, k), coupeeG = bits_cote(G, j);
    Vecteur* F2 = copieFace(F, faces);
    Vecteur* G2 = copieFace(G, faces);
    // F (P, X, C), F2 (X, Q, C), G (Q, X, D), G2 (X, P, D).
    ecrit_sommet(F, k1, X);
    ecrit_sommet(F2, k, X);
    ecrit_sommet(G, j1, X);
    ecrit_sommet(G2, j, X);
    // Outer neighbours first: those of F2 across Q-C and of G2 across P-D
    // came from F and G.
    if (Vecteur* o = lien(F2, k1)) {
        const int r = cote_retour(o, F);
        if (r >= 0) ecrit_lien(o, r, F2);
    }
    if (Vecteur* o = lien(G2, j1)) {
        const int r = cote_retour(o, G);
        if (r >= 0) ecrit_lien(o, r, G2);
    }
    relie(F, k, G2, j);
    relie(F, k1, F2, k2);
    relie(F2, k, G, j);
    relie(G, j1, G2, j2);
    const uint8_t b = l.bits();
    ecrit_bits_cote(F, k, coupee);
    ecrit_bits_cote(F, k1, b);
    ecrit_bits_cote(F2, k, coupee);
    ecrit_bits_cote(F2, k2, b);
    ecrit_bits_cote(G, j, coupeeG);
    ecrit_bits_cote(G, j1, 0);
    ecrit_bits_cote(G2, j, coupeeG);
    ecrit_bits_cote(G2, j2, 0);
    for (Vecteur* v : {F, F2, G, G2}) vect_boite_propage(v);
    Croisee& suite = liste[i + 1];
    if (suite.sortie == j1) suite.face = G2;
}

struct Marche {
    Couche* faces;
    int mode;
    long borne;
    int utilisees = 0;
    std::vector<Croisee> liste;
};

void traiteLigne(Vecteur* v, Marche& m)
{
    const auto* lv = reinterpret_cast<const VecteurLigne*>(v);
    Ligne l;
    l.p0 = {lv->pts[0][0], lv->pts[0][1], lv->pts[0][2]};
    l.p1 = {lv->pts[1][0], lv->pts[1][1], lv->pts[1][2]};
    l.drapeau = v->dg_sauve[0];
    const double dx = double(l.p1.x) - l.p0.x, dy = double(l.p1.y) - l.p0.y;
    const double L = std::hypot(dx, dy);
    if (L == 0) {
        vect_supprime(v);
        return;
    }
    l.a = dy / L;
    l.b = -dx / L;
    l.c = 0.01 - (l.a * l.p0.x + l.b * l.p0.y);
    Boite boite{};
    const int32_t p0[3] = {l.p0.x, l.p0.y, l.p0.z};
    boite_ipoint(&boite, p0, 5);
    Recherche r{&l, m.borne, Trouve::rien, &m.liste};
    vc_boite_parametre(m.faces, &boite, vt_masque(VC_FACE3, -1), 0, chercheDepart, &r, 1);
    if (r.resultat == Trouve::rien) {
        v->type = VC_LIGNE + 10;
        return;
    }
    if (r.resultat == Trouve::le_long) {
        vect_supprime(v);
        ++m.utilisees;
        return;
    }
    std::vector<Croisee>& liste = m.liste;
    for (bool avance = true; liste.size() > 2 && avance;) {
        avance = false;
        for (size_t i = 0; i + 1 < liste.size(); ++i) {
            Vecteur* F = liste[i].face;
            Vecteur* G = liste[i + 1].face;
            const int k = liste[i].sortie, j = liste[i].entree;
            // A break-line edge met on the way is kept (mend: never swap one).
            if (est_rupture(F, k)) continue;
            const Ipt a = sommet(F, k), b = sommet(F, suiv(k)), c = sommet(F, prec(k)), d = sommet(G, prec(j));
            if (aire2(b, c, d) <= 0 || aire2(a, d, c) <= 0) continue;
            const int64_t sc = l.s(c), sd = l.s(d);
            if ((sc < 0 && sd > 0) || (sc > 0 && sd < 0)) continue;
            face_echange(F, k, G, j);
            if (sc + sd > 0) {
                liste[i].entree = liste[i + 1].entree;
                liste.erase(liste.begin() + static_cast<long>(i) + 1);
            } else {
                if (i > 0) liste[i - 1].entree = j;
                liste.erase(liste.begin() + static_cast<long>(i));
            }
            avance = true;
            break;
        }
    }
    const size_t n = liste.size();
    bool rupture = est_rupture(liste[n - 2].face, liste[n - 2].sortie);
    if (n > 2 || rupture) {
        if (m.mode == 0) return;
        // Every crossed edge but the last is cut, then the last two faces
        // swapped; the last edge is cut too when it is a break-line edge,
        // which a swap would lose, or when the swap would not make two faces
        // of positive area (the points cut lie up to a unit or two off the
        // line). A cut that would make a flat face leaves the line unused.
        std::vector<Ipt> points;
        if (!rupture) {
            if (!pointsCoupes(l, liste, n - 2, points)) return;
            const Vecteur* F = liste[n - 2].face;
            const int k = liste[n - 2].sortie;
            const Ipt P = sommet(F, k), Q = sommet(F, suiv(k));
            const Ipt C = points.empty() ? sommet(F, prec(k)) : points.back();
            const Ipt d = sommet(liste[n - 1].face, prec(liste[n - 2].entree));
            rupture = aire2(P, d, C) <= 0 || aire2(Q, C, d) <= 0;
        }
        if (rupture && !pointsCoupes(l, liste, n - 1, points)) return;
        for (size_t i = 0; i < points.size(); ++i) coupe(l, m.faces, liste, i, points[i]);
        if (rupture) {
            // The last part of the line is now the edge from the last point
            // cut to the end vertex: the split last face's edge after its
            // entry.
            marqueCote(liste[n - 1].face, suiv(liste[n - 2].entree), l.bits());
            vect_supprime(v);
            ++m.utilisees;
            return;
        }
    }
    Vecteur* F = liste[n - 2].face;
    const int k = liste[n - 2].sortie, j = liste[n - 2].entree;
    Vecteur* G = liste[n - 1].face;
    face_echange(F, k, G, j);
    marqueCote(F, suiv(k), l.bits());
    vect_supprime(v);
    ++m.utilisees;
}

int ligneUne(Vecteur* v, void* p)
{
    if (v->type != VC_LIGNE) return 1;
    traiteLigne(v, *static_cast<Marche*>(p));
    return 2;
}

}  // namespace

int maille_ruptures(Couche* faces, Couche* lignes, int mode)
{
    Marche m{faces, mode, std::max<long>(vc_compte(faces, 0, 0), 16), 0, {}};
    vc_boite_parametre(lignes, nullptr, vt_masque(VC_LIGNE, -1), 0, ligneUne, &m, 1);
    return m.utilisees;
}

void maille_sommets_sur_lignes(Couche* faces, const IndexRuptures* index)
{
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f))
        if (f->type == VC_FACE3) face_marque_touche(f, index);
}

}  // namespace terrain
