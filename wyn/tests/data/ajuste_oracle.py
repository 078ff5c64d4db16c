# The area adjustment tests' reference: python3-shapely's area of each
# ring, one a line: "C x y b ..." (b the bulge of the segment to the next
# vertex, arcs densified; the ring closes straight from its last vertex to
# its first). With "V" before the ring, 1 or 0 after the area: whether the
# ring is simple.
import math
import sys

from shapely.geometry import Polygon


def arc(x1, y1, x2, y2, b, n=2048):
    """The points from (x1, y1) up to (x2, y2) excluded, of bulge b."""
    if b == 0:
        return [(x1, y1)]
    s = 4 * math.atan(b)
    c = math.hypot(x2 - x1, y2 - y1)
    r = c / 2 / math.sin(s / 2)
    d = math.atan2(y2 - y1, x2 - x1) - s / 2 + math.pi / 2
    cx, cy = x1 + r * math.cos(d), y1 + r * math.sin(d)
    a0 = math.atan2(y1 - cy, x1 - cx)
    rr = abs(r)
    return [(x1, y1)] + [(cx + rr * math.cos(a0 + s * k / n), cy + rr * math.sin(a0 + s * k / n))
                         for k in range(1, n)]


def main():
    for ligne in open(sys.argv[1]):
        t = ligne.split()
        if not t:
            continue
        simple = t[0] == "V"
        v = [float(x) for x in t[2 if simple else 1:]]
        s = [v[i:i + 3] for i in range(0, len(v), 3)]
        pts = []
        for k, (x, y, b) in enumerate(s):
            x2, y2 = s[(k + 1) % len(s)][:2]
            pts += arc(x, y, x2, y2, b if k + 1 < len(s) else 0)
        p = Polygon(pts)
        print(repr(p.area), int(p.is_valid) if simple else "")


main()
