// Measures entered in the drawing through SCALCMDE in the console host:
// links read back with their number texts, blocking vertices, the terrain
// number asked first, the links drawn (read back by python3-ezdxf).
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using M = CCalPlani::CMesure;
using F = CCalPlani::CFeuille;

// A Local sheet at 1/1000 with the measures (number, kind, x, y, X, Y).
void fichier(const std::string& chemin, const std::vector<std::vector<double>>& mesures)
{
    CCalPlani cal;
    cal.m_Feuilles.push_back(std::make_unique<F>());
    F* f = cal.m_Feuilles.back().get();
    f->m_Chemin = chemin;
    f->m_Echelle = 1000;
    // Each row must hold six values, as p[0] to p[5] are read with no size check. The weight is
    // not part of a row: it is 1 for every measure written here.
    for (const auto& p : mesures) {
        auto m = std::make_unique<M>();
        m->m_Numero = static_cast<int>(p[0]);
        m->m_Genre = static_cast<std::int8_t>(p[1]);
        m->x = p[2], m->y = p[3], m->X = p[4], m->Y = p[5], m->m_Poids = 1;
        f->m_Mesures.push_back(std::move(m));
    }
    // A failed ASSERT leaves only this function. Called from SetUp, it still keeps googletest from
    // running the test body; called from a test body, the failure is recorded but the test goes on
    // with whatever file is there.
    ASSERT_EQ(cal.EcritCal(f), 1);
}

// Collects the lines of out that start with debut, without their line ends. The search is for a
// newline followed by debut, so text in the middle of a line does not count, and neither does the
// very first line of the output. A last line with no newline is still returned whole, because
// substr stops at the end of the string.
std::vector<std::string> lignes(const std::string& out, const std::string& debut)
{
    std::vector<std::string> r;
    for (size_t p = out.find("\n" + debut); p != std::string::npos; p = out.find("\n" + debut, p + 1))
        r.push_back(out.substr(p + 1, out.find('\n', p + 1) - p - 1));
    return r;
}

// The sheet F made current without the window.
const std::string kFeuille = "(tstcal \"charge\" \"C:\\\\CAL\\\\F.CAL\")\n(tstcal \"choisit\" \"F\")\n";

// Lisp text that creates one LINE at z = 0. The points are built with list because their numbers
// are inserted as text, and the final newline lets calls be joined with + into one console script.
std::string ligne(double x1, double y1, double x2, double y2)
{
    return "(entmake (list '(0 . \"LINE\") (list 10 " + wyntest::lisp_reel(x1) + " " + wyntest::lisp_reel(y1) +
           " 0.0) (list 11 " + wyntest::lisp_reel(x2) + " " + wyntest::lisp_reel(y2) + " 0.0)))\n";
}

// A left-aligned text whose alignment point is set too (72 = 1).
std::string texte(const std::string& t, double x, double y)
{
    // The same point serves groups 10 and 11. The string t goes between Lisp quotes unescaped, so
    // it must hold no quote or backslash.
    const std::string p = wyntest::lisp_reel(x) + " " + wyntest::lisp_reel(y) + " 0.0";
    return "(entmake (list '(0 . \"TEXT\") (list 10 " + p + ") (list 11 " + p + ") '(40 . 2.0) '(72 . 1) '(1 . \"" + t +
           "\")))\n";
}

// Writes a sheet with measures 2, 9, 4 and 6 before each test. The tests depend on both facts:
// four measures come first in the listing, so new ones start at index 4, and the lowest free
// numbers are 1, 3, 5, 7. A test that needs other measures calls fichier again on the same path,
// which must happen before the console loads the sheet.
struct Mesures : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\CAL"));
        fichier("C:\\CAL\\F.CAL", {{2, 1, 0, 0, 650000, 6860000}, {9, 1, 10, 0, 650010, 6860000},
                                   {4, 1, 10, 10, 650010, 6860010}, {6, 1, 0, 10, 650000, 6860010}});
    }
};

}  // namespace

