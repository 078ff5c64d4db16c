#!/usr/bin/python3
# The island grouping's fixture and reference: a tiling of parcels with
# random owners, and shapely's union of each owner's contiguous parcels.
#   ecrit <dxf> <seed> <kind>: the drawing written by ezdxf (parcel edges,
#     each once, as LINEs on layer PARC; a 1PARC centroid block with its
#     PAR attribute "1A&<k>" inside each parcel on layer CENTRO); prints the
#     database rows (SQL), one a line: owner n is farmer n, account folio
#     "F<n>" and soil class "C<n>" (the block's CLAS attribute). kind "grille" (random column widths
#     and row heights) or "voronoi" (shapely's voronoi_diagram cells of
#     random points, clipped to a square).
#   verifie <result dxf> <database> <seed> <kind> <column>: the closed polylines of
#     the result against the exteriors of the unions (symmetric difference
#     below 1e-6 m2, one outline a part), and every parcel's island column
#     against its part (one number a part); prints "OK <parts>" or what
#     differs.
#   references <contour file> <database> [N]: for every PApport row (with
#     N: every PNouvelles row, NRefContour and NXyCentro), the
#     offset ARefContour read by a reader of the binary format written from
#     its description: a POLYLINE there, then the centroid INSERT whose
#     point AXyCentro gives ("%.2f,%.2f"); prints "OK <rows>" or what
#     differs.
import random
import sqlite3
import sys

from dxf_binaire import SENTINELLE, groupes

import ezdxf
from shapely.geometry import MultiPoint, Polygon, box
from shapely.ops import unary_union, voronoi_diagram

PROPRIETAIRES = 3


def pavage(graine, genre):
    rnd = random.Random(graine)
    cellules = []
    if genre == "grille":
        xs, ys = [0.0], [0.0]
        for _ in range(5):
            xs.append(xs[-1] + rnd.randint(6, 14))
            ys.append(ys[-1] + rnd.randint(6, 14))
        for j in range(5):
            for i in range(5):
                cellules.append([(xs[i], ys[j]), (xs[i + 1], ys[j]), (xs[i + 1], ys[j + 1]), (xs[i], ys[j + 1])])
    else:
        pts = MultiPoint([(rnd.uniform(5, 95), rnd.uniform(5, 95)) for _ in range(25)])
        cadre = box(0, 0, 100, 100)
        for c in voronoi_diagram(pts, envelope=cadre).geoms:
            c = c.intersection(cadre)
            coords = [(round(x, 4), round(y, 4)) for x, y in list(c.exterior.coords)[:-1]]
            cellules.append(coords)
    proprietaires = [rnd.randint(1, PROPRIETAIRES) for _ in cellules]
    return cellules, proprietaires


def ecrit(chemin, graine, genre):
    cellules, proprietaires = pavage(graine, genre)
    doc = ezdxf.new("R2010")
    for nom in ("PARC", "CENTRO"):
        doc.layers.new(nom)
    b = doc.blocks.new("1PARC")
    b.add_circle((0, 0), 0.5)
    b.add_attdef("PAR", (0, -1.5), dxfattribs={"height": 1.0})
    b.add_attdef("CLAS", (0, -3), dxfattribs={"height": 1.0})
    msp = doc.modelspace()
    vus = set()
    for c in cellules:
        for a, z in zip(c, c[1:] + c[:1]):
            cle = (min(a, z), max(a, z))
            if cle in vus:
                continue
            vus.add(cle)
            msp.add_line(a, z, dxfattribs={"layer": "PARC"})
    for k, c in enumerate(cellules, 1):
        p = Polygon(c).representative_point()
        r = msp.add_blockref("1PARC", (p.x, p.y), dxfattribs={"layer": "CENTRO"})
        r.add_attrib("PAR", "1A&%d" % k, (p.x, p.y - 1.5), dxfattribs={"height": 1.0, "layer": "CENTRO"})
        r.add_attrib("CLAS", "C%d" % proprietaires[k - 1], (p.x, p.y - 3), dxfattribs={"height": 1.0, "layer": "CENTRO"})
    doc.saveas(chemin)
    for n in range(1, PROPRIETAIRES + 1):
        print("INSERT INTO EXPLOITANTS (EIndex, ETypeLigne, ETitre, Enom, Eprenom) VALUES (%d, 'LE%d', 'M.', 'NOM%d', 'P')"
              % (n, n, n))
        print("INSERT INTO CLASSES (SCle, STypeLigne) VALUES ('C%d', 'LS%d')" % (n, n))
        print("INSERT INTO COMPTES (CFOLIO, NomCourt, CTypeLigne) VALUES ('F%d', 'COMPTE%d', 'LC%d')" % (n, n, n))
    for k, e in enumerate(proprietaires, 1):
        print("INSERT INTO PApport (ACommune, ASect, ANParc, AExploitant, AFolio) VALUES (1, 'A', '%04d', %d, 'F%d')"
              % (k, e, e))


