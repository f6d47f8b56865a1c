#include "cli/snapshot_info.h"

#include <iomanip>

#include "trd/compression.h"
#include "trd/snapshot.h"

namespace kelmarin::cli {

bool DescribeSnapshot(std::span<const std::uint8_t> bytes, std::ostream& text, Json& json,
                      std::vector<std::string>& problems) {
  const Compression compression = CompressionOf(bytes);
  std::vector<std::uint8_t> plain;
  std::string error;
  if (compression != Compression::None && !Unpack(bytes, compression, plain, error)) {
    json["format"] = "compressed";
    json["compression"] = CompressionName(compression);
    text << "  " << CompressionName(compression) << "-compressed file\n";
    problems.push_back(error);
    return true;
  }
  const std::span<const std::uint8_t> unpacked = compression == Compression::None ? bytes : std::span(plain);
  const SnapshotFormat format = RecogniseSnapshot(unpacked, unpacked.size());
  if (format == SnapshotFormat::None) return false;
  std::string formatName = SnapshotFormatName(format);
  json["format"] = "snapshot";
  json["snapshot_format"] = formatName;
  json["compression"] = compression == Compression::None ? Json(nullptr) : Json(CompressionName(compression));
  text << "  " << formatName << " snapshot";
  Snapshot snapshot;
  if (!ReadSnapshot(unpacked, snapshot, error)) {
    text << (compression == Compression::None ? "" : std::string(", ") + CompressionName(compression) + "-compressed")
         << '\n';
    problems.push_back(error);
    return true;
  }
  if (snapshot.z80Version != 0) {
    text << " version " << snapshot.z80Version;
    json["version"] = snapshot.z80Version;
  }
  if (compression != Compression::None) text << ", " << CompressionName(compression) << "-compressed";
  text << ", " << snapshot.machine << '\n';
  json["machine"] = snapshot.machine;
  if (snapshot.pagingPort >= 0) {
    text << "  port 0x7FFD: 0x" << std::hex << std::setw(2) << std::setfill('0') << snapshot.pagingPort << std::dec
         << std::setfill(' ') << "; the machine shows bank " << snapshot.screens.front().bank << '\n';
    json["paging_port"] = snapshot.pagingPort;
  }
  text << "  screens:\n";
  Json screens = Json::array();
  for (std::size_t i = 0; i < snapshot.screens.size(); ++i) {
    const SnapshotScreen& screen = snapshot.screens[i];
    const std::string name = SnapshotScreenName(snapshot, screen);
    text << "  " << std::setw(3) << i << "  " << std::left << std::setw(7) << name << std::right << "  bank "
         << screen.bank << (screen.shown ? ", shown" : "") << '\n';
    screens.push_back({{"index", i}, {"name", name}, {"bank", screen.bank}, {"shown", screen.shown}});
  }
  json["screens"] = screens;
  if (snapshot.pagesScreens && snapshot.screens.size() < 2)
    problems.push_back("the " + snapshot.machine + " snapshot holds no bank " +
                       std::to_string(snapshot.screens.front().bank == 5 ? 7 : 5));
  return true;
}

}  // namespace kelmarin::cli
