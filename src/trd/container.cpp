#include "trd/container.h"

#include <array>

namespace kelmarin {

const Container* RecogniseContainerOf(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  const std::array<const Container*, 4> order{&TrdContainer(), &SclContainer(), &SnapshotContainer(),
                                              &CompressedContainer()};
  for (const Container* container : order)
    if (container->Recognise(start, fileSize)) return container;
  return nullptr;
}

ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  const Container* container = RecogniseContainerOf(start, fileSize);
  return container == nullptr ? ContainerKind::None : container->kind();
}

ScreenImage ReadEntryScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry) {
  return ReadScreenAt(bytes, entry.dataOffset, entry.dataEnd);
}

bool Container::ReadScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry, ScreenImage& screen,
                           std::string& /*error*/) const {
  screen = ReadEntryScreen(bytes, entry);
  return true;
}

bool Container::PutScreenResizing(std::span<const std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                                  std::vector<std::uint8_t>& out, std::string& error) const {
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  if (!PutScreen(copy, index, screen, error)) return false;
  out = std::move(copy);
  return true;
}

bool IsScreenEntry(const TrdCatalogueEntry& entry) { return ListedAsScreen(entry) && !IsDeletedTrdEntry(entry); }

}  // namespace kelmarin
