#include "cli/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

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

// Serves only to choose a clearer error message once both screen sizes are ruled out, so ordinary
// screen files never pay for this whole read. A failed read counts as no image.
bool LooksLikeDiskImage(const std::string& path, std::intmax_t size) {
  if (size < 0) return false;
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!ReadWholeFile(path, bytes, ignored)) return false;
  return RecogniseContainer(bytes, bytes.size()) != ContainerKind::None;
}

bool IsSnapshotArchive(const ArchiveFile& archive) {
  return archive.inner != nullptr && archive.inner->kind() == ContainerKind::Snapshot;
}

// A snapshot's row name without the "*" that marks the screen shown.
std::string_view WithoutShownMark(std::string_view name) {
  return !name.empty() && name.back() == '*' ? name.substr(0, name.size() - 1) : name;
}

// The entry's name as a file name; the type joins it when another entry of
// the catalogue has the same name.
std::string EntryOwnName(const ArchiveFile& archive, int index) {
  if (archive.isTape()) {
    // A tape's names may repeat: the entry's index tells them apart then.
    const std::string name(TrimTrailingBlanks(ContainerEntryName(archive.listing.entries[index])));
    bool shared = false;
    for (std::size_t i = 0; i < archive.listing.entries.size(); ++i)
      shared =
          shared || (int(i) != index && TrimTrailingBlanks(ContainerEntryName(archive.listing.entries[i])) == name);
    return SafeFileName(shared || name.empty() ? name + "#" + std::to_string(index) : name);
  }
  const TrdCatalogueEntry& entry = archive.entries[index];
  std::string name(TrimTrailingBlanks(TrdEntryNameBytes(entry)));
  // The mark of the screen a snapshot shows stays out of file names.
  if (IsSnapshotArchive(archive)) name = std::string(WithoutShownMark(name));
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
  // Standard input is read once and kept for a second reading; "-" given
  // twice may be loaded by two workers at once, and the keeping is not theirs to share.
  static std::mutex reading;
  {
    const std::lock_guard<std::mutex> lock(reading);
    if (!ReadWholeFile(kStandardStream, bytes, error)) return false;
  }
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
  archive.inner = InnerContainerOf(*archive.container, archive.bytes);
  if (kind == ArchiveKind::Trd && archive.isScl()) {
    error = "is an SCL archive, not a TRD image";
    return false;
  }
  if (kind == ArchiveKind::Tape && !archive.isTape()) {
    error = "is not a tape (a TZX file begins with \"ZXTape!\", a TAP file with a whole block)";
    return false;
  }
  if (kind != ArchiveKind::Tape && kind != ArchiveKind::Any && archive.isTape()) {
    error = "is a tape, not " + std::string(kind == ArchiveKind::Trd ? "a TRD image" : "an SCL archive");
    return false;
  }
  if (kind == ArchiveKind::Scl && !archive.isScl()) {
    error = "is not an SCL archive (it does not begin with \"SINCLAIR\")";
    return false;
  }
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

bool FindArchiveEntry(const ArchiveFile& archive, std::string_view selector, int& index, std::string& error) {
  if (archive.isTape()) return FindContainerEntry(archive.listing.entries, selector, index, error);
  // A snapshot's bank is named with or without the mark of the one shown,
  // so that game.z80:bank5 names bank 5 whichever bank the machine shows.
  if (IsSnapshotArchive(archive) && !selector.empty() && selector.front() != '#') {
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
      const std::string name(TrimTrailingBlanks(TrdEntryNameBytes(archive.entries[i])));
      if (name == selector || WithoutShownMark(name) == selector) {
        index = static_cast<int>(i);
        return true;
      }
    }
  }
  return FindTrdEntry(archive.entries, selector, index, error);
}

bool EntryDataPresent(const ArchiveFile& archive, int index, std::string& error) {
  // A tape's walk lists only blocks that are whole: a short entry is short,
  // not cut off, and is told as not being a screen.
  if (archive.isTape()) return true;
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
  input.entryName = ContainerEntryName(archive.listing.entries[index]);
  input.ownName = EntryOwnName(archive, index);
  input.kind = archive.isScl() ? SourceKind::SclEntry : SourceKind::TrdEntry;
  if (archive.isTape()) input.kind = SourceKind::TapeEntry;
  if (archive.inner != nullptr && archive.inner->kind() == ContainerKind::Snapshot)
    input.kind = SourceKind::SnapshotEntry;
  // A listed entry reads: the listing already read the file as the container does.
  std::string ignored;
  archive.container->ReadScreen(archive.bytes, archive.listing.entries[index], input.screen, ignored);
  return input;
}

