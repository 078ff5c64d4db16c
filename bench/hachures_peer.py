#!/usr/bin/env python3
# The scan-line hatching benchmark's peer: runs bench_hachures, then shapely
# computes the same segments (each hatch line X = k spacing of the turned
# frame as a LineString, intersected with the Polygon) in the same run;
# the segment sets are compared and the times set side by side.
#   hachures_peer.py BUILD_DIR
import math
import os
import resource
import subprocess
import sys
import tempfile
import time

from shapely.geometry import LineString, Polygon

build = sys.argv[1]
with tempfile.TemporaryDirectory() as d:
    out = subprocess.run([os.path.join(build, "bench", "bench_hachures"), d, "segments"],
                         check=True, capture_output=True, text=True).stdout
    print(out, end="")
    ours = {}
    for l in out.splitlines():
        w = l.split()
        if w and w[0] == "OURS":
            ours[int(w[1])] = (float(w[9]), int(w[7]), int(w[11]))
    for n in sorted(ours):
        lignes = open(os.path.join(d, "h%d.poly" % n)).read().split("\n")
        angle, pas = map(float, lignes[0].split())
        rings = []
        for l in lignes[1:]:
            if l.startswith("R"):
                v = [float(x) for x in l.split()[1:]]
                rings.append(list(zip(v[0::2], v[1::2])))
        nos = [tuple(map(float, l.split())) for l in open(os.path.join(d, "h%d.segs" % n)) if l.strip()]
        phi = math.pi / 2 - angle
        s, c = math.sin(phi), math.cos(phi)
        X = [x * c - y * s for r in rings for x, y in r]
        Y = [y * c + x * s for r in rings for x, y in r]
        ymin, ymax = min(Y) - 10, max(Y) + 10
        poly = Polygon(rings[0], rings[1:])
        t0 = time.perf_counter()
        lines = []
        for k in range(math.floor(min(X) / pas), math.ceil(max(X) / pas) + 1):
            x = k * pas
            lines.append(LineString([(s * ymin + c * x, c * ymin - s * x), (s * ymax + c * x, c * ymax - s * x)]))
        inter = [l.intersection(poly) for l in lines]
        ref = []
        for g in inter:
            for m in getattr(g, "geoms", [g]):
                if m.geom_type == "LineString" and not m.is_empty and m.length >= 0.001:
                    ref.append((m.coords[0], m.coords[-1]))
        t = time.perf_counter() - t0

        # Both sets as (line number, Y start, Y end), sorted.
        def cle(a, b):
            xa = a[0] * c - a[1] * s
            ya, yb = a[1] * c + a[0] * s, b[1] * c + b[0] * s
            return (round(xa / pas), min(ya, yb), max(ya, yb))

        A = sorted(cle((q[0], q[1]), (q[2], q[3])) for q in nos)
        B = sorted(cle(a, b) for a, b in ref)
        ecart = max((max(abs(p[1] - q[1]), abs(p[2] - q[2])) for p, q in zip(A, B)), default=0.0)
        meme = len(A) == len(B) and all(p[0] == q[0] for p, q in zip(A, B)) and ecart < 1e-3
        kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print("SHAPELY %d segments %d seconds %.6f peak_kB %d | ours %.6f s %d kB | ratio ours/shapely %.3f | "
              "sets agree %s (max dY %.2e)" % (n, len(B), t, kb, ours[n][0], ours[n][2], ours[n][0] / t, meme, ecart))
        sys.stdout.flush()
