// The contour engine: the search around a point, the follower and its node
// choice, the ray test, link segments and the marks left on the sources.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/ContoursInternes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Hachures.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace contours {

namespace {
// The indexes of the NoeudsIndexes alive, innermost last.
std::vector<const IndexExtremites*> indexes_vivants;
}  // namespace

// Walks the stack from its back, so that of two scopes alive on one layer the inner one serves.
// The match is on the pointer given: a scope opened on an application is not found when asked with
// one of its layers.
const IndexExtremites* index_noeuds(const void* couche)
{
    for (auto it = indexes_vivants.rbegin(); it != indexes_vivants.rend(); ++it)
        if ((*it)->cible() == couche) return *it;
    return nullptr;
}

// Copies 24 bytes, two points of three 32-bit coordinates, rather than pointing into the record,
// so no alignment of the field is assumed.
void points(const Vecteur* v, int32_t p[2][3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
}

// The base type is tested, so an arc turned into a link half by vc_liaisons still gives its angle.
// The field is read for arcs alone, since it belongs to VecteurArc.
double angle(const Vecteur* v)
{
    if (vc_type_base(v->type) != VC_ARC) return 0;
    double a;
    std::memcpy(&a, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), sizeof a);
    return a;
}

uint16_t mot(const Vecteur* v)
{
    uint16_t n;
    std::memcpy(&n, v->dg_sauve, sizeof n);
    return n;
}

// The word has two successive uses on a contour copy: the turn-back flag set by vc_suit_contour,
// then the ring number set by vc_liaisons. Whatever needs the first must run before the second is
// written.
void pose_mot(Vecteur* v, uint16_t n)
{
    std::memcpy(v->dg_sauve, &n, sizeof n);
}

// The attribute holds the pointer itself, as copie_suivie wrote it. The length check keeps a
// shorter value from being read as a pointer.
Vecteur* source(Vecteur* x)
{
    int longueur = 0;
    const void* a = vect_attribut(x, 855, &longueur);
    Vecteur* s = nullptr;
    if (a && longueur >= static_cast<int>(sizeof s)) std::memcpy(&s, a, sizeof s);
    return s;
}

Projet* projet_de(void* couche)
{
    Couche* c[VA_COUCHES_MAX];
    return vc_couches_de(couche, c) > 0 ? c[0]->projet : nullptr;
}

bool vivante(void* couche)
{
    return rec_type(couche, 8182) != 0;
}

// The former stack is freed first, so a repeated call does not leak. The bytes start at zero, and
// a failed allocation leaves a null pointer with size 0, which vc_liaisons tests before writing.
void pile_alloue()
{
    // A TPC below 1 counts as 1, so that the pair count meets its stop.
    const int tpc = std::max<int32_t>(variables_generales.TPC, 1);
    std::free(etat_contour.pile_liaisons);
    etat_contour.pile_liaisons = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(tpc) + 10, 1));
    etat_contour.taille_pile = etat_contour.pile_liaisons ? tpc + 10 : 0;
}

void pile_libere()
{
    std::free(etat_contour.pile_liaisons);
    etat_contour.pile_liaisons = nullptr;
    etat_contour.taille_pile = 0;
}

int tpc()
{
    return std::max<int32_t>(variables_generales.TPC, 1);
}

int32_t tolerance_noeud()
{
    return static_cast<int32_t>(std::lround(ECH * _ecpt));
}

// The caller's pointer is cleared even when the record is no longer a layer, so a second call does
// nothing.
void supprime_couche(Couche*& c)
{
    if (c && rec_type(c, 81) == 'Q') vc_libere(c, 2);
    c = nullptr;
}

// Bit 1 of the copy's first byte selects which side byte of the source is marked. The first pass
// sets 2 and a later one adds 4: a byte of 1 becomes 3, then 7, and stays 7. Returns 1 when the
// copy has no source.
int marque_dg_source(Vecteur* x)
{
    Vecteur* s = source(x);
    if (!s) return 1;
    uint8_t& octet = (x->dg[0] & 1) ? s->dg[1] : s->dg[0];
    octet |= (octet & 2) ? 6 : 2;
    return 2;
}

}  // namespace contours

using namespace contours;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeuxPi = 2 * kPi;

// The candidate chain: vectors crossed by the half-line, with their
// distance north of the point.
struct MaillonVect {
    MaillonVect* suivant;
    Vecteur* vecteur;
    int32_t distance;
    int8_t sens;
};

// Singly linked, in order of discovery and not of distance. Whoever unlinks a node must also
// repair queue when it was the last one, or the next ajoute would write through a freed node.
struct ChaineVect {
    MaillonVect* tete = nullptr;
    MaillonVect* queue = nullptr;
    bool ajoute(Vecteur* v, int32_t d, int8_t sens)
    {
        auto* m = static_cast<MaillonVect*>(std::malloc(sizeof(MaillonVect)));
        if (!m) return false;
        *m = {nullptr, v, d, sens};
        (queue ? queue->suivant : tete) = m;
        queue = m;
        return true;
    }
    void eraseAll()
    {
        for (MaillonVect* m = tete; m;) {
            MaillonVect* n = m->suivant;
            std::free(m);
            m = n;
        }
        tete = queue = nullptr;
    }
};

