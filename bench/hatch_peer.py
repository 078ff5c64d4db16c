#!/usr/bin/env python3
# The hatch benchmark's peer: shapely's intersection of the same family of
# lines with the same polygon (the contour less its islands), best of 3,
# beside cad_hatch_bench (best of 5); prints both and the ratio.
#   hatch_peer.py BUILD_DIR [SPACING]
import math
import os
import subprocess
import sys
import tempfile
import time

from shapely.geometry import LineString, MultiLineString, Polygon

build = sys.argv[1]
spacing = sys.argv[2] if len(sys.argv) > 2 else "0.5"
with tempfile.TemporaryDirectory() as d:
    data = os.path.join(d, "hatch.txt")
    ours = subprocess.run([os.path.join(build, "bench", "cad_hatch_bench"), data, spacing],
                          check=True, capture_output=True, text=True).stdout.split()
    lines = open(data).read().split("\n")
head = lines[0].split()
step, angle, bx, by = float(head[1]), float(head[3]), float(head[5]), float(head[6])
loops = []
for l in lines[1:]:
    if l.startswith("L"):
        v = [float(x) for x in l.split()[1:]]
        loops.append(list(zip(v[0::2], v[1::2])))
poly = Polygon(loops[0], loops[1:])


def pattern():
    # The lines through base + k * offset across the polygon's bounds.
    x0, y0, x1, y1 = poly.bounds
    ux, uy = math.cos(angle), math.sin(angle)
    nx, ny = -uy, ux
    ds = [(x - bx) * nx + (y - by) * ny for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    ts = [(x - bx) * ux + (y - by) * uy for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1))]
    out = []
    for k in range(math.floor(min(ds) / step), math.ceil(max(ds) / step) + 1):
        px, py = bx + nx * k * step, by + ny * k * step
        out.append(((px + ux * (min(ts) - 1), py + uy * (min(ts) - 1)), (px + ux * (max(ts) + 1), py + uy * (max(ts) + 1))))
    return MultiLineString(out)


best = 1e300
count = 0
for run in range(3):
    t0 = time.perf_counter()
    r = poly.intersection(pattern())
    best = min(best, time.perf_counter() - t0)
    count = len(getattr(r, "geoms", [r]))
print(f"tavik   {float(ours[1]):.6f} s  {ours[3]} strokes")
print(f"shapely {best:.6f} s  {count} segments")
print(f"ratio   {float(ours[1]) / best:.3f}")
