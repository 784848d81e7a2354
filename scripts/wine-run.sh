#!/usr/bin/env bash
# Runs one Windows program under wine64 and passes its exit code through.
#
#   WINEPREFIX  defaults to <build>/wineprefix (the build folder is the current
#               directory under ctest); made on first use.
#   DISPLAY     when unset, a private Xvfb is started and stopped afterwards
#               (parallel runs share one display: set DISPLAY for them).
#   FRAMELOFT_RUN_TIMEOUT
#               seconds the program may run; a program still running then is
#               stopped and the run fails with 124, its output shown.
#   FRAMELOFT_JOB_RUNNER
#               the build's job_runner.exe (ctest sets it): the program then
#               runs in a Windows job of its own, and whatever ends the run
#               (the program's return, the time-out, an interrupt) ends every
#               process the program started with it: the daemons, peers and
#               settings programs of a test would otherwise live on in the
#               shared Wine server.
#
# A GoogleTest program that ends before its tests have finished (an exit in
# the middle, with code 0 or not) fails the run: it leaves the file that
# TEST_PREMATURE_EXIT_FILE names behind.
#
# Output goes through files, not pipes: Wine's background services inherit the
# standard streams of whoever started them and would hold a reader's pipe open.
# The files are shown however the run ends: normally, on its time-out, or when
# it is interrupted.
#
# The run stops only what it started itself: its program (with the program's
# job, when there is one) and its private Xvfb. The Wine server and the Wine
# services of the prefix are shared with every other run, so they are left alone.
set -u
. "$(dirname "$0")/lib/common.sh"

export WINEPREFIX=${WINEPREFIX:-$PWD/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

# The first run makes the prefix; parallel runs wait for it under a lock.
prepare_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.ready" ]; then
      # 9>&-: Wine's services outlive this and must not hold the lock.
      if ! "$wine" wineboot -i >"$WINEPREFIX.boot.log" 2>&1 </dev/null 9>&-; then
        echo "wine-run: wineboot could not make the prefix $WINEPREFIX:" >&2
        cat "$WINEPREFIX.boot.log" >&2
        exit 125
      fi
      "$wineserver" -w 9>&-
      touch "$WINEPREFIX/.ready"
    fi
    # A persistent server keeps later runs warm; started with no open streams.
    "$wineserver" -p >/dev/null 2>&1 </dev/null 9>&- || true
  ) 9>"$WINEPREFIX.lock" || exit
}

program_pid=
watchdog_pid=
out=
err=
# Ends the program if it still runs, shows its output and stops the private
# display; Wine processes that the program left on that display end with it.
finish() {
  if [ -n "$watchdog_pid" ]; then
    kill "$watchdog_pid" 2>/dev/null
    wait "$watchdog_pid" 2>/dev/null
    watchdog_pid=
  fi
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    program_pid=
  fi
  if [ -n "$out" ]; then
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err" "$out.expired" "$out.unfinished"
    out=
  fi
  stop_display
}
trap finish EXIT
for signal in TERM INT HUP; do
  # shellcheck disable=SC2064
  trap "echo 'wine-run: interrupted by SIG$signal' >&2; exit 143" "$signal"
done

# Stops the program once the time-out has passed, and leaves a mark that it did.
# Its streams are not the run's: nothing of it may hold a reader's pipe open.
start_watchdog() {
  (
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    sleep "$1" &
    sleeper=$!
    wait "$sleeper"
    touch "$out.expired"
    kill -KILL "$program_pid" 2>/dev/null
  ) </dev/null >/dev/null 2>&1 &
  watchdog_pid=$!
}

display_pid=
if [ -z "${DISPLAY:-}" ]; then
  start_display || exit 125
fi
prepare_prefix

out=$(mktemp) err=$(mktemp)
command=("$@")
# The job runner starts the program with CreateProcess, which takes Windows paths.
[ -z "${FRAMELOFT_JOB_RUNNER:-}" ] || command=("$FRAMELOFT_JOB_RUNNER" "$(windows_path "$1")" "${@:2}")
TEST_PREMATURE_EXIT_FILE=$(windows_path "$out.unfinished") "$wine" "${command[@]}" >"$out" 2>"$err" </dev/null &
program_pid=$!
[ -z "${FRAMELOFT_RUN_TIMEOUT:-}" ] || start_watchdog "$FRAMELOFT_RUN_TIMEOUT"
wait "$program_pid"
rc=$?
program_pid=
if [ -e "$out.expired" ]; then
  echo "wine-run: $* did not end within $FRAMELOFT_RUN_TIMEOUT s; stopped it" >&2
  rc=124
elif [ -e "$out.unfinished" ]; then
  echo "wine-run: $* ended (with $rc) before its tests had finished" >&2
  [ "$rc" -ne 0 ] || rc=1
fi
finish
exit "$rc"
