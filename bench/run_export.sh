#!/usr/bin/env bash
# Export and metadata beside the peer tools, in one run on the same generated 24-megapixel JPEG
# with Exif, GPS and XMP:
#  - `lensmere-cli convert` to each format beside the fastest peer for it at comparable quality
#    (88) and effort, and beside ImageMagick;
#  - `lensmere-cli exif` beside `exiv2 -pa` and `exiftool`;
#  - `lensmere-cli strip` beside `exiv2 rm` and `exiftool -all=`, and a check that the stripped
#    JPEG decodes to the same pixels as the original.
# Usage: bench/run_export.sh [build-dir]   (data in bench/out/export/, reused between runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target lensmere-cli make_photos >/dev/null
cli="$build/src/LensmereCLI/lensmere-cli"
magick=/usr/bin/convert   # ImageMagick itself, whatever else is on the search path
data="$root/bench/out/export"
mkdir -p "$data"
photo="$data/photo.jpg"
if [ ! -f "$data/.metadata-done" ]; then
  rm -f "$photo"
  "$build/bench/make_photos" "$data/gen" 1 6000 4000
  cp "$data/gen/IMG_0001.jpg" "$photo"
  exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-24 Pro" \
        -M"set Exif.Image.Software Kestcam firmware 2.1" -M"set Exif.Photo.LensModel Kest 35mm f/1.8" \
        -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" -M"set Exif.Photo.ISOSpeedRatings 400" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ExposureTime 1/250" -M"set Exif.Photo.FocalLength 35/1" \
        -M"set Exif.GPSInfo.GPSLatitudeRef N" -M"set Exif.GPSInfo.GPSLatitude 41/1 0/1 3600/100" \
        -M"set Exif.GPSInfo.GPSLongitudeRef E" -M"set Exif.GPSInfo.GPSLongitude 28/1 58/1 4800/100" \
        -M"set Exif.GPSInfo.GPSAltitude 40/1" \
        -M"set Xmp.dc.title lang=x-default Harbour at dusk" -M"set Xmp.dc.creator Ada Lovelace" \
        -M"set Xmp.dc.subject sea" -M"set Xmp.xmp.Rating 4" mo "$photo"
  touch "$data/.metadata-done"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
runs=${BENCH_RUNS:-5}
slow_runs=${BENCH_SLOW_RUNS:-3}

# The median time in milliseconds of one command (hyperfine; a command with a pipe runs in a shell).
median_ms() {
  local runs="$1" prepare="$2" command="$3" shell=(-N)
  [[ "$command" == *"|"* || "$command" == *">"* ]] && shell=()
  local args=(-w 1 -r "$runs" "${shell[@]}" --export-json "$out/h.json")
  [ -n "$prepare" ] && args+=(--prepare "$prepare")
  hyperfine "${args[@]}" "$command" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.0f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$out/h.json"
}
ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }

