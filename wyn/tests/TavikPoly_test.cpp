// The registered polyline class: its registration, its display by
// regeneration type through a recording context, the plain drawing (walls,
// the band against python3-shapely), explode (arcs read back by
// python3-ezdxf), offset curves, the 3D surface and the proxy graphics of
// a drawing read without the plug-in.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "testsupport/child.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

// The cartography the display loads on first need is released at the end,
// as the plug-in's unload does.
struct Cartographie : ::testing::Environment {
    void TearDown() override { carto_decharge(); }
};
const auto* const cartographie = ::testing::AddGlobalTestEnvironment(new Cartographie);

// Every path drawn, with the selection marker in force.
class Enregistreur : public cad::DrawContext {
public:
    explicit Enregistreur(cad::RegenType r = cad::RegenType::StandardDisplay, cad::Database* db = nullptr)
        : cad::DrawContext(db, r)
    {
    }
    struct Trace {
        std::vector<cad::Point3> points;
        long marqueur;
        int couleur;
    };
    std::vector<Trace> traces;
    void emitPath(const std::vector<cad::Point3>& pts, const std::vector<double>&, const cad::Vector3&, bool,
                  bool) override
    {
        traces.push_back({pts, traits_.selectionMarker(), traits_.color()});
    }
};

class TavikPoly : public ::testing::Test {
protected:
    void SetUp() override
    {
        enregistrePolys();
        carto_decharge();  // what an earlier drawing loaded
        tbl_cache_raz();   // ids of the databases of earlier cases, freed since
        dialcarto_ecran = new dialcarto("dialcarto");
        dialcarto_ecran->Normalise();
    }
    void TearDown() override
    {
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
    }
};

std::vector<Enregistreur::Trace> dessine(const tavik_poly& p, cad::RegenType r = cad::RegenType::StandardDisplay)
{
    Enregistreur e(r);
    EXPECT_TRUE(p.worldDraw(&e));
    return e.traces;
}

bool proche(const cad::Point3& a, double x, double y, double z = 0, double tol = 1e-9)
{
    return std::fabs(a.x - x) < tol && std::fabs(a.y - y) < tol && std::fabs(a.z - z) < tol;
}

TEST_F(TavikPoly, ClassRecordAndKind)
{
    const cad::ClassInfo* c = tavik_poly::desc();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "tavik_poly");
    EXPECT_EQ(c->parent->name, "AcDbCurve");
    EXPECT_EQ(c->dxfName, "TAVIKPOLY");
    EXPECT_EQ(c->proxyFlags, 3071);
    EXPECT_EQ(c->dwgVersion, 31);
    EXPECT_EQ(c->maintVersion, 125);
    tavik_poly p;
    EXPECT_EQ(p.kind(), 1u);
    EXPECT_EQ(poly_type(&p), 1);
    EXPECT_EQ(std::unique_ptr<CPolyArc3D>(p.nouveau())->isA(), c);
    // Registering again is harmless; a class of another maker holding the
    // name refuses the start.
    EXPECT_EQ(tavik_poly::rxInit(), 1);
    tavik_poly::rxUninit();
    EXPECT_EQ(cad::findClass("tavik_poly"), nullptr);
    ASSERT_NE(cad::registerClass("tavik_poly", "AcDbCurve", "TAVIKPOLY", "autre", 0, [] { return static_cast<cad::Object*>(nullptr); }), nullptr);
    EXPECT_EQ(tavik_poly::rxInit(), 0);
    cad::unregisterClass("tavik_poly");
    EXPECT_EQ(tavik_poly::rxInit(), 1);
    EXPECT_NE(gpr_fabrique_poly, nullptr);
}