// Three links are selected together by one window, each with a text at or near its second end. The
// first text is 0.05 from the end at (100, 100) and gives its number; the second is 0.15 from the
// end at (200, 200) and is ignored, so that link is numbered 1 instead of 13.
TEST_F(Mesures, LinksTakeTheNumberTextAtTheirEnd)
{
    ui::Driver d;
    const std::string out = wyntest::console(
        kFeuille + ligne(1, 1, 100, 100) + texte(" T12", 100.05, 100) + ligne(1, 50, 200, 200) +
        texte(" T13", 200.15, 200) + ligne(50, 1, 300, 300) + texte("7", 300, 300) +
        "(tstcal \"action\" 4)\nSCALCMDE\nW\n-10,-10\n400,400\n\n(tstcal \"etat\")\n");
    const std::vector<std::string> m = lignes(out, "MESURE 0 ");
    // Four measures from the fixture and one for each of the three links.
    ASSERT_EQ(m.size(), 7u) << out;
    // Within 0.1: 12 Transfert; 0.15 away: the next free number (1), Fixe;
    // digits alone: Fixe 7.
    std::vector<std::string> nouvelles(m.begin() + 4, m.end());
    // Sorted so that the order in which the selection returns the links does not matter. The order
    // is that of text, so 12 comes before 7.
    std::sort(nouvelles.begin(), nouvelles.end());
    EXPECT_EQ(nouvelles, (std::vector<std::string>{"MESURE 0 1 1 1.0000 0", "MESURE 0 12 3 1.0000 0",
                                                  "MESURE 0 7 1 1.0000 0"}))
        << out;
}

// The polyline is closed and its fifth vertex repeats the first, (20, 20). The expected result is
// four new measures, not five.
TEST_F(Mesures, BlockingPolylineGivesOneMeasurePerDistinctVertex)
{
    ui::Driver d;
    // The header, the VERTEX records and SEQEND must be sent in this order: entmake builds the
    // polyline only when SEQEND arrives, and group 66 announces that vertices follow.
    std::string poly = "(entmake '((0 . \"POLYLINE\") (66 . 1) (70 . 1) (10 0.0 0.0 0.0)))\n";
    for (const char* v : {"20.0 20.0", "60.0 20.0", "60.0 50.0", "20.0 50.0", "20.0 20.0"})
        poly += std::string("(entmake '((0 . \"VERTEX\") (10 ") + v + " 0.0)))\n";
    poly += "(entmake '((0 . \"SEQEND\")))\n";
    const std::string out =
        wyntest::console(kFeuille + poly + "(tstcal \"action\" 12)\nSCALCMDE\nW\n-10,-10\n400,400\n\n(tstcal \"etat\")\n");
    const std::vector<std::string> m = lignes(out, "MESURE 0 ");
    // Four fixture measures plus four distinct vertices. The new ones are read in order from index
    // 4, without sorting, so this test also fixes the order of numbering.
    ASSERT_EQ(m.size(), 8u) << out;
    // Next free numbers 1, 3, 5, 7, Fixe.
    EXPECT_EQ(m[4].substr(0, 12), "MESURE 0 1 1") << out;
    // 2 is taken by the fixture, so 3 follows 1; 4 and 6 are passed over in the same way. The
    // twelve characters compared reach the kind only while the number has one digit.
    EXPECT_EQ(m[5].substr(0, 12), "MESURE 0 3 1") << out;
    EXPECT_EQ(m[6].substr(0, 12), "MESURE 0 5 1") << out;
    EXPECT_EQ(m[7].substr(0, 12), "MESURE 0 7 1") << out;
}

// Number 15 is not in the fixture's sheet and has no terrain point defined by the script. The
// replies must therefore follow the prompts: the number, the terrain point, then the image point
// 3,4.
TEST_F(Mesures, UnknownTerrainNumberAsksTheTerrainPointFirst)
{
    ui::Driver d;
    const std::string out = wyntest::console(kFeuille +
                                             "(tstcal \"action\" 6)\nSCALCMDE\n15\n650100,6860100\n3,4\n\n"
                                             "(tstcal \"etat\")\n");
    const size_t terrain = out.find("Point Terrain Correspondant :");
    const size_t image = out.find("No '15' Point de départ/Graphique :");
    ASSERT_NE(terrain, std::string::npos) << out;
    ASSERT_NE(image, std::string::npos) << out;
    // Both prompts appear either way, so their positions in the output are what proves the order.
    EXPECT_LT(terrain, image);
    // The space after 15 keeps a number such as 150 from matching.
    const std::vector<std::string> m = lignes(out, "MESURE 0 15 ");
    ASSERT_EQ(m.size(), 1u) << out;
    EXPECT_EQ(m[0], "MESURE 0 15 2 1.0000 0") << out;
}

