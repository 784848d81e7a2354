#!/usr/bin/env bash
# Sets up, builds, and runs every test under Wine. Fails when a test fails or none ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export FRAMELOFT_BUILD_DIR=${FRAMELOFT_BUILD_DIR:-$root/build}
build=$FRAMELOFT_BUILD_DIR

bash "$root/scripts/build.sh"
bash "$root/scripts/format.sh" --check

# One display and one Wine server for the whole run.
export WINEPREFIX=$build/wineprefix
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 70 89); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
    xvfb_pid=$!
    # The display is this run's only when its lock file names this run's Xvfb
    # (another run may have tried the same number at the same moment).
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then export DISPLAY=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
fi
finish() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap finish EXIT

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@"
