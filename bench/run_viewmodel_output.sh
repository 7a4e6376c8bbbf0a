#!/usr/bin/env bash
# The editor's output roads on camera-like 24-MP JPEGs (6000x4000, bench/make_photos), in one run:
#  - ten typed export widths on an edited image (full-size renders counted: one per edit state),
#    and the JPEG estimate after the pause;
#  - save in place of an edited image: render and encode apart, beside `vips copy in out[Q=92]`;
#  - batch export to 1920-px JPEG over all cores, beside `vipsthumbnail -s 1920` under xargs -P$(nproc);
#  - the contact sheet beside `lensmere-cli contact-sheet` on the same folder;
#  - an edited 100-frame 1000x800 GIF shown frame by frame (target <= 16 ms each) and the peak RSS.
# BENCH_PHOTOS files (default 40; the full run is 200). Usage: bench/run_viewmodel_output.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_viewmodel_output make_photos lensmere-cli >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-40}
cores=$(nproc)
data="$root/bench/out/viewmodel-output-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" 6000 4000
  touch "$data/.done"
fi
export QT_QPA_PLATFORM=offscreen
bench="$build/bench/bench_viewmodel_output"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null
ms() { date +%s%N; }
photos=("$data"/*.jpg)
first="${photos[0]}"

echo "== $count files of 6000x4000, $cores cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- typing sizes and the estimate (target: one full render per edit state; estimate <= 1 s after the pause)"
"$bench" estimate "$first" 2>/dev/null
echo "-- save of an edited 24-MP JPEG (target: encode <= 1.3x vips copy [Q=92])"
"$bench" save "$first" "$out/copy.jpg" 2>/dev/null
t0=$(ms); vips copy "$first" "$out/vips.jpg[Q=92]"; t1=$(ms)
echo "vips copy [Q=92] (decode included): $(( (t1 - t0) / 1000000 )) ms"
echo "-- batch export to 1920-px JPEG (target <= 1.5x vipsthumbnail -s 1920 over all cores)"
"$bench" batch "$data" "$out/batch" 2>/dev/null
mkdir -p "$out/vt"; t0=$(ms)
ls "$data"/*.jpg | xargs -P"$cores" -n 1 vipsthumbnail -s 1920 -o "$out/vt/%s.jpg[Q=88]"
t1=$(ms); echo "vipsthumbnail -s 1920, xargs -P$cores: $(( (t1 - t0) / 1000000 )) ms"
echo "-- contact sheet (target <= 1.1x lensmere-cli contact-sheet)"
"$bench" sheet "$data" "$out/sheet.pdf" 2>/dev/null
t0=$(ms); "$build/src/LensmereCLI/lensmere-cli" contact-sheet "$data" -o "$out/cli.pdf" >/dev/null; t1=$(ms)
echo "lensmere-cli contact-sheet: $(( (t1 - t0) / 1000000 )) ms"
echo "-- an edited 100-frame 1000x800 GIF (target: each frame <= 16 ms; RSS within 1 GiB of frames)"
[ -f "$root/bench/out/play-100.gif" ] || "$bench" makegif "$root/bench/out/play-100.gif"
"$bench" play "$root/bench/out/play-100.gif" 2>/dev/null
