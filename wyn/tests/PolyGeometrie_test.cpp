// The polyline's measures and rebuilds against python3-shapely (areas,
// lengths, offsets, distances between lines) and python3-ezdxf (arcs of
// bulges, object coordinate systems).
#include <cmath>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "wyn/tests/PolyAides.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Figure {
    const char* nom;
    std::initializer_list<S> sommets;
    bool ferme;
};

// Arcs bulging in and out, open and closed.
const Figure kFigures[] = {
    {"carre trigo", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
    {"carre horaire", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
    {"arcs dehors", {{0, 0, 0, 0.4}, {20, 0}, {20, 10, 0, 0.3}, {0, 10}}, true},
    {"arcs dedans", {{0, 0, 0, -0.4}, {20, 0, 0, 0.2}, {20, 10, 0, -0.7}, {0, 10}}, true},
    {"horaire arcs", {{0, 0, 0, 0.25}, {0, 12, 0, -0.5}, {15, 12}, {15, 0, 0, 1}}, true},
    {"demi-cercle ferme", {{-5, 0, 0, 1}, {5, 0}}, true},
    {"ouvert", {{0, 0}, {3, 4, 0, -0.3}, {10, 4}, {12, -1, 0, 0.9}, {6, -3}}, false},
};

TEST(PolyGeometrie, AreasAndLengthsAgainstShapely)
{
    std::string lignes;
    std::vector<std::unique_ptr<CPolyArc3D>> polys;
    for (const Figure& f : kFigures) {
        polys.push_back(std::make_unique<CPolyArc3D>());
        remplit(*polys.back(), f.sommets);
        if (f.ferme) polys.back()->setFlags(1);
        const std::string fig = figure(*polys.back());
        lignes += "AIRE " + fig.substr(2).insert(0, "C ") + "\nLONG " + fig + "\n";
    }
    const std::vector<double> ref = nombres(oracle("poly_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 2 * polys.size());
    for (size_t i = 0; i < polys.size(); ++i) {
        SCOPED_TRACE(kFigures[i].nom);
        double longueur = 0;
        const double aire = polys[i]->getArea(&longueur);
        EXPECT_NEAR(aire, ref[2 * i], 1e-6 * std::max(1.0, std::fabs(aire)));
        EXPECT_NEAR(polys[i]->getLen(0, 0, 0), ref[2 * i + 1], 1e-6);
        // getArea's length leaves out the closing chord of an open polyline.
        EXPECT_NEAR(longueur, ref[2 * i + 1], 1e-6);
        double a2 = 0;
        ASSERT_EQ(std::as_const(*polys[i]).getArea(a2), cad::eOk);
        EXPECT_EQ(a2, aire);
    }
    EXPECT_DOUBLE_EQ(polys[0]->getArea(), -1);
    EXPECT_DOUBLE_EQ(polys[1]->getArea(), 1);
    // Arcs swelling the figure outwards enlarge it against its chords.
    CPolyArc3D cordes;
    remplit(cordes, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    cordes.setFlags(1);
    EXPECT_GT(std::fabs(polys[2]->getArea()), std::fabs(cordes.getArea()));
    EXPECT_LT(std::fabs(polys[3]->getArea()), std::fabs(cordes.getArea()));
}

TEST(PolyGeometrie, OpenFigureRepeatingItsStartIsOneClosedPiece)
{
    CPolyArc3D ouvert, ferme;
    remplit(ouvert, {{0, 0}, {10, 0, 0, 0.3}, {10, 10}, {0.0003, 0.0002}});
    remplit(ferme, {{0, 0}, {10, 0, 0, 0.3}, {10, 10}});
    ferme.setFlags(1);
    std::vector<CPolyArc3D*> pieces;
    ASSERT_EQ(ouvert.eclate(pieces, 0), 1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->nbVertex(), 3);
    EXPECT_EQ(pieces[0]->flags() & 1, 1);
    EXPECT_EQ(ouvert.nbVertex(), 4);  // the polyline itself is unchanged
    EXPECT_NEAR(ouvert.getArea(), ferme.getArea(), 1e-12);
    for (CPolyArc3D* p : pieces) delete p;
}

// A courtyard linked to its outline by a TalusInt or Raboute segment, and
// a Fictif detour around an island: each piece against shapely.
TEST(PolyGeometrie, CourtyardsAndDetoursPieceByPiece)
{
    const struct {
        const char* nom;
        uint8_t lien;
    } kLiens[] = {{"TalusInt", 2}, {"Raboute", 3}};
    for (const auto& l : kLiens) {
        SCOPED_TRACE(l.nom);
        CPolyArc3D p;
        remplit(p, {{0, 0}, {30, 0, 0, 0.2}, {30, 20}, {0, 20}, {0, 0, 0, 0, 0, l.lien},
                    {5, 5}, {5, 15, 0, -0.3}, {25, 15}, {25, 5}, {5, 5}});
        std::vector<CPolyArc3D*> pieces;
        ASSERT_EQ(p.eclate(pieces, 0), 2);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0]->pieceTag(), 0);
        EXPECT_EQ(pieces[1]->pieceTag(), l.lien);
        EXPECT_EQ(pieces[1]->flags() & 1, 1);  // the courtyard closes on itself
        const std::string lignes = "AIRE C 0 0 0 30 0 0.2 30 20 0 0 20 0\n"
                                   "AIRE C 5 5 0 5 15 -0.3 25 15 0 25 5 0\n";
        const std::vector<double> ref = nombres(oracle("poly_oracle.py", lignes));
        ASSERT_EQ(ref.size(), 2u);
        EXPECT_NEAR(pieces[0]->getArea(), ref[0], 1e-6 * std::fabs(ref[0]));
        EXPECT_NEAR(pieces[1]->getArea(), ref[1], 1e-6 * std::fabs(ref[1]));
        EXPECT_LT(ref[0], 0);
        EXPECT_GT(ref[1], 0);  // a courtyard runs the other way: a hole
        // With a carto linetype the whole polyline's area is the pieces'.
        p.setLinetype(u"SCONTOUR");
        double longueur = 0;
        EXPECT_NEAR(p.getArea(&longueur), ref[0] + ref[1], 1e-6 * std::fabs(ref[0]));
        for (CPolyArc3D* x : pieces) delete x;
    }
    // The detour leaves C, goes round the island and comes back to C.
    CPolyArc3D d;
    remplit(d, {{0, 0}, {40, 0}, {40, 30, 0, 0, 0, 6, 1}, {10, 10}, {20, 10}, {20, 20}, {10, 10, 0, 0, 0, 6},
                {40.0001, 30.0002}, {0, 30}});
    std::vector<CPolyArc3D*> pieces;
    ASSERT_EQ(d.eclate(pieces, 0), 2);
    EXPECT_EQ(pieces[0]->nbVertex(), 4);
    EXPECT_EQ(pieces[1]->nbVertex(), 3);
    EXPECT_EQ(pieces[1]->pieceTag(), 0x100);  // only the Fictif vertex's qualifier
    const std::vector<double> ref =
        nombres(oracle("poly_oracle.py", "AIRE C 0 0 0 40 0 0 40.0001 30.0002 0 0 30 0\nAIRE C 10 10 0 20 10 0 20 20 0\n"));
    EXPECT_NEAR(pieces[0]->getArea(), ref[0], 1e-6);
    EXPECT_NEAR(pieces[1]->getArea(), ref[1], 1e-6);
    for (CPolyArc3D* x : pieces) delete x;
}

TEST(PolyGeometrie, LengthPurgesNullSegmentsOnly)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {0.00005, 0}, {0.0001, 0}, {5, 0}, {5, 0.0002}, {5, 0.00025}});
    double aire = -1;
    const double l = p.getLen(0, 1, 0, &aire);
    EXPECT_EQ(p.nbVertex(), 3);
    EXPECT_EQ(points(p)[0].x, 0.0001);
    EXPECT_EQ(points(p)[2].y, 0.00025);
    EXPECT_NEAR(l, 4.9999 + 0.00025, 1e-12);
    EXPECT_NEAR(aire, -0.5 * 4.9999 * 0.00025, 1e-12);
    // 3D lengths count a height difference only where both heights are set.
    CPolyArc3D q;
    remplit(q, {{0, 0, 10}, {3, 0, 14}, {6, 0, 0}});
    EXPECT_DOUBLE_EQ(q.getLen(1, 0, 0), 5 + 3);
    EXPECT_DOUBLE_EQ(q.getLen(0, 0, 0), 6);
}

