// Hatch lines of closed contours: the scan-line hatching against shapely,
// the hatching drawer's choices (orientation, angle rule, modes, solid or
// lines, layers, dash phase, the cap), the hatch line walker, the solid
// fill through a fake mesh builder, and the HATCH entities read back by
// python3-ezdxf.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "fundal/geometry/Mat3D.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/styles/hachures.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/tests/Enregistreur.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/Rendu.h"
#include "wyn/vectorbase/Variables.h"

using wyntest::S;

namespace {

constexpr double kPi = 3.14159265358979323846;

using wyntest::Rendu;

std::string n(double v)
{
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 17);
    return std::string(b, r.ptr);
}

// What the plug-in prints on the command line, gathered.
std::string g_sortie;
struct Capture {
    Capture()
    {
        g_sortie.clear();
        cad::setOutputSink([](std::u16string_view t) { g_sortie += sys::fromUtf16(t); });
    }
    ~Capture() { cad::setOutputSink(nullptr); }
};

// "x y bulge ..." of a ring.
std::string anneauTexte(const CPolyArc3D& p)
{
    std::string t;
    for (const CPolyVertex* v = p.head(); v; v = v->next())
        t += n(v->m_Pt.x) + " " + n(v->m_Pt.y) + " " + n(v->m_Bulge) + " ";
    return t;
}

struct Seg {
    double x1, y1, x2, y2;
};

std::vector<Seg> lisSegments(const std::vector<double>& v)
{
    std::vector<Seg> r;
    for (size_t k = 0; k + 3 < v.size(); k += 4) r.push_back({v[k], v[k + 1], v[k + 2], v[k + 3]});
    return r;
}

void trie(std::vector<Seg>& s)
{
    std::sort(s.begin(), s.end(), [](const Seg& a, const Seg& b) {
        if (std::fabs(a.x1 - b.x1) > 1e-7) return a.x1 < b.x1;
        return a.y1 < b.y1;
    });
}

// --- Scan-line hatching against shapely ------------------------------------------------------

struct Contour {
    const char* nom;
    std::vector<std::vector<S>> anneaux;
    double angle, pas, phase, retrait;
};

TEST(Hachures, ScanLineSegmentsAreShapelysPiecesShortened)
{
    const double far = 523456.25, farY = 4712340.5;
    const std::vector<Contour> cas = {
        {"convexe", {{{0, 0}, {10, 0}, {12, 7}, {3, 9}}}, 0.3, 0.5, 0.25, 0.1},
        {"concave", {{{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}}, kPi / 2, 0.75, 0, 0.05},
        {"trous", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{4, 4}, {8, 4}, {8, 8}, {4, 8}}, {{12, 12}, {16, 13}, {14, 16}}},
         1.1, 0.625, 0.125, 0.2},
        {"cercle", {{{0, -5, 0, 1}, {0, 5, 0, 1}}}, kPi / 2, 1, 0.25, 0},
        {"arcs", {{{0, 0}, {10, 0, 0, 0.4}, {10, 10}, {0, 10, 0, -0.3}}}, 0.7, 0.5, 0.125, 0.05},
        // Lines through the vertices: the left and right ones only touch.
        {"losange", {{{-5, 0}, {0, -5}, {5, 0}, {0, 5}}}, kPi / 2, 1, 0, 0},
        // A phase beyond the spacing gives the same lines as its remainder.
        {"phase", {{{0, 0}, {7, 0}, {7, 7}, {0, 7}}}, 0.2, 0.5, 3.25, 0},
        {"loin", {{{far, farY}, {far + 30, farY}, {far + 30, farY + 20}, {far + 10, farY + 25}}}, 2.0, 0.5, 0.25, 0.1},
    };
    std::string requetes;
    std::vector<std::vector<Seg>> nous;
    for (const Contour& c : cas) {
        std::vector<CPolyArc3D> polys(c.anneaux.size());
        std::vector<const CPolyArc3D*> anx;
        std::string texte = "CAS " + n(c.angle) + " " + n(c.pas) + " " + n(c.phase) + " " + n(c.retrait) + " |";
        for (size_t k = 0; k < c.anneaux.size(); ++k) {
            for (const S& s : c.anneaux[k]) {
                CPolyVertex v;
                v.set({s.x, s.y, 0}, s.b, 0, 0, 0, 0, 0, 0);
                polys[k].ajouteVertex(&v);
            }
            polys[k].setClosed(true);
            anx.push_back(&polys[k]);
            texte += (k ? " ; " : " ") + anneauTexte(polys[k]);
        }
        requetes += texte + "\n";
        hachures_calcul calcul;
        calcul.angle = c.angle;
        calcul.espacement = c.pas;
        calcul.phase = c.phase;
        calcul.retrait = c.retrait;
        std::vector<hachure_segment> segs;
        ASSERT_TRUE(hachures_segments(anx, calcul, segs)) << c.nom;
        std::vector<Seg> s;
        for (const auto& h : segs) s.push_back({h.p.x, h.p.y, h.q.x, h.q.y});
        nous.push_back(s);
    }
    const std::string sortie = wyntest::oracle("hachures_oracle.py", requetes);
    size_t debut = 0;
    for (size_t k = 0; k < cas.size(); ++k) {
        const size_t fin = sortie.find("FIN", debut);
        ASSERT_NE(fin, std::string::npos);
        std::vector<Seg> ref = lisSegments(wyntest::nombres(sortie.substr(debut, fin - debut)));
        debut = fin + 3;
        std::vector<Seg> s = nous[k];
        trie(ref);
        trie(s);
        ASSERT_EQ(s.size(), ref.size()) << cas[k].nom;
        EXPECT_FALSE(s.empty()) << cas[k].nom;
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_NEAR(s[i].x1, ref[i].x1, 1e-6) << cas[k].nom << " " << i;
            EXPECT_NEAR(s[i].y1, ref[i].y1, 1e-6) << cas[k].nom << " " << i;
            EXPECT_NEAR(s[i].x2, ref[i].x2, 1e-6) << cas[k].nom << " " << i;
            EXPECT_NEAR(s[i].y2, ref[i].y2, 1e-6) << cas[k].nom << " " << i;
        }
    }
}

