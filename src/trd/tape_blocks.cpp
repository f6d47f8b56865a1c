#include "trd/tape_blocks.h"

#include <algorithm>
#include <array>

namespace kelmarin {
namespace {

std::size_t Little(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::size_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

std::string HexByte(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

// A TZX block's layout after its id: how many bytes of fixed fields come
// first, and which of them (offset, width) hold a count of further bytes,
// each worth `unit` bytes. Data blocks also say where their data begins.
struct TzxLayout {
  std::size_t fixed = 0;
  std::size_t countAt = 0;
  std::size_t countWidth = 0;  // 0: the block is its fixed fields only
  std::size_t unit = 1;
};

TzxLayout LayoutOf(std::uint8_t id) {
  switch (id) {
    case 0x10: return {4, 2, 2};
    case 0x11: return {18, 15, 3};
    case 0x12: return {4};
    case 0x13: return {1, 0, 1, 2};
    case 0x14: return {10, 7, 3};
    case 0x15: return {8, 5, 3};
    case 0x20:  // pause
    case 0x23:  // jump
    case 0x24:  // loop start
      return {2};
    case 0x22:  // group end
    case 0x25:  // loop end
    case 0x27:  // return
      return {0};
    case 0x21:  // group start
    case 0x30:  // text description
      return {1, 0, 1};
    case 0x26: return {2, 0, 2, 2};
    case 0x28:  // select block
    case 0x32:  // archive info
      return {2, 0, 2};
    case 0x31: return {2, 1, 1};
    case 0x33: return {1, 0, 1, 3};
    case 0x34: return {8};
    case 0x35: return {20, 16, 4};
    case 0x40: return {4, 1, 3};
    case 0x5A: return {9};
    // 0x16-0x19, 0x2A, 0x2B and every id not known here: a 32-bit length
    // of the rest of the block follows the id.
    default: return {4, 0, 4};
  }
}

bool Fail(TapeWalk& walk, std::size_t at, std::string problem) {
  walk.end = at;
  walk.problem = std::move(problem);
  return false;
}

bool WalkTap(std::span<const std::uint8_t> bytes, TapeWalk& walk) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 2)
      return Fail(walk, at,
                  "the file ends inside the length of block " + std::to_string(walk.blocks.size()) + " at offset " +
                      std::to_string(at));
    const std::size_t length = Little(bytes, at, 2);
    if (bytes.size() - at - 2 < length)
      return Fail(walk, at,
                  "block " + std::to_string(walk.blocks.size()) + " at offset " + std::to_string(at) + " claims " +
                      std::to_string(length) + " bytes; the file ends after " + std::to_string(bytes.size() - at - 2));
    TapeBlock block;
    block.offset = at;
    block.size = 2 + length;
    block.dataOffset = at + 2;
    block.dataLength = length;
    block.holdsBytes = length > 0;
    walk.blocks.push_back(block);
    at += block.size;
  }
  walk.end = at;
  return true;
}

bool WalkTzx(std::span<const std::uint8_t> bytes, TapeWalk& walk) {
  if (bytes.size() < kTzxHeaderSize) return Fail(walk, 0, "the file ends inside its 10-byte TZX header");
  walk.majorVersion = bytes[8];
  walk.minorVersion = bytes[9];
  std::size_t at = kTzxHeaderSize;
  while (at < bytes.size()) {
    const std::uint8_t id = bytes[at];
    const TzxLayout layout = LayoutOf(id);
    const std::string where =
        "block " + std::to_string(walk.blocks.size()) + " (" + HexByte(id) + ") at offset " + std::to_string(at);
    const std::size_t body = at + 1;
    const std::size_t left = bytes.size() - body;
    if (left < layout.fixed) return Fail(walk, at, where + ": the file ends inside its fields");
    std::size_t extra = 0;
    if (layout.countWidth > 0) extra = Little(bytes, body + layout.countAt, layout.countWidth) * layout.unit;
    if (left - layout.fixed < extra)
      return Fail(walk, at,
                  where + " claims " + std::to_string(layout.fixed + extra) + " bytes; the file ends after " +
                      std::to_string(left));
    TapeBlock block;
    block.id = id;
    block.offset = at;
    block.size = 1 + layout.fixed + extra;
    if (id == kTzxStandard || id == kTzxTurbo || id == kTzxPureData) {
      block.dataOffset = body + layout.fixed;
      block.dataLength = extra;
      block.holdsBytes = extra > 0;
    } else if (id == kTzxCustomInfo) {
      block.dataOffset = body + layout.fixed;
      block.dataLength = extra;
      std::string text(reinterpret_cast<const char*>(bytes.data() + body), 16);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      block.customId = std::move(text);
    }
    walk.blocks.push_back(std::move(block));
    at += walk.blocks.back().size;
  }
  walk.end = at;
  return true;
}

}  // namespace

