// The carto-line drawer, its executor and walkers, through a renderer that
// keeps what it would draw: dash patterns, widths along a segment, arcs cut
// into chords or handed over whole, side switches, alternatives, split
// lines, linetype names, fictitious segments, closed polylines, labels and
// parallel lines. Geometry is checked against shapely.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/tests/PolyAides.h"

using wyntest::S;

namespace {

// What the renderer would draw, kept.
class Rendu : public gpr_acad {
public:
    struct Run {
        std::vector<cad::Point3> pts;
        std::vector<double> arcs;
        int couleur;
    };
    struct Texte {
        std::string t;
        cad::Point3 p, p2;
        double direction;
        int horizontal;
        int couleur;
    };
    std::vector<Run> runs;
    std::vector<Texte> textes, ajustes;
    std::vector<cad::Point3> symboles;
    std::vector<std::pair<cad::Point3, double>> cercles;
    std::vector<std::string> ltypes;

    ~Rendu() override { trace_chemin(); }
    void sortie(const gpr_passage& r) override
    {
        Run x{{r.points.begin(), r.points.begin() + r.colonnes}, {}, 0};
        for (const S_ptgpr* s : r.sources) x.arcs.push_back(s->arc);
        x.couleur = r.sources.empty() ? 0 : r.sources[0]->couleur;
        runs.push_back(x);
    }
    double texte(const cad::Point3& point, const char* t, const char*, const char*, double, double direction, double,
                 int horizontal, int, double) override
    {
        textes.push_back({t, point, {}, direction, horizontal, couleur()});
        return 0;
    }
    double texte_ajuste(const cad::Point3& p1, const cad::Point3& p2, const char* t, const char*, const char*, double,
                        int, double) override
    {
        ajustes.push_back({t, p1, p2, 0, 0, 0});
        return 0;
    }
    int symbole(const char*, const cad::Point3& point, double, double, double, double) override
    {
        symboles.push_back(point);
        return 1;
    }
    void cercle(const cad::Point3* centre, double rayon) override
    {
        trace_chemin();
        cercles.emplace_back(centre ? *centre : cad::Point3{precedent.x, precedent.y, precedent.z}, rayon);
    }
    int set_ltype(const char* nom) override
    {
        if (nom) ltypes.push_back(nom);
        return gpr_acad::set_ltype(nom);
    }
};

std::string xy(const std::vector<cad::Point3>& pts)
{
    std::string t;
    for (const auto& p : pts) t += (t.empty() ? "" : " ") + wyntest::texte(p.x) + " " + wyntest::texte(p.y);
    return t;
}

// The pieces of the runs, "x y x y" each, joined by " | ".
std::string pieces(const Rendu& r)
{
    std::string t;
    for (const auto& x : r.runs) t += (t.empty() ? "" : " | ") + xy(x.pts);
    return t;
}

double longueur(const std::vector<cad::Point3>& pts)
{
    double l = 0;
    for (size_t k = 1; k < pts.size(); ++k) l += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
    return l;
}

class Dessin : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = new dialcarto("dialcarto");
        p->Normalise();
        dialcarto_ecran = p;
        cartolgn d(p);
        Wauload(&d);
    }
    void TearDown() override
    {
        dialcarto_ecran = nullptr;
        delete p;
    }
    void ligne(const char* nom, const char* texte) { ASSERT_GT(cartolgn(p).ajoute_tligne(nom, "CARTO", texte, 1), 0); }
    // The polyline drawn by the drawer's entry with the line of that name.
    int dessine(Rendu& r, const CPolyArc3D& poly, const char* nom, std::uint32_t options = 0)
    {
        cartolgn d(&r);
        d.set_ligne(nom);
        d.options = options;
        return waudraw(&d, &poly);
    }
    // Shapely's distance of each run from the polyline and their lengths.
    std::vector<double> surPolyligne(const Rendu& r, const std::string& chemin)
    {
        std::string requetes;
        for (const auto& x : r.runs) requetes += "SUR " + chemin + " / " + xy(x.pts) + "\n";
        return wyntest::nombres(wyntest::oracle("carto_oracle.py", requetes));
    }
    dialcarto* p = nullptr;
};

