#!/usr/bin/env bash
# The suite's live status beside its floors, in one run: the memory summary, 53 live tiles, a status
# publish, the liveness probes of a fresh read and the file reads of 600 widget frames.
# Usage: bench/run_suite_status.sh [build-dir] [rounds]
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target bench_suite_status >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch" \
  "$build/bench/bench_suite_status" "${2:-31}"