namespace {

// X = 650000 + 2x - 0.5y, Y = 6860000 + 0.5x + 2y exactly.
const std::vector<std::vector<double>> kExactes = {{1, 1, 0, 0, 650000, 6860000},
                                                   {2, 1, 100, 0, 650200, 6860050},
                                                   {3, 1, 100, 100, 650150, 6860250},
                                                   {4, 1, 0, 100, 649950, 6860200}};

}  // namespace

TEST_F(Mesures, MovedByTheCalibrationThenCopiedBackByItsInverse)
{
    // Replaces the fixture's measures, which amount to a plain shift, with ones that also turn and
    // scale, so a wrong inverse or swapped coefficients would show.
    fichier("C:\\CAL\\F.CAL", kExactes);
    const std::string dxf = tavik::test::rootPath() + "/inverse.dxf";
    ui::Driver d;
    // The calibration must be computed before either action. Action 2 moves the entities: the
    // line's start (10, 20) goes to (650010, 6860045). Action 15 then selects those moved entities
    // and adds copies at the original coordinates, which leaves four entities in the drawing.
    const std::string out = wyntest::console(kFeuille + "(tstcal \"calcule\")\n" + ligne(10, 20, 30, 45) +
                                                 "(entmake '((0 . \"TEXT\") (10 5.0 7.0 0.0) (40 . 2.0) (1 . \"A\")))\n" +
                                                 "(tstcal \"action\" 2)\nSCALCMDE\nTOUT\n\n"
                                                 "(tstcal \"action\" 15)\nSCALCMDE\nTOUT\n\n",
                                             {"-o", dxf});
    // Read back by ezdxf: the originals in terrain coordinates, their
    // copies where they started.
    const std::string r = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in d.modelspace().query('LINE TEXT'):\n"
        "    p = e.dxf.start if e.dxftype() == 'LINE' else e.dxf.insert\n"
        "    q = e.dxf.end if e.dxftype() == 'LINE' else p\n"
        "    print(e.dxftype(), repr(p.x), repr(p.y), repr(q.x), repr(q.y))\n",
        dxf);
    std::istringstream s(r);
    std::string type;
    double x1, y1, x2, y2;
    int terrain = 0, local = 0;
    const auto X = [](double x, double y) { return 650000 + 2 * x - 0.5 * y; };
    const auto Y = [](double x, double y) { return 6860000 + 0.5 * x + 2 * y; };
    while (s >> type >> x1 >> y1 >> x2 >> y2) {
        // A TEXT has a single point, which the script prints twice, so its two expected points are
        // equal and one loop handles both types.
        const double lx1 = type == "LINE" ? 10 : 5, ly1 = type == "LINE" ? 20 : 7;
        const double lx2 = type == "LINE" ? 30 : 5, ly2 = type == "LINE" ? 45 : 7;
        // Tells originals from copies: local coordinates stay at 45 or below here, while terrain
        // ones exceed 650000.
        if (x1 > 1000) {
            ++terrain;
            EXPECT_NEAR(x1, X(lx1, ly1), 1e-6) << type;
            EXPECT_NEAR(y1, Y(lx1, ly1), 1e-6) << type;
            EXPECT_NEAR(x2, X(lx2, ly2), 1e-6) << type;
            EXPECT_NEAR(y2, Y(lx2, ly2), 1e-6) << type;
        } else {
            ++local;
            EXPECT_NEAR(x1, lx1, 1e-9) << type;
            EXPECT_NEAR(y1, ly1, 1e-9) << type;
            EXPECT_NEAR(x2, lx2, 1e-9) << type;
            EXPECT_NEAR(y2, ly2, 1e-9) << type;
        }
    }
    // One line and one text on each side. Without these counts, empty output from the script would
    // skip the loop and pass.
    EXPECT_EQ(terrain, 2) << r << out;
    EXPECT_EQ(local, 2) << r << out;
}