TEST(Hachures, VertexOnAHatchLineCountsOnceTwiceOrNot)
{
    // Vertical hatch lines x = k. The reflex vertex (4, 0) touches x = 4
    // with both its segments on larger X: it counts twice and the line
    // splits there. The corners (10, -5) and (10, 5) only touch x = 10
    // from smaller X: not at all. (0, -5) and (0, 5) count once each.
    CPolyArc3D p;
    wyntest::remplit(p, {{0, -5}, {10, -5}, {4, 0}, {10, 5}, {0, 5}});
    p.setClosed(true);
    std::vector<const CPolyArc3D*> anx{&p};
    hachures_calcul c;
    c.angle = kPi / 2;
    c.espacement = 1;
    std::vector<hachure_croisement> x;
    ASSERT_TRUE(hachures_croisements(anx, c, x));
    auto sur = [&](double X) {
        int k = 0;
        for (const auto& h : x) k += std::fabs(h.X - X) < 1e-9;
        return k;
    };
    EXPECT_EQ(sur(0), 2);
    EXPECT_EQ(sur(4), 4);
    EXPECT_EQ(sur(10), 0);
    auto en4 = [&](double S) {
        c.retrait = S;
        std::vector<hachure_segment> s;
        EXPECT_TRUE(hachures_segments(anx, c, s));
        std::string t;
        for (const auto& h : s)
            if (std::fabs(h.p.x - 4) < 1e-9) t += (t.empty() ? "" : " | ") + n(h.p.y) + " " + n(h.q.y);
        return t;
    };
    EXPECT_EQ(en4(0), "-5 0 | 0 5");
    EXPECT_EQ(en4(0.5), "-4.5 -0.5 | 0.5 4.5");
    // A pair nearer than twice the retreat reverses: nothing drawn. Here
    // the notch's two sides at x = 9 are 2 x 5/6 apart... (9, -0.833) and
    // (9, 0.833) are not a pair: the pairs run (-5, -5/6) and (5/6, 5).
    c.retrait = 2.2;
    std::vector<hachure_segment> s;
    ASSERT_TRUE(hachures_segments(anx, c, s));
    for (const auto& h : s) EXPECT_LT(h.p.y, h.q.y) << h.p.x;
}

TEST(Hachures, DenseHatchingWarnsAtTheThousandthBlockAndStopsAtTheCap)
{
    Capture capture;
    // 2 crossings a line: 100,000 lines give 2,000 blocks of 100.
    CPolyArc3D p;
    wyntest::remplit(p, {{0, 0}, {50, 0}, {100, 0}, {100, 1}, {50, 1}, {0, 1}});
    p.setClosed(true);
    std::vector<const CPolyArc3D*> anx{&p};
    hachures_calcul c;
    c.angle = kPi / 2;
    c.espacement = 0.001;
    c.phase = 0.0005;
    c.nom_ligne = "DENSE";
    std::vector<hachure_segment> s;
    ASSERT_TRUE(hachures_segments(anx, c, s));
    EXPECT_EQ(c.blocs, 2000u);
    EXPECT_EQ(s.size(), 100000u);
    const std::string message = "\nProbleme de hachures trop serrées sur Tligne:DENSE";
    EXPECT_EQ(g_sortie, message);
    // The cap: nothing at all, and a line.
    g_sortie.clear();
    c.plafond = 150000;
    EXPECT_FALSE(hachures_segments(anx, c, s));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(c.plafonne);
    EXPECT_NE(g_sortie.find("150000"), std::string::npos) << g_sortie;
}

// --- The hatching drawer -------------------------------------------------------------------

