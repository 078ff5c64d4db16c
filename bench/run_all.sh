#!/bin/sh
# Builds the benchmarks (Release, in their own build directory) and prints,
# from one run, the table of where the suite stands against its peers: our
# time, the peer's, the ratio, and memory where it is compared. Each figure
# is the median of REPS repetitions (5 unless set), the two sides of a row
# interleaved at random within one program.
#   bench/run_all.sh [BUILD_DIR]        default build/bench
#   REPS=3 bench/run_all.sh             fewer repetitions
# Needs what build.sh installs, plus Eigen (libeigen3-dev), PROJ
# (libproj-dev) and GDAL's ogrinfo (gdal-bin) for the DXF row.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
reps=${REPS:-5}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_BENCH=ON >/dev/null
ninja -C "$build" -j3 bench_net bench_calculs bench_ajustements bench_tri bench_zip bench_curseur cad_dxf_bench >/dev/null

exec /usr/bin/python3 - "$build/bench" "$reps" <<'EOF'
import json, os, re, resource, shutil, statistics, subprocess, sys, tempfile, time

bench, reps = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp(prefix="tavik-bench-")
rows = []  # (work, ours, peer, ratio, memory)


def gbench(program, pattern, interleave=True, times=None):
    """Medians of the benchmarks of program matching pattern: name -> entry."""
    times = times or reps
    out = os.path.join(work, "out.json")
    cmd = [os.path.join(bench, program), "--benchmark_filter=" + pattern,
           "--benchmark_repetitions=%d" % times, "--benchmark_report_aggregates_only=%s" % str(times > 1).lower(),
           "--benchmark_out=" + out, "--benchmark_out_format=json"]
    if interleave and times > 1:
        cmd.append("--benchmark_enable_random_interleaving=true")
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    found = {}
    if os.path.exists(out):
        for b in json.load(open(out)).get("benchmarks", []):
            wanted = b.get("aggregate_name") == "median" if times > 1 else b.get("run_type") == "iteration"
            if wanted and not b.get("error_occurred"):
                name = b["run_name"].replace("/real_time", "")
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
                b["ms"] = b["real_time"] * scale
                found[name] = b
        os.remove(out)
    return found


def alone(program, name):
    """The benchmark name run once in a process of its own (its peak memory)."""
    return gbench(program, "^" + re.escape(name) + "$", times=1).get(name)


def ms(v):
    return "%.1f ms" % v if v < 10000 else "%.2f s" % (v / 1000)


def ratio(a, b):
    return "%.2f×" % (a / b) if a and b else "n/a"


def row(work, ours, peer, r, memory="—"):
    rows.append((work, ours, peer, r, memory))


def missing(work, why):
    row(work, "n/a", "n/a", "n/a", why)


