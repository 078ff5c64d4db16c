// Walks over the vector base against brute force: random layers,
// applications, boxes, masks and selection filters, 3D on and off, both
// directions; the cap, stops, Esc and faults; the nearest vector against a
// scan and its distance against shapely; counts, step-by-step access and
// the vertices band.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "testsupport/child.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
// Bound to the shared text that a live Sortie lets the tests compare, so a test that makes two
// counts has to empty it in between.
std::string& g_sortie = wyntest::texte();

class Parcours : public BaseDeTest {};

// Keeps the pointers in visiting order, so comparing two lists with == checks the order and
// repeated visits as well as the set.
struct Vu {
    std::vector<Vecteur*> v;
};

// The walks read the callback's result: 2 counts the vector and goes on, 1 goes on without
// counting, 0 stops. Returning 2 makes a full walk's result equal to the number of pointers noted.
int note(Vecteur* v, void* p)
{
    static_cast<Vu*>(p)->v.push_back(v);
    return 2;
}

// vc_parcourt passes its callback no parameter, so the list to fill travels through this global.
// It must point to a live Vu before each walk that uses noteSansParametre.
Vu* vuCourant;
int noteSansParametre(Vecteur* v)
{
    vuCourant->v.push_back(v);
    return 2;
}

// The box of a vector's points, an arc's widened by its sagitta + 1.
void boiteDe(const Vecteur* v, int64_t mn[3], int64_t mx[3])
{
    // Room for four points of three 32-bit coordinates, the most a face needs. The bytes are
    // copied, which asks nothing of the alignment of pts.
    int32_t p[12];
    const int n = vc_nombre_points(v->type);
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    // Both corners start at the first point, so a one-point vector gets a box of zero size rather
    // than one stretched to the origin.
    for (int k = 0; k < 3; ++k) mn[k] = mx[k] = p[k];
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min<int64_t>(mn[k], p[3 * i + k]);
            mx[k] = std::max<int64_t>(mx[k], p[3 * i + k]);
        }
    // The base type is tested, so an arc with a marked code such as 63 is widened like a plain 53.
    if (vc_type_base(v->type) == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        for (int k = 0; k < 3; ++k) {
            // The sagitta is signed, so its absolute value widens both sides, and the height too:
            // a sagitta of -7 moves each bound by 8. The 64-bit bounds keep this from overflowing
            // near the ends of the int32 range.
            mn[k] -= std::llabs(f) + 1;
            mx[k] += std::llabs(f) + 1;
        }
    }
}

struct Monde {
    std::vector<Couche*> couches;           // L0 .. L3, then #T
    std::vector<std::vector<Vecteur*>> vecteurs;  // in the order made
    Application* appli = nullptr;
};

// Builds one random base from the caller's generator. Adding or moving a draw changes all that is
// drawn after it, but no expected number is written down: attendu reads its answer from the world
// actually built.
Monde monde(std::mt19937& alea)
{
    Monde m;
    // The layer #T sits in the middle, at index 2, so a walk over the application L* has to step
    // over it, and index 3 is L2.
    for (const char* nom : {"L0", "L1", "#T", "L2", "L3"}) {
        Couche* c = vc_init(nom, "*", "*", nullptr, 0);
        m.couches.push_back(c);
        std::vector<Vecteur*> vs;
        // From 0 to 599 vectors, so a layer may also stay empty.
        const int n = static_cast<int>(alea() % 600);
        for (int i = 0; i < n; ++i) {
            auto coord = [&] { return static_cast<int32_t>(alea() % 20001) - 10000; };
            auto haut = [&] { return static_cast<int32_t>(alea() % 2001) - 1000; };
            Vecteur* v;
            switch (alea() % 5) {
            case 0: v = point(c, coord(), coord(), haut()); break;
            case 1: v = ligne(c, coord(), coord(), haut(), coord(), coord(), haut()); break;
            case 2: {
                // The start is drawn once because the end is derived from it: up to 1999 units
                // further on both axes. The angle runs from 0.1 to 3.09 in either sign, just under
                // half a turn.
                const int32_t x = coord(), y = coord();
                v = arc(c, x, y, x + static_cast<int32_t>(alea() % 2000), y + static_cast<int32_t>(alea() % 2000),
                        ((alea() % 2) ? 1 : -1) * (0.1 + (alea() % 300) / 100.0));
                break;
            }
            case 3:
                // Faces are filled by hand: the points go straight into the allocated vector, so
                // the boxes can be propagated only once the coordinates are there.
                v = vect_alloue(c, VC_FACE3);
                posePoints(v, {coord(), coord(), haut(), coord(), coord(), haut(), coord(), coord(), haut()});
                vect_boite_propage(v);
                break;
            default:
                v = vect_alloue(c, VC_FACE4);
                posePoints(v, {coord(), coord(), haut(), coord(), coord(), haut(), coord(), coord(), haut(), coord(),
                               coord(), haut()});
                vect_boite_propage(v);
            }
            // About one vector in ten gets a marked code: 52 becomes 62, 72 or 82. Its base type
            // stays the same, which is what separates walks that select by base type from walks
            // that select by exact code.
            if (alea() % 10 == 0) v->type = static_cast<uint8_t>(v->type + 10 * (1 + alea() % 3));
            // Bit 8 in either byte of dg marks a vector as selected; about a third get it, in one
            // byte or the other, so a filter reading a single byte would miss some.
            v->dg[alea() % 2] |= (alea() % 3 == 0) ? 8 : 0;
            vs.push_back(v);
        }
        // Deletion waits until the layer is complete, so the list holds one entry per vector made,
        // in creation order, whatever becomes of a freed slot. Deleted vectors stay in the list
        // and vivant drops them later.
        for (Vecteur* v : vs)
            if (alea() % 10 == 0) vect_supprime(v);
        m.vecteurs.push_back(vs);
    }
    // Half the applications carry the mask -1 and the rest 32 random bits, so both the default and
    // an application's own mask get used.
    m.appli = va_init("APP", alea() % 2 ? -1 : static_cast<int32_t>(alea()), "L*", nullptr, nullptr);
    return m;
}