ChaineVect chaine;

bool meme_xy(const int32_t a[3], const int32_t b[3])
{
    return a[0] == b[0] && a[1] == b[1];
}

// A strip 2 * demi wide that starts demi south of the point and runs north to the largest
// coordinate, with z left open. It only preselects; rayon_nord decides what is really crossed.
void boite_rayon(Boite* b, const int32_t p[3], int32_t demi)
{
    boite_vide(b);
    b->min[0] = p[0] - demi;
    b->max[0] = p[0] + demi;
    b->min[1] = p[1] - demi;
    b->max[1] = INT32_MAX;
    b->min[2] = -0x7FFFFFFF;
    b->max[2] = 0x7FFFFFFF;
}

// The bearing from p2 back towards p1 of a copy, the arc's tangent.
double gisement_retour(const Vecteur* x)
{
    int32_t p[2][3];
    points(x, p);
    const double a[3] = {p[1][0] * ECH_INV, p[1][1] * ECH_INV, 0}, b[3] = {p[0][0] * ECH_INV, p[0][1] * ECH_INV, 0};
    return intervalle_2pi(angle_2pts(a, b, nullptr) + angle(x) / 2);
}

}  // namespace

// Works in two stages: a cheap rejection on the x of the ends, then the crossing in metres. It
// adds to croisements and bords and raises croisement_max, and extends the candidate chain while
// collecte is set. Callers therefore reset the counters before a walk and must expect
// croisement_max to move.
int rayon_nord(Vecteur* v, void* parametre)
{
    // Box walks match marked codes by their base type: set-aside vectors
    // and link halves are no part of a contour.
    if (v->type != VC_LIGNE && v->type != VC_ARC) return 1;
    const int32_t* P = parametre ? static_cast<const int32_t*>(parametre) : etat_contour.point_ref;
    int32_t p[2][3];
    points(v, p);
    const bool est_arc = vc_type_base(v->type) == VC_ARC;
    // The margin widens the x range of the ends: the node tolerance for a line, the arc's fleche
    // for an arc, which can bulge beyond its ends. The sums are made in 64 bits because
    // coordinates may lie near the 32-bit limits.
    int32_t t = etat_contour.tol_noeud;
    if (est_arc) std::memcpy(&t, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), sizeof t);
    if ((int64_t(p[0][0]) + t <= P[0] && int64_t(p[1][0]) + t <= P[0]) ||
        (int64_t(p[0][0]) - t > P[0] && int64_t(p[1][0]) - t > P[0]))
        return 1;
    const double A[3] = {p[0][0] * ECH_INV, p[0][1] * ECH_INV, 0}, B[3] = {p[1][0] * ECH_INV, p[1][1] * ECH_INV, 0};
    // The half-line is shifted by half a base unit, so it passes between the integer coordinates
    // and does not run through a node.
    const double xp = P[0] * ECH_INV + 0.00005, py = P[1] * ECH_INV;
    double d = 0;
    int8_t sens = 0;
    if (!est_arc) {
        // The 1e-9 keeps the slope of a vertical line finite. Such a line is then dropped by the
        // end test below, having both ends on the same side.
        const double h = (B[1] - A[1]) / (B[0] - A[0] + 1e-9) * (xp - A[0]) + A[1] - py;
        const double ab = std::hypot(B[0] - A[0], B[1] - A[1]);
        const double perp = ab > 0 ? std::fabs((A[1] - py) * (B[0] - A[0]) + (xp - A[0]) * (B[1] - A[1])) / ab : HUGE_VAL;
        if (std::fabs(h) <= _ecpt || perp <= _ecpt) ++etat_contour.bords;
        // An end at x <= P[0] counts as west, otherwise east, and a crossing needs one of each.
        // With the point at x = 100, a chain 50, 100, 150 is crossed once: 50 to 100 lies wholly
        // west, 100 to 150 is counted. Without this rule a shared node could count twice and spoil
        // the parity.
        if (h < 0 || (p[0][0] <= P[0] && p[1][0] <= P[0]) || (p[0][0] > P[0] && p[1][0] > P[0])) return 1;
        ++etat_contour.croisements;
        d = h;
    } else {
        const double a = angle(v);
        double c = 0;
        const double b = angle_2pts(A, B, &c);
        if (c <= 0.0001) return 1;
        // The radius takes the sign of the arc's angle, which puts the centre left of the chord
        // for a positive angle and right of it for a negative one.
        double r = c / 2 / std::sin(a / 2);
        const double dir = b - a / 2 + kPi / 2;
        const double C[2] = {A[0] + r * std::cos(dir), A[1] + r * std::sin(dir)};
        // The angle, seen from the centre, at which the counterclockwise sweep begins: the first
        // point for a positive arc. For a negative one it is the second point, so that the sweep
        // test below can use the absolute angle in both cases.
        double s = dir + kPi;
        if (r < 0) {
            r = -r;
            s = dir + a;
        }
        if (std::fabs(xp - C[0]) > r) return 1;
        const double q = std::sqrt(r * r - (xp - C[0]) * (xp - C[0]));
        int local = 0;
        // The upper intersection is tried before the lower, so when both count d is left with the
        // lower one, the nearer to the point.
        for (const double y : {C[1] + q, C[1] - q}) {
            if (y < py) continue;
            if (intervalle_2pi(std::atan2(y - C[1], xp - C[0]) - s) <= std::fabs(a)) {
                ++local;
                d = y - py;
            }
        }
        if (local == 0) return 1;
        // With two crossings the ends do not tell which way the arc runs at the nearer one, so the
        // direction is fixed here. A positive arc goes east at its lower crossing and gets CSS,
        // like a line whose second point lies east. Otherwise sens stays 0 and vc_contour decides
        // from the ends.
        if (local == 2) sens = static_cast<int8_t>(a < 0 ? -variables_generales.CSS : variables_generales.CSS);
        if (std::fabs(std::hypot(P[0] * ECH_INV - C[0], py - C[1]) - r) < _ecpt) ++etat_contour.bords;
        etat_contour.croisements += local;
    }
    const double dd = std::round(10000 * d);
    // Clamped before the cast, since a double beyond the 32-bit range cannot be converted.
    // vc_contour relies on this maximum to skip candidates that a rejected contour has already
    // covered.
    if (dd > etat_contour.croisement_max) etat_contour.croisement_max = static_cast<int32_t>(std::min(dd, 2147483647.0));
    if (!etat_contour.collecte) return 2;
    chaine.ajoute(v, coord_en_entier(d), sens);
    return 2;
}

