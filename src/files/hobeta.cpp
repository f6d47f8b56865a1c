#include "files/hobeta.h"

#include "model/bytes.h"
#include "model/screen.h"

namespace kelmarin {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns the code point and moves i
// past it, or returns -1 (and moves one byte on) for a byte that does not
// begin a well-formed sequence.
long NextCodePoint(std::string_view text, std::size_t& i) {
  const unsigned lead = static_cast<unsigned char>(text[i]);
  ++i;
  if (lead < 0x80) return static_cast<long>(lead);
  int more = 0;
  unsigned long cp = 0;
  unsigned long least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  std::size_t j = i;
  for (int k = 0; k < more; ++k, ++j) {
    if (j >= text.size()) return -1;
    const unsigned next = static_cast<unsigned char>(text[j]);
    if ((next & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i = j;
  return static_cast<long>(cp);
}

}  // namespace

std::uint16_t HobetaChecksum(std::span<const std::uint8_t, kHobetaChecksum> bytes) {
  unsigned sum = 0;
  for (unsigned i = 0; i < bytes.size(); ++i) sum = (sum + bytes[i] * 257u + i) & 0xFFFFu;
  return static_cast<std::uint16_t>(sum);
}

std::string HobetaHeaderName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 3) {
    const std::string_view tail = name.substr(name.size() - 3);
    if (tail[0] == '.' && tail[1] == '$' && (tail[2] == 'c' || tail[2] == 'C')) name.remove_suffix(3);
  }
  return std::string(name);
}

HobetaHeader BuildHobetaHeader(std::string_view path) {
  HobetaHeader header{};
  // The format has one byte per character. Paths are UTF-8, so each code
  // point becomes one byte: its Latin-1 value when it has one (up to 255),
  // '?' otherwise; a byte that is not well-formed UTF-8 also becomes '?'.
  const std::string name = HobetaHeaderName(path);
  std::size_t out = 0;
  for (std::size_t i = 0; i < name.size() && out < kHobetaNameSize;) {
    const long cp = NextCodePoint(name, i);
    header[out++] = (cp >= 0 && cp <= 255) ? static_cast<std::uint8_t>(cp) : static_cast<std::uint8_t>('?');
  }
  for (; out < kHobetaNameSize; ++out) header[out] = ' ';
  header[kHobetaType] = 'C';
  WriteLittleEndian16(header, kHobetaStart, kScreenStartAddress);
  WriteLittleEndian16(header, kHobetaLength, static_cast<std::uint16_t>(kScreenSize));
  header[kHobetaSectors] = kScreenSectors;
  WriteLittleEndian16(header, kHobetaChecksum,
                      HobetaChecksum(std::span<const std::uint8_t, kHobetaChecksum>(header.data(), kHobetaChecksum)));
  return header;
}

}  // namespace kelmarin
