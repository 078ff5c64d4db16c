# /usr/bin/python3 bench/exports_peers.py BUILD_DIR [N] : SEXPORT of a drawing of N entities
# (10^5 by default: lines, light polylines, texts and inserts with two attributes on 30 layers of
# their own linetypes, each styled by a line of the client's table) in the CAD host with the
# plug-in, mode A, the WAU treatment with the default "Ex=", LWPOLYLINE conversion, purges, DXF 2000;
# beside ezdxf writing the same N entities from the same generated description. Times, ratios and
# peak memory, in one run.
#   Then SEXPELYX (the Zuzu export, mode A) of the same drawing with N/10 relation requests: the
# first N/10 light polylines carry their linetype (the styles' key) and, two by two, a link key
# "LINK_ID$<k>" (extended data of WYN); every style holds "Ex=OBJ!Er=LINK_ID,OBJ", so each of them
# requests a relation to the other of its pair. Reported beside SEXPORT's time; the relations file
# must hold one relation a request, each between the two objects of a pair.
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
liens = n // 10  # relation requests of SEXPELYX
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
    d.appids.new("WYN")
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
            q = i // 4  # the polyline's rank
            if q < liens:
                a = dict(a, linetype="T%02d" % (i % 30))
            e = m.add_lwpolyline([(x + j, y + (j % 2) * 0.5) for j in range(6)], dxfattribs=a)
            if q < liens:
                e.set_xdata("WYN", [(1000, "LINK_ID$%d" % (q // 2))])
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
    # SEXPELYX: each linked polyline requests a relation to the object OBJ of the same key.
    zuzu = "".join("L,%d,1,T%02d{EXP!Ex=OBJ!Er=LINK_ID,OBJ}\r\n" % (k + 1, k) for k in range(30))
    open(os.path.join(c, "WAU", "ZUZU.WAU"), "wb").write(zuzu.encode("cp1252"))
    os.makedirs(os.path.join(c, "CLI", "ZZ"))
    dz, zpic, zout, zerr = mesure([prog, "--zuzu", plugin, source, "C:\\WAU\\ZUZU.WAU", "C:\\CLI\\ZZ\\*.*"], env)
    zl = [l for l in zout.splitlines() if l.startswith("SEXPELYX_MS")]
    if not zl:
        print("  SEXPELYX failed:", zerr.strip()[-1500:])
        sys.exit(1)
    zuzu_s = float(zl[0].split()[1]) / 1000
    asc = open(os.path.join(c, "CLI", "ZZ", "PLAN.ASC"), "rb").read().decode("cp1252")
    rlt = open(os.path.join(c, "CLI", "ZZ", "PLAN.RLT"), "rb").read().decode("cp1252")
    rel = [l for l in rlt.splitlines() if l.startswith(";SPLRELAT")]
    # The coded objects are the linked polylines, numbered in drawing order: pair k is 2k+1, 2k+2.
    paires = sorted(tuple(sorted(int(v) for v in l.split(",")[2:4])) for l in rel)
    justes = all(a % 2 == 1 and b == a + 1 for a, b in paires) and len(set(paires)) * 2 == len(paires)
    print("  SEXPELYX (mode A, %d relation requests)    %8.3f s  peak %8d kB" % (liens, zuzu_s, zpic))
    print("  %.2fx SEXPORT's time (goal <= 1.0); %d relations written (%s), each between the two of a pair, both ways: %s"
          % (zuzu_s / nous, len(rel), "one a request" if len(rel) == liens else "expected %d" % liens,
             "yes" if justes and len(rel) == liens else "no"))
finally:
    shutil.rmtree(work, ignore_errors=True)
