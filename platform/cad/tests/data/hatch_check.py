#!/usr/bin/python3
# Checks the CAD host's hatching against shapely: the pattern file is read
# by ezdxf's own .pat reader and turned and scaled by ezdxf, each family's
# lines (cut into their dashes) are clipped by shapely with the area the
# hatch style leaves, and the pieces must be the host's strokes within 1e-6.
#   hatch_check.py PATFILE STROKES
# STROKES holds:  "A angle_degrees scale", "L x y x y ..." (one per loop),
# then for each case "P name style" and its "S ax ay bx by" / "D x y" lines.
# Prints one line per case, and "ok N" at the end, or the differences.
import math
import sys

from ezdxf.tools import pattern as ezpattern
from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.ops import unary_union

TOL = 1e-6


def region(loops, style):
    polys = [Polygon(l) for l in loops]
    depth = []
    for i, p in enumerate(polys):
        depth.append(sum(1 for j, q in enumerate(polys) if j != i and q.contains(Point(loops[i][0]))))
    if style == 2:
        keep = [i for i in range(len(polys)) if depth[i] == 0]
    elif style == 1:
        keep = [i for i in range(len(polys)) if depth[i] <= 1]
    else:
        keep = list(range(len(polys)))
    area = None
    # Even-odd over the loops kept: the symmetric difference of their areas.
    for i in keep:
        area = polys[i] if area is None else area.symmetric_difference(polys[i])
    return area


def reference(lines, area):
    minx, miny, maxx, maxy = area.bounds
    corners = [(minx, miny), (maxx, miny), (maxx, maxy), (minx, maxy)]
    segs, dots = [], []
    for angle, base, offset, dashes in lines:
        a = math.radians(angle)
        d = (math.cos(a), math.sin(a))
        p = (-d[1], d[0])
        spacing = offset[0] * p[0] + offset[1] * p[1]
        across = [((c[0] - base[0]) * p[0] + (c[1] - base[1]) * p[1]) for c in corners]
        k0, k1 = math.floor(min(across) / spacing), math.ceil(max(across) / spacing)
        if k0 > k1:
            k0, k1 = k1, k0
        period = sum(abs(x) for x in dashes)
        for k in range(k0 - 1, k1 + 2):
            o = (base[0] + k * offset[0], base[1] + k * offset[1])
            along = [((c[0] - o[0]) * d[0] + (c[1] - o[1]) * d[1]) for c in corners]
            t0, t1 = min(along) - 1, max(along) + 1
            at = lambda t: (o[0] + d[0] * t, o[1] + d[1] * t)
            if not dashes or period <= 0:
                pieces = [LineString([at(t0), at(t1)])]
            else:
                u = math.floor(t0 / period) * period
                pieces = []
                n = 0
                while u <= t1:
                    ln = dashes[n % len(dashes)]
                    if ln > 0:
                        pieces.append(LineString([at(u), at(u + ln)]))
                    elif ln == 0:
                        pt = Point(at(u))
                        if area.intersects(pt):
                            dots.append(at(u))
                    u += abs(ln)
                    n += 1
            for piece in pieces:
                cut = area.intersection(piece)
                for g in getattr(cut, "geoms", [cut]):
                    if g.geom_type == "LineString" and g.length > TOL:
                        c = list(g.coords)
                        segs.append((c[0], c[-1]))
    return segs, dots


def key(s):
    (ax, ay), (bx, by) = s
    return (ax, ay, bx, by) if (ax, ay) <= (bx, by) else (bx, by, ax, ay)


def matched(ours, theirs):
    """Each segment of ours has one of theirs with both ends within TOL."""
    theirs = sorted(key(s) for s in theirs)
    xs = [t[0] for t in theirs]
    import bisect
    missing = []
    for s in ours:
        k = key(s)
        i = bisect.bisect_left(xs, k[0] - TOL)
        ok = False
        while i < len(theirs) and theirs[i][0] <= k[0] + TOL:
            t = theirs[i]
            if all(abs(a - b) <= TOL for a, b in zip(k, t)):
                ok = True
                break
            i += 1
        if not ok:
            missing.append(s)
    return missing


def main():
    pat = ezpattern.parse(open(sys.argv[1], encoding="cp1252").read())
    angle, scale, loops, cases = 0.0, 1.0, [], []
    for line in open(sys.argv[2]):
        f = line.split()
        if not f:
            continue
        if f[0] == "A":
            angle, scale = float(f[1]), float(f[2])
        elif f[0] == "L":
            v = [float(x) for x in f[1:]]
            loops.append(list(zip(v[0::2], v[1::2])))
        elif f[0] == "P":
            cases.append((f[1], int(f[2]), [], []))
        elif f[0] == "S":
            v = [float(x) for x in f[1:]]
            cases[-1][2].append(((v[0], v[1]), (v[2], v[3])))
        elif f[0] == "D":
            cases[-1][3].append((float(f[1]), float(f[2])))
    bad = 0
    for name, style, segs, dots in cases:
        lines = ezpattern.scale_pattern(pat[name], scale, angle)
        area = region(loops, style)
        rsegs, rdots = reference(lines, area)
        segs = [s for s in segs if math.dist(*s) > TOL]
        extra = matched(segs, rsegs)
        lost = matched(rsegs, segs)
        dextra = [d for d in dots if not any(math.dist(d, r) <= TOL for r in rdots)]
        dlost = [r for r in rdots if not any(math.dist(d, r) <= TOL for d in dots)]
        print(f"{name} {style}: {len(segs)} traits, {len(dots)} points ; "
              f"référence {len(rsegs)} traits, {len(rdots)} points")
        for what, items in (("en trop", extra), ("manquants", lost), ("points en trop", dextra), ("points manquants", dlost)):
            if items:
                bad += 1
                print(f"  {what} : {items[:3]}")
        if not rsegs and not rdots:
            bad += 1
            print("  rien à comparer")
    print("ok", len(cases) if bad == 0 else f"ÉCHEC {bad}")


main()
