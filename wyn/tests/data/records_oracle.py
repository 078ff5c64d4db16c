# The polyline record tests' reference: python3-shapely on figures, one
# request a line, one answer a line. Figures as in figures.py; arcs are
# densified to 16384 chords a full turn.
#   AIRE fig                 signed area (clockwise positive) and length
#   SUBSTR d fig             substring(0, d) and (d, end): lengths, then
#                            the cut point
#   SPLIT fig ; lim ; lim .. the pieces of split in order: for each, its
#                            length, start and end points, and the 1-based
#                            numbers of the boundaries its start and end
#                            lie on (0 for none)
#   ECART tol fig ; x y ..   the largest distance of the points to the line
#   POLY ring ; ring ..      validity of the polygon (first ring the shell),
#                            its area, then 1 per ring that runs clockwise
#   DXF path                 every POLYLINE of the drawing read by ezdxf: its
#                            flags, then x y z bulge start width flags per
#                            vertex
import sys

from figures import points, sommets
from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.geometry.polygon import LinearRing
from shapely.ops import split, substring

DENSITE = 16384


def ligne(mots):
    ferme, v = sommets(mots)
    return LineString(points(ferme, v, DENSITE))


def anneau(mots):
    _, v = sommets(mots)
    p = points(False, v, DENSITE)
    if p[0] != p[-1]:
        p.append(p[0])
    return p


def parts(reste):
    out, cur = [], []
    for m in reste:
        if m == ";":
            out.append(cur)
            cur = []
        else:
            cur.append(m)
    out.append(cur)
    return out


def f(x):
    return repr(float(x))


for requete in open(sys.argv[1]).read().splitlines():
    mots = requete.split()
    if not mots:
        continue
    op, reste = mots[0], mots[1:]
    if op == "AIRE":
        p = anneau(reste)
        r = LinearRing(p)
        a = Polygon(p).area
        print(f(-a if r.is_ccw else a), f(LineString(p).length))
    elif op == "SUBSTR":
        d = float(reste[0])
        l = ligne(reste[1:])
        a, b = substring(l, 0, d), substring(l, d, l.length)
        print(f(a.length), f(b.length), f(a.coords[-1][0]), f(a.coords[-1][1]))
    elif op == "SPLIT":
        ps = parts(reste)
        l = ligne(ps[0])
        lims = [ligne(q) for q in ps[1:]]
        out = []
        for g in split(l, MultiLineString(lims)).geoms:
            c = g.coords
            def num(pt):
                for i, b in enumerate(lims):
                    if b.distance(Point(pt)) < 1e-7:
                        return i + 1
                return 0
            out += [f(g.length), f(c[0][0]), f(c[0][1]), f(c[-1][0]), f(c[-1][1]),
                    str(num(c[0])), str(num(c[-1]))]
        print(" ".join(out))
    elif op == "ECART":
        ps = parts(reste[1:])
        l = ligne(ps[0])
        v = list(map(float, ps[1]))
        print(f(max([l.distance(Point(v[i], v[i + 1])) for i in range(0, len(v), 2)] + [0])))
    elif op == "POLY":
        ps = parts(reste)
        rings = [anneau(q) for q in ps]
        poly = Polygon(rings[0], rings[1:])
        print(int(poly.is_valid), f(poly.area), " ".join("0" if LinearRing(r).is_ccw else "1" for r in rings))
    elif op == "DXF":
        import ezdxf
        for e in ezdxf.readfile(" ".join(reste)).modelspace().query("POLYLINE"):
            out = [str(e.dxf.flags)]
            for v in e.vertices:
                x, y, z = v.dxf.location
                out += [f(x), f(y), f(z), f(v.dxf.bulge), f(v.dxf.start_width), str(v.dxf.flags)]
            print(" ".join(out))
    else:
        print("?")
