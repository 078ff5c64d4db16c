#!/bin/sh
# Builds the benchmarks (Release, in their own build directory) and prints,
# from one run, the table of where the suite stands against its peers: our
# time, the peer's, the ratio, and memory where it is compared. Pairs that
# share a program run as REPS repetitions (5 unless set) with the two sides
# interleaved at random; the survey computations' benchmarks (block
# adjustment, approximate coordinates, fits) run each alone in its process,
# RUNS times (3 unless set), so that the peak memory is their own; the
# report's share of a run is the median of SHARES profiled runs (11 unless
# set). Every figure is a median of real time, except where a program keeps
# its own (the hatch: the best of 5 against shapely's best of 3; the carto
# hatching: our best of 3 against one shapely run; the channels, the
# office database, the commune import and the portal batch: one run each,
# each side in its own process; the web layer, the owners-page scan, the
# portal download, the vector-base hatching and the offsets: their own
# medians; the vector base: the median of 3 grid walks, one scan;
# epuration and sorting: one run, each side in its own process).
#   bench/run_all.sh [BUILD_DIR]        default build/bench
#   REPS=3 RUNS=1 bench/run_all.sh      fewer repetitions
#   ONLY=report,poly bench/run_all.sh   only those sections: net, solve,
#       report, approches, fits, tri, zip, dxf, curseur, recordset, poly, vectorbase,
#       epure, hatch, hachures, hachure, decale, canaux, gesulme, adresses,
#       communes, dudi, portail, web, basic
# The vector base runs QUERIES (1,000 unless set) windows and nearest-vector
# queries, not its own default of 10,000: its brute-force scans, which grow
# with the queries, would take about 12 minutes (the ratios are per query).
# The channels run CANAUX (1000000 unless set) entities, ASCII and binary.
# Needs what build.sh installs, plus Eigen (libeigen3-dev), CHOLMOD
# (libsuitesparse-dev), PROJ (libproj-dev), GEOS (libgeos-dev) for bench_chaines, bench_decale
# and bench_hachure,
# GDAL's ogrinfo (gdal-bin) for
# the DXF row, perf (linux-perf) for the report's share of a run, shapely
# and ezdxf (python3-shapely, python3-ezdxf) for the hatch and the channels,
# Chromium for the web layer, the sqlite3 shell for the commune import,
# curl for the portal download; a row whose peer is missing says so.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
reps=${REPS:-5}
runs=${RUNS:-3}
shares=${SHARES:-11}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_BENCH=ON >/dev/null
ninja -C "$build" -j3 bench_net bench_calculs bench_ajustements bench_tri bench_zip bench_curseur bench_recordset cad_dxf_bench \
  bench_poly bench_vectorbase bench_epure_tri cad_hatch_bench bench_hachures bench_hachure bench_decale bench_canaux \
  bench_gesulme bench_adresses bench_communes bench_dudi bench_portail bench_web bench_basic wyn_bench_basic_plugin >/dev/null

exec /usr/bin/python3 - "$build/bench" "$reps" "$runs" "$shares" <<'EOF'
import json, os, re, resource, shutil, statistics, subprocess, sys, tempfile, time

bench, reps, runs, shares = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
only = [x for x in os.environ.get("ONLY", "").split(",") if x]
queries = int(os.environ.get("QUERIES", "1000"))
canaux = os.environ.get("CANAUX", "1000000")


def want(section):
    return not only or section in only
work = tempfile.mkdtemp(prefix="tavik-bench-")
# The programs' files (reports, archives, databases) go under a root of their own.
os.environ["TAVIK_ROOT"] = os.path.join(work, "root")
os.makedirs(os.environ["TAVIK_ROOT"])
# An installed tree (C:\TAVIK_32\DLL): without it the start-up warns in the
# global text window, which opens it, and every trace of a computation then
# goes to that window, one round trip to the text window program a piece.
os.makedirs(os.path.join(os.environ["TAVIK_ROOT"], "drives", "c", "TAVIK_32", "DLL"))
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
                b["cpu_ms"] = b["cpu_time"] * scale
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


