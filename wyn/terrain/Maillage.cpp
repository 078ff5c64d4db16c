// The mesh computation: the source collected into the working layers, the
// sweep that builds the first faces along an advancing front (the
// "Lpolyligne") with the chain of outer points, the closing of both, and
// the order of the whole computation.
#include "wyn/terrain/Maillage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "widgal/sort/CTri.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/MaillageInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

// Shared figures of the latest computation: maille_calcule resets them at its start and fills them
// stage by stage.
MaillageContexte maille_contexte;

// Counts the exact type VC_LIGNE: a line parked under VC_LIGNE + 10 is left out until
// maille_calcule gives it its type back.
int lignes_restantes(Couche* lignes)
{
    int n = 0;
    for (Vecteur* v = vc_premier(lignes); v; v = vect_suivant(lignes, v)) n += v->type == VC_LIGNE;
    return n;
}

namespace {

using Horloge = std::chrono::steady_clock;

double secondes(Horloge::time_point depuis)
{
    return std::chrono::duration<double>(Horloge::now() - depuis).count();
}

bool aid() { return variables_generales.AID != 0; }

void message(const char* texte)
{
    if (aid()) _print("%s", texte);
}

// "%s%02.0f:%02.0f:%05.2f": the alignment, then hours, minutes and seconds
// of the meter's tenths.
void temps(int espaces, long dixiemes)
{
    if (!aid()) return;
    int h = 0, m = 0;
    const double s = sec_vers_dms(dixiemes / 10.0, h, m);
    _print("%s%02.0f:%02.0f:%05.2f", std::string(static_cast<size_t>(espaces), ' ').c_str(), double(h), double(m), s);
}

bool coucheNiv(const Vecteur* v)
{
    const Couche* c = vect_couche(v);
    return c && strncasecmp(c->nom, "NIV", 3) == 0;
}


Vecteur* alloue(Couche* c, int type)
{
    Vecteur* v = vect_alloue(c, type);
    if (!v) throw ManqueMemoire();
    return v;
}

// --- Collection.

// One point of a source vector, in the order met.
struct Sonde {
    int32_t x, y, z;
    // Rank in the collection; it breaks ties in the sort and lets the upper points be put back in
    // the order met.
    uint32_t ordre;
    // 8 or 0, the bit later stored in dg_sauve[0], where it selects the heights to round.
    uint8_t niv;
};

// One distinct plan position: the lowest height given there.
struct Position {
    Ipt p;
    uint8_t niv;
};

// State of the collection. A selection of 0 takes every vector, a positive one the selected
// vectors, a negative one those not selected. With zeros at 0, a vector touching height 0 goes to
// sans_z instead. lignes indexes the lines of rejets by pointer.
struct Collecte {
    Couche* rejets;
    Couche* sans_z;
    int zeros;
    int selection;
    std::vector<Sonde> sondes;
    CTri lignes;
    uint32_t ordre = 0;
};

void sonde(Collecte& c, const Ipt& p, bool niv)
{
    c.sondes.push_back({p.x, p.y, p.z, c.ordre++, static_cast<uint8_t>(niv ? 8 : 0)});
}

// Records one break line in rejets unless it is already there. An edge shared by two source faces
// comes as P-Q and then as Q-P: same midpoint, same ends swapped, so the second is dropped.
void ligne(Collecte& c, Vecteur* source, const Ipt& a, const Ipt& b, bool niv)
{
    VecteurLigne cle{};
    auto* tete = reinterpret_cast<Vecteur*>(&cle);
    tete->type = VC_LIGNE;
    ecrit_point_vecteur(tete, 0, a);
    ecrit_point_vecteur(tete, 1, b);
    // Lines are equal when their midpoints are (within one unit); of two such
    // lines the second is a repeat only when its ends are the first's too,
    // so that two lines crossing at their middles both stay.
    for (void* r = c.lignes.Find(&cle, 0); r && c.lignes.fct(r, &cle, c.lignes.param) == 0; r = c.lignes.Next(r)) {
        const Ipt p = point_vecteur(static_cast<Vecteur*>(r), 0), q = point_vecteur(static_cast<Vecteur*>(r), 1);
        if ((proche1(p, a) && proche1(q, b)) || (proche1(p, b) && proche1(q, a))) return;
    }
    Vecteur* l = source ? vect_copie_vc(source, c.rejets, 1) : vect_alloue(c.rejets, VC_LIGNE);
    if (!l) throw ManqueMemoire();
    ecrit_point_vecteur(l, 0, a);
    ecrit_point_vecteur(l, 1, b);
    // Marks carried over by a copy are wiped: dg_sauve[0] starts with bit 8 at most, and abaisseUn
    // later records lowered ends in bits 1, 2 and 4.
    l->dg[0] = l->dg[1] = 0;
    l->dg_sauve[0] = static_cast<uint8_t>(niv ? 8 : 0);
    l->dg_sauve[1] = 0;
    vect_boite_propage(l);
    if (!c.lignes.Insert(l, 0, 1)) throw ManqueMemoire();
}

// Feeds the collection from one vector: its points become probes for the sweep, its edges become
// break lines. An arc gives as line the chord between its first two points; types other than line,
// arc and face give points alone.
void prend(Collecte& c, Vecteur* v)
{
    const int t = v->type;
    if (t < VC_POINT || t > VC_FACE3) return;
    if (c.selection != 0 && vc_selectionne(v) != (c.selection > 0)) return;
    const int n = vc_nombre_points(t);
    Ipt p[3];
    for (int i = 0; i < n; ++i) p[i] = point_vecteur(v, i);
    // A single vertex at height 0 puts the whole vector aside, before a probe or line of it is
    // recorded.
    if (!c.zeros) {
        bool zero = false;
        for (int i = 0; i < n; ++i) zero = zero || p[i].z == 0;
        if (zero) {
            if (!vect_copie_vc(v, c.sans_z, 1)) throw ManqueMemoire();
            return;
        }
    }
    const bool niv = t != VC_POINT && coucheNiv(v);
    for (int i = 0; i < n; ++i) sonde(c, p[i], niv);
    if (t == VC_LIGNE) ligne(c, v, p[0], p[1], niv);
    else if (t == VC_ARC) ligne(c, nullptr, p[0], p[1], niv);
    else if (t == VC_FACE3)
        for (int i = 0; i < 3; ++i) ligne(c, nullptr, p[i], p[suiv(i)], niv);
}

// The positions in x-then-y order with their lowest heights; every other
// height given at a position met before goes to the upper points, once
// for each height, in the order met.
// The probes in x-then-y order, the order met kept among the points of
// one position: by x, y and order met. The probes come in the order met:
// a stable radix sort on x (a few passes over memory, no comparison to
// mispredict), then each run of one x, short, sorted by y and order met.
void trieSondes(std::vector<Sonde>& sondes)
{
    const auto avant = [](const Sonde& a, const Sonde& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.ordre < b.ordre;
    };
    const size_t n = sondes.size();
    if (n < 4096 || n > UINT32_MAX) {
        std::sort(sondes.begin(), sondes.end(), avant);
        return;
    }
    int32_t x0 = sondes[0].x, x1 = x0;
    for (const Sonde& s : sondes) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
    }
    // Taken in 64 bits, as the distance between two int32 values can exceed the int32 range.
    const uint64_t etendue = uint64_t(int64_t(x1) - x0);
    int bits = 0;
    for (uint64_t v = etendue; v; v >>= 1) ++bits;
    // Digits of at most 11 bits: the counts stay in the first-level cache.
    const int tours = std::max(1, (bits + 10) / 11);
    // A spread of 3,000,000 units needs 22 bits, hence two rounds of 11 bits and 2048 counts. When
    // all x are equal, bits is 0: one round with a single count, which keeps the order.
    const int chiffre = (bits + tours - 1) / tours;
    struct Cle {
        uint32_t x;  // x - x0
        uint32_t i;  // the probe's index, its order met
    };
    std::vector<Cle> a(n), b(n);
    for (size_t i = 0; i < n; ++i) a[i] = {uint32_t(int64_t(sondes[i].x) - x0), uint32_t(i)};
    std::vector<uint32_t> compte(size_t(1) << chiffre);
    const uint32_t masque = uint32_t((uint64_t(1) << chiffre) - 1);
    for (int t = 0; t < tours; ++t) {
        const int decale = t * chiffre;
        std::fill(compte.begin(), compte.end(), 0);
        for (const Cle& c : a) ++compte[(c.x >> decale) & masque];
        // Turns the counts into starting places: 3, 0, 2 becomes 0, 3, 3.
        uint32_t somme = 0;
        for (uint32_t& c : compte) {
            const uint32_t k = c;
            c = somme;
            somme += k;
        }
        // Reading a in order keeps equal digits in their previous order; without that a later
        // round would undo the earlier ones.
        for (const Cle& c : a) b[compte[(c.x >> decale) & masque]++] = c;
        a.swap(b);
    }
    // Freed before the sorted copy of the probes is allocated, which keeps the memory peak down.
    std::vector<Cle>().swap(b);
    std::vector<Sonde> autre(n);
    for (size_t i = 0; i < n; ++i) autre[i] = sondes[a[i].i];
    std::vector<Cle>().swap(a);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && autre[j].x == autre[i].x) ++j;
        if (j - i > 1)
            std::sort(autre.begin() + static_cast<long>(i), autre.begin() + static_cast<long>(j), avant);
        i = j;
    }
    sondes.swap(autre);
}

