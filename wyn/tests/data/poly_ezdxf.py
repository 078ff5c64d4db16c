# The polyline tests' reader of saved drawings: python3-ezdxf reads the
# file (ASCII or binary DXF, whatever its name), audits it and prints each
# model-space entity, one line each:
#   LWPOLYLINE handle closed plinegen const_width elevation nx ny nz
#              thickness layer | x y start end bulge ...
#   POLYLINE handle 2d|3d closed elevation nx ny nz thickness layer color
#            linetype | x y z bulge start end ...
#   TAVIKPOLY handle | code value ... (the tags of every subclass after
#             AcDbEntity, values as ezdxf keeps them)
#   XDATA handle app | code value ...
# and last "AUDIT errors fixes".
import sys

import ezdxf


def nombre(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


doc = ezdxf.readfile(sys.argv[1])
auditeur = doc.audit()
for e in doc.modelspace():
    t = e.dxftype()
    h = e.dxf.handle
    if t == "LWPOLYLINE":
        n = e.dxf.extrusion
        tete = [t, h, str(int(e.closed)), str(int(e.get_flag_state(128))), nombre(e.dxf.const_width),
                nombre(e.dxf.elevation), nombre(n.x), nombre(n.y), nombre(n.z),
                nombre(e.dxf.thickness), e.dxf.layer]
        corps = [nombre(x) for p in e.get_points("xyseb") for x in p]
    elif t == "POLYLINE":
        n = e.dxf.extrusion
        tete = [t, h, "3d" if e.is_3d_polyline else "2d", str(int(e.is_closed)), nombre(e.dxf.elevation.z),
                nombre(n.x), nombre(n.y), nombre(n.z), nombre(e.dxf.thickness), e.dxf.layer,
                str(e.dxf.get("color", 256)), e.dxf.get("linetype", "BYLAYER")]
        corps = []
        for v in e.vertices:
            l = v.dxf.location
            corps += [nombre(l.x), nombre(l.y), nombre(l.z), nombre(v.dxf.bulge),
                      nombre(v.dxf.start_width), nombre(v.dxf.end_width)]
    elif t == "TAVIKPOLY":
        tete = [t, h]
        corps = []
        for sous in e.xtags.subclasses[2:]:
            corps += [str(tag.code) + " " + nombre(tag.value) if not isinstance(tag.value, tuple)
                      else str(tag.code) + " " + " ".join(nombre(x) for x in tag.value) for tag in sous]
    else:
        tete = [t, h]
        corps = []
    print(" ".join(tete) + " | " + " ".join(corps))
    if e.has_xdata("WYN"):
        print("XDATA " + h + " WYN | " + " ".join(str(c) + " " + str(v) for c, v in e.get_xdata("WYN")))
print("AUDIT %d %d" % (len(auditeur.errors), len(auditeur.fixes)))
