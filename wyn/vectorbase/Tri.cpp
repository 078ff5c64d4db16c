/*
 * Orders vectors by a key and rewrites their layers in that order. Two routes lead to the rewrite:
 * an index filled by vc_tri_charge and handed to vc_tri_applique, or the grid passes of vc_trie,
 * which pick and order vectors strip by strip. Both go through deplace, which appends a copy to
 * the layer's twin and marks the source slot as moved. Until the exchange, the sort's state lives
 * in the layers themselves: jumelle_tri, byte 219 at the head of the name, and the slot markers.
 * vc_tri_ecrit must therefore be followed by vc_tri_echange or vc_tri_abandonne, and a local
 * Abandon object sees to that here. vc_tri_ordre and vc_tri_liste stop at the order and move
 * nothing.
 */
#include "wyn/vectorbase/Tri.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/sys/keystate.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

// At 0 the two tolerance keys compare exactly. The compare functions read it at each call, so
// changing it while an index is in use would mix two orders in one tree.
int32_t vc_tolerance_cle = 0;

namespace {

// A slot copied into its layer's twin keeps this marker until the twin
// takes the layer's place: walks pass it by as they pass deleted slots, and
// an abandoned sort gives it back its live marker.
constexpr uint8_t MARQUE_DEPLACE = 252;
// Replaces the first character of a layer's name while it has a twin. The cast gives it the type
// of nom[0], so the comparison holds whether char is signed or not.
constexpr char OCTET_TRI = static_cast<char>(219);

// Points are three 32-bit integers, 12 bytes apart; copying bytes puts no alignment demand on the
// record.
void lit(const Vecteur* v, int i, int32_t p[3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
}

void ecrit(Vecteur* v, int i, const int32_t p[3])
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12 * i, p, 12);
}

const Vecteur* V(const void* p)
{
    return static_cast<const Vecteur*>(p);
}

