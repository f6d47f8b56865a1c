#!/usr/bin/env bash
# One check of the installed program, in a temporary folder of its own:
#   package_test.sh CHECK BUILD-DIR VERSION
# files          every installed file at its place; the programs answer
#                --help and --version (the editor with no display at all)
# desktop-entry  desktop-file-validate; Exec, Icon and MimeType point at
#                what the installation holds
# metainfo       appstreamcli validate --no-net; the record matches the entry
# mime           the file types load into a fresh database, and built files of
#                each kind are reported as their type
# manpages       both pages render without a warning, with every command, the
#                window's tabs, mouse, keys and exit status, and the tool's examples
# completion     bash completion offers commands, options and option values
# deb            the Debian package's fields and files; lintian finds no error
# Exit status 77 means the check's tool is not installed (the reason is printed).
set -uo pipefail

check=$1
build=$2
version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
need() { command -v "$1" >/dev/null || skip "$1 is not installed (scripts/test.sh installs it)"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What an installation holds, relative to the prefix.
mime_types=(image/x-zx-spectrum-screen application/x-zx-spectrum-hobeta
  application/x-zx-spectrum-trd application/x-zx-spectrum-scl
  application/x-zx-spectrum-tap application/x-zx-spectrum-tzx
  application/x-zx-spectrum-sna application/x-zx-spectrum-z80 application/x-zx-spectrum-szx)
desktop_entry=share/applications/io.github.kelmarin.Kelmarin.desktop
icon_sizes=(16 22 24 32 48 64 128 256)
expected_files=(
  bin/kelmarin bin/kelmarin-cli
  $desktop_entry
  share/icons/hicolor/scalable/apps/kelmarin.svg
  share/mime/packages/kelmarin.xml
  share/man/man1/kelmarin.1.gz share/man/man1/kelmarin-cli.1.gz
  share/bash-completion/completions/kelmarin-cli
  share/doc/kelmarin/copyright share/doc/kelmarin/changelog.gz
  lib/kelmarin/libkelmarin-spectrum.so
)
for size in "${icon_sizes[@]}"; do expected_files+=("share/icons/hicolor/${size}x${size}/apps/kelmarin.png"); done

# Installs the build into $work/root with the prefix /usr, as the package does.
install_tree() {
  root=$work/root
  prefix=$root/usr
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
  metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n1)
  [[ -n $metainfo ]] || fail "no AppStream record in share/metainfo/"
}

# The value of a key in the installed desktop entry.
desktop_value() { sed -n "s/^$1=//p" "$prefix/$desktop_entry"; }

check_files() {
  install_tree
  local file
  for file in "${expected_files[@]}"; do
    [[ -s $prefix/$file ]] || fail "the installation lacks $file"
  done
  [[ -x $prefix/bin/kelmarin && -x $prefix/bin/kelmarin-cli ]] || fail "the programs are not executable"
  # Each PNG has the size its folder names.
  local size
  for size in "${icon_sizes[@]}"; do
    file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/kelmarin.png" | grep -q "PNG image data, $size x $size," ||
      fail "the ${size}x${size} icon is not a $size x $size PNG"
  done
  # Nothing but the two programs in bin/, the libspectrum plug-in in a
  # folder of its own under lib/, nothing outside bin/, lib/ and share/.
  [[ $(ls "$prefix/bin" | tr '\n' ' ') == "kelmarin kelmarin-cli " ]] || fail "bin/ holds $(ls "$prefix/bin")"
  [[ $(ls "$prefix" | tr '\n' ' ') == "bin lib share " ]] || fail "the prefix holds $(ls "$prefix")"
  [[ $(find "$prefix/lib" -type f | sed "s#^$prefix/##") == lib/kelmarin/libkelmarin-spectrum.so ]] ||
    fail "lib/ holds $(find "$prefix/lib" -type f)"
  # kelmarin-cli loads libspectrum only for a snapshot, from the installed plug-in.
  ldd "$prefix/bin/kelmarin-cli" | grep -q libspectrum && fail "kelmarin-cli links libspectrum at start-up"

  # The editor answers --help and --version without a display: they come before any window.
  local out
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/kelmarin" --version 2>&1) ||
    fail "kelmarin --version failed: $out"
  [[ $out == "kelmarin $version" ]] || fail "kelmarin --version printed '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/kelmarin" --help 2>&1) ||
    fail "kelmarin --help failed: $out"
  grep -q '^Usage: kelmarin \[SCREEN-FILE\]$' <<<"$out" || fail "kelmarin --help printed no usage line: $out"
  grep -q -- '--version' <<<"$out" || fail "kelmarin --help does not name --version"
  out=$("$prefix/bin/kelmarin-cli" --version 2>&1) || fail "kelmarin-cli --version failed: $out"
  [[ $out == "kelmarin-cli $version" ]] || fail "kelmarin-cli --version printed '$out'"
  echo "every file is installed; both programs answer --help and --version"
}

