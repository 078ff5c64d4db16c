# The heights and draping tests' references, by numpy and shapely. One
# request a line:
#   FACES x0 y0 z0 x1 y1 z1 x2 y2 z2 ...   the faces (metres) of what follows
#   Z x y          the height of the plane through the vertices of the first
#                  face holding the point (numpy solve), or "nil"
#   COUPE x y x y  the points where the segment crosses the faces' edges
#                  (shapely), in order from its start, those within 0.00014
#                  of its ends left out: "x y x y ..." (empty line for none)
import sys

import numpy
from shapely.geometry import LineString, MultiLineString, Point
from shapely.ops import unary_union

faces = []


def hauteur(x, y):
    for f in faces:
        a, b, c = f
        m = numpy.array([[a[0], a[1], 1.0], [b[0], b[1], 1.0], [c[0], c[1], 1.0]])
        # Barycentric weights of the point.
        w = numpy.linalg.solve(m.T, numpy.array([x, y, 1.0]))
        if (w >= -1e-9).all():
            return float(numpy.dot(w, [a[2], b[2], c[2]]))
    return None


def coupe(x1, y1, x2, y2):
    s = LineString([(x1, y1), (x2, y2)])
    aretes = unary_union(MultiLineString([[(f[i][0], f[i][1]), (f[(i + 1) % 3][0], f[(i + 1) % 3][1])]
                                          for f in faces for i in range(3)]))
    x = s.intersection(aretes)
    pts = [g for g in getattr(x, "geoms", [x]) if g.geom_type == "Point"]
    pts = [p for p in pts if p.distance(Point(x1, y1)) > 0.00014 and p.distance(Point(x2, y2)) > 0.00014]
    pts.sort(key=lambda p: s.project(p))
    return " ".join("%.9f %.9f" % (p.x, p.y) for p in pts)


for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == "FACES":
        v = list(map(float, m[1:]))
        faces = [[v[i:i + 3], v[i + 3:i + 6], v[i + 6:i + 9]] for i in range(0, len(v), 9)]
    elif m[0] == "Z":
        h = hauteur(float(m[1]), float(m[2]))
        print("nil" if h is None else "%.9f" % h)
    elif m[0] == "COUPE":
        print(coupe(*map(float, m[1:5])))
