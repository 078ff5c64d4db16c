# Random points and segments around an L-shaped parcel, with shapely's
# answer whether each lies inside or across it (within, crosses, or a
# point that intersects); segments whose two ends lie outside while they
# cross it count as across.
import math
import random
import sys

from shapely.geometry import LineString, Point, Polygon

random.seed(int(sys.argv[1]))
parcelle = Polygon([(0, 0), (20, 0), (20, 10), (10, 10), (10, 20), (0, 20)])
n = 0
while n < int(sys.argv[2]):
    x, y = round(random.uniform(-5, 25), 3), round(random.uniform(-5, 25), 3)
    if random.random() < 0.3:
        print("P %.3f %.3f %d" % (x, y, 1 if parcelle.intersects(Point(x, y)) else 0))
        n += 1
        continue
    a, l = random.uniform(0, 2 * math.pi), random.uniform(0.5, 8)
    x2, y2 = round(x + l * math.cos(a), 3), round(y + l * math.sin(a), 3)
    s = LineString([(x, y), (x2, y2)])
    garde = s.within(parcelle) or s.crosses(parcelle)
    print("L %.3f %.3f %.3f %.3f %d" % (x, y, x2, y2, 1 if garde else 0))
    n += 1
# Lines and a polyline whose every vertex lies outside: across the corner,
# through the whole parcel, beside the notch without touching it.
for pts in [((15, -2), (22, 5)), ((-3, 5), (25, 5)), ((11, 11), (25, 25)), ((-2, 5), (5, -2), (5, -4)),
            ((12, 12), (22, 12), (22, 22))]:
    s = LineString(pts)
    garde = s.within(parcelle) or s.crosses(parcelle)
    print(("L" if len(pts) == 2 else "Q") + "".join(" %.3f %.3f" % p for p in pts) + " %d" % (1 if garde else 0))
