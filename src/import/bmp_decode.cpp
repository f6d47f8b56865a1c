#include "import/bmp_decode.h"

#include <array>
#include <bit>
#include <cstring>

#include "import/rgba.h"

namespace kelmarin::bmp {
namespace {

std::uint32_t Little16(const std::uint8_t* p) { return p[0] | std::uint32_t(p[1]) << 8; }
std::uint32_t Little32(const std::uint8_t* p) { return Little16(p) | Little16(p + 2) << 16; }

// One channel through its mask: the mask's bits (its top eight when wider)
// widened to 8 by repeating them, so that full is 255. No mask gives none.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;  // of the lowest bit kept
  int bits = 0;   // kept, 1 to 8
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    const int top = 31 - std::countl_zero(m);
    const int count = std::popcount(m);
    bits = count > 8 ? 8 : count;
    shift = top + 1 - bits;
  }
  std::uint8_t of(std::uint32_t value) const {
    if (bits == 0) return 0;
    const std::uint32_t v = ((value & mask) >> shift) & ((1u << bits) - 1);
    std::uint32_t wide = 0;
    int filled = 0;
    while (filled < 8) {
      wide = wide << bits | v;
      filled += bits;
    }
    return static_cast<std::uint8_t>(wide >> (filled - 8));
  }
};

struct Layout {
  std::size_t offset = 0;  // of the first stored row
  unsigned header = 0;
  std::uint64_t width = 0, height = 0;
  bool topFirst = false;
  unsigned bits = 0;
  std::uint32_t compression = 0;
  Channel red, green, blue, alpha;
  std::array<std::uint32_t, 256> palette{};  // 0xRRGGBB; entries the file lacks are black
};

Failure ReadLayout(const std::uint8_t* b, std::size_t length, Layout& layout) {
  if (length < 26) return Failure::Damaged;
  layout.offset = Little32(b + 10);
  layout.header = Little32(b + 14);
  const bool core = layout.header == 12;
  if (core) {
    layout.width = Little16(b + 18);
    layout.height = Little16(b + 20);
    if (Little16(b + 22) != 1) return Failure::Damaged;
    layout.bits = Little16(b + 24);
  } else {
    if (length < 14 + std::size_t(layout.header)) return Failure::Damaged;
    const auto w = static_cast<std::int32_t>(Little32(b + 18));
    const auto h = static_cast<std::int32_t>(Little32(b + 22));
    if (w <= 0 || h == 0 || Little16(b + 26) != 1) return Failure::Damaged;
    layout.width = std::uint64_t(w);
    layout.topFirst = h < 0;
    layout.height = h < 0 ? std::uint64_t(-std::int64_t(h)) : std::uint64_t(h);
    layout.bits = Little16(b + 28);
    layout.compression = Little32(b + 30);
  }
  if (layout.width == 0 || layout.height == 0) return Failure::Damaged;
  if (layout.offset < 14 + std::size_t(layout.header)) return Failure::Damaged;  // rows inside the header
  const std::uint32_t c = layout.compression;
  if (c == 1 || c == 2 || c == 4 || c == 5) return Failure::Compressed;
  const bool masked = c == 3 || c == 6;
  if (c > 6 || (masked && layout.bits != 16 && layout.bits != 32)) return Failure::Damaged;
  switch (layout.bits) {
    case 1:
    case 4:
    case 8: {
      // The palette lies between the header and the rows: as many entries as fit, up to 2^bits.
      const std::size_t start = 14 + std::size_t(layout.header), entry = core ? 3 : 4;
      if (layout.offset < start) return Failure::Damaged;
      std::size_t count = std::min<std::size_t>((layout.offset - start) / entry, std::size_t(1) << layout.bits);
      if (count == 0) return Failure::Damaged;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = b + start + i * entry;
        if (start + (i + 1) * entry > length) return Failure::Damaged;
        layout.palette[i] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
      return Failure::None;
    }
    case 24: return Failure::None;
    case 16:
    case 32: break;
    default: return Failure::Damaged;
  }
  if (!masked) {
    // No masks given: 5 bits a channel at 16 bits; 8 at 32, the top byte alpha.
    const bool wide = layout.bits == 32;
    layout.red = Channel(wide ? 0xFF0000 : 0x7C00);
    layout.green = Channel(wide ? 0xFF00 : 0x3E0);
    layout.blue = Channel(wide ? 0xFF : 0x1F);
    layout.alpha = Channel(wide ? 0xFF000000u : 0);
    return Failure::None;
  }
  // The masks come after a 40-byte header, or inside a longer one.
  const std::size_t at = 54;
  const bool withAlpha = c == 6 || layout.header >= 56;
  if (length < at + (withAlpha ? 16 : 12)) return Failure::Damaged;
  layout.red = Channel(Little32(b + at));
  layout.green = Channel(Little32(b + at + 4));
  layout.blue = Channel(Little32(b + at + 8));
  layout.alpha = Channel(withAlpha ? Little32(b + at + 12) : 0);
  if (layout.red.mask == 0 || layout.green.mask == 0 || layout.blue.mask == 0) return Failure::Damaged;
  return Failure::None;
}

