# The area adjustment tests' reference: python3-shapely's area of each
# ring, one a line: "C x y b ..." (straight segments; the ring closes from
# its last vertex to its first).
import sys

from shapely.geometry import Polygon


def main():
    for ligne in open(sys.argv[1]):
        t = ligne.split()
        if not t:
            continue
        v = [float(x) for x in t[1:]]
        pts = [(v[i], v[i + 1]) for i in range(0, len(v), 3)]
        print(repr(Polygon(pts).area))


main()
