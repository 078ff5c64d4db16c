# /usr/bin/python3 bench/thematique_peer.py BUILD_DIR [n] : the thematic plan of farmers with the
# grouping of contiguous parcels into islands, then the hatching of each island outline
# (bench_thematique), beside shapely in one run: unary_union of each farmer's parcels, the exteriors
# of its parts, and the same hatch lines intersected with them.
#   The tiling: shapely's voronoi_diagram of an n x n jittered grid of points (n = 100 by default,
#   10^4 parcels, cells of 100 m), clipped to the frame, vertices to 1e-4; 500 farmers, each parcel
#   the farmer of its nearest of 500 random seeds, one in five a random farmer instead. The drawing
#   (parcel edges once each as LINEs on PARC, a 1PARC block with "1A&<k>" inside each parcel) is
#   written by ezdxf, the database rows as SQL.
#   Agreement: every island outline of the result DXF (read by ezdxf) against the exterior of a part
#   of the unions (symmetric difference below 1e-6 m2, one outline a part); the hatch segment sets
#   as in bench/hachures_peer.py (line number, then both ends along the line within 1e-3).
#   Each side in a process of its own: its peak memory is its own (ru_maxrss).
import math
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ANGLE = 0.3


def pavage(n):
    from shapely.geometry import MultiPoint, Polygon, box
    from shapely.ops import voronoi_diagram
    rnd = random.Random(89)
    cote = 100.0 * n
    pts = [((i + 0.5 + rnd.uniform(-0.35, 0.35)) * 100, (j + 0.5 + rnd.uniform(-0.35, 0.35)) * 100)
           for j in range(n) for i in range(n)]
    cadre = box(0, 0, cote, cote)
    cellules = []
    for c in voronoi_diagram(MultiPoint(pts), envelope=cadre).geoms:
        c = c.intersection(cadre)
        if c.is_empty or c.area < 1:
            continue
        coords = [(round(x, 4), round(y, 4)) for x, y in list(c.exterior.coords)[:-1]]
        cellules.append(coords)
    graines = [(rnd.uniform(0, cote), rnd.uniform(0, cote)) for _ in range(500)]
    proprietaires = []
    for c in cellules:
        p = Polygon(c).representative_point()
        if rnd.random() < 0.2:
            proprietaires.append(rnd.randint(1, 500))
        else:
            proprietaires.append(1 + min(range(500), key=lambda k: (graines[k][0] - p.x) ** 2 + (graines[k][1] - p.y) ** 2))
    return cellules, proprietaires


def ecrit(dossier, n):
    import ezdxf
    from shapely.geometry import Polygon
    cellules, proprietaires = pavage(n)
    doc = ezdxf.new("R2010")
    for nom in ("PARC", "CENTRO"):
        doc.layers.new(nom)
    b = doc.blocks.new("1PARC")
    b.add_circle((0, 0), 0.5)
    b.add_attdef("PAR", (0, -1.5), dxfattribs={"height": 1.0})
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
    doc.saveas(os.path.join(dossier, "pavage.dxf"))
    with open(os.path.join(dossier, "pavage.sql"), "w") as f:
        for e in range(1, 501):
            f.write("INSERT INTO EXPLOITANTS (EIndex, ETypeLigne, ETitre, Enom, Eprenom) VALUES (%d, 'LE%d', 'M.', "
                    "'NOM%d', 'P')\n" % (e, e, e))
        for k, e in enumerate(proprietaires, 1):
            f.write("INSERT INTO PApport (ACommune, ASect, ANParc, AExploitant, AFolio) VALUES (1, 'A', '%04d', %d, "
                    "'F%d')\n" % (k, e, e))
    with open(os.path.join(dossier, "pavage.txt"), "w") as f:
        for c, e in zip(cellules, proprietaires):
            f.write("%d %s\n" % (e, " ".join("%r %r" % p for p in c)))
    return len(cellules), len(vus)