check_desktop_entry() {
  need desktop-file-validate
  install_tree
  local entry=$prefix/$desktop_entry out
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [[ -z $out ]] || fail "desktop-file-validate: $out"
  [[ $(desktop_value Exec) == "kelmarin %f" ]] || fail "Exec is '$(desktop_value Exec)'"
  [[ -x $prefix/bin/$(desktop_value Exec | cut -d' ' -f1) ]] || fail "Exec names no installed program"
  [[ -f $prefix/share/icons/hicolor/scalable/apps/$(desktop_value Icon).svg ]] || fail "Icon names no installed icon"
  [[ $(desktop_value Categories) == "Graphics;2DGraphics;RasterGraphics;" ]] || fail "Categories is '$(desktop_value Categories)'"
  # The entry opens the types the installation declares that the program's
  # command line takes: all but Hobeta files, which it does not load.
  local declared listed
  declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$prefix/share/mime/packages/kelmarin.xml" | sort | tr '\n' ' ')
  listed=$(desktop_value MimeType | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
  [[ $listed == "$(sed 's#application/x-zx-spectrum-hobeta ##' <<<"$declared")" ]] ||
    fail "MimeType lists '$listed', the MIME package declares '$declared'"
  [[ $declared == "$(printf '%s\n' "${mime_types[@]}" | sort | tr '\n' ' ')" ]] || fail "the MIME package declares '$declared'"
  echo "the desktop entry is valid and points at the installed program, icon and types"
}

check_metainfo() {
  need appstreamcli
  install_tree
  local out
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  echo "$out"
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop_entry")</launchable>" "$metainfo" ||
    fail "the record launches no $(basename "$desktop_entry")"
  [[ $(basename "$metainfo") == "$(basename "$desktop_entry" .desktop).metainfo.xml" ]] ||
    fail "the record $(basename "$metainfo") is not named after the id"
  grep -q "<id>$(basename "$desktop_entry" .desktop)</id>" "$metainfo" || fail "the record's id is not the entry's name"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "the record names no GPL-3.0-or-later"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the record has no release $version"
  grep -q "<screenshot type=\"default\">" "$metainfo" || fail "the record has no screenshot"
  local media
  media=$(sed -n 's/.*<mediatype>\(.*\)<\/mediatype>.*/\1/p' "$metainfo" | sort | tr '\n' ' ')
  [[ $media == "$(desktop_value MimeType | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')" ]] ||
    fail "the record provides '$media', not the desktop entry's types"
  echo "the AppStream record is valid"
}

# Writes one byte, given as two hex digits, at an offset of a file: poke FILE OFFSET XX.
poke() { printf "\\x$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

check_mime() {
  need update-mime-database
  need gio
  install_tree
  local data=$work/data cli=$prefix/bin/kelmarin-cli out
  mkdir -p "$data/mime/packages"
  cp "$prefix/share/mime/packages/kelmarin.xml" "$data/mime/packages/"
  out=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data:/usr/share update-mime-database "$data/mime" 2>&1) || fail "update-mime-database: $out"
  [[ -z $out ]] || fail "update-mime-database complained: $out"

  # One file of each kind, made the way the real ones are.
  local files=$work/files
  mkdir -p "$files"
  head -c 6912 /dev/urandom >"$files/title.scr"
  "$cli" convert "$files/title.scr" -o "$files/title.\$c" >/dev/null || fail "cannot make a Hobeta file"
  cp "$files/title.\$c" "$files/LOADER.\$C"
  # A blank 80-track double-sided disk (its disk info sector in sector 9 of
  # track 0), then the screen added as TR-DOS adds a file.
  head -c 655360 /dev/zero >"$files/game.trd"
  poke "$files/game.trd" $((0x8E2)) 01
  poke "$files/game.trd" $((0x8E3)) 16
  poke "$files/game.trd" $((0x8E5)) f0
  poke "$files/game.trd" $((0x8E6)) 09
  poke "$files/game.trd" $((0x8E7)) 10
  printf 'GAME    ' | dd of="$files/game.trd" bs=1 seek=$((0x8F5)) conv=notrunc status=none
  "$cli" trd add "$files/game.trd" "$files/title.scr" >/dev/null || fail "cannot add a screen to the TRD"
  # An SCL archive of that screen: signature, count, one header, 27 sectors, checksum.
  {
    printf 'SINCLAIR\x01title   C\x00\x40\x00\x1b\x1b'
    cat "$files/title.scr"
    head -c $((27 * 256 - 6912)) /dev/zero
  } >"$files/body"
  local sum
  sum=$(od -An -v -tu1 "$files/body" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s % 4294967296 }')
  { cat "$files/body"; printf "\\x$(printf %02x $((sum & 255)))\\x$(printf %02x $(((sum >> 8) & 255)))\\x$(printf %02x $(((sum >> 16) & 255)))\\x$(printf %02x $(((sum >> 24) & 255)))"; } >"$files/music.scl"
  rm "$files/body"
  "$cli" info "$files/title.scr" "$files/title.\$c" "$files/game.trd" "$files/music.scl" >"$work/info.log" 2>&1 ||
    fail "kelmarin-cli cannot read the built files: $(cat "$work/info.log")"
  [[ $(grep -c '^  problems: none$' "$work/info.log") -eq 4 ]] ||
    fail "kelmarin-cli finds problems in a built file: $(cat "$work/info.log")"
  # A tape and three snapshots: a TAP header block, a TZX with one standard
  # block, a 48K .sna (stack at 0xFF00), a version 1 .z80 of 48K stored
  # plain, an empty .szx.
  printf '\x13\x00\x00\x03title     \x00\x1b\x00\x40\x00\x80\x00' >"$files/game.tap"
  printf 'ZXTape!\x1a\x01\x14\x10\xe8\x03\x02\x00\xff\xff' >"$files/game.tzx"
  { printf '\x3f'; head -c 22 /dev/zero; printf '\x00\xff\x01\x07'; cat "$files/title.scr"; head -c $((49152 - 6912)) /dev/zero; } >"$files/game.sna"
  { head -c 6 /dev/zero; printf '\x00\x80\x00\xff'; head -c 19 /dev/zero; printf '\x01'; cat "$files/title.scr"; head -c $((49152 - 6912)) /dev/zero; } >"$files/game.z80"
  printf 'ZXST\x01\x04\x01\x00' >"$files/game.szx"
  "$cli" info "$files/game.sna" "$files/game.z80" >"$work/info.log" 2>&1 ||
    fail "kelmarin-cli cannot read the built snapshots: $(cat "$work/info.log")"
  [[ $(grep -c '^  problems: none$' "$work/info.log") -eq 2 ]] ||
    fail "kelmarin-cli finds problems in a built snapshot: $(cat "$work/info.log")"
  # The signatures alone, without a telling name.
  cp "$files/game.tzx" "$files/tzx-without-extension"
  cp "$files/game.szx" "$files/szx-without-extension"
  cp "$files/title.\$c" "$files/hobeta-without-extension"
  cp "$files/music.scl" "$files/scl-without-extension"
  # A file of a type someone else owns stays theirs.
  printf '\x89PNG\r\n\x1a\n' >"$files/picture.png"

  local failures=0 name want got
  while read -r name want; do
    got=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data:/usr/share gio info -a standard::content-type "$files/$name" |
      sed -n 's/^ *standard::content-type: //p')
    if [[ $got == "$want" ]]; then
      echo "$name: $got"
    else
      echo "FAIL: $name is reported as '$got', not $want" >&2
      failures=$((failures + 1))
    fi
  done <<EOF_TYPES
title.scr image/x-zx-spectrum-screen
title.\$c application/x-zx-spectrum-hobeta
LOADER.\$C application/x-zx-spectrum-hobeta
game.trd application/x-zx-spectrum-trd
music.scl application/x-zx-spectrum-scl
hobeta-without-extension application/x-zx-spectrum-hobeta
scl-without-extension application/x-zx-spectrum-scl
game.tap application/x-zx-spectrum-tap
game.tzx application/x-zx-spectrum-tzx
game.sna application/x-zx-spectrum-sna
game.z80 application/x-zx-spectrum-z80
game.szx application/x-zx-spectrum-szx
tzx-without-extension application/x-zx-spectrum-tzx
szx-without-extension application/x-zx-spectrum-szx
picture.png image/png
EOF_TYPES
  ((failures == 0)) || exit 1
}

