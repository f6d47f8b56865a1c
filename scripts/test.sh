#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test in three stages:
#   sanitizer tests  everything (core, window, command line, end-to-end) built
#                    by clang with AddressSanitizer and
#                    UndefinedBehaviorSanitizer in build-asan/; any report
#                    fails the run
#   full tests       the ordinary build in build/ (programs, benchmarks,
#                    package) and the checks of the programs as installed:
#                    the end-to-end run, kelmarin-cli's libraries, the
#                    package; its test programs are not built again, as
#                    they ran in the sanitizer build
#   fuzz targets     the fuzz targets (fuzz/, built with clang in build-fuzz/)
#                    replay their regression inputs and fuzz from fresh seeds
#                    for KELMARIN_FUZZ_SECONDS each (10), side by side
# All builds treat compiler warnings as errors. A stage whose build fails
# counts as one failure, and the later stages still run. The run ends on one
# verdict: a line per stage, the skipped tests with their reasons, and last
# "N passed, N failed, N skipped" for the whole run; the exit status is
# non-zero when anything failed.
#   scripts/test.sh
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$(dirname "${BASH_SOURCE[0]}")/verdict.sh"
kelmarin_install_packages || exit 1

logs="$kelmarin_root/build-logs"
rm -rf "$logs"
mkdir -p "$logs"
stage_lines=()
skip_lines=()
total_passed=0
total_failed=0
total_skipped=0

# Adds one stage's counts, and the time since the stage began, to the verdict.
stage_began=$SECONDS
record() {
  local stage=$1 passed=$2 failed=$3 skipped=$4 note=${5:-} took=$((SECONDS - stage_began))
  stage_lines+=("$(printf '%-16s %d passed, %d failed, %d skipped in %dm%02ds%s' "$stage:" "$passed" "$failed" \
    "$skipped" $((took / 60)) $((took % 60)) "$note")")
  stage_began=$SECONDS
  ((total_passed += passed, total_failed += failed, total_skipped += skipped))
}

# Runs the tests of one build folder and counts them (verdict.sh). A ctest
# that fails without a failed test counts as one failure, so a broken run
# can never read as a clean one.
ctest_stage() {
  local stage=$1 dir=$2 log="$logs/$1.log" status=0
  shift 2
  env "$@" ctest --test-dir "$dir" --output-on-failure -j "$(kelmarin_jobs)" \
    --output-junit "$logs/$stage.xml" 2>&1 | tee "$log" || status=$?
  local passed failed skipped
  read -r passed failed skipped <<<"$(ctest_counts "$log")"
  local note=""
  if ((status != 0 && failed == 0)); then
    failed=1
    note=" (ctest exited with status $status)"
  elif ((passed + failed + skipped == 0)); then
    failed=1
    note=" (no tests ran)"
  fi
  record "$stage" "$passed" "$failed" "$skipped" "$note"
  local line
  while IFS= read -r line; do skip_lines+=("  $stage, $line"); done < <(skip_reasons "$logs/$stage.xml")
}

# Builds with the given configure arguments; a failed build is the stage's
# one failure.
build_stage() {
  local stage=$1 dir=$2
  shift 2
  if cmake -S "$kelmarin_root" -B "$dir" "$@" && cmake --build "$dir" -j "$(kelmarin_jobs)"; then
    return 0
  fi
  record "$stage" 0 1 0 " (the build failed)"
  return 1
}

# clang builds the sanitizer stage: it compiles the instrumented code in
# about 60 % of gcc's time, and the ordinary build still proves gcc's.
echo "== sanitizer tests"
if build_stage "sanitizer tests" "$kelmarin_root/build-asan" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELMARIN_CORE_ONLY=OFF -DKELMARIN_SANITIZE=ON -DKELMARIN_BENCH=OFF -DKELMARIN_PROGRAMS_ONLY=OFF \
  -DKELMARIN_TEST_PROGRAMS=ON -DKELMARIN_WERROR=ON; then
  ctest_stage "sanitizer tests" "$kelmarin_root/build-asan" \
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$kelmarin_root/tests/leak_suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fi

# The ordinary build keeps its optimisation, with line tables for debug
# information: a full -g costs about a quarter more compile time, and the
# package strips it anyway.
echo "== full tests"
if build_stage "full tests" "$kelmarin_root/build" \
  -DKELMARIN_CORE_ONLY=OFF -DKELMARIN_SANITIZE=OFF -DKELMARIN_PROGRAMS_ONLY=OFF -DKELMARIN_TEST_PROGRAMS=OFF \
  -DKELMARIN_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"; then
  ctest_stage "full tests" "$kelmarin_root/build"
fi

echo "== fuzz targets"
fuzz_status=0
"$kelmarin_root/scripts/fuzz.sh" --fresh "${KELMARIN_FUZZ_SECONDS:-10}" 2>&1 | tee "$logs/fuzz.log" || fuzz_status=$?
read -r fuzz_passed fuzz_failed _ <<<"$(fuzz_counts "$logs/fuzz.log")"
fuzz_note=""
if ((fuzz_status != 0 && fuzz_failed == 0)); then
  fuzz_failed=1
  fuzz_note=" (fuzz.sh exited with status $fuzz_status)"
fi
record "fuzz targets" "$fuzz_passed" "$fuzz_failed" 0 "$fuzz_note"

echo
echo "== verdict (logs in $logs/)"
printf '%s\n' "${stage_lines[@]}"
if ((${#skip_lines[@]} > 0)); then
  echo "skipped:"
  printf '%s\n' "${skip_lines[@]}"
fi
echo "the whole run took $((SECONDS / 60))m$((SECONDS % 60))s"
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
((total_failed == 0))
