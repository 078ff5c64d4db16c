// The registered polyline in the drawing editor: LIST text, the six object
// snaps against python3-shapely, grips and grip moves, transformations
// (geometry against shapely's affinity), intersections with the extend
// type, sub-entity paths and objects (read back by python3-ezdxf), the
// marker under a pick, and R12 files holding 2D or 3D POLYLINEs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <sstream>

#include "fundal/strings/NumText.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "testsupport/child.h"
#include "fundal/state/FundalSeg.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

std::string imprime;

int capture(const char* format, ...)
{
    char t[4096];
    va_list a;
    va_start(a, format);
    const int n = fundal::vsnprintfC(t, sizeof t, format, a);
    va_end(a);
    imprime += t;
    return n;
}

class PolyEditeur : public ::testing::Test {
protected:
    void SetUp() override
    {
        enregistrePolys();
        ancien_ = _print;
        _print = capture;
        imprime.clear();
    }
    void TearDown() override
    {
        _print = ancien_;
        mode_extend = 0;
    }
    print_routine ancien_ = nullptr;
};

int compte(const std::string& s, const std::string& motif)
{
    int n = 0;
    for (size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + 1)) ++n;
    return n;
}

// "x y bulge ..." of the world curve (closing point when closed).
std::string courbe(const CPolyArc3D& p)
{
    std::string s;
    for (const CPolyVertex* v = p.head(); v; v = v->next())
        s += texte(v->m_Pt.x) + " " + texte(v->m_Pt.y) + " " + texte(v->m_Bulge) + " ";
    if (p.flags() & 1) s += texte(p.head()->m_Pt.x) + " " + texte(p.head()->m_Pt.y) + " 0";
    return s;
}

std::vector<double> nombres(const std::string& l)
{
    std::istringstream in(l);
    in.imbue(std::locale::classic());
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    return v;
}

TEST_F(PolyEditeur, ListText)
{
    struct Cas {
        std::initializer_list<S> sommets;
        uint16_t mode;
        std::vector<std::string> contient;
        int traits, gisements;
    };
    const Cas cas[] = {
        // North: the bearing 400 comes back to 0; only the first has one.
        {{{0, 0}, {0, 10}},
         8,
         {"Ouverte ", "(Dist2D) ", "TAVIKPOLY 2 Sommets H=    0.0000 A.Lissage=",
          "\nCumul dist 2d =   10.0000  Cumul dist 3d =   10.0000 Surface =0.00 \n",
          "\nNo 1 UCS XYZ=     0.0000,     0.0000,Z=   0.0000 ", " G=   0.0000 Dist=  10.0000",
          "\n       Tefs=0,0 >>"},
         2,
         1},
        {{{0, 0}, {10, 0}}, 0, {"(Dist3D) ", " G= 100.0000 Dist=  10.0000"}, 2, 1},
        {{{0, 0}, {10, 0}}, 3, {"(>3D) (Dist3D) "}, 2, 1},
        // A half circle counter-clockwise: -200 grads, half the chord.
        {{{0, 0, 0, 1}, {10, 0}}, 1, {"(>Decompos) ", "A.C=-200.0000 R=   5.0000", " Dist=  15.7080"}, 1, 1},
    };
    for (const Cas& c : cas) {
        tavik_poly p;
        remplit(p, c.sommets);
        p.setMode(c.mode);
        imprime.clear();
        p.list();
        for (const std::string& t : c.contient) EXPECT_NE(imprime.find(t), std::string::npos) << t << "\n" << imprime;
        EXPECT_EQ(compte(imprime, "    ------        ------    "), c.traits) << imprime;
        EXPECT_EQ(compte(imprime, " G="), c.gisements) << imprime;
        EXPECT_EQ(imprime.rfind("Ouverte ", 0) == 0, true);
    }
    tavik_poly f;
    remplit(f, {{0, 0}, {10, 0}, {10, 10}});
    f.setFlags(1);
    imprime.clear();
    f.list();
    EXPECT_EQ(imprime.rfind("Close ", 0), 0u);
}

