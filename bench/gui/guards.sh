#!/usr/bin/env bash
# The window's performance guards, each a median ratio to the floor that lays
# out text as the editor does (text_window), measured side by side:
#   start-up to the mapped window  <= 1.10
#   peak resident memory           <= 1.15
#   CPU per pointer motion across cells <= 1.50
# Runs startup_time.sh and motion_cpu.sh (their full reports are printed
# first, the title-setting floor included), then one line per guard with its
# min/median/max and whether it holds. Exit status 0 when every guard holds.
#   bench/gui/guards.sh [BUILD-DIR] [RUNS] [MOTIONS]
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
build=${1:-build}
runs=${2:-40}
motions=${3:-1000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/startup_time.sh" "$build" "$runs" text_window | tee "$work/startup" || exit 1
echo
"$here/motion_cpu.sh" "$build" "$runs" "$motions" text_window title_window | tee "$work/motion" || exit 1

# The "min A median B max C" figures after a line's label.
spread() { sed -n "s/.*min *\([0-9.]*\) *median *\([0-9.]*\) *max *\([0-9.]*\).*/\1 \2 \3/p" | head -n1; }
startup=$(grep -E '^  ratio ' "$work/startup" | spread)
memory=$(grep -E '^  memory ratio ' "$work/startup" | spread)
motion=$(sed -n '/^across cells:/,/^within cells:/p' "$work/motion" | grep -E '^  ratio to text_window ' | spread)

echo
echo "Guards (editor / text_window, $runs paired runs):"
holds=0
guard() {
  local name=$1 limit=$2 figures=$3 min median max verdict
  read -r min median max <<<"$figures"
  if [[ -z $median ]]; then
    verdict="NOT MEASURED"
    holds=1
  elif awk -v m="$median" -v l="$limit" 'BEGIN { exit !(m <= l) }'; then
    verdict="holds"
  else
    verdict="FAILS"
    holds=1
  fi
  printf '  %-30s min %s  median %s  max %s  (limit %s): %s\n' "$name" "$min" "$median" "$max" "$limit" "$verdict"
}
guard "start-up" 1.10 "$startup"
guard "peak memory" 1.15 "$memory"
guard "motion across cells, CPU" 1.50 "$motion"
exit $holds
