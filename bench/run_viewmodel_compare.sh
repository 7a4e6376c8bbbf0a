#!/usr/bin/env bash
# The editor view model's culling and compare work on a folder of camera-like JPEGs (4000x3000;
# bench/make_photos), in one run:
#  - the folder focus scan beside its floor `vipsthumbnail -s 720` over all cores (xargs -P$(nproc)),
#    and the longest main-thread gap while it runs (target <= 16 ms);
#  - the duplicate scan beside `vipsthumbnail -s 160` over all cores and `lensmere-cli duplicates`,
#    and the same gap;
#  - filteredGridIndices per keystroke with search, rating and label filters (median <= 1 ms);
#  - an undo push with 200 markup items (<= 0.5 ms);
#  - compare-layout switches with the four panes cached (no decode);
#  - a difference-gain change with B cached at 1600 px (<= 30 ms, off the main thread).
# BENCH_PHOTOS files (default 300; 2000 for the full run), BENCH_RUNS repetitions of the timed
# scans (default 3). BENCH_DATA names an existing folder of such files instead of generating one.
# Usage: bench/run_viewmodel_compare.sh [build-dir]   (data in bench/out/viewmodel-<count>, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_viewmodel_compare make_photos lensmere-cli >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-300}
runs=${BENCH_RUNS:-3}
cores=$(nproc)
data="${BENCH_DATA:-$root/bench/out/viewmodel-$count}"
if [ -z "${BENCH_DATA:-}" ] && [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" 4000 3000
  touch "$data/.done"
fi
count=$(ls "$data"/*.jpg | wc -l)
export QT_QPA_PLATFORM=offscreen
bench="$build/bench/bench_viewmodel_compare"
cli=$(find "$build" -name lensmere-cli -type f -perm -u+x | head -1)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null  # warm the page cache for every contender alike
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { date +%s%N; }
field() { sed "s/.*$1=\([0-9.]*\).*/\1/"; }
floor() {  # median ms of vipsthumbnail -s $1 over all cores
  for _ in $(seq "$runs"); do rm -rf "$out/t"; mkdir "$out/t"; t0=$(ms)
    ls "$data"/*.jpg | xargs -P"$cores" -n 16 vipsthumbnail -s "$1" -o "$out/t/%s.jpg"
    t1=$(ms); echo $(( (t1 - t0) / 1000000 )); done | median
}

echo "== $count files of 4000x3000, $cores cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- folder focus scan (target <= 1.2x vipsthumbnail -s 720; main-thread gap <= 16 ms), medians of $runs"
ours=$(for _ in $(seq "$runs"); do "$bench" focus "$data" 2>/dev/null | tee -a "$out/focus.log" | field wall_ms; done | median)
gap=$(field longest_main_thread_gap_ms <"$out/focus.log" | sort -n | tail -1)
busy=$(field main_thread_busy_ms <"$out/focus.log" | sort -n | tail -1)
tail -1 "$out/focus.log"
f720=$(floor 720)
echo "focus scan $ours ms; vipsthumbnail -s 720 $f720 ms; ratio $(echo "scale=2; $ours/$f720" | bc); worst main-thread gap $gap ms (its own work at most $busy ms)"

echo "-- duplicate scan (targets <= 1.2x vipsthumbnail -s 160, <= 1.1x lensmere-cli duplicates; gap <= 16 ms)"
ours=$(for _ in $(seq "$runs"); do "$bench" duplicates "$data" 2>/dev/null | tee -a "$out/dup.log" | field wall_ms; done | median)
gap=$(field longest_main_thread_gap_ms <"$out/dup.log" | sort -n | tail -1)
busy=$(field main_thread_busy_ms <"$out/dup.log" | sort -n | tail -1)
tail -1 "$out/dup.log"
f160=$(floor 160)
tcli=$(for _ in $(seq "$runs"); do t0=$(ms); "$cli" duplicates "$data" --json >/dev/null 2>&1; t1=$(ms)
         echo $(( (t1 - t0) / 1000000 )); done | median)
echo "duplicate scan $ours ms; vipsthumbnail -s 160 $f160 ms (ratio $(echo "scale=2; $ours/$f160" | bc));" \
     "lensmere-cli duplicates $tcli ms (ratio $(echo "scale=2; $ours/$tcli" | bc)); worst main-thread gap $gap ms (its own work at most $busy ms)"

echo "-- grid filter per keystroke (target median <= 1 ms)"
"$bench" filter "$data" 2>/dev/null
echo "-- undo push with 200 markup items (target <= 0.5 ms)"
"$bench" undo 2>/dev/null
echo "-- compare-layout switch with the four panes cached (target: no decode)"
"$bench" layout "$data" 2>/dev/null
echo "-- difference-gain change with B cached (target <= 30 ms at 1600 px, off the main thread)"
"$bench" diffgain "$data" 2>/dev/null