namespace {

// The node choice shared by both rules; droite selects the right rule.
int choix(Vecteur* v, bool droite)
{
    EtatContour& e = etat_contour;
    EtatContour::Meilleur& m = e.meilleur[droite ? 0 : 1];
    if (v == VC_REPRISE) {
        m = EtatContour::Meilleur{};
        // Both start values lie outside the 0 to 2 pi range of a turn, so the first acceptable
        // candidate wins under either rule.
        m.angle = droite ? -1 : 7.0;
        return 1;
    }
    if (v->type != VC_LIGNE && v->type != VC_ARC) return 1;
    int32_t p[2][3];
    points(v, p);
    const int32_t t = e.tol_noeud;
    // The tolerance applies to each axis separately, a square and not a circle; z counts only with
    // V3D.
    auto pres = [&](const int32_t* q) {
        return std::llabs(int64_t(q[0]) - e.noeud[0]) <= t && std::llabs(int64_t(q[1]) - e.noeud[1]) <= t &&
               (!variables_generales.V3D || std::llabs(int64_t(q[2]) - e.noeud[2]) <= t);
    };
    bool avant;
    // The first point is tried first, so a vector with both ends near the node is taken forwards.
    if (pres(p[0])) avant = true;
    else if (pres(p[1])) avant = false;
    else return 1;
    // Counted before the filters and marks are looked at, while candidats_filtres counts those the
    // line filter let through. The two can differ without a candidate being chosen.
    ++e.candidats_noeud;
    if (e.mode_ligne && !contours::filtre_ligne(v)) return 1;
    ++e.candidats_filtres;
    if (e.mode_contour && droite && (v->dg[1] & 128)) return 1;
    if (e.mode_ligne && (v->dg[0] & 128)) return 1;
    const double A[3] = {p[0][0] * ECH_INV, p[0][1] * ECH_INV, p[0][2] * ECH_INV};
    const double B[3] = {p[1][0] * ECH_INV, p[1][1] * ECH_INV, p[1][2] * ECH_INV};
    double L = 0;
    double b = angle_2pts(A, B, &L);
    const double a = angle(v);
    const bool arc = a != 0;
    double tour;
    double h = 0, g = 0;
    // Too short in plan to have a usable bearing. If it is also short in z it is ignored; a
    // vertical one is accepted with a turn of 0.
    if (L < _ecpt) {
        if (std::hypot(L, B[2] - A[2]) < _ecpt) return 1;
        tour = 0;
        if (!avant) b += kPi;
        g = intervalle_2pi(b);
    } else {
        if (!avant) b += kPi;
        // The departure tangent is the chord less half the arc's angle. Followed backwards, the
        // arc bends the other way, hence the change of sign.
        h = arc ? (avant ? a / 2 : -a / 2) : 0;
        g = intervalle_2pi(b - h);
        tour = intervalle_2pi(e.gis_retour - g);
        // Going straight back the way one came must be the last resort under both rules. The right
        // rule brings a turn rounded up to nearly 2 pi down to 0, its lowest score; the left rule
        // lifts a turn near 0 to just under 2 pi, its highest.
        if (droite) {
            if (tour > 6.2831853) tour = 0;
        } else if (tour < 0.0002) {
            tour = intervalle_2pi(-1e-7);
        }
    }
    double tour_cmp = tour, meilleur_cmp = m.angle;
    if (m.vecteur) {
        const double ecart = std::fabs(tour - m.angle);
        // Two lines along one another (the same boundary on two layers,
        // nodes on one only): the shorter leads to the nearer node, the
        // longer would pass over it.
        if (!arc && vc_type_base(m.type) != VC_ARC && L >= _ecpt && m.corde >= _ecpt && std::fabs(L - m.corde) > _ecpt &&
            std::cos(ecart) > 0 && std::min(L, m.corde) * std::fabs(std::sin(ecart)) <= _ecpt) {
            if (L > m.corde) return 1;
            // Equal values pass the final test under both rules, so the shorter line replaces the
            // best whatever its turn.
            tour_cmp = meilleur_cmp = 0;
        } else if (ecart <= 0.02 || ecart >= kDeuxPi - 0.02) {
            // Departures within 0.02 radian can belong to curves that soon part, so arcs are
            // compared by bearings corrected for the difference in chord. With a best chord of 10
            // and a candidate of 6, f = 4 * 0.5 / 10 = 0.2, and f2 is half that, 0.1. Chords
            // within TOL of each other, or two lines, keep their plain turns.
            const double dL = L - m.corde;
            if (std::fabs(dL) > variables_generales.TOL) {
                const bool meilleur_long = m.corde > L;
                const double f = meilleur_long ? (m.corde - L) * 0.5 / m.corde : dL * 0.5 / L;
                const bool m_arc = vc_type_base(m.type) == VC_ARC;
                if (m_arc && arc) {
                    const double k = f * (meilleur_long ? m.demi_angle : h);
                    tour_cmp = intervalle_2pi(e.gis_retour - intervalle_2pi(b - k));
                    meilleur_cmp = intervalle_2pi(m.depart + m.angle - (m.demi_angle / 2 - k));
                } else if (m_arc) {
                    const double f2 = meilleur_long ? (m.corde - L) * 0.25 / m.corde : dL * 0.25 / L;
                    meilleur_cmp = intervalle_2pi(m.angle - (m.demi_angle * 0.5 - f2 * m.demi_angle));
                } else if (arc) {
                    tour_cmp = intervalle_2pi(e.gis_retour - intervalle_2pi(b - f * h));
                }
            }
        }
    }
    // A tie is not refused, so of equal candidates the last one walked is kept.
    if (droite ? tour_cmp < meilleur_cmp : tour_cmp > meilleur_cmp) return 1;
    m.type = v->type;
    m.corde = L;
    m.depart = g;
    m.demi_angle = h;
    m.vecteur = v;
    // The plain turn is stored, not tour_cmp: the corrected value made sense against the former
    // best alone.
    m.angle = tour;
    e.choisi = v;
    e.sens = avant ? 1 : -1;
    return 2;
}

}  // namespace

