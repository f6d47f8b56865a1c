#!/usr/bin/env bash
# Holds the source folders to the layer list (src/layers.txt): a file may
# include headers of its own folder and of the folders its layer names,
# never of one above; inside a folder, no file includes a header of a
# higher tier; only the folders marked for Qt include Qt headers. With
# HACKING.md given, also checks that it shows the list as written. Prints
# every breach and fails on any.
#   tests/layers_test.sh SRC-DIR [LAYER-LIST [HACKING.md]]
set -uo pipefail
src=${1:?usage: layers_test.sh SRC-DIR [LAYER-LIST [HACKING.md]]}
list=${2:-$(dirname "${BASH_SOURCE[0]}")/../src/layers.txt}
hacking=${3:-}

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

declare -A allowed=() qt=() tier=()
while IFS='|' read -r kind a b c d; do
  kind=$(trim "$kind")
  case $kind in
    layer)
      folder=$(trim "$a")
      allowed[$folder]="$folder $(trim "$d")"
      qt[$folder]=$(trim "$b")
      ;;
    tier)
      folder=$(trim "$a")
      for name in $(trim "$c"); do tier[$folder/$name]=$(trim "$b"); done
      ;;
  esac
done < <(grep -Ev '^[[:space:]]*(#|$)' "$list")
((${#allowed[@]})) || { echo "$list holds no layer"; exit 1; }

tier_of() {  # folder/name-without-extension
  printf '%s' "${tier[$1]:-2}"
}

breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%/*}
  [[ $folder == "$rel" ]] && continue  # a file directly in src/
  if [[ -z ${allowed[$folder]+set} ]]; then
    breach "$rel: folder '$folder' has no layer in $(basename "$list")"
    continue
  fi
  base=${rel##*/}
  own_tier=$(tier_of "$folder/${base%.*}")
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
    target=${header%/*}
    [[ $target == "$header" ]] && continue  # a header beside the file, no folder named
    ok=0
    for a in ${allowed[$folder]}; do [[ $target == "$a" ]] && ok=1; done
    if ((!ok)); then
      breach "$rel: includes \"$header\", above its layer ($folder may use: ${allowed[$folder]})"
    elif [[ $target == "$folder" ]]; then
      name=${header##*/}
      their_tier=$(tier_of "$folder/${name%.*}")
      ((their_tier > own_tier)) &&
        breach "$rel: includes \"$header\", of tier $their_tier above its own tier $own_tier in $folder"
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  if [[ ${qt[$folder]} != yes ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    breach "$rel: includes a Qt header, but $folder is Qt-free"
  fi
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# HACKING.md shows each line of the list as a table row: the fields between
# bars, in order, the lists of names in backticks.
if [[ -n $hacking ]]; then
  rows=()
  while IFS='|' read -r kind a b c d; do
    kind=$(trim "$kind")
    [[ $kind == layer || $kind == tier ]] || continue
    row="| \`$(trim "$a")\` | $(trim "$b") | \`$(trim "$c")\` |"
    if [[ $kind == layer ]]; then
      uses=$(trim "$d")
      if [[ -n $uses ]]; then row+=" \`$uses\` |"; else row+=" |"; fi
    fi
    rows+=("$row")
    grep -qxF -- "$row" "$hacking" || breach "$(basename "$hacking") lacks the row $row of $(basename "$list")"
  done < <(grep -Ev '^[[:space:]]*(#|$)' "$list")
  # ...and no row the list does not hold: a table row that starts with a
  # folder in backticks is a row of the list.
  while IFS= read -r shown; do
    known=0
    for row in "${rows[@]}"; do [[ $shown == "$row" ]] && known=1; done
    ((known)) || breach "$(basename "$hacking") shows the row $shown, which $(basename "$list") does not hold"
  done < <(grep -E '^\| `' "$hacking")
fi

if ((breaches)); then
  echo "$breaches breach(es) of the layers"
  exit 1
fi
echo "layers hold"
