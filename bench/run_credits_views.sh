#!/usr/bin/env bash
# The credits views (bench/bench_credits_views.cpp), in one run under Xvfb with Qt Quick's software scene
# graph: formatting 100,000 amounts beside ICU's decimal formatter alone (target <= 1.5x), and the longest
# main-thread stall while account changes redraw the pill and its open popover (target <= 4 ms): balance
# changes alone, then with a warning and the error box coming and going.
# BENCH_DISPLAY (default :87). Usage: bench/run_credits_views.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_credits_views >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
display=${BENCH_DISPLAY:-:87}
scratch=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_credits_views" 2>/dev/null