namespace {

// The link itself is looked at, not its target, so a dangling link still counts as a file name and
// is not split at a colon. A path that cannot be examined, for want of permission say, also
// counts.
bool NamesSomething(const std::string& path) {
  std::error_code code;
  return fs::symlink_status(fs::path(path), code).type() != fs::file_type::not_found;
}

// In IMAGE:ENTRY the image is the shortest prefix before a colon that names
// a regular file (entry names may hold colons too); npos when none does.
std::size_t ImageColon(const std::string& argument) {
  std::error_code code;
  // For a.trd:b:c the prefix a.trd is tried first, and if it is a file the entry is b:c. For
  // x:y.trd:PIC the prefix x fails and x:y.trd is tried next.
  for (std::size_t colon = argument.find(':'); colon != std::string::npos; colon = argument.find(':', colon + 1))
    if (fs::is_regular_file(fs::path(argument.substr(0, colon)), code)) return colon;
  return std::string::npos;
}

}  // namespace

// Follows the same precedence as LoadScreenInput, whole name before IMAGE:ENTRY, so that both
// settle on the same file. OutputWriter relies on this to recognise inputs.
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
  if (!FindArchiveEntry(archive, argument.substr(colon + 1), index, error)) return false;
  if (!EntryDataPresent(archive, index, error)) return false;
  input = EntryInput(archive, index);
  input.argument = argument;
  return true;
}

// Replaces bytes one for one, so the length changes only for an empty name, which becomes an
// underscore. For example a/b gives a_b and .. gives _. which can no longer mean the parent
// folder. Bytes from 128 up are kept; the unsigned cast stops them from looking like control bytes
// where char is signed.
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
  if (input.kind == SourceKind::TapeEntry && input.entry.length != kScreenLength) {
    run.Warn(input.argument, "entry #" + std::to_string(input.entryIndex) + " \"" + PrintableText(input.entryName) +
                                 "\" is " + std::to_string(input.entry.length) +
                                 " bytes long, not a screen (6912 bytes); taking its first 6912 bytes" +
                                 (input.entry.length < kScreenLength ? ", zeros after its end" : ""));
    return;
  }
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

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  // The last * seen and the text position it was tried at: a mismatch after
  // it retries with the star taking one byte more, which keeps the match
  // linear in each star rather than exponential.
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    bool advanced = false;
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starP = p++;
        starT = t;
        continue;
      }
      if (c == '?') {
        ++p, ++t;
        advanced = true;
      } else if (c == '[') {
        // A set: ! or ^ first negates, ] first is a member, a-z a range.
        std::size_t q = p + 1;
        const bool negated = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
        if (negated) ++q;
        bool member = false;
        bool closed = false;
        for (bool first = true; q < pattern.size(); first = false) {
          if (pattern[q] == ']' && !first) {
            closed = true;
            break;
          }
          const auto low = static_cast<unsigned char>(pattern[q]);
          auto high = low;
          if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
            high = static_cast<unsigned char>(pattern[q + 2]);
            q += 3;
          } else {
            ++q;
          }
          const auto u = static_cast<unsigned char>(text[t]);
          member = member || (u >= low && u <= high);
        }
        if (closed && member != negated) {
          p = q + 1, ++t;
          advanced = true;
        } else if (!closed && c == text[t]) {  // an unclosed [ is itself
          ++p, ++t;
          advanced = true;
        }
      } else {
        const bool escaped = c == '\\' && p + 1 < pattern.size();
        if (pattern[escaped ? p + 1 : p] == text[t]) {
          p += escaped ? 2 : 1, ++t;
          advanced = true;
        }
      }
    }
    if (advanced) continue;
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ReadInputList(const std::string& listFile, bool nul, std::vector<std::string>& arguments, std::string& error) {
  // Read as a stream, not as a file of known size: the list may come from a
  // pipe (find ... | , <(find ...)).
  const bool standard = IsStandardStream(listFile);
  const int fd = standard ? STDIN_FILENO : ::open(listFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "--inputs " + listFile + ": " + std::generic_category().message(errno);
    return false;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "--inputs " + listFile + ": " + std::generic_category().message(errno);
      if (!standard) ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (!standard) ::close(fd);
  const char separator = nul ? '\0' : '\n';
  const std::string_view text(bytes);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view one = text.substr(start, end - start);
    if (!nul && !one.empty() && one.back() == '\r') one.remove_suffix(1);  // a list written on another system
    if (!one.empty()) arguments.emplace_back(one);
    start = end + 1;
  }
  return true;
}

bool SplitEntryArgument(const std::string& argument, std::string& image, std::string& entry) {
  if (IsStandardStream(argument) || NamesSomething(argument)) return false;
  const std::size_t colon = ImageColon(argument);
  if (colon == std::string::npos) return false;
  image = argument.substr(0, colon);
  entry = argument.substr(colon + 1);
  return true;
}

