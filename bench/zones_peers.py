# /usr/bin/python3 bench/zones_peers.py BUILD_DIR [N] : a DXF of N entities (lines, polylines,
# texts, inserts, on 50 layers) written by ezdxf, loaded as a zone by ChargeZone through the
# channel route (its ENTITIES section alone, which the channels read themselves) and through the
# side-database route (a binary copy named .DWG), beside the CAD host's read of the same file
# into a side database plus zone_prefixe_renomme; ezdxf's readfile alongside. VideZone of the
# zone beside the host erasing the same entities; TrieListe of 60,000 names in 300 folders
# beside std::sort of the same keys. SauveZones of 20 zones of 5,000 entities (10^5) by the DXF
# channel route and by the DWG route beside the host writing the same 20 files in one pass
# (wblock of each zone's ids, then the DWG save); MajListe loading and validating 20 zones of
# 200 layers beside one walk of the layer table reading the same states. Times, ratios and peak
# memory, in one run. A third argument "sauve" runs the saving and list rows alone.
import os
import shutil
import sys
import tempfile

import ezdxf

from pic import mesure

sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
prog = os.path.join(build, "bench", "bench_zones")
work = tempfile.mkdtemp()
env = dict(os.environ, TAVIK_ROOT=work)


def fabrique(path):
    d = ezdxf.new("R2000")
    for k in range(50):
        d.layers.add("COUCHE%02d" % k, color=1 + k % 7)
    b = d.blocks.new("BORNE")
    b.add_circle((0, 0), 0.5)
    m = d.modelspace()
    for i in range(n):
        x, y = (i % 1000) * 10.0, (i // 1000) * 10.0
        a = {"layer": "COUCHE%02d" % (i % 50)}
        k = i % 4
        if k == 0:
            m.add_line((x, y), (x + 3.5, y + 2.25), dxfattribs=a)
        elif k == 1:
            m.add_lwpolyline([(x + j, y + (j % 2) * 0.5) for j in range(10)], dxfattribs=a)
        elif k == 2:
            m.add_text("P%d" % (i % 1000), dxfattribs=dict(a, height=1.5, insert=(x, y)))
        else:
            m.add_blockref("BORNE", (x, y), dxfattribs=a)
    d.saveas(path)
    d.saveas(path[:-4] + ".DWG", fmt="bin")
    # Its ENTITIES section alone: read by the channels themselves (the
    # drawing it is loaded into defines BORNE).
    t = open(path, "r", encoding="cp1252", newline="").read()
    i = t.index("ENTITIES")
    debut = t.rfind("\n", 0, t.rindex("\n", 0, t.rindex("SECTION", 0, i))) + 1
    fin = t.index("\n", t.index("ENDSEC", i)) + 1
    open(os.path.join(os.path.dirname(path), "CANAL.DXF"), "w", encoding="cp1252",
         newline="").write(t[debut:fin] + "  0\nEOF\n")


def run(cmd):
    dt, peak, out, err = mesure(cmd, env)
    lines = [l for l in out.splitlines() if not l.startswith("PEAK")]
    for l in lines:
        w = l.split()
        if len(w) > 2 and w[0] == cmd[1] and w[2] == "s":
            return float(w[1]), peak
    print("  failed:", " ".join(cmd[1:]), err.strip()[-300:])
    return None, peak


seules = len(sys.argv) > 3 and sys.argv[3] == "sauve"


def sauvegardes():
    he, phe = run([prog, "ecrit", "20", "5000"])
    sc, psc = run([prog, "sauve", "canal", "20", "5000"])
    sd, psd = run([prog, "sauve", "dwg", "20", "5000"])
    print("  host: one walk, wblock + DWG save x20 %8.3f s  peak %8d kB" % (he, phe))
    print("  SauveZones, DXF channel route     %8.3f s  peak %8d kB  %.2fx time  %.2fx memory" % (sc, psc, sc / he, psc / phe))
    print("  SauveZones, DWG route             %8.3f s  peak %8d kB  %.2fx time  %.2fx memory" % (sd, psd, sd / he, psd / phe))
    ca, pca = run([prog, "calques", "20", "200"])
    ml, pml = run([prog, "majliste", "20", "200"])
    print("  layer table walk, 4,000 layers    %8.4f s" % ca)
    print("  MajListe load + validation        %8.4f s  %.2fx" % (ml, ml / ca))


try:
    if seules:
        sauvegardes()
        sys.exit(0)
    dxf = os.path.join(work, "PLAN.DXF")
    fabrique(dxf)
    dwg, canal = dxf[:-4] + ".DWG", os.path.join(work, "CANAL.DXF")
    print("zones: %d entities, %.1f MB DXF" % (n, os.path.getsize(dxf) / 1e6))
    h, ph = run([prog, "hote", dxf])
    ch, pch = run([prog, "charge", canal])
    cb, pcb = run([prog, "charge", dwg])
    ez, pez = mesure(["/usr/bin/python3", "-c", "import ezdxf,sys; ezdxf.readfile(sys.argv[1])", dxf], env)[:2]
    print("  host read + zone_prefixe_renomme %8.3f s  peak %8d kB" % (h, ph))
    print("  ChargeZone, channel route        %8.3f s  peak %8d kB  %.2fx time  %.2fx memory" % (ch, pch, ch / h, pch / ph))
    print("  ChargeZone, side database (.DWG) %8.3f s  peak %8d kB  %.2fx time  %.2fx memory" % (cb, pcb, cb / h, pcb / ph))
    print("  ezdxf readfile                   %8.3f s  peak %8d kB" % (ez, pez))
    v, pv = run([prog, "vide", dwg])
    e, pe = run([prog, "efface", dwg])
    print("  host erasing the zone's ids      %8.3f s" % e)
    print("  VideZone                         %8.3f s  %.2fx" % (v, v / e))
    t, pt = run([prog, "tri", "60000", "300"])
    s, ps = run([prog, "sort", "60000", "300"])
    print("  std::sort of the keys            %8.4f s" % s)
    print("  TrieListe                        %8.4f s  %.2fx" % (t, t / s))
    sauvegardes()
finally:
    shutil.rmtree(work, ignore_errors=True)