TEST_F(Dessin, DashPatternsOverASegment)
{
    const struct {
        const char* texte;
        double longueur;
        const char* pieces;
        double reste;
    } cas[] = {
        // Dash 5, gap 5 over 12: the dash left over goes on the next segment.
        {"3,1!1,5!0,5", 12, "0 0 5 0 | 10 0 12 0", 3},
        // Dashes and gaps written 0 count as 4 x L.
        {"3,1!1,0!0,0", 20, "0 0 4 0 | 8 0 12 0 | 16 0 20 0", 0},
        // An empty main part: steps of 4 with the pen as it stands (down).
        {"3,1!240!4,2", 10, "0 0 4 0 8 0 10 0", 2},
    };
    for (const auto& c : cas) {
        ligne("MOTIF", c.texte);
        Rendu r;
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {c.longueur, 0}});
        cartolgn d(&r);
        d.set_ligne("MOTIF");
        EXPECT_EQ(waudraw(&d, &poly), 1) << c.texte;
        r.trace_chemin();
        EXPECT_EQ(pieces(r), c.pieces) << c.texte;
        EXPECT_DOUBLE_EQ(d.reste, c.reste) << c.texte;
        EXPECT_EQ(d.plume, 1) << c.texte;
        const auto ref = surPolyligne(r, "0 0 " + wyntest::texte(c.longueur) + " 0");
        ASSERT_EQ(ref.size(), 2 * r.runs.size());
        for (size_t k = 0; k < r.runs.size(); ++k) {
            EXPECT_NEAR(ref[2 * k], 0, 1e-12) << c.texte;
            EXPECT_NEAR(ref[2 * k + 1], longueur(r.runs[k].pts), 1e-12) << c.texte;
        }
    }
    // The empty main part's section drew its circle at the start.
    ligne("MOTIF", "3,1!240!4,2");
    Rendu r;
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0}, {10, 0}});
    dessine(r, poly, "MOTIF");
    ASSERT_EQ(r.cercles.size(), 1u);
    EXPECT_EQ(xy({r.cercles[0].first}), "0 0");
    EXPECT_DOUBLE_EQ(r.cercles[0].second, 1);
}

TEST_F(Dessin, WidthRecordAlongAStraightSegment)
{
    ligne("PLEIN", "3,1!1,100");
    Rendu r;
    cartolgn d(&r);
    ASSERT_GT(d.trouve_tligne("PLEIN", nullptr), 0);
    d.instruction = tligne::ENTETE;
    d.segment.set(CPoint3d(0, 0, 0), CPoint3d(10, 0, 0), 0.0);
    cartolgn_variation l;
    l.facteur = 1;
    l.debut = 2;
    l.fin = 4;
    EXPECT_EQ(d.draw_segment(&l, nullptr), 1);
    r.trace_chemin();
    EXPECT_EQ(pieces(r), "0 -2 10 -4");
    EXPECT_DOUBLE_EQ(d.echelles[cartolgn::T], -4);
}

TEST_F(Dessin, ArcCutIntoChordsOrHandedOverWhole)
{
    ligne("ARC", "3,1!1,10!0,1000");
    const double b = std::tan(3.14159265358979323846 / 8);  // a quarter circle
    for (const int mode : {2, 4}) {
        Rendu r;
        r.mode_rendu = mode;
        cartolgn d(&r);
        ASSERT_GT(d.trouve_tligne("ARC", nullptr), 0);
        d.instruction = tligne::ENTETE;
        d.segment.set(CPoint3d(50, 0, 0), CPoint3d(0, 50, 0), b);
        d.draw_segment(nullptr, nullptr);
        r.trace_chemin();
        ASSERT_EQ(r.runs.size(), 1u) << mode;
        const auto& run = r.runs[0];
        if (mode == 2) {
            // Chord step sqrt(8): four equal steps of 2.5 along the arc.
            ASSERT_EQ(run.pts.size(), 5u);
            for (size_t k = 1; k < run.pts.size(); ++k) {
                const double a0 = std::atan2(run.pts[k - 1].y, run.pts[k - 1].x);
                const double a1 = std::atan2(run.pts[k].y, run.pts[k].x);
                EXPECT_NEAR(50 * (a1 - a0), 2.5, 1e-9) << k;
            }
            const auto ref =
                wyntest::nombres(wyntest::oracle("carto_oracle.py", "CERCLE 0 0 50 / " + xy(run.pts) + "\n"));
            ASSERT_EQ(ref.size(), 2u);
            EXPECT_LE(ref[0], p->tolerance);
            EXPECT_NEAR(ref[1], longueur(run.pts), 1e-9);
        } else {
            ASSERT_EQ(run.pts.size(), 2u);
            EXPECT_NEAR(run.arcs[1], 0.2, 1e-12);  // 10 / 50 radians, one bulged piece
            EXPECT_NEAR(std::hypot(run.pts[1].x, run.pts[1].y), 50, 1e-9);
        }
    }
}

