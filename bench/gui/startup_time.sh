#!/usr/bin/env bash
# Process start-up to a window on screen, the editor against an empty Qt
# window program built the same way: in a private Xvfb the two are started in
# turn N times each, each timed until its window is mapped, and its peak
# resident memory read once the window is there. Prints min/median/max of
# both, of the ratio of each pair of runs, and of the peak memory.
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

# "milliseconds peak-kB" from launch until a visible window with the title
# exists; the peak memory is read after the first paint has had time.
time_one() {
  local program=$1 title=$2 start end pid peak
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync polls twice a second; poll finer here.
  for _ in $(seq 4000); do
    xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 && break
    sleep 0.002
  done
  end=$(date +%s%N)
  sleep 0.3
  peak=$(awk '/^VmHWM:/ {print $2}' /proc/"$pid"/status 2>/dev/null)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "$(((end - start) / 1000000)) ${peak:-0}"
}

stats() { sort -g | awk '{a[NR]=$1} END {printf "min %s  median %s  max %s", a[1], a[int((NR+1)/2)], a[NR]}'; }

: >"$work/runs"
for ((i = 0; i < runs; i++)); do
  read -r et em < <(time_one "$editor" '^Kelmarin 1\.0h$')
  read -r mt mm < <(time_one "$empty" '^empty window$')
  echo "$et $mt $em $mm" >>"$work/runs"
done
echo "start-up to the mapped window over $runs pairs of runs:"
echo "  kelmarin       ms  $(awk '{print $1}' "$work/runs" | stats)"
echo "  empty_window   ms  $(awk '{print $2}' "$work/runs" | stats)"
echo "  ratio              $(awk '{printf "%.2f\n", $1 / $2}' "$work/runs" | stats)"
echo "  peak memory (VmHWM, MB): kelmarin $(awk '{printf "%.1f\n", $3 / 1024}' "$work/runs" | stats)"
echo "                           empty    $(awk '{printf "%.1f\n", $4 / 1024}' "$work/runs" | stats)"
