#!/usr/bin/env bash
# The batch rename and creative outputs sheets, in one run under Xvfb:
#  - rename "{date}_{camera}" over 2,000 JPEGs (Exif camera and date; bench/make_photos): the sheet's first preview
#    beside the rename service alone (target <= 1.2x), then later keystrokes (target <= 16 ms, and <= 1.5x of
#    keystrokes on a pattern without metadata tokens);
#  - a contact sheet of 200 of those files: the longest main-thread stall with the sheet open in a window
#    (target <= 16 ms) and the wall time beside the same job without a window (target <= 1.05x), with the
#    default GL scene graph and with the software one.
# BENCH_PHOTOS files (default 2000), BENCH_SIZE "w h" (default "2400 1600"), BENCH_DISPLAY (default :85).
# Usage: bench/run_rename_sheet.sh [build-dir]   (data in bench/out/rename-<count>, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_rename_sheet make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-2000}
read -r width height <<<"${BENCH_SIZE:-2400 1600}"
data="$root/bench/out/rename-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" "$width" "$height"
  exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-12" \
        -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" mo "$data"/*.jpg
  touch "$data/.done"
fi
display=${BENCH_DISPLAY:-:85}
scratch=$(mktemp -d)
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat "$data"/*.jpg >/dev/null  # warm the page cache for every contender alike
bench="$build/bench/bench_rename_sheet"

echo "== $count files of ${width}x$height, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- rename preview: first (target <= 1.2x the service), keystrokes (<= 16 ms, <= 1.5x a plain pattern)"
"$bench" rename "$data" 2>/dev/null
echo "-- contact sheet of 200 files (targets: stall <= 16 ms with the sheet open, wall <= 1.05x without a window)"
"$bench" creative "$data" "$scratch/sheet.pdf" 2>/dev/null
echo "-- the same with Qt Quick's software scene graph (repaints only what changed; Xvfb's GL is a CPU rasteriser)"
QT_QUICK_BACKEND=software "$bench" creative "$data" "$scratch/sheet.pdf" 2>/dev/null
