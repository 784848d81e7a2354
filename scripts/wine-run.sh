#!/usr/bin/env bash
# Runs one Windows program under wine64 and passes its exit code through.
#
#   WINEPREFIX  defaults to <build>/wineprefix (the build folder is the current
#               directory under ctest); made on first use.
#   DISPLAY     when unset, a private Xvfb is started and stopped afterwards
#               (parallel runs share one display: set DISPLAY for them).
#
# Output goes through files, not pipes: Wine's background services inherit the
# standard streams of whoever started them and would hold a reader's pipe open.
set -u

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

export WINEPREFIX=${WINEPREFIX:-$PWD/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

xvfb_pid=
start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "wine-run: no X display could be started" >&2
  exit 125
}
# A private display dies with this run, and so do the Wine processes tied to it.
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  "$wineserver" -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}

# The first run makes the prefix; parallel runs wait for it under a lock.
prepare_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.ready" ]; then
      # 9>&-: Wine's services outlive this and must not hold the lock.
      "$wine" wineboot -i >/dev/null 2>&1 </dev/null 9>&-
      "$wineserver" -w 9>&-
      touch "$WINEPREFIX/.ready"
    fi
    # A persistent server keeps later runs warm; started with no open streams.
    "$wineserver" -p >/dev/null 2>&1 </dev/null 9>&-
  ) 9>"$WINEPREFIX.lock"
}

[ -n "${DISPLAY:-}" ] || start_xvfb
trap stop_xvfb EXIT
prepare_prefix

out=$(mktemp) err=$(mktemp)
"$wine" "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"; cat "$err" >&2
rm -f "$out" "$err"
exit "$rc"