check_manpages() {
  need man
  install_tree
  local page text
  for page in kelmarin kelmarin-cli; do
    text=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/man.err") ||
      fail "man cannot render $page(1): $(cat "$work/man.err")"
    [[ ! -s $work/man.err ]] || fail "man warns about $page(1): $(cat "$work/man.err")"
    grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "$page(1) has no NAME or SYNOPSIS"
    grep -q -- "--version" <<<"$text" || fail "$page(1) does not describe --version"
    grep -q "^$page $version" <<<"$text" || fail "$page(1) does not carry version $version"
    # Every command the program's help lists, at every level, has its subsection.
    local command sub
    for command in $("$prefix/bin/$page" --help | awk '/^Subcommands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
      grep -q "^   $page $command\$" <<<"$text" || fail "$page(1) has no subsection for $command"
      for sub in $("$prefix/bin/$page" "$command" --help | awk '/^Subcommands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
        grep -q "^   $page $command $sub\$" <<<"$text" || fail "$page(1) has no subsection for $command $sub"
      done
    done
    # The sections the help cannot hold: the window's, and the tool's examples.
    local heading headings=("EXAMPLES")
    [[ $page == kelmarin ]] && headings=("TABS" "MOUSE" "KEYS" "EXIT STATUS")
    for heading in "${headings[@]}"; do
      grep -q "^$heading\$" <<<"$text" || fail "$page(1) has no $heading section"
    done
  done
  grep -q "kelmarin-cli trd add" <<<"$text" || fail "kelmarin-cli(1) lacks its commands"
  echo "both manual pages render without warnings"
}

check_completion() {
  need bash
  install_tree
  # Completions as bash computes them for a command line typed so far.
  complete_line() {
    PATH=$prefix/bin:$PATH bash -c '
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _kelmarin_cli; ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/kelmarin-cli" "$@" |
      tr '\n' ' '
  }
  local got
  got=$(complete_line kelmarin-cli "")
  [[ $got == "info render convert apply trd scl import export tape snap " ]] || fail "commands completed as '$got'"
  got=$(complete_line kelmarin-cli tr)
  [[ $got == "trd " ]] || fail "'tr' completed as '$got'"
  got=$(complete_line kelmarin-cli trd a)
  [[ $got == "add " ]] || fail "'trd a' completed as '$got'"
  got=$(complete_line kelmarin-cli render --v)
  [[ $got == "--view " ]] || fail "'render --v' completed as '$got'"
  got=$(complete_line kelmarin-cli render --view "")
  [[ $got == "normal ink paper bitmap " ]] || fail "'render --view' completed as '$got'"
  got=$(complete_line kelmarin-cli render x.scr "")
  [[ $got == "" ]] || fail "a screen argument completed as '$got', not left to file names"
  echo "bash completion follows the program's help"
}

check_deb() {
  need cpack
  need dpkg-deb
  need dpkg-shlibdeps
  # The package is made in the temporary folder, not in the build folder.
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  local deb
  deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -n1)
  [[ -n $deb ]] || fail "cpack made no .deb: $(cat "$work/cpack.log")"
  local info contents field file
  info=$(dpkg-deb --info "$deb") || fail "dpkg-deb --info failed"
  echo "$info"
  for field in "Package: kelmarin" "Version: $version" "Section: graphics" "Priority: optional" \
    "Maintainer: .*<.*@.*>" "Description: .*ZX Spectrum" "Depends: .*libqt6widgets6" "Depends: .*libc6" \
    "Depends: .*libspectrum8" "Depends: .*libtiff6"; do  # libtiff: loaded on first use, so named by hand
    grep -q "^ $field" <<<"$info" || fail "the package lacks the field '$field'"
  done
  contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents failed"
  for file in "${expected_files[@]}"; do
    grep -q " \./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
  done
  grep -q " \./usr/share/metainfo/.*\.metainfo\.xml\$" <<<"$contents" || fail "the package lacks the AppStream record"
  if ! command -v lintian >/dev/null; then
    echo "lintian is not installed: the package was not linted"
    return 0
  fi
  local report
  report=$(lintian --fail-on error "$deb" 2>&1)
  local status=$?
  echo "lintian: ${report:-no tags}"
  ((status == 0)) || fail "lintian reports errors"
}

case $check in
  files) check_files ;;
  desktop-entry) check_desktop_entry ;;
  metainfo) check_metainfo ;;
  mime) check_mime ;;
  manpages) check_manpages ;;
  completion) check_completion ;;
  deb) check_deb ;;
  *) fail "unknown check $check" ;;
esac
