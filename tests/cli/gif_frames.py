# Decodes GIF files with Debian's Python imaging library, as a program other
# than kelmarin-cli reads them, for the render tests to compare with the
# renderer. For each PATH given it writes PATH.frames: a text line
# "FRAMES WIDTH HEIGHT LOOP DURATION..." (LOOP -1 when the file has no loop
# block), then each frame as it is shown, 3 bytes (red, green, blue) a pixel.
import sys

from PIL import Image

for path in sys.argv[1:]:
    with Image.open(path) as image, open(path + ".frames", "wb") as out:
        frames = []
        durations = []
        for index in range(image.n_frames):
            image.seek(index)
            frames.append(image.convert("RGB").tobytes())
            durations.append(str(image.info.get("duration", 0)))
        loop = image.info.get("loop", -1)
        head = f"{image.n_frames} {image.width} {image.height} {loop} {' '.join(durations)}\n"
        out.write(head.encode())
        for frame in frames:
            out.write(frame)
