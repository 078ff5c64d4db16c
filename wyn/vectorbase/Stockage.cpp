/*
 * Stores the vectors of a layer as slots of varying size cut one after another from large blocks,
 * whose descriptors sit by fifty in groups chained from the layer. The slots also form one double
 * chain running across blocks and groups. Deleting only marks a slot, which vect_reutilise may
 * take back; releasing a block or a group mends the chain before its memory goes. Boxes are kept
 * for block, group and layer: vect_boite_propage lets them grow, and a recount makes them anew.
 * Compaction copies the live vectors into new storage, and vcanalys prints what is occupied.
 */
#include "wyn/vectorbase/Stockage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/sys/keystate.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Groups that walks are in (nested walks each add theirs).
std::vector<const GroupeBlocs*> groupesParcourus;

// Failure injection for the tests: the n-th allocation from now fails.
long echecDans = 0;

void* alloue(size_t n, bool zero)
{
    // The counter stops at 0, so one allocation fails and the following ones succeed: set to 3,
    // two pass and the third returns null.
    if (echecDans > 0 && --echecDans == 0) return nullptr;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// Shares the descriptor's flag byte with bit 1, which marks a box to be remade in recalculeCouche.
constexpr uint8_t BLOC_POIGNEES = 2;  // a vector of the block was given a handle

// A released block keeps its group pointer and so still counts among the descriptors in use. Loops
// over blocsUtilises therefore need this test before they touch a buffer.
bool vivant(const BlocVecteurs& b)
{
    return b.type == 'Z' && b.marque == MARQUE_VIVANT;
}

// Descriptors in use: up to the first whose group pointer is null.
int blocsUtilises(const GroupeBlocs* g)
{
    // Relies on bloc_ouvre clearing the group pointer of the descriptor after the one it opens,
    // and on a new group being zeroed.
    int n = 0;
    while (n < 50 && g->blocs[n].groupe) ++n;
    return n;
}

// Gives -1 when the blocks of the group have all been released.
int dernierVivant(const GroupeBlocs* g)
{
    for (int i = blocsUtilises(g) - 1; i >= 0; --i)
        if (vivant(g->blocs[i])) return i;
    return -1;
}

// Slots are cut from the start of the buffer, so the first one is the buffer itself. It may be a
// deleted slot; null means that none has been cut yet.
Vecteur* premierSlot(const BlocVecteurs& b)
{
    return b.dernier ? reinterpret_cast<Vecteur*>(b.tampon) : nullptr;
}

// The last slot of the layer's chain before a block of index i in g that
// has none yet: the last slot of the nearest live block before it.
Vecteur* queueAvant(const GroupeBlocs* g, int i)
{
    // In g the search starts at i - 1, in earlier groups at their last descriptor. For i = 0 it
    // goes straight to the preceding group.
    for (const GroupeBlocs* h = g; h; h = h->precedent) {
        for (int k = (h == g ? i : blocsUtilises(h)) - 1; k >= 0; --k)
            if (vivant(h->blocs[k]) && h->blocs[k].dernier) return h->blocs[k].dernier;
    }
    return nullptr;
}

// Either side may be null, at the head or the tail of the chain.
void relie(Vecteur* avant, Vecteur* apres)
{
    if (avant) avant->suivant = apres;
    if (apres) apres->precedent = avant;
}

// A union can only enlarge, so a box that may have to shrink is emptied and built again from the
// live blocks.
void boiteGroupeRefaite(GroupeBlocs* g)
{
    boite6_vide(g->boite);
    const int n = blocsUtilises(g);
    for (int i = 0; i < n; ++i)
        if (vivant(g->blocs[i])) boite6_union(g->boite, g->blocs[i].boite);
}

// Takes the group boxes as they stand; a group that changed needs boiteGroupeRefaite first.
void boiteCoucheRefaite(Couche* c)
{
    boite6_vide(c->boite);
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) boite6_union(c->boite, g->boite);
}