TEST_F(PolyEditeur, IdentificationLineWhilePickingWithTheKeysHeld)
{
    cad::Database db;
    cad::ObjectId id;
    {
        auto* p = new tavik_poly();
        remplit(*p, {{0, 0}, {10, 0}, {10, 10}});
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
        p->close();
    }
    const int avant = SelectAcAdInputEnCours;
    auto ouvre = [&] { cad::ObjectPtr<tavik_poly> p(id, cad::OpenMode::Read); };
    const int n0 = poly_identifications;
    // Picking with the keys held: once per polyline.
    SelectAcAdInputEnCours = 2 | 8;
    ouvre();
    EXPECT_EQ(imprime, "\n TAVIKPOLY de 3 Sommets ");
    ouvre();
    EXPECT_EQ(poly_identifications, n0 + 1);
    // Keys up: the memory is cleared, nothing printed.
    SelectAcAdInputEnCours = 1;
    imprime.clear();
    ouvre();
    EXPECT_EQ(poly_identifiee, nullptr);
    EXPECT_EQ(imprime, "");
    // Outside a selection: nothing either.
    SelectAcAdInputEnCours = 8;
    ouvre();
    EXPECT_EQ(imprime, "");
    SelectAcAdInputEnCours = avant;
}

// The polyline of the snap and intersection cases: a line, an arc below
// the x axis (centre (15, 3.75), radius 6.25), a line up.
void exemple(tavik_poly& p) { remplit(p, {{0, 0}, {10, 0, 0, 0.5}, {20, 0}, {20, 10}}); }

TEST_F(PolyEditeur, SixSnapsAgainstShapely)
{
    tavik_poly p;
    exemple(p);
    const cad::Matrix3d dessus;
    auto snap = [&](cad::OsnapMode m, long marqueur, cad::Point3 pick, cad::Point3 last) {
        std::vector<cad::Point3> r;
        EXPECT_EQ(p.getOsnapPointsAt(m, marqueur, pick, last, dessus, r), cad::eOk);
        return r;
    };
    const std::string ligne = "0 0 0 10 0 0", arc = "10 0 0.5 20 0 0";
    // Middle of the arc, the nearest points, perpendiculars: shapely.
    const auto mil = snap(cad::OsnapMode::Mid, 2, {}, {});
    const auto pres = snap(cad::OsnapMode::Near, 2, {14, -1, 0}, {});
    const auto pres1 = snap(cad::OsnapMode::Near, 1, {4, 2, 0}, {});
    const auto perp = snap(cad::OsnapMode::Perpendicular, 1, {}, {3, 5, 0});
    const auto perpArc = snap(cad::OsnapMode::Perpendicular, 2, {}, {13, -9, 0});
    const auto centre = snap(cad::OsnapMode::Center, 2, {}, {});
    const auto tan = snap(cad::OsnapMode::Tangent, 2, {}, {0, -10, 0});
    ASSERT_EQ(mil.size(), 1u);
    ASSERT_EQ(pres.size(), 1u);
    ASSERT_EQ(pres1.size(), 1u);
    ASSERT_EQ(perp.size(), 1u);
    ASSERT_EQ(perpArc.size(), 1u);
    ASSERT_EQ(centre.size(), 1u);
    ASSERT_EQ(tan.size(), 1u);  // the other tangent point is off the arc
    std::istringstream r(oracle("editeur_oracle.py", "mid | " + arc + "\nnearest 14 -1 | " + arc + "\nnearest 4 2 | " +
                                                         ligne + "\nnearest 3 5 | " + ligne + "\nnearest 13 -9 | " +
                                                         arc + "\ndist " + texte(centre[0].x) + " " +
                                                         texte(centre[0].y) + " | " + arc + "\ndist " +
                                                         texte(tan[0].x) + " " + texte(tan[0].y) + " | " + arc + "\n"));
    std::string l;
    const std::vector<cad::Point3> attendus[] = {mil, pres, pres1, perp, perpArc};
    for (const auto& a : attendus) {
        std::getline(r, l);
        const auto v = nombres(l);
        EXPECT_NEAR(a[0].x, v[0], 1e-4) << l;
        EXPECT_NEAR(a[0].y, v[1], 1e-4) << l;
    }
    // The centre is as far from every point of the arc as from its start.
    std::getline(r, l);
    EXPECT_NEAR(nombres(l)[0], std::hypot(10 - centre[0].x, centre[0].y), 1e-4);
    // The tangent point lies on the arc, its radius square to the line
    // from the last point.
    std::getline(r, l);
    EXPECT_LT(nombres(l)[0], 1e-4);
    const cad::Vector3 rayon = tan[0] - centre[0], vers = tan[0] - cad::Point3(0, -10, 0);
    EXPECT_NEAR(rayon.dot(vers), 0, 1e-9);
    // End: the hard vertices around a soft one.
    tavik_poly m;
    remplit(m, {{0, 0}, {5, 0, 0, 0, 1}, {10, 0}, {10, 10}});
    std::vector<cad::Point3> fins;
    m.getOsnapPointsAt(cad::OsnapMode::End, 2, {}, {}, dessus, fins);
    ASSERT_EQ(fins.size(), 2u);
    EXPECT_EQ(fins[0], cad::Point3(0, 0, 0));
    EXPECT_EQ(fins[1], cad::Point3(10, 0, 0));
    // Modes that do not answer, markers off the polyline.
    std::vector<cad::Point3> rien;
    p.getOsnapPointsAt(cad::OsnapMode::Quad, 2, {}, {}, dessus, rien);
    p.getOsnapPointsAt(cad::OsnapMode::End, 4, {}, {}, dessus, rien);
    p.getOsnapPointsAt(cad::OsnapMode::End, 0, {}, {}, dessus, rien);
    p.getOsnapPointsAt(cad::OsnapMode::Center, 1, {}, {}, dessus, rien);
    EXPECT_TRUE(rien.empty());
    // A pick within the tolerance of the curve is answered itself.
    const auto lui = snap(cad::OsnapMode::Near, 1, {4, 0.0001, 0}, {});
    EXPECT_EQ(lui[0], cad::Point3(4, 0.0001, 0));
}