// Both conditions are needed: a non-zero type and the live mark.
bool vivant(const Vecteur* v)
{
    return v->type && v->marque == MARQUE_VIVANT;
}

// What a walk must visit, by brute force over every slot made.
std::vector<Vecteur*> attendu(const Monde& m, int couche, const Boite* b, int32_t masque, int filtre, bool parBase,
                              bool troisD)
{
    std::vector<Vecteur*> r;
    uint32_t mq;
    // A mask of -1 takes the application's own mask only in the walk by base type over an
    // application. This must come before the next test, since the application's mask may itself be
    // -1 and then falls to the default.
    if (masque == -1 && parBase && couche < 0) masque = static_cast<int32_t>(m.appli->masque);
    // 0x3E sets bits 1 to 5, which stand for codes 51 to 55; -2 sets all 32 bits.
    if (masque == -1) mq = 0x3E;
    else if (masque == -2) mq = 0xFFFFFFFFu;
    else mq = static_cast<uint32_t>(masque);
    for (size_t i = 0; i < m.couches.size(); ++i) {
        // A layer number of 0 or more picks that layer; a negative one stands for the application,
        // whose pattern L* keeps names beginning with L.
        if (couche >= 0 ? int(i) != couche : m.couches[i]->nom[0] != 'L') continue;
        for (Vecteur* v : m.vecteurs[i]) {
            if (!vivant(v)) continue;
            const int code = v->type, base = vc_type_base(code);
            // By base type, code 62 is tested as 52, on bit 2; by exact code it is tested on bit
            // 12. Under the default mask 0x3E the first walk visits it and the second does not.
            // The shift wraps at 32, so code 82 lands on bit 0.
            if (parBase ? (code < 51 || code > 105 || !(mq >> ((base - 50) & 31) & 1)) : !(mq >> ((code - 50) & 31) & 1))
                continue;
            // Flagged in either byte counts as selected. A positive filter keeps the selected
            // vectors, a negative one the others, and 0 keeps both.
            const bool sel = ((v->dg[0] | v->dg[1]) & 8) != 0;
            if ((filtre > 0 && !sel) || (filtre < 0 && sel)) continue;
            if (b) {
                if (base < 51 || base > 55) continue;
                int64_t mn[3], mx[3];
                boiteDe(v, mn, mx);
                bool dedans = true;
                // With 3D off the height is not compared. The tests are strict, so boxes that
                // merely touch count as meeting.
                for (int k = 0; k < (troisD ? 3 : 2); ++k)
                    if (mn[k] > b->max[k] || mx[k] < b->min[k]) dedans = false;
                if (!dedans) continue;
            }
            r.push_back(v);
        }
    }
    return r;
}

// Walks against brute force, property-tested over random worlds.
TEST_F(Parcours, WalksVisitWhatABruteForceScanSelects)
{
    std::mt19937 alea(2024);
    for (int m = 0; m < 6; ++m) {
        // The layer names are the same in each world, so the base is emptied before the next one
        // is built.
        prj_reinit_base();
        Monde w = monde(alea);
        for (int q = 0; q < 150; ++q) {
            const int couche = alea() % 4 == 0 ? -1 : static_cast<int>(alea() % w.couches.size());
            void* x = couche < 0 ? static_cast<void*>(w.appli) : w.couches[static_cast<size_t>(couche)];
            const bool troisD = alea() % 2;
            variables_generales.V3D = troisD;
            Boite b{};
            const bool avecBoite = alea() % 4 != 0;
            // The low corner lies between -12000 and 12000 and the size between 0 and 8999, while
            // the points drawn lie mostly within 10000: some boxes miss everything and some are
            // flat.
            for (int k = 0; k < 3; ++k) {
                const int32_t a = static_cast<int32_t>(alea() % 24001) - 12000, l = static_cast<int32_t>(alea() % 9000);
                b.min[k] = a;
                b.max[k] = a + l;
            }
            int32_t masque;
            switch (alea() % 4) {
            case 0: masque = -1; break;
            case 1: masque = -2; break;
            default: masque = static_cast<int32_t>(alea());
            }
            const int filtre = static_cast<int>(alea() % 3) - 1;
            // The seed is fixed, so the world and query numbers printed on a failure are enough to
            // find the case again.
            SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(q) + " couche " + std::to_string(couche) +
                         " masque " + std::to_string(masque) + " filtre " + std::to_string(filtre) + " 3D " +
                         std::to_string(troisD));
            for (const bool parBase : {false, true}) {
                // The walk writes into the box it is given, so it gets a copy. The brute-force
                // scan, the other walk and the backward walk all start from the untouched b.
                Boite bb = b;
                std::vector<Vecteur*> voulu = attendu(w, couche, avecBoite ? &b : nullptr, masque, filtre, parBase, troisD);
                Vu vu;
                int r;
                if (parBase) {
                    r = vc_boite_parametre(x, avecBoite ? &bb : nullptr, masque, filtre, note, &vu, 1);
                } else {
                    // Set again for each query, because the list is local to this pass and the
                    // global would otherwise point to a dead one.
                    vuCourant = &vu;
                    r = vc_parcourt(x, avecBoite ? &bb : nullptr, masque, filtre, noteSansParametre);
                }
                EXPECT_EQ(r, static_cast<int>(voulu.size()));
                EXPECT_TRUE(vu.v == voulu) << vu.v.size() << " / " << voulu.size();
                // With 3D off the walk opens the height of the caller's box to its widest. The
                // lower end is -0x7FFFFFFF, one above the smallest int32, so the two ends are
                // symmetric.
                if (avecBoite && !troisD) {
                    EXPECT_EQ(bb.min[2], -0x7FFFFFFF);
                    EXPECT_EQ(bb.max[2], 0x7FFFFFFF);
                }
                if (parBase) {
                    // Backward: the same vectors in the reverse order.
                    Vu arriere;
                    Boite b2 = b;
                    vc_boite_parametre(x, avecBoite ? &b2 : nullptr, masque, filtre, note, &arriere, -1);
                    // Reversing in place is fine here: the expected list is not used again in this
                    // pass and is rebuilt for the next one.
                    std::reverse(voulu.begin(), voulu.end());
                    EXPECT_TRUE(arriere.v == voulu);
                }
            }
        }
    }
}

