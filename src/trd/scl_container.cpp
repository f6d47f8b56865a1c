// An SCL archive as a container: its headers in order, each entry's data
// after the data of those before it, and the checksum after the data, which
// a screen put into an entry keeps true.
#include "trd/container.h"
#include "trd/scl.h"

namespace kelmarin {
namespace {

class SclArchiveContainer final : public Container {
 public:
  ContainerKind kind() const override { return ContainerKind::SclArchive; }
  std::string_view noun() const override { return "SCL archive"; }
  std::string_view shortNoun() const override { return "archive"; }
  bool hasTracks() const override { return false; }

  // The signature "SINCLAIR" and the entry count after it. Whether all the
  // headers the count announces follow is not asked: an archive cut short
  // inside them is still an archive, listed as far as it goes (read as a disk
  // catalogue it would show only nonsense rows).
  bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t fileSize) const override {
    return HasSclSignature(start) && start.size() > kSclSignature.size() && fileSize > kSclSignature.size();
  }

  bool List(std::span<const std::uint8_t> bytes, ListScope /*scope*/, ContainerListing& listing,
            std::string& error) const override {
    SclArchive archive;
    listing.announced = ReadSclHeadersPresent(bytes, archive);
    listing.entries.clear();
    listing.entries.reserve(archive.entries.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i)
      listing.entries.push_back({archive.entries[i], archive.dataOffsets[i], archive.dataEnd, {}, -1});
    if (!HasSclSignature(bytes)) {
      error = "it does not begin with \"SINCLAIR\"";
      return false;
    }
    if (bytes.size() <= kSclSignature.size()) {
      error = "it ends before its entry count";
      return false;
    }
    if (listing.entries.size() < listing.announced) {
      error = "it ends inside its " + std::to_string(listing.announced) + " file headers";
      return false;
    }
    return true;
  }

  bool PutScreen(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                 std::string& error) const override {
    const SclPutResult put = PutScreenIntoScl(bytes, index, screen);
    error = put.error;
    return put.refusal == SclPutRefusal::None;
  }

  bool AddScreen(std::vector<std::uint8_t>& bytes, std::string_view name, const ScreenImage& screen, std::size_t& index,
                 std::string& error) const override {
    return AddScreenToScl(bytes, name, screen, index, error);
  }

  std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const override {
    SclArchive archive;
    std::string error;
    if (!ReadSclArchive(bytes, archive, error)) return {error};
    return CheckSclArchive(bytes, archive);
  }
};

}  // namespace

const Container& SclContainer() {
  static const SclArchiveContainer container;
  return container;
}

}  // namespace kelmarin
