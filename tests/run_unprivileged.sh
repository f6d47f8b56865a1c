#!/bin/sh
# Runs a test program as the unprivileged user "nobody" when the tests run as
# root, so that the tests of permission bits (which root passes through) are
# carried out instead of skipped. Run by anyone else, the same tests have
# already run in the ordinary list, and this one reports itself skipped.
#   run_unprivileged.sh PROGRAM ARGS...
if [ "$(id -u)" != 0 ]; then
  echo "not running as root: the permission tests ran as this user already"
  exit 77
fi
if ! command -v setpriv >/dev/null; then
  echo "setpriv is missing (util-linux): cannot run the permission tests unprivileged" >&2
  exit 1
fi
# The program and its folders must be readable by nobody; a private temporary
# folder per run keeps its files apart from root's.
work=$(mktemp -d)
chmod 0777 "$work"
trap 'rm -rf "$work"' EXIT
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work" TMPDIR="$work" "$@"
