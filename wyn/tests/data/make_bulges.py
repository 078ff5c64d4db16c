# Reference rows for Geometrie_test.cpp: arcs (centre, radius, start and end
# angles in radians, counter-clockwise) and ezdxf's arc_to_bulge of each.
# Run: /usr/bin/python3 wyn/tests/data/make_bulges.py > wyn/tests/data/bulges.txt
import math
import random

from ezdxf.math import arc_to_bulge

random.seed(27)
print("# /usr/bin/python3 wyn/tests/data/make_bulges.py > wyn/tests/data/bulges.txt")
print("# cx cy cz r a1 a2 | x1 y1 x2 y2 bulge")


def row(cx, cy, cz, r, a1, a2):
    s, e, b = arc_to_bulge((cx, cy), a1, a2, r)
    print(" ".join(repr(float(v)) for v in (cx, cy, cz, r, a1, a2, s.x, s.y, e.x, e.y, b)))


# Quarter, half, three quarters, across zero, negative starts, near full.
row(0, 0, 0, 10, 0, math.pi / 2)
row(0, 0, 0, 10, 0, math.pi)
row(5, -3, 2, 2.5, math.pi / 4, 7 * math.pi / 4)
row(100, 200, 0, 50, 7 * math.pi / 4, math.pi / 4)
row(-10, 10, 0, 1, -math.pi / 2, math.pi / 3)
row(0, 0, 0, 3, 0.1, 0.1 + 2 * math.pi - 0.01)
for _ in range(40):
    cx, cy = random.uniform(-1e5, 1e5), random.uniform(-1e5, 1e5)
    r = random.uniform(0.5, 1000)
    a1 = random.uniform(-2 * math.pi, 2 * math.pi)
    sweep = random.uniform(0.05, 2 * math.pi - 0.05)
    row(cx, cy, random.uniform(-10, 10), r, a1, a1 + sweep)