TEST_F(PolyEditeur, MarkerOfThePickedSegment)
{
    carto_decharge();
    dialcarto_ecran = new dialcarto("dialcarto");
    dialcarto_ecran->Normalise();
    tavik_poly p;
    exemple(p);
    EXPECT_EQ(cad::gsMarkerAt(&p, {3, 0.1, 0}, cad::Matrix3d()), 1);
    EXPECT_EQ(cad::gsMarkerAt(&p, {15, -2.4, 0}, cad::Matrix3d()), 2);
    EXPECT_EQ(cad::gsMarkerAt(&p, {20.1, 7, 0}, cad::Matrix3d()), 3);
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    carto_decharge();
}

TEST_F(PolyEditeur, GripsAndGripMove)
{
    tavik_poly p;
    remplit(p, {{0, 0, 1}, {5, 0, 2}, {10, 0, 3, 0, 1}, {15, 5, 4}, {20, 0, 10, 0, 2}});
    std::vector<cad::Point3> g;
    EXPECT_EQ(p.getGripPoints(g), cad::eOk);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[2], cad::Point3(-1e9, -1e9, -1e9));
    EXPECT_EQ(g[3], cad::Point3(15, 5, 4));
    std::vector<cad::Point3> s;
    p.getStretchPoints(s);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[2], cad::Point3(10, 0, 3));
    // z kept to 5 decimals, half up; the blocked bit cleared.
    EXPECT_EQ(p.moveGripPointsAt({4, 9}, {1, 0, 0.0000049}), cad::eOk);
    EXPECT_EQ(p.tail()->m_Pt.z, 10);
    EXPECT_EQ(p.tail()->m_Pt.x, 21);
    EXPECT_EQ(p.tail()->flags & 2, 0);
    p.moveGripPointsAt({0}, {0, 0, 0.0000051});
    EXPECT_DOUBLE_EQ(p.head()->m_Pt.z, 1.00001);
}