int choix_droite(Vecteur* v, void*)
{
    return choix(v, true);
}

int choix_gauche(Vecteur* v, void*)
{
    return choix(v, false);
}

namespace contours {

// The node choice around the current node by the rule of CDG; the walk's
// count.
int choix_noeud(void* couche)
{
    EtatContour& e = etat_contour;
    e.choisi = nullptr;
    const bool droite = variables_generales.CDG != -1;
    (droite ? choix_droite : choix_gauche)(VC_REPRISE, nullptr);
    Boite b;
    boite_vide(&b);
    // The box uses demi_boite while the choice tests tol_noeud, so the box must be at least as
    // wide as the tolerance. vc_contour sets it to TOL_base, which also covers the second try of
    // vc_suit_contour with that tolerance.
    for (int i = 0; i < 3; ++i) {
        b.min[i] = e.noeud[i] - e.demi_boite;
        b.max[i] = e.noeud[i] + e.demi_boite;
    }
    const vc_fonction_param f = droite ? choix_droite : choix_gauche;
    // Only the vectors with an end within the node tolerance count.
    if (const IndexExtremites* index = index_noeuds(couche))
        return vc_boite_extremites(*index, &b, vt_masque(52, 53, -1), 0, f, nullptr, e.noeud, e.tol_noeud);
    return vc_boite_parametre(couche, &b, vt_masque(52, 53, -1), 0, f, nullptr, 1);
}

// A new copy of the vector in the temporary layer, pointing to it, marks
// reduced to the side attribute, reversed (16 on its right byte) when the
// direction is -1; null when no slot could be had.
Vecteur* copie_suivie(Vecteur* s, Couche* cible)
{
    Vecteur* x = vect_copie_vc(s, cible, 1);
    if (!x) return nullptr;
    pose_mot(x, 0);
    vect_attribut_ecrit(x, 855, &s);
    x->dg[0] = s->dg[0] & 1;
    x->dg[1] = s->dg[1] & 1;
    // After this, the copy's first point is where the walk enters and its second where it leaves,
    // whichever way the source runs. noeud_de and the closure test depend on that.
    if (etat_contour.sens == -1) {
        vect_inverse(x);
        x->dg[0] |= 16;
    }
    return x;
}

void noeud_de(const Vecteur* x)
{
    int32_t p[2][3];
    points(x, p);
    std::memcpy(etat_contour.noeud, p[1], sizeof etat_contour.noeud);
    etat_contour.gis_retour = gisement_retour(x);
}

}  // namespace contours

