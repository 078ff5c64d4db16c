# The intersection test's drawing and reference: python3-ezdxf writes four
# source applications and their noded union, python3-shapely (GEOS) gives
# the faces, what covers them, and reads the command's output back.
#   inters_oracle.py make drawing.dxf seed
#       layers A, B, C, D: the LINEs of a jittered grid of parcels each
#       (source i = layer "ABCD"[i], application S + that letter); one
#       block reference SA, SB, SC or SD inside each parcel (the first
#       parcel of A left without one) with its attributes NOM (some empty),
#       SURFACE and VALEUR; layer R: the noded union of all their lines,
#       ends rounded to base units (1e-4 m); the blocks RES, SA to SD.
#   inters_oracle.py check drawing.dxf result.dxf
#       one line a face of polygonize(R): "FACE area | ours: the area of
#       the face polyline drawn over it, its colour, its NOM extended
#       data, the colour and NOM of the RES block in it, 1 when that block
#       stands on the expected source block | shapely: the mask (bit i: no
#       block of source i covers it), the merged NOM, 1 when the face is a
#       covering parcel by itself (its block moved onto that parcel's)";
#       then "POLYS n BLOCS n" (face polylines and RES blocks drawn).
import math
import random
import sys

import ezdxf
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union

SOURCES = "ABCD"


def grille(g, x0, y0, nx, ny, pas, angle):
    """The parcels of a jittered grid turned by angle about (x0, y0)."""
    c, s = math.cos(angle), math.sin(angle)
    n = {}
    for i in range(nx + 1):
        for j in range(ny + 1):
            u = i * pas + (g.uniform(-0.2, 0.2) * pas if 0 < i < nx else 0)
            v = j * pas + (g.uniform(-0.2, 0.2) * pas if 0 < j < ny else 0)
            n[i, j] = (round(x0 + u * c - v * s, 4), round(y0 + u * s + v * c, 4))
    return [[n[i, j], n[i + 1, j], n[i + 1, j + 1], n[i, j + 1]] for i in range(nx) for j in range(ny)]


def parcelles(seed):
    g = random.Random(seed)
    return [grille(g, 0, 0, 3, 2, 20, 0.0),
            grille(g, 12.5, 7.5, 3, 2, 18, 0.05),
            grille(g, 5, -4, 2, 2, 25, -0.12),
            grille(g, -3, 6, 6, 1, 17, 0.3)]


def make(path, seed):
    d = ezdxf.new("R2000")
    for nom, tags in [("RES", ["NOM", "SURFACE"])] + [("S" + k, ["NOM", "SURFACE", "VALEUR"]) for k in SOURCES]:
        b = d.blocks.new(nom)
        for k, t in enumerate(tags):
            b.add_attdef(t, (k, 0), dxfattribs={"height": 1})
    m = d.modelspace()
    lignes = []
    for i, ps in enumerate(parcelles(seed)):
        bords = set()
        for k, q in enumerate(ps):
            for a, b in zip(q, q[1:] + q[:1]):
                bords.add(tuple(sorted([a, b])))
            if i == 0 and k == 0:
                continue  # a parcel without a block
            c = Polygon(q).centroid
            r = m.add_blockref("S" + SOURCES[i], (c.x, c.y))
            r.add_auto_attribs({"NOM": "" if k == 2 else "%s%d" % (SOURCES[i].lower(), k),
                                "SURFACE": "1", "VALEUR": "v"})
        for a, b in sorted(bords):
            m.add_line(a, b, dxfattribs={"layer": SOURCES[i]})
            lignes.append(LineString([a, b]))
    for s in unary_union(lignes).geoms:
        cs = [(round(x, 4), round(y, 4)) for x, y in s.coords]
        for a, b in zip(cs, cs[1:]):
            if a != b:
                m.add_line(a, b, dxfattribs={"layer": "R"})
    d.saveas(path)