// The end index hands over what the walk visits in the same order, less
// what is no line or arc with an end near the centre; a stop, an addition
// and a deletion behind it.
TEST_F(Parcours, EndIndexGivesTheWalksLinesAndArcsNearAPoint)
{
    std::mt19937 alea(77);
    for (int m = 0; m < 4; ++m) {
        prj_reinit_base();
        Monde w = monde(alea);
        for (const int couche : {-1, 0, 3}) {
            void* x = couche < 0 ? static_cast<void*>(w.appli) : w.couches[static_cast<size_t>(couche)];
            // Built once the world is finished, then shared by 200 queries, as nothing is added or
            // deleted in between. The layers asked for are the application, L0 and L2.
            IndexExtremites index(x);
            ASSERT_TRUE(index.valide());
            for (int q = 0; q < 200; ++q) {
                // Around an end of some line or arc, or anywhere.
                int32_t centre[2] = {static_cast<int32_t>(alea() % 24001) - 12000,
                                     static_cast<int32_t>(alea() % 24001) - 12000};
                const auto& vs = w.vecteurs[alea() % w.vecteurs.size()];
                if (!vs.empty() && alea() % 4 != 0) {
                    const Vecteur* v = vs[alea() % vs.size()];
                    int32_t p[2][3];
                    const int base = vc_type_base(v->type), e = static_cast<int>(alea() % 2);
                    // Points have a single position, so only 12 bytes are read for them and the
                    // second end is a copy of the first. That way p[e] is set whichever end is
                    // drawn.
                    const bool un = base != VC_LIGNE && base != VC_ARC && base != VC_FACE3 && base != VC_FACE4;
                    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), un ? 12 : sizeof p);
                    if (un) std::memcpy(p[1], p[0], 12);
                    // Moved by -1, 0 or 1 on each axis, so that the radii 0 and 1 are tried right
                    // at their limit.
                    centre[0] = p[e][0] + static_cast<int32_t>(alea() % 3) - 1;
                    centre[1] = p[e][1] + static_cast<int32_t>(alea() % 3) - 1;
                }
                const int32_t rayons[] = {0, 1, 40, 5000, 20000};
                const int32_t rayon = rayons[alea() % 5], demi = static_cast<int32_t>(alea() % 3000);
                const bool troisD = alea() % 2;
                variables_generales.V3D = troisD;
                Boite b{};
                // The half width is drawn apart from the radius, so either the box or the distance
                // to the centre may be what rejects a vector.
                for (int k = 0; k < 2; ++k) {
                    b.min[k] = centre[k] - demi;
                    b.max[k] = centre[k] + demi;
                }
                b.min[2] = -static_cast<int32_t>(alea() % 1000);
                b.max[2] = static_cast<int32_t>(alea() % 1000);
                // Either lines and arcs alone, the list ending with -1, or every code. With the
                // second, points and faces pass the mask and the index itself has to leave them
                // out.
                const int32_t masque = alea() % 2 ? vt_masque(52, 53, -1) : -2;
                const int filtre = static_cast<int>(alea() % 3) - 1;
                SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(q) + " couche " + std::to_string(couche) +
                             " rayon " + std::to_string(rayon));
                Boite b1 = b, b2 = b;
                Vu tout, vu;
                // The ordinary walk is the reference here. Its list is then thinned without
                // changing the order, so the index must also keep the walk's order.
                vc_boite_parametre(x, &b1, masque, filtre, note, &tout, 1);
                std::vector<Vecteur*> voulu;
                for (Vecteur* v : tout.v) {
                    const int base = vc_type_base(v->type);
                    if (base != VC_LIGNE && base != VC_ARC) continue;
                    int32_t p[2][3];
                    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
                    // Nearness is a square, not a circle: both axis distances must be at most the
                    // radius, so an end 40 units off passes with radius 40. The break keeps a
                    // vector with two near ends from being listed twice, and the 64-bit difference
                    // cannot overflow.
                    for (const auto& e : p)
                        if (std::llabs(int64_t(e[0]) - centre[0]) <= rayon &&
                            std::llabs(int64_t(e[1]) - centre[1]) <= rayon) {
                            voulu.push_back(v);
                            break;
                        }
                }
                const int r = vc_boite_extremites(index, &b2, masque, filtre, note, &vu, centre, rayon);
                EXPECT_EQ(r, static_cast<int>(voulu.size()));
                EXPECT_TRUE(vu.v == voulu) << vu.v.size() << " / " << voulu.size();
                EXPECT_EQ(b2.min[2], b1.min[2]);
                EXPECT_EQ(b2.max[2], b1.max[2]);
            }
        }
        // A function that stops at the second vector: minus the count.
        Couche* n = vc_init("N", "*", "*", nullptr, 0);
        // The three lines share the end (100, 0), so a radius of 0 around that point finds them
        // all.
        ligne(n, 0, 0, 0, 100, 0, 0);
        ligne(n, 100, 0, 0, 200, 0, 0);
        ligne(n, 100, 0, 0, 100, 100, 0);
        IndexExtremites noeud(n);
        variables_generales.V3D = 0;
        Boite b{};
        b.min[0] = b.max[0] = 100;
        const int32_t centre[2] = {100, 0};
        int appels = 0;
        // Returns 2 on the first call and 0 on the second. One vector was counted before the stop,
        // hence -1, and exactly two calls were made.
        auto deux = [](Vecteur*, void* p) { return ++*static_cast<int*>(p) == 2 ? 0 : 2; };
        EXPECT_EQ(vc_boite_extremites(noeud, &b, -2, 0, deux, &appels, centre, 0), -1);
        EXPECT_EQ(appels, 2);
        // Added or deleted vectors are noticed: the walk answers again.
        Vu vu;
        Vecteur* nouvelle = ligne(n, 100, 0, 0, 100, -100, 0);
        EXPECT_FALSE(noeud.valide());
        // The index was built before the addition, yet the answer has the three old lines and the
        // new one.
        EXPECT_EQ(vc_boite_extremites(noeud, &b, -2, 0, note, &vu, centre, 0), 4);
        IndexExtremites apres(n);
        EXPECT_TRUE(apres.valide());
        vect_supprime(nouvelle);
        EXPECT_FALSE(apres.valide());
        vu.v.clear();
        EXPECT_EQ(vc_boite_extremites(apres, &b, -2, 0, note, &vu, centre, 0), 3);
    }
}

