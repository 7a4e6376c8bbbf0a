#!/usr/bin/env bash
# The Markup, Studio and background studio controls on the 1800-pixel preview base of one 24-MP JPEG
# (6000x4000, bench/make_photos), medians of BENCH_RUNS repetitions (default 9):
#  - a watermark keystroke and a padding slider tick to the published picture (target <= 16 ms);
#  - a bokeh slider tick at 55 px over a computed cut-out (target <= 40 ms);
#  - a markup tool change and a "Remove Last" (target <= 4 ms, previewRenders must stay 0).
# Usage: bench/run_inspector_tabs.sh [build-dir]   (data in bench/out/inspector-tabs, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_inspector_tabs make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
runs=${BENCH_RUNS:-9}
data="$root/bench/out/inspector-tabs"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" 1 6000 4000
  touch "$data/.done"
fi
echo "== one 6000x4000 JPEG, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
LENSMERE_BENCH_FOLDER="$data" "$build/bench/bench_inspector_tabs" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true 2>/dev/null |
  awk '/_median/ {c = $NF ~ /=/ ? $NF : ""; printf "%-44s %8s ms  %s\n", $1, $2, c}'
