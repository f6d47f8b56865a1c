#!/usr/bin/env bash
# The program in a real X server, installed from the build into a temporary
# folder and started as a desktop starts it, through the Exec line of its
# desktop entry: with a screen file, checked pixel by pixel on screen,
# switched to the ink view with a real Alt+2, ended with a real Ctrl+Q (exit
# status 0); then its placement: at (381,118) on a 1600x900 screen where the
# whole frame fits, moved onto a 1366x768 screen where it would not; last,
# started through the same Exec line with a TRD disk image: the "TRD" tab at
# the front, a real click on the first row of its catalogue, that entry's
# screen in the preview pixel by pixel, a real Ctrl+Q (status 0). Every
# process started here is stopped on the way out, and every wait has a time
# limit.
#   run_e2e.sh <build-dir> <e2e-tool> <corpus-screen-dir> <corpus-disk-image-dir>
set -uo pipefail

build=$1
tool=$2
corpus=$3
corpus_trd=$4

fail() { echo "e2e: FAIL: $*" >&2; exit 1; }

for program in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$program" >/dev/null || fail "$program is not installed (scripts/test.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-e2e.XXXXXX")
pids=()

stop() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Starts the installed program by the entry's Exec line (expand_exec sets
# launch); sets app.
launch_program() {
  PATH="$installed/bin:$PATH" "${launch[@]}" >"$work/kelmarin.log" 2>&1 &
  app=$!
  pids+=($app)
}

# The installation the desktop entry belongs to.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
installed="$work/root/usr"
entry="$installed/share/applications/io.github.kelmarin.Kelmarin.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -n "$exec_line" ]] || fail "$entry has no Exec line"

# The Exec line as a desktop runs it for one file: %f becomes the file as one
# argument, %% a percent sign; the other field codes take nothing here.
expand_exec() {
  local file=$1 word
  local -a words
  read -ra words <<<"$exec_line"
  launch=()
  for word in "${words[@]}"; do
    case $word in
      %f | %F | %u | %U) launch+=("$file") ;;
      %[dDnNickvm]) ;;
      *) launch+=("${word//%%/%}") ;;
    esac
  done
}

# No desktop around the program: Qt's own widgets and dialogs.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
  QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE WAYLAND_DISPLAY XAUTHORITY
export QT_QPA_PLATFORM=xcb

# A window manager with no key bindings, so the keys reach the program.
cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
EOF

# A free display of its own, $1 wide and $2 high, with the window manager:
# sets DISPLAY and adds both processes to those stopped on the way out.
start_display() {
  local tag="$1x$2"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp -noreset 3>"$work/display-$tag" 2>"$work/xvfb-$tag.log" &
  pids+=($!)
  wait_for 100 test -s "$work/display-$tag" || fail "Xvfb did not start: $(cat "$work/xvfb-$tag.log")"
  export DISPLAY=":$(head -n1 "$work/display-$tag")"
  openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox-$tag.log" 2>&1 &
  pids+=($!)
  wait_for 100 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
  wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not take the screen"
}