// Takes a 64-bit difference: callers widen one operand first, since two 32-bit coordinates of
// opposite sign can differ by more than 32 bits hold.
int signe(int64_t d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The tolerance is inclusive: with t = 1, differences of -1, 0 and 1 give 0, and 2 gives 1.
int signeTol(int64_t d, int64_t t)
{
    return d < -t ? -1 : d > t ? 1 : 0;
}

// Point 2, or point 1 for a vector of one point.
void deuxPoints(const Vecteur* v, int32_t a[3], int32_t b[3])
{
    lit(v, 0, a);
    if (vc_nombre_points(vc_type_base(v->type)) >= 2) lit(v, 1, b);
    else std::memcpy(b, a, 12);
}

// Reads points 1 and 2, so a third point does not enter the key.
int32_t mini(const Vecteur* v, int k)
{
    int32_t a[3], b[3];
    deuxPoints(v, a, b);
    return std::min(a[k], b[k]);
}

int32_t coord1(const Vecteur* v, int k)
{
    int32_t a[3];
    lit(v, 0, a);
    return a[k];
}

// A vector for which vect_barycentre fails sorts as if its height were 0.
int64_t zBarycentre(const Vecteur* v)
{
    int32_t b[3];
    double r[3];
    if (!vect_barycentre(v, b, r)) return 0;
    return b[2];
}

// Point 1 made the one of smallest coordinate k: lines and arcs reversed,
// three-point faces turned with their links.
void oriente(Vecteur* v, int k)
{
    const int base = vc_type_base(v->type);
    if (base == VC_LIGNE || base == VC_ARC) {
        int32_t a[3], b[3];
        lit(v, 0, a);
        lit(v, 1, b);
        // Equal coordinates leave the vector as it is, so a second call changes nothing.
        if (b[k] < a[k]) vect_inverse(v);
    } else if (base == VC_FACE3) {
        int32_t p[3][3];
        for (int i = 0; i < 3; ++i) lit(v, i, p[i]);
        int m = 0;
        // The strict comparison keeps the first of equal minima; a face already turned gives m = 0
        // and is left untouched.
        for (int i = 1; i < 3; ++i)
            if (p[i][k] < p[m][k]) m = i;
        if (m == 0) return;
        Vecteur* l[3];
        char* pl = reinterpret_cast<char*>(v) + offsetof(VecteurFace3, voisins);
        std::memcpy(l, pl, sizeof l);
        Vecteur* nl[3];
        for (int i = 0; i < 3; ++i) {
            // A rotation, not a swap, keeps the winding of the face: with m = 2 the points 0, 1, 2
            // become 2, 0, 1. The links shift by the same amount, so point i and link i stay
            // paired.
            ecrit(v, i, p[(i + m) % 3]);
            nl[i] = l[(i + m) % 3];
        }
        std::memcpy(pl, nl, sizeof nl);
    }
}

int cX1(const void* a, const void* b, const void*) { return signe(int64_t(coord1(V(a), 0)) - coord1(V(b), 0)); }
int cY1(const void* a, const void* b, const void*) { return signe(int64_t(coord1(V(a), 1)) - coord1(V(b), 1)); }
int cZ1(const void* a, const void* b, const void*) { return signe(int64_t(coord1(V(a), 2)) - coord1(V(b), 2)); }

int cXMilLig(const void* a, const void* b, const void*)
{
    int32_t a1[3], a2[3], b1[3], b2[3];
    deuxPoints(V(a), a1, a2);
    deuxPoints(V(b), b1, b2);
    // Each half is truncated before the sum, so the middle can be off by one: 3 and 5 give 1 + 2 =
    // 3 instead of 4. That is why abscissas within 1 count as equal and leave the decision to y.
    const int64_t dx = (int64_t(a1[0] / 2) + a2[0] / 2) - (int64_t(b1[0] / 2) + b2[0] / 2);
    if (dx < -1 || dx > 1) return signe(dx);
    const int64_t dy = (int64_t(a1[1] / 2) + a2[1] / 2) - (int64_t(b1[1] / 2) + b2[1] / 2);
    return signeTol(dy, 1);
}

int cZB(const void* a, const void* b, const void*) { return signeTol(zBarycentre(V(a)) - zBarycentre(V(b)), 1); }
int cZBInv(const void* a, const void* b, const void*) { return signeTol(zBarycentre(V(b)) - zBarycentre(V(a)), 1); }
int cXMini(const void* a, const void* b, const void*) { return signe(int64_t(mini(V(a), 0)) - mini(V(b), 0)); }
int cYMini(const void* a, const void* b, const void*) { return signe(int64_t(mini(V(a), 1)) - mini(V(b), 1)); }

// Comparing has a side effect: both vectors are turned in place, through the const_cast, so that
// point 1 carries the minimum. The operands are then taken in reverse, which puts the largest
// minimum first. Since the turning happens here, this key cannot be replaced by a number read
// beforehand.
int cXMiniInv(const void* a, const void* b, const void*)
{
    oriente(static_cast<Vecteur*>(const_cast<void*>(a)), 0);
    oriente(static_cast<Vecteur*>(const_cast<void*>(b)), 0);
    return signe(int64_t(coord1(V(b), 0)) - coord1(V(a), 0));
}

int cZMiniInv(const void* a, const void* b, const void*)
{
    oriente(static_cast<Vecteur*>(const_cast<void*>(a)), 2);
    oriente(static_cast<Vecteur*>(const_cast<void*>(b)), 2);
    return signe(int64_t(coord1(V(b), 2)) - coord1(V(a), 2));
}

int cXMiniY(const void* a, const void* b, const void*)
{
    const int r = signeTol(int64_t(mini(V(a), 0)) - mini(V(b), 0), vc_tolerance_cle);
    if (r) return r;
    return signeTol(int64_t(mini(V(a), 1)) - mini(V(b), 1), vc_tolerance_cle);
}

int cXMiniTol(const void* a, const void* b, const void*)
{
    return signeTol(int64_t(mini(V(a), 0)) - mini(V(b), 0), vc_tolerance_cle);
}

}  // namespace

