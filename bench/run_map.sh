#!/usr/bin/env bash
# The embedded location map's start-up time and resident size (bench/bench_map.cpp), BENCH_RUNS fresh
# processes (default 5) under xvfb-run, each against its own loopback stub of the map service.
# Usage: bench/run_map.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_map >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for run in $(seq "${BENCH_RUNS:-5}"); do
  xvfb-run -a -s "-screen 0 640x480x24" "$build/bench/bench_map" 2>/dev/null | sed "s/^/run $run: /"
done
