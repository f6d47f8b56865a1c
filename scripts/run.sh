#!/usr/bin/env bash
# Installs what is missing, builds the editor alone (the tests and benchmarks
# are the test command's), and starts it, passing on an optional screen file:
#   scripts/run.sh [SCREEN-FILE]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
kelmarin_install_packages
kelmarin_build_editor
exec "$kelmarin_root/build/src/kelmarin" "$@"
