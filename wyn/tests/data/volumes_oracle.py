#!/usr/bin/python3
# Volumes and areas of faces against a horizontal plane, by shapely and
# numpy, independently of the engine's split.
#   argv[1]: lines "H h MODE m" then "F x0 y0 z0 x1 y1 z1 x2 y2 z2 [M]"
#   (metres; M: the face's mark, D above, B below, empty undetermined).
#   Mode 0: each face's plan triangle clipped by shapely to the half-planes
#   where its plane lies above and below h; a part's volume is its area
#   times the height of the plane at its centroid less h, its 3D area its
#   plan area over |nz| (numpy's normal). Mode 1: whole faces by mark.
#   Prints the nine figures of the record after h, one a line, %.12g.
import sys

import numpy
from shapely.geometry import Polygon

h, mode = 0.0, 0
faces = []
for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == 'H':
        h, mode = float(m[1]), int(m[3])
    elif m[0] == 'F':
        p = numpy.array([float(v) for v in m[1:10]]).reshape(3, 3)
        faces.append((p, m[10] if len(m) > 10 else ''))

V = A = S = 0.0
Vb = Ab = Sb = Va = Aa = Sa = 0.0
for p, marque in faces:
    n = numpy.cross(p[1] - p[0], p[2] - p[0])
    s3 = numpy.linalg.norm(n) / 2
    tri = Polygon([(q[0], q[1]) for q in p])
    a = tri.area
    v = (p[:, 2].mean() - h) * a
    V += v
    A += a
    S += s3
    if mode == 1:
        if marque == 'D':
            Va, Aa, Sa = Va + v, Aa + a, Sa + s3
        elif marque == 'B':
            Vb, Ab, Sb = Vb + v, Ab + a, Sb + s3
        continue
    if a == 0:
        # A vertical face: no plan area, no volume; its 3D area by its
        # heights' side of the plane.
        if p[:, 2].min() >= h:
            Sa += s3
        elif p[:, 2].max() <= h:
            Sb += s3
        continue
    # z = c0 + c1 x + c2 y through the three vertices.
    c = numpy.linalg.solve(numpy.column_stack([numpy.ones(3), p[:, 0], p[:, 1]]), p[:, 2])
    cote = abs(n[2]) / numpy.linalg.norm(n)
    grand = 1e6
    # The half-plane c1 x + c2 y >= h - c0 as a large polygon.
    g = numpy.array([c[1], c[2]])
    if numpy.linalg.norm(g) == 0:
        parts = {'D': tri} if c[0] >= h else {'B': tri}
    else:
        u = g / numpy.linalg.norm(g)
        t = numpy.array([-u[1], u[0]])
        o = u * (h - c[0]) / numpy.linalg.norm(g)
        dessus = Polygon([o + t * grand, o - t * grand, o - t * grand + u * grand, o + t * grand + u * grand])
        dessous = Polygon([o + t * grand, o - t * grand, o - t * grand - u * grand, o + t * grand - u * grand])
        parts = {'D': tri.intersection(dessus), 'B': tri.intersection(dessous)}
    for k, q in parts.items():
        if q.is_empty or q.area == 0:
            continue
        zc = c[0] + c[1] * q.centroid.x + c[2] * q.centroid.y
        vq, aq, sq = (zc - h) * q.area, q.area, q.area / cote
        if k == 'D':
            Va, Aa, Sa = Va + vq, Aa + aq, Sa + sq
        else:
            Vb, Ab, Sb = Vb + vq, Ab + aq, Sb + sq
for x in (V, A, Vb, Ab, Va, Aa, S, Sb, Sa):
    print('%.12g' % x)
