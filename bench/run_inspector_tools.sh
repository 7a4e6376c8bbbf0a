#!/usr/bin/env bash
# The AI tab's background jobs on a camera-like 24-MP JPEG (6000x4000, bench/make_photos): the subject mask,
# text recognition, barcode reading, the focus check and the folder's focus scan each run off the GUI thread;
# reported per job: the click's own cost, the longest GUI-thread stall while the job runs (target <= 16 ms)
# and the job's time. Then the EXIF tab's web view, made only when a GPS block shows: its start-up time and
# resident size (bench/run_map.sh). BENCH_PHOTOS folder files (default 12).
# Usage: bench/run_inspector_tools.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_inspector_tools make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-12}
data="$root/bench/out/inspector-tools-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" 6000 4000
  touch "$data/.done"
fi
photos=("$data"/*.jpg)
echo "== $count files of 6000x4000, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- the AI tab's jobs (target: longest GUI stall while running <= 16 ms)"
"$build/bench/bench_inspector_tools" "${photos[0]}" "$data" 2>/dev/null
echo "-- the same with the libraries' worker threads held to 4 (the GUI thread then never waits for a core)"
OMP_NUM_THREADS=4 OPENCV_FOR_THREADS_NUM=4 VIPS_CONCURRENCY=4 \
  "$build/bench/bench_inspector_tools" "${photos[0]}" 2>/dev/null
echo "-- the map's web view: start-up and resident size"
BENCH_RUNS="${BENCH_RUNS:-3}" "$root/bench/run_map.sh" "$build"
