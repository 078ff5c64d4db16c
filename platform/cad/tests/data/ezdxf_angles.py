# /usr/bin/python3 ezdxf_angles.py FILE.dxf : what ezdxf reads of a drawing's angles (in degrees),
# snap and grid spacing, and of its dimensions' blocks, one line each
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])


def g(v):
    return "%.9g" % (round(v, 9) + 0.0)


print("ANGBASE", g(doc.header.get("$ANGBASE", 0.0)))
active = doc.viewports.get("*Active")
if active:
    vp = active[0] if isinstance(active, list) else active
    print("SNAP", g(vp.dxf.snap_spacing[0]), g(vp.dxf.snap_spacing[1]), "GRID", g(vp.dxf.grid_spacing[0]), g(vp.dxf.grid_spacing[1]))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "ARC":
        print("ARC", g(e.dxf.start_angle), g(e.dxf.end_angle))
    elif t == "TEXT":
        print("TEXT", e.dxf.text, g(e.dxf.rotation))
    elif t == "INSERT":
        print("INSERT", e.dxf.name, g(e.dxf.rotation), g(e.dxf.xscale), g(e.dxf.yscale), g(e.dxf.zscale))
    elif t == "DIMENSION":
        blk = doc.blocks.get(e.dxf.geometry)
        kinds = sorted(x.dxftype() for x in blk)
        texts = [x.dxf.text for x in blk if x.dxftype() == "TEXT"]
        print("DIMENSION", e.dxf.geometry, e.dxf.dimtype & 7, g(e.dxf.get("actual_measurement", 0)), " ".join(kinds), "|".join(texts))
    else:
        print(t)
auditor = doc.audit()
print("audit errors=%d" % len(auditor.errors))
