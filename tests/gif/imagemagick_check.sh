#!/usr/bin/env bash
# Reads the encoder's sample animations back with ImageMagick, a decoder that
# shares nothing with ours: frame count, size, delays, disposal, endless
# looping, and the colours of each frame.
#
#   imagemagick_check.sh WINE_RUN GIF_SAMPLE_WRITER.exe
set -uo pipefail
wine_run=$1 writer=$2
for tool in identify convert; do
  command -v $tool >/dev/null || { echo "imagemagick_check: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$wine_run" "$writer" "Z:${work//\//\\}" >"$work/output" || { echo "FAIL: the sample writer failed"; exit 1; }
tr -d '\r' <"$work/output" >"$work/samples"
failures=0
check() { # description, actual, expected
  if [ "$2" == "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); fi
}

while read -r name frames delay width height colours; do
  file=$work/$name.gif
  [ -f "$file" ] || { echo "FAIL: $name.gif missing"; failures=$((failures + 1)); continue; }
  check "$name: frame count" "$(identify -format '%p\n' "$file" | wc -l)" "$frames"
  check "$name: delays, sizes and places" "$(identify -format '%T %w %h %X %Y|' "$file")" \
    "$(for _ in $(seq "$frames"); do printf '%s %s %s +0 +0|' "$delay" "$width" "$height"; done)"
  check "$name: loops forever" "$(identify -verbose "$file" | awk '/Iterations:/ { print $2 }' | sort -u)" "0"
  check "$name: restores to background" "$(identify -verbose "$file" | awk '/Dispose:/ { print $2 }' | sort -u)" "Background"
  unique=$(identify -format '%k\n' "$file" | sort -n | tail -1)
  if [ "$colours" -le 256 ]; then
    # Exact colours: the frame keeps every colour it had.
    check "$name: colours kept" "$(identify -format '%k\n' "$file[0]")" "$colours"
  else
    check "$name: at most 256 colours" "$([ "$unique" -le 256 ] && echo yes || echo "$unique")" "yes"
  fi
done <"$work/samples"

check "two-colours: the exact colours" \
  "$(convert "$work/two-colours.gif" -unique-colors -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')" \
  "#102030 #F0E0D0 "
check "all samples written" "$(wc -l <"$work/samples")" "4"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