// "x y" pairs of a polyline's vertices.
std::vector<double> xy(const CPolyArc3D& p)
{
    std::vector<double> r;
    for (const CPoint3d& q : points(p)) {
        r.push_back(q.x);
        r.push_back(q.y);
    }
    return r;
}

TEST(PolyGeometrie, OffsetAgainstShapelysMitres)
{
    const struct {
        const char* nom;
        std::initializer_list<S> sommets;
        double d;
    } kCas[] = {
        {"angle droit", {{0, 0}, {10, 0}, {10, 10}}, 1},
        {"angle droit dedans", {{0, 0}, {10, 0}, {10, 10}}, -1},
        {"zigzag", {{0, 0}, {10, 0}, {10, 10}, {3, 14}, {-2, 9}, {-8, 12}}, 0.75},
        {"zigzag gauche", {{0, 0}, {10, 0}, {10, 10}, {3, 14}, {-2, 9}, {-8, 12}}, -0.5},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.nom);
        CPolyArc3D p;
        remplit(p, c.sommets);
        std::unique_ptr<CPolyArc3D> o(p.decale(c.d, 0));
        ASSERT_TRUE(o);
        const std::vector<double> ref =
            nombres(oracle("poly_oracle.py", "DECALE " + texte(c.d) + " " + figure(p) + "\n"));
        const std::vector<double> nous = xy(*o);
        ASSERT_EQ(nous.size(), ref.size());
        for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(nous[i], ref[i], 1e-9) << i;
    }
    // The right angle's corner lies on the bisector at |d| sqrt(2).
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}});
    std::unique_ptr<CPolyArc3D> o(p.decale(2, 0));
    EXPECT_NEAR(points(*o)[1].dist2dTo(CPoint3d(10, 0, 0)), 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(points(*o)[1].x, 12, 1e-12);
    EXPECT_NEAR(points(*o)[1].y, -2, 1e-12);
}

