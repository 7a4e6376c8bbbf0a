#!/usr/bin/env bash
# The agent beside its floors: the 14-step tool loop against the same HTTP exchanges back to back, the page
# snapshot against a bare querySelectorAll('*') walk on 5,000 elements, the feature print of a 24-MP image
# against the perceptual hash alone (bench/bench_agent.cpp). Usage: bench/run_agent.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_agent >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$build/bench/bench_agent" 2> "$scratch/stderr" || { cat "$scratch/stderr"; exit 1; }
