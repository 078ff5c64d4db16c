// SRENUM and SALTIPT through the console host with the plug-in loaded, on
// drawings written by python3-ezdxf and read back by it; the renumbering
// checked against a Python version of its rule, the altitude block's place
// against the point's.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Blocks BORNE with a NUMERO attribute, one per value, 10 m apart.
const char* const kBornes =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "d.blocks.new('BORNE').add_attdef('NUMERO', (0, 0), dxfattribs={'height': 0.5})\n"
    "m = d.modelspace()\n"
    "for i, v in enumerate(sys.argv[2:]):\n"
    "    m.add_blockref('BORNE', (10 * i, 0)).add_auto_attribs({'NUMERO': v})\n"
    "d.saveas(sys.argv[1])\n";

// The rule, written again: values in byte order; base-index (the index the
// digits after the first '-', the width theirs) or a plain value (index 1);
// each new base restarts at its own index, the next ones count up; within
// the limits only.
const char* const kRegle =
    "import sys\n"
    "mini, maxi = int(sys.argv[2]), int(sys.argv[3])\n"
    "vals = sorted(sys.argv[4:], key=lambda v: v.encode('cp1252'))\n"
    "prev, out = None, {}\n"
    "for v in vals:\n"
    "    if '-' in v:\n"
    "        b, r = v.split('-', 1)\n"
    "        n = 0\n"
    "        while n < len(r) and (r[n].isdigit() or (n == 0 and r[n] in '+-')): n += 1\n"
    "        i, w = int(r[:n] or 0), n\n"
    "    else:\n"
    "        b, i, w = v, 1, 0\n"
    "    if i < mini or i > maxi: continue\n"
    "    if prev is None or b.lower() != prev[0].lower(): prev = [b, i, w if 2 <= w <= 5 else 2]\n"
    "    else: prev[1] += 1\n"
    "    out[v] = '%s-%0*d' % (b, prev[2], prev[1])\n"
    "print(' '.join(out.get(v, v) for v in sys.argv[4:]))\n";

const char* const kLus =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "ins = sorted(d.modelspace().query('INSERT'), key=lambda e: e.dxf.insert.x)\n"
    "print(' '.join(e.get_attrib_text('NUMERO') for e in ins))\n";

TEST(Numeros, RenumberedAsTheRuleSays)
{
    const std::vector<std::string> valeurs = {"A-01", "A-02", "A-05", "B-7", "12", "C-001", "C-004"};
    const std::string f = tavik::test::rootPath() + "/bornes.dxf";
    python(kBornes, f, valeurs);
    const struct {
        const char* maxi;
        const char* n;
    } cas[] = {{"", "9999"}, {"4", "4"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.n);
        const std::string sortie = tavik::test::rootPath() + "/renum.dxf";
        const std::string out =
            console(std::string("SRENUM\nnumero\n\n") + c.maxi + "\nW\n-10,-10\n100,10\n\n", {"-i", f, "-o", sortie});
        std::vector<std::string> args = {"0", c.n};
        args.insert(args.end(), valeurs.begin(), valeurs.end());
        EXPECT_EQ(python(kLus, sortie), python(kRegle, sortie, args)) << out;
        EXPECT_NE(out.find("NUMERO: A-01 >> Inchangé"), std::string::npos) << out;
        EXPECT_NE(out.find("NUMERO: 12 >> 12-01 >> Mis à Jour"), std::string::npos) << out;
        EXPECT_EQ(out.find("A-05 >>") != std::string::npos, std::string(c.n) == "9999") << out;
    }
}

// Points 1 to 4; texts: 125.30 just above point 1 (z 125.31), 88.10 beside
// point 2 (z 88.15: 0.05 apart), 50.00 above point 3 (z 0), two texts on
// point 4 (z 0), and a text far from everything.
const char* const kAltis =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "for n in ('1COTE', '1COTEN', '1COTES', '1COTEE', '1COTEO', '1COTENE', '1COTENO', '1COTESE', '1COTESO'):\n"
    "    d.blocks.new(n)\n"
    "m = d.modelspace()\n"
    "m.add_point((10, 10, 125.31), dxfattribs={'layer': 'Z1$PTS'})\n"
    "m.add_point((100, 10, 88.15), dxfattribs={'layer': 'PTS'})\n"
    "m.add_point((200, 10, 0), dxfattribs={'layer': 'PTS'})\n"
    "m.add_point((300, 10, 0), dxfattribs={'layer': 'PTS'})\n"
    "h = 1.0\n"
    "def t(s, x, y): m.add_text(s, dxfattribs={'height': h, 'insert': (x, y), 'layer': 'TXT'})\n"
    "w = 6 * 0.9 * h\n"
    "t('125.30', 10 - w / 2, 10.5)\n"
    "t('88.10', 100.5, 10.2)\n"
    "t('50.00', 200 - 2.5 * 0.9, 10.4)\n"
    "t('12.50', 300.5, 10.3)\n"
    "t('12.60', 300.5, 8.0)\n"
    "t('99.99', 500, 500)\n"
    "d.saveas(sys.argv[1])\n";

