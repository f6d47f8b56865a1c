// A tape as a container. The walker (trd/tape_blocks.cpp) finds the
// blocks; this unit makes rows of them and puts screens back, changing only
// an entry's payload and its block's check byte, so every other byte of the
// file, unknown blocks and version bytes included, stays as it was.
#include "trd/tape_container.h"

#include <algorithm>
#include <array>

#include "model/bytes.h"

namespace kelmarin {
namespace {

constexpr std::size_t kHeaderType = 1;  // offsets in a header block's data
constexpr std::size_t kHeaderName = 2;
constexpr std::size_t kHeaderLength = 12;
constexpr std::size_t kHeaderStart = 14;
constexpr std::size_t kHeaderSecond = 16;
constexpr std::uint16_t kLongestListed = 0xFFFF;
constexpr std::uint16_t kLoaderLine = 10;

std::uint16_t Listed(std::size_t length) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(length, kLongestListed));
}

// A data block's payload: its bytes between the flag and the check byte.
void SetPayload(const TapeBlock& block, ContainerEntry& entry) {
  const std::size_t payload = block.dataLength >= 2 ? block.dataLength - 2 : 0;
  entry.dataOffset = block.dataOffset + std::min<std::size_t>(block.dataLength, 1);
  entry.dataEnd = entry.dataOffset + payload;
}

// A custom information block of a screen: a description's length byte, the
// description and the screen's 6912 bytes.
bool ScreenOfCustomBlock(std::span<const std::uint8_t> bytes, const TapeBlock& block, ContainerEntry& entry) {
  if (block.id != kTzxCustomInfo || block.customId != kTzxScreenId || block.dataLength == 0) return false;
  const std::size_t described = 1 + std::size_t(bytes[block.dataOffset]);
  if (block.dataLength < described) return false;
  entry.dataOffset = block.dataOffset + described;
  entry.dataEnd = block.dataOffset + block.dataLength;
  entry.fields.length = Listed(entry.dataEnd - entry.dataOffset);
  return true;
}

std::string BlockLabel(const TapeWalk& walk, std::size_t index) {
  return "block " + std::to_string(index) + " (" + std::string(TapeBlockName(walk.blocks[index].id)) + ", offset " +
         std::to_string(walk.blocks[index].offset) + ")";
}

// Whether a block's check byte is the ROM loader's XOR; standard blocks
// always use it, a turbo or pure data block only when it already holds.
bool ChecksByXor(std::span<const std::uint8_t> bytes, const TapeBlock& block) {
  return block.dataLength >= 2 && (block.id == kTzxStandard || block.Parity(bytes) == 0);
}

class TapeFileContainer final : public Container {
 public:
  ContainerKind kind() const override { return ContainerKind::Tape; }
  std::string_view noun() const override { return "tape"; }
  std::string_view shortNoun() const override { return "tape"; }
  bool hasTracks() const override { return false; }

  bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t fileSize) const override {
    return RecogniseTape(start, fileSize) != TapeFormat::None;
  }

  // A tape cut short lists the entries before the block it ends in; Check
  // says where it ends.
  bool List(std::span<const std::uint8_t> bytes, ListScope /*scope*/, ContainerListing& listing,
            std::string& /*error*/) const override {
    TapeWalk walk;
    WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk);
    listing.entries = TapeEntries(bytes, walk);
    listing.announced = listing.entries.size();
    return true;
  }

  bool PutScreen(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                 std::string& error) const override {
    TapeWalk walk;
    WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk);
    const std::vector<ContainerEntry> entries = TapeEntries(bytes, walk);
    if (index >= entries.size()) {
      error = "there is no entry #" + std::to_string(index) + "; the tape holds " + std::to_string(entries.size());
      return false;
    }
    const ContainerEntry& entry = entries[index];
    const std::size_t payload = entry.dataEnd - entry.dataOffset;
    if (payload < kScreenSize) {
      error = "entry #" + std::to_string(index) + " \"" + entry.name + "\" holds " + std::to_string(payload) +
              " bytes, fewer than a screen's " + std::to_string(kScreenSize) + "; its block cannot take a screen";
      return false;
    }
    const TapeBlock& block = walk.blocks[static_cast<std::size_t>(entry.blockNumber)];
    const bool checkByXor = block.id != kTzxCustomInfo && ChecksByXor(bytes, block);
    std::copy(screen.begin(), screen.end(), bytes.begin() + static_cast<std::ptrdiff_t>(entry.dataOffset));
    if (checkByXor) {
      std::uint8_t& check = bytes[block.dataOffset + block.dataLength - 1];
      check = 0;
      check = block.Parity(bytes);
    }
    return true;
  }

  std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const override {
    TapeWalk walk;
    WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk);
    return TapeProblems(bytes, walk);
  }
};

}  // namespace