namespace {

// The entries a pattern takes, in catalogue order: #* every entry, as #N
// finds deleted ones too; a name pattern the live entries whose name, or
// NAME.T, it matches, as a name finds only live ones.
std::vector<int> MatchEntries(const ArchiveFile& archive, const std::string& pattern) {
  std::vector<int> matched;
  // A tape's entries have no deleted state and are matched by the name its
  // listing shows, as a name finds them.
  const bool tape = archive.isTape();
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const TrdCatalogueEntry& e = archive.entries[i];
    bool match = pattern == "#*";
    if (!match && tape) {
      match = MatchesPattern(pattern, archive.listing.entries[i].name);
    } else if (!match && !IsDeletedTrdEntry(e)) {
      const std::string name(TrimTrailingBlanks(TrdEntryNameBytes(e)));
      match = MatchesPattern(pattern, name) ||
              (e.type != 0 && MatchesPattern(pattern, name + "." + std::string(1, static_cast<char>(e.type))));
    }
    if (match) matched.push_back(static_cast<int>(i));
  }
  return matched;
}

}  // namespace

bool SelectEntries(const ArchiveFile& archive, const std::string& selector, std::vector<int>& indexes,
                   std::string& error) {
  if (selector == "#*" || selector.find_first_of("*?[") != std::string::npos) {
    std::vector<int> matched = MatchEntries(archive, selector);
    if (matched.empty()) {
      error = "no entry of " + archive.path + " matches \"" + selector + "\"";
      return false;
    }
    indexes.insert(indexes.end(), matched.begin(), matched.end());
    return true;
  }
  int index = -1;
  if (!FindArchiveEntry(archive, selector, index, error)) return false;
  indexes.push_back(index);
  return true;
}

bool IsEntryPattern(const std::string& argument) {
  // Cheap first: most arguments are plain paths and are not looked at on disk.
  const std::size_t colon = argument.find(':');
  if (colon == std::string::npos || argument.find_first_of("*?[", colon) == std::string::npos) return false;
  std::string image, entry;
  return SplitEntryArgument(argument, image, entry) && entry.find_first_of("*?[") != std::string::npos;
}

bool InputSequence::Next(InputItem& item) {
  while (archive_ == nullptr || nextMatch_ >= matched_.size()) {
    archive_.reset();
    if (next_ >= arguments_.size()) return false;
    const std::size_t place = next_++;
    const std::string& argument = arguments_[place];
    item = InputItem{};
    item.argument = argument;
    item.place = place;
    if (!IsEntryPattern(argument)) return true;
    std::string image, pattern;
    SplitEntryArgument(argument, image, pattern);
    auto archive = std::make_shared<ArchiveFile>();
    if (!LoadArchive(image, ArchiveKind::Any, *archive, item.error)) {
      item.error = image + " " + (item.error.empty() ? std::string("cannot be read") : item.error);
      return true;
    }
    matched_.clear();
    if (!SelectEntries(*archive, pattern, matched_, item.error)) return true;
    archive_ = std::move(archive);
    nextMatch_ = 0;
  }
  const int index = matched_[nextMatch_++];
  item = InputItem{};
  item.place = next_ - 1;
  item.argument = archive_->path + ":#" + std::to_string(index);
  item.archive = archive_;
  item.entryIndex = index;
  item.lastOfArgument = nextMatch_ == matched_.size();
  return true;
}

bool LoadInputItem(const InputItem& item, ScreenInput& input, std::string& error) {
  if (!item.error.empty()) {
    error = item.error;
    return false;
  }
  if (item.archive == nullptr) return LoadScreenInput(item.argument, input, error);
  if (!EntryDataPresent(*item.archive, item.entryIndex, error)) return false;
  input = EntryInput(*item.archive, item.entryIndex);
  return true;
}

std::vector<std::string> ContainersNamed(const std::vector<std::string>& arguments) {
  std::vector<std::string> containers;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& argument : arguments) {
    if (argument.find(':') == std::string::npos) continue;  // a path without one names no entry
    std::string image, entry;
    if (!SplitEntryArgument(argument, image, entry)) continue;
    struct stat status {};
    if (::stat(image.c_str(), &status) != 0) continue;
    if (seen.insert({status.st_dev, status.st_ino}).second) containers.push_back(image);
  }
  return containers;
}

void ForEachScreenInput(Run& run, const std::vector<std::string>& arguments,
                        const std::function<void(const std::string& argument, ScreenInput& input)>& work) {
  std::string error;
  run.progress().Start(arguments.size());
  InputSequence sequence(arguments);
  for (InputItem item; sequence.Next(item);) {
    ScreenInput input;
    if (LoadInputItem(item, input, error)) {
      work(item.argument, input);
    } else {
      run.Fail(item.argument, error);
    }
    if (item.lastOfArgument) run.progress().Step();
  }
  run.progress().Erase();
}

}  // namespace kelmarin::cli
