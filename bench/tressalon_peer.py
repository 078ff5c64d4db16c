#!/usr/bin/python3
# The peer of bench_tressalon: shapely's STRtree over the contours, and
# contains on each label's candidates (shapely 1.8, as Debian ships it).
# Input: the contours file (a line "x0 y0 x1 y1 ..." each) and the labels
# file (a line "x y" each). Output: the assignment file, one line per label
# "label contour" (the last contour holding it, in reading order; -1 for
# none), then on standard output "secondes <s> pic_kb <peak>".
# Usage: tressalon_peer.py <contours> <labels> <assignment out>
import resource
import warnings
import sys
import time

from shapely.geometry import Point, Polygon
from shapely.strtree import STRtree

warnings.filterwarnings("ignore")

contours = []
for l in open(sys.argv[1]):
    v = [float(x) for x in l.split()]
    contours.append(Polygon(list(zip(v[0::2], v[1::2]))))
labels = []
for l in open(sys.argv[2]):
    x, y = l.split()
    labels.append(Point(float(x), float(y)))

t0 = time.perf_counter()
index = {id(p): i for i, p in enumerate(contours)}
arbre = STRtree(contours)
affecte = []
for p in labels:
    trouve = -1
    for c in arbre.query(p):
        i = index[id(c)]
        if i > trouve and c.contains(p):
            trouve = i
    affecte.append(trouve)
t1 = time.perf_counter()
with open(sys.argv[3], "w") as f:
    for k, i in enumerate(affecte):
        f.write("%d %d\n" % (k, i))
print("secondes %.6f pic_kb %d" % (t1 - t0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
