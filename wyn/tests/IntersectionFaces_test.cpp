// Intersection of face layers: a plane at 100.0 against a cone-shaped mesh
// gives one closed ring (shapely's polygonize) on numpy's per-face cut of
// the cone by the plane; parallel planes and coplanar faces give none;
// after the splits every line end is a vertex of both layers; the marks
// of the faces above and below.
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

class Intersection : public BaseDeTest {
protected:
    Couche* source = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    }
    // A cone z = 110 - r / 10 of radius 200 m about (300, 400): rings of
    // points every 10 m from 13 m (none at the height 100), turned so
    // that no two rings line up.
    Couche* cone()
    {
        point(source, 3000000, 4000000, 1100000);
        for (int k = 1; k <= 20; ++k) {
            const double r = 10.0 * k + 3;
            const int n = 6 * k;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * (i + 0.37 * k) / n;
                point(source, coord_en_entier(300 + r * std::cos(a)), coord_en_entier(400 + r * std::sin(a)),
                      coord_en_entier(110 - r / 10));
            }
        }
        return terrain::maille_calcule(source, "FORME", 0, 0, 1, 200, 0, 0, 0, 0);
    }
};

std::string metres(const Ipt& p)
{
    return " " + texte(p.x * 1e-4) + " " + texte(p.y * 1e-4) + " " + texte(p.z * 1e-4);
}

TEST_F(Intersection, PlaneAgainstACone)
{
    Couche* c = cone();
    ASSERT_NE(c, nullptr);
    Couche* plan = terrain::maille_couche_temp(c, 100.0);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(faces_de(plan).size(), 2u);
    Couche* inter = terrain::maille_intersection(plan, c, 0, 0);
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(std::string(inter->nom).rfind("_PRJINT", 0), 0u);
    std::string requete = "COUPE 100 |";
    for (Vecteur* f : faces_de(c))
        for (int i = 0; i < 3; ++i) requete += metres(terrain::sommet(f, i));
    requete += " |";
    int n = 0;
    for (Vecteur* l : vecteurs_de(inter)) {
        ASSERT_EQ(l->type, VC_LIGNE);
        const auto* lv = reinterpret_cast<const VecteurLigne*>(l);
        for (int e = 0; e < 2; ++e) {
            requete += metres({lv->pts[e][0], lv->pts[e][1], lv->pts[e][2]});
            EXPECT_EQ(lv->pts[e][2], 1000000);
        }
        ++n;
    }
    EXPECT_GT(n, 100);
    const std::string ref = oracle("intersection_oracle.py", requete + "\n");
    EXPECT_NE(ref.find("ANNEAUX 1\n"), std::string::npos) << ref;
    const auto aires = nombres(ref.substr(ref.find("AIRE") + 4));
    const auto ecart = nombres(ref.substr(ref.find("ECART") + 5));
    ASSERT_EQ(aires.size(), 2u);
    ASSERT_EQ(ecart.size(), 1u);
    // Points kept to 0.1 mm: the areas within 0.01 m², the lines within
    // 0.3 mm of numpy's.
    EXPECT_NEAR(aires[0], aires[1], 0.01) << ref;
    EXPECT_GT(aires[0], 25000);
    EXPECT_LE(ecart[0], 3e-4) << ref;
    // No face of the plane is left marked.
    for (Vecteur* f : faces_de(plan)) EXPECT_EQ(f->type, VC_FACE3);
}

// Two flat layers at different heights, or at the same height: no line.
TEST_F(Intersection, ParallelAndCoplanarPlanesMakeNoLine)
{
    point(source, 0, 0, 0);
    point(source, 1000000, 500000, 0);
    Couche* a = terrain::maille_couche_temp(source, 100.0);
    ASSERT_NE(a, nullptr);
    std::strcpy(a->nom, "A");
    Couche* b = terrain::maille_couche_temp(source, 105.0);
    EXPECT_EQ(terrain::maille_intersection(a, b, 3, 3), nullptr);
    std::strcpy(b->nom, "B");
    Couche* c = terrain::maille_couche_temp(source, 100.0);
    EXPECT_EQ(terrain::maille_intersection(a, c, 3, 3), nullptr);
    EXPECT_EQ(vc_cherche("_PRJINT1", 'Q', source->projet), nullptr);
}

