// The styled-line renderer through a recording display context: the pending
// path, runs and their attributes, colours by rank, rings and readable
// texts; band outlines against shapely's parallel offsets.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Display.h"
#include "wyn/tests/Enregistreur.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/tests/PolyAides.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using wyntest::Enregistreur;

// The runs the renderer outputs, kept instead of drawn.
class Passages : public gpr_acad {
public:
    // The pending path must be output here: once this destructor has ended, a virtual call made by
    // the base class no longer reaches the sortie below. The list is still alive in this body,
    // since members are destroyed after it.
    ~Passages() override { trace_chemin(); }
    std::vector<gpr_passage> sorties;
    void sortie(const gpr_passage& r) override { sorties.push_back(r); }
};

// Gives "x y x y" without z, the layout in which points are also sent to the oracle.
std::string xy(const std::vector<cad::Point3>& pts)
{
    std::string t;
    for (const auto& p : pts) t += (t.empty() ? "" : " ") + wyntest::texte(p.x) + " " + wyntest::texte(p.y);
    return t;
}

cad::Point3 P(double x, double y) { return {x, y, 0}; }

// Pen 0 moves to the point and pen 1 draws to it.
void pt(gpr_acad& r, int plume, double x, double y)
{
    const cad::Point3 p{x, y, 0};
    r.ajoute_point(plume, &p);
}

// The renderer's settings are in the global dialcarto_ecran. Each test gets a new, normalised one,
// so a test may change it without affecting the others.
class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialcarto_ecran = new dialcarto("dialcarto");
        dialcarto_ecran->Normalise();
    }
    void TearDown() override
    {
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
    }
};

}  // namespace

TEST_F(Renderer, PointsCoalescedAndMovesNeverDraw)
{
    Enregistreur ctx;
    {
        // The inner block matters: the last path is still pending after the last point and reaches
        // the context when the renderer is destroyed, before the traces are counted.
        gpr_acad r;
        r.set_draw(&ctx);
        pt(r, 0, 0, 0);
        pt(r, 1, 1, 0);
        pt(r, 1, 1, 0);
        pt(r, 1, 1, 1);
        // Four points were given; the exact repeat of 1,0 was merged.
        EXPECT_EQ(r.nb_points, 3);
        pt(r, 0, 5, 5);
        pt(r, 0, 6, 6);
        pt(r, 1, 6, 6.00001);  // within the tolerance of the move
        pt(r, 1, 7, 6);
    }
    ASSERT_EQ(ctx.traces.size(), 2u);
    EXPECT_EQ(xy(ctx.traces[0].points), "0 0 1 0 1 1");
    // The move to 5,5 is replaced by the one to 6,6 and leaves no trace. The point 0.00001 away is
    // kept as a vertex of its own.
    EXPECT_EQ(xy(ctx.traces[1].points), "6 6 6 6.00001 7 6");
    Enregistreur rien;
    {
        gpr_acad r;
        r.set_draw(&rien);
        pt(r, 0, 0, 0);
        pt(r, 0, 1, 0);
        pt(r, 0, 2, 0);
        pt(r, 1, 3, 0);
        pt(r, 0, 4, 0);  // a single point then a move: discarded
        pt(r, 0, 5, 0);
    }
    ASSERT_EQ(rien.traces.size(), 1u);
    // Of several moves in a row only the last, 2,0, becomes the start.
    EXPECT_EQ(xy(rien.traces[0].points), "2 0 3 0");
}

TEST_F(Renderer, ColourChangeColoursThePieceFromTheSecondPoint)
{
    Enregistreur ctx;
    {
        gpr_acad r;
        r.set_draw(&ctx);
        r.set_couleur(1, 0);
        pt(r, 0, 0, 0);
        pt(r, 1, 1, 0);
        // The change falls between 1,0 and 2,0. That piece keeps colour 1, and the new colour
        // starts at 2,0, which ends the first trace and begins the second so that no gap appears.
        r.set_couleur(3, 0);
        pt(r, 1, 2, 0);
        pt(r, 1, 3, 0);
    }
    ASSERT_EQ(ctx.traces.size(), 2u);
    EXPECT_EQ(xy(ctx.traces[0].points), "0 0 1 0 2 0");
    EXPECT_EQ(ctx.traces[0].couleur, 1);
    EXPECT_EQ(xy(ctx.traces[1].points), "2 0 3 0");
    EXPECT_EQ(ctx.traces[1].couleur, 3);
}

