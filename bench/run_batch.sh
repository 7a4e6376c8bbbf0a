#!/usr/bin/env bash
# The batch pipeline, one file at a time and with all cores, on 50 generated 12-megapixel JPEGs
# (4000 × 3000) with a recipe of tone, studio backdrop (2000 × 2000 canvas, shadows, text) and 2×
# upscale, written as JPEG. Prints both wall times, their ratio against the 0.7 × cores goal, and the
# peak resident memory of each run (/usr/bin/time -f %M).
# libvips' own worker threads are held to one (VIPS_CONCURRENCY=1) in both runs, so "one at a time"
# is one core and the ratio measures the pipeline's spreading of files over cores; BENCH_VIPS_THREADS
# sets another value for both runs.
# Usage: bench/run_batch.sh [build-dir]   (data in bench/out/batch12, reused between runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target bench_batch make_photos >/dev/null
data="$root/bench/out/batch12"
count=${BENCH_COUNT:-50}
"$build/make_photos" "$data" "$count" 4000 3000
cores=$(nproc)
export VIPS_CONCURRENCY=${BENCH_VIPS_THREADS:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null  # warm the page cache for both runs alike

run() {  # run <label> <window>: prints "<seconds> <peak MB>"
  rm -rf "$out/$1"
  /usr/bin/time -f '%M' -o "$out/$1.rss" "$build/bench_batch" "$data" "$out/$1" "$2" >"$out/$1.log"
  echo "$(cut -d' ' -f3 "$out/$1.log") $(( $(tail -1 "$out/$1.rss") / 1024 ))"
}

echo "== batch pipeline: $count files of 4000x3000, tone + backdrop + 2x upscale, $cores cores, VIPS_CONCURRENCY=$VIPS_CONCURRENCY"
read -r serial serial_mb < <(run serial 1)
read -r parallel parallel_mb < <(run parallel "$cores")
echo "one at a time : ${serial} s, peak ${serial_mb} MB"
echo "all $cores cores  : ${parallel} s, peak ${parallel_mb} MB"
awk -v s="$serial" -v p="$parallel" -v c="$cores" 'BEGIN {
  ratio = s / p; goal = 0.7 * c
  printf "speed-up      : %.2fx (goal %.1fx: %s)\n", ratio, goal, (ratio >= goal ? "met" : "NOT met") }'
