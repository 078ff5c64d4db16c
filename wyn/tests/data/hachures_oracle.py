# The scan-line hatching's reference, by shapely. One request a line:
#   CAS angle spacing phase S | x y bulge x y bulge ... ; x y bulge ...
# rings (the first the outline, the others holes; arcs by their bulge,
# cut into chords of sagitta 1e-9), the hatch direction in radians, the
# spacing, phase and the retreat S. Answer: one line per hatch segment
# "x1 y1 x2 y2" (each piece of LineString & Polygon on the lines
# X = k spacing + phase of the turned frame, shortened by S at both ends,
# kept when 0.001 or longer), then "FIN".
#   MAILLE x y x y ... / x y x y ... : a ring (even-odd with the next
# rings after ';'), then triangles: "1" or "0" per triangle, whether its
# centroid lies inside the polygon, then the polygon's area.
import math
import sys

from shapely.geometry import LineString, Point, Polygon


def arc(p1, p2, b):
    if b == 0:
        return [p1]
    dx, dy = p2[0] - p1[0], p2[1] - p1[1]
    d = math.hypot(dx, dy)
    alpha = 4 * math.atan(b)
    h = d / 2 * (1 - b * b) / (2 * b)
    cx = (p1[0] + p2[0]) / 2 - dy / d * h
    cy = (p1[1] + p2[1]) / 2 + dx / d * h
    r = math.hypot(p1[0] - cx, p1[1] - cy)
    a0 = math.atan2(p1[1] - cy, p1[0] - cx)
    pas = 2 * math.sqrt(2 * 1e-9 / r)
    n = max(8, int(math.ceil(abs(alpha) / pas)))
    return [(cx + r * math.cos(a0 + alpha * k / n), cy + r * math.sin(a0 + alpha * k / n)) for k in range(n)]


def anneau(mots):
    v = list(map(float, mots))
    pts = [(v[i], v[i + 1], v[i + 2]) for i in range(0, len(v), 3)]
    out = []
    for i, p in enumerate(pts):
        q = pts[(i + 1) % len(pts)]
        out += arc(p[:2], q[:2], p[2])
    return out


def cas(mots):
    i = mots.index("|")
    theta, pas, phase, S = map(float, mots[1:i])
    rings = [anneau(r.split()) for r in " ".join(mots[i + 1:]).split(";")]
    poly = Polygon(rings[0], rings[1:])
    phi = math.pi / 2 - theta
    s, c = math.sin(phi), math.cos(phi)
    x0 = y0 = 0.0
    fx, fy = rings[0][0]
    if abs(fx) > 10000:
        x0 = math.floor(fx / 10000 + 0.5) * 10000
        y0 = math.floor(fy / 10000 + 0.5) * 10000
    X = [(x - x0) * c - (y - y0) * s for r in rings for x, y in r]
    Y = [(y - y0) * c + (x - x0) * s for r in rings for x, y in r]
    ymin, ymax = min(Y) - 10, max(Y) + 10
    k0 = math.floor((min(X) - phase) / pas) - 1
    k1 = math.ceil((max(X) - phase) / pas) + 1
    for k in range(k0, k1 + 1):
        x = k * pas + phase
        ligne = LineString([(s * ymin + c * x + x0, c * ymin - s * x + y0), (s * ymax + c * x + x0, c * ymax - s * x + y0)])
        inter = ligne.intersection(poly)
        morceaux = [g for g in getattr(inter, "geoms", [inter]) if g.geom_type == "LineString" and not g.is_empty]
        for m in morceaux:
            a, b = m.coords[0], m.coords[-1]
            ya = (a[1] - y0) * c + (a[0] - x0) * s
            yb = (b[1] - y0) * c + (b[0] - x0) * s
            if ya > yb:
                a, b, ya, yb = b, a, yb, ya
            if (yb - S) - (ya + S) < 0.001:
                continue
            pa = (s * (ya + S) + c * x + x0, c * (ya + S) - s * x + y0)
            pb = (s * (yb - S) + c * x + x0, c * (yb - S) - s * x + y0)
            print("%.12f %.12f %.12f %.12f" % (pa[0], pa[1], pb[0], pb[1]))
    print("FIN")


def maille(mots):
    i = mots.index("/")
    rings = [r.split() for r in " ".join(mots[1:i]).split(";")]
    rings = [[(float(r[j]), float(r[j + 1])) for j in range(0, len(r), 2)] for r in rings]
    poly = Polygon(rings[0], rings[1:])
    v = list(map(float, mots[i + 1:]))
    out = []
    for j in range(0, len(v), 6):
        cx = (v[j] + v[j + 2] + v[j + 4]) / 3
        cy = (v[j + 1] + v[j + 3] + v[j + 5]) / 3
        out.append("1" if poly.contains(Point(cx, cy)) else "0")
    print(" ".join(out))
    print("%.9f" % poly.area)


for ligne in open(sys.argv[1]):
    mots = ligne.split()
    if not mots:
        continue
    if mots[0] == "CAS":
        cas(mots)
    elif mots[0] == "MAILLE":
        maille(mots)
