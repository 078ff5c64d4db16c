// The DMPC parcel computation: parcels and divisions drawn as polylines
// in the vector base, centroid blocks as records; surfaces against
// shapely, listing and summary lines as text, the parcel database as a
// SQLite file read back with the sqlite3 shell.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Database.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/LecturesDMPC.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/XData.h"

using namespace cadtest;

namespace {

// The bulge belongs to the side leaving this vertex towards the next one. It is the tangent of a
// quarter of the arc's angle, so 0 gives a straight side, and a positive value an arc turning
// counterclockwise.
struct Sommet {
    double x, y, renflement = 0;
};

// A closed polyline through the vertices.
_UENT* polyligne(const std::vector<Sommet>& s)
{
    _UENT* p = enregistrement("POLYLINE");
    // Group 70 is a 16-bit flag word in which bit 1 closes the polyline. The value goes in through
    // a pointer, so the variable must have exactly that width.
    const int16_t ferme = 1;
    e_write(p, 70, &ferme);
    for (const Sommet& k : s) {
        _UENT* v = e_ajoute(2, p);
        char t[8] = "VERTEX";
        e_write(v, 0, t);
        const double q[3] = {k.x, k.y, 0};
        e_write(v, 10, q);
        e_write(v, 42, &k.renflement);
    }
    // The end of sequence goes in after the last vertex. The finished record belongs to the
    // caller, who frees it with e_libere.
    e_poly_seqend(p);
    return p;
}

std::string f0(double v) { return fundal::formatC("%.0f", v); }

// Fixture holding two empty layers, the document, and one centroid block at a time. A test draws
// the contours, reads a block with bloc, runs calcule, then looks at the block's attributes, the
// divisions in c, and the two texts. The layers belong to the project opened by the base fixture,
// so its SetUp has to come first.
struct Calcul : wyntest::BaseDeTest {
    void SetUp() override
    {
        BaseDeTest::SetUp();
        prj = etat_base.courant;
        ASSERT_TRUE(prj);
        parcs = vc_init("PARCS", "*", "*", nullptr, 0, prj);
        lots = vc_init("LOTS", "*", "*", nullptr, 0, prj);
        ASSERT_TRUE(parcs && lots);
        doc.echelle_plan = 1000;
        chtdef.m_Fichiers.clear();
    }
    // The polyline into a layer.
    void trace(Couche* c, const std::vector<Sommet>& s)
    {
        _UENT* p = polyligne(s);
        // A fatal check in a helper leaves only the helper: the test that called it goes on, with
        // the failure recorded.
        ASSERT_GT(vc_integre_entite(p, c), 0);
        // The record is freed before any computation starts, so the contours are found from what
        // the layer took in.
        e_libere(&p);
    }
    // A line into a layer.
    void segment(Couche* c, double x1, double y1, double x2, double y2)
    {
        _UENT* r = enregistrement("LINE");
        const double a[3] = {x1, y1, 0}, q[3] = {x2, y2, 0};
        e_write(r, 10, a);
        e_write(r, 11, q);
        ASSERT_GT(vc_integre_entite(r, c), 0);
        e_libere(&r);
    }
    // A rectangle drawn whole in the parcels and, split at the abscissas
    // given, as lines meeting at their ends in the divisions.
    void rectangle(double x0, double y0, double l, double h, std::vector<double> coupes = {})
    {
        trace(parcs, {{x0, y0}, {x0 + l, y0}, {x0 + l, y0 + h}, {x0, y0 + h}});
        // The abscissas are counted from x0 and must be given in ascending order. Width 99.9 with
        // a cut at 49.9 gives 0, 49.9, 99.9: two cells between three uprights.
        std::vector<double> x = {0};
        x.insert(x.end(), coupes.begin(), coupes.end());
        x.push_back(l);
        // Top and bottom are drawn piece by piece so that a node exists wherever an upright meets
        // them. With no cuts this leaves one piece, the plain rectangle.
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            segment(lots, x0 + x[i], y0, x0 + x[i + 1], y0);
            segment(lots, x0 + x[i], y0 + h, x0 + x[i + 1], y0 + h);
        }
        for (double k : x) segment(lots, x0 + k, y0, x0 + k, y0 + h);
    }
    // A DMPC block read into c.
    void bloc(const char* nom, double x, double y, std::vector<Attribut> a)
    {
        // The previous pointer is overwritten here, so a test reading a second block first resets
        // c and frees b.
        b = centroide(nom, x, y, a);
        ASSERT_EQ(doc.LitCentroDMPC(b, &c), &c);
    }
    // The modes add up as bits, and so do the positive results, which is why many tests mask the
    // result before comparing. The layers are always the fixture's own, and no sheet is passed;
    // the survey test calls CalculeParcelle directly for that.
    int calcule(int modes, uint8_t* communes = nullptr)
    {
        return doc.CalculeParcelle(modes, &c, parcs, lots, communes, &resume, &detail, nullptr);
    }
    // Reads the block itself rather than c, and so shows what the computation wrote back to the
    // drawing record.
    std::string sr(int i) const { return texte_de(attribut(b, ("SR" + std::to_string(i)).c_str())); }
    // A missing attribute reads as an empty text, so a test fails on the comparison instead of
    // following a null pointer.
    static const char* texte_de(_UENT* a) { return a && a->e.texte ? a->e.texte : ""; }
    void TearDown() override
    {
        // The centroid is reset while the block it was read from still exists; the tests that read
        // several blocks keep the same order.
        c.Init();
        e_libere(&b);
        BaseDeTest::TearDown();
    }
    Projet* prj = nullptr;
    Couche *parcs = nullptr, *lots = nullptr;
    CDMPC doc;
    CCentroDMPC c;
    _UENT* b = nullptr;
    CString resume, detail;
};