// Brings a 64-bit bound back into 32 bits by holding it at the limits instead of letting it wrap.
int32_t borne(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void vb_echec_allocation(long n)
{
    echecDans = n;
}

// Three minima, then three maxima, the layout that boite6_union and boiteBloc rely on.
void boite6_vide(void* b)
{
    const int32_t v[6] = {BOITE_VIDE_MIN, BOITE_VIDE_MIN, BOITE_VIDE_MIN,
                          BOITE_VIDE_MAX, BOITE_VIDE_MAX, BOITE_VIDE_MAX};
    std::memcpy(b, v, sizeof v);
}

// Works on copies, so neither box needs to be aligned. Returns 1 only when a grew, which lets
// vect_boite_propage stop early.
int boite6_union(void* a, const void* b)
{
    int32_t x[6], y[6];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    int change = 0;
    for (int i = 0; i < 3; ++i) {
        if (y[i] < x[i]) {
            x[i] = y[i];
            change = 1;
        }
        if (y[i + 3] > x[i + 3]) {
            x[i + 3] = y[i + 3];
            change = 1;
        }
    }
    if (change) std::memcpy(a, x, sizeof x);
    return change;
}

// Calls must be paired with vb_groupe_sort. While a group is listed, bloc_libere does not free it,
// since a walk still reads it.
void vb_groupe_entre(GroupeBlocs* g)
{
    groupesParcourus.push_back(g);
}

void vb_groupe_sort(GroupeBlocs* g)
{
    auto it = std::find(groupesParcourus.rbegin(), groupesParcourus.rend(), g);
    // Removes the latest entry of g and leaves those of outer walks: from g, h, g the third goes.
    // The step by next is needed because base() points one element further on.
    if (it != groupesParcourus.rend()) groupesParcourus.erase(std::next(it).base());
}

bool vb_groupe_parcouru(const GroupeBlocs* g)
{
    return std::find(groupesParcourus.begin(), groupesParcourus.end(), g) != groupesParcourus.end();
}

// The flag on the block lets later releases skip the retiring of handles where none was given.
void vect_poignee(ent_handle h, const Vecteur* v)
{
    eh_pose(h, v);
    if (h[1] && v && v->bloc) v->bloc->drapeaux |= BLOC_POIGNEES;
}

void vb_tampon_libere(BlocVecteurs* b)
{
    if ((b->drapeaux & BLOC_POIGNEES) && b->dernier) {
        // Handles are retired before the memory goes, or they would name freed slots. The walk
        // stops at dernier, not at null, because the chain continues into the next block; deleted
        // slots are still linked and so are passed too.
        for (Vecteur* v = reinterpret_cast<Vecteur*>(b->tampon);; v = v->suivant) {
            poignee_retire(v);
            if (v == b->dernier) break;
        }
    }
    std::free(b->tampon);
    b->tampon = nullptr;
    b->dernier = nullptr;
}

// Needs taille to be set already, since it bounds the clearing. The chain links and the block
// pointer are left alone, so a reused slot keeps its place.
int vect_init(int code, Vecteur* v)
{
    if (!v) return 0;
    v->type = static_cast<uint8_t>(code);
    v->marque = MARQUE_VIVANT;
    v->dg[0] = 1;
    v->dg[1] = 0;
    v->dg_sauve[0] = v->dg_sauve[1] = 0;
    if (v->taille > offsetof(Vecteur, pts))
        std::memset(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), 0, v->taille - offsetof(Vecteur, pts));
    return code;
}

GroupeBlocs* groupe_alloue(Couche* c)
{
    // Zeroed memory matters here: the null group pointers mark the descriptors as unused.
    auto* g = static_cast<GroupeBlocs*>(alloue(sizeof(GroupeBlocs), true));
    if (!g) return nullptr;
    g->type = 'S';
    g->marque = MARQUE_VIVANT;
    boite6_vide(g->boite);
    g->couche = c;
    g->precedent = c->dernier_groupe;
    if (c->dernier_groupe) c->dernier_groupe->suivant = g;
    else c->premier_groupe = g;
    c->dernier_groupe = g;
    // The next block opened takes index 0 of the new group.
    c->bloc_courant = -1;
    return g;
}

