#!/usr/bin/env bash
# Process start-up to a window on screen, the editor against a floor program
# built the same way (the empty window unless FLOOR names another program of
# bench/gui, such as text_window): in a private Xvfb the two are started in
# turn N times each, each timed from its start until the X server maps its
# window (kelmarin_map_time watches for the server's notice, so nothing polls),
# and its peak resident memory is read once the window has painted. Prints
# min/median/max of both, of the ratio of each pair of runs, and of the peak
# memory (and of its ratio).
#
# A desktop session always has a session bus, and both programs connect to it
# on their first accessibility query. Without one, each of them would instead
# fork a helper to start a bus, which no desktop user ever waits for; so when
# dbus-run-session is there the runs go inside a private session bus of their
# own (KELMARIN_BENCH_NO_BUS=1 leaves it out).
#   bench/gui/startup_time.sh [BUILD-DIR] [N] [FLOOR]
set -uo pipefail
build=${1:-build}
runs=${2:-20}
editor="$build/src/kelmarin"
floor="$build/bench/gui/${3:-empty_window}"
timer="$build/bench/gui/kelmarin_map_time"
for program in Xvfb "$editor" "$floor" "$timer"; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION QT_QPA_PLATFORMTHEME

if [[ -z "${KELMARIN_BENCH_NO_BUS:-}" ]] && command -v dbus-run-session >/dev/null; then
  echo "inside a private session bus"
  # The bus daemon's complaint that it may not raise its file limit is noise.
  dbus-run-session -- "$timer" "$runs" "$editor" -- "$floor" 2> >(grep -v 'fd limit' >&2)
else
  echo "with no session bus"
  "$timer" "$runs" "$editor" -- "$floor"
fi