def parties(cellules, proprietaires):
    r = []
    for n in range(1, PROPRIETAIRES + 1):
        u = unary_union([Polygon(c).buffer(0) for c, e in zip(cellules, proprietaires) if e == n])
        for g in getattr(u, "geoms", [u]):
            if not g.is_empty:
                r.append((n, Polygon(g.exterior)))
    return r


def verifie(resultat, base, graine, genre, colonne):
    cellules, proprietaires = pavage(graine, genre)
    attendues = parties(cellules, proprietaires)
    contours = []
    for e in ezdxf.readfile(resultat).modelspace():
        if e.dxftype() == "POLYLINE":
            contours.append(Polygon([(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]))
    fautes = []
    if len(contours) != len(attendues):
        fautes.append("%d contours, %d parts" % (len(contours), len(attendues)))
    libres = list(contours)
    for n, p in attendues:
        trouve = [c for c in libres if c.symmetric_difference(p).area < 1e-6]
        if not trouve:
            fautes.append("part of %d (area %.4f) without outline" % (n, p.area))
        else:
            libres.remove(trouve[0])
    cn = sqlite3.connect(base)
    numeros = dict(cn.execute("SELECT CAST(ANParc AS INTEGER), %s FROM PApport" % colonne))
    vus = {}
    for k, c in enumerate(cellules, 1):
        q = Polygon(c).representative_point()
        partie = [i for i, (n, p) in enumerate(attendues) if n == proprietaires[k - 1] and p.buffer(1e-6).contains(q)]
        if len(partie) != 1:
            fautes.append("parcel %d in %d parts" % (k, len(partie)))
            continue
        no = numeros.get(k)
        if not no:
            fautes.append("parcel %d without island number" % k)
            continue
        if vus.setdefault(partie[0], no) != no:
            fautes.append("parcel %d: island %s, its part has %s" % (k, no, vus[partie[0]]))
    if len(set(vus.values())) != len(vus):
        fautes.append("one island number for several parts")
    print("OK %d" % len(attendues) if not fautes else "\n".join(fautes))


def references(fichier, base, nouvelles=False):
    b = open(fichier, "rb").read()
    assert b.startswith(SENTINELLE)
    fautes, n = [], 0
    sql = ("SELECT NNParc, NRefContour, NXyCentro FROM PNouvelles" if nouvelles
           else "SELECT ANParc, ARefContour, AXyCentro FROM PApport")
    for parc, ref, xy in sqlite3.connect(base).execute(sql):
        n += 1
        entites, point = [], {}
        for debut, code, valeur in groupes(b, ref or 0):
            if code == 0:
                if len(entites) == 2 and entites[1] == "INSERT":
                    break
                if valeur in ("POLYLINE", "INSERT"):
                    entites.append(valeur)
                if len(entites) > 2:
                    break
            elif code in (10, 20) and entites == ["POLYLINE", "INSERT"]:
                point[code] = valeur
        if not ref or entites != ["POLYLINE", "INSERT"]:
            fautes.append("%s at %s: %s" % (parc, ref, entites))
        elif xy != "%.2f,%.2f" % (point.get(10, 0), point.get(20, 0)):
            fautes.append("%s: %s, the block at %s" % (parc, xy, point))
    print("OK %d" % n if not fautes else "\n".join(fautes))


if __name__ == "__main__":
    if sys.argv[1] == "references":
        references(sys.argv[2], sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == "N")
        sys.exit(0)
    if sys.argv[1] == "ecrit":
        ecrit(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        verifie(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6])