def share(program, name, caller, callee, times):
    """The shares, in per cent, of callee's samples in caller's, one for each
    of times runs of name under perf; None without perf."""
    if not shutil.which("perf"):
        return None
    data = os.path.join(work, "perf.data")
    writer = "sys::AtomicWriter::Direct::run"
    parts = []
    for _ in range(times):
        r = subprocess.run(["perf", "record", "-q", "--call-graph=dwarf,8192", "-F", "1000", "-o", data,
                            os.path.join(bench, program), "--benchmark_filter=^" + re.escape(name) + "(/iterations:[0-9]+)?$"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return None
        rep = subprocess.run(["perf", "report", "-i", data, "--children", "--sort", "symbol", "--stdio"],
                             capture_output=True, text=True).stdout
        os.remove(data)
        found = {}
        for line in rep.splitlines():
            for k in (caller, callee, writer):
                if re.search(r"\] " + re.escape(k) + r"\b", line) and k not in found:
                    found[k] = float(line.split("%")[0])
        if not (found.get(caller) and callee in found):
            return None
        # A long file's writing thread works for the callee (the report's
        # page): counted with it and with the run.
        w = found.get(writer, 0.0)
        parts.append(100 * (found[callee] + w) / (found[caller] + w))
    return parts


def mib(a, b):
    return "%.0f / %.0f MiB: %s" % (a, b, ratio(a, b))


def ms(v):
    return "%.1f ms" % v if v < 10000 else "%.2f s" % (v / 1000)


def mc(b):
    """Real time with the CPU time beside it (the machine may be shared)."""
    return "%s (CPU %s)" % (ms(b["ms"]), ms(b["cpu_ms"]))


def ratio(a, b):
    return "%.2f×" % (a / b) if a and b else "n/a"


def row(work, ours, peer, r, memory="—"):
    rows.append((work, ours, peer, r, memory))


failed = []  # the rows whose program gave nothing


def missing(work, why):
    row(work, "n/a", "n/a", "n/a", why)
    failed.append(work)


load = ["%.1f" % os.getloadavg()[0]]
start = time.time()
try:
    if want("net"):
        # TCP request/reply with the platform's bound (0), against raw sockets.
        t = gbench("bench_net", "BM_")
        for n in (1, 8):
            a, b = t.get("BM_NetDefaultTimeout/%d" % n), t.get("BM_RawTcp/%d" % n)
            if a and b:
                row("TCP request/reply, default time-out, %d connection%s (2,000 round trips each)" % (n, "s" if n > 1 else ""),
                    ms(a["ms"]), ms(b["ms"]) + " raw TCP", ratio(a["ms"], b["ms"]))

    if want("solve"):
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

    if want("report"):
        # The report is the run's last few tenths of a second: on a shared
        # machine one run's share swings by a third, so the median of several.
        p = share("bench_calculs", "BM_CalculBloc/1000/40000", "CFunctCalculs::C_CalculBlock",
                  "CFunctCalculs::rapportBloc", shares)
        if p is None:
            missing("the adjustment's HTML report, share of a whole run at 124 k unknowns", "needs perf")
        else:
            row("the adjustment's HTML report, share of a whole run at 124 k unknowns (profile samples)",
                "%.1f %% (median of %d runs, %.1f–%.1f %%)" % (statistics.median(p), len(p), min(p), max(p)),
                "goal 10 %", "—")

    if want("approches"):
        # Approximate coordinates by the field book's index.
        a = alone("bench_calculs", "BM_Approches/5000/1")
        if a:
            row("approximate coordinates, 5,000 points", "%s (%.2f ms a point)" % (ms(a["ms"]), a["ms"] / 5000),
                "goal 0.5 ms a point", "—")

    if want("fits"):
        # Fits against Eigen: the plane against its closed form (what a user
        # of Eigen writes) and against the same least squares; each alone.
        for ours, peer, label in (("BM_PlanTavik", "BM_PlanEigenFerme", "plane fit, 1 M points, vs Eigen closed form"),
                                  ("BM_PlanTavik", "BM_PlanEigen", "plane fit, 1 M points, vs Eigen iterative"),
                                  ("BM_CylindreTavik", "BM_CylindreEigen", "cylinder fit, 1 M points, vs Eigen")):
            a, b = alone("bench_ajustements", ours), alone("bench_ajustements", peer)
            if a and b:
                k = "RSS max (Mo)"
                row(label, ms(a["ms"]), ms(b["ms"]), ratio(a["ms"], b["ms"]), "peak " + mib(a[k], b[k]))

    if want("tri"):
        # The sort engine against std::multimap.
        t = gbench("bench_tri", "BM_(CTri|Multimap)$")
        a, b = t.get("BM_CTri"), t.get("BM_Multimap")
        if a and b:
            row("sort engine CTri, 1 M records inserted then walked", mc(a), mc(b) + " std::multimap",
                ratio(a["ms"], b["ms"]) + " (CPU %s)" % ratio(a["cpu_ms"], b["cpu_ms"]))

    if want("zip"):
        # Extraction and archiving against minizip's own loops.
        t = gbench("bench_zip", "BM_")
        a, b = t.get("BM_CUnzipper"), t.get("BM_Minizip")
        if a and b:
            row("unzip 200 MB / 1,000 files", mc(a), mc(b) + " minizip",
                ratio(a["ms"], b["ms"]) + " (CPU %s)" % ratio(a["cpu_ms"], b["cpu_ms"]))
        a, b = t.get("BM_CZipper"), t.get("BM_MinizipZip")
        if a and b:
            row("zip 200 MB / 1,000 files", mc(a), mc(b) + " minizip",
                ratio(a["ms"], b["ms"]) + " (CPU %s)" % ratio(a["cpu_ms"], b["cpu_ms"]))
        else:
            missing("zip 200 MB / 1,000 files", "bench_zip gave nothing")

    if want("dxf"):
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

    if want("curseur"):
        # The client cursor against the raw sqlite3 C API; memory: the bytes held.
        t = gbench("bench_curseur", "BM_")
        a, b = t.get("BM_ClientCursor"), t.get("BM_RawSqlite")
        if a and b:
            row("client-cursor recordset, 100 k records × 10 fields", mc(a), mc(b) + " raw SQLite",
                ratio(a["ms"], b["ms"]) + " (CPU %s)" % ratio(a["cpu_ms"], b["cpu_ms"]),
                "%.1f / %.1f MB SQLite: %s" % (a["held_MB"], b["held_MB"], ratio(a["held_MB"], b["held_MB"])))
    if want("recordset"):
        # The forward-only walk against the raw sqlite3 C API opened as the
        # database layer opens its own.
        t = gbench("bench_recordset", "BM_")
        b = t.get("BM_RawSqlite")
        for name, label in (("BM_DbRecordset", "forward-only walk, db::Recordset, 100 k rows × 5 fields"),
                            ("BM_MyRecordsetPtr/2", "forward-only walk, MyRecordsetPtr server cursor"),
                            ("BM_MyRecordsetPtr/3", "forward-only walk, MyRecordsetPtr client cursor")):
            a = t.get(name)
            if a and b:
                row(label, mc(a), mc(b) + " raw SQLite NOMUTEX", ratio(a["ms"], b["ms"]))
        if not b:
            missing("forward-only walk", "bench_recordset gave nothing")
    # The rows of other benchmarks, each against the peer its program or
    # script runs beside it.
    if want("poly"):
        # The plug-in's polyline against plain code doing the same work.
        t = gbench("bench_poly", "BM_")
        for ours, peer, label, name in (
                ("BM_AireLongueur", "BM_AireLongueurTableaux", "polyline area and length, 100,000 vertices", "plain arrays"),
                ("BM_SommetsPool", "BM_SommetsAllocator", "polyline vertices from the pool, 10^6", "std::allocator"),
                ("BM_ClassementDwg", "BM_ClassementFwrite", "polyline binary filing, 10^6 vertices", "fwrite")):
            a, b = t.get(ours), t.get(peer)
            if a and b:
                row(label, ms(a["ms"]), ms(b["ms"]) + " " + name, ratio(a["ms"], b["ms"]))
        for name, label in (("BM_PtAtdist", "polyline ptAtdist, 100,000 vertices"),
                            ("BM_PtAtpoint", "polyline ptAtpoint, 100,000 vertices")):
            a = t.get(name)
            if a:
                row(label, ms(a["ms"]), "—", "—")

    if want("vectorbase"):
        # Walks of the vector base against brute-force scans of the same slots.
        r = subprocess.run([os.path.join(bench, "bench_vectorbase"), str(queries)], capture_output=True, text=True)
        before = len(rows)
        for m in re.finditer(r"^(windows, [a-z ]+?)\s+walk\s+([0-9.]+) ms\s+scan\s+([0-9.]+) ms.*?(identical|DIFFERENT)$",
                             r.stdout, re.M):
            row("vector base %s, %d windows of 10 x 10 m (%s)" % (m.group(1), queries, m.group(4)),
                ms(float(m.group(2))), ms(float(m.group(3))) + " scan", ratio(float(m.group(2)), float(m.group(3))))
        m = re.search(r"nearest\s+([0-9.]+) ms\s+scan\s+([0-9.]+) ms.*?(identical|DIFFERENT)$", r.stdout, re.M)
        if m:
            row("vector base nearest vector, %d queries (%s)" % (queries, m.group(3)), ms(float(m.group(1))),
                ms(float(m.group(2))) + " scan", ratio(float(m.group(1)), float(m.group(2))))
        m = re.search(r"resident size of 10\^6 lines: ([0-9.]+) bytes a line \(arithmetic ([0-9.]+)", r.stdout)
        if m:
            row("vector base, resident size of 10^6 lines", "—", "—", "—",
                "%s bytes a line (records' arithmetic %s)" % (m.group(1), m.group(2)))
        if len(rows) == before:
            missing("vector base walks", "bench_vectorbase gave nothing")

    if want("epure"):
        # Epuration against a hash dedupe, sorting by cells against std::stable_sort.
        r = subprocess.run([os.path.join(bench, "bench_epure_tri")], capture_output=True, text=True)
        m = re.search(r"vc_epure ([0-9.]+) ms \((\d+) removed\), unordered_set ([0-9.]+) ms \((\d+) removed\).*, "
                      r"(same number removed|DIFFERENT numbers removed)", r.stdout)
        if m:
            row("epuration of 10^5 vectors, 10 %% repeats (%s; goal <= 3)" % m.group(5), ms(float(m.group(1))),
                ms(float(m.group(3))) + " unordered_set", ratio(float(m.group(1)), float(m.group(3))))
        t = re.search(r"vc_trie ([0-9.]+) ms .*peak/blocks ([0-9.]+)", r.stdout)
        p = re.search(r"std::stable_sort \+ copy ([0-9.]+) ms", r.stdout)
        if t and p:
            row("sort by cells of 10^5 vectors (goal <= 4)", ms(float(t.group(1))),
                ms(float(p.group(1))) + " std::stable_sort + copy", ratio(float(t.group(1)), float(p.group(1))),
                "peak %s x the layer's blocks (goal <= 2)" % t.group(2))
        if not m or not (t and p):
            missing("epuration and sorting", "bench_epure_tri gave nothing")

    if want("hatch"):
        # Hatching against shapely's intersection of the same lines and polygon.
        r = subprocess.run([sys.executable, os.path.join("bench", "hatch_peer.py"), os.path.dirname(bench)],
                           capture_output=True, text=True)
        a = re.search(r"^tavik\s+([0-9.]+) s\s+(\d+) strokes", r.stdout, re.M)
        b = re.search(r"^shapely\s+([0-9.]+) s\s+(\d+) segments", r.stdout, re.M)
        if a and b:
            row("hatch, 10,000-vertex contour with 100 islands (%s strokes, %s segments)" % (a.group(2), b.group(2)),
                ms(float(a.group(1)) * 1000), ms(float(b.group(1)) * 1000) + " shapely",
                ratio(float(a.group(1)), float(b.group(1))))
        else:
            missing("hatch against shapely", "needs python3-shapely")

    if want("hachures"):
        # The carto lines' scan-line hatching against shapely's intersection
        # of the same lines and polygon; then the island search of render mode 6.
        r = subprocess.run([sys.executable, os.path.join("bench", "hachures_peer.py"), os.path.dirname(bench)],
                           capture_output=True, text=True)
        seen = 0
        for m in re.finditer(r"^SHAPELY (\d+) segments (\d+) seconds ([0-9.]+) peak_kB (\d+) \| ours ([0-9.]+) s (\d+) kB"
                             r" .*sets agree (\w+)", r.stdout, re.M):
            n, segs, t, kb, ours, okb, agree = m.groups()
            seen += 1
            row("carto hatch lines, %s-vertex polygon with holes (%s segments%s)" % (
                    "{:,}".format(int(n)), "{:,}".format(int(segs)), "" if agree == "True" else ", SETS DIFFER"),
                ms(float(ours) * 1000), ms(float(t) * 1000) + " shapely", ratio(float(ours), float(t)),
                "%.0f / %.0f MiB peak" % (int(okb) / 1024, int(kb) / 1024))
        if not seen:
            missing("carto hatch lines against shapely", "needs python3-shapely")
        r = subprocess.run([os.path.join(bench, "bench_hachures"), work, "islands"], capture_output=True, text=True)
        m = re.search(r"ISLANDS .* hatches (\d+) islands (\d+) seconds ([0-9.]+) per_contour_ms ([0-9.]+) peak_kB (\d+)",
                      r.stdout, re.M)
        if m:
            row("carto HATCH islands, 1,000 contours over 100,000 texts (%s islands)" % "{:,}".format(int(m.group(2))),
                ms(float(m.group(3)) * 1000), "—", "—", "%.0f MiB peak" % (int(m.group(5)) / 1024))
        else:
            missing("carto HATCH islands", "bench_hachures gave nothing")

    if want("hachure"):
        # Hatching of a vector-base contour against GEOSIntersection of the
        # same scan lines with the polygon, in the same run.
        r = subprocess.run([os.path.join(bench, "bench_hachure")], capture_output=True, text=True)
        a = re.search(r"ours ([0-9.]+) ms real ([0-9.]+) ms CPU\s+GEOSIntersection ([0-9.]+) ms real", r.stdout)
        n = re.search(r"pieces: ours (\d+), GEOS (\d+)", r.stdout)
        m = re.search(r"peak memory (\d+) kB after ours .*?, (\d+) kB after GEOS", r.stdout)
        if a and n:
            row("vector-base hatching, 1,000-vertex polygon with 5 holes (%s pieces%s)" %
                (format(int(n.group(1)), ","), "" if r.returncode == 0 else ", GEOS %s: DIFFERENT" % n.group(2)),
                ms(float(a.group(1))), ms(float(a.group(3))) + " GEOSIntersection",
                ratio(float(a.group(1)), float(a.group(3))),
                "peak %.0f MiB after ours, %.0f MiB after GEOS" % (int(m.group(1)) / 1024, int(m.group(2)) / 1024)
                if m else "—")
        else:
            missing("vector-base hatching", "bench_hachure gave nothing (needs libgeos-dev)")

    if want("decale"):
        # Offset of a polyline against GEOSOffsetCurve of the densified line,
        # and our time as the look-ahead grows.
        r = subprocess.run([os.path.join(bench, "bench_decale")], capture_output=True, text=True)
        a = re.search(r"ours ([0-9.]+) ms real .*?GEOS ([0-9.]+) ms real .*?Hausdorff (\S+) m", r.stdout)
        m = re.search(r"peak memory (\d+) kB", r.stdout)
        if a:
            row("offset of a 10^4-vertex polyline, 10 %% arcs, look-ahead 50 (Hausdorff %s m)" % a.group(3),
                ms(float(a.group(1))), ms(float(a.group(2))) + " GEOSOffsetCurve",
                ratio(float(a.group(1)), float(a.group(2))),
                "peak %.0f MiB" % (int(m.group(1)) / 1024) if m else "—")
            g = re.findall(r"(\d+): ([0-9.]+) ms \(CPU", r.stdout)
            if g:
                row("offset, time by look-ahead (" + ", ".join(k for k, _ in g) + ")",
                    " / ".join(ms(float(v)) for _, v in g), "—", "—")
        else:
            missing("offset against GEOSOffsetCurve", "bench_decale gave nothing (needs libgeos-dev)")

    if want("canaux"):
        # Channel files against the CAD host's DXF reader and writer and ezdxf.
        r = subprocess.run([sys.executable, os.path.join("bench", "canaux_peers.py"), os.path.dirname(bench), canaux],
                           capture_output=True, text=True)
        seen = {}
        kind = None
        for line in r.stdout.splitlines():
            m = re.search(r"(\d+) entities, (ASCII|binary)", line)
            if m:
                kind = "%s entities, %s" % (format(int(m.group(1)), ","), m.group(2))
                continue
            m = re.search(r"(channel write|channel read|host read|host saveAs|ezdxf readfile)\s+([0-9.]+) s.*peak\s+(-?\d+) kB",
                         line)
            if m and kind:
                seen[(kind, m.group(1))] = (float(m.group(2)) * 1000, int(m.group(3)) / 1024)
        for k in dict.fromkeys(k for k, _ in seen):
            for ours, peer in (("channel read", "host read"), ("channel read", "ezdxf readfile"),
                               ("channel write", "host saveAs")):
                a, b = seen.get((k, ours)), seen.get((k, peer))
                if a and b:
                    row("%s, %s" % (ours, k), ms(a[0]), ms(b[0]) + " " + peer, ratio(a[0], b[0]),
                        "peak " + mib(a[1], b[1]) if peer != "host saveAs" else "—")
        if not seen:
            ezdxf = subprocess.run([sys.executable, "-c", "import ezdxf"], capture_output=True).returncode == 0
            why = (r.stdout + r.stderr).strip().splitlines()
            missing("channel files", "canaux_peers.py gave nothing: " +
                    ("; ".join(why[-2:]) if why else "exit status %d" % r.returncode) if ezdxf else "needs python3-ezdxf")

    if want("basic"):
        # The BASIC frame's calls against the bridge alone, S_DWRITE against ezdxf's saveas.
        r = subprocess.run([os.path.join(bench, "bench_basic"), os.path.join(bench, "libwyn_bench_basic_plugin.so")],
                           capture_output=True, text=True)
        rien = None
        for m in re.finditer(r"^  (RIEN|FTELL|AWRITE|AWRITE/100|DGETPOS|BLISTE)\s+([0-9.]+)\s+([0-9.]+)", r.stdout, re.M):
            if m.group(1) == "RIEN":
                rien = float(m.group(2))
            elif rien:
                row("BASIC call %s through b2c_wynfunc (direct %s ns)" % (m.group(1), m.group(3)),
                    m.group(2) + " ns", "%.1f ns RIEN" % rien, ratio(float(m.group(2)), rien))
        a = re.search(r"S_DWRITE \(console host\)\s+([0-9.]+) s\s+peak\s+(\d+) kB", r.stdout)
        b = re.search(r"ezdxf saveas\s+([0-9.]+) s\s+peak\s+(\d+) kB", r.stdout)
        if a and b:
            row("S_DWRITE of 100,000 lines and polylines", ms(float(a.group(1)) * 1000), ms(float(b.group(1)) * 1000) + " ezdxf",
                ratio(float(a.group(1)), float(b.group(1))), "peak " + mib(int(a.group(2)) / 1024, int(b.group(2)) / 1024))
        elif not rien:
            missing("BASIC calls and S_DWRITE", "bench_basic gave nothing: exit status %d" % r.returncode)

    if want("gesulme"):
        # The office database's upgrade and record numbers against SQLite.
        sample = os.path.abspath("samples/TAVIK_32/GESULME/datas.mdb")
        for mode in ("upgrade", "index"):
            r = subprocess.run([os.path.join(bench, "bench_gesulme"), mode, sample], capture_output=True, text=True)
            for m in re.finditer(r"^(.+?): ours ([0-9.]+) ms, (sqlite3 shell|raw SQLite) ([0-9.]+) ms, ratio [0-9.]+(.*)$",
                                 r.stdout, re.M):
                peak = re.search(r"peak ours (\d+) KiB.*process (\d+) KiB", m.group(5))
                row("office database " + m.group(1), ms(float(m.group(2))), ms(float(m.group(4))) + " " + m.group(3),
                    ratio(float(m.group(2)), float(m.group(4))),
                    "peak " + mib(int(peak.group(1)) / 1024, int(peak.group(2)) / 1024) if peak else "—")
            if r.returncode != 0:
                missing("office database " + mode, "bench_gesulme failed")

    if want("adresses"):
        # The address book's ET search against the sqlite3 shell.
        r = subprocess.run([os.path.join(bench, "bench_adresses")], capture_output=True, text=True)
        m = re.search(r"^(.+?) \(\d+ rows\): ours ([0-9.]+) ms \(new connection ([0-9.]+) ms\), sqlite3 shell ([0-9.]+) ms",
                      r.stdout, re.M)
        if m:
            row("address book " + m.group(1), ms(float(m.group(2))), ms(float(m.group(4))) + " sqlite3 shell",
                ratio(float(m.group(2)), float(m.group(4))), "new connection " + ms(float(m.group(3))))
        else:
            missing("address book search", "bench_adresses failed")

    def own_root(name):
        root = os.path.join(work, name)
        os.makedirs(os.path.join(root, "drives", "c", "TAVIK_32", "DLL"), exist_ok=True)
        return dict(os.environ, TAVIK_ROOT=root)

    if want("communes"):
        # A commune file import against the sqlite3 shell's .import and the same merge.
        # (The library's start-up messages end without a line break, so the
        # first result line of this bench and the portal's is not anchored.)
        sample = os.path.abspath("samples/TAVIK_32/GESULME/datas.mdb")
        r = subprocess.run([os.path.join(bench, "bench_communes"), sample], capture_output=True, text=True,
                           env=own_root("communes"))
        m = re.search(r"communes import, (\d+) lines: ours ([0-9.]+) ms, sqlite3 shell \.import \+ merge ([0-9.]+) ms",
                      r.stdout, re.M)
        if m:
            differ = ", results DIFFER" if re.search(r"^results: .* DIFFER$", r.stdout, re.M) else ""
            row("commune import, %s lines%s" % (format(int(m.group(1)), ","), differ), ms(float(m.group(2))),
                ms(float(m.group(3))) + " sqlite3 shell .import + merge", ratio(float(m.group(2)), float(m.group(3))))
        else:
            missing("commune import", "bench_communes failed (needs the sqlite3 shell)")

    if want("dudi"):
        # The cadastral service's owners-page scan against Python's html.parser.
        r = subprocess.run([os.path.join(bench, "bench_dudi")], capture_output=True, text=True, env=own_root("dudi"))
        a = re.search(r"owners page (\d+) bytes, (\d+) rows$", r.stdout, re.M)
        b = re.search(r"^  row and cell scan : +([0-9.]+) ms$", r.stdout, re.M)
        c = re.search(r"^  html.parser +: +([0-9.]+) ms", r.stdout, re.M)
        same = re.search(r"^  same lines +: yes$", r.stdout, re.M)
        if a and b and c:
            row("owners-page scan, %.1f MB, %s rows%s" % (int(a.group(1)) / 1e6, format(int(a.group(2)), ","),
                                                         "" if same else ", lines DIFFER"),
                ms(float(b.group(1))), ms(float(c.group(1))) + " html.parser", ratio(float(b.group(1)), float(c.group(1))))
        else:
            missing("owners-page scan", "bench_dudi failed")

    if want("portail"):
        # The surveyors' portal exchange against plain libcurl and curl.
        r = subprocess.run([os.path.join(bench, "bench_portail")], capture_output=True, text=True, env=own_root("portail"))
        n = re.search(r"batch: (\d+) affairs sent.*?(MISMATCH)?$", r.stdout, re.M)
        m = re.search(r"^batch: ours ([0-9.]+) s, plain libcurl ([0-9.]+) s", r.stdout, re.M)
        if n and m:
            row("portal batch, %s affairs%s" % (n.group(1), ", request count MISMATCH" if n.group(2) else ""),
                ms(float(m.group(1)) * 1000), ms(float(m.group(2)) * 1000) + " plain libcurl",
                ratio(float(m.group(1)), float(m.group(2))))
        else:
            missing("portal batch", "bench_portail failed")
        m = re.search(r"^download: (\d+) bytes; ours ([0-9.]+) s, curl -s -o ([0-9.]+) s", r.stdout, re.M)
        if m:
            row("portal download, %s bytes" % format(int(m.group(1)), ","), ms(float(m.group(2)) * 1000),
                ms(float(m.group(3)) * 1000) + " curl -s -o", ratio(float(m.group(2)), float(m.group(3))))
        m = re.search(r"^requests: (\d+) GETs; ours ([0-9.]+) s, plain libcurl ([0-9.]+) s", r.stdout, re.M)
        if m:
            row("portal, %s small GETs" % format(int(m.group(1)), ","), ms(float(m.group(2)) * 1000),
                ms(float(m.group(3)) * 1000) + " plain libcurl", ratio(float(m.group(2)), float(m.group(3))))

    if want("web"):
        # The web layer against a plain DevTools client over the same pipe.
        root = os.path.join(work, "web")
        os.makedirs(root, exist_ok=True)
        r = subprocess.run([os.path.join(bench, "bench_web")], capture_output=True, text=True,
                           env=dict(os.environ, TAVIK_ROOT=root))
        found = False
        for m in re.finditer(r"^(\S.*?)\s+([0-9.]+) ms\s+([0-9.]+) ms\s+[0-9.]+x$", r.stdout, re.M):
            found = True
            row("web layer: " + m.group(1), ms(float(m.group(2))), ms(float(m.group(3))) + " plain DevTools client",
                ratio(float(m.group(2)), float(m.group(3))))
        m = re.search(r"browsers at the end: suite (\d+) KiB, plain (\d+) KiB", r.stdout)
        if m:
            row("web layer: the browsers' memory at the end", "—", "—", "—",
                mib(int(m.group(1)) / 1024, int(m.group(2)) / 1024))
        if not found:
            missing("web layer", "bench_web gave nothing (needs Chromium)")
finally:
    shutil.rmtree(work, ignore_errors=True)
load.append("%.1f" % os.getloadavg()[0])

print("Medians of %d interleaved repetitions, or of %d runs each alone in its process (survey computations),"
      " or the programs' own figures (see the script's header); ratio = ours / peer (below 1: faster than the peer)."
      % (reps, runs))
print("Load average (1 min) %s at the start, %s at the end, %d cores; %.0f min in all; CPU times in brackets where"
      " the program keeps them." % (load[0], load[1], os.cpu_count() or 0, (time.time() - start) / 60))
print()
head = ("work", "ours", "peer", "ratio", "memory")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
if failed:
    sys.stderr.write("run_all.sh: no figures from: %s\n" % "; ".join(failed))
    sys.exit(1)
EOF
