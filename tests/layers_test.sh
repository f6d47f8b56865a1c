#!/usr/bin/env bash
# Holds the source folders to their layers: a file may include headers of
# its own folder and of the folders below it, never of one above. The pure
# libraries include no Qt header. Prints every breach and fails on any.
#   tests/layers_test.sh SRC-DIR
set -uo pipefail
src=${1:?usage: layers_test.sh SRC-DIR}

# folder -> the folders its files may include (itself included).
declare -A allowed=(
  [model]="model"
  [display]="model display"
  [ops]="model ops"
  [trd]="model trd"
  [files]="model files"
  [editor]="model display ops trd files editor"
  [editor/qt]="model display ops trd files editor editor/qt"
  [import]="model display import"
  [cli]="model display ops trd files import cli"
)
# Folders whose files never include Qt.
pure=" model display ops trd files import editor "

breaches=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%/*}
  [[ $folder == "$rel" ]] && continue  # a file directly in src/
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$rel: folder '$folder' has no layer rule in tests/layers_test.sh"
    breaches=$((breaches + 1))
    continue
  fi
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    target=${header%/*}
    [[ $target == "$header" ]] && continue  # a header beside the file, no folder named
    ok=0
    for a in ${allowed[$folder]}; do [[ $target == "$a" ]] && ok=1; done
    if ((!ok)); then
      echo "$rel: includes \"$header\", above its layer ($folder may use: ${allowed[$folder]})"
      breaches=$((breaches + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  if [[ $pure == *" $folder "* ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    echo "$rel: includes a Qt header, but $folder is Qt-free"
    breaches=$((breaches + 1))
  fi
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if ((breaches)); then
  echo "$breaches include(s) break the layers"
  exit 1
fi
echo "layers hold"
