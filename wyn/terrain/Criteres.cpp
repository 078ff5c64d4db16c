// The criteria table of the mesh, the circle through three points, the
// two criteria and the improvement pass.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "wyn/channels/Entites.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"

namespace terrain {

// Keeps a table of the swap criteria that can be chosen by name, and runs the pass that applies
// one of them to a face layer. maille_passe offers inner edges to the criterion, which judges the
// quad of the two faces by a circumscribed circle, and swaps the diagonal on a yes. The pass keeps
// its state in the faces themselves: a raised type when no edge can be swapped, dg_sauve[1] when
// the face was examined without a swap. maille_passes_efface clears both marks, without which a
// later pass skips those faces.
const CritereMaillage criteres_maillage[] = {
    {"FORME", FORME, nullptr, "Forme des faces"},
    {"LPENTE", LPENTE, FORME, "Rapport pente/forme entre faces, avec coeff de pente"},
    {"", nullptr, nullptr, "Fin du tableau"},
};

int maille_criteres_liste()
{
    _print("\n");
    int n = 0;
    // The row with a null function ends the walk, so a new criterion goes above it.
    for (const CritereMaillage* c = criteres_maillage; c->fonction; ++c, ++n) _print("%-15s  %s\n", c->nom, c->aide);
    _print("\n%d fonction%s listée%s...   ", n, ut_pluriel(n, "", "s"), ut_pluriel(n, "", "s"));
    return n;
}

namespace {

double arrondiLoin(double v)
{
    // Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    return v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5);
}

// The coordinate of a point along an axis (0 x, 1 y).
double axe(const Ipt& p, int a)
{
    return a ? p.y : p.x;
}

}  // namespace

// The centre is where the perpendicular bisectors of A-B and B-C meet. It is left in base units
// while r2 is in m², the mix that dedans expects.
void maille_cercle(const Ipt& A, const Ipt& B, const Ipt& C, Cercle& cercle)
{
    // An edge level in y has a vertical bisector; a slope of 1e10 stands for it and avoids the
    // division by zero.
    double m1 = A.y == B.y ? 1e10 : -(double(B.x) - A.x) / (double(B.y) - A.y);
    const double m2 = B.y == C.y ? 1e10 : -(double(C.x) - B.x) / (double(C.y) - B.y);
    double diviseur = m1 - m2;
    // Parallel bisectors, as with aligned points, get a tiny divisor instead of a division by
    // zero.
    if (diviseur == 0) {
        m1 += 1e-10;
        diviseur = 1e-10;
    }
    const double mx1 = (double(A.x) + B.x) / 2, my1 = (double(A.y) + B.y) / 2;
    const double mx2 = (double(B.x) + C.x) / 2, my2 = (double(B.y) + C.y) / 2;
    const double k1 = my1 - m1 * mx1, k2 = my2 - m2 * mx2;
    double cx = (k2 - k1) / diviseur;
    // The flatter bisector gives y, because a steep slope would multiply the rounding error of cx.
    double cy = std::fabs(m2) > std::fabs(m1) ? m1 * cx + k1 : m2 * cx + k2;
    double dx = (cx - A.x) * 0.0001, dy = (cy - A.y) * 0.0001;
    double r2 = dx * dx + dy * dy;
    // A radius beyond 10 km on a face under 100 m² means a sliver whose centre is mostly rounding
    // error. The centre is then set 10 km from the sliver's middle vertex, in the direction
    // already found.
    if (r2 > 1e8 && std::fabs(double(aire2(A, B, C))) / 2 * 1e-8 < 100) {
        const int a = std::llabs(int64_t(A.y) - B.y) > std::llabs(int64_t(A.x) - B.x) ? 1 : 0;
        const Ipt* p[3] = {&A, &B, &C};
        int v = 2;
        for (int i = 0; i < 2; ++i) {
            const double u = axe(*p[i], a), s = axe(*p[(i + 1) % 3], a), t = axe(*p[(i + 2) % 3], a);
            // A product of zero or less puts this vertex between the other two along the longer
            // axis of A-B; vertex 2 is taken when neither of the first two qualifies.
            if ((u - s) * (u - t) <= 0) {
                v = i;
                break;
            }
        }
        const Ipt& V = *p[v];
        const Ipt& W = *p[(v + 1) % 3];
        const double l = std::sqrt(r2);
        dx = dx * 10000 / l;
        dy = dy * 10000 / l;
        // This is aire2 of V, W and the centre. A negative value puts the centre on the outer side
        // of edge V-W of a clockwise face, so the direction is reversed.
        if ((double(W.y) - V.y) * (cx - V.x) + (double(W.x) - V.x) * (V.y - cy) < 0) {
            dx = -dx;
            dy = -dy;
        }
        cx = V.x + arrondiLoin(dx * 10000);
        cy = V.y + arrondiLoin(dy * 10000);
        r2 = 1e8;
    }
    cercle.x = cx;
    cercle.y = cy;
    // The slight reduction keeps a point lying on the circle from counting as inside, so
    // cocircular quads do not swap back and forth. With dx 30 and dy 40, r2 goes from 2500 to
    // 2499.993.
    cercle.r2 = r2 - (std::fabs(dx) + std::fabs(dy)) * 0.0001;
}

namespace {

// Strictly inside the circle, squared distances in m².
bool dedans(const Cercle& c, const Ipt& p)
{
    const double dx = (p.x - c.x) * 0.0001, dy = (p.y - c.y) * 0.0001;
    return dx * dx + dy * dy < c.r2;
}

double pente(const Ipt& a, const Ipt& b)
{
    // Two points at the same place in plan give slope 0, not an infinite one.
    const double l = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    return l > 0 ? std::fabs(double(b.z) - a.z) / l : 0;
}

double carre(const Ipt& a, const Ipt& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

}  // namespace

bool FORME(Vecteur* f, int k, Vecteur* n, int, double)
{
    if (!n) return false;
    Cercle c;
    // The circle is the neighbour's, and the vertex tested is the one of f opposite edge k.
    maille_cercle(sommet(n, 0), sommet(n, 1), sommet(n, 2), c);
    return dedans(c, sommet(f, prec(k)));
}

bool LPENTE(Vecteur* f, int k, Vecteur* n, int j, double coefficient)
{
    if (!n) return false;
    // The quad is a, b, c from f and d from n: a-b is the present diagonal, c-d the one a swap
    // would make.
    const Ipt a = sommet(f, k), b = sommet(f, suiv(k)), c = sommet(f, prec(k)), d = sommet(n, prec(j));
    Cercle cercle;
    maille_cercle(a, b, c, cercle);
    const bool interieur = dedans(cercle, d);
    constexpr uint8_t pres = BITS_RUPTURE | TOUCHE;
    // Away from break lines the shape alone decides, as it does below when the four heights are
    // equal.
    if (!(drapeaux(f) & pres) && !(drapeaux(n) & pres)) return interieur;
    if (a.z == b.z && b.z == c.z && c.z == d.z) return interieur;
    const int64_t p = aire2(a, d, c), q = aire2(b, c, d);
    // The two faces after a swap must both stay clockwise, which fails when the quad is not
    // convex.
    if (p <= 0 || q <= 0) return false;
    const double sab = pente(a, b), scd = pente(c, d);
    // The steeper diagonal is the preferred one. When shape and slope agree, that answer stands;
    // only a disagreement is weighed below.
    if ((sab < scd) == interieur) return interieur;
    const int64_t p2 = aire2(a, b, c), q2 = aire2(b, a, d);
    // Each score is the lower face height over the diagonal's length, plus the weighted slope. A
    // 10 m diagonal whose lower face is 5 m high, with slope 0.2 and coefficient 2, scores 0.5 +
    // 0.4 = 0.9.
    return double(std::min(p, q)) / carre(c, d) + coefficient * scd >
           double(std::min(p2, q2)) / carre(a, b) + coefficient * sab;
}

namespace {

// A neighbour of another layer taken into the face layer: the copy takes
// its links both ways, the original goes.
Vecteur* rapatrie(Vecteur* n, Couche* faces)
{
    Vecteur* copie = vect_copie_vc(n, faces, 1);
    if (!copie) return nullptr;
    face_reporte_liens(n, copie);
    vect_supprime(n);
    return copie;
}

}  // namespace

namespace {

constexpr uint8_t PROPRE = 1;

// f and its neighbours to be examined again.
void salit(Vecteur* f)
{
    f->dg_sauve[1] = 0;
    for (int k = 0; k < 3; ++k)
        if (Vecteur* n = lien(f, k)) n->dg_sauve[1] = 0;
}

}  // namespace

int maille_passe(Couche* faces, critere_fn critere, double coefficient, const IndexRuptures* index)
{
    int echanges = 0;
    // The layer's own chain (every slot in layer order, deleted ones with
    // type 0): the walk reads nothing else of a clean face.
    for (Vecteur* f = vc_premier(faces); f; f = f->suivant) {
        if (f->type != VC_FACE3 || f->marque != MARQUE_VIVANT || f->dg_sauve[1] == PROPRE) continue;
        bool eligible = false, echange = false;
        for (int k = 0; k < 3; ++k) {
            Vecteur* n = lien(f, k);
            if (!n || n->type != VC_FACE3 || n->marque != MARQUE_VIVANT || est_rupture(f, k)) continue;
            const int j = cote_retour(n, f);
            if (j < 0) continue;
            eligible = true;
            // The swap must write into this layer, so a foreign neighbour is replaced by its copy
            // and n names that copy from here on; the original is deleted.
            if (n->bloc->groupe->couche != faces && !(n = rapatrie(n, faces))) continue;
            if (!critere(f, k, n, j, coefficient)) continue;
            // Never a swap that makes a flat or reversed face: the circle
            // capped at 10 km no longer passes through the vertices, so a
            // vertex inside it says nothing of the quad's convexity.
            const Ipt a = sommet(f, k), b = sommet(f, suiv(k)), c = sommet(f, prec(k)), d = sommet(n, prec(j));
            if (aire2(a, d, c) <= 0 || aire2(b, c, d) <= 0) continue;
            // Boxes are not widened here, so they have to be recomputed before a search by box
            // relies on them.
            face_echange(f, k, n, j, false);
            ++echanges;
            // The swap leaves bit 6 alone though f has a new vertex, and LPENTE reads that bit.
            face_marque_touche(f, index);
            if (!(drapeaux(f) & TOUCHE)) ecrit_drapeaux(n, static_cast<uint8_t>(drapeaux(n) | TOUCHE));
            else face_marque_touche(n, index);
            // Faces around the swap lose their clean mark: those further down the chain are seen
            // again in this pass, the earlier ones in the next.
            salit(f);
            salit(n);
            echange = true;
            break;
        }
        // A face without a swappable edge leaves the walk until maille_passes_efface restores its
        // type.
        if (!eligible) f->type = TYPE_PASSE;
        else if (!echange) f->dg_sauve[1] = PROPRE;
    }
    return echanges;
}

void maille_passes_efface(Couche* faces)
{
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        // The base type is compared so that faces carrying the pass mark are reached too.
        if (vc_type_base(f->type) != VC_FACE3) continue;
        f->type = VC_FACE3;
        f->dg_sauve[1] = 0;
    }
}

}  // namespace terrain
