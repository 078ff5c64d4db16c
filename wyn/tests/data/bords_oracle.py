#!/usr/bin/python3
# Borders and fold lines of faces, by shapely and numpy.
#   argv[1]: lines "F x0 y0 z0 x1 y1 z1 x2 y2 z2" (metres), "L x1 y1 x2 y2"
#   (our lines), and one order:
#     BORD: shapely's boundary of the union of the faces against our lines:
#       "ECART d" the length of their symmetric difference, "SEGMENTS n" our
#       lines, "SOMMETS m" the faces' vertices on that boundary (the number
#       of segments of a border split at every border vertex), "COLLES k"
#       our lines that do not run on the boundary.
#     PLIS amin amax (grads, 0 no limit): for every edge shared by two faces
#       the chord between their upward unit normals (numpy), kept when at
#       least the chord of amin and below that of amax; "PLI x1 y1 x2 y2"
#       for each edge kept, ends in order, sorted.
import math
import sys

import numpy
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union

faces, lignes, ordre = [], [], None
for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == 'F':
        faces.append(numpy.array([float(v) for v in m[1:10]]).reshape(3, 3))
    elif m[0] == 'L':
        lignes.append(tuple(float(v) for v in m[1:5]))
    else:
        ordre = m

if ordre[0] == 'BORD':
    union = unary_union([Polygon([(p[0], p[1]) for p in f]) for f in faces])
    bord = union.boundary
    nos = unary_union([LineString([(l[0], l[1]), (l[2], l[3])]) for l in lignes]) if lignes else LineString()
    print('ECART %.9f' % nos.symmetric_difference(bord).length)
    print('SEGMENTS', len(lignes))
    sommets = set()
    for f in faces:
        for p in f:
            if bord.distance(Point(p[0], p[1])) < 1e-9:
                sommets.add((round(p[0], 6), round(p[1], 6)))
    print('SOMMETS', len(sommets))
    colles = sum(1 for l in lignes if LineString([(l[0], l[1]), (l[2], l[3])]).difference(bord.buffer(1e-7)).length > 1e-9)
    print('COLLES', colles)
elif ordre[0] == 'PLIS':
    amin, amax = float(ordre[1]), float(ordre[2])

    def corde(a):
        return 2 * math.sin(abs(a) * math.pi / 200 / 2)

    cmin = corde(amin) if amin else None
    cmax = corde(amax) if amax else None
    aretes = {}
    for k, f in enumerate(faces):
        n = numpy.cross(f[1] - f[0], f[2] - f[0])
        n = n / numpy.linalg.norm(n)
        if n[2] < 0:
            n = -n
        for i in range(3):
            a, b = tuple(numpy.round(f[i], 6)), tuple(numpy.round(f[(i + 1) % 3], 6))
            aretes.setdefault(frozenset((a, b)), []).append((n, a, b))
    plis = []
    for e, v in aretes.items():
        if len(v) != 2:
            continue
        c = numpy.linalg.norm(v[0][0] - v[1][0])
        if (cmin is None or c >= cmin) and (cmax is None or c < cmax):
            a, b = sorted([v[0][1][:2], v[0][2][:2]])
            plis.append('PLI %.4f %.4f %.4f %.4f' % (a[0], a[1], b[0], b[1]))
    for p in sorted(plis):
        print(p)
