# Oracles of the polyline's editor answers and of the curve import, one
# request per line of the file given, one answer line each. A curve is
# written "x y bulge x y bulge ..." (a bulge is tan(angle / 4) of the arc
# to the next point, counter-clockwise positive) and is densified here.
#   nearest px py | curve        -> the point of the curve nearest to p
#   mid | curve                  -> the point halfway along the curve
#   dist px py | curve           -> the distance from p to the curve
#   hausdorff | curve | curve    -> their Hausdorff distance
#   hpts | x y x y ... | curve   -> Hausdorff distance of points and curve
#   inter | curve | curve        -> their crossing points "x y x y ..."
#   affine a b d e xoff yoff | curve | curve -> Hausdorff distance between
#                                   the first transformed by shapely's
#                                   affine_transform and the second
#   dxf path                     -> ezdxf reads the drawing: per entity of
#                                   model space "LINE sx sy ex ey",
#                                   "ARC sx sy ex ey r" (counter-clockwise),
#                                   "POINT x y z", "POLYLINE 2d|3d closed
#                                   x y z bulge ...", then "AUDIT errors"
#   fixture path                 -> writes the import fixture with ezdxf
#                                   and answers per entity "REF handle kind
#                                   x y z ..." (its flattened world points)
#   ocs nx ny nz | x y z ...     -> the points taken from the OCS of the
#                                   normal to the world by ezdxf.math.OCS
import math
import sys

import ezdxf
import ezdxf.path
from ezdxf.math import OCS, Vec3
from shapely import affinity
from shapely.geometry import LineString, MultiPoint, Point
from shapely.ops import nearest_points


def f(v):
    return repr(float(v))


def courbe(texte, pas=0.001):
    v = [float(x) for x in texte.split()]
    pts = []
    for i in range(0, len(v), 3):
        x, y, b = v[i], v[i + 1], v[i + 2]
        pts.append((x, y))
        if i + 3 < len(v) and b != 0:
            x2, y2 = v[i + 3], v[i + 4]
            a = 4 * math.atan(b)
            c = math.hypot(x2 - x, y2 - y)
            r = c / 2 / math.sin(abs(a) / 2)
            k = (1 - b * b) / (4 * b)
            cx, cy = (x + x2) / 2 - (y2 - y) * k, (y + y2) / 2 + (x2 - x) * k
            a0 = math.atan2(y - cy, x - cx)
            n = max(8, int(abs(a) * r / pas))
            n = min(n, 20000)
            for j in range(1, n):
                t = a0 + a * j / n
                pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return LineString(pts)


def points(texte):
    v = [float(x) for x in texte.split()]
    return MultiPoint(list(zip(v[0::2], v[1::2])))


def plat(e):
    return [Vec3(p) for p in e.flattening(0.0005)]


