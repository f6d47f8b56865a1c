#!/usr/bin/env bash
# Makes a program's manual page from the texts the built program prints, so
# the page says what the program says:
#   make-manpage.sh PROGRAM "SHORT DESCRIPTION" SEE-ALSO OUTPUT.1.gz [SECTIONS]
# SECTIONS is a file of further sections in help2man's include form
# ([NAME] lines, then roff): what the help cannot say, such as the mouse and
# the keys of a window, or examples.
# help2man turns PROGRAM --help and --version into the page. When the help
# lists subcommands, each one's own --help (and its subcommands', in turn)
# becomes a subsection of COMMANDS, without the paragraphs every command
# repeats from the program's help.
set -euo pipefail

program=$1
description=$2
see_also=$3
output=$4
sections=${5:-}
name=$(basename "$program")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-man.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The subcommand names a help text lists under "Subcommands:".
subcommands() {
  awk '/^Subcommands:$/ { on = 1; next } on && /^$/ { exit } on && /^  [^ ]/ { print $1 }'
}

# A help text as roff: its first line and the paragraphs after the entry
# lists as paragraphs, each "Positionals:", "Options:" and "Subcommands:"
# list as tagged paragraphs. Every command has -h,--help, so its entry is left
# out, as are the lines found in the file named by skip.
to_roff() {
  awk -v skip="$1" '
    BEGIN { while ((getline line < skip) > 0) if (line != "") omit[line] = 1 }
    function esc(s) {
      gsub(/\\/, "\\e", s)
      sub(/^[.\047]/, "\\\\&&", s)
      return s
    }
    function term(s) { s = esc(s); gsub(/-/, "\\-", s); return "\\fB" s "\\fR" }
    NR == 1 { print esc($0); next }
    /^Usage: / { sub(/^Usage: /, ""); print ".PP"; print "Usage: " term($0); next }
    /^[A-Z][a-z]*:$/ { heading = $0; list = 1; next }
    /^$/ { list = 0; heading = ""; next }
    list && /^  [^ ]/ {
      line = substr($0, 3)
      if (match(line, /  +/)) { t = substr(line, 1, RSTART - 1); d = substr(line, RSTART + RLENGTH) }
      else { t = line; d = "" }
      if (t == "-h,--help") { help_entry = 1; next }
      help_entry = 0
      if (heading != "") { print ".PP"; print "\\fI" heading "\\fR"; heading = "" }
      print ".TP"; print term(t); if (d != "") print esc(d)
      next
    }
    list && /^   / { if (!help_entry) { sub(/^ +/, ""); print esc($0) } next }
    ($0 in omit) { next }
    { print ".PP"; print esc($0) }
  '
}

# One subsection per command, depth first.
describe() {
  local help command
  help=$("$program" "$@" --help)
  printf '.SS "%s"\n' "$name $*" | sed 's/-/\\-/g'
  printf '%s\n' "$help" | to_roff "$work/common"
  for command in $(printf '%s\n' "$help" | subcommands); do describe "$@" "$command"; done
}

"$program" --help | awk 'f; /^$/ { f = 1 }' >"$work/common"
{
  top=$("$program" --help)
  commands=$(printf '%s\n' "$top" | subcommands)
  if [[ -n $commands ]]; then
    echo "[COMMANDS]"
    for command in $commands; do describe "$command"; done
  fi
  [[ -z $sections ]] || cat "$sections"
  echo "[SEE ALSO]"
  printf '.BR %s (1)\n' "$see_also" | sed 's/-/\\-/g'
} >"$work/include"

help2man --no-info --section=1 --manual="User Commands" --name="$description" \
  --include="$work/include" --output="$work/page.1" "$program"
gzip -9n <"$work/page.1" >"$output.tmp"
mv "$output.tmp" "$output"
