# The area adjustment tests' reference: python3-shapely's area of each
# ring, one a line: "C x y b ..." (b the bulge of the segment to the next
# vertex, arcs densified; the ring closes straight from its last vertex to
# its first). With "V" before the ring, 1 or 0 after the area: whether the
# ring is simple.
import math
import sys

from figures import arc
from shapely.geometry import Polygon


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
            pts += arc(x, y, x2, y2, 4 * math.atan(b) if k + 1 < len(s) else 0, 2048)
        p = Polygon(pts)
        print(repr(p.area), int(p.is_valid) if simple else "")


main()
