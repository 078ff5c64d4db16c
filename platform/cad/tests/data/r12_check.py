# /usr/bin/python3 r12_check.py ORIGINAL R12 : the entities of ORIGINAL's model space, in order, against what the R12 save made of them (read by ezdxf): same kinds where R12 has them, converted shapes with the same geometry (curves within the chord tolerance), nothing for what R12 cannot show
import math
import sys

import ezdxf
import numpy as np
from ezdxf.math import Vec3
from ezdxf.render import hatching

orig = ezdxf.readfile(sys.argv[1])
r12 = ezdxf.readfile(sys.argv[2])
out = list(r12.modelspace())
pos = 0
problems = []
DROPPED = {"XLINE", "RAY", "IMAGE", "WIPEOUT", "MESH", "3DSOLID", "REGION", "BODY", "MULTILEADER", "VIEWPORT"}


def take(kind, what):
    global pos
    if pos >= len(out) or out[pos].dxftype() != kind:
        got = out[pos].dxftype() if pos < len(out) else "nothing"
        raise AssertionError("%s: %s expected, %s found" % (what, kind, got))
    pos += 1
    return out[pos - 1]


def vertices(pl):
    # World points of an R12 polyline.
    ocs = pl.ocs()
    if pl.is_3d_polyline:
        return [Vec3(v.dxf.location) for v in pl.vertices]
    return [ocs.to_wcs(Vec3(v.dxf.location.x, v.dxf.location.y, pl.dxf.elevation.z)) for v in pl.vertices]


def dist_to_polyline(points, pts, closed):
    # Distances of points to the chords of pts (numpy, by blocks).
    a = np.array([tuple(p) for p in pts], dtype=float)
    b = np.roll(a, -1, axis=0) if closed else a[1:]
    a = a if closed else a[:-1]
    ab = b - a
    l2 = np.maximum((ab * ab).sum(axis=1), 1e-300)
    q = np.array([tuple(p) for p in points], dtype=float)
    r = []
    for k in range(0, len(q), 256):
        c = q[k:k + 256, None, :]
        t = np.clip(((c - a) * ab).sum(axis=2) / l2, 0, 1)
        d = np.linalg.norm(c - (a + t[..., None] * ab), axis=2)
        r.append(d.min(axis=1))
    return np.concatenate(r)


def check_curve(e, pl, dense):
    size = 0
    lo = Vec3(min(p.x for p in dense), min(p.y for p in dense), min(p.z for p in dense))
    hi = Vec3(max(p.x for p in dense), max(p.y for p in dense), max(p.z for p in dense))
    size = lo.distance(hi)
    tol = min(1e-3, size * 1e-4)
    pts = vertices(pl)
    closed = pl.is_closed
    # Every vertex lies on the curve, and the curve stays within the tolerance of the chords.
    worst_v = dist_to_polyline(pts, dense, False).max()
    worst_c = dist_to_polyline(dense, pts, closed).max()
    if worst_v > tol * 0.2 or worst_c > tol * 1.02:
        problems.append("%s: vertices off by %.3g, curve off the chords by %.3g (tolerance %.3g)" % (e.dxftype(), worst_v, worst_c, tol))


for e in orig.modelspace():
    t = e.dxftype()
    try:
        if t in DROPPED:
            continue
        if t in ("LINE", "CIRCLE", "ARC", "POINT", "TEXT", "3DFACE", "SOLID", "INSERT", "POLYLINE"):
            take(t, t)
        elif t == "LWPOLYLINE":
            pl = take("POLYLINE", t)
            a = [(round(x, 9), round(y, 9), round(b, 9)) for x, y, b in e.get_points("xyb")]
            b = [(round(v.dxf.location.x, 9), round(v.dxf.location.y, 9), round(v.dxf.bulge, 9)) for v in pl.vertices]
            if a != b:
                problems.append("LWPOLYLINE vertices %s became %s" % (a, b))
        elif t == "ELLIPSE":
            pl = take("POLYLINE", t)
            check_curve(e, pl, list(e.construction_tool().vertices(
                [e.dxf.start_param + (e.dxf.end_param - e.dxf.start_param) * k / 20000 for k in range(20001)])))
        elif t == "SPLINE":
            pl = take("POLYLINE", t)
            if e.control_point_count() == 0:
                if [Vec3(p).round(9) for p in e.fit_points] != [p.round(9) for p in vertices(pl)]:
                    problems.append("SPLINE through its fit points: other vertices")
            else:
                check_curve(e, pl, list(e.construction_tool().approximate(20000)))
        elif t == "MTEXT":
            words = e.plain_text().split()
            got = []
            while pos < len(out) and out[pos].dxftype() == "TEXT" and len(got) < len(words):
                got += take("TEXT", t).dxf.text.split()
            if got != words:
                problems.append("MTEXT %s became %s" % (words, got))
        elif t == "HATCH":
            for path in e.paths:
                take("POLYLINE", "HATCH boundary")
            if not e.dxf.solid_fill:
                length = 0
                while pos < len(out) and out[pos].dxftype() in ("LINE", "POINT"):
                    l = take(out[pos].dxftype(), "HATCH pattern")
                    if l.dxftype() == "LINE":
                        length += l.dxf.start.distance(l.dxf.end)
                ref = sum(a.distance(b) for a, b in hatching.hatch_entity(e))
                if abs(length - ref) > 0.01 * ref:
                    problems.append("HATCH pattern lines %.6g long, ezdxf's %.6g" % (length, ref))
        elif t == "DIMENSION":
            ins = take("INSERT", t)
            if ins.dxf.name != e.dxf.geometry:
                problems.append("DIMENSION block %s became INSERT of %s" % (e.dxf.geometry, ins.dxf.name))
        elif t == "LEADER":
            pl = take("POLYLINE", t)
            if [Vec3(v).round(9) for v in e.vertices] != [p.round(9) for p in vertices(pl)]:
                problems.append("LEADER vertices differ")
        elif t == "MLINE":
            for k in range(len(e.style.elements)):
                take("POLYLINE", "MLINE line")
        else:
            problems.append("%s not checked" % t)
    except AssertionError as x:
        problems.append(str(x))
        break
if pos != len(out):
    problems.append("%d entities more in the R12 file" % (len(out) - pos))
for p in problems:
    print(p)
print("converted=%d" % len(out))
print("ok" if not problems else "bad")
