# The peer of bench_recodage's area sums: the rings of the file (one a
# line: zone, then x y pairs) summed by zone with shapely's Polygon.area;
# prints the median of three runs of the sums (ms) and the total area.
import sys
import time

from shapely.geometry import Polygon

anneaux = []
for ligne in open(sys.argv[1]):
    v = ligne.split()
    if not v:
        continue
    pts = [float(x) for x in v[1:]]
    anneaux.append((int(v[0]), list(zip(pts[0::2], pts[1::2]))))
temps = []
for _ in range(3):
    t = time.perf_counter()
    sommes = {}
    for k, p in anneaux:
        sommes[k] = sommes.get(k, 0.0) + Polygon(p).area
    temps.append((time.perf_counter() - t) * 1e3)
print("%.2f %.6f" % (sorted(temps)[1], sum(sommes.values())))
