#include "import/png_decode.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "import/rgba.h"

namespace kelmarin::png {
namespace {

// The bytes libpng reads from, and what went wrong; outside the function
// that calls setjmp, so that both are still there after libpng jumps back.
struct Source {
  const std::uint8_t* bytes;
  std::size_t length;
  std::size_t at;
  Failure failure;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->length - source->at) png_error(png, "cut short");
  std::memcpy(out, source->bytes + source->at, count);
  source->at += count;
}

// Errors end the decode through the jump; the library's texts are not shown.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Between setjmp and a jump back only plain data and libpng's own state
// change here; the pixels live in the caller.
bool Run(png_structp png, png_infop info, Source& source, std::uint32_t background,
         std::vector<std::uint32_t>& pixels) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  // The same bound on either side as the reader had before: larger sides
  // are refused as damage, whatever the pixel count.
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);
  // Deflate packs at most about 1032 bytes into one: a file too short for
  // its rows even so is refused before the picture's memory is taken.
  const std::uint64_t stored = png_get_image_height(png, info), rowBytes = png_get_rowbytes(png, info);
  if (std::uint64_t(source.length) * 1100 < stored * (1 + rowBytes)) png_error(png, "cut short");
  png_set_expand(png);  // palettes, grey under 8 bits and a transparent colour to RGB(A) of 8 bits
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != width * 4) png_error(png, "unexpected layout");
  if (!AllocatePixels(pixels, width * height)) {
    source.failure = Failure::OutOfMemory;
    return false;
  }
  // Each interlaced pass fills in its own pixels of the rows.
  auto* rows = reinterpret_cast<png_bytep>(pixels.data());
  for (int pass = 0; pass < passes; ++pass)
    for (std::size_t y = 0; y < height; ++y) png_read_row(png, rows + y * width * 4, nullptr);
  png_read_end(png, nullptr);
  LayOverInPlace(pixels.data(), pixels.size(), background);
  return true;
}

}  // namespace

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return Failure::OutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Failure::OutOfMemory;
  }
  Source source{bytes, length, 0, Failure::Damaged};
  png_set_read_fn(png, &source, ReadBytes);
  const bool done = Run(png, info, source, background, pixels);
  if (done) {
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!done) {
    pixels.clear();
    pixels.shrink_to_fit();
    return source.failure;
  }
  return Failure::None;
}

}  // namespace kelmarin::png