TEST_F(PolyEditeur, MirrorTurnsBulgesRotationKeepsThem)
{
    struct Cas {
        cad::Matrix3d m;
        double a, b, d, e, xo, yo;  // shapely's affine_transform
        bool retourne;
    };
    const double c = std::cos(0.7), s = std::sin(0.7);
    const Cas cas[] = {
        {cad::Matrix3d::mirroring({0, 0, 0}, {0, 1, 0}), -1, 0, 0, 1, 0, 0, true},
        {cad::Matrix3d::mirroring({1, 2, 0}, {4, 6, 0}), 0, 0, 0, 0, 0, 0, true},
        {cad::Matrix3d::rotation(0.7, {0, 0, 1}, {0, 0, 0}), c, -s, s, c, 0, 0, false},
    };
    std::string req;
    for (const Cas& k : cas) {
        tavik_poly p;
        remplit(p, {{0, 0, 0, 0.4}, {10, 0, 0, -0.7}, {20, 5}, {25, 0, 0, 1}, {30, 0}});
        const std::string avant = courbe(p);
        const auto b0 = bulges(p);
        ASSERT_EQ(p.transformBy(k.m), cad::eOk);
        const auto b1 = bulges(p);
        for (size_t i = 0; i < b0.size(); ++i) EXPECT_EQ(b1[i], k.retourne ? -b0[i] : b0[i]);
        // The matrix's own figures for shapely.
        const cad::Matrix3d& m = k.m;
        req += "affine " + texte(m.m[0][0]) + " " + texte(m.m[0][1]) + " " + texte(m.m[1][0]) + " " +
               texte(m.m[1][1]) + " " + texte(m.m[0][3]) + " " + texte(m.m[1][3]) + " | " + avant + " | " + courbe(p) +
               "\n";
    }
    EXPECT_EQ(cas[0].m.m[0][0], cas[0].a);
    std::istringstream r(oracle("editeur_oracle.py", req));
    for (std::string l; std::getline(r, l);) EXPECT_LT(nombres(l).at(0), 1e-3) << l;
}

TEST_F(PolyEditeur, IntersectionsAgainstShapelyWithTheExtendType)
{
    tavik_poly p;
    exemple(p);
    const std::string poly = courbe(p);
    struct Cas {
        cad::Point3 a, b;
        int type, extend;
        std::string shapely;  // the other as shapely meets it
        size_t n;
    };
    const Cas cas[] = {
        {{5, -10, 0}, {5, 10, 0}, 0, 0, "5 -10 0 5 10 0", 1},
        {{12, -10, 0}, {12, 10, 0}, 0, 0, "12 -10 0 12 10 0", 1},
        {{25, 5, 0}, {30, 5, 0}, 0, 0, "", 0},
        // Extending the other: it meets the last segment.
        {{25, 5, 0}, {30, 5, 0}, 2, 0, "-100 5 0 100 5 0", 1},
        // Extending this polyline: only its end segments count.
        {{12, -10, 0}, {12, 10, 0}, 0, 1, "", 0},
        {{-5, -5, 0}, {-5, 5, 0}, 1, 1, "-5 -5 0 -5 5 0 | -100 0 0 100 0 0", 1},
    };
    std::string req;
    std::vector<std::vector<cad::Point3>> trouves;
    for (const Cas& c : cas) {
        cad::Line l(c.a, c.b);
        mode_extend = c.extend;
        std::vector<cad::Point3> pts;
        EXPECT_EQ(p.intersectWith(&l, static_cast<cad::Intersect>(c.type), pts), cad::eOk);
        EXPECT_EQ(pts.size(), c.n) << c.a.x;
        trouves.push_back(pts);
        if (!c.shapely.empty() && c.shapely.find('|') == std::string::npos)
            req += "inter | " + poly + " | " + c.shapely + "\n";
        else if (!c.shapely.empty())
            req += "inter | " + c.shapely.substr(c.shapely.find('|') + 1) + " | " + c.shapely.substr(0, c.shapely.find('|')) + "\n";
    }
    mode_extend = 0;
    std::istringstream r(oracle("editeur_oracle.py", req));
    for (size_t i = 0; i < std::size(cas); ++i) {
        if (cas[i].shapely.empty()) continue;
        std::string l;
        std::getline(r, l);
        const auto v = nombres(l);
        ASSERT_EQ(v.size(), 2 * trouves[i].size()) << l;
        for (size_t k = 0; k < trouves[i].size(); ++k) {
            EXPECT_NEAR(trouves[i][k].x, v[2 * k], 1e-3) << i;
            EXPECT_NEAR(trouves[i][k].y, v[2 * k + 1], 1e-3) << i;
        }
    }
    // Markers: only the marked segments meet.
    cad::Line travers({5, -10, 0}, {5, 10, 0});
    std::vector<cad::Point3> pts;
    p.intersectWithMarkers(&travers, cad::Intersect::OnBothOperands, pts, 2, 0);
    EXPECT_TRUE(pts.empty());
    p.intersectWithMarkers(&travers, cad::Intersect::OnBothOperands, pts, 1, 0);
    EXPECT_EQ(pts.size(), 1u);
    // Two polylines, each by its marker.
    tavik_poly q;
    remplit(q, {{5, -10}, {5, 10}, {15, 10}, {15, -10}});
    pts.clear();
    p.intersectWithMarkers(&q, cad::Intersect::OnBothOperands, pts, 0, 3);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, 15, 1e-9);
    // Seen along a plane's normal, a tilted line meets it as its shadow.
    cad::Line haut({5, -10, 7}, {5, 10, 9});
    pts.clear();
    p.intersectWithProjected(&haut, cad::Intersect::OnBothOperands, {0, 0, 0}, {0, 0, 1}, pts, 0, 0);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, 5, 1e-9);
}

