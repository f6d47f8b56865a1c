#include "trd/container.h"

#include <array>

namespace kelmarin {

const Container* RecogniseContainerOf(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  const std::array<const Container*, 2> order{&TrdContainer(), &SclContainer()};
  for (const Container* container : order)
    if (container->Recognise(start, fileSize)) return container;
  return nullptr;
}

ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  const Container* container = RecogniseContainerOf(start, fileSize);
  return container == nullptr ? ContainerKind::None : container->kind();
}

bool Container::AddScreen(std::vector<std::uint8_t>& /*bytes*/, std::string_view /*name*/,
                          const ScreenImage& /*screen*/, std::size_t& /*index*/, std::string& error) const {
  error = "a " + std::string(noun()) + " takes no new files";
  return false;
}

ScreenImage ReadEntryScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry) {
  return ReadScreenAt(bytes, entry.dataOffset, entry.dataEnd);
}

bool IsScreenEntry(const TrdCatalogueEntry& entry) { return ListedAsScreen(entry) && !IsDeletedTrdEntry(entry); }

}  // namespace kelmarin
