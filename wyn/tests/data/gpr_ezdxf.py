# The entity renderer's drawing read by python3-ezdxf: audited, then one
# line per model-space entity with its properties and geometry, and last
# "AUDIT errors fixes".
import sys

import ezdxf


def n(v):
    return "%.10g" % v


doc = ezdxf.readfile(sys.argv[1])
auditeur = doc.audit()
for e in doc.modelspace():
    t = e.dxftype()
    if t == "TAVIKDRAW":
        continue  # the plug-in's transient drawing entity: no geometry filed
    tete = [t, e.dxf.layer, str(e.dxf.get("color", 256))]
    if t == "LWPOLYLINE":
        corps = [str(int(e.closed)), str(int(e.get_flag_state(128)))]
        corps += [n(x) for p in e.get_points("xyseb") for x in p]
    elif t == "POLYLINE":
        if e.is_polygon_mesh:
            corps = ["mesh", str(e.dxf.m_count), str(e.dxf.n_count)]
        else:
            corps = ["3d" if e.is_3d_polyline else "2d"]
        corps += [n(c) for v in e.vertices for c in v.dxf.location]
    elif t == "CIRCLE":
        corps = [n(c) for c in e.dxf.center] + [n(e.dxf.radius)]
    elif t == "INSERT":
        corps = [e.dxf.name] + [n(c) for c in e.dxf.insert] + [n(e.dxf.rotation), n(e.dxf.xscale), n(e.dxf.yscale)]
    elif t == "TEXT":
        corps = [e.dxf.text, e.dxf.style, n(e.dxf.height), n(e.dxf.width)] + [n(c) for c in e.dxf.insert]
    elif t == "MTEXT":
        corps = [e.text, n(e.dxf.char_height)] + [n(c) for c in e.dxf.insert]
    else:
        corps = []
    print(" ".join(tete + ["|"] + corps))
print("AUDIT %d %d" % (len(auditeur.errors), len(auditeur.fixes)))
