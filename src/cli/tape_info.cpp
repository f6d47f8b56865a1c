#include "cli/tape_info.h"

#include <iomanip>

#include "trd/tape_container.h"

namespace kelmarin::cli {
namespace {

std::string TypeText(std::uint8_t type) { return type == 0 ? std::string() : std::string(1, static_cast<char>(type)); }

std::string IdText(std::uint8_t id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[id >> 4] + kDigits[id & 15];
}

}  // namespace

void DescribeTape(const std::string& file, std::span<const std::uint8_t> bytes, bool wantJson, std::ostream& text,
                  Json& json, std::vector<std::string>& problems) {
  TapeWalk walk;
  WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk);
  const bool tzx = walk.format == TapeFormat::Tzx;
  json["format"] = tzx ? "tzx" : "tap";
  text << TerminalText(file) << ": " << (tzx ? "TZX" : "TAP") << " tape";
  if (tzx) {
    const std::string version = std::to_string(walk.majorVersion) + "." + std::to_string(walk.minorVersion);
    text << ", version " << version;
    json["version"] = version;
  }
  text << ", " << bytes.size() << " bytes\n  blocks: " << walk.blocks.size() << '\n';
  text << "      #  offset  id    type               size  data  check\n";
  Json blocks = Json::array();
  for (std::size_t i = 0; i < walk.blocks.size(); ++i) {
    const TapeBlock& b = walk.blocks[i];
    const bool checked = b.holdsBytes && b.dataLength >= 2;
    text << "    " << std::setw(3) << i << "  " << std::setw(6) << b.offset << "  " << IdText(b.id) << "  " << std::left
         << std::setw(17) << TapeBlockName(b.id) << std::right << "  " << std::setw(5) << b.size << "  " << std::setw(4)
         << (b.holdsBytes ? std::to_string(b.dataLength) : "") << "  "
         << (checked ? IdText(bytes[b.dataOffset + b.dataLength - 1]) : "") << '\n';
    if (!wantJson) continue;
    Json block;
    block["index"] = static_cast<int>(i);
    block["id"] = b.id;
    block["type"] = std::string(TapeBlockName(b.id));
    block["offset"] = b.offset;
    block["size"] = b.size;
    if (b.holdsBytes) {
      block["data_offset"] = b.dataOffset;
      block["data_length"] = b.dataLength;
    }
    if (checked) block["check_byte"] = bytes[b.dataOffset + b.dataLength - 1];
    blocks.push_back(block);
  }
  const std::vector<ContainerEntry> entries = TapeEntries(bytes, walk);
  text << "  entries: " << entries.size() << '\n';
  Json list = Json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContainerEntry& e = entries[i];
    text << "    " << std::setw(3) << i << "  " << std::left << std::setw(10) << PrintableText(e.name) << "  "
         << std::setw(1) << TypeText(e.fields.type) << std::right << "  " << std::setw(5) << e.fields.start << "  "
         << std::setw(6) << e.fields.length << "  block " << e.blockNumber << '\n';
    if (!wantJson) continue;
    Json entry;
    entry["index"] = static_cast<int>(i);
    entry["name"] = JsonText(e.name);
    entry["type"] = TypeText(e.fields.type);
    entry["start"] = e.fields.start;
    entry["length"] = e.fields.length;
    entry["block"] = e.blockNumber;
    list.push_back(entry);
  }
  if (wantJson) {
    json["blocks"] = blocks;
    json["entries"] = list;
  }
  const std::vector<std::string> found = TapeProblems(bytes, walk);
  problems.insert(problems.end(), found.begin(), found.end());
}

void DescribeTapeEntry(const std::string& argument, const ScreenInput& input, std::ostream& text, Json& json) {
  const TrdCatalogueEntry& e = input.entry;
  text << TerminalText(argument) << ": entry #" << input.entryIndex << " \"" << PrintableText(input.entryName)
       << "\" of the tape " << TerminalText(input.path) << '\n'
       << "  entry: type " << PrintableText(TypeText(e.type)) << ", start " << e.start << ", length " << e.length
       << '\n';
  json["format"] = "tape-entry";
  SetNameField(json, "image", input.path);
  Json entry;
  entry["index"] = input.entryIndex;
  entry["name"] = JsonText(input.entryName);
  entry["type"] = JsonText(TypeText(e.type));
  entry["start"] = e.start;
  entry["length"] = e.length;
  json["entry"] = entry;
}

}  // namespace kelmarin::cli