def check(source, result):
    d = ezdxf.readfile(source)
    reseau = [LineString([xy(e.dxf.start), xy(e.dxf.end)]) for e in d.modelspace().query("LINE[layer=='R']")]
    faces = sorted(polygonize(unary_union(reseau)), key=lambda f: (round(f.centroid.x, 3), round(f.centroid.y, 3)))
    couvre = []  # (source, parcel, NOM of its block, block's insertion point)
    for e in d.modelspace().query("INSERT"):
        i = SOURCES.index(e.dxf.name[1])
        p = Point(xy(e.dxf.insert))
        for q in parcelles_de(d, SOURCES[i]):
            if q.contains(p):
                couvre.append((i, q, e.get_attrib_text("NOM") or ".", p))
    r = ezdxf.readfile(result)
    polys, blocs = [], []
    for e in r.modelspace():
        t = e.dxftype()
        if t == "INSERT" and e.dxf.name == "RES":
            blocs.append((Point(xy(e.dxf.insert)), e.dxf.color, e.get_attrib_text("NOM") or "-"))
        elif t == "TAVIKPOLY":
            tags = list(e.xtags)
            if [x.value for x in tags if x.code == 8] != ["0"]:
                continue
            couleur = [x.value for x in tags if x.code == 62]
            polys.append((Polygon([xy(x.value) for x in tags if x.code == 10]), couleur[0] if couleur else 256, xnom(e)))
        elif t in ("LWPOLYLINE", "POLYLINE") and e.dxf.layer == "0":
            ps = list(e.get_points("xy")) if t == "LWPOLYLINE" else [xy(v.dxf.location) for v in e.vertices]
            polys.append((Polygon(ps), e.dxf.color, xnom(e)))
    # Each face's block: a block lies in its face, or within a base unit
    # of it when the face is thin (its inside point rounded); matched one
    # to one.
    proches = [[k for k, b in enumerate(blocs) if f.distance(b[0]) <= 1e-4] for f in faces]
    de = [None] * len(faces)
    for _ in faces:
        for n, c in enumerate(proches):
            libres = [k for k in c if k not in de]
            if de[n] is None and len(libres) == 1:
                de[n] = libres[0]
    for n, f in enumerate(faces):
        rp = f.representative_point()
        masque, noms, cible = 0, [], None
        for i in range(len(SOURCES)):
            c = [x for x in couvre if x[0] == i and x[1].contains(rp)]
            if not c:
                masque |= 1 << i
                continue
            noms.append(c[0][2])
            # A parcel that is this face alone: the block goes onto the
            # source block (the last source's wins).
            seules = [g for g in faces if c[0][1].contains(g.representative_point())]
            if abs(c[0][1].area - f.area) < 0.1 and len(seules) == 1:
                cible = c[0][3]
        p = [x for x in polys if x[0].representative_point().within(f)]
        ours = "%r %s %s" % (p[0][0].area, p[0][1], p[0][2] or "-") if len(p) == 1 else "polys %d - -" % len(p)
        if de[n] is None:
            ours += " blocs - - -"
        else:
            b = blocs[de[n]]
            ours += " %s %s %d" % (b[1], b[2], int(cible is not None and b[0].distance(cible) < 1e-6))
        print("FACE %r | %s | %d %s %d" % (f.area, ours, masque, "|".join(noms) or "-", int(cible is not None)))
    print("POLYS %d BLOCS %d" % (len(polys), len(blocs)))


def xy(v):
    return (v[0], v[1])


def parcelles_de(d, k):
    lignes = [LineString([xy(e.dxf.start), xy(e.dxf.end)]) for e in d.modelspace().query("LINE[layer=='%s']" % k)]
    return list(polygonize(unary_union(lignes)))


def xnom(e):
    """The value of the key NOM in the extended data of WYN ("NOM$value")."""
    if not e.has_xdata("WYN"):
        return ""
    for c, v in e.get_xdata("WYN"):
        if c == 1000 and v.upper().startswith("NOM$"):
            return v[4:]
    return ""


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
    else:
        check(sys.argv[2], sys.argv[3])