// Rows are found by name through SetFunc. In vc_trie the first letter of the name also chooses the
// grid axis, so a new key should begin with X, Y or Z accordingly.
const TableFminmax CleTriVect[] = {
    {"X1", cX1, "X 1er point"},
    {"Y1", cY1, "Y 1er point"},
    {"Z1", cZ1, "Z 1er point"},
    {"X_MIL_LIG", cXMilLig, "X milieu de ligne"},
    {"ZB", cZB, "Z barycentre"},
    {"ZB_INV", cZBInv, "Z barycentre Inverse"},
    {"XMINI", cXMini, "X mini vecteur"},
    {"YMINI", cYMini, "Y mini vecteur"},
    {"XMINI_INV", cXMiniInv, "X mini + inversion de vecteur"},
    {"ZMINI_INV", cZMiniInv, "Z mini + inversion de vecteur"},
    {"XMINI_Y", cXMiniY, "X mini vecteur, Y si égalité"},
    {"XMINI_TOL", cXMiniTol, "X mini vecteur avec tolérance"},
    {"", nullptr, "fin du tableau"},
};

// Points are compared in their stored order, so a line and the same line reversed are different. A
// null on either side gives false, even when both are null.
bool vect_egal(const Vecteur* a, const Vecteur* b)
{
    if (!a || !b || a->type != b->type) return false;
    const int base = vc_type_base(a->type);
    const int n = vc_nombre_points(base);
    for (int i = 0; i < n; ++i) {
        int32_t p[3], q[3];
        lit(a, i, p);
        lit(b, i, q);
        for (int k = 0; k < 3; ++k)
            if (std::llabs(int64_t(p[k]) - q[k]) > 1) return false;
    }
    if (base == VC_ARC) {
        double x, y;
        std::memcpy(&x, reinterpret_cast<const char*>(a) + offsetof(VecteurArc, angle), 8);
        std::memcpy(&y, reinterpret_cast<const char*>(b) + offsetof(VecteurArc, angle), 8);
        if (std::fabs(x - y) > 0.0001) return false;
    }
    return true;
}

namespace {

struct Charge {
    CTri* index;
    bool bis;
    int entres = 0;
    bool echec = false;
};

// Repeats share a key, so it is enough to go through the run of records for which the compare
// function gives 0 and let vect_egal decide; the first other key ends the search.
bool dejaLa(CTri* t, Vecteur* v)
{
    for (void* r = t->Find(v, 0); r; r = t->Next(nullptr)) {
        if (t->fct(r, v, t->param) != 0) break;
        if (vect_egal(static_cast<Vecteur*>(r), v)) return true;
    }
    return false;
}

// Gives 1 for a repeat passed over, 2 for an entry and 0 for a refusal. echec keeps the refusal
// apart from the count, so vc_tri_charge returns -1 and not a partial number.
int chargeUn(Vecteur* v, void* p)
{
    auto* c = static_cast<Charge*>(p);
    if (c->bis && dejaLa(c->index, v)) return 1;
    if (!c->index->Insert(v, 0, 1)) {
        c->echec = true;
        return 0;
    }
    ++c->entres;
    return 2;
}

// Goes through the raw slots of the live 'Z' blocks without looking at vector markers, so moved
// and deleted slots reach f as well. Callers must test type and marque themselves.
template <class F>
void chaqueSlot(Couche* c, F&& f)
{
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant)
        for (int i = 0; i < 50 && g->blocs[i].groupe; ++i) {
            BlocVecteurs& b = g->blocs[i];
            if (b.type != 'Z' || b.marque != MARQUE_VIVANT || !b.dernier) continue;
            // The chain is ended by the block's last slot, not by a null link, and f sees that
            // last slot too.
            for (Vecteur* v = reinterpret_cast<Vecteur*>(b.tampon);; v = v->suivant) {
                f(v);
                if (v == b.dernier) break;
            }
        }
}

Vecteur** liens(Vecteur* v)
{
    return reinterpret_cast<Vecteur**>(reinterpret_cast<char*>(v) + offsetof(VecteurFace3, voisins));
}

bool faceDeplacee(const Vecteur* v)
{
    return v && v->type && v->marque == MARQUE_DEPLACE && vc_type_base(v->type) == VC_FACE3;
}

// A moved face keeps the address of its copy in its first link (its links
// live on in the copy): no table beside the twin.
Vecteur* copieDe(Vecteur* v)
{
    Vecteur* c;
    std::memcpy(&c, liens(v), sizeof c);
    return c;
}

