#include "import/stb_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

namespace kelmarin::stb {

std::uint8_t* LoadRgba(const std::uint8_t* bytes, int length, int& width, int& height) {
  int channels = 0;
  return stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
}

void Free(std::uint8_t* pixels) { stbi_image_free(pixels); }

const char* FailureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown reason";
}

}  // namespace kelmarin::stb