// Opens the descriptor after the current one and makes it current. Returns its index, or -1 when
// memory is lacking.
int bloc_ouvre(Couche* c)
{
    GroupeBlocs* g = c->dernier_groupe;
    bool nouveau = false;
    // The indexes run from 0 to 49, so a current block 49 means that the group is full.
    if (!g || c->bloc_courant >= 49) {
        g = groupe_alloue(c);
        if (!g) return -1;
        nouveau = true;
    }
    const int i = c->bloc_courant + 1;
    char* tampon = static_cast<char*>(alloue(c->taille_bloc, false));
    if (!tampon) {
        if (nouveau) {
            // The empty group goes again: the layer is as it was.
            c->dernier_groupe = g->precedent;
            if (g->precedent) g->precedent->suivant = nullptr;
            else c->premier_groupe = nullptr;
            // groupe_alloue had set the index to -1; it goes back to the last live block of the
            // group that is last again.
            c->bloc_courant = c->dernier_groupe ? dernierVivant(c->dernier_groupe) : -1;
            std::free(g);
        }
        return -1;
    }
    // Only the head of the buffer is zeroed; vect_alloue clears the data of each slot as it cuts
    // it.
    std::memset(tampon, 0, std::min<size_t>(c->taille_bloc, sizeof(Vecteur)));
    BlocVecteurs& b = g->blocs[i];
    b.type = 'Z';
    b.marque = MARQUE_VIVANT;
    b.groupe = g;
    boite6_vide(b.boite);
    b.tampon = tampon;
    b.dernier = nullptr;
    b.drapeaux = 0;
    b.vecteurs = 0;
    c->octets_libres = c->taille_bloc;
    c->bloc_courant = i;
    c->vecteurs_bloc = 0;
    // Ends the range in use. If blocks 2 and 3 were released and 2 is opened again, 3 still holds
    // its old group pointer and would otherwise be counted.
    if (i < 49) g->blocs[i + 1].groupe = nullptr;
    return i;
}

// Cuts a slot at the end of the current block, or of a new one, and links it at the tail of the
// chain. Returns null when the layer's etat is not 0, the code is out of range or memory is
// lacking.
Vecteur* vect_alloue(Couche* c, int code)
{
    if (!c || c->etat != 0 || code < VC_POINT || code > VC_FACE4) return nullptr;
    // Layers fill millions of slots: the base sizes looked up once.
    static const int tailles[5] = {vc_taille_base(VC_POINT), vc_taille_base(VC_LIGNE), vc_taille_base(VC_ARC),
                                   vc_taille_base(VC_FACE3), vc_taille_base(VC_FACE4)};
    const uint32_t taille = static_cast<uint32_t>(tailles[code - VC_POINT] + c->taille_attributs);
    // A slot is never split: with 45 bytes free and 61 needed, a new block is opened and the 45
    // stay unused.
    if (c->bloc_courant < 0 || !c->dernier_groupe || taille > c->octets_libres) {
        if (bloc_ouvre(c) < 0) return nullptr;
    }
    GroupeBlocs* g = c->dernier_groupe;
    BlocVecteurs& b = g->blocs[c->bloc_courant];
    // Slots follow each other without gaps: in a block of 1000 bytes with 878 free, the new one
    // starts at byte 122.
    auto* v = reinterpret_cast<Vecteur*>(b.tampon + (c->taille_bloc - c->octets_libres));
    // The first slot of a block has no neighbour there, so the chain is picked up from an earlier
    // block.
    Vecteur* avant = b.dernier ? b.dernier : queueAvant(g, c->bloc_courant);
    v->precedent = avant;
    if (avant) avant->suivant = v;
    v->suivant = nullptr;
    v->bloc = &b;
    v->taille = static_cast<uint16_t>(taille);
    ++b.vecteurs;
    ++g->vecteurs;
    b.dernier = v;
    v->type = static_cast<uint8_t>(code);
    v->marque = MARQUE_VIVANT;
    v->dg[0] = 1;
    v->dg[1] = 0;
    v->dg_sauve[0] = v->dg_sauve[1] = 0;
    // vect_init's clearing, with the size known for the common slots.
    char* donnees = reinterpret_cast<char*>(v) + offsetof(Vecteur, pts);
    switch (taille) {
    case 45: std::memset(donnees, 0, 45 - offsetof(Vecteur, pts)); break;
    case 61: std::memset(donnees, 0, 61 - offsetof(Vecteur, pts)); break;
    case 94: std::memset(donnees, 0, 94 - offsetof(Vecteur, pts)); break;
    default: std::memset(donnees, 0, taille - offsetof(Vecteur, pts));
    }
    c->octets_libres -= taille;
    ++c->vecteurs_bloc;
    // One bit for each code seen, so code 52 sets bit 2. Deleting does not clear it; compaction
    // replaces the mask with that of the copies.
    c->masque |= 1u << ((code - 50) % 32);
    // Once 3000 modifications are pending, the marked boxes are remade here, if bit 1 of ITG asks
    // for it.
    if ((variables_generales.ITG & 1) && c->modifies >= 3000) vc_boite_recalcule(c, 0);
    return v;
}

