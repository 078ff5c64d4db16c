// SSUBSTITUE through the console host with the test plug-in: the tablet's
// current cell set by a test function, polylines of a drawing written by
// python3-ezdxf, their layers and linetypes read back by ezdxf; the LISP
// command C:stoxdt defined by the script records what it is called on.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

TEST(Substitue, ZoneDollarAndPlainLayersTakeTheCellsStyle)
{
    const std::string f = tavik::test::rootPath() + "/substitue.dxf", sortie = tavik::test::rootPath() + "/sub.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.linetypes.add('TIRETS', pattern=[1.0, 0.5, -0.5])\n"
           "for n in ('Z1$P', '$P', 'P'): d.layers.add(n)\n"
           "m = d.modelspace()\n"
           "for i, c in enumerate(('Z1$ROUTE', '$VOIE', 'ROUTE')):\n"
           "    m.add_lwpolyline([(i, 0), (i, 5), (i + 0.5, 5)], dxfattribs={'layer': c})\n"
           "m.add_line((0, 10), (5, 10), dxfattribs={'layer': 'ROUTE'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string fenetre = "W\n-100,-100\n100,100\n\n";
    // No cell chosen since the start: no prompt, nothing changed.
    const std::string rien = console("SSUBSTITUE\n", {"-i", f});
    EXPECT_EQ(rien.find("Entités à mettre"), std::string::npos) << rien;
    const std::string out =
        console(wyntest::kTag +
                    "(defun c:stoxdt (e) (setq vus (cons (cdr (assoc 8 (entget e))) vus)) nil)\n"
                    "(tstcasewau \"TIRETS\" \"P\" \"Route\")\n"
                    "SSUBSTITUE\n" + fenetre + "(tag \"V\" vus)\n",
                {"-i", f, "-o", sortie});
    EXPECT_NE(out.find("Entités à mettre en 'TIRETS':Route : "), std::string::npos) << out;
    // Called on each polyline after its change, from the last to the first.
    EXPECT_EQ(wyntest::tag(out, "V"), "(\"Z1$P\" \"$P\" \"P\")") << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "for e in d.modelspace().query('LWPOLYLINE LINE'):\n"
                     "    print(e.dxftype(), e.dxf.layer, e.dxf.get('linetype', 'BYLAYER'))\n",
                     sortie),
              "LWPOLYLINE Z1$P TIRETS\nLWPOLYLINE $P TIRETS\nLWPOLYLINE P TIRETS\nLINE ROUTE BYLAYER\n")
        << out;
    // Without C:stoxdt, one line names it.
    const std::string sans = console("(tstcasewau \"TIRETS\" \"P\" \"Route\")\nSSUBSTITUE\n" + fenetre, {"-i", f});
    EXPECT_NE(sans.find("C:stoxdt"), std::string::npos) << sans;
}

}  // namespace
