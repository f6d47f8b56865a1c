#!/bin/sh
# Runs a test program as the unprivileged user "nobody" when the tests run as
# root, so that the tests of permission bits (which root passes through) are
# carried out instead of skipped. Run by anyone else, the same tests have
# already run in the ordinary list, and this one reports itself skipped.
#   run_unprivileged.sh PROGRAM ARGS...
# The checkout may lie where nobody may not pass (a clone under /root, a home
# folder of mode 0700), so the program runs from a copy in a folder of this
# run that every user can reach: the first temporary folder that nobody can
# pass through. With none, the test skips and says why.
unprivileged=65534
if [ "$(id -u)" != 0 ]; then
  echo "not running as root: the permission tests ran as this user already"
  exit 77
fi
if ! command -v setpriv >/dev/null; then
  echo "setpriv is missing (util-linux): cannot run the permission tests unprivileged" >&2
  exit 1
fi
program=$1
shift

as_nobody() { setpriv --reuid=$unprivileged --regid=$unprivileged --clear-groups "$@"; }

# Made readable and passable by all; the program is copied into bin/, and
# home/ (writable by all) is the unprivileged run's home and temporary folder.
# The run's own files stay apart from root's and go with the folder.
work=
trap '[ -n "$work" ] && rm -rf "$work"' EXIT
for base in "${TMPDIR:-}" /tmp /var/tmp /dev/shm; do
  [ -n "$base" ] && [ -d "$base" ] || continue
  work=$(mktemp -d "$base/kelmarin-unprivileged.XXXXXX" 2>/dev/null) || { work=; continue; }
  chmod 0755 "$work" && mkdir -m 0755 "$work/bin" && mkdir -m 0777 "$work/home" &&
    cp "$program" "$work/bin/" && chmod 0755 "$work/bin/${program##*/}" &&
    as_nobody test -x "$work/bin/${program##*/}" -a -w "$work/home" && break
  rm -rf "$work"
  work=
done
if [ -z "$work" ]; then
  echo "no temporary folder (TMPDIR, /tmp, /var/tmp, /dev/shm) lets user $unprivileged run a program:" \
    "the permission tests cannot run unprivileged"
  exit 77
fi
cd "$work/home" || exit 1
as_nobody env HOME="$work/home" TMPDIR="$work/home" "$work/bin/${program##*/}" "$@"
