#include "import/webp_decode.h"

#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>

#include "import/rgba.h"

namespace kelmarin::webp {
namespace {

// The first frame of an animation, through the decoder that lays each frame
// on the canvas as the file says.
Failure DecodeFirstFrame(const std::uint8_t* bytes, std::size_t length, std::uint64_t working,
                         std::vector<std::uint32_t>& pixels, int width, int height) {
  // The decoder's canvas and the one it keeps for the next frame's disposal.
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  if (2 * 4 * count > working) return Failure::OverBudget;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Failure::Damaged;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes, length};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return Failure::Damaged;
  Failure failure = Failure::Damaged;
  WebPAnimInfo info;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetInfo(decoder, &info) && int(info.canvas_width) == width && int(info.canvas_height) == height &&
      WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
    if (AllocatePixels(pixels, std::size_t(count))) {
      std::memcpy(pixels.data(), canvas, std::size_t(count) * 4);
      failure = Failure::None;
    } else {
      failure = Failure::OutOfMemory;
    }
  }
  WebPAnimDecoderDelete(decoder);
  return failure;
}

}  // namespace

Failure ReadSize(const std::uint8_t* bytes, std::size_t length, std::uint64_t& width, std::uint64_t& height) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes, length, &features) != VP8_STATUS_OK) return Failure::Damaged;
  width = std::uint64_t(features.width);
  height = std::uint64_t(features.height);
  return Failure::None;
}

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background, std::uint64_t working,
               std::vector<std::uint32_t>& pixels, int& width, int& height) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes, length, &features) != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
    return Failure::Damaged;
  const std::size_t count = std::size_t(features.width) * std::size_t(features.height);
  Failure failure = Failure::None;
  // A lossless picture is decoded whole into a buffer of the library's own
  // before it is copied out.
  const bool lossless = features.format == 2;
  if (features.has_animation) {
    failure = DecodeFirstFrame(bytes, length, working, pixels, features.width, features.height);
  } else if (lossless && 4 * std::uint64_t(count) > working) {
    failure = Failure::OverBudget;
  } else if (!AllocatePixels(pixels, count)) {
    failure = Failure::OutOfMemory;
  } else if (WebPDecodeRGBAInto(bytes, length, reinterpret_cast<std::uint8_t*>(pixels.data()), count * 4,
                                features.width * 4) == nullptr) {
    failure = Failure::Damaged;
  }
  if (failure != Failure::None) {
    pixels.clear();
    pixels.shrink_to_fit();
    return failure;
  }
  LayOverInPlace(pixels.data(), pixels.size(), background);
  width = features.width;
  height = features.height;
  return Failure::None;
}

}  // namespace kelmarin::webp
