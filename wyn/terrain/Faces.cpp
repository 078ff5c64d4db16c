/*
 * Builds faces, swaps diagonals, keeps the links between neighbours consistent and decides which
 * faces touch a break line. Links are held on both sides, so an operation that replaces or removes
 * a face also mends the neighbours' links back to it. IndexRuptures is built from the edge flags
 * first and then lets face_touche skip the turn around vertices where no break line ends.
 */
#include "wyn/terrain/Faces.h"

#include <algorithm>

#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"

namespace terrain {

Vecteur* face_nouvelle(Couche* couche, const Ipt& a, const Ipt& b, const Ipt& c)
{
    Vecteur* f = vect_alloue(couche, VC_FACE3);
    if (!f) return nullptr;
    ecrit_sommet(f, 0, a);
    ecrit_sommet(f, 1, b);
    ecrit_sommet(f, 2, c);
    vect_boite_propage(f);
    return f;
}

void face_echange(Vecteur* f, int k, Vecteur* n, int j, bool boites)
{
    // With k = 0 and j = 2, f = (a, b, c) gets d at index 1 and n, holding a, d, b at 0, 1, 2,
    // gets c at index 0. The result is (a, d, c) and b, c, d read from index 2.
    const int k1 = suiv(k), j1 = suiv(j);
    const Ipt c = sommet(f, suiv(k1)), d = sommet(n, suiv(j1));
    // The outer neighbours across b-c (f's edge k+1) and a-d (n's edge j+1).
    Vecteur* fbc = lien(f, k1);
    Vecteur* nad = lien(n, j1);
    // Outer links and bits are all read before the first write, since the writes below overwrite
    // them.
    const uint8_t bbc = bits_cote(f, k1), bad = bits_cote(n, j1);
    ecrit_sommet(f, k1, d);
    ecrit_sommet(n, j1, c);
    // f (a, d, c): edge k a-d, edge k+1 d-c the diagonal.
    ecrit_lien(f, k, nad);
    ecrit_lien(f, k1, n);
    // n (b, c, d): edge j b-c, edge j+1 c-d the diagonal.
    ecrit_lien(n, j, fbc);
    ecrit_lien(n, j1, f);
    ecrit_bits_cote(f, k, bad);
    ecrit_bits_cote(f, k1, 0);
    ecrit_bits_cote(n, j, bbc);
    ecrit_bits_cote(n, j1, 0);
    if (nad) {
        // The outer neighbour still points at n here; when it has no link back, nothing is changed
        // on its side.
        const int r = cote_retour(nad, n);
        if (r >= 0) ecrit_lien(nad, r, f);
    }
    if (fbc) {
        const int r = cote_retour(fbc, f);
        if (r >= 0) ecrit_lien(fbc, r, n);
    }
    if (!boites) return;
    vect_boite_propage(f);
    vect_boite_propage(n);
}

void face_delie(Vecteur* f)
{
    for (int k = 0; k < 3; ++k) {
        Vecteur* n = lien(f, k);
        if (!n || n == f) continue;
        // All three links are tried, because two faces may share more than one edge.
        for (int j = 0; j < 3; ++j)
            if (lien(n, j) == f) ecrit_lien(n, j, nullptr);
    }
}

void face_reporte_liens(Vecteur* ancienne, Vecteur* nouvelle)
{
    for (int k = 0; k < 3; ++k) {
        Vecteur* n = lien(ancienne, k);
        if (!n || n == ancienne) continue;
        for (int j = 0; j < 3; ++j)
            if (lien(n, j) == ancienne) ecrit_lien(n, j, nouvelle);
    }
}

namespace {

uint64_t cle(const Ipt& p)
{
    // The cast to 32 unsigned bits keeps a negative y from spilling into the x half: x 1, y -1
    // gives 0x00000001FFFFFFFF. Height plays no part in the key.
    return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y);
}

}  // namespace

void IndexRuptures::construit(Couche* faces)
{
    sommets_.clear();
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        if (vc_type_base(f->type) != VC_FACE3 || !(drapeaux(f) & BITS_RUPTURE)) continue;
        for (int k = 0; k < 3; ++k)
            if (est_rupture(f, k)) {
                sommets_.push_back(cle(sommet(f, k)));
                sommets_.push_back(cle(sommet(f, suiv(k))));
            }
    }
    // contient searches by halves, which needs the keys sorted.
    std::sort(sommets_.begin(), sommets_.end());
    sommets_.erase(std::unique(sommets_.begin(), sommets_.end()), sommets_.end());
}

bool IndexRuptures::contient(const Ipt& p) const
{
    return std::binary_search(sommets_.begin(), sommets_.end(), cle(p));
}

bool face_touche(Vecteur* f, const IndexRuptures* index)
{
    if (drapeaux(f) & BITS_RUPTURE) return true;
    for (int k = 0; k < 3; ++k)
        if (Vecteur* n = lien(f, k); n && (drapeaux(n) & BITS_RUPTURE)) return true;
    for (int i = 0; i < 3; ++i) {
        if (index && !index->contient(sommet(f, i))) continue;
        // Both edges given to the visitor hold the vertex, so a break line that merely ends there
        // counts as touching.
        const int r = autour_sommet(f, i, 1000, [](Vecteur* g, int entree, int prochaine) {
            return est_rupture(g, entree) || est_rupture(g, prochaine);
        });
        if (r == 1) return true;
        if (r < 0) _print("erreur conception de face voir VORMANEL 3dmaille\n");
    }
    return false;
}

void face_marque_touche(Vecteur* f, const IndexRuptures* index)
{
    const uint8_t d = drapeaux(f);
    // Bit 6 is set or cleared afresh; the edge bits are kept.
    ecrit_drapeaux(f, static_cast<uint8_t>(face_touche(f, index) ? d | TOUCHE : d & ~TOUCHE));
}

}  // namespace terrain
