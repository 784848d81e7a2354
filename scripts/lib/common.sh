# Shell functions that the scripts share (sourced, not run):
#   . "$root/scripts/lib/common.sh"
# Each script keeps its own exit trap; the functions here only start things and
# say what they started.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# read_options "<letter>=<variable> ..." "$@": the options of a script. -b
# BUILD_FOLDER sets $build (made absolute); each letter named sets its variable
# to the option's value. Variables keep their defaults when an option is absent.
# The arguments after the options are left in the array `operands`.
read_options() {
  local spec=$1 letters=b: pair option
  shift
  for pair in $spec; do letters+="${pair%%=*}:"; done
  OPTIND=1
  while getopts "$letters" option; do
    case $option in
      b) build=$(cd "$OPTARG" && pwd) || exit 2 ;;
      \?) exit 2 ;;
      *) for pair in $spec; do [ "$option" != "${pair%%=*}" ] || printf -v "${pair#*=}" '%s' "$OPTARG"; done ;;
    esac
  done
  shift $((OPTIND - 1))
  operands=("$@")
}

# start_display [SCREEN]: a private Xvfb (SCREEN as Xvfb's -screen 0 takes it,
# default 1280x800x24) on a free display number; exports DISPLAY and sets
# display_pid. Two scripts may try the same number at once: the display is this
# one's only when the lock file names its Xvfb.
start_display() {
  local screen=${1:-1280x800x24} n
  display_pid=
  for n in $(seq 60 400); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 </dev/null &
    display_pid=$!
    for _ in $(seq 50); do
      if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$display_pid" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$display_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$display_pid" 2>/dev/null
    wait "$display_pid" 2>/dev/null
    display_pid=
  done
  echo "no X display could be started" >&2
  return 1
}

stop_display() {
  [ -n "${display_pid:-}" ] || return 0
  kill "$display_pid" 2>/dev/null
  wait "$display_pid" 2>/dev/null
  display_pid=
}

# wait_for <seconds> <command...>: polls the command until it succeeds; fails
# when it has not within the seconds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

# A Linux path as Wine's drive Z: shows it.
windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

# use_prefix <folder>: a Wine prefix of the script's own, so that ending its
# Wine server ends only what the script started.
use_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# Makes (or updates) the prefix and starts a persistent server that keeps the
# later steps warm (one may run already).
boot_prefix() {
  "$wine" wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed in $WINEPREFIX" >&2; return 1; }
  "$wineserver" -p >/dev/null 2>&1 </dev/null || true
}

# start_test_service <build> <storage folder> <api key> <output file>: the
# local test service on a free loopback port, in the background (it ends with
# the prefix's Wine server); prints its base URL once it listens.
start_test_service() {
  "$wine" "$1/tools/test_service/frameloft-test-service.exe" 0 "$(windows_path "$2")" --api-key "$3" \
    >"$4" 2>&1 </dev/null &
  wait_for 30 grep -q '^http://' "$4" || { echo "the test service did not start" >&2; return 1; }
  grep -m1 '^http://' "$4" | tr -d '\r'
}

# write_user_config <base URL> <api key>: the user's configuration in the
# prefix: the service and its key; the link goes to the clipboard (no browser).
write_user_config() {
  local config_dir
  config_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Frameloft"
  mkdir -p "$config_dir"
  printf 'api_endpoint = "%s/api"\napi_key = "%s"\n' "$1" "$2" >"$config_dir/config.toml"
  cat >"$config_dir/settings.json" <<'JSON'
{
  "general": { "open_browser": false, "copy_to_clipboard": true, "play_sound": true, "image_compression": "palette" }
}
JSON
}
