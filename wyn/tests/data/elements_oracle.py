# The element tests' reference: python3-ezdxf's construction tools and
# python3-shapely on the requests of a file, one request a line, one
# answer a line of numbers.
#   ARC x1 y1 x2 y2 sweep     bulge_to_arc: cx cy start end radius
#   CIRC3 x1 y1 x2 y2 x3 y3   ConstructionArc.from_3p: cx cy radius
#   PROJ x1 y1 x2 y2 mx my    shapely on the segment: abscissa distance
#   PROJA x1 y1 x2 y2 sweep mx my   the same on the arc densified (2^16 a turn)
#   LL ax1 ay1 ax2 ay2 bx1 by1 bx2 by2   shapely: n then x y of each point
#   LC cx cy r x1 y1 x2 y2    ezdxf circle and segment: n then points
#   CC cx cy r cx cy r        ezdxf circles: n then points
#   TRI ax ay bx by cx cy     shapely: distance of b from the line a-c, of a
#                             from b-c, of c from a-b (twice the area over
#                             the length)
#   AIRE x y s x y s ...      shapely: signed area (clockwise > 0) of the
#                             closed outline, the edge from each vertex
#                             an arc of sweep s (0 a line), densified
#   PIECES x y s ... ; x y s ... ; ...   an open polyline (s the sweep
#                             from each vertex) then its pieces, densified
#                             (64 a turn): per piece 1 when its points lie
#                             on the polyline, 1 when
#                             it is closed, its length; then the length of
#                             the pieces' union and of the polyline
#   NOEUDS x y ... ; x y ...  shapely's noding (unary_union) of two lines:
#                             the x y of every vertex of the pieces
import math
import sys

from ezdxf.math import ConstructionArc, ConstructionCircle, ConstructionLine, Vec2, bulge_to_arc
from shapely.geometry import LineString, Point


def arc_points(x1, y1, x2, y2, sweep, par_tour=65536):
    c, a0, a1, r = bulge_to_arc(Vec2(x1, y1), Vec2(x2, y2), math.tan(sweep / 4))
    start = math.atan2(y1 - c.y, x1 - c.x)
    n = max(8, int(abs(sweep) / (2 * math.pi) * par_tour))
    return [(c.x + r * math.cos(start + sweep * i / n), c.y + r * math.sin(start + sweep * i / n))
            for i in range(n + 1)]


def out(vals):
    print(" ".join(repr(float(v)) for v in vals))


for ligne in open(sys.argv[1]):
    m = ligne.split()
    if not m:
        continue
    if m[0] == "PIECES":
        from shapely.ops import unary_union

        def ligne_de(v):
            pts = []
            for i in range(len(v) // 3 - 1):
                x1, y1, b = v[3 * i:3 * i + 3]
                x2, y2 = v[3 * i + 3], v[3 * i + 4]
                pts += arc_points(x1, y1, x2, y2, b, 64)[:-1] if b != 0 else [(x1, y1)]
            pts.append((v[-3], v[-2]))
            return LineString(pts) if len(pts) > 1 else Point(pts[0])
        groupes = " ".join(m[1:]).split(";")
        lignes = [ligne_de([float(x) for x in g.split()]) for g in groupes]
        orig, pieces = lignes[0], lignes[1:]
        vals = []
        for p in pieces:
            ferme = p.geom_type == "LineString" and p.is_closed
            loin = max(orig.distance(Point(c)) for c in p.coords)
            vals += [1 if loin < 1e-9 else 0, 1 if ferme else 0, p.length]
        out(vals + [unary_union(pieces).length, orig.length])
        continue
    if m[0] == "NOEUDS":
        from shapely.ops import unary_union
        i = m.index(";")
        a = [float(x) for x in m[1:i]]
        b = [float(x) for x in m[i + 1:]]
        u = unary_union([LineString(list(zip(a[0::2], a[1::2]))), LineString(list(zip(b[0::2], b[1::2])))])
        pts = set()
        for g in getattr(u, "geoms", [u]):
            pts.update(g.coords)
        out([c for p in sorted(pts) for c in p])
        continue
    k, v = m[0], [float(x) for x in m[1:]]
    if k == "ARC":
        c, a0, a1, r = bulge_to_arc(Vec2(v[0], v[1]), Vec2(v[2], v[3]), math.tan(v[4] / 4))
        out([c.x, c.y, a0, a1, r])
    elif k == "CIRC3":
        a = ConstructionArc.from_3p(Vec2(v[0], v[1]), Vec2(v[2], v[3]), Vec2(v[4], v[5]))
        out([a.center.x, a.center.y, a.radius])
    elif k == "PROJ":
        s, p = LineString([(v[0], v[1]), (v[2], v[3])]), Point(v[4], v[5])
        out([s.project(p), s.distance(p)])
    elif k == "PROJA":
        s, p = LineString(arc_points(*v[:5])), Point(v[5], v[6])
        out([s.project(p), s.distance(p)])
    elif k == "LL":
        i = LineString([(v[0], v[1]), (v[2], v[3])]).intersection(LineString([(v[4], v[5]), (v[6], v[7])]))
        out([0] if i.is_empty else [1, i.x, i.y])
    elif k == "LC":
        pts = ConstructionCircle(Vec2(v[0], v[1]), v[2]).intersect_line(
            ConstructionLine(Vec2(v[3], v[4]), Vec2(v[5], v[6])), abs_tol=1e-12)
        out([len(pts)] + [c for p in pts for c in (p.x, p.y)])
    elif k == "TRI":
        from shapely.geometry import Polygon
        a, b, c = (v[0], v[1]), (v[2], v[3]), (v[4], v[5])
        aire2 = 2 * Polygon([a, b, c]).area
        out([aire2 / LineString([a, c]).length, aire2 / LineString([b, c]).length, aire2 / LineString([a, b]).length])
    elif k == "AIRE":
        from shapely.geometry import LinearRing, Polygon
        pts = []
        n = len(v) // 3
        for i in range(n):
            x1, y1, b = v[3 * i:3 * i + 3]
            x2, y2 = v[(3 * ((i + 1) % n))], v[(3 * ((i + 1) % n)) + 1]
            pts += arc_points(x1, y1, x2, y2, b)[:-1] if b != 0 else [(x1, y1)]
        r = LinearRing(pts)
        out([Polygon(r).area * (-1 if r.is_ccw else 1)])
    elif k == "CC":
        pts = ConstructionCircle(Vec2(v[0], v[1]), v[2]).intersect_circle(
            ConstructionCircle(Vec2(v[3], v[4]), v[5]), abs_tol=1e-12)
        out([len(pts)] + [c for p in pts for c in (p.x, p.y)])
    else:
        print("?")
