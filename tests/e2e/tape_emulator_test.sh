#!/usr/bin/env bash
# A tape made by `kelmarin-cli tape make --loader` loads in an emulator: Fuse
# runs a 48K machine on the free ROM in an X server of its own, LOAD "" is
# typed into the machine's keyboard buffer (LAST-K and the new-key flag, as
# its keyboard interrupt would leave them), and after 3000 emulated frames
# the debugger compares every one of the 6912 screen bytes with the screen
# put on the tape and exits with 0 only when all match. The conditions are
# counted in emulated frames, so a loaded machine only makes the run slower;
# the time limit below is a guard against a hung emulator, not a race.
#   tape_emulator_test.sh <kelmarin-cli>
# Exit status 77 (skipped) when Fuse, its free ROM or Xvfb is absent.
set -uo pipefail

cli=$1
rom=/usr/share/spectrum-roms/opense.rom

for program in fuse-sdl Xvfb od awk; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (scripts/setup.sh's test packages hold it)"
    exit 77
  fi
done
if [[ ! -r $rom ]]; then
  echo "skipped: the free 48K ROM $rom is absent (package opense-basic)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-tape-e2e.XXXXXX")
xvfb=""
stop() {
  if [[ -n $xvfb ]]; then
    kill -TERM "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
fail() { echo "tape e2e: FAIL: $*" >&2; exit 1; }

# A screen of every byte value, none the same as its neighbours, whose last
# byte differs from what a fresh machine holds there.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 6912; i++) printf "%c", (i * 7 + 3) % 256 }' >"$work/title.scr"
[[ $(stat -c %s "$work/title.scr") == 6912 ]] || fail "the screen could not be made"
"$cli" tape make --loader "$work/title.tap" "$work/title.scr" || fail "tape make failed"

# The check: the number of screen bytes that differ, as one expression.
check=$(od -An -v -tu1 -w1 "$work/title.scr" |
  awk '{ printf "%s([%d]!=%d)", (NR > 1 ? "+" : ""), 16383 + NR, $1 }')

# Each key: the code into LAST-K (23560) and bit 5 of FLAGS (23611) set, a
# few frames apart, once the machine is waiting for a key: LOAD (the token,
# as K mode gives it), two quotes, Enter.
commands=""
id=1
frame=150
for code in 0xEF 0x22 0x22 0x0D; do
  commands+="br ti 1000 if spectrum:frames == $frame
commands $id
set 23560 $code
set 23611 ([23611] | 0x20)
continue
end
"
  id=$((id + 1))
  frame=$((frame + 10))
done
commands+="br ti 1000 if spectrum:frames == 3000
commands $id
exit 40 + (($check) != 0) + 2 * ([23295] != $(od -An -tu1 -j6911 -N1 "$work/title.scr" | tr -d ' '))
end"

# -noreset: the emulator's first connection closes before its second opens,
# and a server that resets when its last client leaves drops the second.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=dummy HOME="$work" timeout 120 \
  fuse-sdl --machine 48 --rom-48 "$rom" --no-sound --speed 2000 --no-confirm-actions --no-autosave-settings \
  --tape "$work/title.tap" --debugger-command "$commands" >"$work/fuse.log" 2>&1
status=$?
# The debugger's exit codes are 40 and up, apart from the emulator's own.
case $status in
  40) echo "the machine shows the screen from the tape: all 6912 bytes match" ;;
  41) fail "the screen memory differs from the screen on the tape" ;;
  43) fail "the tape did not load: the screen's last byte is not there" ;;
  124) fail "the emulator did not end within 120 s" ;;
  *) fail "the emulator ended with status $status: $(grep -v '^$' "$work/fuse.log" | tail -n 5)" ;;
esac
