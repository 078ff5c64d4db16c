// The TIN mesh on layers of the vector base: clouds against CGAL's
// Delaunay_triangulation_2 and scipy.spatial.Delaunay (the differences
// explained one by one by data/delaunay_oracle.py), the edge cases of the
// construction, the break lines against CGAL's constrained triangulation,
// the criteria, the circle through three points and the passes.
#include <algorithm>
#include <array>
#include <set>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/Impression.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

class Maillage : public BaseDeTest {
protected:
    Couche* source = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
        ASSERT_NE(source, nullptr);
    }
    Couche* maille(const char* critere = "FORME", int passes = 1000, double coefficient = 0, int tri = -1)
    {
        return terrain::maille_calcule(source, critere, tri, 0, 1, passes, coefficient, 0, 0, 0);
    }
    Couche* couche(const char* nom) { return reinterpret_cast<Couche*>(vc_cherche(nom, 'Q', source->projet)); }
};

// Uniform, clustered and gridded clouds in a 10 km block: every face
// clockwise, the links symmetric, the areas as added up while the faces
// were made, the hull covered, and the edges those of Delaunay where the
// mesh does not differ by design.
TEST_F(Maillage, CloudsAgainstCgalAndScipy)
{
    const struct {
        const char* nom;
        int n;
    } nuages[] = {{"uniforme", 1000}, {"uniforme", 10000}, {"amas", 4000}, {"grille", 3600}};
    for (const auto& c : nuages) {
        SCOPED_TRACE(testing::Message() << c.nom << ' ' << c.n);
        vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
        std::mt19937_64 alea(7);
        std::uniform_int_distribution<int32_t> u(0, 100000000), h(1, 5000000);
        std::normal_distribution<double> g(0, 2000000);
        if (std::string(c.nom) == "grille") {
            const int cote = static_cast<int>(std::sqrt(double(c.n)));
            for (int i = 0; i < cote; ++i)
                for (int j = 0; j < cote; ++j) point(source, 1000000 + i * 20000, 2000000 + j * 20000, h(alea));
        } else if (std::string(c.nom) == "amas") {
            const int32_t centres[4][2] = {{20000000, 30000000}, {70000000, 20000000}, {50000000, 80000000}, {52000000, 50000000}};
            for (int i = 0; i < c.n; ++i) {
                const auto& k = centres[i % 4];
                point(source, static_cast<int32_t>(k[0] + g(alea)), static_cast<int32_t>(k[1] + g(alea)), h(alea));
            }
        } else
            for (int i = 0; i < c.n; ++i) point(source, u(alea), u(alea), h(alea));
        Couche* faces = maille();
        ASSERT_NE(faces, nullptr);
        EXPECT_LT(terrain::maille_contexte.passes, 1000) << "the last pass still swapped";
        // Cocircular quads (all of the grid's) keep their diagonal: one more
        // pass swaps nothing.
        EXPECT_EQ(terrain::maille_passe(faces, terrain::FORME, 0), 0);
        terrain::maille_passes_efface(faces);
        const double somme = verifie_faces(faces);
        EXPECT_NEAR(somme, terrain::maille_contexte.surface_construction, 1e-6 * somme);
        const Verdict v = compare_delaunay(faces, 'D', positions_de(source));
        EXPECT_EQ(v.n("INEXPLIQUE"), 0) << v.brut;
        EXPECT_LE(std::fabs(v.aire(0) - v.aire(1)), std::stod(v.v.at("BORNE")) + 1e-6) << v.brut;
    }
}

}  // namespace

