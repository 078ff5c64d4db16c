#!/usr/bin/python3
# A drawing of centroid blocks written by ezdxf: the block definitions
# 1PARC, 1PARDMPC, 1TER, 1MURMIT and PTNUMDMPC with their attribute
# definitions, and inserts with their attributes:
#   1PARC    at (100, 200) on 12AB$PARCELLES  PAR 12&45, FOL 123:DUPONT,
#            SCA S=1250, SUR 1250, WYN data ECHELLE$500
#   1PARC    at (300, 200) on A$PARC          PAR 45, SCA 1250
#   1PARDMPC at (0, 0)                        PAR 38AB&12, NPAR 0012, NTER T1,
#            R1 a (5, 5), SR1 "S .= 120" (5, 3.5), R2 b (8, 8): every
#            alignment point off the standard place
#   1PARDMPC at (50, 0) 38AC&7; 1TER at (60, 0) 38AB&3; 1PARDMPC at (70, 0)
#            38AB&0011; 1MURMIT at (80, 0) (a party wall: not a DMPC block)
# and two paper layouts, "Plan 1" and "Plan 2".
# Usage: cadastre_dessin.py <path of the DXF>
import sys

import ezdxf

doc = ezdxf.new("R2010")
doc.appids.new("WYN")
for nom in ("12AB$PARCELLES", "A$PARC", "DMPC"):
    doc.layers.new(nom)


def bloc(nom, tags):
    b = doc.blocks.new(nom)
    b.add_circle((0, 0), 0.5)
    for i, t in enumerate(tags):
        b.add_attdef(t, (0, -1.5 * (i + 1)), dxfattribs={"height": 1.0})


bloc("1PARC", ["PAR", "FOL", "SCA", "SUR", "OBS"])
bloc("1PARDMPC", ["PAR", "NPAR", "NTER"])
bloc("1TER", ["PAR", "NPAR", "NTER"])
bloc("1MURMIT", ["PAR"])
bloc("PTNUMDMPC", ["NUM"])

msp = doc.modelspace()


def insert(nom, x, y, attributs, calque="0"):
    r = msp.add_blockref(nom, (x, y), dxfattribs={"layer": calque})
    for tag, texte, ax, ay in attributs:
        a = r.add_attrib(tag, texte, (ax, ay), dxfattribs={"height": 1.0, "layer": calque})
        a.set_placement((ax, ay), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    return r


a = insert("1PARC", 100, 200, [("PAR", "12&45", 100, 198), ("FOL", "123:DUPONT", 100, 196.5),
                               ("SCA", "S=1250", 100, 195), ("SUR", "1250", 100, 193.5)], "12AB$PARCELLES")
a.set_xdata("WYN", [(1000, "ECHELLE$500")])
insert("1PARC", 300, 200, [("PAR", "45", 300, 198), ("SCA", "1250", 300, 196.5)], "A$PARC")
insert("1PARDMPC", 0, 0, [("PAR", "38AB&12", 0, -2), ("NPAR", "0012", 0, -3.5), ("NTER", "T1", 0, -5),
                          ("R1", "a", 5, 5), ("SR1", "S .= 120", 5, 3.5), ("R2", "b", 8, 8)], "DMPC")
insert("1PARDMPC", 50, 0, [("PAR", "38AC&7", 50, -2), ("R1", "A", 55, 5)], "DMPC")
insert("1TER", 60, 0, [("PAR", "38AB&3", 60, -2), ("NPAR", "3", 60, -3.5), ("R1", "E", 65, 5)], "DMPC")
insert("1PARDMPC", 70, 0, [("PAR", "38AB&0011", 70, -2), ("R1", "B", 75, 5)], "DMPC")
insert("1MURMIT", 80, 0, [("PAR", "38AB&1", 80, -2)], "DMPC")

doc.layouts.rename("Layout1", "Plan 1")
doc.layouts.new("Plan 2")
doc.saveas(sys.argv[1])
