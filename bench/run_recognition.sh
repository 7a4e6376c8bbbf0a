#!/usr/bin/env bash
# Text and barcode recognition beside the peer tools, and the markup renderer, in one run:
#  - `lensmere-cli ocr` beside the `tesseract` command (same English + Turkish data) on a printed
#    page and on a 12-megapixel photo with a sign: wall time and whether the text is the same;
#  - `lensmere-cli qr` beside `ZXingReader` (the same zxing-cpp library) and `zbarimg` on a pure
#    QR code and on a 12-megapixel photo with a QR code in it;
#  - the annotation renderer with 50 items on an 1800-pixel preview (Google Benchmark, median).
# Usage: bench/run_recognition.sh [build-dir]   (fixtures are generated into bench/out/recognition)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target lensmere-cli make_recognition_fixtures bench_annotations >/dev/null
data="$root/bench/out/recognition"
"$build/bench/make_recognition_fixtures" "$data" 2>/dev/null
runs=${BENCH_RUNS:-7}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The program reads the stored interface language; keep the run away from the user's settings.
export XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data"
cli="$build/src/LensmereCLI/lensmere-cli"

# Median wall time in milliseconds of one command, through hyperfine.
median_ms() {
  hyperfine -N -w 1 -r "$runs" --export-json "$out/h.json" "$@" >/dev/null 2>&1
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.0f" % (r["median"]*1000))' "$out/h.json"
}
ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
lines() { sed -e 's/[[:space:]]*$//' -e '/^$/d'; }

echo "== text recognition (eng+tur), median of $runs runs, ms"
for f in page.png sign.jpg; do
  "$cli" ocr "$data/$f" | lines >"$out/ours.txt"
  tesseract "$data/$f" - -l eng+tur 2>/dev/null | lines >"$out/peer.txt"
  same=$(cmp -s "$out/ours.txt" "$out/peer.txt" && echo "same text" || echo "TEXT DIFFERS")
  expected=$(cmp -s "$out/ours.txt" "$data/expected-${f%.*}.txt" && echo "as printed" || echo "not as printed")
  ours=$(median_ms "$cli ocr $data/$f")
  peer=$(median_ms "tesseract $data/$f $out/t -l eng+tur")
  printf '%-10s lensmere-cli %6s   tesseract %6s   ratio %s   %s (%d lines, %s)\n' \
    "$f" "$ours" "$peer" "$(ratio "$ours" "$peer")" "$same" "$(wc -l <"$out/ours.txt")" "$expected"
done

echo "== barcode reading, median of $runs runs, ms"
payload=$(cat "$data/expected-qr.txt")
for f in qr.png photo-qr.jpg; do
  found=$("$cli" qr "$data/$f")
  zx=$(ZXingReader -1 "$data/$f" | sed 's/.*"\(.*\)"/\1/')
  zb=$(zbarimg -q --raw "$data/$f" 2>/dev/null || true)
  ok() { [ "$1" = "$2" ] && echo "read" || echo "MISSED"; }
  ours=$(median_ms "$cli qr $data/$f")
  zxt=$(median_ms "ZXingReader $data/$f")
  zbt=$(median_ms "zbarimg -q $data/$f")
  printf '%-13s lensmere-cli %5s (%s)   ZXingReader %5s (%s)   zbarimg %5s (%s)   ratio to ZXingReader %s\n' \
    "$f" "$ours" "$(ok "$found" "[QR] $payload")" "$zxt" "$(ok "$zx" "$payload")" "$zbt" "$(ok "$zb" "$payload")" \
    "$(ratio "$ours" "$zxt")"
done

# What every command of the program pays before its own work: loading and linking its libraries and
# starting libvips (a header read of the same photo). The peers are small programs.
start=$(median_ms "$cli --version")
header=$(median_ms "$cli info $data/photo-qr.jpg")
echo "program start: lensmere-cli --version $start ms, lensmere-cli info (start + libvips + header) $header ms"

echo "== annotation renderer: 50 items on an 1800 x 1200 preview"
"$build/bench/bench_annotations" --benchmark_filter=FiftyItems 2>/dev/null | grep -E "median" \
  | awk '{printf "median %s %s wall, %s %s CPU\n", $2, $3, $4, $5}'
echo "(load average while running: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