namespace {

// Points on a coarse lattice meet every kind of tie (same x, same y,
// collinear rows on the hull): each mesh covers the hull of its points.
TEST_F(Maillage, LatticeTiesCoverTheHull)
{
    std::vector<std::vector<std::array<int32_t, 2>>> nuages = {
        // A row at the bottom whose last point comes after a point above the
        // middle one: its tie with the first node of the front.
        {{0, 0}, {1, 0}, {1, 1}, {2, 0}},
        {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}},
    };
    for (int graine = 0; graine < 40; ++graine) {
        std::mt19937_64 alea(graine);
        std::vector<std::array<int32_t, 2>> n;
        for (int i = 0; i < 5 + graine % 30; ++i) n.push_back({int32_t(alea() % 8), int32_t(alea() % 8)});
        nuages.push_back(n);
    }
    for (size_t k = 0; k < nuages.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "nuage " << k);
        vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
        for (const auto& p : nuages[k]) point(source, p[0] * 10000, p[1] * 10000, 10000 + p[0] * 7 + p[1]);
        Couche* faces = maille();
        std::set<std::pair<int32_t, int32_t>> distincts;
        for (const auto& p : nuages[k]) distincts.insert({p[0], p[1]});
        bool alignes = true;
        for (const auto& p : nuages[k])
            alignes = alignes && (int64_t(p[0] - nuages[k][0][0]) * (nuages[k][1][1] - nuages[k][0][1]) ==
                                  int64_t(p[1] - nuages[k][0][1]) * (nuages[k][1][0] - nuages[k][0][0]));
        if (!faces) {
            EXPECT_TRUE(alignes || distincts.size() < 3);
            continue;
        }
        verifie_faces(faces);
        const Verdict v = compare_delaunay(faces, 'D', positions_de(source));
        EXPECT_EQ(v.n("INEXPLIQUE"), 0) << v.brut;
        EXPECT_EQ(v.n("RETIRES"), 0) << v.brut;
        EXPECT_NEAR(v.aire(0), v.aire(1), 1e-9) << v.brut;
    }
}

}  // namespace

