#!/usr/bin/env bash
# Sets up, builds, and shows the main job as a user sees it, under Wine on a
# virtual screen: the tray daemon (frameloft.exe --daemon) runs; frameloft.exe
# started without a switch hands the screenshot to it through the pipe; a
# rectangle is dragged over the selection overlay (by xdotool); the daemon
# grabs it, encodes it as PNG and uploads it to a local test service, and the
# public link lands on the clipboard. Every wait is bounded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/common.sh"
export FRAMELOFT_BUILD_DIR=${FRAMELOFT_BUILD_DIR:-$root/build}
build=$FRAMELOFT_BUILD_DIR
out=$build/demo

bash "$root/scripts/build.sh"

use_prefix "$out/wineprefix"
rm -rf "$out/storage" "$out/screenshot.png" && mkdir -p "$out/storage"

pids=()
finish() {
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_display
}
trap finish EXIT

fail() { echo "demo: $*" >&2; exit 1; }

# A private screen with something on it to capture.
start_display || fail "no virtual screen could be started"
xlogo -geometry 360x300+120+100 >/dev/null 2>&1 </dev/null &
pids+=($!)

echo "preparing Wine (the first time takes a while)"
boot_prefix || fail "Wine could not be prepared"

base=$(start_test_service "$build" "$out/storage" demo-key "$out/service.txt") || fail "the test service did not start"
echo "test service: $base"
write_user_config "$base" demo-key

# The tray daemon, as the log-on entry starts it.
"$wine" "$build/src/bin/frameloft/frameloft.exe" --daemon >"$out/daemon.txt" 2>&1 </dev/null &
wait_for 30 xdotool search --name '^Frameloft Daemon$' || fail "the daemon did not start"
echo "daemon running (tray icon \"Frameloft v1.4.0\")"

# The user's shortcut: frameloft.exe without a switch hands the request to the daemon and ends.
"$wine" "$build/src/bin/frameloft/frameloft.exe" >"$out/client.txt" 2>&1 </dev/null
wait_for 30 xdotool search --name '^Frameloft Overlay$' || fail "the selection overlay did not appear"

# The drag, one step at a time as a hand makes it.
for step in "mousemove 100 80" "mousedown 1" "mousemove 300 250" "mousemove 500 420" "mouseup 1"; do
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool $step
done

wait_for 60 test -s "$out/storage/upload-1.png" || fail "nothing was uploaded"
link=
for _ in $(seq 50); do
  link=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || true
  [[ $link == http://* ]] && break
  sleep 0.2
done
[[ $link == http://* ]] || fail "no link reached the clipboard"

cp "$out/storage/upload-1.png" "$out/screenshot.png"
echo "public link (from the clipboard): $link"
echo "uploaded PNG saved as $out/screenshot.png ($(file -b "$out/screenshot.png"))"
file -b "$out/screenshot.png" | grep -q '^PNG image data, 400 x 340'
