// The automatic altitudes through the console host with the plug-in: the
// drawings written by python3-ezdxf (survey points on PTSEMI, the spot
// height blocks, symbols, 3D polylines made into the plug-in's polylines
// by SCONVERT), the style tables written as WAU files, the results read
// back by ezdxf. The modes are stored as the geocodification buttons
// store them, then SALTIAUTO is typed.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/drafting/AltiOptions.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// The spot-height blocks (the label's attribute placed as each position
// shows it), a two-attribute block, symbols, linetypes and a text style.
const char* const kBlocs =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "pos = {'1COTENE': (0.3, 0.2), '1COTEN': (-1, 0.2), '1COTENO': (-2.3, 0.2),\n"
    "       '1COTESE': (0.3, -1.2), '1COTES': (-1, -1.2), '1COTESO': (-2.3, -1.2), '1COTEBF': (0.3, 0.2)}\n"
    "d.blocks.new('1COTE').add_point((0, 0))\n"
    "for n, p in pos.items():\n"
    "    b = d.blocks.new(n)\n"
    "    b.add_point((0, 0))\n"
    "    b.add_attdef('ALTI', p, dxfattribs={'height': 1.0})\n"
    "b = d.blocks.new('1COTE2A')\n"
    "b.add_point((0, 0))\n"
    "b.add_attdef('ALTI', (0.3, 0.2), dxfattribs={'height': 1.0})\n"
    "b.add_attdef('NUM', (0.3, 1.5), dxfattribs={'height': 1.0})\n"
    "for n in ('1COTEX', '2SYM', '3ARB'): d.blocks.new(n).add_point((0, 0))\n"
    "for s in ('SXX', 'ROUTE'): d.linetypes.add(s, [0.0])\n"
    "d.styles.new('ST1')\n"
    "m = d.modelspace()\n"
    "def cote(nom, p, couleur=0, rot=0, texte='5.00'):\n"
    "    r = m.add_blockref(nom, p, dxfattribs={'color': couleur, 'rotation': rot})\n"
    "    r.add_auto_attribs({'ALTI': texte})\n"
    "    for a in r.attribs: a.dxf.color = couleur\n"
    "    return r\n";

// Every insert and text: name, point, colour, rotation (degrees), tags.
const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "for e in d.modelspace().query('INSERT TEXT'):\n"
    "    nom = e.dxf.name if e.dxftype() == 'INSERT' else 'TEXT'\n"
    "    p = e.dxf.insert\n"
    "    print(nom, '%g,%g,%g' % (p.x, p.y, p.z), e.dxf.get('color', 256), '%.4f' % e.dxf.get('rotation', 0),\n"
    "          ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in getattr(e, 'attribs', [])))\n";

std::string dessin(const std::string& nom, const std::string& corps)
{
    const std::string f = tavik::test::rootPath() + "/" + nom + ".dxf";
    python(std::string(kBlocs) + corps + "d.saveas(sys.argv[1])\n", f);
    return f;
}

// The WAU file of the automatic altitudes, named by its full path.
std::string wau(const std::string& lignes)
{
    sys::createDirectories("C:\\WAU");
    EXPECT_TRUE(sys::replaceFile("C:\\WAU\\ALTI.WAU", lignes));
    return "ALTI_WAU=C:\\\\WAU\\\\ALTI.WAU";
}

struct Resultat {
    std::string sortie, lu;
};

// The drawing run through the script, then read back.
Resultat lance(const std::string& f, const std::string& script)
{
    const std::string o = f.substr(0, f.size() - 4) + "-sortie.dxf";
    Resultat r;
    r.sortie = console(script, {"-i", f, "-o", o});
    r.lu = python(kLecture, o);
    return r;
}

// The settings of the palette's page at their defaults (the state lives
// as long as the plug-in, across the tests of this process), then those
// given.
std::string modes(const std::string& m, const std::string& reglages = "")
{
    return "(tstalti \"" + m +
           "\" \"ALTI_WAU=AUCUN;ALTI_TSEMI=1;ALTI_COTEN_OK=1;ALTI_DIST=0.9;ALTI_DCONFUS=0.05;ALTI_DZCONFUS=0.05;"
           "ALTI_DZMAX=0.05;ALTI_LDMAX=10;ALTI_LDZMAX=0.05;ECHELLE=500;ALTI_DFINDMAX=0;ALTI_SYOK=*;ALTI_TYPELI=*;" +
           reglages + "\")\nSALTIAUTO\n";
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

}  // namespace

