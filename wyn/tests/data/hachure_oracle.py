# The hatching tests' reference: python3-shapely (GEOS) cuts scan lines by
# a polygon. One request a line, one answer a line of numbers.
#   POLY x y s x y s ... / x y s ... | x1 y1 x2 y2 ; x1 y1 x2 y2 ; ...
#       rings of vertices, each starting an edge of sweep s to the next
#       (the first ring the outline, the others holes; arcs densified);
#       for each scan line: the number of pieces of LineString & Polygon,
#       then their ends x1 y1 x2 y2 in the scan line's direction.
#   BORD x y s ... / x y s ... | x y ; x y ; ...
#       the same rings; the distance of each point to the polygon's
#       boundary.
import sys

from figures import anneau
from shapely.geometry import LineString, MultiLineString, Point, Polygon


def morceaux(g):
    if g.is_empty:
        return []
    if isinstance(g, LineString):
        return [g]
    if isinstance(g, MultiLineString):
        return list(g.geoms)
    return [m for p in getattr(g, "geoms", []) for m in morceaux(p)]


def main():
    for ligne in open(sys.argv[1]):
        ligne = ligne.strip()
        if not ligne:
            continue
        tete, _, reste = ligne.partition(" ")
        anneaux, _, lignes = reste.partition("|")
        r = [anneau([float(t) for t in a.split()], 2048) for a in anneaux.split("/")]
        poly = Polygon(r[0], r[1:])
        if tete == "BORD":
            bord = poly.boundary
            print(" ".join(repr(bord.distance(Point(*[float(t) for t in q.split()]))) for q in lignes.split(";")))
            continue
        out = []
        for l in lignes.split(";"):
            x1, y1, x2, y2 = [float(t) for t in l.split()]
            ls = LineString([(x1, y1), (x2, y2)])
            dx, dy = x2 - x1, y2 - y1
            ms = []
            for m in morceaux(ls.intersection(poly)):
                a, b = m.coords[0], m.coords[-1]
                if (b[0] - a[0]) * dx + (b[1] - a[1]) * dy < 0:
                    a, b = b, a
                ms.append((a[0], a[1], b[0], b[1]))
            ms.sort(key=lambda q: (q[0] - x1) * dx + (q[1] - y1) * dy)
            out.append(len(ms))
            for q in ms:
                out += list(q)
        print(" ".join(repr(v) for v in out))


main()
