#include "files/hobeta_info.h"

#include <algorithm>

namespace kelmarin {
namespace {

// Byte i of the header counts i * 257 + i, summed to 16 bits.
std::uint16_t HeaderChecksum(std::span<const std::uint8_t> header) {
  unsigned sum = 0;
  for (unsigned i = 0; i < 15; ++i) sum += header[i] * 257u + i;
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

HobetaHeaderFields ReadHobetaHeader(std::span<const std::uint8_t> header) {
  HobetaHeaderFields fields;
  if (header.size() < 17) return fields;
  std::copy_n(header.begin(), 8, fields.name.begin());
  fields.type = header[8];
  fields.start = static_cast<std::uint16_t>(header[9] | (header[10] << 8));
  fields.length = static_cast<std::uint16_t>(header[11] | (header[12] << 8));
  fields.sectors = header[14];
  fields.storedChecksum = static_cast<std::uint16_t>(header[15] | (header[16] << 8));
  fields.computedChecksum = HeaderChecksum(header);
  return fields;
}

}  // namespace kelmarin
