/*
 * Checks CArc3d, a segment or arc set by two ends and a bulge, against reference rows and cases
 * worked out by hand. ContreEzdxf sends each tagged row to the matching operation; the other tests
 * go to the limits: nearly flat or nearly closed arcs, points just past an end, degenerate input,
 * slopes and chord splitting. Some calls cut the arc they are made on, so the order of calls
 * within a test matters.
 */
#include "fundal/geometry/CArc3d.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "fundal/geometry/Mat3D.h"
#include "testdata.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-8;  // metres: coordinates of the rows reach 500 m

using tavik::test::lireDonnees;

// Takes five numbers from index i: x and y of the start, x and y of the end, then the bulge. INTER
// rows hold a second arc at index 5.
CArc3d arcDe(const std::vector<double>& v, size_t i = 0)
{
    return CArc3d(CPoint3d(v[i], v[i + 1], 0), CPoint3d(v[i + 2], v[i + 3], 0), v[i + 4]);
}

// Reference rows from ezdxf (data/make_arcs.py).
TEST(CArc3d, ContreEzdxf)
{
    // Rows seen for each tag; the check after the loop makes a data file that lacks one kind fail
    // instead of passing unnoticed.
    int vus[5] = {};
    for (const auto& l : lireDonnees("arcs.txt")) {
        const auto& v = l.v;
        SCOPED_TRACE(testing::Message() << l.tag << ' ' << v[0] << ' ' << v[1] << ' ' << v[4]);
        CArc3d a = arcDe(v);
        if (l.tag == "ARC") {
            ++vus[0];
            EXPECT_NEAR(a.m_Centre.x, v[5], kTol);
            EXPECT_NEAR(a.m_Centre.y, v[6], kTol);
            EXPECT_NEAR(a.m_Rayon, v[7], kTol);
            EXPECT_NEAR(a.len(0), v[8], kTol);
            // The bulge is the tangent of a quarter of the included angle, sign included: a bulge
            // of 1 gives 4 atan(1) = pi, a half circle.
            EXPECT_NEAR(a.m_GisFin - a.m_GisDebut, 4 * std::atan(v[4]), 1e-12);
        } else if (l.tag == "PT") {
            ++vus[1];
            CPoint3d p;
            // v[5] is a fraction of the plan length, not a distance.
            ASSERT_EQ(a.ptAtDist(v[5] * a.len(0), p), 1);
            EXPECT_NEAR(p.x, v[6], kTol);
            EXPECT_NEAR(p.y, v[7], kTol);
        } else if (l.tag == "NEAR") {
            ++vus[2];
            CPoint3d pied;
            double along = 0, offset = 0;
            ASSERT_EQ(a.ptprox(CPoint3d(v[5], v[6], 0), pied, &along, &offset), 1);
            EXPECT_NEAR(pied.x, v[7], kTol);
            EXPECT_NEAR(pied.y, v[8], kTol);
            EXPECT_NEAR(offset, v[9], kTol);
            // along, measured back with ptAtDist, gives the same foot.
            CPoint3d p;
            // The sign is dropped because ptAtDist refuses distances clearly below 0.
            a.ptAtDist(std::fabs(along), p);
            EXPECT_NEAR(p.x, v[7], kTol);
            EXPECT_NEAR(p.y, v[8], kTol);
        } else if (l.tag == "THREE") {
            ++vus[3];
            CArc3d t;
            double gm = 0;
            EXPECT_EQ(t.set(CPoint3d(v[0], v[1], 0), CPoint3d(v[2], v[3], 0),
                            CPoint3d(v[4], v[5], 0), &gm), 1);
            EXPECT_NEAR(t.m_Bulge, v[6], 1e-9);
            EXPECT_NEAR(t.m_Centre.x, v[7], kTol);
            EXPECT_NEAR(t.m_Centre.y, v[8], kTol);
            // The tangent at pm is square to the radius.
            EXPECT_NEAR(std::cos(gm - t.m_Centre.gisTo(CPoint3d(v[2], v[3], 0))), 0, 1e-9);
        } else if (l.tag == "INTER") {
            ++vus[4];
            CArc3d b = arcDe(v, 5);
            CPoint3d sortie[2];
            CPoint3d* pts = sortie;
            char flags[2] = {1, 1};
            const int n = a.intersectWith(&b, pts, flags);
            ASSERT_EQ(n, static_cast<int>(v[10]));
            if (n > 0) {  // with no point left the masks are not written
                // One bit for each point kept: 1 for one point, 3 for two.
                EXPECT_EQ(flags[0], (1 << n) - 1);
                EXPECT_EQ(flags[1], (1 << n) - 1);
            }
            for (int i = 0; i < n; ++i) {
                // The points may come in another order than in the row, so each expected point is
                // compared with the nearest one found.
                double best = 1e300;
                for (int j = 0; j < n; ++j)
                    best = std::min(best, std::hypot(pts[j].x - v[11 + 2 * i], pts[j].y - v[12 + 2 * i]));
                EXPECT_LT(best, kTol) << "point " << i;
            }
        }
    }
    for (int n : vus) EXPECT_GT(n, 5);
}

