// A tape, a snapshot or a disk packed with gzip or bzip2, as a container: the
// file is unpacked in memory for every call and the kind inside answers;
// a screen put back is packed again in the same compression and unpacked
// once more to prove it before the bytes are handed out.
#include <algorithm>

#include "trd/compression.h"
#include "trd/container.h"

namespace kelmarin {
namespace {

// The unpacked bytes and the kind that recognises them; false, saying why.
bool Unwrap(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& plain, const Container*& inner,
            std::string& error) {
  const Compression compression = CompressionOf(bytes);
  if (compression == Compression::None) {
    error = "it is neither gzip nor bzip2 data";
    return false;
  }
  if (!Unpack(bytes, compression, plain, error)) return false;
  inner = RecogniseContainerOf(plain, plain.size());
  if (inner == nullptr || inner->kind() == ContainerKind::Compressed) {
    error = "its " + std::to_string(plain.size()) + " unpacked bytes are no tape, snapshot or disk image";
    return false;
  }
  return true;
}

class CompressedFileContainer final : public Container {
 public:
  ContainerKind kind() const override { return ContainerKind::Compressed; }
  std::string_view noun() const override { return "compressed file"; }
  std::string_view shortNoun() const override { return "file"; }
  bool hasTracks() const override { return false; }

  bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t /*fileSize*/) const override {
    return CompressionOf(start) != Compression::None;
  }

  bool List(std::span<const std::uint8_t> bytes, ListScope scope, ContainerListing& listing,
            std::string& error) const override {
    std::vector<std::uint8_t> plain;
    const Container* inner = nullptr;
    if (!Unwrap(bytes, plain, inner, error)) {
      listing = ContainerListing{};
      return false;
    }
    return inner->List(plain, scope, listing, error);
  }

  bool ReadScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry, ScreenImage& screen,
                  std::string& error) const override {
    std::vector<std::uint8_t> plain;
    const Container* inner = nullptr;
    return Unwrap(bytes, plain, inner, error) && inner->ReadScreen(plain, entry, screen, error);
  }

  bool PutScreen(std::span<std::uint8_t> /*bytes*/, std::size_t /*index*/, const ScreenImage& /*screen*/,
                 std::string& error) const override {
    error = "a compressed file is packed anew, never changed in place";
    return false;
  }

  bool PutScreenResizing(std::span<const std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                         std::vector<std::uint8_t>& out, std::string& error) const override {
    std::vector<std::uint8_t> plain;
    const Container* inner = nullptr;
    if (!Unwrap(bytes, plain, inner, error)) return false;
    std::vector<std::uint8_t> changed;
    if (!inner->PutScreenResizing(plain, index, screen, changed, error)) return false;
    const Compression compression = CompressionOf(bytes);
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> again;
    if (!Pack(changed, compression, packed, error)) return false;
    if (!Unpack(packed, compression, again, error) || again != changed) {
      error = std::string("its ") + CompressionName(compression) + " data did not unpack to what was packed";
      return false;
    }
    out = std::move(packed);
    return true;
  }

  std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const override {
    std::vector<std::uint8_t> plain;
    const Container* inner = nullptr;
    std::string error;
    if (!Unwrap(bytes, plain, inner, error)) return {error};
    return inner->Check(plain);
  }
};

}  // namespace

const Container& CompressedContainer() {
  static const CompressedFileContainer container;
  return container;
}

const Container* InnerContainerOf(const Container& container, std::span<const std::uint8_t> bytes) {
  if (container.kind() != ContainerKind::Compressed) return &container;
  std::vector<std::uint8_t> plain;
  const Container* inner = nullptr;
  std::string error;
  return Unwrap(bytes, plain, inner, error) ? inner : nullptr;
}

}  // namespace kelmarin
