// The polyline's own operations: smoothing, inversion, join, removal of
// superfluous arc points, the point list, and the conversions into the
// host's polylines read back by python3-ezdxf from a saved drawing.
#include <cmath>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(PolyOperations, SmoothingMidpointAndImposedTangent)
{
    // Both tangents absent: S to the midpoint, both bulges 0.
    CPolyArc3D p;
    remplit(p, {{0, 0, 0, 0.3}, {5, 3, 0, 0.2, 1, 4, 2, 1}, {10, 0, 0, 0, 0, 0, 0, 3}});
    EXPECT_EQ(p.lisse(nullptr, nullptr, -1000, -1000), 1);
    CPolyVertex* s = p.GetIndex(1);
    EXPECT_EQ(s->m_Pt, CPoint3d(5, 0, 0));
    EXPECT_EQ(p.head()->m_Bulge, 0);
    EXPECT_EQ(s->m_Bulge, 0);
    EXPECT_EQ(s->forme, 0);
    EXPECT_EQ(s->largeur_, 150000);  // the mean of P's 0 and N's 3
    // An imposed tangent along the chord: S falls on it, the midpoint rule.
    CPolyArc3D q;
    remplit(q, {{0, 0}, {4, 2, 0, 0, 1}, {10, 0}});
    EXPECT_EQ(q.lisse(q.head(), q.tail(), 0.0, -1000), 1);
    EXPECT_EQ(q.GetIndex(1)->m_Pt, CPoint3d(5, 0, 0));
    // Fewer than two vertices; suspended while the co-product transforms.
    CPolyArc3D un;
    remplit(un, {{0, 0}});
    EXPECT_EQ(un.lisse(nullptr, nullptr, -1000, -1000), -1);
    ASSERT_TRUE(g_pSQuorzTAVIK);
    g_pSQuorzTAVIK->Occupe |= 2;
    EXPECT_EQ(q.lisse(nullptr, nullptr, -1000, -1000), 0);
    g_pSQuorzTAVIK->Occupe &= ~2;
}

// The arc through P, S, N is tangent at S, and leaves P along tp.
void arcsTangents(CPolyArc3D& p, double tp)
{
    CPolyVertex* P = p.GetIndex(1);
    CPolyVertex* S = P->next();
    CPolyVertex* N = S->next();
    const CArc3d a1(P, S->m_Pt), a2(S, N->m_Pt);
    EXPECT_NEAR(std::remainder(a1.m_GisFin - a2.m_GisDebut, 2 * kPi), 0, 1e-9);
    EXPECT_NEAR(std::remainder(a1.m_GisDebut - tp, 2 * kPi), 0, 1e-9);
}

TEST(PolyOperations, SmoothingTangentsAndTheBreakAngle)
{
    const double a = 54 * kPi / 180;  // 60 grads
    const S Q{-5 * std::cos(a), -5 * std::sin(a)}, P{0, 0}, So{5, 2, 0, 0, 1}, N{10, 0}, R{15, 1};
    // Without a limit the tangent at P comes from the chord Q -> P.
    CPolyArc3D libre;
    remplit(libre, {Q, P, So, N, R});
    libre.setAngleLissage(0);
    EXPECT_EQ(libre.lisse(nullptr, nullptr, -1000, -1000), 1);
    arcsTangents(libre, CArc3d(libre.head(), libre.GetIndex(1)->m_Pt).m_GisFin);
    // 60 grads of deflection at P break the tangent at 50 grads: as if Q
    // were not there.
    CPolyArc3D casse, sansQ;
    remplit(casse, {Q, P, So, N, R});
    remplit(sansQ, {P, So, N, R});
    casse.setAngleLissage(50);
    sansQ.setAngleLissage(50);
    casse.lisse(nullptr, nullptr, -1000, -1000);
    sansQ.lisse(nullptr, nullptr, -1000, -1000);
    EXPECT_EQ(casse.GetIndex(2)->m_Pt, sansQ.GetIndex(1)->m_Pt);
    EXPECT_GT(casse.GetIndex(2)->m_Pt.dist2dTo(libre.GetIndex(2)->m_Pt), 0.01);
    // A hard vertex forcing tangency keeps it past the limit.
    CPolyArc3D force;
    remplit(force, {Q, {0, 0, 0, 0, 2}, So, N, R});
    force.setAngleLissage(50);
    force.lisse(nullptr, nullptr, -1000, -1000);
    EXPECT_EQ(force.GetIndex(2)->m_Pt, libre.GetIndex(2)->m_Pt);
}

