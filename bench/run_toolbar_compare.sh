#!/usr/bin/env bash
# The studio toolbar and the compare view on a folder of 24-MP camera-like JPEGs (6000x4000;
# bench/make_photos), in one run:
#  - the toolbar's item states recomputed after a view-model change (target <= 50 us);
#  - entering 4-Up until all four panes show, beside `vipsthumbnail -s 1600` of the same four files
#    run in parallel (target <= 1.2x; no decode on the main thread), then layout switches with the
#    panes cached (target: no decode);
#  - a burst of gain changes in Pixel Diff with B cached (target <= 30 ms to the newest difference,
#    only the newest applied last);
#  - a blink flip (target: within the next frame, no decode);
#  - Copy of an edited 24-MP image: the full-resolution render and the clipboard hand-over, apart.
# BENCH_RUNS repetitions of the 4-Up entry (default 5). BENCH_DATA names an existing folder instead.
# Usage: bench/run_toolbar_compare.sh [build-dir]   (data in bench/out/toolbar-compare, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" -j4 --target bench_toolbar_compare make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
runs=${BENCH_RUNS:-5}
data="${BENCH_DATA:-$root/bench/out/toolbar-compare}"
if [ -z "${BENCH_DATA:-}" ] && [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" 8 6000 4000
  touch "$data/.done"
fi
export QT_QPA_PLATFORM=offscreen
bench="$build/bench/bench_toolbar_compare"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null  # warm the page cache for every contender alike
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { date +%s%N; }
field() { sed "s/.*$1=\([0-9.]*\).*/\1/"; }

echo "== $(ls "$data"/*.jpg | wc -l) files of 6000x4000, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- toolbar item states after a view-model change (target <= 50 us)"
"$bench" toolbar "$data" 2>/dev/null

echo "-- entering 4-Up (target <= 1.2x vipsthumbnail -s 1600 of the four files in parallel), medians of $runs"
ours=$(for _ in $(seq "$runs"); do "$bench" fourup "$data" 2>/dev/null | tee -a "$out/fourup.log" | field to_all_four_ms; done | median)
tail -1 "$out/fourup.log"
# The four files the panes show: the first (A, opened) and the next three.
four=$(ls "$data"/*.jpg | sort | head -4)
floor=$(for _ in $(seq "$runs"); do rm -rf "$out/t"; mkdir "$out/t"; t0=$(ms)
  echo "$four" | xargs -P4 -n 1 vipsthumbnail -s 1600 -o "$out/t/%s.jpg"
  t1=$(ms); echo $(( (t1 - t0) / 1000000 )); done | median)
echo "4-Up all four panes $ours ms; vipsthumbnail -s 1600 of four in parallel $floor ms; ratio $(echo "scale=2; $ours/$floor" | bc)"

echo "-- gain changes in Pixel Diff with B cached (target <= 30 ms, only the newest applied)"
"$bench" diffgain "$data" 2>/dev/null
echo "-- blink flip (target: next frame, no decode)"
"$bench" blink "$data" 2>/dev/null
echo "-- Copy of an edited 24-MP image"
"$bench" copy "$data" 2>/dev/null
