#!/usr/bin/env bash
# What a hostile PNG costs: files of about 12 KB whose text, profile, Exif or pixel chunk states a
# length of 0x7ffffff0, each given to the command-line program's decoding commands (and three of
# them in one folder to `duplicates`). Prints the peak resident memory and the wall time of each
# run; the target is < 100 MB and < 0.5 s with a clear error. (Image data claiming as much is a
# file cut short in its pixels: it decodes as far as it goes, at the cost of those pixels.)
# Usage: bench/run_crafted_png.sh [build-dir]   (CLI=<other lensmere-cli> compares another build)
set -euo pipefail
source "$(dirname "$0")/configure.sh" "${1:-}"
cmake --build "$build" -j "${BENCH_JOBS:-4}" --target lensmere-cli lensmere-cli-pixels >/dev/null
cli="${CLI:-$build/src/LensmereCLI/lensmere-cli}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# A 64 × 64 RGB PNG with one chunk claiming 0x7ffffff0 bytes (12,000 are there).
perl -MCompress::Zlib -e '
  sub chunk { my ($type, $data, $length) = @_; $length //= length $data;
              return pack("N", $length) . $type . $data . pack("N", crc32($type . $data)); }
  my $rows = join "", map { "\0" . ("\x80\x40\x20" x 64) } 1 .. 64;
  my $head = "\x89PNG\r\n\x1a\n" . chunk("IHDR", pack("NNCCCCC", 64, 64, 8, 2, 0, 0, 0));
  for my $type (qw(tEXt zTXt iTXt iCCP eXIf IDAT)) {
    my $body = $type eq "IDAT" ? chunk("IDAT", compress($rows), 0x7ffffff0)
                               : chunk($type, "Comment\0" . ("x" x 12000), 0x7ffffff0) . chunk("IDAT", compress($rows));
    open(my $out, ">", "$ARGV[0]/crafted-$type.png") or die; binmode $out;
    print $out $head . $body . chunk("IEND", ""); close $out;
  }' "$data"
mkdir "$data/three"
cp "$data"/crafted-{tEXt,zTXt,iCCP}.png "$data/three/"

printf '%-34s %10s %8s  %s\n' "command" "peak MB" "seconds" "first line of the error"
measure() {
  local label="$1"; shift
  /usr/bin/time -o "$data/time" -f '%M %e' "$cli" "$@" >/dev/null 2>"$data/err" || true
  local kb seconds
  read -r kb seconds < <(tail -n 1 "$data/time")
  printf '%-34s %10.1f %8s  %s\n' "$label" "$(bc -l <<<"$kb / 1024")" "$seconds" "$(head -n 1 "$data/err")"
}
for type in tEXt zTXt iTXt iCCP eXIf IDAT; do
  file="$data/crafted-$type.png"
  measure "info $type" info "$file"
  measure "focus-score $type" focus-score "$file"
  measure "convert $type" convert "$file" -o "$data/out.jpg"
done
measure "duplicates (3 crafted)" duplicates "$data/three"