// The links of the copies, and of the faces that stay (other layers)
// pointing to moved ones, re-pointed to the copies.
void liensRepointes(Couche* jumelle)
{
    chaqueSlot(jumelle, [](Vecteur* copie) {
        if (!copie->type || copie->marque != MARQUE_VIVANT || vc_type_base(copie->type) != VC_FACE3) return;
        Vecteur* l[3];
        std::memcpy(l, liens(copie), sizeof l);
        for (Vecteur*& n : l) {
            if (!n) continue;
            // A neighbour that moved is replaced by its copy. A live neighbour that stays in place
            // gets its own links corrected instead; links already corrected no longer name a moved
            // face, so meeting it again through another copy is harmless.
            if (faceDeplacee(n)) {
                n = copieDe(n);
            } else if (n->type && n->marque == MARQUE_VIVANT && vc_type_base(n->type) == VC_FACE3) {
                Vecteur* ln[3];
                std::memcpy(ln, liens(n), sizeof ln);
                for (Vecteur*& x : ln)
                    if (faceDeplacee(x)) x = copieDe(x);
                std::memcpy(liens(n), ln, sizeof ln);
            }
        }
        std::memcpy(liens(copie), l, sizeof l);
    });
}

void jumelleLibere(Couche* j)
{
    j->projet = nullptr;  // never linked into the project
    vc_libere(j, 2);
}

// Both the name byte and the twin pointer are required, so a layer whose name merely begins with
// that byte is passed by. A null project gives no layer.
template <class F>
void chaqueCoucheTriee(Projet* p, F&& f)
{
    for (auto* i = p ? static_cast<ItemBase*>(p->premier) : nullptr; i; i = i->suivant)
        if (i->type == 'Q' && i->nom[0] == OCTET_TRI && reinterpret_cast<Couche*>(i)->jumelle_tri)
            f(reinterpret_cast<Couche*>(i));
}

// The twin is made from the name before its first byte is replaced, so it holds the true one: for
// "MURS" the layer then reads byte 219 and "URS", the twin "MURS". If the twin cannot be made, the
// layer is unchanged.
Couche* jumelleDe(Couche* c)
{
    if (c->jumelle_tri) return c->jumelle_tri;
    Couche* j = vc_record_nouveau(c->nom, nullptr, c->taille_attributs);
    if (!j) return nullptr;
    vc_definition_copie(j, c);
    j->projet = c->projet;
    j->masque = c->masque;
    c->jumelle_tri = j;
    c->nom[0] = OCTET_TRI;
    return j;
}

int vivants(Couche* c)
{
    int n = 0;
    chaqueSlot(c, [&](Vecteur* v) { n += v->type && v->marque == MARQUE_VIVANT; });
    return n;
}

}  // namespace

int vc_tri_charge(void* x, CTri* index, const char* nom)
{
    if (!index || rec_type(x, 8182) == 0) return 0;
    Charge c{index, nom && std::strncmp(nom, "~BIS", 4) == 0};
    vc_boite_parametre(x, nullptr, -1, 0, chargeUn, &c, 1);
    return c.echec ? -1 : c.entres;
}

