// Curve protocols on a table of cases (lines, arcs, bulged polylines,
// ellipses, splines) against ezdxf's geometry, and offsets and
// intersections of polylines against GEOS through shapely
// (tests/data/curves.txt, made by tests/data/curves_oracle.py).
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/cad/Entities.h"
#include "platform/cad/tests/Fixture.h"

using namespace cad;

namespace {

constexpr double kMm = 1e-3;   // metres
constexpr double kExact = 1e-9;

// Rows of the oracle file by their two first words.
std::multimap<std::string, std::vector<double>> oracle()
{
    std::multimap<std::string, std::vector<double>> rows;
    std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/platform/cad/tests/data/curves.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string a, b;
        s >> a >> b;
        std::vector<double> v;
        std::string tok;
        while (s >> tok) {
            std::istringstream t(tok);
            t.imbue(std::locale::classic());
            std::string part;
            while (std::getline(t, part, ',')) {
                std::istringstream p(part);
                p.imbue(std::locale::classic());
                double x;
                if (p >> x) v.push_back(x);
            }
        }
        rows.emplace(a + " " + b, v);
    }
    return rows;
}

void expectNear(const Point3& p, double x, double y, double z, double tol)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

LwPolyline* bulged()
{
    auto* p = new LwPolyline();
    p->addVertexAt(0, 0, 0, 0.5);
    p->addVertexAt(1, 10, 0, -1.0);
    p->addVertexAt(2, 10, 10, 0);
    return p;
}

}  // namespace

TEST(Curves, LineParametersAreLengths)
{
    Line l({0, 0, 0}, {3, 4, 0});
    Point3 p;
    ASSERT_EQ(l.getPointAtParam(2.5, p), eOk);
    expectNear(p, 1.5, 2, 0, kExact);
    double end = 0;
    l.getEndParam(end);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(l.getPointAtParam(5.1, p), eInvalidInput);
    double t;
    EXPECT_EQ(l.getParamAtPoint({1.5, 2.1, 0}, t), eInvalidInput);
    ASSERT_EQ(l.getClosestPointTo({10, 0, 0}, p, true), eOk);
    expectNear(p, 3.6, 4.8, 0, kExact);
    std::vector<Entity*> parts;
    ASSERT_EQ(l.getSplitCurves(std::vector<double>{1, 4}, parts), eOk);
    ASSERT_EQ(parts.size(), 3u);
    expectNear(static_cast<Line*>(parts[1])->endPoint(), 2.4, 3.2, 0, kExact);
    for (Entity* e : parts) delete e;
}

TEST(Curves, ArcAgainstEzdxf)
{
    Arc a({1, 2, 0}, kZAxis, 3, 30 * kPi / 180, 200 * kPi / 180);
    auto rows = oracle();
    for (auto [it, end] = rows.equal_range("arc point"); it != end; ++it) {
        Point3 p;
        ASSERT_EQ(a.getPointAtParam(it->second[0], p), eOk);
        expectNear(p, it->second[1], it->second[2], it->second[3], kExact);
    }
    for (auto [it, end] = rows.equal_range("arc dist"); it != end; ++it) {
        double d;
        ASSERT_EQ(a.getDistAtParam(it->second[0], d), eOk);
        EXPECT_NEAR(d, it->second[1], kExact);
        double t;
        ASSERT_EQ(a.getParamAtDist(d, t), eOk);
        EXPECT_NEAR(t, it->second[0], kExact);
    }
}

