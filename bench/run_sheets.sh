#!/usr/bin/env bash
# The work sheets' speed, offscreen with the software renderer, in one run:
#  - a 2-s quality drag on the export sheet over an edited 24-MP JPEG: longest GUI stall (target <= 16 ms), against
#    the same drag over a 1-MP JPEG (target within 1.2x), and the estimates per pause (target: one);
#  - the duplicate finder opened over 500 groups against 5 groups (target within 1.5x);
#  - a batch export of BENCH_SHEETS_FILES JPEGs (default 200, 1600x1200): GUI stall with the window (target
#    <= 16 ms) and wall time against the run without a window (target within 1.05x).
# Usage: bench/run_sheets.sh [build-dir]   (photos in bench/out/sheets-*, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_sheets make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
files=${BENCH_SHEETS_FILES:-200}
photos() {  # folder count width height
  if [ ! -f "$1/.done" ]; then rm -rf "$1"; "$build/bench/make_photos" "$1" "$2" "$3" "$4"; touch "$1/.done"; fi
}
photos "$root/bench/out/sheets-24mp" 1 6000 4000
photos "$root/bench/out/sheets-1mp" 1 1155 866
photos "$root/bench/out/sheets-batch-$files" "$files" 1600 1200
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/rt" XDG_CONFIG_HOME="$scratch/c" XDG_DATA_HOME="$scratch/d"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
bench="$build/bench/bench_sheets"
echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- quality drag"
"$bench" drag "$(ls "$root"/bench/out/sheets-24mp/*.jpg | head -1)" 2>/dev/null
"$bench" drag "$(ls "$root"/bench/out/sheets-1mp/*.jpg | head -1)" 2>/dev/null
echo "-- duplicate finder"
"$bench" duplicates 5 2>/dev/null
"$bench" duplicates 500 2>/dev/null
echo "-- batch export of $files files, alternating"
"$bench" batch "$root/bench/out/sheets-batch-$files" bare 3 2>/dev/null
"$bench" batch "$root/bench/out/sheets-batch-$files" window 3 2>/dev/null