TEST_F(TavikPoly, RegenTypesChooseThePath)
{
    tavik_poly p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}});
    const struct {
        cad::RegenType r;
        int proxy;
        size_t traces;
    } cas[] = {
        {cad::RegenType::Invalid, 0, 0},       {cad::RegenType::StandardDisplay, 0, 2},
        {cad::RegenType::HideOrShadeCommand, 0, 2}, {cad::RegenType::RenderCommand, 0, 2},
        {cad::RegenType::ForExplode, 0, 1},    {cad::RegenType::SaveWorldDrawForProxy, 0, 0},
        {cad::RegenType::SaveWorldDrawForProxy, 1, 2}, {cad::RegenType::ForExtents, 0, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(static_cast<int>(c.r));
        dialcarto_ecran->proxy = c.proxy;
        EXPECT_EQ(dessine(p, c.r).size(), c.traces);
    }
    // One vertex draws nothing; the guard keeps a nested display from drawing.
    tavik_poly un;
    remplit(un, {{0, 0}});
    EXPECT_TRUE(dessine(un).empty());
    tavik_poly_garde = 1;
    EXPECT_TRUE(dessine(p).empty());
    tavik_poly_garde = 0;
}

TEST_F(TavikPoly, PlainDrawingOnePolylinePerSegmentWithItsMarker)
{
    tavik_poly ouverte, fermee;
    remplit(ouverte, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    remplit(fermee, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    fermee.setFlags(1);
    const auto o = dessine(ouverte);
    ASSERT_EQ(o.size(), 3u);
    for (size_t i = 0; i < o.size(); ++i) {
        EXPECT_EQ(o[i].marqueur, static_cast<long>(i + 1));
        EXPECT_EQ(o[i].points.size(), 2u);
    }
    const auto f = dessine(fermee);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_TRUE(proche(f[3].points[0], 0, 10));
    EXPECT_TRUE(proche(f[3].points[1], 0, 0));
}

TEST_F(TavikPoly, WallsAreTwoRowMeshesRaisedLinearly)
{
    for (const auto& [t1, t2] : {std::pair{2.0, 2.0}, std::pair{0.0, 3.0}}) {
        tavik_poly p;
        remplit(p, {{0, 0, 5, 0, 0, 0, 0, 0, t1}, {10, 0, 5, 0, 0, 0, 0, 0, t2}});
        const auto t = dessine(p);
        // Rows then columns of the 2 x 2 mesh.
        ASSERT_EQ(t.size(), 4u);
        EXPECT_TRUE(proche(t[0].points[0], 0, 0, 5));
        EXPECT_TRUE(proche(t[1].points[0], 0, 0, 5 + t1));
        EXPECT_TRUE(proche(t[1].points[1], 10, 0, 5 + t2));
    }
}

// The band's points, consecutive duplicates dropped.
std::vector<cad::Point3> bande(const std::vector<Enregistreur::Trace>& t)
{
    std::vector<cad::Point3> r;
    for (size_t i = 1; i < t.size(); i += 2)
        for (const auto& p : t[i].points)
            if (r.empty() || !proche(r.back(), p.x, p.y, p.z, 1e-9)) r.push_back(p);
    return r;
}

TEST_F(TavikPoly, BandIsShapelysMitredParallelOffset)
{
    const std::vector<std::vector<double>> figures = {
        {0, 0, 10, 0, 10, 10},                 // left turn: the joint at 0.5 / cos 45°
        {0, 0, 10, 0, 20, -5, 30, 5, 28, 20},  // turns both ways
    };
    std::string requetes;
    std::vector<std::vector<cad::Point3>> nos;
    for (const auto& f : figures) {
        tavik_poly p;
        p.setLargeurDefaut(0.5);
        for (size_t i = 0; i < f.size(); i += 2) remplit(p, {{f[i], f[i + 1]}});
        nos.push_back(bande(dessine(p)));
        requetes += "band 0.5";
        for (double v : f) requetes += " " + texte(v);
        requetes += "\n";
    }
    std::istringstream sortie(oracle("tavik_oracle.py", requetes));
    for (const auto& n : nos) {
        std::string l;
        std::getline(sortie, l);
        std::istringstream in(l);
        std::vector<cad::Point3> s;
        for (double x, y; in >> x >> y;) s.push_back({x, y, 0});
        ASSERT_EQ(s.size(), n.size()) << l;
        // shapely gives the right-hand offset reversed.
        for (size_t i = 0; i < n.size(); ++i) {
            const cad::Point3& a = n[i];
            const bool un = proche(a, s[i].x, s[i].y, 0, 1e-9) || proche(a, s[s.size() - 1 - i].x, s[s.size() - 1 - i].y, 0, 1e-9);
            EXPECT_TRUE(un) << i << ": " << a.x << " " << a.y << " | " << l;
        }
    }
    EXPECT_NEAR(nos[0][1].x, 10.5, 1e-12);
    EXPECT_NEAR(nos[0][1].y, -0.5, 1e-12);
}

TEST_F(TavikPoly, SharpJointKeepsTheUnmitredWidth)
{
    // A hairpin: the half-angle cosine is below 0.1.
    tavik_poly p;
    p.setLargeurDefaut(1);
    remplit(p, {{0, 0}, {10, 0}, {0, 0.5}});
    const auto t = dessine(p);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_TRUE(proche(t[1].points[1], 10, -1));  // the first segment's own direction
    const double g = std::atan2(0.5, -10) - M_PI / 2;
    EXPECT_TRUE(proche(t[3].points[0], 10 + std::cos(g), std::sin(g)));
}

TEST_F(TavikPoly, MarkingBandSparesTheTail)
{
    tavik_poly p;
    remplit(p, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    p.setFlags(256);
    const auto t = dessine(p);
    // Three centre lines, bands on the two segments off the tail, or none
    // without a view (a pixel of size 0).
    ASSERT_TRUE(t.size() == 5u || t.size() == 3u);
    if (t.size() == 5u) {
        EXPECT_EQ(t[1].marqueur, 1);
        EXPECT_EQ(t[3].marqueur, 2);
        EXPECT_EQ(t[4].marqueur, 3);
    }
}

TEST_F(TavikPoly, ExplodeArcsCounterClockwiseReadBackByEzdxf)
{
    cad::Database db;
    auto* p = new tavik_poly();
    remplit(*p, {{0, 0, 0, 0.5}, {10, 0, 0, -0.25}, {20, 0}, {20, 10}});
    p->setFlags(1);
    std::vector<cad::Entity*> e;
    EXPECT_EQ(p->explode(e), cad::eOk);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0]->isA(), cad::Arc::desc());
    EXPECT_EQ(e[1]->isA(), cad::Arc::desc());
    EXPECT_EQ(e[2]->isA(), cad::Line::desc());
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        for (cad::Entity* x : e) {
            cad::ObjectId id;
            ASSERT_EQ(ms->appendEntity(id, x), cad::eOk);
            x->close();
        }
    }
    delete p;
    const std::string chemin = tavik::test::rootPath() + "/eclate.dxf";
    ASSERT_EQ(db.saveAs("Z:" + chemin, {}), cad::eOk);
    std::istringstream s(oracle("tavik_oracle.py", "dxf " + chemin + "\n"));
    std::vector<std::string> l;
    for (std::string x; std::getline(s, x);) l.push_back(x);
    ASSERT_EQ(l.size(), 5u);
    // Positive bulge: from the vertex to the next; negative: the other way.
    const auto arc = [](const std::string& t) {
        std::istringstream in(t.substr(4));
        std::vector<double> v(5);
        for (double& d : v) in >> d;
        return v;
    };
    const auto a = arc(l[0]), b = arc(l[1]);
    EXPECT_NEAR(a[0], 0, 1e-9);
    EXPECT_NEAR(a[2], 10, 1e-9);
    EXPECT_NEAR(b[0], 20, 1e-9);
    EXPECT_NEAR(b[2], 10, 1e-9);
    EXPECT_EQ(l[3].rfind("LINE 20.0 10.0 0.0 0.0", 0), 0u) << l[3];
    EXPECT_EQ(l.back(), "AUDIT 0 0");
}