TEST_F(PolyEditeur, SubentityPathsAndObjectsReadByEzdxf)
{
    tavik_poly p;
    remplit(p, {{0, 0}, {10, 0, 0, 0.5}, {20, 0}, {20, 0}, {20, 10, 0, -0.3}, {30, 10}});
    std::vector<cad::FullSubentPath> chemins;
    EXPECT_EQ(p.getSubentPathsAtGsMarker(cad::SubentType::Edge, 0, {}, {}, chemins), cad::eInvalidInput);
    EXPECT_EQ(p.getSubentPathsAtGsMarker(cad::SubentType::Edge, -2, {}, {}, chemins), cad::eOk);
    EXPECT_TRUE(chemins.empty());
    p.getSubentPathsAtGsMarker(cad::SubentType::Edge, 2, {}, {}, chemins);
    ASSERT_EQ(chemins.size(), 1u);
    EXPECT_EQ(chemins[0].subent.index, 1);
    chemins.clear();
    p.getSubentPathsAtGsMarker(cad::SubentType::Vertex, 2, {}, {}, chemins);
    ASSERT_EQ(chemins.size(), 2u);
    EXPECT_EQ(chemins[0].subent.index, 1);
    EXPECT_EQ(chemins[1].subent.index, 2);
    std::vector<long> marqueurs;
    p.getGsMarkersAtSubentPath({{}, {cad::SubentType::Edge, 4}}, marqueurs);
    EXPECT_EQ(marqueurs, std::vector<long>{5});

    cad::Database db;
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        // Line, arc, the coincident pair (the arc before), the clockwise arc, a vertex.
        const std::pair<cad::SubentType, long> sous[] = {{cad::SubentType::Edge, 0},
                                                          {cad::SubentType::Edge, 1},
                                                          {cad::SubentType::Edge, 2},
                                                          {cad::SubentType::Edge, 4},
                                                          {cad::SubentType::Vertex, 3}};
        for (const auto& [t, i] : sous) {
            cad::Entity* e = p.subentPtr({{}, {t, i}});
            ASSERT_NE(e, nullptr);
            cad::ObjectId id;
            ASSERT_EQ(ms->appendEntity(id, e), cad::eOk);
            e->close();
        }
    }
    const std::string chemin = tavik::test::rootPath() + "/sous.dxf";
    ASSERT_EQ(db.saveAs("Z:" + chemin, {}), cad::eOk);
    std::istringstream r(oracle("editeur_oracle.py", "dxf " + chemin + "\n"));
    std::vector<std::string> l;
    for (std::string x; std::getline(r, x);) l.push_back(x);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "LINE 0.0 0.0 10.0 0.0");
    // Counter-clockwise from the first vertex to the next.
    auto arc = nombres(l[1].substr(4));
    EXPECT_NEAR(arc[0], 10, 1e-9);
    EXPECT_NEAR(arc[2], 20, 1e-9);
    EXPECT_NEAR(arc[4], 6.25, 1e-9);
    // Edge 2 runs between two equal vertices: the segment before it.
    EXPECT_EQ(l[2], l[1]);
    // Clockwise: ezdxf's start is the polyline's end.
    auto cw = nombres(l[3].substr(4));
    EXPECT_NEAR(cw[0], 30, 1e-9);
    EXPECT_NEAR(cw[1], 10, 1e-9);
    EXPECT_NEAR(cw[2], 20, 1e-9);
    EXPECT_NEAR(cw[3], 10, 1e-9);
    EXPECT_EQ(l[4], "POINT 20.0 0.0 0.0");
    EXPECT_EQ(l[5], "AUDIT 0");
}

