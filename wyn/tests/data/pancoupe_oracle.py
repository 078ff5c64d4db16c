# The cut-corner tests' reference: python3-shapely distances about a
# rounded corner. One request a line:
#   O x y b x y b ... | vx vy cx cy r
#       the corner polyline (arcs densified), its corner vertex V, the
#       expected centre and radius: the distance from V to the curve, the
#       largest |distance to the centre - r| of the curve's points, and the
#       distances of the two lines from V (along x and along y, 30 long)
#       to the curve.
import math
import sys

from figures import arc
from shapely.geometry import LineString, Point


def main():
    for ligne in open(sys.argv[1]):
        gauche, _, droite = ligne.partition("|")
        t = gauche.split()
        if not t:
            continue
        v = [float(x) for x in t[1:]]
        vx, vy, cx, cy, r = [float(x) for x in droite.split()]
        sommets = [v[i:i + 3] for i in range(0, len(v), 3)]
        pts = []
        for i in range(len(sommets) - 1):
            (x1, y1, b), (x2, y2, _) = sommets[i], sommets[i + 1]
            pts += arc(x1, y1, x2, y2, 4 * math.atan(b), 4096)
        pts.append((sommets[-1][0], sommets[-1][1]))
        courbe = LineString(pts)
        ecart = max(abs(math.hypot(x - cx, y - cy) - r) for x, y in pts)
        lx = LineString([(vx, vy), (vx + 30, vy)])
        ly = LineString([(vx, vy), (vx, vy + 30)])
        print(repr(Point(vx, vy).distance(courbe)), repr(ecart), repr(lx.distance(courbe)),
              repr(ly.distance(courbe)))


main()