// Sits between the commune's title and the parcel's line in the summary, and starts with its own
// line break.
const char* kTete =
    "\nNoPar!   REFCAD   !   X,Y Centro  !FOLIO !S.Admin!S.Techn!NC! ST-SA  ! ST-SC  !****!TOL.!ERR. !COMP.! ECH !";

TEST(DMPCCalcul, Tolerance)
{
    // The worked values: sqrt(2 (1e6 1e4 / 1543210 + 1e-6 1e8)) and + S/50
    // for a one-letter section, read back from the summary's TOL column.
    const struct {
        const char* section;
        double attendu;
    } cas[] = {{"AB", std::sqrt(2 * (1e6 * 1e4 / 1543210 + 1e-6 * 1e8))}, {"A", std::sqrt(2 * (1e10 / 1543210 + 100)) + 200}};
    // The layers are null, so no contour is involved: the 10000 of the SCA attribute is the S of
    // the formula. For "AB" the root is 114.7, printed as 115; for "A", 10000 / 50 = 200 is added,
    // giving 315.
    for (const auto& k : cas) {
        CDMPC doc;
        doc.echelle_plan = 1000;
        CCentroDMPC c;
        std::string par = std::string("38") + k.section + "&12";
        _UENT* b = centroide("1PARDMPC", 0, 0,
                             {{"PAR", par.c_str(), 0, -2}, {"SCA", "S=10000 m2", 0, -3}, {"R1", "a", 5, 5}, {"R2", "b", 8, 8}});
        ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
        CString resume;
        EXPECT_EQ(doc.CalculeParcelle(0, &c, nullptr, nullptr, nullptr, &resume, nullptr, nullptr) & 1, 1);
        // TOL. is the 13th column.
        std::vector<std::string> col;
        // The parcel's line is the last one of the summary, after the title and the column heads.
        const std::string ligne = resume.substr(resume.rfind('\n') + 1);
        // Each field is stored when its closing '!' is met, so text after the last '!' is left
        // out. Index 10 is therefore the field after ten separators, the one under TOL. in kTete.
        for (size_t p = 0, q; (q = ligne.find('!', p)) != std::string::npos; p = q + 1) col.push_back(ligne.substr(p, q - p));
        ASSERT_GE(col.size(), 12u) << resume;
        EXPECT_EQ(col[10], fundal::formatC("%4.0f", k.attendu)) << k.section;
        c.Init();
        e_libere(&b);
    }
    // Pins the formula to a plain number, independently of the code under test.
    EXPECT_NEAR(std::sqrt(2 * (1e6 * 1e4 / 1543210 + 1e-6 * 1e8)), 114.7, 0.05);
}

