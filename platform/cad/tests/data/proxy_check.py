#!/usr/bin/python3
# The proxy graphics of a plug-in's entity as ezdxf reads them: one line per
# virtual entity with its type, layer, colour and geometry.
#   proxy_check.py DRAWING DXFNAME
import sys

import ezdxf
from ezdxf.proxygraphic import ProxyGraphic


def fmt(v):
    return "(" + ",".join(f"{c:.4f}" for c in v) + ")"


doc = ezdxf.readfile(sys.argv[1])
found = [e for e in doc.modelspace() if e.dxftype() == sys.argv[2]]
print("entites", len(found))
for e in found:
    data = e.proxy_graphic
    print("octets", len(data) if data else 0)
    if not data:
        continue
    for v in ProxyGraphic(data, doc).virtual_entities():
        t = v.dxftype()
        head = f"{t} {v.dxf.get('layer', '0')} {v.dxf.get('color', 256)}"
        if t == "POLYLINE":
            print(head, " ".join(fmt(p) for p in v.points()))
        elif t == "ARC":
            print(head, fmt(v.dxf.center), f"{v.dxf.radius:.4f} {v.dxf.start_angle % 360:.4f} {v.dxf.end_angle % 360:.4f}")
        elif t == "CIRCLE":
            print(head, fmt(v.dxf.center), f"{v.dxf.radius:.4f}")
        elif t == "TEXT":
            print(head, fmt(v.dxf.insert), f"{v.dxf.height:.4f} {v.dxf.rotation:.4f}", v.dxf.text)
        elif t == "HATCH":
            print(head, " ".join(fmt(p[:2]) for p in v.paths[0].vertices))
        else:
            print(head)