TEST(PolyGeometrie, OffsetBevelsA170DegreeTurnOnItsOuterSideOnly)
{
    CPolyArc3D p;
    const double g = 170 * kPi / 180;
    remplit(p, {{0, 0}, {20, 0}, {20 + 20 * std::cos(g), 20 * std::sin(g)}});
    std::unique_ptr<CPolyArc3D> dehors(p.decale(1, 0));
    ASSERT_TRUE(dehors);
    const std::vector<CPoint3d> d = points(*dehors);
    ASSERT_EQ(d.size(), 5u);
    const CPoint3d coin(20, 0, 0);
    // Both legs' own perpendicular offsets and the bisector point, all at d.
    EXPECT_NEAR(d[1].x, 20, 1e-12);
    EXPECT_NEAR(d[1].y, -1, 1e-12);
    EXPECT_NEAR(d[2].dist2dTo(coin), 1, 1e-12);
    EXPECT_NEAR(coin.gisTo(d[2]), 2 * kPi - 5 * kPi / 180, 1e-12);
    EXPECT_NEAR(d[3].dist2dTo(coin), 1, 1e-12);
    EXPECT_NEAR(coin.gisTo(d[3]), g - kPi / 2, 1e-12);
    std::unique_ptr<CPolyArc3D> dedans(p.decale(-1, 0));
    ASSERT_TRUE(dedans);
    const std::vector<CPoint3d> i = points(*dedans);
    ASSERT_EQ(i.size(), 3u);  // one mitre point, far in
    EXPECT_NEAR(i[1].dist2dTo(coin), 1 / std::cos(85 * kPi / 180), 1e-9);
}

TEST(PolyGeometrie, OffsetOfArcsWidthsAndClosedPolylines)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 0, 0.5, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 0, 0, 3}, {10, -6}});
    std::unique_ptr<CPolyArc3D> o(p.decale(0.5, 0.5));
    ASSERT_TRUE(o);
    const CArc3d arc(p.head(), p.head()->next()->m_Pt);
    // Offsets: width x factor + d, to the right; outward for a left turn arc.
    const std::vector<CPoint3d> q = points(*o);
    EXPECT_NEAR(q[0].dist2dTo(arc.m_Centre), arc.m_Rayon + 1.0, 1e-12);
    EXPECT_NEAR(q[1].dist2dTo(arc.m_Centre), arc.m_Rayon + 2.0, 1e-12);
    EXPECT_EQ(o->head()->m_Bulge, 0.5);
    // A closed square: the head's plain offset first, the mitred head last,
    // and the result open.
    CPolyArc3D c;
    remplit(c, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    c.setFlags(1);
    std::unique_ptr<CPolyArc3D> oc(c.decale(1, 0));
    const std::vector<CPoint3d> r = points(*oc);
    EXPECT_EQ(oc->flags() & 1, 0);
    EXPECT_NEAR(r.front().x, 1, 1e-12);  // clockwise: the right is inside
    EXPECT_NEAR(r.front().y, 0, 1e-12);
    EXPECT_NEAR(r.back().x, 1, 1e-12);
    EXPECT_NEAR(r.back().y, 1, 1e-12);
    CPolyArc3D un;
    remplit(un, {{0, 0}});
    EXPECT_EQ(un.decale(1, 0), nullptr);
}

