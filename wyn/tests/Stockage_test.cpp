// Vector storage: slots, blocks and groups, deletion and reuse, release
// under CTR inside walks, handles retired with their slots, compaction
// with and without allocation failures, the storage listing.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/Listes.h"
#include "wyn/host/Poignees.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

using namespace wyntest;
std::string& g_sortie = wyntest::texte();

class Stockage : public BaseDeTest {};

int nombreGroupes(const Couche* c)
{
    int n = 0;
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) ++n;
    return n;
}

TEST_F(Stockage, FiftyNineLinesABlockAndFiftyBlocksAGroup)
{
    Couche* c = vc_init("L", "*", "*", nullptr, 0);
    ASSERT_EQ(c->taille_bloc, 3650u);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 59; ++i) v.push_back(ligne(c, i, 0, 0, i, 1, 0));
    EXPECT_EQ(c->bloc_courant, 0);
    EXPECT_EQ(c->octets_libres, 3650u - 59 * 61);
    EXPECT_EQ(reinterpret_cast<char*>(v[58]) - reinterpret_cast<char*>(v[0]), 58 * 61);
    v.push_back(ligne(c, 59, 0, 0, 59, 1, 0));
    EXPECT_EQ(c->bloc_courant, 1);
    EXPECT_EQ(v[59]->bloc, &c->premier_groupe->blocs[1]);
    EXPECT_EQ(v[58]->suivant, v[59]);
    EXPECT_EQ(v[59]->precedent, v[58]);
    EXPECT_EQ(c->premier_groupe->blocs[2].groupe, nullptr);  // the end of the used part
    // 50 blocks of 59 arcs-sized... of 50 arcs: the 51st block opens a group.
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    for (int i = 0; i < 50 * 50; ++i) arc(a, i, 0, i + 1, 0, 0.5, 10);
    EXPECT_EQ(nombreGroupes(a), 1);
    EXPECT_EQ(a->bloc_courant, 49);
    Vecteur* dernier = a->dernier_groupe->blocs[49].dernier;
    Vecteur* premierDuSecond = arc(a, 0, 0, 1, 1, 0.5, 10);
    EXPECT_EQ(nombreGroupes(a), 2);
    EXPECT_EQ(a->bloc_courant, 0);
    EXPECT_EQ(dernier->suivant, premierDuSecond);
    EXPECT_EQ(premierDuSecond->precedent, dernier);
    EXPECT_EQ(a->premier_groupe->vecteurs, 2500);
    EXPECT_EQ(a->dernier_groupe->vecteurs, 1);
    // Attributes make slots and blocks larger.
    Couche* t = vc_init("T", "*", "*", "8,1,5,40", 0);
    EXPECT_EQ(t->taille_attributs, 47);
    EXPECT_EQ(t->taille_bloc, 6000u);
    EXPECT_EQ(vect_alloue(t, VC_POINT)->taille, 45 + 47);
    EXPECT_EQ(vect_alloue(t, 50), nullptr);
    EXPECT_EQ(vect_alloue(t, 56), nullptr);
    EXPECT_EQ(vect_alloue(nullptr, VC_POINT), nullptr);
    t->etat = 1;
    EXPECT_EQ(vect_alloue(t, VC_POINT), nullptr);  // protected
    t->etat = 0;
}

TEST_F(Stockage, AFaceSlotReusedForAPoint)
{
    Couche* c = vc_init("F", "*", "*", nullptr, 0);
    Vecteur* face = vect_alloue(c, VC_FACE3);
    Vecteur* suivant = ligne(c, 1, 2, 3, 4, 5, 6);
    ASSERT_EQ(face->taille, 94);
    EXPECT_EQ(vect_supprime(face), 2);
    EXPECT_EQ(c->supprimes, 1u);
    Vecteur* p = vect_reutilise(c, VC_POINT);
    EXPECT_EQ(p, face);
    EXPECT_EQ(p->taille, 45);
    EXPECT_EQ(p->type, VC_POINT);
    EXPECT_EQ(p->marque, MARQUE_VIVANT);
    EXPECT_EQ(p->dg[0], 1);
    EXPECT_EQ(c->supprimes, 0u);
    EXPECT_EQ(p->suivant, suivant);  // its place in the chain kept
    EXPECT_EQ(points(suivant), "1,2,3 4,5,6");
    // The 49 bytes left are not reused: the next point is a new slot.
    vect_supprime(p);
    Vecteur* q = vect_reutilise(c, VC_POINT);
    EXPECT_EQ(q, p);
    vect_supprime(q);
    EXPECT_EQ(vect_reutilise(c, VC_LIGNE), reinterpret_cast<Vecteur*>(reinterpret_cast<char*>(suivant) + 61));
    EXPECT_EQ(c->supprimes, 0u);
}