TEST_F(Calcul, CompensationToTheCadastralSurface)
{
    // 4990 + 5000 in a 9990 contour for 10000: both scaled and rounded.
    rectangle(0, 0, 99.9, 100, {49.9});
    bloc("1PARDMPC", 50, 50,
         {{"PAR", "38AB&12", 50, 48}, {"NPAR", "0012", 50, 46}, {"SCA", "S=10000 m2", 50, 44}, {"SUR", "S=0 m2", 50, 42},
          {"R1", "a", 25, 50}, {"R2", "b", 75, 50}});
    ASSERT_EQ(c.nb_divisions, 2);
    EXPECT_EQ(calcule(1 | 8), 1);
    // 4990 x 10000 / 9990 = 4994.995 and 5000 x 10000 / 9990 = 5005.005. Rounded, they still add
    // up to 10000, so no remainder has to be placed.
    EXPECT_EQ(sr(1), "a=4995 m2");
    EXPECT_EQ(sr(2), "b=5005 m2");
    // SUR receives the measured 9990, not the cadastral 10000 the divisions were scaled to.
    EXPECT_EQ(texte_de(attribut(b, "SUR")), std::string("S=9990 m2"));
    // Compensation changes the texts only: the divisions keep their raw surfaces, which the
    // technical record and the listing show beside the corrections.
    EXPECT_NEAR(c.divisions[0]->surf_calculee, 4990, 1e-6);
    EXPECT_NEAR(c.divisions[1]->surf_calculee, 5000, 1e-6);
    // Reading the figures from the left: cadastral 10000, measured 9990, two divisions, a
    // difference of -10, then 0 once compensated. The tolerance is 115 and the compensation 10, at
    // scale 1000.
    EXPECT_EQ(resume, std::string("\n**** Commune No : 38") + kTete +
                          "\n 0012!AB 0012     !          25,50!      !  10000!   9990! 2!     -10!       0!    ! 115!    0!"
                          "   10! 1000!  a=4995;b=5005;");
    char t[200];
    xd_lit_texte(b, "STECHNIQUE", t, sizeof t);
    // Each division is stored as its raw surface and its correction, here 4990 with 5 and 5000
    // with 5.
    EXPECT_STREQ(t, "a=4990:5;b=5000:5;");
    xd_lit_texte(b, "OBSERV", t, sizeof t);
    EXPECT_STREQ(t, "");
    // The listing of the first division, every column.
    const std::string tirets(79, '-');
    EXPECT_NE(detail.find("\nParcelle:AB 0012 Surface Cadastrale = 10000 m2  Tolérance = 115 Tol*Coef=115"), std::string::npos)
        << detail;
    EXPECT_NE(detail.find("\n" + tirets + "\n*** a       Coord. X    Coord. Y  Gisement  Distance  S.brute    Comp.   S.Comp   S.Retenue"),
              std::string::npos)
        << detail;
    // The four figures are the raw surface, the correction, the compensated surface, and the one
    // retained. The empty text padded to 52 places them under their heads.
    EXPECT_NE(detail.find(fundal::formatC("\n%52s %8.0f %8.0f %8.0f %8.0f", "", 4990.0, 5.0, 4995.0, 4995.0)), std::string::npos);
    EXPECT_NE(detail.find(fundal::formatC("\n   EC = %-8.0f %35s %8.0f %8.0f %8.0f %8.0f\n", 0.0, "", 9990.0, 10.0, 10000.0, 10000.0) +
                          std::string(79, '=')),
              std::string::npos)
        << detail;
    // A vertex line: 8 blanks (no semi number), x, y, bearing and distance.
    EXPECT_NE(detail.find(fundal::formatC("\n%8s %11.3f %11.3f %9.4f %9.4f", "", 0.0, 0.0, 0.0, 100.0)), std::string::npos) << detail;
}

TEST_F(Calcul, RemainderZz)
{
    // The same drawing as in the compensation test; only the second label differs, so the change
    // in the results comes from "zz".
    rectangle(0, 0, 99.9, 100, {49.9});
    bloc("1PARDMPC", 50, 50,
         {{"PAR", "38AB&12", 50, 48}, {"NPAR", "0012", 50, 46}, {"SCA", "S=10000 m2", 50, 44}, {"R1", "a", 25, 50},
          {"R2", "zz", 75, 50}});
    // Marked: the remainder's raw surface is 0, below 2 m2.
    EXPECT_EQ(calcule(1 | 8), 3);
    // The named division keeps its raw 4990 instead of being scaled, and the remainder takes 10000
    // - 4990 = 5010, although its own contour measures 5000.
    EXPECT_EQ(sr(1), "a=4990 m2");
    EXPECT_EQ(sr(2), "zz=5010 m2");
    // The two stars go with bit 2 of the result, which makes it 3 instead of 1.
    EXPECT_NE(resume.find("**<1/10e:a=4990;zz=5010;"), std::string::npos) << resume;
    EXPECT_NE(detail.find(fundal::formatC("\n%52s %8.0f %8.0f %8.0f %8.0f", "Regle du 1/10 ème ", 0.0, 5010.0, 5010.0, 5010.0)),
              std::string::npos)
        << detail;
}

TEST_F(Calcul, TenthRuleOnAPlot)
{
    // 9500 + 490 in 9990 for 10000: 490 is less than a tenth, the largest
    // division absorbs the difference.
    rectangle(0, 0, 99.9, 100, {95});
    bloc("1TER", 50, 50, {{"PAR", "38AB&12", 50, 48}, {"SCA", "S=10000", 50, 44}, {"R1", "a", 25, 50}, {"R2", "b", 97, 50}});
    EXPECT_EQ(calcule(1), 1);
    // The missing 10 goes whole to the larger division: 9500 + 10 = 9510, while 490 stays as
    // measured. The texts written to this block carry no unit.
    EXPECT_EQ(sr(1), "a=9510");
    EXPECT_EQ(sr(2), "b=490");
    EXPECT_NE(resume.find("<1/10e:a=9510;b=490;"), std::string::npos) << resume;
}