// Merges the probes of one plan position; they must be sorted first, as only neighbours are
// compared. Heights 5, 3, 5, 4 in the order met: 3 replaces 5, which goes to hauts; the second 5
// is already in deja; 4 goes to hauts; the position keeps 3.
void positions(std::vector<Sonde>& sondes, std::vector<Position>& pos, std::vector<Sonde>& hauts)
{
    trieSondes(sondes);
    pos.reserve(sondes.size());
    std::vector<int32_t> deja;
    for (size_t i = 0; i < sondes.size();) {
        size_t j = i;
        int32_t garde = sondes[i].z;
        uint8_t niv = 0;
        deja.clear();
        for (; j < sondes.size() && sondes[j].x == sondes[i].x && sondes[j].y == sondes[i].y; ++j) {
            niv |= sondes[j].niv;
            const int32_t z = sondes[j].z;
            if (z == garde) continue;
            const int32_t haut = std::max(z, garde);
            if (std::find(deja.begin(), deja.end(), haut) == deja.end()) {
                deja.push_back(haut);
                hauts.push_back({sondes[i].x, sondes[i].y, haut, sondes[j].ordre, 0});
            }
            garde = std::min(z, garde);
        }
        pos.push_back({{sondes[i].x, sondes[i].y, garde}, niv});
        i = j;
    }
    std::sort(hauts.begin(), hauts.end(), [](const Sonde& a, const Sonde& b) { return a.ordre < b.ordre; });
}

