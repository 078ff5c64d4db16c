// The criteria table of the mesh, the circle through three points, the
// two criteria and the improvement pass.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wyn/channels/Entites.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/MaillageInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"

namespace terrain {

const CritereMaillage criteres_maillage[] = {
    {"FORME", FORME, nullptr, "Forme des faces"},
    {"LPENTE", LPENTE, FORME, "Rapport pente/forme entre faces, avec coeff de pente"},
    {"", nullptr, nullptr, "Fin du tableau"},
};

int maille_criteres_liste()
{
    _print("\n");
    int n = 0;
    for (const CritereMaillage* c = criteres_maillage; c->fonction; ++c, ++n) _print("%-15s  %s\n", c->nom, c->aide);
    _print("\n%d fonction%s listée%s...   ", n, ut_pluriel(n, "", "s"), ut_pluriel(n, "", "s"));
    return n;
}

namespace {

double arrondiLoin(double v)
{
    return v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5);
}

// The coordinate of a point along an axis (0 x, 1 y).
double axe(const Ipt& p, int a)
{
    return a ? p.y : p.x;
}

}  // namespace

namespace {

// The centre, its offset from the first point (m) and the squared radius
// (m²) of a circle before the margin.
struct Centre {
    double cx, cy, dx, dy, r2;
};

// A circle over 10 km (k.r2 > 1e8) around a triangle of less than 100 m²
// replaced by one of 10 km on the side of the computed centre (rare: kept
// out of the passes' way).
[[gnu::noinline, gnu::cold]] Centre plafonne(const Ipt& A, const Ipt& B, const Ipt& C, Centre k)
{
    if (!(std::fabs(double(aire2(A, B, C))) / 2 * 1e-8 < 100)) return k;
    const int a = std::llabs(int64_t(A.y) - B.y) > std::llabs(int64_t(A.x) - B.x) ? 1 : 0;
    const Ipt* p[3] = {&A, &B, &C};
    int v = 2;
    for (int i = 0; i < 2; ++i) {
        const double u = axe(*p[i], a), s = axe(*p[(i + 1) % 3], a), t = axe(*p[(i + 2) % 3], a);
        if ((u - s) * (u - t) <= 0) {
            v = i;
            break;
        }
    }
    const Ipt& V = *p[v];
    const Ipt& W = *p[(v + 1) % 3];
    const double l = std::sqrt(k.r2);
    k.dx = k.dx * 10000 / l;
    k.dy = k.dy * 10000 / l;
    if ((double(W.y) - V.y) * (k.cx - V.x) + (double(W.x) - V.x) * (V.y - k.cy) < 0) {
        k.dx = -k.dx;
        k.dy = -k.dy;
    }
    k.cx = V.x + arrondiLoin(k.dx * 10000);
    k.cy = V.y + arrondiLoin(k.dy * 10000);
    k.r2 = 1e8;
    return k;
}

[[gnu::noinline, gnu::cold]] Centre plafonne(double ax, double ay, double bx, double by, double cx, double cy, Centre k)
{
    const auto ip = [](double x, double y) { return Ipt{int32_t(x), int32_t(y), 0}; };
    return plafonne(ip(ax, ay), ip(bx, by), ip(cx, cy), k);
}

// a when c, else b, without a branch (c is as likely as not).
inline double choisit(bool c, double a, double b)
{
    const uint64_t m = 0 - uint64_t(c);
    return std::bit_cast<double>((std::bit_cast<uint64_t>(a) & m) | (std::bit_cast<uint64_t>(b) & ~m));
}

// a when |u| > |v|, else b, without a branch and, where the vector unit is
// there, without leaving its registers (the circle's latency runs through
// it).
inline double choisitPlusGrand(double u, double v, double a, double b)
{
#if defined(__SSE2__)
    const __m128d signe = _mm_set_sd(-0.0);
    const __m128d m = _mm_cmpgt_sd(_mm_andnot_pd(signe, _mm_set_sd(u)), _mm_andnot_pd(signe, _mm_set_sd(v)));
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(a)), _mm_andnot_pd(m, _mm_set_sd(b))));
#else
    return choisit(std::fabs(u) > std::fabs(v), a, b);
#endif
}