// The columns of the end index hand over what the walk visits in narrow
// upright boxes, in the same order, less what is no line or arc: short
// lines of a grid, long lines met by every column, arcs whose sagitta
// reaches into the next column, other vectors, marked codes, deleted and
// flagged vectors; boxes up to the top (the north ray), boxes too wide
// for the columns, a stop, and an addition and a deletion behind it.
TEST_F(Parcours, ColumnIndexGivesTheWalksLinesAndArcsInNarrowBoxes)
{
    std::mt19937 alea(78);
    for (int m = 0; m < 3; ++m) {
        prj_reinit_base();
        Couche* c = vc_init("C", "*", "*", nullptr, 0);
        Couche* d = vc_init("D", "*", "*", nullptr, 0);
        std::vector<Vecteur*> vs;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                // Two cells in three go to the first layer and the rest to the second, so the
                // lines of the grid are split between them and the application has to join the
                // two.
                Couche* k = (i + j) % 3 ? c : d;
                // Lines along both axes on a grid of 500 units: upright ones lie exactly on
                // multiples of 500, and the others have their ends there.
                vs.push_back(ligne(k, i * 500, j * 500, 0, (i + 1) * 500, j * 500, 0));
                vs.push_back(ligne(k, i * 500, j * 500, 0, i * 500, (j + 1) * 500, 0));
                if (alea() % 5 == 0) vs.push_back(point(k, i * 500 + 250, j * 500 + 250, 0));
                // The chord is 10 wide and 400 high, so the arc bulges sideways: at an angle of
                // 2.99 the sagitta is about 200 * tan(2.99 / 4), or 185 units, far outside the x
                // range of its two ends.
                if (alea() % 7 == 0)
                    vs.push_back(arc(k, i * 500, j * 500, i * 500 + 10, j * 500 + 400,
                                     ((alea() % 2) ? 1 : -1) * (0.5 + (alea() % 250) / 100.0)));
            }
        for (int i = 0; i < 12; ++i)
            vs.push_back(ligne(c, -5000, static_cast<int32_t>(alea() % 20000), 0, 25000, static_cast<int32_t>(alea() % 20000), 0));
        for (Vecteur* v : vs) {
            if (alea() % 10 == 0) v->type = static_cast<uint8_t>(v->type + 10 * (1 + alea() % 3));
            v->dg[alea() % 2] |= (alea() % 3 == 0) ? 8 : 0;
        }
        // Done before the indexes are built, as a deletion afterwards would make them invalid.
        for (Vecteur* v : vs)
            if (alea() % 20 == 0) vect_supprime(v);
        Application* a = va_init("APP", -1, "*", nullptr, nullptr);
        for (void* x : {static_cast<void*>(c), static_cast<void*>(a)}) {
            // The second argument asks for the columns, which vc_boite_colonnes reads.
            IndexExtremites index(x, true);
            ASSERT_TRUE(index.valide());
            for (int q = 0; q < 300; ++q) {
                const int32_t cx = static_cast<int32_t>(alea() % 24001) - 2000;
                // Half widths: 0 gives a box that is a single upright line, while 30000 covers the
                // whole grid from any centre drawn.
                const int32_t largeurs[] = {0, 1, 60, 700, 3000, 30000};
                const int32_t demi = largeurs[alea() % 6];
                variables_generales.V3D = alea() % 2;
                Boite b{};
                b.min[0] = cx - demi;
                b.max[0] = cx + demi;
                b.min[1] = static_cast<int32_t>(alea() % 24001) - 2000;
                // Half the boxes reach up to the largest int32, where adding a margin to the top
                // would overflow.
                b.max[1] = alea() % 2 ? INT32_MAX : b.min[1] + static_cast<int32_t>(alea() % 3000);
                b.min[2] = -static_cast<int32_t>(alea() % 10);
                b.max[2] = static_cast<int32_t>(alea() % 10);
                const int32_t masque = alea() % 2 ? vt_masque(52, 53, -1) : -2;
                const int filtre = static_cast<int>(alea() % 3) - 1;
                SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(q) + " demi " + std::to_string(demi));
                Boite b1 = b, b2 = b;
                Vu tout, vu;
                vc_boite_parametre(x, &b1, masque, filtre, note, &tout, 1);
                std::vector<Vecteur*> voulu;
                for (Vecteur* v : tout.v) {
                    const int base = vc_type_base(v->type);
                    if (base == VC_LIGNE || base == VC_ARC) voulu.push_back(v);
                }
                const int r = vc_boite_colonnes(index, &b2, masque, filtre, note, &vu);
                EXPECT_EQ(r, static_cast<int>(voulu.size()));
                EXPECT_TRUE(vu.v == voulu) << vu.v.size() << " / " << voulu.size();
                // The height bounds written back must match those of the ordinary walk, with 3D on
                // as well as off, so a caller can swap one for the other.
                EXPECT_EQ(b2.min[2], b1.min[2]);
                EXPECT_EQ(b2.max[2], b1.max[2]);
            }
        }
        // A function that stops at the second vector: minus the count.
        IndexExtremites index(c, true);
        variables_generales.V3D = 0;
        Boite b{};
        b.min[0] = b.max[0] = 1000;
        b.min[1] = 0;
        b.max[1] = INT32_MAX;
        int appels = 0;
        auto deux = [](Vecteur*, void* p) { return ++*static_cast<int*>(p) == 2 ? 0 : 2; };
        EXPECT_EQ(vc_boite_colonnes(index, &b, -2, 0, deux, &appels), -1);
        EXPECT_EQ(appels, 2);
        // Added or deleted vectors are noticed: the walk answers again.
        Vu avant;
        // Random deletions make the number of vectors at x = 1000 vary, so the list before the
        // change serves as the baseline instead of a fixed count.
        vc_boite_colonnes(index, &b, -2, 0, note, &avant);
        Vecteur* nouvelle = ligne(c, 1000, 100, 0, 1000, 300, 0);
        EXPECT_FALSE(index.valide());
        Vu vu;
        EXPECT_EQ(vc_boite_colonnes(index, &b, -2, 0, note, &vu), static_cast<int>(avant.v.size()) + 1);
        vect_supprime(nouvelle);
        // note appends, so the list is emptied before the last walk; otherwise the comparison with
        // the first list would fail.
        vu.v.clear();
        EXPECT_EQ(vc_boite_colonnes(index, &b, -2, 0, note, &vu), static_cast<int>(avant.v.size()));
        EXPECT_TRUE(vu.v == avant.v);
    }
}

