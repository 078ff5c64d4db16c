# The offset tests' reference: python3-shapely on the figures of a file,
# one request a line, one answer a line.
#   A figure is "C" (closed) or "O" (open) then "x y bulge" per vertex;
#   arcs are densified to 16384 chords a full turn (ezdxf's bulge_to_arc).
#   LIGNE d fig          Hausdorff distance helper: shapely's mitred
#                        parallel_offset (limit 4), right for d > 0
#   BORD d j fig ; res   Hausdorff distance of res to the boundary of the
#                        polygon of fig buffered by d (join style j, limit
#                        4, 4096 segments a quarter), then 1 when res is
#                        simple
#   ECART d fig ; res    Hausdorff distance of res to LIGNE d fig, then 1
#                        when res is simple
#   SIMPLE fig           1 when the line or ring is simple
import sys

from figures import points, sommets
from shapely.geometry import LineString, Polygon

DENSITE = 16384


def ligne(mots):
    ferme, v = sommets(mots)
    if ferme and len(v) > 1 and v[0][:2] == v[-1][:2]:
        v = v[:-1]
    p = points(ferme, v, DENSITE)
    # Rings as closed lines: shapely 1.8 measures Hausdorff distances of
    # LinearRings wrongly.
    return LineString(p + [p[0]]) if ferme else LineString(p)


for requete in open(sys.argv[1]).read().splitlines():
    mots = requete.split()
    if not mots:
        continue
    op, reste = mots[0], mots[1:]
    if op == "ECART":
        d = float(reste[0])
        i = reste.index(";")
        l = ligne(reste[1:i])
        o = l.parallel_offset(abs(d), "right" if d > 0 else "left", join_style=2, mitre_limit=4)
        r = ligne(reste[i + 1:])
        print(repr(o.hausdorff_distance(r)), 1 if r.is_simple else 0)
    elif op == "BORD":
        d, j = float(reste[0]), int(reste[1])
        i = reste.index(";")
        poly = Polygon(ligne(reste[2:i]))
        b = LineString(poly.buffer(d, resolution=4096, join_style=j, mitre_limit=4).exterior.coords)
        r = ligne(reste[i + 1:])
        print(repr(b.hausdorff_distance(r)), 1 if r.is_simple else 0)
    elif op == "SIMPLE":
        print(1 if ligne(reste).is_simple else 0)
    else:
        raise SystemExit("requete inconnue: " + op)
