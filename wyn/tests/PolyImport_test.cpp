// Curves of other classes imported into the registered polyline: sources
// written by python3-ezdxf into a drawing, each result within tolerance of
// its source (shapely's Hausdorff distance, the tilted one carried back to
// the world by ezdxf's OCS), and the replacing and extended-data options.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/FeatureLine.h"
#include "platform/cad/SymbolTables.h"
#include "testsupport/child.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

// "x y bulge ..." of the polyline (closing point repeated when closed).
std::string courbe(const CPolyArc3D& p)
{
    // The classic locale keeps the decimal point a dot for the script, and 17 significant digits
    // let each double be read back without loss.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    for (const CPolyVertex* v = p.head(); v; v = v->next()) s << v->m_Pt.x << ' ' << v->m_Pt.y << ' ' << v->m_Bulge << ' ';
    // A bulge belongs to the vertex that starts a segment, so the bulge of the closing segment has
    // already gone out with the tail; the repeated first point merely ends the path and takes 0.
    if ((p.flags() & 1) && p.head()) s << p.head()->m_Pt.x << ' ' << p.head()->m_Pt.y << " 0";
    return s.str();
}

// One drawing shared by the tests that read ezdxf sources. Each name leads to the hexadecimal
// handle of its entity and to reference points laid flat as x, y, z triples.
struct Fixture {
    cad::Database db{false};
    std::map<std::string, std::pair<std::string, std::vector<double>>> refs;  // name -> handle, world points
};

// The static local runs the script and reads the drawing once, at the first call, so a failed read
// is reported in whichever test came first. The object is never deleted and the reference stays
// valid for later tests.
Fixture& fixture()
{
    static Fixture* f = [] {
        auto* x = new Fixture;
        const std::string chemin = tavik::test::rootPath() + "/import.dxf";
        std::istringstream s(oracle("editeur_oracle.py", "fixture " + chemin + "\n"));
        // An answer line is a lead word that is read and dropped, a handle, a name, then
        // coordinates until the extraction fails at the end of the line.
        for (std::string l; std::getline(s, l);) {
            std::istringstream in(l);
            in.imbue(std::locale::classic());
            std::string ref, h, nom;
            in >> ref >> h >> nom;
            std::vector<double> v;
            for (double d; in >> d;) v.push_back(d);
            x->refs[nom] = {h, v};
        }
        std::string message;
        EXPECT_EQ(x->db.readDxf("Z:" + chemin, &message), cad::eOk) << message;
        return x;
    }();
    return *f;
}

// The handle text is read in base 16. The status of the lookup is dropped here; callers learn of a
// bad handle from the ASSERT_TRUE on the pointer they open.
cad::ObjectId parPoignee(cad::Database& db, const std::string& h)
{
    cad::ObjectId id;
    db.getObjectId(id, cad::Handle(std::stoull(h, nullptr, 16)));
    return id;
}

// Drops z and gives each point bulge 0, so the reference is a chain of straight chords: 1 2 3 4 5
// 6 becomes "1 2 0 4 5 0 ". An incomplete triple at the end is ignored.
std::string refCourbe(const std::vector<double>& v)
{
    std::string s;
    for (size_t i = 0; i + 2 < v.size(); i += 3) s += texte(v[i]) + " " + texte(v[i + 1]) + " 0 ";
    return s;
}

class PolyImport : public ::testing::Test {
protected:
    // gtest calls this before each test, hence ahead of the first fixture() read and of any
    // tavik_poly put in a database.
    void SetUp() override { enregistrePolys(); }
};

// What the import of one named source must give; the tolerance bounds the Hausdorff distance, in
// drawing units.
struct Cas {
    const char* nom;
    int sommets;  // -1: not checked
    bool ferme;
    double tolerance;
};