TEST_F(Renderer, ColourRanks)
{
    gpr_acad r;
    // The call returns the colour in force after it, not the one asked for. A refused request
    // leaves the old one: colour 3 with 'C' or 'Q' still returns 5, whereas 'Z' is accepted and
    // returns 2.
    EXPECT_EQ(r.set_couleur(5, 'E'), 5);
    EXPECT_EQ(r.set_couleur(3, 'C'), 5);
    EXPECT_EQ(r.set_couleur(3, 'Q'), 5);
    EXPECT_EQ(r.set_couleur(2, 'Z'), 2);
    EXPECT_EQ(r.set_couleur(3, 1), 3);
    EXPECT_EQ(r.set_couleur(4, 'Z'), 4);
    EXPECT_EQ(r.set_couleur(6, 0), 6);
    EXPECT_EQ(r.set_couleur(7, 'L'), 7);
    EXPECT_EQ(r.couleur(), 7);
}

TEST_F(Renderer, RingColumns)
{
    // The columns follow from the radius: with radius 1 the step is the root of 8 x 0.02 / 1, or
    // 0.4, and 6.283 / 0.4 cut to 15 plus 2 gives 17. Radius 100 has a step of 0.04 and gives 159.
    // For 0.03 the formula would give only 4, so the expected 5 is a lower limit.
    const struct {
        double rayon, largeur;
        int colonnes;
    } cas[] = {{1, 0.2, 17}, {0.03, 0.02, 5}, {100, 0.2, static_cast<int>(2 * kPi / std::sqrt(8 * 0.02 / 100)) + 2}};
    for (const auto& c : cas) {
        Enregistreur ctx;
        {
            gpr_acad r;
            r.set_draw(&ctx);
            r.options = 1;
            r.largeur(c.largeur);
            const cad::Point3 c0{10, 10, 0};
            r.cercle(&c0, c.rayon);
        }
        // Two rows of n + 1 points, then the n + 1 columns of two points.
        ASSERT_EQ(ctx.traces.size(), 2u + static_cast<size_t>(c.colonnes)) << c.rayon;
        EXPECT_EQ(ctx.traces[0].points.size(), static_cast<size_t>(c.colonnes));
        // The first row is the inner edge and the second the outer one: radius 1 and width 0.2
        // give 0.9 and 1.1.
        EXPECT_NEAR(std::hypot(ctx.traces[0].points[0].x - 10, ctx.traces[0].points[0].y - 10), c.rayon - c.largeur / 2, 1e-12);
        EXPECT_NEAR(std::hypot(ctx.traces[1].points[3].x - 10, ctx.traces[1].points[3].y - 10), c.rayon + c.largeur / 2, 1e-12);
    }
    // Without the band option the circle goes to the context as it is, and a radius of zero draws
    // nothing.
    Enregistreur simple;
    {
        gpr_acad r;
        r.set_draw(&simple);
        const cad::Point3 c0{1, 2, 0};
        r.cercle(&c0, 3);
        r.cercle(&c0, 0);
    }
    ASSERT_EQ(simple.cercles.size(), 1u);
    EXPECT_EQ(simple.cercles[0].second, 3);
}

TEST_F(Renderer, ReadableTexts)
{
    Enregistreur ctx;
    gpr_acad r;
    r.set_draw(&ctx);
    // The angle is 250 gon, or 225 degrees, which would read upside down; the text is turned by
    // half a turn to 50 gon, or 45 degrees. The second text is already readable and stays as it
    // is, and with lisible at 0 the third keeps its 225 degrees.
    r.texte(P(0, 0), "ABC", nullptr, nullptr, 1, 250 * kPi / 200, 1, 0, 0, 0);
    r.texte(P(0, 0), "ABC", nullptr, nullptr, 1, 50 * kPi / 200, 1, 0, 0, 0);
    r.lisible = 0;
    r.texte(P(0, 0), "ABC", nullptr, nullptr, 1, 250 * kPi / 200, 1, 0, 0, 0);
    ASSERT_EQ(ctx.directions.size(), 3u);
    const double a50 = 50 * kPi / 200;
    EXPECT_NEAR(ctx.directions[0].x, std::cos(a50), 1e-12);
    EXPECT_NEAR(ctx.directions[0].y, std::sin(a50), 1e-12);
    EXPECT_NEAR(ctx.directions[1].x, std::cos(a50), 1e-12);
    EXPECT_NEAR(ctx.directions[2].x, -std::cos(a50), 1e-12);
}

