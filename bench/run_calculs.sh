#!/bin/sh
# The survey computations' rows of the benchmark table: the block
# adjustment's solve against CHOLMOD and Eigen from 6 k to 248 k unknowns,
# the whole adjustment and its report's share, approximate coordinates,
# plane and cylinder fits. Each benchmark runs alone in its process (peak
# memory is the process's), RUNS times (3 by default); the table gives
# the medians of the real time.
#   bench/run_calculs.sh [build folder, default build/bench]
set -eu
cd "$(dirname "$0")/.."
b=${1:-build/bench}
runs=${RUNS:-3}
if [ ! -x "$b/bench/bench_calculs" ] || [ ! -x "$b/bench/bench_ajustements" ]; then
    cmake -S . -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_BENCH=ON >/dev/null
    ninja -C "$b" -j3 bench_calculs bench_ajustements >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export TAVIK_ROOT="$out/root"
mkdir -p "$TAVIK_ROOT"
run() {  # program filter
    for k in $(seq "$runs"); do
        "$b/bench/$1" --benchmark_filter="^$2\$" --benchmark_format=json 2>/dev/null \
            >"$out/$(echo "$2" | tr '/:' '__').$k.json" || true
    done
}
for t in 50/2000 500/20000 1000/40000 2000/80000; do
    for f in BM_SolveurBloc BM_Cholmod BM_EigenLDLT; do run bench_calculs "$f/$t"; done
done
run bench_calculs "BM_CalculBloc/1000/40000/iterations:1"
run bench_calculs "BM_CalculBloc/2000/80000/iterations:1"
run bench_calculs "BM_Approches/5000/1/iterations:1"
for f in BM_PlanTavik/iterations:3 BM_PlanEigen/iterations:3 BM_CylindreTavik/iterations:2 \
    BM_CylindreEigen/iterations:2; do
    run bench_ajustements "$f"
done
# The report's share of a whole adjustment at 124 k unknowns, from the
# samples of one profiled run (when perf is there).
part=""
if command -v perf >/dev/null 2>&1; then
    perf record -q --call-graph=dwarf,8192 -F 200 -o "$out/perf.data" \
        "$b/bench/bench_calculs" --benchmark_filter='^BM_CalculBloc/1000/40000/iterations:1$' >/dev/null 2>&1 &&
        part=$(perf report -i "$out/perf.data" --children --sort symbol --stdio 2>/dev/null |
            awk '/\] CFunctCalculs::C_CalculBlock/ {t=$1} /\] CFunctCalculs::rapportBloc/ {r=$1}
                 END {if (t && r) printf "%.0f", 100 * r / t}')
fi
python3 - "$out" "$runs" "$part" <<'PY'
import glob, json, os, statistics, sys
out, runs, part = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def mesure(nom, cle="real_time"):
    v = []
    for f in glob.glob(os.path.join(out, nom.replace("/", "_").replace(":", "_") + ".*.json")):
        try:
            for x in json.load(open(f))["benchmarks"]:
                if "error_occurred" not in x:
                    v.append(x.get(cle, 0.0) * (1 if cle != "real_time" else {"ms": 1, "us": 1e-3, "ns": 1e-6}[x["time_unit"]]))
        except Exception:
            pass
    return statistics.median(v) if v else float("nan")
def ligne(quoi, a, p, ma="", mp=""):
    print(f"| {quoi} | {a:.1f} ms | {p:.1f} ms | {a / p:.2f}x | {ma} | {mp} |")
print(f"Medians of {runs} runs, each benchmark alone in its process; real time.")
print("| work | ours | peer | ratio | our memory | peer memory |")
print("|---|---|---|---|---|---|")
for t, u in (("50/2000", "6 k"), ("500/20000", "62 k"), ("1000/40000", "124 k"), ("2000/80000", "248 k")):
    s, c, e = mesure(f"BM_SolveurBloc/{t}"), mesure(f"BM_Cholmod/{t}"), mesure(f"BM_EigenLDLT/{t}")
    ms, mc, me = (mesure(f"{n}/{t}", "peak_MiB") for n in ("BM_SolveurBloc", "BM_Cholmod", "BM_EigenLDLT"))
    ligne(f"block solve {u} unknowns vs CHOLMOD", s, c, f"{ms:.0f} MiB", f"{mc:.0f} MiB")
    ligne(f"block solve {u} unknowns vs Eigen SimplicialLDLT", s, e, f"{ms:.0f} MiB", f"{me:.0f} MiB")
for t, u in (("1000/40000", "124 k"), ("2000/80000", "248 k")):
    w = mesure(f"BM_CalculBloc/{t}/iterations:1")
    m = mesure(f"BM_CalculBloc/{t}/iterations:1", "peak_MiB")
    print(f"| whole adjustment with its report, {u} unknowns | {w:.0f} ms | | | {m:.0f} MiB | |")
if part:
    print(f"| the report's share of the run at 124 k unknowns (profile samples) | {part} % | | | | |")
a = mesure("BM_Approches/5000/1/iterations:1")
print(f"| approximate coordinates, 5,000 points | {a:.0f} ms ({a / 5000:.2f} ms a point) | | | | |")
for o, k, n in (("Plan", 3, "plane fit 1 M points vs Eigen"), ("Cylindre", 2, "cylinder fit 1 M points vs Eigen")):
    t, e = mesure(f"BM_{o}Tavik/iterations:{k}"), mesure(f"BM_{o}Eigen/iterations:{k}")
    mt, me = mesure(f"BM_{o}Tavik/iterations:{k}", "RSS max (Mo)"), mesure(f"BM_{o}Eigen/iterations:{k}", "RSS max (Mo)")
    ligne(n, t, e, f"{mt:.0f} MiB", f"{me:.0f} MiB")
PY