TEST(PolyOperations, SmoothingSlopeCornersAndThreePointArcs)
{
    CPolyArc3D t;
    remplit(t, {{0, 0}, {5, 0, 0, 0.2, 0, 2}, {6, 1, 0, 0, 1}, {7, 1, 0, 0, 1}, {9, 0}, {12, 0}});
    EXPECT_EQ(t.lisse(nullptr, nullptr, -1000, -1000), 1);
    EXPECT_EQ(t.nbVertex(), 4);
    EXPECT_EQ(t.GetIndex(1)->flags, 4);
    EXPECT_EQ(t.GetIndex(1)->m_Bulge, 0);
    EXPECT_EQ(t.GetIndex(2)->flags, 4);
    EXPECT_EQ(t.GetIndex(2)->m_Pt.x, 9);
    // Bit 3: q, p and n on one circle of radius 10 about the origin.
    CPolyArc3D c;
    remplit(c, {{10, 0}, {0, 10, 0, 0, 8}, {-10, 0}});
    EXPECT_EQ(c.lisse(nullptr, nullptr, -1000, -1000), 1);
    for (CPolyVertex* v : {c.head(), c.GetIndex(1)}) {
        const CArc3d arc(v, v->next()->m_Pt);
        EXPECT_NEAR(arc.m_Rayon, 10, 1e-9);
        EXPECT_NEAR(arc.m_Centre.dist2dTo(CPoint3d(0, 0, 0)), 0, 1e-9);
        EXPECT_NEAR(v->m_Bulge, std::tan(kPi / 8), 1e-12);
    }
}

TEST(PolyOperations, InversionMovesSegmentsWithTheirForms)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 0, 0.25, 0, 1, 0, 0.5, 1}, {10, 0, 0, -0.5, 1, 3, 2, 0.7, 2}, {10, 10, 0, 0.9, 0, 0, 0, 0.9, 3}});
    EXPECT_TRUE(p.einvsens(0, nullptr, nullptr));
    ASSERT_EQ(p.nbVertex(), 3);
    EXPECT_EQ(figure(p), "O 10 10 0.5 10 0 -0.25 0 0 -0.90000000000000002");
    EXPECT_EQ(p.head()->forme16(), 0x0203);
    EXPECT_EQ(p.GetIndex(1)->forme16(), 0x0001);
    EXPECT_EQ(p.tail()->forme16(), 0x0000);
    EXPECT_EQ(p.head()->largeur_, -90000);
    EXPECT_EQ(p.GetIndex(1)->epaisseur_, -200000);
    EXPECT_EQ(p.tail()->largeur_, -50000);
    EXPECT_TRUE(p.chaineValide());
    // With the slope corner switch the run on each side of a TalusInt vertex
    // turns round on its own, the TalusInt vertex heading its run.
    CPolyArc3D t;
    remplit(t, {{0, 0, 0, 0.1}, {5, 0, 0, 0.2, 0, 2}, {10, 0, 0, 0.3}, {15, 0}});
    EXPECT_TRUE(t.einvsens(1, nullptr, nullptr));
    std::vector<double> x;
    for (const CPoint3d& q : points(t)) x.push_back(q.x);
    EXPECT_EQ(x, (std::vector<double>{5, 0, 15, 10}));
    CPolyArc3D un;
    remplit(un, {{0, 0}});
    EXPECT_FALSE(un.einvsens(0, nullptr, nullptr));
}

