"""Shapely's view of the integration tests' figures.

Input (argv[1]), one figure per line:
  NOEUDS x1 y1 x2 y2 ; x1 y1 x2 y2 ; ...   -> the segments of unary_union
  ZONE x y x y ... | P x y | L x1 y1 x2 y2 ... -> 1/0 per entity: intersects
  DANS x y x y ... | x y                     -> 1 when the point is within
"""
import sys

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import unary_union


def segments(geom):
    out = []
    parts = getattr(geom, "geoms", [geom])
    for g in parts:
        c = list(g.coords)
        for a, b in zip(c, c[1:]):
            out.append("%.6f %.6f %.6f %.6f" % (a[0], a[1], b[0], b[1]))
    return out


def nums(t):
    return [float(v) for v in t.split()]


for ligne in open(sys.argv[1]):
    ligne = ligne.strip()
    if not ligne:
        continue
    mot, _, reste = ligne.partition(" ")
    if mot == "NOEUDS":
        lignes = []
        for s in reste.split(";"):
            v = nums(s)
            if len(v) == 4:
                lignes.append(LineString([(v[0], v[1]), (v[2], v[3])]))
        print(" ".join(segments(unary_union(lignes))))
    elif mot == "ZONE":
        champs = reste.split("|")
        v = nums(champs[0])
        zone = Polygon(list(zip(v[0::2], v[1::2])))
        res = []
        for c in champs[1:]:
            c = c.strip()
            v = nums(c[1:])
            g = Point(v[0], v[1]) if c[0] == "P" else LineString([(v[0], v[1]), (v[2], v[3])])
            ok = zone.intersects(g)
            near = zone.exterior.distance(g) < 0.01
            res.append("?" if near else ("1" if ok else "0"))
        print(" ".join(res))
    elif mot == "DANS":
        champs = reste.split("|")
        v = nums(champs[0])
        zone = Polygon(list(zip(v[0::2], v[1::2])))
        p = nums(champs[1])
        print("1" if Point(p[0], p[1]).within(zone) else "0")
