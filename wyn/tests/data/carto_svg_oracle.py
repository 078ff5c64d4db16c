#!/usr/bin/python3
# Reads back the styled polyline of the sample's SVG picture with shapely.
# Input file: line 1 the SVG's host path; line 2 "x1 y1 x2 y2", the ends of
# the sample's LINE (they fix the picture's scale and origin); then one
# vertex a line "x y bulge" of the polyline.
# Prints, in drawing units: ECART (the pieces' farthest point from the
# polyline), SOMMET lines (each vertex along the polyline), one RUN line
# per piece drawn ("RUN segment from length colour", along the polyline), SYMBOLE lines (centre along, radius) and
# TEXTE lines.
import math
import re
import sys
import xml.etree.ElementTree as ET

from shapely.geometry import LineString, Point

NS = "{http://www.w3.org/2000/svg}"


def arc_points(p, q, bulge, n=4000):
    if bulge == 0:
        return [p, q]
    theta = 4 * math.atan(bulge)
    dx, dy = q[0] - p[0], q[1] - p[1]
    c = math.hypot(dx, dy)
    r = c / (2 * math.sin(theta / 2))
    # Centre: left of the chord for a positive bulge.
    h = r * math.cos(theta / 2)
    mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
    cx, cy = mx - h * dy / c, my + h * dx / c
    a0 = math.atan2(p[1] - cy, p[0] - cx)
    return [(cx + abs(r) * math.cos(a0 + theta * k / n), cy + abs(r) * math.sin(a0 + theta * k / n))
            for k in range(n + 1)]


def main():
    lines = open(sys.argv[1]).read().split("\n")
    svg = lines[0].strip()
    x1, y1, x2, y2 = map(float, lines[1].split())
    verts = [tuple(map(float, l.split())) for l in lines[2:] if l.strip()]
    pts = []
    for (a, b) in zip(verts, verts[1:]):
        seg = arc_points((a[0], a[1]), (b[0], b[1]), a[2])
        pts.extend(seg if not pts else seg[1:])
    poly = LineString(pts)

    root = ET.parse(svg).getroot()
    groups = {g.get("data-type") + ":" + g.get("data-layer"): g for g in root.iter(NS + "g") if g.get("data-type")}
    ref = groups["LINE:Z1$BATI"].find(NS + "path").get("d")
    (u1, v1), (u2, v2) = [tuple(map(float, m)) for m in re.findall(r"[ML]([-\d.]+) ([-\d.]+)", ref)]
    k = (u2 - u1) / (x2 - x1)

    def dessin(u, v):
        return (x1 + (u - u1) / k, y1 - (v - v1) / k)

    g = groups["TAVIKPOLY:0"]
    bouts = [poly.project(Point(v[0], v[1])) for v in verts]
    ecart = 0.0
    runs = []
    for p in g.findall(NS + "path"):
        ps = [dessin(*map(float, m)) for m in re.findall(r"[ML]([-\d.]+) ([-\d.]+)", p.get("d"))]
        # The pieces' chords, not only their points, stay near the polyline.
        for a, b in zip(ps, ps[1:]):
            for t in range(21):
                q = (a[0] + (b[0] - a[0]) * t / 20, a[1] + (b[1] - a[1]) * t / 20)
                ecart = max(ecart, poly.distance(Point(q)))
        s, e = poly.project(Point(ps[0])), poly.project(Point(ps[-1]))
        seg = max(i for i in range(len(bouts) - 1) if bouts[i] <= (s + e) / 2)
        runs.append((seg, s, e - s, p.get("stroke")))
    print("ECART %.4f" % ecart)
    for b in bouts:
        print("SOMMET %.3f" % b)
    for seg, s, l, colour in runs:
        print("RUN %d %.3f %.3f %s" % (seg, s, l, colour))
    for c in g.findall(NS + "circle"):
        centre = dessin(float(c.get("cx")), float(c.get("cy")))
        print("SYMBOLE %.3f %.3f %.3f" % (poly.project(Point(centre)), poly.distance(Point(centre)),
                                          float(c.get("r")) / k))
    for t in g.findall(NS + "text"):
        print("TEXTE %s" % t.text)
    print("LONGUEUR %.3f" % poly.length)


main()