TEST_F(Parcours, CapStopAndResults)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    for (int i = 0; i < 25; ++i) ligne(c, i, 0, 0, i, 1, 0);
    // The cap is a global read by the walks. Reaching it ends the walk with minus the count, here
    // -10 after ten calls out of 25 possible.
    vc_plafond = 10;
    Vu vu;
    vuCourant = &vu;
    EXPECT_EQ(vc_parcourt(c, nullptr, -1, 0, noteSansParametre), -10);
    EXPECT_EQ(vu.v.size(), 10u);
    // Put back to 0, which means no cap, before the walks that follow.
    vc_plafond = 0;
    // A stop on the very first call gives -1 although nothing was counted, so it differs from the
    // 0 of a walk that ran to its end.
    EXPECT_EQ(vc_parcourt(c, nullptr, -1, 0, [](Vecteur*) { return 0; }), -1);
    // A result of 1 goes on without counting: the walk completes and returns 0.
    EXPECT_EQ(vc_parcourt(c, nullptr, -1, 0, [](Vecteur*) { return 1; }), 0);
    int n = 0;
    // Four vectors are counted before the fifth call stops the walk.
    EXPECT_EQ(vc_boite_parametre(
                  c, nullptr, -1, 0, [](Vecteur*, void* p) { return ++*static_cast<int*>(p) == 5 ? 0 : 2; }, &n, 1),
              -4);
    EXPECT_EQ(vc_parcourt(nullptr, nullptr, -1, 0, noteSansParametre), 0);
    // An application whose pattern matches no layer: no call.
    Application* a = va_init("A", -1, "RIEN*", nullptr, nullptr);
    // The function throws if it is called, which backs up the 0: an uncounted visit would give 0
    // too.
    EXPECT_EQ(vc_parcourt(a, nullptr, -1, 0, [](Vecteur*) -> int { throw std::logic_error("appel"); }), 0);
    // A fault of the function ends the bounded walk with the count so far.
    Sortie s;
    // The counter was left at 5 by the stop above and must restart for the throw to come on the
    // fourth call.
    n = 0;
    EXPECT_EQ(vc_boite_parametre(
                  c, nullptr, -1, 0,
                  [](Vecteur*, void* p) {
                      if (++*static_cast<int*>(p) == 4) throw std::runtime_error("panne");
                      return 2;
                  },
                  &n, 1),
              3);
    // The exception does not leave the walk: it becomes a message, and the result stays positive,
    // unlike that of a stop.
    EXPECT_EQ(g_sortie, "\n erreur vc_boite_parametre ");
}

