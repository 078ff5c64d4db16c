# The ring of a user shape against shapely: the first line "CERCLE cx cy r"
# (a circle) or "BANDE d x y x y ..." (the band between a line and its
# offset by d, mitred, on either side), then "x y bulge" per vertex of a
# closed ring. Prints the ring's area and the area of its symmetric
# difference with shapely's shape.
import math
import sys

from shapely.geometry import LineString, Point, Polygon

lignes = [l.split() for l in open(sys.argv[1]).read().splitlines() if l.strip()]
sommets = [tuple(map(float, l)) for l in lignes[1:]]
points = []
for i, (x, y, b) in enumerate(sommets):
    nx, ny, _ = sommets[(i + 1) % len(sommets)]
    points.append((x, y))
    if b == 0:
        continue
    theta = 4 * math.atan(b)
    corde = math.hypot(nx - x, ny - y)
    if corde == 0:
        continue
    rayon = corde / (2 * math.sin(theta / 2))
    mx, my = (x + nx) / 2, (y + ny) / 2
    # The centre lies left of the chord for a positive bulge.
    d = rayon * math.cos(theta / 2)
    ux, uy = (nx - x) / corde, (ny - y) / corde
    ox, oy = mx - uy * d, my + ux * d
    a0 = math.atan2(y - oy, x - ox)
    for k in range(1, 256):
        a = a0 + theta * k / 256
        points.append((ox + abs(rayon) * math.cos(a), oy + abs(rayon) * math.sin(a)))
anneau = Polygon(points)
if lignes[0][0] == "CERCLE":
    _, cx, cy, r = lignes[0]
    cercle = Point(float(cx), float(cy)).buffer(float(r), 1024)
    print("%.9f %.9f" % (anneau.area, anneau.symmetric_difference(cercle).area))
else:
    d = float(lignes[0][1])
    v = list(map(float, lignes[0][2:]))
    ligne = LineString([(v[i], v[i + 1]) for i in range(0, len(v), 2)])
    ecarts = [anneau.symmetric_difference(ligne.buffer(s * d, single_sided=True, join_style=2, mitre_limit=10)).area
              for s in (1, -1)]
    print("%.9f %.9f" % (anneau.area, min(ecarts)))