TEST(CArc3d, DemiCercle)
{
    // A positive bulge turns counter-clockwise, so the half circle from (0, 0) to (2, 0) passes
    // below the chord through (1, -1): its tangent points down at the start and up at the end.
    const CArc3d a(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(a.m_Rayon, 1);
    EXPECT_NEAR(a.m_Centre.x, 1, 1e-15);
    EXPECT_NEAR(a.m_Centre.y, 0, 1e-15);
    EXPECT_EQ(a.m_GisCorde, 0);
    EXPECT_DOUBLE_EQ(a.m_GisDebut, -kPi / 2);
    EXPECT_DOUBLE_EQ(a.m_GisFin, kPi / 2);
    EXPECT_DOUBLE_EQ(a.len(0), kPi);
    EXPECT_DOUBLE_EQ(a.fleche(), 1);
    EXPECT_EQ(a.ptmilieu(), CPoint3d(1, -1, 0));
    EXPECT_DOUBLE_EQ(a.acentre(), kPi);
    EXPECT_DOUBLE_EQ(a.GisAtDist(kPi / 2), 0);

    // Below some flatness the arc becomes a plain segment: bulge, radius and centre are zeroed and
    // the start tangent is the chord's bearing.
    const CArc3d plat(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 1e-6);
    EXPECT_EQ(plat.m_Bulge, 0);
    EXPECT_EQ(plat.m_Rayon, 0);
    EXPECT_EQ(plat.m_Centre, CPoint3d());
    EXPECT_EQ(plat.m_GisDebut, plat.m_GisCorde);
}

TEST(CArc3d, PlafondsDeRayon)
{
    // Very flat: radius capped to 2e6, bulge = h / 2 with h = chord / 4e6.
    const CArc3d plat(CPoint3d(0, 0, 0), CPoint3d(100, 0, 0), 1e-5);
    // Chord and bulge alone would give 100 / (4 · 1e-5) = 2.5e6. The bulge is then recomputed to
    // suit the cap: 1.25e-5 in place of 1e-5.
    EXPECT_EQ(plat.m_Rayon, 2e6);
    EXPECT_DOUBLE_EQ(plat.m_Bulge, 100 / 4e6 / 2);
    // Nearly a whole circle on a short chord: bulge kept within 300000 and
    // radius 5000 / h.
    const CArc3d boucle(CPoint3d(0, 0, 0), CPoint3d(0.1, 0, 0), -1e6);
    // Half the included angle, just short of -pi, so the radius expected is about 1,591.5, where
    // chord and bulge alone would give about 25,000.
    const double h = 2 * std::atan(-1e6);
    EXPECT_EQ(boucle.m_Bulge, -300000);
    EXPECT_DOUBLE_EQ(boucle.m_Rayon, 5000 / std::fabs(h));
}

TEST(CArc3d, TroisPoints)
{
    CArc3d a;
    // Passing over the top from left to right is clockwise, hence the bulge of -1.
    EXPECT_EQ(a.set(CPoint3d(0, 0, 0), CPoint3d(1, 1, 0), CPoint3d(2, 0, 0), nullptr), 1);
    EXPECT_DOUBLE_EQ(a.m_Rayon, 1);
    EXPECT_NEAR(a.m_Centre.x, 1, 1e-15);
    EXPECT_NEAR(a.m_Centre.y, 0, 1e-15);
    EXPECT_NEAR(a.m_Bulge, -1, 1e-15);
    double gm = 42;
    // Three points in line give 0 and a flat segment; gm, preset to 42, must stay untouched.
    EXPECT_EQ(a.set(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(2, 0, 0), &gm), 0);
    EXPECT_EQ(a.m_Bulge, 0);
    EXPECT_EQ(a.m_Rayon, 0);
    EXPECT_EQ(gm, 42);
    // A middle point 0.0001 from the first is too close to define an arc.
    EXPECT_EQ(a.set(CPoint3d(0, 0, 0), CPoint3d(0.0001, 0, 0), CPoint3d(2, 1, 0), &gm), 0);
}

TEST(CArc3d, DepuisUnSommet)
{
    P_Vertex v{nullptr, nullptr, CPoint3d(0, 0, 5), 1.0};
    // The start point and the bulge come from the vertex; the second argument is the end.
    const CArc3d a(&v, CPoint3d(2, 0, 7));
    EXPECT_DOUBLE_EQ(a.m_Rayon, 1);
    EXPECT_EQ(a.m_Pt1, CPoint3d(0, 0, 5));
    CArc3d b;
    EXPECT_EQ(b.set(static_cast<const P_Vertex*>(nullptr), CPoint3d()), 0);
    // In a frame: a quarter turn about z takes the points into it.
    Mat3D m = Mat3D::MKappa(kPi / 2);
    const CArc3d c(&m, &v, CPoint3d(2, 0, 7));
    // The arc keeps the matrix's address, not a copy, so the matrix must outlive it.
    EXPECT_EQ(c.m_pMat, &m);
    EXPECT_NEAR(c.m_Pt2.y, 2, 1e-15);
    // ptprox works in the frame and answers in the world.
    CPoint3d pied;
    double offset;
    EXPECT_EQ(c.m_Pt1.x, 0);
    CArc3d s;
    // In the frame this segment runs along y, yet the foot below must come back as (1, 0) in world
    // coordinates. The point lies 1 to the left of travel, and left is negative, so the offset is
    // -1.
    s.set(&m, CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 0.0);
    EXPECT_EQ(s.ptprox(CPoint3d(1, 1, 0), pied, nullptr, &offset), 1);
    EXPECT_NEAR(pied.x, 1, 1e-15);
    EXPECT_NEAR(pied.y, 0, 1e-15);
    EXPECT_NEAR(offset, -1, 1e-15);
}

TEST(CArc3d, PointLePlusProche)
{
    // Result 1 is a foot on the segment; -1 and -2 are feet just before the start or past the end,
    // moved onto that end; 0 is a foot clearly outside, still written on the extended line, as (3,
    // 0) shows.
    const struct { CPoint3d q; int res; CPoint3d pied; double along, offset; } kCas[] = {
        {{1, 1, 0}, 1, {1, 0, 0}, 1, -1},
        {{2.00005, 0, 0}, -2, {2, 0, 0}, 2, 0},
        {{-0.00005, 0.5, 0}, -1, {0, 0, 0}, 0, -0.5},
        {{3, 0, 0}, 0, {3, 0, 0}, 3, 0},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.q.x);
        CArc3d s(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 0.0);
        CPoint3d pied;
        double along = -9, offset = -9;
        EXPECT_EQ(s.ptprox(c.q, pied, &along, &offset), c.res);
        EXPECT_NEAR(pied.x, c.pied.x, 1e-12);
        EXPECT_NEAR(pied.y, c.pied.y, 1e-12);
        // Looser than the others, so that a foot moved onto an end may report its distance from
        // before or after the move.
        EXPECT_NEAR(along, c.along, 1e-4);
        EXPECT_NEAR(offset, c.offset, 1e-12);
    }
    // Heights: interpolated when both ends have one, slope distance on demand.
    CArc3d s(CPoint3d(0, 0, 10), CPoint3d(4, 0, 13), 0.0);
    CPoint3d pied;
    double along;
    // Halfway along, z is 10 + 3 / 2 = 11.5, and along is half the slope length sqrt(16 + 9) = 5.
    EXPECT_EQ(s.ptprox(CPoint3d(2, 1, 0), pied, &along, nullptr, 1), 1);
    EXPECT_DOUBLE_EQ(pied.z, 11.5);
    EXPECT_DOUBLE_EQ(along, 2.5);
    // An end at height 0 counts as having no height, so nothing is interpolated.
    CArc3d sansZ(CPoint3d(0, 0, 10), CPoint3d(4, 0, 0), 0.0);
    sansZ.ptprox(CPoint3d(2, 1, 0), pied);
    EXPECT_EQ(pied.z, 0);
    // A cut keeps the start up to the foot.
    EXPECT_EQ(s.ptprox(CPoint3d(1, -3, 0), pied, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(s.m_Pt2, pied);
    EXPECT_NEAR(s.m_Corde, 1, 1e-12);
    // On an arc: a point beyond the end within the angular tolerance.
    CArc3d a(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 1.0);
    // Seen from the centre (1, 0), the point is 0.00001 / 1.5, about 7e-6 radians, past the end.
    EXPECT_EQ(a.ptprox(CPoint3d(2.5, 0.00001, 0), pied), -2);
    EXPECT_EQ(pied, CPoint3d(2, 0, 0));
    EXPECT_EQ(a.ptprox(CPoint3d(1, 2, 0), pied), 0);
    // A cut of an arc at its middle leaves a quarter circle.
    EXPECT_EQ(a.ptprox(CPoint3d(1, -3, 0), pied, nullptr, nullptr, 0, 2), 1);
    // This cut keeps the part after the foot: the start moves to (1, -1), and a quarter turn has a
    // bulge of tan(pi / 8), about 0.414.
    EXPECT_NEAR(a.m_Bulge, std::tan(kPi / 8), 1e-12);
    EXPECT_NEAR(a.m_Pt1.y, -1, 1e-12);
}

TEST(CArc3d, PointADistance)
{
    CArc3d s(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0), 0.0);
    CPoint3d p;
    // 0.00005 past the end is brought back to it, while 0.001 past is refused and leaves p alone.
    EXPECT_EQ(s.ptAtDist(10.00005, p), -2);
    EXPECT_EQ(p, CPoint3d(10, 0, 0));
    p.set(7, 7, 7);
    EXPECT_EQ(s.ptAtDist(10.001, p), 0);
    EXPECT_EQ(p, CPoint3d(7, 7, 7));
    EXPECT_EQ(s.ptAtDist(-0.00005, p), -1);
    EXPECT_EQ(s.ptAtDist(-1, p), 0);
    EXPECT_EQ(s.ptAtDist(std::nan(""), p), 0);
    EXPECT_EQ(s.ptAtDist(4, p, 0, 1), 1);
    EXPECT_DOUBLE_EQ(s.len(), 4);
    EXPECT_DOUBLE_EQ(s.m_Corde, 4);
    const CArc3d nul(CPoint3d(1, 1, 0), CPoint3d(1, 1, 0), 0.0);
    // ptAtDist can cut the arc, so it needs a copy that is not const.
    CArc3d n2 = nul;
    // Without length the result is 0, but here p does receive the start point, unlike the refusals
    // above.
    EXPECT_EQ(n2.ptAtDist(0, p), 0);
    EXPECT_EQ(p, CPoint3d(1, 1, 0));
    // Slope lengths: a 3-4-5 rise.
    CArc3d pente(CPoint3d(0, 0, 1), CPoint3d(3, 0, 5), 0.0);
    EXPECT_DOUBLE_EQ(pente.len(1), 5);
    // Half of the slope length 5 lands halfway in plan and in height: x = 1.5, z = 1 + 2.
    EXPECT_EQ(pente.ptAtDist(2.5, p, 1), 1);
    EXPECT_DOUBLE_EQ(p.x, 1.5);
    EXPECT_DOUBLE_EQ(p.z, 3);
}

TEST(CArc3d, GisementSurArc)
{
    const CArc3d a(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 1.0);  // tangents -pi/2 .. pi/2
    // Result 1 is the start tangent, and g is rewritten to it; 3 is a bearing between the ends,
    // accepted a full turn away as well, with g kept; 0 is off the arc.
    const struct { double g, tol; int res; double g2; } kCas[] = {
        {-kPi / 2 + 1e-9, 1e-6, 1, -kPi / 2}, {kPi / 2, 1e-6, 1, -kPi / 2},  // sine test: opposite too
        {0, 0, 3, 0}, {2 * kPi, 0, 3, 0}, {kPi, 0, 0, kPi},
        {std::nan(""), 0, 0, 0},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.g);
        double g = c.g;
        EXPECT_EQ(a.gis_sur_arc(g, c.tol), c.res);
        if (c.res && std::isfinite(c.g)) {
            EXPECT_NEAR(g, c.g2, 1e-12);
        }
    }
    // At this size subtracting 2 pi changes nothing, so reducing the angle turn by turn would not
    // finish.
    double loin = 1e300;  // ends, whatever it answers
    const int r = a.gis_sur_arc(loin, 0);
    EXPECT_TRUE(r == 0 || r == 3);
}

