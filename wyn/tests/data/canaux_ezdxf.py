# Reads a channel DXF file with ezdxf and prints what it found as JSON:
#   canaux_ezdxf.py lire FILE    the head records and the entities
#   canaux_ezdxf.py r12 FILE BIN an r12writer file (binary when BIN is 1)
#   canaux_ezdxf.py lw FILE      an R2000 drawing with one LWPOLYLINE
#   canaux_ezdxf.py compte FILE  the number of model-space entities
import json
import sys

import ezdxf
from ezdxf.addons import r12writer


def head(path):
    # The group-1 records before the first section, as bytes (cp850 kept).
    data = open(path, "rb").read()
    out = []
    if data.startswith(b"AutoCAD Binary DXF"):
        i = 22
        while data[i] == 1:
            j = data.index(b"\0", i + 1)
            out.append(data[i + 1:j])
            i = j + 1
    else:
        lines = data.split(b"\r\n")
        k = 0
        while lines[k].strip() == b"1":
            out.append(lines[k + 1])
            k += 2
    return [h.decode("latin-1") for h in out]


def cp850(path):
    # How often the tests' accented text occurs in the DOS code page.
    return open(path, "rb").read().count("No\u00ebl \u00e0 Paris".encode("cp850"))


def entity(e):
    d = {"type": e.dxftype(), "layer": e.dxf.layer}
    for name in ("start", "end", "center", "insert", "location"):
        if e.dxf.hasattr(name):
            d[name] = list(e.dxf.get(name))
    for name in ("radius", "start_angle", "end_angle", "height", "rotation", "text", "name", "tag",
                 "flags", "default_start_width", "default_end_width", "elevation"):
        if e.dxf.hasattr(name):
            v = e.dxf.get(name)
            d[name] = list(v) if hasattr(v, "__len__") and not isinstance(v, str) else v
            if isinstance(v, float):
                d[name] = round(v, 9)
    if e.dxftype() == "POLYLINE":
        d["vertices"] = [[list(v.dxf.location), v.dxf.start_width, v.dxf.end_width, v.dxf.flags]
                         for v in e.vertices]
    if e.dxftype() == "INSERT":
        d["attribs"] = [[a.dxf.tag, a.dxf.text] for a in e.attribs]
    xd = {}
    if e.xdata:
        for app in e.xdata.data:
            xd[app] = [[t.code, t.value] for t in e.xdata.get(app)]
    if xd:
        d["xdata"] = xd
    return d


mode, path = sys.argv[1], sys.argv[2]
if mode == "lire":
    doc = ezdxf.readfile(path)
    print(json.dumps({"head": head(path), "entities": [entity(e) for e in doc.modelspace()],
                      "cp850": cp850(path)}))
elif mode == "r12":
    with r12writer(path, fmt="bin" if sys.argv[3] == "1" else "asc") as w:
        w.add_line((1.5, 2.5), (3.25, 4.75), layer="ROUTE")
        w.add_circle((10, 20), radius=2.5, layer="BORNE")
        w.add_arc((5, 5), radius=3, start=30, end=120, layer="ARC")
        w.add_polyline([(0, 0, 1), (4, 0, 2), (4, 3, 3)], layer="P3D")
        w.add_text("Borne 12", insert=(7, 8), height=1.25, rotation=30, layer="TXT")
        w.add_point((2, 3, 4), layer="PT")
elif mode == "lw":
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    p = msp.add_lwpolyline([(0, 0, 0.1234, 0.1234), (10, 0), (10, 5)], format="xyse",
                           dxfattribs={"layer": "LIM", "elevation": 2.5})
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "L"})
    doc.saveas(path)
elif mode == "compte":
    print(len(ezdxf.readfile(path).modelspace()))
