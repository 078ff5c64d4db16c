// Epuration of similar vectors against a Python hash dedupe: random layers
// with repeats (reversed lines and arcs, rotated and reversed faces, jitter
// under the tolerance, heights apart with 3D off and on) in every mode and
// its negative; the edge table; the general variables on every way out.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/host/Lisp.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Tri.h"

namespace {

using namespace wyntest;

class Epuration : public BaseDeTest {};

struct Desc {
    int code;
    // Number of the entity the vector comes from; mode 3 treats repeats differently when it
    // differs.
    int source;
    std::vector<int32_t> c;  // x y z per point
    // Used for arcs alone. The sign gives the side, so reading the arc from its other end negates
    // it.
    double angle = 0;
};

// Builds a vector from its description. The points are written straight into the structure, so the
// box has to be worked out again afterwards. d.c must hold three values for each point of the
// code.
Vecteur* fais(Couche* c, const Desc& d, int index)
{
    Vecteur* v;
    if (d.code == VC_ARC) {
        v = arc(c, d.c[0], d.c[1], d.c[3], d.c[4], d.angle);
        // The helper takes only x and y of the two ends; this copy of 2 points × 3 values × 4
        // bytes adds the heights.
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), d.c.data(), 24);
        vect_boite_propage(v);
    } else {
        v = vect_alloue(c, d.code);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), d.c.data(), d.c.size() * 4);
        vect_boite_propage(v);
    }
    // The index in attribute 90 tells the vectors apart once some have been removed.
    vect_attribut_ecrit(v, 90, &index);
    char source[16] = {};
    // One is added so that source 0 does not give an empty string.
    source[0] = static_cast<char>(d.source + 1);
    vect_attribut_ecrit(v, 804, source);
    return v;
}

// A layer of distinct vectors on a grid of 1000 units, each repeated up to
// three times with jitter within +-t/2, ends reversed, corners turned, and
// heights 10 m apart for some.
std::vector<Desc> couche(std::mt19937& alea, int32_t t)
{
    std::vector<Desc> base;
    // Corner sets already used, each with its code in front, so a line and an arc may share their
    // ends but two lines may not.
    std::set<std::vector<int32_t>> vus;
    // Coordinates run from -100000 to 99000 in steps of 1000, far wider than the tolerance, so
    // distinct vectors are never confused by the jitter.
    auto grille = [&] { return static_cast<int32_t>(alea() % 200) * 1000 - 100000; };
    while (base.size() < 250) {
        Desc d;
        d.code = VC_POINT + static_cast<int>(alea() % 5);
        d.source = static_cast<int>(alea() % 3);
        const int n = vc_nombre_points(d.code);
        std::set<std::pair<int32_t, int32_t>> coins;
        for (int i = 0; i < n; ++i) {
            const int32_t x = grille(), y = grille();
            coins.insert({x, y});
            d.c.insert(d.c.end(), {x, y, static_cast<int32_t>(alea() % 20) * 1000});
        }
        // Two corners fell on the same place: such a vector would be degenerate, so another is
        // drawn.
        if (static_cast<int>(coins.size()) != n) continue;
        if (d.code == VC_ARC) d.angle = ((alea() % 2) ? 1 : -1) * (0.2 + (alea() % 200) / 100.0);
        // One base vector per set of corners: no two may round alike.
        std::vector<int32_t> cle(d.c);
        for (size_t k = 2; k < cle.size(); k += 3) cle[k] = 0;
        // The set is sorted, so the order of the corners does not matter. Heights are left out
        // because with 3D off two vectors differing only in height would count as alike.
        std::vector<std::pair<int32_t, int32_t>> tri(coins.begin(), coins.end());
        std::vector<int32_t> plat{d.code};
        for (auto& [x, y] : tri) plat.insert(plat.end(), {x, y});
        if (!vus.insert(plat).second) continue;
        base.push_back(d);
    }
    std::vector<Desc> tout = base;
    for (const Desc& b : base) {
        const int r = static_cast<int>(alea() % 4);
        for (int k = 0; k < r; ++k) {
            Desc d = b;
            d.source = static_cast<int>(alea() % 3);
            const int n = vc_nombre_points(d.code);
            // With t = 20 the shift runs from -10 to 10, so two copies of one vector differ by at
            // most 20 on an axis, just the tolerance.
            for (int32_t& x : d.c) x += static_cast<int32_t>(alea() % (t + 1)) - t / 2;
            // About one repeat in four is lifted as a whole, so it is a repeat with 3D off and a
            // separate vector with 3D on.
            if (alea() % 4 == 0)
                for (int i = 0; i < n; ++i) d.c[3 * i + 2] += 100000;
            if (n >= 2 && alea() % 2) {
                std::vector<int32_t> inv;
                // Reverses the points in groups of three values so that x, y and z stay together;
                // the angle is negated to keep the same arc.
                for (int i = n - 1; i >= 0; --i) inv.insert(inv.end(), d.c.begin() + 3 * i, d.c.begin() + 3 * i + 3);
                d.c = inv;
                d.angle = -d.angle;
            }
            // Turns by whole points, so the face keeps its shape and starts at another corner.
            if (n >= 3) std::rotate(d.c.begin(), d.c.begin() + 3 * (alea() % n), d.c.end());
            tout.push_back(d);
        }
    }
    // Without the shuffle the base vector would always come before its repeats, and the choice of
    // the one kept would hardly be tested.
    std::shuffle(tout.begin(), tout.end(), alea);
    return tout;
}

