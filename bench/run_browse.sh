#!/usr/bin/env bash
# The browsing views under Xvfb (software renderer; set QT_QUICK_BACKEND= and LIBGL_ALWAYS_SOFTWARE=1 with
# BENCH_RHI=1 for llvmpipe through OpenGL), in one run:
#  - grid and strip flicked end to end over BENCH_PHOTOS files (default 2000; 640x480 JPEGs made once):
#    frame times (target p95 <= 16.7 ms), delegates alive (also at 10,000 entries), provider cache;
#  - peak resident size with every thumbnail shown once (target < 1 GB);
#  - one grid search keystroke (target <= 2 ms);
#  - an idle window with the moving ground (target <= 10% of one core) and with each stop (no frames).
# Usage: bench/run_browse.sh [build-dir]   (data in bench/out/browse-<count>, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_browse >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-2000}
data="$root/bench/out/browse-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_browse" make "$data" "$count"
  touch "$data/.done"
fi
if [ "${BENCH_RHI:-0}" = 1 ]; then export QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1; else export QT_QUICK_BACKEND=software; fi
export QT_QPA_PLATFORM=xcb
run() { xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/bench_browse" "$@" 2>/dev/null; }
echo "== browse, $count files, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); backend ${QT_QUICK_BACKEND:-rhi-opengl}"
case "${BENCH_ONLY:-all}" in
  all) run flick "$data"; run search "$data"; run ground "${BENCH_SECONDS:-5}" ;;
  ground) run ground "${BENCH_SECONDS:-5}" ;;
  *) run "$BENCH_ONLY" "$data" ;;
esac
