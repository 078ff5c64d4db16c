# Selection oracle on python3-shapely, base units throughout.
# Contour mode ("C" lines): rings "R x y x y ...", the first the shell and
# the others holes, then vectors "V index code x y z ..."; prints, for the
# methods 0 to 4, the indexes taken, then "|" and the indexes too near a
# boundary to call.
# Corridor mode ("K" lines): "S x1 y1 x2 y2 back front right left margin"
# per path vector (the walk's straight box: the vector's box widened by the
# margin), then the points "P index x y"; prints the indexes taken, "|" and
# the ambiguous ones.
import math
import sys

from shapely.geometry import LinearRing, LineString, Point, Polygon, box

lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
NEAR = 2.0


def rond(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def contour_mode():
    rings = [[(float(f[k]), float(f[k + 1])) for k in range(1, len(f), 2)] for f in lines if f[0] == 'R']
    poly = Polygon(rings[0], rings[1:])
    edge = poly.boundary
    bx = poly.bounds
    vecs = []
    for f in lines:
        if f[0] != 'V':
            continue
        c = list(map(int, f[3:]))
        vecs.append((int(f[1]), int(f[2]), [tuple(c[k:k + 3]) for k in range(0, len(c), 3)]))
    amb = set()
    res = [[] for _ in range(5)]
    for i, code, pts in vecs:
        bary = tuple(rond(sum(p[k] for p in pts) / len(pts)) for k in range(3))
        near = [edge.distance(Point(p[0], p[1])) for p in pts + [bary]]
        if any(0 < d < NEAR for d in near):
            amb.add(i)
        on_edge = any(d == 0 for d in near[:-1])
        if code == 51:
            g = Point(pts[0][:2])
        elif code == 52:
            g = LineString([p[:2] for p in pts])
        else:
            g = LinearRing([p[:2] for p in pts])
        if poly.intersects(g):
            res[0].append(i)
        if all(poly.covers(Point(p[:2])) for p in pts) and (not on_edge or code == 51 or poly.covers(Point(bary[:2]))):
            res[1].append(i)
        if poly.covers(Point(bary[:2])):
            res[2].append(i)
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        zs = [p[2] for p in pts]
        plan = not (max(xs) < bx[0] or min(xs) > bx[2] or max(ys) < bx[1] or min(ys) > bx[3])
        if plan:
            res[3].append(i)
            if min(zs) <= 0 <= max(zs):
                res[4].append(i)
    for r in res:
        print(' '.join(map(str, r)), '|', ' '.join(map(str, sorted(amb))))


def corridor_mode():
    rects = []
    for f in lines:
        if f[0] != 'S':
            continue
        x1, y1, x2, y2, back, front, right, left, m = map(float, f[1:])
        L = math.hypot(x2 - x1, y2 - y1)
        c, s = (x2 - x1) / L, (y2 - y1) / L

        def at(u, v):
            return (x1 + u * c - v * s, y1 + u * s + v * c)

        rect = Polygon([at(-back, -right), at(L + front, -right), at(L + front, left), at(-back, left)])
        rects.append(rect.intersection(box(min(x1, x2) - m, min(y1, y2) - m, max(x1, x2) + m, max(y1, y2) + m)))
    taken, amb = [], []
    for f in lines:
        if f[0] != 'P':
            continue
        i, x, y = int(f[1]), float(f[2]), float(f[3])
        p = Point(x, y)
        best = math.inf
        for r in rects:
            d = r.exterior.distance(p)
            best = min(best, -d if r.contains(p) else d)
        if best <= -NEAR:
            taken.append(i)
        elif best < 3 * math.sqrt(2) + NEAR:
            amb.append(i)
    print(' '.join(map(str, taken)), '|', ' '.join(map(str, amb)))


if lines and lines[0][0] == 'K':
    corridor_mode()
else:
    contour_mode()
