#!/usr/bin/env bash
# Sets up, builds, and shows the main job as a user sees it, under Wine on a
# virtual screen: the tray daemon (frameloft.exe --daemon) runs; frameloft.exe
# started without a switch hands the screenshot to it through the pipe; a
# rectangle is dragged over the selection overlay (by xdotool); the daemon
# grabs it, encodes it as PNG and uploads it to a local test service, and the
# public link lands on the clipboard. Every wait is bounded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export FRAMELOFT_BUILD_DIR=${FRAMELOFT_BUILD_DIR:-$root/build}
build=$FRAMELOFT_BUILD_DIR
out=$build/demo

bash "$root/scripts/build.sh"

# A Wine prefix of the demo's own, so that ending it ends only what the demo started.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
rm -rf "$out/storage" "$out/screenshot.png" && mkdir -p "$out/storage"

pids=()
finish() {
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT

fail() { echo "demo: $*" >&2; exit 1; }

# wait_for <seconds> <command...>: polls the command until it succeeds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

# A private screen with something on it to capture.
display=
for n in $(seq 60 69); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  pids+=($!)
  wait_for 10 test -e "/tmp/.X11-unix/X$n" && display=":$n"
  break
done
[ -n "$display" ] || fail "no virtual screen could be started"
export DISPLAY=$display
xlogo -geometry 360x300+120+100 >/dev/null 2>&1 </dev/null &
pids+=($!)

echo "preparing Wine (the first time takes a while)"
"$wine" wineboot -i >/dev/null 2>&1 </dev/null
# A persistent server keeps the steps below warm (it may run already).
"$wineserver" -p >/dev/null 2>&1 </dev/null || true

# The local test service, on a free loopback port.
"$wine" "$build/tools/test_service/frameloft-test-service.exe" 0 "Z:${out//\//\\}\\storage" \
  --api-key demo-key >"$out/service.txt" 2>&1 </dev/null &
wait_for 30 grep -q '^http://' "$out/service.txt" || fail "the test service did not start"
base=$(grep -m1 '^http://' "$out/service.txt" | tr -d '\r')
echo "test service: $base"

# The user's configuration: the service and its key; the link goes to the
# clipboard (no browser is opened on this machine).
config_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Frameloft"
mkdir -p "$config_dir"
printf 'api_endpoint = "%s/api"\napi_key = "demo-key"\n' "$base" >"$config_dir/config.toml"
cat >"$config_dir/settings.json" <<'JSON'
{
  "general": { "open_browser": false, "copy_to_clipboard": true, "play_sound": true, "image_compression": "palette" }
}
JSON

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