TEST_F(Dessin, SideSwitches)
{
    const struct {
        const char* cote;
        double t;
        const char* symboles;
    } cas[] = {
        {"0", -1, "0 -1"}, {"5000", 1, "0 -1"}, {"20000", 1, "0 -1 0 1"}, {"-1", -1, "0 1"},
    };
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0}, {10, 0}});
    for (const auto& c : cas) {
        ligne("COTE", (std::string("3,0!12,SYM,0,1,0,1!1,100!255,") + c.cote).c_str());
        Rendu r;
        cartolgn d(&r);
        d.set_ligne("COTE");
        for (double& e : d.echelles) e = 1;
        d.echelles[cartolgn::T] = c.t;
        EXPECT_EQ(lgndraw(&d, &poly, 0), 1) << c.cote;
        EXPECT_EQ(xy(r.symboles), c.symboles) << c.cote;
        EXPECT_EQ(d.echelles[cartolgn::T], c.t) << c.cote;
    }
}

TEST_F(Dessin, AlternativesByQualifierSharedNamesDrawnOnce)
{
    ligne("ALT", "3,1!101,1!1,100!260,A,A");
    ligne("A", "3,1!101,3!1,100");
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0}, {10, 0, 0, 0, 0, 0, 1}, {20, 0, 0, 0, 0, 0, 2}, {30, 0}});
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "ALT"), 1);
    r.trace_chemin();
    double l1 = 0, l3 = 0;
    for (const auto& x : r.runs) (x.couleur == 1 ? l1 : l3) += longueur(x.pts);
    EXPECT_DOUBLE_EQ(l1, 10);  // qualifier 0 with the line itself
    EXPECT_DOUBLE_EQ(l3, 20);  // qualifiers 1 and 2 with A, once
    EXPECT_EQ(pieces(r), "0 0 10 0 | 10 0 20 0 30 0");
}

TEST_F(Dessin, SplitLines)
{
    ligne("TALUS", "4,1!SEC,5!101,1!1,100");
    ligne("SEC", "3,1!101,5!1,100");
    // Without a TalusInt vertex: the whole polyline with the line itself.
    {
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {10, 0}, {20, 0}});
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "TALUS"), 1);
        r.trace_chemin();
        // One run per segment: the segments are numbered as selection markers.
        EXPECT_EQ(pieces(r), "0 0 10 0 | 10 0 20 0");
        for (const auto& x : r.runs) EXPECT_EQ(x.couleur, 1);
    }
    // Split after the TalusInt vertex: the rest drawn with the second line.
    {
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {10, 0, 0, 0, 0, 2}, {20, 0}, {30, 0}});
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "TALUS"), 1);
        r.trace_chemin();
        ASSERT_EQ(r.runs.size(), 2u) << pieces(r);
        EXPECT_EQ(xy(r.runs[0].pts), "0 0 10 0");
        EXPECT_EQ(r.runs[0].couleur, 1);
        EXPECT_EQ(xy(r.runs[1].pts), "20 0 30 0");
        EXPECT_EQ(r.runs[1].couleur, 5);
    }
}

TEST_F(Dessin, AcadLinetypeModes)
{
    p->representation = 4;
    ligne("#000", "3,1!1,1");
    ligne("NOM", "3,1!1,1!254,1");
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0}, {10, 0}});
    {
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "#000"), 0);
        r.trace_chemin();
        EXPECT_TRUE(r.runs.empty());
    }
    // A width divisor and a default width make T negative: "-NOM".
    for (const double largeur : {0.0, 0.5}) {
        poly.setLargeurDefaut(largeur);
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "NOM"), 1);
        r.trace_chemin();
        const std::string attendu = largeur != 0 ? "-NOM" : "NOM";
        EXPECT_NE(std::find(r.ltypes.begin(), r.ltypes.end(), attendu), r.ltypes.end()) << attendu;
        // One dash over the whole segment, AutoCAD patterns it.
        EXPECT_EQ(pieces(r), "0 0 10 0");
    }
}

TEST_F(Dessin, FictitiousSegmentsAndTheMaskingColour)
{
    ligne("PLEIN", "3,1!101,1!1,100");
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0, 0, 0, 0, 6}, {10, 0}, {20, 0}});
    {
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "PLEIN"), 1);
        r.trace_chemin();
        EXPECT_EQ(pieces(r), "10 0 20 0");
    }
    {
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "PLEIN", cartolgn::OPT_ECRAN), 1);
        r.trace_chemin();
        ASSERT_EQ(r.runs.size(), 2u) << pieces(r);
        EXPECT_EQ(xy(r.runs[0].pts), "0 0 10 0");
        EXPECT_EQ(r.runs[0].couleur, p->couleur_masque);
        EXPECT_EQ(r.runs[1].couleur, 1);
    }
    // Every segment fictitious: nothing drawn, -2.
    CPolyArc3D seul;
    wyntest::remplit(seul, {{0, 0, 0, 0, 0, 6}, {10, 0}});
    Rendu r;
    EXPECT_EQ(dessine(r, seul, "PLEIN"), -2);
}

