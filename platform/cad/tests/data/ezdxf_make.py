# /usr/bin/python3 platform/cad/tests/data/ezdxf_make.py platform/cad/tests/data : drawings written by ezdxf in each version
import math
import os
import sys

import ezdxf

out = sys.argv[1]
for ver, name in [("R12", "R12"), ("R2000", "R2000"), ("R2004", "R2004"), ("R2007", "R2007"),
                  ("R2010", "R2010"), ("R2013", "R2013")]:
    doc = ezdxf.new(ver)
    doc.header["$HANDSEED"] = "1000"
    doc.layers.add("CADASTRE", color=3)
    doc.layers.add("TEXTES", color=5)
    doc.appids.add("WYN")
    msp = doc.modelspace()
    line = msp.add_line((1.5, 2.25, 0), (11.5, 7.25, 0), dxfattribs={"layer": "CADASTRE", "color": 1})
    line.set_xdata("WYN", [(1000, "CLE$valeur"), (1040, 2.5), (1070, 7)])
    msp.add_point((3, 4, 5), dxfattribs={"layer": "CADASTRE"})
    msp.add_circle((10, 10), 2.5, dxfattribs={"color": 2})
    msp.add_arc((20, 0), 3, 30, 120)
    msp.add_text("Parcelle 12", dxfattribs={"layer": "TEXTES", "height": 1.25, "rotation": 15,
                                             "insert": (5, 5)})
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 2), (0, 1, 1)])
    msp.add_solid([(40, 0), (42, 0), (40, 2), (42, 2)])
    blk = doc.blocks.new("BORNE")
    blk.add_circle((0, 0), 0.5)
    blk.add_attdef("NUM", (0.6, 0), dxfattribs={"height": 0.25})
    ref = msp.add_blockref("BORNE", (50, 50), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
    ref.add_attrib("NUM", "42", (51, 50), dxfattribs={"height": 0.5})
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
    msp.add_polyline3d([(0, 0, 0), (5, 5, 5), (10, 0, 2)])
    if ver != "R12":
        msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 1.0), (10, 10, 0.5, 0.5, 0)],
                           format="xyseb", close=True, dxfattribs={"elevation": 3})
        msp.add_ellipse((30, 0), major_axis=(4, 0), ratio=0.5, start_param=0.5, end_param=4)
        msp.add_spline([(0, 0), (1, 2), (3, 3), (5, 0), (6, 1)])
        msp.add_mtext("Ligne un\\PLigne deux", dxfattribs={"insert": (0, 30), "char_height": 2, "width": 40})
        hatch = msp.add_hatch(color=4)
        hatch.paths.add_polyline_path([(0, 0), (20, 0), (20, 20), (0, 20)], is_closed=True)
        edge = hatch.paths.add_edge_path()
        edge.add_arc((10, 10), 3, 0, 360)
    suffix = ".dxf"
    doc.saveas(os.path.join(out, "ezdxf_" + name + suffix))
    if ver in ("R12", "R2013"):
        doc.saveas(os.path.join(out, "ezdxf_" + name + "_bin" + suffix), fmt="bin")
