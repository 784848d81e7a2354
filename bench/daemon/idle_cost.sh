#!/usr/bin/env bash
# Measures what the tray daemon costs while it waits: the private dirty memory
# of its Wine process (Private_Dirty of /proc/<pid>/smaps_rollup) after start,
# after five and after ten whole-screen screenshots (1280 x 800 virtual screen,
# each asked for through the pipe and dragged with xdotool, uploaded to the
# local test service), and the CPU time it uses while idle for a minute.
#
#   bench/daemon/idle_cost.sh [-b BUILD_FOLDER] [-i IDLE_SECONDS]
#
# Runs on a private X display in a Wine prefix of its own under the build
# folder; everything started is ended at the close.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/common.sh"
build=$root/build
idle_seconds=60
read_options "i=idle_seconds" "$@"

program=$build/src/bin/frameloft/frameloft.exe
service_program=$build/tools/test_service/frameloft-test-service.exe
for needed in "$program" "$service_program"; do
  [ -f "$needed" ] || { echo "idle_cost: $needed is missing; build frameloft and frameloft-test-service" >&2; exit 1; }
done

work=$build/bench/daemon
use_prefix "$work/wineprefix"
rm -rf "$work/storage" && mkdir -p "$work/storage"

pids=()
finish() {
  "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_display
}
trap finish EXIT
fail() { echo "idle_cost: $*" >&2; exit 1; }

start_display || fail "no virtual screen could be started"
# Something to photograph: a few X clients spread over the screen.
xlogo -geometry 400x300+50+50 >/dev/null 2>&1 </dev/null &
pids+=($!)
xclock -geometry 300x300+700+100 >/dev/null 2>&1 </dev/null &
pids+=($!)
xeyes -geometry 500x250+300+500 >/dev/null 2>&1 </dev/null &
pids+=($!)

boot_prefix || fail "Wine could not be prepared"
base=$(start_test_service "$build" "$work/storage" bench-key "$work/service.txt") || fail "the test service did not start"
write_user_config "$base" bench-key
# A stand-in ffmpeg.exe where the lookup finds it: the daemon starts no download.
mkdir -p "$WINEPREFIX/drive_c/Util" && touch "$WINEPREFIX/drive_c/Util/ffmpeg.exe"

"$wine" "$program" --daemon >"$work/daemon.txt" 2>&1 </dev/null &
daemon=$!
pids+=($daemon)
wait_for 30 xdotool search --name '^Frameloft Daemon$' || fail "the daemon did not start"
grep -q 'frameloft.exe' "/proc/$daemon/cmdline" || fail "process $daemon is not the daemon"

private_dirty_kb() { awk '/^Private_Dirty:/ { print $2 }' "/proc/$daemon/smaps_rollup"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$daemon/stat"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# Let the start-up settle: the first sample is taken once the daemon has stopped using the CPU.
previous=$(cpu_ticks)
for _ in $(seq 30); do
  sleep 1
  now=$(cpu_ticks)
  [ "$now" = "$previous" ] && break
  previous=$now
done
after_start=$(private_dirty_kb)

screenshot() {
  local n=$1
  "$wine" "$program" >/dev/null 2>&1 </dev/null
  wait_for 30 xdotool search --name '^Frameloft Overlay$' || fail "no overlay for screenshot $n"
  for step in "mousemove 0 0" "mousedown 1" "mousemove 640 400" "mousemove 1279 799" "mouseup 1"; do
    sleep 0.3
    # shellcheck disable=SC2086
    xdotool $step
  done
  wait_for 60 test -s "$work/storage/upload-$n.png" || fail "screenshot $n was not uploaded"
  wait_for 30 sh -c "! xdotool search --name '^Frameloft Overlay\$'" || true
}

for n in 1 2 3 4 5; do screenshot $n; done
sleep 2
after_five=$(private_dirty_kb)
for n in 6 7 8 9 10; do screenshot $n; done
sleep 2
after_ten=$(private_dirty_kb)

ticks_per_second=$(getconf CLK_TCK)
idle_start=$(cpu_ticks)
sleep "$idle_seconds"
idle_end=$(cpu_ticks)
idle_ms=$(( (idle_end - idle_start) * 1000 / ticks_per_second ))

printf '%-44s %10s %10s\n' "daemon (Wine process $daemon)" "measured" "target"
printf '%-44s %7s MB %7s MB\n' "Private_Dirty after start" "$(mb "$after_start")" "8"
printf '%-44s %7s MB %10s\n' "Private_Dirty after 5 screenshots" "$(mb "$after_five")" ""
printf '%-44s %7s MB %7s MB\n' "Private_Dirty after 10 screenshots" "$(mb "$after_ten")" "24"
printf '%-44s %7s MB %7s MB\n' "growth from the 5th to the 10th" "$(mb $((after_ten - after_five)))" "0"
printf '%-44s %7s ms %10s\n' "CPU time while idle for ${idle_seconds} s" "$idle_ms" "~0"
first=$(file -b "$work/storage/upload-1.png")
echo "screenshots: $first"