class Hachurage : public ::testing::Test {
protected:
    cad::Database db{true};
    void SetUp() override
    {
        cad::setWorkingDatabase(&db);
        p = new dialcarto("dialcarto");
        p->Normalise();
        dialcarto_ecran = p;
        cartolgn d(p);
        Wauload(&d);
        // Lines of scale 1000: every scale 0.1.
        ligne("TRAIT", "3,1000!1,100");
        capture_ = new Capture;
    }
    void TearDown() override
    {
        delete capture_;
        terrain_enregistreur = nullptr;
        dialcarto_ecran = nullptr;
        delete p;
        cad::setWorkingDatabase(nullptr);
    }
    void ligne(const char* nom, const char* texte) { ASSERT_GT(cartolgn(p).ajoute_tligne(nom, "CARTO", texte, 1), 0); }
    int dessine(gpr_acad& r, const CPolyArc3D& poly, const char* nom, const char* calque = "ZONE$BATI")
    {
        cartolgn d(&r);
        d.set_ligne(nom);
        d.set_calque(calque);
        d.base = &db;
        return waudraw(&d, &poly);
    }
    // Directions (radians mod pi) of the runs of the hatch layer.
    static std::vector<double> directions(const Rendu& r, cad::ObjectId calque)
    {
        std::vector<double> d;
        for (const auto& x : r.runs)
            if (x.calque == calque && x.pts.size() >= 2) {
                double a = std::atan2(x.pts.back().y - x.pts[0].y, x.pts.back().x - x.pts[0].x);
                if (a < 0) a += kPi;
                if (a >= kPi - 1e-9) a -= kPi;
                d.push_back(a);
            }
        return d;
    }
    cad::ObjectId calque(const char* nom)
    {
        cad::ObjectId id;
        tbl_layer_id(nom, &id, 0, &db);
        return id;
    }
    dialcarto* p = nullptr;
    Capture* capture_ = nullptr;
};

CPolyArc3D& rectangle(CPolyArc3D& p, double l, double h, uint8_t forme0 = 0, uint8_t forme1 = 0)
{
    wyntest::remplit(p, {{0, 0, 0, 0, 0, forme0}, {l, 0, 0, 0, 0, forme1}, {l, h}, {0, h}});
    p.setClosed(true);
    return p;
}

TEST_F(Hachurage, LinesAreTheScanLineSegmentsOnTheHLayer)
{
    ligne("HACH", "1,1000!301,TRAIT,5,100,0,20");
    CPolyArc3D poly;
    rectangle(poly, 10, 6);
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "HACH"), 1);
    r.trace_chemin();
    const cad::ObjectId h = calque("ZONE$H_BATI");
    ASSERT_FALSE(h.isNull());
    // C = 20 x the fifth scale 0.1: lines 2 apart along x (A = 100 on the
    // main orientation 0), S = 0.1 off both ends.
    std::vector<std::string> t;
    for (const auto& x : r.runs) {
        EXPECT_EQ(x.calque, h);
        EXPECT_EQ(x.couleur, 5);
        t.push_back(wyntest::texte(std::round(x.pts.front().x * 1e9) / 1e9) + " " +
                    wyntest::texte(std::round(x.pts.front().y * 1e9) / 1e9) + " " +
                    wyntest::texte(std::round(x.pts.back().x * 1e9) / 1e9) + " " +
                    wyntest::texte(std::round(x.pts.back().y * 1e9) / 1e9));
    }
    // Across the lines first (X = -y in the turned frame): y = 4, then 2.
    const std::vector<std::string> attendu = {"0.1 4 9.9 4", "0.1 2 9.9 2"};
    EXPECT_EQ(t, attendu);
}

TEST_F(Hachurage, OrientationAndAngleRule)
{
    const cad::ObjectId* h = nullptr;
    (void)h;
    struct Cas {
        const char* texte;
        uint8_t forme1;  // form of the second vertex (its segment is the short side)
        double gisement;
        double attendu;  // direction of the hatch lines, radians mod pi
    } cas[] = {
        // The longest segment (0 -> 20 along x) gives the orientation.
        {"1,1000!301,TRAIT,5,100,0,5", 0, 100, 0},
        {"1,1000!301,TRAIT,5,0,0,5", 0, 100, kPi / 2},
        {"1,1000!301,TRAIT,5,150,0,5", 0, 100, kPi / 4},
        // An Oriente vertex on the short side wins over the longer ones.
        {"1,1000!301,TRAIT,5,100,0,5", 4, 100, kPi / 2},
        // A of 50000 or more: the bottom-of-sheet bearing (150 grads).
        {"1,1000!301,TRAIT,5,50100,0,5", 0, 150, kPi / 4},
        // ... unless an Oriente vertex imposes its own.
        {"1,1000!301,TRAIT,5,50100,0,5", 4, 150, kPi / 2},
        // 400: the view twist (pi / 3) turned back.
        {"1,1000!301,TRAIT,5,50100,0,5", 0, 400, 2 * kPi / 3},
        {"1,1000!301,TRAIT,5,50150,0,5", 0, 400, kPi - kPi / 12},
    };
    const cad::ViewState vue = cad::currentView();
    cad::ViewState tournee = vue;
    tournee.twist = kPi / 3;
    cad::setCurrentView(tournee);
    for (const Cas& c : cas) {
        ligne("HACH", c.texte);
        p->gisement = c.gisement;
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {20, 0, 0, 0, 0, c.forme1}, {20, 6}, {0, 6}});
        poly.setClosed(true);
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1);
        r.trace_chemin();
        const auto d = directions(r, calque("ZONE$H_BATI"));
        ASSERT_FALSE(d.empty()) << c.texte;
        for (double a : d) EXPECT_NEAR(a, c.attendu, 1e-9) << c.texte << " " << int(c.forme1) << " " << c.gisement;
    }
    cad::setCurrentView(vue);
}