TEST_F(PolyImport, EzdxfSourcesWithinToleranceOfTheResult)
{
    Fixture& f = fixture();
    // Straight-edged faces can be carried exactly, hence 1e-9; the curved sources are compared
    // through chords and arcs and get wider bounds.
    const Cas cas[] = {
        {"circle", 4, false, 0.002},   {"quarter", 3, false, 0.002}, {"face", 4, true, 1e-9},
        {"triangle", 3, true, 1e-9},   {"ellipse05", 16, true, 0.05}, {"ellipse08", 8, true, 0.05},
        {"spline", -1, false, 0.05},   {"spline04", 5, false, 0.005}, {"hatch", 10, false, 0.002},
    };
    // The requests are gathered and sent in a single run of the script. Answers carry no name
    // here: the n-th line belongs to the n-th case, so both loops must go through the table in the
    // same order.
    std::string requetes;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto& [h, pts] = f.refs.at(c.nom);
        cad::ObjectPtr<cad::Entity> e(parPoignee(f.db, h), cad::OpenMode::Read);
        ASSERT_TRUE(e);
        tavik_poly p;
        ASSERT_EQ(p.importeCourbe(e.get(), 0), 0);
        if (c.sommets >= 0) {
            EXPECT_EQ(p.nbVertex(), c.sommets);
        }
        EXPECT_EQ((p.flags() & 1) != 0, c.ferme);
        // Without a plane frame the vertices are plain world coordinates, which is what lets
        // courbe() be compared with the reference points directly.
        EXPECT_EQ(p.repere(), nullptr);
        requetes += "hausdorff | " + courbe(p) + " | " + refCourbe(pts) + "\n";
    }
    std::istringstream r(oracle("editeur_oracle.py", requetes));
    for (const Cas& c : cas) {
        std::string l;
        std::getline(r, l);
        std::istringstream in(l);
        in.imbue(std::locale::classic());
        double h = 1e300;
        in >> h;
        EXPECT_LT(h, c.tolerance) << c.nom;
    }
}

TEST_F(PolyImport, CircleArcFaceAndSplineDetails)
{
    Fixture& f = fixture();
    // ASSERT macros need a function returning void, and a failure in here leaves the lambda, not
    // the test.
    auto importe = [&](const char* nom, tavik_poly& p) {
        cad::ObjectPtr<cad::Entity> e(parPoignee(f.db, f.refs.at(nom).first), cad::OpenMode::Read);
        ASSERT_TRUE(e);
        ASSERT_EQ(p.importeCourbe(e.get(), 0), 0);
    };
    // A full circle: start, two division points (arc-through), end near
    // the start; every part tan((2 pi - 1e-6) / 12).
    tavik_poly c;
    importe("circle", c);
    ASSERT_EQ(c.nbVertex(), 4);
    EXPECT_NEAR(c.head()->m_Pt.x, 15, 1e-12);
    EXPECT_NEAR(c.head()->m_Pt.y, 20, 1e-12);
    EXPECT_EQ(c.GetIndex(1)->flags, 8);
    EXPECT_EQ(c.GetIndex(2)->flags, 8);
    // A bulge is the tangent of a quarter of the arc's angle. Three equal arcs share 2 pi - 1e-6,
    // so a quarter of each is that sum over 12, and the bulge is about 0.57735.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.GetIndex(i)->m_Bulge, std::tan((2 * M_PI - 1e-6) / 12), 1e-12);
    // Nothing starts at the tail of an open polyline, so its bulge stays 0.
    EXPECT_EQ(c.tail()->m_Bulge, 0);
    // A triangular face: three vertices, closed.
    tavik_poly t;
    importe("triangle", t);
    EXPECT_EQ(t.nbVertex(), 3);
    // The face with a corner at the origin keeps it.
    tavik_poly q;
    importe("face", q);
    EXPECT_EQ(q.head()->m_Pt.x, 0);
    EXPECT_EQ(q.head()->m_Pt.z, 0);
    // 0.04 off the chord: two steps, their middles with forced tangency.
    tavik_poly s;
    importe("spline04", s);
    ASSERT_EQ(s.nbVertex(), 5);
    // Two steps give five vertices: the step ends at 0, 2 and 4, the middles at 1 and 3. The mask
    // 3 keeps the two low bits, of which the middles carry the value 2.
    const uint16_t attendus[] = {0, 2, 0, 2, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.GetIndex(i)->flags & 3, attendus[i]) << i;
    // Ellipse: every second vertex soft.
    tavik_poly el;
    importe("ellipse05", el);
    EXPECT_FALSE(el.GetIndex(0)->mou());
    EXPECT_TRUE(el.GetIndex(1)->mou());
    EXPECT_FALSE(el.GetIndex(2)->mou());
    // Two loops: the tail of the first marked Fictif, /Masqué.
    tavik_poly h;
    importe("hatch", h);
    ASSERT_EQ(h.nbVertex(), 10);
    // Vertex 4 ends the first loop and vertex 5 starts the second, so the segment between them is
    // a mere join; the mark tells it from the outline. forme16() gives form and qualifier together
    // for forme_nom().
    EXPECT_EQ(h.GetIndex(4)->forme, 6);
    EXPECT_EQ(h.GetIndex(4)->qualif, 1);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(h.GetIndex(i)->forme, 0) << i;
    EXPECT_STREQ(forme_nom(h.GetIndex(4)->forme16()), "Fictif/Masqué");
}

