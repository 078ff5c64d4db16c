# /usr/bin/python3 platform/cad/tests/data/corpus/corpus_make.py platform/cad/tests/data/corpus : drawings of many kinds written by ezdxf in its R12 and 2018 forms
import math
import os
import sys

import ezdxf

out = sys.argv[1]


def common(doc, msp):
    doc.layers.add("CADASTRE", color=3)
    doc.layers.add("TEXTES", color=5)
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "CADASTRE"})
    msp.add_circle((5, 5), 2.5, dxfattribs={"layer": "CADASTRE"})
    msp.add_arc((20, 0), 3, 30, 120)
    msp.add_point((3, 4, 5))
    msp.add_text("Parcelle 12", dxfattribs={"layer": "TEXTES", "height": 1.25, "rotation": 15, "insert": (5, 5)})
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 2), (0, 1, 1)])
    msp.add_solid([(40, 0), (42, 0), (40, 2), (42, 2)])
    blk = doc.blocks.new("BORNE")
    blk.add_circle((0, 0), 0.5)
    blk.add_attdef("NUM", (0.6, 0), dxfattribs={"height": 0.25})
    ref = msp.add_blockref("BORNE", (50, 50), dxfattribs={"rotation": 30})
    ref.add_attrib("NUM", "42", (51, 50), dxfattribs={"height": 0.5})
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"closed": True, "layer": "CADASTRE"})
    msp.add_polyline3d([(0, 0, 0), (10, 0, 1), (10, 10, 2)])


doc = ezdxf.new("R12")
common(doc, doc.modelspace())
doc.saveas(os.path.join(out, "ezdxf_r12_mixed.dxf"))

doc = ezdxf.new("R2018", setup=True)
msp = doc.modelspace()
common(doc, msp)
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (4, 0), (4, 3)], format="xyseb", dxfattribs={"closed": True})
msp.add_ellipse((30, 0), major_axis=(4, 1), ratio=0.5, start_param=0.5, end_param=4.0, dxfattribs={"layer": "CADASTRE"})
msp.add_ellipse((60, 0), major_axis=(0, 300), ratio=0.25)
msp.add_spline([(0, 20), (5, 25), (10, 18), (15, 30), (20, 20)], dxfattribs={"layer": "CADASTRE"})
msp.add_open_spline([(30, 20), (35, 28), (40, 14), (45, 30), (52, 22)], degree=3)
msp.add_rational_spline([(60, 20), (65, 30), (70, 20)], weights=[1, 0.5, 1], degree=2)
m = msp.add_mtext("Ligne un\\PLigne deux\\P\\PLigne quatre", dxfattribs={"char_height": 2, "layer": "TEXTES",
                                                                      "insert": (70, 40), "attachment_point": 5})
m.dxf.rotation = 20
msp.add_mtext_static_columns(["Colonne un", "Colonne deux"], width=20, gutter_width=2, height=15,
                             dxfattribs={"char_height": 1.5, "insert": (100, 40)})
h = msp.add_hatch(color=2)
h.set_pattern_fill("ANSI31", scale=0.5)
h.paths.add_polyline_path([(0, 60), (20, 60), (20, 80), (0, 80)], is_closed=True)
h.paths.add_edge_path().add_arc((10, 70), 3, 0, 360)
s = msp.add_hatch(color=1)
s.paths.add_polyline_path([(30, 60), (40, 60), (40, 70, 1.0), (30, 70)], is_closed=True)
dim = msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0))
dim.render()
msp.add_leader([(0, 100), (10, 110), (20, 110)])
msp.add_mline([(0, 120), (20, 120), (20, 140)])
msp.add_xline((0, 0), (1, 1))
msp.add_ray((0, 0), (1, -1))
img = doc.add_image_def("plan.png", (640, 480))
msp.add_image(img, insert=(200, 0), size_in_units=(64, 48))
msp.add_wipeout([(210, 0), (220, 0), (220, 10)])
mesh = msp.add_mesh()
with mesh.edit_data() as data:
    data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0.5, 0.5, 1)]
    data.faces = [(0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)]
msp.add_3dsolid()
msp.add_region()
doc.saveas(os.path.join(out, "ezdxf_2018_mixed.dxf"))
