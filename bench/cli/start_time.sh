#!/usr/bin/env bash
# Process start to exit of `kelmarin-cli info one.trd` against the floor, a
# C program that only reads the file and prints one line (bench/cli/floor.c),
# side by side round by round; min/median/max of each and of the ratio.
#   bench/cli/start_time.sh [BUILD-DIR] [ROUNDS]
# one.trd is the first corpus TRD image, or a blank image made here when the
# corpus is absent.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
rounds=${2:-200}
cli=$build/src/kelmarin-cli
floor=$build/bench/kelmarin_floor
driver=$build/bench/kelmarin_start_time
for program in "$cli" "$floor" "$driver"; do
  [[ -x $program ]] || { echo "missing: $program (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$(ls "$root"/../shared/corpus/trd/*.trd 2>/dev/null | head -n1 || true)
if [[ -n $image ]]; then
  cp "$image" "$work/one.trd"
else
  # 655,360 zero bytes with a TR-DOS disk info sector: 80 tracks, double-sided, no files.
  python3 - "$work/one.trd" <<'PY'
import sys
b = bytearray(655360)
info = 8 * 256
b[info + 0xE1], b[info + 0xE2], b[info + 0xE3] = 0, 1, 0x16
b[info + 0xE5], b[info + 0xE6], b[info + 0xE7] = 2544 & 255, 2544 >> 8, 0x10
open(sys.argv[1], 'wb').write(b)
PY
fi
echo "kelmarin-cli links: $(ldd "$cli" | awk '{print $1}' | tr '\n' ' ')"
"$driver" "$rounds" "$cli" info "$work/one.trd" -- "$floor" "$work/one.trd"
