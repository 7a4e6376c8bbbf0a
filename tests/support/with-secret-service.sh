#!/bin/sh
# Runs a test program with an unlocked Secret Service of its own: called inside dbus-run-session, it
# gives gnome-keyring private data and runtime folders, unlocks a fresh login keyring and starts the
# program. Without a bus or a keyring daemon the program's tests fail; nothing is skipped.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'kest-test-keyring' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
