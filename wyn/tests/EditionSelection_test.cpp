// SVISI, SDTRACE and SROUNDPT through the console host on a drawing written
// by python3-ezdxf, the result read back by ezdxf; the rounding checked
// against Python's own floor(v 10^n + 0.5) / 10^n.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Model space: lines A (in the window 0,0 - 20,20) and B (outside), a text
// T and an insert I of a block with one attribute (both in the window);
// paper space: a circle P. A carries the extended data of TRACES and of
// AUTRE.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "for a in ('TRACES', 'AUTRE'): d.appids.new(a)\n"
    "b = d.blocks.new('BORNE')\n"
    "b.add_attdef('NUM', (0, 0), dxfattribs={'height': 0.5})\n"
    "m = d.modelspace()\n"
    "a = m.add_line((1.123456789, 2.987654321, 3.5), (4.55555, 5.44444, 6.6), dxfattribs={'layer': 'A'})\n"
    "a.set_xdata('TRACES', [(1000, 'cree')])\n"
    "a.set_xdata('AUTRE', [(1000, 'garde')])\n"
    "m.add_line((100.123456, 100.987654, 0.4), (101, 101, 0), dxfattribs={'layer': 'B'})\n"
    "m.add_text('T', dxfattribs={'layer': 'T', 'insert': (7.777777, 8.888888, 9.49)})\n"
    "m.add_blockref('BORNE', (2.25, 3.75), dxfattribs={'layer': 'I'}).add_auto_attribs({'NUM': '12'})\n"
    "d.layouts.get('Layout1').add_circle((5, 5), 1, dxfattribs={'layer': 'P'})\n"
    "d.saveas(sys.argv[1])\n";

// Each entity of the fixture (not the plug-in's own) by its layer: its visibility and its points.
const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "es = [e for l in d.layouts for e in l.query('LINE TEXT INSERT CIRCLE')]\n"
    "for e in sorted(es, key=lambda e: e.dxf.layer):\n"
    "    pts = [e.dxf.get(k) for k in ('start', 'end', 'insert', 'center') if e.dxf.hasattr(k)]\n"
    "    print(e.dxf.layer, e.dxf.get('invisible', 0), ' '.join('%r,%r,%r' % tuple(p) for p in pts))\n"
    "    for t in getattr(e, 'attribs', []): print(' ', t.dxf.tag, t.dxf.get('invisible', 0))\n";

std::string fixture()
{
    const std::string f = tavik::test::rootPath() + "/selection.dxf";
    python(kFixture, f);
    return f;
}

TEST(EditionSelection, VisibilityAllButTheSelectionAcrossLayouts)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/visi.dxf";
    console("SVISI\nS\nW\n0,0\n20,20\n\n", {"-i", f, "-o", sortie});
    const std::string sauf = python(kLecture, sortie);
    EXPECT_NE(sauf.find("A 0 "), std::string::npos) << sauf;
    EXPECT_NE(sauf.find("B 1 "), std::string::npos) << sauf;
    EXPECT_NE(sauf.find("P 1 "), std::string::npos) << sauf;  // paper space too
    EXPECT_NE(sauf.find("I 0 "), std::string::npos) << sauf;
    EXPECT_NE(sauf.find("  NUM 0"), std::string::npos) << sauf;  // the attribute with its insert
    // Invisible, then Enter (visible) on the same window.
    const std::string deux = tavik::test::rootPath() + "/visi2.dxf";
    console("SVISI\nI\nW\n0,0\n20,20\n\n", {"-i", f, "-o", deux});
    const std::string inv = python(kLecture, deux);
    EXPECT_NE(inv.find("A 1 "), std::string::npos) << inv;
    EXPECT_NE(inv.find("B 0 "), std::string::npos) << inv;
    EXPECT_NE(inv.find("  NUM 1"), std::string::npos) << inv;
    const std::string trois = tavik::test::rootPath() + "/visi3.dxf";
    // Hidden entities are not picked by a window: the previous selection.
    console("SVISI\nI\nW\n0,0\n20,20\n\nSVISI\n\nP\n\n", {"-i", f, "-o", trois});
    const std::string vis = python(kLecture, trois);
    EXPECT_NE(vis.find("A 0 "), std::string::npos) << vis;
}

// Z01$BATI goes to BATI (made), its attribute with it; "$X" has no
// prefix and "A$" no plain name: both stay.
TEST(EditionSelection, ZoneLayersBackToTheirPlainLayers)
{
    const std::string f = tavik::test::rootPath() + "/zones.dxf", sortie = tavik::test::rootPath() + "/dezone.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.blocks.new('BORNE').add_attdef('NUM', (0, 0))\n"
           "m = d.modelspace()\n"
           "for i, calque in enumerate(('Z01$BATI', '$X', 'A$')):\n"
           "    m.add_line((i, 0), (i, 1), dxfattribs={'layer': calque})\n"
           "m.add_blockref('BORNE', (5, 0), dxfattribs={'layer': 'Z01$BATI'}).add_auto_attribs({'NUM': '7'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out = console("SDEZONE\nW\n-1,-1\n10,10\n\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "for e in d.modelspace().query('LINE INSERT'):\n"
                     "    print(e.dxftype(), e.dxf.layer, ' '.join(a.dxf.layer for a in getattr(e, 'attribs', [])))\n"
                     "print('BATI' in d.layers)\n",
                     sortie),
              "LINE BATI \nLINE $X \nLINE A$ \nINSERT BATI BATI\nTrue\n")
        << out;
}