bool IsTapeHeader(std::span<const std::uint8_t> bytes, const TapeBlock& block) {
  return block.holdsBytes && block.dataLength == kTapeHeaderLength && bytes[block.dataOffset] == kTapeHeaderFlag &&
         bytes[block.dataOffset + kHeaderType] <= 3;
}

std::vector<ContainerEntry> TapeEntries(std::span<const std::uint8_t> bytes, const TapeWalk& walk) {
  std::vector<ContainerEntry> entries;
  const std::vector<TapeBlock>& blocks = walk.blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const TapeBlock& block = blocks[i];
    ContainerEntry entry;
    if (ScreenOfCustomBlock(bytes, block, entry)) {
      entry.name = std::to_string(i);
      entry.blockNumber = static_cast<int>(i);
      entries.push_back(std::move(entry));
      continue;
    }
    if (!block.holdsBytes) continue;
    if (IsTapeHeader(bytes, block)) {
      // Its file is the block right after it; a header without one makes no
      // row, and a header after a header is a file of its own.
      if (i + 1 >= blocks.size() || !blocks[i + 1].holdsBytes || IsTapeHeader(bytes, blocks[i + 1])) continue;
      const std::span<const std::uint8_t> header = bytes.subspan(block.dataOffset, kTapeHeaderLength);
      const std::string_view name(reinterpret_cast<const char*>(header.data() + kHeaderName), kTapeNameSize);
      entry.name = std::string(TrimTrailingBlanks(name));
      entry.fields.type = static_cast<std::uint8_t>(kTapeTypeLetters[header[kHeaderType]]);
      entry.fields.start = ReadLittleEndian16(header, kHeaderStart);
      entry.fields.length = ReadLittleEndian16(header, kHeaderLength);
      ++i;
      SetPayload(blocks[i], entry);
    } else {
      SetPayload(block, entry);
      entry.name = std::to_string(i);
      entry.fields.length = Listed(entry.dataEnd - entry.dataOffset);
    }
    entry.blockNumber = static_cast<int>(i);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> TapeProblems(std::span<const std::uint8_t> bytes, const TapeWalk& walk) {
  std::vector<std::string> problems;
  const std::vector<TapeBlock>& blocks = walk.blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const TapeBlock& block = blocks[i];
    if (!block.holdsBytes) continue;
    const std::uint8_t parity = block.Parity(bytes);
    if (block.id == kTzxStandard && parity != 0)
      problems.push_back(BlockLabel(walk, i) + " has a wrong check byte (the XOR of its bytes is " +
                         std::to_string(parity) + ", not 0); a screen put there makes it right");
    else if (parity != 0 && block.dataLength >= 2)
      problems.push_back(BlockLabel(walk, i) +
                         " has a check that is not the XOR of its bytes; a screen put there leaves its check byte "
                         "as it is, and its loader may refuse it");
    if (IsTapeHeader(bytes, block) &&
        (i + 1 >= blocks.size() || !blocks[i + 1].holdsBytes || IsTapeHeader(bytes, blocks[i + 1])))
      problems.push_back(BlockLabel(walk, i) + " is a header that no data block follows");
  }
  if (!walk.complete()) problems.push_back(walk.problem);
  return problems;
}

