#!/usr/bin/env bash
# Installs what building and running the programs need (nothing of the test
# toolchain), builds the editor and kelmarin-cli in build/src/, and starts the
# editor, passing on an optional screen file:
#   scripts/run.sh [SCREEN-FILE]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
kelmarin_install_packages "${kelmarin_run_packages[@]}"
kelmarin_build_programs
exec "$kelmarin_root/build/src/kelmarin" "$@"
