#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each one: first over its regression corpus (fuzz/regressions/TARGET/, every
# input once), then fuzzing for SECONDS (default 300) from seeds the target
# writes itself plus that regression corpus. Several targets run side by
# side, as many as there are build jobs. Any finding fails the run and is
# kept in build-fuzz/artifacts/TARGET/ (copy it into fuzz/regressions/TARGET/
# once fixed). test.sh runs it with --fresh and a short time.
#   scripts/fuzz.sh [--fresh] [SECONDS] [TARGET...]
#     --fresh   start from the seeds alone (the default keeps the corpus the
#               earlier runs grew in build-fuzz/corpus/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

fresh=0
if [[ ${1:-} == --fresh ]]; then fresh=1; shift; fi
seconds=${1:-300}
shift || true
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [--fresh] [SECONDS] [TARGET...]" >&2; exit 2; }

kelmarin_install_packages
out="$kelmarin_root/build-fuzz"
cmake -S "$kelmarin_root/fuzz" -B "$out" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "$(kelmarin_jobs)"

if (($# > 0)); then targets=("$@"); else mapfile -t targets <"$out/targets.txt"; fi

# Each target's files go to a folder of this run, removed at the end even
# when a target was stopped by a finding.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-fuzz-run.XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run_target() {
  local target=$1 binary="$out/fuzz_$1" corpus="$out/corpus/$1" regressions="$kelmarin_root/fuzz/regressions/$1"
  local log="$out/logs/$1.log" artifacts="$out/artifacts/$1/" tmp="$run_tmp/$1"
  mkdir -p "$corpus" "$artifacts" "$tmp" "$(dirname "$log")"
  ((fresh)) && find "$corpus" -type f -delete
  local replay=()
  [[ -d $regressions ]] && mapfile -t replay < <(find "$regressions" -type f ! -name '.*' | sort)
  # Each step returns on failure itself: set -e does not reach into a
  # function called as "run_target || ...".
  {
    TMPDIR=$tmp KELMARIN_FUZZ_SEEDS=$corpus "$binary" || return 1
    if ((${#replay[@]} > 0)); then
      echo "== replaying ${#replay[@]} regression inputs"
      TMPDIR=$tmp "$binary" -artifact_prefix="$artifacts" "${replay[@]}" || return 1
    fi
    echo "== fuzzing for ${seconds}s"
    local dirs=("$corpus")
    [[ -d $regressions ]] && dirs+=("$regressions")
    TMPDIR=$tmp "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "${dirs[@]}" || return 1
  } >"$log" 2>&1
}

# The target's exit status goes to a file: a job reaped by "wait -n" has no
# status left for a later "wait PID".
run_and_record() {
  local status=0
  run_target "$1" || status=$?
  echo "$status" >"$out/logs/$1.status"
}

summary() {
  local target=$1 status=$2 log="$out/logs/$1.log" runs rate corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$out/corpus/$target" -type f | wc -l)
  printf '%-16s %-6s %12s executions %8s exec/s %6s corpus inputs\n' "$target" "$status" "${runs:-?}" \
    "${rate:-?}" "$corpus"
}

jobs=$(kelmarin_jobs)
failed=()
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
for target in "${targets[@]}"; do
  rm -f "$out/logs/$target.status"
  while running=$(jobs -rp) && (($(wc -w <<<"$running") >= jobs)); do wait -n || true; done
  run_and_record "$target" &
done
wait
for target in "${targets[@]}"; do
  if [[ $(cat "$out/logs/$target.status" 2>/dev/null) == 0 ]]; then
    summary "$target" ok
  else
    summary "$target" FAILED
    failed+=("$target")
  fi
done
for target in "${failed[@]}"; do
  echo "---- $target: $out/logs/$target.log (inputs kept in $out/artifacts/$target/)" >&2
  grep -E 'property failed|ERROR: |runtime error|SUMMARY|Test unit written|^  [^ ]' "$out/logs/$target.log" | head -30 >&2
done
((${#failed[@]} == 0))
