#!/usr/bin/env bash
# The feedback body, post and paste beside their floors (memcpy, curl -F to the same loopback stub, PNG
# encoding), and the version viewer's longest main-thread gap while five viewers reload five 2 MiB logs
# (bench/bench_feedback.cpp). Usage: bench/run_feedback.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_feedback >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/bench_feedback"
