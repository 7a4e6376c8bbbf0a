#!/usr/bin/env bash
# The kit's desktop pieces in one run:
#  - a 40-item menu refreshed on opening (target <= 1 ms);
#  - 1,000 keychain store+lookup round trips off the GUI thread (none on it), beside `secret-tool
#    store` and `secret-tool lookup` in a loop (target <= 1.3x), on a private session bus and keyring;
#  - a global hot key pressed with xdotool under Xvfb, press to action, beside a bare xcb client
#    that grabs the same key (target <= 1.2x).
# BENCH_ROUNDS keychain round trips (default 1000), BENCH_PRESSES hot-key presses (default 50).
# Usage: bench/run_suite_desktop.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" -j4 --target bench_suite_desktop >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
bench="$build/bench/bench_suite_desktop"
rounds=${BENCH_ROUNDS:-1000}
presses=${BENCH_PRESSES:-50}
echo "== $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$bench" menu

echo "-- keychain ($rounds round trips)"
dbus-run-session -- sh -c '
  scratch=$(mktemp -d); export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  printf bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  QT_QPA_PLATFORM=offscreen "$1" keychain "$2"
  start=$(date +%s%N)
  i=0
  while [ $i -lt "$2" ]; do
    printf "secret-$i" | secret-tool store --label=bench service kest.bench.cli account account
    secret-tool lookup service kest.bench.cli account account >/dev/null
    i=$((i + 1))
  done
  echo "secret-tool: $2 store+lookup round trips in $(( ($(date +%s%N) - start) / 1000000 )) ms"
  rm -rf "$scratch"' sh "$bench" "$rounds" 2>&1 | grep -v "fd limit"

echo "-- hot key ($presses presses)"
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")" XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb "$bench" hotkey "$presses" 2>/dev/null
QT_QPA_PLATFORM=xcb "$bench" hotkey-bare "$presses" 2>/dev/null