TEST_F(Stockage, ReuseTakesTheLastDeletedSlotLargeEnough)
{
    Couche* c = vc_init("R", "*", "*", nullptr, 0);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 10; ++i) v.push_back(i % 2 ? ligne(c, i, 0, 0, i, 1, 0) : point(c, i, 0, 0));
    vect_supprime(v[1]);  // a line
    vect_supprime(v[4]);  // a point
    vect_supprime(v[7]);  // a line
    // A line fits the line slots only, from the last backwards.
    EXPECT_EQ(vect_reutilise(c, VC_LIGNE), v[7]);
    EXPECT_EQ(vect_reutilise(c, VC_LIGNE), v[1]);
    // The point slot is too small for a line: the count is reset and a new
    // slot taken.
    Vecteur* n = vect_reutilise(c, VC_LIGNE);
    EXPECT_NE(n, v[4]);
    EXPECT_EQ(c->supprimes, 0u);
    EXPECT_EQ(n->precedent, v[9]);
}

// Deleting every vector of a block: kept with CTR off; with CTR on the
// block goes, then its group, and a walk visits the others in order.
TEST_F(Stockage, BlocksAndGroupsReleasedWithCompressionOn)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 59 * 3; ++i) v.push_back(ligne(c, i, 0, 0, i, 1, 0));
    const std::vector<std::string> avant = visites(c);
    for (int i = 59; i < 118; ++i) vect_supprime(v[i]);
    EXPECT_TRUE(c->premier_groupe->blocs[1].type == 'Z');  // CTR off: kept
    variables_generales.CTR = 1;
    Vecteur* w = ligne(c, 1000, 0, 0, 1000, 1, 0);  // any vector of block 2 or 3
    vect_supprime(w);
    for (int i = 0; i < 59; ++i) vect_supprime(v[i]);
    EXPECT_EQ(c->premier_groupe->blocs[0].type, 0);
    EXPECT_EQ(c->premier_groupe->blocs[0].tampon, nullptr);
    // The chain skips the released block.
    std::vector<std::string> attendu(avant.begin() + 118, avant.end());
    EXPECT_EQ(visites(c), attendu);
    EXPECT_EQ(vc_premier(c), v[118]);
    EXPECT_EQ(v[59]->precedent, nullptr);  // block 1, emptied while CTR was off, stays
    EXPECT_EQ(v[118]->precedent, v[117]);
    // The last vectors go: the group with them.
    for (int i = 118; i < 177; ++i) vect_supprime(v[i]);
    EXPECT_EQ(c->premier_groupe, nullptr);
    EXPECT_EQ(vc_premier(c), nullptr);
    EXPECT_EQ(ligne(c, 1, 1, 1, 2, 2, 2)->precedent, nullptr);
}

// The current block released under CTR: its free bytes are not taken for
// another block's, whose vectors stay as they were.
TEST_F(Stockage, ReleasingTheCurrentBlockNeverWritesIntoAnother)
{
    variables_generales.CTR = 1;
    Couche* c = vc_init("B", "*", "*", nullptr, 0);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 59; ++i) v.push_back(ligne(c, i, 0, 0, i, 1, 0));
    Vecteur* seul = ligne(c, 99, 0, 0, 99, 1, 0);
    ASSERT_EQ(c->bloc_courant, 1);
    vect_supprime(seul);
    EXPECT_EQ(c->bloc_courant, 0);
    std::vector<Vecteur*> nouveaux;
    for (int i = 0; i < 70; ++i) nouveaux.push_back(ligne(c, 500 + i, 5, 5, 500 + i, 6, 6));
    for (int i = 0; i < 59; ++i) EXPECT_EQ(points(v[i]), std::to_string(i) + ",0,0 " + std::to_string(i) + ",1,0") << i;
    EXPECT_EQ(nouveaux[0]->bloc, &c->premier_groupe->blocs[1]);
    EXPECT_EQ(nouveaux[0]->precedent, v[58]);
    EXPECT_EQ(static_cast<int>(visites(c).size()), 59 + 70);
}

int supprimeUnSurDeux(Vecteur* v, void*)
{
    static int k = 0;
    if (++k % 2 == 0) vect_supprime(v);
    return 2;
}

int supprimeTout(Vecteur* v)
{
    vect_supprime(v);
    return 2;
}