// Takes the first deleted slot that is large enough, going back from the tail of the chain, and
// otherwise allocates. A reused slot stays where it was, so chain order is not creation order.
Vecteur* vect_reutilise(Couche* c, int code)
{
    if (!c || c->etat != 0 || code < VC_POINT || code > VC_FACE4) return nullptr;
    if (c->supprimes == 0 || c->bloc_courant < 0 || !c->dernier_groupe) return vect_alloue(c, code);
    const uint16_t taille = static_cast<uint16_t>(vc_taille_base(code) + c->taille_attributs);
    for (Vecteur* v = c->dernier_groupe->blocs[c->bloc_courant].dernier; v; v = v->precedent) {
        // The size test keeps a larger vector from running over the slot behind it.
        if (v->type != 0 || v->marque == MARQUE_VIVANT || v->taille < taille) continue;
        --c->supprimes;
        // A larger slot is recorded at its new size. Walks follow the links rather than the sizes,
        // so the bytes left over do not disturb them.
        v->taille = taille;
        ++v->bloc->vecteurs;
        ++v->bloc->groupe->vecteurs;
        vect_init(code, v);
        c->masque |= 1u << ((code - 50) % 32);
        return v;
    }
    // Nothing fitted. With the count at 0, later calls skip this long search until another vector
    // is deleted.
    c->supprimes = 0;
    return vect_alloue(c, code);
}

// Returns 1 when refused and 2 when the vector is deleted, now or before. The slot stays linked
// with its size, so walks pass over it and it can be reused.
int vect_supprime(Vecteur* v)
{
    if (!v || !v->bloc) return 1;
    BlocVecteurs* b = v->bloc;
    Couche* c = b->groupe->couche;
    if (c->etat != 0) return 1;
    if (v->type == 0 || v->marque != MARQUE_VIVANT) return 2;  // already deleted
    --b->vecteurs;
    --b->groupe->vecteurs;
    v->type = 0;
    v->marque = 0;
    ++c->supprimes;
    if (b->drapeaux & BLOC_POIGNEES) poignee_retire(v);
    // With CTR set, the last deletion in a block frees the block, and perhaps its group. The
    // caller must then not read v, not even its suivant.
    if (variables_generales.CTR && b->vecteurs == 0) bloc_libere(v);
    return 2;
}

// Takes the group out of both chains and frees its buffers, but not the group record, which is
// left to groupe_supprime.
void groupe_libere(GroupeBlocs* g)
{
    Couche* c = g->couche;
    // The slot chain is mended across the group.
    const int n = blocsUtilises(g);
    Vecteur *premier = nullptr, *dernier = nullptr;
    for (int i = 0; i < n && !premier; ++i)
        if (vivant(g->blocs[i])) premier = premierSlot(g->blocs[i]);
    for (int i = n - 1; i >= 0 && !dernier; --i)
        if (vivant(g->blocs[i])) dernier = g->blocs[i].dernier;
    // The group's slots lie together in the chain, so joining the one before its first to the one
    // after its last removes them all. This must come before the buffers are freed.
    if (premier && dernier) relie(premier->precedent, dernier->suivant);
    // Out of the layer's group chain.
    const bool etaitDernier = c->dernier_groupe == g;
    if (g->precedent) g->precedent->suivant = g->suivant;
    else c->premier_groupe = g->suivant;
    if (g->suivant) g->suivant->precedent = g->precedent;
    else c->dernier_groupe = g->precedent;
    if (etaitDernier) {
        // A block of the new last group receives nothing more: the next
        // slot opens a block of its own.
        c->bloc_courant = c->dernier_groupe ? dernierVivant(c->dernier_groupe) : -1;
        // Zero free bytes force a new block. In a layer without groups it is bloc_courant = -1
        // that does so.
        c->octets_libres = c->dernier_groupe ? 0 : c->taille_bloc;
        c->vecteurs_bloc = 0;
    }
    for (int i = 0; i < n; ++i) {
        BlocVecteurs& b = g->blocs[i];
        if (b.tampon) vb_tampon_libere(&b);
        std::memset(&b, 0, sizeof b);
    }
    g->type = 0;
    g->precedent = g->suivant = nullptr;
    // Remade from the remaining groups, unless bit 2 of etat holds this back.
    if (!(c->etat & 2)) boiteCoucheRefaite(c);
}

