// STAMPON and SDECALEDZ through the console host with the test plug-in on
// drawings written by python3-ezdxf, read back by ezdxf; the expected
// places computed by Python from the prompts' rules.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"

namespace {

using wyntest::console;

bool contient(const std::string& s, const std::string& x) { return s.find(x) != std::string::npos; }

// Style RES_ASS without height (texts 0.4), the level block with ALTI.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "d.styles.new('RES_ASS')\n"
    "d.blocks.new('1COTEASS').add_attdef('ALTI', (0, 0), dxfattribs={'height': 0.3})\n"
    "m = d.modelspace()\n"
    "m.add_circle((100, 100, 112.4), 0.5)\n"
    "d.saveas(sys.argv[1])\n";

const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "for e in d.modelspace():\n"
    "    t = e.dxftype()\n"
    "    if t == 'TEXT':\n"
    "        p = e.dxf.align_point if e.dxf.halign or e.dxf.valign else e.dxf.insert\n"
    "        print('TEXT %s %s %d %d %.4f %.4f %.4f' % (e.dxf.text, e.dxf.layer, e.dxf.halign, e.dxf.valign, p.x, p.y,\n"
    "              e.dxf.rotation % 360))\n"
    "    elif t == 'INSERT':\n"
    "        for a in e.attribs:\n"
    "            p = a.dxf.align_point if a.dxf.halign else a.dxf.insert\n"
    "            print('COTE %s %s %.2f %d %.4f %.4f' % (a.dxf.text, e.dxf.layer, e.dxf.insert.z, a.dxf.halign, p.x, p.y))\n"
    "    elif t == 'CIRCLE': print('CIRCLE', e.dxf.get('color', 256))\n";

// Main line to the right (the pick at 105,100), secondary to the left:
// "R=" 112.40 - 2.35, the secondary's text turned by 200 grads and its
// flow-line label right-aligned; "abc" as a diameter uses 0.1.
TEST(Reseaux, ManholeLabels)
{
    const std::string f = tavik::test::rootPath() + "/tampon.dxf", sortie = tavik::test::rootPath() + "/tampon_r.dxf";
    python(kFixture, f);
    const std::string out = console("(tstpoly \"\" 0 \"100 100 112.4\" \"110 100 112\")\n"
                                    "(tstpoly \"\" 0 \"100 100 112.4\" \"90 100 112\")\n"
                                    "STAMPON\n100,100,112.4\n10\n105,100\nT1\n2.35\n200\n95,100\n1.5\nabc\n\n",
                                    {"-i", f, "-o", sortie});
    const std::string lu = python(kLecture, sortie);
    for (const char* x : {"TEXT T1 RESEAU_T 0 0 100.6000 100.2800 0.0000",
                          "COTE T=112.40 HYDRAUZ4 112.40 0 100.6000 99.4000",
                          "COTE R=110.05 HYDRAUZ4 110.05 0 100.6000 98.9600",
                          "TEXT \xC3\xB8" "200 RESEAU_T 1 3 105.0000 99.8600 0.0000",
                          "TEXT \xC3\xB8" "abc RESEAU_T 1 3 95.0000 99.9100 0.0000",
                          "COTE fe=110.90 HYDRAUZ4 110.90 2 99.4000 100.0900", "CIRCLE 10"})
        EXPECT_TRUE(contient(lu, x)) << x << "\n" << lu << out;
}

// A level typed above 20.123 is the level itself; with the search
// distance set to 0 nothing is recoloured.
TEST(Reseaux, LevelTypedAndNoRecolouring)
{
    const std::string f = tavik::test::rootPath() + "/tampon2.dxf", sortie = tavik::test::rootPath() + "/tampon2_r.dxf";
    python(kFixture, f);
    const std::string out = console("(tstpoly \"\" 0 \"100 100 112.4\" \"110 100 112\")\n"
                                    "STAMPON\nP\n\n\n\n\n0\n100,100,112.4\n10\n105,100\n\n105.30\n\n\n",
                                    {"-i", f, "-o", sortie});
    const std::string lu = python(kLecture, sortie);
    EXPECT_TRUE(contient(lu, "COTE R=105.30 HYDRAUZ4 105.30")) << lu << out;
    EXPECT_TRUE(contient(lu, "CIRCLE 256")) << lu;
}

// 2.5 typed: the copy 2.5 away, 0.12 higher, on the layer of the line
// element found under the upper-cased name (the linetype made as typed
// keeps its name).
TEST(Reseaux, VerticalOffsetCopy)
{
    sets_ini("TAVIK", "General", "L", "DirWau", "C:\\WAU\\");
    stylestest::ecrit("RES.WAU", stylestest::crlf({"N,7,1,RESEAUX", "L,1,3,LTROTHAU,RESEAUX"}));
    const std::string sortie = tavik::test::rootPath() + "/dz.dxf";
    const std::string out = console("(tstcarto 0 \"RES\")\n(tstpoly \"\" 0 \"0 0 10\" \"10 0 11\")\n"
                                    "SDECALEDZ\nltrothau\nOui\n5,0\n2.5\n\n",
                                    {"-o", sortie});
    EXPECT_TRUE(contient(out, "\n D\xE9" "cale en XY = 2.5000\n")) << out;
    EXPECT_TRUE(contient(out, "\n D\xE9" "cale en Z = 0.1200\n")) << out;
    const std::string lu = lanceOracle("dessin_lit.py", {sys::hostPath(sortie)});
    const bool gauche = contient(lu, "POLY RESEAUX ltrothau | 0.000000 2.500000 10.120000 ; 10.000000 2.500000 11.120000");
    const bool droite = contient(lu, "POLY RESEAUX ltrothau | 0.000000 -2.500000 10.120000 ; 10.000000 -2.500000 11.120000");
    EXPECT_TRUE(gauche || droite) << lu << out;
}

}  // namespace