namespace {

// The keys that are one coordinate of one vector: sorted as numbers taken
// once a vector, in the order the compare function gives (equal keys
// compare equal there too).
using CleSimple = int32_t (*)(const Vecteur*);
// Null for keys with a tolerance, two coordinates, a computed point or a turning of the vector;
// those must go through their compare function.
CleSimple cleSimple(FctTri f)
{
    if (f == cX1) return [](const Vecteur* v) { return coord1(v, 0); };
    if (f == cY1) return [](const Vecteur* v) { return coord1(v, 1); };
    if (f == cZ1) return [](const Vecteur* v) { return coord1(v, 2); };
    if (f == cXMini) return [](const Vecteur* v) { return mini(v, 0); };
    if (f == cYMini) return [](const Vecteur* v) { return mini(v, 1); };
    return nullptr;
}

using Paire = std::pair<int32_t, uint32_t>;

// Stable sort of the pairs on their key as a signed number: a byte-wise
// radix sort, which keeps the order of equal keys as std::stable_sort does
// and skips the bytes every key shares.
void triStable(std::vector<Paire>& a)
{
    const size_t n = a.size();
    // For short lists the 1024 counters and the second buffer are not worth setting up.
    if (n < 64) {
        std::stable_sort(a.begin(), a.end(), [](const Paire& x, const Paire& y) { return x.first < y.first; });
        return;
    }
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000.
    const auto chiffres = [](int32_t k) { return static_cast<uint32_t>(k) ^ 0x80000000u; };
    std::vector<size_t> comptes(4 * 256, 0);
    // One reading fills the counters of all four bytes, because moving pairs around does not
    // change how often a byte value occurs.
    for (const Paire& p : a) {
        const uint32_t k = chiffres(p.first);
        for (int d = 0; d < 4; ++d) ++comptes[static_cast<size_t>(d) * 256 + ((k >> (8 * d)) & 255)];
    }
    std::vector<Paire> b(n);
    std::vector<Paire>* de = &a;
    std::vector<Paire>* vers = &b;
    for (int d = 0; d < 4; ++d) {
        size_t* c = comptes.data() + static_cast<size_t>(d) * 256;
        // If the first pair's byte value occurs n times, all pairs share it and this pass would
        // move nothing.
        if (c[(chiffres((*de)[0].first) >> (8 * d)) & 255] == n) continue;
        size_t somme = 0;
        // Turns counts into starting places: 2, 0, 3 become 0, 2, 2. Pairs are then written in
        // reading order, each advancing its place, which keeps equal keys in order.
        for (int i = 0; i < 256; ++i) somme += std::exchange(c[i], somme);
        Paire* sortie = vers->data();
        for (const Paire& p : *de) sortie[c[(chiffres(p.first) >> (8 * d)) & 255]++] = p;
        std::swap(de, vers);
    }
    // After an odd number of passes actually made, the result lies in the second buffer.
    if (de != &a) a.swap(*de);
}

}  // namespace

// ordre holds positions, not ranks: keys 30, 10, 20 give 1, 2, 0, so v[ordre[0]] is the first
// vector in key order. It is emptied before the type test, so a refused argument leaves both lists
// empty.
std::vector<Vecteur*> vc_tri_ordre(void* x, const CTri& index, std::vector<uint32_t>& ordre)
{
    std::vector<Vecteur*> v;
    ordre.clear();
    if (rec_type(x, 8182) == 0) return v;
    vc_boite_parametre(
        x, nullptr, -1, 0,
        [](Vecteur* e, void* p) {
            static_cast<std::vector<Vecteur*>*>(p)->push_back(e);
            return 2;
        },
        &v, 1);
    ordre.resize(v.size());
    if (const CleSimple cle = cleSimple(index.fct)) {
        std::vector<Paire> paires(v.size());
        for (size_t i = 0; i < v.size(); ++i) paires[i] = {cle(v[i]), static_cast<uint32_t>(i)};
        triStable(paires);
        for (size_t i = 0; i < v.size(); ++i) ordre[i] = paires[i].second;
    } else {
        for (size_t i = 0; i < v.size(); ++i) ordre[i] = static_cast<uint32_t>(i);
        std::stable_sort(ordre.begin(), ordre.end(),
                         [&](uint32_t a, uint32_t b) { return index.fct(v[a], v[b], index.param) < 0; });
    }
    return v;
}

std::vector<Vecteur*> vc_tri_liste(void* x, const CTri& index)
{
    std::vector<uint32_t> ordre;
    const std::vector<Vecteur*> v = vc_tri_ordre(x, index, ordre);
    std::vector<Vecteur*> tries(v.size());
    for (size_t i = 0; i < v.size(); ++i) tries[i] = v[ordre[i]];
    return tries;
}

namespace {

// One vector copied to the end of its layer's twin; false when refused.
bool deplace(Vecteur* v)
{
    Couche* c = vect_couche(v);
    Couche* j = c ? jumelleDe(c) : nullptr;
    Vecteur* copie = j ? vect_copie_vc(v, j, 1) : nullptr;
    if (!copie) return false;
    // Must come after the copy, which has by then taken the true links; this write destroys the
    // first one in the source. A refused copy returns earlier and leaves the source intact.
    if (vc_type_base(v->type) == VC_FACE3) std::memcpy(liens(v), &copie, sizeof copie);
    v->marque = MARQUE_DEPLACE;
    return true;
}

}  // namespace

