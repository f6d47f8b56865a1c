#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor, passing on an
# optional screen file:   scripts/run.sh [SCREEN-FILE]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
kelmarin_install_packages
kelmarin_build
exec "$kelmarin_root/build/src/kelmarin" "$@"