// After the splits, each end of each line is a vertex of both layers.
TEST_F(Intersection, SplitsPutTheLineEndsIntoBothLayers)
{
    Couche* c = cone();
    ASSERT_NE(c, nullptr);
    Couche* plan = terrain::maille_couche_temp(c, 100.0);
    std::strcpy(plan->nom, "PLAN");
    const size_t avant = faces_de(c).size();
    Couche* inter = terrain::maille_intersection(plan, c, 3, 0);
    ASSERT_NE(inter, nullptr);
    EXPECT_GT(faces_de(c).size(), avant);
    auto sommets = [](Couche* x) {
        std::vector<Ipt> s;
        for (Vecteur* f : faces_de(x))
            for (int i = 0; i < 3; ++i) s.push_back(terrain::sommet(f, i));
        return s;
    };
    const auto sc = sommets(c), sp = sommets(plan);
    auto dans = [](const std::vector<Ipt>& s, const Ipt& p) {
        for (const Ipt& q : s)
            if (std::llabs(int64_t(q.x) - p.x) <= 1 && std::llabs(int64_t(q.y) - p.y) <= 1) return true;
        return false;
    };
    for (Vecteur* l : vecteurs_de(inter)) {
        const auto* lv = reinterpret_cast<const VecteurLigne*>(l);
        for (int e = 0; e < 2; ++e) {
            const Ipt p{lv->pts[e][0], lv->pts[e][1], lv->pts[e][2]};
            EXPECT_TRUE(dans(sc, p)) << p.x << ' ' << p.y;
            EXPECT_TRUE(dans(sp, p)) << p.x << ' ' << p.y;
        }
    }
    for (Couche* x : {c, plan}) {
        for (Vecteur* f : faces_de(x)) {
            EXPECT_EQ(f->type, VC_FACE3);
            EXPECT_GT(terrain::aire2(f), 0);
        }
    }
}

// Marks: with tol_int_faces unset, a face of A level with B is above and a
// face of B level with A is below; with it set (an integer counts) they
// stay undetermined; 1 m apart, the faces of both layers are marked, each
// against the other; neither bit changes nothing and clears nothing.
TEST_F(Intersection, MarksAboveAndBelow)
{
    auto plat = [&](const char* nom, int32_t z) {
        Couche* c = vc_init(nom, "*", "54", nullptr, 0, nullptr);
        faces_liees(c, {{Ipt{0, 0, z}, Ipt{0, 200000, z}, Ipt{200000, 0, z}},
                        {Ipt{0, 200000, z}, Ipt{200000, 200000, z}, Ipt{200000, 0, z}}});
        return c;
    };
    auto marques = [](Couche* c) {
        std::string m;
        for (Vecteur* f : faces_de(c)) m += std::to_string(f->dg[0] & 48) + "/" + std::to_string(f->dg[1] & 48) + " ";
        return m;
    };
    auto tolerance = [](const cad::ResBuf* v) { cad::putSym(u"tol_int_faces", v); };
    cad::ResBuf nil{};
    nil.restype = cad::RTNIL;
    tolerance(&nil);
    Couche* a = plat("A", 1000000);
    Couche* b = plat("B", 1000000);
    EXPECT_EQ(terrain::maille_inter_marque(a, b, 0, 1), 1);
    EXPECT_EQ(marques(a), "16/16 16/16 ");
    EXPECT_EQ(terrain::maille_inter_marque(a, b, 0, 2), 1);
    EXPECT_EQ(marques(b), "32/32 32/32 ");
    // Neither bit: 0, every mark as it was.
    EXPECT_EQ(terrain::maille_inter_marque(a, b, 0, 0), 0);
    EXPECT_EQ(marques(a), "16/16 16/16 ");
    EXPECT_EQ(marques(b), "32/32 32/32 ");
    // A tolerance of 1 (an integer): level faces undetermined.
    cad::ResBuf un{};
    un.restype = cad::RTSHORT;
    un.resval.rint = 1;
    tolerance(&un);
    EXPECT_EQ(terrain::maille_inter_marque(a, b, 0, 3), 1);
    EXPECT_EQ(marques(a), "0/0 0/0 ");
    EXPECT_EQ(marques(b), "0/0 0/0 ");
    tolerance(&nil);
    // B 1 m below: A's faces above, B's below, by A's pass alone.
    Couche* bas = plat("BAS", 990000);
    EXPECT_EQ(terrain::maille_inter_marque(a, bas, 0, 3), 1);
    EXPECT_EQ(marques(a), "16/16 16/16 ");
    EXPECT_EQ(marques(bas), "32/32 32/32 ");
    // Against a reference height instead of a layer.
    EXPECT_EQ(terrain::maille_inter_marque(a, nullptr, 120.0, 1), 1);
    EXPECT_EQ(marques(a), "32/32 32/32 ");
}

}  // namespace