def fixture(chemin):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    ents = []
    ents.append(("circle", msp.add_circle((10, 20), 5)))
    ents.append(("quarter", msp.add_arc((0, 0), 4, 0, 90)))
    ents.append(("face", msp.add_3dface([(0, 0, 0), (6, 0, 1), (6, 4, 2), (0, 4, 1)])))
    ents.append(("triangle", msp.add_3dface([(1, 1, 0), (5, 1, 0), (3, 4, 0), (3, 4, 0)])))
    ents.append(("ellipse05", msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5)))
    ents.append(("ellipse08", msp.add_ellipse((30, 0), major_axis=(0, 5), ratio=0.8)))
    ents.append(("spline", msp.add_open_spline([(0, 0), (3, 4), (6, -2), (9, 3), (12, 0)], degree=3)))
    # Its middle point 0.04 off the chord over the parameter interval [0, 1].
    ents.append(("spline04", msp.add_open_spline([(0, 0), (0.5, 0.08), (1, 0)], degree=2, knots=[0, 0, 0, 1, 1, 1])))
    lw = msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 5), (0, 5)], format="xyseb",
                            dxfattribs={"extrusion": (0.3, -0.4, 0.866), "elevation": 3.0, "closed": 1})
    ents.append(("tilted", lw))
    h = msp.add_hatch(color=2)
    h.paths.add_polyline_path([(0, 0, 0), (20, 0, 0.4), (20, 10, 0), (0, 10, 0)], is_closed=True)
    h.paths.add_polyline_path([(5, 3), (8, 3), (8, 6), (5, 6)], is_closed=True)
    ents.append(("hatch", h))
    doc.saveas(chemin)
    for nom, e in ents:
        if nom in ("face", "triangle"):
            pts = [Vec3(p) for p in e.wcs_vertices()]
            pts.append(pts[0])
        elif nom == "tilted":
            path = ezdxf.path.make_path(e)
            pts = [Vec3(p) for p in path.flattening(0.0005)]
        elif nom == "hatch":
            # Each loop closed, in order.
            pts = []
            for p in e.paths:
                seg = ezdxf.path.from_hatch_boundary_path(p, ocs=e.ocs(), elevation=0)
                q = [Vec3(x) for x in seg.flattening(0.0005)]
                pts.extend(q + [q[0]])
        else:
            pts = plat(e)
        print("REF", e.dxf.handle, nom, " ".join(f(c) for p in pts for c in (p.x, p.y, p.z)))


for ligne in open(sys.argv[1]):
    m = ligne.split("|")
    tete = m[0].split()
    if not tete:
        continue
    q = tete[0]
    if q == "nearest":
        p = Point(float(tete[1]), float(tete[2]))
        n = nearest_points(courbe(m[1]), p)[0]
        print(f(n.x), f(n.y))
    elif q == "mid":
        n = courbe(m[1]).interpolate(0.5, normalized=True)
        print(f(n.x), f(n.y))
    elif q == "dist":
        print(f(courbe(m[1]).distance(Point(float(tete[1]), float(tete[2])))))
    elif q == "hausdorff":
        print(f(courbe(m[1], 0.005).hausdorff_distance(courbe(m[2], 0.005))))
    elif q == "hpts":
        print(f(points(m[1]).hausdorff_distance(courbe(m[2]))))
    elif q == "inter":
        r = courbe(m[1], 0.0002).intersection(courbe(m[2], 0.0002))
        geoms = [r] if r.geom_type == "Point" else list(getattr(r, "geoms", []))
        print(" ".join(f(c) for g in geoms for c in (g.x, g.y)))
    elif q == "affine":
        a, b, d, e, xo, yo = (float(x) for x in tete[1:7])
        t = affinity.affine_transform(courbe(m[1], 0.01), [a, b, d, e, xo, yo])
        print(f(t.hausdorff_distance(courbe(m[2], 0.01))))
    elif q == "dxf":
        doc = ezdxf.readfile(tete[1])
        for e in doc.modelspace():
            t = e.dxftype()
            if t == "LINE":
                print("LINE", f(e.dxf.start.x), f(e.dxf.start.y), f(e.dxf.end.x), f(e.dxf.end.y))
            elif t == "ARC":
                s, n = e.start_point, e.end_point
                print("ARC", f(s.x), f(s.y), f(n.x), f(n.y), f(e.dxf.radius))
            elif t == "POINT":
                print("POINT", " ".join(f(c) for c in e.dxf.location))
            elif t == "POLYLINE":
                kind = "3d" if e.is_3d_polyline else "2d"
                vs = []
                for v in e.vertices:
                    loc = v.dxf.location
                    vs += [loc.x, loc.y, loc.z, v.dxf.bulge]
                print("POLYLINE", kind, int(e.is_closed), " ".join(f(c) for c in vs))
        print("AUDIT", len(doc.audit().errors))
    elif q == "fixture":
        fixture(tete[1])
    elif q == "ocs":
        n = [float(x) for x in tete[1:4]]
        v = [float(x) for x in m[1].split()]
        o = OCS(n)
        print(" ".join(f(c) for i in range(0, len(v), 3) for c in o.to_wcs(Vec3(v[i], v[i + 1], v[i + 2]))))