// The line ends at an upper point's position lowered to the position's
// lowest height.
struct Abaisse {
    Ipt bas;
};

// Runs on the vectors found around a position that has upper points. It lowers the ends lying
// there, then deletes the line if next to nothing is left of it, as happens to a vertical line.
int abaisseUn(Vecteur* v, void* p)
{
    if (v->type != VC_LIGNE) return 1;
    const Ipt bas = static_cast<Abaisse*>(p)->bas;
    bool change = false;
    for (int e = 0; e < 2; ++e) {
        Ipt q = point_vecteur(v, e);
        if (std::llabs(int64_t(q.x) - bas.x) > 1 || std::llabs(int64_t(q.y) - bas.y) > 1) continue;
        q.z = bas.z;
        ecrit_point_vecteur(v, e, q);
        uint8_t& d = v->dg_sauve[0];
        const uint8_t autre = e == 0 ? 4 : 2;
        // Bit 2 tells that the start was lowered, bit 4 the end, bit 1 both. A line lowered at its
        // start holds 2; when its end follows, in this call or for another position, the low bits
        // are cleared and 1 is set. The mask leaves bit 8 alone.
        if (d & (autre | 1)) d = static_cast<uint8_t>((d & ~7) | 1);
        else d = static_cast<uint8_t>(d | (e == 0 ? 2 : 4));
        change = true;
    }
    if (!change) return 1;
    const Ipt a = point_vecteur(v, 0), b = point_vecteur(v, 1);
    if (std::llabs(int64_t(a.x) - b.x) <= 5 && std::llabs(int64_t(a.y) - b.y) <= 5 &&
        std::llabs(int64_t(a.z) - b.z) <= 5)
        vect_supprime(v);
    else vect_boite_propage(v);
    return 2;
}

// --- The front (the "Lpolyligne") and the outer chain.

struct Noeud {
    Ipt p;
    Noeud* prec;
    Noeud* suiv;
    Vecteur* face;     // the face behind the edge from this node to the next
    Noeud* attente;    // the outer node waiting for the face of that edge
};

// A doubly linked chain of nodes. The front is kept in rising y, ties in order of arrival, and
// dernierSous relies on it; the outer chain leaves tetes empty, so the bucket upkeep does nothing
// for it.
struct Liste {
    Noeud* premier = nullptr;
    Noeud* dernier = nullptr;
    // Buckets by y: the first node of each in list order (the front only).
    // Buckets of 2^decale units of y from ymin.
    std::vector<Noeud*> tetes;
    int64_t ymin = 0;
    int decale = 0;

    size_t seau(int32_t y) const
    {
        // A y outside the bucket range falls into the first or last bucket rather than outside the
        // array.
        const int64_t b = (int64_t(y) - ymin) >> decale;
        return static_cast<size_t>(std::clamp<int64_t>(b, 0, int64_t(tetes.size()) - 1));
    }
    void entre(Noeud* n)
    {
        if (tetes.empty()) return;
        const size_t b = seau(n->p.y);
        // n heads its bucket when its predecessor lies in another one, so its links must be set
        // before this runs.
        if (!tetes[b] || !n->prec || seau(n->prec->p.y) != b) tetes[b] = n;
    }
    void sort(Noeud* n)
    {
        if (tetes.empty()) return;
        // Must run while n is still linked: the next node takes over as head if it lies in the
        // same bucket.
        const size_t b = seau(n->p.y);
        if (tetes[b] == n) tetes[b] = n->suiv && seau(n->suiv->p.y) == b ? n->suiv : nullptr;
    }
    void apres(Noeud* a, Noeud* n)
    {
        n->prec = a;
        n->suiv = a ? a->suiv : premier;
        if (n->suiv) n->suiv->prec = n;
        else dernier = n;
        if (a) a->suiv = n;
        else premier = n;
        entre(n);
    }
    void retire(Noeud* n)
    {
        sort(n);
        if (n->prec) n->prec->suiv = n->suiv;
        else premier = n->suiv;
        if (n->suiv) n->suiv->prec = n->prec;
        else dernier = n->prec;
    }
    // The last node whose y is not above y (one exists: first.y <= y).
    Noeud* dernierSous(int32_t y) const
    {
        // The head of y's own bucket may already lie above y, and buckets may be empty, so the
        // search goes down until a head fits and then walks up the list. Nodes level with y are
        // passed, hence a new point enters after its ties.
        size_t b = seau(y);
        Noeud* n = nullptr;
        for (;; --b) {
            Noeud* t = tetes[b];
            if (t && t->p.y <= y) {
                n = t;
                break;
            }
            if (b == 0) break;
        }
        if (!n) n = premier;
        while (n->suiv && n->suiv->p.y <= y) n = n->suiv;
        return n;
    }
};

