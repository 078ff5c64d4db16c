# Reference rows for CArc3d_test.cpp, from ezdxf's bulge and construction
# functions. Run: /usr/bin/python3 fundal/tests/data/make_arcs.py > fundal/tests/data/arcs.txt
import math
import random

from ezdxf.math import (OCS, ConstructionCircle, ConstructionLine, Vec2, bulge_3_points,
                        bulge_to_arc)

random.seed(5)
print("# /usr/bin/python3 fundal/tests/data/make_arcs.py > fundal/tests/data/arcs.txt")


def f(*v):
    return " ".join(repr(float(x)) for x in v)


def arc(p1, p2, b):
    """Centre, radius, angle of p1 and signed sweep (counter-clockwise > 0)."""
    c, sa, ea, r = bulge_to_arc(p1, p2, b)
    a1 = sa if b > 0 else ea
    sweep = 4 * math.atan(b)
    return Vec2(c), r, a1, sweep


def on_arc(p1, p2, b, q, tol=1e-9):
    c, r, a1, sweep = arc(p1, p2, b)
    a = (Vec2(q) - c).angle - a1
    a = a % (2 * math.pi) if sweep > 0 else -((-a) % (2 * math.pi))
    return abs(a) <= abs(sweep) + tol or abs(abs(a) - 2 * math.pi) < tol


def on_seg(p1, p2, q, tol=1e-9):
    p1, p2, q = Vec2(p1), Vec2(p2), Vec2(q)
    d = p2 - p1
    t = (q - p1).dot(d) / d.dot(d)
    return -tol <= t <= 1 + tol


cases = [((0, 0), (2, 0), 1.0), ((0, 0), (2, 0), -1.0), ((0, 0), (2, 0), 0.5),
         ((10, 5), (3, -4), -0.3), ((100.25, 200.5), (130.75, 180.125), 2.5),
         ((-5, 7), (-5, 12), -0.05), ((1000.0, 1000.0), (1000.001, 1000.0), 1e-3 * 0 + 0.7)]
for _ in range(25):
    p1 = (random.uniform(-500, 500), random.uniform(-500, 500))
    p2 = (p1[0] + random.uniform(-50, 50), p1[1] + random.uniform(-50, 50))
    b = random.choice([-1, 1]) * random.uniform(0.01, 3)
    cases.append((p1, p2, b))

for p1, p2, b in cases:
    c, r, a1, sweep = arc(p1, p2, b)
    # ARC x1 y1 x2 y2 bulge  cx cy radius length
    print("ARC", f(*p1, *p2, b, c.x, c.y, r, abs(sweep) * r))
    for t in (0.25, 0.5, 0.9):
        q = c + Vec2.from_angle(a1 + t * sweep, r)
        # PT x1 y1 x2 y2 bulge  t  x y (the point at t of the length)
        print("PT", f(*p1, *p2, b, t, q.x, q.y))
    for _ in range(3):
        q = c + Vec2.from_angle(a1 + random.uniform(0.05, 0.95) * sweep, r * random.uniform(0.5, 1.5))
        foot = c + (q - c).normalize(r)
        # NEAR x1 y1 x2 y2 bulge  qx qy  fx fy offset (foot on the arc)
        off = (abs(q - c) - r) * (1 if b > 0 else -1)
        print("NEAR", f(*p1, *p2, b, q.x, q.y, foot.x, foot.y, off))
    m = c + Vec2.from_angle(a1 + random.uniform(0.2, 0.8) * sweep, r)
    # THREE x1 y1 xm ym x2 y2  bulge centre (the arc through three points)
    print("THREE", f(*p1, m.x, m.y, *p2, bulge_3_points(p1, p2, m), c.x, c.y))

# Two arcs: INTER kind ax1 ay1 ax2 ay2 ab bx1 by1 bx2 by2 bb  n  x y ...
# (only the points on both elements; bulge 0 is a segment)
pairs = [
    (((-1, 0), (1, 0), 1.0), ((0.5, -2), (0.5, 2), 0.0)),
    (((0, 0), (2, 0), -1.0), ((1.5, -1), (3.5, -1), 1.0)),
    (((0, 0), (2, 0), 1.0), ((-3, -0.5), (5, -0.5), 0.0)),
    (((0, 0), (10, 0), 0.0), ((5, -5), (5, 5), 0.0)),
    (((0, 0), (10, 0), 0.0), ((12, -5), (12, 5), 0.0)),
    (((0, 0), (4, 0), 1.0), ((1, -3), (5, -3), -0.8)),
]
for _ in range(12):
    a = ((random.uniform(-5, 5), random.uniform(-5, 5)),)
    a = (a[0], (a[0][0] + random.uniform(-8, 8), a[0][1] + random.uniform(-8, 8)),
         random.choice([0.0, random.uniform(-2, 2)]))
    b0 = (random.uniform(-5, 5), random.uniform(-5, 5))
    b = (b0, (b0[0] + random.uniform(-8, 8), b0[1] + random.uniform(-8, 8)),
         random.choice([0.0, random.uniform(-2, 2)]))
    pairs.append((a, b))

for a, b in pairs:
    def shape(e):
        p1, p2, bu = e
        if bu == 0:
            return ConstructionLine(p1, p2)
        c, r, _, _ = arc(p1, p2, bu)
        return ConstructionCircle(c, r)

    sa, sb = shape(a), shape(b)
    if isinstance(sa, ConstructionLine) and isinstance(sb, ConstructionLine):
        pts = [sa.intersect(sb)] if sa.intersect(sb) is not None else []
    elif isinstance(sa, ConstructionLine):
        pts = list(sb.intersect_line(sa))
    elif isinstance(sb, ConstructionLine):
        pts = list(sa.intersect_line(sb))
    else:
        pts = list(sa.intersect_circle(sb))

    def on(e, q):
        return on_seg(e[0], e[1], q) if e[2] == 0 else on_arc(*e, q)

    pts = [q for q in pts if on(a, q) and on(b, q)]
    row = [*a[0], *a[1], a[2], *b[0], *b[1], b[2], len(pts)]
    for q in pts:
        row += [q.x, q.y]
    print("INTER", f(*row))

# OCS nx ny nz  ux(3) uy(3) uz(3): the arbitrary-axis frame of a normal
normals = [(0, 0, 1), (0, 0, -1), (0, 0, 5), (1, 0, 0), (0, 1, 0), (1, 1, 1),
           (0.01, 0.01, 1), (0.015625, 0, 1), (0.0156, 0.0156, -1), (-3, 2, 0.5)]
for _ in range(6):
    normals.append((random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)))
for n in normals:
    o = OCS(n)
    print("OCS", f(*n, *o.ux, *o.uy, *o.uz))
