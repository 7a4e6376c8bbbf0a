#!/usr/bin/env bash
# The command-line program's start-up and its quick commands beside the peer tools, in one run:
#   --version            beside `exiv2 --version`       target ≤ 3×
#   exif of a JPEG       beside `exiv2 -pa`             target ≤ 2×
#   lossless strip       beside `exiv2 rm`              target ≤ 1.5×  (each run strips a fresh copy)
#   info                 beside `vipsheader -a`         target ≤ 1.5×
#   qr of a bare code    beside `ZXingReader`           target ≤ 2×
#   convert to JPEG/TIFF beside `vips copy`             target ≤ 1.2×
# and the shared libraries each thin command loads (LD_DEBUG=statistics, ldd).
# Usage: bench/run_cli.sh [build-dir]   (data in bench/out/cli/, reused between runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" -j "${BENCH_JOBS:-4}" --target lensmere-cli make_photos make_recognition_fixtures >/dev/null
cli="$build/src/LensmereCLI/lensmere-cli"
data="$root/bench/out/cli"
mkdir -p "$data"
photo="$data/photo.jpg"
if [ ! -f "$data/.done" ]; then
  rm -rf "$data/gen" "$data/recognition"
  "$build/bench/make_photos" "$data/gen" 1 6000 4000
  cp "$data/gen/IMG_0001.jpg" "$photo"
  exiv2 -M"set Exif.Image.Make Kestcam" -M"set Exif.Image.Model K-24 Pro" \
        -M"set Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00" -M"set Exif.Photo.ISOSpeedRatings 400" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ExposureTime 1/250" \
        -M"set Exif.GPSInfo.GPSLatitudeRef N" -M"set Exif.GPSInfo.GPSLatitude 41/1 0/1 3600/100" \
        -M"set Xmp.dc.title lang=x-default Harbour at dusk" -M"set Xmp.xmp.Rating 4" mo "$photo"
  QT_QPA_PLATFORM=offscreen "$build/bench/make_recognition_fixtures" "$data/recognition" >/dev/null
  touch "$data/.done"
fi
qr="$data/recognition/qr.png"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
runs=${BENCH_RUNS:-20}
slow_runs=${BENCH_SLOW_RUNS:-5}

# The median time in milliseconds of one command (hyperfine, no shell).
median_ms() {
  local runs="$1" prepare="$2" command="$3"
  local args=(-N -w 2 -r "$runs" --export-json "$out/h.json")
  [ -n "$prepare" ] && args=(-w 2 -r "$runs" --export-json "$out/h.json" --prepare "$prepare")
  hyperfine "${args[@]}" "$command" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$out/h.json"
}
row() {  # name target runs prepare ours peer-name peer
  local name="$1" target="$2" n="$3" prepare="$4" ours_cmd="$5" peer_name="$6" peer_cmd="$7" ours peer verdict
  ours=$(median_ms "$n" "$prepare" "$ours_cmd")
  peer=$(median_ms "$n" "$prepare" "$peer_cmd")
  verdict=$(python3 -c 'import sys; r=float(sys.argv[1])/float(sys.argv[2]); print("%.2f %s" % (r, "met" if r <= float(sys.argv[3]) else "MISSED"))' \
    "$ours" "$peer" "$target")
  printf '%-16s %9s  %-22s %9s  %5s ≤ %s\n' "$name" "$ours" "$peer_name" "$peer" "${verdict% *} (${verdict#* })" "$target"
}

echo "== lensmere-cli beside the peers, $(nproc) cores, median ms of $runs runs (convert: $slow_runs)"
printf '%-16s %9s  %-22s %9s  %s\n' command lensmere peer peer-ms ratio
row "--version" 3 "$runs" "" "$cli --version" "exiv2 --version" "exiv2 --version"
row "exif" 2 "$runs" "" "$cli exif $photo" "exiv2 -pa" "exiv2 -pa $photo"
cp "$photo" "$out/strip.jpg"
row "strip" 1.5 "$runs" "cp $photo $out/strip.jpg" "$cli strip $out/strip.jpg" "exiv2 rm" "exiv2 rm $out/strip.jpg"
row "info" 1.5 "$runs" "" "$cli info $photo" "vipsheader -a" "vipsheader -a $photo"
row "qr (bare code)" 2 "$runs" "" "$cli qr $qr" "ZXingReader" "ZXingReader $qr"
row "convert jpeg" 1.2 "$slow_runs" "" "$cli convert $photo -o $out/o.jpg --quality 0.88" \
  "vips copy [Q=88]" "vips copy $photo $out/v.jpg[Q=88]"
row "convert tiff" 1.2 "$slow_runs" "" "$cli convert $photo -o $out/o.tif" "vips copy .tif" "vips copy $photo $out/v.tif"

echo
echo "== shared libraries loaded (LD_DEBUG=libs: files opened by the loader)"
for command in "--version" "exif $photo" "info $photo"; do
  count=$(LD_DEBUG=libs $cli $command 2>&1 >/dev/null | grep -c "calling init:" || true)
  heavy=$(LD_DEBUG=libs $cli $command 2>&1 >/dev/null | grep "calling init:" | grep -ciE "vips|opencv|Magick|tesseract|ZXing" || true)
  printf '%-22s %4s libraries, %3s of them vips/OpenCV/Magick/tesseract/zxing\n' "${command%% *}" "$count" "$heavy"
done