// Expects a group whose buffers are gone and which no chain will be followed through again. Its
// handle is retired before the memory is freed.
void groupe_supprime(GroupeBlocs* g)
{
    if (!g) return;
    poignee_retire(g);
    g->marque = 0;
    std::free(g);
}

// Drops the whole storage at once, so neither chains nor boxes are mended. The current block, free
// bytes and other counters stay as they were for the caller to set. Returns the number of groups
// freed.
long vb_groupes_liberes(Couche* c)
{
    long n = 0;
    for (GroupeBlocs* g = c->premier_groupe; g;) {
        // Read before g is freed.
        GroupeBlocs* suivant = g->suivant;
        for (BlocVecteurs& b : g->blocs) {
            if (!b.groupe) break;
            if (b.tampon) vb_tampon_libere(&b);
            b.type = b.marque = 0;
        }
        groupe_supprime(g);
        ++n;
        g = suivant;
    }
    c->premier_groupe = c->dernier_groupe = nullptr;
    return n;
}

// Releases the block that holds v, with whatever slots it has; vect_supprime calls it once no live
// vector is left there.
int bloc_libere(Vecteur* v)
{
    if (!v || !v->bloc) return 0;
    BlocVecteurs* b = v->bloc;
    GroupeBlocs* g = b->groupe;
    Couche* c = g->couche;
    // A group without live vectors goes whole, other empty blocks included. If a walk is in it,
    // just this block is released and the group remains.
    if (g->vecteurs == 0 && !vb_groupe_parcouru(g)) {
        groupe_libere(g);
        groupe_supprime(g);
        return 1;
    }
    if (Vecteur* premier = premierSlot(*b)) relie(premier->precedent, b->dernier->suivant);
    // The group pointer is kept on purpose: cleared, it would end the range in use and hide the
    // blocks after this one.
    b->type = b->marque = 0;
    const int i = static_cast<int>(b - g->blocs);
    if (g == c->dernier_groupe && i == c->bloc_courant) {
        c->bloc_courant = dernierVivant(g);
        // Its free bytes were the released block's: the next slot opens a
        // block of its own instead of being cut from another one.
        c->octets_libres = 0;
        c->vecteurs_bloc = 0;
    }
    vb_tampon_libere(b);
    // Group first, then layer, since the layer's box is built from the group boxes.
    boiteGroupeRefaite(g);
    boiteCoucheRefaite(c);
    return 1;
}

// Gives minima in r[0..2] and maxima in r[3..5]. Returns false, with r untouched, for a type
// without points.
bool vect_boite(const Vecteur* v, int32_t r[6])
{
    const int n = vc_nombre_points(v->type);
    if (n == 0) return false;
    int32_t p[4][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    for (int k = 0; k < 3; ++k) r[k] = r[k + 3] = p[0][k];
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            r[k] = std::min(r[k], p[i][k]);
            r[k + 3] = std::max(r[k + 3], p[i][k]);
        }
    if (vc_type_base(v->type) == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        // An arc bulges beyond its ends by no more than its fleche, so the box is widened by that
        // and 1 on each axis. With ends at x 100 and 300 and a fleche of -40, it runs from 59 to
        // 341. The 64-bit arithmetic keeps extreme values from overflowing.
        const int64_t m = std::llabs(int64_t(f)) + 1;
        for (int k = 0; k < 3; ++k) {
            r[k] = borne(r[k] - m);
            r[k + 3] = borne(r[k + 3] + m);
        }
    }
    return true;
}

