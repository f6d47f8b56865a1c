#include "files/formats.h"

#include <algorithm>

#include "files/names.h"
#include "model/bytes.h"

namespace kelmarin {
namespace {

constexpr std::string_view kAllFilesFilter = "All files (*.*)|*.*";

std::string FilterList(std::string_view ScreenFormat::*filter) {
  std::string list(kAllFilesFilter);
  for (const ScreenFormat& format : kScreenFormats) {
    list += '|';
    list += format.*filter;
  }
  return list;
}

template <typename Match>
const ScreenFormat* FirstFormat(Match match) {
  const auto found = std::find_if(kScreenFormats.begin(), kScreenFormats.end(), match);
  return found == kScreenFormats.end() ? nullptr : &*found;
}

}  // namespace

std::vector<std::uint8_t> HobetaHeaderBytes(std::string_view path) {
  const HobetaHeader header = BuildHobetaHeader(path);
  return std::vector<std::uint8_t>(header.begin(), header.end());
}

bool IsPlainScreenExtension(std::string_view extension) { return EqualsIgnoringAsciiCase(extension, "scr"); }

bool IsHobetaExtension(std::string_view extension) {
  return extension.size() == 2 && (extension[0] == '$' || extension[0] == '!');
}

const ScreenFormat* FormatOfSize(std::uintmax_t size) {
  return FirstFormat([size](const ScreenFormat& f) { return f.fileSize() == size; });
}

const ScreenFormat* FormatOfKind(SourceKind kind) {
  return FirstFormat([kind](const ScreenFormat& f) { return f.kind == kind; });
}

const ScreenFormat* FormatNamed(std::string_view toName) {
  return FirstFormat([toName](const ScreenFormat& f) { return f.toName == toName; });
}

const ScreenFormat* FormatOfEnding(std::string_view name) {
  // A name that already ends in the extension is what EnsureExtension leaves alone.
  return FirstFormat(
      [name](const ScreenFormat& f) { return EnsureExtension(name, f.extension).size() == name.size(); });
}

const ScreenFormat* FormatOfFamily(std::string_view name) {
  const std::optional<std::string> extension = ExtensionPart(name);
  if (!extension) return nullptr;
  return FirstFormat([&extension](const ScreenFormat& f) { return f.inFamily(*extension); });
}

const ScreenFormat* FormatOfFilter(int filter) {
  if (filter < 1 || filter > static_cast<int>(kScreenFormats.size())) return nullptr;
  return &kScreenFormats[static_cast<std::size_t>(filter - 1)];
}

// After the formats' own, so their filters keep their places: the
// containers, which Open lists on the "TRD" tab whatever filter is chosen.
std::string OpenFilters() {
  return FilterList(&ScreenFormat::openFilter) +
         "|TRD images and SCL archives (*.trd *.scl)|*.trd *.scl"
         "|Tapes and snapshots (*.tap *.tzx *.sna *.z80 *.szx, also .gz or .bz2)"
         "|*.tap *.tzx *.sna *.z80 *.szx *.gz *.bz2";
}
std::string SaveAsFilters() { return FilterList(&ScreenFormat::saveFilter); }

std::string JoinedFormats(std::string (*part)(const ScreenFormat&), std::string_view last, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < kScreenFormats.size(); ++i) {
    if (i > 0) text += i + 1 == kScreenFormats.size() ? last : separator;
    text += part(kScreenFormats[i]);
  }
  return text;
}

std::vector<std::string> FormatToNames() {
  std::vector<std::string> names;
  names.reserve(kScreenFormats.size());
  for (const ScreenFormat& format : kScreenFormats) names.emplace_back(format.toName);
  return names;
}

std::string FormatSizesText() {
  // Only the first names the verb; the others read on from it.
  std::string text;
  for (const ScreenFormat& format : kScreenFormats) {
    text += text.empty() ? "" : ", ";
    text += std::string(format.sizeNoun) + (text.empty() ? " has " : " ") + std::to_string(format.fileSize());
  }
  return text;
}

std::vector<std::uint8_t> ScreenFileBytes(const ScreenFormat& format, const ScreenImage& screen,
                                          std::string_view headerPath) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(format.fileSize());
  if (format.buildHeader != nullptr) bytes = format.buildHeader(headerPath);
  const std::span<const std::uint8_t> part = ScreenPart(format, screen);
  bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

std::vector<std::uint8_t> SavedFileBytes(const ScreenFormat& format, std::vector<std::uint8_t> file,
                                         const ScreenImage& screen, std::string_view path) {
  if (format.saveBack == SaveBack::WholeFile) return ScreenFileBytes(format, screen, path);
  if (file.size() < format.fileSize()) file.resize(format.fileSize(), 0);
  const std::span<const std::uint8_t> part = ScreenPart(format, screen);
  std::copy(part.begin(), part.end(), file.begin() + static_cast<std::ptrdiff_t>(format.headerSize));
  return file;
}

void ScreenFromFileBytes(const ScreenFormat& format, std::span<const std::uint8_t> file, ScreenImage& screen) {
  if (file.size() <= format.headerSize) return;
  const std::size_t count = std::min(file.size() - format.headerSize, format.screenLength);
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(format.headerSize), count,
              screen.begin() + static_cast<std::ptrdiff_t>(format.screenStart));
}

}  // namespace kelmarin
