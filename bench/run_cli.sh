#!/usr/bin/env bash
# The command-line program beside the peer tools, every row in one run:
#   --version              beside `exiv2 --version`          target ≤ 3×
#   exif of a JPEG         beside `exiv2 -pa`                target ≤ 1.5×
#   lossless strip         beside `exiv2 rm`                 target ≤ 1.5×  (each run strips a fresh copy)
#   info                   beside `vipsheader -a`            target ≤ 1.1×
#   qr of a bare code      beside `ZXingReader`              target ≤ 3×
#   convert to JPEG q88, PNG, TIFF beside `vips copy`        target ≤ 1.1×, peak RSS ≤ 1.2×
#   focus-score of a 24-MP photo beside `vipsthumbnail -s 1600`, alone and 50 files 15 at a time  ≤ 1.3×
#   ocr of a page          beside `tesseract -l eng+tur`     target ≤ 1.2×
# and the shared libraries each command loads (LD_DEBUG=libs). The machine's load average is printed
# with the table: the peers run in the same run, so their ratio is what counts on a shared machine.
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
page="$data/recognition/page.png"
fifty="$data/fifty"
if [ ! -d "$fifty" ]; then
  mkdir -p "$fifty"
  for i in $(seq 1 50); do ln -f "$photo" "$fifty/p$i.jpg"; done
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
runs=${BENCH_RUNS:-20}
slow_runs=${BENCH_SLOW_RUNS:-20}
batch_runs=${BENCH_BATCH_RUNS:-5}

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

# The median peak resident set in MB of one command over three runs.
peak_mb() {
  for _ in 1 2 3; do /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 2p |
    awk '{printf "%.0f", $1 / 1024}'
}
rss_row() {  # name ours-args… -- peer-args…
  local name="$1"; shift
  local ours=() peer=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done; shift
  peer=("$@")
  local a b
  a=$(peak_mb "${ours[@]}"); b=$(peak_mb "${peer[@]}")
  printf '%-16s %6s MB  %-22s %6s MB  %5s ≤ 1.2\n' "$name" "$a" "${peer[0]##*/} ${peer[1]}" "$b" \
    "$(python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$a" "$b")"
}

echo "== lensmere-cli beside the peers, $(nproc) cores, load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "   median ms of $runs runs (convert, focus-score, ocr: $slow_runs; 50 files 15 at a time: $batch_runs)"
printf '%-16s %9s  %-22s %9s  %s\n' command lensmere peer peer-ms ratio
row "--version" 3 "$runs" "" "$cli --version" "exiv2 --version" "exiv2 --version"
row "exif" 1.5 "$runs" "" "$cli exif $photo" "exiv2 -pa" "exiv2 -pa $photo"
cp "$photo" "$out/strip.jpg"
row "strip" 1.5 "$runs" "cp $photo $out/strip.jpg" "$cli strip $out/strip.jpg" "exiv2 rm" "exiv2 rm $out/strip.jpg"
row "info" 1.1 "$runs" "" "$cli info $photo" "vipsheader -a" "vipsheader -a $photo"
row "qr (bare code)" 3 "$runs" "" "$cli qr $qr" "ZXingReader" "ZXingReader $qr"
row "convert jpeg" 1.1 "$slow_runs" "" "$cli convert $photo -o $out/o.jpg --quality 0.88" \
  "vips copy [Q=88]" "vips copy $photo $out/v.jpg[Q=88]"
row "convert png" 1.1 "$slow_runs" "" "$cli convert $photo -o $out/o.png" "vips copy .png" "vips copy $photo $out/v.png"
row "convert tiff" 1.1 "$slow_runs" "" "$cli convert $photo -o $out/o.tif" "vips copy .tif" "vips copy $photo $out/v.tif"
row "focus-score" 1.3 "$slow_runs" "" "$cli focus-score $photo" "vipsthumbnail -s 1600" \
  "vipsthumbnail -s 1600 $photo -o $out/t.jpg"
row "focus 50 × 15" 1.3 "$batch_runs" "true" \
  "ls $fifty/*.jpg | xargs -P15 -n1 $cli focus-score" "vipsthumbnail 50 × 15" \
  "ls $fifty/*.jpg | xargs -P15 -I{} vipsthumbnail -s 1600 {} -o $out/t-%s.jpg"
row "ocr (page)" 1.2 "$slow_runs" "" "$cli ocr $page" "tesseract -l eng+tur" "tesseract $page - -l eng+tur"
echo "   load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== peak resident set (median of 3)"
rss_row "convert jpeg" "$cli" convert "$photo" -o "$out/o.jpg" --quality 0.88 -- vips copy "$photo" "$out/v.jpg[Q=88]"
rss_row "convert png" "$cli" convert "$photo" -o "$out/o.png" -- vips copy "$photo" "$out/v.png"
rss_row "convert tiff" "$cli" convert "$photo" -o "$out/o.tif" -- vips copy "$photo" "$out/v.tif"

echo
echo "== shared libraries loaded (LD_DEBUG=libs: libraries the loader initialised)"
for command in "--version" "exif $photo" "info $photo" "convert $photo -o $out/l.jpg" "focus-score $photo" \
               "qr $qr" "ocr $page"; do
  trace=$(LD_DEBUG=libs $cli $command 2>&1 >/dev/null | grep "calling init:" || true)
  count=$(printf '%s\n' "$trace" | grep -c "calling init:" || true)
  heavy=$(printf '%s\n' "$trace" | grep -oE "lensmere-cli-[a-z]+\.so|libvips\.so|libopencv_core|libMagickCore|libZXing|libtesseract|vips-[a-z]+\.so" |
          sort -u | tr '\n' ' ' || true)
  printf '%-14s %4s libraries: %s\n' "${command%% *}" "$count" "$heavy"
done
