# /usr/bin/python3 bench/canaux_peers.py BUILD_DIR [N ...] : a channel file of N mixed entities
# written and read through the channels (ASCII and binary), read by ezdxf's readfile, and read
# (then written back by saveAs) by the CAD host, which gets the same bytes without the three
# title records. Times, MB/s, entities/s and peak memory of each, in one run.
import os
import shutil
import sys
import tempfile

from pic import mesure

# Each line out as printed: a run cut short still shows what it measured.
sys.stdout.reconfigure(line_buffering=True)
build = sys.argv[1]
sizes = [int(n) for n in sys.argv[2:]] or [100000, 1000000]
canaux = os.path.join(build, "bench", "bench_canaux")
hote = os.path.join(build, "bench", "cad_dxf_bench")
work = tempfile.mkdtemp()
# An installed tree, so that the programs start without their warning.
os.makedirs(os.path.join(work, "drives", "c", "TAVIK_32", "DLL"))
env = dict(os.environ, TAVIK_ROOT=work)


def run(cmd):
    dt, peak, out, err = mesure(cmd, env)
    return dt, peak, [l for l in out.splitlines() if not l.startswith("PEAK")], err.strip()


def figure(lines, word):
    # The seconds a program printed after word, else None.
    for l in lines:
        # Whatever a library printed before it on the line.
        w = l.split()
        if word in w[:-1]:
            return float(w[w.index(word) + 1])
    return None


def sans_titre(src, dst):
    # The channel file without its three group-1 title records.
    data = open(src, "rb").read()
    if data.startswith(b"AutoCAD Binary DXF"):
        i = 22
        for _ in range(3):
            i = data.index(b"\0", i + 1) + 1
        out = data[:22] + data[i:]
    else:
        lines = data.split(b"\r\n")
        out = b"\r\n".join(lines[6:])
    open(dst, "wb").write(out)


def row(name, seconds, peak, size, n):
    print("  %-26s %8.2f s  %8.1f MB/s  %10.0f entities/s  peak %8d kB"
          % (name, seconds, size / 1e6 / seconds, n / seconds, peak))


try:
    for n in sizes:
        for fmt in ("A", "B"):
            path = os.path.join(work, "MIXED.DXF")
            dt, peak_w, out, err = run([canaux, "write", str(n), path, fmt])
            w = figure(out, "write")
            if w is None:
                print("write failed:", err)
                continue
            size = os.path.getsize(path)
            print("%d entities, %s, %.1f MB" % (n, "ASCII" if fmt == "A" else "binary", size / 1e6))
            row("channel write", w, peak_w, size, n)
            dt, peak_r, out, err = run([canaux, "read", path])
            r = figure(out, "read")
            if r is None:
                print("read failed:", err)
                continue
            row("channel read", r, peak_r, size, n)
            bare = os.path.join(work, "bare.dxf")
            sans_titre(path, bare)
            dt, peak_h, out, err = run([hote, "read", bare])
            hr, hw = figure(out, "read"), figure(out, "write")
            if hr is None:
                print("  host read failed:", err)
            else:
                row("host read", hr, peak_h, size, n)
                row("host saveAs", hw, peak_h, size, n)
            dt, peak_e, out, err = run(["/usr/bin/python3", "-c",
                                        "import ezdxf,sys,time; t=time.time(); d=ezdxf.readfile(sys.argv[1]);"
                                        " print('read %.3f %d' % (time.time()-t, len(d.modelspace())))", path])
            er = figure(out, "read")
            if er is None:
                print("  ezdxf failed:", err[-200:])
            else:
                row("ezdxf readfile", er, peak_e, size, n)
            if hr:
                print("  channel read: %.2f x the host reader's entities/s, %.2f x ezdxf's; channel write: %.2f x the host's saveAs"
                      % (hr / r, (er or 0) / r, hw / w))
            for f in (bare, bare + ".out", path):
                if os.path.exists(f):
                    os.remove(f)
finally:
    shutil.rmtree(work, ignore_errors=True)
