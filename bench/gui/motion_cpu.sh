#!/usr/bin/env bash
# The CPU a pointer motion costs, the editor against floor programs built the
# same way: by default the window that lays out text as the editor does
# (text_window) and the same window writing its title on every motion
# (title_window); empty_window is the third to choose. In a private Xvfb
# each program is started, the pointer is
# moved over it M times by real X pointer motion (one xdotool chain, a short
# pause between moves so that none is merged with the next), and the CPU
# time of every thread of the program and of the X server is read from /proc
# before and after. Two paths over the editor's colour canvas: "across",
# where every move enters another cell, and "within", where every move stays
# in one cell. Each run starts every program afresh; the ratios (editor /
# floor, within the run) are given as min/median/max over the runs.
#   bench/gui/motion_cpu.sh [BUILD-DIR] [RUNS] [MOTIONS] [FLOOR...]
set -uo pipefail
build=${1:-build}
runs=${2:-5}
motions=${3:-1000}
floors=("${@:4}")
[[ ${#floors[@]} -gt 0 ]] || floors=(text_window title_window)
editor="$build/src/kelmarin"
for program in Xvfb xdotool "$editor" "$build/bench/gui/empty_window" "$build/bench/gui/text_window"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/window_cpu.sh"
work=$(mktemp -d)
program_pid=
# -noreset: between two programs the server has no client, and a server that
# resets then refuses the next program's connection.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION QT_QPA_PLATFORMTHEME

# A screen with varied pixels and attributes in every cell.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 6912; i++) printf "%c", (i < 6144 ? (i * 37 + int(i / 32) * 11) : (i * 13 + 7)) % 256 }' \
  >"$work/bench.scr"

# The points of a path, relative to the window, as "x y" lines. The colour
# canvas sits at about (531, 70) in the window; the paths keep well inside
# it, so a few pixels more or less of menu and tab bar do not matter.
across_path() {  # every step is 17 pixels: always the next cell or the one after
  local i x y
  for ((i = 0; i < motions; i++)); do
    x=$((620 + (i % 20) * 17))
    y=$((150 + ((i / 20) % 12) * 17))
    echo "$x $y"
  done
}
within_path() {  # one pixel to and fro inside one cell ($1 $2 found below)
  local i
  for ((i = 0; i < motions; i++)); do echo "$(($1 + i % 2)) $2"; done
}

# Moves the pointer along the path on stdin; prints "program-ns xserver-ns".
drive() {
  local args=() x y before after xbefore xafter
  while read -r x y; do args+=(mousemove --window "$window" "$x" "$y" sleep 0.002); done
  xdotool mousemove --window "$window" 600 140
  sleep 0.3
  before=$(cpu_ns "$program_pid")
  xbefore=$(cpu_ns "$xvfb")
  xdotool "${args[@]}"
  sleep 0.3
  after=$(cpu_ns "$program_pid")
  xafter=$(cpu_ns "$xvfb")
  echo "$((after - before)) $((xafter - xbefore))"
}

# A pair of points one pixel apart in the same cell, told by the editor's
# status title (it names the cell under the pointer).
find_within_pair() {
  local x y a b
  for ((x = 700; x < 716; x++)); do
    y=200
    xdotool mousemove --window "$window" "$x" "$y" sleep 0.05
    a=$(xdotool getwindowname "$window")
    xdotool mousemove --window "$window" $((x + 1)) "$y" sleep 0.05
    b=$(xdotool getwindowname "$window")
    [[ $a == "$b" && $a == *",x:"* ]] && { echo "$x $y"; return; }
  done
  echo "700 200"
}

start '^Kelmarin 1\.0h' "$editor" "$work/bench.scr"
pair=$(find_within_pair)
stop

us() { awk -v ns="$1" -v n="$motions" 'BEGIN { printf "%.1f", ns / n / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

: >"$work/results"

# Starts a floor by its name.
start_floor() {
  case $1 in
    empty_window) start '^empty window$' "$build/bench/gui/empty_window" ;;
    text_window) start '^text window$' "$build/bench/gui/text_window" ;;
    title_window) start '^title window' "$build/bench/gui/text_window" --title-per-motion ;;
    *) echo "unknown floor: $1" >&2; exit 2 ;;
  esac
}
motion_path() {
  # shellcheck disable=SC2086
  if [[ $1 == across ]]; then across_path; else within_path $pair; fi
}

for ((run = 1; run <= runs; run++)); do
  for path in across within; do
    start '^Kelmarin 1\.0h' "$editor" "$work/bench.scr"
    read -r e ex < <(motion_path "$path" | drive)
    stop
    line="run $run $path: editor $(us "$e") us"
    for floor in "${floors[@]}"; do
      start_floor "$floor"
      read -r m mx < <(motion_path "$path" | drive)
      stop
      echo "$path $floor $(us "$e") $(us "$m") $(us "$ex") $(us "$mx") $(ratio "$e" "$m") $(ratio "$ex" "$mx")" >>"$work/results"
      line+=", $floor $(us "$m") us"
    done
    echo "$line per motion"
  done
done

echo
echo "Per motion over $runs runs of $motions motions (microseconds of CPU; ratio = editor / floor):"
for path in across within; do
  echo "$path cells:"
  echo "  editor                       $(awk -v p="$path" -v f="${floors[0]}" '$1 == p && $2 == f {print $3}' "$work/results" | stats)"
  for floor in "${floors[@]}"; do
    pick() { awk -v p="$path" -v f="$floor" -v c="$1" '$1 == p && $2 == f {print $c}' "$work/results" | stats; }
    printf '  %-28s %s\n' "$floor" "$(pick 4)"
    printf '  %-28s %s\n' "ratio to $floor" "$(pick 7)"
    printf '  %-28s %s   (editor %s us)\n' "X server ratio to $floor" "$(pick 8)" "$(pick 5)"
  done
done