std::uint8_t TapeBlock::Parity(std::span<const std::uint8_t> bytes) const {
  std::uint8_t parity = 0;
  for (std::size_t i = 0; i < dataLength; ++i) parity ^= bytes[dataOffset + i];
  return parity;
}

TapeFormat RecogniseTape(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  if (start.size() >= kTzxHeaderSize && std::equal(kTzxSignature.begin(), kTzxSignature.end(), start.begin()))
    return TapeFormat::Tzx;
  // A TAP file has no signature. It is one when it begins with a standard
  // header block (19 bytes: flag 0, a type 0-3, the XOR check true), or when
  // every byte of it is seen and its blocks, each with its check true, end
  // exactly at its end. A screen file whose first bytes happen to make a
  // length and a run of zeros is neither.
  if (start.size() < 2 || fileSize < 2) return TapeFormat::None;
  const std::size_t first = Little(start, 0, 2);
  if (first == 19 && start.size() >= 21 && start[2] == 0 && start[3] <= 3) {
    TapeBlock header;
    header.dataOffset = 2;
    header.dataLength = 19;
    if (header.Parity(start) == 0) return TapeFormat::Tap;
  }
  if (start.size() != fileSize) return TapeFormat::None;
  TapeWalk walk;
  if (!WalkTap(start, walk) || walk.blocks.empty()) return TapeFormat::None;
  const bool checked = std::all_of(walk.blocks.begin(), walk.blocks.end(), [&](const TapeBlock& block) {
    return block.dataLength >= 2 && block.Parity(start) == 0;
  });
  return checked ? TapeFormat::Tap : TapeFormat::None;
}

bool WalkTape(std::span<const std::uint8_t> bytes, TapeFormat format, TapeWalk& walk) {
  walk = TapeWalk{};
  walk.format = format;
  if (format == TapeFormat::Tzx) return WalkTzx(bytes, walk);
  if (format == TapeFormat::Tap) return WalkTap(bytes, walk);
  return Fail(walk, 0, "it is not a tape");
}

std::string_view TapeBlockName(std::uint8_t id) {
  struct Name {
    std::uint8_t id;
    std::string_view name;
  };
  static constexpr std::array<Name, 29> kNames{{
      {0x10, "standard data"},    {0x11, "turbo data"},     {0x12, "pure tone"},
      {0x13, "pulse sequence"},   {0x14, "pure data"},      {0x15, "direct recording"},
      {0x16, "C64 ROM data"},     {0x17, "C64 turbo data"}, {0x18, "CSW recording"},
      {0x19, "generalized data"}, {0x20, "pause"},          {0x21, "group start"},
      {0x22, "group end"},        {0x23, "jump"},           {0x24, "loop start"},
      {0x25, "loop end"},         {0x26, "call sequence"},  {0x27, "return"},
      {0x28, "select block"},     {0x2A, "stop if 48K"},    {0x2B, "signal level"},
      {0x30, "text description"}, {0x31, "message"},        {0x32, "archive info"},
      {0x33, "hardware type"},    {0x34, "emulation info"}, {0x35, "custom info"},
      {0x40, "snapshot"},         {0x5A, "glue"},
  }};
  for (const Name& name : kNames)
    if (name.id == id) return name.name;
  return "unknown";
}

}  // namespace kelmarin