// The body of maille_cercle on the plan coordinates of the three points
// (integers, exact as doubles), inlined into the passes.
inline Cercle cercle3(double ax, double ay, double bx, double by, double cx, double cy)
{
    double m1 = ay == by ? 1e10 : -(bx - ax) / (by - ay);
    const double m2 = by == cy ? 1e10 : -(cx - bx) / (cy - by);
    double diviseur = m1 - m2;
    if (diviseur == 0) {
        m1 += 1e-10;
        diviseur = 1e-10;
    }
    const double mx1 = (ax + bx) / 2, my1 = (ay + by) / 2;
    const double mx2 = (bx + cx) / 2, my2 = (by + cy) / 2;
    const double k1 = my1 - m1 * mx1, k2 = my2 - m2 * mx2;
    Centre k;
    k.cx = (k2 - k1) / diviseur;
    // The height on the bisector of the smaller absolute slope.
    k.cy = choisitPlusGrand(m2, m1, m1 * k.cx + k1, m2 * k.cx + k2);
    k.dx = (k.cx - ax) * 0.0001;
    k.dy = (k.cy - ay) * 0.0001;
    k.r2 = k.dx * k.dx + k.dy * k.dy;
    if (k.r2 > 1e8) k = plafonne(ax, ay, bx, by, cx, cy, k);
    return {k.cx, k.cy, k.r2 - (std::fabs(k.dx) + std::fabs(k.dy)) * 0.0001};
}

}  // namespace

void maille_cercle(const Ipt& A, const Ipt& B, const Ipt& C, Cercle& cercle)
{
    cercle = cercle3(A.x, A.y, B.x, B.y, C.x, C.y);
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
    maille_cercle(sommet(n, 0), sommet(n, 1), sommet(n, 2), c);
    return dedans(c, sommet(f, prec(k)));
}

bool LPENTE(Vecteur* f, int k, Vecteur* n, int j, double coefficient)
{
    if (!n) return false;
    const Ipt a = sommet(f, k), b = sommet(f, suiv(k)), c = sommet(f, prec(k)), d = sommet(n, prec(j));
    Cercle cercle;
    maille_cercle(a, b, c, cercle);
    const bool interieur = dedans(cercle, d);
    constexpr uint8_t pres = BITS_RUPTURE | TOUCHE;
    if (!(drapeaux(f) & pres) && !(drapeaux(n) & pres)) return interieur;
    if (a.z == b.z && b.z == c.z && c.z == d.z) return interieur;
    const int64_t p = aire2(a, d, c), q = aire2(b, c, d);
    if (p <= 0 || q <= 0) return false;
    const double sab = pente(a, b), scd = pente(c, d);
    if ((sab < scd) == interieur) return interieur;
    const int64_t p2 = aire2(a, b, c), q2 = aire2(b, a, d);
    return double(std::min(p, q)) / carre(c, d) + coefficient * scd >
           double(std::min(p2, q2)) / carre(a, b) + coefficient * sab;
}

namespace {

// The pass mark byte (dg_sauve[1]) of a face of the layer while the
// passes run: PROPRE, the face was examined without a swap and neither it
// nor a neighbour changed since (the walk skips it); NON(k), the criterion
// answered no (or the swap would have made a flat face) across edge k, and
// neither face changed since: the answer would be the same, so it is not
// asked again when the face is examined anew.
constexpr uint8_t PROPRE = 1;
constexpr uint8_t NON_TOUS = 2 | 4 | 8;
constexpr uint8_t non(int k)
{
    return static_cast<uint8_t>(2 << k);
}

bool dans(const Vecteur* v, const Couche* couche)
{
    return v->bloc->groupe->couche == couche;
}

// A neighbour of another layer taken into the face layer: the copy takes
// its links both ways, the original goes. The copy keeps the clean mark it
// had there (and nothing else); what its new neighbours knew of the edge
// is forgotten.
Vecteur* rapatrie(Vecteur* n, Couche* faces)
{
    Vecteur* copie = vect_copie_vc(n, faces, 1);
    if (!copie) return nullptr;
    face_reporte_liens(n, copie);
    vect_supprime(n);
    copie->dg_sauve[1] = copie->dg_sauve[1] == PROPRE ? PROPRE : 0;
    for (int k = 0; k < 3; ++k)
        if (Vecteur* g = lien(copie, k); g && dans(g, faces))
            for (int r = 0; r < 3; ++r)
                if (lien(g, r) == copie) g->dg_sauve[1] = static_cast<uint8_t>(g->dg_sauve[1] & ~non(r));
    return copie;
}

// f has just changed: it is examined again with all its edges, and so are
// its neighbours, which forget what they knew of their edge with f (their
// blocks are to be walked again). A neighbour of another layer (none in a
// closed layer) gets a mark byte of 0.
void oublie(Vecteur* f, const Couche* faces, bool fermee, SuiviPasses* suivi)
{
    // Only a face that was clean can be in a block not to walk.
    if (suivi && (f->dg_sauve[1] & PROPRE)) suivi->marque(f);
    f->dg_sauve[1] = 0;
    for (int k = 0; k < 3; ++k) {
        Vecteur* g = lien(f, k);
        if (!g) continue;
        if (suivi && (g->dg_sauve[1] & PROPRE) && g->type == VC_FACE3) suivi->marque(g);
        uint8_t m = g->dg_sauve[1] & NON_TOUS;
        if (m) {
            for (int r = 0; r < 3; ++r)
                if (lien(g, r) == f) m = static_cast<uint8_t>(m & ~non(r));
            if (m && !fermee && !dans(g, faces)) m = 0;
        }
        g->dg_sauve[1] = m;
    }
}

// FORME of the table, inlined, the coordinates read in place.
inline bool forme(const Vecteur* f, int k, const Vecteur* n)
{
    const VecteurFace3* q = fc(n);
    const Cercle c = cercle3(q->pts[0][0], q->pts[0][1], q->pts[1][0], q->pts[1][1], q->pts[2][0], q->pts[2][1]);
    const VecteurFace3* p = fc(f);
    const int i = prec(k);
    const double dx = (p->pts[i][0] - c.x) * 0.0001, dy = (p->pts[i][1] - c.y) * 0.0001;
    return dx * dx + dy * dy < c.r2;
}

}  // namespace

