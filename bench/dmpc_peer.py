# /usr/bin/python3 bench/dmpc_peer.py BUILD_DIR [n] : the DMPC parcel computation (bench_dmpc) beside
# shapely in one run: polygonize of the same PARCS and LOTS lines, an STRtree query of the same parcel
# and division points, and the polygons' areas. The surfaces must agree (1e-6 m2). The peer runs in a
# child process of its own, so that its peak memory (ru_maxrss) is its own.
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def lignes(chemin):
    from shapely.geometry import LineString
    r = []
    with open(chemin) as f:
        for l in f:
            x1, y1, x2, y2 = map(float, l.split())
            r.append(LineString([(x1, y1), (x2, y2)]))
    return r


def pair(dossier):
    from shapely.geometry import Point
    from shapely.ops import polygonize
    from shapely.strtree import STRtree
    parcs, lots = lignes(os.path.join(dossier, "parcs.txt")), lignes(os.path.join(dossier, "lots.txt"))
    points = []
    with open(os.path.join(dossier, "points.txt")) as f:
        for l in f:
            w = l.split()
            v = list(map(float, w[1:]))
            points.append((int(w[0]), Point(v[0], v[1]), Point(v[2], v[3]), Point(v[4], v[5])))
    t = time.perf_counter()
    surfaces = {}
    polys_p, polys_l = list(polygonize(parcs)), list(polygonize(lots))
    arbre_p, arbre_l = STRtree(polys_p), STRtree(polys_l)

    def aire(arbre, p):
        for g in arbre.query(p):
            if g.contains(p):
                return g.area
        return 0.0

    for k, p, a, b in points:
        surfaces[k] = (aire(arbre_p, p), aire(arbre_l, a), aire(arbre_l, b))
    t = time.perf_counter() - t
    with open(os.path.join(dossier, "shapely.txt"), "w") as f:
        for k in sorted(surfaces):
            f.write("%d %.6f %.6f %.6f\n" % ((k,) + surfaces[k]))
    print("%.6f %d" % (t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


if len(sys.argv) > 2 and sys.argv[1] == "--pair":
    pair(sys.argv[2])
    sys.exit(0)

sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
n = sys.argv[2] if len(sys.argv) > 2 else "100"
dossier = tempfile.mkdtemp()
try:
    r = subprocess.run([os.path.join(build, "bench", "bench_dmpc"), dossier, n], capture_output=True, text=True,
                       errors="replace", timeout=3600)
    for l in r.stdout.splitlines():
        if l.startswith(("mode", "state", "integration")) or "parcels" in l:
            print(l)
    for l in r.stderr.splitlines():
        if l.startswith(("integration", "mode", "steps")):
            print(l)
    nous_t = next(float(l.split()[5]) for l in r.stdout.splitlines() if l.startswith("mode 1:"))
    nous_pic = next(int(l.split()[8]) for l in r.stdout.splitlines() if l.startswith("mode 1:"))
    p = subprocess.run([sys.executable, os.path.abspath(__file__), "--pair", dossier], capture_output=True, text=True,
                       timeout=3600)
    if p.returncode:
        print(p.stderr)
    t_shapely, pic_shapely = float(p.stdout.split()[-2]), int(p.stdout.split()[-1])
    nous = {}
    with open(os.path.join(dossier, "nous.txt")) as f:
        for l in f:
            w = l.split()
            nous[int(w[0])] = tuple(map(float, w[1:4]))
    ref = {}
    with open(os.path.join(dossier, "shapely.txt")) as f:
        for l in f:
            w = l.split()
            ref[int(w[0])] = tuple(map(float, w[1:4]))
    ecarts = [max(abs(a - b) for a, b in zip(nous[k], ref[k])) for k in ref if k in nous]
    print("shapely polygonize + STRtree + areas          %8.3f s  peak %d kB" % (t_shapely, pic_shapely))
    print("ratio %.2fx (goal <= 1.0); peak %.2fx (goal <= 1.0)" % (nous_t / t_shapely, nous_pic / pic_shapely))
    print("surfaces: %d parcels compared of %d, largest difference %.3g m2, equal (1e-6): %s" % (
        len(ecarts), len(ref), max(ecarts) if ecarts else float("nan"),
        "yes" if ecarts and len(ecarts) == len(ref) and max(ecarts) <= 1e-6 else "no"))
finally:
    shutil.rmtree(dossier, ignore_errors=True)