TEST_F(Epuration, AgainstAHashDedupeInEveryMode)
{
    constexpr int32_t t = 20;
    // Pairs of mode and 3D. The reference answers with a line for each pair in this same order, so
    // the two lists must change together.
    const int configs[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {0, 1}, {1, 1}, {-2, 1}, {3, 1}};
    for (unsigned graine : {1u, 2u, 3u}) {
        // Fixed seeds give the same layers on every run, so a failure can be repeated from the
        // seed in its message.
        std::mt19937 alea(graine);
        const std::vector<Desc> ds = couche(alea, t);
        std::ostringstream lignes;
        for (size_t i = 0; i < ds.size(); ++i) {
            lignes << i << ' ' << ds[i].code << ' ' << ds[i].source;
            for (int32_t x : ds[i].c) lignes << ' ' << x;
            lignes << '\n';
        }
        std::istringstream ref(oracle("epure_oracle.py", lignes.str()));
        for (const auto& cf : configs) {
            // vc_epure removes vectors, so the layer is rebuilt from the descriptions for each
            // pair.
            prj_reinit_base();
            Couche* c = vc_init("EP", "*", "*", "90,804", 0);
            // A throwaway point proves that the layer's vectors carry attribute 804. The layer is
            // then initialised again before the described vectors go in.
            ASSERT_NE(vect_attribut(vect_alloue(c, VC_POINT), 804), nullptr);
            vc_init("EP", "=", "*", "=", 0);
            for (size_t i = 0; i < ds.size(); ++i) fais(c, ds[i], static_cast<int>(i));
            // The 3D switch comes before the mode here, the reverse of their order in configs.
            const int r = vc_epure(c, cf[1], cf[0], t, t);
            std::string ligne;
            std::getline(ref, ligne);
            std::istringstream l(ligne);
            int attendu;
            l >> attendu;
            std::set<int> survivants, choisis;
            // After the expected count the line holds the indexes of the survivors, then those of
            // the selected ones.
            deuxEnsembles(l, survivants, choisis);
            std::set<int> nous, nousChoisis;
            for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
                nous.insert(indexDe(v));
                if (v->dg[0] & 8) nousChoisis.insert(indexDe(v));
                // Bit 8 marks a selected vector; bit 128 must not be left set on a survivor.
                EXPECT_FALSE(v->dg[0] & 128);
            }
            const std::string ctx = "graine " + std::to_string(graine) + " mode " + std::to_string(cf[0]) + " 3D " +
                                    std::to_string(cf[1]);
            EXPECT_EQ(r, attendu) << ctx;
            EXPECT_EQ(nous, survivants) << ctx;
            EXPECT_EQ(nousChoisis, choisis) << ctx;
            EXPECT_EQ(vc_tolerance_cle, t) << ctx;
        }
    }
}

