#!/usr/bin/env bash
# Compares the GIF encoding of a screen recording with ffmpeg's own two-pass
# GIF (palettegen, then paletteuse) on the same 800 × 800 frames, in one run.
# The frames are the PNG files given, or a built-in 90-frame clip that rests,
# scrolls down a tall page and rests again; the page is rendered once by
# headless Chromium (installed on demand).
#
#   bench/gif/compare.sh [-b BUILD_FOLDER] [-n RUNS] [FRAME.png ...]
#
# Ours runs with one thread and with one per processor; the frames per second
# are those of the encoding (frames handed over one at a time, the file
# finished), and also of the whole process. ffmpeg.exe is timed as whole
# processes (both passes). Peak memory is the largest resident size of the
# process (GNU time). Every figure is the median of RUNS runs (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/common.sh"
build=$root/build
runs=3
read_options "n=runs" "$@"
set -- "${operands[@]}"

bench=$build/bench/gif/gif_bench.exe
ffmpeg=$root/.deps/ffmpeg/ffmpeg.exe
[ -x "$bench" ] || { echo "compare: $bench is missing; build the gif_bench target" >&2; exit 1; }
[ -f "$ffmpeg" ] || { echo "compare: $ffmpeg is missing; run scripts/setup.sh" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare: GNU time (/usr/bin/time) is not installed" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

# One display for every Wine process of the run, so that none starts its own.
[ -n "${DISPLAY:-}" ] || start_display
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
wine_run=$root/scripts/wine-run.sh

if [ $# -eq 0 ]; then
  if ! command -v chromium >/dev/null; then
    echo "compare: installing chromium to render the page" >&2
    apt-get install -y chromium >/dev/null
  fi
  mkdir "$work/profile"
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" --hide-scrollbars \
    --screenshot="$work/page.png" --window-size=800,2400 "file://$root/bench/gif/page.html" >/dev/null 2>&1
  [ -s "$work/page.png" ] || { echo "compare: chromium rendered no page" >&2; exit 1; }
  source_args=(--page "$(windows_path "$work/page.png")")
  "$wine_run" "$bench" --page "$(windows_path "$work/page.png")" --write-raw "$(windows_path "$work/clip.rgba")"
  frames=90 width=800 height=800
else
  source_args=()
  for frame in "$@"; do source_args+=("$(windows_path "$(cd "$(dirname "$frame")" && pwd)/$(basename "$frame")")"); done
  read -r width height < <(identify -format '%w %h\n' "$1" | head -1)
  for frame in "$@"; do convert "$frame" -depth 8 rgba:-; done >"$work/clip.rgba"
  frames=$#
fi
input=(-f rawvideo -pix_fmt rgba -s "${width}x${height}" -framerate 100/3 -i "$(windows_path "$work/clip.rgba")")

# The median of the numbers on standard input, printed with the format $1.
median() { sort -n | awk -v f="${1:-%.2f}" '{ v[NR] = $1 } END { printf f, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command under GNU time: prints "wall_seconds max_rss_kb" on the last line of $work/time.
timed() { /usr/bin/time -o "$work/time" -f "%e %M" "$@"; }

: >"$work/rows"
for threads in 1 0; do
  : >"$work/ours"
  for _ in $(seq "$runs"); do
    timed "$wine_run" "$bench" --threads "$threads" --delay 33 --out "$(windows_path "$work/ours.gif")" \
      "${source_args[@]}" >"$work/line"
    read -r wall rss <"$work/time"
    awk -v wall="$wall" -v rss="$rss" '{ print $12, $8, $10, wall, rss, $2 }' "$work/line" >>"$work/ours"
  done
  label=$(awk 'NR == 1 { print "ours, " $6 " thread" ($6 == 1 ? "" : "s") }' "$work/ours")
  printf '%s|%s|%s|%s|%s|%s\n' "$label" "$(awk '{ print $2 }' "$work/ours" | median)" \
    "$(awk -v f="$frames" '{ print f / $4 }' "$work/ours" | median)" "$(awk '{ print $3 }' "$work/ours" | median %d)" \
    "$(awk '{ print $5 / 1024 }' "$work/ours" | median %.0f)" "$(awk '{ print $1 }' "$work/ours" | median %.0f)" >>"$work/rows"
done

: >"$work/ffmpeg"
for _ in $(seq "$runs"); do
  timed "$wine_run" "$ffmpeg" -v error -nostdin "${input[@]}" -vf palettegen -y "$(windows_path "$work/palette.png")"
  read -r wall1 rss1 <"$work/time"
  timed "$wine_run" "$ffmpeg" -v error -nostdin "${input[@]}" -i "$(windows_path "$work/palette.png")" \
    -lavfi paletteuse -y "$(windows_path "$work/ffmpeg.gif")"
  read -r wall2 rss2 <"$work/time"
  awk -v a="$wall1" -v b="$wall2" -v r1="$rss1" -v r2="$rss2" -v s="$(stat -c %s "$work/ffmpeg.gif")" \
    'BEGIN { print a + b, (r1 > r2 ? r1 : r2), s }' >>"$work/ffmpeg"
done
printf '%s|%s|%s|%s|%s|%s\n' "ffmpeg.exe palettegen + paletteuse" "-" \
  "$(awk -v f="$frames" '{ print f / $1 }' "$work/ffmpeg" | median)" "$(awk '{ print $3 }' "$work/ffmpeg" | median %d)" \
  "$(awk '{ print $2 / 1024 }' "$work/ffmpeg" | median %.0f)" "-" >>"$work/rows"

echo "$frames frames of ${width}x${height}, delay 3/100 s, median of $runs runs, $(nproc) processors"
printf '%-36s | %12s | %14s | %10s | %13s | %15s\n' "encoder" "encoding fps" "whole-run fps" "bytes" "peak RSS (MB)" "peak WS (MB)"
while IFS='|' read -r name fps whole bytes rss ws; do
  printf '%-36s | %12s | %14s | %10s | %13s | %15s\n' "$name" "$fps" "$whole" "$bytes" "$rss" "$ws"
done <"$work/rows"
