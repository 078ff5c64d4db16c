// Cut corners on the vector base: straight and rounded corners (the
// rounded one against python3-shapely distances), the opening limit, the
// search radius, the merge into the polyline holding both lines, the
// vertex table's bound and the messages of S_PANCOUPE.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/PanCoupe.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class PanCoupe : public BaseDeTest {
protected:
    cad::Database db{true};
    void SetUp() override
    {
        BaseDeTest::SetUp();
        enregistrePolys();
        db_courante_fixe(&db, 0);
        const double zero[3] = {0, 0, 0};
        prj_origine_fixe(etat_base.courant, zero);
        std::snprintf(pan_coupe_options, sizeof pan_coupe_options, "DB");
    }
    void TearDown() override
    {
        db_courante_fixe(nullptr, 0);
        BaseDeTest::TearDown();
    }
};

struct Pt2 {
    double x, y, b;
};

std::vector<Pt2> sommets(cad::ObjectId id)
{
    std::vector<Pt2> r;
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    CPolyArc3D* p = e ? cast(e.get()) : nullptr;
    if (!p) return r;
    for (const CPolyVertex* v = p->head(); v; v = p->suivant(v)) r.push_back({v->m_Pt.x, v->m_Pt.y, v->m_Bulge});
    return r;
}

// Two lines meeting at (10, 10): one to (10 + 20 cos t1, ...), one to
// (10 + 20 cos t2, ...), in metres.
Couche* coin(double t1, double t2)
{
    Couche* c = vc_init("COIN", "*", "*", "804", 0);
    const int32_t V = 100000;
    ligne(c, V, V, 0, V + static_cast<int32_t>(std::lround(200000 * std::cos(t1))),
          V + static_cast<int32_t>(std::lround(200000 * std::sin(t1))), 0);
    ligne(c, V + static_cast<int32_t>(std::lround(200000 * std::cos(t2))),
          V + static_cast<int32_t>(std::lround(200000 * std::sin(t2))), 0, V, V, 0);
    return c;
}

TEST_F(PanCoupe, StraightCutAtTheDistance)
{
    Couche* c = coin(0, kPi / 2);
    const double p[3] = {11, 11, 5};
    cad::ObjectId id;
    ASSERT_EQ(pan_coupe(c, 2, p, "DB", "PANS", "", &id), 1);
    ASSERT_FALSE(id.isNull());
    const auto s = sommets(id);
    ASSERT_EQ(s.size(), 2u);
    // From 2 along one line to 2 along the other.
    const bool ordre = s[0].x > 10.5;
    const Pt2 a = ordre ? s[0] : s[1], b = ordre ? s[1] : s[0];
    EXPECT_NEAR(a.x, 12, 1e-9);
    EXPECT_NEAR(a.y, 10, 1e-9);
    EXPECT_NEAR(b.x, 10, 1e-9);
    EXPECT_NEAR(b.y, 12, 1e-9);
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    EXPECT_EQ(etroit(e->layer().c_str()), "PANS");
}

TEST_F(PanCoupe, RoundedCornerTangentToBothLines)
{
    Couche* c = coin(0, kPi / 2);
    const double p[3] = {11, 11, 0};
    cad::ObjectId id;
    ASSERT_EQ(pan_coupe(c, 2, p, "C", nullptr, nullptr, &id), 1);
    const auto s = sommets(id);
    ASSERT_GE(s.size(), 2u);
    // Ends at 2 from the corner (tan 45 degrees = 1).
    EXPECT_NEAR(std::hypot(s.front().x - 10, s.front().y - 10), 2, 1e-9);
    EXPECT_NEAR(std::hypot(s.back().x - 10, s.back().y - 10), 2, 1e-9);
    // The arcs densified: shapely's distance from the corner is the middle
    // at 2 (sqrt 2 - 1); every point lies 2 from the centre (12, 12), and
    // the lines' distances to the curve are 0 at the ends only.
    std::ostringstream f;
    f.imbue(std::locale::classic());
    f.precision(17);
    f << "O";
    for (const Pt2& v : s) f << ' ' << v.x << ' ' << v.y << ' ' << v.b;
    const std::vector<double> o = nombres(oracle("pancoupe_oracle.py", f.str() + " | 10 10 12 12 2\n"));
    ASSERT_EQ(o.size(), 4u);
    EXPECT_NEAR(o[0], 2 * (std::sqrt(2.0) - 1), 1e-6);  // corner to curve
    EXPECT_NEAR(o[1], 0, 1e-6);                         // largest |distance to the centre - 2|
    EXPECT_NEAR(o[2], 0, 1e-9);                         // the x line touches the curve
    EXPECT_NEAR(o[3], 0, 1e-9);                         // the y line too
}

