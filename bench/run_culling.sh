#!/usr/bin/env bash
# Culling and creative outputs beside peer tools, in one run on the same generated files: a folder of
# 200 camera-like 24-megapixel JPEGs with planted near-duplicates and exact copies (make_photos
# --scenes, listed in planted.txt).
#  - `lensmere-cli duplicates` beside findimagedupes and the decode floor (xargs -P vipsthumbnail at
#    160 pixels); the groups found are checked against the planted ones (all found, no false pair);
#  - `lensmere-cli contact-sheet` of 100 files (4 × 5, 5 pages) beside ImageMagick montage and
#    xargs -P vipsthumbnail + vips arrayjoin per page;
#  - `lensmere-cli stitch` of 5 files beside vips arrayjoin and ImageMagick convert +append.
# Wall times are medians of BENCH_RUNS runs (default 3; findimagedupes and montage run once), on a
# warm page cache; peak memory of our runs from /usr/bin/time -f %M.
# Usage: bench/run_culling.sh [build-dir]   (data in bench/out/culling24, reused between runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" --target lensmere-cli make_photos >/dev/null 2>&1
cli="$build/src/LensmereCLI/lensmere-cli"
data="$root/bench/out/culling24"
"$build/bench/make_photos" "$data" 200 6000 4000 --scenes
cores=$(nproc)
runs=${BENCH_RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# ImageMagick itself, whatever else stands first on the search path under that name.
magick_convert=/usr/bin/convert
magick_montage=/usr/bin/montage

cat "$data"/*.jpg >/dev/null  # warm the page cache for every contender alike

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# timed <runs> <label> <command…>: prints the median wall time in seconds; the peak resident size
# (MB) of the last run goes to $out/<label>.rss.
timed() {
  local n=$1 label=$2; shift 2
  for _ in $(seq "$n"); do
    if ! /usr/bin/time -f '%e %M' -o "$out/$label.time" "$@" >"$out/$label.log" 2>&1; then
      echo "warning: $label exited with an error: $(tail -2 "$out/$label.log" | head -1)" >&2
    fi
    tail -1 "$out/$label.time" | cut -d' ' -f1
  done | median
  echo $(( $(tail -1 "$out/$label.time" | cut -d' ' -f2) / 1024 )) >"$out/$label.rss"
}
ratio() { echo "scale=2; $1/$2" | bc; }

echo "== duplicates: 200 files of 6000x4000, $cores cores, threshold 6"
t_ours=$(timed "$runs" dup "$cli" duplicates "$data" --json)
python3 - "$out/dup.log" "$data/planted.txt" <<'PY'
import json, os, sys
result = json.load(open(sys.argv[1]))
groups = [frozenset(os.path.basename(f) for f in g["files"]) for g in result["groups"]]
planted = [frozenset(line.split()[:2]) for line in open(sys.argv[2]) if line.strip()]
missed = [sorted(p) for p in planted if not any(p <= g for g in groups)]
false_groups = [sorted(g) for g in groups if not any(g == p for p in planted)]
exact = sum(1 for g in result["groups"] if g["exact"])
print(f"found {len(groups)} groups ({exact} exact) of {len(planted)} planted; "
      f"missed {len(missed)}; groups that are not a planted group {len(false_groups)}")
for m in missed: print("  missed", *m)
for f in false_groups: print("  false", *f)
PY
t_floor=$(timed "$runs" floor sh -c "ls '$data'/*.jpg | xargs -P$cores -n 1 vipsthumbnail -s 160 -o '$out/%s-t.jpg'")
t_fid=$(timed 1 fid findimagedupes "$data"/*.jpg)
echo "lensmere-cli duplicates $t_ours s   floor (xargs -P$cores vipsthumbnail -s 160) $t_floor s   ratio $(ratio "$t_ours" "$t_floor")"
echo "findimagedupes $t_fid s   ($(wc -l <"$out/fid.log") lines of output)"
echo "peak memory of lensmere-cli duplicates: $(cat "$out/dup.rss") MB"

echo "== contact sheet: 100 files, 4 x 5 cells, 2480x3508 pages"
mkdir -p "$out/hundred"
ls "$data"/*.jpg | head -100 | while read -r f; do ln -s "$f" "$out/hundred/"; done
t_pdf=$(timed "$runs" sheetpdf "$cli" contact-sheet "$out/hundred" -o "$out/sheet.pdf")
cat "$out/sheetpdf.log"
t_png=$(timed "$runs" sheetpng "$cli" contact-sheet "$out/hundred" -o "$out/sheet.png")
cat "$out/sheetpng.log"
# The peer pipeline: thumbnails at the well size on every core, then one arrayjoin per page.
vips_sheet() {
  mkdir -p "$out/vt"
  ls "$out/hundred"/*.jpg | xargs -P"$cores" -n 1 vipsthumbnail -s 528x556 -o "$out/vt/%s.v"
  local files=("$out/vt"/*.v) page=0
  for ((i = 0; i < ${#files[@]}; i += 20)); do
    page=$((page + 1))
    vips arrayjoin "${files[*]:i:20}" "$out/vpage-$page.png" --across 4 --shim 36 --background 250 &
  done
  wait
}
export -f vips_sheet; export out cores
t_vips=$(timed "$runs" vipssheet bash -c vips_sheet)
# montage one page at a time: Debian's ImageMagick policy (256 MiB of memory, 1 GiB of disk cache)
# refuses the hundred files in one call.
magick_sheet() {
  local files=("$out/hundred"/*.jpg) page=0
  for ((i = 0; i < ${#files[@]}; i += 20)); do
    page=$((page + 1))
    "$magick_montage" -font DejaVu-Sans -define jpeg:size=1056x1112 -tile 4x5 -geometry 528x556+18+18 \
      -label '%f' "${files[@]:i:20}" "$out/montage-$page.png"
  done
}
export -f magick_sheet; export magick_montage
t_montage=$(timed 1 montage bash -c magick_sheet)
echo "lensmere-cli contact-sheet: PDF $t_pdf s, PNG pages $t_png s   vipsthumbnail + arrayjoin $t_vips s" \
     "  ratio PDF $(ratio "$t_pdf" "$t_vips"), PNG $(ratio "$t_png" "$t_vips")"
echo "montage $t_montage s   ($(ls "$out"/montage*.png | wc -l) pages)"
echo "peak memory of lensmere-cli contact-sheet: PDF $(cat "$out/sheetpdf.rss") MB, PNG $(cat "$out/sheetpng.rss") MB"

echo "== stitch: 5 files, 1200 pixels high, PNG"
five=$(ls "$data"/*.jpg | head -5 | tr '\n' ' ')
# shellcheck disable=SC2086
t_stitch=$(timed "$runs" stitch "$cli" stitch $five -o "$out/strip.png")
cat "$out/stitch.log"
vips_strip() {
  mkdir -p "$out/vs"
  # shellcheck disable=SC2086
  printf '%s\n' $five | xargs -P5 -n 1 vipsthumbnail -s 100000x1200 -o "$out/vs/%s.v"
  vips arrayjoin "$(ls "$out"/vs/*.v | tr '\n' ' ')" "$out/vips-strip.png" --shim 16 --background "20 23 28"
}
export -f vips_strip; export five
t_vstrip=$(timed "$runs" vipsstrip bash -c vips_strip)
# shellcheck disable=SC2086
t_vfull=$(timed "$runs" vipsfull vips arrayjoin "$five" "$out/vips-full.jpg")
# shellcheck disable=SC2086
t_convert=$(timed 1 convert "$magick_convert" -define jpeg:size=3600x2400 $five -resize x1200 +append "$out/convert.png")
echo "lensmere-cli stitch $t_stitch s   vipsthumbnail + arrayjoin to PNG $t_vstrip s   ratio $(ratio "$t_stitch" "$t_vstrip")"
echo "vips arrayjoin of the full-size files to JPEG $t_vfull s   convert -resize x1200 +append $t_convert s"
echo "peak memory of lensmere-cli stitch: $(cat "$out/stitch.rss") MB"
