#include "import/gif_decode.h"

#include <array>

#include "import/rgba.h"

namespace kelmarin::gif {
namespace {

// Reads the file front to back; past the end it gives zeros and remembers
// that it ran out.
class Reader {
 public:
  Reader(const std::uint8_t* bytes, std::size_t length) : bytes_(bytes), length_(length) {}
  bool ranOut() const { return ranOut_; }
  std::uint8_t u8() {
    if (at_ >= length_) {
      ranOut_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  unsigned u16() {
    const unsigned low = u8();
    return low | unsigned(u8()) << 8;
  }
  void skip(std::size_t count) {
    if (count > length_ - at_) {
      ranOut_ = true;
      at_ = length_;
    } else {
      at_ += count;
    }
  }
  // Sub-blocks up to and with the empty one that ends them.
  void skipBlocks() {
    for (std::uint8_t size = u8(); size != 0 && !ranOut_; size = u8()) skip(size);
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t at_ = 0;
  bool ranOut_ = false;
};

struct Palette {
  std::array<std::uint32_t, 256> colours{};  // 0xRRGGBB
  unsigned size = 0;
};

void ReadPalette(Reader& in, unsigned flags, Palette& palette) {
  palette.size = 2u << (flags & 7);
  for (unsigned i = 0; i < palette.size; ++i) {
    const std::uint32_t r = in.u8(), g = in.u8();
    palette.colours[i] = r << 16 | g << 8 | in.u8();
  }
}

// The frame's row that the k-th row of its data is: interlaced frames come
// as every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
unsigned FrameRow(unsigned k, unsigned height, bool interlaced) {
  if (!interlaced) return k;
  const unsigned first = (height + 7) / 8, second = (height + 3) / 8, third = (height + 1) / 4;
  if (k < first) return 8 * k;
  k -= first;
  if (k < second) return 8 * k + 4;
  k -= second;
  if (k < third) return 4 * k + 2;
  return 2 * (k - third) + 1;
}

// Where the frame's pixels go, in the order its codes give them.
struct Frame {
  std::uint32_t* canvas;
  unsigned canvasWidth;
  unsigned left, top, width, height;
  bool interlaced;
  const Palette* palette;
  int transparent;  // -1 for none
  std::uint32_t background;
  unsigned column = 0, row = 0;  // of the next pixel, in data order
  std::uint32_t* line = nullptr;

  bool full() const { return row >= height; }
  void startRow() {
    if (!full()) line = canvas + std::size_t(top + FrameRow(row, height, interlaced)) * canvasWidth + left;
  }
  void put(unsigned index) {
    if (full()) return;  // codes beyond the frame's last pixel are ignored
    // An index past the palette shows the background, as a transparent one does.
    const bool shown = int(index) != transparent && index < palette->size;
    line[column] = shown ? palette->colours[index] : background;
    if (++column == width) {
      column = 0;
      ++row;
      startRow();
    }
  }
};

// The frame's LZW data: false when it is damaged or ends before the frame is full.
bool ReadRaster(Reader& in, Frame& frame) {
  const unsigned minimum = in.u8();
  if (minimum > 11) return false;
  const unsigned clear = 1u << minimum, end = clear + 1;
  constexpr unsigned kCodes = 4096;
  std::array<std::uint16_t, kCodes> prefix{};
  std::array<std::uint8_t, kCodes> suffix{}, first{};
  std::array<std::uint8_t, kCodes> string{};
  for (unsigned c = 0; c < clear; ++c) suffix[c] = first[c] = static_cast<std::uint8_t>(c);
  unsigned size = minimum + 1, next = clear + 2;
  int previous = -1;
  std::uint32_t bits = 0;
  unsigned count = 0, blockLeft = 0;
  frame.startRow();
  for (;;) {
    while (count < size) {
      if (blockLeft == 0) {
        blockLeft = in.u8();
        if (blockLeft == 0 || in.ranOut()) return frame.full() && !in.ranOut();
      }
      --blockLeft;
      bits |= std::uint32_t(in.u8()) << count;
      count += 8;
    }
    const unsigned code = bits & ((1u << size) - 1);
    bits >>= size;
    count -= size;
    if (code == clear) {
      size = minimum + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return frame.full();
    if (previous < 0) {
      if (code >= clear) return false;
      frame.put(code);
      previous = static_cast<int>(code);
      continue;
    }
    if (code > next || (code == next && next == kCodes)) return false;
    if (next < kCodes) {
      // The new entry is the previous string and the first index of this
      // one (of the previous one when this code is the entry being made).
      prefix[next] = static_cast<std::uint16_t>(previous);
      first[next] = first[std::size_t(previous)];
      suffix[next] = code == next ? first[std::size_t(previous)] : first[code];
      ++next;
      if (next == (1u << size) && size < 12) ++size;
    }
    unsigned length = 0;
    for (unsigned c = code;; c = prefix[c]) {
      string[length++] = suffix[c];
      if (c < clear) break;
    }
    while (length > 0) frame.put(string[--length]);
    if (frame.full()) return true;
    previous = static_cast<int>(code);
  }
}

Failure ReadFirstFrame(Reader& in, std::size_t length, std::uint32_t background, std::vector<std::uint32_t>& pixels,
                       int& width, int& height) {
  in.skip(6);  // GIF87a or GIF89a, checked by the caller
  const unsigned canvasWidth = in.u16(), canvasHeight = in.u16();
  const unsigned flags = in.u8(), backgroundIndex = in.u8();
  in.u8();  // the aspect ratio
  if (canvasWidth == 0 || canvasHeight == 0) return Failure::Damaged;
  Palette global;
  if (flags & 0x80) ReadPalette(in, flags, global);
  int transparent = -1;
  for (;;) {
    if (in.ranOut()) return Failure::Damaged;
    const std::uint8_t tag = in.u8();
    if (tag == 0x21) {
      const std::uint8_t label = in.u8();
      const std::uint8_t size = in.u8();
      if (label == 0xF9 && size == 4) {
        const unsigned control = in.u8();
        in.u16();  // the delay
        const unsigned index = in.u8();
        transparent = (control & 1) ? int(index) : -1;
      } else {
        in.skip(size);
      }
      in.skipBlocks();
      continue;
    }
    if (tag != 0x2C) return Failure::Damaged;  // the trailer, or anything else, before a frame
    Frame frame{};
    frame.left = in.u16();
    frame.top = in.u16();
    frame.width = in.u16();
    frame.height = in.u16();
    const unsigned frameFlags = in.u8();
    if (frame.left + frame.width > canvasWidth || frame.top + frame.height > canvasHeight) return Failure::Damaged;
    Palette local;
    if (frameFlags & 0x80) ReadPalette(in, frameFlags, local);
    else if (!(flags & 0x80)) return Failure::Damaged;  // no colours at all
    if (in.ranOut()) return Failure::Damaged;
    // A code of at least 2 bits gives at most 4096 pixels: a frame larger
    // than the whole file could give is refused before its canvas is made.
    if (std::uint64_t(frame.width) * frame.height > std::uint64_t(length) * 4 * 4096) return Failure::Damaged;
    // Outside the frame: the file's background colour when it names one.
    const std::uint32_t outside = backgroundIndex > 0 && backgroundIndex < global.size ? global.colours[backgroundIndex]
                                  : backgroundIndex > 0                                ? 0
                                                                                       : background;
    if (!AllocatePixels(pixels, std::size_t(canvasWidth) * canvasHeight, outside)) return Failure::OutOfMemory;
    frame.canvas = pixels.data();
    frame.canvasWidth = canvasWidth;
    frame.interlaced = (frameFlags & 0x40) != 0;
    frame.palette = (frameFlags & 0x80) ? &local : &global;
    frame.transparent = transparent;
    frame.background = background;
    if (frame.width == 0 || frame.height == 0) return Failure::Damaged;
    if (!ReadRaster(in, frame)) return Failure::Damaged;
    width = static_cast<int>(canvasWidth);
    height = static_cast<int>(canvasHeight);
    return Failure::None;
  }
}

}  // namespace

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height) {
  Reader in(bytes, length);
  const Failure failure = ReadFirstFrame(in, length, background, pixels, width, height);
  if (failure != Failure::None) {
    pixels.clear();
    pixels.shrink_to_fit();
  }
  return failure;
}

}  // namespace kelmarin::gif