int repondOui(sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDYES; }
int repondNon(sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDNO; }

TEST_F(Parcours, EscapeAsksToStopAtEveryTenthBlock)
{
    Couche* c = vc_init("E", "*", "*", nullptr, 0);
    for (int i = 0; i < 59 * 12; ++i) ligne(c, i, 0, 0, i, 1, 0);
    // Esc is looked at only while this is set; it is a global, so the test clears it at the end.
    vc_interruptible = 1;
    Sortie s;
    // Reading the key state uses up a press made earlier, so that the first question comes from
    // the tap below.
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    auto avant = sys::setMessageBoxHandler(repondNon);
    sys::keyTap(sys::VK_ESCAPE);
    // Answering no lets the count run on to the full 708.
    EXPECT_EQ(vc_compte(c, 0, 0), 59 * 12);
    sys::setMessageBoxHandler(repondOui);
    sys::keyTap(sys::VK_ESCAPE);
    EXPECT_EQ(vc_compte(c, 0, 0), -1);  // asked at block 0
    // A stop confirmed by the user is also left in this global, beside the negative result.
    EXPECT_EQ(arret_traitement, 1);
    EXPECT_EQ(vc_compte(c, 0, 0), 59 * 12);  // no key, no question
    // The handler is shared by the whole process, so the one found at the start is put back.
    sys::setMessageBoxHandler(avant);
    vc_interruptible = 0;
}

TEST_F(Parcours, MasksOfCodes)
{
    // A code sets the bit of its number less 50, and -1 ends the list: 2 + 4 + 8 + 16 + 32 = 62,
    // the same bits as the default mask.
    EXPECT_EQ(vt_masque(51, 52, 53, 54, 55, -1), 62);
    EXPECT_EQ(vt_masque(52, 52, -1), 4);  // a repeated code counts once
    // 63 gives bit 13 and 81 gives bit 31; 82 would be bit 32 and wraps round to bit 0.
    EXPECT_EQ(vt_masque(63, 81, 82, -1), (1 << 13) | (1 << 31) | 1);
    EXPECT_EQ(vt_masque_texte("*"), -1);
    EXPECT_EQ(vt_masque_texte(""), -1);
    EXPECT_EQ(vt_masque_texte(nullptr), -1);
    EXPECT_EQ(vt_masque_texte("52,53"), 12);
    // Spaces, bars and commas all separate codes, and a repeated code adds nothing: 4 + 8 = 12.
    EXPECT_EQ(vt_masque_texte("52 | 53,52"), 12);
    // A star wins wherever it stands in the list.
    EXPECT_EQ(vt_masque_texte("52,*"), -1);
    // Separators alone give an empty mask, unlike an empty text, which gives the default -1.
    EXPECT_EQ(vt_masque_texte(",,"), 0);
}

TEST_F(Parcours, CountsAndEmptiness)
{
    Couche* c = vc_init("N", "*", "*", nullptr, 0);
    EXPECT_EQ(vc_non_vide(c, 0), 0);
    for (int i = 0; i < 3; ++i) ligne(c, i, 0, 0, i, 1, 0);
    Vecteur* a = arc(c, 0, 0, 10, 0, 1);
    Vecteur* m = point(c, 5, 5, 5);
    m->type = 61;  // marked: counted by code, not among the five types
    a->dg[1] = 8;
    Sortie s;
    // The second argument asks for the printed detail and the third is the selection filter. The
    // total takes in the marked point.
    EXPECT_EQ(vc_compte(c, 1, 0), 5);
    EXPECT_EQ(g_sortie, "5 vecteurs comptés dont :\n     3 vecteurs de code 52\n     1 vecteur de code 53\n"
                        "     1 vecteur de code 61\n");
    m->type = VC_POINT;
    vect_supprime(m);
    // Emptied so that the next comparison sees the second count alone.
    g_sortie.clear();
    EXPECT_EQ(vc_compte(c, 1, 0), 4);
    EXPECT_EQ(g_sortie, "4 vecteurs comptés dont :\n     3 vecteurs de code 52\n     1 vecteur de code 53\n");
    // The arc carries the selection bit in the second byte of dg: the positive filter counts it
    // alone, the negative one counts the three lines.
    EXPECT_EQ(vc_compte(c, 0, 1), 1);
    EXPECT_EQ(vc_compte(c, 0, -1), 3);
    EXPECT_EQ(vc_non_vide(c, 1), 1);
    // vc_non_vide leaves the vector it found in this global, here the selected arc and not the
    // first line.
    EXPECT_EQ(vc_trouve, a);
    Couche* v = vc_init("V", "*", "*", nullptr, 0);
    point(v, 1, 1, 1);
    // A layer that had a vector but has no live one left counts 0, and the French text keeps the
    // singular for it.
    vect_supprime(vc_premier(v));
    g_sortie.clear();
    EXPECT_EQ(vc_compte(v, 1, 0), 0);
    EXPECT_EQ(g_sortie, "0 vecteur compté dont :\n");
}

