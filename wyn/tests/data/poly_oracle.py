# The polyline tests' reference: python3-shapely and python3-ezdxf on the
# figures of a file, one request a line, one answer a line.
#   A figure is "C" (closed) or "O" (open) then "x y bulge" per vertex.
#   Arcs are made by ezdxf's bulge_to_arc and densified to 65536 chords a
#   full turn for areas and lengths, 4096 for offsets and distances.
#   AIRE fig             minus the signed area of the ring (clockwise > 0)
#   LONG fig             length
#   DECALE d fig         shapely's mitred right offset (limit 2.5), "x y"...
#   ECART figA ; figB    Hausdorff distance of the two lines
#   OCS nx ny nz         ezdxf's object coordinate system: ux, uy, uz
import math
import sys

from ezdxf.math import OCS
from figures import points, sommets
from shapely.geometry import LinearRing, LineString, Polygon


def ligne(mots, densite=4096):
    ferme, v = sommets(mots)
    p = points(ferme, v, densite)
    return LinearRing(p) if ferme else LineString(p)


for requete in open(sys.argv[1]).read().splitlines():
    mots = requete.split()
    if not mots:
        continue
    op, reste = mots[0], mots[1:]
    if op == "AIRE":
        anneau = LinearRing(points(True, sommets(reste)[1], 65536))
        aire = Polygon(anneau).area
        print(repr(-aire if anneau.is_ccw else aire))
    elif op == "LONG":
        print(repr(ligne(reste, 65536).length))
    elif op == "DECALE":
        d = float(reste[0])
        l = ligne(reste[1:])
        o = l.parallel_offset(abs(d), "right" if d > 0 else "left", join_style=2, mitre_limit=2.5)
        c = list(o.coords)
        if math.dist(c[0], l.coords[0]) > math.dist(c[-1], l.coords[0]):
            c.reverse()
        print(" ".join("%r %r" % p for p in c))
    elif op == "ECART":
        i = reste.index(";")
        print(repr(ligne(reste[:i]).hausdorff_distance(ligne(reste[i + 1:]))))
    elif op == "OCS":
        o = OCS(tuple(map(float, reste)))
        print(" ".join(repr(x) for u in (o.ux, o.uy, o.uz) for x in u))
    else:
        raise SystemExit("requete inconnue: " + op)
