# The renderer tests' reference for band outlines: shapely's parallel_offset
# of a path, one request a line, one answer a line ("x y" pairs).
#   OFFSET side distance join x y x y ...
#     side left or right, join mitre or bevel; a path whose first and last
#     points coincide is offset as a ring. Right offsets are given in the
#     path's direction.
import sys

from shapely.geometry import LinearRing, LineString

JOINS = {"mitre": 2, "bevel": 3}

for ligne in open(sys.argv[1]):
    mots = ligne.split()
    if not mots:
        continue
    _, cote, d, join = mots[:4]
    v = list(map(float, mots[4:]))
    pts = list(zip(v[0::2], v[1::2]))
    ferme = len(pts) > 3 and pts[0] == pts[-1]
    geom = LinearRing(pts[:-1]) if ferme else LineString(pts)
    off = geom.parallel_offset(float(d), cote, join_style=JOINS[join], mitre_limit=100.0)
    coords = list(off.coords)
    # Given in the path's direction.
    if not ferme and len(coords) > 1:
        def d2(a, b):
            return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2
        if d2(coords[0], pts[-1]) < d2(coords[0], pts[0]):
            coords.reverse()
    print(" ".join("%.12g %.12g" % c for c in coords))
