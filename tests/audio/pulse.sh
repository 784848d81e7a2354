#!/bin/sh
# A private PulseAudio server for the sound tests, driven by a Windows test
# program, which runs each call through run_linux (tests/support): Linux
# programs started from Wine give the caller no process handle or pipes.
#   pulse.sh start <dir>            start a server with a null sink whose
#                                   monitor is the default source
#   pulse.sh stop <dir>             stop the server that start started and
#                                   remove its folder
#   pulse.sh play <dir> <hz> <s>    play a tone into the sink to its end
#   pulse.sh wait-recording <dir>   wait until a program records from the server
#                                   (its stream started)
#   pulse.sh wait-playing <dir>     wait until a program plays into the sink (its
#                                   stream started)
#   pulse.sh wait-audible <dir>     wait until the sink's monitor hears a loud sound
#   pulse.sh suspend <dir> <0|1>    suspend or resume the sink (and so its monitor)
#   pulse.sh gap <dir> <s>          suspend the sink for about that long
#   pulse.sh wine <dir> <program> <arguments...>
#                                   run a Windows program with the server in its
#                                   environment (bounded), its output on standard
#                                   output; it finds <dir> in FRAMELOFT_TEST_PULSE_DIR
#   pulse.sh wine-without-server <dir> <program> <arguments...>
#                                   the same where no sound server can be found;
#                                   <dir> is made for the run and removed after it
verb=$1
dir=$2
shift 2

export PULSE_SERVER="unix:$dir/socket"

start() {
  for program in pulseaudio pactl paplay parec sox; do
    command -v $program >/dev/null || { echo "$program is not installed (scripts/setup.sh installs it)"; return 1; }
  done
  # The server keeps its state and runtime files in its own folder.
  export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" || return 1
  cat >"$dir/pa.pa" <<PA || return 1
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/socket
load-module module-null-sink sink_name=test_sink rate=48000 channels=2
PA
  # A server whose test program died goes by itself once it has had no client for a while.
  pulseaudio -n -F "$dir/pa.pa" --exit-idle-time=20 --daemonize=no >"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/pid"
  i=0
  until pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 100 ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null || return 1
    sleep 0.1
  done
  pactl set-default-source test_sink.monitor
}

stop() {
  [ -f "$dir/pid" ] || { rm -rf "$dir"; return 0; }
  pid=$(cat "$dir/pid")
  # Only the server of this folder: one that already went may have left its id to another process.
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/pa.pa"; then
    kill "$pid" 2>/dev/null
  else
    pid=
  fi
  i=0
  while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 100 ] || { kill -9 "$pid" 2>/dev/null; break; }
    sleep 0.1
  done
  rm -rf "$dir"
}

play() {
  sox -n -r 48000 -c 2 "$dir/tone-$1.wav" synth "$2" sine "$1" vol 0.5 || return 1
  paplay -d test_sink "$dir/tone-$1.wav"
}

# Waits until a stream of the kind is there and not corked: a recording
# stream is corked until its program starts it.
wait_stream() {
  i=0
  until pactl list "$1" 2>/dev/null | grep -q "Corked: no"; do
    i=$((i + 1))
    [ $i -le 200 ] || return 1
    sleep 0.05
  done
}

suspend() {
  pactl suspend-sink test_sink "$1"
}

# Listens to the monitor as 8-bit samples (silence is 128) until one is far
# from silence; the pipe then closes and parec ends.
wait_audible() {
  timeout -k 5 20 parec -d test_sink.monitor --raw --format=u8 --channels=1 --rate=8000 --latency-msec=10 \
    | od -An -v -tu1 -w1 | awk '$1 < 96 || $1 > 160 { heard = 1; exit } END { exit !heard }'
}

# The sink stays suspended for the length asked: that stretch is the stimulus.
gap() {
  pactl suspend-sink test_sink 1 || return 1
  sleep "$1"
  pactl suspend-sink test_sink 0
}

run_wine() {
  [ -n "${WINEPREFIX:-}" ] || return 125
  FRAMELOFT_TEST_PULSE_DIR=$dir timeout -k 5 150 /usr/lib/wine/wine64 "$@" 2>&1 </dev/null
}

# libpulse connects only to the server that PULSE_SERVER names when it is set
# (no other place is tried, nothing is started): here a socket that does not
# exist. The other places where it would look for one, the runtime folders and
# the settings in the home folder, are an empty folder of the run's own.
run_wine_without_server() {
  mkdir -p "$dir/empty" || return 1
  export PULSE_SERVER="unix:$dir/no-server/socket" HOME="$dir/empty" XDG_RUNTIME_DIR="$dir/empty" \
    PULSE_RUNTIME_PATH="$dir/empty"
  unset PULSE_CLIENTCONFIG PULSE_COOKIE
  run_wine "$@"
  code=$?
  rm -rf "$dir"
  return $code
}

# The folder is removed at the stop: only ever one of the tests' own.
case $dir in
  /tmp/frameloft-pulse-*) ;;
  *) verb=invalid ;;
esac

case $verb in
  start) start ;;
  stop) stop ;;
  play) play "$@" ;;
  wait-recording) wait_stream source-outputs ;;
  wait-playing) wait_stream sink-inputs ;;
  wait-audible) wait_audible ;;
  suspend) suspend "$@" ;;
  gap) gap "$@" ;;
  wine) run_wine "$@" ;;
  wine-without-server) run_wine_without_server "$@" ;;
  *) false ;;
esac