TEST(EditionSelection, CoordinatesRoundedAsAsked)
{
    const std::string f = fixture();
    // The expected points computed by Python from the fixture's own.
    const char* const kAttendu =
        "import sys, math, ezdxf\n"
        "n, axes = int(sys.argv[2]), sys.argv[3]\n"
        "r = lambda v, k: math.floor(v * 10 ** k + 0.5) / 10 ** k\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in sorted(d.modelspace().query('LINE TEXT INSERT'), key=lambda e: e.dxf.layer):\n"
        "    pts = [e.dxf.get(k) for k in ('start', 'end', 'insert') if e.dxf.hasattr(k)]\n"
        "    if e.dxf.layer != 'B':\n"
        "        pts = [(r(p[0], n) if 'X' in axes else p[0], r(p[1], n) if 'Y' in axes else p[1],\n"
        "                r(p[2], 0) if 'Z' in axes else p[2]) for p in pts]\n"
        "    print(e.dxf.layer, ' '.join('%.9f,%.9f,%.9f' % tuple(p) for p in pts))\n";
    const char* const kLu =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in sorted(d.modelspace().query('LINE TEXT INSERT'), key=lambda e: e.dxf.layer):\n"
        "    pts = [e.dxf.get(k) for k in ('start', 'end', 'insert') if e.dxf.hasattr(k)]\n"
        "    print(e.dxf.layer, ' '.join('%.9f,%.9f,%.9f' % tuple(p) for p in pts))\n";
    const struct {
        const char* reponse;
        const char* n;
        const char* axes;
        int modifiees;
    } cas[] = {{"2", "2", "XY", 2}, {"3Z", "4", "Z", 2}, {"", "4", "XY", 2}, {"12XY", "12", "XY", -1}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        const std::string sortie = tavik::test::rootPath() + "/rond.dxf";
        // Every entity but B (outside the window).
        const std::string out =
            console(std::string("SROUNDPT\n") + c.reponse + "\nW\n0,0\n20,20\n\n", {"-i", f, "-o", sortie});
        EXPECT_EQ(python(kLu, sortie), python(kAttendu, f, {c.n, c.axes})) << out;
        // The insert's points hold two decimals already.
        if (c.modifiees >= 0)
            EXPECT_NE(out.find("Il Y a eu " + std::to_string(c.modifiees) + " Entités modifiées"), std::string::npos)
                << out;
    }
}

TEST(EditionSelection, TraceabilityDataRemovedFromEveryEntity)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/traces.dxf";
    const std::string out = console("SDTRACE\n\n", {"-i", f, "-o", sortie});
    EXPECT_NE(out.find("Purger tout le dessin"), std::string::npos) << out;
    const std::string lu = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "a = d.modelspace().query('LINE[layer==\"A\"]')[0]\n"
        "print(a.has_xdata('TRACES'), a.has_xdata('AUTRE'), len(d.modelspace().query('LINE TEXT INSERT')))\n",
        sortie);
    EXPECT_EQ(lu, "False True 4\n") << out;
}

// Outside a command: the picked line moved to the Z typed (by the typed Z
// less the picked point's, which the prompt shows); Enter picks again and
// the end of the input ends the command. With USERI5 set only "_z" is sent.
TEST(EditionSelection, PickedEntitiesTakeTheZTyped)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/z.dxf";
    const std::string out = console("SMOVEZ\n1.123456789,2.987654321\n10\n101,101\n\n", {"-i", f, "-o", sortie});
    const size_t p = out.find("Z désiré pour l'entité LINE <");
    ASSERT_NE(p, std::string::npos) << out;
    const std::string debut = "Z désiré pour l'entité LINE <";
    const std::string pz = out.substr(p + debut.size(), out.find('>', p) - p - debut.size());
    EXPECT_NE(out.find(" Déplacée "), std::string::npos) << out;
    // Computed by Python from the Z the prompt showed.
    const std::string attendu = python("import sys\nz = 10 - float(sys.argv[2].replace(',', '.'))\n"
                                       "print('%.4f %.4f' % (3.5 + z, 6.6 + z))\n",
                                       sortie, {pz});
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "a = ezdxf.readfile(sys.argv[1]).modelspace().query('LINE[layer==\"A\"]')[0]\n"
                     "print('%.4f %.4f' % (a.dxf.start.z, a.dxf.end.z))\n",
                     sortie),
              attendu)
        << out;
    const std::string z = console("(setvar \"USERI5\" 1)\nSMOVEZ\n", {"-i", f});
    EXPECT_EQ(z.find("Z désiré"), std::string::npos) << z;
}

// 500 entered: DIMSCALE 500 in the drawing, each selected dimension's own
// scale 0.5 (its override, as ezdxf reads it) and its block drawn again;
// the dimension outside the window keeps its scale.
TEST(EditionSelection, DimensionScaleSetOnTheDrawingAndTheSelection)
{
    const std::string f = tavik::test::rootPath() + "/cotes.dxf", sortie = tavik::test::rootPath() + "/cotes2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "m = d.modelspace()\n"
           "for x, calque in ((0, 'DEDANS'), (200, 'DEHORS')):\n"
           "    m.add_linear_dim(base=(x, 5), p1=(x, 0), p2=(x + 10, 0), dimstyle='EZDXF',\n"
           "                     dxfattribs={'layer': calque}).render()\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out = console("SDIMSCALE\n500\nW\n-20,-20\n50,50\n\n", {"-i", f, "-o", sortie});
    EXPECT_NE(out.find("Il Y a eu 1 Entités Dimension modifiées"), std::string::npos) << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(d.header.get('$DIMSCALE'))\n"
                     "for e in sorted(d.modelspace().query('DIMENSION'), key=lambda e: e.dxf.layer):\n"
                     "    print(e.dxf.layer, e.override().get('dimscale'), e.dxf.geometry in d.blocks)\n",
                     sortie),
              "500.0\nDEDANS 0.5 True\nDEHORS 1.0 True\n")
        << out;
}

}  // namespace