TEST_F(TavikPoly, OffsetCurves)
{
    tavik_poly p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}});
    p.setColorIndex(3);
    std::vector<cad::Entity*> courbes{nullptr};
    ASSERT_EQ(p.getOffsetCurves(1.0, courbes), cad::eOk);
    ASSERT_EQ(courbes.size(), 2u);
    std::unique_ptr<cad::Entity> e(courbes[1]);
    auto* o = dynamic_cast<tavik_poly*>(e.get());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->colorIndex(), 3);
    // The right-hand side, mitred at the corner.
    ASSERT_EQ(o->nbVertex(), 3);
    EXPECT_NEAR(o->head()->m_Pt.y, -1, 1e-9);
    EXPECT_NEAR(o->GetIndex(1)->m_Pt.x, 11, 1e-9);
    EXPECT_NEAR(o->GetIndex(1)->m_Pt.y, -1, 1e-9);
    EXPECT_NEAR(o->tail()->m_Pt.x, 11, 1e-9);
    // An offset that cannot be built (no segment) leaves the array alone.
    tavik_poly un;
    remplit(un, {{0, 0}});
    courbes.pop_back();
    EXPECT_EQ(un.getOffsetCurves(1.0, courbes), cad::eInvalidInput);
    EXPECT_EQ(courbes.size(), 1u);
}

