#include "cli/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "cli/listing.h"
#include "files/file_io.h"
#include "files/load.h"
#include "files/names.h"
#include "model/bytes.h"
#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

namespace fs = std::filesystem;

bool LooksLikeDiskImage(const std::string& path, std::intmax_t size) {
  if (size < 0) return false;
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!ReadWholeFile(path, bytes, ignored)) return false;
  return RecogniseContainer(bytes, bytes.size()) != ContainerKind::None;
}

// The entry's name as a file name; the type joins it when another entry of
// the catalogue has the same name.
std::string EntryOwnName(const ArchiveFile& archive, int index) {
  const TrdCatalogueEntry& entry = archive.entries[index];
  std::string name(TrimTrailingBlanks(TrdEntryNameBytes(entry)));
  bool shared = false;
  for (std::size_t i = 0; i < archive.entries.size(); ++i)
    shared =
        shared || (int(i) != index && !IsDeletedTrdEntry(archive.entries[i]) && archive.entries[i].name == entry.name);
  if (shared && entry.type != 0) name += "." + std::string(1, static_cast<char>(entry.type));
  if (name.empty()) name = "entry" + std::to_string(index);
  return SafeFileName(name);
}

bool LoadScreenFile(const std::string& path, ScreenInput& input, std::string& error) {
  const std::intmax_t size = RegularFileSize(path);
  if (size < 0) {
    std::vector<std::uint8_t> ignored;
    ReadWholeFile(path, ignored, error);  // says whether it is missing, a folder, ...
    if (error.empty()) error = "is not a regular file";
    return false;
  }
  const ScreenFormat* format = FormatOfSize(static_cast<std::uintmax_t>(size));
  if (format == nullptr) {
    error = LooksLikeDiskImage(path, size)
                ? "is a disk image; name one of its entries as " + path + ":NAME or " + path + ":#N"
                : "is not a screen: " + std::to_string(size) + " bytes (" + FormatSizesText() + ")";
    return false;
  }
  input.kind = format->kind;
  if (!ReadScreenFileAs(path, *format, input.screen)) {
    error = "cannot be read";
    return false;
  }
  input.path = path;
  input.ownName = SafeFileName(WithoutExtension(fs::path(path).filename().string()));
  return true;
}

// The common case made cheap: a screen file opened, looked at and read with
// one call each. false (input untouched) for anything else, which the full
// path then examines and names.
bool LoadPlainScreenFileQuickly(const std::string& path, ScreenInput& input) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const ScreenFormat* format = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                   ? FormatOfSize(static_cast<std::uintmax_t>(status.st_size))
                                   : nullptr;
  bool ok = format != nullptr;
  if (ok) {
    std::uint8_t bytes[kLargestScreenFile];
    const std::size_t size = format->fileSize();
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == size;
    if (ok) {
      ScreenFromFileBytes(*format, std::span(bytes, size), input.screen);
      input.kind = format->kind;
      input.path = path;
      input.ownName = SafeFileName(WithoutExtension(fs::path(path).filename().string()));
    }
  }
  ::close(fd);
  return ok;
}

// Standard input as a screen, told apart by its size as a file is.
bool LoadStandardInput(ScreenInput& input, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(kStandardStream, bytes, error)) return false;
  const ScreenFormat* format = FormatOfSize(bytes.size());
  if (format == nullptr) {
    error = "standard input is not a screen: " + std::to_string(bytes.size()) + " bytes (" + FormatSizesText() + ")";
    return false;
  }
  input.kind = format->kind;
  ScreenFromFileBytes(*format, bytes, input.screen);
  input.path = kStandardStream;
  input.fromStandardInput = true;
  input.ownName = "stdin";
  return true;
}

}  // namespace

bool LoadArchive(const std::string& path, ArchiveKind kind, ArchiveFile& archive, std::string& error) {
  archive = ArchiveFile{};
  archive.path = path;
  if (!ReadWholeFile(path, archive.bytes, error)) return false;
  // A file that is no firm archive is read as a disk image: the command or
  // the IMAGE:ENTRY argument names it as one.
  const Container* recognised = RecogniseContainerOf(archive.bytes, archive.bytes.size());
  if (recognised != nullptr) archive.container = recognised;
  if (kind == ArchiveKind::Trd && archive.isScl()) {
    error = "is an SCL archive, not a TRD image";
    return false;
  }
  if (kind == ArchiveKind::Scl && !archive.isScl()) {
    error = "is not an SCL archive (it does not begin with \"SINCLAIR\")";
    return false;
  }
  archive.inner = InnerContainerOf(*archive.container, archive.bytes);
  if (kind == ArchiveKind::Snapshot && (archive.inner == nullptr || archive.inner->kind() != ContainerKind::Snapshot)) {
    error = "is not a snapshot (SNA, Z80 or SZX, or one of them packed with gzip or bzip2)";
    return false;
  }
  const std::size_t size = archive.bytes.size();
  if (archive.container->kind() == ContainerKind::TrdImage) {
    if (FormatOfSize(size) != nullptr) {
      error = "is a screen file, not a disk image";
      return false;
    }
    if (size < kTrdInfoSectorEnd) {
      error = "is " + std::to_string(size) + " bytes, too short for a TRD image";
      return false;
    }
  }
  if (!archive.container->List(archive.bytes, ListScope::Catalogue, archive.listing, error)) {
    error = "is not a readable " + std::string(archive.container->noun()) + ": " + error;
    return false;
  }
  for (const ContainerEntry& entry : archive.listing.entries) archive.entries.push_back(entry.fields);
  return true;
}

