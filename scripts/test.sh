#!/usr/bin/env bash
# Sets up, builds, and runs every test under Wine. Fails when a test fails or none ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/common.sh"
export FRAMELOFT_BUILD_DIR=${FRAMELOFT_BUILD_DIR:-$root/build}

# GoogleTest reads its flags from the environment too: a filter, shards, a
# flag file or a repeat count left there would run part of each program (or
# run it otherwise) and the run would still pass. The suite runs every test;
# to run a part, start a test program with its own --gtest_ options.
for name in $(compgen -e); do
  case $name in GTEST_* | TESTBRIDGE_*) unset "$name" ;; esac
done
build=$FRAMELOFT_BUILD_DIR

bash "$root/scripts/build.sh"
bash "$root/scripts/format.sh" --check

# One display and one Wine server for the whole run. The display is always a
# private one of the size the desktop tests are laid out for: an inherited
# one may be smaller, or someone's own screen, mouse and keyboard.
export WINEPREFIX=$build/wineprefix
start_display
finish() {
  "$wineserver" -k 2>/dev/null || true
  stop_display
  return 0
}
trap finish EXIT

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" "$@"
