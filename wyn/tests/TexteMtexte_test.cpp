// STXTMT through the console host on drawings written by python3-ezdxf; the
// MTEXT read back by ezdxf (plain_text and the raw codes), the reading
// order of rotated texts checked against a numpy rotation of their
// insertion points.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Texts given as "x,y,text[,height[,rotation deg[,layer[,oblique deg[,width]]]]]" in argv[2:],
// drawn in the order given; layer GELE is frozen, ETEINT off.
const char* const kTextes =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2010')\n"
    "d.layers.add('GELE').freeze()\n"
    "d.layers.add('ETEINT').off()\n"
    "m = d.modelspace()\n"
    "for a in sys.argv[2:]:\n"
    "    f = a.split(',')\n"
    "    at = {'insert': (float(f[0]), float(f[1])), 'height': float(f[3]) if len(f) > 3 else 2.0,\n"
    "          'rotation': float(f[4]) if len(f) > 4 else 0.0, 'layer': f[5] if len(f) > 5 else '0',\n"
    "          'oblique': float(f[6]) if len(f) > 6 else 0.0, 'width': float(f[7]) if len(f) > 7 else 1.0}\n"
    "    m.add_text(f[2], dxfattribs=at)\n"
    "d.saveas(sys.argv[1])\n";

// Each MTEXT: its raw text, its plain text (lines joined by |), its
// insertion point and attachment; then the TEXTs left.
const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "for e in d.modelspace().query('MTEXT'):\n"
    "    print('MTEXT', repr(e.text), e.plain_text().replace('\\n', '|'),\n"
    "          '%.4f,%.4f' % tuple(e.dxf.insert)[:2], e.dxf.attachment_point,\n"
    "          e.dxf.get('bg_fill', 0), e.dxf.get('bg_fill_color', 0), e.dxf.get('box_fill_scale', 0))\n"
    "for e in d.modelspace().query('TEXT'):\n"
    "    print('TEXT', e.dxf.text)\n";

std::string dessin(const std::string& nom, const std::vector<std::string>& textes)
{
    const std::string f = tavik::test::rootPath() + "/" + nom + ".dxf";
    python(kTextes, f, textes);
    return f;
}

std::string lance(const std::string& f, const std::string& script)
{
    const std::string sortie = f.substr(0, f.size() - 4) + "_sortie.dxf";
    const std::string out = console(script, {"-i", f, "-o", sortie});
    return python(kLecture, sortie) + "\n--console--\n" + out;
}

const std::string kTout = "W\n-1000,-1000\n1000,1000\n\n";

TEST(TexteMtexte, ThreeTextsOnALineThenTwoLines)
{
    // Drawn out of order: the merge follows the plan, not the drawing.
    const std::string f = dessin("ligne", {"20,0,C", "0,0,A", "10,0,B"});
    const std::string r = lance(f, "STXTMT\nF\n" + kTout);
    EXPECT_NE(r.find("MTEXT 'A{B}{C}' ABC "), std::string::npos) << r;
    EXPECT_EQ(r.find("TEXT "), r.find("MTEXT ") + 1) << r;  // no TEXT left
    const std::string g = dessin("lignes", {"10,0,D", "0,10,A", "0,0,C", "10,10,B"});
    const std::string s = lance(g, "STXTMT\nF\n" + kTout);
    EXPECT_NE(s.find("MTEXT 'A{B}\\\\P{C}{D}' AB|CD "), std::string::npos) << s;
    // Placed one height above the first text's baseline, top left.
    EXPECT_NE(s.find(" 0.0000,12.0000 1 "), std::string::npos) << s;
}

