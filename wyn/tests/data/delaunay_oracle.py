# The mesh against Delaunay references: CGAL's triangulation (the edges
# and faces that wyn/tests/cgal_triangule wrote) and, without constraints,
# scipy.spatial.Delaunay. Every edge that one side has and the other has
# not must be explained, and each explanation is named:
#   COCIRC  the quad of the edge (in the triangulation that has it) is
#           cocircular within the mesh's circle margin: (|dx| + |dy|)
#           x 0.0001 m², dx, dy the centre's offset from a vertex in metres;
#   RAYON   one of the quad's triangles has a circumcircle over 10 km and an
#           area below 100 m² (the mesh caps such circles at 10 km);
#   BORD    the edge ends at, or crosses an edge that ends at, a hull point
#           left out because it lies within 1 unit of a chord, or is that
#           chord.
# Usage: delaunay_oracle.py points cgal faces [scipy]
#   points: "D" or "C", then "P x y" (units) and "S i j" lines;
#   cgal: "E i j" and "T i j k" lines; faces: "F x0 y0 x1 y1 x2 y2" lines.
# Answers lines "key value": the counts of each side, of the differences by
# reference and of each explanation, "INEXPLIQUE n" with up to 10 edges,
# "AIRE ours hull" (m²) and "BORNE" (the most area the left-out hull points
# may take, m²: half the cloud's diameter times 1 unit each).
import sys
from fractions import Fraction

import numpy
from scipy.spatial import Delaunay
from shapely.geometry import MultiPoint


def lit_points(chemin):
    pts, contraintes = [], []
    with open(chemin) as f:
        for l in f:
            m = l.split()
            if not m:
                continue
            if m[0] == "P":
                pts.append((int(float(m[1])), int(float(m[2]))))
            elif m[0] == "S":
                contraintes.append((int(m[1]), int(m[2])))
    return pts, contraintes


def lit_cgal(chemin):
    aretes, faces = set(), []
    with open(chemin) as f:
        for l in f:
            m = l.split()
            if m and m[0] == "E":
                aretes.add((int(m[1]), int(m[2])))
            elif m and m[0] == "T":
                faces.append(tuple(int(x) for x in m[1:4]))
    return aretes, faces


def arete(a, b):
    return (a, b) if a < b else (b, a)


def aretes_de(faces):
    s = set()
    for t in faces:
        for k in range(3):
            s.add(arete(t[k], t[(k + 1) % 3]))
    return s


def opposes(faces):
    o = {}
    for t in faces:
        for k in range(3):
            o.setdefault(arete(t[k], t[(k + 1) % 3]), []).append(t[(k + 2) % 3])
    return o


def cercle(a, b, c):
    # Exact circumcentre (units) and squared radius, or None in line.
    ax, ay = Fraction(a[0]), Fraction(a[1])
    bx, by = Fraction(b[0]), Fraction(b[1])
    cx, cy = Fraction(c[0]), Fraction(c[1])
    d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
    if d == 0:
        return None
    ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d
    uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d
    return ux, uy, (ax - ux) ** 2 + (ay - uy) ** 2


def cocirculaire(a, b, c, d):
    k = cercle(a, b, c)
    if k is None:
        return False
    ux, uy, r2 = k
    ecart = abs(float(((d[0] - ux) ** 2 + (d[1] - uy) ** 2 - r2) * Fraction(1, 10 ** 8)))
    marge = max((abs(float(ux - p[0])) + abs(float(uy - p[1]))) * 1e-8 for p in (a, b, c))
    return ecart <= marge * 1.000001 + 1e-12


def grand_rayon(a, b, c):
    k = cercle(a, b, c)
    aire = abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2 * 1e-8
    return k is None or (float(k[2]) * 1e-8 > 1e8 and aire < 100)


def croise(p, q, r, s):
    def o(a, b, c):
        v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        return (v > 0) - (v < 0)
    return o(p, q, r) * o(p, q, s) < 0 and o(r, s, p) * o(r, s, q) < 0


def distance_segment(p, a, b):
    ax, ay, bx, by = a[0], a[1], b[0], b[1]
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - ay) * dy) / l2))
    return ((p[0] - ax - t * dx) ** 2 + (p[1] - ay - t * dy) ** 2) ** 0.5


def main():
    pts, contraintes = lit_points(sys.argv[1])
    indice = {p: i for i, p in enumerate(pts)}
    cgal_aretes, cgal_faces = lit_cgal(sys.argv[2])
    nous = []
    with open(sys.argv[3]) as f:
        for l in f:
            m = l.split()
            if m and m[0] == "F":
                v = [int(x) for x in m[1:7]]
                nous.append(tuple(indice[(v[2 * k], v[2 * k + 1])] for k in range(3)))
    refs = [("CGAL", cgal_aretes, cgal_faces)]
    if len(sys.argv) > 4 and sys.argv[4] == "scipy":
        tri = Delaunay(numpy.array(pts, dtype=float))
        sf = [tuple(int(x) for x in s) for s in tri.simplices]
        refs.append(("SCIPY", aretes_de(sf), sf))
    o_aretes = aretes_de(nous)
    o_opp = opposes(nous)
    sommets = {i for t in nous for i in t}
    retires = [i for i in range(len(pts)) if i not in sommets]
    print("FACES", len(nous))
    print("ARETES", len(o_aretes))
    print("RETIRES", len(retires))
    # A point left out lies within 1 unit of a chord no longer than the
    # cloud's diameter: at most half of that chord times 1 unit of area.
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    diametre = ((max(xs) - min(xs)) ** 2 + (max(ys) - min(ys)) ** 2) ** 0.5
    borne = len(retires) * 0.5 * diametre * 1e-8
    inexpliques = []
    noms = {"COCIRC": 0, "RAYON": 0, "BORD": 0}
    for nom, r_aretes, r_faces in refs:
        r_opp = opposes(r_faces)
        retires_aretes = [e for e in r_aretes if e[0] in retires or e[1] in retires]
        diffs = [(e, o_opp) for e in o_aretes - r_aretes] + [(e, r_opp) for e in r_aretes - o_aretes]
        print(nom + "_DIFF", len(diffs))
        for e, opp in diffs:
            a, b = pts[e[0]], pts[e[1]]
            v = opp.get(e, [])
            if e[0] in retires or e[1] in retires:
                noms["BORD"] += 1
                continue
            if len(v) == 2:
                c, d = pts[v[0]], pts[v[1]]
                if cocirculaire(a, b, c, d) or cocirculaire(b, a, d, c):
                    noms["COCIRC"] += 1
                    continue
                if grand_rayon(a, b, c) or grand_rayon(b, a, d):
                    noms["RAYON"] += 1
                    continue
            if any(croise(a, b, pts[x[0]], pts[x[1]]) for x in retires_aretes) or \
               any(distance_segment(pts[r], a, b) <= 1.0 for r in retires):
                noms["BORD"] += 1
                continue
            inexpliques.append("%s %d %d" % (nom, e[0], e[1]))
    for k, n in noms.items():
        print(k, n)
    print("INEXPLIQUE", len(inexpliques), " ".join(inexpliques[:10]))
    aire = 0.0
    for t in nous:
        a, b, c = pts[t[0]], pts[t[1]], pts[t[2]]
        aire += ((c[0] - a[0]) * (b[1] - a[1]) + (b[0] - a[0]) * (a[1] - c[1])) / 2 * 1e-8
    print("AIRE %.6f %.6f" % (aire, MultiPoint(pts).convex_hull.area * 1e-8))
    print("BORNE %.6f" % borne)


main()