TEST(Curves, BulgedPolylineAgainstEzdxfAndShapely)
{
    std::unique_ptr<LwPolyline> p(bulged());
    auto rows = oracle();
    for (auto [it, end] = rows.equal_range("poly point"); it != end; ++it) {
        SCOPED_TRACE(it->second[0]);
        Point3 q;
        ASSERT_EQ(p->getPointAtParam(it->second[0], q), eOk);
        expectNear(q, it->second[1], it->second[2], 0, 1e-9);
        double t;
        ASSERT_EQ(p->getParamAtPoint(q, t), eOk);
        EXPECT_NEAR(t, it->second[0], 1e-9);
    }
    for (auto [it, end] = rows.equal_range("poly dist"); it != end; ++it) {
        double d;
        ASSERT_EQ(p->getDistAtParam(it->second[0], d), eOk);
        EXPECT_NEAR(d, it->second[1], 1e-9);
    }
    for (auto [it, end] = rows.equal_range("poly closest"); it != end; ++it) {
        Point3 q;
        const Point3 given(it->second[0], it->second[1], 0);
        ASSERT_EQ(p->getClosestPointTo(given, q), eOk);
        // shapely measures on 20000 chords per arc: the distances agree to
        // the nanometre, the feet (flat minimum far from an arc) to 0.1 mm.
        // Chords lie inside their arcs by up to r θ² / 8 = 1.5e-8 m here.
        EXPECT_NEAR(q.distanceTo(given), Point3(it->second[2], it->second[3], 0).distanceTo(given), 3e-8);
        EXPECT_NEAR(q.x, it->second[2], 1e-4);
        EXPECT_NEAR(q.y, it->second[3], 1e-4);
    }
    // The first derivative of an arc segment is tangent: against the chord
    // direction of two close points.
    Vector3 d1;
    ASSERT_EQ(p->getFirstDeriv(0.5, d1), eOk);
    Point3 a, b;
    p->getPointAtParam(0.5 - 1e-7, a);
    p->getPointAtParam(0.5 + 1e-7, b);
    expectNear((b - a) / 2e-7, d1.x, d1.y, d1.z, 1e-5);
}

// Straight polylines (open, closed, repeated vertices, an
// elevation, a tilted extrusion): the extents of their vertices in the
// world, against ezdxf's bounding box.
TEST(Curves, StraightPolylineExtentsAgainstEzdxf)
{
    const std::vector<std::string> cas = {
        "0 0 0 1 0 0 0 10 2 4 -3",
        "2.5 0 0 1 1 -5 1 3 3 3 3 -1 7",
        "0 0 0 1 0 6 6 6 6 2 1 2 1",
        "2.5 0.3 -0.4 0.866 1 0 0 10 2 4 -3",
        "-1 0 0 -1 0 1 2 1 2 8 -4",
    };
    int status = 0;
    std::istringstream out(cadtest::python("lwpolyline_extents.py", cas, &status));
    ASSERT_EQ(status, 0);
    for (const std::string& c : cas) {
        SCOPED_TRACE(c);
        std::istringstream in(c);
        double elevation, nx, ny, nz, ferme;
        in >> elevation >> nx >> ny >> nz >> ferme;
        LwPolyline p;
        for (double x, y; in >> x >> y;) p.addVertexAt(p.numVerts(), x, y);
        p.setElevation(elevation);
        p.setNormal(Vector3(nx, ny, nz).normal());
        p.setClosed(ferme != 0);
        Extents3d e;
        ASSERT_EQ(p.getGeomExtents(e), eOk);
        double attendu[6];
        for (double& v : attendu) ASSERT_TRUE(out >> v);
        expectNear(e.min, attendu[0], attendu[1], attendu[2], 1e-9);
        expectNear(e.max, attendu[3], attendu[4], attendu[5], 1e-9);
    }
}

TEST(Curves, EllipseAgainstEzdxf)
{
    Ellipse e({2, 3, 0}, kZAxis, {4, 1, 0}, 0.5, 0.3, 5);
    auto rows = oracle();
    for (auto [it, end] = rows.equal_range("ellipse point"); it != end; ++it) {
        Point3 p;
        ASSERT_EQ(e.getPointAtParam(it->second[0], p), eOk);
        expectNear(p, it->second[1], it->second[2], it->second[3], 1e-12);
    }
    double len = 0, endParam = 0;
    e.getEndParam(endParam);
    ASSERT_EQ(e.getDistAtParam(endParam, len), eOk);
    // ezdxf's length sums 200000 chords (relative error below 1e-9).
    EXPECT_NEAR(len, rows.find("ellipse length")->second[0], 1e-7);
    double t;
    ASSERT_EQ(e.getParamAtDist(len / 2, t), eOk);
    double half;
    e.getDistAtParam(t, half);
    EXPECT_NEAR(half, len / 2, 1e-9);
}