int vc_tri_ecrit(CTri* index)
{
    if (!index) return 0;
    int n = 0;
    index->Rewind();
    for (void* r = index->Next(nullptr); r; r = index->Next(nullptr)) {
        auto* v = static_cast<Vecteur*>(r);
        if (v->marque != MARQUE_VIVANT || !v->type) continue;
        // A refusal on the very first vector gives -1, since 0 would read as success; after three
        // copies it gives -3.
        if (!deplace(v)) return n ? -n : -1;
        ++n;
    }
    return n;
}

int vc_tri_echange(Projet* p)
{
    // Links are corrected in all the twins before any layer is freed: the correction reads the
    // moved slots, and a face may have neighbours in another sorted layer.
    chaqueCoucheTriee(p, [](Couche* c) { liensRepointes(c->jumelle_tri); });
    chaqueCoucheTriee(p, [](Couche* c) {
        Couche* j = c->jumelle_tri;
        vc_libere(c, 0);
        // The record keeps its identity and chain link; everything else is
        // the twin's.
        std::memcpy(c->nom, j->nom, sizeof c->nom);
        c->masque = j->masque;
        // Fields from calques to the end of the record are taken over in one block; the ones
        // before it stay, apart from the name and masque copied above.
        constexpr size_t debut = offsetof(Couche, calques);
        std::memcpy(reinterpret_cast<char*>(c) + debut, reinterpret_cast<const char*>(j) + debut, sizeof(Couche) - debut);
        c->jumelle_tri = nullptr;
        // The groups came with the twin's content and still name the twin as their layer.
        for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) g->couche = c;
        // The blocks now belong to c; without this, freeing the twin would free them too.
        j->premier_groupe = j->dernier_groupe = nullptr;
        jumelleLibere(j);
    });
    return 1;
}

int vc_tri_abandonne(Projet* p)
{
    int n = 0;
    chaqueCoucheTriee(p, [&](Couche* c) {
        Couche* j = c->jumelle_tri;
        chaqueSlot(c, [](Vecteur* v) {
            if (!v->type || v->marque != MARQUE_DEPLACE) return;
            // A face's links come back from its copy.
            if (vc_type_base(v->type) == VC_FACE3) std::memcpy(liens(v), liens(copieDe(v)), 3 * sizeof(Vecteur*));
            v->marque = MARQUE_VIVANT;
        });
        c->nom[0] = j->nom[0];
        c->jumelle_tri = nullptr;
        jumelleLibere(j);
        ++n;
    });
    return n;
}

namespace {

// The twins of a sort that does not reach its exchange are given up, on
// every way out, exceptions included.
struct Abandon {
    Projet* p;
    bool echange = false;
    ~Abandon()
    {
        // With no twin in the project this does nothing, so leaving before the first copy is
        // harmless.
        if (!echange) vc_tri_abandonne(p);
    }
    void echangeFait()
    {
        vc_tri_echange(p);
        echange = true;
    }
};

}  // namespace

int vc_tri_applique(CTri* index, Projet* p)
{
    Abandon abandon{p};
    const int n = vc_tri_ecrit(index);
    // A count of 0 also comes here and finds no twin to exchange; a negative one leaves the
    // destructor to restore the layers.
    if (n >= 0) abandon.echangeFait();
    return n;
}

