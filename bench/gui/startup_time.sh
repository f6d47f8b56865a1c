#!/usr/bin/env bash
# Process start-up to a window on screen, the editor against an empty Qt
# window program built the same way: each is started N times in a private
# Xvfb and timed until its window is mapped; prints the medians.
#   bench/gui/startup_time.sh [BUILD-DIR] [N]
set -uo pipefail
build=${1:-build}
runs=${2:-10}
editor="$build/src/kelmarin"
empty="$build/bench/gui/empty_window"
for program in Xvfb xdotool "$editor" "$empty"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION QT_QPA_PLATFORMTHEME

# Milliseconds from launch until a visible window with the title exists.
time_one() {
  local program=$1 title=$2 start end pid
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync polls twice a second; poll finer here.
  for _ in $(seq 4000); do
    xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 && break
    sleep 0.005
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for pair in "$editor|^Kelmarin 1\.0h$" "$empty|^empty window$"; do
  program=${pair%%|*}
  title=${pair#*|}
  times=$(for _ in $(seq "$runs"); do time_one "$program" "$title"; done)
  echo "$(basename "$program"): median $(median <<<"$times") ms over $runs runs ($(tr '\n' ' ' <<<"$times"))"
done