TEST(Curves, SplineAgainstEzdxf)
{
    Spline s;
    ASSERT_EQ(s.setNurbsData(3, false, false, false, {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 0, 0}, {6, 1, 0}},
                             {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {}),
              eOk);
    auto rows = oracle();
    for (const char* key : {"spline point", "spline d1", "spline d2"})
        for (auto [it, end] = rows.equal_range(key); it != end; ++it) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(it->second[0]));
            Point3 p;
            Vector3 v;
            if (std::string(key) == "spline point") {
                ASSERT_EQ(s.getPointAtParam(it->second[0], p), eOk);
            } else if (std::string(key) == "spline d1") {
                ASSERT_EQ(s.getFirstDeriv(it->second[0], v), eOk);
                p = v;
            } else {
                ASSERT_EQ(s.getSecondDeriv(it->second[0], v), eOk);
                p = v;
            }
            expectNear(p, it->second[1], it->second[2], it->second[3], 1e-12);
        }
    double len;
    ASSERT_EQ(s.getDistAtParam(1.0, len), eOk);
    EXPECT_NEAR(len, rows.find("spline length")->second[0], 1e-6);
    Point3 c;
    ASSERT_EQ(s.getClosestPointTo({3, 2, 0.5}, c), eOk);
    double t;
    ASSERT_EQ(s.getParamAtPoint(c, t), eOk);
    Vector3 d1;
    s.getFirstDeriv(t, d1);
    EXPECT_NEAR((c - Point3(3, 2, 0.5)).dot(d1), 0, 1e-9);  // the foot of a perpendicular
}

TEST(Curves, OffsetsAgainstShapely)
{
    auto rows = oracle();
    // Open polyline, to the right.
    LwPolyline open;
    const double pts[][2] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
    for (int k = 0; k < 4; ++k) open.addVertexAt(k, pts[k][0], pts[k][1]);
    std::vector<Entity*> out;
    ASSERT_EQ(open.getOffsetCurves(1.5, out), eOk);
    ASSERT_EQ(out.size(), 1u);
    const auto& want = rows.find("offset open")->second;  // "right" then x,y pairs
    auto* got = static_cast<LwPolyline*>(out[0]);
    ASSERT_EQ(static_cast<size_t>(got->numVerts()) * 2, want.size());
    for (int k = 0; k < got->numVerts(); ++k) {
        EXPECT_NEAR(got->vertices()[k].x, want[2 * k], kExact);
        EXPECT_NEAR(got->vertices()[k].y, want[2 * k + 1], kExact);
    }
    delete out[0];
    out.clear();
    // Closed square, outward (right of travel for counter-clockwise).
    LwPolyline square;
    const double sq[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int k = 0; k < 4; ++k) square.addVertexAt(k, sq[k][0], sq[k][1]);
    square.setClosed(true);
    ASSERT_EQ(square.getOffsetCurves(2, out), eOk);
    double area = 0;
    static_cast<LwPolyline*>(out[0])->getArea(area);
    EXPECT_NEAR(area, 14.0 * 14.0, kExact);
    const auto& ring = rows.find("offset square")->second;
    for (int k = 0; k < 4; ++k) {
        const Point3 v = static_cast<LwPolyline*>(out[0])->pointAt(k);
        bool found = false;
        for (size_t j = 0; j + 1 < ring.size(); j += 2)
            if (std::fabs(ring[j] - v.x) < kExact && std::fabs(ring[j + 1] - v.y) < kExact) found = true;
        EXPECT_TRUE(found) << v.x << ' ' << v.y;
    }
    delete out[0];
    out.clear();
    // A square with a bulged side: areas before and after, shapely measuring
    // on 4000 chords (within 1e-4 square metres).
    LwPolyline b;
    for (int k = 0; k < 4; ++k) b.addVertexAt(k, sq[k][0], sq[k][1], k == 2 ? 0.4 : 0);
    b.setClosed(true);
    b.getArea(area);
    EXPECT_NEAR(area, rows.find("bulged area")->second[0], 1e-4);
    // A stadium grown by 1: its half circles grow, its sides move out.
    LwPolyline st;
    const double sp[][3] = {{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 1}};
    for (int k = 0; k < 4; ++k) st.addVertexAt(k, sp[k][0], sp[k][1], sp[k][2]);
    st.setClosed(true);
    ASSERT_EQ(st.getOffsetCurves(1, out), eOk);
    static_cast<LwPolyline*>(out[0])->getArea(area);
    EXPECT_NEAR(area, 10 * 12 + kPi * 36, 1e-9);
    EXPECT_NEAR(area, rows.find("offset stadium")->second[0], 1e-4);
    delete out[0];
}

