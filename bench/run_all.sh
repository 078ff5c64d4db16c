#!/bin/sh
# Builds the benchmarks (Release, in their own build directory) and prints,
# from one run, the table of where the suite stands against its peers: our
# time, the peer's, the ratio, and memory where it is compared. Pairs that
# share a program run as REPS repetitions (5 unless set) with the two sides
# interleaved at random; the survey computations' benchmarks (block
# adjustment, approximate coordinates, fits) run each alone in its process,
# RUNS times (3 unless set), so that the peak memory is their own. Every
# figure is a median of real time.
#   bench/run_all.sh [BUILD_DIR]        default build/bench
#   REPS=3 RUNS=1 bench/run_all.sh      fewer repetitions
# Needs what build.sh installs, plus Eigen (libeigen3-dev), CHOLMOD
# (libsuitesparse-dev), PROJ (libproj-dev), GDAL's ogrinfo (gdal-bin) for
# the DXF row and perf (linux-perf) for the report's share of a run.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
reps=${REPS:-5}
runs=${RUNS:-3}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_BENCH=ON >/dev/null
ninja -C "$build" -j3 bench_net bench_calculs bench_ajustements bench_tri bench_zip bench_curseur cad_dxf_bench >/dev/null

exec /usr/bin/python3 - "$build/bench" "$reps" "$runs" <<'EOF'
import json, os, re, resource, shutil, statistics, subprocess, sys, tempfile, time

bench, reps, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
work = tempfile.mkdtemp(prefix="tavik-bench-")
# The programs' files (reports, archives, databases) go under a root of their own.
os.environ["TAVIK_ROOT"] = os.path.join(work, "root")
os.makedirs(os.environ["TAVIK_ROOT"])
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
    try:
        results = json.load(open(out)).get("benchmarks", [])
    except (OSError, ValueError):
        results = []  # the program failed before writing its results
    if os.path.exists(out):
        os.remove(out)
    if results:
        for b in results:
            wanted = b.get("aggregate_name") == "median" if times > 1 else b.get("run_type") == "iteration"
            if wanted and not b.get("error_occurred"):
                name = re.sub(r"/(real_time|iterations:\d+)", "", b["run_name"])
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
                b["ms"] = b["real_time"] * scale
                found[name] = b
    return found


def alone(program, name):
    """name run alone in a process, runs times: the medians of its real time
    (key ms) and of each of its counters."""
    seen = []
    for _ in range(runs):
        b = gbench(program, "^" + re.escape(name) + "(/iterations:[0-9]+)?(/real_time)?$", times=1).get(name)
        if b:
            seen.append(b)
    if not seen:
        return None
    keys = [k for k, v in seen[0].items() if isinstance(v, (int, float)) and all(k in x for x in seen)]
    return {k: statistics.median(x[k] for x in seen) for k in keys}


def share(program, name, caller, callee):
    """The share, in per cent, of callee's samples in caller's in one run of
    name under perf; None without perf."""
    if not shutil.which("perf"):
        return None
    data = os.path.join(work, "perf.data")
    r = subprocess.run(["perf", "record", "-q", "--call-graph=dwarf,8192", "-F", "200", "-o", data,
                        os.path.join(bench, program), "--benchmark_filter=^" + re.escape(name) + "(/iterations:[0-9]+)?$"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        return None
    rep = subprocess.run(["perf", "report", "-i", data, "--children", "--sort", "symbol", "--stdio"],
                         capture_output=True, text=True).stdout
    os.remove(data)
    found = {}
    for line in rep.splitlines():
        for k in (caller, callee):
            if re.search(r"\] " + re.escape(k) + r"\b", line) and k not in found:
                found[k] = float(line.split("%")[0])
    return 100 * found[callee] / found[caller] if found.get(caller) and callee in found else None


def mib(a, b):
    return "%.0f / %.0f MiB: %s" % (a, b, ratio(a, b))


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

    # Block adjustment: the solve against CHOLMOD's supernodal factorisation
    # and Eigen's SimplicialLDLT at each size; each alone in its process.
    for s, u in (("50/2000", "6 k"), ("500/20000", "62 k"), ("1000/40000", "124 k"), ("2000/80000", "248 k")):
        a, c, e = (alone("bench_calculs", "%s/%s" % (n, s)) for n in ("BM_SolveurBloc", "BM_Cholmod", "BM_EigenLDLT"))
        if not a:
            missing("block adjustment solve, %s unknowns" % u, "bench_calculs gave nothing")
            continue
        for peer, name in ((c, "CHOLMOD"), (e, "Eigen SimplicialLDLT")):
            if peer:
                row("block adjustment solve, %s unknowns (%s stations/points), vs %s" % (u, s, name),
                    ms(a["ms"]), ms(peer["ms"]), ratio(a["ms"], peer["ms"]), mib(a["peak_MiB"], peer["peak_MiB"]))
    for s, u in (("1000/40000", "124 k"), ("2000/80000", "248 k")):
        a = alone("bench_calculs", "BM_CalculBloc/" + s)
        if a:
            row("whole block adjustment with its report, %s unknowns" % u, ms(a["ms"]), "—", "—",
                "peak %.0f MiB" % a["peak_MiB"])
    p = share("bench_calculs", "BM_CalculBloc/1000/40000", "CFunctCalculs::C_CalculBlock", "CFunctCalculs::rapportBloc")
    if p is None:
        missing("the adjustment's HTML report, share of a whole run at 124 k unknowns", "needs perf")
    else:
        row("the adjustment's HTML report, share of a whole run at 124 k unknowns (profile samples)",
            "%.0f %%" % p, "goal 10 %", "—")

    # Approximate coordinates by the field book's index.
    a = alone("bench_calculs", "BM_Approches/5000/1")
    if a:
        row("approximate coordinates, 5,000 points", "%s (%.2f ms a point)" % (ms(a["ms"]), a["ms"] / 5000),
            "goal 0.5 ms a point", "—")

    # Fits against the same least squares with Eigen; each alone.
    for ours, peer, label in (("BM_PlanTavik", "BM_PlanEigen", "plane fit, 1 M points, vs Eigen"),
                              ("BM_CylindreTavik", "BM_CylindreEigen", "cylinder fit, 1 M points, vs Eigen")):
        a, b = alone("bench_ajustements", ours), alone("bench_ajustements", peer)
        if a and b:
            k = "RSS max (Mo)"
            row(label, ms(a["ms"]), ms(b["ms"]), ratio(a["ms"], b["ms"]), "peak " + mib(a[k], b[k]))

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

print("Medians of %d interleaved repetitions, or of %d runs each alone in its process (survey computations);"
      " ratio = ours / peer (below 1: faster than the peer)." % (reps, runs))
print()
head = ("work", "ours", "peer", "ratio", "memory")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