// The open figure of pieces laid end to end (the last piece first in the
// array): each junction once, with the bulge of the piece that leaves it.
std::string bout_a_bout(const std::vector<CPolyArc3D*>& pieces)
{
    std::string f = "O";
    for (size_t k = pieces.size(); k-- > 0;) {
        const std::vector<double> v = nombres(figure(*pieces[k]).substr(2));
        const size_t fin = k == 0 ? v.size() : v.size() - 3;
        for (size_t i = 0; i < fin; ++i) f += " " + texte(v[i]);
    }
    return f;
}

TEST(PolyGeometrie, SplitAndCutPiecesAddUpToTheOriginal)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0, 0, 0.6}, {20, 5}, {25, 15, 0, -0.3}, {30, 12}});
    std::vector<cad::Entity*> courbes;
    ASSERT_EQ(p.getSplitCurves(std::vector<double>{3.25, 0.5, 1.75, 0.5}, courbes), cad::eOk);
    ASSERT_EQ(courbes.size(), 4u);
    std::vector<CPolyArc3D*> pieces;
    double somme = 0;
    for (cad::Entity* e : courbes) {
        pieces.push_back(static_cast<CPolyArc3D*>(e));
        somme += pieces.back()->getLen(0, 0, 0);
    }
    EXPECT_NEAR(somme, p.getLen(0, 0, 0), 1e-9);
    const std::vector<double> e = nombres(oracle("poly_oracle.py", "ECART " + figure(p) + " ; " + bout_a_bout(pieces) + "\n"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_LT(e[0], 2e-5);  // the reference's chords of the arcs
    for (CPolyArc3D* x : pieces) delete x;

    // coupe between two vertices: the segments between them go.
    CPolyArc3D q;
    remplit(q, {{0, 0}, {10, 0, 0, 0.6}, {20, 5}, {25, 15}, {30, 12}});
    std::unique_ptr<CPolyArc3D> apres(q.coupe(q.GetIndex(3), q.GetIndex(1), 0));
    ASSERT_TRUE(apres);
    EXPECT_EQ(figure(q), "O 0 0 0 10 0 0.59999999999999998");
    EXPECT_EQ(figure(*apres), "O 25 15 0 30 12 0");
    // The same vertex twice: the new piece starts with a copy of it.
    CPolyArc3D r;
    remplit(r, {{0, 0}, {10, 0}, {20, 0}});
    std::unique_ptr<CPolyArc3D> suite(r.coupe(r.GetIndex(1), nullptr, 0));
    ASSERT_TRUE(suite);
    EXPECT_EQ(figure(r), "O 0 0 0 10 0 0");
    EXPECT_EQ(figure(*suite), "O 10 0 0 20 0 0");
    // A closed polyline reopened in place between two vertices.
    CPolyArc3D c;
    remplit(c, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    c.setFlags(1);
    EXPECT_EQ(c.coupe(c.GetIndex(1), c.GetIndex(2), 1), nullptr);
    EXPECT_EQ(figure(c), "O 10 10 0 0 10 0 0 0 0 10 0 0");
}

TEST(PolyGeometrie, ArcDivisionStaysWithinItsSagitta)
{
    CPolyArc3D p;
    remplit(p, {{-10, 0, 0, 1, 0, 0, 0, 0.2}, {10, 0, 0, 0, 0, 0, 0, 1.2}});
    const std::string avant = figure(p);
    const int n = p.divise_arcs(0.01);
    EXPECT_GT(n, 10);
    EXPECT_EQ(p.nbVertex(), n + 2);
    for (const CPolyVertex* v = p.head(); v; v = v->next()) {
        EXPECT_EQ(v->m_Bulge, 0);
        if (v != p.head() && v != p.tail()) {
            EXPECT_EQ(v->flags, 7);
        }
    }
    // Widths by rank between the ends.
    EXPECT_EQ(p.GetIndex(n / 2 + 1)->largeur_, static_cast<int32_t>(std::trunc(20000 + 100000.0 * (n / 2 + 1) / (n + 1))));
    const std::vector<double> e = nombres(oracle("poly_oracle.py", "ECART " + avant + " ; " + figure(p) + "\n"));
    EXPECT_LE(e[0], 0.01 + 1e-5);
    EXPECT_GT(e[0], 0.005);
    EXPECT_EQ(p.divise_arcs(0), 0);
}

TEST(PolyGeometrie, PointAtDistanceAndNearestPointRules)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}});
    CPoint3d pt;
    double d = -1;
    // At the length within the tolerance: the last vertex and its point.
    CPolyVertex* v = p.ptAtdist(nullptr, 20.00005, 0, 0, &pt, &d);
    EXPECT_EQ(v, p.tail());
    EXPECT_EQ(pt, CPoint3d(10, 10, 0));
    // Beyond: the start point, the tail of an open polyline, distance 0.
    v = p.ptAtdist(nullptr, 20.001, 0, 0, &pt, &d);
    EXPECT_EQ(v, p.tail());
    EXPECT_EQ(pt, CPoint3d(0, 0, 0));
    EXPECT_EQ(d, 0);
    v = p.ptAtdist(nullptr, 12.5, 0, 0, &pt, &d);
    EXPECT_EQ(v, p.GetIndex(1));
    EXPECT_EQ(pt, CPoint3d(10, 2.5, 0));
    EXPECT_EQ(d, 2.5);
    // Equidistant from the end of one segment and the start of the next.
    double seg = 0, dec = 0, depuis = 0;
    CPoint3d pied;
    v = p.ptAtpoint(nullptr, CPoint3d(11, -1, 0), 0, 0, &pied, &seg, &dec, &depuis);
    EXPECT_EQ(v, p.GetIndex(1));
    EXPECT_EQ(seg, 0);
    EXPECT_EQ(depuis, 10);
    EXPECT_EQ(p.ptAtpoint(nullptr, CPoint3d(200000, 0, 0), 0, 0, &pied, &seg, &dec, &depuis), nullptr);
    v = p.ptAtpoint(nullptr, CPoint3d(4, 1, 0), 0, 0, &pied, &seg, &dec, &depuis);
    EXPECT_EQ(v, p.head());
    EXPECT_EQ(seg, 4);
    EXPECT_EQ(dec, -1);  // to the left of the direction of travel
    // Insertion on an arc keeps its circle and its central angle.
    CPolyArc3D a;
    remplit(a, {{0, 0, 0, 0.7}, {10, 0}});
    const CArc3d avant(a.head(), a.tail()->m_Pt);
    CPolyVertex* n = a.ptAtpoint(nullptr, avant.ptmilieu() + CPoint3d(0.00001, 0, 0), 0, 2, &pied, &seg, &dec, &depuis);
    ASSERT_EQ(a.nbVertex(), 3);
    EXPECT_EQ(n, a.GetIndex(1));
    EXPECT_NEAR(4 * std::atan(a.head()->m_Bulge) + 4 * std::atan(n->m_Bulge), avant.acentre(), 1e-12);
    EXPECT_NEAR(n->m_Pt.dist2dTo(avant.m_Centre), avant.m_Rayon, 1e-9);
    CPolyArc3D b;
    remplit(b, {{0, 0, 0, -0.4}, {10, 0}});
    const CArc3d arcB(b.head(), b.tail()->m_Pt);
    n = b.ptAtdist(nullptr, arcB.len() / 3, 0, 2, &pt, &d);
    ASSERT_EQ(b.nbVertex(), 3);
    EXPECT_NEAR(4 * std::atan(b.head()->m_Bulge) + 4 * std::atan(n->m_Bulge), arcB.acentre(), 1e-12);
    EXPECT_NEAR(n->m_Pt.dist2dTo(arcB.m_Centre), arcB.m_Rayon, 1e-9);
    EXPECT_NEAR(CArc3d(b.head(), n->m_Pt).len(), arcB.len() / 3, 1e-9);
}

