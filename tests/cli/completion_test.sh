#!/usr/bin/env bash
# The bash completion of kelmarin-cli run on the built program as bash runs
# it for a line typed so far: bash-completion loaded, the line split into
# words as readline splits it (a colon is a word of its own), the completion
# function called, its answer compared.
#   completion_test.sh COMPLETION_SCRIPT PROGRAM
set -uo pipefail
script=$1
program=$2
completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $completion ]]; then
  echo "SKIP: bash-completion is not installed ($completion)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
ln -s "$program" "$dir/bin/kelmarin-cli"

# A disk image with a screen, a file whose name has a blank and a deleted
# file; an archive with two files; a plain screen.
python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
disk = bytearray(655360)
files = [(b"pic     ", b"C", 6912, 27), (b"my pic  ", b"C", 6912, 27), (b"\x01one    ", b"C", 6912, 27)]
sector, track = 0, 1
for i, (name, kind, length, sectors) in enumerate(files):
    disk[i * 16:i * 16 + 16] = name + kind + struct.pack("<HHBBB", 16384, length, sectors, sector, track)
    at = track * 16 + sector + sectors
    sector, track = at % 16, at // 16
info = 2048
disk[info + 0xE1], disk[info + 0xE2], disk[info + 0xE3], disk[info + 0xE4] = sector, track, 0x16, len(files)
disk[info + 0xE5:info + 0xE7] = struct.pack("<H", 2544 - 81)
disk[info + 0xE7], disk[info + 0xF4] = 0x10, 1
open(d + "/disk.trd", "wb").write(disk)
arch = bytearray(b"SINCLAIR\x02")
for name in (b"intro   ", b"title   "):
    arch += name + b"C" + struct.pack("<HHB", 16384, 6912, 27)
arch += bytes(2 * 6912)
arch += struct.pack("<I", sum(arch) & 0xFFFFFFFF)
open(d + "/games.scl", "wb").write(arch)
open(d + "/plain.scr", "wb").write(bytes(6912))
PY

# What the completion offers for the line, one word a line, sorted.
complete_line() {
  (cd "$dir" && PATH=$dir/bin:$PATH bash --norc --noprofile -c '
    source "$1"; source "$2"; line=$3
    read -ra typed <<<"$line"
    [[ $line == *" " ]] && typed+=("")
    COMP_WORDS=()
    for word in "${typed[@]}"; do
      # Readline makes a colon a word of its own.
      while [[ $word == *:* ]]; do COMP_WORDS+=("${word%%:*}" ":"); word=${word#*:}; done
      COMP_WORDS+=("$word")
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    _kelmarin_cli
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$script" "$1" | sort | tr '\n' ' ')
}

failures=0
expect() {
  local line=$1 want=$2 got
  got=$(complete_line "$line")
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' completed as '$got', not '$want'"
    ((failures++))
  fi
}

# Operations after apply, also after a comma; then file names.
expect "kelmarin-cli apply m" "mask mirror-h mirror-v "
expect "kelmarin-cli apply invert,x" "invert,xor: "
expect "kelmarin-cli apply -o out.scr opt" "optimize-old optimize-vortak "
expect "kelmarin-cli apply invert " ""
# Entries after IMAGE:, read from a disk image and an archive; deleted ones left out.
expect "kelmarin-cli render disk.trd:" "my\\ pic pic "
expect "kelmarin-cli render disk.trd:p" "pic "
expect "kelmarin-cli apply invert games.scl:t" "title "
expect "kelmarin-cli trd get disk.trd -o out/ plain.scr:" ""
# Option values: lists and ranges from the help; a file name where there is none.
expect "kelmarin-cli convert plain.scr --to " "hobeta scr "
expect "kelmarin-cli render --scale " "1 2 3 4 5 6 7 8 "
expect "kelmarin-cli import p.png --dither " "atkinson diffusion jarvis none ordered ordered4 sierra-lite stucki "
expect "kelmarin-cli render -o " ""
expect "kelmarin-cli render --qu" "--quiet "
expect "kelmarin-cli scl a" "add "
# Without bash-completion the words are bash's own, and the rest still works.
got=$(cd "$dir" && PATH=$dir/bin:$PATH bash --norc --noprofile -c '
  source "$1"; COMP_WORDS=(kelmarin-cli apply inv); COMP_CWORD=2; _kelmarin_cli; printf "%s " "${COMPREPLY[@]}"' _ "$script")
[[ $got == "invert " ]] || { echo "FAIL: without bash-completion 'apply inv' completed as '$got'"; ((failures++)); }

((failures == 0)) && echo "every completion as expected"
((failures == 0))
