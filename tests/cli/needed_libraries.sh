#!/usr/bin/env bash
# The shared libraries a program names in its dynamic section, against the
# ones it must not load: kelmarin-cli never names Qt, nor libtiff (loaded on
# first use), and with its runtime and codecs linked in it names none of
# those either.
#   needed_libraries.sh PROGRAM PREFIX...
set -euo pipefail
program=$1
shift
needed=$(readelf --dynamic --wide "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[[ -n $needed ]] || { echo "readelf found no NEEDED entries in $program" >&2; exit 1; }
echo "$program needs: $(tr '\n' ' ' <<<"$needed")"
status=0
for prefix in "$@"; do
  if grep -q "^$prefix" <<<"$needed"; then
    echo "it must not load $prefix*" >&2
    status=1
  fi
done
exit $status