TEST_F(Calcul, RoundingQuestionForASmallDivision)
{
    for (int oui : {0, 1}) {
        SCOPED_TRACE(oui);
        // The second pass needs empty layers again, or the rectangle would be drawn over the first
        // one. SetUp then fetches the new project and remakes both layers in it.
        prj_reinit_base();
        SetUp();
        // A surface of 0.3 x 1 = 0.30, which plain rounding would bring to 0.
        rectangle(0, 0, 0.3, 1);
        bloc("1PARDMPC", 0.1, 0.5, {{"PAR", "38AB&12", 0, -2}, {"NPAR", "0012", 0, -3}, {"R1", "a", 0.15, 0.5}});
        ui::Driver d;
        // The answer is queued before the computation, since the box opens inside the call.
        d.answer(oui ? sys::IDYES : sys::IDNO);
        calcule(1);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "ARRONDIR à 1 M2 l'Ilot : AB&0012 S=0.30 (Si NON >> S=0)");
        // Yes keeps the division at 1 m2; no lets it fall to 0.
        EXPECT_EQ(sr(1), oui ? "a=1 m2" : "a=0 m2");
        c.Init();
        e_libere(&b);
    }
}

TEST_F(Calcul, ExcludedAndIncludedLetters)
{
    for (int modes : {0, 32}) {
        // Nothing is drawn in the layers here, so the surfaces come out as 0 and only the labels
        // matter. Mode 32 leaves the letters as they were typed.
        bloc("1PARDMPC", 0, 0, {{"PAR", "38AB&12", 0, -2}, {"R1", "be", 5, 5}, {"R2", "ci", 8, 8}, {"R3", "ae", 9, 9}});
        calcule(modes);
        if (modes == 0) {
            // A final e or i after the division's letter is turned into a word, and the SR text
            // then uses the bare letter: "be" becomes "b(Exclu)" and its surface "b=0 m2".
            EXPECT_EQ(texte_de(attribut(b, "R1")), std::string("b(Exclu)"));
            EXPECT_EQ(texte_de(attribut(b, "R2")), std::string("c(Inclus)"));
            EXPECT_EQ(texte_de(attribut(b, "R3")), std::string("a(Exclu)"));
            EXPECT_EQ(sr(1), "b=0 m2");
        } else {
            EXPECT_EQ(texte_de(attribut(b, "R1")), std::string("be"));
            EXPECT_EQ(texte_de(attribut(b, "R2")), std::string("ci"));
        }
        c.Init();
        e_libere(&b);
    }
}

TEST_F(Calcul, ContourSurfacesAgainstShapely)
{
    // A parcel with a bulged side (arc outwards) and a concave notch.
    const std::vector<Sommet> s = {{0, 0}, {60, 0}, {60, 40, 0.3}, {0, 40}, {0, 30}, {20, 30}, {20, 10}, {0, 10}};
    // The same outline goes to both layers, so the parcel and its one division must give the same
    // surface. The straight part is 60 x 40 less a notch of 20 x 20, that is 2000, and the arc
    // adds about 366.
    trace(parcs, s);
    trace(lots, s);
    bloc("1PARDMPC", 30, 20, {{"PAR", "38AB&12", 30, 18}, {"R1", "a", 40, 20}});
    calcule(1);
    // The arc's segment is cut out of a finely divided disc and joined to the straight outline.
    // The chord of 60 with bulge 0.3 has a radius of 54.5. The script does not read its argument.
    const std::string attendu = python(R"(import sys, math
from shapely.geometry import Polygon, Point
from shapely.ops import unary_union
s = [(0,0,0),(60,0,0),(60,40,0.3),(0,40,0),(0,30,0),(20,30,0),(20,10,0),(0,10,0)]
poly = Polygon([(x, y) for x, y, _ in s])
for i, (x, y, b) in enumerate(s):
    if b == 0: continue
    x2, y2, _ = s[(i + 1) % len(s)]
    c = math.hypot(x2 - x, y2 - y); t = 4 * math.atan(b); r = c / (2 * math.sin(t / 2))
    mx, my = (x + x2) / 2, (y + y2) / 2
    d = r * math.cos(t / 2); nx, ny = (y2 - y) / c, -(x2 - x) / c  # the centre lies left of travel for b > 0
    cx, cy = mx - nx * d, my - ny * d
    disque = Point(cx, cy).buffer(abs(r), resolution=1 << 17)
    # The segment: the disc beyond the chord, on the bulge's side.
    demi = Polygon([(x, y), (x2, y2), (x2 + nx * 4 * r, y2 + ny * 4 * r), (x + nx * 4 * r, y + ny * 4 * r)])
    segment = disque.intersection(demi)
    poly = unary_union([poly, segment]) if b > 0 else poly.difference(segment)
print("%.6f" % poly.area)
)",
                                       "x");
    EXPECT_EQ(fundal::formatC("%.6f\n", c.surface), attendu);
    EXPECT_EQ(fundal::formatC("%.6f\n", c.divisions[0]->surf_calculee), attendu);
}

