// Snapshots as a container: a row for each screen the machine holds, the
// one it was showing first (trd/snapshot.h). A row's "Sect" is its bank;
// entries are not bytes of the file, so the screen is read and put back
// through the snapshot's own reader and writer.
#include <algorithm>

#include "trd/container.h"
#include "trd/snapshot.h"

namespace kelmarin {
namespace {

// The screen's row: its name, type 'S', the address the bank is seen at
// (16384 for bank 5, 49152 for bank 7 paged in), its 6912 bytes, and the
// bank as its first sector.
ContainerEntry EntryOf(const Snapshot& snapshot, const SnapshotScreen& screen) {
  ContainerEntry entry;
  const std::string name = SnapshotScreenName(snapshot, screen);
  entry.fields.name.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), entry.fields.name.size()), entry.fields.name.begin());
  entry.fields.type = 'S';
  entry.fields.start = screen.bank == 5 ? 16384 : 49152;
  entry.fields.length = kScreenSize;
  entry.fields.firstSector = static_cast<std::uint8_t>(screen.bank);
  return entry;
}

class SnapshotFileContainer final : public Container {
 public:
  ContainerKind kind() const override { return ContainerKind::Snapshot; }
  std::string_view noun() const override { return "snapshot"; }
  std::string_view shortNoun() const override { return "snapshot"; }
  bool hasTracks() const override { return false; }

  bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t fileSize) const override {
    return RecogniseSnapshot(start, fileSize) != SnapshotFormat::None;
  }

  bool List(std::span<const std::uint8_t> bytes, ListScope /*scope*/, ContainerListing& listing,
            std::string& error) const override {
    listing = ContainerListing{};
    Snapshot snapshot;
    if (!ReadSnapshot(bytes, snapshot, error)) return false;
    for (const SnapshotScreen& screen : snapshot.screens) listing.entries.push_back(EntryOf(snapshot, screen));
    listing.announced = listing.entries.size();
    return true;
  }

  bool ReadScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry, ScreenImage& screen,
                  std::string& error) const override {
    Snapshot snapshot;
    if (!ReadSnapshot(bytes, snapshot, error)) return false;
    for (const SnapshotScreen& held : snapshot.screens) {
      if (held.bank != entry.fields.firstSector) continue;
      screen = held.screen;
      return true;
    }
    error = "it holds no screen in bank " + std::to_string(entry.fields.firstSector);
    return false;
  }

  // In place only where the file keeps its size: an .sna always, a page
  // stored unpacked; a packed page goes through PutScreenResizing.
  bool PutScreen(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                 std::string& error) const override {
    std::vector<std::uint8_t> out;
    if (!PutScreenResizing(bytes, index, screen, out, error)) return false;
    if (out.size() != bytes.size()) {
      error = "its screen page is packed and changes its length; the file must be written anew";
      return false;
    }
    std::copy(out.begin(), out.end(), bytes.begin());
    return true;
  }

  bool PutScreenResizing(std::span<const std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                         std::vector<std::uint8_t>& out, std::string& error) const override {
    Snapshot snapshot;
    if (!ReadSnapshot(bytes, snapshot, error)) return false;
    if (index >= snapshot.screens.size()) {
      error = "it holds " + std::to_string(snapshot.screens.size()) + " screens, no #" + std::to_string(index);
      return false;
    }
    return PutSnapshotScreen(bytes, snapshot.screens[index].bank, screen, out, error);
  }

  std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const override {
    Snapshot snapshot;
    std::string error;
    if (!ReadSnapshot(bytes, snapshot, error)) return {error};
    return {};
  }
};

}  // namespace

const Container& SnapshotContainer() {
  static const SnapshotFileContainer container;
  return container;
}

}  // namespace kelmarin
