#!/usr/bin/env bash
# Sets up, builds, and shows the main job under Wine: a rectangle is dragged
# over the selection overlay (by xdotool), grabbed, encoded as PNG and uploaded
# to the local test service; the public link is fetched back and checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export FRAMELOFT_BUILD_DIR=${FRAMELOFT_BUILD_DIR:-$root/build}
build=$FRAMELOFT_BUILD_DIR
out=$build/demo

bash "$root/scripts/build.sh"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
rm -rf "$out" && mkdir -p "$out/storage"

pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT

# A private screen with something on it to capture.
for n in $(seq 60 69); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  break
done
xlogo -geometry 360x300+120+100 >/dev/null 2>&1 </dev/null &
pids+=($!)
"$root/scripts/wine-run.sh" cmd /c exit 0 # makes the Wine prefix when it is new

# The local test service, on a free loopback port.
"$wine" "$build/tools/test_service/frameloft-test-service.exe" 0 "Z:${out//\//\\}\\storage" \
  --api-key demo-key >"$out/service.txt" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q '^http://' "$out/service.txt" 2>/dev/null && break; sleep 0.2; done
base=$(grep -m1 '^http://' "$out/service.txt" | tr -d '\r')
echo "test service: $base"

# The user's config.toml, pointing at the test service.
config_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Frameloft"
mkdir -p "$config_dir"
printf 'api_endpoint = "%s/api"\napi_key = "demo-key"\n' "$base" >"$config_dir/config.toml"

# Take the screenshot: the overlay opens, xdotool drags over the logo.
"$wine" "$build/tools/demo/frameloft-demo.exe" >"$out/demo.txt" 2>&1 </dev/null &
demo=$!
for _ in $(seq 150); do xdotool search --name "Frameloft Overlay" >/dev/null 2>&1 && break; sleep 0.2; done
# One step at a time, as a hand would: Wine takes each event in turn.
for step in "mousemove 100 80" "mousedown 1" "mousemove 300 250" "mousemove 500 420" "mouseup 1"; do
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool $step
done
wait "$demo" || { cat "$out/demo.txt"; exit 1; }
cat "$out/demo.txt"

link=$(grep -m1 '^http://' "$out/demo.txt" | tr -d '\r')
curl -sS -o "$out/screenshot.png" "$link"
echo "fetched back: $(file -b "$out/screenshot.png")"
file -b "$out/screenshot.png" | grep -q '^PNG image data, 400 x 340'
