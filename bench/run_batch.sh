#!/usr/bin/env bash
# The batch pipeline on generated 12-megapixel JPEGs (4000 × 3000) with a recipe of tone, studio
# backdrop (2000 × 2000 canvas, shadows, text) and 2× upscale, written as JPEG:
#  - one file at a time on one core (the process pinned to one CPU with taskset, libvips held to
#    one thread), the seconds per file;
#  - the same with a window of all cores (skipped with BENCH_PARALLEL=0), the ratio against the
#    0.7 × cores goal;
#  - the peak resident memory of each run (/usr/bin/time -f %M).
# BENCH_BEFORE=<checkout> runs that checkout's pipeline too, in the same run on the same files, one
# after the other, so two revisions are compared under the same load.
# Usage: bench/run_batch.sh [build-dir]   (data in bench/out/batch12, reused between runs)
#   BENCH_COUNT files (50), BENCH_CPU the CPU of the one-core run (0), BENCH_VIPS_THREADS (1)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target bench_batch make_photos >/dev/null
binaries=("$build/bench/bench_batch")
labels=("this tree")
if [[ -n "${BENCH_BEFORE:-}" ]]; then
  before="$(cd "$BENCH_BEFORE" && pwd)"
  cmake -S "$before" -B "$before/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLENSMERE_BENCH=ON \
    -DLENSMERE_TESTS=OFF >/dev/null
  cmake --build "$before/build-bench" --target bench_batch >/dev/null
  binaries+=("$before/build-bench/bench/bench_batch")
  labels+=("$before")
fi
data="$root/bench/out/batch12"
count=${BENCH_COUNT:-50}
"$build/bench/make_photos" "$data" "$count" 4000 3000
cores=$(nproc)
cpu=${BENCH_CPU:-0}
export VIPS_CONCURRENCY=${BENCH_VIPS_THREADS:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null  # warm the page cache for every run alike

run() {  # run <binary> <label> <window> [pin]: prints "<seconds> <peak MB>"
  rm -rf "$out/$2"
  local pin=()
  [[ -n "${4:-}" ]] && pin=(taskset -c "$4")
  /usr/bin/time -f '%M' -o "$out/$2.rss" "${pin[@]}" "$1" "$data" "$out/$2" "$3" >"$out/$2.log"
  echo "$(cut -d' ' -f3 "$out/$2.log") $(( $(tail -1 "$out/$2.rss") / 1024 ))"
}

echo "== batch pipeline: $count files of 4000x3000, tone + backdrop + 2x upscale, VIPS_CONCURRENCY=$VIPS_CONCURRENCY; load $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!binaries[@]}"; do
  read -r serial serial_mb < <(run "${binaries[$i]}" "serial$i" 1 "$cpu")
  awk -v s="$serial" -v n="$count" -v m="$serial_mb" -v l="${labels[$i]}" -v c="$cpu" \
    'BEGIN { printf "%s: one at a time on CPU %d: %.2f s, %.2f s per file, peak %d MB\n", l, c, s, s / n, m }'
  if [[ "${BENCH_PARALLEL:-1}" != 0 ]]; then
    read -r parallel parallel_mb < <(run "${binaries[$i]}" "parallel$i" "$cores")
    awk -v s="$serial" -v p="$parallel" -v c="$cores" -v m="$parallel_mb" -v l="${labels[$i]}" 'BEGIN {
      ratio = s / p; goal = 0.7 * c
      printf "%s: all %d cores: %.2f s, peak %d MB, speed-up %.2fx (goal %.1fx: %s)\n", l, c, p, m, ratio, goal,
        (ratio >= goal ? "met" : "NOT met") }'
  fi
done
