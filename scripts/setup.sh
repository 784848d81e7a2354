#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, as root (or
# through sudo otherwise). Idempotent: a second run with everything present
# changes nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"

packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix python3 git
  wine64 xvfb xdotool x11-apps xclip pulseaudio pulseaudio-utils sox
  nlohmann-json3-dev libtomlplusplus-dev googletest libstb-dev
  dpkg-dev pngquant optipng curl file clang-format imagemagick
)
source_packages=(cpp-httplib libdeflate libimagequant)
ffmpeg_npm="@ffmpeg-installer/win32-x64@4.1.0"
apt_dir=/etc/apt
source_list="$apt_dir/sources.list.d/frameloft-src.sources"

# Work folders of this run; none is left behind, however the run ends.
work_dirs=()
cleanup() {
  local dir
  for dir in "${work_dirs[@]}"; do rm -rf "$dir"; done
}
trap cleanup EXIT

# Makes a work folder inside $1 and names it in $work (not through a
# subshell, which could not add it to work_dirs).
new_work_dir() {
  work=$(mktemp -d "$1/.fetch.XXXXXX")
  work_dirs+=("$work")
}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || echo "$p"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages)
  # npm may come with a Node.js installed otherwise; Debian's package is the fallback.
  command -v npm >/dev/null || missing="$missing npm"
  [ -z "$missing" ] && return
  as_root apt-get update -qq
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# The machine's own `deb` entries for its Debian release (the suites named
# after its codename, such as bookworm, bookworm-updates, bookworm-security),
# written again as deb-src stanzas: source packages come from the mirror the
# machine already uses. One-line .list files and deb822 .sources files count;
# this script's own file does not.
source_stanzas() {
  local codename file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 0
  for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v codename="$codename" '
      { sub(/#.*/, "") }
      $1 != "deb" { next }
      {
        i = 2; signed = ""
        if ($2 ~ /^\[/) {
          options = ""
          for (; i <= NF; i++) { options = options " " $i; if ($i ~ /\]$/) { i++; break } }
          if (match(options, /signed-by=[^] ]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
        }
        suite = $(i + 1)
        if (suite != codename && index(suite, codename "-") != 1) next
        components = ""
        for (j = i + 2; j <= NF; j++) components = components (components == "" ? "" : " ") $j
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", $i, suite, components
        if (signed != "") printf "Signed-By: %s\n", signed
        print ""
      }' "$file"
  done
  for file in "$apt_dir"/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != "$source_list" ] || continue
    awk -v codename="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        delete field
        for (n = 1; n <= NF; n++) {
          line = $n
          if (line ~ /^#/ || line ~ /^[ \t]/ || index(line, ":") == 0) continue
          key = tolower(substr(line, 1, index(line, ":") - 1))
          value = substr(line, index(line, ":") + 1)
          gsub(/^[ \t]+|[ \t]+$/, "", value)
          field[key] = value
        }
        if (tolower(field["enabled"]) == "no" || (" " field["types"] " ") !~ / deb /) next
        suites = ""
        count = split(field["suites"], listed, /[ \t]+/)
        for (n = 1; n <= count; n++)
          if (listed[n] == codename || index(listed[n], codename "-") == 1)
            suites = suites (suites == "" ? "" : " ") listed[n]
        if (suites == "" || field["uris"] == "") next
        printf "Types: deb-src\nURIs: %s\nSuites: %s\n", field["uris"], suites
        if (field["components"] != "") printf "Components: %s\n", field["components"]
        if (field["signed-by"] != "") printf "Signed-By: %s\n", field["signed-by"]
        print ""
      }' "$file"
  done
}

add_source_entry() {
  local stanzas
  stanzas=$(source_stanzas)
  if [ -z "$stanzas" ]; then
    echo "setup: no deb entry for this Debian release in $apt_dir; cannot fetch source packages" >&2
    exit 1
  fi
  if [ -f "$source_list" ] && [ "$(cat "$source_list")" = "$stanzas" ]; then
    return
  fi
  printf '%s\n' "$stanzas" | as_root tee "$source_list" >/dev/null
  as_root apt-get update -qq
}

# Unpacks each Debian source package into .deps/src/<name> (no version in the name,
# so the build finds it at a fixed place).
fetch_sources() {
  local name work added=
  mkdir -p "$deps/src"
  for name in "${source_packages[@]}"; do
    [ -d "$deps/src/$name" ] && continue
    [ -n "$added" ] || { add_source_entry; added=1; }
    new_work_dir "$deps/src"
    (cd "$work" && apt-get source -qq "$name" >/dev/null)
    mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$deps/src/$name"
    rm -rf "$work"
  done
}

# The SHA-256 the build expects of ffmpeg.exe: the default of
# FRAMELOFT_FFMPEG_SHA256 in the top CMakeLists.txt.
expected_ffmpeg_sha256() {
  sed -n 's/^set(FRAMELOFT_FFMPEG_SHA256 "\([0-9a-fA-F]\{64\}\)".*/\1/p' "$root/CMakeLists.txt" | tr 'A-F' 'a-f'
}

# The Windows ffmpeg.exe that the tests run under Wine, taken only when it is
# the very file the build expects.
fetch_ffmpeg() {
  local target="$deps/ffmpeg/ffmpeg.exe" work expected actual
  [ -f "$target" ] && return
  expected=$(expected_ffmpeg_sha256)
  if [ -z "$expected" ]; then
    echo "setup: no FRAMELOFT_FFMPEG_SHA256 default found in $root/CMakeLists.txt" >&2
    exit 1
  fi
  mkdir -p "$deps/ffmpeg"
  new_work_dir "$deps/ffmpeg"
  (cd "$work" && npm pack --silent "$ffmpeg_npm" >/dev/null && tar -xzf ./*.tgz package/ffmpeg.exe)
  actual=$(sha256sum "$work/package/ffmpeg.exe" | cut -d ' ' -f 1)
  if [ "$actual" != "$expected" ]; then
    echo "setup: ffmpeg.exe of $ffmpeg_npm has SHA-256 $actual, the build expects $expected" >&2
    exit 1
  fi
  mv "$work/package/ffmpeg.exe" "$target"
  rm -rf "$work"
}

install_packages
fetch_sources
fetch_ffmpeg