// Nodes of both lists, taken in blocks and given back when they leave the
// front (the front keeps few at a time).
class Reserve {
public:
    // Nodes given back are reused first. Blocks are separate arrays, so node addresses stay valid
    // when blocs_ grows.
    Noeud* prend(const Ipt& p)
    {
        Noeud* n = libres_;
        if (n) libres_ = n->suiv;
        else {
            if (blocs_.empty() || pris_ == kBloc) {
                blocs_.emplace_back(new Noeud[kBloc]);
                pris_ = 0;
            }
            n = &blocs_.back()[pris_++];
        }
        *n = {p, nullptr, nullptr, nullptr, nullptr};
        return n;
    }
    void rend(Noeud* n)
    {
        // The free list overwrites suiv: code walking a chain has to read the next node before
        // giving this one back.
        n->suiv = libres_;
        libres_ = n;
    }

private:
    static constexpr size_t kBloc = 4096;
    std::vector<std::unique_ptr<Noeud[]>> blocs_;
    size_t pris_ = 0;
    Noeud* libres_ = nullptr;
};

// The sweep. Points come in rising x; insere joins each to the front, a chain in rising y that
// bounds the mesh on the side still to be swept, and records new extremes of y in the outer chain
// behind. jointe fills the hollows of either chain, and postTraitement closes both once the points
// are in.
struct Balayage {
    Couche* faces;
    Liste front, exterieur;
    Reserve reserve;
    double surface = 0;
    size_t faits = 0;

    Noeud* noeud(const Ipt& p) { return reserve.prend(p); }

    // Boxes are made once the sweep is over (sort or recount).
    Vecteur* face(const Ipt& a, const Ipt& b, const Ipt& c)
    {
        Vecteur* f = vect_alloue(faces, VC_FACE3);
        if (!f) throw ManqueMemoire();
        ecrit_sommet(f, 0, a);
        ecrit_sommet(f, 1, b);
        ecrit_sommet(f, 2, c);
        // Coordinates are in 0.1 mm, so square units times 1e-8 are m²: legs of 100000 units (10
        // m) give 1e10 / 2 * 1e-8 = 50.
        surface += double(aire2(a, b, c)) / 2 * 1e-8;
        ++faits;
        return f;
    }

    // The offending face drawn in colour 5 with a marker at p.
    void signale(Vecteur* voisine, const Ipt& p, bool premier)
    {
        beep_erreur();
        ed_couleur(5, 0);
        if (voisine) ed_vecteur(voisine);
        double m[3];
        const int32_t ip[3] = {p.x, p.y, p.z};
        prj_base_vers_pt(m, ip, faces->projet);
        const CPoint3d c(m[0], m[1], m[2]);
        ed_marque(&c);
        if (premier) _print("*** erreur pointeur jointe maillage voir VORMANEL ***\n");
    }

    // voisine's link on its edge whose first vertex is at p (within one
    // unit) set to f.
    void retour(Vecteur* voisine, const Ipt& p, Vecteur* f, bool premier)
    {
        if (!voisine) return;
        for (int j = 0; j < 3; ++j) {
            // Neighbouring faces turn the same way, so their common edge runs in opposite
            // directions: where f goes from P to N, voisine's edge starts at N.
            if (!proche1(sommet(voisine, j), p)) continue;
            if (lien(voisine, j)) break;
            ecrit_lien(voisine, j, f);
            return;
        }
        signale(voisine, p, premier);
    }

    static void resout(Noeud*& attente, Vecteur* f)
    {
        if (!attente) return;
        attente->face = f;
        attente = nullptr;
    }