TEST_F(Renderer, BandOutlinesAgainstShapely)
{
    // Left and right rows of each run, against shapely's offsets at half
    // the width (mitred, or bevelled at turns sharper than about 133°).
    const struct {
        const char* nom;
        std::vector<cad::Point3> chemin;
        const char* joint;
        int colonnes;
    } cas[] = {
        {"right angle", {P(0, 0), P(10, 0), P(10, 10)}, "mitre", 3},
        {"gentle turns", {P(0, 0), P(10, 1), P(20, 0), P(25, 8)}, "mitre", 4},
        {"sharp turn", {P(0, 0), P(10, 0), P(0, 1)}, "bevel", 4},
    };
    // Requests and results are filled side by side in the same order, since the numbers are later
    // compared by position alone.
    std::string requetes;
    std::vector<std::vector<std::string>> obtenus;
    for (const auto& c : cas) {
        Passages r;
        r.options = 1;
        r.largeur(1);
        r.ajoute_point(0, &c.chemin[0]);
        for (size_t k = 1; k < c.chemin.size(); ++k) r.ajoute_point(1, &c.chemin[k]);
        // The path is output explicitly because the runs are read while the renderer still exists.
        r.trace_chemin();
        ASSERT_EQ(r.sorties.size(), 1u) << c.nom;
        const gpr_passage& s = r.sorties[0];
        ASSERT_EQ(s.rangs, 2) << c.nom;
        // A mitred turn takes one column per vertex; the sharp turn is bevelled and takes one
        // more, so its 3 points give 4 columns.
        EXPECT_EQ(s.colonnes, c.colonnes) << c.nom;
        // The points are stored row after row, the left edge first and then the right.
        std::vector<cad::Point3> g(s.points.begin(), s.points.begin() + s.colonnes);
        std::vector<cad::Point3> d(s.points.begin() + s.colonnes, s.points.end());
        std::string chemin;
        for (const auto& p : c.chemin) chemin += " " + wyntest::texte(p.x) + " " + wyntest::texte(p.y);
        // The inner side of a sharp turn folds over: only its outer side is compared.
        if (std::string(c.joint) != "bevel") requetes += std::string("OFFSET left 0.5 ") + c.joint + chemin + "\n";
        requetes += std::string("OFFSET right 0.5 ") + c.joint + chemin + "\n";
        if (std::string(c.joint) != "bevel") obtenus.push_back({c.nom, "left", xy(g)});
        obtenus.push_back({c.nom, "right", xy(d)});
    }
    // A closed square: the outline closes with a mitre at its start.
    {
        Passages r;
        r.options = 1;
        r.largeur(1);
        const cad::Point3 carre[] = {P(10, 0), P(10, 10), P(0, 10), P(0, 0), P(10, 0)};
        r.ajoute_point(0, &carre[0]);
        for (int k = 1; k < 5; ++k) r.ajoute_point(1, &carre[k]);
        r.trace_chemin();
        ASSERT_EQ(r.sorties.size(), 1u);
        const gpr_passage& s = r.sorties[0];
        // Five points give six columns: the extra one repeats the second point to close the
        // outline. Only the first five are compared with the oracle.
        ASSERT_EQ(s.colonnes, 6);
        EXPECT_EQ(xy({s.points[5]}), "9.5 10");  // the second point again, square to its piece
        requetes += "OFFSET left 0.5 mitre 10 0 10 10 0 10 0 0 10 0\n";
        obtenus.push_back({"square", "left", xy({s.points.begin(), s.points.begin() + 5})});
    }
    const std::vector<double> ref = wyntest::nombres(wyntest::oracle("gpr_oracle.py", requetes));
    std::vector<double> nous;
    for (const auto& o : obtenus) {
        const auto v = wyntest::nombres(o[2]);
        nous.insert(nous.end(), v.begin(), v.end());
    }
    // The sizes must agree first; otherwise the loop could read past the shorter list or pair
    // numbers of different outlines.
    ASSERT_EQ(nous.size(), ref.size()) << requetes;
    for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(nous[k], ref[k], 1e-9) << k;  // drawing units
}

TEST_F(Renderer, WidthZeroDrawsAPlainPolylineUnlessThicknessWhenZero)
{
    // No width is set on the renderer, so the setting alone decides: 0 gives a single row, 3 gives
    // a band of two rows.
    for (double zero : {0.0, 3.0}) {
        dialcarto_ecran->epaisseur_zero = zero;
        Passages r;
        r.options = 1;
        pt(r, 0, 0, 0);
        pt(r, 1, 1, 0);
        r.trace_chemin();
        ASSERT_EQ(r.sorties.size(), 1u);
        EXPECT_EQ(r.sorties[0].rangs, zero == 0 ? 1 : 2);
        if (zero != 0) {
            ASSERT_EQ(r.sorties[0].points.size(), 4u);
            EXPECT_NEAR(r.sorties[0].points[0].y, 0.15, 1e-15);  // half of 0.1 x 3
            // With two points a row, index 3 is the end of the right edge, on the other side of
            // the axis from index 0.
            EXPECT_NEAR(r.sorties[0].points[3].y, -0.15, 1e-15);
        }
    }
}