// A walk's function deletes, CTR on and off: blocks and groups released
// under it never pull the ground from the walk (ASan), and the group being
// walked waits for the walk to leave it.
TEST_F(Stockage, DeletingInsideWalks)
{
    for (int ctr = 0; ctr <= 1; ++ctr) {
        for (int sens : {1, -1}) {
            SCOPED_TRACE(std::to_string(ctr) + " " + std::to_string(sens));
            variables_generales.CTR = static_cast<int8_t>(ctr);
            Couche* c = vc_init("W", "*", "*", nullptr, 0);
            for (int i = 0; i < 59 * 120; ++i) ligne(c, i % 300, i / 300, 0, i % 300 + 1, i / 300, 0);
            const std::vector<std::string> avant = visites(c);
            EXPECT_EQ(vc_boite_parametre(c, nullptr, -1, 0, supprimeUnSurDeux, nullptr, sens), 59 * 120);
            EXPECT_EQ(static_cast<int>(visites(c).size()), 59 * 60);
            EXPECT_EQ(vc_parcourt(c, nullptr, -1, 0, supprimeTout), 59 * 60);
            EXPECT_EQ(vc_compte(c, 0, 0), 0);
            if (ctr) EXPECT_EQ(c->premier_groupe, nullptr);
            else EXPECT_EQ(nombreGroupes(c), 3);
            vc_libere(c, 2);
        }
    }
}

// A walk inside a walk deletes the vectors of the outer walk's group: the
// group stays until both have left it.
TEST_F(Stockage, NestedWalksKeepTheirGroups)
{
    variables_generales.CTR = 1;
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    Couche* b = vc_init("B", "*", "*", nullptr, 0);
    for (int i = 0; i < 100; ++i) ligne(a, i, 0, 0, i, 1, 0);
    for (int i = 0; i < 3; ++i) point(b, i, 0, 0);
    static Couche* externe;
    externe = a;
    int appels = 0;
    const int r = vc_boite_parametre(
        b, nullptr, -1, 0,
        [](Vecteur*, void* p) {
            ++*static_cast<int*>(p);
            vc_parcourt(externe, nullptr, -1, 0, supprimeTout);
            return 2;
        },
        &appels, 1);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(appels, 3);
    EXPECT_EQ(a->premier_groupe, nullptr);
}

TEST_F(Stockage, HandlesRetiredWithTheirSlots)
{
    variables_generales.CTR = 1;
    Couche* c = vc_init("H", "*", "*", nullptr, 0);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 59 * 2; ++i) v.push_back(ligne(c, i, 0, 0, i, 1, 0));
    ent_handle h0, h1, h2;
    vect_poignee(h0, v[0]);
    vect_poignee(h1, v[1]);
    vect_poignee(h2, v[60]);
    EXPECT_EQ(eh_valide(h0), VC_LIGNE);
    EXPECT_EQ(eh_record(h1), v[1]);
    vect_supprime(v[0]);
    EXPECT_EQ(eh_valide(h0), 0);
    // A slot reused for a new vector answers the old number no more.
    variables_generales.CTR = 0;
    EXPECT_EQ(vect_reutilise(c, VC_LIGNE), v[0]);
    EXPECT_EQ(eh_valide(h0), 0);
    variables_generales.CTR = 1;
    for (int i = 0; i < 59; ++i) vect_supprime(v[i]);  // the block goes
    EXPECT_EQ(eh_valide(h1), 0);
    EXPECT_EQ(eh_valide(h2), VC_LIGNE);
    vc_libere(c, 0);
    EXPECT_EQ(eh_valide(h2), 0);
}