    // The join test on n with its neighbours p below and q above; true
    // when n left the list.
    bool jointe(Liste& l, Noeud* n, int forme)
    {
        // P, N and Q follow each other in the chain. When N lies behind the line P-Q and far
        // enough from it, the face P-N-Q fills the hollow, N leaves the chain and P-Q becomes the
        // new edge.
        Noeud* p = n->prec;
        Noeud* q = n->suiv;
        if (!p || !q) return false;
        const Ipt &N = n->p, &P = p->p, &Q = q->p;
        // Twice the area of P-N-Q, positive clockwise: P (0,0), N (-3,5), Q (0,10) give 5 * 0 +
        // (-3) * (-10) = 30, N behind the front. With a negative d, N bulges forward and stays.
        const double d = (double(N.y) - P.y) * (double(Q.x) - P.x) + (double(N.x) - P.x) * (double(P.y) - Q.y);
        if (d < 0) return false;
        int64_t t = 1;
        // t is the distance N must exceed from the line P-Q. With forme 15, N (0,0) and Q
        // (2000,5000) it is 5000 - 3000 = 2000 units, so a steep step needs a thick face; with Q
        // (4000,5000) the result is negative and 1 unit holds. forme -15 measures the same way
        // towards P.
        if (forme > 1) t = std::max<int64_t>(t, (Q.y - (int64_t(Q.x) - N.x) * forme / 10) - N.y);
        else if (forme < 0) t = std::max<int64_t>(t, (N.y - (int64_t(N.x) - P.x) * forme / 10) - P.y);
        const double dx = double(Q.x) - P.x, dy = double(Q.y) - P.y;
        if (d <= double(t) * std::sqrt(dx * dx + dy * dy)) {
            if (t > 1 || forme != 0) return false;
            // With forme 0, a node within one unit of the line is dropped without a face. The
            // merged edge has no single face behind it, so its link and both waits are emptied.
            p->face = nullptr;
            p->attente = n->attente = nullptr;
            l.retire(n);
            reserve.rend(n);
            return true;
        }
        // Edges 0 (P-N) and 1 (N-Q) link to the faces behind them; edge 2 stays open as the new
        // chain edge, which is why p->face becomes f. n is given back last, its face and its wait
        // being read until then.
        Vecteur* f = face(P, N, Q);
        ecrit_lien(f, 0, p->face);
        ecrit_lien(f, 1, n->face);
        retour(p->face, N, f, true);
        retour(n->face, Q, f, false);
        p->face = f;
        resout(n->attente, f);
        resout(p->attente, f);
        l.retire(n);
        reserve.rend(n);
        return true;
    }

    void insere(const Ipt& pt)
    {
        Noeud* n = noeud(pt);
        if (!front.premier) {
            front.apres(nullptr, n);
            exterieur.apres(nullptr, noeud(pt));
            return;
        }
        // A point at or above the top makes no face yet; it lengthens both chains. The new front
        // edge and the new outer edge are the same segment, so the outer node waits for the first
        // face built on the front side. The outer chain is reversed later, so the upper node owns
        // that edge.
        if (pt.y >= front.dernier->p.y) {
            front.apres(front.dernier, n);
            Noeud* e = noeud(pt);
            exterieur.apres(exterieur.dernier, e);
            n->prec->attente = e;
        } else if (pt.y < front.premier->p.y) {
            // A point level with the first node goes after it, as every tie
            // does: put before it, it folds the front back over a row of
            // points in line, whose corner then gets no face.
            front.apres(nullptr, n);
            Noeud* e = noeud(pt);
            exterieur.apres(nullptr, e);
            // After the reversal this edge belongs to its upper node, the former first one, not to
            // e.
            n->attente = e->suiv;
        } else {
            // The point falls between p and q, so the face pt-p-q is built on the front edge p-q.
            // Its edge 1 links to the face behind p-q, and its other two edges become the front on
            // either side of n.
            Noeud* p = front.dernierSous(pt.y);
            front.apres(p, n);
            Noeud* q = n->suiv;
            Vecteur* f = face(pt, p->p, q->p);
            Vecteur* avant = p->face;
            if (avant) {
                ecrit_lien(f, 1, avant);
                retour(avant, q->p, f, false);
            }
            p->face = f;
            n->face = f;
            resout(p->attente, f);
        }
        // The new point can leave hollows below and above it. A join changes n's neighbour, so the
        // test repeats until one is refused.
        while (n->prec && jointe(front, n->prec, 15)) {
        }
        while (n->suiv && jointe(front, n->suiv, -15)) {
        }
    }

    // The first two rounds make faces of hollows deeper than one unit; later ones also drop nodes
    // in line. The first round that removes nothing ends the work.
    void cycles(Liste& l)
    {
        for (int cycle = 1;; ++cycle) {
            const int forme = cycle <= 2 ? 1 : 0;
            bool joint = false;
            for (Noeud* n = l.premier ? l.premier->suiv : nullptr; n;) {
                Noeud* s = n->suiv;
                if (jointe(l, n, forme)) {
                    joint = true;
                    // Passing over s, the far end of the join, spreads the joins along the chain
                    // rather than fanning them out from one node. s was read beforehand because
                    // rend overwrites n->suiv.
                    n = s ? s->suiv : nullptr;
                } else n = s;
            }
            if (!joint) break;
        }
    }

    void postTraitement()
    {
        // Reversed, the outer chain has its hollows on the same side as the front, so jointe
        // serves both unchanged. The front is closed first: its joins give the waiting outer nodes
        // the faces behind their edges.
        for (Noeud* n = exterieur.premier; n;) {
            Noeud* s = n->suiv;
            std::swap(n->prec, n->suiv);
            n = s;
        }
        std::swap(exterieur.premier, exterieur.dernier);
        cycles(front);
        cycles(exterieur);
    }
};

// --- Control sum.