// The order of "/" is the value after the sign divided by the one before;
// a quotient by zero reads as no value.
TEST(AltiAuto, OptionExpressions)
{
    const struct {
        const char* texte;
        double attendu;
    } cas[] = {{"X*0.5", 1.5},  {"E*2+Y", 2.0}, {"X/6", 2.0},  {"6/X", 0.5}, {"2", 2},      {"", 0},
               {"X-1", 2},      {"-1+X", 2},    {"X*-2", -6},  {"3/0", 0},   {"a?X", 3},    {"1+2*3", 7}};
    for (const auto& c : cas) EXPECT_DOUBLE_EQ(alti_expression(c.texte, 3, 1, 0.5), c.attendu) << c.texte;
}

// "!OR=" with five fields on a symbol of scales 3 and 1 at the scale
// 1/500; a bare "1COTE" is a spot height, "1COTEX" a symbol; a line with
// no option and an S linetype runs with a positive area; survey points
// at one position are kept once.
TEST(AltiAuto, WorkTablesFromTheDrawing)
{
    const std::string f = dessin("tables",
                                 "m.add_blockref('2SYM', (10, 10, 5), dxfattribs={'xscale': 3, 'yscale': 1})\n"
                                 "m.add_blockref('1COTE', (20, 10, 5))\n"
                                 "m.add_blockref('1COTEX', (30, 10, 5))\n"
                                 "m.add_polyline3d([(0, 0, 1), (10, 0, 1), (10, -10, 1)], dxfattribs={'linetype': 'SXX'})\n"
                                 "for p in [(1, 1, 3), (1, 1, 3), (2, 2, 4), (3, 3, 0)]:\n"
                                 "    m.add_point(p, dxfattribs={'layer': 'PTSEMI'})\n");
    const std::string w = wau("S,1,1,2SYM{ORI!!OR=2,X*0.5,E*2+Y,100,11}\r\n");
    const Resultat r = lance(f, "SCONVERT\nA\nALL\n\n" + modes("OR_ALL", w + ";ECHELLE=500") +
                                    "(tstalti \"SYMBOLES\")\n" + modes("CR_LIGNE", "ALTI_TSEMI=1") +
                                    "(tstalti \"SYMBOLES\")\n");
    // The angle 100 grads clockwise; both offset flags.
    EXPECT_TRUE(contient(r.sortie, "\nSYMBOLE 2 1.5 2 -100 0 [11]\nSYMBOLE 0 0 0 0 0 [--]\nLIGNE [1S] 3 10,-10\nSEMI 0 COTES 1 "))
        << r.sortie;
    EXPECT_TRUE(contient(r.sortie, "\nSEMI 2 COTES 1 ")) << r.sortie;
}

// OR_SEL, an empty element, SEL_ERR: two modes; the list is consumed.
TEST(AltiAuto, ModeListRunsEachModeOnce)
{
    const std::string f = dessin("liste", "cote('1COTENE', (10, 10, 5), 100)\n");
    const Resultat r = lance(f, modes("OR_SEL;;SEL_ERR") + "\nSALTIAUTO\n(princ \"FIN\")\n");
    const size_t sel = r.sortie.find("Selectionnez les points de semi");
    ASSERT_NE(sel, std::string::npos) << r.sortie;
    const size_t err = r.sortie.find("1 Erreurs", sel);
    EXPECT_NE(err, std::string::npos) << r.sortie;  // colour 100
    EXPECT_TRUE(contient(r.sortie, "ZOMSEL non d")) << r.sortie;
    const size_t fin = r.sortie.find("FIN", err);
    ASSERT_NE(fin, std::string::npos);
    EXPECT_EQ(r.sortie.substr(err, fin - err).find("Erreurs", 10), std::string::npos) << r.sortie;
}

// A plain "1COTE" at each survey point with a height, colour 100, no
// attribute; once: the second run makes nothing.
TEST(AltiAuto, SpotHeightsOnSurveyPointsOnce)
{
    const std::string f = dessin("semis",
                                 "for p in [(10, 10, 100.5), (20, 10, 101), (20, 10, 101), (30, 10, 0), (40, 10, 102)]:\n"
                                 "    m.add_point(p, dxfattribs={'layer': 'PTSEMI'})\n"
                                 "cote('1COTENE', (40, 10, 102))\n");
    const Resultat r = lance(f, modes("CR_1COTE") + modes("CR_1COTE"));
    EXPECT_EQ(r.lu, "1COTENE 40,10,102 0 0.0000 ALTI=5.00\n"
                    "1COTE 10,10,100.5 100 0.0000 \n"
                    "1COTE 20,10,101 100 0.0000 \n")
        << r.sortie;
}