// Compaction: the layer record stays, the vectors come in the same order
// without the deleted slots; a failed allocation leaves the layer as it was.
TEST_F(Stockage, CompactionKeepsTheRecordAndTheOrder)
{
    Couche* c = vc_init("K", "*", "*", "8,1,5,40", 0);
    std::mt19937 alea(7);
    std::vector<Vecteur*> v;
    for (int i = 0; i < 800; ++i) {
        Vecteur* w = i % 3 ? ligne(c, i, int(alea() % 100), 1, i + 1, 2, 3) : arc(c, i, 0, i, 5, 0.7, 12);
        ASSERT_EQ(vect_attribut_ecrit(w, 1, ("t" + std::to_string(i)).c_str()), 6);
        v.push_back(w);
    }
    for (int i = 0; i < 800; i += 3) vect_supprime(v[i]);
    const std::vector<std::string> avant = visites(c, 1);
    const Couche copie = *c;
    const long couches = etat_base.couches;
    // Each allocation on the way fails in turn: nothing changes.
    long echec = 1;
    for (;; ++echec) {
        vb_echec_allocation(echec);
        const long r = vc_comprime(c);
        vb_echec_allocation(0);
        if (r >= 0) {
            EXPECT_EQ(r, static_cast<long>(avant.size()));
            break;
        }
        EXPECT_EQ(std::memcmp(&copie, c, sizeof copie), 0) << echec;
        EXPECT_EQ(visites(c, 1), avant) << echec;
        EXPECT_EQ(etat_base.couches, couches);
        EXPECT_EQ(vc_cherche("K", 'Q', nullptr), reinterpret_cast<ItemBase*>(c));
    }
    EXPECT_GT(echec, 10);  // a group and every block buffer
    EXPECT_EQ(vc_cherche("K", 'Q', nullptr), reinterpret_cast<ItemBase*>(c));
    EXPECT_STREQ(c->nom, "K");
    EXPECT_EQ(c->supprimes, 0u);
    EXPECT_EQ(etat_base.couches, couches);
    EXPECT_EQ(visites(c, 1), avant);
    EXPECT_EQ(c->premier_groupe->couche, c);
    int32_t mn[3], mx[3];
    vc_etendue(c, mn, mx, 1, 0);
    int32_t mn2[3], mx2[3];
    vc_etendue(c, mn2, mx2, 0, 0);
    EXPECT_LE(mn[0], mn2[0]);
    EXPECT_GE(mx[0], mx2[0]);
    // An application compacts each of its layers.
    Application* a = va_init("APP", -1, "K", nullptr, nullptr);
    EXPECT_EQ(vc_comprime(a), static_cast<long>(avant.size()));
    EXPECT_EQ(variables_generales.CTR, 0);
}

TEST_F(Stockage, BoxesFollowTheVectorsAndAreRecomputed)
{
    Couche* c = vc_init("X", "*", "*", nullptr, 0);
    Vecteur* a = arc(c, 0, 0, 100, 0, 1.0, 20);
    EXPECT_EQ(boite(c->boite), "-21,-21,-21 121,21,21");
    Vecteur* l = ligne(c, -50, 5, -3, 10, 500, 8);
    EXPECT_EQ(boite(c->boite), "-50,-21,-21 121,500,21");
    EXPECT_EQ(boite(c->premier_groupe->boite), boite(c->boite));
    // Moved by hand, the boxes follow only when recomputed.
    int32_t p[3] = {7, 7, 7};
    std::memcpy(reinterpret_cast<char*>(l) + offsetof(Vecteur, pts), p, 12);
    std::memcpy(reinterpret_cast<char*>(l) + offsetof(Vecteur, pts) + 12, p, 12);
    c->modifies = 1;
    c->premier_groupe->drapeaux |= 1;
    c->premier_groupe->blocs[0].drapeaux |= 1;
    vc_boite_recalcule(c, 0);
    EXPECT_EQ(boite(c->boite), "-21,-21,-21 121,21,21");
    EXPECT_EQ(c->modifies, 0u);
    vect_supprime(a);
    vc_boite_recalcule(c, 1);
    EXPECT_EQ(boite(c->boite), "7,7,7 7,7,7");
}

TEST_F(Stockage, StorageListing)
{
    Couche* c = vc_init("S", "*", "*", nullptr, 0);
    for (int i = 0; i < 60; ++i) ligne(c, i, 0, 0, i, 1, 0);
    Vecteur* p = point(c, 1, 1, 1);
    arc(c, 0, 0, 5, 5, 0.3, 2);
    Vecteur* f = vect_alloue(c, VC_FACE4);
    vect_alloue(c, VC_FACE3);
    vect_supprime(p);
    f->type = 65;
    vc_init("VIDE", "*", "*", nullptr, 0);
    Sortie s;
    EXPECT_EQ(vcanalys(nullptr, nullptr, nullptr), 64);
    EXPECT_EQ(g_sortie,
              "\nvc |lgn|rgv | nb  | nul |texte|point|ligne| arc |3dfac|4dfac|?????"
              "\n  1|  1|   0|   59|    0|    0|    0|   59|    0|    0|    0|    0"
              "\n  1|  1|   1|    5|    1|    0|    0|    1|    1|    1|    0|    1"
              "\nc   2  vide..."
              "\n========================================================================"
              "\n  2|  1|   2|   64|    1|    0|    0|   60|    1|    1|    0|    1"
              "\n11590 octets occupés, dont 45 par 1 vecteurs nuls   ");
    g_sortie.clear();
    Couche* mort = vc_init("MORT", "*", "*", nullptr, 0);
    mort->type = 0;
    EXPECT_EQ(vcanalys(mort, nullptr, nullptr), 0);
    ent_handle h;
    eh_pose(h, c);
    EXPECT_NE(g_sortie.find("invalide -> fin vcanalys"), std::string::npos) << g_sortie;
    mort->type = 'Q';
}

}  // namespace