TEST_F(Mesures, SheetFromAnImageThenTheImageFoundAgainOnItsLayer)
{
    ASSERT_TRUE(sys::createDirectories("C:\\IMG"));
    // 2000 x 1000 pixels at 100 dots per inch (0.254 mm per pixel), by GDAL.
    python("import sys\nfrom osgeo import gdal\n"
           "d = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 2000, 1000, 1, gdal.GDT_Byte, ['COMPRESS=DEFLATE'])\n"
           "d.SetMetadata({'TIFFTAG_XRESOLUTION': '100', 'TIFFTAG_YRESOLUTION': '100', 'TIFFTAG_RESOLUTIONUNIT': '2'})\n"
           "d = None\n",
           "C:\\IMG\\Z1.TIF");
    ui::Driver d;
    // Pixels of 0.2 drawing units: the scale 787.4 rounds to 750.
    const std::string out = wyntest::console(
        "(tstgz \"entree\" \"C:\\\\CAL\\\\Z1.DWG\" \"Z1\" \"11I0000011\" \"t\")\n"
        "(tstcal \"image\" \"C:\\\\IMG\\\\Z1.TIF\" \"Z1$IMG\" 100.0 200.0 400.0 200.0)\n"
        "(tstcal \"image\" \"C:\\\\IMG\\\\Z1.TIF\" \"NULLEPART\" 0.0 0.0 400.0 200.0)\n"
        "(tstcal \"action\" 1)\nSCALCMDE\nTOUT\n\nO\n(tstcal \"choisit\" \"Z1\")\n(tstcal \"associe\")\n"
        // Erased, another image on the layer: found again.
        "(entdel (ssname (ssget \"X\" '((8 . \"Z1$IMG\"))) 0))\n"
        "(tstcal \"image\" \"C:\\\\IMG\\\\Z1.TIF\" \"Z1$IMG\" 300.0 200.0 400.0 200.0)\n(tstcal \"associe\")\n");
    const std::vector<std::string> c = lignes(out, "COEFACAD ");
    ASSERT_EQ(c.size(), 2u) << out;
    // 400 units over 2000 pixels give 0.2 per pixel. The origin is half a pixel from the insertion
    // point (100, 200): 100 + 0.1 and 200 - 0.1. The scale before rounding is 0.2 / 0.000254 =
    // 787.4.
    EXPECT_EQ(c[0], "COEFACAD 0.2000000000 0.0000000000 100.1000000000 0.0000000000 0.2000000000 199.9000000000 "
                    "ECHELLE 750 IMAGE oui")
        << out;
    // Only the X origin changes, to 300 + 0.1, which shows that the second image was used and not
    // the erased one.
    EXPECT_EQ(c[1], "COEFACAD 0.2000000000 0.0000000000 300.1000000000 0.0000000000 0.2000000000 199.9000000000 "
                    "ECHELLE 750 IMAGE oui")
        << out;
    // The image on a layer of no zone.
    EXPECT_EQ(wyntest::occurrences(out, "Entité Non Zonée"), 1) << out;
}

// Measure 2, whose terrain point is (0, 0), is absent from the expected list, while the negative
// number -3 is kept. Each remaining measure becomes a nested list of its local point and its
// terrain point, both with z = 0.
TEST(CalageElastique, TheMeasuresAndTheSelectionHandedOver)
{
    CCalPlani::CFeuille f;
    // Same column order as in fichier, but p[1] is not read here: kind and weight keep whatever
    // the constructor gives them.
    for (const auto& p : std::vector<std::vector<double>>{{1, 1, 10, 20, 650010, 6860020}, {2, 1, 30, 40, 0, 0},
                                                          {-3, 1, 50, 60, 650050, 6860060}}) {
        auto m = std::make_unique<M>();
        m->m_Numero = static_cast<int>(p[0]);
        m->x = p[2], m->y = p[3], m->X = p[4], m->Y = p[5];
        f.m_Mesures.push_back(std::move(m));
    }
    const std::int64_t ss[2] = {7, 9};
    cad::ResBuf* a = cal_liste_elastique(f, ss);
    std::vector<std::string> vu;
    for (const cad::ResBuf* r = a; r; r = r->rbnext) {
        switch (r->restype) {
        case cad::RTSTR: vu.push_back(sys::fromUtf16(r->resval.rstring)); break;
        case cad::RTSHORT: vu.push_back(std::to_string(r->resval.rint)); break;
        case cad::RTLB: vu.push_back("("); break;
        case cad::RTLE: vu.push_back(")"); break;
        case cad::RT3DPOINT:
            // Ten significant digits are needed: plain %g keeps six and would turn 6860020 into
            // 6.86002e+06.
            vu.push_back(fundal::formatC("%.10g,%.10g,%.10g", r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]));
            break;
        case cad::RTPICKS: vu.push_back(fundal::formatC("ss %lld", static_cast<long long>(r->resval.rlname[0]))); break;
        // An unforeseen type leaves a mark in the list, so the comparison fails instead of passing
        // over it.
        default: vu.push_back("?");
        }
    }
    // The list belongs to the caller and is released here; vu holds its own copies of the strings,
    // so it can still be compared afterwards.
    cad::relRb(a);
    EXPECT_EQ(vu, (std::vector<std::string>{"s_b2c", "9", "(", "10,20,0", "650010,6860020,0", ")", "(", "50,60,0",
                                            "650050,6860060,0", ")", "ss 7"}));
}

