#!/usr/bin/env bash
# Proves the layer check can fail: a small tree with one upward include and
# one Qt include in a pure folder must be refused, naming both files.
set -uo pipefail
check=${1:?usage: layers_selftest.sh LAYERS-TEST-SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/model" "$tree/files" "$tree/editor"
printf '#include "editor/editor.h"\n' >"$tree/model/a.h"
printf '#include <QString>\n' >"$tree/files/b.cpp"
printf '#include "files/b.h"\n#include "model/a.h"\n' >"$tree/editor/fine.cpp"
out=$(bash "$check" "$tree")
rc=$?
echo "$out"
((rc != 0)) || { echo "a tree with breaches passed"; exit 1; }
grep -q '^model/a.h: includes "editor/editor.h"' <<<"$out" || { echo "upward include not named"; exit 1; }
grep -q '^files/b.cpp: includes a Qt header' <<<"$out" || { echo "Qt include not named"; exit 1; }
! grep -q '^editor/fine.cpp' <<<"$out" || { echo "a downward include was refused"; exit 1; }