TEST_F(PanCoupe, WideOpeningsDrawNothing)
{
    // Collinear (200 grads) and 191 grads: nothing; 189 grads: a corner.
    const double g = kPi / 200;
    for (const auto& [ouverture, attendu] : std::vector<std::pair<double, int>>{{200, 0}, {191, 0}, {189, 1}}) {
        prj_reinit_base();
        const double zero[3] = {0, 0, 0};
        prj_origine_fixe(etat_base.courant, zero);
        Couche* c = coin(0, ouverture * g);
        const double p[3] = {10 + std::cos(ouverture * g / 2), 10 + std::sin(ouverture * g / 2), 0};
        cad::ObjectId id;
        EXPECT_EQ(pan_coupe(c, 1, p, "", nullptr, nullptr, &id), attendu) << ouverture;
        EXPECT_EQ(id.isNull(), attendu == 0) << ouverture;
    }
}

TEST_F(PanCoupe, SearchRadiusIsAtLeastTwenty)
{
    // The point 15 from the corner: found with 5 (radius 20), not with a
    // point 25 away; a number of 30 reaches it.
    Couche* c = coin(0, kPi / 2);
    const double pres[3] = {10 + 15 / std::sqrt(2.0), 10 + 15 / std::sqrt(2.0), 0};
    const double loin[3] = {10 + 25 / std::sqrt(2.0), 10 + 25 / std::sqrt(2.0), 0};
    cad::ObjectId id;
    EXPECT_EQ(pan_coupe(c, 5, pres, "", nullptr, nullptr, &id), 1);
    EXPECT_EQ(pan_coupe(c, 5, loin, "", nullptr, nullptr, &id), 0);
    EXPECT_EQ(pan_coupe(c, 30, loin, "", nullptr, nullptr, &id), 1);
    const auto s = sommets(id);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(std::hypot(s[0].x - 10, s[0].y - 10), 30, 1e-9);
}

TEST_F(PanCoupe, OptionNReplacesTheVertex)
{
    // A tavik_poly (0, 10) - (10, 10) - (10, 0), its two segments the two
    // line vectors, each linked to it.
    auto* p = new tavik_poly();
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 10}, {10, 10}, {10, 0}}) {
        CPolyVertex* v = p->ajouteVertex();
        v->m_Pt = CPoint3d(x, y, 0);
        v->m_Bulge = 0;
        v->flags = 0;
    }
    cad::ObjectId pid;
    ASSERT_EQ(espace_ajoute(pid, p, -1, nullptr), 1);
    p->close();
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, pid), cad::eOk);
    Couche* c = vc_init("COIN", "*", "*", "804", 0);
    Vecteur* l1 = ligne(c, 0, 100000, 0, 100000, 100000, 0);
    Vecteur* l2 = ligne(c, 100000, 100000, 0, 100000, 0, 0);
    ASSERT_GT(vect_ecrit_code(l1, 804, nom), 0);
    ASSERT_GT(vect_ecrit_code(l2, 804, nom), 0);
    const double pt[3] = {9, 9, 0};
    cad::ObjectId id;
    ASSERT_EQ(pan_coupe(c, 2, pt, "N", nullptr, nullptr, &id), 1);
    EXPECT_TRUE(id.isNull());  // merged, no corner of its own
    const auto s = sommets(pid);
    ASSERT_EQ(s.size(), 4u);
    const double attendu[4][2] = {{0, 10}, {8, 10}, {10, 8}, {10, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[k].x, attendu[k][0], 1e-9) << k;
        EXPECT_NEAR(s[k].y, attendu[k][1], 1e-9) << k;
    }
}

