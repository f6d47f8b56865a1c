// The screens the commands read: a file of one of the screen formats
// (files/formats.h, recognised by size as the editor does), or an entry of a TRD
// image or an SCL archive named IMAGE:NAME, IMAGE:NAME.T or IMAGE:#N.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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
  // The name a result of this input takes in an output folder, without an
  // extension: the file name without its extension, or the entry's name.
  std::string ownName;
  ScreenImage screen{};
  bool fromStandardInput = false;  // "-": path is "-" and ownName "stdin"
};

enum class ArchiveKind { Any, Trd, Scl, Snapshot };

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
  // Entries that are no bytes of the file: a snapshot's, a compressed file's.
  bool entriesUnpacked() const {
    return container->kind() == ContainerKind::Snapshot || container->kind() == ContainerKind::Compressed;
  }
};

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

// The loop of the commands that take many screens: each argument is loaded
// in turn, one that names no screen is reported, the others go to work; the
// progress bar follows the loop and is erased after it.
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

}  // namespace kelmarin::cli
