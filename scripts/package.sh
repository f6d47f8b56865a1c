#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build/kelmarin_VERSION_ARCH.deb: both programs with their desktop entry,
# icons, file types, manual pages and AppStream record.
#   scripts/package.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
kelmarin_install_packages
kelmarin_build
cd "$kelmarin_root/build"
cpack -G DEB