namespace {

size_t hacheGroupe(const GroupeBlocs* g, size_t masque)
{
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(g)) * 0x9E3779B97F4A7C15ull) >> 40) & masque;
}

}  // namespace

SuiviPasses::SuiviPasses(Couche* faces)
{
    size_t n = 0;
    for (const GroupeBlocs* g = faces->premier_groupe; g; g = g->suivant) {
        ++n;
        faces_ += g->vecteurs;
    }
    size_t taille = 16;
    while (taille < 2 * n) taille *= 2;
    groupes_.assign(taille, nullptr);
    rangs_.assign(taille, 0);
    blocs_.assign(n * 50, nullptr);
    uint32_t r = 0;
    for (GroupeBlocs* g = faces->premier_groupe; g; g = g->suivant, ++r) {
        size_t h = hacheGroupe(g, taille - 1);
        while (groupes_[h]) h = (h + 1) & (taille - 1);
        groupes_[h] = g;
        rangs_[h] = r;
        for (int i = 0; i < 50 && g->blocs[i].groupe; ++i)
            if (g->blocs[i].tampon && g->blocs[i].dernier) blocs_[size_t(r) * 50 + size_t(i)] = &g->blocs[i];
    }
    // With slots of one size (seen on the first whole walk), a face's place
    // in its block follows from its address.
    pas_ = uint32_t(vc_taille_base(VC_FACE3) + faces->taille_attributs);
    a_verifier_ = faces->taille_bloc / pas_ <= 64;
    inverse_ = ((uint64_t(1) << 32) + pas_ - 1) / pas_;
    a_voir_.assign(n * 50 + 1, ~uint64_t(0));
    examinees_ = faces_;
}

uint32_t SuiviPasses::calcule(const BlocVecteurs* b)
{
    const GroupeBlocs* g = b->groupe;
    const size_t masque = groupes_.size() - 1;
    for (size_t h = hacheGroupe(g, masque);; h = (h + 1) & masque) {
        if (groupes_[h] == g) return rangs_[h] * 50 + uint32_t(b - g->blocs);
        if (!groupes_[h]) break;
    }
    eteint_ = true;
    std::fill(a_voir_.begin(), a_voir_.end(), ~uint64_t(0));
    return uint32_t(a_voir_.size() - 1);
}

