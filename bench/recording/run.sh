#!/usr/bin/env bash
# Frames a second that the recording loop sustains in MP4 mode with the real
# ffmpeg.exe, beside ffmpeg.exe's own gdigrab on the same display, for an
# 800 × 800 and a 1280 × 800 region at 60 frames a second.
#
#   bench/recording/run.sh [-b BUILD_FOLDER] [-s SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/common.sh"
build=$root/build
seconds=5
read_options "s=seconds" "$@"
bench=$build/bench/recording/recording_bench.exe
[ -x "$bench" ] || { echo "run: $bench is missing; build the recording_bench target" >&2; exit 1; }
ffmpeg=$(windows_path "$root/.deps/ffmpeg/ffmpeg.exe")
cd "$build"
for size in "800 800" "1280 800"; do
  # shellcheck disable=SC2086
  "$root/scripts/wine-run.sh" "$bench" "$ffmpeg" $size "$seconds"
done
