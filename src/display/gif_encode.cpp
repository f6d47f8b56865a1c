#include "display/gif_encode.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kelmarin {
namespace {

constexpr int kMaxGifColours = 256;

struct Palette {
  std::array<std::uint32_t, kMaxGifColours> colours{};
  int count = 0;
};

// Gives every pixel of the canvas its index in the palette, adding colours
// as they come; false when the palette would need more than 256. Neighbours
// mostly share a colour, so the last one found is tried first.
bool IndexCanvas(const Canvas& canvas, Palette& palette, std::vector<GifPixelType>& indices) {
  indices.resize(canvas.pixels.size());
  std::uint32_t last = 0;
  GifPixelType lastIndex = 0;
  bool haveLast = false;
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const std::uint32_t colour = canvas.pixels[i] | 0xFF000000u;
    if (!haveLast || colour != last) {
      int at = 0;
      while (at < palette.count && palette.colours[std::size_t(at)] != colour) ++at;
      if (at == palette.count) {
        if (palette.count == kMaxGifColours) return false;
        palette.colours[std::size_t(palette.count++)] = colour;
      }
      last = colour;
      lastIndex = static_cast<GifPixelType>(at);
      haveLast = true;
    }
    indices[i] = lastIndex;
  }
  return true;
}

int WriteToVector(GifFileType* file, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// The rectangle of pixels where the two frames differ; empty (width 0) when
// they are the same.
struct Region {
  int left = 0, top = 0, width = 0, height = 0;
};
Region Difference(const std::vector<GifPixelType>& a, const std::vector<GifPixelType>& b, int width, int height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const GifPixelType* ra = a.data() + std::size_t(y) * width;
    const GifPixelType* rb = b.data() + std::size_t(y) * width;
    if (std::memcmp(ra, rb, std::size_t(width)) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < width; ++x) {
      if (ra[x] == rb[x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// One frame's image block: its delay (none for a still picture), then the
// pixels of region, row by row. A later frame is drawn over the one before
// it, which stays where it is not covered.
bool PutFrame(GifFileType* file, const std::vector<GifPixelType>& indices, int width, const Region& region, int delay) {
  if (delay > 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const std::size_t length = EGifGCBToExtension(&control, block);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) != GIF_OK) return false;
  }
  if (EGifPutImageDesc(file, region.left, region.top, region.width, region.height, false, nullptr) != GIF_OK)
    return false;
  std::vector<GifPixelType> row(std::size_t(region.width));
  for (int y = region.top; y < region.top + region.height; ++y) {
    const GifPixelType* from = indices.data() + std::size_t(y) * width + region.left;
    std::copy_n(from, region.width, row.begin());
    if (EGifPutLine(file, row.data(), region.width) != GIF_OK) return false;
  }
  return true;
}

// The application block that has a viewer repeat the frames for ever.
bool PutLoopForEver(GifFileType* file) {
  static constexpr GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static constexpr GifByteType kLoops[] = {1, 0, 0};  // sub-block 1: a repeat count, 0 for ever
  return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof kName, kName) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof kLoops, kLoops) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
}

bool WriteGif(const Palette& palette, const std::vector<GifPixelType>& first, const std::vector<GifPixelType>* second,
              int width, int height, int delay, std::vector<std::uint8_t>& gif, std::string& error) {
  int bits = 1;
  while ((1 << bits) < palette.count) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (map == nullptr) {
    error = "out of memory";
    return false;
  }
  for (int i = 0; i < palette.count; ++i) {
    const std::uint32_t c = palette.colours[std::size_t(i)];
    map->Colors[i] =
        GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
  }
  int code = 0;
  GifFileType* file = EGifOpen(&gif, WriteToVector, &code);
  bool ok = file != nullptr;
  if (ok) {
    EGifSetGifVersion(file, true);
    ok = EGifPutScreenDesc(file, width, height, bits, 0, map) == GIF_OK;
    const Region whole{0, 0, width, height};
    if (ok && second != nullptr) {
      ok = PutLoopForEver(file) && PutFrame(file, first, width, whole, delay) &&
           PutFrame(file, *second, width, Difference(first, *second, width, height), delay);
    } else if (ok) {
      ok = PutFrame(file, first, width, whole, 0);
    }
    if (!ok) code = file->Error;
    int closeCode = 0;
    if (EGifCloseFile(file, &closeCode) != GIF_OK && ok) {
      ok = false;
      code = closeCode;
    }
  }
  GifFreeMapObject(map);
  if (!ok) {
    const char* reason = GifErrorString(code);
    error = reason != nullptr ? reason : "the GIF could not be made";
  }
  return ok;
}

}  // namespace

bool ScreenHasFlash(const ScreenImage& screen) {
  return std::any_of(screen.begin() + kAttributeStart, screen.end(), [](std::uint8_t a) { return (a & 0x80) != 0; });
}

bool EncodeGif(const Canvas& first, const Canvas* second, int delay, std::vector<std::uint8_t>& gif,
               std::string& error) {
  const auto sound = [](const Canvas& c) {
    return c.width > 0 && c.height > 0 && c.width <= 0xFFFF && c.height <= 0xFFFF &&
           c.pixels.size() == std::size_t(c.width) * std::size_t(c.height);
  };
  if (!sound(first) || (second != nullptr && !sound(*second))) {
    error = "the picture is empty or too large";
    return false;
  }
  if (second != nullptr && (second->width != first.width || second->height != first.height)) {
    error = "the frames differ in size";
    return false;
  }
  Palette palette;
  std::vector<GifPixelType> firstIndices;
  std::vector<GifPixelType> secondIndices;
  if (!IndexCanvas(first, palette, firstIndices) ||
      (second != nullptr && !IndexCanvas(*second, palette, secondIndices))) {
    error = "the picture has more than 256 colours";
    return false;
  }
  std::vector<std::uint8_t> out;
  if (!WriteGif(palette, firstIndices, second != nullptr ? &secondIndices : nullptr, first.width, first.height, delay,
                out, error))
    return false;
  gif = std::move(out);
  return true;
}

bool EncodeFlashGif(const ScreenImage& screen, const PictureOptions& options, FlashGifWork& work,
                    std::vector<std::uint8_t>& gif, int& frames, std::string& error) {
  PictureOptions phase = options;
  phase.flashPhase = 0;
  RenderPicture(screen, phase, work.picture, work.first);
  bool two = false;
  if (ScreenHasFlash(screen)) {
    phase.flashPhase = 1;
    RenderPicture(screen, phase, work.picture, work.second);
    two = work.second.pixels != work.first.pixels;
  }
  if (!EncodeGif(work.first, two ? &work.second : nullptr, kFlashGifDelay, gif, error)) return false;
  frames = two ? 2 : 1;
  return true;
}

}  // namespace kelmarin