namespace {

// Only the first letter counts, in either case: "ZMINI_INV" gives 2. A null name or another letter
// gives the X axis.
int axe(const char* nom)
{
    const char c = nom ? static_cast<char>(std::toupper(static_cast<unsigned char>(nom[0]))) : 'X';
    return c == 'Y' ? 1 : c == 'Z' ? 2 : 0;
}

int32_t borne(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds towards minus infinity for positive b, where plain division rounds towards zero: -5 by 3
// gives -2, not -1. Coordinates below the grid's origin thus fall in negative cells instead of
// sharing cell 0.
int64_t divBas(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void boiteVide(Boite& b)
{
    std::memset(&b, 0, sizeof b);
    boite_vide(&b);
}

// Inside a cell: the second key, then the first, then the order met.
struct DeuxCles {
    FctTri k2, k1;
};

int cleComposee(const void* a, const void* b, const void* p)
{
    const auto* d = static_cast<const DeuxCles*>(p);
    const int r = d->k2(a, b, nullptr);
    return r ? r : d->k1(a, b, nullptr);
}

// One pass over the cells of width w from mn: a strip of the first axis
// holds the vectors whose box it is the first to meet; inside it a cell of
// the second axis those whose point 1 lies in it.
struct Grille {
    int k1, k2;
    int32_t mn[3];
    int64_t w;
    DeuxCles cles;
};

// The box of a vector as the bounded walks see it (an arc widened by its
// sagitta + 1) along one axis.
void etendueAxe(const Vecteur* v, int k, int64_t& a, int64_t& b)
{
    const int n = vc_nombre_points(vc_type_base(v->type));
    int32_t p[3];
    lit(v, 0, p);
    a = b = p[k];
    for (int i = 1; i < n; ++i) {
        lit(v, i, p);
        a = std::min<int64_t>(a, p[k]);
        b = std::max<int64_t>(b, p[k]);
    }
    if (vc_type_base(v->type) == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        a -= std::llabs(int64_t(f)) + 1;
        b += std::llabs(int64_t(f)) + 1;
    }
}

struct Place {
    Vecteur* v;
    int64_t cellule;
};

struct Bande {
    const Grille* g;
    int64_t strie;
    std::vector<Place>* pris;
};

// Neighbouring strips overlap and a long vector crosses several, so the strip is computed from the
// box's lower end and the vector is taken in that one alone. This keeps it from being copied or
// counted twice.
int bandeUn(Vecteur* v, void* p)
{
    auto* b = static_cast<Bande*>(p);
    const Grille& g = *b->g;
    int64_t a, z;
    etendueAxe(v, g.k1, a, z);
    int32_t p1[3];
    lit(v, 0, p1);
    const int64_t cellule = divBas(int64_t(p1[g.k2]) - g.mn[g.k2], g.w);
    // The first strip whose range [lo - 1, lo + w + 1] meets the box (and,
    // on one axis, the cell's range too).
    int64_t s = std::max<int64_t>(0, divBas(a - g.mn[g.k1] - 2 + g.w - 1, g.w) - 1);
    while (g.mn[g.k1] + s * g.w + g.w + 1 < a) ++s;
    if (g.k1 == g.k2) s = std::max(s, cellule - 1);
    if (s != b->strie) return 1;
    b->pris->push_back({v, cellule});
    return 2;
}

}  // namespace

double vc_trie(Couche* c, const char* cle1, const char* cle2, int passes)
{
    if (rec_type(c, 'Q') == 0 || c->etat != 0) return 0;
    Projet* p = c->projet;
    const char* n1 = cle1 && *cle1 ? cle1 : "XMINI_TOL";
    const char* n2 = cle2 && *cle2 ? cle2 : "XMINI_TOL";
    CTri t1(cXMiniTol), t2(cXMiniTol);
    const int k1 = t1.SetFunc(n1, CleTriVect) ? axe(n1) : 0;
    const int k2 = t2.SetFunc(n2, CleTriVect) ? axe(n2) : 0;
    const int n = vc_compte(c, 0, 0);
    if (n <= 10) {
        if (vc_tri_charge(c, &t1) >= 0) vc_tri_applique(&t1, p);
        return 0;
    }
    // The layer is rewritten once, by the cells: inside a cell the first
    // key orders the vectors that the second leaves equal, as a rewrite by
    // the first key before the cells would have.
    Grille g{k1, k2, {}, 1, {t2.fct, t1.fct}};
    int32_t mx[3];
    vc_etendue(c, g.mn, mx, 0, 0);
    const double d1 = (double(mx[k1]) - g.mn[k1]) * ECH_INV, d2 = (double(mx[k2]) - g.mn[k2]) * ECH_INV;
    // The added 0.01 keeps the area, and so the cell side used as a divisor below, above zero for
    // a layer with no extent on one axis.
    double aire = std::fabs(d1 * d2) + 0.01;
    // Aims at about 30 vectors a cell, by integer division: 100 vectors give 3 + 1 = 4 cells.
    const double k = n / 30 + 1;
    const int8_t v3d = variables_generales.V3D;
    variables_generales.V3D = 0;
    // Puts V3D back on every way out. Being declared before the Abandon object it is destroyed
    // after it, so an abandoned sort is undone with V3D still 0.
    struct Remet {
        int8_t v;
        ~Remet() { variables_generales.V3D = v; }
    } remet{v3d};
    Abandon abandon{p};
    // Counts the measuring passes allowed before the final one, which alone moves vectors; 0 or
    // less goes straight to the final pass.
    int restant = passes < 0 ? 0 : passes;
    bool final = restant == 0;
    double cote = 0;
    std::vector<Place> pris;
    auto ordre = [&g](const Place& a, const Place& b) {
        if (a.cellule != b.cellule) return a.cellule < b.cellule;
        return cleComposee(a.v, b.v, &g.cles) < 0;
    };
    for (;;) {
        cote = std::sqrt(aire / k);
        const double f1 = d1 / cote - std::floor(d1 / cote), f2 = d2 / cote - std::floor(d2 / cote);
        const double f = std::min(f1, f2);
        // Widens the cell when the last strip would be a thin remainder: an extent of 21 with a
        // side of 10 leaves 0.1, the side becomes 10.5001, and two strips cover it instead of
        // three.
        if (f < 0.25) cote += f * cote / 2 + 0.0001;
        // A width of at least one unit guarantees that the strip loop advances.
        g.w = std::max<int32_t>(1, coord_en_entier(cote));
        double couverte = 0;
        bool echec = false;
        int64_t strie = 0;
        for (int64_t lo = g.mn[k1]; lo <= mx[k1] && !echec; lo += g.w, ++strie) {
            Boite bande;
            boiteVide(bande);
            for (int i = 0; i < 3; ++i) {
                bande.min[i] = -0x7FFFFFFF;
                bande.max[i] = 0x7FFFFFFF;
            }
            bande.min[k2] = borne(int64_t(g.mn[k2]) - 1);
            bande.max[k2] = borne(int64_t(mx[k2]) + 1);
            // Narrows the limits already set instead of replacing them, which matters when both
            // keys use the same axis. The margin of 1 must match the ranges in bandeUn, or a
            // vector could be assigned to a strip whose walk does not reach it.
            bande.min[k1] = std::max(bande.min[k1], borne(lo - 1));
            bande.max[k1] = std::min(bande.max[k1], borne(lo + g.w + 1));
            pris.clear();
            Bande b{&g, strie, &pris};
            try {
                // The strip is collected whole before anything moves: the cells need sorting
                // first, and deplace changes the markers that walks go by.
                vc_boite_parametre(c, &bande, -1, 0, bandeUn, &b, 1);
                std::stable_sort(pris.begin(), pris.end(), ordre);
            } catch (const std::bad_alloc&) {
                echec = true;
                break;
            }
            for (size_t i = 0; i < pris.size(); ++i) {
                // The list is sorted by cell, so a change of number marks a new occupied cell,
                // counted once.
                if (i == 0 || pris[i].cellule != pris[i - 1].cellule) couverte += cote * cote;
                if (final && !deplace(pris[i].v)) {
                    echec = true;
                    break;
                }
            }
        }
        if (echec) return 0;
        if (final) break;
        if (couverte >= aire) final = true;
        else {
            // Empty cells are taken out of the estimate. With an area of 400 and 4 cells the side
            // is 10; if two cells are occupied the area becomes 200 and the next side about 7.07.
            aire = couverte;
            if (--restant <= 0) final = true;
        }
        // Reached after measuring passes only, so nothing has been copied yet. The mask accepts a
        // key held down now or pressed since the last call.
        if (sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001) return 0;
    }
    // The exchange frees the old blocks, so a live vector that no strip took would be lost; the
    // sort is given up instead.
    const int reste = vivants(c);
    if (reste > 0) {
        beep_erreur();
        _print("\nAttention : il reste %d vecteurs dans la couche d'origine...\n", reste);
        return 0;
    }
    abandon.echangeFait();
    return cote;
}
