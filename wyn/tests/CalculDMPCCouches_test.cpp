// The DMPC computation over a division application of two layers whose
// lines lie along one another, noded differently on each layer (the
// right of way drawn over the parcel lines): every contour against
// shapely's polygonize of both layers' lines.
#include <string>

#include <gtest/gtest.h>

#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

// One parcel of 100 by 100 is cut by a line from (40, 0) to (55, 100), whose ends fall inside the
// sides drawn in LOTS. The closed EMPS outline has nodes at those two points. The faces come out
// right only if the two layers are noded together before contours are sought.
TEST(CalculDMPCCouches, DivisionsOverTwoLayersOfOneBoundary)
{
    const std::string dessin = tavik::test::rootPath() + "/dmpc_couches.dxf";
    const std::string sortie = tavik::test::rootPath() + "/dmpc_couches_sortie.dxf";
    // The SR1 and SR2 attributes must exist in the drawing by the time they are read back, but
    // this script adds no such tags: it gives only PAR, SUR, R1 and R2.
    python(R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.blocks.new('1PARDMPC')
m = d.modelspace()
def lignes(calque, *l):
    for a, b in l:
        m.add_line(a, b, dxfattribs={'layer': calque})
lignes('PARCS', ((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)), ((0, 100), (0, 0)))
# The divisions: whole sides, the cut ending on them without a node.
lignes('LOTS', ((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)), ((0, 100), (0, 0)),
       ((40, 0), (55, 100)))
# The right of way over the second division, noded at the cut.
m.add_lwpolyline([(40, 0), (100, 0), (100, 100), (55, 100)], close=True, dxfattribs={'layer': 'EMPS'})
r = m.add_blockref('1PARDMPC', (20, 50))
for t, v, p in (('PAR', '38AB&12', (20, 40)), ('SUR', 'S=0 m2', (20, 20)), ('R1', 'a', (20, 50)), ('R2', 'b', (98, 2))):
    r.add_attrib(t, v, p, dxfattribs={'height': 1, 'halign': 1, 'valign': 2, 'align_point': p})
d.saveas(sys.argv[1])
)",
           dessin);
    // unary_union splits the lines where they cross or overlap, which polygonize needs to close
    // its faces. The contains test excludes the border, so a label must lie strictly inside a
    // face: R2 at (98, 2) does, since the cut is at x = 40.3 for y = 2.
    const std::string attendu = python(R"(import sys, ezdxf
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union
d = ezdxf.readfile(sys.argv[1])
m = d.modelspace()
def traits(calques):
    t = []
    for e in m:
        if e.dxf.layer not in calques: continue
        if e.dxftype() == 'LINE': t.append(LineString([(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]))
        elif e.dxftype() == 'LWPOLYLINE':
            p = [q[:2] for q in e.get_points()]
            t.append(LineString(p + [p[0]]))
    return t
faces = list(polygonize(unary_union(traits({'LOTS', 'EMPS'}))))
parcelle = list(polygonize(unary_union(traits({'PARCS'}))))[0]
r = next(iter(m.query('INSERT[name=="1PARDMPC"]')))
t = ['SUR=S=%.0f m2' % parcelle.area]
for a in r.attribs:
    if a.dxf.tag.startswith('R'):
        p = Point(a.dxf.align_point.x, a.dxf.align_point.y)
        f = [f for f in faces if f.contains(p)]
        t.append('%s=%s=%.0f m2' % ('S' + a.dxf.tag, a.dxf.text, f[0].area))
print(' '.join(t))
)",
                                       dessin);
    const std::string out = wyntest::console("(tstdmpc \"CALCUL\" 15 nil \"C:\\\\DMPCC\\\\AFF.CHT\" \"EMPS\")\n",
                                             {"-i", "Z:" + dessin, "-o", "Z:" + sortie});
    // A fatal check, so that the output drawing is not opened when the computation did not report
    // its one block.
    ASSERT_NE(out.find("\nDMPC CALCUL 1"), std::string::npos) << out;
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT[name=="1PARDMPC"]'):
    a = {x.dxf.tag: x.dxf.text for x in i.attribs}
    print(' '.join(['SUR=' + a['SUR']] + ['%s=%s' % (k, a[k]) for k in ('SR1', 'SR2')]))
)",
                                  sortie);
    EXPECT_EQ(lu, attendu) << out;
    // The literal guards the shapely side too: the left trapezoid is (40 + 55) / 2 x 100 = 4750
    // and the right one (60 + 45) / 2 x 100 = 5250, together the 10000 of the parcel.
    EXPECT_EQ(attendu, "SUR=S=10000 m2 SR1=a=4750 m2 SR2=b=5250 m2\n");
}

}  // namespace
