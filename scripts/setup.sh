# Shared by run.sh and test.sh (sourced, not run): installs the Debian
# packages that are missing and builds the program in build/.

kelmarin_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

kelmarin_packages=(
  build-essential cmake qt6-base-dev libxkbcommon-dev clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libpng-dev libstb-dev
  pkg-config zlib1g-dev libjpeg-dev libxcb1-dev
  xvfb xauth xdotool openbox x11-utils
  librsvg2-bin help2man dpkg-dev file
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db lintian
)

# What the import benchmark scripts (bench/import/*.sh) add: sample photos,
# a desktop background, ImageMagick to compare with, and Debian's Python
# imaging to cut test pictures.
kelmarin_bench_packages=(imagemagick python3-pil python3-skimage gnome-backgrounds)

# Installs only what is missing (the packages named, or else
# kelmarin_packages); apt-get update runs only then.
kelmarin_install_packages() {
  local missing=() package wanted=("$@")
  ((${#wanted[@]})) || wanted=("${kelmarin_packages[@]}")
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Every core, unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
kelmarin_jobs() { echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"; }

# Configures build/; further arguments go to the configure step (the test
# command turns warnings into errors).
kelmarin_configure() {
  cmake -S "$kelmarin_root" -B "$kelmarin_root/build" -DKELMARIN_CORE_ONLY=OFF -DKELMARIN_SANITIZE=OFF "$@"
}

# Configures and builds all of build/ with every core.
kelmarin_build() {
  kelmarin_configure "$@"
  cmake --build "$kelmarin_root/build" -j "$(kelmarin_jobs)"
}

# Configures build/ and builds the editor alone (no tests, no benchmarks).
kelmarin_build_editor() {
  kelmarin_configure "$@"
  cmake --build "$kelmarin_root/build" -j "$(kelmarin_jobs)" --target kelmarin
}