TEST_F(Hachurage, ShortContourDrawsNothingAndDesabilleKeepsOnlyBorders)
{
    ligne("HACH", "1,1000!300,TRAIT,3,0!301,TRAIT,5,100,0,5");
    {
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {0.004, 0}});
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1);
        r.trace_chemin();
        EXPECT_TRUE(r.runs.empty());
    }
    // Désabille (form 5) in the ring scanned first: borders, no hatch. An
    // Oriente vertex (form 4) met before it ends the scan: hatched.
    const struct {
        uint8_t formes[4];
        bool hachures;
    } cas[] = {{{0, 5, 0, 0}, false}, {{5, 0, 4, 0}, false}, {{0, 4, 5, 0}, true}, {{4, 0, 0, 5}, true}};
    for (const auto& c : cas) {
        const std::string nom = std::to_string(c.formes[0]) + std::to_string(c.formes[1]) +
                                std::to_string(c.formes[2]) + std::to_string(c.formes[3]);
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0, 0, 0, 0, c.formes[0]},
                                {10, 0, 0, 0, 0, c.formes[1]},
                                {10, 6, 0, 0, 0, c.formes[2]},
                                {0, 6, 0, 0, 0, c.formes[3]}});
        poly.setClosed(true);
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1) << nom;
        r.trace_chemin();
        int bords = 0, hachures = 0;
        for (const auto& x : r.runs) (x.couleur == 3 ? bords : hachures)++;
        EXPECT_GT(bords, 0) << nom;
        EXPECT_EQ(hachures > 0, c.hachures) << nom;
    }
}

TEST_F(Hachurage, SolidOrLinesByTheSpacingAndItsFlagDigit)
{
    const struct {
        const char* c;
        bool lignes;
    } cas[] = {{"4.0", false}, {"3.1", true}, {"3.2", false}, {"4.2", true}};
    for (const auto& k : cas) {
        ligne("HACH", ("1,1000!301,TRAIT,5,100,0," + std::string(k.c)).c_str());
        CPolyArc3D poly;
        rectangle(poly, 10, 6);
        gpr_acad_entity r(&db);
        std::vector<cad::Entity*> entites;
        r.entites = &entites;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1);
        r.trace_chemin();
        int solides = 0;
        for (cad::Entity* e : entites) {
            solides += cad::objectCast<cad::Solid>(e) != nullptr;
            delete e;
        }
        // A solid fill is the mesh's two triangles; lines are no solids.
        EXPECT_EQ(solides, k.lignes ? 0 : 2) << k.c;
        EXPECT_EQ(entites.size() > size_t(solides), k.lignes) << k.c;
    }
}

TEST_F(Hachurage, HatchingModesAndOpenContours)
{
    ligne("HACH", "1,1000!300,TRAIT,3,0!301,TRAIT,5,100,0,5");
    for (const int mode : {0, 1, 2})
        for (const bool ferme : {true, false}) {
            p->hachures = mode;
            CPolyArc3D poly;
            wyntest::remplit(poly, {{0, 0}, {10, 0}, {10, 6}, {0, 6}});
            poly.setClosed(ferme);
            Rendu r;
            EXPECT_EQ(dessine(r, poly, "HACH"), 1);
            r.trace_chemin();
            int bords = 0, hachures = 0;
            for (const auto& x : r.runs) (x.couleur == 3 ? bords : hachures)++;
            EXPECT_GT(bords, 0) << mode << ferme;
            const bool attendu = mode == 2 || (mode == 1 && ferme);
            EXPECT_EQ(hachures > 0, attendu) << mode << " " << ferme;
        }
}

TEST_F(Hachurage, DisplayContextMakesNoHLayer)
{
    ligne("HACH", "1,1000!301,TRAIT,5,100,0,5");
    CPolyArc3D poly;
    rectangle(poly, 10, 6);
    wyntest::Enregistreur ctx;
    Rendu r;
    r.set_draw(&ctx);
    EXPECT_EQ(dessine(r, poly, "HACH", "ECRAN$BATI"), 1);
    EXPECT_TRUE(calque("ECRAN$H_BATI").isNull());
    Rendu r2;
    EXPECT_EQ(dessine(r2, poly, "HACH", "ECRAN$BATI"), 1);
    EXPECT_FALSE(calque("ECRAN$H_BATI").isNull());
}

TEST_F(Hachurage, OddFlagDigitAlignsTheDashesOfAllLines)
{
    // Dashes of 10 and gaps of 10 (period 20). A = 0 across the longest
    // side (the right one, along +y): lines along +x, 3 apart (Y = x along
    // them).
    ligne("TIRET", "3,1000!1,100!0,100");
    // The slanted left side makes the lines start at different heights.
    auto gauche = [](double y) { return y >= 30 ? -7 * (60 - y) / 30 : -7 * y / 30; };
    auto mod20 = [](double y) { return std::fmod(std::fmod(y, 20) + 20, 20); };
    for (const bool aligne : {true, false}) {
        ligne("HACH", aligne ? "1,1000!301,TIRET,5.1,0,0,30" : "1,1000!301,TIRET,5,0,0,30");
        CPolyArc3D poly;
        wyntest::remplit(poly, {{0, 0}, {40, 0}, {40, 60}, {0, 60}, {-7, 30}});
        poly.setClosed(true);
        Rendu r;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1);
        r.trace_chemin();
        ASSERT_GT(r.runs.size(), 20u);
        int surGrille = 0, horsGrille = 0;
        for (const auto& x : r.runs) {
            const double xs = x.pts.front().x;
            if (std::fabs(xs - (gauche(x.pts.front().y) + 0.1)) < 1e-6) continue;  // a line's start
            const double m = mod20(xs);
            (std::min(m, 20 - m) < 1e-6 ? surGrille : horsGrille)++;
        }
        if (aligne) {
            EXPECT_GT(surGrille, 10);
            EXPECT_EQ(horsGrille, 0);
        } else {
            EXPECT_GT(horsGrille, 0);
        }
    }
}

