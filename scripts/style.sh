#!/usr/bin/env bash
# The house style, checked: clang-format (.clang-format) over every C and C++
# file of src/, tests/, bench/ and fuzz/, and clang-tidy (.clang-tidy) over
# the libraries below the editor, the editor and its Qt shell. Any formatting
# difference or tidy finding fails. The build registers both as the tests
# style.format and style.tidy, so the test command counts them.
#   scripts/style.sh [--fix] [--all] [format|tidy] [BUILD_DIR]
#     --fix     rewrite the files in the house format (format only)
#     --all     tidy kelmarin-cli's units too (three times the time: its
#               command-line and JSON headers are large)
#     BUILD_DIR a configured build with compile_commands.json, for tidy
#               (default build/; its moc files must have been generated)
# Exits 77 ("skipped") when a tool is missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fix=0 all=0 what=both build=$root/build
for arg in "$@"; do
  case $arg in
    --fix) fix=1 ;;
    --all) all=1 ;;
    format | tidy) what=$arg ;;
    -*) echo "usage: scripts/style.sh [--fix] [--all] [format|tidy] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$arg" && pwd) ;;
  esac
done
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# The version the configuration is written for first, then whatever is installed.
tool() { command -v "$1-14" || command -v "$1" || true; }

# Every C and C++ source the format covers, NUL-separated.
sources() {
  (cd "$root" && find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
}

check_format() {
  local format
  format=$(tool clang-format)
  if [[ -z $format ]]; then echo "style.format skipped: clang-format is not installed"; return 77; fi
  cd "$root"
  if ((fix)); then
    sources | xargs -0 -n 16 -P "$jobs" "$format" -i --style=file
    echo "formatted with $("$format" --version)"
    return 0
  fi
  # Files go to clang-format in batches, side by side, and those it would
  # change come back by name (its dry run names each in a warning); each is
  # then shown with how it differs.
  local file failed=0 offenders
  offenders=$(sources | xargs -0 -n 32 -P "$jobs" "$format" --style=file --dry-run 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  while IFS= read -r file; do
    [[ -n $file ]] || continue
    ((failed == 0)) && echo "Not in the house format (scripts/style.sh --fix rewrites them):"
    failed=$((failed + 1))
    "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | head -n 20 || true
  done <<<"$offenders"
  ((failed == 0)) || { echo "$failed file(s) not formatted"; return 1; }
  echo "every source is in the house format"
}

# One unit, given its compile command's file name: silent when clean, else
# its findings.
tidy_unit() {
  local out
  out=$("$tidy_tool" -p "$build" --quiet "$1" 2>&1) && return 0
  printf '%s\n' "$out"
  return 1
}

check_tidy() {
  tidy_tool=$(tool clang-tidy)
  if [[ -z $tidy_tool ]]; then echo "style.tidy skipped: clang-tidy is not installed"; return 77; fi
  if [[ ! -f $build/compile_commands.json ]]; then
    echo "style.tidy: no $build/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON)"
    return 1
  fi
  local pattern="^$root/src/"
  ((all)) || pattern="^$root/src/(model|display|ops|trd|files|import|editor)/"
  local units
  units=$(grep -oE '"file": *"[^"]+"' "$build/compile_commands.json" | sed -E 's/^"file": *"(.*)"$/\1/' |
    grep -E "$pattern" | sort -u)
  [[ -n $units ]] || { echo "style.tidy: no units of src/ in $build/compile_commands.json"; return 1; }
  export -f tidy_unit
  export build tidy_tool
  if ! xargs -n 1 -P "$jobs" bash -c 'tidy_unit "$1"' _ <<<"$units"; then
    echo "clang-tidy found the above (.clang-tidy says why each check is on or off)"
    return 1
  fi
  echo "clang-tidy: $(wc -l <<<"$units") units clean"
}

status=0
if [[ $what != tidy ]]; then check_format || status=$?; fi
if [[ $what != format && $fix == 0 ]]; then
  tidy_status=0
  check_tidy || tidy_status=$?
  ((status == 0 || status == 77)) && status=$tidy_status
fi
exit "$status"