// Measure 2 of kind 1 is labelled F2 at height 10, and measure -3 of kind 3 is labelled T-3 at
// height 5. Each link runs from the local point to the terrain point.
TEST_F(Mesures, LinksDrawnWithAHalfHeightSignedTextForInactiveMeasures)
{
    fichier("C:\\CAL\\F.CAL", {{2, 1, 0, 0, 650000, 6860000}, {-3, 3, 10, 0, 650010, 6860000}});
    const std::string dxf = tavik::test::rootPath() + "/liens.dxf";
    ui::Driver d;
    // The window's clicks are set up before the console runs, because SCAL is issued inside that
    // run.
    d.clickCell(IDC_CAL_FEUILLES, 0, 1).close(ID_CAL_DESSIN_LIENS);
    const std::string out =
        wyntest::console("(tstcal \"charge\" \"C:\\\\CAL\\\\F.CAL\")\nSCAL\n(tstcal \"pilote\")\n", {"-o", dxf});
    const std::string r = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in sorted(d.modelspace().query('TEXT[layer==\"$LIENS\"]'), key=lambda t: t.dxf.text):\n"
        "    print('%s|%g|%g|%d' % (e.dxf.text, e.dxf.height, e.dxf.width, e.dxf.color))\n"
        // The plug-in makes its polylines as its own entity: their vertices
        // are read from the raw groups.
        "for e in d.modelspace().query('TAVIKPOLY'):\n"
        "    tags = [t for s in e.xtags.subclasses for t in s]\n"
        "    pts = [tuple(round(v, 6) for v in t.value[:2]) for t in tags if t.code == 10]\n"
        "    print('L', next(t.value for t in tags if t.code == 8), pts)\n",
        dxf);
    EXPECT_EQ(r,
              " F2|10|0.8|1\n"
              " T-3|5|0.8|1\n"
              "L $LIENS [(0.0, 0.0), (650000.0, 6860000.0)]\n"
              "L $LIENS [(10.0, 0.0), (650010.0, 6860000.0)]\n")
        << out;
}

TEST_F(Mesures, AutomaticMeasuresSkipTheNumbersTheSheetHas)
{
    ASSERT_TRUE(sys::createDirectories("C:\\IMG"));
    python("import sys\nfrom osgeo import gdal\n"
           "gdal.GetDriverByName('GTiff').Create(sys.argv[1], 200, 100, 1, gdal.GDT_Byte)\n",
           "C:\\IMG\\Z1.TIF");
    // The image covers (100, 200)-(140, 220); points 3 (measured first)
    // and 5 on it, 8 outside. Measure 5 is asked, 3 is skipped.
    ui::Driver d;
    // Action 6 measures point 3 by hand, then action 8 runs through the points and gets a single
    // reply, 121,211, meant for point 5.
    const std::string out = wyntest::console(
        "(tstgz \"entree\" \"C:\\\\CAL\\\\Z1.DWG\" \"Z1\" \"11I0000011\" \"t\")\n"
        "(tstcal \"image\" \"C:\\\\IMG\\\\Z1.TIF\" \"Z1$IMG\" 100.0 200.0 40.0 20.0)\n"
        "(tstcal \"action\" 1)\nSCALCMDE\nTOUT\n\n(tstcal \"choisit\" \"Z1\")\n"
        "(tstcal \"point\" 3 110.0 205.0)\n(tstcal \"point\" 5 120.0 210.0)\n(tstcal \"point\" 8 500.0 500.0)\n"
        "(tstcal \"action\" 6)\nSCALCMDE\n3\n111,206\n\n"
        "(tstcal \"action\" 8)\nSCALCMDE\n121,211\n(tstcal \"etat\")\n");
    EXPECT_EQ(wyntest::occurrences(out, "No '5' Zone:'Z1' Point Image :"), 1) << out;
    EXPECT_EQ(wyntest::occurrences(out, "No '3' Zone:'Z1' Point Image :"), 1) << out;  // the action 6 pick only
    // Point 8 lies at (500, 500), off the image, so it must not be asked for at all.
    EXPECT_EQ(wyntest::occurrences(out, "No '8' "), 0) << out;
    EXPECT_EQ(lignes(out, "MESURE 0 5 2").size(), 1u) << out;
}
