#!/usr/bin/env bash
# The suite's sibling tools and commands beside their floors, in one run: spawning, streaming 1 GB,
# the tool search, a command through the bus's file, the session-bus signal and the widgets' idle CPU.
# Usage: bench/run_suite_commands.sh [build-dir] [rounds]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target bench_suite_commands >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
  dbus-run-session -- "$build/bench/bench_suite_commands" "${2:-7}"
