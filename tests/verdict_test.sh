#!/usr/bin/env bash
# The test command's counting (scripts/verdict.sh) held to ctest's own
# results: a small project whose tests pass, fail, skip by exit code and by
# output, are disabled, time out, and name a program that does not exist,
# run by ctest as the test command runs it; then a fuzz.sh table.
#   verdict_test.sh <scripts-dir>
set -uo pipefail
source "$1/verdict.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmarin-verdict.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
  if [[ $2 == "$3" ]]; then return; fi
  echo "FAIL: $1: got '$2', expected '$3'"
  failures=$((failures + 1))
}

mkdir "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(verdict NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo '   Passed  ' in the output of a test")
add_test(NAME fails COMMAND sh -c "echo 1/1 Test '#9': looks like a result line; exit 1")
add_test(NAME skips_by_status COMMAND sh -c "echo no corpus here; exit 77")
set_tests_properties(skips_by_status PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skips_by_output COMMAND sh -c "printf '%s\n' '[ RUN      ] A.B' 'a.cpp:3: Skipped' 'needs <a> & \"b\"' '[  SKIPPED ] A.B'")
set_tests_properties(skips_by_output PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
add_test(NAME times_out COMMAND sleep 10)
set_tests_properties(times_out PROPERTIES TIMEOUT 1)
add_test(NAME program_missing COMMAND /nonexistent/program)
CMAKE
cmake -S "$work/src" -B "$work/build" >/dev/null || { echo "FAIL: cannot configure the sample project"; exit 1; }
ctest --test-dir "$work/build" --output-on-failure -j 4 --output-junit "$work/junit.xml" >"$work/ctest.log" 2>&1
expect "ctest counts" "$(ctest_counts "$work/ctest.log")" "1 3 3"
expect "skip reasons" "$(skip_reasons "$work/junit.xml" | sort)" \
  "disabled: disabled
skips_by_output: needs <a> & \"b\"
skips_by_status: no corpus here"
: >"$work/empty.log"
expect "no ctest output" "$(ctest_counts "$work/empty.log")" "0 0 0"

cat >"$work/fuzz.log" <<'FUZZ'
Fuzzing 3 targets for 10s each, 2 at a time
== replaying 4 regression inputs
screen_load      ok          12345 executions     1234 exec/s     10 corpus inputs
trd_read         FAILED          ? executions        ? exec/s      3 corpus inputs
scl_read         ok            999 executions       99 exec/s      5 corpus inputs
FUZZ
expect "fuzz counts" "$(fuzz_counts "$work/fuzz.log")" "2 1 0"

((failures == 0)) && echo "the counts agree with ctest's results"
((failures == 0))