TEST(PolyOperations, JoinAtEndsAndHeights)
{
    const struct {
        const char* nom;
        std::initializer_list<S> autre;
        const char* attendu;
        int sommets;
    } kCas[] = {
        {"queue-tete", {{10, 0, 5}, {20, 0}}, "O 0 0 0 10 0 0 20 0 0", 3},
        {"queue-queue", {{20, 0, 0, 0.5}, {10, 0, 5}}, "O 0 0 0 10 0 -0.5 20 0 0", 3},
        {"queue-queue z", {{20, 0}, {10, 0, 6}}, "O 0 0 0 10 0 0 10 0 0 20 0 0", 4},
        {"tete-tete", {{0, 0, 0, 0.3}, {-10, 0}}, "O -10 0 -0.29999999999999999 0 0 0 10 0 0", 3},
        {"tete-queue", {{-10, 5}, {0.00005, 0}}, "O -10 5 0 0 0 0 10 0 0", 3},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.nom);
        CPolyArc3D t;
        remplit(t, {{0, 0}, {10, 0, 5}});
        auto* p = new CPolyArc3D();
        remplit(*p, c.autre);
        cad::Line l({50, 50, 0}, {60, 60, 0});
        std::vector<cad::Entity*> entites{p, &l, &t};
        EXPECT_EQ(t.joind(&t, entites, 0), 1);
        EXPECT_EQ(t.nbVertex(), c.sommets);
        std::vector<double> v = nombres(figure(t).substr(2));
        std::vector<double> a = nombres(std::string(c.attendu).substr(2));
        ASSERT_EQ(v.size(), a.size());
        for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], a[i], 1e-12) << i;
        // The line, imported but touching no end, is handed back unjoined.
        ASSERT_EQ(entites.size(), 1u);
        EXPECT_EQ(entites[0], &l);
        delete p;
    }
    // Two pieces closing a ring: the join closes it.
    CPolyArc3D t;
    remplit(t, {{0, 0}, {10, 0}});
    auto* a = new CPolyArc3D();
    auto* b = new CPolyArc3D();
    remplit(*a, {{10, 10}, {0, 10}, {0, 0}});
    remplit(*b, {{10, 0}, {10, 10}});
    std::vector<cad::Entity*> entites{a, b};
    EXPECT_EQ(t.joind(nullptr, entites, 0), 2);
    EXPECT_EQ(t.flags() & 1, 1);
    EXPECT_EQ(t.nbVertex(), 4);
    delete a;
    delete b;
}

TEST(PolyOperations, SuperfluousArcPointsRemoved)
{
    // Points of a circle of radius 10 every 30 degrees, each segment its arc.
    const double b30 = std::tan(30 * kPi / 180 / 4);
    const auto cercle = [&](double deg, uint16_t fl) {
        return S{10 * std::cos(deg * kPi / 180), 10 * std::sin(deg * kPi / 180), 0, b30, fl};
    };
    CPolyArc3D p;
    remplit(p, {cercle(0, 0), cercle(30, 1), cercle(60, 1), {0, 10}, {-5, 10}});
    EXPECT_EQ(p.EDelParc(0.001, 1, nullptr, nullptr), 2);
    EXPECT_EQ(p.nbVertex(), 3);
    EXPECT_NEAR(p.head()->m_Bulge, std::tan(kPi / 8), 1e-9);
    for (const CPolyVertex* v = p.head(); v; v = v->next()) EXPECT_EQ(v->flags & 0x8000, 0);
    // A point 0.01 off the circle stays.
    CPolyArc3D q;
    S dehors = cercle(60, 1);
    dehors.x *= 1.001;
    dehors.y *= 1.001;
    remplit(q, {cercle(0, 0), cercle(30, 1), dehors, {0, 10}});
    EXPECT_EQ(q.EDelParc(0.001, 1, nullptr, nullptr), 0);
    EXPECT_EQ(q.nbVertex(), 4);
    // Option 4: arcs of one circle between hard vertices, as long as the
    // next vertex carries an arc too; option 16 whatever it carries.
    CPolyArc3D r;
    remplit(r, {cercle(0, 0), cercle(30, 0), cercle(60, 0), {0, 10}});
    EXPECT_EQ(r.EDelParc(0.001, 4, nullptr, nullptr), 1);
    EXPECT_NEAR(r.head()->m_Bulge, std::tan(kPi / 12), 1e-9);
    CPolyArc3D r16;
    remplit(r16, {cercle(0, 0), cercle(30, 0), cercle(60, 0), {0, 10}});
    EXPECT_EQ(r16.EDelParc(0.001, 16, nullptr, nullptr), 2);
    EXPECT_NEAR(r16.head()->m_Bulge, std::tan(kPi / 8), 1e-9);
    CPolyArc3D un;
    remplit(un, {{0, 0}});
    EXPECT_EQ(un.EDelParc(0, 1, nullptr, nullptr), -1);
}

TEST(PolyOperations, PointListOfArcs)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 0, 0.5}, {10, 0, 0, -0.5}, {20, 0}});
    CPoint3dArray pts;
    const int n = p.listePoints(pts, 0.01);
    CPoint3dArray a1, a2;
    CArc3d(p.head(), p.GetIndex(1)->m_Pt).segments(a1, 0.01);
    CArc3d(p.GetIndex(1), p.tail()->m_Pt).segments(a2, 0.01);
    // Each arc's chord points once, the ends shared; the open end closes the list.
    EXPECT_EQ(n, a1.length() + a2.length() - 1);
    EXPECT_EQ(pts[a1.length() - 1], CPoint3d(10, 0, 0));
    EXPECT_EQ(pts[n - 1], CPoint3d(20, 0, 0));
    EXPECT_EQ(p.listePoints(pts, 0), 3);
}

