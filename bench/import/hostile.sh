#!/usr/bin/env bash
# The reader against hostile pictures: each file kelmarin_hostile_pictures
# writes is imported by kelmarin-cli under /usr/bin/time -v, one at a time;
# prints the exit status, the wall time, the peak resident memory and the
# message. Needs build/ with the benchmarks (scripts/run.sh or test.sh).
#   bench/import/hostile.sh [BUILD]
set -euo pipefail
build=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}
cli=$build/src/kelmarin-cli
maker=$build/bench/kelmarin_hostile_pictures
for tool in "$cli" "$maker"; do
  [[ -x $tool ]] || { echo "hostile.sh: $tool is not built" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
"$maker" "$work/in"
# MB here are 10^6 bytes (time reports KiB).
printf '%-52s %9s %4s %7s %8s  %s\n' file bytes exit seconds peak-MB message
cd "$work/in"
for picture in *; do
  status=0
  /usr/bin/time -v -o "$work/time" "$cli" import "$picture" -o "$work/out.scr" 2>"$work/err" || status=$?
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$work/time")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 * 1.024 / 1000}' "$work/time")
  printf '%-52s %9s %4s %7s %8s  %s\n' "$picture" "$(stat -c %s "$picture")" "$status" "$seconds" "$peak" \
    "$(head -c 160 "$work/err" | tr '\n' ' ')"
done
