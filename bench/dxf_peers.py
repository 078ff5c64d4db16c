# /usr/bin/python3 bench/dxf_peers.py BUILD_DIR [N] : times and peak memory of reading one DXF of N entities by the CAD host, GDAL/OGR (ogrinfo -so) and ezdxf
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
n = sys.argv[2] if len(sys.argv) > 2 else "1000000"
bench = os.path.join(build, "bench", "cad_dxf_bench")
work = tempfile.mkdtemp()
path = os.path.join(work, "mixed.dxf")
env = dict(os.environ, TAVIK_ROOT=work)


def run(cmd):
    # Peak memory of one child: run it alone under a fresh accounting.
    t0 = time.time()
    r = subprocess.run(["/usr/bin/python3", "-c",
                        "import resource,subprocess,sys;"
                        "p=subprocess.run(sys.argv[1:],capture_output=True,text=True);"
                        "print(p.stdout.strip()); print(p.stderr.strip()[-300:], file=sys.stderr);"
                        "print('PEAK', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"] + cmd,
                       capture_output=True, text=True, env=env)
    dt = time.time() - t0
    peak = [l for l in r.stdout.splitlines() if l.startswith("PEAK")]
    return dt, int(peak[-1].split()[1]) if peak else -1, r.stdout, r.stderr


try:
    dt, peak, out, err = run([bench, "make", n, path])
    print("make:", out.strip().splitlines()[0] if out.strip() else err, "file %.0f MB" % (os.path.getsize(path) / 1e6))
    times = {}
    for name, cmd in [("cadhost read+write", [bench, "read", path]),
                      ("ogrinfo -so", ["ogrinfo", "-so", path, "entities"]),
                      ("ezdxf readfile", ["/usr/bin/python3", "-c", "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(len(d.modelspace()))", path])]:
        dt, peak, out, err = run(cmd)
        lines = [l for l in out.splitlines() if not l.startswith("PEAK")]
        times[name] = dt
        if name.startswith("cadhost"):
            # The reading alone, as the bench program timed it.
            for l in lines:
                if l.startswith("read "):
                    times["cadhost read"] = float(l.split()[1])
        print("%-20s %7.2f s  peak %8d kB  %s" % (name, dt, peak, " | ".join(lines)[:300]))
    if "cadhost read" in times:
        print("read time: %.2f s, %.2f x OGR's, %.3f x ezdxf's" % (times["cadhost read"], times["cadhost read"] / times["ogrinfo -so"],
                                                                 times["cadhost read"] / times["ezdxf readfile"]))
finally:
    shutil.rmtree(work, ignore_errors=True)