namespace {

int32_t hauteur(const Vecteur* v, int i = 0)
{
    int32_t p[3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
    return p[2];
}

std::vector<Vecteur*> vecteurs(Couche* c)
{
    std::vector<Vecteur*> r;
    for (Vecteur* v = c ? vc_premier(c) : nullptr; v; v = vect_suivant(c, v)) r.push_back(v);
    return r;
}

// A position given at 10.0 then twice at 12.0 keeps 10.0, and 12.0 once as
// an upper point; 12, 11, 10 keeps 10 with 12 and 11 above, in that order.
TEST_F(Maillage, DoubledPositionsKeepTheLowestHeight)
{
    point(source, 0, 0, 100000);
    point(source, 0, 0, 120000);
    point(source, 0, 0, 120000);
    point(source, 50000, 0, 90000);
    point(source, 50000, 0, 110000);
    point(source, 50000, 0, 100000);
    point(source, 0, 50000, 1);
    ASSERT_NE(maille(), nullptr);
    const auto dechets = vecteurs(couche("#DECHETS"));
    ASSERT_EQ(dechets.size(), 3u);
    // In sweep order, x then y.
    EXPECT_EQ(hauteur(dechets[0]), 100000);
    EXPECT_EQ(hauteur(dechets[1]), 1);
    EXPECT_EQ(hauteur(dechets[2]), 90000);
    std::vector<int32_t> hauts;
    for (Vecteur* v : vecteurs(couche("#PTS_HAUT"))) hauts.push_back(hauteur(v));
    EXPECT_EQ(hauts, (std::vector<int32_t>{120000, 110000, 100000}));
}

// Collinear points make no face: none, and the five layers are gone.
TEST_F(Maillage, CollinearPointsMakeNothing)
{
    for (int i = 0; i < 10; ++i) point(source, i * 10000, i * 20000, 5 + i);
    EXPECT_EQ(maille(), nullptr);
    for (const char* nom : {"_FACES", "#REJETS", "#SANS Z", "#DECHETS", "#PTS_HAUT"})
        EXPECT_EQ(couche(nom), nullptr) << nom;
    vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    point(source, 0, 0, 1);
    point(source, 0, 0, 2);
    EXPECT_EQ(maille(), nullptr);
    EXPECT_EQ(couche("#DECHETS"), nullptr);
}

// Four-point faces and marked vectors are not taken; a height of exactly
// 0 sends its vector to "#SANS Z" unless zero heights are accepted.
TEST_F(Maillage, FourPointFacesMarkedVectorsAndZeroHeights)
{
    point(source, 0, 0, 1);
    point(source, 100000, 0, 1);
    point(source, 0, 100000, 1);
    Vecteur* q = vect_alloue(source, VC_FACE4);
    posePoints(q, {500000, 500000, 1, 600000, 500000, 1, 600000, 600000, 1, 500000, 600000, 1});
    point(source, 300000, 300000, 1)->type = VC_POINT + 10;
    ligne(source, 200000, 0, 1, 200000, 200000, 1)->type = VC_LIGNE + 20;
    point(source, 400000, 0, 0);
    ligne(source, 0, 400000, 5, 100000, 400000, 0);
    ASSERT_NE(maille(), nullptr);
    EXPECT_EQ(vecteurs(couche("#DECHETS")).size(), 6u);
    EXPECT_TRUE(vecteurs(couche("#SANS Z")).empty());
    ASSERT_NE(terrain::maille_calcule(source, "FORME", -1, 0, 0, 10, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(vecteurs(couche("#DECHETS")).size(), 3u);
    const auto sans = vecteurs(couche("#SANS Z"));
    ASSERT_EQ(sans.size(), 2u);
    EXPECT_EQ(sans[0]->type, VC_POINT);
    EXPECT_EQ(sans[1]->type, VC_LIGNE);
}

}  // namespace

namespace {

class Messages : public Maillage {
protected:
    print_routine avant = nullptr;
    void SetUp() override
    {
        Maillage::SetUp();
        avant = _print;
        _print = impression::capture;
        impression::imprime.clear();
    }
    void TearDown() override
    {
        _print = avant;
        Maillage::TearDown();
    }
};

// A hull point within 1 unit of a chord leaves the mesh without a face: a
// line that starts there is reported whatever AID says and stays in
// "#REJETS", unmarked.
TEST_F(Messages, ALineWhoseStartIsNoVertexStaysUnused)
{
    const int32_t p[6][2] = {{27223, 39021}, {14336, 85680}, {84089, 3034}, {32670, 40964}, {1312, 37407}, {84088, 3035}};
    for (const auto& q : p) point(source, q[0], q[1], 10000);
    ligne(source, 84089, 3034, 10000, 1312, 37407, 10000);
    ASSERT_NE(maille(), nullptr);
    EXPECT_EQ(impression::imprime, "\nReste 1 ligne(s) inutilisée(s)...");
    const auto reste = vecteurs(couche("#REJETS"));
    ASSERT_EQ(reste.size(), 1u);
    EXPECT_EQ(reste[0]->type, VC_LIGNE);
}

// With LPENTE and a coefficient of exactly 0 the computation is FORME's:
// the same faces in the same order, the same meter range.
TEST_F(Maillage, LpenteWithoutCoefficientIsForme)
{
    std::mt19937_64 alea(3);
    for (int i = 0; i < 300; ++i)
        point(source, int32_t(alea() % 2000000), int32_t(alea() % 2000000), int32_t(alea() % 300000));
    for (int i = 0; i < 5; ++i) {
        const int32_t x = int32_t(alea() % 2000000), y = int32_t(alea() % 2000000);
        ligne(source, x, y, 100000, x + 300000, y + 100000, 200000);
    }
    variables_dessin.ABP = 1;
    const std::string forme = texte_faces(maille("FORME", 50, 0, 0));
    const int etendue = terrain::maille_contexte.etendue_compteur;
    const std::string lpente = texte_faces(maille("lpente", 50, 0, 0));
    EXPECT_EQ(lpente, forme);
    EXPECT_EQ(terrain::maille_contexte.etendue_compteur, etendue);
    EXPECT_EQ(etendue, 12);
    // With a coefficient the criterion weighs the slopes near the lines, on
    // a range of 5 more steps.
    maille("LPENTE", 50, 2.0, 0);
    EXPECT_EQ(terrain::maille_contexte.etendue_compteur, 17);
    // Unknown: none, and the former mesh is gone.
    EXPECT_EQ(maille("PENTE"), nullptr);
    EXPECT_EQ(couche("_FACES"), nullptr);
}

// A pass limit of 0 runs no pass: the faces are the sweep's, which are not
// Delaunay's, and stay so.
TEST_F(Maillage, PassLimitZeroSwapsNothing)
{
    std::mt19937_64 alea(5);
    for (int i = 0; i < 500; ++i) point(source, int32_t(alea() % 5000000), int32_t(alea() % 5000000), 10000);
    Couche* faces = maille("FORME", 0);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(terrain::maille_contexte.passes, 0);
    const std::string avant = texte_faces(faces);
    EXPECT_GT(compare_delaunay(faces, 'D').n("CGAL_DIFF"), 0);
    EXPECT_EQ(terrain::maille_passe(faces, terrain::FORME, 0) > 0, true);
    EXPECT_NE(texte_faces(faces), avant);
}

// Heights of points of lines from a "NIV" layer rounded to the step when
// within the tolerance; a tolerance of 0 is the step / 4; point vectors of
// such a layer and other layers keep theirs.
TEST_F(Maillage, ContourLayerHeightsRoundedToTheStep)
{
    Couche* niv = vc_init("NIV_10", "*", "*", nullptr, 0, nullptr);
    Application* app = va_init("TOUT", -1, "SOURCE,NIV_10");
    ASSERT_NE(app, nullptr);
    ligne(niv, 0, 0, 1000150, 100000, 0, 1000300);
    point(niv, 50000, 80000, 1000150);
    ligne(source, 0, 100000, 1000150, 100000, 100000, 999990);
    const struct {
        int32_t pas, tolerance;
        int32_t attendu[5];
    } cas[] = {
        {10000, 200, {1000000, 1000150, 1000150, 1000300, 999990}},
        {10000, 0, {1000000, 1000150, 1000150, 1000000, 999990}},
        {0, 200, {1000150, 1000150, 1000150, 1000300, 999990}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.pas << ' ' << c.tolerance);
        ASSERT_NE(terrain::maille_calcule(app, "FORME", -1, 0, 1, 10, 0, 0, c.pas, c.tolerance), nullptr);
        std::vector<int32_t> z;
        for (Vecteur* v : vecteurs(couche("#DECHETS"))) z.push_back(hauteur(v));
        EXPECT_EQ(z, std::vector<int32_t>(c.attendu, c.attendu + 5));
    }
}

// Ends of lines at a doubled position take its lower height: a line with
// both ends there is a wall foot (its edge gets the wall-foot bit), one of
// 5 units or less is deleted.
TEST_F(Maillage, UpperPointsLowerTheLineEnds)
{
    point(source, 0, 0, 100000);
    point(source, 0, 0, 120000);
    point(source, 100000, 0, 100000);
    point(source, 100000, 0, 130000);
    point(source, 50000, 80000, 90000);
    point(source, 50000, -80000, 90000);
    ligne(source, 0, 0, 120000, 100000, 0, 130000);           // both ends: flag 1
    ligne(source, 0, 0, 120000, 50000, 80000, 90000);         // first end: flag 2
    ligne(source, 50000, -80000, 90000, 100000, 0, 130000);   // second end: flag 4
    ligne(source, 0, 0, 120000, 3, 2, 100004);                // 5 units or less once lowered
    ASSERT_NE(maille(), nullptr);
    EXPECT_TRUE(vecteurs(couche("#REJETS")).empty());
    int pieds = 0, ruptures = 0;
    for (Vecteur* f : faces_de(couche("_FACES")))
        for (int k = 0; k < 3; ++k) {
            if (!terrain::est_rupture(f, k)) continue;
            ++ruptures;
            const Ipt a = terrain::sommet(f, k), b = terrain::sommet(f, terrain::suiv(k));
            const bool pied = (terrain::drapeaux(f) >> (k + 3)) & 1;
            EXPECT_FALSE(a.x == 3 || b.x == 3) << "the short line was deleted";
            EXPECT_EQ(pied, a.y == 0 && b.y == 0) << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y;
            pieds += pied;
            // The lowered ends carry the lower heights.
            for (const Ipt& p : {a, b})
                if (p.x == 0 && p.y == 0) EXPECT_EQ(p.z, 100000);
                else if (p.x == 100000 && p.y == 0) EXPECT_EQ(p.z, 100000);
        }
    EXPECT_EQ(pieds, 2);      // the wall foot, from both faces
    EXPECT_EQ(ruptures, 4);   // the wall foot from both sides, two hull edges
}

}  // namespace

namespace {

// A line crossing a break line next to a point that an earlier cut put 1
// unit off its line: a cut there would give flat faces. The line stays
// unused instead, reported; every face keeps a positive area. (Found by
// the fuzz target.)
TEST_F(Messages, ACutThatWouldMakeFlatFacesLeavesTheLine)
{
    ligne(source, 20000, 70000, 30000, 10000, 60000, 30000);
    face(source, {50000, 60000, 70000, 130000, 60000, 70000, 30000, 60000, 70000});
    point(source, 120000, 20000, 40000);
    point(source, 80000, 110000, 40000)->dg[0] |= 8;
    face(source, {50000, 40000, 50000, 90000, 130000, 50000, 0, 100000, 50000});
    point(source, 10000, 10000, 0);
    ligne(source, 10000, 10000, 10000, 150000, 120000, 10000);
    face(source, {10000, 0, 150000, 0, 0, 150000, 20000, 40000, 150000})->dg[0] |= 8;
    for (const auto& p : std::vector<std::array<int32_t, 3>>{{3, 0, 1}, {3, 1, 1}, {0, 4, 1}, {1, 3, 1}, {3, 4, 1},
                                                             {4, 0, 1}, {4, 1, 1}, {0, 0, 1}, {4, 3, 3}, {7, 7, 1}})
        point(source, p[0] * 10000, p[1] * 10000, p[2] * 10000);
    Couche* faces = terrain::maille_calcule(source, "LPENTE", -1, 0, 1, 19, 1.5, 0, 10000, 0);
    ASSERT_NE(faces, nullptr);
    verifie_faces(faces);
    EXPECT_EQ(impression::imprime, "\nReste 1 ligne(s) inutilisée(s)...");
}

}  // namespace

namespace {

// A slot that cannot be had ends the mesh as a mesh without faces: each
// allocation of a block in turn refused, the run answers none with
// "\nMANQUE DE MEMOIRE\n", its five layers gone and the general variables
// as they were; never a half mesh.
TEST_F(Messages, ARefusedSlotEndsTheMeshWithNothing)
{
    std::mt19937_64 alea(17);
    for (int i = 0; i < 400; ++i) point(source, int32_t(alea() % 3000000), int32_t(alea() % 3000000), 10000 + int32_t(alea() % 90000));
    for (int i = 0; i < 6; ++i) ligne(source, 200000 * i, 100000, 20000, 200000 * i + 150000, 2800000, 30000);
    variables_generales.AID = 0;
    variables_generales.V3D = 1;
    int refus = 0;
    for (long n = 1; n < 200; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        impression::imprime.clear();
        vb_echec_allocation(n);
        Couche* f = terrain::maille_calcule(source, "FORME", 0, 0, 1, 50, 0, 0, 0, 0);
        vb_echec_allocation(0);
        EXPECT_EQ(variables_generales.V3D, 1);
        EXPECT_EQ(variables_generales.AID, 0);
        if (f) {
            verifie_faces(f);
            break;
        }
        ++refus;
        EXPECT_EQ(impression::imprime, "\nMANQUE DE MEMOIRE\n");
        for (const char* nom : {"_FACES", "#REJETS", "#SANS Z", "#DECHETS", "#PTS_HAUT"})
            EXPECT_EQ(couche(nom), nullptr) << nom;
    }
    EXPECT_GT(refus, 5);
}

}  // namespace