int maille_passe(Couche* faces, critere_fn critere, double coefficient, const IndexRuptures* index,
                 SuiviPasses* suivi)
{
    int echanges = 0;
    const bool estForme = critere == FORME;
    const bool fermee = index && index->fermee();
    // The layer's own chain (every slot in layer order, deleted ones with
    // type 0): the walk reads nothing else of a clean face. The neighbours
    // of the face kAvance slots ahead are fetched into the cache meanwhile:
    // the slots come in order, but a neighbour across the sweep's front was
    // made long before.
    // A block without a face to examine is passed over whole (the
    // follow-up of a closed layer).
    constexpr int kAvance = 24;
    if (!fermee) suivi = nullptr;
    Vecteur* devant = nullptr;
    int ecart = 0;  // slots from f to devant
    const BlocVecteurs* bloc = nullptr;
    size_t examinees = 0;
    const auto examine = [&](Vecteur* f) {
        if (f->type != VC_FACE3 || f->marque != MARQUE_VIVANT) return;
        uint8_t etat = f->dg_sauve[1];
        if (etat & PROPRE) return;
        ++examinees;
        bool eligible = false, echange = false;
        for (int k = 0; k < 3; ++k) {
            Vecteur* n = lien(f, k);
            if (!n || est_rupture(f, k)) continue;
            if (etat & non(k)) {
                // Its back link and its layer are those it had; only its
                // pass mark may have come since.
                if (!eligible) eligible = n->type == VC_FACE3;
                continue;
            }
            if (n->type != VC_FACE3 || n->marque != MARQUE_VIVANT) continue;
            const int j = cote_retour(n, f);
            if (j < 0) continue;
            eligible = true;
            if (!fermee && !dans(n, faces) && !(n = rapatrie(n, faces))) continue;
            // A swap would relink n's other neighbours: fetched while the
            // criterion computes.
            for (int r = 1; r < 3; ++r)
                if (const char* g = reinterpret_cast<const char*>(lien(n, (j + r) % 3))) {
                    __builtin_prefetch(g);
                    __builtin_prefetch(g + 47);
                    __builtin_prefetch(g + 93);
                }
            if (estForme ? !forme(f, k, n) : !critere(f, k, n, j, coefficient)) {
                etat |= non(k);
                continue;
            }
            // Never a swap that makes a flat or reversed face: the circle
            // capped at 10 km no longer passes through the vertices, so a
            // vertex inside it says nothing of the quad's convexity.
            const Ipt a = sommet(f, k), b = sommet(f, suiv(k)), c = sommet(f, prec(k)), d = sommet(n, prec(j));
            if (aire2(a, d, c) <= 0 || aire2(b, c, d) <= 0) {
                etat |= non(k);
                continue;
            }
            face_echange(f, k, n, j, false);
            ++echanges;
            // f is examined again in the next pass, the walk being past it.
            if (suivi) suivi->marque(f);
            face_marque_touche(f, index);
            if (!(drapeaux(f) & TOUCHE)) ecrit_drapeaux(n, static_cast<uint8_t>(drapeaux(n) | TOUCHE));
            else face_marque_touche(n, index);
            oublie(f, faces, fermee, suivi);
            oublie(n, faces, fermee, suivi);
            echange = true;
            break;
        }
        if (!eligible) f->type = TYPE_PASSE;
        else if (!echange) f->dg_sauve[1] = static_cast<uint8_t>(etat | PROPRE);
    };
    if (suivi && suivi->clairseme()) {
        // Few faces to examine: each is reached from its block and place,
        // in layer order all the same; those marked ahead meanwhile are
        // examined in this pass, as the walk would.
        const auto& blocs = suivi->blocs();
        const size_t pas = suivi->pas();
        for (size_t i = 0; i < blocs.size(); ++i) {
            const BlocVecteurs* b = blocs[i];
            if (!b) continue;
            for (uint64_t m = suivi->prend_places(i); m;) {
                const unsigned p = unsigned(__builtin_ctzll(m));
                m &= m - 1;
                auto* f = reinterpret_cast<Vecteur*>(b->tampon + size_t(p) * pas);
                if (f > b->dernier) break;
                examine(f);
                m |= suivi->prend_apres(i, p);
            }
        }
    } else {
        const bool verifie = suivi && suivi->a_verifier();
        const size_t pas = suivi ? suivi->pas() : 0;
        bool entiere = true, uniformes = true;
        size_t place = 0;
        for (Vecteur* f = vc_premier(faces); f; f = f->suivant, --ecart) {
            if (suivi && f->bloc != bloc) {
                bloc = f->bloc;
                place = 0;
                if (!suivi->prend(bloc)) {
                    entiere = false;
                    f = bloc->dernier;
                    ecart = 0;
                    continue;
                }
            } else ++place;
            if (verifie && (place >= 64 || reinterpret_cast<char*>(f) != bloc->tampon + place * pas)) uniformes = false;
            if (ecart <= 0) {
                devant = f;
                ecart = 0;
            }
            for (; ecart < kAvance && devant; ++ecart, devant = devant->suivant)
                if (devant->type == VC_FACE3 && !(devant->dg_sauve[1] & PROPRE))
                    for (int k = 0; k < 3; ++k)
                        if (const char* n = reinterpret_cast<const char*>(lien(devant, k))) {
                            __builtin_prefetch(n);
                            __builtin_prefetch(n + 47);
                            __builtin_prefetch(n + 93);
                        }
            examine(f);
        }
        if (verifie && entiere) suivi->verifie(uniformes);
    }
    if (suivi) suivi->examinees(examinees);
    return echanges;
}

void maille_passes_efface(Couche* faces)
{
    for (Vecteur* f = vc_premier(faces); f; f = suivant_vivant(f)) {
        if (vc_type_base(f->type) != VC_FACE3) continue;
        f->type = VC_FACE3;
        f->dg_sauve[1] = 0;
    }
}

}  // namespace terrain
