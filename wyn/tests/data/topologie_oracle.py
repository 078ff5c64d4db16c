# Oracle of the topology of surfaces (wyn/tests/Topologie_test.cpp),
# python3-ezdxf and python3-shapely.
#   topologie_oracle.py selin <dxf> <expected> <seed>
#     random surfaces (closed LWPOLYLINEs of linetype SPARC: rectangles,
#     some nested, some doubled), blocks and open polylines; the expected
#     file lists "x y" (insertion point, first vertex) of each entity whose
#     reference point lies within a larger surface shrunk by 0.01.
#   topologie_oracle.py errsurf <dxf> <expected> <case>
#     parcels sharing their edges (case "deux": two squares; "fautes": a
#     grid with a gap, an overlap and a vertex missing on a shared edge);
#     the expected file holds the WKT of the pieces of the noded outlines
#     that are not used exactly once on each side.
#   topologie_oracle.py compare-errsurf <dxf> <expected>
#     prints the error polylines (colour 230) against the expected pieces:
#     "OK <outlines> <lines>" when they cover the same lines within 1e-3
#     and every outline is a valid polygon (or only touches itself at its
#     vertices: a pinched hole), else the differences.
#   topologie_oracle.py anneaux <rings file> <fillers WKT>
#     reads lines "ANNEAU x y z ..." of one polyline (the outer ring first)
#     and prints its polygon's validity and area, and how many of its holes
#     the fillers cover.
import json
import random
import sys

import ezdxf
from shapely import wkt
from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid


def nouveau():
    doc = ezdxf.new('R2000')
    doc.linetypes.add('SPARC', pattern=[0.0], description='surface')
    return doc


def selin(dxf, attendu, graine):
    random.seed(graine)
    doc = nouveau()
    m = doc.modelspace()
    b = doc.blocks.new('B')
    b.add_point((0, 0))
    surfaces = []
    for _ in range(10):
        x0, y0 = random.uniform(0, 80), random.uniform(0, 80)
        w, h = random.uniform(10, 30), random.uniform(10, 30)
        surfaces.append((x0, y0, x0 + w, y0 + h))
        if random.random() < 0.5:
            i0, j0 = x0 + random.uniform(1, w / 3), y0 + random.uniform(1, h / 3)
            surfaces.append((i0, j0, i0 + random.uniform(1, w / 2), j0 + random.uniform(1, h / 2)))
    surfaces.append(surfaces[0])
    polys = [Polygon([(a, b_), (c, b_), (c, d), (a, d)]) for a, b_, c, d in surfaces]
    candidats = []
    for k, p in enumerate(polys):
        candidats.append(('S', k, p.envelope.centroid, p.area, list(p.exterior.coords)[0]))
    for _ in range(40):
        q = Point(random.uniform(-5, 115), random.uniform(-5, 115))
        candidats.append(('B', None, q, 0, (q.x, q.y)))
    for _ in range(15):
        pts = [(random.uniform(-5, 115), random.uniform(-5, 115)) for _ in range(3)]
        seg = max(zip(pts, pts[1:]), key=lambda s: Point(s[0]).distance(Point(s[1])))
        mid = Point((seg[0][0] + seg[1][0]) / 2, (seg[0][1] + seg[1][1]) / 2)
        candidats.append(('L', pts, mid, 0, pts[0]))
    choisis = []
    for genre, donnee, r, aire, cle in candidats:
        if min(p.exterior.distance(r) for p in polys) < 0.05:
            continue
        if genre == 'S':
            a, b_, c, d = surfaces[donnee]
            m.add_lwpolyline([(a, b_), (c, b_), (c, d), (a, d)], close=True, dxfattribs={'linetype': 'SPARC'})
        elif genre == 'B':
            m.add_blockref('B', (r.x, r.y))
        else:
            m.add_lwpolyline(donnee)
        autour = [p for k, p in enumerate(polys)
                  if (genre != 'S' or k != donnee) and p.buffer(-0.01).contains(r) and aire < p.area]
        if autour:
            choisis.append('%.3f %.3f' % cle)
    doc.saveas(dxf)
    with open(attendu, 'w') as f:
        f.write('\n'.join(sorted(choisis)) + '\n')


