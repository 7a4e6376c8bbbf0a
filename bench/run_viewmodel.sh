#!/usr/bin/env bash
# The editor view model on a folder of camera-like JPEGs (4000x3000, Exif camera fields, every
# fourth frame orientation 6; bench/make_photos), in one run:
#  - openURLs of the folder until the preview is published, beside its parts (listing, sort,
#    facts and metadata, preview decode);
#  - all thumbnails present, beside `vipsthumbnail -s 220` over all cores (xargs -P$(nproc));
#  - refreshPreview on the 1800-pixel base (tone and colour; with noise reduction, clarity and
#    sharpening), the render engine alone on the same base, the view model's own share, and the
#    markup-only refresh (medians, benchmarks interleaved at random so load spreads evenly);
#  - next image shown with the neighbours read ahead, and a jump without;
#  - peak resident size with the folder open and every thumbnail loaded.
# BENCH_PHOTOS files (default 300; 2000 for the full run), BENCH_RUNS repetitions (default 9).
# Usage: bench/run_viewmodel.sh [build-dir]   (data in bench/out/viewmodel-<count>, reused)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
log=$(mktemp)
cmake --build "$build" --target bench_viewmodel make_photos >"$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
count=${BENCH_PHOTOS:-300}
runs=${BENCH_RUNS:-9}
cores=$(nproc)
data="$root/bench/out/viewmodel-$count"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data"
  "$build/bench/make_photos" "$data" "$count" 4000 3000
  exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-12" \
        -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" -M"set Exif.Photo.ISOSpeedRatings 200" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ExposureTime 1/250" mo "$data"/*.jpg
  touch "$data/.done"
fi
export QT_QPA_PLATFORM=offscreen
bench="$build/bench/bench_viewmodel"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$data"/*.jpg >/dev/null  # warm the page cache for every contender alike
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { date +%s%N; }

echo "== $count files of 4000x3000, $cores cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- openURLs to the preview published (target < 300 ms), medians of $runs"
"$bench" open "$data" "$runs" 2>/dev/null

echo "-- all thumbnails present (target <= 1.2x vipsthumbnail -s 220 over all cores), medians of 3"
ours=$(for _ in 1 2 3; do "$bench" thumbnails "$data" 2>/dev/null | tee -a "$out/thumbs.log" | sed 's/.*all_present_ms=\([0-9]*\).*/\1/'; done | median)
tail -1 "$out/thumbs.log"
for n in 1 16; do
  t=$(for _ in 1 2 3; do rm -rf "$out/t"; mkdir "$out/t"; t0=$(ms)
        ls "$data"/*.jpg | xargs -P"$cores" -n "$n" vipsthumbnail -s 220 -o "$out/t/%s.jpg"
        t1=$(ms); echo $(( (t1 - t0) / 1000000 )); done | median)
  echo "vipsthumbnail -s 220, xargs -P$cores -n $n: $t ms; ours $ours ms; ratio $(echo "scale=2; $ours/$t" | bc)"
done

echo "-- refreshPreview on the 1800-px base (targets: tone <= 16 ms, detail <= 40 ms), markup only (<= 4 ms)"
LENSMERE_BENCH_FOLDER="$data" "$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  2>/dev/null | awk '/_median/ {printf "%-40s %8s ms\n", $1, $2}'

echo "-- next image shown (target <= 100 ms), medians"
"$bench" navigate "$data" 15 2>/dev/null
