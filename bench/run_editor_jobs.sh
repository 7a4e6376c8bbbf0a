#!/usr/bin/env bash
# The editor's jobs on a 24-MP JPEG (6000x4000, bench/make_photos), in one run: a 60-tick slider drag with tone,
# detail, the studio frame and the background studio on (the GUI thread's longest stall, and the last tick to its
# finished picture beside the same chain alone), then again with 15 busy processes beside it; a save in place
# and an export to each format (longest stall, wall time); the next image with nothing read ahead; a barcode scan.
# Usage: bench/run_editor_jobs.sh [build-dir]   (data in bench/out/editor_jobs, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" -j4 --target bench_editor_jobs make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
data="$root/bench/out/editor_jobs"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" 3 6000 4000
  touch "$data/.done"
fi
photo=$(ls "$data"/*.jpg | head -1)
export QT_QPA_PLATFORM=offscreen
echo "== $(basename "$photo") 6000x4000, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_editor_jobs" drag "$photo" 60 2>/dev/null
busy=()
for _ in $(seq 15); do bash -c 'while :; do :; done' & busy+=("$!"); done
echo "== with 15 busy processes; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_editor_jobs" drag "$photo" 60 2>/dev/null || true
kill "${busy[@]}"
wait "${busy[@]}" 2>/dev/null || true
"$build/bench/bench_editor_jobs" save "$photo" 2>/dev/null
"$build/bench/bench_editor_jobs" next "$data" 2>/dev/null
"$build/bench/bench_editor_jobs" codes "$photo" 2>/dev/null
