#!/usr/bin/python3
# A drawing for the client-firm module's tests, written by ezdxf from a
# JSON description:
#   {"inserts": [{"nom": "1TERTRES", "x": 0, "y": 0, "calque": "0",
#                 "attribs": [["NPAR", "12", ax, ay], ...], "echelle": 500,
#                 "couleur": 230}],
#    "polys": [{"calque": "PARCELLES", "ltype": "S20_LIMITE",
#               "pts": [[x, y], ...], "ferme": true}],
#    "lignes": [{"calque": "EMPRISES", "ltype": "S20", "a": [x, y], "b": [x, y]}],
#    "points": [{"calque": "$ERR_TRES", "x": 0, "y": 0, "couleur": 230}]}
# Each block named gets a definition with a circle (its attributes are
# the inserts' own). Linetypes named are made (a dash pattern).
# Usage: tressalon_dessin.py <path of the DXF> <path of the JSON>
import json
import sys

import ezdxf

spec = json.load(open(sys.argv[2], encoding="utf-8"))
doc = ezdxf.new("R2010")
doc.appids.new("WYN")


def calque(n):
    if n and n not in doc.layers:
        doc.layers.new(n)


def ltype(n):
    if n and n not in doc.linetypes:
        doc.linetypes.add(n, [0.75, 0.5, -0.25])


msp = doc.modelspace()
for i in spec.get("inserts", []):
    if i["nom"] not in doc.blocks:
        doc.blocks.new(i["nom"]).add_circle((0, 0), 0.5)
    calque(i.get("calque", "0"))
    att = {"layer": i.get("calque", "0")}
    if "couleur" in i:
        att["color"] = i["couleur"]
    r = msp.add_blockref(i["nom"], (i["x"], i["y"]), dxfattribs=att)
    for tag, texte, ax, ay in i.get("attribs", []):
        a = r.add_attrib(tag, texte, (ax, ay), dxfattribs={"height": 1.0, "layer": i.get("calque", "0")})
        a.set_placement((ax, ay), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    if "echelle" in i:
        r.set_xdata("WYN", [(1000, "ECHELLE$%s" % i["echelle"])])
for p in spec.get("polys", []):
    calque(p.get("calque", "0"))
    ltype(p.get("ltype"))
    att = {"layer": p.get("calque", "0")}
    if p.get("ltype"):
        att["linetype"] = p["ltype"]
    pl = msp.add_polyline2d([tuple(q) for q in p["pts"]], dxfattribs=att)
    if p.get("ferme"):
        pl.close(True)
for l in spec.get("lignes", []):
    calque(l.get("calque", "0"))
    ltype(l.get("ltype"))
    att = {"layer": l.get("calque", "0")}
    if l.get("ltype"):
        att["linetype"] = l["ltype"]
    msp.add_line(tuple(l["a"]), tuple(l["b"]), dxfattribs=att)
for p in spec.get("points", []):
    calque(p.get("calque", "0"))
    att = {"layer": p.get("calque", "0")}
    if "couleur" in p:
        att["color"] = p["couleur"]
    msp.add_point((p["x"], p["y"]), dxfattribs=att)
doc.saveas(sys.argv[1])