void controle(Couche* faces, double construction)
{
    // Compares the area of the final faces with the sum kept by the sweep. Code 1 is a null or
    // negative area, 2 a neighbour without a link back, 3 and 4 a common edge whose ends differ
    // between the two faces; the last failing edge gives the code printed.
    double somme = 0;
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        if (vc_type_base(f->type) != VC_FACE3) continue;
        const double s = double(aire2(f)) / 2 * 1e-8;
        somme += s;
        int code = s > 0 ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            Vecteur* n = lien(f, k);
            if (!n) continue;
            int test = 0;
            const int j = cote_retour(n, f);
            if (j < 0) test = 2;
            else if (!meme_plan(sommet(n, j), sommet(f, suiv(k)))) test = 3;
            else if (!meme_plan(sommet(n, suiv(j)), sommet(f, k))) test = 4;
            if (test) {
                _print("cote No %d test = %d \n", k, test);
                code = test;
            }
        }
        if (code) {
            const Ipt a = sommet(f, 0), b = sommet(f, 1), c = sommet(f, 2);
            _print("test1=%d f_surf = %f ,p1=%d %d ,p2= %d %d , p3=%d %d\n", code, s, a.x, a.y, b.x, b.y, c.x, c.y);
        }
    }
    _print("fin du maillage+poly effacee surf = %f == %f \n", somme, construction);
}

// The five layers of a computation, deleted on a failed one.
struct Couches {
    Couche* faces = nullptr;
    Couche* rejets = nullptr;
    Couche* sans_z = nullptr;
    Couche* dechets = nullptr;
    Couche* hauts = nullptr;
    // While false, an early return or an exception frees the layers made so far.
    bool garde = false;
    ~Couches()
    {
        if (garde) return;
        for (Couche* c : {faces, rejets, sans_z, dechets, hauts})
            if (c) vc_libere(c, 2);
    }
    bool est(const Couche* c) const
    {
        return c == faces || c == rejets || c == sans_z || c == dechets || c == hauts;
    }
};

// The meter of the computation (while ABP is on).
struct Compteur {
    bool actif = variables_dessin.ABP != 0;
    int pas = 0;
    void demarre(int etendue)
    {
        if (actif) progression(etendue, "Maillage :");
    }
    void avance()
    {
        if (actif) progression(++pas, nullptr);
    }
    ~Compteur()
    {
        if (actif) progression(-1, nullptr);
    }
};

// AID switched off again after the variables are put back while ABP is on.
struct AidEteint {
    bool abp = variables_dessin.ABP != 0;
    ~AidEteint()
    {
        if (abp) variables_generales.AID = 0;
    }
};

}  // namespace

