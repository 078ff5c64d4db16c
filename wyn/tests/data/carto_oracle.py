# The carto drawer tests' reference: where drawn pieces lie against the
# polyline they dress, by shapely. One request a line, one answer a line.
#   SUR x y x y ... / x y x y ...
#     the polyline, then a piece: the largest distance of the piece's
#     points from the polyline and the piece's length.
#   CERCLE cx cy r / x y x y ...
#     a circle, then a piece of chords: the largest distance of a chord's
#     middle and of its ends from the circle, and the piece's length.
#   OFFSET side distance x y x y ...
#     the mitred parallel offset of the path (limit 10), in its direction.
import sys

from shapely.geometry import LineString, Point


def couples(v):
    v = list(map(float, v))
    return list(zip(v[0::2], v[1::2]))


for ligne in open(sys.argv[1]):
    mots = ligne.split()
    if not mots:
        continue
    if mots[0] == "SUR":
        i = mots.index("/")
        chemin = LineString(couples(mots[1:i]))
        piece = couples(mots[i + 1:])
        ecart = max(chemin.distance(Point(p)) for p in piece)
        print("%.12g %.12g" % (ecart, LineString(piece).length))
    elif mots[0] == "CERCLE":
        i = mots.index("/")
        cx, cy, r = map(float, mots[1:i])
        bord = Point(cx, cy).buffer(r, 4096).exterior
        piece = couples(mots[i + 1:])
        milieux = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in zip(piece, piece[1:])]
        ecart = max(bord.distance(Point(p)) for p in milieux + piece)
        print("%.12g %.12g" % (ecart, LineString(piece).length))
    elif mots[0] == "OFFSET":
        cote, d = mots[1], float(mots[2])
        pts = couples(mots[3:])
        off = LineString(pts).parallel_offset(d, cote, join_style=2, mitre_limit=10.0)
        c = list(off.coords)
        if len(c) > 1 and Point(c[0]).distance(Point(pts[-1])) < Point(c[0]).distance(Point(pts[0])):
            c.reverse()
        print(" ".join("%.12g %.12g" % p for p in c))