TEST_F(PolyImport, TiltedLightweightPolylineBackInTheWorldThroughEzdxfOcs)
{
    Fixture& f = fixture();
    cad::ObjectPtr<cad::Entity> e(parPoignee(f.db, f.refs.at("tilted").first), cad::OpenMode::Read);
    ASSERT_TRUE(e);
    tavik_poly p;
    ASSERT_EQ(p.importeCourbe(e.get(), 0), 0);
    ASSERT_NE(p.repere(), nullptr);
    EXPECT_EQ(p.flags() & 1, 1);
    ASSERT_EQ(p.nbVertex(), 4);
    CPoint3d n;
    p.normale(n);
    // The request holds the normal, then each vertex in frame coordinates; the answer is read as
    // one world x, y, z triple per vertex, in the same order.
    std::string req = "ocs " + texte(n.x) + " " + texte(n.y) + " " + texte(n.z) + " |";
    for (const CPolyVertex* v = p.head(); v; v = v->next())
        req += " " + texte(v->m_Pt.x) + " " + texte(v->m_Pt.y) + " " + texte(v->m_Pt.z);
    std::istringstream r(oracle("editeur_oracle.py", req + "\n"));
    r.imbue(std::locale::classic());
    const std::vector<double>& ref = f.refs.at("tilted").second;
    for (int i = 0; i < 4; ++i) {
        double x, y, z;
        r >> x >> y >> z;
        // Each vertex is one of the source's points in the world.
        double mini = 1e300;
        for (size_t k = 0; k + 2 < ref.size(); k += 3)
            mini = std::min(mini, std::hypot(ref[k] - x, ref[k + 1] - y, ref[k + 2] - z));
        EXPECT_LT(mini, 1e-9) << i;
    }
    // A bulge is a ratio within the plane, so the tilt does not change it.
    EXPECT_NEAR(p.head()->m_Bulge, 0.5, 1e-12);
}

// A lightweight polyline with extended data in a drawing of its own.
cad::ObjectId lwDansDessin(cad::Database& db)
{
    auto* lw = new cad::LwPolyline();
    lw->setVertices({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 5, 0, 0, 0}});
    lw->setXDataGroups({cad::Group(1001, u"WYN"), cad::Group(1000, u"NOM=Valeur")});
    cad::ObjectId id;
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
    EXPECT_EQ(ms->appendEntity(id, lw), cad::eOk);
    // After the append the entity belongs to the drawing but is still open; it must be closed
    // before a test can open it through the returned id.
    lw->close();
    return id;
}

