#include "cli/png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstddef>

namespace kelmarin::cli {
namespace {

constexpr int kMaxPaletteColours = 16;

// The palette of the canvas and each pixel's index in it; false when it has
// more than 16 colours. Neighbouring pixels mostly share a colour, so the
// last one found is tried first.
bool IndexColours(const Canvas& canvas, std::array<std::uint32_t, kMaxPaletteColours>& palette, int& colours,
                  std::vector<std::uint8_t>& indices) {
  colours = 0;
  indices.resize(canvas.pixels.size());
  std::uint32_t last = 0;
  std::uint8_t lastIndex = 0;
  bool haveLast = false;
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    const std::uint32_t colour = canvas.pixels[i];
    if (!haveLast || colour != last) {
      int at = 0;
      while (at < colours && palette[std::size_t(at)] != colour) ++at;
      if (at == colours) {
        if (colours == kMaxPaletteColours) return false;
        palette[std::size_t(colours++)] = colour;
      }
      last = colour;
      lastIndex = static_cast<std::uint8_t>(at);
      haveLast = true;
    }
    indices[i] = lastIndex;
  }
  return true;
}

void AppendToVector(png_structp writer, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// The rows libpng is given, laid out before any libpng call so that nothing
// with a destructor is made between setjmp and a longjmp back to it.
struct Rows {
  std::vector<std::uint8_t> bytes;
  std::vector<png_bytep> starts;
};

bool Write(const Canvas& canvas, bool indexed, const std::array<std::uint32_t, kMaxPaletteColours>& colours,
           int colourCount, Rows& rows, std::vector<std::uint8_t>& png) {
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return false;
  }
  png_color palette[kMaxPaletteColours];
  for (int i = 0; i < colourCount; ++i) {
    const std::uint32_t c = colours[std::size_t(i)];
    palette[i] = png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
  }
  if (setjmp(png_jmpbuf(writer)) != 0) {
    png_destroy_write_struct(&writer, &info);
    return false;
  }
  png_set_write_fn(writer, &png, AppendToVector, NoFlush);
  const auto width = static_cast<png_uint_32>(canvas.width);
  const auto height = static_cast<png_uint_32>(canvas.height);
  if (indexed) {
    png_set_IHDR(writer, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(writer, info, palette, colourCount);
    // Filters rarely help a palette image; leaving them out saves their trials.
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  }
  png_set_rows(writer, info, rows.starts.data());
  png_write_png(writer, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace

bool EncodePng(const Canvas& canvas, std::vector<std::uint8_t>& png) {
  png.clear();
  if (canvas.width <= 0 || canvas.height <= 0 ||
      canvas.pixels.size() != std::size_t(canvas.width) * std::size_t(canvas.height))
    return false;
  const std::size_t width = std::size_t(canvas.width);
  const std::size_t height = std::size_t(canvas.height);
  std::array<std::uint32_t, kMaxPaletteColours> palette{};
  int colours = 0;
  std::vector<std::uint8_t> indices;
  const bool indexed = IndexColours(canvas, palette, colours, indices);

  Rows rows;
  const std::size_t rowBytes = indexed ? (width + 1) / 2 : width * 3;
  rows.bytes.assign(rowBytes * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows.bytes.data() + y * rowBytes;
    if (indexed) {
      // Two pixels a byte, the left one in the high half.
      const std::uint8_t* from = indices.data() + y * width;
      for (std::size_t x = 0; x < width; ++x)
        row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 == 0 ? from[x] << 4 : from[x]));
    } else {
      const std::uint32_t* from = canvas.pixels.data() + y * width;
      for (std::size_t x = 0; x < width; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(from[x] >> 16);
        row[3 * x + 1] = static_cast<std::uint8_t>(from[x] >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(from[x]);
      }
    }
    rows.starts.push_back(row);
  }
  png.reserve(rowBytes * height / 4);
  return Write(canvas, indexed, palette, colours, rows, png);
}

}  // namespace kelmarin::cli