namespace {

// One TAP block: its length word, the flag, the payload and the XOR check.
void AppendTapBlock(std::vector<std::uint8_t>& out, std::uint8_t flag, std::span<const std::uint8_t> payload) {
  const std::size_t length = payload.size() + 2;
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  std::uint8_t check = flag;
  out.push_back(flag);
  for (const std::uint8_t byte : payload) {
    out.push_back(byte);
    check ^= byte;
  }
  out.push_back(check);
}

void PutLittle16(std::span<std::uint8_t> bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void AppendTapHeader(std::vector<std::uint8_t>& out, std::uint8_t type, std::string_view name, std::size_t length,
                     std::size_t first, std::size_t second) {
  std::array<std::uint8_t, kTapeHeaderLength - 2> header{};
  header[0] = type;
  std::fill_n(header.begin() + 1, kTapeNameSize, std::uint8_t{' '});
  std::copy_n(name.begin(), std::min(name.size(), kTapeNameSize), header.begin() + 1);
  PutLittle16(header, kHeaderLength - 1, length);
  PutLittle16(header, kHeaderStart - 1, first);
  PutLittle16(header, kHeaderSecond - 1, second);
  AppendTapBlock(out, kTapeHeaderFlag, header);
}

}  // namespace

std::vector<std::uint8_t> TapScreenFile(std::string_view name, const ScreenImage& screen) {
  std::vector<std::uint8_t> out;
  out.reserve(2 * 2 + kTapeHeaderLength + kScreenSize + 2);
  AppendTapHeader(out, 3, name, kScreenSize, kScreenStartAddress, 0x8000);
  AppendTapBlock(out, kTapeDataFlag, screen);
  return out;
}

std::vector<std::uint8_t> TapScreenLoader(std::string_view name) {
  // 10 LOAD ""SCREEN$: PAUSE 0 -- tokens LOAD (0xEF), SCREEN$ (0xAA), PAUSE
  // (0xF2); a number in a line is its digits and then 0x0E and its five-byte
  // form (0 as the small integer 0).
  static constexpr std::array<std::uint8_t, 14> kLine{0xEF, '"', '"', 0xAA, ':', 0xF2, '0', 0x0E, 0, 0, 0, 0, 0, 0x0D};
  std::vector<std::uint8_t> program{0, kLoaderLine, kLine.size() & 0xFF, kLine.size() >> 8};
  program.insert(program.end(), kLine.begin(), kLine.end());
  std::vector<std::uint8_t> out;
  AppendTapHeader(out, 0, name, program.size(), kLoaderLine, program.size());
  AppendTapBlock(out, kTapeDataFlag, program);
  return out;
}

std::vector<std::uint8_t> TzxHeader() {
  std::vector<std::uint8_t> out(kTzxSignature.begin(), kTzxSignature.end());
  out.push_back(1);
  out.push_back(20);
  return out;
}

std::vector<std::uint8_t> TzxBlocksOfTap(std::span<const std::uint8_t> tap) {
  constexpr std::size_t kPauseMilliseconds = 1000;
  std::vector<std::uint8_t> out;
  TapeWalk walk;
  WalkTape(tap, TapeFormat::Tap, walk);
  for (const TapeBlock& block : walk.blocks) {
    out.push_back(kTzxStandard);
    out.push_back(kPauseMilliseconds & 0xFF);
    out.push_back(kPauseMilliseconds >> 8);
    out.insert(out.end(), tap.begin() + static_cast<std::ptrdiff_t>(block.offset),
               tap.begin() + static_cast<std::ptrdiff_t>(block.offset + block.size));
  }
  return out;
}

const Container& TapeContainer() {
  static const TapeFileContainer container;
  return container;
}

}  // namespace kelmarin
