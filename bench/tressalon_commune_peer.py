# /usr/bin/python3 bench/tressalon_commune_peer.py BUILD_DIR [n] : the client-firm module's whole run
# on a commune (bench_tressalon commune: the integration, the cadastral references answered Yes, then
# the DANUM keys answered Yes), beside shapely in one run.
#   The commune: n x (n - 1) cells of a jittered grid 20 m apart (n = 142: 20,022 cells), the cell
#   edges once each as LINEs on PARCELLES, a closed S20_LIMITE polyline around each cell on CONTOURS,
#   in each cell a terrier centroid 1TERTRES (PARC empty, NPAR k, R1 "E1" standing in the cell, SR1),
#   a cadastral label 1PARC "12AB&<k>" and a new-parcel label 1PARCDA "<k>". Written by ezdxf.
#   shapely's side (a process of its own, its peak its own): the contours made from the edges
#   (polygonize), an STRtree over them, the contour of each centroid and of each R1 point, the labels
#   in them from an STRtree over the label points with contains; the PARC text and the DANUM key
#   each centroid gets.
#   Agreement: the PARC and DANUM texts of every centroid of the drawing after our run against
#   shapely's (by position).
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def cellules(n):
    rnd = random.Random(88)
    m = n - 1
    noeuds = [[(1000 + x * 20.0 + rnd.uniform(-3, 3), 2000 + y * 20.0 + rnd.uniform(-3, 3)) for x in range(n + 1)]
              for y in range(m + 1)]
    r = []
    for y in range(m):
        for x in range(n):
            a, b, c, d = noeuds[y][x], noeuds[y][x + 1], noeuds[y + 1][x + 1], noeuds[y + 1][x]
            cx, cy = (a[0] + b[0] + c[0] + d[0]) / 4, (a[1] + b[1] + c[1] + d[1]) / 4
            r.append(([(round(p[0], 4), round(p[1], 4)) for p in (a, b, c, d)], (round(cx, 3), round(cy, 3))))
    return r


