// The blocks of a tape file, TAP or TZX, walked by their length fields: what
// each block is, where it lies in the file and where the bytes it sends to
// the machine lie. The walker reads only the bytes it is given and never
// trusts a length: a block that claims more bytes than the file has ends the
// walk there, with what came before it listed.
//
// TAP: a sequence of blocks, each a 16-bit little-endian length and that
// many bytes (flag byte, payload, XOR check byte).
// TZX: "ZXTape!", 0x1A, a major and a minor version byte, then blocks of an
// id byte and a body whose size the id's layout gives. A block of an id this
// walker does not know is skipped by the 32-bit length that follows the id,
// as every block added since version 1.10 carries one; so one such block
// costs only itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmarin {

enum class TapeFormat { None, Tap, Tzx };

inline constexpr std::string_view kTzxSignature = "ZXTape!\x1a";
inline constexpr std::size_t kTzxHeaderSize = 10;  // signature, major, minor

// The TZX ids the rest of the program looks at; TAP blocks are listed as
// kTzxStandard, which is what they are.
inline constexpr std::uint8_t kTzxStandard = 0x10;
inline constexpr std::uint8_t kTzxTurbo = 0x11;
inline constexpr std::uint8_t kTzxPureData = 0x14;
inline constexpr std::uint8_t kTzxCustomInfo = 0x35;

struct TapeBlock {
  std::uint8_t id = kTzxStandard;
  std::size_t offset = 0;  // the block's first byte: a TAP length word or a TZX id
  std::size_t size = 0;    // every byte of the block, length fields included
  // The bytes the block sends to the machine (flag, payload and check byte
  // of a data block); for a custom information block its body after the id
  // and the length; 0 and 0 for blocks without either.
  std::size_t dataOffset = 0;
  std::size_t dataLength = 0;
  // A block whose data is bytes as the ROM's loader reads them: a TAP block,
  // TZX 0x10, 0x11 or 0x14, with at least one byte.
  bool holdsBytes = false;
  // Only for TZX 0x35: its 16-byte id text, blanks at the end trimmed.
  std::string customId;

  // The XOR of every data byte; 0 when the check byte is the ROM's.
  std::uint8_t Parity(std::span<const std::uint8_t> bytes) const;
};

struct TapeWalk {
  TapeFormat format = TapeFormat::None;
  std::uint8_t majorVersion = 0;  // TZX only
  std::uint8_t minorVersion = 0;
  std::vector<TapeBlock> blocks;
  // Where the walk stopped: the file's size when every block was whole,
  // otherwise the offset of the block that runs past the end (or of a TZX
  // header cut short), which `problem` then names.
  std::size_t end = 0;
  std::string problem;
  bool complete() const { return problem.empty(); }
};

// TZX by its signature; otherwise TAP when the first block's length field
// and the bytes after it make a whole block (a TAP file has no signature of
// its own). The file's first bytes and its size.
TapeFormat RecogniseTape(std::span<const std::uint8_t> start, std::uintmax_t fileSize);

// Every whole block of the bytes, read as the format given; false when the
// walk stopped before the end (walk.problem says where and why).
bool WalkTape(std::span<const std::uint8_t> bytes, TapeFormat format, TapeWalk& walk);

// "standard data", "turbo data", "pure tone", ...: the block type as info
// names it.
std::string_view TapeBlockName(std::uint8_t id);

}  // namespace kelmarin