def lignes_de(bornes, pas):
    # The hatch lines X = k pas of the frame turned by pi/2 - ANGLE that meet the bounds.
    from shapely.geometry import LineString
    phi = math.pi / 2 - ANGLE
    s, c = math.sin(phi), math.cos(phi)
    x0, y0, x1, y1 = bornes
    X = [x * c - y * s for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    Y = [y * c + x * s for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    ymin, ymax = min(Y) - 10, max(Y) + 10
    r = []
    for k in range(math.floor(min(X) / pas), math.ceil(max(X) / pas) + 1):
        x = k * pas
        r.append(LineString([(s * ymin + c * x, c * ymin - s * x), (s * ymax + c * x, c * ymax - s * x)]))
    return r


def pair(dossier, pas):
    # shapely's side, timed: the unions per farmer, their parts' exteriors, the hatch lines cut by them.
    from shapely.geometry import Polygon
    from shapely.ops import unary_union
    par_exploitant = {}
    with open(os.path.join(dossier, "pavage.txt")) as f:
        for l in f:
            w = l.split()
            v = list(map(float, w[1:]))
            par_exploitant.setdefault(int(w[0]), []).append(Polygon(list(zip(v[0::2], v[1::2]))))
    t0 = time.perf_counter()
    parties = []
    for e in sorted(par_exploitant):
        u = unary_union(par_exploitant[e])
        for g in getattr(u, "geoms", [u]):
            if not g.is_empty:
                parties.append(Polygon(g.exterior))
    t_union = time.perf_counter() - t0
    segments = []
    for p in parties:
        for l in lignes_de(p.bounds, pas):
            g = l.intersection(p)
            for m in getattr(g, "geoms", [g]):
                if m.geom_type == "LineString" and not m.is_empty and m.length >= 0.001:
                    segments.append((m.coords[0], m.coords[-1]))
    t = time.perf_counter() - t0
    with open(os.path.join(dossier, "parties.txt"), "w") as f:
        for p in parties:
            f.write("R %s\n" % " ".join("%r %r" % q for q in list(p.exterior.coords)[:-1]))
    with open(os.path.join(dossier, "segments_shapely.txt"), "w") as f:
        for a, b in segments:
            f.write("%r %r %r %r\n" % (a[0], a[1], b[0], b[1]))
    print("PAIR %.6f %.6f %d %d %d" % (t, t_union, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, len(parties),
                                       len(segments)))


if len(sys.argv) > 3 and sys.argv[1] == "--pair":
    pair(sys.argv[2], float(sys.argv[3]))
    sys.exit(0)

sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100
prog = os.path.join(build, "bench", "bench_thematique")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)
try:
    import ezdxf
    from shapely.geometry import Polygon
    parcelles, aretes = ecrit(work, n)
    print("thematic plan: %d parcels (%d lines), 500 farmers" % (parcelles, aretes))
    r = subprocess.run([prog, "plan", os.path.join(work, "pavage.dxf"), os.path.join(work, "pavage.sql")],
                       capture_output=True, text=True, errors="replace", env=env, timeout=3600)
    ligne = [l for l in r.stdout.splitlines() if l.startswith("PLAN ")]
    resultat = [l for l in r.stdout.splitlines() if l.startswith("RESULT ")]
    if not ligne or not resultat:
        print("plan failed:", (r.stdout + r.stderr)[-3000:])
        sys.exit(1)
    w = ligne[0].split()
    t_plan, pic_plan, groupes = float(w[1]), int(w[2]), int(w[3])
    contours = []
    for e in ezdxf.readfile(resultat[0].split(" ", 1)[1]).modelspace():
        if e.dxftype() == "POLYLINE":
            contours.append([(v.dxf.location.x, v.dxf.location.y) for v in e.vertices])
    with open(os.path.join(work, "iles.txt"), "w") as f:
        for c in contours:
            f.write("R %s\n" % " ".join("%r %r" % q for q in c))
    r = subprocess.run([prog, "hachures", os.path.join(work, "iles.txt"), os.path.join(work, "segments.txt")],
                       capture_output=True, text=True, env=env, timeout=3600)
    w = [l for l in r.stdout.splitlines() if l.startswith("HACHURES ")][0].split()
    t_hach, pic_hach, nb_seg, pas = float(w[1]), int(w[2]), int(w[3]), float(w[4])
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "--pair", work, repr(pas)], capture_output=True,
                       text=True, timeout=3600)
    w = [l for l in r.stdout.splitlines() if l.startswith("PAIR ")]
    if not w:
        print("peer failed:", r.stderr[-2000:])
        sys.exit(1)
    w = w[0].split()
    t_shapely, t_union, pic_shapely, nb_parties, nb_ref = float(w[1]), float(w[2]), int(w[3]), int(w[4]), int(w[5])

    # Outlines: each of ours against a part (symmetric difference < 1e-6 m2), one a part.
    from shapely.strtree import STRtree
    parties = []
    with open(os.path.join(work, "parties.txt")) as f:
        for l in f:
            v = list(map(float, l.split()[1:]))
            parties.append(Polygon(list(zip(v[0::2], v[1::2]))))
    arbre = STRtree(parties)
    indices = {id(p): k for k, p in enumerate(parties)}
    pris, fautes, ecart_max = set(), 0, 0.0
    for c in contours:
        q = Polygon(c)
        meilleur = None
        for p in arbre.query(q):
            d = q.symmetric_difference(p).area
            if meilleur is None or d < meilleur[0]:
                meilleur = (d, indices[id(p)])
        if meilleur is None or meilleur[0] >= 1e-6 or meilleur[1] in pris:
            fautes += 1
        else:
            pris.add(meilleur[1])
            ecart_max = max(ecart_max, meilleur[0])
    contours_ok = fautes == 0 and len(pris) == len(parties)

    # Segments, as in the hatching benchmark.
    phi = math.pi / 2 - ANGLE
    s, c = math.sin(phi), math.cos(phi)

    def cle(a, b):
        xa = a[0] * c - a[1] * s
        ya, yb = a[1] * c + a[0] * s, b[1] * c + b[0] * s
        return (round(xa / pas), min(ya, yb), max(ya, yb))

    nos = [tuple(map(float, l.split())) for l in list(open(os.path.join(work, "segments.txt")))[1:] if l.strip()]
    ref = [tuple(map(float, l.split())) for l in open(os.path.join(work, "segments_shapely.txt")) if l.strip()]
    A = sorted(cle((q[0], q[1]), (q[2], q[3])) for q in nos)
    B = sorted(cle((q[0], q[1]), (q[2], q[3])) for q in ref)
    ecart = max((max(abs(p[1] - q[1]), abs(p[2] - q[2])) for p, q in zip(A, B)), default=0.0)
    segs_ok = len(A) == len(B) and all(p[0] == q[0] for p, q in zip(A, B)) and ecart < 1e-3

    nous = t_plan + t_hach
    print("  CREER THEMATIQUE theme 1, grouping, binary DXF   %8.3f s  peak %8d kB  (%d islands)" % (t_plan, pic_plan,
                                                                                                    groupes))
    print("  hachures_segments of the %d outlines            %8.3f s  peak %8d kB  (%d segments, spacing %.4g)"
          % (len(contours), t_hach, pic_hach, nb_seg, pas))
    print("  shapely unary_union per farmer + exteriors       %8.3f s" % t_union)
    print("  shapely unions + hatch lines                     %8.3f s  peak %8d kB  (%d parts, %d segments)"
          % (t_shapely, pic_shapely, nb_parties, nb_ref))
    print("  %.2fx time (goal <= 1.0); peak %.2fx (plan) %.2fx (hatching) (goal <= 1.0)"
          % (nous / t_shapely, pic_plan / pic_shapely, pic_hach / pic_shapely))
    print("  outlines agree: %s (%d outlines, %d parts, %d without a part, largest sym. difference %.2e m2)"
          % ("yes" if contours_ok else "no", len(contours), len(parties), fautes, ecart_max))
    print("  segment sets agree: %s (%d against %d, max dY %.2e)" % ("yes" if segs_ok else "no", len(A), len(B), ecart))
finally:
    shutil.rmtree(work, ignore_errors=True)
