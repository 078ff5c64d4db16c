# /usr/bin/python3 bench/exports_peers.py BUILD_DIR [N] : SEXPORT of a drawing of N entities
# (10^5 by default: lines, light polylines, texts and inserts with two attributes on 30 layers of
# their own linetypes, each styled by a line of the client's table) in the CAD host with the
# plug-in, mode A, the WAU treatment with the default "Ex=", LWPOLYLINE conversion, purges, DXF 2000;
# beside ezdxf writing the same N entities from the same generated description. Times, ratios and
# peak memory, in one run.
import os
import shutil
import subprocess
import sys
import tempfile
import time

import ezdxf

from pic import mesure

sys.stdout.reconfigure(line_buffering=True)
peer = sys.argv[1] == "--peer"  # --peer FILE N: ezdxf alone, in its own process
build = sys.argv[1]
n = int(sys.argv[3 if peer else 2]) if len(sys.argv) > (3 if peer else 2) else 100000
prog = os.path.join(build, "bench", "bench_exports")
plugin = os.path.join(build, "wyn", "libwyn.so")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)
c = os.path.join(work, "drives", "c")
os.makedirs(os.path.join(c, "CLI", "OUT"))
os.makedirs(os.path.join(c, "WAU"))


def dessin():
    # The same description for the source drawing and for the peer.
    d = ezdxf.new("R2000")
    for k in range(30):
        d.linetypes.add("T%02d" % k, [0.0])
        d.layers.add("COUCHE%02d" % k, color=1 + k % 7, linetype="T%02d" % k)
    b = d.blocks.new("BORNE")
    b.add_circle((0, 0), 0.5)
    b.add_attdef("NUM", (0.6, 0), dxfattribs={"height": 0.5})
    b.add_attdef("ALT", (0.6, -0.7), dxfattribs={"height": 0.5})
    m = d.modelspace()
    for i in range(n):
        x, y = (i % 1000) * 10.0, (i // 1000) * 10.0
        a = {"layer": "COUCHE%02d" % (i % 30)}
        k = i % 4
        if k == 0:
            m.add_line((x, y), (x + 3.5, y + 2.25), dxfattribs=a)
        elif k == 1:
            m.add_lwpolyline([(x + j, y + (j % 2) * 0.5) for j in range(6)], dxfattribs=a)
        elif k == 2:
            m.add_text("P%d" % i, dxfattribs=dict(a, height=1.5, insert=(x, y)))
        else:
            r = m.add_blockref("BORNE", (x, y), dxfattribs=a)
            r.add_attrib("NUM", "%d" % i, (x + 0.6, y))
            r.add_attrib("ALT", "%.2f" % (100 + i % 50), (x + 0.6, y - 0.7))
    return d


if peer:
    t0 = time.perf_counter()
    dessin().saveas(sys.argv[2])
    print("PEER %.3f" % (time.perf_counter() - t0))
    sys.exit(0)
try:
    source = os.path.join(c, "CLI", "PLAN.DXF")
    dessin().saveas(source)
    table = "".join("L,1,1,T%02d{EXP!Ex=}\r\n" % k for k in range(30))
    open(os.path.join(c, "WAU", "CLIENT.WAU"), "wb").write(table.encode("cp1252"))
    _, ez_pic, ez_out, _ = mesure(["/usr/bin/python3", os.path.abspath(__file__), "--peer",
                                   os.path.join(work, "peer.dxf"), str(n)], env)
    ez = float([l for l in ez_out.splitlines() if l.startswith("PEER")][0].split()[1])
    dt, pic, out, err = mesure([prog, plugin, source, "C:\\WAU\\CLIENT.WAU", "C:\\CLI\\OUT\\*.DXF",
                                "C:\\CLI\\ERREURS.DWG"], env)
    ligne = [l for l in out.splitlines() if l.startswith("SEXPORT_MS")]
    if not ligne:
        print("  failed:", err.strip()[-1500:])
        sys.exit(1)
    nous = float(ligne[0].split()[1]) / 1000
    sortie = os.path.join(c, "CLI", "OUT", "PLAN.DXF")
    lu = ezdxf.readfile(sortie)
    compte = sum(1 for _ in lu.modelspace())
    print("exports: %d entities, %.1f MB DXF" % (n, os.path.getsize(source) / 1e6))
    print("  SEXPORT (mode A, Ex=, L, purges, DXF 2000) %8.3f s  peak %8d kB  (%d entities written)"
          % (nous, pic, compte))
    print("  ezdxf building and writing the same        %8.3f s  peak %8d kB" % (ez, ez_pic))
    print("  %.2fx time (goal <= 0.5), %.2fx memory (goal <= 1.0)" % (nous / ez, pic / ez_pic))
finally:
    shutil.rmtree(work, ignore_errors=True)