TEST(CArc3d, Intersections)
{
    CArc3d a(CPoint3d(0, 0, 0), CPoint3d(2, 2, 0), 0.0), b(CPoint3d(0, 2, 0), CPoint3d(2, 0, 0), 0.0);
    // A null pointer asks intersectWith to supply the array itself.
    CPoint3d* pts = nullptr;
    char flags[2] = {1, 1};
    EXPECT_EQ(a.intersectWith(&b, pts, flags), 1);
    ASSERT_NE(pts, nullptr);  // the library's own array
    EXPECT_NEAR(pts[0].x, 1, 1e-15);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    // Lies on the same line as b but stops at (0.5, 1.5), short of the crossing at (1, 1).
    CArc3d courte(CPoint3d(0, 2, 0), CPoint3d(0.5, 1.5, 0), 0.0);
    // Set again before the call because intersectWith writes its masks over them.
    flags[0] = flags[1] = 1;
    EXPECT_EQ(a.intersectWith(&courte, pts, flags), 0);
    EXPECT_EQ(a.intersectWith(&courte, pts, nullptr), 1);  // the lines meet
    EXPECT_NEAR(pts[0].y, 1, 1e-15);
    CArc3d parallele(CPoint3d(0, 1, 0), CPoint3d(2, 3, 0), 0.0);
    EXPECT_EQ(a.intersectWith(&parallele, pts), 0);
    // Two half circles of radius 1 whose centres are 2.00015 apart touch
    // within twice the tolerance.
    CArc3d c1(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), -1.0);   // above, centre (1, 0)
    CArc3d c2(CPoint3d(2.00015, 0, 0), CPoint3d(4.00015, 0, 0), -1.0);
    CArc3d haut1(CPoint3d(1, 1, 0), CPoint3d(1, -1, 0), -1.0);  // right half, centre (1, 0)
    CArc3d haut2(CPoint3d(3.00015, -1, 0), CPoint3d(3.00015, 1, 0), -1.0);  // left half
    flags[0] = flags[1] = 0;
    EXPECT_EQ(haut1.intersectWith(&haut2, pts, flags), 1);
    // The point is put on the first circle, at 1 + 1 = 2, not in the middle of the gap at
    // 2.000075.
    EXPECT_NEAR(pts[0].x, 2, 1e-12);
    EXPECT_NEAR(pts[0].y, 0, 1e-12);
    // Here the gap is 0.0003, more than twice the tolerance of 0.0001.
    CArc3d loin(CPoint3d(3.0003, -1, 0), CPoint3d(3.0003, 1, 0), -1.0);
    EXPECT_EQ(haut1.intersectWith(&loin, pts, flags), 0);
    // Concentric: nothing.
    EXPECT_EQ(c1.intersectWith(&haut1, pts, flags), 0);
    (void)c2;
}

