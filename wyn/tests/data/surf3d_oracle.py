# Oracle of SVSUR3D (wyn/tests/Surfaces3D_test.cpp), python3-ezdxf and
# python3-shapely.
#   surf3d_oracle.py genere <dxf> <expected>
#     a triangulated mesh (3DFACEs of random heights on a 4 m grid), closed
#     LWPOLYLINEs (one notched, SIDs holding quotes, a backslash and
#     "</script>"), one open polyline; the expected file holds one line per
#     closed contour: its colour, its plan area, and the plan and 3D areas
#     (Heron) of the faces whose integer centroid (base units of 1/10000 m,
#     each coordinate divided by 3 toward zero and summed) lies inside.
#   surf3d_oracle.py compare <expected> <script lines>
#     parses the Surf3dImp lines and prints OK when they match within 1e-3.
import json
import math
import random
import sys

import ezdxf
from shapely.geometry import Point, Polygon

CONTOURS = [
    ('A"b\\c</script>', 3, [(1.3, 1.7), (13.1, 2.2), (14.4, 11.6), (2.2, 12.9)]),
    ('P2', 5, [(5.5, 5.3), (18.7, 5.1), (18.9, 18.6), (12.1, 18.5), (12.2, 9.1), (9.3, 9.2), (9.1, 18.3),
               (5.4, 18.2)]),
]


def base(v):
    return int(math.floor(v * 10000 + 0.5)) if v >= 0 else -int(math.floor(-v * 10000 + 0.5))


def tiers(n):
    return int(n / 3) if n >= 0 else -int(-n / 3)


def heron(a, b, c):
    la, lb, lc = math.dist(a, b), math.dist(b, c), math.dist(c, a)
    s = (la + lb + lc) / 2
    q = s * (s - la) * (s - lb) * (s - lc)
    return math.sqrt(q) if q > 0 else 0


def genere(dxf, attendu):
    random.seed(7)
    doc = ezdxf.new('R2000')
    m = doc.modelspace()
    z = {(i, j): random.uniform(100, 110) for i in range(6) for j in range(6)}
    faces = []
    for i in range(5):
        for j in range(5):
            p = [(i * 4, j * 4, z[i, j]), ((i + 1) * 4, j * 4, z[i + 1, j]), ((i + 1) * 4, (j + 1) * 4, z[i + 1, j + 1]),
                 (i * 4, (j + 1) * 4, z[i, j + 1])]
            for t in ([p[0], p[1], p[2]], [p[0], p[2], p[3]]):
                m.add_3dface(t + [t[2]])
                faces.append(t)
    lignes = []
    for sid, couleur, pts in CONTOURS:
        e = m.add_lwpolyline(pts, close=True, dxfattribs={'color': couleur})
        e.set_xdata('WYN', [(1000, 'SID$' + sid)])
        poly = Polygon(pts)
        plan = s3 = 0.0
        for t in faces:
            c = Point(sum(tiers(base(q[0])) for q in t) / 10000, sum(tiers(base(q[1])) for q in t) / 10000)
            if poly.contains(c):
                plan += abs(Polygon([q[:2] for q in t]).area)
                s3 += heron(*t)
        lignes.append(json.dumps([sid, couleur, poly.area, plan, s3]))
    m.add_lwpolyline([(0, 0), (3, 3), (6, 0)])
    doc.appids.new('WYN')
    doc.saveas(dxf)
    with open(attendu, 'w') as f:
        f.write('\n'.join(lignes) + '\n')


def compare(attendu, script):
    with open(attendu) as f:
        voulus = [json.loads(l) for l in f if l.strip()]
    lus = []
    with open(script, encoding='cp1252') as f:
        for l in f:
            l = l.strip()
            if l.startswith('Surf3dImp(') and l.endswith(');'):
                lus.append(json.loads('[' + l[len('Surf3dImp('):-2] + ']'))
    erreurs = []
    if len(lus) != len(voulus):
        erreurs.append('%d lignes au lieu de %d' % (len(lus), len(voulus)))
    for a, b in zip(lus, voulus):
        if a[0] != b[0] or a[1] != b[1] or any(abs(x - y) > 1e-3 for x, y in zip(a[2:], b[2:])):
            erreurs.append('lu %s voulu %s' % (a, b))
    print('\n'.join(erreurs) if erreurs else 'OK')


if sys.argv[1] == 'genere':
    genere(sys.argv[2], sys.argv[3])
else:
    compare(sys.argv[2], sys.argv[3])