struct Cas {
    const char* nom;
    int mode, d3;
    int32_t t, tz;
    std::vector<Desc> vecteurs;
    // Value vc_epure must return. It can differ from the number removed, as the degenerate line
    // shows.
    int resultat;
    std::vector<int> restent;   // indexes, in chain order
    std::vector<int> choisis;
};

TEST_F(Epuration, EdgeTable)
{
    // The same line from either end, used to show which of two alike is kept in each mode.
    const Desc l1{VC_LIGNE, 0, {0, 0, 0, 1000, 500, 0}}, l1r{VC_LIGNE, 0, {1000, 500, 0, 0, 0, 0}};
    const Desc a{VC_FACE3, 0, {0, 0, 0, 100, 0, 0, 0, 100, 0}};
    const Desc bca{VC_FACE3, 0, {100, 0, 0, 0, 100, 0, 0, 0, 0}};
    const Desc acb{VC_FACE3, 0, {0, 0, 0, 0, 100, 0, 100, 0, 0}};
    const Desc arc1{VC_ARC, 0, {0, 0, 0, 1000, 0, 0}, 1.0}, arc1r{VC_ARC, 0, {1000, 0, 0, 0, 0, 0}, -1.0};
    // Same ends, sagittas far apart: similar only for angles of opposite
    // signs in the same direction.
    const Desc arcG{VC_ARC, 0, {0, 0, 0, 1000, 0, 0}, 2.5}, arcO{VC_ARC, 0, {0, 0, 0, 1000, 0, 0}, -1.0};
    const Desc arcM{VC_ARC, 0, {0, 0, 0, 1000, 0, 0}, 0.5};
    // Points at (0, 0) and (6, -6) are within 10 on both axes and one goes; 12 apart on x, both
    // stay. The degenerate line adds 1 to the result yet remains. In the last case points match
    // points and lines match lines, so one of each goes.
    const std::vector<Cas> cas = {
        {"reversed line, mode 0: the first stays", 0, 0, 5, 5, {l1, l1r}, 1, {0}, {}},
        {"reversed line, mode 1: neither stays", 1, 0, 5, 5, {l1, l1r}, 2, {}, {}},
        {"reversed line, mode 2: the kept one selected", 2, 0, 5, 5, {l1, l1r}, 1, {0}, {0}},
        {"reversed line, mode -2 walks backward", -2, 0, 5, 5, {l1, l1r}, 1, {1}, {1}},
        {"points 6 apart, tolerance 10", 0, 0, 10, 10, {{VC_POINT, 0, {0, 0, 0}}, {VC_POINT, 0, {6, -6, 0}}}, 1, {0}, {}},
        {"points 12 apart, tolerance 10", 0, 0, 10, 10, {{VC_POINT, 0, {0, 0, 0}}, {VC_POINT, 0, {12, 0, 0}}}, 0, {0, 1}, {}},
        {"10 m apart in height, 3D off", 0, 0, 10, 10, {{VC_POINT, 0, {5, 5, 0}}, {VC_POINT, 0, {5, 5, 100000}}}, 1, {0}, {}},
        {"10 m apart in height, 3D on", 0, 1, 10, 10, {{VC_POINT, 0, {5, 5, 0}}, {VC_POINT, 0, {5, 5, 100000}}}, 0, {0, 1}, {}},
        {"triangle ABC and BCA", 0, 0, 1, 1, {a, bca}, 1, {0}, {}},
        {"triangle ABC and ACB", 0, 0, 1, 1, {a, acb}, 1, {0}, {}},
        {"reversed arc", 0, 0, 5, 5, {arc1, arc1r}, 1, {0}, {}},
        {"arcs of far sagittas, same sign", 0, 0, 5, 5, {arcG, arcM}, 0, {0, 1}, {}},
        {"arcs of far sagittas, opposite signs", 0, 0, 5, 5, {arcG, arcO}, 1, {0}, {}},
        {"degenerate line counted, left alone", 0, 0, 5, 5, {{VC_LIGNE, 0, {7, 7, 0, 7, 7, 9}}, l1}, 1, {0, 1}, {}},
        {"mode 3, same entity: the repeated one stays", 3, 0, 5, 5, {l1, l1r}, 1, {0}, {}},
        {"mode 3, another entity: neither stays", 3, 0, 5, 5, {l1, {VC_LIGNE, 1, l1r.c}}, 2, {}, {}},
        {"points and lines at the same x", 0, 0, 5, 5,
         {{VC_POINT, 0, {0, 0, 0}}, l1, {VC_POINT, 0, {0, 0, 0}}, l1r}, 2, {0, 1}, {}},
    };
    for (const Cas& k : cas) {
        prj_reinit_base();
        Couche* c = vc_init("E", "*", "*", "90,804", 0);
        for (size_t i = 0; i < k.vecteurs.size(); ++i) fais(c, k.vecteurs[i], static_cast<int>(i));
        EXPECT_EQ(vc_epure(c, k.d3, k.mode, k.t, k.tz), k.resultat) << k.nom;
        std::vector<int> restent, choisis;
        for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
            // Kept as a list and not a set, so the order of the chain is checked as well.
            restent.push_back(indexDe(v));
            if (v->dg[0] & 8) choisis.push_back(indexDe(v));
        }
        EXPECT_EQ(restent, k.restent) << k.nom;
        EXPECT_EQ(choisis, k.choisis) << k.nom;
    }
}

