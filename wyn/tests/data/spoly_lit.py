# The edit-session tests' reader (python3-ezdxf): each model-space
# TAVIKPOLY of the drawing as one line
#   POLY flags mode thickness default-width | x y z bulge flags form qualif width thickness ; ...
# (its layer and linetype after "@" when asked with -l), every other
# entity as its DXF type, then "XDATA app | value ..." lines of TAVIKPOLYs.
# -s: shapely's view of each closed polyline (arcs as 64 chords each):
#   "RING ccw|cw AREA a CENTROID x y" of the polygon.
import math
import sys

import ezdxf


def fmt(v):
    return "%.4f" % v if isinstance(v, float) else str(v)


def polyline(e):
    """Header dict and vertex list of a TAVIKPOLY's tags."""
    tete = {"flags": 0, "mode": 0, "th": 0.0, "lw": 0.0}
    sommets = []
    for sous in e.xtags.subclasses[2:]:
        for t in sous:
            if t.code == 10:
                sommets.append({"p": tuple(t.value) + (0.0,) * (3 - len(t.value)), "b": 0.0, "f": 0, "fo": 0,
                                "q": 0, "w": 0.0, "e": 0.0})
            elif not sommets:
                if t.code == 70: tete["flags"] = t.value
                elif t.code == 71: tete["mode"] = t.value
                elif t.code == 39: tete["th"] = t.value
                elif t.code == 42: tete["lw"] = t.value
            else:
                v = sommets[-1]
                if t.code == 42: v["b"] = t.value
                elif t.code == 70: v["f"] = t.value
                elif t.code == 71: v["fo"] = t.value
                elif t.code == 72: v["q"] = t.value
                elif t.code == 40: v["w"] = t.value
                elif t.code == 39: v["e"] = t.value
    return tete, sommets


def contour(sommets, ferme):
    """The plan outline, each arc cut into 64 chords (ezdxf's bulge_to_arc)."""
    from ezdxf.math import bulge_to_arc
    pts = []
    n = len(sommets)
    for i, v in enumerate(sommets):
        a = v["p"][:2]
        pts.append(a)
        if i == n - 1 and not ferme:
            break
        b, bu = sommets[(i + 1) % n]["p"][:2], v["b"]
        if bu == 0:
            continue
        c, sa, ea, r = bulge_to_arc(a, b, bu)
        balayage = (ea - sa) % (2 * math.pi)
        for k in range(1, 64):
            t = k / 64
            ang = sa + balayage * t if bu > 0 else ea - balayage * t
            pts.append((c[0] + r * math.cos(ang), c[1] + r * math.sin(ang)))
    return pts


args = sys.argv[1:]
avec_calque = "-l" in args
forme = "-s" in args
chemin = [a for a in args if not a.startswith("-")][0]
doc = ezdxf.readfile(chemin)
for e in doc.modelspace():
    if e.dxftype() != "TAVIKPOLY":
        print(e.dxftype())
        continue
    tete, sommets = polyline(e)
    ligne = "POLY %d %d %s %s" % (tete["flags"], tete["mode"], fmt(tete["th"]), fmt(tete["lw"]))
    if avec_calque:
        entite = {t.code: t.value for t in e.xtags.subclasses[1]}
        ligne += " @ %s %s" % (entite.get(8, "0"), entite.get(6, "BYLAYER"))
    corps = " ; ".join(" ".join([fmt(float(x)) for x in v["p"]] + [fmt(float(v["b"])), str(v["f"]), str(v["fo"]),
                                 str(v["q"]), fmt(float(v["w"])), fmt(float(v["e"]))]) for v in sommets)
    print(ligne + " | " + corps)
    if forme and (tete["flags"] & 1) and len(sommets) >= 2:
        from shapely.geometry import LinearRing, Polygon
        anneau = contour(sommets, True)
        g = Polygon(anneau)
        print("RING %s AREA %.4f CENTROID %.4f %.4f" % ("ccw" if LinearRing(anneau).is_ccw else "cw", g.area,
                                                         g.centroid.x, g.centroid.y))
    for app in ("WYN", "QUORZ"):
        if e.has_xdata(app):
            print("XDATA %s | %s" % (app, " ".join(str(v) for c, v in e.get_xdata(app))))
