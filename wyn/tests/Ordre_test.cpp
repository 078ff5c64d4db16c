// Draw order through the console host on a drawing python3-ezdxf writes:
// SREGEN in its three modes and SORDRE, the order read back with ezdxf's
// entities_in_redraw_order (the saved draw-order table).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"

using namespace wyntest;

namespace {

// In space order: L1 a ROUTE line, a hatch, a text, an insert, an image,
// L6 on the zone layer Z1$CARR, L7 on the locked layer VERROU, L8 an S
// linetype, L9 the linetype TIRET (no carto line) on the layer FOSSE, L10
// another ROUTE line.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "for n in ('ROUTE', 'SURF', 'TIRET'):\n"
    "    d.linetypes.add(n, pattern=[0.0])\n"
    "for n in ('L1', 'H', 'Z1$CARR', 'VERROU', 'FOSSE'):\n"
    "    d.layers.add(n)\n"
    "d.layers.get('VERROU').lock()\n"
    "d.blocks.new('B').add_point((0, 0))\n"
    "m = d.modelspace()\n"
    "m.add_line((0, 1), (1, 1), dxfattribs={'layer': 'L1', 'linetype': 'ROUTE'})\n"
    "h = m.add_hatch(dxfattribs={'layer': 'H'})\n"
    "h.paths.add_polyline_path([(5, -5), (6, -5), (6, -4)], is_closed=True)\n"
    "m.add_text('T', dxfattribs={'insert': (5, 2)})\n"
    "m.add_blockref('B', (5, 3))\n"
    "im = d.add_image_def(filename='fond.png', size_in_pixel=(10, 10))\n"
    "m.add_image(im, insert=(5, 4), size_in_units=(1, 1))\n"
    "m.add_line((0, 6), (1, 6), dxfattribs={'layer': 'Z1$CARR'})\n"
    "m.add_line((0, 7), (1, 7), dxfattribs={'layer': 'VERROU'})\n"
    "m.add_line((0, 8), (1, 8), dxfattribs={'layer': 'L1', 'linetype': 'SURF'})\n"
    "m.add_line((0, 9), (1, 9), dxfattribs={'layer': 'FOSSE', 'linetype': 'TIRET'})\n"
    "m.add_line((0, 10), (1, 10), dxfattribs={'layer': 'L1', 'linetype': 'ROUTE'})\n"
    "d.saveas(sys.argv[1])\n";

const char* const kOrdre =
    "import sys, ezdxf\n"
    "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
    "nom = lambda e: 'L%g' % e.dxf.start.y if e.dxftype() == 'LINE' else e.dxftype()\n"
    "print(' '.join(nom(e) for e in m.entities_in_redraw_order()))\n";

class Ordre : public ::testing::Test {
protected:
    void SetUp() override
    {
        // df of the carto lines ROUTE and FOSSE for the order user NIVEAU,
        // in the WAU folder the plug-in reads from the settings.
        sets_ini("TAVIK", "General", "L", "DirWau", "C:\\WAU\\");
        stylestest::ecrit("T.WAU", stylestest::crlf({"L,1,1,ROUTE{CARTO!3,0!1,9}{NIVEAU!df=3500}",
                                                     "L,2,1,FOSSE{CARTO!3,0!1,9}{NIVEAU!df=2500}"}));
        int rc = -1;
        const std::string out =
            tavik::test::runProgram({"/usr/bin/python3", "-c", kFixture, sys::hostPath(dxf)}, &rc);
        ASSERT_EQ(rc, 0) << out;
    }
    const std::string dxf = tavik::test::rootPath() + "/ordre.dxf";
    const std::string sortie = tavik::test::rootPath() + "/ordre_out.dxf";
};

}  // namespace

// Mode 0 only regenerates. Mode 1: CARR at the very bottom, the image and
// the hatch below the lines, the S linetype below the others, the text
// above the insert, the entity on the locked layer where it was, equal
// keys in space order. Mode 2: the carto lines' df (3500 for ROUTE, 2500
// through FOSSE, the layer of a linetype without carto line); CARR is
// plain there.
TEST_F(Ordre, SregenByModes)
{
    const struct {
        int mode;
        const char* ordre;
    } cas[] = {
        {2, "IMAGE HATCH L9 L8 L1 L10 L7 L6 TAVIKDRAW INSERT TEXT\n"},
        {0, "L1 HATCH TEXT INSERT IMAGE L6 L7 L8 L9 L10 TAVIKDRAW\n"},
        {1, "L6 IMAGE HATCH L8 L1 L9 L7 L10 TAVIKDRAW INSERT TEXT\n"},
        {2, "IMAGE HATCH L9 L8 L1 L10 L7 L6 TAVIKDRAW INSERT TEXT\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.mode);
        const std::string out =
            console("(tstcarto " + std::to_string(c.mode) + " \"T\")\nSREGEN\n", {"-i", dxf, "-o", sortie});
        EXPECT_NE(out.find("CARTO " + std::to_string(c.mode) + " 1"), std::string::npos) << out;
        EXPECT_NE(out.find("Commande : _REGEN"), std::string::npos) << out;
        EXPECT_EQ(python(kOrdre, sortie), c.ordre) << out;
    }
}

// SORDRE: an empty first selection and a line picked second moves only it
// on top ("0 … 1"); then two below, in the order picked, and one on top.
TEST_F(Ordre, SordreBelowAndAbove)
{
    std::string out = console("SORDRE\n\n0.5,1\n\n", {"-i", dxf, "-o", sortie});
    EXPECT_NE(out.find(" 0 Entités mises dessous ; 1 Entités mises dessus "), std::string::npos) << out;
    EXPECT_EQ(python(kOrdre, sortie), "HATCH TEXT INSERT IMAGE L6 L7 L8 L9 L10 TAVIKDRAW L1\n") << out;
    out = console("SORDRE\n0.5,10\n0.5,9\n\n0.5,1\n\n", {"-i", dxf, "-o", sortie});
    EXPECT_NE(out.find(" 2 Entités mises dessous ; 1 Entités mises dessus "), std::string::npos) << out;
    EXPECT_EQ(python(kOrdre, sortie), "L10 L9 HATCH TEXT INSERT IMAGE L6 L7 L8 TAVIKDRAW L1\n") << out;
}