TEST_F(Parcours, StepByStepThroughAnApplication)
{
    Couche* a = vc_init("A1", "*", "*", nullptr, 0);
    Couche* vide = vc_init("A2", "*", "*", nullptr, 0);
    Couche* b = vc_init("A3", "*", "*", nullptr, 0);
    (void)vide;
    Vecteur* a1 = point(a, 1, 0, 0);
    Vecteur* a2 = point(a, 2, 0, 0);
    Vecteur* b1 = point(b, 3, 0, 0);
    Vecteur* b2 = point(b, 4, 0, 0);
    // With its last vector deleted and A2 empty, going from the first layer to the third has to
    // step over both.
    vect_supprime(a2);
    Application* app = va_init("APP", -1, "A*", nullptr, nullptr);
    EXPECT_EQ(vc_premier(app), a1);
    EXPECT_EQ(vc_dernier(app), b2);
    EXPECT_EQ(vect_suivant(a, a1), nullptr);  // the layer's end
    EXPECT_EQ(vect_suivant(app, a1), b1);     // the application's next layer
    EXPECT_EQ(vect_suivant(app, b2), nullptr);
    EXPECT_EQ(vect_precedent(app, b1), a1);
    EXPECT_EQ(vect_precedent(b, b1), nullptr);
    // Starting from null gives the first vector going forward and the last one going backward, so
    // a loop needs no special first step.
    EXPECT_EQ(vect_suivant(app, nullptr), a1);
    EXPECT_EQ(vect_precedent(app, nullptr), b2);
    EXPECT_EQ(vc_premier(vide), nullptr);
}

// The nearest line or arc against a scan of every vector in the point's
// box.
TEST_F(Parcours, NearestVectorAgainstAScan)
{
    std::mt19937 alea(99);
    Monde w = monde(alea);
    for (int q = 0; q < 400; ++q) {
        variables_generales.V3D = alea() % 2;
        const int32_t p[3] = {static_cast<int32_t>(alea() % 22001) - 11000, static_cast<int32_t>(alea() % 22001) - 11000,
                              static_cast<int32_t>(alea() % 3001) - 1500};
        const double tol = (alea() % 4) * 0.05;
        const int couche = alea() % 3 == 0 ? -1 : 0;
        void* x = couche < 0 ? static_cast<void*>(w.appli) : w.couches[0];
        // A tolerance of 0 still searches a small box, taken as 0.0001, or one stored unit. One
        // more unit is added, so 0.05, which is 500 units, gives a half width of 501.
        const int64_t m = coord_en_entier(tol > 0 ? tol : 0.0001) + 1;
        Boite b{};
        for (int k = 0; k < 3; ++k) {
            b.min[k] = static_cast<int32_t>(p[k] - m);
            b.max[k] = static_cast<int32_t>(p[k] + m);
        }
        Vecteur* voulu = nullptr;
        double meilleure = 1e300;
        // The candidates are the vectors whose boxes meet the point's box; their distance is not
        // compared with the tolerance afterwards.
        for (Vecteur* v : attendu(w, couche, &b, -1, 0, true, variables_generales.V3D)) {
            const int base = vc_type_base(v->type);
            if (base != VC_LIGNE && base != VC_ARC) continue;
            const double d = vect_distance_point(p, v, nullptr);
            // The strict comparison keeps the first of two equally near vectors in walking order,
            // and the result stays null when there is no candidate.
            if (d < meilleure) {
                meilleure = d;
                voulu = v;
            }
        }
        EXPECT_EQ(vc_vect_proche(p, x, nullptr, tol), voulu) << q;
    }
}

