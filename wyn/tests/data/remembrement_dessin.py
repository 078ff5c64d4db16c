#!/usr/bin/python3
# Drawings of the land-consolidation tests written by ezdxf (R2010) from a
# JSON list of entities:
#   {"bloc": name, "x": x, "y": y, "calque": layer, "attributs": [[tag, text], ...],
#    "xdata": ["KEY$value", ...]}              a block reference with its attributes
#   {"poly": [[x, y], ...], "calque": layer, "xdata": [...], "type": "LWPOLYLINE"|"POLYLINE"}
#                                               a closed polyline
#   {"vue": name, "x": x, "y": y, "hauteur": h} a named plan view centred there
#   {"lien": template, "table": table, "cles": [[column, type, size]], "sur": i, "valeurs": [...]}
#                                               a link template of the host's store, with a
#                                               link of the i-th entity (0-based) when "sur" is given
# Every block named is defined with a circle and the attribute definitions
# of its tags; the WYN application is registered. Texts are Windows-1252
# in the JSON's \u escapes.
# Usage: remembrement_dessin.py <JSON file> <path of the DXF>
import json
import sys

import ezdxf

entites = json.load(open(sys.argv[1], encoding="utf-8"))
doc = ezdxf.new("R2010")
doc.appids.new("WYN")
msp = doc.modelspace()
faits = []
liens = []
for e in entites:
    calque = e.get("calque", "0")
    if calque not in doc.layers:
        doc.layers.new(calque)
    if "bloc" in e:
        nom = e["bloc"]
        tags = [t for t, _ in e.get("attributs", [])]
        if nom not in doc.blocks:
            b = doc.blocks.new(nom)
            b.add_circle((0, 0), 0.5)
        b = doc.blocks[nom]
        connus = {a.dxf.tag for a in b.query("ATTDEF")}
        for i, t in enumerate(tags):
            if t not in connus:
                b.add_attdef(t, (0, -1.5 * (i + 1)), dxfattribs={"height": 1.0})
                connus.add(t)
        r = msp.add_blockref(nom, (e["x"], e["y"]), dxfattribs={"layer": calque})
        for i, (tag, texte) in enumerate(e.get("attributs", [])):
            r.add_attrib(tag, texte, (e["x"], e["y"] - 1.5 * (i + 1)), dxfattribs={"height": 1.0, "layer": calque})
        objet = r
    elif "poly" in e:
        if e.get("type", "LWPOLYLINE") == "POLYLINE":
            objet = msp.add_polyline2d(e["poly"], close=True, dxfattribs={"layer": calque})
        else:
            objet = msp.add_lwpolyline(e["poly"], close=True, dxfattribs={"layer": calque})
    elif "vue" in e:
        doc.views.new(e["vue"], dxfattribs={"center": (e["x"], e["y"]), "height": e.get("hauteur", 100.0),
                                            "width": e.get("hauteur", 100.0) * 16 / 9, "direction": (0, 0, 1)})
        continue
    elif "lien" in e:
        liens.append(e)
        continue
    if e.get("xdata"):
        objet.set_xdata("WYN", [(1000, v) for v in e["xdata"]])
    faits.append(objet)

if liens:
    magasin = doc.rootdict.get_required_dict("TAVIK_LINK_TEMPLATES")
    for l in liens:
        d = magasin.get_required_dict(l["lien"])
        definition = d.add_xrecord("*DEFINITION")
        tags = [(1, "remembrement"), (2, ""), (3, ""), (4, l["table"])]
        for colonne, type_, taille in l["cles"]:
            tags += [(6, colonne), (90, type_), (91, taille), (92, 0)]
        definition.reset(tags)
        if "sur" in l:
            x = d.add_xrecord("L1")
            x.reset([(330, faits[l["sur"]].dxf.handle)] + [(1, v) for v in l["valeurs"]])

doc.saveas(sys.argv[2])