TEST_F(TavikPoly, Surface3DOverTheMeshAndTheGlobalsRestored)
{
    VariablesGenerales& vg = variables_generales;
    vg.AFF = 3, vg.AID = 4, vg.ITG = 5, vg.TC3 = 6, vg.TC4 = 7;
    // Rings meshed in the vector base: a flat square, the same square on
    // the plane z = x / 2 (its area times sqrt(1.25)), an L of 75 m² whose
    // notch the mesh covers and the contour test leaves out.
    const struct {
        std::vector<std::array<double, 2>> anneau;
        double pente, facteur, surface;
    } cas[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 1.0, 100.0},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0.1, 1.0},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.5, 1.0, 100.0 * std::sqrt(1.25)},
        {{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, 0, 1.0, 75.0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.anneau.size() << " sommets, pente " << c.pente << ", facteur " << c.facteur);
        tavik_poly p;
        for (const auto& s : c.anneau) {
            CPolyVertex v;
            v.m_Pt = CPoint3d(700000 + s[0], 6600000 + s[1], 100 + c.pente * s[0]);
            p.ajouteVertex(&v);
        }
        p.setFlags(1);
        EXPECT_NEAR(p.surface3D(c.facteur), c.surface, 1e-6);
    }
    tavik_poly vide;
    EXPECT_THROW(vide.surface3D(1.0), std::runtime_error);
    EXPECT_EQ(vg.AFF, 3);
    EXPECT_EQ(vg.AID, 4);
    EXPECT_EQ(vg.ITG, 5);
    EXPECT_EQ(vg.TC3, 6);
    EXPECT_EQ(vg.TC4, 7);
}

TEST_F(TavikPoly, RenderModeThreeMakesThePolyline)
{
    ASSERT_NE(gpr_fabrique_poly, nullptr);
    S_ptgpr a, b;
    b.x = 10;
    a.arc = 1.0;
    a.largeur = 0.25;
    gpr_passage r;
    r.colonnes = 2;
    r.sources = {&a, &b};
    std::unique_ptr<cad::Entity> e(gpr_fabrique_poly(r, nullptr, true));
    auto* p = dynamic_cast<tavik_poly*>(e.get());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->nbVertex(), 2);
    EXPECT_DOUBLE_EQ(p->head()->m_Bulge, std::tan(0.25));
    EXPECT_DOUBLE_EQ(p->head()->largeur(), 0.25);
    EXPECT_EQ(p->tail()->m_Bulge, 0);
}

TEST_F(TavikPoly, ProxyGraphicsKeptByADrawingReadWithoutThePlugin)
{
    dialcarto_ecran->proxy = 1;
    const std::string avec = tavik::test::rootPath() + "/avec.dxf", sans = tavik::test::rootPath() + "/sans.dxf";
    {
        cad::Database db;
        auto* p = new tavik_poly();
        remplit(*p, {{0, 0}, {10, 0, 0, 0.4}, {20, 5}});
        {
            cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
            cad::ObjectId id;
            ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
            p->close();
        }
        ASSERT_EQ(db.saveAs("Z:" + avec, {}), cad::eOk);
    }
    // Without the class the entity comes back as a proxy and is saved as read.
    tavik_poly::rxUninit();
    {
        cad::Database db(false);
        std::string message;
        ASSERT_EQ(db.readDxf("Z:" + avec, &message), cad::eOk) << message;
        ASSERT_EQ(db.saveAs("Z:" + sans, {}), cad::eOk);
    }
    tavik_poly::rxInit();
    for (const std::string& f : {avec, sans}) {
        SCOPED_TRACE(f);
        std::istringstream s(oracle("tavik_oracle.py", "dxf " + f + "\n"));
        std::vector<std::string> l;
        for (std::string x; std::getline(s, x);) l.push_back(x);
        ASSERT_EQ(l.size(), 3u);
        // One piece per segment: the straight one and the chords of the arc.
        EXPECT_EQ(l[0].rfind("PROXY 2 POLYLINE POLYLINE", 0), 0u) << l[0];
        EXPECT_EQ(l[1], "CLASS tavik_poly 3071 0 1");
        EXPECT_EQ(l[2], "AUDIT 0 0");
    }
}