# The program's window (waited for) and its frame: sets window, X, Y, WIDTH,
# HEIGHT (the client), FRAME_X, FRAME_Y, FRAME_W, FRAME_H (the outer frame).
find_window() {
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelmarin 1\.0h$' | head -n1)
  [[ -n "$window" ]] || fail "the window did not show (log: $(cat "$work/kelmarin.log"))"
  timeout 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
  # The program may move its window once its frame is known: the geometry
  # is read once it has held still for a moment.
  local previous="" current=""
  for _ in $(seq 30); do
    current=$(timeout 10 xwininfo -id "$window" | grep -E "Absolute|Width|Height")
    [[ -n "$current" && "$current" == "$previous" ]] && break
    previous=$current
    sleep 0.2
  done
  local info extents frame_left frame_right frame_top frame_bottom
  info=$(timeout 10 xwininfo -id "$window") || fail "cannot read the window's geometry"
  field() { sed -n "s/^ *$1: *//p" <<<"$info" | head -n1; }
  X=$(field "Absolute upper-left X")
  Y=$(field "Absolute upper-left Y")
  WIDTH=$(field "Width")
  HEIGHT=$(field "Height")
  extents=$(timeout 10 xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r frame_left frame_right frame_top frame_bottom <<<"${extents:-0,0,0,0}"
  FRAME_X=$((X - frame_left))
  FRAME_Y=$((Y - frame_top))
  FRAME_W=$((WIDTH + frame_left + frame_right))
  FRAME_H=$((HEIGHT + frame_top + frame_bottom))
  echo "e2e: window $window: client ${WIDTH}x${HEIGHT} at ($X,$Y), frame ${FRAME_W}x${FRAME_H} at ($FRAME_X,$FRAME_Y)"
}

# Ends the program with a real Ctrl+Q and checks that it ended with status 0.
quit_program() {
  timeout 10 xdotool key --clearmodifiers ctrl+q || fail "cannot press Ctrl+Q"
  # Bounded wait for the program's own end: polled, then killed after 15 s.
  # (No watchdog subshell: one stopped early would run this script's traps.)
  wait_for 150 sh -c "! kill -0 $app 2>/dev/null" || kill -KILL "$app" 2>/dev/null
  wait "$app"
  local status=$?
  [[ $status -ne 137 ]] || fail "Ctrl+Q did not end the program"
  [[ $status -eq 0 ]] || fail "the program ended with status $status"
  echo "e2e: ended with status 0"
}

start_display 1600 900

timeout 10 xdotool mousemove 1 1 || fail "cannot move the pointer"

screen=$(timeout 30 "$tool" pick-screen "$corpus" "$work/pattern.scr") || fail "no screen to show"
echo "e2e: showing $screen"

# Started with a copy whose name has a blank and a byte that is not UTF-8:
# the argument must reach the loading byte for byte.
named="$work/my pic "$'\xe9'".scr"
cp "$screen" "$named" || fail "cannot copy $screen"

# The file the desktop entry is started with first: a screen, checked on the
# canvases below (the last launch starts it with a disk image).
launch_file=$named

expand_exec "$launch_file"
echo "e2e: starting ${launch[0]} from $entry"
launch_program

find_window
[[ $WIDTH -eq 1073 ]] || fail "client width is $WIDTH, not 1073"
[[ $HEIGHT -gt 510 ]] || fail "client height $HEIGHT leaves no room for the menu bar above 510"
[[ $FRAME_X -eq 381 && $FRAME_Y -eq 118 ]] || fail "frame top-left is ($FRAME_X,$FRAME_Y), not (381,118)"

# The desktop pairs the window with its entry by the window class, and shows
# the program's own icon.
wm_class=$(timeout 10 xprop -id "$window" WM_CLASS) || fail "cannot read the window class"
[[ "$wm_class" == *'"kelmarin"' ]] || fail "the window class is $wm_class, not the entry's kelmarin"
[[ "$(sed -n 's/^StartupWMClass=//p' "$entry")" == kelmarin ]] || fail "the entry's StartupWMClass is not kelmarin"
# The window manager puts a blank 48 x 48 icon on a window without one; the
# program's own comes in its sizes from 16 x 16 up (Qt leaves out 256 x 256),
# set just after the window is first on screen.
window_icons() { timeout 10 xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' '; }
has_program_icons() { [[ "$(window_icons)" == *"Icon (16 x 16)"*"Icon (128 x 128)"* ]]; }
wait_for 50 has_program_icons || fail "the window has not the program's icons, only: $(window_icons)"
icons=$(window_icons)
echo "e2e: $wm_class, icons $icons"

timeout 60 "$tool" check "$window" "$screen" normal 15000 "$work/normal.png" ||
  fail "the canvases do not show the screen"

timeout 10 xdotool key --clearmodifiers alt+2 || fail "cannot press Alt+2"
timeout 60 "$tool" check "$window" "$screen" ink 15000 "$work/ink.png" ||
  fail "Alt+2 did not switch the colour canvas to the ink view"

quit_program

# On a 1366x768 screen the frame does not fit at x 381: it moves left just
# enough to end at the screen's right edge, and keeps y 118, where it fits.
start_display 1366 768
launch_program
find_window
[[ $WIDTH -eq 1073 ]] || fail "client width is $WIDTH, not 1073"
[[ $FRAME_Y -eq 118 ]] || fail "frame top is $FRAME_Y, not 118 (it fits there)"
[[ $((FRAME_X + FRAME_W)) -eq 1366 ]] ||
  fail "frame spans x $FRAME_X to $((FRAME_X + FRAME_W)) on a 1366-pixel screen, not ending at its edge"
timeout 60 "$tool" check "$window" "$screen" normal 15000 "$work/small.png" ||
  fail "the canvases do not show the screen on the small screen"
quit_program

# Through the same Exec line with a disk image: its catalogue is listed on the
# "TRD" tab, at the front; a click on the first row previews that entry at
# scale 1 in the frame left of the list.
disk=$(timeout 30 "$tool" pick-trd "$corpus_trd" "$work/fixture.trd" "$work/entry.scr") || fail "no disk image to list"
echo "e2e: listing $disk"
expand_exec "$disk"
launch_program
find_window
places=$(timeout 60 "$tool" trd-front "$window" 15000 "$work/trd-front.png") ||
  fail "the TRD tab is not at the front with its preview blank"
read -r preview_x preview_y row_x row_y <<<"$places"
echo "e2e: preview picture at ($preview_x,$preview_y), first row's name at ($row_x,$row_y)"
timeout 10 xdotool mousemove --window "$window" "$row_x" "$row_y" click 1 || fail "cannot click the first row"
timeout 60 "$tool" check-preview "$window" "$work/entry.scr" "$preview_x" "$preview_y" 15000 "$work/preview.png" ||
  fail "a click on the first row did not preview its screen"
quit_program