TEST(PolyGeometrie, HeightsInterpolatedByPlanLength)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 100}, {3, 4}, {6, 8, 0, 0, 1}, {6, 18, 5000}, {10, 18, 110}});
    EXPECT_EQ(p.epolyZ(0, 1000), 3);  // 5000 is out of range
    const std::vector<CPoint3d> z = points(p);
    EXPECT_NEAR(z[1].z, 100 + 10 * 5 / (24 + 1e-7), 1e-9);
    EXPECT_NEAR(z[2].z, 100 + 10 * 10 / (24 + 1e-7), 1e-9);
    EXPECT_NEAR(z[3].z, 100 + 10 * 20 / (24 + 1e-7), 1e-9);
    CPolyArc3D s;
    remplit(s, {{0, 0, 70}, {1, 0, 9, 0, 1}, {2, 0, 3000}});
    EXPECT_EQ(s.epolyZ(-10, 10), -2);
    EXPECT_EQ(points(s)[1].z, 0);
    EXPECT_EQ(points(s)[2].z, 0);
    // Round a closed polyline from its anchor.
    CPolyArc3D c;
    remplit(c, {{0, 0}, {10, 0, 20}, {10, 10}, {0, 10, 40}});
    c.setFlags(1);
    EXPECT_EQ(c.epolyZ(0, 0), 2);
    EXPECT_NEAR(points(c)[2].z, 30, 1e-6);
    EXPECT_NEAR(points(c)[0].z, 30, 1e-6);
}

