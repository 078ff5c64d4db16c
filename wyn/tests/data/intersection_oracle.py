# The intersection tests' reference, by numpy and shapely. One request:
#   COUPE h | x0 y0 z0 x1 y1 z1 x2 y2 z2 ... | x1 y1 z1 x2 y2 z2 ...
# the faces of a mesh (metres), then the segments found where the plane
# z = h crosses it. numpy cuts each face by the plane: on each edge whose
# ends lie strictly on either side, the point where the height is h.
# Answers: "ANNEAUX n" the rings shapely's polygonize makes of our segments,
# "AIRE ours numpy" the area they enclose and the area of numpy's rings,
# "ECART d" the Hausdorff distance between the two sets of lines (metres).
import sys

import numpy
from shapely.geometry import MultiLineString
from shapely.ops import polygonize, unary_union


def coupe(h, v):
    lignes = []
    for i in range(0, len(v), 9):
        f = numpy.array(v[i:i + 9]).reshape(3, 3)
        pts = []
        for k in range(3):
            a, b = f[k], f[(k + 1) % 3]
            if (a[2] - h) * (b[2] - h) < 0:
                t = (h - a[2]) / (b[2] - a[2])
                # Rounded, so that the two faces of an edge give one point.
                pts.append(tuple(round(float(c), 8) for c in a[:2] + t * (b[:2] - a[:2])))
        if len(pts) == 2:
            lignes.append(pts)
    return lignes


for ligne in open(sys.argv[1]):
    m = ligne.split("|")
    if not m[0].strip():
        continue
    h = float(m[0].split()[1])
    faces = list(map(float, m[1].split()))
    s = list(map(float, m[2].split()))
    nous = [[(s[i], s[i + 1]), (s[i + 3], s[i + 4])] for i in range(0, len(s), 6)]
    ref = coupe(h, faces)
    anneaux = list(polygonize(nous))
    anneaux_ref = list(polygonize(ref))
    print("ANNEAUX", len(anneaux))
    print("AIRE %.9f %.9f" % (sum(p.area for p in anneaux), sum(p.area for p in anneaux_ref)))
    a = unary_union(MultiLineString(nous))
    b = unary_union(MultiLineString(ref))
    print("ECART %.9f" % a.hausdorff_distance(b))