TEST_F(Hachurage, CapOfCrossingsDrawsNothing)
{
    // C = 0.1 (odd flag digit: lines) at the fifth scale 0.01: hatch lines
    // 0.001 apart over 1099.89 (segments of 99,990 spacings each, under the
    // per-segment limit): 2,199,780 crossings.
    ligne("HACH", "1,100!301,TRAIT,5,0,0,0.1");
    CPolyArc3D poly;
    std::vector<S> v;
    for (int k = 0; k <= 11; ++k) v.push_back({k * 99.99, 0});
    for (int k = 11; k >= 0; --k) v.push_back({k * 99.99, 1});
    for (const S& s : v) {
        CPolyVertex x;
        x.set({s.x, s.y, 0}, 0, 0, 0, 0, 0, 0, 0);
        poly.ajouteVertex(&x);
    }
    poly.setClosed(true);
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "HACH"), 1);
    r.trace_chemin();
    EXPECT_TRUE(r.runs.empty());
    EXPECT_NE(g_sortie.find("trop serrées sur Tligne:HACH"), std::string::npos) << g_sortie;
    EXPECT_NE(g_sortie.find("2000000"), std::string::npos) << g_sortie;
}

TEST_F(Hachurage, RenderMode4DrawsEachHatchSegmentInOneStrokeWithTheLinetype)
{
    ligne("TIRET", "3,1000!1,100!0,100");
    ligne("HACH", "1,1000!301,TIRET,5,100,0,20");
    p->representation = 4;
    CPolyArc3D poly;
    rectangle(poly, 50, 6);
    struct RenduLt : Rendu {
        std::vector<cad::ObjectId> lts;
        void sortie(const gpr_passage& r) override
        {
            Rendu::sortie(r);
            lts.push_back(r.sources.empty() ? cad::ObjectId() : r.sources[0]->ltype);
        }
    } r;
    EXPECT_EQ(dessine(r, poly, "HACH"), 1);
    r.trace_chemin();
    cad::ObjectId tiret;
    ASSERT_EQ(tbl_ltype_id("TIRET", &tiret, 0, &db), 0);
    std::vector<std::string> t;
    for (size_t k = 0; k < r.runs.size(); ++k) {
        if (r.runs[k].calque != calque("ZONE$H_BATI")) continue;
        EXPECT_EQ(r.lts[k], tiret);
        t.push_back(wyntest::texte(std::round(r.runs[k].pts.front().x * 1e9) / 1e9) + " " +
                    wyntest::texte(std::round(r.runs[k].pts.back().x * 1e9) / 1e9));
    }
    // Whole segments (the dashes are the linetype's), not 10-unit dashes.
    EXPECT_EQ(t, (std::vector<std::string>{"0.1 49.9", "0.1 49.9"}));
}

// --- The hatch line walker -----------------------------------------------------------------

TEST_F(Hachurage, WalkerCodes9And10AndThePassLimit)
{
    // The walker over 0 -> 12 along x with the drawer prepared by hand.
    auto marche = [&](const char* texte, double v9, double a, double b, int plume) {
        ligne("W", texte);
        Rendu r;
        cartolgn d(&r);
        EXPECT_GT(d.trouve_tligne("W", nullptr), 0);
        d.instruction = tligne::ENTETE;
        CPolyVertex va, vb;
        va.set({0, 0, 0}, 0, 0, 0, 0, 0, 0, 0);
        vb.set({12, 0, 0}, 0, 0, 0, 0, 0, 0, 0);
        d.vertex = &va;
        d.vertex_suivant = &vb;
        d.valeur9 = v9;
        d.valeur10[0] = a;
        d.valeur10[1] = b;
        d.plume = plume;
        EXPECT_EQ(d.draw_droit(), 1);
        r.trace_chemin();
        std::string t;
        for (const auto& x : r.runs) t += (t.empty() ? "" : " | ") + n(x.pts.front().x) + " " + n(x.pts.back().x);
        return t;
    };
    // Code 9, N = 4: L = 12 / 4, dashes and gaps of 1 x L.
    EXPECT_EQ(marche("3,1!1,1!0,1", 4, 0, 0, 0), "0 3 | 6 9");
    // Code 10 (2, 3): the first 2 and the last 3 walked, the gap between
    // left out.
    EXPECT_EQ(marche("3,1!1,100", 0, 2, 3, 0), "0 2 | 9 12");
    // Code 10 longer than the piece: walked whole.
    EXPECT_EQ(marche("3,1!1,100", 0, 8, 5, 0), "0 12");
    // A line without dashes: after 5000 passes the rest goes with the
    // pen as it is (down here, up: nothing).
    EXPECT_EQ(marche("3,1!101,1,0", 0, 0, 0, 1), "0 12");
    EXPECT_EQ(marche("3,1!101,1,0", 0, 0, 0, 0), "");
}


// --- Solid fill by mesh ----------------------------------------------------------------------