// Enlarges the boxes upwards after a vector was placed or moved; it never shrinks them. Returns 2
// when the block's box grew, else 1.
int vect_boite_propage(Vecteur* v)
{
    int32_t bv[6];
    if (!v || !v->bloc || !vect_boite(v, bv)) return 1;
    BlocVecteurs* b = v->bloc;
    // If the block's box already holds the vector, the group and layer boxes, which enclose it,
    // need no change either.
    if (!boite6_union(b->boite, bv)) return 1;
    GroupeBlocs* g = b->groupe;
    boite6_union(g->boite, b->boite);
    boite6_union(g->couche->boite, g->boite);
    return 2;
}

namespace {

// The block's box made anew from its live vectors: what vect_boite_propage
// of each would leave in it, the points read in place (a recount walks
// every vector of a layer).
void boiteBloc(BlocVecteurs& b)
{
    int32_t x0 = BOITE_VIDE_MIN, y0 = BOITE_VIDE_MIN, z0 = BOITE_VIDE_MIN;
    int32_t x1 = BOITE_VIDE_MAX, y1 = BOITE_VIDE_MAX, z1 = BOITE_VIDE_MAX;
    const auto etend = [&](const int32_t* p) {
        x0 = p[0] < x0 ? p[0] : x0;
        y0 = p[1] < y0 ? p[1] : y0;
        z0 = p[2] < z0 ? p[2] : z0;
        x1 = p[3] > x1 ? p[3] : x1;
        y1 = p[4] > y1 ? p[4] : y1;
        z1 = p[5] > z1 ? p[5] : z1;
    };
    // The n points of a slot from p.
    const auto points = [&](const char* p, auto n) {
        // The point count comes in as a type, so the array size is fixed at compile time for each
        // case.
        int32_t q[decltype(n)::value][3];
        std::memcpy(q, p, sizeof q);
        for (const auto& u : q) {
            x0 = u[0] < x0 ? u[0] : x0;
            y0 = u[1] < y0 ? u[1] : y0;
            z0 = u[2] < z0 ? u[2] : z0;
            x1 = u[0] > x1 ? u[0] : x1;
            y1 = u[1] > y1 ? u[1] : y1;
            z1 = u[2] > z1 ? u[2] : z1;
        }
    };
    for (Vecteur* v = premierSlot(b); v; v = v->suivant) {
        const int code = v->type;
        if (code && v->marque == MARQUE_VIVANT) {
            const char* p = reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts);
            // Codes are brought to their base by the last digit: 63 is treated as 53. Arcs fall to
            // the default, since their box needs the fleche, as do codes below VC_POINT.
            switch (code < VC_POINT ? 0 : code % 10 + 50) {
            case VC_POINT: points(p, std::integral_constant<int, 1>()); break;
            case VC_LIGNE: points(p, std::integral_constant<int, 2>()); break;
            case VC_FACE3: points(p, std::integral_constant<int, 3>()); break;
            case VC_FACE4: points(p, std::integral_constant<int, 4>()); break;
            default:
                if (int32_t bv[6]; vect_boite(v, bv)) etend(bv);
            }
        }
        if (v == b.dernier) break;
    }
    // A block without live vectors ends with the empty box.
    const int32_t r[6] = {x0, y0, z0, x1, y1, z1};
    std::memcpy(b.boite, r, sizeof r);
}

// Remakes the layer's box from the parts marked by bit 1 of their flags, or from each live block
// when complet is set. Unmarked groups and blocks contribute the box they have, so one changed
// block costs one walk of its slots.
void recalculeCouche(Couche* c, bool complet)
{
    if (!complet && c->modifies == 0) return;
    boite6_vide(c->boite);
    c->modifies = 0;
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) {
        if (!complet && !(g->drapeaux & 1)) {
            boite6_union(c->boite, g->boite);
            continue;
        }
        boite6_vide(g->boite);
        // The mark is taken off as the box is remade, so the next partial recount passes this
        // group by.
        g->drapeaux = static_cast<uint16_t>(g->drapeaux & ~1);
        const int n = blocsUtilises(g);
        for (int i = 0; i < n; ++i) {
            BlocVecteurs& b = g->blocs[i];
            if (!vivant(b)) continue;
            if (!complet && !(b.drapeaux & 1)) {
                boite6_union(g->boite, b.boite);
                boite6_union(c->boite, b.boite);
                continue;
            }
            b.drapeaux = static_cast<uint8_t>(b.drapeaux & ~1);
            boiteBloc(b);
            boite6_union(g->boite, b.boite);
            boite6_union(c->boite, g->boite);
        }
    }
}

}  // namespace

