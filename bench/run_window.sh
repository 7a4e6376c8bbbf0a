#!/usr/bin/env bash
# The real window beside the peer viewers, in one run, on one folder of 2,000 camera-like JPEGs of 4000x3000:
# each viewer runs in turn on its own Xvfb with openbox, and bench/window_probe watches a square inside its photo
# from the outside (the same measure for every viewer: the time until the square first shows the picture it
# settles on). For each viewer:
#  - launch with the first file until its photo is on screen: once into empty caches (first_ms, the first launch
#    after installing: shader and font caches are written then), and again, the measured launch (launch_ms), with
#    the caches the first one left, as every later launch finds them;
#  - the next photo at once after that (nothing read ahead yet: cold), then the next after a rest of 3 s (read
#    ahead, where the viewer reads ahead), medians;
#  - a held key for 4 s (the server's key repeat, 25 a second): how many different photos reached the screen;
#  - the peak resident size (VmHWM) after the session: launch, the taps, the held key, and 20 s more of a held
#    key through the folder with the thumbnails loading.
# Beside them, the view model alone on the same folder (bench_viewmodel navigate).
# The photos: 150 distinct scenes from bench/make_photos (libvips), with the camera fields set by exiv2, linked
# round-robin as 2,000 files (hard links: the same pixels, without 11 GB of copies; not committed: bench/out/window-2000).
# BENCH_COUNT files (default 2,000; a smaller set for a quick run), BENCH_RUNS taps per median (default 7), BENCH_VIEWERS (default "lensmere ristretto eog geeqie"),
# BENCH_LENSMERE another build's program to time in Lensmere's place (a before-and-after comparison).
# Usage: bench/run_window.sh [build-dir]   (a build folder given is used as it is configured, tests and all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${1:-}" ] && [ -f "$1/CMakeCache.txt" ]; then
  build="$(cd "$1" && pwd)"
else
  source "$(dirname "$0")/configure.sh" "${1:-}"
fi
log=$(mktemp)
cmake --build "$build" --target Lensmere window_probe make_photos bench_viewmodel >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_COUNT:-2000}
runs=${BENCH_RUNS:-7}
viewers=${BENCH_VIEWERS:-"lensmere ristretto eog geeqie"}
data="$root/bench/out/window-$count"
bases="$root/bench/out/window-bases"
if [ ! -f "$data/.done" ]; then
  "$build/bench/make_photos" "$bases" $((count < 150 ? count : 150)) 4000 3000
  exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-12" \
        -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" -M"set Exif.Photo.ISOSpeedRatings 200" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ExposureTime 1/250" mo "$bases"/*.jpg
  rm -rf "$data"
  mkdir -p "$data"
  mapfile -t scenes < <(ls "$bases"/*.jpg)
  for ((i = 0; i < count; i++)); do
    ln -f "${scenes[$((i % ${#scenes[@]}))]}" "$(printf '%s/IMG_%04d.jpg' "$data" $((i + 1)))"
  done
  touch "$data/.done"
fi
probe="$build/bench/window_probe"
out=$(mktemp -d)
cleanup() {
  for pidfile in "$out"/*.pid; do [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
first="$data/IMG_0001.jpg"

# A square inside each viewer's photo at its own default window size and place (1440x900 screen), the key that
# shows the next photo, and the command.
square() {
  case "$1" in
    lensmere) echo "540 420" ;; ristretto) echo "800 450" ;; eog) echo "630 480" ;; geeqie) echo "480 270" ;;
  esac
}
nextKey() { case "$1" in geeqie) echo space ;; *) echo Right ;; esac; }
program() {
  case "$1" in
    lensmere) echo "${BENCH_LENSMERE:-$build/src/LensmereApp/Lensmere}" ;; *) echo "$1" ;;
  esac
}

echo "== $count files of 4000x3000, $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$data"/*.jpg >/dev/null  # the page cache warm for every viewer alike
printf '%-10s %9s %10s %9s %11s %12s %9s\n' viewer first_ms launch_ms cold_ms ahead_ms held_frames peak_MB
for viewer in $viewers; do
  home="$out/$viewer"
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  exec {fd}< <(Xvfb -displayfd 1 -screen 0 1440x900x24 -nolisten tcp 2>/dev/null & echo $! >"$out/$viewer-xvfb.pid"; wait)
  read -r -u "$fd" display
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
         XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
  openbox >/dev/null 2>&1 &
  echo $! >"$out/$viewer-openbox.pid"
  sleep 2
  read -r x y < <(square "$viewer")
  key=$(nextKey "$viewer")
  firstLaunch=$("$probe" launch "$x" "$y" 48 1500 -- $(program "$viewer") "$first" 2>/dev/null)
  firstPid=$(sed 's/.*pid=\([0-9]*\).*/\1/' <<<"$firstLaunch")
  firstMs=$(sed 's/launch_ms=\([-0-9.]*\).*/\1/' <<<"$firstLaunch")
  sleep 2  # what the first launch writes to its caches after showing the photo
  kill "$firstPid" 2>/dev/null || true
  while kill -0 "$firstPid" 2>/dev/null; do sleep 0.2; done
  sleep 1
  launched=$("$probe" launch "$x" "$y" 48 1500 -- $(program "$viewer") "$first" 2>/dev/null)
  pid=$(sed 's/.*pid=\([0-9]*\).*/\1/' <<<"$launched")
  echo "$pid" >"$out/$viewer.pid"
  launch=$(sed 's/launch_ms=\([-0-9.]*\).*/\1/' <<<"$launched")
  cold=$("$probe" press "$key" "$x" "$y" 48 800 | sed 's/key_ms=//')
  ahead=$(for _ in $(seq "$runs"); do sleep 3; "$probe" press "$key" "$x" "$y" 48 800 | sed 's/key_ms=//'; done | median)
  sleep 2
  held=$("$probe" hold "$key" 4000 "$x" "$y" 48 | sed 's/frames=\([0-9]*\).*/\1/')
  "$probe" hold "$key" 20000 "$x" "$y" 48 >/dev/null
  sleep 3
  peak=$(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status")
  import -window root "$root/bench/out/window-$viewer.png" 2>/dev/null || true
  printf '%-10s %9s %10s %9s %11s %12s %9s\n' "$viewer" "$firstMs" "$launch" "$cold" "$ahead" "$held" "$peak"
  kill "$pid" 2>/dev/null || true
  kill "$(cat "$out/$viewer-openbox.pid")" "$(cat "$out/$viewer-xvfb.pid")" 2>/dev/null || true
  rm -f "$out/$viewer.pid" "$out/$viewer-openbox.pid" "$out/$viewer-xvfb.pid"
  sleep 1
done
echo "(screenshots of each viewer at the end of its session: bench/out/window-<viewer>.png)"

echo "-- the view model alone on the same folder (next image shown with its neighbours read ahead, and without)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_viewmodel" navigate "$data" 15 2>/dev/null
