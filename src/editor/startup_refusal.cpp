#include "editor/startup_refusal.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/formats.h"
#include "files/load.h"
#include "import/image_file.h"

namespace kelmarin {
namespace {

std::string Printable(const std::string& path) {
  std::string shown;
  shown.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      std::array<char, 5> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
      shown += hex.data();
    } else {
      shown += c;
    }
  }
  return shown;
}

// Why a path that names something cannot be used at all, or "" when it is a
// regular file that opens for reading.
std::string Unusable(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (error) return "cannot be read: " + error.message();
  if (status.type() == std::filesystem::file_type::directory) return "a folder, not a file";
  if (status.type() != std::filesystem::file_type::regular) return "not a regular file";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "cannot be read: " + std::generic_category().message(errno);
  std::fclose(file);
  return {};
}

bool StartsAsPicture(const std::string& path) {
  std::array<std::uint8_t, 64> start{};
  std::size_t got = 0;
  return ReadFileBytes(path, 0, start, got) && DetectImageFormat(std::span(start).first(got)).has_value();
}

}  // namespace

std::string ArgumentCountRefusal(std::size_t count) {
  return std::to_string(count) + " arguments given; only a single file is loaded at start-up, so none was";
}

std::string StartupFileRefusal(const std::string& path) {
  std::string reason = Unusable(path);
  if (reason.empty()) {
    const std::intmax_t size = RegularFileSize(path);
    const ScreenFormat* format = size >= 0 ? FormatOfSize(static_cast<std::uintmax_t>(size)) : nullptr;
    if (format != nullptr && format->kind == SourceKind::HobetaFile) {
      reason = "a 6929-byte Hobeta file is not loaded from the command line; open it with File \u203a Open";
    } else if (StartsAsPicture(path)) {
      reason = "a picture is not loaded from the command line; import it with File \u203a Open";
    } else if (format != nullptr && format->kind == SourceKind::PlainFile) {
      reason = "cannot be read";  // it opened a moment ago; read as it may, nothing came in
    } else {
      reason = std::to_string(size) + " bytes: not a 6912-byte screen, a TRD disk image or an SCL archive";
    }
  }
  return Printable(path) + ": " + reason;
}

}  // namespace kelmarin