// Vertices 4 m apart at 10, 10.5 and 11: the middle one interpolates; 5 m
// apart (a span of exactly 10 m) it does not.
TEST(AltiAuto, SpotHeightsOnPolylineVertices)
{
    for (const int pas : {4, 5}) {
        SCOPED_TRACE(pas);
        const std::string f = dessin("ligne" + std::to_string(pas),
                                     "s = " + std::to_string(pas) +
                                         "\nm.add_polyline3d([(0, 0, 10), (s, 0, 10.5), (2 * s, 0, 11)])\n");
        const Resultat r =
            lance(f, "SCONVERT\nA\nALL\n\n" + modes("CR_LIGNE", "ALTI_TSEMI=0;ALTI_LDMAX=10;ALTI_LDZMAX=0.05"));
        std::string attendu = "1COTENE 0,0,10 100 0.0000 ALTI=10.00\n";
        if (pas == 5) attendu += "1COTENE 5,0,10.5 100 0.0000 ALTI=10.50\n";
        attendu += "1COTENE " + std::to_string(2 * pas) + ",0,11 100 0.0000 ALTI=11.00\n";
        EXPECT_EQ(r.lu, attendu) << r.sortie;
    }
}

// A text whose style asks "!OS=L50" beside a line of priority 1 and side
// d: the line's direction turned by 200 grads, then 50 grads clockwise,
// and not turned upright.
TEST(AltiAuto, TextOrientedAlongTheLine)
{
    const std::string f = dessin("texte",
                                 "m.add_polyline3d([(0, 0, 1), (20, 0, 1)], dxfattribs={'linetype': 'ROUTE'})\n"
                                 "m.add_text('T', dxfattribs={'insert': (5, 0.5), 'style': 'ST1', 'height': 1})\n");
    const std::string w = wau("E,1,1,ST1{ORI!!OS=L50}\r\nL,1,1,ROUTE{ORI!!OR=1d}\r\n");
    const Resultat r = lance(f, "SCONVERT\nA\nW\n-1,-1\n21,1\n\n" + modes("OR_SSEL", w + ";ECHELLE=500") + "C\n4.9,0.4\n5.1,0.6\n\n");
    EXPECT_TRUE(contient(r.lu, "TEXT 5,0.5,0 256 135.0000")) << r.sortie << r.lu;
}

// Two finished spot heights 5 cm apart at one height: one error.
TEST(AltiAuto, CheckFindsTheDuplicateSpotHeight)
{
    const std::string f = dessin("erreurs", "cote('1COTENE', (10, 10, 5))\ncote('1COTENE', (10.05, 10, 5))\n");
    const Resultat r = lance(f, modes("SEL_ERR"));
    EXPECT_TRUE(contient(r.sortie, "\n  1 Erreurs ")) << r.sortie;
    const Resultat vide = lance(dessin("sans", "cote('1COTENE', (10, 10, 5))\n"), modes("SEL_ERR"));
    EXPECT_TRUE(contient(vide.sortie, "\n  Pas d'Erreurs")) << vide.sortie;
}

// A point picked on an existing spot height re-places its label (the
// line through it gives the direction) and makes no other.
TEST(AltiAuto, PickedPointOnASpotHeightPlacesItsLabel)
{
    const std::string f = dessin("pique",
                                 "m.add_polyline3d([(0, 10, 5), (20, 10, 5)])\n"
                                 "cote('1COTESO', (10, 10, 5), 0, 90)\n");
    const Resultat r = lance(f, "SCONVERT\nA\nW\n-1,9\n21,11\n\n" + modes("CROR_UN") + "10,10,5\n\n");
    EXPECT_EQ(r.lu, "1COTENE 10,10,5 256 0.0000 ALTI=5.00\n") << r.sortie;
}

