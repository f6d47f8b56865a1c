// The screens the commands read: a file of one of the screen formats
// (files/formats.h, recognised by size as the editor does), or an entry of a TRD
// image or an SCL archive named IMAGE:NAME, IMAGE:NAME.T or IMAGE:#N.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "files/formats.h"
#include "model/screen.h"
#include "trd/catalogue.h"
#include "trd/container.h"

namespace kelmarin::cli {

struct ScreenInput {
  std::string argument;  // as given, for messages
  std::string path;      // the file read: the screen file, or the image holding the entry
  SourceKind kind = SourceKind::PlainFile;
  int entryIndex = -1;
  TrdCatalogueEntry entry;
  std::string entryName;  // the entry's name as its container lists it
  // The name a result of this input takes in an output folder, without an
  // extension: the file name without its extension, or the entry's name.
  std::string ownName;
  ScreenImage screen{};
  bool fromStandardInput = false;  // "-": path is "-" and ownName "stdin"
};

enum class ArchiveKind { Any, Trd, Scl, Tape, Snapshot };

// A TRD image or an SCL archive read whole.
struct ArchiveFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
  const Container* container = &TrdContainer();
  ContainerListing listing;                // its Catalogue listing
  std::vector<TrdCatalogueEntry> entries;  // the listing's fields: the TRD catalogue or the SCL headers
  // The kind inside a compressed file; the container itself otherwise.
  const Container* inner = &TrdContainer();
  bool isScl() const { return container->kind() == ContainerKind::SclArchive; }
  // A tape, or a tape packed with gzip or bzip2.
  bool isTape() const {
    return container->kind() == ContainerKind::Tape || (inner != nullptr && inner->kind() == ContainerKind::Tape);
  }
  // Entries that are no bytes of the file: a snapshot's, a compressed file's.
  bool entriesUnpacked() const {
    return container->kind() == ContainerKind::Snapshot || container->kind() == ContainerKind::Compressed;
  }
};

// The entry a selector names: NAME, NAME.T or #N in a catalogue; the
// trimmed name or #N on a tape (the first entry of that name). false, saying
// why, when it names none.
bool FindArchiveEntry(const ArchiveFile& archive, std::string_view selector, int& index, std::string& error);

// false, saying why, when the file cannot be read or is not of the kind asked for.
bool LoadArchive(const std::string& path, ArchiveKind kind, ArchiveFile& archive, std::string& error);

// false, saying why, when the file ends before the data the entry's own
// sectors hold (up to a screen's 6912 bytes): the catalogue or the headers
// claim bytes the file lacks, and zeros would be passed off as its screen.
bool EntryDataPresent(const ArchiveFile& archive, int index, std::string& error);

// The screen of entry index (valid) of a loaded archive.
ScreenInput EntryInput(const ArchiveFile& archive, int index);

// A screen file, or IMAGE:ENTRY when no file has the whole argument as its
// name, or "-" for standard input (6912 or 6929 bytes, as a file); false,
// saying why, when it names no screen.
bool LoadScreenInput(const std::string& argument, ScreenInput& input, std::string& error);

// The loop of the commands that take many screens: each argument (each entry
// of a pattern) is loaded in turn, one that names no screen is reported, the
// others go to work; the progress bar follows the loop and is erased after it.
void ForEachScreenInput(Run& run, const std::vector<std::string>& arguments,
                        const std::function<void(const std::string& argument, ScreenInput& input)>& work);

// The file an argument reads, found without reading it: the argument, or the
// image of IMAGE:ENTRY; empty when it names nothing or standard input.
std::string InputFileOf(const std::string& argument);

// One warning line on stderr when the input is an entry that is not a
// screen, naming the entry, its type and its length; the work goes on.
void WarnIfNotAScreen(Run& run, const ScreenInput& input);

// The folder-safe form of a name: no slashes, control bytes or leading dot.
std::string SafeFileName(std::string name);

// Whether a shell-style pattern matches the whole of text, byte by byte:
// * any run of bytes, ? one byte, [abc], [a-z] and [!a-z] (or [^a-z]) one
// byte of a set, and \ before a byte that byte itself.
bool MatchesPattern(std::string_view pattern, std::string_view text);

// Appends to arguments the ones listed in the file (- for standard input):
// one a line, a final line break optional and empty lines skipped, or
// separated by NUL bytes when nul is set. false, saying why, when the file
// cannot be read.
bool ReadInputList(const std::string& listFile, bool nul, std::vector<std::string>& arguments, std::string& error);

// One input of a run as the loop takes it: an argument as it was given, or
// one entry that a pattern (IMAGE:*, IMAGE:#*, IMAGE:LOAD*) matched, which
// shares its container's bytes, read once, with the other entries matched.
struct InputItem {
  std::string argument;                        // as messages name it: the argument, or IMAGE:#N for a matched entry
  std::size_t place = 0;                       // the place of the argument it came from in the call, from 0
  std::shared_ptr<const ArchiveFile> archive;  // a matched entry's container, else empty
  int entryIndex = -1;
  std::string error;           // a pattern that could not be matched: why, reported in its place
  bool lastOfArgument = true;  // the argument's last item
};

// The entries of a loaded container a selector names, in catalogue order:
// NAME, NAME.T or #N one entry (as FindTrdEntry finds it); #* every entry,
// deleted ones too, as #N finds them; a pattern (*, ? or [ in it) the live
// entries whose name or NAME.T it matches, as a name finds only live ones.
// false, saying why, when it names none.
bool SelectEntries(const ArchiveFile& archive, const std::string& selector, std::vector<int>& indexes,
                   std::string& error);

// The image and the entry of an IMAGE:ENTRY argument; false when the
// argument names a file (or standard input) or no image.
bool SplitEntryArgument(const std::string& argument, std::string& image, std::string& entry);

// Whether the argument is IMAGE:PATTERN: no file has the whole argument as
// its name, and what follows the image's name holds *, ? or [.
bool IsEntryPattern(const std::string& argument);

// The arguments turned into items one at a time, in order: a pattern's
// container is read when the sequence reaches it, and kept only while items
// that share it are alive, so a call of many containers holds few at once.
class InputSequence {
 public:
  explicit InputSequence(const std::vector<std::string>& arguments) : arguments_(arguments) {}
  // false once every argument has been given out.
  bool Next(InputItem& item);

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  std::shared_ptr<const ArchiveFile> archive_;  // the pattern being given out
  std::vector<int> matched_;
  std::size_t nextMatch_ = 0;
};

// The screen of an item: its matched entry, or the argument loaded by
// LoadScreenInput. Safe to call from several threads at once.
bool LoadInputItem(const InputItem& item, ScreenInput& input, std::string& error);

// The containers the arguments name entries of (IMAGE:ENTRY and patterns),
// each once, in the order first named.
std::vector<std::string> ContainersNamed(const std::vector<std::string>& arguments);

}  // namespace kelmarin::cli