// A dash 5 and gap 5 line over a 12-long polyline of a drawing.
TEST_F(TavikPoly, StyledDisplayAndExplodeThroughTheCartoLine)
{
    {
        cartolgn d(dialcarto_ecran);
        Wauload(&d);
    }
    ASSERT_GT(cartolgn(dialcarto_ecran).ajoute_tligne("TIRETS", "CARTO", "3,0!1,50!0,50", 1), 0);
    cad::Database db;
    cad::ObjectId lt, id;
    {
        cad::ObjectPtr<cad::SymbolTable> table(db.linetypeTableId(), cad::OpenMode::Write);
        auto* r = new cad::LinetypeTableRecord();
        r->setName(u"TIRETS");
        ASSERT_EQ(table->add(r), cad::eOk);
        lt = r->objectId();
        r->close();
    }
    {
        auto* p = new tavik_poly();
        remplit(*p, {{0, 0}, {12, 0}});
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
        p->setLinetype(lt);
        p->close();
    }
    cad::ObjectPtr<tavik_poly> p(id, cad::OpenMode::Read);
    dialcarto* const ecran = dialcarto_ecran;
    Enregistreur e(cad::RegenType::StandardDisplay, &db);
    EXPECT_TRUE(p->worldDraw(&e));
    EXPECT_EQ(dialcarto_ecran, ecran);
    EXPECT_EQ(tavik_poly_garde, 0);
    // On screen the gap shows in the masking colour.
    ASSERT_EQ(e.traces.size(), 3u);
    EXPECT_TRUE(proche(e.traces[0].points.front(), 0, 0));
    EXPECT_TRUE(proche(e.traces[0].points.back(), 5, 0));
    EXPECT_TRUE(proche(e.traces[1].points.back(), 10, 0));
    EXPECT_EQ(e.traces[1].couleur, dialcarto_ecran->couleur_masque);
    EXPECT_TRUE(proche(e.traces[2].points.front(), 10, 0));
    EXPECT_TRUE(proche(e.traces[2].points.back(), 12, 0));
    // Hide and shade draw without the screen bit: the dashes only.
    Enregistreur cache(cad::RegenType::HideOrShadeCommand, &db);
    EXPECT_TRUE(p->worldDraw(&cache));
    EXPECT_EQ(cache.traces.size(), 2u);
    // Explode: the carto line makes the entities; representation 0 asks
    // for lines and arcs.
    std::vector<cad::Entity*> x;
    EXPECT_EQ(p->explode(x), cad::eOk);
    ASSERT_EQ(x.size(), 2u);
    const double bouts[2][2] = {{0, 5}, {10, 12}};
    for (size_t i = 0; i < 2; ++i) {
        auto* c = dynamic_cast<cad::Curve*>(x[i]);
        ASSERT_NE(c, nullptr);
        cad::Point3 a, b;
        c->getStartPoint(a);
        c->getEndPoint(b);
        EXPECT_TRUE(proche(a, bouts[i][0], 0));
        EXPECT_TRUE(proche(b, bouts[i][1], 0));
    }
    for (cad::Entity* y : x) delete y;
    x.clear();
    dialcarto_ecran->representation = 0;
    EXPECT_EQ(p->explode(x), cad::eOk);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0]->isA(), cad::Line::desc());
    delete x[0];
}

}  // namespace