// x may stand for several layers; each is treated on its own, and the result is 0 in any case.
int vc_boite_recalcule(void* x, int complet)
{
    Couche* couches[VA_COUCHES_MAX];
    const int n = vc_couches_de(x, couches);
    for (int i = 0; i < n; ++i) recalculeCouche(couches[i], complet != 0);
    return 0;
}

namespace {

// Compacts one layer: the live vectors copied in chain order into a new
// storage beside the old one, which replaces it only when every copy was
// made. -1 and the layer unchanged otherwise.
long comprimeCouche(Couche* c)
{
    if (c->etat != 0) return -1;
    long vivants = 0;
    // The count kept by the groups, checked against the copies before the old storage is given up.
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) vivants += g->vecteurs;
    Couche* t = vc_record_nouveau(c->nom, nullptr, c->taille_attributs);
    if (!t) return -1;
    t->projet = c->projet;
    vc_definition_copie(t, c);
    long copies = 0;
    bool echec = false;
    for (GroupeBlocs* g = c->premier_groupe; g && !echec; g = g->suivant) {
        const int n = blocsUtilises(g);
        for (int i = 0; i < n && !echec; ++i) {
            BlocVecteurs& b = g->blocs[i];
            if (!vivant(b)) continue;
            for (Vecteur* v = premierSlot(b); v; v = v->suivant) {
                if (v->type && v->marque == MARQUE_VIVANT) {
                    if (!vect_copie_vc(v, t, 1)) {
                        echec = true;
                        break;
                    }
                    ++copies;
                }
                // Stops at the block's last slot; going on would copy the next block's vectors a
                // second time.
                if (v == b.dernier) break;
            }
        }
    }
    // A count that differs is handled like a failed copy: the temporary record and its storage go,
    // and c has not been touched.
    if (echec || copies != vivants) {
        vb_groupes_liberes(t);
        --etat_base.couches;
        vb_record_libere(t);
        return -1;
    }
    // The old storage goes, the record keeps its identity with the new one.
    c->etat |= 2;
    // From here on, pointers to the layer's former vectors are no longer valid; the copies lie
    // elsewhere.
    vb_groupes_liberes(c);
    c->etat = static_cast<uint8_t>(c->etat & ~2);
    c->premier_groupe = t->premier_groupe;
    c->dernier_groupe = t->dernier_groupe;
    // The groups came from the temporary record and must name c before that record is released.
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) g->couche = c;
    std::memcpy(c->boite, t->boite, sizeof c->boite);
    c->masque = t->masque;
    c->bloc_courant = t->bloc_courant;
    c->octets_libres = t->octets_libres;
    c->vecteurs_bloc = t->vecteurs_bloc;
    c->modifies = 0;
    c->supprimes = 0;
    // The storage now belongs to c alone, so t gives up its pointers before it is released.
    t->premier_groupe = t->dernier_groupe = nullptr;
    --etat_base.couches;
    vb_record_libere(t);
    return copies;
}

}  // namespace

// Returns the number of vectors copied, or -1 at the first layer that fails. Layers compacted
// before it stay so, and those after it are not tried.
long vc_comprime(void* x)
{
    Couche* couches[VA_COUCHES_MAX];
    const int n = vc_couches_de(x, couches);
    const int8_t ctr = variables_generales.CTR;
    // Forced to 1 during the work and restored below on success and failure alike.
    variables_generales.CTR = 1;
    long total = 0;
    for (int i = 0; i < n; ++i) {
        const long k = comprimeCouche(couches[i]);
        if (k < 0) {
            total = -1;
            break;
        }
        total += k;
    }
    variables_generales.CTR = ctr;
    return total;
}