TEST(TexteMtexte, RotatedTextsFollowTheirOwnBaseline)
{
    // 50 grads: four words along the baseline, drawn in scrambled order;
    // a second line below them across the baseline.
    const char* const kPoints =
        "import sys, numpy as np\n"
        "r = np.radians(45.0)\n"
        "u, v = np.array([np.cos(r), np.sin(r)]), np.array([-np.sin(r), np.cos(r)])\n"
        "pts = {'W%d' % i: 100 + 7 * i * u for i in range(4)}\n"
        "pts.update({'X%d' % i: 100 + 7 * i * u - 5 * v for i in range(2)})\n"
        "rot = np.array([[np.cos(r), np.sin(r)], [-np.sin(r), np.cos(r)]])\n"
        "order = sorted(pts, key=lambda k: (-round((rot @ pts[k])[1], 6), (rot @ pts[k])[0]))\n"
        "if sys.argv[1] == 'pts':\n"
        "    for k in ('W2', 'X1', 'W0', 'W3', 'X0', 'W1'): print('%.6f,%.6f,%s,2,45' % (*pts[k], k))\n"
        "else: print(''.join(order))\n";
    std::vector<std::string> textes;
    {
        int rc = -1;
        const std::string p =
            tavik::test::runProgram({"/usr/bin/python3", "-c", kPoints, "pts"}, &rc);
        ASSERT_EQ(rc, 0) << p;
        std::istringstream in(p);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) textes.push_back(l);
    }
    ASSERT_EQ(textes.size(), 6u);
    int rc = -1;
    std::string attendu = tavik::test::runProgram({"/usr/bin/python3", "-c", kPoints, "ordre"}, &rc);
    ASSERT_EQ(rc, 0);
    attendu = attendu.substr(0, attendu.find('\n'));
    EXPECT_EQ(attendu, "W0W1W2W3X0X1");
    const std::string s = lance(dessin("tournes", textes), "STXTMT\nF\n" + kTout);
    EXPECT_NE(s.find("W0W1W2W3|X0X1 "), std::string::npos) << s;
}

TEST(TexteMtexte, HeightCodeOnlyWithAnOddM)
{
    const std::string f = dessin("hauteurs", {"0,0,A", "10,0,B,4"});
    EXPECT_NE(lance(f, "STXTMT\nM3F\n" + kTout).find("MTEXT 'A{\\\\H2.000x;B}'"), std::string::npos);
    const std::string pair = lance(f, "STXTMT\nm 2 f\n" + kTout);
    EXPECT_NE(pair.find("MTEXT 'A{B}'"), std::string::npos) << pair;
    // M2: the background fill on (code 90), kept with its default colour.
    EXPECT_NE(pair.find(" 1 0 "), std::string::npos) << pair;
    // The codes of the first text at the start, in degrees; a piece's own
    // when they differ from the first's.
    const std::string g = dessin("codes", {"0,0,A,2,0,0,15,0.8", "10,0,B,2,0,0,-10,0.8"});
    const std::string codes = lance(g, "STXTMT\nM1F\n" + kTout);
    EXPECT_NE(codes.find("MTEXT '\\\\Q15.00;\\\\W0.80;A{\\\\Q-10.00;B}'"), std::string::npos) << codes;
}

TEST(TexteMtexte, HelpEmptyAnswerAndFill)
{
    const std::string f = dessin("aide", {"0,0,A", "10,0,B"});
    // "?" lists the help and asks again; the next run's empty answer
    // keeps the option given (here C5S1.5 without F: one MTEXT each, the
    // fill in colour 5 with the margin 1.5).
    const std::string r = lance(f, "STXTMT\n?\nc5 s1.5\n" + kTout + "STXTMT\n\n" + kTout);
    EXPECT_NE(r.find("Fusion de tous les Textes sélectionnés"), std::string::npos) << r;
    EXPECT_NE(r.find("blanc : Rien"), std::string::npos) << r;
    EXPECT_NE(r.find("<C5S1.5>"), std::string::npos) << r;
    EXPECT_EQ(wyntest::occurrences(r, "MTEXT "), 2) << r;
    EXPECT_EQ(wyntest::occurrences(r, " 1 5 1.5"), 2) << r;
}

TEST(TexteMtexte, HiddenTextsAreLeftAndOneTextKeepsItsPlace)
{
    const std::string f = dessin("caches", {"0,0,VU", "10,0,GEL,2,0,GELE", "20,0,CACHE,2,0,ETEINT"});
    const std::string r = lance(f, "STXTMT\nM0\n" + kTout);
    EXPECT_NE(r.find("MTEXT 'VU'"), std::string::npos) << r;
    EXPECT_NE(r.find("TEXT GEL"), std::string::npos) << r;
    EXPECT_NE(r.find("TEXT CACHE"), std::string::npos) << r;
    // One text merged alone: the plain conversion's place and attachment.
    const std::string g = dessin("seul", {"3,4,SEUL"});
    const std::string seul = lance(g, "STXTMT\nF\n" + kTout);
    const std::string simple = lance(g, "STXTMT\nM0\n" + kTout);
    EXPECT_NE(seul.find("MTEXT 'SEUL' SEUL 3.0000,4.0000 7 "), std::string::npos) << seul;
    EXPECT_NE(simple.find("MTEXT 'SEUL' SEUL 3.0000,4.0000 7 "), std::string::npos) << simple;
}

}  // namespace