// The mesh of the contour in the vector base: the triangles drawn are those
// whose centroid lies inside (shapely), and they cover the polygon, its
// hole left out (shapely's area).
TEST_F(Hachurage, MeshFillKeepsTheTrianglesWhoseCentroidIsInside)
{
    ligne("HACH", "1,1000!301,TRAIT,5,100,0,4");
    // The renderer's frame of a vertical plane: its corners go out through
    // the inverse.
    Mat3D cadre;
    cadre.SetIDN();
    cadre.m_Rot[1][1] = 0;
    cadre.m_Rot[1][2] = 1;
    cadre.m_Rot[2][1] = -1;
    cadre.m_Rot[2][2] = 0;
    cadre.m_Tr[0] = 100;
    cadre.m_Tr[1] = 50;
    cadre.m_Tr[2] = 7;
    const std::vector<S> encoche = {{0, 0}, {20, 0}, {20, 20}, {15, 4}, {10, 20}, {5, 4}, {0, 20}};
    const struct {
        const char* nom;
        std::vector<S> sommets;
        const Mat3D* repere;
    } cas[] = {
        {"encoche", encoche, nullptr},
        // A hole reached by a Fictif detour (form 6) from (0, 0).
        {"trou",
         {{0, 0, 0, 0, 0, 6}, {12, 12}, {17, 12}, {17, 17}, {14, 18}, {12, 17}, {12, 12}, {0, 0}, {20, 0}, {20, 20}, {0, 20}},
         nullptr},
        {"repere", encoche, &cadre},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        CPolyArc3D poly;
        for (const S& v : c.sommets) {
            CPolyVertex x;
            x.set({v.x, v.y, 0}, 0, 0, 0, v.forme, 0, 0, 0);
            poly.ajouteVertex(&x);
        }
        poly.setClosed(true);
        std::vector<CPolyArc3D*> pieces;
        poly.eclate(pieces, 0);
        std::string requete = "MAILLE";
        for (size_t k = 0; k < pieces.size(); ++k) {
            CPoint3d premier;
            bool vu = false;
            for (const CPolyVertex* v = pieces[k]->head(); v; v = v->next()) {
                if (vu && std::hypot(v->m_Pt.x - premier.x, v->m_Pt.y - premier.y) < 1e-9) continue;
                if (!vu) premier = v->m_Pt;
                vu = true;
                requete += " " + n(v->m_Pt.x) + " " + n(v->m_Pt.y);
            }
            requete += k + 1 < pieces.size() ? " ;" : " /";
            delete pieces[k];
        }
        gpr_acad_entity r(&db);
        r.repere = c.repere;
        std::vector<cad::Entity*> entites;
        r.entites = &entites;
        EXPECT_EQ(dessine(r, poly, "HACH"), 1);
        r.trace_chemin();
        double aire = 0;
        int triangles = 0;
        for (cad::Entity* e : entites) {
            if (auto* so = cad::objectCast<cad::Solid>(e)) {
                // Back into the contour's plane.
                CPoint3d q[3];
                for (int k = 0; k < 3; ++k) {
                    q[k] = CPoint3d(so->pointAt(k).x, so->pointAt(k).y, so->pointAt(k).z);
                    if (c.repere) c.repere->ApplyToPt(q[k]);
                    requete += " " + n(q[k].x) + " " + n(q[k].y);
                    EXPECT_NEAR(q[k].z, 0, 1e-9);
                }
                aire += std::fabs((q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y)) / 2;
                ++triangles;
            }
            delete e;
        }
        ASSERT_GT(triangles, 0);
        const auto reponse = wyntest::nombres(wyntest::oracle("hachures_oracle.py", requete + "\n"));
        ASSERT_EQ(reponse.size(), size_t(triangles) + 1);
        for (int k = 0; k < triangles; ++k) EXPECT_EQ(reponse[k], 1) << "triangle " << k;
        // Vertices are kept to 0.1 mm: the area within 1e-6 m².
        EXPECT_NEAR(aire, reponse.back(), 1e-6);
    }
}

TEST_F(Hachurage, MeshFillGivesTheGeneralVariablesBackWhenTheBuilderThrows)
{
    ligne("HACH", "1,1000!301,TRAIT,5,100,0,4");
    VariablesGenerales& vg = variables_generales;
    vg.AFF = 1;
    vg.AID = 1;
    vg.ITG = 0;
    vg.TC3 = 7;
    vg.TC4 = 9;
    static VariablesGenerales vues;
    // The mesh's recording hook stands for a mesh that throws.
    terrain_enregistreur = [](AppelTerrain&) -> double {
        vues = variables_generales;
        throw std::runtime_error("maillage");
    };
    CPolyArc3D poly;
    rectangle(poly, 10, 6);
    Rendu r;
    EXPECT_EQ(dessine(r, poly, "HACH"), -2);
    // Set for the builder, back afterwards.
    EXPECT_EQ(vues.AFF, 0);
    EXPECT_EQ(vues.AID, 0);
    EXPECT_EQ(vues.ITG, 1);
    EXPECT_EQ(vues.TC3, 0xFFFF);
    EXPECT_EQ(vues.TC4, 0xFFFF);
    EXPECT_EQ(vg.AFF, 1);
    EXPECT_EQ(vg.AID, 1);
    EXPECT_EQ(vg.ITG, 0);
    EXPECT_EQ(vg.TC3, 7);
    EXPECT_EQ(vg.TC4, 9);
    const size_t a = g_sortie.find("\nprobleme Hachurage HATCH Maillage code 301 Tligne=HACH");
    const size_t b = g_sortie.find("\nprobleme Dessin Hachurage Tligne=HACH");
    ASSERT_NE(a, std::string::npos) << g_sortie;
    ASSERT_NE(b, std::string::npos) << g_sortie;
    EXPECT_LT(a, b);
    // And on the plain way out: the rectangle's two triangles.
    terrain_enregistreur = nullptr;
    gpr_acad_entity r2(&db);
    std::vector<cad::Entity*> entites;
    r2.entites = &entites;
    EXPECT_EQ(dessine(r2, poly, "HACH"), 1);
    r2.trace_chemin();
    EXPECT_EQ(entites.size(), 2u);
    for (cad::Entity* e : entites) delete e;
    EXPECT_EQ(vg.AFF, 1);
    EXPECT_EQ(vg.TC3, 7);
    EXPECT_EQ(vg.TC4, 9);
    vg = VariablesGenerales{};
}