// Survey mode through a Helmert sheet: the division points are terrain
// points, brought back to the plan through the sheet's inverse. The sheet
// is numpy's least-squares Helmert fit of four noisy measures; the
// expected surfaces are shapely's of the divisions holding the points
// numpy maps back.
TEST_F(Calcul, SurveyModeThroughTheSheetsInverse)
{
    // The plan lies between 0 and 100, while the label points below are near (1000, 2000), so they
    // can meet a contour only after being mapped back.
    rectangle(0, 0, 99.9, 100, {49.9});
    // Twelve numbers come back: the six coefficients of the sheet, then for each of two points its
    // terrain x, its terrain y and the surface of the division holding it.
    const std::vector<double> r = wyntest::nombres(python(R"(import numpy as np
from shapely.geometry import Point, box
loc = np.array([(0, 0), (100, 0), (100, 100), (0, 100)], float)
t, s = 0.3, 1.0002
X = s * (np.cos(t) * loc[:, 0] - np.sin(t) * loc[:, 1]) + 1000 + np.array([0.02, -0.01, 0.015, -0.02])
Y = s * (np.sin(t) * loc[:, 0] + np.cos(t) * loc[:, 1]) + 2000 + np.array([-0.01, 0.02, -0.015, 0.01])
# X = a x - b y + tx, Y = b x + a y + ty
M = np.zeros((8, 4)); L = np.zeros(8)
for i, (x, y) in enumerate(loc):
    M[2 * i] = (x, -y, 1, 0); L[2 * i] = X[i]
    M[2 * i + 1] = (y, x, 0, 1); L[2 * i + 1] = Y[i]
a, b, tx, ty = np.linalg.lstsq(M, L, rcond=None)[0]
A = np.array([[a, -b], [b, a]])
divisions = [box(0, 0, 49.9, 100), box(49.9, 0, 99.9, 100)]
out = [a, -b, tx, b, a, ty]
for P in ((1010.0, 2020.0), (1040.0, 2060.0)):
    x, y = np.linalg.solve(A, np.array(P) - (tx, ty))
    out += [P[0], P[1], [d.area for d in divisions if d.contains(Point(x, y))][0]]
print(' '.join('%.12f' % v for v in out))
)",
                                                       "x"));
    ASSERT_EQ(r.size(), 12u);
    CCalPlani::CFeuille f;
    // Two rows of three, a, -b, tx and b, a, ty, which take plan coordinates to terrain ones. The
    // computation needs the opposite way.
    std::copy(r.begin(), r.begin() + 6, f.m_Coef);
    bloc("1PARDMPC", r[6], r[7],
         {{"PAR", "38AB&12", r[6], r[7] - 2}, {"NPAR", "0012", r[6], r[7] - 4}, {"R1", "A", r[6], r[7]}, {"SR1", "A=0", r[6], r[7] - 1},
          {"R2", "B", r[9], r[10]}, {"SR2", "B=0", r[9], r[10] - 1}});
    // This flag, and not the presence of a sheet, turns the mapping on: the second half of the
    // test passes the same sheet with the flag at 0 and gets no contour.
    doc.helmert = 1;
    EXPECT_EQ(doc.CalculeParcelle(24, &c, parcs, lots, nullptr, &resume, &detail, &f) & 1, 1);
    // The first point comes back at x near 15.5, left of the cut at 49.9, and the second near
    // 55.9, right of it. That gives 4990 and 5000.
    EXPECT_EQ(sr(1), "A=" + f0(r[8]) + " m2");
    EXPECT_EQ(sr(2), "B=" + f0(r[11]) + " m2");
    EXPECT_NE(detail.find("S.Apentés"), std::string::npos) << detail;
    // Without the sheet's inverse the terrain points lie outside the plan:
    // no contour, the surfaces stay as they were.
    c.Init();
    e_libere(&b);
    bloc("1PARDMPC", r[6], r[7],
         {{"PAR", "38AB&12", r[6], r[7] - 2}, {"R1", "A", r[6], r[7]}, {"SR1", "A=0", r[6], r[7] - 1}});
    doc.helmert = 0;
    wyntest::Sortie sortie;
    doc.CalculeParcelle(24, &c, parcs, lots, nullptr, &resume, &detail, &f);
    EXPECT_EQ(sr(1), "A=0");
}

