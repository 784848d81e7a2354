#!/usr/bin/env bash
# Takes the README's pictures under Wine on a private virtual screen: the
# settings window's three tabs and the selection overlay with its toolbar,
# written to docs/ as PNG files.
#
#   FRAMELOFT_BUILD_DIR  the build folder (default build/); the programs are built there first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/common.sh"
build=${FRAMELOFT_BUILD_DIR:-$root/build}
docs=$root/docs
cmake -S "$root" -B "$build" -G Ninja -DFRAMELOFT_WERROR=ON >/dev/null
cmake --build "$build" --target frameloft-settings frameloft >/dev/null

work=$(mktemp -d)
# A prefix of its own, so that stopping its Wine server touches nobody else's programs.
use_prefix "$work/prefix"

compositor=
finish() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
  stop_display
  rm -rf "$work"
}
trap finish EXIT

fail() { echo "screenshots: $*" >&2; exit 1; }

start_display 1024x640x24 || fail "no virtual screen could be started"
# With a compositor the overlay's veil is translucent, as on Windows; without
# one Wine draws it opaque.
if command -v xcompmgr >/dev/null; then
  xcompmgr -d "$DISPLAY" >/dev/null 2>&1 </dev/null &
  compositor=$!
fi
boot_prefix || fail "Wine could not be prepared"

# The programs in a folder with an ffmpeg.exe, so that no download starts.
mkdir -p "$work/program"
cp "$build/src/bin/settings/frameloft-settings.exe" "$build/src/bin/frameloft/frameloft.exe" "$work/program/"
: >"$work/program/ffmpeg.exe"
mkdir -p "$docs"

# window_named NAME: the first window of that name, once there is one.
window_named() {
  wait_for 20 xdotool search --name "$1" || fail "no window named $1"
  xdotool search --name "$1" | head -1
}

# A picture of a screen area; the pause lets Wine finish painting first.
grab() { # name x y width height
  sleep 1
  import -window root -crop "$4x$5+$2+$3" +repage -depth 8 "$docs/$1.png"
}

"$wine" "$work/program/frameloft-settings.exe" >/dev/null 2>&1 </dev/null &
window=$(window_named "Frameloft Settings")
eval "$(xdotool getwindowgeometry --shell "$window")"
# The tab headers, left to right, in the window's tab strip.
tab_y=$((Y + 64))
grab settings-general "$X" "$Y" "$WIDTH" "$HEIGHT"
xdotool mousemove $((X + 140)) "$tab_y" click 1
grab settings-advanced "$X" "$Y" "$WIDTH" "$HEIGHT"
xdotool mousemove $((X + 225)) "$tab_y" click 1
grab settings-hotkeys "$X" "$Y" "$WIDTH" "$HEIGHT"

# The daemon's PrintScreen hotkey opens the selection with its toolbar. The
# daemon registers its hotkeys as its window is made.
"$wine" "$work/program/frameloft.exe" --daemon >/dev/null 2>&1 </dev/null &
wait_for 30 xdotool search --name '^Frameloft Daemon$' || fail "the daemon did not start"
xdotool mousemove 300 200
xdotool key Print
wait_for 30 xdotool search --name '^Frameloft Overlay$' || fail "the selection overlay did not appear"
# Over the settings window, which the selection shows undimmed.
for step in "mousemove 20 90" "mousedown 1" "mousemove 300 250" "mousemove 610 350" "mouseup 1"; do
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool $step
done
grab selection-toolbar 0 0 1024 640
xdotool key Escape
echo "pictures in $docs:"
ls -l "$docs"/*.png