def errsurf(dxf, attendu, cas):
    doc = nouveau()
    m = doc.modelspace()
    anneaux = []
    if cas == 'deux':
        anneaux = [[(0, 0), (10, 0), (10, 10), (0, 10)], [(10, 0), (20, 0), (20, 10), (10, 10)]]
    else:
        for i in range(3):
            for j in range(3):
                anneaux.append([(i * 10, j * 10), (i * 10 + 10, j * 10), (i * 10 + 10, j * 10 + 10),
                                (i * 10, j * 10 + 10)])
        # A gap: the middle top cell pulled down by 0.2.
        anneaux[5] = [(10, 20), (20, 20), (20, 29.8), (10, 29.8)]
        # An overlap: the right top cell pushed left by 0.3.
        anneaux[8] = [(19.7, 20), (30, 20), (30, 30), (19.7, 30)]
        # A vertex missing on a shared edge: the left middle cell holds the
        # midpoint of its right side, its neighbour does not.
        anneaux[1] = [(0, 10), (10, 10), (10, 15), (10, 20), (0, 20)]
    for k, a in enumerate(anneaux):
        pts = a if k % 2 == 0 else list(reversed(a))
        m.add_lwpolyline(pts, close=True, dxfattribs={'linetype': 'SPARC'})
    doc.saveas(dxf)
    polygones = [Polygon(a) for a in anneaux]
    noeuds = unary_union([p.exterior for p in polygones])
    erreurs = []
    for piece in noeuds.geoms:
        milieu = piece.interpolate(0.5, normalized=True)
        a, b_ = piece.coords[0], piece.coords[1]
        dx, dy = b_[0] - a[0], b_[1] - a[1]
        n = (dx * dx + dy * dy) ** 0.5
        gauche = Point(milieu.x - dy / n * 1e-3, milieu.y + dx / n * 1e-3)
        droite = Point(milieu.x + dy / n * 1e-3, milieu.y - dx / n * 1e-3)
        sur = [p for p in polygones if p.exterior.distance(milieu) < 1e-6]
        g = sum(1 for p in sur if p.contains(gauche))
        d = sum(1 for p in sur if p.contains(droite))
        if g != 1 or d != 1:
            erreurs.append(piece)
    with open(attendu, 'w') as f:
        f.write(MultiLineString(erreurs).wkt if erreurs else 'MULTILINESTRING EMPTY')


def contour_valide(pts):
    # A valid polygon, or a ring that only touches itself at its own
    # vertices (a hole pinched onto the outline): noded, it gains no node,
    # and its valid form keeps its area.
    poly = Polygon(pts)
    if poly.is_valid:
        return True
    anneau = LineString(pts + [pts[0]])
    sommets = {(round(x, 6), round(y, 6)) for x, y in pts}
    noeuds = unary_union(anneau)
    for piece in noeuds.geoms:
        for x, y in (piece.coords[0], piece.coords[-1]):
            if (round(x, 6), round(y, 6)) not in sommets:
                return False
    return abs(make_valid(poly).area - abs(poly.area)) < 1e-6


def compare_errsurf(dxf, attendu):
    with open(attendu) as f:
        voulu = wkt.loads(f.read())
    doc = ezdxf.readfile(dxf)
    contours, lignes, messages = [], [], []
    for e in doc.modelspace():
        if e.dxftype() != 'TAVIKPOLY':
            continue
        tags = {}
        pts = []
        for sous in e.xtags.subclasses[1:]:
            for t in sous:
                if t.code == 10 and sous[0].value == 'tavik_poly':
                    pts.append(tuple(t.value[:2]))
                elif t.code not in tags:
                    tags[t.code] = t.value
        if tags.get(62) != 230:
            continue
        if tags.get(6) == 'ERRCONT':
            if Point(pts[0]).distance(Point(pts[-1])) < 1e-6:
                pts = pts[:-1]
            poly = Polygon(pts)
            if not contour_valide(pts) or not (tags.get(70, 0) & 1):
                messages.append('contour invalide %s' % poly.wkt)
            contours.append(poly.exterior)
        else:
            lignes.append(LineString(pts + ([pts[0]] if tags.get(70, 0) & 1 else [])))
    lu = unary_union(contours + lignes)
    if voulu.is_empty and lu.is_empty:
        pass
    elif voulu.is_empty or lu.is_empty or voulu.hausdorff_distance(lu) > 1e-3 or \
            abs(voulu.length - lu.length) > 1e-3:
        messages.append('lu %s\nvoulu %s' % (lu.wkt, voulu.wkt))
    print('\n'.join(messages) if messages else 'OK %d %d' % (len(contours), len(lignes)))


def anneaux(fichier, remplissages):
    bagues = []
    with open(fichier) as f:
        for l in f:
            v = l.split()
            if v and v[0] == 'ANNEAU':
                nombres = [float(x) for x in v[1:]]
                bagues.append([(nombres[i], nombres[i + 1]) for i in range(0, len(nombres), 3)])
    poly = Polygon(bagues[0], bagues[1:])
    with open(remplissages) as f:
        remplis = unary_union([wkt.loads(l) for l in f if l.strip()])
    couverts = sum(1 for t in bagues[1:] if Polygon(t).covered_by(remplis.buffer(1e-6)))
    print('%d %.6f %d %d' % (poly.is_valid, poly.area, len(bagues) - 1, couverts))


if sys.argv[1] == 'selin':
    selin(sys.argv[2], sys.argv[3], int(sys.argv[4]))
elif sys.argv[1] == 'errsurf':
    errsurf(sys.argv[2], sys.argv[3], sys.argv[4])
elif sys.argv[1] == 'compare-errsurf':
    compare_errsurf(sys.argv[2], sys.argv[3])
else:
    anneaux(sys.argv[2], sys.argv[3])
