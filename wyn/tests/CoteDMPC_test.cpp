// DMPC dimensions drawn by SDMPCCOTE in cadconsole with the plug-in loaded
// (the block defined in a drawing written by ezdxf, the result read back
// by ezdxf), and the selections by side marks on the cases of a dimension
// export.
#include <string>

#include <gtest/gtest.h>

#include "wyn/cadastre/SelectionDg.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"

namespace {

TEST(CoteDMPC, DimensionBlocks)
{
    const std::string entree = tavik::test::rootPath() + "/cote_entree.dxf";
    const std::string sortie = tavik::test::rootPath() + "/cote_sortie.dxf";
    python(R"(import sys, ezdxf
d = ezdxf.new('R2010')
b = d.blocks.new('2COTEDMPC')
b.add_line((-0.5, 0), (0.5, 0))
# The ends centred on their alignment points, as the block library has them.
for tag in ('EXT1', 'EXT2'):
    b.add_attdef(tag, (0, 0), dxfattribs={'height': 0.5, 'halign': 1, 'valign': 2, 'align_point': (0, 0)})
b.add_attdef('DIST', (0, 0), dxfattribs={'height': 0.5})
d.saveas(sys.argv[1])
)",
           entree);
    // West to east over 1 m, then east to west over 10 m; a point refused
    // ends the command.
    const std::string out = wyntest::console("SDMPCCOTE\n0,0\n1,0\nSDMPCCOTE\n10,0\n0,0\nSDMPCCOTE\n\n",
                                             {"-i", "Z:" + entree, "-o", "Z:" + sortie});
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT'):
    print(i.dxf.name, i.dxf.layer, i.dxf.color, "%.3f,%.3f" % (i.dxf.insert.x, i.dxf.insert.y), "%.4f" % i.dxf.rotation)
    for a in i.attribs:
        p = a.dxf.align_point if a.dxf.hasattr('align_point') else a.dxf.insert
        print(" ", a.dxf.tag, repr(a.dxf.text), "%.3f,%.3f" % (p.x, p.y), "%.4f" % (a.dxf.rotation % 360),
              a.dxf.get('halign', 0), a.dxf.get('valign', 0))
)",
                                  sortie);
    EXPECT_EQ(lu,
              "2COTEDMPC DMPCCOTE 200 0.500,0.000 0.0000\n"
              "  EXT1 '' 0.000,0.000 22.5000 1 2\n"
              "  EXT2 '' 1.000,0.000 22.5000 1 2\n"
              // 4 x 0.5 > 1: across the dimension, left and middle.
              "  DIST '1.00 m' 0.500,0.000 90.0000 0 2\n"
              "2COTEDMPC DMPCCOTE 200 5.000,0.000 180.0000\n"
              "  EXT1 '' 10.000,0.000 202.5000 1 2\n"
              "  EXT2 '' 0.000,0.000 202.5000 1 2\n"
              // Upright: turned by 200 grads.
              "  DIST '10.00 m' 5.000,0.000 0.0000 0 0\n")
        << out;
}

struct Marques : wyntest::BaseDeTest {};

TEST_F(Marques, SelectionsBySideMarks)
{
    Couche* c = vc_init("DG", "*", "*", nullptr, 0);
    ASSERT_TRUE(c);
    // Blank, right only, left only, both sides.
    const uint8_t cas[4][2] = {{0, 0}, {4, 0}, {0, 2}, {6, 6}};
    for (const auto& m : cas) {
        Vecteur* v = vect_alloue(c, VC_LIGNE);
        v->dg[0] = m[0];
        v->dg[1] = m[1];
    }
    EXPECT_EQ(vc_sel_dg0(c), 1);
    EXPECT_EQ(vc_sel_dg1(c), 3);
    const struct {
        int d0, d1;
    } attendu[4] = {{128, 128}, {4 | 8, 8}, {8, 2 | 8}, {6 | 8, 6 | 8}};
    int i = 0;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v), ++i) {
        ASSERT_LT(i, 4);
        EXPECT_EQ(v->dg[0], attendu[i].d0) << i;
        EXPECT_EQ(v->dg[1], attendu[i].d1) << i;
    }
    EXPECT_EQ(i, 4);
}

}  // namespace