TEST_F(PolyEditeur, SavedAsR12TwoOrThreeDimensionalPolylines)
{
    cad::Database db;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        auto* plat = new tavik_poly();
        remplit(*plat, {{0, 0, 5}, {10, 0, 5, 0.5}, {20, 0, 5}});
        auto* haut = new tavik_poly();
        remplit(*haut, {{0, 0, 5}, {10, 0, 5.0002}, {20, 5, 5}});
        haut->setFlags(1);
        for (tavik_poly* p : {plat, haut}) {
            cad::ObjectId id;
            ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
            p->close();
        }
    }
    const std::string chemin = tavik::test::rootPath() + "/r12.dxf";
    cad::SaveOptions o;
    o.version = cad::DxfVersion::R12;
    std::string message;
    ASSERT_EQ(db.saveAs("Z:" + chemin, o, &message), cad::eOk);
    EXPECT_NE(message.find("TAVIKPOLY en POLYLINE"), std::string::npos) << message;
    std::istringstream r(oracle("editeur_oracle.py", "dxf " + chemin + "\n"));
    std::vector<std::string> l;
    for (std::string x; std::getline(r, x);) l.push_back(x);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "POLYLINE 2d 0 0.0 0.0 5.0 0.0 10.0 0.0 5.0 0.5 20.0 0.0 5.0 0.0");
    EXPECT_EQ(l[1], "POLYLINE 3d 1 0.0 0.0 5.0 0.0 10.0 0.0 5.0002 0.0 20.0 5.0 5.0 0.0");
    EXPECT_EQ(l[2], "AUDIT 0");
}

}  // namespace

namespace {

// The host's LIST command on a polyline of a drawing, the plug-in loaded:
// the host's lines, then the polyline's.
TEST(PolyEditeurConsole, ListCommandPrintsTheHostsLinesThenThePolylines)
{
    enregistrePolys();
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/liste.dxf";
    {
        cad::Database db;
        auto* p = new tavik_poly();
        remplit(*p, {{0, 0}, {0, 10}});
        p->setMode(8);
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        cad::ObjectId id;
        ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
        p->close();
        ASSERT_EQ(db.saveAs("Z:" + dxf, {}), cad::eOk);
    }
    tavik::test::writeHostFile(racine + "/liste.scr", "(command \"_LIST\" (entnext) \"\")\n");
    int rc = -1;
    const std::string out = tavik::test::runProgram(
        {CADCONSOLE, "-i", dxf, "-l", WYN_TESTPLUGIN, "-s", racine + "/liste.scr"}, &rc);
    ASSERT_EQ(rc, 0) << out;
    const size_t hote = out.find("TAVIKPOLY    Calque: \"0\"");
    const size_t poly = out.find("Ouverte (Dist2D) TAVIKPOLY 2 Sommets");
    ASSERT_NE(hote, std::string::npos) << out;
    ASSERT_NE(poly, std::string::npos) << out;
    EXPECT_LT(hote, poly);
    EXPECT_NE(out.find(" G=   0.0000 Dist=  10.0000"), std::string::npos) << out;
}

}  // namespace
