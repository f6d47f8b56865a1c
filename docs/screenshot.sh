#!/usr/bin/env bash
# Takes README's picture of the editor for real: a scene drawn here as a BMP
# picture is made into a screen by kelmarin-cli import, the built editor shows
# it in a private Xvfb with a window manager, the grid is switched on, the
# pointer rests on a cell of the colour canvas, and the window is grabbed
# (the e2e helper reads what the X server shows).
# Needs a full build (scripts/test.sh makes one).
#   docs/screenshot.sh [BUILD-DIR] [OUTPUT-PNG]
set -euo pipefail
build=${1:-build}
output=${2:-$(dirname "${BASH_SOURCE[0]}")/screenshot.png}
editor="$build/src/kelmarin"
cli="$build/src/kelmarin-cli"
tool="$build/tests/e2e/kelmarin_e2e_tool"
for program in Xvfb openbox xdotool "$editor" "$cli" "$tool"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT

# A 256 x 192 scene, 24-bit BMP (rows bottom-up): a sky darkening upwards, a
# sun, a green hill and a striped sea.
LC_ALL=C awk 'function le(v, n) { for (; n > 0; n--) { printf "%c", v % 256; v = int(v / 256) } }
BEGIN {
  printf "BM"; le(54 + 256 * 192 * 3, 4); le(0, 4); le(54, 4)
  le(40, 4); le(256, 4); le(192, 4); le(1, 2); le(24, 2); le(0, 4); le(256 * 192 * 3, 4); le(2835, 4); le(2835, 4); le(0, 4); le(0, 4)
  for (y = 191; y >= 0; y--) for (x = 0; x < 256; x++) {
    t = y / 120; r = 40 + 215 * t; g = 30 + 120 * t; b = 140 - 60 * t
    if ((x - 176) ^ 2 + (y - 92) ^ 2 < 26 ^ 2) { r = 255; g = 235; b = 60 }
    if (y > 120) { r = 10; g = 40 + (y % 6 < 2 ? 60 : 0); b = 150 + (y % 6 < 2 ? 80 : 0)
      if (x > 150 && x < 202 && y % 5 < 2) { r = 255; g = 200; b = 60 } }
    if ((x - 40) ^ 2 / 110 ^ 2 + (y - 140) ^ 2 / 50 ^ 2 < 1 && y > 90) { r = 30; g = 170 + (x * 3 + y) % 40; b = 40 }
    printf "%c%c%c", b, g, r
  }
}' >"$work/scene.bmp"
"$cli" import "$work/scene.bmp" -o "$work/scene.scr" --dither ordered >/dev/null

unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export QT_QPA_PLATFORM=xcb
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard><mouse></mouse></openbox_config>
XML
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable --config-file "$work/rc.xml" >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$editor" "$work/scene.scr" >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelmarin 1\.0h$' | head -n1)
timeout 60 "$tool" check "$window" "$work/scene.scr" normal 15000 "$work/failed.png"
# The grid box sits at the page's top left, below the menu and the tab bar;
# the pointer then rests on a cell, and the grab comes before the canvas's
# tooltip would.
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 12 54 click 1
sleep 0.3
xdotool mousemove --window "$window" 760 180
sleep 0.3
"$tool" grab "$window" "$output"
echo "wrote $output"
