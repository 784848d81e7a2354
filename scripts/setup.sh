#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, as root.
# Idempotent: a second run with everything present changes nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"

packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix
  wine64 xvfb xdotool x11-apps xclip pulseaudio pulseaudio-utils sox
  nlohmann-json3-dev libtomlplusplus-dev googletest libstb-dev
  dpkg-dev pngquant optipng curl file clang-format imagemagick
)
source_packages=(cpp-httplib libdeflate libimagequant)
ffmpeg_npm="@ffmpeg-installer/win32-x64@4.1.0"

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

add_source_entry() {
  local list=/etc/apt/sources.list.d/frameloft-src.sources
  [ -f "$list" ] && return
  as_root tee "$list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  as_root apt-get update -qq
}

# Unpacks each Debian source package into .deps/src/<name> (no version in the name,
# so the build finds it at a fixed place).
fetch_sources() {
  local name work
  mkdir -p "$deps/src"
  for name in "${source_packages[@]}"; do
    [ -d "$deps/src/$name" ] && continue
    add_source_entry
    work=$(mktemp -d "$deps/src/.fetch.XXXXXX")
    (cd "$work" && apt-get source -qq "$name" >/dev/null)
    mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$deps/src/$name"
    rm -rf "$work"
  done
}

# The Windows ffmpeg.exe that the tests run under Wine.
fetch_ffmpeg() {
  local target="$deps/ffmpeg/ffmpeg.exe" work
  [ -f "$target" ] && return
  mkdir -p "$deps/ffmpeg"
  work=$(mktemp -d "$deps/ffmpeg/.fetch.XXXXXX")
  (cd "$work" && npm pack --silent "$ffmpeg_npm" >/dev/null && tar -xzf ./*.tgz package/ffmpeg.exe)
  mv "$work/package/ffmpeg.exe" "$target"
  rm -rf "$work"
}

install_packages
fetch_sources
fetch_ffmpeg
