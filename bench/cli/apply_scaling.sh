#!/usr/bin/env bash
# The cost of `kelmarin-cli apply invert FILES... -o NEW-FOLDER/` against
# `cp -r` of the same files into a new folder, side by side, for 40, 400,
# 4,000 and 40,000 screens made from the corpus screens (each copy has one
# attribute byte changed, so no two files are alike). Each round runs both
# in turn after a `sync`, so neither pays for the other's unwritten data;
# the table gives min/median/max seconds over the rounds, the cost per file
# and the ratio of each round's pair (min/median/max).
#   bench/cli/apply_scaling.sh [ROUNDS] [COUNTS...]
# Environment: KELMARIN_CLI (the binary; default build/src/kelmarin-cli),
# KELMARIN_BENCH_DIR (where the files go; default /tmp/kelmarin-scaling, on
# the local disk: /tmp must not be a tmpfs for the figures to mean a disk).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cli=${KELMARIN_CLI:-$root/build/src/kelmarin-cli}
corpus=${KELMARIN_CORPUS:-$root/../shared/corpus}/scr
work=${KELMARIN_BENCH_DIR:-/tmp/kelmarin-scaling}
rounds=${1:-3}
shift || true
counts=("$@")
((${#counts[@]})) || counts=(40 400 4000 40000)

[[ -x $cli ]] || { echo "no $cli; build it first" >&2; exit 1; }
[[ -d $corpus ]] || { echo "no corpus at $corpus" >&2; exit 1; }
mkdir -p "$work"
echo "files on: $(df --output=fstype,source "$work" | tail -1)"

# N screens in $work/in-N/s/, named 000000.scr on.
make_inputs() {
  local n=$1 dir=$work/in-$1/s
  [[ -f $dir/.complete ]] && return 0
  rm -rf "$work/in-$n"
  mkdir -p "$dir"
  python3 - "$corpus" "$dir" "$n" <<'EOF'
import os, sys
corpus, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
screens = [open(os.path.join(corpus, f), 'rb').read() for f in sorted(os.listdir(corpus))
           if os.path.getsize(os.path.join(corpus, f)) == 6912]
for i in range(n):
    b = bytearray(screens[i % len(screens)])
    b[6144 + (i // len(screens)) % 768] ^= 0x40 | (i & 0x3F)
    open(os.path.join(out, '%06d.scr' % i), 'wb').write(b)
EOF
  touch "$dir/.complete"
}

now() { echo "${EPOCHREALTIME/,/.}"; }

# Seconds one command takes, from a clean start: outputs gone, disk quiet.
timed() {
  local out=$1
  shift
  rm -rf "$out"
  sync
  local start end
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s\n", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

printf '\n%7s  %-28s  %-28s  %9s %9s  %-20s\n' files "kelmarin-cli s min/med/max" "cp -r s min/med/max" "cli us/f" "cp us/f" "ratio min/med/max"
for n in "${counts[@]}"; do
  make_inputs "$n"
  cd "$work/in-$n"
  cli_times=() cp_times=() ratios=()
  for ((r = 0; r < rounds; ++r)); do
    # The glob is expanded once, outside the timing, as a shell would before either program starts.
    files=(s/*.scr)
    c=$(timed out "$cli" apply invert "${files[@]}" -o out/)
    p=$(timed cpout cp -r s cpout)
    cli_times+=("$c") cp_times+=("$p")
    ratios+=("$(awk -v a="$c" -v b="$p" 'BEGIN { printf "%.3f", a / b }')")
  done
  produced=$(find out -name '*.scr' | wc -l)
  [[ $produced == "$n" ]] || { echo "apply wrote $produced of $n files" >&2; exit 1; }
  read -r cmin cmed cmax < <(printf '%s\n' "${cli_times[@]}" | stats)
  read -r pmin pmed pmax < <(printf '%s\n' "${cp_times[@]}" | stats)
  read -r rmin rmed rmax < <(printf '%s\n' "${ratios[@]}" | stats)
  printf '%7d  %-28s  %-28s  %9.1f %9.1f  %-20s\n' "$n" "$cmin/$cmed/$cmax" "$pmin/$pmed/$pmax" \
    "$(awk -v t="$cmed" -v n="$n" 'BEGIN { print t / n * 1e6 }')" \
    "$(awk -v t="$pmed" -v n="$n" 'BEGIN { print t / n * 1e6 }')" "$rmin/$rmed/$rmax"
  rm -rf out cpout
  cd "$work"
done
