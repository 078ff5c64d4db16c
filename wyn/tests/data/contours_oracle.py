# The contour tests' reference: python3-shapely (GEOS) on the requests of
# a file, one request a line, one answer a line of numbers.
#   NET x1 y1 x2 y2 s ... | px py ...   the network of segments (s the
#       sweep of an arc, 0 a line; arcs densified) noded and polygonized:
#       the face count, the sum of their areas, then for each point the
#       area of the face holding it (0 when none), then the number of
#       distinct vertices of its rings and their x y (0 and none when the
#       face holds an arc)
#   INC x y s ... | px py ...   a closed outline (each vertex starting an
#       edge of sweep s): per point 1 inside, 2 on the boundary, -1 outside
import sys

from figures import anneau, arc
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union


def main():
    for ligne in open(sys.argv[1]):
        ligne = ligne.strip()
        if not ligne:
            continue
        tete, _, reste = ligne.partition(" ")
        gauche, _, droite = reste.partition("|")
        a = [float(t) for t in gauche.split()]
        q = [float(t) for t in droite.split()]
        pts = [(q[i], q[i + 1]) for i in range(0, len(q), 2)]
        if tete == "NET":
            lignes = [LineString(arc(*a[i:i + 5], 512) + [(a[i + 2], a[i + 3])]) for i in range(0, len(a), 5)]
            faces = list(polygonize(unary_union(lignes)))
            out = [len(faces), sum(f.area for f in faces)]
            for p in pts:
                pp = Point(p)
                f = [f for f in faces if f.contains(pp)]
                if f:
                    v = set(f[0].exterior.coords)
                    for r in f[0].interiors:
                        v |= set(r.coords)
                    out += [f[0].area]
                    out += [len(v)] + [c for xy in sorted(v) for c in xy] if len(v) < 100 else [0]
                else:
                    out += [0, 0]
            print(" ".join(repr(float(v)) for v in out))
        elif tete == "INC":
            poly = Polygon(anneau(a, 512))
            out = []
            for p in pts:
                pp = Point(p)
                if poly.boundary.distance(pp) < 1e-9:
                    out.append(2)
                elif poly.contains(pp):
                    out.append(1)
                else:
                    out.append(-1)
            print(" ".join(str(v) for v in out))


main()
