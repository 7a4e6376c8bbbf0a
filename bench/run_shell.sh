#!/usr/bin/env bash
# The window's speed under Xvfb, in one run:
#  - an 1800-pixel edit to a new frame on screen (target <= 4 ms) and the resident size over 1,000 refreshes
#    (flat), with the software renderer and with OpenGL (Mesa under Xvfb);
#  - a held right arrow at 30 repeats/s over BENCH_SHELL_PHOTOS files (default 2000): repeats dropped while a
#    load runs, the image at most one load behind;
#  - the program started with a file argument until its image is on screen (target <= 1 s), by polling the
#    screen (resolution: one screenshot, about 30 ms).
# Usage: bench/run_shell.sh [build-dir]   (photos in bench/out/shell-<count>, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_shell make_photos Lensmere >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_SHELL_PHOTOS:-2000}
refreshes=${BENCH_SHELL_REFRESHES:-1000}
data="$root/bench/out/shell-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" 1600 1200
  touch "$data/.done"
fi
scratch=$(mktemp -d)
display=:$(( 400 + $$ % 200 ))
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/rt" XDG_CONFIG_HOME="$scratch/c" XDG_DATA_HOME="$scratch/d"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done

echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- texture update, software renderer"
QT_QUICK_BACKEND=software "$build/bench/bench_shell" texture "$refreshes" 2>/dev/null
echo "-- texture update, OpenGL (Mesa)"
QSG_RHI_BACKEND=opengl "$build/bench/bench_shell" texture "$refreshes" 2>/dev/null
echo "-- held arrow key"
"$build/bench/bench_shell" repeat "$data" "${BENCH_SHELL_REPEATS:-300}" 2>/dev/null

echo "-- start with a file argument to its image on screen (5 runs)"
photos=("$data"/*.jpg)
first=${photos[0]}
for run in 1 2 3 4 5; do
  t0=$(date +%s%N)
  "$build/src/LensmereApp/Lensmere" "$first" >/dev/null 2>&1 &
  app=$!
  shown=""
  for _ in $(seq 200); do
    pixel=$(import -window root -crop 1x1+480+400 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' || true)
    # Neither the bare server (black) nor the stage's backdrop (#16171B).
    if [ -n "$pixel" ] && [ "$pixel" != "#000000" ] && [ "$pixel" != "#16171B" ]; then shown=1; break; fi
  done
  t1=$(date +%s%N)
  kill "$app"; wait "$app" 2>/dev/null || true
  if [ -n "$shown" ]; then echo "run $run: image on screen after $(( (t1 - t0) / 1000000 )) ms"
  else echo "run $run: image not seen within $(( (t1 - t0) / 1000000 )) ms"; fi
done
