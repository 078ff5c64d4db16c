#!/usr/bin/python3
# Drawings of the client-firm module's tests written by ezdxf (R2010) from
# a JSON list of entities:
#   {"bloc": name, "x": x, "y": y, "calque": layer, "rotation": degrees,
#    "couleur": aci, "attributs": [[tag, text, x, y], ...]}
#       a block reference whose attributes are aligned (centred) on the
#       points given (x, y absolute; null: 2.5 text heights below the
#       previous one's place, so never at a template's standard place)
#   {"poly": [[x, y], ...], "calque": layer, "ltype": linetype, "ferme": 0|1}
#       a LWPOLYLINE
#   {"ligne": [[x, y], [x, y]], "calque": layer, "ltype": linetype}
# Every block named is defined with a circle and an attribute definition of
# each tag, at (0, -1.5 k); the blocks 1PARCANC and 1PARCDA always exist.
# Linetypes are made when missing.
# Usage: tressalon_marques_dessin.py <JSON file> <path of the DXF>
import json
import sys

import ezdxf

entites = json.load(open(sys.argv[1], encoding="utf-8"))
doc = ezdxf.new("R2010")
doc.appids.new("WYN")
msp = doc.modelspace()


def ltype(nom):
    if nom and nom not in doc.linetypes:
        doc.linetypes.add(nom, [0.0])


def bloc(nom, tags):
    if nom not in doc.blocks:
        b = doc.blocks.new(nom)
        b.add_circle((0, 0), 0.5)
    b = doc.blocks[nom]
    connus = {a.dxf.tag for a in b.query("ATTDEF")}
    for t in tags:
        if t not in connus:
            b.add_attdef(t, (0, -1.5 * (len(connus) + 1)), dxfattribs={"height": 1.0})
            connus.add(t)


bloc("1PARCANC", ["PARC", "RAYE"])
bloc("1PARCDA", ["PARCDA"])
for e in entites:
    calque = e.get("calque", "0")
    if calque not in doc.layers:
        doc.layers.new(calque)
    if "bloc" in e:
        nom = e["bloc"]
        bloc(nom, [a[0] for a in e.get("attributs", [])])
        attribs = {"layer": calque, "rotation": e.get("rotation", 0.0)}
        if "couleur" in e:
            attribs["color"] = e["couleur"]
        r = msp.add_blockref(nom, (e["x"], e["y"]), dxfattribs=attribs)
        px, py = e["x"] + 3.0, e["y"] + 3.0
        for tag, texte, x, y in e.get("attributs", []):
            if x is None:
                py -= 2.5
                x, y = px, py
            a = r.add_attrib(tag, texte, (x, y), dxfattribs={"height": 1.0, "layer": calque})
            a.dxf.halign = 1
            a.dxf.align_point = (x, y)
    elif "poly" in e:
        ltype(e.get("ltype"))
        attribs = {"layer": calque}
        if e.get("ltype"):
            attribs["linetype"] = e["ltype"]
        msp.add_lwpolyline(e["poly"], close=bool(e.get("ferme", 1)), dxfattribs=attribs)
    elif "ligne" in e:
        ltype(e.get("ltype"))
        attribs = {"layer": calque}
        if e.get("ltype"):
            attribs["linetype"] = e["ltype"]
        msp.add_line(e["ligne"][0], e["ligne"][1], dxfattribs=attribs)
doc.saveas(sys.argv[2])
