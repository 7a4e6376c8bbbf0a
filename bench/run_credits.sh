#!/usr/bin/env bash
# The credits account beside its floors (QJsonDocument alone, an atomic write without the lock, curl to the
# same loopback stub), the cancel latency of a waiting sign-in and the descriptor count after 1,000 sign-ins
# (bench/bench_credits.cpp). Usage: bench/run_credits.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_credits >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/bench_credits"