TEST(Numeros, AltitudeTextsBecomeSpotHeightsAtTheirPoints)
{
    const std::string f = tavik::test::rootPath() + "/altis.dxf", sortie = tavik::test::rootPath() + "/altis2.dxf";
    python(kAltis, f);
    const std::string out = console("SALTIPT\nW\n-10,-10\n600,600\n\n1\n3\n", {"-i", f, "-o", sortie});
    const std::string lu = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "m = d.modelspace()\n"
        "for e in sorted(m.query('INSERT'), key=lambda e: (e.dxf.insert.x, e.get_attrib_text('ALTI'))):\n"
        "    p = e.dxf.insert\n"
        "    print(e.dxf.name, e.dxf.layer, '%.2f %.2f %.2f' % (p.x, p.y, p.z), e.get_attrib_text('ALTI'))\n"
        "for e in sorted(m.query('POINT'), key=lambda e: e.dxf.location.x):\n"
        "    print('POINT', '%.0f' % e.dxf.location.x, e.dxf.get('color', 256))\n"
        "for e in sorted(m.query('TEXT'), key=lambda e: e.dxf.insert.x):\n"
        "    print('TEXT', e.dxf.text, e.dxf.get('color', 256))\n",
        sortie);
    EXPECT_EQ(lu,
              "1COTEN Z1$RUPSEMZ7 10.00 10.00 125.30 125.30\n"
              "1COTEN RUPSEMZ7 200.00 10.00 50.00 50.00\n"
              "1COTENE RUPSEMZ7 300.00 10.00 12.50 12.50\n"
              "1COTESE RUPSEMZ7 300.00 10.00 12.60 12.60\n"
              "POINT 100 256\n"
              "POINT 300 230\n"
              "TEXT 88.10 230\n"
              "TEXT 99.99 230\n")
        << out;
    EXPECT_NE(out.find("Selection Précédente contient les Blocks ALTI créés"), std::string::npos) << out;
}

// The label modes: the text becomes an attribute of the block (tag typed,
// then the text's style), on layer 0 by block; the block stays.
TEST(Numeros, LabelTextsBecomeAttributesOfTheirBlocks)
{
    const std::string f = tavik::test::rootPath() + "/etiq.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.styles.new('CODE')\n"
           "d.blocks.new('BORNE')\n"
           "m = d.modelspace()\n"
           "m.add_blockref('BORNE', (0, 0), dxfattribs={'layer': 'PTS'})\n"
           "m.add_blockref('BORNE', (50, 0), dxfattribs={'layer': 'PTS'})\n"
           "m.add_text('B12', dxfattribs={'height': 1, 'insert': (0.5, 0.3), 'layer': 'TXT'})\n"
           "m.add_text('X7', dxfattribs={'height': 1, 'insert': (50.5, 0.3), 'layer': 'TXT', 'style': 'CODE'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const char* const kLu =
        "import sys, ezdxf\n"
        "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
        "for e in sorted(m.query('INSERT'), key=lambda e: e.dxf.insert.x):\n"
        "    print(e.dxf.name, [(a.dxf.tag, a.dxf.text, a.dxf.layer, a.dxf.get('color', 256)) for a in e.attribs])\n"
        "print(len(m.query('TEXT')))\n";
    const std::string deux = tavik::test::rootPath() + "/etiq2.dxf";
    const std::string out = console("SALTIPT\nW\n-10,-10\n10,10\n\n2\nnum\n3\n"
                                    "SALTIPT\nW\n40,-10\n60,10\n\n3\n\n",
                                    {"-i", f, "-o", deux});
    EXPECT_EQ(python(kLu, deux),
              "BORNE [('NUM', 'B12', '0', 0)]\n"
              "BORNE [('CODE', 'X7', '0', 0)]\n"
              "0\n")
        << out;
}

}  // namespace