// Runs the stages in order: collection, sweep, optional sort, break lines, vertices on lines,
// improvement passes, vertical faces. Null when the source or criterion is refused, fewer than
// three positions or no face come out, or memory runs out. On success the five layers outlive the
// call.
Couche* maille_calcule(void* source, const char* critere, int tri, int verticales, int zeros, int passes,
                       double coefficient, int selection, int32_t pas, int32_t tolerance)
{
    const auto debut = Horloge::now();
    if (rec_type(source, 8182) == 0) return nullptr;
    Projet* projet = static_cast<ItemBase*>(source)->projet;
    if (!projet) return nullptr;
    // Declared before variables and so destroyed after it: its AID = 0 comes once the restore is
    // done and is not undone by it.
    AidEteint aidEteint;
    if (aidEteint.abp) variables_generales.AID = 0;
    if (pas > 0 && tolerance <= 0) tolerance = pas / 4;
    // 2. The former mesh goes; a source that is one of the layers made here
    // would be emptied or deleted before it is read.
    for (const char* nom : {"_FACES", "#REJETS", "#SANS Z", "#DECHETS", "#PTS_HAUT"})
        if (source == vc_cherche(nom, 'Q', projet)) return nullptr;
    // From here on a null result leaves the project without its former mesh.
    if (auto* ancienne = reinterpret_cast<Couche*>(vc_cherche("_FACES", 'Q', projet))) vc_libere(ancienne, 2);
    // 3. The criterion, upper-cased in a copy.
    std::string nom = critere ? critere : "";
    STR::Majuscules(nom.data());
    critere_fn fonction = nullptr;
    for (const CritereMaillage* c = criteres_maillage; c->fonction; ++c)
        if (nom == c->nom) {
            // A coefficient of 0 picks the variant without coefficient when the table has one.
            fonction = coefficient == 0 && c->sans_coefficient ? c->sans_coefficient : c->fonction;
            break;
        }
    if (!fonction) return nullptr;
    // 4.
    VariablesGardees variables(0);
    // With 3D off the box searches ignore height, so abaisseUn meets line ends at whatever height
    // they have over a position.
    variables_generales.V3D = 0;
    maille_contexte = MaillageContexte{};
    Compteur compteur;
    maille_contexte.etendue_compteur = 11 + (tri != -1) + (fonction != FORME ? 5 : 0) + (verticales != 0);
    compteur.demarre(maille_contexte.etendue_compteur);
    // 6.
    message("\nTraite la couche d'origine...");
    chrono(0);
    Couches couches;
    try {
        // 7. The layers and the collection.
        couches.faces = vc_init("_FACES", "*", "54", nullptr, 0, projet);
        couches.rejets = vc_init("#REJETS", "*", "*", nullptr, 0, projet);
        couches.sans_z = vc_init("#SANS Z", "*", "*", nullptr, 0, projet);
        couches.dechets = vc_init("#DECHETS", "*", "*", nullptr, 0, projet);
        couches.hauts = vc_init("#PTS_HAUT", "*", "*", nullptr, 0, projet);
        if (!couches.faces || !couches.rejets || !couches.sans_z || !couches.dechets || !couches.hauts)
            throw ManqueMemoire();
        Couche* liste[VA_COUCHES_MAX];
        const int nb = vc_couches_de(source, liste);
        Collecte c{couches.rejets, couches.sans_z, zeros, selection, {}, CTri()};
        c.lignes.SetFunc("X_MIL_LIG", CleTriVect);
        size_t slots = 0;
        for (int i = 0; i < nb; ++i) slots += liste[i]->vecteurs_bloc;
        c.sondes.reserve(slots);
        for (int i = 0; i < nb; ++i) {
            // When the source covers several layers, the ones made here may be among them; reading
            // them would collect what is being written.
            if (couches.est(liste[i])) continue;
            for (Vecteur* v = vc_premier(liste[i]); v; v = suivant_vivant(v)) prend(c, v);
        }
        std::vector<Position> pos;
        std::vector<Sonde> hauts;
        positions(c.sondes, pos, hauts);
        std::vector<Sonde>().swap(c.sondes);
        maille_contexte.points = static_cast<int>(pos.size());
        if (pos.size() < 3) return nullptr;
        for (const Sonde& h : hauts) ecrit_point_vecteur(alloue(couches.hauts, VC_POINT), 0, {h.x, h.y, h.z});
        if (!hauts.empty()) {
            // The index is emptied before line ends change: its order rests on midpoints, and its
            // entries point to lines abaisseUn may delete.
            vc_tri_applique(&c.lignes, projet);
            c.lignes.Clear();
            std::vector<char> fait(pos.size(), 0);
            for (const Sonde& h : hauts) {
                // Upper points take their x and y from a probe that also gave a position, so the
                // search lands on an exact match.
                const auto it = std::lower_bound(pos.begin(), pos.end(), h, [](const Position& p, const Sonde& s) {
                    return p.p.x != s.x ? p.p.x < s.x : p.p.y < s.y;
                });
                const size_t i = static_cast<size_t>(it - pos.begin());
                if (fait[i]) continue;
                fait[i] = 1;
                Abaisse a{it->p};
                Boite b{};
                const int32_t ip[3] = {it->p.x, it->p.y, it->p.z};
                boite_ipoint(&b, ip, 3);
                vc_boite_parametre(couches.rejets, &b, vt_masque(VC_LIGNE, -1), 0, abaisseUn, &a, 1);
            }
        } else c.lignes.Clear();
        int32_t ymin = pos[0].p.y, ymax = ymin;
        for (const Position& p : pos) {
            // Stored in the x-then-y order of pos, which the sweep needs; bit 8 travels in
            // dg_sauve[0].
            Vecteur* v = alloue(couches.dechets, VC_POINT);
            ecrit_point_vecteur(v, 0, p.p);
            v->dg_sauve[0] = p.niv;
            ymin = std::min(ymin, p.p.y);
            ymax = std::max(ymax, p.p.y);
        }
        const size_t distincts = pos.size();
        std::vector<Position>().swap(pos);
        vc_boite_recalcule(couches.dechets, 1);
        vc_boite_recalcule(couches.hauts, 1);
        maille_contexte.t_collecte = secondes(debut);
        compteur.avance();
        // 8. The sweep.
        const auto t0 = Horloge::now();
        Balayage s{couches.faces, {}, {}, {}};
        {
            // Half the square root of the number of points, at least 64: 1,000,000 points give 500
            // buckets. The shift then grows until the y range fits: 1,000,000 units in 64 buckets
            // need 14, as 1,000,000 >> 14 = 61. Set before the first insertion, which already
            // files nodes by bucket.
            const size_t seaux = std::max<size_t>(64, static_cast<size_t>(std::sqrt(double(distincts)) / 2));
            s.front.tetes.assign(seaux, nullptr);
            s.front.ymin = ymin;
            while (((int64_t(ymax) - ymin) >> s.front.decale) >= int64_t(seaux)) ++s.front.decale;
        }
        const bool arrondi = pas > 0;
        for (Vecteur* v = vc_premier(couches.dechets); v; v = suivant_vivant(v)) {
            Ipt p = point_vecteur(v, 0);
            // Rounded before the insertion and written back, so the faces and the point kept in
            // #DECHETS have the same height.
            if (arrondi && (v->dg_sauve[0] & 8)) {
                p.z = iarrondi_pas(p.z, pas, tolerance);
                ecrit_point_vecteur(v, 0, p);
            }
            s.insere(p);
        }
        compteur.avance();
        message("\nPost-traitement de la Lpolyligne...");
        s.postTraitement();
        maille_contexte.surface_construction = s.surface;
        maille_contexte.t_balayage = secondes(t0);
        temps(19, chrono(1));
        compteur.avance();
        // 9.
        if (s.faits == 0) {
            message("\nAucune face créée...  ");
            return nullptr;
        }
        // 10. Without break lines nothing reads the boxes before the passes,
        // after which they are counted again: counted once then.
        const bool sansLignes = lignes_restantes(couches.rejets) == 0;
        const auto t1 = Horloge::now();
        if (tri >= 0 || !sansLignes || passes <= 0) vc_boite_recalcule(couches.faces, 1);
        if (tri >= 0) {
            message("\nTri croisé...");
            vc_trie(couches.faces, "YMINI", "XMINI", tri);
            temps(41, chrono(1));
            compteur.avance();
        }
        maille_contexte.t_tri = secondes(t1);
        // 11. Break lines.
        const auto t2 = Horloge::now();
        // Rounds with 0 go on while one reports progress and lines are left; a last call with 1
        // takes what remains.
        if (!sansLignes) {
            while (maille_ruptures(couches.faces, couches.rejets, 0) > 0 && lignes_restantes(couches.rejets) > 0) {
            }
            if (lignes_restantes(couches.rejets) > 0) maille_ruptures(couches.faces, couches.rejets, 1);
        }
        // Lines parked under VC_LIGNE + 10 escaped the counts above; they get their type back so
        // that the message below includes them.
        for (Vecteur* v = vc_premier(couches.rejets); v; v = vect_suivant(couches.rejets, v))
            if (v->type == VC_LIGNE + 10) v->type = VC_LIGNE;
        const int reste = lignes_restantes(couches.rejets);
        if (reste > 0) {
            _print("\nReste %d ligne(s) inutilisée(s)...", reste);
            if (pvg && (pvg->DebugFlags & 16)) {
                vc_emake(couches.rejets, 2, 0);
                print_routine avant = nullptr;
                print_vers_texte(avant);
                int listees = 0;
                for (Vecteur* v = vc_premier(couches.rejets); v && listees < 10; v = vect_suivant(couches.rejets, v), ++listees)
                    vect_dump(v);
                print_restaure(avant);
            }
        }
        maille_contexte.t_ruptures = secondes(t2);
        compteur.avance();
        // 12.
        message("\nSommets sur lignes...");
        // The faces are all the sweep's and the splits' (a closed layer).
        // Without break lines none has a break-line edge, and bit 6 is the 0
        // the sweep left.
        IndexRuptures index;
        index.declare_fermee();
        if (!sansLignes) {
            index.construit(couches.faces);
            maille_sommets_sur_lignes(couches.faces, &index);
        }
        compteur.avance();
        // 13. Improvement passes.
        const auto t3 = Horloge::now();
        message("\n  Améliore les faces (forme)...");
        bool limite = false;
        if (passes > 0) {
            // Another criterion starts from a mesh already improved by at most two passes of
            // FORME, whose marks are then cleared.
            if (fonction != FORME) {
                SuiviPasses suivi(couches.faces);
                for (int i = 0; i < 2; ++i)
                    if (maille_passe(couches.faces, FORME, coefficient, &index, &suivi) == 0) break;
                maille_passes_efface(couches.faces);
            }
            SuiviPasses suivi(couches.faces);
            int echanges = 0, faites = 0, etapes = 0;
            for (; faites < passes;) {
                echanges = maille_passe(couches.faces, fonction, coefficient, &index, &suivi);
                ++faites;
                if (fonction != FORME)
                    for (; etapes < 5 && (etapes + 1) * passes <= 5 * faites; ++etapes) compteur.avance();
                if (echanges == 0) break;
            }
            maille_contexte.passes = faites;
            // Exchanges in the last pass made mean that the limit, not a settled mesh, ended the
            // loop.
            limite = echanges > 0;
        }
        maille_passes_efface(couches.faces);
        if (passes > 0) vc_boite_recalcule(couches.faces, 1);
        maille_contexte.t_passes = secondes(t3);
        temps(23, chrono(1));
        if (limite && aid()) _print("\n    plus de %d passes...", passes);
        compteur.avance();
        // 14.
        couches.garde = true;
        // The variables go back here, before the control and the vertical faces. That can turn AID
        // on again, hence the second switch-off.
        variables.garde = 0;
        var_restaure(0);
        if (aidEteint.abp) variables_generales.AID = 0;
        if (!variables_dessin.ABP && aid()) controle(couches.faces, s.surface);
        // 15.
        maille_contexte.source = source;
        maille_contexte.faces = couches.faces;
        maille_contexte.pts_haut = couches.hauts;
        if (verticales != 0) {
            message("\nTraite les faces verticales...");
            if (verticales == 1) maille_traite_verticales(couches.faces);
            temps(24, chrono(1));
            compteur.avance();
        }
        // 16.
        message("\nTemps total");
        temps(43, chrono(4));
        maille_contexte.t_total = secondes(debut);
        return couches.faces;
    } catch (const ManqueMemoire&) {
        _print("\nMANQUE DE MEMOIRE\n");
        return nullptr;
    } catch (const std::bad_alloc&) {
        _print("\nMANQUE DE MEMOIRE\n");
        return nullptr;
    }
}

}  // namespace terrain
