#!/usr/bin/env bash
# Views of a 24-megapixel edit, in one run:
#  - bench_region (Google Benchmark): the 1600x1000 region a 1:1 view shows against the whole
#    6000x4000 frame (all cores and one), the fit-to-window view, and the 1800x1200 preview; medians;
#  - the editor's whole-frame chain before and after: bench_render's BM_Whole built from this tree
#    and from a base revision (default: the first parent of the region work, BASE=<rev> to choose),
#    run alternately in the same run so that both see the same machine load.
# Usage: bench/run_region.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" -j "${BENCH_JOBS:-4}" --target bench_region bench_render >"$log" 2>&1 || { cat "$log"; exit 1; }
runs=${BENCH_RUNS:-9}
# The programs land in the bench folder of the build.
bin="$build/bench"
cores=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== views of a 6000x4000 edit, $cores workers unless /1, median of $runs (ms); load $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin/bench_region" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_filter='BM_' 2>/dev/null | awk '/_median/ {printf "%-40s %8s ms\n", $1, $2}'
echo "target: BM_Region/6000/4000/$cores at least 4x faster than BM_Whole/6000/4000/$cores"

base=${BASE:-8009ff1}
# The base tree is laid out like a checkout with its build folder inside, so ccache's relative
# paths match those of other builds of the same sources.
tree="$root/build-bench-base"
mkdir -p "$tree"
git -C "$root" archive "$base" | tar -x -C "$tree"
cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLENSMERE_BENCH=ON \
  -DLENSMERE_TESTS=OFF >/dev/null
cmake --build "$tree/build" -j "${BENCH_JOBS:-4}" --target bench_render >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
echo "== editor whole-frame chain (bench_render BM_Whole, all cores), before ($base) and after, alternating, median of $runs (ms)"
filter='BM_Whole/(1800/1200|6000/4000)/'"$cores"'/'
for side in before after before after; do
  binary="$bin/bench_render"
  [ "$side" = before ] && binary="$tree/build/bench/bench_render"
  "$binary" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_filter="$filter" \
    2>/dev/null | awk -v side="$side" '/_median/ {printf "%-6s %-40s %8s ms\n", side, $1, $2}'
done