// Numbering on: the divisions' corners numbered "A" from the next number,
// each once, into the document's semi layer; the parcel's corners, all
// numbered by then, get none; the listing's vertex lines carry them.
TEST_F(Calcul, SemiNumberingOfTheDivisionsCorners)
{
    rectangle(0, 0, 99.9, 100, {49.9});
    Couche* semi = vc_init("$PointsSemi", "*", "*", "1,15", 0, prj);
    ASSERT_TRUE(semi);
    doc.calques_semi[0] = semi;
    doc.numeroter = 1;
    // Holds the last number already used: from 40 the first corner becomes A41, and six corners
    // leave it at 46.
    doc.premier_no = 40;
    bloc("1PARDMPC", 50, 50, {{"PAR", "38AB&12", 50, 48}, {"NPAR", "0012", 50, 46}, {"R1", "a", 25, 50}, {"R2", "b", 75, 50}});
    EXPECT_EQ(calcule(1 | 8) & 1, 1);
    std::vector<std::string> lus;
    // A null vector starts the walk through the layer, and a null result ends it.
    for (Vecteur* v = vect_suivant(semi, nullptr); v; v = vect_suivant(semi, v)) {
        int32_t ip[3];
        // The three stored integers are copied as bytes, which asks nothing of the field's
        // alignment. They are base units, turned into project coordinates just after.
        std::memcpy(ip, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof ip);
        double p[3];
        prj_base_vers_pt(p, ip, prj);
        int l = 0;
        const char* t = static_cast<const char*>(vect_attribut(v, 1, &l));
        // The attribute comes with a length, so the read is bounded by it and does not count on a
        // closing zero.
        lus.push_back(fundal::formatC("%.1f,%.1f ", p[0], p[1]) + std::string(t ? t : "", t ? strnlen(t, l) : 0));
    }
    std::sort(lus.begin(), lus.end());
    std::vector<std::string> numeros;
    // Numbers and corners are compared apart, so the test does not fix which corner gets which
    // number, only that none is missing or given twice.
    for (const std::string& l : lus) numeros.push_back(l.substr(l.find(' ') + 1));
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, (std::vector<std::string>{"A41", "A42", "A43", "A44", "A45", "A46"}));
    std::vector<std::string> coins;
    for (const std::string& l : lus) coins.push_back(l.substr(0, l.find(' ')));
    // Two divisions of four corners share the two on the cut at 49.9: 4 + 4 - 2 = 6 points. The
    // parcel's own four corners are among them.
    EXPECT_EQ(coins, (std::vector<std::string>{"0.0,0.0", "0.0,100.0", "49.9,0.0", "49.9,100.0", "99.9,0.0", "99.9,100.0"}));
    EXPECT_EQ(doc.premier_no, 46);
    // The listing's line of the corner (0, 0) carries its number.
    const std::string n00 = lus[0].substr(lus[0].find(' ') + 1);
    EXPECT_NE(detail.find(fundal::formatC("\n%8s %11.3f %11.3f", n00.c_str(), 0.0, 0.0)), std::string::npos) << detail;
    // The document is a member and outlives TearDown, so it is not left holding a layer of the
    // project.
    doc.calques_semi[0] = nullptr;
}

// The divisions' contours written to the side database: a right of way
// on "E_EMPR_C", a remainder on "E_REST_C", each with its "NO-TRES"
// reference. The side database saved and read back by ezdxf, its areas by
// shapely.
TEST_F(Calcul, SideDatabaseContoursOfTheDivisions)
{
    rectangle(0, 0, 99.9, 100, {49.9});
    // The plug-in's polyline class, as its loading registers it: the
    // contours are made of it.
    wyntest::enregistrePolys();
    // Puts the shared factory and the carto tables back even when a fatal check leaves the test
    // early. Being declared before the side database, it is destroyed after it, so the class stays
    // registered while the database is taken down.
    struct Fin {
        ~Fin()
        {
            poly_fabrique = nullptr;
            carto_decharge();  // the carto tables its drawing loads
        }
    } fin;
    std::unique_ptr<cad::Database> annexe(db_nouvelle(true, true));
    ASSERT_TRUE(annexe);
    doc.base_annexe = annexe.get();
    bloc("1TER", 50, 50,
         {{"PAR", "38AB&12", 50, 48}, {"NPAR", "3", 50, 46}, {"SCA", "S=9990", 50, 44}, {"R1", "E", 25, 50},
          {"SR1", "E=0", 25, 48}, {"R2", "R", 75, 50}, {"SR2", "R=0", 75, 48}});
    EXPECT_EQ(calcule(1) & 1, 1);
    // The document only borrows the side database, which ends with this test while the document
    // lives on in the fixture.
    doc.base_annexe = nullptr;
    const std::string dxf = tavik::test::rootPath() + "/annexe_dmpc.dxf";
    // The database must be written out before the test ends, as ezdxf reads the file and not the
    // memory.
    ASSERT_EQ(a_dwg_sauve_version(annexe.get(), sys::windowsPath(dxf).c_str(), 2), cad::eOk);
    // The plug-in's class is no entity ezdxf knows: its tags read as such.
    const std::string lu = python(
        "import sys, ezdxf\n"
        "from shapely.geometry import Polygon\n"
        "l = []\n"
        "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
        "    t = [(c.code, c.value) for sc in e.xtags.subclasses for c in sc]\n"
        "    calque = next(v for c, v in t if c == 8)\n"
        "    p = Polygon([(v[0], v[1]) for c, v in t if c == 10])\n"
        "    x = '|'.join(str(v.value) for v in e.get_xdata('WYN')) if e.has_xdata('WYN') else '-'\n"
        "    l.append('%s %s %s %.6f' % (e.dxftype(), calque, x, p.area))\n"
        "print('\\n'.join(sorted(l)))\n",
        dxf);
    // The reference joins the commune on four digits, the parcel number and the division's letter.
    // The areas are the contours' own, 49.9 x 100 and 50 x 100.
    EXPECT_EQ(lu, "TAVIKPOLY E_EMPR_C NO-TRES$0038&3/E 4990.000000\nTAVIKPOLY E_REST_C NO-TRES$0038&3/R 5000.000000\n");
}

