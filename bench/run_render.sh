#!/usr/bin/env bash
# The render chain beside libvips on the same generated images, in one run:
#  - bench_render (Google Benchmark): our tone-and-colour chain and whole chain on 1800x1200, the
#    whole chain on 6000x4000, and the equivalent libvips pipeline in the same process (a linear
#    step, a saturation matrix, a radius-12 unsharp mask, a vignette multiply), medians;
#  - the peak memory of one whole-chain 24-megapixel render;
#  - the same libvips chain as `vips` commands on the same 1800x1200 pixels (intermediates in
#    memory-backed .v files), median wall time of the whole command chain.
# BENCH_BEFORE=<build folder of another revision's bench_render> times that binary too, interleaved
# run by run with this tree's, so the two revisions see the same load. BENCH_THREADS sets the thread
# count of the many-thread cases (all cores by default); BENCH_FILTER the benchmarks (default all);
# BENCH_CPUS pins the timed runs to those CPUs (taskset list), away from other work on the machine.
# Usage: bench/run_render.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_render >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
runs=${BENCH_RUNS:-9}
cores=$(nproc)
export QT_QPA_PLATFORM=offscreen

cores=${BENCH_THREADS:-$cores}
export BENCH_THREADS=$cores
filter=${BENCH_FILTER:-BM_}
echo "== render chain and in-process libvips peer, $cores threads unless /1, median of $runs (ms); load $(cut -d' ' -f1-3 /proc/loadavg)"
pin=()
[[ -n "${BENCH_CPUS:-}" ]] && pin=(taskset -c "$BENCH_CPUS")
times() {  # times <binary>: one median line per benchmark
  "${pin[@]}" "$1" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_filter="$filter" 2>/dev/null | awk '/_median/ {printf "%-52s %8s ms\n", $1, $2}'
}
if [[ -n "${BENCH_BEFORE:-}" ]]; then
  after=$(mktemp); before=$(mktemp)
  # One benchmark at a time from each binary, in turn.
  for name in $("$build/bench/bench_render" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null); do
    filter="^${name}\$" times "$build/bench/bench_render" >>"$after"
    filter="^${name}\$" times "$BENCH_BEFORE/bench/bench_render" >>"$before"
  done
  join -j1 <(sort "$after") <(sort "$before") | awk '{printf "%-44s now %8s ms   before %8s ms\n", $1, $2, $4}'
  rm -f "$after" "$before"
else
  times "$build/bench/bench_render"
fi
echo "== peak memory of one whole-chain render of 6000x4000 (limit: 4x the image's bytes)"
"$build/bench/bench_render" memory 2>/dev/null

work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_render" write "$work/photo.v" 1800 1200 2>/dev/null
# The vignette mask and the saturation matrix are made once, outside the timing.
vips xyz "$work/xy.v" 1800 1200
vips extract_band "$work/xy.v" "$work/x.v" 0
vips extract_band "$work/xy.v" "$work/y.v" 1
vips linear "$work/x.v" "$work/dx.v" -- 1 -900
vips linear "$work/y.v" "$work/dy.v" -- 1 -600
vips multiply "$work/dx.v" "$work/dx.v" "$work/dx2.v"
vips multiply "$work/dy.v" "$work/dy.v" "$work/dy2.v"
vips add "$work/dx2.v" "$work/dy2.v" "$work/d2.v"
vips linear "$work/d2.v" "$work/mask.v" -- "$(echo "-0.5/(900^2+600^2)" | bc -l)" 1
printf '3 3\n0.9 0.08 0.02\n0.05 0.92 0.03\n0.04 0.06 0.9\n' > "$work/sat.mat"

chain() {
  vips extract_band "$work/photo.v" "$work/rgb.v" 0 --n 3
  vips linear "$work/rgb.v" "$work/a.v" "1.25 1.25 1.25" "5 5 5"
  vips recomb "$work/a.v" "$work/b.v" "$work/sat.mat"
  vips gaussblur "$work/b.v" "$work/blur.v" 12 --precision "$1"
  vips subtract "$work/b.v" "$work/blur.v" "$work/detail.v"
  vips linear "$work/detail.v" "$work/detail2.v" 0.45 0
  vips add "$work/b.v" "$work/detail2.v" "$work/sharp.v"
  vips multiply "$work/sharp.v" "$work/mask.v" "$work/lit.v"
  vips cast "$work/lit.v" "$work/out.v" uchar
}
ms() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "== libvips command chain on the same 1800x1200 pixels (9 commands, .v files in $(dirname "$work")), median of $runs (ms)"
for precision in float approximate; do
  t=$(for i in $(seq "$runs"); do t0=$(ms); chain "$precision"; t1=$(ms); echo $(( (t1 - t0) / 1000000 )); done | median)
  echo "vips CLI chain, gaussblur precision $precision: $t ms"
done