TEST(PolyGeometrie, FramesAreEzdxfsObjectCoordinateSystems)
{
    const double kNormales[][3] = {{0.3, 0.4, 0.8}, {0.001, 0.002, 1}, {1, 0, 0}, {0, -1, 0}, {0.5, -0.5, -0.7}};
    std::string lignes;
    for (const auto& n : kNormales) lignes += "OCS " + texte(n[0]) + " " + texte(n[1]) + " " + texte(n[2]) + "\n";
    const std::vector<double> ref = nombres(oracle("poly_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 9 * std::size(kNormales));
    for (size_t k = 0; k < std::size(kNormales); ++k) {
        SCOPED_TRACE(k);
        CPolyArc3D p;
        remplit(p, {{1, 2, 3}, {-4, 5, 6, 0.3}, {7, -8, 0}});
        const std::vector<CPoint3d> monde = points(p);
        p.setNormale(kNormales[k], 1);
        ASSERT_TRUE(p.repere());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.repere()->m_Rot[r][c], ref[9 * k + 3 * r + c], 1e-14);
        const std::vector<CPoint3d> cadre = points(p);
        p.setNormale(kNormales[k], 1);  // the same normal: nothing moves
        p.setMatrice(p.repere(), 1);
        EXPECT_EQ(points(p)[1], cadre[1]);
        int i = 0;
        for (const CPolyVertex* v = p.head(); v; v = v->next(), ++i) {
            const CPoint3d& w = p.vertexSpatial(v);
            EXPECT_NEAR(w.x, monde[i].x, 1e-12);
            EXPECT_NEAR(w.y, monde[i].y, 1e-12);
            EXPECT_NEAR(w.z, monde[i].z, 1e-12);
        }
        // Back to the world plane: the points come back.
        const double z[3] = {0, 0, 1};
        p.setNormale(z, 1);
        EXPECT_EQ(p.repere(), nullptr);
        EXPECT_NEAR(points(p)[1].y, 5, 1e-12);
    }
    CPolyArc3D p;
    CPoint3d n;
    EXPECT_EQ(p.normale(n), CPoint3d(0, 0, 1));
    EXPECT_EQ(p.pointsSpatial(*std::make_unique<CPoint3dArray>()), 0);
    CPoint3d vide;
    vide.setVide();
    EXPECT_EQ(&p.ptSpatial(vide), &vide);
}

TEST(PolyGeometrie, RefreshOfSoftRunsAndClosingAfterAnEdit)
{
    CPolyArc3D p;
    remplit(p, {{0, 0, 10, 0, 0, 0, 0, 1, 1}, {4, 0, 0, 0, 1}, {8, 0, 0, 0, 1}, {10, 0, 20, 0, 0, 0, 0, 5, 3},
                {10, 5, 0, 0, 0, 6}, {10, 7, 0, 0, 1}, {10, 9}, {0, 0, 10}});
    EXPECT_EQ(p.maj(1, 0, 0), 1);
    EXPECT_EQ(p.flags() & 1, 1);  // the repeated end point went
    EXPECT_EQ(p.nbVertex(), 6);
    const std::vector<CPoint3d> q = points(p);
    EXPECT_DOUBLE_EQ(q[1].z, 14);
    EXPECT_DOUBLE_EQ(q[2].z, 18);
    EXPECT_EQ(p.GetIndex(1)->largeur_, 260000);
    EXPECT_EQ(p.GetIndex(2)->epaisseur_, 260000);
    // The fictitious vertex lost its soft followers and broke tangency.
    EXPECT_EQ(p.GetIndex(4)->flags, 4);
    EXPECT_EQ(p.GetIndex(5)->m_Pt.y, 9);
    EXPECT_EQ(p.GetIndex(5)->flags, 4);
}

}  // namespace