TEST(Curves, IntersectionsAgainstShapely)
{
    LwPolyline a;
    a.addVertexAt(0, 0, 0, 0.5);
    a.addVertexAt(1, 10, 0);
    a.addVertexAt(2, 10, 10);
    LwPolyline b;
    b.addVertexAt(0, -1, -1);
    b.addVertexAt(1, 11, 3);
    b.addVertexAt(2, 5, 8);
    std::vector<Point3> pts;
    ASSERT_EQ(a.intersectWith(&b, Intersect::OnBothOperands, pts), eOk);
    std::sort(pts.begin(), pts.end(), [](const Point3& p, const Point3& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    std::vector<std::pair<double, double>> expected;
    std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/platform/cad/tests/data/curves.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("intersect ", 0) == 0) {
            std::istringstream s(line.substr(10));
            s.imbue(std::locale::classic());
            double x, y;
            s >> x >> y;
            expected.emplace_back(x, y);
        }
    ASSERT_EQ(pts.size(), expected.size());
    for (size_t k = 0; k < pts.size(); ++k) {
        // GEOS on 20000 chords per arc: below a micrometre.
        EXPECT_NEAR(pts[k].x, expected[k].first, 1e-6);
        EXPECT_NEAR(pts[k].y, expected[k].second, 1e-6);
    }
    // Extending the line of b's last segment meets the arc again.
    Line l({-5, -1, 0}, {-4, -1, 0});
    std::vector<Point3> ext;
    ASSERT_EQ(l.intersectWith(&a, Intersect::ExtendThis, ext), eOk);
    EXPECT_EQ(ext.size(), 2u);
    std::vector<Point3> none;
    l.intersectWith(&a, Intersect::OnBothOperands, none);
    EXPECT_TRUE(none.empty());
}

TEST(Curves, TransformExplodeGripsAndSnaps)
{
    const Matrix3d quarter = Matrix3d::rotation(kPi / 2, kZAxis, kOrigin);
    // Extents after a quarter turn: (x, y) goes to (-y, x).
    std::unique_ptr<Entity> ents[] = {
        std::unique_ptr<Entity>(new Line({1, 0, 0}, {3, 1, 0})),
        std::unique_ptr<Entity>(new Circle({2, 0, 0}, kZAxis, 1)),
        std::unique_ptr<Entity>(new Arc({0, 0, 0}, kZAxis, 2, 0, kPi / 2)),
        std::unique_ptr<Entity>(bulged()),
    };
    for (auto& e : ents) {
        SCOPED_TRACE(e->isA()->name);
        Extents3d before, after;
        ASSERT_EQ(e->getGeomExtents(before), eOk);
        ASSERT_EQ(e->transformBy(quarter), eOk);
        ASSERT_EQ(e->getGeomExtents(after), eOk);
        EXPECT_NEAR(after.min.x, -before.max.y, 1e-9);
        EXPECT_NEAR(after.max.x, -before.min.y, 1e-9);
        EXPECT_NEAR(after.min.y, before.min.x, 1e-9);
        EXPECT_NEAR(after.max.y, before.max.x, 1e-9);
    }
    // A mirrored arc keeps its ends.
    Arc a({0, 0, 0}, kZAxis, 1, 0, kPi / 2);
    ASSERT_EQ(a.transformBy(Matrix3d::mirroring({0, 0, 0}, {0, 1, 0})), eOk);
    Point3 s, e;
    a.getStartPoint(s);
    a.getEndPoint(e);
    EXPECT_NEAR(s.distanceTo({0, 1, 0}) + e.distanceTo({-1, 0, 0}), 0, 1e-12);
    // Explosion of a bulged polyline: an arc then a line.
    std::unique_ptr<LwPolyline> p(bulged());
    std::vector<Entity*> parts;
    ASSERT_EQ(p->explode(parts), eOk);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(objectCast<Arc>(parts[0]));
    EXPECT_TRUE(objectCast<Arc>(parts[1]));  // bulge -1: a half circle
    for (Entity* x : parts) delete x;
    // Snaps and grips of a circle.
    Circle c({2, 0, 0}, kZAxis, 1);
    std::vector<Point3> pts;
    c.getOsnapPoints(OsnapMode::Center, {}, {}, pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0], Point3(2, 0, 0));
    pts.clear();
    c.getOsnapPoints(OsnapMode::Quad, {}, {}, pts);
    EXPECT_EQ(pts.size(), 4u);
    pts.clear();
    c.getOsnapPoints(OsnapMode::Tangent, {}, {4, 0, 0}, pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR((pts[0] - Point3(2, 0, 0)).dot(pts[0] - Point3(4, 0, 0)), 0, 1e-12);
    pts.clear();
    c.getGripPoints(pts);
    ASSERT_EQ(pts.size(), 5u);
    ASSERT_EQ(c.moveGripPointsAt({1}, {1, 0, 0}), eOk);  // a quadrant: the radius
    EXPECT_NEAR(c.radius(), 2, 1e-12);
    Line l({0, 0, 0}, {4, 0, 0});
    pts.clear();
    l.getOsnapPoints(OsnapMode::Mid, {}, {}, pts);
    EXPECT_EQ(pts.at(0), Point3(2, 0, 0));
    pts.clear();
    l.getOsnapPoints(OsnapMode::Perpendicular, {}, {1, 3, 0}, pts);
    EXPECT_EQ(pts.at(0), Point3(1, 0, 0));
}

// A lightweight polyline's grip points (read again after each vertex moved
// by stretching commands) are its vertices in the world, as ezdxf puts
// them, whatever its normal.
TEST(Curves, LightweightPolylineGripsInTheWorld)
{
    const char* normales[] = {"0,0,1", "0,0,-1", "0.6,0,0.8", "0.2,-0.3,0.5", "1,0,0"};
    const std::vector<std::pair<double, double>> sommets = {{1, 2}, {-3.5, 4.25}, {600000.5, 200000.25}};
    for (const char* n : normales) {
        LwPolyline p;
        for (size_t k = 0; k < sommets.size(); ++k)
            p.addVertexAt(static_cast<int>(k), sommets[k].first, sommets[k].second);
        Vector3 v;
        std::istringstream s(n);
        s.imbue(std::locale::classic());
        char virgule;
        s >> v.x >> virgule >> v.y >> virgule >> v.z;
        p.setNormal(v.normal());
        p.setElevation(7.5);
        std::vector<std::string> args = {n, "7.5"};
        auto texte = [](double x) {
            char b[32];
            return std::string(b, std::to_chars(b, b + sizeof b, x).ptr);
        };
        for (const auto& [x, y] : sommets) args.push_back(texte(x) + "," + texte(y));
        int rc = -1;
        std::istringstream lu(cadtest::python("ocs_points.py", args, &rc));
        ASSERT_EQ(rc, 0) << n;
        std::vector<Point3> pts;
        ASSERT_EQ(p.getGripPoints(pts), eOk);
        ASSERT_EQ(pts.size(), sommets.size()) << n;
        lu.imbue(std::locale::classic());
        for (size_t k = 0; k < pts.size(); ++k) {
            Point3 w;
            lu >> w.x >> w.y >> w.z;
            EXPECT_NEAR(pts[k].distanceTo(w), 0, 1e-9) << n << " " << k;
            EXPECT_EQ(pts[k], p.pointAt(static_cast<int>(k))) << n << " " << k;
        }
    }
}