struct Dessin {
    cad::Database db;
    Dessin()
    {
        enregistrePolys();
        cad::ObjectPtr<cad::SymbolTable> apps(db.regAppTableId(), cad::OpenMode::Write);
        auto* a = new cad::RegAppTableRecord();
        a->setName(u"WYN");
        apps->add(a);
    }
    cad::ObjectId ajoute(CPolyArc3D* p)
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        cad::ObjectId id;
        EXPECT_EQ(ms->appendEntity(id, p), cad::eOk);
        return id;
    }
    // ezdxf's lines for the drawing saved under that name.
    std::vector<std::string> relu(const std::string& nom, const cad::SaveOptions& o = {})
    {
        const std::string chemin = tavik::test::rootPath() + "/" + nom;
        EXPECT_EQ(db.saveAs("Z:" + chemin, o), cad::eOk);
        int rc = -1;
        const std::string s = tavik::test::runProgram(
            {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/poly_ezdxf.py", chemin}, &rc);
        EXPECT_EQ(rc, 0) << s;
        std::vector<std::string> lignes;
        std::istringstream in(s);
        for (std::string l; std::getline(in, l);) lignes.push_back(l);
        return lignes;
    }
};

std::string ligneDe(const std::vector<std::string>& lignes, const std::string& debut)
{
    for (const std::string& l : lignes)
        if (l.rfind(debut, 0) == 0) return l;
    return "";
}

TEST(PolyOperations, ConversionsReadBackByEzdxf)
{
    Dessin d;
    auto* p = new PolyTavik();
    remplit(*p, {{1, 2, 10, 0.5, 0, 0, 0, 0.25}, {11, 2, 20, -0.25}, {11, 12, 0}, {1, 12, 30, 0, 0, 0, 0, 1}});
    p->setFlags(1);
    p->setEpaisseur(2.5);
    p->setColorIndex(3);
    p->setXDataGroups({cad::Group(1001, u"WYN"), cad::Group(1000, u"NOM=Lot 7")});
    const cad::ObjectId id = d.ajoute(p);
    cad::ObjectPtr<PolyTavik> w(id, cad::OpenMode::Write);
    cad::ObjectId lw, p2, p3;
    ASSERT_TRUE(w->versPolyline(1, &lw));
    ASSERT_TRUE(w->versPolyline2d(1 | 4, &p2));
    ASSERT_TRUE(w->versPolyline3d(1, 0.05, &p3));
    EXPECT_FALSE(lw.isNull());
    const std::vector<std::string> l = d.relu("conversions.dxf");
    ASSERT_EQ(l.back(), "AUDIT 0 0");
    // Lightweight: widths from the vertex or the default, the mean height.
    EXPECT_EQ(ligneDe(l, "LWPOLYLINE " + lw.handle().text()),
              "LWPOLYLINE " + lw.handle().text() +
                  " 1 1 0 20.0 0.0 0.0 1.0 2.5 0 | 1.0 2.0 0.25 0.25 0.5 11.0 2.0 0.0 0.0 -0.25 "
                  "11.0 12.0 0.0 1.0 0.0 1.0 12.0 1.0 0.25 0.0");
    EXPECT_NE(ligneDe(l, "XDATA " + lw.handle().text()), "");
    EXPECT_EQ(ligneDe(l, "POLYLINE " + p2.handle().text()),
              "POLYLINE " + p2.handle().text() +
                  " 2d 1 20.0 0.0 0.0 1.0 2.5 0 3 BYLAYER | 1.0 2.0 20.0 0.5 0.25 0.25 11.0 2.0 20.0 -0.25 0 0 "
                  "11.0 12.0 20.0 0 0 0 1.0 12.0 20.0 0 1.0 1.0");
    EXPECT_EQ(ligneDe(l, "XDATA " + p2.handle().text()), "");  // option 4
    // 3D: every arc cut into chords; the world points.
    const std::string l3 = ligneDe(l, "POLYLINE " + p3.handle().text());
    ASSERT_NE(l3, "");
    const std::vector<double> v3 = nombres(l3.substr(l3.find('|') + 1));
    EXPECT_GT(v3.size() / 6, 4u);
    EXPECT_EQ(l3.substr(0, l3.find('|')).find(" 3d 1 "), std::string("POLYLINE ").size() + p3.handle().text().size());
    EXPECT_EQ(v3[0], 1);
    EXPECT_EQ(v3[2], 10);
    EXPECT_EQ(v3[v3.size() - 6], 1);
    EXPECT_EQ(v3[v3.size() - 4], 30);
}

TEST(PolyOperations, ConversionTakingThePolylinesPlace)
{
    Dessin d;
    auto* p = new PolyTavik();
    remplit(*p, {{0, 0}, {5, 0, 0, 0.4}, {5, 5}});
    p->setXDataGroups({cad::Group(1001, u"WYN"), cad::Group(1000, u"A=1")});
    const cad::ObjectId id = d.ajoute(p);
    const cad::Handle h = id.handle();
    {
        PolyTavik* w = nullptr;
        ASSERT_EQ(cad::openObject(w, id, cad::OpenMode::Write), cad::eOk);
        cad::ObjectId nouvel;
        cad::LwPolyline* lw = w->versPolyline(2, &nouvel);  // the undo keeps the old object
        ASSERT_TRUE(lw);
        EXPECT_EQ(nouvel, id);
    }
    const std::vector<std::string> l = d.relu("remplace.dxf");
    EXPECT_EQ(ligneDe(l, "LWPOLYLINE " + h.text() + " 0 1 ").rfind("LWPOLYLINE", 0), 0u);
    EXPECT_EQ(ligneDe(l, "XDATA " + h.text()), "XDATA " + h.text() + " WYN | 1000 A=1");
    EXPECT_EQ(ligneDe(l, "TAVIKPOLY"), "");
}

TEST(PolyOperations, ConversionByLetter)
{
    Dessin d;
    const auto nouvelle = [&](uint16_t mode, uint16_t flags, double z) {
        auto* p = new PolyTavik();
        remplit(*p, {{0, 0, 5}, {5, 0, z}, {5, 5, 5}});
        p->setMode(mode);
        p->setFlags(flags);
        p->setXDataGroups({cad::Group(1001, u"WYN"), cad::Group(1000, u"B=2")});
        return d.ajoute(p);
    };
    const struct {
        char lettre;
        uint16_t mode, flags;
        double z;
        int faites;
        const char* genre;
    } kCas[] = {
        {'D', 0, 0, 5, 0, ""},          {'D', 6, 0, 5, 0, ""},
        {'D', 2, 0, 5, 1, "LWPOLYLINE"}, {'D', 3, 0, 5, 1, "POLYLINE 3d"},
        {'A', 0, 0, 5, 1, "LWPOLYLINE"}, {'A', 0, 0, 5.0002, 1, "POLYLINE 3d"},
        {'A', 0, 8, 5, 1, "POLYLINE 3d"}, {'2', 0, 0, 5, 1, "POLYLINE 2d"},
        {'E', 0, 0, 5, 2, ""},           {'D', 1, 0, 5, 2, ""},  // exploded into its two lines
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(std::string(1, c.lettre) + " " + std::to_string(c.mode));
        const cad::ObjectId id = nouvelle(c.mode, c.flags, c.z);
        cad::ObjectPtr<PolyTavik> w(id, cad::OpenMode::Write);
        const size_t avant = d.db.objectCount();
        EXPECT_EQ(w->convertit(c.lettre, nullptr, 1, nullptr, 0.01), c.faites);
        if (!c.faites) {
            EXPECT_EQ(d.db.objectCount(), avant);
        }
    }
    const std::vector<std::string> l = d.relu("lettres.dxf");
    int faites = 0;
    for (const std::string& x : l)
        if (x.rfind("XDATA", 0) == 0 && x.find("1000 B=2") != std::string::npos) ++faites;
    EXPECT_EQ(faites, 10 + 6);  // every polyline, and every entity made
    EXPECT_NE(ligneDe(l, "POLYLINE"), "");
}

TEST(PolyOperations, LightweightWidthsFromTheDefaultWidth)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}});
    p.setLargeurDefaut(0.5);
    std::unique_ptr<cad::LwPolyline> lw(p.versPolyline(0));
    ASSERT_TRUE(lw);
    EXPECT_EQ(lw->constantWidth(), 0.5);
    for (const auto& v : lw->vertices()) {
        EXPECT_EQ(v.startWidth, 0.5);
        EXPECT_EQ(v.endWidth, 0.5);
    }
    EXPECT_EQ(lw->lwFlags(), 128);
}

}  // namespace
