# /usr/bin/python3 platform/cad/tests/data/curves_oracle.py > platform/cad/tests/data/curves.txt : curve values from ezdxf and shapely
import math

from ezdxf.math import BSpline, ConstructionArc, ConstructionEllipse, Vec3, bulge_to_arc
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import nearest_points


def out(*items):
    print(" ".join(repr(float(v)) if isinstance(v, (int, float)) else str(v) for v in items))


# Line (0,0,0)-(3,4,0)
# Arc: centre (1,2), radius 3, from 30 to 200 degrees.
arc = ConstructionArc((1, 2), 3, 30, 200)
for deg in (30, 100, 200):
    p = Vec3(arc.center) + Vec3.from_deg_angle(deg, 3)
    out("arc point", math.radians(deg), p.x, p.y, p.z)
    out("arc dist", math.radians(deg), 3 * math.radians(deg - 30))

# Bulged polyline: (0,0) bulge 0.5, (10,0) bulge -1, (10,10).
verts = [((0, 0), 0.5), ((10, 0), -1.0), ((10, 10), 0.0)]


def seg_points(a, b, bulge, n):
    if bulge == 0:
        return [Vec3(a).lerp(Vec3(b), i / n) for i in range(n + 1)]
    center, start, end, radius = bulge_to_arc(a, b, bulge)
    sweep = 4 * math.atan(bulge)
    a0 = (Vec3(a) - Vec3(center)).angle
    return [Vec3(center) + Vec3.from_angle(a0 + sweep * i / n, radius) for i in range(n + 1)]


def seg_length(a, b, bulge):
    if bulge == 0:
        return (Vec3(b) - Vec3(a)).magnitude
    center, start, end, radius = bulge_to_arc(a, b, bulge)
    return abs(4 * math.atan(bulge)) * radius


for t in (0.5, 1.25, 1.75, 2.0):
    i = min(int(t), 1)
    a, bulge = verts[i]
    b = verts[i + 1][0]
    p = seg_points(a, b, bulge, 1000)[int(round((t - i) * 1000))]
    out("poly point", t, p.x, p.y, 0.0)
    d = sum(seg_length(verts[k][0], verts[k + 1][0], verts[k][1]) for k in range(i)) + seg_length(a, b, bulge) * (t - i)
    out("poly dist", t, d)

fine = []
for i in range(2):
    pts = seg_points(verts[i][0], verts[i + 1][0], verts[i][1], 20000)
    fine += pts if not fine else pts[1:]
line = LineString([(p.x, p.y) for p in fine])
for q in ((5, 3), (12, 4), (-1, -2)):
    a, b = nearest_points(line, Point(q))
    out("poly closest", q[0], q[1], a.x, a.y)

# Ellipse: centre (2,3), major axis (4,1,0), ratio 0.5, parameters 0.3 to 5.
ell = ConstructionEllipse(center=(2, 3), major_axis=(4, 1, 0), ratio=0.5, start_param=0.3, end_param=5)
for t in (0.3, 1.0, 2.5, 5.0):
    p = list(ell.vertices([t]))[0]
    out("ellipse point", t, p.x, p.y, p.z)
n = 200000
pts = list(ell.vertices([0.3 + (5 - 0.3) * i / n for i in range(n + 1)]))
out("ellipse length", sum((pts[i + 1] - pts[i]).magnitude for i in range(n)))

# Spline: degree 3, control points and clamped knots.
ctrl = [(0, 0, 0), (1, 2, 0), (3, 3, 1), (5, 0, 0), (6, 1, 0)]
knots = [0, 0, 0, 0, 0.5, 1, 1, 1, 1]
spl = BSpline(ctrl, order=4, knots=knots)
for t in (0.0, 0.25, 0.5, 0.8, 1.0):
    p, d1, d2 = spl.derivative(t, n=2)
    out("spline point", t, p.x, p.y, p.z)
    out("spline d1", t, d1.x, d1.y, d1.z)
    out("spline d2", t, d2.x, d2.y, d2.z)
pts = list(spl.approximate(200000))
out("spline length", sum((pts[i + 1] - pts[i]).magnitude for i in range(len(pts) - 1)))

# Offsets (shapely, mitred joints).
open_pl = [(0, 0), (10, 0), (10, 10), (20, 10)]
off = LineString(open_pl).parallel_offset(1.5, "right", join_style=2, mitre_limit=10)
out("offset open right", " ".join("%r,%r" % c for c in off.coords))
square = [(0, 0), (10, 0), (10, 10), (0, 10)]
grown = Polygon(square).buffer(2, join_style=2, mitre_limit=10)
out("offset square out", " ".join("%r,%r" % c for c in grown.exterior.coords))
# A square whose top edge bulges outward (bulge 0.4 from (10,10) to (0,10) in
# counter-clockwise order), grown by 1: area.
ring = []
sq = [((0, 0), 0), ((10, 0), 0), ((10, 10), 0.4), ((0, 10), 0)]
for i in range(4):
    a, bulge = sq[i]
    b = sq[(i + 1) % 4][0]
    ring += [(p.x, p.y) for p in seg_points(a, b, bulge, 4000 if bulge else 1)][:-1]
out("bulged area", Polygon(ring).area)
# A stadium (two half circles joined tangentially to two sides), grown by 1.
st = [((0, 0), 0), ((10, 0), 1.0), ((10, 10), 0), ((0, 10), 1.0)]
ring = []
for i in range(4):
    a, bulge = st[i]
    b = st[(i + 1) % 4][0]
    ring += [(p.x, p.y) for p in seg_points(a, b, bulge, 4000 if bulge else 1)][:-1]
out("offset stadium area", Polygon(ring).buffer(1, join_style=2, mitre_limit=10).area)

# Intersections of two polylines (lines and arcs).
p1 = LineString([(p.x, p.y) for p in seg_points((0, 0), (10, 0), 0.5, 20000)] +
                [(p.x, p.y) for p in seg_points((10, 0), (10, 10), 0, 1)[1:]])
p2 = LineString([(-1, -1), (11, 3), (5, 8)])
x = p1.intersection(p2)
pts = [x] if x.geom_type == "Point" else list(x.geoms)
for p in sorted(pts, key=lambda p: (p.x, p.y)):
    out("intersect", p.x, p.y)