TEST(DMPCLectures, Readers)
{
    EXPECT_EQ(dmpc_danum_ndefi("a=12;b=AB&13;c=;", "a"), 12);
    // A section before the number is skipped: "AB&13" gives 13.
    EXPECT_EQ(dmpc_danum_ndefi("a=12;b=AB&13;c=;", "b"), 13);
    EXPECT_EQ(dmpc_danum_ndefi("a=12;b=AB&13;c=;", "c"), 0);
    // The name must match whole: the "a=" ending "ba=7" does not count.
    EXPECT_EQ(dmpc_danum_ndefi("ba=7;a=8", "a"), 8);
    // With no entry for "A0" the reader falls back on "A"; when both exist, as in the next case,
    // the exact name wins.
    EXPECT_EQ(dmpc_danum_ndefi("A=5;", "A0"), 5);
    EXPECT_EQ(dmpc_danum_ndefi("A0=6;A=5;", "A0"), 6);
    EXPECT_EQ(dmpc_danum_ndefi(nullptr, "a"), 0);
    EXPECT_EQ(dmpc_nombre_sr("a=1234 m2"), 1234);
    // A text with no equals sign is read as the number itself.
    EXPECT_EQ(dmpc_nombre_sr("56"), 56);
    // The sign counts even with a blank between it and the digits.
    EXPECT_EQ(dmpc_nombre_observ("Erreur Cadastre = - 12"), -12);
    EXPECT_EQ(dmpc_nombre_observ("sans"), 0);
    EXPECT_EQ(dmpc_lettre_exclu("be"), "b(Exclu)");
    // The suffix is recognised after one or two letters. A lone "e" is itself a division's letter,
    // and a text as long as "abce" is left alone.
    EXPECT_EQ(dmpc_lettre_exclu("abi"), "ab(Inclus)");
    EXPECT_EQ(dmpc_lettre_exclu("e"), "e");
    EXPECT_EQ(dmpc_lettre_exclu("abce"), "abce");
    // Dots and slashes become underscores, as do backslashes, colons and control characters, so a
    // name cannot lead into another directory.
    EXPECT_EQ(dmpc_partie_nom("../X"), "___X");
    EXPECT_EQ(dmpc_partie_nom("a\\b:c\x01"), "a_b_c_");
}

// The parcel database: the commune's rows purged once, the state rows of
// the parcel, its record, the terrier check, the refused table and a
// failing insert.
struct CalculBase : Calcul {
    // Two parcels of the same folio are entered, then the drawing gets three divisions, 49.9, 30.1
    // and 19.9 wide.
    void SetUp() override
    {
        Calcul::SetUp();
        base = baseParcelles({"ALTER TABLE ZEVETATPARC ADD ZTerrier TEXT(5)",
                              "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (38, 'AB', '0012', '00123', 10000)",
                              "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (38, 'AB', '0013', '00123', 500)"});
        rectangle(0, 0, 99.9, 100, {49.9, 80});
    }
    // The block has no SCA attribute, so the 10000 used for compensation comes from the parcel's
    // row in PApport. DANUM names a and b but not c, whose NDEFI is then 0.
    void centroDB()
    {
        bloc("1PARDMPC", 50, 50,
             {{"PAR", "38AB&12", 50, 48}, {"NPAR", "0012", 50, 46}, {"NTER", "T1", 50, 44}, {"DANUM", "a=AB&101;b=102;", 50, 42},
              {"R1", "a", 25, 50}, {"R2", "b", 60, 50}, {"R3", "c", 90, 50}});
    }
    // The order by letter makes the text comparable whatever the order of insertion.
    std::string lignes(const std::string& table)
    {
        return sqlite(base, "select OIndex, ERELIQ, SURF, NDEFI, NoPLAN, ZTerrier from " + table + " order by ERELIQ collate binary");
    }
    std::string base;
};

TEST_F(CalculBase, StateRowsAndRecord)
{
    // One row of the parcel itself and one of its neighbour in the folio under another terrier;
    // left in place, they would count as a double and a mismatch.
    sqlite(base, "insert into ZEVETATPARC values (1, 'x', 1, 0, 12, 'T1'); insert into ZEVETATPARC values (2, 'y', 2, 0, 13, 'T9')");
    centroDB();
    // One mark for each commune number, kept by the caller between calls. A zero means the
    // commune's rows are still to be purged, so the array must start cleared.
    uint8_t communes[500] = {};
    wyntest::Sortie sortie;
    const int r = calcule(1 | 2 | 4, communes);
    EXPECT_EQ(communes[38], 1);
    // The commune's rows went before the parcel's were written: no other
    // parcel of the folio keeps a terrier, and no row was there to double.
    EXPECT_EQ(r, 1) << wyntest::texte() << resume;
    // The raw 4990, 3010 and 1990 are scaled by 10000 / 9990 to 4995, 3013 and 1992, which again
    // add up to 10000.
    EXPECT_EQ(lignes("ZEVETATPARC"), "1|a|4995.0|101|12|T1\n1|b|3013.0|102|12|T1\n1|c|1992.0|0|12|T1\n");
    EXPECT_EQ(sqlite(base, "select ASurface, AXyCentro, AObservTech from PApport where AIndex=1"), "9990.0|50,50|\n");
    EXPECT_NE(resume.find("  a=4995;b=3013;c=1992;"), std::string::npos) << resume;
    // Again in the same run: the rows counted before being replaced.
    c.Init();
    e_libere(&b);
    centroDB();
    // The mark for commune 38 is already set, so nothing is purged this time. The three rows of
    // the first call are found, which raises bit 2, and the table still ends with three rows and
    // not six.
    EXPECT_EQ(calcule(1 | 2 | 4, communes) & 2, 2);
    EXPECT_NE(resume.find("**P.Double:a=4995;"), std::string::npos) << resume;
    EXPECT_EQ(lignes("ZEVETATPARC"), "1|a|4995.0|101|12|T1\n1|b|3013.0|102|12|T1\n1|c|1992.0|0|12|T1\n");
}