// Each pass copies the current source in the direction of the walk, tests for closure, moves the
// node to the copy's far end and lets choix_noeud pick the next source and direction. On a
// negative return the copies made so far stay in the contour layer for the caller.
int vc_suit_contour(void* couche, Couche* contour, Vecteur* depart, int mode)
{
    EtatContour& e = etat_contour;
    int compte = 0;
    Vecteur* premier = nullptr;
    Vecteur* precedent = nullptr;
    Vecteur* s = depart;
    // Each source vector and direction followed, with its copy: the next
    // step depends on them alone, so one met again closes a cycle.
    // Short contours look their keys up in a list, long ones in a map.
    constexpr size_t kListe = 64;
    std::unordered_map<uintptr_t, size_t> suivis;
    std::vector<uintptr_t> cles;
    std::vector<Vecteur*> copies;
    // The low bit carries the direction, so a vector followed out and back gives two keys and is
    // not mistaken for a cycle.
    auto cle = [](const Vecteur* v, int sens) { return reinterpret_cast<uintptr_t>(v) * 2 + (sens == -1); };
    // The place of the key's first copy, or copies.size() for a new key
    // (then recorded with x).
    auto suivi = [&](uintptr_t k, Vecteur* x) {
        if (cles.size() < kListe) {
            const auto it = std::find(cles.begin(), cles.end(), k);
            if (it != cles.end()) return static_cast<size_t>(it - cles.begin());
            cles.push_back(k);
            // On reaching 64 keys the whole list is put into the map with its positions. From then
            // on the size is no longer below the limit, so the map alone is searched; cles and
            // copies keep the same indexes throughout.
            if (cles.size() == kListe)
                for (size_t i = 0; i < cles.size(); ++i) suivis.try_emplace(cles[i], i);
        } else {
            const auto [it, neuf] = suivis.try_emplace(k, copies.size());
            if (!neuf) return it->second;
            cles.push_back(k);
        }
        copies.push_back(x);
        return copies.size() - 1;
    };
    for (;;) {
        ++compte;
        Vecteur* x = copie_suivie(s, contour);
        if (!x) return -2000;
        if (!premier) premier = x;
        // An NBC of 0 or less means no limit. The copy that would prove closure is counted too.
        if (variables_generales.NBC > 0 && compte > variables_generales.NBC) return -3;
        int32_t px[2][3], pf[2][3];
        points(x, px);
        if (x != premier && precedent) {
            int32_t pp[2][3];
            points(precedent, pp);
            // Set to 1 when the copy runs back over the previous one, that is, when the walk
            // turned round at a dead end. marque_rupture later puts a point there.
            pose_mot(x, meme_xy(px[1], pp[0]) && meme_xy(px[0], pp[1]) ? 1 : 0);
        }
        points(premier, pf);
        // Both ends must match the first copy in the same order. Passing through the first node
        // again is not enough, since the walk may leave it by another way.
        bool ferme = x != premier && meme_xy(px[0], pf[0]) && meme_xy(px[1], pf[1]);
        if (!ferme) {
            // A cycle that does not come back to the first vector (it
            // left the walk through a node of lines along one another):
            // the cycle is the contour, the way into it is dropped.
            const size_t n = copies.size();
            const size_t premier_vu = suivi(cle(s, e.sens), x);
            if (premier_vu < n) {
                // For a walk A B C D B the repeated key is at place 1: A is deleted and B C D
                // remain. B's turn-back word is cleared because it was measured against a copy
                // outside the cycle.
                for (size_t k = 0; k < premier_vu; ++k) vect_supprime(copies[k]);
                pose_mot(copies[premier_vu], 0);
                ferme = true;
            }
        }
        if (ferme) {
            // The last copy duplicates one already in the chain and would count as a second
            // crossing in the parity test.
            vect_supprime(x);
            if (mode == 0) return 1;
            vc_boite_recalcule(contour, 1);
            Boite b;
            boite_rayon(&b, e.point_ref, variables_generales.TOL_base);
            // The ray is cast again, this time against the copies: an odd count means the point is
            // inside. collecte must be 0 here, or these copies would join the candidate chain.
            // croisement_max rises to the farthest crossing of the contour.
            e.croisements = e.bords = 0;
            vc_boite_parametre(contour, &b, vt_masque(52, 53, -1), 0, rayon_nord, nullptr, 1);
            return (e.croisements % 2) ? 1 : -1;
        }
        noeud_de(x);
        if (x == premier) e.gis_retour_premier = e.gis_retour;
        int n = choix_noeud(couche);
        if (n > 0 && variables_generales.CEX == 1 && e.choisi) {
            // The only way on turns back: search the node again with TOL.
            int32_t pc[2][3];
            points(e.choisi, pc);
            if ((meme_xy(pc[0], px[0]) && meme_xy(pc[1], px[1])) || (meme_xy(pc[0], px[1]) && meme_xy(pc[1], px[0]))) {
                const int32_t garde = e.tol_noeud;
                e.tol_noeud = variables_generales.TOL_base;
                n = choix_noeud(couche);
                e.tol_noeud = garde;
            }
        }
        if (n <= 0 || !e.choisi) return -2;
        precedent = x;
        s = e.choisi;
    }
}