bool EntryDataPresent(const ArchiveFile& archive, int index, std::string& error) {
  if (archive.entriesUnpacked()) return true;  // the listing unpacked them
  const ContainerEntry& listed = archive.listing.entries[index];
  const std::size_t start = listed.dataOffset;
  const std::size_t own = std::min(std::size_t(listed.fields.sectors) * kTrdSectorSize, kScreenSize);
  if (start < archive.bytes.size() && own <= archive.bytes.size() - start) return true;
  error = "entry #" + std::to_string(index) + " \"" + TrdEntryLabel(listed.fields) + "\" runs past the end of the " +
          std::string(archive.container->shortNoun()) + " (" + std::to_string(archive.bytes.size()) +
          " bytes); its screen is not there to read";
  return false;
}

ScreenInput EntryInput(const ArchiveFile& archive, int index) {
  ScreenInput input;
  input.path = archive.path;
  input.argument = archive.path + ":#" + std::to_string(index);
  input.entryIndex = index;
  input.entry = archive.entries[index];
  input.ownName = EntryOwnName(archive, index);
  input.kind = archive.isScl() ? SourceKind::SclEntry : SourceKind::TrdEntry;
  if (archive.inner != nullptr && archive.inner->kind() == ContainerKind::Snapshot)
    input.kind = SourceKind::SnapshotEntry;
  // A listed entry reads: the listing already read the file as the container does.
  std::string ignored;
  archive.container->ReadScreen(archive.bytes, archive.listing.entries[index], input.screen, ignored);
  return input;
}

namespace {

bool NamesSomething(const std::string& path) {
  std::error_code code;
  return fs::symlink_status(fs::path(path), code).type() != fs::file_type::not_found;
}

// In IMAGE:ENTRY the image is the shortest prefix before a colon that names
// a regular file (entry names may hold colons too); npos when none does.
std::size_t ImageColon(const std::string& argument) {
  std::error_code code;
  for (std::size_t colon = argument.find(':'); colon != std::string::npos; colon = argument.find(':', colon + 1))
    if (fs::is_regular_file(fs::path(argument.substr(0, colon)), code)) return colon;
  return std::string::npos;
}

}  // namespace

std::string InputFileOf(const std::string& argument) {
  if (IsStandardStream(argument)) return std::string();
  if (NamesSomething(argument)) return argument;
  const std::size_t colon = ImageColon(argument);
  return colon == std::string::npos ? std::string() : argument.substr(0, colon);
}

bool LoadScreenInput(const std::string& argument, ScreenInput& input, std::string& error) {
  input = ScreenInput{};
  input.argument = argument;
  if (IsStandardStream(argument)) return LoadStandardInput(input, error);
  if (LoadPlainScreenFileQuickly(argument, input)) return true;
  const std::size_t colon = NamesSomething(argument) ? std::string::npos : ImageColon(argument);
  if (colon == std::string::npos) {
    if (!LoadScreenFile(argument, input, error)) return false;
    input.argument = argument;
    return true;
  }
  ArchiveFile archive;
  if (!LoadArchive(argument.substr(0, colon), ArchiveKind::Any, archive, error)) return false;
  int index = -1;
  if (!FindTrdEntry(archive.entries, argument.substr(colon + 1), index, error)) return false;
  if (!EntryDataPresent(archive, index, error)) return false;
  input = EntryInput(archive, index);
  input.argument = argument;
  return true;
}

std::string SafeFileName(std::string name) {
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 32 || u == 127) c = '_';
  }
  if (!name.empty() && name.front() == '.') name.front() = '_';
  if (name.empty()) name = "_";
  return name;
}

void WarnIfNotAScreen(Run& run, const ScreenInput& input) {
  if (input.kind != SourceKind::TrdEntry && input.kind != SourceKind::SclEntry) return;
  if (IsScreenEntry(input.entry)) return;
  const std::string type = input.entry.type == 0 ? std::string() : std::string(1, static_cast<char>(input.entry.type));
  const std::string deleted = IsDeletedTrdEntry(input.entry) ? ", deleted" : "";
  const std::string reason = "entry #" + std::to_string(input.entryIndex) + " \"" + TrdEntryLabel(input.entry) +
                             "\" is type " + PrintableText(type) + ", " + std::to_string(input.entry.length) +
                             " bytes long" + deleted +
                             ", not a screen (a live entry of 6912 bytes); taking the 6912 bytes from its first sector";
  run.Warn(input.argument, reason);
}

void ForEachScreenInput(Run& run, const std::vector<std::string>& arguments,
                        const std::function<void(const std::string& argument, ScreenInput& input)>& work) {
  std::string error;
  run.progress().Start(arguments.size());
  for (const std::string& argument : arguments) {
    ScreenInput input;
    if (LoadScreenInput(argument, input, error)) {
      work(argument, input);
    } else {
      run.Fail(argument, error);
    }
    run.progress().Step();
  }
  run.progress().Erase();
}

}  // namespace kelmarin::cli