TEST(CArc3d, Cordes)
{
    // A half circle, a flatter clockwise arc, and one of about 273 degrees, well past the half
    // turn.
    for (const double bulge : {1.0, -0.4, 2.5}) {
        SCOPED_TRACE(bulge);
        CArc3d a(CPoint3d(0, 0, 10), CPoint3d(20, 5, 14), bulge);
        CPoint3dArray out;
        const double tol = 0.01;
        // The count is of points, both ends included, so n points make n - 1 chords.
        const int n = a.segments(out, tol);
        ASSERT_EQ(out.length(), n);
        ASSERT_GT(n, 2);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(a.m_Centre.dist2dTo(out[i]), a.m_Rayon, 1e-9) << i;
            if (i == 0) continue;
            // Sagitta of each chord within the tolerance.
            const double corde = out[i - 1].dist2dTo(out[i]);
            // Height of the arc above the middle of its chord, from the right triangle of radius
            // and half chord.
            const double fleche = a.m_Rayon - std::sqrt(a.m_Rayon * a.m_Rayon - corde * corde / 4);
            EXPECT_LE(fleche, tol);
        }
        EXPECT_NEAR(out[0].x, 0, 1e-9);
        EXPECT_NEAR(out[n - 1].x, 20, 1e-9);
        EXPECT_EQ(out[n - 1].z, 14);
        // The centre takes the mean height of the ends, (10 + 14) / 2.
        EXPECT_DOUBLE_EQ(a.m_Centre.z, 12);
        // Offsets widen the radius (right of travel for a counter-clockwise arc).
        CPoint3dArray decale;
        a.segments(decale, 1, 1, tol);
        EXPECT_NEAR(a.m_Centre.dist2dTo(decale[0]), a.m_Rayon + (bulge > 0 ? 1 : -1), 1e-9);
    }
    CArc3d s(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 0.0);
    CPoint3dArray out;
    // A straight segment needs just its two ends, so even a tolerance of 0 is accepted.
    EXPECT_EQ(s.segments(out, 0), 2);
    CArc3d a(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), 1.0);
    // The number of chords grows as 1 / sqrt(tol), far beyond an int here; the answer is 0 rather
    // than an overflowing count.
    EXPECT_EQ(a.segments(out, 1e-300), 0);  // would need ~1e150 chords
}

}  // namespace
