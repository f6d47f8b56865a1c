#!/usr/bin/env bash
# kelmarin-cli import over 1,000 PNG photos in one call against its floor,
# measured in the same run: the floor reads, decodes and writes a screen
# file for each picture as import does, without fitting and converting. Both
# run on one core (taskset), so pictures a second are per core. Five runs of
# each, alternating; prints min/median/max seconds and the ratio of the
# medians. The photos are crops of python3-skimage's samples at SIZE (640x480
# unless given; 256x192 is the screen's own size), cut by Debian's python3
# with python3-pil; without those it says so and stops.
#   bench/import/cli_speed.sh [BUILD-DIR] [SIZE] [-- IMPORT-OPTIONS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/setup.sh"
kelmarin_install_packages "${kelmarin_bench_packages[@]}"
build=${1:-$root/build}
shift || true
size=640x480
if [[ ${1:-} =~ ^[0-9]+x[0-9]+$ ]]; then
  size=$1
  shift
fi
[[ ${1:-} == -- ]] && shift
cli=$build/src/kelmarin-cli
floor=$build/bench/kelmarin_import_floor
for tool in "$cli" "$floor"; do [[ -x $tool ]] || { echo "build $tool first" >&2; exit 2; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/in" "$size" <<'PY' || { echo "skipped: python3-pil or python3-skimage's sample photos are missing"; exit 0; }
import os, random, sys
from PIL import Image
folder = "/usr/lib/python3/dist-packages/skimage/data"
photos = [Image.open(os.path.join(folder, n)).convert("RGB")
          for n in ("astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg")]
out = sys.argv[1]
width, height = (int(side) for side in sys.argv[2].split("x"))
os.makedirs(out)
random.seed(1)
for i in range(1000):
    p = photos[i % len(photos)]
    w, h = random.randint(200, p.width), random.randint(150, p.height)
    x, y = random.randint(0, p.width - w), random.randint(0, p.height - h)
    p.crop((x, y, x + w, y + h)).resize((width, height)).save(os.path.join(out, "p%04d.png" % i))
PY

/usr/bin/python3 - "$cli" "$floor" "$work" "$size" "$@" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time
cli, floor, work, size, options = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
# One core, the one this script was given first.
core = str(min(os.sched_getaffinity(0)))
pictures = sorted(glob.glob(os.path.join(work, "in", "*.png")))
runs = {"floor": [], "import": []}
for _ in range(5):
    for name, command in (("floor", [floor, os.path.join(work, "floor")] + pictures),
                          ("import", [cli, "import"] + pictures + ["-o", os.path.join(work, "import")] + options)):
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", core] + command, check=True)
        runs[name].append(time.perf_counter() - start)
print("%d PNGs of %s in one call, on one core, seconds over 5 runs%s" %
      (len(pictures), size.replace("x", " x "), (" (" + " ".join(options) + ")") if options else ""))
for name, times in runs.items():
    print("  %-7s min %.3f  median %.3f  max %.3f  (%.0f pictures/s at the median)" %
          (name, min(times), statistics.median(times), max(times), len(pictures) / statistics.median(times)))
print("  import / floor at the median: %.2f" % (statistics.median(runs["import"]) / statistics.median(runs["floor"])))
PY
