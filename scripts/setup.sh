# Shared by the scripts (sourced, not run): installs the Debian packages that
# are missing and builds the programs in build/.

kelmarin_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building the two programs and running the editor need (run.sh):
# the compiler, CMake, Qt, the libraries the programs link, and rsvg-convert,
# which renders the window's icon from its SVG.
kelmarin_run_packages=(
  build-essential cmake pkg-config qt6-base-dev libxkbcommon-dev
  libcli11-dev nlohmann-json3-dev libpng-dev libjpeg-dev libgif-dev zlib1g-dev libstb-dev libtiff-dev libwebp-dev librsvg2-bin
  libspectrum-dev libbz2-dev
)

# What the tests, benchmarks, fuzzing and packaging add (test.sh, fuzz.sh,
# package.sh): clang and its sanitizer and fuzzer runtimes, GoogleTest and
# Google Benchmark, an X server with a window manager and the tools that
# drive it, the tools that make and check the package, bash-completion,
# under which the completion is tested, two Z80 assemblers that read back
# kelmarin-cli export's assembler lines, and an emulator with a free ROM and
# the tape library the tape tests check against.
kelmarin_test_packages=(
  clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
  xvfb xauth xdotool openbox x11-utils python3-pil
  fuse-emulator-sdl opense-basic libspectrum-dev
  help2man dpkg-dev file bash-completion
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db lintian
  pasmo z80asm
)
kelmarin_packages=("${kelmarin_run_packages[@]}" "${kelmarin_test_packages[@]}")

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

# Configures build/; further arguments go to the configure step.
kelmarin_configure() {
  cmake -S "$kelmarin_root" -B "$kelmarin_root/build" -DKELMARIN_CORE_ONLY=OFF -DKELMARIN_SANITIZE=OFF "$@"
}

# Configures and builds all of build/ with every core.
kelmarin_build() {
  kelmarin_configure -DKELMARIN_PROGRAMS_ONLY=OFF "$@"
  cmake --build "$kelmarin_root/build" -j "$(kelmarin_jobs)"
}

# Configures build/ for the two programs alone (no tests, benchmarks or
# package files) and builds them.
kelmarin_build_programs() {
  kelmarin_configure -DKELMARIN_PROGRAMS_ONLY=ON "$@"
  cmake --build "$kelmarin_root/build" -j "$(kelmarin_jobs)" --target kelmarin kelmarin-cli
}