TEST_F(CalculBase, TerrierMismatchAndMissingParcel)
{
    sqlite(base, "insert into ZEVETATPARC values (2, 'y', 2, 0, 13, 'T9')");
    centroDB();
    wyntest::Sortie sortie;
    // No commune array is passed, so no purge takes place and the neighbour's T9 row is still
    // there to clash with T1. That raises bit 4 beside bit 1.
    EXPECT_EQ(calcule(1 | 2 | 4) & 5, 5);
    EXPECT_NE(doc.erreurs.find("\n***ERREUR Terrier!! Commune:38 Parcelle:AB&0012  Folios:00123 sur les Terrier T1 et T9 "),
              std::string::npos)
        << doc.erreurs;
    c.Init();
    e_libere(&b);
    // Parcel 0099 has no row in PApport, which is reported through bit 2, the document's error
    // text and the console.
    bloc("1PARDMPC", 50, 50, {{"PAR", "38AB&99", 50, 48}, {"NPAR", "0099", 50, 46}, {"R1", "a", 25, 50}});
    EXPECT_EQ(calcule(1 | 2 | 4) & 2, 2);
    EXPECT_NE(doc.erreurs.find("\n***ERREUR Parcelle!! Commune:38 Parcelle:AB&0099  Non trouvée en Administratif"),
              std::string::npos);
    EXPECT_NE(wyntest::texte().find("Non trouvée en Administratif"), std::string::npos);
}

TEST_F(CalculBase, RefusedStateTable)
{
    // The blanks around the suffix are dropped: the table asked for is ZevEtatParcT1.
    doc.texte_b = " T1 ";
    centroDB();
    // Full copies of the database and of the block's attributes, so that a change anywhere in them
    // shows after the refusal.
    const std::string avant = sqlite(base, ".dump");
    const std::string attributs_avant = attributs(b);
    {
        // The inner scope ends this driver, with its boxes and answers, before the second one is
        // made.
        ui::Driver d;
        d.answer(sys::IDNO);
        EXPECT_EQ(calcule(1 | 2 | 4), -15);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "Creation de la table ACCESS : ZevEtatParcT1 ");
    }
    EXPECT_EQ(sqlite(base, ".dump"), avant);
    EXPECT_EQ(attributs(b), attributs_avant);
    // Yes: made, and filled.
    ui::Driver d;
    d.answer(sys::IDYES);
    // The same block and centroid serve again without being reread, since the refused call changed
    // no attribute. The new table holds no earlier rows, so no double is counted.
    EXPECT_EQ(calcule(1 | 2 | 4), 1);
    EXPECT_EQ(lignes("ZevEtatParcT1"), "1|a|4995.0|101|12|T1\n1|b|3013.0|102|12|T1\n1|c|1992.0|0|12|T1\n");
}

TEST_F(CalculBase, FailingInsertLeavesTheOldRows)
{
    // The trigger refuses only division c, so a and b alone would be accepted. This tells a full
    // return to the old state from a half-filled table.
    sqlite(base, "insert into ZEVETATPARC values (1, 'old', 7, 0, 12, 'T1');"
                 "create trigger panne before insert on ZEVETATPARC when NEW.ERELIQ='c' begin select raise(abort, 'panne'); end");
    centroDB();
    wyntest::Sortie sortie;
    EXPECT_EQ(calcule(1 | 2 | 4) & 2, 2);
    // The old row is still there and neither a nor b is, so removing and inserting succeed or fail
    // together.
    EXPECT_EQ(lignes("ZEVETATPARC"), "1|old|7.0|0|12|T1\n");
    // The parcel's record is left untouched as well: both columns are still null, printed as empty
    // on either side of the bar.
    EXPECT_EQ(sqlite(base, "select ASurface, AObservTech from PApport where AIndex=1"), "|\n");
    EXPECT_NE(Database::m_LastError.m_Description.find("panne"), std::string::npos);
    // The surfaces are reported all the same, with the two stars that mark a parcel in error.
    EXPECT_NE(resume.find("**a=4995;"), std::string::npos) << resume;
}

}  // namespace
