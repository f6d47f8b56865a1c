#!/usr/bin/env bash
# The importer's quality table: for python3-skimage's sample photos
# (astronaut, chelsea, coffee, rocket) and one gnome-backgrounds picture,
# each filled to 256 x 192, the error of each import mode against the floor
# of an unconstrained 15-colour picture, and for the dithered modes after a
# small blur, beside ImageMagick's -remap to the same 15 colours with the
# simplest clash fix (see bench/import/import_quality.cpp). Pictures that
# are not installed are left out, saying so. Fails when the exact mode does
# not beat the ImageMagick pipeline on some picture.
#   bench/import/quality.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/setup.sh"
kelmarin_install_packages "${kelmarin_bench_packages[@]}"
build=${1:-$root/build}
tool=$build/bench/kelmarin_import_quality
[[ -x $tool ]] || { echo "build $tool first" >&2; exit 2; }
command -v convert >/dev/null || { echo "skipped: ImageMagick (convert) is not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pictures=()
for name in astronaut.png chelsea.png coffee.png rocket.jpg; do
  path=/usr/lib/python3/dist-packages/skimage/data/$name
  if [[ -f $path ]]; then pictures+=("$path"); else echo "left out: $path is not installed"; fi
done
background=$(ls /usr/share/backgrounds/gnome/*.{jpg,png,webp} 2>/dev/null | head -n 1 || true)
if [[ -n $background ]]; then
  # ImageMagick reads the WebP ones; the tool reads PNG.
  convert "$background" "$work/background.png" && pictures+=("$work/background.png")
else
  echo "left out: no gnome-backgrounds picture is installed"
fi
((${#pictures[@]})) || { echo "skipped: none of the pictures is installed"; exit 0; }

"$tool" header
status=0
for picture in "${pictures[@]}"; do
  name=$(basename "${picture%.*}")
  [[ $picture == "$work/background.png" ]] && name="gnome $(basename "${background%.*}")"
  folder=$work/$name
  mkdir -p "$folder"
  "$tool" prepare "$picture" "$folder"
  convert "$folder/fitted.png" +dither -remap "$folder/palette.png" "$folder/im-plain.png"
  convert "$folder/fitted.png" -dither FloydSteinberg -remap "$folder/palette.png" "$folder/im-dither.png"
  "$tool" measure "$name" "$folder" || status=1
done
exit $status