echo "== convert: 6000x4000 JPEG (Exif, GPS, XMP), quality 88, $(nproc) cores, median of $runs (slow formats: $slow_runs) runs, ms"
printf '%-5s %9s  %-34s %9s %7s  %9s %7s\n' format lensmere "fastest peer" peer ratio magick ratio
bench_format() {
  local format="$1" n="$2" ours_cmd="$3" magick_cmd="$4"
  shift 4
  local ours best="" best_name="" t name
  ours=$(median_ms "$n" "" "$ours_cmd")
  while [ $# -gt 0 ]; do
    name="$1" t=$(median_ms "$n" "" "$2")
    shift 2
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t best_name=$name; fi
  done
  local im
  im=$(median_ms "$n" "" "$magick_cmd")
  printf '%-5s %9s  %-34s %9s %7s  %9s %7s\n' "$format" "$ours" "$best_name" "$best" "$(ratio "$ours" "$best")" "$im" "$(ratio "$ours" "$im")"
}
bench_format jpeg "$runs" "$cli convert $photo -o $out/o.jpg --quality 0.88" "$magick $photo -quality 88 $out/m.jpg" \
  "vips copy" "vips copy $photo $out/v.jpg[Q=88]" \
  "djpeg | cjpeg" "djpeg $photo | cjpeg -quality 88 > $out/c.jpg"
bench_format webp "$runs" "$cli convert $photo -o $out/o.webp --quality 0.88" "$magick $photo -quality 88 $out/m.webp" \
  "cwebp -q 88 -m 4" "cwebp -quiet -q 88 -m 4 $photo -o $out/c.webp"
# libheif maps quality 88 to the AV1 quantizer 8; avifenc gets the same quantizer and speed 6.
bench_format avif "$slow_runs" "$cli convert $photo -o $out/o.avif --quality 0.88" "$magick $photo -quality 88 $out/m.avif" \
  "avifenc -j all -s 6 (q 8)" "avifenc -j all -s 6 --min 0 --max 63 -a end-usage=q -a cq-level=8 $photo $out/c.avif"
bench_format heic "$slow_runs" "$cli convert $photo -o $out/o.heic --quality 0.88" "$magick $photo -quality 88 $out/m.heic" \
  "heif-enc -q 88" "heif-enc -q 88 $photo -o $out/c.heic"
# cjxl would otherwise recompress the JPEG losslessly, which is a different job.
bench_format jxl "$slow_runs" "$cli convert $photo -o $out/o.jxl --quality 0.88" "$magick $photo -quality 88 $out/m.jxl" \
  "cjxl -e 7 -q 88" "cjxl --quiet -e 7 -q 88 --lossless_jpeg=0 $photo $out/c.jxl"
bench_format png "$slow_runs" "$cli convert $photo -o $out/o.png" "$magick $photo $out/m.png" \
  "vips copy" "vips copy $photo $out/v.png"
bench_format tiff "$runs" "$cli convert $photo -o $out/o.tiff" "$magick $photo $out/m.tiff" \
  "vips copy" "vips copy $photo $out/v.tiff"

echo "== sizes of the quality-88 files (bytes): lensmere / peer"
for pair in "o.jpg v.jpg" "o.webp c.webp" "o.avif c.avif" "o.heic c.heic" "o.jxl c.jxl"; do
  set -- $pair
  printf '%-6s %10s %10s\n' "${1#o.}" "$(stat -c %s "$out/$1")" "$(stat -c %s "$out/$2")"
done

echo "== exif (ms)"
ours=$(median_ms 20 "" "$cli exif $photo")
exiv=$(median_ms 20 "" "exiv2 -pa $photo")
etool=$(median_ms 10 "" "exiftool $photo")
start=$(median_ms 20 "" "$cli --version")
echo "lensmere-cli exif $ours   exiv2 -pa $exiv   exiftool $etool   ratio to exiv2 $(ratio "$ours" "$exiv")   (lensmere-cli --version alone: $start)"

echo "== strip (ms)"
ours=$(median_ms 10 "cp $photo $out/s.jpg" "$cli strip $out/s.jpg")
exiv=$(median_ms 10 "cp $photo $out/s.jpg" "exiv2 rm $out/s.jpg")
etool=$(median_ms 5 "cp $photo $out/s.jpg" "exiftool -q -all= -overwrite_original $out/s.jpg")
echo "lensmere-cli strip $ours   exiv2 rm $exiv   exiftool -all= $etool   ratio to exiv2 $(ratio "$ours" "$exiv")"
cp "$photo" "$out/s.jpg"
"$cli" strip "$out/s.jpg" >/dev/null
if cmp -s <(djpeg -pnm "$photo") <(djpeg -pnm "$out/s.jpg"); then lossless=yes; else lossless=NO; fi
echo "stripped JPEG decodes to the original's pixels: $lossless; tags left: $(exiv2 -pa "$out/s.jpg" 2>/dev/null | wc -l)"