TEST_F(Dessin, ClosedPolylinesDrawTheirClosingSegmentAndNoEndSection)
{
    ligne("BOUT", "3,1!1,1000!241!4,2");
    for (const bool ferme : {false, true}) {
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        poly.setClosed(ferme);
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "BOUT"), 1);
        r.trace_chemin();
        if (ferme) {
            EXPECT_EQ(pieces(r), "0 0 10 0 10 10 0 10 0 0");
            EXPECT_TRUE(r.cercles.empty());
        } else {
            EXPECT_EQ(pieces(r), "0 0 10 0 10 10 0 10");
            ASSERT_EQ(r.cercles.size(), 1u);
            EXPECT_EQ(xy({r.cercles[0].first}), "0 10");
        }
    }
}

TEST_F(Dessin, SegmentAndHeightTexts)
{
    const double quart = 3.14159265358979323846 / 2;
    const struct {
        const char* texte;
        double x2, z, ep;
        const char* attendu;
        const char* point;
        double direction;
        int horizontal, couleur;
    } cas[] = {
        // Length along the segment when it fits, across otherwise.
        {"6,2", 10, 0, 0, "10.00", "5 1", 0, 1, 7},
        {"6,2", 4, 0, 0, "4.00", "3 4", quart, 0, 7},
        // Height of P, beside it.
        {"7,1", 10, 12.5, 0, "12.50", "0.5 0.3333333333333333", 0, 0, 7},
        // Length less the thickness x 100, in red beyond 2.
        {"13,2", 10, 0, 9.99, "1.0000", "5 1", 0, 1, 7},
        {"13,2", 10, 0, 9.9, "10.0000", "6 4", quart, 0, 1},
    };
    for (const auto& c : cas) {
        ligne("TXT", (std::string("3,1!1,1000!240!101,7!") + c.texte).c_str());
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0, c.z, 0, 0, 0, 0, 0, c.ep}, {c.x2, 0, c.z}});
        Rendu r;
        dessine(r, poly, "TXT");
        ASSERT_EQ(r.textes.size(), 1u) << c.texte;
        EXPECT_EQ(r.textes[0].t, c.attendu) << c.texte;
        EXPECT_EQ(xy({r.textes[0].p}), c.point) << c.texte;
        EXPECT_DOUBLE_EQ(r.textes[0].direction, c.direction) << c.texte;
        EXPECT_EQ(r.textes[0].horizontal, c.horizontal) << c.texte;
        EXPECT_EQ(r.textes[0].couleur, c.couleur) << c.texte;
    }
}

TEST_F(Dessin, HeightLabelsOpenGapsAlongTheBody)
{
    // Label height 1, first after 5, then every 10; the height 10.5.
    ligne("COTES", "3,1!1,1000!240!8,1,0.05,0.1");
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0, 10.5}, {30, 0, 10.5}});
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "COTES"), 1);
    r.trace_chemin();
    EXPECT_EQ(pieces(r), "0 0 5 0 | 9 0 19 0 | 23 0 30 0");
    ASSERT_EQ(r.ajustes.size(), 2u);
    EXPECT_EQ(r.ajustes[0].t, "10.5");
    EXPECT_EQ(xy({r.ajustes[0].p, r.ajustes[0].p2}), "5 0 9 0");
    EXPECT_EQ(xy({r.ajustes[1].p, r.ajustes[1].p2}), "19 0 23 0");
}

TEST_F(Dessin, ParallelLines)
{
    ligne("SUB", "3,1!1,100");
    // F = G = 0: the named line on the path itself, in the record's colour.
    ligne("PAR0", "2,1!300,SUB,4,0,0");
    // F = 1 with the vertex widths: offset to the right, mitred corners.
    ligne("PAR1", "2,1!254,1!300,SUB,4,1,0");
    CPolyArc3D poly;
    wyntest::remplit(poly, {{0, 0}, {10, 0}, {10, 10}});
    {
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "PAR0"), 1);
        r.trace_chemin();
        EXPECT_EQ(pieces(r), "0 0 10 0 | 10 0 10 10");
        for (const auto& x : r.runs) EXPECT_EQ(x.couleur, 4);
    }
    poly.setLargeurDefaut(1);
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "PAR1"), 1);
    r.trace_chemin();
    ASSERT_EQ(r.runs.size(), 2u) << pieces(r);
    const auto ref = wyntest::nombres(wyntest::oracle("carto_oracle.py", "OFFSET right 1 0 0 10 0 10 10\n"));
    // The runs of the two segments meet at the mitre point.
    EXPECT_EQ(xy({r.runs[0].pts.back()}), xy({r.runs[1].pts.front()}));
    const auto nous = wyntest::nombres(xy(r.runs[0].pts) + " " + xy({r.runs[1].pts.back()}));
    ASSERT_EQ(nous.size(), ref.size()) << pieces(r);
    for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(nous[k], ref[k], 1e-9) << k;
}

}  // namespace
