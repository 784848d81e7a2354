#!/usr/bin/env bash
# Compares the screenshot PNG encoding with pngquant (palette mode) and
# optipng (lossless mode) on the same images, in one run, and prints a
# side-by-side table. The images are the PNG files given after the options
# (bench/png/render_screens.sh renders real screens for it), or else the
# benchmark's built-in set, written out as PNG files.
#
#   bench/png/compare.sh [-b BUILD_FOLDER] [-n RUNS] [FILE.png ...]
#
# Times are medians of RUNS runs (default 5); ours are measured inside the
# benchmark program (encoding only), the tools' as whole processes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/common.sh"
build=$root/build
runs=5
read_options "n=runs" "$@"
set -- "${operands[@]}"

bench=$build/bench/png/png_bench.exe
[ -x "$bench" ] || { echo "compare: $bench is missing; build the png_bench target" >&2; exit 1; }
for tool in pngquant optipng; do
  command -v $tool >/dev/null || { echo "compare: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_bench() { (cd "$build" && "$root/scripts/wine-run.sh" "$bench" "$@"); }

mkdir "$work/images" "$work/out"
if [ $# -eq 0 ]; then
  run_bench --write-set "$(windows_path "$work/images")" >/dev/null
else
  cp "$@" "$work/images/"
fi
images=("$work"/images/*.png)

# Median wall time in milliseconds of running a command RUNS times.
median_ms() {
  local start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | sort -n | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}
file_size() { if [ -f "$1" ]; then stat -c %s "$1"; else echo "-"; fi; }
ours() { awk -v m="$1" -v f="$2" -v c="$3" '$1 == m && $2 == f { print $c }' "$work/bench.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

printf '%-38s | %-33s | %-33s | %-11s || %-33s | %-33s | %-11s\n' image "palette (ours) bytes / ms" \
  "pngquant --speed 3 -Q 75-98" "bytes/time" "lossless (ours) bytes / ms" "optipng -o2" "bytes/time"
# Each image is timed by the benchmark and right after by the tools, so that
# on a shared machine both meet much the same load.
for image in "${images[@]}"; do
  name=$(basename "$image")
  run_bench --runs "$runs" "$(windows_path "$image")" >"$work/bench.txt"
  quant_out=$work/out/quant-$name optipng_out=$work/out/optipng-$name
  quant_ms=$(median_ms pngquant --speed 3 --quality 75-98 --force --output "$quant_out" "$image")
  optipng_ms=$(median_ms optipng -quiet -o2 -clobber -force -out "$optipng_out" "$image")
  quant_bytes=$(file_size "$quant_out") optipng_bytes=$(file_size "$optipng_out")
  [ "$quant_bytes" = "-" ] && quant_ms="-" # quality too low: pngquant writes nothing
  palette_bytes=$(ours palette "$name" 5) palette_ms=$(ours palette "$name" 4)
  lossless_bytes=$(ours lossless "$name" 5) lossless_ms=$(ours lossless "$name" 4)
  printf '%-38s | %14s B %13s ms | %14s B %13s ms | %4s / %4s || %14s B %13s ms | %14s B %13s ms | %4s / %4s\n' "$name" \
    "$palette_bytes" "$palette_ms" "$quant_bytes" "$quant_ms" \
    "$(ratio "$palette_bytes" "$quant_bytes")" "$(ratio "$palette_ms" "$quant_ms")" \
    "$lossless_bytes" "$lossless_ms" "$optipng_bytes" "$optipng_ms" \
    "$(ratio "$lossless_bytes" "$optipng_bytes")" "$(ratio "$lossless_ms" "$optipng_ms")"
done
