#include "trd/container.h"

#include <algorithm>
#include <array>

#include "model/bytes.h"

namespace kelmarin {

const Container* RecogniseContainerOf(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  // A tape after the disk and the archive: TAP has no signature, and a disk
  // or an archive whose first bytes happened to look like a tape block is
  // still what its own bytes say. Snapshots after tapes, so that a tape is
  // told without loading the snapshot library.
  const std::array<const Container*, 5> order{&TrdContainer(), &SclContainer(), &TapeContainer(), &SnapshotContainer(),
                                              &CompressedContainer()};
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

std::string ContainerEntryName(const ContainerEntry& entry) {
  return entry.name.empty() ? TrdEntryNameBytes(entry.fields) : entry.name;
}

bool FindContainerEntry(std::span<const ContainerEntry> entries, std::string_view selector, int& index,
                        std::string& error) {
  if (selector.empty()) {
    error = "no entry named";
    return false;
  }
  if (selector.front() == '#') return ParseEntryIndex(selector, entries.size(), "it", index, error);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = ContainerEntryName(entries[i]);
    const std::string_view trimmed = TrimTrailingBlanks(name);
    const bool printable = std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= 32 && c < 127; });
    if (printable && !trimmed.empty() && trimmed.front() != '#' && trimmed == selector) {
      index = static_cast<int>(i);
      return true;
    }
  }
  error = "no entry is named \"" + std::string(selector) + "\"";
  return false;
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