namespace {

// Tallies for one block or for the whole. slots includes the deleted ones, which nuls counts
// apart; types[5] takes live vectors of other codes.
struct Compte {
    long couches = 0, groupes = 0, blocs = 0, slots = 0, nuls = 0, types[6] = {0, 0, 0, 0, 0, 0};
};

// debut is the entire format and must take these twelve values in order. The constant 0 is an int,
// matching the single %5d, and fills the texte column.
void ligneCompte(const char* debut, long a, long b, long c, const Compte& k)
{
    _print(debut, a, b, c, k.slots, k.nuls, 0, k.types[0], k.types[1], k.types[2], k.types[3], k.types[4],
           k.types[5]);
}

}  // namespace

// Takes the layers of appli if given, else couche, else those of projet or of the current project.
// Returns the number of slots met, deleted ones included, or 0 when an invalid layer stops it.
long vcanalys(Couche* couche, Application* appli, Projet* projet)
{
    _print("\n%s", "vc |lgn|rgv | nb  | nul |texte|point|ligne| arc |3dfac|4dfac|?????");
    std::vector<void*> couches;
    if (appli) {
        Couche* t[VA_COUCHES_MAX];
        const int n = va_couches(appli->motif, appli->projet, t);
        couches.assign(t, t + n);
    } else if (couche) {
        couches.push_back(couche);
    } else {
        Projet* p = projet ? projet : etat_base.courant;
        for (auto* i = p ? static_cast<ItemBase*>(p->premier) : nullptr; i; i = i->suivant)
            if (i->type == 'Q') couches.push_back(i);
    }
    // At most 99 layers are reported; the totals cover just these.
    if (couches.size() > 99) couches.resize(99);
    Compte total;
    long octets = 0, octetsNuls = 0;
    bool lignes = true;
    int numero = 0;
    for (void* x : couches) {
        ++numero;
        if (rec_type(x, 81) == 0) {
            ent_handle h;
            eh_pose(h, x);
            _print("\nCouche %lld invalide -> fin vcanalys", static_cast<long long>(h[1]));
            return 0;
        }
        auto* c = static_cast<Couche*>(x);
        ++total.couches;
        // The size adds 309 for each layer, 3672 for each group and taille_bloc for each live
        // block: one layer with one group and two blocks of 1000 gives 5981.
        octets += 309;
        if (!c->premier_groupe) {
            _print("\nc %3d  vide...", numero);
            continue;
        }
        int numeroGroupe = 0;
        for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) {
            ++numeroGroupe;
            ++total.groupes;
            octets += 3672;
            const int n = blocsUtilises(g);
            for (int i = 0; i < n; ++i) {
                BlocVecteurs& b = g->blocs[i];
                if (!vivant(b)) continue;
                ++total.blocs;
                octets += c->taille_bloc;
                Compte k;
                for (Vecteur* v = premierSlot(b); v; v = v->suivant) {
                    ++k.slots;
                    if (v->type == 0 || v->marque != MARQUE_VIVANT) {
                        ++k.nuls;
                        octetsNuls += v->taille;
                    } else if (v->type >= VC_POINT && v->type <= VC_FACE4) {
                        ++k.types[v->type - VC_POINT];
                    } else {
                        ++k.types[5];
                    }
                    if (v == b.dernier) break;
                }
                // Escape silences the lines for the remaining blocks, but the counting goes on, so
                // the totals stay complete.
                if (lignes && (sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001)) lignes = false;
                if (lignes) ligneCompte("\n%3ld|%3ld|%4ld|%5ld|%5ld|%5d|%5ld|%5ld|%5ld|%5ld|%5ld|%5ld", numero,
                                        numeroGroupe, i, k);
                total.slots += k.slots;
                total.nuls += k.nuls;
                for (int t = 0; t < 6; ++t) total.types[t] += k.types[t];
            }
        }
    }
    _print("\n========================================================================");
    ligneCompte("\n%3ld|%3ld|%4ld|%5ld|%5ld|%5d|%5ld|%5ld|%5ld|%5ld|%5ld|%5ld", total.couches, total.groupes,
                total.blocs, total);
    _print("\n%ld octets occupés, dont %ld par %ld vecteurs nuls   ", octets, octetsNuls, total.nuls);
    return total.slots;
}