// Option 4 leaves the extended data out. Option 3 puts the result in the place of the source,
// under its handle, and the extended data comes along since 4 is not set.
TEST_F(PolyImport, OptionsReplaceUnderTheSameHandleAndLeaveExtendedDataOut)
{
    cad::Database db;
    const cad::ObjectId id = lwDansDessin(db);
    const cad::Handle h = id.handle();
    {
        tavik_poly sans;
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        ASSERT_EQ(sans.importeCourbe(e.get(), 4), 0);
        EXPECT_EQ(sans.xDataGroups(), nullptr);
        tavik_poly avec;
        ASSERT_EQ(avec.importeCourbe(e.get(), 0), 0);
        ASSERT_NE(avec.xDataGroups(), nullptr);
    }
    auto* p = new tavik_poly();
    {
        // A raw pointer, because a successful replacement closes the source itself; an ObjectPtr
        // would close it a second time.
        cad::Entity* source = nullptr;
        ASSERT_EQ(cad::openObject(source, id, cad::OpenMode::Write), cad::eOk);
        const int r = p->importeCourbe(source, 3);
        // The source went to the undo record, closed.
        ASSERT_EQ(r, 0);
    }
    // The new polyline is still open after the import and has to be closed before it is opened
    // again by handle.
    p->close();
    cad::ObjectId apres;
    ASSERT_EQ(db.getObjectId(apres, h), cad::eOk);
    cad::ObjectPtr<cad::Entity> e(apres, cad::OpenMode::Read);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->isA(), tavik_poly::desc());
    EXPECT_EQ(cast(e.get())->nbVertex(), 3);
    ASSERT_NE(e->xDataGroups(), nullptr);
}

TEST_F(PolyImport, FailedAppendLeavesTheSourceAsItWas)
{
    cad::Database db;
    cad::ObjectId id2;
    {
        auto* p2 = new cad::Polyline2d();
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id2, p2), cad::eOk);
        p2->appendVertex(new cad::Vertex({0, 0, 0}));
        p2->appendVertex(new cad::Vertex({5, 5, 0}));
        p2->close();
    }
    // The new polyline already has a place: the second append fails.
    auto* p = new tavik_poly();
    cad::ObjectId pid;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(pid, p), cad::eOk);
    }
    cad::ObjectPtr<cad::Entity> e(id2, cad::OpenMode::Write);
    EXPECT_NE(p->importeCourbe(e.get(), 2), 0);
    // The source may be erased once its replacement has a place, not before; otherwise a failed
    // append would lose the entity.
    EXPECT_FALSE(e->isErased());
    p->close();
}

TEST_F(PolyImport, RefusedSources)
{
    cad::Text t;
    tavik_poly p;
    // A refused class answers 3 and leaves the receiving polyline empty, so the same p can serve
    // for the next sources.
    EXPECT_EQ(p.importeCourbe(&t, 0), 3);
    EXPECT_EQ(p.nbVertex(), 0);
    // Its own registered kind is not the sibling class.
    tavik_poly moi;
    remplit(moi, {{0, 0}, {1, 1}});
    EXPECT_EQ(p.importeCourbe(&moi, 0), 3);
    // The companion's polyline is.
    PolyQuorz q;
    remplit(q, {{0, 0}, {1, 1, 0, 0.3}, {2, 0}});
    EXPECT_EQ(p.importeCourbe(&q, 0), 0);
    EXPECT_EQ(p.nbVertex(), 3);
    EXPECT_EQ(p.GetIndex(1)->m_Bulge, 0.3);
}

TEST_F(PolyImport, FeatureLineThroughTheEntityProtocol)
{
    // The three heights differ, so a result flattened to the height of the first vertex would fail
    // at the last one.
    cad::FeatureLine fl;
    fl.addVertex({0, 0, 1}, 0);
    fl.addVertex({10, 0, 2}, 0.5);
    fl.addVertex({20, 0, 3}, 0);
    tavik_poly p;
    ASSERT_EQ(p.importeCourbe(&fl, 0), 0);
    ASSERT_EQ(p.nbVertex(), 3);
    EXPECT_EQ(p.GetIndex(0)->m_Bulge, 0);
    EXPECT_NEAR(p.GetIndex(1)->m_Bulge, 0.5, 1e-9);
    EXPECT_NEAR(p.GetIndex(2)->m_Pt.z, 3, 1e-12);
    EXPECT_EQ(p.flags() & 1, 0);
}

}  // namespace
