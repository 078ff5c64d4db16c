# The registered polyline's oracles, one request per line of the file
# given; one answer line each:
#   band d x y x y ...  -> shapely's right parallel_offset of the line at d,
#                          mitred with limit 10: "x y x y ..."
#   dxf path            -> ezdxf reads the drawing: "ARC sx sy ex ey r" for
#                          each arc (start and end points, counter-clockwise),
#                          "LINE ..." for each line, and for each TAVIKPOLY
#                          "PROXY n kind..." (its proxy graphics decoded into
#                          n virtual entities) then "AUDIT errors fixes".
import sys

import ezdxf
from shapely.geometry import LineString


def f(v):
    return repr(float(v))


for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == "band":
        d = float(m[1])
        v = [float(x) for x in m[2:]]
        ls = LineString(list(zip(v[0::2], v[1::2])))
        o = ls.parallel_offset(d, "right", join_style=2, mitre_limit=10)
        print(" ".join(f(c) for p in o.coords for c in p))
    elif m[0] == "dxf":
        doc = ezdxf.readfile(m[1])
        aud = doc.audit()
        for e in doc.modelspace():
            t = e.dxftype()
            if t == "ARC":
                s, n = e.start_point, e.end_point
                print("ARC", f(s.x), f(s.y), f(n.x), f(n.y), f(e.dxf.radius))
            elif t == "LINE":
                print("LINE", f(e.dxf.start.x), f(e.dxf.start.y), f(e.dxf.end.x), f(e.dxf.end.y))
            elif t == "TAVIKPOLY":
                ents = list(e.virtual_entities()) if e.proxy_graphic else []
                print("PROXY", len(ents), " ".join(x.dxftype() for x in ents))
        for c in doc.classes.classes.values():
            if c.dxf.name != "TAVIKPOLY":
                continue
            print("CLASS", c.dxf.cpp_class_name, c.dxf.flags, c.dxf.was_a_proxy, c.dxf.is_an_entity)
        print("AUDIT", len(aud.errors), len(aud.fixes))
