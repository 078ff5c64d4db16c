# /usr/bin/python3 ezdxf_audit.py FILE.dxf : loads a drawing with ezdxf (ASCII or binary), audits it and lists its entities
import sys

import ezdxf

path = sys.argv[1]
doc = ezdxf.readfile(path)
auditor = doc.audit()
print("version=%s errors=%d fixes=%d" % (doc.dxfversion, len(auditor.errors), len(auditor.fixes)))
for e in auditor.errors:
    print("error: %s" % e.message)
for f in auditor.fixes:
    print("fix: %s" % f.message)


def fmt(v):
    if isinstance(v, float):
        return repr(round(v, 9) + 0.0)
    if hasattr(v, "x"):
        return "(%s,%s,%s)" % (fmt(v.x), fmt(v.y), fmt(v.z))
    return str(v)


for space in [doc.modelspace()] + [l for l in doc.layouts if l.name != "Model"]:
    for e in space:
        d = e.dxf
        line = [e.dxftype(), d.get("layer", "0"), str(d.get("color", 256))]
        t = e.dxftype()
        if t == "LINE":
            line += [fmt(d.start), fmt(d.end)]
        elif t == "POINT":
            line += [fmt(d.location)]
        elif t in ("CIRCLE", "ARC"):
            line += [fmt(d.center), fmt(d.radius)]
            if t == "ARC":
                line += [fmt(d.start_angle), fmt(d.end_angle)]
        elif t == "ELLIPSE":
            line += [fmt(d.center), fmt(d.major_axis), fmt(d.ratio), fmt(d.start_param), fmt(d.end_param)]
        elif t == "SPLINE":
            line += [str(len(e.control_points)), str(len(e.knots)), str(d.degree)]
        elif t in ("TEXT", "ATTDEF"):
            line += [d.text, fmt(d.height), d.get("style", "Standard")]
        elif t == "MTEXT":
            line += [e.text, fmt(d.char_height), str(d.attachment_point)]
        elif t == "INSERT":
            line += [d.name, fmt(d.insert), fmt(d.rotation), str(len(e.attribs))]
            line += [a.dxf.tag + "=" + a.dxf.text for a in e.attribs]
        elif t == "POLYLINE":
            line += [str(len(e.vertices)), str(e.is_closed), str(e.get_mode())]
        elif t == "LWPOLYLINE":
            line += [str(len(e)), str(e.closed), fmt(d.elevation)] + [fmt(b) for b in e.get_points("b")]
        elif t == "HATCH":
            line += [d.pattern_name, str(len(e.paths)), str(d.solid_fill)]
        elif t == "IMAGE":
            line += [fmt(d.insert), fmt(d.u_pixel), fmt(d.image_size)]
        elif t == "3DFACE":
            line += [fmt(d.vtx0), fmt(d.vtx2)]
        elif t == "SOLID":
            line += [fmt(d.vtx0), fmt(d.vtx3)]
        print("|".join(line))