def ecrit(dossier, n):
    import ezdxf
    doc = ezdxf.new("R2010")
    for nom in ("PARCELLES", "CONTOURS", "CENTRO", "LABELS"):
        doc.layers.new(nom)
    doc.linetypes.add("S20_LIMITE", [0.75, 0.5, -0.25])
    for nom in ("1TERTRES", "1PARC", "1PARCDA"):
        doc.blocks.new(nom).add_circle((0, 0), 0.5)
    msp = doc.modelspace()
    vus = set()
    cs = cellules(n)
    with open(os.path.join(dossier, "commune.txt"), "w") as f:
        for k, (c, (cx, cy)) in enumerate(cs, 1):
            for a, z in zip(c, c[1:] + c[:1]):
                cle = (min(a, z), max(a, z))
                if cle not in vus:
                    vus.add(cle)
                    msp.add_line(a, z, dxfattribs={"layer": "PARCELLES"})
                    f.write("L %r %r %r %r\n" % (a[0], a[1], z[0], z[1]))
            pl = msp.add_polyline2d(c, dxfattribs={"layer": "CONTOURS", "linetype": "S20_LIMITE"})
            pl.close(True)
            t = msp.add_blockref("1TERTRES", (cx, cy - 4), dxfattribs={"layer": "CENTRO"})
            for tag, texte, ax, ay in (("PARC", "", cx, cy - 5), ("NPAR", str(k), cx, cy - 6),
                                       ("R1", "E1", cx - 2, cy - 2), ("SR1", "E1=10", cx - 2, cy - 3)):
                a = t.add_attrib(tag, texte, (ax, ay), dxfattribs={"height": 1.0, "layer": "CENTRO"})
                a.set_placement((ax, ay), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
            f.write("C %r %r %r %r\n" % (cx, cy - 4, cx - 2, cy - 2))
            for nom, tag, texte, lx, ly in (("1PARC", "PARC", "12AB&%04d" % k, cx - 3, cy + 2),
                                            ("1PARCDA", "PARCDA", "%04d" % k, cx + 3, cy - 2)):
                r = msp.add_blockref(nom, (lx, ly), dxfattribs={"layer": "LABELS"})
                a = r.add_attrib(tag, texte, (lx, ly - 1), dxfattribs={"height": 1.0, "layer": "LABELS"})
                a.set_placement((lx, ly - 1), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
                f.write("E %d %s %r %r\n" % (1 if nom == "1PARCDA" else 0, texte, lx, ly))
    doc.saveas(os.path.join(dossier, "commune.dxf"))
    return len(cs), len(vus)


def pair(dossier):
    from shapely.geometry import LineString, Point
    from shapely.ops import polygonize
    from shapely.strtree import STRtree
    lignes, centros, etiquettes = [], [], []
    for l in open(os.path.join(dossier, "commune.txt")):
        w = l.split()
        if w[0] == "L":
            v = list(map(float, w[1:]))
            lignes.append(LineString([(v[0], v[1]), (v[2], v[3])]))
        elif w[0] == "C":
            v = list(map(float, w[1:]))
            centros.append(((v[0], v[1]), (v[2], v[3])))
        else:
            etiquettes.append((int(w[1]), w[2], float(w[3]), float(w[4])))
    t0 = time.perf_counter()
    contours = list(polygonize(lignes))
    arbre = STRtree(contours)
    points = [Point(x, y) for _, _, x, y in etiquettes]
    index = {id(p): k for k, p in enumerate(points)}
    arbre_e = STRtree(points)

    def contour(x, y):
        p = Point(x, y)
        for c in arbre.query(p):
            if c.contains(p):
                return c
        return None

    resultats = []
    for (cx, cy), (rx, ry) in centros:
        parc, danum = "-", "-"
        c = contour(cx, cy)
        if c is not None:
            dedans = sorted(index[id(p)] for p in arbre_e.query(c) if c.contains(p))
            textes = [etiquettes[k][1] for k in dedans if etiquettes[k][0] == 0]
            if textes:
                parc = textes[0]
        c = contour(rx, ry)
        if c is not None:
            dedans = sorted(index[id(p)] for p in arbre_e.query(c) if c.contains(p))
            cles = ["E1=%s;" % etiquettes[k][1] for k in dedans if etiquettes[k][0] == 1]
            if cles:
                danum = "".join(cles)
        resultats.append((cx, cy, parc, danum))
    t = time.perf_counter() - t0
    with open(os.path.join(dossier, "shapely.txt"), "w") as f:
        for r in resultats:
            f.write("%.6f %.6f %s %s\n" % r)
    print("PAIR %.6f %d %d" % (t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, len(contours)))


if len(sys.argv) > 2 and sys.argv[1] == "--pair":
    pair(sys.argv[2])
    sys.exit(0)

sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 142
prog = os.path.join(build, "bench", "bench_tressalon")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)
try:
    centroides, aretes = ecrit(work, n)
    print("commune: %d cells, %d edges, %d centroids, %d labels" % (centroides, aretes, centroides, 2 * centroides))
    r = subprocess.run([prog, "commune", os.path.join(work, "commune.dxf"), os.path.join(work, "nous.txt")],
                       capture_output=True, text=True, errors="replace", env=env, timeout=3600)
    ligne = [l for l in r.stdout.splitlines() if l.startswith("RUN ")]
    if not ligne:
        print("run failed:", (r.stdout + r.stderr)[-3000:])
        sys.exit(1)
    w = ligne[0].split()
    nb, t_integ, t_ref, t_danum, pic = int(w[1]), float(w[2]), float(w[3]), float(w[4]), int(w[5])
    r = subprocess.run([sys.executable, os.path.abspath(__file__), "--pair", work], capture_output=True, text=True,
                       timeout=3600)
    w = [l for l in r.stdout.splitlines() if l.startswith("PAIR ")]
    if not w:
        print("peer failed:", r.stderr[-2000:])
        sys.exit(1)
    w = w[0].split()
    t_shapely, pic_shapely, nb_contours = float(w[1]), int(w[2]), int(w[3])
    attendu = {}
    for l in open(os.path.join(work, "shapely.txt")):
        x, y, parc, danum = l.split()
        attendu[(round(float(x), 2), round(float(y), 2))] = (parc, danum)
    differents, vus = 0, 0
    for l in open(os.path.join(work, "nous.txt")):
        x, y, parc, danum = l.split()
        vus += 1
        if attendu.get((round(float(x), 2), round(float(y), 2))) != (parc, danum):
            differents += 1
    refs = t_ref + t_danum
    tout = t_integ + refs
    print("  integration (Integre, whole drawing)       %8.3f s" % t_integ)
    print("  MajReferences (Yes)                        %8.3f s" % t_ref)
    print("  MajDanum (Yes)                             %8.3f s" % t_danum)
    print("  whole run %.3f s: %.1f us per centroid (references + DANUM alone %.1f us); peak %d kB"
          % (tout, tout * 1e6 / max(nb, 1), refs * 1e6 / max(nb, 1), pic))
    print("  shapely polygonize + STRtree + contains     %8.3f s: %.1f us per centroid; peak %d kB (%d contours)"
          % (t_shapely, t_shapely * 1e6 / max(nb, 1), pic_shapely, nb_contours))
    print("  ratio whole run / shapely %.2fx; references + DANUM / shapely %.2fx; peak %.2fx"
          % (tout / t_shapely, refs / t_shapely, pic / pic_shapely))
    print("  centroids %d, texts different from shapely's: %d" % (vus, differents))
    sys.exit(0 if differents == 0 and vus == centroides else 1)
finally:
    shutil.rmtree(work, ignore_errors=True)
