#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, any report
# fails the run), then the core, GUI and end-to-end tests of build/. Both
# builds treat compiler warnings as errors. Last, the fuzz targets (fuzz/,
# built with clang in build-fuzz/) replay their regression inputs and fuzz
# from fresh seeds for KELMARIN_FUZZ_SECONDS each (15), side by side.
#   scripts/test.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
kelmarin_install_packages
kelmarin_build -DKELMARIN_WERROR=ON

cmake -S "$kelmarin_root" -B "$kelmarin_root/build-asan" \
  -DKELMARIN_CORE_ONLY=ON -DKELMARIN_SANITIZE=ON -DKELMARIN_BENCH=OFF -DKELMARIN_WERROR=ON
cmake --build "$kelmarin_root/build-asan" -j "$(kelmarin_jobs)"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$kelmarin_root/build-asan" --output-on-failure -j "$(kelmarin_jobs)"

ctest --test-dir "$kelmarin_root/build" --output-on-failure -j "$(kelmarin_jobs)"

"$kelmarin_root/scripts/fuzz.sh" --fresh "${KELMARIN_FUZZ_SECONDS:-15}"
