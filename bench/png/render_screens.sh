#!/usr/bin/env bash
# Renders the screens that the PNG benchmark measures, as a browser draws
# them: anti-aliased text, sub-pixel colours, gradients, icons and photos.
# Headless Chromium renders the local pages of bench/png/pages and a few of
# Debian's own HTML documents at 1920 x 1080, the web-app page also at
# 3840 x 2160; a desktop wallpaper and a photograph shipped by Debian are
# drawn to fill the screen, and a 400 x 300 dialog is cut from the web-app
# page. Missing Debian packages (chromium, fonts, imagemagick, wallpapers)
# are installed on demand.
#
#   bench/png/render_screens.sh [OUTPUT_FOLDER]      (default: build/screens)
#
# Then: bench/png/compare.sh -b BUILD_FOLDER OUTPUT_FOLDER/*.png
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
pages=$root/bench/png/pages
out=${1:-$root/build/screens}
mkdir -p "$out"
out=$(cd "$out" && pwd)

photo=/usr/share/backgrounds/mate/nature/LadyBird.jpg
wallpaper=/usr/share/desktop-base/emerald-theme/wallpaper/contents/images/1920x1080.svg
# Debian's documentation as HTML: a long text page and a page of a manual.
debian_docs=(/usr/share/doc/python3/python-policy.html /usr/share/doc/libffi8/html/The-Closure-API.html)

need_packages() {
  local missing=()
  for pair in "$@"; do
    local check=${pair%%:*} package=${pair#*:}
    [ -e "$check" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "render: installing ${missing[*]}" >&2
  if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; then
    "${sudo[@]}" apt-get update >/dev/null
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
need_packages /usr/bin/chromium:chromium /usr/bin/convert-im6.q16:imagemagick \
  /usr/share/fonts/truetype/liberation:fonts-liberation "$photo:mate-backgrounds" "$wallpaper:desktop-base"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)

# render URL FILE [EXTRA_FLAGS...]: one screenshot of a 1920 x 1080 window,
# each in a fresh, empty profile with every background service off.
render() {
  local url=$1 file=$2 profile
  shift 2
  profile=$(mktemp -d "$work/profile.XXXXXX")
  chromium --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
    --hide-scrollbars --user-data-dir="$profile" --window-size=1920,1080 "$@" \
    --screenshot="$file" "$url" >"$work/chromium.log" 2>&1 || {
    cat "$work/chromium.log" >&2
    echo "render: chromium failed on $url" >&2
    exit 1
  }
  [ -s "$file" ] || { echo "render: no screenshot of $url" >&2; exit 1; }
  echo "$file"
}

# A page that shows one picture over the whole window, cropped to fill it.
picture_page() {
  printf '<!DOCTYPE html><html><body style="margin:0;background:#000">%s</body></html>\n' \
    "<img src=\"file://$1\" style=\"display:block;width:100vw;height:100vh;object-fit:cover\">" >"$2"
}

render "file://$pages/app.html" "$out/ui-1920x1080.png"
render "file://$pages/app.html" "$out/ui-3840x2160.png" --force-device-scale-factor=2
render "file://$pages/docs.html" "$out/docs-1920x1080.png"
render "file://$pages/terminal.html" "$out/terminal-1920x1080.png"
render "file://$pages/app.html#dialog" "$work/dialog-page.png" >/dev/null
# The dialog box of app.html#dialog sits at 1180, 380 and is 400 x 300.
convert-im6.q16 "$work/dialog-page.png" -crop 400x300+1180+380 +repage "$out/dialog-400x300.png"
echo "$out/dialog-400x300.png"
for doc in "${debian_docs[@]}"; do
  [ -f "$doc" ] || { echo "render: $doc is missing; skipped" >&2; continue; }
  render "file://$doc" "$out/debian-$(basename "$doc" .html)-1920x1080.png"
done
picture_page "$wallpaper" "$work/wallpaper.html"
render "file://$work/wallpaper.html" "$out/wallpaper-1920x1080.png"
picture_page "$photo" "$work/photo.html"
render "file://$work/photo.html" "$out/photo-1920x1080.png"
