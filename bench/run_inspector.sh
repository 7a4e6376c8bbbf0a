#!/usr/bin/env bash
# The Adjust tab's sliders on the 1800-pixel preview base of a 24-MP JPEG (6000x4000, bench/make_photos), in one
# run: each slider from its new value to the stage's picture replaced, beside the render engine alone on the same
# base and edit (targets: tone and colour <= 16 ms, detail <= 40 ms, both within 1.15x of the engine), then a
# 30-value drag's undo steps and the resident size over 1,000 values.
# BENCH_RUNS values per slider (default 25).
# Usage: bench/run_inspector.sh [build-dir]   (data in bench/out/inspector, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" -j4 --target bench_inspector make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
data="$root/bench/out/inspector"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" 1 6000 4000
  touch "$data/.done"
fi
photo=$(ls "$data"/*.jpg | head -1)
export QT_QPA_PLATFORM=offscreen
echo "== $(basename "$photo") 6000x4000, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_inspector" sliders "$photo" "${BENCH_RUNS:-25}" 2>/dev/null
"$build/bench/bench_inspector" drag "$photo" 1000 2>/dev/null