// --- HATCH entities ----------------------------------------------------------------------------

// Every HATCH of a drawing as ezdxf reads it, one line each: x of its
// first loop's first vertex, layer, pattern type and name, solid, associative,
// angle (degrees), scale, spacing of the first pattern line, then each
// path's flags and number of source objects; "LW layer n" counts the
// lightweight polylines by layer; "AUDIT errors".
const char* const kLitHatch = R"(
import sys, ezdxf
from collections import Counter
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
lw = Counter()
for e in doc.modelspace():
    if e.dxftype() == "LWPOLYLINE":
        lw[e.dxf.layer] += 1
    if e.dxftype() != "HATCH":
        continue
    x0 = min(v[0] for v in e.paths[0].vertices)
    esp = 0.0
    if e.pattern and e.pattern.lines:
        o = e.pattern.lines[0].offset
        esp = (o[0] ** 2 + o[1] ** 2) ** 0.5
    chemins = " ".join("%d/%d" % (p.path_type_flags, len(p.source_boundary_objects)) for p in e.paths)
    print("H %g %s %d %s %d %d %.6f %.6f %.6f | %s" % (x0, e.dxf.layer, e.dxf.pattern_type, e.dxf.pattern_name,
          e.dxf.solid_fill, e.dxf.associative, e.dxf.pattern_angle, e.dxf.pattern_scale, esp, chemins))
for k, v in sorted(lw.items()):
    print("LW", k, v)
print("AUDIT", len(aud.errors))
)";

class HatchEntites : public Hachurage {
protected:
    // Draws a 10 x 6 rectangle at x with the line in the render mode; the
    // entities not in the drawing are counted by colour and dropped.
    void dessineA(double x, const char* texte, int mode, std::vector<int>* couleurs = nullptr)
    {
        const std::string nom = "H" + std::to_string(static_cast<int>(x));
        ligne(nom.c_str(), texte);
        p->representation = mode;
        CPolyArc3D poly;
        wyntest::remplit(poly, {{x, 0}, {x + 10, 0}, {x + 10, 6}, {x, 6}});
        poly.setClosed(true);
        gpr_acad_entity r(&db);
        std::vector<cad::Entity*> entites;
        r.entites = &entites;
        EXPECT_EQ(dessine(r, poly, nom.c_str()), 1) << texte;
        r.trace_chemin();
        for (cad::Entity* e : entites) {
            if (e->objectId().isNull()) {
                if (couleurs) couleurs->push_back(e->colorIndex());
                delete e;
            }
        }
    }
    void texte(double x, double y, const char16_t* t)
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        auto* e = new cad::Text();
        e->setPosition({x, y, 0});
        e->setHeight(0.5);
        e->setTextString(t);
        ms->appendEntity(e);
        e->close();
    }
    std::string lis()
    {
        EXPECT_TRUE(sys::createDirectories("C:\\hachures"));
        EXPECT_EQ(db.saveAs("C:\\hachures\\h.dxf"), cad::eOk);
        return python(kLitHatch, "C:\\hachures\\h.dxf");
    }
};

TEST_F(HatchEntites, PatternKindsAnglesScalesAndSpacings)
{
    // 302: name, colour, A, B (option bits), C (scale or spacing).
    dessineA(0, "1,1000!302,u$x,5,100,0,2", 5);
    dessineA(20, "1,1000!302,F$MOTIF,5,150,0,2", 5);
    dessineA(40, "1,1000!302,f$ansi31,5,100,0,2", 5);
    dessineA(60, "1,1000!302,ANSI31,5,100,0,2", 5);
    // Option bit 4: the scale times the fifth scale.
    dessineA(80, "1,1000!302,ANSI31,5,100,4,2", 5);
    // 301 in render mode 5: "U$" at C x fifth scale, "SOLID".
    dessineA(100, "1,1000!301,TRAIT,5,0,0,20", 5);
    dessineA(120, "1,1000!301,TRAIT,5,100,0,4", 5);
    const std::string lu = lis();
    const char* const attendus[] = {
        "H 0 ZONE$H_BATI 0 _USER 0 0 0.000000 1.000000 2.000000 | 3/0",
        "H 20 ZONE$H_BATI 2 MOTIF 0 0 45.000000 1.000000",
        "H 40 ZONE$H_BATI 1 F$ANSI31 0 0 0.000000 2.000000",
        "H 60 ZONE$H_BATI 1 ANSI31 0 0 0.000000 2.000000",
        "H 80 ZONE$H_BATI 1 ANSI31 0 0 0.000000 0.200000",
        "H 100 ZONE$H_BATI 0 _USER 0 0 -90.000000 1.000000 2.000000 | 3/0",
        "H 120 ZONE$H_BATI 1 SOLID 1 0",
        "AUDIT 0",
    };
    for (const char* a : attendus) EXPECT_NE(lu.find(a), std::string::npos) << a << "\n" << lu;
}