TEST_F(PanCoupe, OptionNMovesTheNeighboursEnds)
{
    // Each line linked to a polyline of its own: (0, 10) - (10, 10) ends
    // at the corner, (10, 10) - (10, 0) starts there (second row: runs on
    // through the corner from (10, 20), no end there, and stays). The
    // corner is drawn, takes the first polyline's layer, and the ends at
    // the corner move onto its ends.
    struct Cas {
        std::vector<std::pair<double, double>> p1, p2, p2_apres;
    };
    const Cas kCas[] = {
        {{{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 8}, {10, 0}}},
        {{{0, 10}, {10, 10}}, {{10, 20}, {10, 10}, {10, 0}}, {{10, 20}, {10, 10}, {10, 0}}},
    };
    for (const Cas& k : kCas) {
        SCOPED_TRACE(k.p2.size());
        auto fait = [&](const std::vector<std::pair<double, double>>& ps, const char* calque) {
            auto* p = new tavik_poly();
            for (const auto& [x, y] : ps) {
                CPolyVertex* v = p->ajouteVertex();
                v->m_Pt = CPoint3d(x, y, 0);
                v->m_Bulge = 0;
                v->flags = 0;
            }
            p->setLayer(large(calque), true);
            cad::ObjectId id;
            EXPECT_EQ(espace_ajoute(id, p, -1, nullptr), 1);
            p->close();
            return id;
        };
        const cad::ObjectId i1 = fait(k.p1, "VOISIN1"), i2 = fait(k.p2, "VOISIN2");
        Couche* c = vc_init("COIN", "*", "*", "804", 0);
        Vecteur* l1 = ligne(c, 0, 100000, 0, 100000, 100000, 0);
        Vecteur* l2 = ligne(c, 100000, 100000, 0, 100000, 0, 0);
        cad::AdsName n1, n2;
        ASSERT_EQ(cad::getAdsName(n1, i1), cad::eOk);
        ASSERT_EQ(cad::getAdsName(n2, i2), cad::eOk);
        ASSERT_GT(vect_ecrit_code(l1, 804, n1), 0);
        ASSERT_GT(vect_ecrit_code(l2, 804, n2), 0);
        const double pt[3] = {9, 9, 0};
        cad::ObjectId id;
        ASSERT_EQ(pan_coupe(c, 2, pt, "N", nullptr, nullptr, &id), 1);
        ASSERT_FALSE(id.isNull());
        const auto coin = sommets(id);
        ASSERT_EQ(coin.size(), 2u);
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        EXPECT_EQ(etroit(e->layer().c_str()), "VOISIN1");
        const auto s1 = sommets(i1), s2 = sommets(i2);
        ASSERT_EQ(s1.size(), 2u);
        EXPECT_NEAR(s1[1].x, 8, 1e-9);
        EXPECT_NEAR(s1[1].y, 10, 1e-9);
        ASSERT_EQ(s2.size(), k.p2_apres.size());
        for (size_t m = 0; m < s2.size(); ++m) {
            EXPECT_NEAR(s2[m].x, k.p2_apres[m].first, 1e-9) << m;
            EXPECT_NEAR(s2[m].y, k.p2_apres[m].second, 1e-9) << m;
        }
        // The corner runs from the first line's end to the second's.
        const bool ordre = coin[0].y > 9.5;
        EXPECT_NEAR(coin[ordre ? 0 : 1].x, 8, 1e-9);
        EXPECT_NEAR(coin[ordre ? 1 : 0].y, 8, 1e-9);
    }
}

TEST_F(PanCoupe, VertexTableKeepsItsBound)
{
    // 300 short spokes ending within the radius (600 candidate ends): the
    // table keeps 198 and the corner nearest the point is still found.
    Couche* c = coin(0, kPi / 2);
    for (int i = 0; i < 300; ++i) ligne(c, 150000 + i * 100, 50000, 0, 150000 + i * 100, 50500, 0);
    const double p[3] = {11, 11, 0};
    cad::ObjectId id;
    EXPECT_EQ(pan_coupe(c, 2, p, "", nullptr, nullptr, &id), 1);
    EXPECT_EQ(sommets(id).size(), 2u);
}

TEST_F(PanCoupe, LispMessagesAndKeptOptions)
{
    Couche* c = coin(0, kPi / 2);
    ent_handle h;
    eh_pose(h, c);
    struct Cas {
        std::vector<cad::ResBuf*> args;
        std::string sortie;
    };
    auto nom = [&] {
        cad::ResBuf* r = cad::newRb(cad::RTENAME);
        std::memcpy(r->resval.rlname, h, sizeof h);
        return r;
    };
    auto reel = [](double v) {
        cad::ResBuf* r = cad::newRb(cad::RTREAL);
        r->resval.rreal = v;
        return r;
    };
    auto point = [](double x, double y) {
        cad::ResBuf* r = cad::newRb(cad::RTPOINT);
        r->resval.rpoint[0] = x;
        r->resval.rpoint[1] = y;
        return r;
    };
    std::vector<Cas> cas;
    cas.push_back({{reel(2)}, "Il faut une aplication en 1er "});
    cas.push_back({{cad::newRbString(cad::RTSTR, u"c"), nom(), point(1, 1)}, "Il faut une largeure ou un rayon en 2eme "});
    cas.push_back({{nom(), reel(2)}, "Il faut un point en 3 eme"});
    for (Cas& k : cas) {
        for (size_t i = 0; i + 1 < k.args.size(); ++i) k.args[i]->rbnext = k.args[i + 1];
        Sortie s;
        arg_debut(k.args[0]);
        EXPECT_EQ(S_PANCOUPE(), 1);
        arg_fin();
        cad::relRb(k.args[0]);
        EXPECT_EQ(texte(), k.sortie);
    }
    // The letters given are kept, upper-cased.
    EXPECT_STREQ(pan_coupe_options, "C");
}

}  // namespace
