"""Drawings for the zone tests, written with python3-ezdxf.

argv: host folder of the C: drive. Writes under it:
  P/1234.CHT                 a chantier (the project's name 1234)
  P/PLAN.DWG (binary DXF)    LTSCALE 2; layers BATI (colour 1), ROUTE;
                             a line with data of WYN and AUTRE, a circle, an
                             insert of BORNE, an entity of a class nobody
                             knows (a proxy), the references XR (XR.DWG,
                             beside it) and XRM (C:\\NULLE\\XRM.DWG, missing)
  P/XR.DWG                   one line on MUR
  P/1234A.DWG, P/PLAN--EST_2.DWG, Q/1234A.DWG, P/ABCDEFGHIJKLMNOP.DWG,
  P/1234.DWG, R/1234.DWG, X1..X28/1234X.DWG: one line each
  P/EZ.DXF (R2000 text)      one line (the host's import reads it)
  P/CANAL.DXF                a headerless DXF the channels read themselves
  BASE.DXF                   the drawing the zones are emptied from: SOL
                             (base), Z$BATI with an insert of Z|B, Z$PHOTO
                             with an image of D1 and one of D2, FOND with an
                             image of D2, BATI colour 3
"""
import io
import os
import sys

import ezdxf

C = sys.argv[1]


def chemin(*p):
    f = os.path.join(C, *p)
    os.makedirs(os.path.dirname(f), exist_ok=True)
    return f


def une_ligne(*p, calque="TRAIT"):
    d = ezdxf.new("R2000")
    d.modelspace().add_line((0, 0), (10, 5), dxfattribs={"layer": calque})
    d.saveas(chemin(*p), fmt="bin")


def plan():
    d = ezdxf.new("R2000")
    d.header["$LTSCALE"] = 2.0
    d.layers.add("BATI", color=1)
    d.layers.add("ROUTE", color=2)
    d.appids.add("WYN")
    d.appids.add("AUTRE")
    m = d.modelspace()
    l = m.add_line((0, 0), (100, 0), dxfattribs={"layer": "BATI"})
    l.set_xdata("WYN", [(1000, "garde")])
    l.set_xdata("AUTRE", [(1000, "part")])
    m.add_line((0, 10), (100, 10), dxfattribs={"layer": "ROUTE"})
    m.add_circle((50, 50), 5, dxfattribs={"layer": "BATI"})
    b = d.blocks.new("BORNE")
    b.add_circle((0, 0), 0.5)
    m.add_blockref("BORNE", (20, 20), dxfattribs={"layer": "BATI"})
    d.add_xref_def("XR.DWG", "XR")
    d.add_xref_def("C:\\NULLE\\XRM.DWG", "XRM")
    s = io.StringIO()
    d.write(s)
    t = s.getvalue()
    i = t.index("ENTITIES")
    j = t.index("  0\nENDSEC", i)
    t = t[:j] + "  0\nPASCONNU\n  5\nFFF0\n330\n" + m.layout_key + "\n100\nAcDbEntity\n  8\nBATI\n" + t[j:]
    ezdxf.read(io.StringIO(t)).saveas(chemin("P", "PLAN.DWG"), fmt="bin")


def base():
    d = ezdxf.new("R2000")
    d.layers.add("BATI", color=3)
    m = d.modelspace()
    m.add_line((0, 0), (1, 1), dxfattribs={"layer": "SOL"})
    m.add_line((0, 0), (2, 2), dxfattribs={"layer": "Z$BATI"})
    b = d.blocks.new("Z|B")
    b.add_point((0, 0))
    m.add_blockref("Z|B", (5, 5), dxfattribs={"layer": "Z$BATI"})
    d1 = d.add_image_def(filename="C:\\IMG\\D1.PNG", size_in_pixel=(10, 10), name="D1")
    d2 = d.add_image_def(filename="C:\\IMG\\D2.PNG", size_in_pixel=(10, 10), name="D2")
    m.add_image(d1, insert=(0, 0), size_in_units=(10, 10), dxfattribs={"layer": "Z$PHOTO"})
    m.add_image(d2, insert=(20, 0), size_in_units=(10, 10), dxfattribs={"layer": "Z$PHOTO"})
    m.add_image(d2, insert=(40, 0), size_in_units=(10, 10), dxfattribs={"layer": "FOND"})
    d.saveas(chemin("BASE.DXF"))


plan()
une_ligne("P", "XR.DWG", calque="MUR")
for p in (("P", "1234A.DWG"), ("P", "PLAN--EST_2.DWG"), ("Q", "1234A.DWG"), ("P", "ABCDEFGHIJKLMNOP.DWG"),
          ("P", "1234.DWG"), ("R", "1234.DWG")):
    une_ligne(*p)
for i in range(1, 29):
    une_ligne("X%d" % i, "1234X.DWG")
ez = ezdxf.new("R2000")
ez.modelspace().add_line((0, 0), (3, 4), dxfattribs={"layer": "EZ"})
ez.saveas(chemin("P", "EZ.DXF"))
with open(chemin("P", "CANAL.DXF"), "w", newline="\r\n") as f:
    f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCANAL\n10\n0.0\n20\n0.0\n30\n0.0\n11\n7.0\n21\n8.0\n31\n0.0\n"
            "0\nENDSEC\n0\nEOF\n")
with open(chemin("P", "1234.CHT"), "w", newline="\r\n") as f:
    f.write("$VARCHT;TITRE;Chantier 1234\n")
base()
