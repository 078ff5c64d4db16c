#!/usr/bin/python3
# References of the transient drawing's tests.
#   svg FILE.svg X1 Y1 X2 Y2: the TAVIKDRAW group of the picture read with
#     xml.etree, in drawing units (the LINE from X1,Y1 to X2,Y2 fixes scale
#     and origin): "ECHELLE k" (pixels a unit), then "PATH rgb x y ...",
#     "FILL rgb x y ...", "CIRCLE rgb cx cy r", "TEXT rgb x y text".
#   arcs FILE: lines "x0 y0 x1 y1 angle_deg" then the chord points "x y ..."
#     of that arc; prints "ECART d" per arc, the largest distance of the
#     chords from ezdxf's ConstructionArc (vertices off the circle, chord
#     middles inside it) and "BOUTS d" the distance of the ends.
#   bandes FILE: lines "x0 y0 x1 y1 bulge width" then the outline's strokes
#     "xa ya xb yb ...";
#     prints "ECART d", the farthest vertex of either outline from the other
#     (the outline against shapely's flat-capped buffer of the segment, arcs
#     densified), and both areas.
#   audit FILE.dxf: TAVIKDRAW entities with their group codes, and audit's
#     error count.
#   fabrique FILE.dxf: a drawing with a LINE on "$DRAW" (used) and the
#     empty layers "$TAVIK_DRAWNO", "$TAVIK_DRAWHI".
#   calques FILE.dxf: the layer names, one a line.
import math
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def svg(args):
    path, x1, y1, x2, y2 = args[0], *map(float, args[1:5])
    root = ET.parse(path).getroot()
    groupes = [g for g in root.iter(NS + "g") if g.get("data-type")]
    ref = [g for g in groupes if g.get("data-type") == "LINE"][0].find(NS + "path").get("d")
    (u1, v1), (u2, v2) = [tuple(map(float, m)) for m in re.findall(r"[ML]([-\d.]+) ([-\d.]+)", ref)]
    k = (u2 - u1) / (x2 - x1)
    print("ECHELLE %.6f" % k)

    def d(u, v):
        return "%.4f %.4f" % (x1 + (u - u1) / k, y1 - (v - v1) / k)

    for g in groupes:
        if g.get("data-type") != "TAVIKDRAW":
            continue
        for e in g:
            tag = e.tag.replace(NS, "")
            if tag == "path":
                pts = re.findall(r"[MLZ]([-\d.]+)? ?([-\d.]+)?", e.get("d"))
                xy = " ".join(d(float(a), float(b)) for a, b in pts if a)
                if e.get("fill") not in (None, "none"):
                    print("FILL %s %s" % (e.get("fill"), xy))
                else:
                    print("PATH %s %s" % (e.get("stroke"), xy))
            elif tag == "circle":
                print("CIRCLE %s %s %.4f" % (e.get("stroke"), d(float(e.get("cx")), float(e.get("cy"))),
                                             float(e.get("r")) / k))
            elif tag == "text":
                m = re.findall(r"[-\d.]+", e.get("transform"))
                print("TEXT %s %s %s" % (e.get("fill"), d(float(m[4]), float(m[5])), e.text))


def arcs(args):
    from ezdxf.math import ConstructionArc
    lignes = open(args[0]).read().split("\n")
    for i in range(0, len(lignes) - 1, 2):
        if not lignes[i].strip():
            continue
        x0, y0, x1, y1, a = map(float, lignes[i].split())
        v = list(map(float, lignes[i + 1].split()))
        pts = list(zip(v[0::2], v[1::2]))
        arc = ConstructionArc.from_2p_angle((x0, y0), (x1, y1), a)
        c, r = arc.center, arc.radius
        ecart = 0.0
        for p in pts:
            ecart = max(ecart, abs(math.hypot(p[0] - c.x, p[1] - c.y) - r))
        for p, q in zip(pts, pts[1:]):
            m = ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2)
            ecart = max(ecart, abs(math.hypot(m[0] - c.x, m[1] - c.y) - r))
        bouts = max(math.hypot(pts[0][0] - x0, pts[0][1] - y0), math.hypot(pts[-1][0] - x1, pts[-1][1] - y1))
        print("ECART %.6f BOUTS %.6f" % (ecart, bouts))


def bandes(args):
    from shapely.geometry import LineString, Point
    from shapely.ops import polygonize, unary_union
    lignes = open(args[0]).read().split("\n")
    for i in range(0, len(lignes) - 1, 2):
        if not lignes[i].strip():
            continue
        x0, y0, x1, y1, bulge, w = map(float, lignes[i].split())
        v = list(map(float, lignes[i + 1].split()))
        traits = [LineString([(v[j], v[j + 1]), (v[j + 2], v[j + 3])]) for j in range(0, len(v), 4)
                  if (v[j], v[j + 1]) != (v[j + 2], v[j + 3])]
        if bulge == 0:
            axe = [(x0, y0), (x1, y1)]
        else:
            t = 4 * math.atan(bulge)
            dx, dy = x1 - x0, y1 - y0
            c = math.hypot(dx, dy)
            r = c / (2 * math.sin(t / 2))
            h = r * math.cos(t / 2)
            mx, my = (x0 + x1) / 2, (y0 + y1) / 2
            cx, cy = mx - h * dy / c, my + h * dx / c
            a0 = math.atan2(y0 - cy, x0 - cx)
            axe = [(cx + abs(r) * math.cos(a0 + t * j / 2000), cy + abs(r) * math.sin(a0 + t * j / 2000))
                   for j in range(2001)]
        ref = LineString(axe).buffer(w / 2, cap_style=2, resolution=256)
        nous = max(polygonize(unary_union(traits)), key=lambda p: p.area)
        # Each outline's vertices against the other outline, both ways.
        ecart = max(max(ref.exterior.distance(Point(c)) for c in nous.exterior.coords),
                    max(nous.exterior.distance(Point(c)) for c in ref.exterior.coords))
        print("ECART %.6f AIRE %.6f %.6f" % (ecart, nous.area, ref.area))


def audit(args):
    import ezdxf
    doc = ezdxf.readfile(args[0])
    for e in doc.modelspace().query("TAVIKDRAW"):
        tags = [t for s in e.xtags.subclasses for t in s]
        layer = [t.value for t in tags if t.code == 8]
        codes = sorted({t.code for t in tags})
        print("TAVIKDRAW layer=%s codes=%s" % (layer[0] if layer else "", ",".join(map(str, codes))))
    a = doc.audit()
    print("AUDIT %d" % len(a.errors))


def fabrique(args):
    import ezdxf
    doc = ezdxf.new("R2000")
    for n in ("$DRAW", "$TAVIK_DRAWNO", "$TAVIK_DRAWHI"):
        doc.layers.add(n)
    doc.modelspace().add_line((0, 0), (100, 0), dxfattribs={"layer": "$DRAW"})
    doc.saveas(args[0])


def calques(args):
    import ezdxf
    for l in ezdxf.readfile(args[0]).layers:
        print(l.dxf.name)


if __name__ == "__main__":
    {"svg": svg, "arcs": arcs, "bandes": bandes, "audit": audit, "fabrique": fabrique,
     "calques": calques}[sys.argv[1]](sys.argv[2:])