TEST_F(Epuration, MarkingActionAndAnApplication)
{
    Couche* c1 = vc_init("A1", "*", "*", "90", 0);
    Couche* c2 = vc_init("A2", "*", "*", "90", 0);
    const Desc p{VC_POINT, 0, {100, 100, 0}};
    fais(c1, p, 0);
    fais(c2, p, 1);
    fais(c2, p, 2);
    // The pattern "A*" brings both layers into one application, so repeats are looked for across
    // them.
    Application* a = va_init("APP", -1, "A*");
    // The action replaces the removal: two repeats are counted and marked, and all three vectors
    // stay in the chain.
    EXPECT_EQ(vc_epure(a, 0, 0, 5, 5, vect_marque_repetition), 2);
    std::vector<int> marques;
    for (Vecteur* v = vc_premier(a); v; v = vect_suivant(a, v)) marques.push_back(v->dg[0] & 2);
    // Bit 2 is the mark. The point of A1 comes first and is the one kept; both points of A2 repeat
    // it.
    EXPECT_EQ(marques, (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(vc_epure(nullptr, 0, 0, 5, 5), -1);
}

int arrete(Vecteur*)
{
    // Stands for a user's stop in the middle of the work, thrown from inside the action.
    throw ArretUtilisateur{};
}

TEST_F(Epuration, GeneralVariablesBackOnEveryWayOut)
{
    Couche* c = vc_init("G", "*", "*", "90", 0);
    fais(c, {VC_POINT, 0, {0, 0, 0}}, 0);
    fais(c, {VC_POINT, 0, {0, 0, 0}}, 1);
    // V3D is set to 1 while the calls below ask for 3D off, so finding 1 afterwards shows that the
    // caller's value is back.
    variables_generales.V3D = 1;
    variables_generales.CTR = 0;
    // 0.25 is exact in binary, so plain equality is enough to check it.
    variables_generales.TOL = 0.25;
    EXPECT_EQ(vc_epure(c, 0, 0, 5, 5, vect_marque_repetition), 1);
    EXPECT_EQ(variables_generales.V3D, 1);
    EXPECT_EQ(variables_generales.CTR, 0);
    EXPECT_EQ(variables_generales.TOL, 0.25);
    // The exception must come out to the caller, and the variables must be restored on that path
    // too.
    EXPECT_THROW(vc_epure(c, 0, 0, 5, 5, arrete), ArretUtilisateur);
    EXPECT_EQ(variables_generales.V3D, 1);
    EXPECT_EQ(variables_generales.CTR, 0);
    // Neither the marking nor the interrupted pass removed anything, so both points are still in
    // the layer.
    EXPECT_EQ(vc_compte(c, 0, 0), 2);
}

}  // namespace
