#!/usr/bin/env bash
# Sets the machine up (scripts/setup.sh) and builds everything into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FRAMELOFT_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DFRAMELOFT_WERROR=ON >/dev/null
cmake --build "$build"