// The placement (colour 100 becomes the records' 0, the drawing's by
// layer): an empty neighbourhood; a symbol of priority 1 with no
// direction (the first position at equal penalties); the same symbol
// turned by 200 grads (scored from the opposite positions); near a line's
// start with other spot heights in the east boxes (north wins, or with
// the centred positions off north-west before south-west); the block
// with two attributes and "1COTEBF" never moved.
TEST(AltiAuto, LabelPlacement)
{
    const std::string w = wau("S,1,1,2SYM{ORI!!OR=1}\r\n");
    const std::string choisit = "C\n9.99,9.99\n10.01,10.01\n\n";
    const struct {
        const char* nom;
        std::string corps, reglages, attendu;
    } cas[] = {
        {"vide", "cote('1COTESO', (10, 10, 5), 100, 90)\n", "", "1COTESO 10,10,5 256 90.0000"},
        {"symbole", "m.add_blockref('2SYM', (10, 10, 5))\ncote('1COTESO', (10, 10, 5), 100, 90)\n", w,
         "1COTENE 10,10,5 256 0.0000"},
        {"retourne",
         "m.add_blockref('2SYM', (10, 10, 5), dxfattribs={'rotation': 180})\ncote('1COTESO', (10, 10, 5), 100)\n"
         "m.add_blockref('1COTE', (12.5, 10.7, 5))\n",
         w, "1COTEN 10,10,5 256 0.0000"},
        {"nord",
         "m.add_polyline3d([(10, 10, 5), (20, 10, 5)])\ncote('1COTESO', (10, 10, 5), 100)\n"
         "m.add_blockref('1COTE', (12.5, 10.7, 5))\nm.add_blockref('1COTE', (12.5, 9.3, 5))\n",
         "", "1COTEN 10,10,5 256 0.0000"},
        {"sans-centre",
         "m.add_polyline3d([(10, 10, 5), (20, 10, 5)])\ncote('1COTESO', (10, 10, 5), 100)\n"
         "m.add_blockref('1COTE', (12.5, 10.7, 5))\nm.add_blockref('1COTE', (12.5, 9.3, 5))\n",
         "ALTI_COTEN_OK=0", "1COTENO 10,10,5 256 0.0000"},
        {"bf", "m.add_blockref('2SYM', (10, 10, 5))\ncote('1COTEBF', (10, 10, 5), 100, 90)\n", w,
         "1COTEBF 10,10,5 256 90.0000"},
        {"deux", "m.add_blockref('2SYM', (10, 10, 5))\nr = cote('1COTE2A', (10, 10, 5), 100, 90)\n", w,
         "1COTE2A 10,10,5 256 90.0000"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string f = dessin(std::string("place-") + c.nom, c.corps);
        const Resultat r = lance(f, "SCONVERT\nA\nW\n9,9\n21,11\n\n" + modes("OR_SEL", c.reglages) + choisit);
        EXPECT_TRUE(contient(r.lu, c.attendu)) << r.lu;
    }
}

// The placement on 200 random neighbourhoods against the Python oracle
// (wyn/tests/data/alti_placement.py), which scores the six positions with
// shapely's clipping of the lines and their offset copies: the same
// position and direction for each.
TEST(AltiAuto, PlacementAgainstTheOracle)
{
    const std::string f = tavik::test::rootPath() + "/oracle.dxf", o = tavik::test::rootPath() + "/oracle-sortie.dxf";
    const std::string attendu = lanceOracle("alti_placement.py", {sys::hostPath(f), "73", "200"});
    const std::string w = wau("L,1,1,LG{ORI!!OR=1G}\r\nL,2,1,LD{ORI!!OR=1D}\r\nL,3,1,LGM{ORI!!OR=1g}\r\n"
                              "L,4,1,LDM{ORI!!OR=1d}\r\n");
    const std::string out = console(modes("OR_ALL", w), {"-i", f, "-o", o});
    const std::string lu = python("import sys, math, ezdxf\n"
                                  "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):\n"
                                  "    if [a.dxf.text for a in e.attribs] != ['7.77']: continue\n"
                                  "    v = round(e.dxf.get('rotation', 0) % 360, 3)\n"
                                  "    print('%s %.3f' % (e.dxf.name, 0.0 if v == 360.0 else v))\n",
                                  o);
    EXPECT_EQ(lu, attendu);
    // Several positions are chosen, not one by default.
    for (const char* nom : {"1COTENE ", "1COTEN ", "1COTESE "}) EXPECT_NE(attendu.find(nom), std::string::npos) << nom;
}