try:
    # TCP request/reply with the platform's bound (0), against raw sockets.
    t = gbench("bench_net", "BM_")
    for n in (1, 8):
        a, b = t.get("BM_NetDefaultTimeout/%d" % n), t.get("BM_RawTcp/%d" % n)
        if a and b:
            row("TCP request/reply, default time-out, %d connection%s (2,000 round trips each)" % (n, "s" if n > 1 else ""),
                ms(a["ms"]), ms(b["ms"]) + " raw TCP", ratio(a["ms"], b["ms"]))

    # Block adjustment: the solve against Eigen's SimplicialLDLT and CHOLMOD,
    # at every size the program has; memory at the largest, each alone.
    t = gbench("bench_calculs", "BM_(SolveurBloc|EigenLDLT|Cholmod)/")
    sizes = sorted({k.split("/", 1)[1] for k in t if k.startswith("BM_SolveurBloc/")},
                   key=lambda s: int(s.split("/")[1]))
    for s in sizes:
        a, e, c = t.get("BM_SolveurBloc/" + s), t.get("BM_EigenLDLT/" + s), t.get("BM_Cholmod/" + s)
        if not e:
            continue
        label = "block adjustment solve, %d unknowns (%s stations/points)" % (int(a.get("unknowns", 0)), s)
        mem = "—"
        if s == sizes[-1]:
            ma, me = alone("bench_calculs", "BM_SolveurBloc/" + s), alone("bench_calculs", "BM_EigenLDLT/" + s)
            if ma and me:
                mem = "peak %.0f / %.0f MiB Eigen: %s" % (ma["peak_MiB"], me["peak_MiB"], ratio(ma["peak_MiB"], me["peak_MiB"]))
        row(label, ms(a["ms"]), ms(e["ms"]) + " Eigen" + ("; " + ms(c["ms"]) + " CHOLMOD" if c else ""),
            ratio(a["ms"], e["ms"]) + " Eigen; " + (ratio(a["ms"], c["ms"]) + " CHOLMOD" if c else
                                                     "CHOLMOD n/a (issue-55-bloc adds BM_Cholmod)"), mem)
    if not sizes:
        missing("block adjustment solve", "bench_calculs gave nothing")
    if not any(s.startswith("2000/") for s in sizes):
        missing("block adjustment solve at 248 k unknowns", "the size 2,000 stations / 80,000 points: issue-55-bloc adds it")
    missing("the adjustment's HTML report, share of a whole run",
            "the report is not timed alone on main: issue-55-bloc (report) adds it")

    # Approximate coordinates by the field book's index: ms a point.
    t = gbench("bench_calculs", "BM_Approches/5000/1$", interleave=False)
    a = t.get("BM_Approches/5000/1")
    if a:
        row("approximate coordinates, 5,000 points", "%.2f ms a point" % (a["ms"] / 5000), "goal 0.5 ms a point", "—")

    # Fits against the same least squares with Eigen; memory: each alone.
    t = gbench("bench_ajustements", "BM_")
    for ours, peer, label in (("BM_PlanTavik", "BM_PlanEigen", "plane fit, 1 M points"),
                              ("BM_CylindreTavik", "BM_CylindreEigen", "cylinder fit, 1 M points")):
        a, b = t.get(ours), t.get(peer)
        ma, mb = alone("bench_ajustements", ours), alone("bench_ajustements", peer)
        mem = "—"
        if ma and mb:
            k = "RSS max (Mo)"
            mem = "peak %.0f / %.0f MB Eigen: %s" % (ma[k], mb[k], ratio(ma[k], mb[k]))
        if a and b:
            row(label, ms(a["ms"]), ms(b["ms"]) + " Eigen", ratio(a["ms"], b["ms"]), mem)

    # The sort engine against std::multimap.
    t = gbench("bench_tri", "BM_(CTri|Multimap)$")
    a, b = t.get("BM_CTri"), t.get("BM_Multimap")
    if a and b:
        row("sort engine CTri, 1 M records inserted then walked", ms(a["ms"]), ms(b["ms"]) + " std::multimap",
            ratio(a["ms"], b["ms"]))

    # Extraction against minizip's own loop.
    t = gbench("bench_zip", "BM_")
    a, b = t.get("BM_CUnzipper"), t.get("BM_Minizip")
    if a and b:
        row("unzip 200 MB / 1,000 files", ms(a["ms"]), ms(b["ms"]) + " minizip", ratio(a["ms"], b["ms"]))

    # DXF read against GDAL/OGR: medians of reps runs, in turn.
    dxf = os.path.join(work, "mixed.dxf")
    env = dict(os.environ, TAVIK_ROOT=work)
    subprocess.run([os.path.join(bench, "cad_dxf_bench"), "make", "1100000", dxf], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    ours, ogr, each = [], [], []
    for _ in range(reps if shutil.which("ogrinfo") and os.path.exists(dxf) else 0):
        r = subprocess.run([os.path.join(bench, "cad_dxf_bench"), "read", dxf], env=env, capture_output=True, text=True)
        m = re.search(r"read ([0-9.]+) s", r.stdout)
        h = re.search(r"held -?\d+ kB \((-?\d+) bytes per entity\)", r.stdout) or \
            re.search(r"\((-?\d+) bytes per entity above the start\)", r.stdout)
        if m:
            ours.append(float(m.group(1)) * 1000)
        if h:
            each.append(int(h.group(1)))
        t0 = time.time()
        subprocess.run(["ogrinfo", "-so", dxf, "entities"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ogr.append((time.time() - t0) * 1000)
    if ours and ogr:
        held = "held" if "held" in r.stdout else "peak above the start"
        row("DXF read, 1.1 M entities", ms(statistics.median(ours)), ms(statistics.median(ogr)) + " ogrinfo -so",
            ratio(statistics.median(ours), statistics.median(ogr)),
            "%d bytes an entity (%s); goal 200" % (statistics.median(each), held) if each else "—")
    else:
        missing("DXF read, 1.1 M entities", "needs ogrinfo (gdal-bin)")

    # The client cursor against the raw sqlite3 C API; memory: the bytes held.
    t = gbench("bench_curseur", "BM_")
    a, b = t.get("BM_ClientCursor"), t.get("BM_RawSqlite")
    if a and b:
        row("client-cursor recordset, 100 k records × 10 fields", ms(a["ms"]), ms(b["ms"]) + " raw SQLite",
            ratio(a["ms"], b["ms"]),
            "%.1f / %.1f MB SQLite: %s" % (a["held_MB"], b["held_MB"], ratio(a["held_MB"], b["held_MB"])))
finally:
    shutil.rmtree(work, ignore_errors=True)

print("Medians of %d repetitions; ratio = ours / peer (below 1: faster than the peer)." % reps)
print()
head = ("work", "ours", "peer", "ratio", "memory")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
