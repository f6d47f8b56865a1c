#!/usr/bin/env bash
# Proves the layer check can fail: a small tree with one upward include, one
# Qt include in a pure folder and one include of a higher tier of the same
# folder must be refused, naming the three files; and a HACKING.md without
# the list's rows is refused too.
set -uo pipefail
check=${1:?usage: layers_selftest.sh LAYERS-TEST-SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/model" "$tree/files" "$tree/editor"
printf '#include "editor/editor.h"\n' >"$tree/model/a.h"
printf '#include <QString>\n' >"$tree/files/b.cpp"
printf '#include "files/b.h"\n#include "model/a.h"\n#include "editor/toolkit.h"\n' >"$tree/editor/fine.cpp"
printf '#include "editor/dispatch.h"\n' >"$tree/editor/toolkit.h"
out=$(bash "$check" "$tree")
rc=$?
echo "$out"
((rc != 0)) || { echo "a tree with breaches passed"; exit 1; }
grep -q '^model/a.h: includes "editor/editor.h"' <<<"$out" || { echo "upward include not named"; exit 1; }
grep -q '^files/b.cpp: includes a Qt header' <<<"$out" || { echo "Qt include not named"; exit 1; }
grep -q '^editor/toolkit.h: includes "editor/dispatch.h", of tier 3' <<<"$out" || { echo "tier breach not named"; exit 1; }
! grep -q '^editor/fine.cpp' <<<"$out" || { echo "a downward include was refused"; exit 1; }
rm "$tree/model/a.h" "$tree/files/b.cpp" "$tree/editor/toolkit.h"
printf '| `model` | no | `kelmarin_model` | |\n| `old` | no | `kelmarin_old` | |\n' >"$tree/HACKING.md"
out=$(bash "$check" "$tree" "$(dirname "$check")/../src/layers.txt" "$tree/HACKING.md")
rc=$?
echo "$out"
((rc != 0)) || { echo "a HACKING.md without the layer table passed"; exit 1; }
grep -q '^HACKING.md lacks the row | `ops` | no | `kelmarin_ops` | `model` |' <<<"$out" ||
  { echo "missing row not named"; exit 1; }
! grep -q 'lacks the row | `model`' <<<"$out" || { echo "a row present was reported missing"; exit 1; }
grep -q '^HACKING.md shows the row | `old` |' <<<"$out" || { echo "a row the list lacks was not named"; exit 1; }
