#!/usr/bin/env bash
# Oriented decoding beside libvips' own tools, in one run on the same generated files:
#  - 220-pixel thumbnails of 200 camera-like 24-megapixel JPEGs (Exif, every fourth orientation 6),
#    one at a time and over all cores, beside vipsthumbnail one at a time and under xargs -P;
#  - the 1800-pixel preview decode of one file beside `vips thumbnail` and the floor `djpeg -scale 1/2`.
# Usage: bench/run_foundation.sh [build-dir]   (data in bench/out/, reused between runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target bench_decode make_photos >/dev/null
data="$root/bench/out/photos24"
count=${BENCH_COUNT:-200}
"$build/bench/make_photos" "$data" "$count" 6000 4000
if [ ! -f "$data/.exif-done" ]; then
  for f in "$data"/*.jpg; do
    exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-24 Pro" \
          -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" -M"set Exif.Photo.ISOSpeedRatings 400" \
          -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ExposureTime 1/250" \
          -M"set Exif.GPSInfo.GPSLatitudeRef N" -M"set Exif.GPSInfo.GPSLatitude 41/1 1/1 0/1" mo "$f"
  done
  touch "$data/.exif-done"
fi
cores=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ms() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
runs=${BENCH_RUNS:-3}

echo "== 220-pixel thumbnails, $count files of 6000x4000, $cores cores, median of $runs runs (ms per image)"
ours_serial=$(for i in $(seq "$runs"); do "$build/bench/bench_decode" serial "$data" 220 | sed 's/.*per_image_ms=//'; done | median)
peer_serial=$(for i in $(seq "$runs"); do
  t0=$(ms); vipsthumbnail -s 220 -o "$out/%s.jpg" "$data"/*.jpg; t1=$(ms)
  echo "scale=1; ($t1-$t0)/1000000/$count" | bc; done | median)
ours_par=$(for i in $(seq "$runs"); do "$build/bench/bench_decode" parallel "$data" 220 | sed 's/.*per_image_ms=//'; done | median)
peer_par=$(for i in $(seq "$runs"); do
  t0=$(ms); ls "$data"/*.jpg | xargs -P"$cores" -n 1 vipsthumbnail -s 220 -o "$out/%s.jpg"; t1=$(ms)
  echo "scale=1; ($t1-$t0)/1000000/$count" | bc; done | median)
rss=$( { /usr/bin/time -f '%M' "$build/bench/bench_decode" parallel "$data" 220 >/dev/null; } 2>&1 | tail -1)
echo "one at a time:  lensmere $ours_serial ms   vipsthumbnail $peer_serial ms   ratio $(echo "scale=2; $ours_serial/$peer_serial" | bc)"
echo "all cores:      lensmere $ours_par ms   xargs -P$cores vipsthumbnail $peer_par ms   ratio $(echo "scale=2; $ours_par/$peer_par" | bc)"
echo "peak memory of the all-cores folder run: $((rss / 1024)) MB"

one="$data/IMG_0001.jpg"
echo "== 1800-pixel preview decode of one file (ms)"
"$build/bench/bench_decode" one "$one" 1800 15
hyperfine -N -w 2 -r 15 --export-json "$out/h.json" \
  "vips thumbnail $one $out/p.v 1800" "djpeg -scale 1/2 -outfile $out/d.ppm $one" 2>/dev/null \
  | grep -E 'Benchmark|Time' || true