// One stored row into RGBA bytes; anyAlpha set when some alpha is not zero.
void ReadRow(const Layout& layout, const std::uint8_t* in, std::uint8_t* out, bool& anyAlpha) {
  const std::size_t width = layout.width;
  for (std::size_t x = 0; x < width; ++x, out += 4) {
    std::uint32_t rgb = 0;
    std::uint8_t a = 255;
    switch (layout.bits) {
      case 1: rgb = layout.palette[(in[x / 8] >> (7 - x % 8)) & 1]; break;
      case 4: rgb = layout.palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
      case 8: rgb = layout.palette[in[x]]; break;
      case 24: rgb = std::uint32_t(in[3 * x + 2]) << 16 | std::uint32_t(in[3 * x + 1]) << 8 | in[3 * x]; break;
      default: {
        const std::uint32_t v = layout.bits == 16 ? Little16(in + 2 * x) : Little32(in + 4 * x);
        rgb = std::uint32_t(layout.red.of(v)) << 16 | std::uint32_t(layout.green.of(v)) << 8 | layout.blue.of(v);
        if (layout.alpha.mask != 0) a = layout.alpha.of(v);
        anyAlpha = anyAlpha || a != 0;
      }
    }
    out[0] = static_cast<std::uint8_t>(rgb >> 16);
    out[1] = static_cast<std::uint8_t>(rgb >> 8);
    out[2] = static_cast<std::uint8_t>(rgb);
    out[3] = a;
  }
}

}  // namespace

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height) {
  Layout layout;
  if (const Failure failure = ReadLayout(bytes, length, layout); failure != Failure::None) return failure;
  const std::uint64_t rowBits = layout.width * layout.bits;
  const std::uint64_t rowBytes = (rowBits + 7) / 8, stride = (rowBits + 31) / 32 * 4;
  // The last row may lack its padding; nothing else may be missing.
  if (layout.offset + stride * (layout.height - 1) + rowBytes > length) return Failure::Damaged;
  const std::size_t count = layout.width * layout.height;
  if (!AllocatePixels(pixels, count)) return Failure::OutOfMemory;
  bool anyAlpha = false;
  auto* out = reinterpret_cast<std::uint8_t*>(pixels.data());
  for (std::size_t row = 0; row < layout.height; ++row) {
    const std::size_t y = layout.topFirst ? row : layout.height - 1 - row;
    ReadRow(layout, bytes + layout.offset + row * stride, out + y * layout.width * 4, anyAlpha);
  }
  // Many programs write 32 bits a pixel with the alpha byte left zero.
  if (layout.alpha.mask != 0 && !anyAlpha)
    for (std::size_t i = 0; i < count; ++i) out[4 * i + 3] = 255;
  LayOverInPlace(pixels.data(), count, background);
  width = static_cast<int>(layout.width);
  height = static_cast<int>(layout.height);
  return Failure::None;
}

}  // namespace kelmarin::bmp
