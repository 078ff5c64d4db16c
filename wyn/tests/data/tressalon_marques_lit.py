#!/usr/bin/python3
# The client-firm module's tests' reader of saved drawings (python3-ezdxf,
# ASCII or binary DXF whatever the name): one line per model-space entity,
#   INSERT name layer color x y rotation | tag=text@x,y,rot,halign,valign,color ...
#   POINT layer color x y
#   POLYLINE|LWPOLYLINE layer color linetype | x,y ...
#   LINE layer color linetype | x,y x,y
#   any other type alone
# numbers with 4 decimals.
# Usage: tressalon_marques_lit.py <path>
import math
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])


def f(v):
    return "%.4f" % v


for e in doc.modelspace():
    t = e.dxftype()
    try:
        c = str(e.dxf.get("color", 256))
    except ezdxf.DXFError:
        c = "256"
    if t == "INSERT":
        att = []
        for a in e.attribs:
            p = a.dxf.align_point if a.dxf.get("halign", 0) or a.dxf.get("valign", 0) else a.dxf.insert
            att.append("%s=%s@%s,%s,%s,%d,%d,%s" % (a.dxf.tag, a.dxf.text, f(p[0]), f(p[1]),
                                                   f(a.dxf.get("rotation", 0.0)), a.dxf.get("halign", 0),
                                                   a.dxf.get("valign", 0), a.dxf.get("color", 256)))
        print(" ".join(["INSERT", e.dxf.name, e.dxf.layer, c, f(e.dxf.insert[0]), f(e.dxf.insert[1]),
                        f(e.dxf.get("rotation", 0.0)), "|"] + att))
    elif t == "POINT":
        print("POINT %s %s %s %s" % (e.dxf.layer, c, f(e.dxf.location[0]), f(e.dxf.location[1])))
    elif t in ("POLYLINE", "LWPOLYLINE"):
        pts = [v.dxf.location for v in e.vertices] if t == "POLYLINE" else e.get_points("xy")
        print(" ".join([t, e.dxf.layer, c, e.dxf.get("linetype", "BYLAYER"), "|"] +
                       ["%s,%s" % (f(p[0]), f(p[1])) for p in pts]))
    elif t == "LINE":
        print(" ".join(["LINE", e.dxf.layer, c, e.dxf.get("linetype", "BYLAYER"), "|",
                        "%s,%s" % (f(e.dxf.start[0]), f(e.dxf.start[1])), "%s,%s" % (f(e.dxf.end[0]), f(e.dxf.end[1]))]))
    else:
        print(t)