TEST_F(HatchEntites, IslandsAndAssociativeBoundaries)
{
    // Texts inside the first rectangle (one of them 60 times: 50 islands at
    // most), one outside.
    for (int k = 0; k < 60; ++k) texte(2 + 0.1 * k, 2, u"T");
    texte(50, 50, u"DEHORS");
    // An insert inside with an attribute, one outside with its attribute
    // inside: only the first gives its attribute.
    {
        cad::ObjectPtr<cad::BlockTable> t(db.blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(u"BORNE");
        cad::ObjectId bid;
        t->add(bid, b);
        b->close();
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        for (const double bx : {25.0, 45.0}) {
            auto* ref = new cad::BlockReference({bx, 3, 0}, bid);
            ms->appendEntity(ref);
            auto* a = new cad::Attribute;
            a->setTag(u"NUM");
            a->setTextString(u"12");
            a->setHeight(0.5);
            a->setPosition({23, 2, 0});
            ref->appendAttribute(a);
            a->close();
            ref->close();
        }
    }
    // Render mode 6: islands (texts, attributes), not associative.
    dessineA(0, "1,1000!301,TRAIT,5,0,0,20", 6);
    dessineA(20, "1,1000!301,TRAIT,5,0,0,20", 6);
    // 7: associative on a boundary polyline, no islands; 8: both.
    dessineA(40, "1,1000!301,TRAIT,5,0,0,4", 7);
    dessineA(60, "1,1000!301,TRAIT,5,0,0,4", 8);
    const std::string lu = lis();
    std::string iles;
    for (int k = 0; k < 50; ++k) iles += " 11/1";
    EXPECT_NE(lu.find("H 0 ZONE$H_BATI 0 _USER 0 0 -90.000000 1.000000 2.000000 | 3/0" + iles + "\n"),
              std::string::npos)
        << lu;
    EXPECT_NE(lu.find("H 20 ZONE$H_BATI 0 _USER 0 0 -90.000000 1.000000 2.000000 | 3/0 11/1\n"), std::string::npos)
        << lu;
    EXPECT_NE(lu.find("H 40 ZONE$H_BATI 1 SOLID 1 1 0.000000 1.000000 0.000000 | 3/1\n"), std::string::npos) << lu;
    EXPECT_NE(lu.find("H 60 ZONE$H_BATI 1 SOLID 1 1 0.000000 1.000000 0.000000 | 3/1\n"), std::string::npos) << lu;
    EXPECT_NE(lu.find("LW ZONE$CONTOUR_HATCH 2"), std::string::npos) << lu;
    EXPECT_NE(lu.find("AUDIT 0"), std::string::npos) << lu;
}

TEST_F(HatchEntites, OptionBits3SuppressTheLaterBorders)
{
    std::vector<int> couleurs;
    dessineA(0, "1,1000!300,TRAIT,3,0!302,ANSI31,5,100,3,1!300,TRAIT,4,0", 5, &couleurs);
    EXPECT_NE(std::find(couleurs.begin(), couleurs.end(), 3), couleurs.end());
    EXPECT_EQ(std::find(couleurs.begin(), couleurs.end(), 4), couleurs.end());
    // Without bit 2 the later border is drawn.
    couleurs.clear();
    dessineA(20, "1,1000!300,TRAIT,3,0!302,ANSI31,5,100,1,1!300,TRAIT,4,0", 5, &couleurs);
    EXPECT_NE(std::find(couleurs.begin(), couleurs.end(), 4), couleurs.end());
    const std::string lu = lis();
    EXPECT_NE(lu.find("H 0 ZONE$H_BATI 1 ANSI31 0 1 0.000000 1.000000 0.000000 | 3/1"), std::string::npos) << lu;
    // The boundary polylines of 302 go to the body layer.
    EXPECT_NE(lu.find("LW ZONE$BATI 2"), std::string::npos) << lu;
}

TEST_F(HatchEntites, DisplayContextAddsNothing)
{
    ligne("HACH", "1,1000!302,ANSI31,5,100,3,1!301,TRAIT,5,0,0,4");
    p->representation = 8;
    CPolyArc3D poly;
    rectangle(poly, 10, 6);
    struct Contexte : wyntest::Enregistreur {
        int remplis = 0;
        void emitLoops(const std::vector<std::vector<cad::Point3>>&, const cad::Vector3&) override { ++remplis; }
    } ctx;
    Rendu r;
    r.set_draw(&ctx);
    const size_t avant = db.objectCount();
    EXPECT_EQ(dessine(r, poly, "HACH"), 1);
    r.trace_chemin();
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    EXPECT_TRUE(ms->entityIds().empty());
    // The linetype and layer lookups may add table records, no entity.
    EXPECT_GE(db.objectCount(), avant);
    // The solid hatch drew itself into the context.
    EXPECT_EQ(ctx.remplis, 1);
}

}  // namespace