// Distances to lines and arcs against shapely (arcs as 16384 chords).
TEST_F(Parcours, DistanceToLinesAndArcsAgainstShapely)
{
    Couche* c = vc_init("D", "*", "*", nullptr, 0);
    std::mt19937 alea(5);
    std::ostringstream donnees;
    // Seventeen digits carry a double through text unchanged, so both sides work on the same
    // coordinates.
    donnees.precision(17);
    std::vector<double> nous;
    for (int i = 0; i < 300; ++i) {
        const int32_t x1 = static_cast<int32_t>(alea() % 2000001) - 1000000, y1 = static_cast<int32_t>(alea() % 2000001) - 1000000;
        const int32_t x2 = x1 + static_cast<int32_t>(alea() % 400001) - 200000, y2 = y1 + static_cast<int32_t>(alea() % 400001) - 200000;
        // Even numbers are straight lines and odd ones arcs, with angles from 0.05 to 6.04 in
        // either sign. This goes past half a turn, where the centre changes sides of the chord.
        const double angle = i % 2 ? ((alea() % 2) ? 1 : -1) * (0.05 + (alea() % 600) / 100.0) : 0;
        Vecteur* v = i % 2 ? arc(c, x1, y1, x2, y2, angle) : ligne(c, x1, y1, 0, x2, y2, 0);
        const int32_t p[3] = {x1 + static_cast<int32_t>(alea() % 600001) - 300000,
                              y1 + static_cast<int32_t>(alea() % 600001) - 300000, 0};
        nous.push_back(vect_distance_point(p, v, nullptr));
        donnees << x1 * 1e-4 << ' ' << y1 * 1e-4 << ' ' << x2 * 1e-4 << ' ' << y2 * 1e-4 << ' ' << angle << ' '
                << p[0] * 1e-4 << ' ' << p[1] * 1e-4 << '\n';
    }
    // A null point, or a vector that is neither line nor arc, gives the huge value 1e300, so a
    // search for the smallest distance passes over it.
    EXPECT_EQ(vect_distance_point(nullptr, vc_premier(c), nullptr), 1e300);
    const int32_t zero[3] = {0, 0, 0};
    EXPECT_EQ(vect_distance_point(zero, point(c, 1, 1, 1), nullptr), 1e300);
    const std::string fichier = tavik::test::rootPath() + "/distances.txt";
    tavik::test::writeHostFile(fichier, donnees.str());
    // The script rebuilds the arc from chord and angle. With ends (0, 0) and (2, 0) and a quarter
    // turn, r is 1.414 and h is 1, so the centre is (1, 1); starting at -135 degrees and turning
    // by 90 leads to (2, 0). Past half a turn h changes sign.
    const char* script =
        "import math, sys\n"
        "from shapely.geometry import LineString, Point\n"
        "for l in open(sys.argv[1]):\n"
        "    x1, y1, x2, y2, a, px, py = map(float, l.split())\n"
        "    if a == 0:\n"
        "        g = LineString([(x1, y1), (x2, y2)])\n"
        "    else:\n"
        "        c = math.hypot(x2 - x1, y2 - y1)\n"
        "        r = c / 2 / math.sin(abs(a) / 2)\n"
        "        h = math.copysign(math.sqrt(max(r * r - c * c / 4, 0)), a) * (1 if abs(a) < math.pi else -1)\n"
        "        mx, my = (x1 + x2) / 2, (y1 + y2) / 2\n"
        "        cx, cy = mx - h * (y2 - y1) / c, my + h * (x2 - x1) / c\n"
        "        t0 = math.atan2(y1 - cy, x1 - cx)\n"
        "        n = 16384\n"
        "        g = LineString([(cx + r * math.cos(t0 + a * k / n), cy + r * math.sin(t0 + a * k / n)) for k in range(n + 1)])\n"
        "    print('%.12f' % g.distance(Point(px, py)))\n";
    int rc = -1;
    const std::string sortie = tavik::test::runProgram({"/usr/bin/python3", "-c", script, fichier}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    std::istringstream lignes(sortie);
    for (size_t i = 0; i < nous.size(); ++i) {
        // Stays at -1 if the script printed too few lines, and as no distance is negative the
        // check then fails.
        double ref = -1;
        lignes >> ref;
        // The margin covers the gap between chords and true arc: for a radius near 116 and an
        // angle of 6.04 it is about r * (a / n)^2 / 8, or 2e-6.
        EXPECT_NEAR(nous[i], ref, 2e-5 + ref * 1e-9) << i;
    }
}

TEST_F(Parcours, VerticesWithinTheHeightBand)
{
    Couche* s = vc_init("S", "*", "*", "8", 0);
    Couche* c = vc_init("P", "*", "*", nullptr, 0);
    Couche* cible = vc_init("Q", "*", "*", "8", 0);
    point(s, 0, 0, 0);
    point(s, 1, 1, 20);   // within 10 + 5 + 5 units
    point(s, 2, 2, -21);  // beyond
    // One end lies at the limit of the band and the other beyond it, which shows that the ends are
    // judged one by one.
    ligne(s, 3, 3, 20, 4, 4, 40);
    char bati[] = "BATI";
    vect_attribut_ecrit(vc_premier(s), 8, bati);
    // A line in another layer, which must not add to the result.
    ligne(c, 5, 5, 5, 6, 6, 6);
    variables_generales.V3D = 0;
    EXPECT_EQ(vc_sommets(cible, s, 0.001, -1, 0, 0), 3);
    // The call must leave the 3D setting as it found it.
    EXPECT_EQ(variables_generales.V3D, 0);
    std::vector<std::string> v = visites(cible);
    EXPECT_EQ(v, (std::vector<std::string>{"51:0,0,0", "51:1,1,20", "51:3,3,20"}));
    // The attribute of the source vector follows the point made from it.
    EXPECT_STREQ(static_cast<const char*>(vect_suite(vc_premier(cible))), "BATI");
    // The target's box covers the three points made, without the rejected end at height 40.
    EXPECT_EQ(boite(cible->boite), "0,0,0 3,3,20");
    vc_init("Q", "=", "*", "=", 0);
    // A band of 1e300 lets every height through. The result is 4, the number of source vectors,
    // while the target then holds five points, since the line gives both its ends.
    EXPECT_EQ(vc_sommets(cible, s, 1e300, -1, 0, 0), 4);
    EXPECT_EQ(visites(cible).size(), 5u);
}

}  // namespace
