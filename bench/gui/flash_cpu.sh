#!/usr/bin/env bash
# The CPU a second that View > Flash costs: the editor showing a screen with
# 100 flashing cells, measured in one process side by side with Flash off
# and with Flash on (turned on and off by real key presses: Alt+V opens the
# View menu, Up reaches its last item, Flash, and Return chooses it). Two
# conditions: "idle", nothing else happening, and "moving", the pointer moved
# over the colour canvas from cell to cell about a hundred times a second
# (one xdotool chain), as while the user works. The CPU of every thread of
# the editor and of the X server is read from /proc before and after each
# stretch of SECONDS; each run starts the editor afresh and measures off, on,
# off again (the two off stretches averaged). The ratios on / off are given
# as min/median/max over the runs.
#   bench/gui/flash_cpu.sh [BUILD-DIR] [RUNS] [SECONDS]
set -uo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-4}
editor="$build/src/kelmarin"
for program in Xvfb openbox xdotool xprop "$editor"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/window_cpu.sh"
work=$(mktemp -d)
program_pid=
openbox_pid=
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
# Real key presses reach the window only through a window manager: one with
# no key bindings of its own.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/rc.xml" >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION QT_QPA_PLATFORMTHEME

# Varied pixels and attributes; exactly 100 cells flash, spread over the
# screen (every seventh cell from the first), the others do not.
LC_ALL=C awk 'BEGIN {
  for (i = 0; i < 6912; i++) {
    if (i < 6144) { v = (i * 37 + int(i / 32) * 11) % 256 }
    else { c = i - 6144; v = (c * 13 + 7) % 128; if (c % 7 == 0 && c / 7 < 100) v += 128 }
    printf "%c", v
  }
}' >"$work/flash.scr"

toggle_flash() {
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers alt+v sleep 0.3 key Up sleep 0.2 key Return
  sleep 0.5
}

# A pointer path over the colour canvas for the stretch: a move every 10 ms,
# each into the next cell.
motion_args() {
  local i n=$((seconds * 100)) args=()
  for ((i = 0; i < n; i++)); do
    args+=(mousemove --window "$window" $((620 + (i % 20) * 17)) $((150 + ((i / 20) % 12) * 17)) sleep 0.01)
  done
  echo "${args[@]}"
}

# Prints "editor-ns-per-second xserver-ns-per-second" for one stretch.
measure() {
  local condition=$1 before xbefore after xafter t0 t1
  xdotool mousemove --window "$window" 600 140
  sleep 0.2
  t0=$(date +%s%N)
  before=$(cpu_ns "$program_pid")
  xbefore=$(cpu_ns "$xvfb")
  if [[ $condition == moving ]]; then
    # shellcheck disable=SC2046
    xdotool $(motion_args)
  else
    sleep "$seconds"
  fi
  after=$(cpu_ns "$program_pid")
  xafter=$(cpu_ns "$xvfb")
  t1=$(date +%s%N)
  awk -v e=$((after - before)) -v x=$((xafter - xbefore)) -v t=$((t1 - t0)) \
    'BEGIN { printf "%.0f %.0f\n", e * 1e9 / t, x * 1e9 / t }'
}

ms() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

: >"$work/results"
for ((run = 1; run <= runs; run++)); do
  for condition in idle moving; do
    start '^Kelmarin 1\.0h' "$editor" "$work/flash.scr"
    read -r off1 xoff1 < <(measure "$condition")
    toggle_flash
    read -r on xon < <(measure "$condition")
    toggle_flash
    read -r off2 xoff2 < <(measure "$condition")
    stop
    off=$(((off1 + off2) / 2))
    xoff=$(((xoff1 + xoff2) / 2))
    echo "$condition $(ms "$off") $(ms "$on") $(ratio "$on" "$off") $(ms "$xoff") $(ms "$xon") $(ratio "$xon" "$xoff")" \
      >>"$work/results"
    echo "run $run $condition: editor off $(ms "$off") ms/s, on $(ms "$on") ms/s; X server off $(ms "$xoff"), on $(ms "$xon")"
  done
done

echo
echo "CPU per second over $runs runs of $seconds s, 100 flashing cells (milliseconds of CPU a second; ratio = on / off):"
for condition in idle moving; do
  pick() { awk -v c="$condition" -v k="$1" '$1 == c {print $k}' "$work/results" | stats; }
  echo "$condition:"
  printf '  %-24s %s\n' "editor, Flash off" "$(pick 2)"
  printf '  %-24s %s\n' "editor, Flash on" "$(pick 3)"
  printf '  %-24s %s\n' "editor ratio" "$(pick 4)"
  printf '  %-24s %s\n' "X server, Flash off" "$(pick 5)"
  printf '  %-24s %s\n' "X server, Flash on" "$(pick 6)"
  printf '  %-24s %s\n' "X server ratio" "$(pick 7)"
done
