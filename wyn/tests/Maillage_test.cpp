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
        const double somme = verifie_faces(faces);
        EXPECT_NEAR(somme, terrain::maille_contexte.surface_construction, 1e-6 * somme);
        const Verdict v = compare_delaunay(faces, 'D', positions_de(source));
        EXPECT_EQ(v.n("INEXPLIQUE"), 0) << v.brut;
        EXPECT_LE(std::fabs(v.aire(0) - v.aire(1)), std::stod(v.v.at("BORNE")) + 1e-6) << v.brut;
        std::printf("%s %d: %s\n", c.nom, c.n, v.brut.c_str());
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