// The first pass pairs copies with swapped ends and, for arcs, opposite angles, giving a pair the
// number paires + 1; ring 1 is the main chain. The second pass numbers the rest: in a, L, b, c,
// L', d with one pair numbered 2, a and d get ring 1, b and c ring 2. It overwrites the turn-back
// words.
int vc_liaisons(Couche* contour)
{
    uint8_t* pile = etat_contour.pile_liaisons;
    const int taille = etat_contour.taille_pile;
    if (!pile || taille < 1) return 0;
    pile[0] = 1;
    int paires = 0;
    for (Vecteur* x = vect_suivant(contour, nullptr); x; x = vect_suivant(contour, x)) {
        if (x->type >= 60) continue;
        int32_t px[2][3];
        points(x, px);
        for (Vecteur* y = vect_suivant(contour, x); y; y = vect_suivant(contour, y)) {
            if (y->type != x->type) continue;
            int32_t py[2][3];
            points(y, py);
            if (!meme_xy(py[0], px[1]) || !meme_xy(py[1], px[0])) continue;
            if (x->type == VC_ARC && angle(y) != -angle(x)) continue;
            // The search stops on reaching TPC, before that pair is marked, and the ring pass is
            // skipped. Callers must treat a result equal to tpc() as a failure.
            if (++paires >= tpc()) {
                _print("\n");
                _print("Plus de %d segments de liaison -> fin", tpc());
                beep_erreur();
                return tpc();
            }
            x->type = static_cast<uint8_t>(x->type + 10);
            y->type = static_cast<uint8_t>(y->type + 10);
            pose_mot(x, static_cast<uint16_t>(paires + 1));
            pose_mot(y, static_cast<uint16_t>(paires + 1));
            break;
        }
    }
    int niveau = 0;
    for (Vecteur* x = vect_suivant(contour, nullptr); x; x = vect_suivant(contour, x)) {
        if (x->type < 60) {
            pose_mot(x, static_cast<uint16_t>(niveau + 1));
        } else if (mot(x) == niveau + 1) {
            // Second half of the open pair: its ring closes and the level falls to the nearest
            // ring still open. Byte 0 stays 1, so the descent ends there.
            pile[niveau] = 0;
            while (niveau > 0 && pile[niveau] == 0) --niveau;
        } else {
            // First half of a pair: its ring opens. The bound keeps the index inside the stack.
            niveau = std::min<int>(mot(x), taille) - 1;
            if (niveau < 0) niveau = 0;
            pile[niveau] = 1;
        }
    }
    return paires;
}

namespace {

int marque_dg(Vecteur* x, void*)
{
    return marque_dg_source(x);
}

// Works on copies flagged as turn-backs, whose first point is the dead end. The layer is made at
// the first one found, so a search without dead ends creates none, and the point carries the
// number of the attempt under code 62.
int marque_rupture(Vecteur* x, void*)
{
    if (mot(x) == 0) return 1;
    EtatContour& e = etat_contour;
    if (!e.rupture) {
        e.rupture = vc_init("_RUPTURE", "*", "51", "62", 0, vect_projet(x));
        if (!e.rupture) return 1;
    }
    Vecteur* pt = vect_alloue(e.rupture, VC_POINT);
    if (!pt) return 1;
    int32_t p[2][3];
    points(x, p);
    std::memcpy(reinterpret_cast<char*>(pt) + offsetof(Vecteur, pts), p[0], 12);
    const int16_t n = static_cast<int16_t>(e.tentative);
    vect_attribut_ecrit(pt, 62, &n);
    vect_boite_propage(pt);
    return 2;
}

// What a search leaves behind on every exit: the contour layer deleted, the
// stack freed, the candidates released.
struct FinRecherche {
    Couche* contour = nullptr;
    // Runs after the polyline has been built from the copies. etat_contour.rupture is left alone,
    // since the points of dead ends outlive the search.
    ~FinRecherche()
    {
        supprime_couche(contour);
        pile_libere();
        chaine.eraseAll();
        etat_contour.collecte = 0;
        etat_contour.choisi = nullptr;
    }
};

}  // namespace

