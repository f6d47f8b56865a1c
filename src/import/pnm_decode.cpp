#include "import/pnm_decode.h"

#include "import/rgba.h"

namespace kelmarin::pnm {
namespace {

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Reads the bytes from at onwards, moving at past what it takes.
struct Reader {
  const std::uint8_t* bytes;
  std::size_t length;
  std::size_t at;

  // Blanks, and in the header comments from '#' to the end of the line.
  void SkipBlanks(bool comments) {
    while (at < length) {
      if (IsSpace(bytes[at])) {
        ++at;
      } else if (comments && bytes[at] == '#') {
        while (at < length && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      } else {
        break;
      }
    }
  }
  // A decimal number of at most 32 bits, after any blanks; false for none,
  // for a larger one, or for one that runs into a byte that ends no number.
  bool Number(bool comments, std::uint32_t& value) {
    SkipBlanks(comments);
    if (at >= length || !IsDigit(bytes[at])) return false;
    std::uint64_t v = 0;
    while (at < length && IsDigit(bytes[at])) {
      v = v * 10 + (bytes[at++] - '0');
      if (v > 0xFFFFFFFFu) return false;
    }
    if (at < length && !IsSpace(bytes[at]) && !(comments && bytes[at] == '#')) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
  }
};

struct Header {
  bool text = false;  // P2 or P3
  int channels = 1;   // 1 grey, 3 RGB
  std::uint32_t width = 0, height = 0, maxValue = 0;
  std::size_t raster = 0;  // where the samples begin
};

Failure ReadHeader(const std::uint8_t* bytes, std::size_t length, Header& header) {
  if (length < 3 || bytes[0] != 'P' || !IsSpace(bytes[2])) return Failure::Damaged;
  switch (bytes[1]) {
    case '2': header.text = true; [[fallthrough]];
    case '5': header.channels = 1; break;
    case '3': header.text = true; [[fallthrough]];
    case '6': header.channels = 3; break;
    default: return Failure::Damaged;
  }
  Reader reader{bytes, length, 2};
  if (!reader.Number(true, header.width) || !reader.Number(true, header.height) ||
      !reader.Number(true, header.maxValue))
    return Failure::Damaged;
  if (header.maxValue == 0 || header.maxValue > 65535) return Failure::Damaged;
  // One blank ends the header; binary samples follow it at once.
  if (reader.at >= length || !IsSpace(bytes[reader.at])) return Failure::Damaged;
  header.raster = reader.at + 1;
  return Failure::None;
}

// A sample of 0 .. maxValue to 0 .. 255, rounded.
std::uint32_t Scaled(std::uint32_t sample, std::uint32_t maxValue) {
  return maxValue == 255 ? sample : (sample * 255 + maxValue / 2) / maxValue;
}

std::uint32_t Pixel(const std::uint32_t* samples, int channels, std::uint32_t maxValue) {
  const std::uint32_t r = Scaled(samples[0], maxValue);
  if (channels == 1) return r << 16 | r << 8 | r;
  return r << 16 | Scaled(samples[1], maxValue) << 8 | Scaled(samples[2], maxValue);
}

Failure DecodeBinary(const std::uint8_t* bytes, const Header& header, std::vector<std::uint32_t>& pixels) {
  const std::size_t size = header.maxValue > 255 ? 2 : 1;
  const std::uint8_t* p = bytes + header.raster;
  for (std::uint32_t& pixel : pixels) {
    std::uint32_t samples[3];
    for (int c = 0; c < header.channels; ++c) {
      samples[c] = size == 2 ? std::uint32_t(p[0]) << 8 | p[1] : p[0];
      p += size;
      if (samples[c] > header.maxValue) return Failure::Damaged;
    }
    pixel = Pixel(samples, header.channels, header.maxValue);
  }
  return Failure::None;
}

Failure DecodeText(const std::uint8_t* bytes, std::size_t length, const Header& header,
                   std::vector<std::uint32_t>& pixels) {
  // The blank that ends the header may be followed by more.
  Reader reader{bytes, length, header.raster - 1};
  for (std::uint32_t& pixel : pixels) {
    std::uint32_t samples[3];
    for (int c = 0; c < header.channels; ++c)
      if (!reader.Number(false, samples[c]) || samples[c] > header.maxValue) return Failure::Damaged;
    pixel = Pixel(samples, header.channels, header.maxValue);
  }
  return Failure::None;
}

}  // namespace

Failure ReadSize(const std::uint8_t* bytes, std::size_t length, std::uint64_t& width, std::uint64_t& height) {
  Header header;
  const Failure failure = ReadHeader(bytes, length, header);
  if (failure != Failure::None) return failure;
  width = header.width;
  height = header.height;
  return Failure::None;
}

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint32_t>& pixels, int& width,
               int& height) {
  Header header;
  if (ReadHeader(bytes, length, header) != Failure::None) return Failure::Damaged;
  const std::uint64_t samples = std::uint64_t(header.width) * header.height * std::uint64_t(header.channels);
  const std::uint64_t available = length - header.raster;
  // Binary samples take one or two bytes each; a text sample at least one
  // digit and a blank between it and the next.
  const std::uint64_t needed = header.text ? 2 * samples - 1 : samples * (header.maxValue > 255 ? 2 : 1);
  if (samples == 0 || available < needed) return Failure::Damaged;
  if (!AllocatePixels(pixels, std::size_t(header.width) * header.height)) return Failure::OutOfMemory;
  const Failure failure = header.text ? DecodeText(bytes, length, header, pixels) : DecodeBinary(bytes, header, pixels);
  if (failure != Failure::None) {
    pixels.clear();
    pixels.shrink_to_fit();
    return failure;
  }
  width = static_cast<int>(header.width);
  height = static_cast<int>(header.height);
  return Failure::None;
}

}  // namespace kelmarin::pnm
