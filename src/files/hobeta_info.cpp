/*
 * Splits a Hobeta header into its fields and puts the checksum the file stores beside one computed
 * afresh, so that a caller can compare the two.
 */
#include "files/hobeta_info.h"

#include <algorithm>

#include "files/hobeta.h"
#include "model/bytes.h"

namespace kelmarin {

HobetaHeaderFields ReadHobetaHeader(std::span<const std::uint8_t> header) {
  HobetaHeaderFields fields;
  // The reads below reach byte 16, so the size is checked first.
  if (header.size() < kHobetaHeaderSize) return fields;
  std::copy_n(header.begin(), kHobetaNameSize, fields.name.begin());
  fields.type = header[kHobetaType];
  fields.start = ReadLittleEndian16(header, kHobetaStart);
  fields.length = ReadLittleEndian16(header, kHobetaLength);
  fields.sectors = header[kHobetaSectors];
  fields.storedChecksum = ReadLittleEndian16(header, kHobetaChecksum);
  fields.computedChecksum = HobetaChecksum(header.first<kHobetaChecksum>());
  return fields;
}

}  // namespace kelmarin
