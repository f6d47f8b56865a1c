#!/usr/bin/env bash
# The CPU a pointer motion costs, the editor against an empty Qt window built
# the same way: in a private Xvfb each program is started, the pointer is
# moved over it M times by real X pointer motion (one xdotool chain, a short
# pause between moves so that none is merged with the next), and the CPU
# time of every thread of the program and of the X server is read from /proc
# before and after. Two paths over the editor's colour canvas: "across",
# where every move enters another cell, and "within", where every move stays
# in one cell. Each run starts both programs afresh; the ratios are given as
# min/median/max over the runs.
#   bench/gui/motion_cpu.sh [BUILD-DIR] [RUNS] [MOTIONS]
set -uo pipefail
build=${1:-build}
runs=${2:-5}
motions=${3:-1000}
editor="$build/src/kelmarin"
empty="$build/bench/gui/empty_window"
for program in Xvfb xdotool "$editor" "$empty"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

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

# CPU nanoseconds of every thread of a process so far.
cpu_ns() {
  local sum=0 ns _ task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null || continue
    sum=$((sum + ns))
  done
  echo "$sum"
}

# Starts a program and waits for its visible window; sets program_pid, window.
start() {
  local title=$1
  shift
  "$@" >/dev/null 2>&1 &
  program_pid=$!
  window=
  for _ in $(seq 2000); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
    [[ -n $window ]] && break
    sleep 0.005
  done
  [[ -n $window ]] || { echo "no window for $*" >&2; exit 1; }
  sleep 0.5
}

stop() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=
}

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
stats() { sort -g | awk '{a[NR]=$1} END {printf "min %s  median %s  max %s", a[1], a[int((NR+1)/2)], a[NR]}'; }

: >"$work/results"
for ((run = 1; run <= runs; run++)); do
  for path in across within; do
    start '^Kelmarin 1\.0h' "$editor" "$work/bench.scr"
    # shellcheck disable=SC2086
    read -r e ex < <(if [[ $path == across ]]; then across_path; else within_path $pair; fi | drive)
    stop
    start '^empty window$' "$empty"
    # shellcheck disable=SC2086
    read -r m mx < <(if [[ $path == across ]]; then across_path; else within_path $pair; fi | drive)
    stop
    echo "$path $(us "$e") $(us "$m") $(us "$ex") $(us "$mx") $(ratio "$e" "$m") $(ratio "$ex" "$mx")" >>"$work/results"
    echo "run $run $path: editor $(us "$e") us, empty $(us "$m") us per motion (X server $(us "$ex") / $(us "$mx") us)"
  done
done

echo
echo "Per motion over $runs runs of $motions motions (microseconds of CPU; ratio = editor / empty window):"
for path in across within; do
  echo "$path cells:"
  echo "  editor          $(awk -v p="$path" '$1 == p {print $2}' "$work/results" | stats)"
  echo "  empty window    $(awk -v p="$path" '$1 == p {print $3}' "$work/results" | stats)"
  echo "  ratio           $(awk -v p="$path" '$1 == p {print $6}' "$work/results" | stats)"
  echo "  X server ratio  $(awk -v p="$path" '$1 == p {print $7}' "$work/results" | stats)   (editor's $(awk -v p="$path" '$1 == p {print $4}' "$work/results" | stats) us)"
done