// Collects the vectors north of the point, then follows a contour from the nearest one. If the
// chain closes around something else, the next candidate is taken beyond that contour's farthest
// crossing. A found contour is hatched if asked, split into rings, marked on its sources and
// turned into a polyline.
_UENT* vc_contour(Couche* couche, const int32_t point[3], int drapeaux)
{
    EtatContour& e = etat_contour;
    _UENT* resultat = nullptr;
    Projet* projet = (rec_type(couche, 81) == 'Q') ? couche->projet : nullptr;
    if (projet && point && point[0] != 0x7FFFFFFF) {
        FinRecherche fin;
        e.tol_noeud = tolerance_noeud();
        e.demi_boite = variables_generales.TOL_base;
        e.choisi = nullptr;
        e.sens = 0;
        e.collecte = 0;
        pile_alloue();
        Boite boite;
        boite_rayon(&boite, point, variables_generales.TOL_base);
        std::memcpy(e.point_ref, point, sizeof e.point_ref);
        while (ItemBase* r = vc_cherche("_RUPTURE", 'Q', projet)) vc_libere(reinterpret_cast<Couche*>(r), 2);
        // The layers of the previous search have just been deleted, so the old pointer must not be
        // used again; marque_rupture makes a new layer on null.
        e.rupture = nullptr;
        e.tentative = 0;
        chaine.eraseAll();
        fin.contour = vc_init("#contour#", "*", "*", "855", 0, projet);
        if (fin.contour && e.pile_liaisons) {
            auto collecte = [&](Boite* b) {
                e.collecte = 1;
                e.croisements = e.bords = 0;
                // rayon_nord lets every vector but lines and arcs pass uncounted.
                if (const IndexExtremites* index = index_noeuds(couche))
                    vc_boite_colonnes(*index, b, vt_masque(52, 53, -1), 0, rayon_nord, nullptr);
                else
                    vc_boite_parametre(couche, b, vt_masque(52, 53, -1), 0, rayon_nord, nullptr, 1);
                e.collecte = 0;
            };
            // The crossings within kProche north of the point first: the
            // nearest of them is the nearest of all. The whole half-line
            // is walked only when a search needs a crossing beyond.
            constexpr int32_t kProche = 2000000;  // 200 m
            Boite proche = boite;
            // Added in 64 bits and clamped: from y = 2146000000 the sum 2148000000 exceeds the
            // 32-bit range and becomes INT32_MAX. The near strip is then already the whole
            // half-line and etendu starts true.
            proche.max[1] = static_cast<int32_t>(std::min<int64_t>(int64_t(point[1]) + kProche, INT32_MAX));
            collecte(&proche);
            bool etendu = proche.max[1] == INT32_MAX;
            std::vector<Vecteur*> essayes;
            // The collection has just raised this to its farthest crossing, which would discard
            // the whole chain below. With -1 even a crossing at distance 0 remains eligible.
            e.croisement_max = -1;
            bool trouve = false;
            for (int essais = 0; (chaine.tete || !etendu) && essais <= variables_generales.NBR; ++essais) {
                // The nearest candidate beyond the farthest crossing so far.
                MaillonVect* meilleur = nullptr;
                MaillonVect* avant_meilleur = nullptr;
                MaillonVect* avant = nullptr;
                for (MaillonVect* m = chaine.tete; m;) {
                    MaillonVect* n = m->suivant;
                    // Crossings up to the farthest one of a rejected contour are freed for good;
                    // among the others the strict comparison keeps the first of equal distances.
                    if (m->distance <= e.croisement_max) {
                        (avant ? avant->suivant : chaine.tete) = n;
                        if (chaine.queue == m) chaine.queue = avant;
                        std::free(m);
                    } else {
                        if (!meilleur || m->distance < meilleur->distance) {
                            meilleur = m;
                            avant_meilleur = avant;
                        }
                        avant = m;
                    }
                    m = n;
                }
                // A vector found in the near strip may cross the half-line beyond it, where nearer
                // ones could still be uncollected. Such a candidate is not trusted as nearest
                // until the whole half-line has been walked.
                if (!etendu && (!meilleur || meilleur->distance >= kProche)) {
                    chaine.eraseAll();
                    const int32_t garde = e.croisement_max;  // the walk moves it
                    collecte(&boite);
                    e.croisement_max = garde;
                    etendu = true;
                    // The candidates tried already stay tried.
                    for (MaillonVect *m = chaine.tete, *avant_m = nullptr; m;) {
                        MaillonVect* n = m->suivant;
                        if (std::find(essayes.begin(), essayes.end(), m->vecteur) != essayes.end()) {
                            (avant_m ? avant_m->suivant : chaine.tete) = n;
                            if (chaine.queue == m) chaine.queue = avant_m;
                            std::free(m);
                        } else {
                            avant_m = m;
                        }
                        m = n;
                    }
                    // Cancels the loop's increment, so extending the search does not use up an
                    // attempt.
                    --essais;
                    continue;
                }
                if (!meilleur) break;
                (avant_meilleur ? avant_meilleur->suivant : chaine.tete) = meilleur->suivant;
                if (chaine.queue == meilleur) chaine.queue = avant_meilleur;
                Vecteur* depart = meilleur->vecteur;
                essayes.push_back(depart);
                int sens = meilleur->sens;
                std::free(meilleur);
                if (sens == 0) {
                    int32_t p[2][3];
                    points(depart, p);
                    // Makes the start vector run east above the point when CSS is 1. From x = 0 to
                    // 10 it is followed forwards (+1), from 10 to 0 backwards (-1), so in both
                    // cases the point lies on its right.
                    sens = p[1][0] <= p[0][0] ? -variables_generales.CSS : variables_generales.CSS;
                }
                e.sens = sens;
                e.choisi = depart;
                fin.contour = vc_init("#contour#", "=", "=", "=", 0, projet);
                if (!fin.contour) break;
                const int r = vc_suit_contour(couche, fin.contour, depart, 1);
                bool arret = false;
                // A missing way on ends the whole search, as does success. A chain closed around
                // something else (-1) or a missing slot (-2000) falls through to the next
                // candidate.
                if (r == -2) {
                    arret = true;
                } else if (r == -3) {
                    _print("\n");
                    if (e.alerte) {
                        char t[160];
                        std::snprintf(t, sizeof t, "Plus de %d vecteurs trouvés -> annulation... Abandon [Oui/autre] ? ",
                                      variables_generales.NBC);
                        ut_alerte(t, nullptr);
                        _print("\r%75s\r", "");
                    } else {
                        _print("Plus de %d vecteurs trouvés -> annulation...  ", variables_generales.NBC);
                        arret = true;
                    }
                } else if (r > 0) {
                    trouve = true;
                    arret = true;
                }
                // Incremented before the walk, so the points of the first attempt are numbered 1.
                // The walk must come before vc_liaisons, which reuses the turn-back word for ring
                // numbers.
                ++e.tentative;
                vc_boite_parametre(fin.contour, nullptr, -2, 0, marque_rupture, nullptr, 1);
                e.choisi = nullptr;
                if (arret) break;
            }
            chaine.eraseAll();
            if (e.rupture) vc_boite_recalcule(e.rupture, 1);
            if (trouve) {
                // Done while the copies still have their plain types, before vc_liaisons changes
                // those of the link halves.
                if (variables_generales.HCH) vc_hachure(fin.contour);
                const int paires = vc_liaisons(fin.contour);
                if (paires < tpc()) {
                    // The total is not used here; the call is needed for the ring bytes it sets,
                    // so it precedes the polyline builder. With too many pairs this block is
                    // skipped and the result stays null.
                    vc_liste_surfaces(fin.contour, paires, nullptr);
                    if (variables_generales.MRQ == 1)
                        vc_boite_parametre(fin.contour, nullptr, -2, 0, marque_dg, nullptr, 1);
                    else if (variables_generales.MRQ == 2)
                        vc_boite_parametre(fin.contour, nullptr, vt_masque(52, 53, 62, 63, -1), 0, marque_dg, nullptr, 1);
                    resultat = vc_vers_poly(fin.contour, drapeaux | 1);
                }
            }
        }
    }
    if (!resultat) {
        if (!point || point[0] == 0x7FFFFFFF) {
            dpri("\n-> Pas de contour trouvé (Point Hors Base)");
        } else {
            double pt[3];
            // Without a valid layer there is no project whose origin could be added, so the point
            // is converted alone.
            if (projet) prj_base_vers_pt(pt, point, projet);
            else ipoint_vers_pt(pt, point);
            dpri("\n-> Pas de contour trouvé en :x,y=%.4f,%.4f", pt[0], pt[1]);
        }
    }
    return resultat;
}

_UENT* vc_contour_pt(Couche* couche, const double point[3], int drapeaux)
{
    // The preset x marks an empty point: when the layer or the point is missing, vc_contour
    // receives it and reports a point outside the base.
    int32_t ipt[3] = {0x7FFFFFFF, 0, 0};
    if (rec_type(couche, 81) == 'Q' && point) prj_pt_vers_base(ipt, point, couche->projet);
    return vc_contour(couche, ipt, drapeaux);
}

// The stack keeps the address of the member, so the object must stay where it is while alive;
// copying is deleted for that reason.
NoeudsIndexes::NoeudsIndexes(void* couche, bool colonnes) : index_(couche, colonnes)
{
    indexes_vivants.push_back(&index_);
}

NoeudsIndexes::~NoeudsIndexes()
{
    // Removed by address and not by position, so scopes may end in another order than they began.
    std::erase(indexes_vivants, &index_);
}
