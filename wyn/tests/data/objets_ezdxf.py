#!/usr/bin/python3
# What ezdxf reads of a drawing: one line per model-space entity,
# "TYPE;key=value;..." with numbers at 6 decimals.
#   objets_ezdxf.py dump FILE
#   objets_ezdxf.py boites FILE   the bounding boxes of the arcs
#     (ezdxf.math.ConstructionArc), one line each: x0;y0;x1;y1
import math
import sys

import ezdxf
from ezdxf.math import ConstructionArc


def f(v):
    return "%.6f" % v


def p(v):
    return ",".join(f(c) for c in tuple(v)[:3]) if len(tuple(v)) >= 3 else ",".join(f(c) for c in tuple(v)) + ",0.000000"


def dump(path):
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        t = e.dxftype()
        if not e.dxf.is_supported("layer"):  # a class ezdxf does not know
            print(t + ";h=" + e.dxf.handle)
            continue
        d = [t, "h=" + e.dxf.handle, "layer=" + e.dxf.layer, "color=%d" % e.dxf.color,
             "lt=" + e.dxf.get("linetype", "BYLAYER")]
        if t == "LINE":
            d += ["start=" + p(e.dxf.start), "end=" + p(e.dxf.end)]
        elif t == "POINT":
            d += ["at=" + p(e.dxf.location)]
        elif t == "CIRCLE":
            d += ["c=" + p(e.dxf.center), "r=" + f(e.dxf.radius)]
        elif t == "ARC":
            d += ["c=" + p(e.dxf.center), "r=" + f(e.dxf.radius), "a0=" + f(e.dxf.start_angle),
                  "a1=" + f(e.dxf.end_angle)]
        elif t == "3DFACE":
            d += ["v=" + ";".join(p(e.dxf.get("vtx%d" % i)) for i in range(4)),
                  "inv=%d" % e.dxf.get("invisible", 0)]
        elif t == "TEXT":
            d += ["text=" + e.dxf.text, "at=" + p(e.dxf.insert), "ht=" + f(e.dxf.height),
                  "style=" + e.dxf.style, "rot=" + f(e.dxf.get("rotation", 0))]
        elif t == "MTEXT":
            d += ["text=" + e.text, "at=" + p(e.dxf.insert), "att=%d" % e.dxf.attachment_point,
                  "style=" + e.dxf.style, "ht=" + f(e.dxf.char_height),
                  "w=" + f(e.dxf.get("width", 0)), "bg=%d" % e.dxf.get("bg_fill", 0)]
            if e.dxf.get("bg_fill", 0):
                d += ["bgc=%d" % e.dxf.get("bg_fill_color", 0)]
            if e.has_columns:
                c = e.columns
                d += ["cols=%d" % int(c.column_type), "n=%d" % c.count, "cw=" + f(c.width),
                      "gut=" + f(c.gutter_width), "auto=%d" % int(c.auto_height),
                      "hdef=" + f(c.defined_height)]
        elif t == "INSERT":
            d += ["name=" + e.dxf.name, "at=" + p(e.dxf.insert), "rot=" + f(e.dxf.get("rotation", 0)),
                  "sx=" + f(e.dxf.get("xscale", 1))]
            for a in e.attribs:
                d += ["att:" + a.dxf.tag + "=" + a.dxf.text + "@" + p(a.dxf.insert) + "/" + a.dxf.layer]
        elif t == "LWPOLYLINE":
            d += ["closed=%d" % int(e.closed),
                  "v=" + ";".join(f(x) + "," + f(y) + "," + f(b) for x, y, _, _, b in e.get_points())]
        elif t == "POLYLINE":
            d += ["closed=%d" % int(e.is_closed), "3d=%d" % int(e.is_3d_polyline),
                  "v=" + ";".join(p(v.dxf.location) + "," + f(v.dxf.get("bulge", 0)) for v in e.vertices)]
        if e.has_xdata("WYN"):
            d += ["xdata=" + "|".join(str(v) for c, v in e.get_xdata("WYN"))]
        print(";".join(d))


def boites(path):
    doc = ezdxf.readfile(path)
    for e in doc.modelspace().query("ARC"):
        a = ConstructionArc(e.dxf.center, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle)
        b = a.bounding_box
        print("%s;%s;%s;%s" % (f(b.extmin.x), f(b.extmin.y), f(b.extmax.x), f(b.extmax.y)))


if __name__ == "__main__":
    {"dump": dump, "boites": boites}[sys.argv[1]](sys.argv[2])
