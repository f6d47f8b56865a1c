#include "files/hobeta_info.h"

#include <algorithm>

#include "files/hobeta.h"

namespace kelmarin {

HobetaHeaderFields ReadHobetaHeader(std::span<const std::uint8_t> header) {
  HobetaHeaderFields fields;
  if (header.size() < 17) return fields;
  std::copy_n(header.begin(), 8, fields.name.begin());
  fields.type = header[8];
  fields.start = static_cast<std::uint16_t>(header[9] | (header[10] << 8));
  fields.length = static_cast<std::uint16_t>(header[11] | (header[12] << 8));
  fields.sectors = header[14];
  fields.storedChecksum = static_cast<std::uint16_t>(header[15] | (header[16] << 8));
  fields.computedChecksum = HobetaChecksum(header.first<15>());
  return fields;
}

}  // namespace kelmarin
