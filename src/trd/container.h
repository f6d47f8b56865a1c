// Containers of screens: files that hold a catalogue of entries, each of
// which may be a screen. Every kind implements one interface, in a file of
// its own (trd/trd_container.cpp, trd/scl_container.cpp,
// trd/tape_container.cpp): it recognises its
// files, lists their entries, reads an entry's screen, puts a screen over an
// entry, adds one as a new file and says what is wrong with a file. The browser, kelmarin-cli's
// info, render, get, put and apply --in-place all go through it.
//
// Everything works on bytes in memory. A caller writes a changed container
// back whole through files/write.h (ReplaceFile), so that a failure or a kill
// leaves the old file or the new one, never a mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"
#include "trd/catalogue.h"
#include "trd/disk.h"

namespace kelmarin {

// Tape is the tape container's; Compressed wraps any of the others in gzip
// or bzip2 (trd/compression.h).
enum class ContainerKind { None, TrdImage, SclArchive, Tape, Snapshot, Compressed };

// How many of a file's first bytes recognition looks at: enough for a
// version 1 .z80 snapshot whole, whose end marker is its only firm sign (a
// disk image's info sector ends long before).
inline constexpr std::size_t kContainerProbeBytes = 64 * 1024;
static_assert(kContainerProbeBytes >= kTrdInfoSectorEnd);

// One entry as a container lists it.
struct ContainerEntry {
  // Name, type, start, length and sectors; for a TRD image also the first
  // track and sector (an SCL header has none: both 0). A tape's entry has
  // its type, start and length here (a length over 65535 as 65535) and its
  // name in `name`.
  TrdCatalogueEntry fields;
  std::size_t dataOffset = 0;  // where the entry's data begins in the file
  // Where the bytes that can be the entry's data end: the end of the bytes
  // listed, or of an archive's data area (its checksum follows), or of a
  // tape block's payload (its check byte follows).
  std::size_t dataEnd = 0;
  // For containers whose names are not catalogue names (a tape's header
  // holds 10 bytes, a headerless block is named by its number): the name as
  // listed; empty for TRD and SCL, whose name is fields.name.
  std::string name;
  // The block the entry's data is in, which the browser's "Sect" column
  // shows for a container without tracks or sectors; -1 for TRD and SCL.
  int blockNumber = -1;
};

// The entry's name as listed: `name`, or the catalogue name's bytes up to
// the first zero byte, at most 8, trailing blanks kept.
std::string ContainerEntryName(const ContainerEntry& entry);

// The listing's entry a selector names, for containers with names of their
// own (`name` set): "#N" is the Nth entry; any other text is the first entry
// whose name, trailing blanks trimmed, is the text exactly. Names that are
// not printable ASCII or that begin with "#" are reached by #N only. False,
// saying why, when none matches.
bool FindContainerEntry(std::span<const ContainerEntry> entries, std::string_view selector, int& index,
                        std::string& error);

// Which entries a listing takes.
enum class ListScope {
  // The files the container's catalogue holds: up to 128 for a TRD image,
  // up to the first entry whose first byte is 0.
  Catalogue,
  // Every 16-byte slot of the bytes up to the first whose first byte is 0
  // (256 in a TRD image's track 0): the walk of the browser, which does not
  // stop at the catalogue's 128 files. The same as Catalogue for an archive.
  AllSlots,
};

struct ContainerListing {
  std::vector<ContainerEntry> entries;
  // The entries the container says it holds; more than listed when the
  // bytes end inside its catalogue.
  std::size_t announced = 0;
};

class Container {
 public:
  virtual ~Container() = default;
  virtual ContainerKind kind() const = 0;
  // "TRD image", "SCL archive"; the short word for messages: "image", "archive".
  virtual std::string_view noun() const = 0;
  virtual std::string_view shortNoun() const = 0;
  // Whether entries have a first track and sector to show.
  virtual bool hasTracks() const = 0;

  // A firm yes or no from the file's first bytes (as many as it has, up to
  // kContainerProbeBytes) and its size; never from one byte.
  virtual bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t fileSize) const = 0;

  // The entries of the bytes, as far as they go. False, saying why, when the
  // bytes end inside the catalogue (the entries present are still listed).
  virtual bool List(std::span<const std::uint8_t> bytes, ListScope scope, ContainerListing& listing,
                    std::string& error) const = 0;

  // Writes the screen over entry index (of the Catalogue listing), and
  // whatever the container keeps about its data (an archive's checksum), in
  // the bytes. Refused (false, saying why, the bytes unchanged) where the
  // screen would not fit the entry or would run into other data.
  virtual bool PutScreen(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                         std::string& error) const = 0;

  // Adds the screen as a new file named name (a "C" file of 6912 bytes at
  // 16384 where the kind has types), setting index to its entry's in the
  // Catalogue listing; the bytes may grow. Refused (false, saying why, the
  // bytes and index unchanged) where the container has no room or a file of
  // that name. A kind that takes no new files refuses every screen.
  virtual bool AddScreen(std::vector<std::uint8_t>& bytes, std::string_view name, const ScreenImage& screen,
                         std::size_t& index, std::string& error) const;

  // What is wrong with the bytes as a file of this kind, one sentence each;
  // empty when sound.
  virtual std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const = 0;

  // The screen of an entry of the listing of bytes. By default the 6912
  // bytes from its data offset (ReadEntryScreen); a container whose entries
  // are not plain bytes of the file (a packed snapshot page, a compressed
  // file) unpacks them. False, saying why, when it cannot.
  virtual bool ReadScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry, ScreenImage& screen,
                          std::string& error) const;

  // The file's bytes with the screen put over entry index (of the Catalogue
  // listing) in out, whose size may differ from the old one (a packed block
  // packs to another length). By default a copy given to PutScreen; false,
  // saying why, with out unchanged, as PutScreen refuses.
  virtual bool PutScreenResizing(std::span<const std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                                 std::vector<std::uint8_t>& out, std::string& error) const;
};

const Container& TrdContainer();
const Container& SclContainer();
const Container& TapeContainer();
// SNA, Z80 and SZX snapshots, read through libspectrum (trd/snapshot.h).
const Container& SnapshotContainer();
// Any other kind packed with gzip or bzip2 (trd/compression.h).
const Container& CompressedContainer();

// The kind a compressed file holds, recognised from its unpacked bytes;
// the container itself for any other. nullptr when it holds none, or does
// not unpack.
const Container* InnerContainerOf(const Container& container, std::span<const std::uint8_t> bytes);

// The container kind that recognises the file, asked in a fixed order: a TRD
// image first, since a disk whose first file is named "SINCLAIR" begins as
// an SCL archive does and only its disk info sector tells it apart; then
// snapshots, which only their size or header tells, and compressed files
// last. nullptr for none.
const Container* RecogniseContainerOf(std::span<const std::uint8_t> start, std::uintmax_t fileSize);
ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize);

// The entry's screen: 6912 bytes from its data; bytes at or after its data
// end, or after the bytes given, read as 0.
ScreenImage ReadEntryScreen(std::span<const std::uint8_t> bytes, const ContainerEntry& entry);

// Whether an entry is a screen: a live entry of a screen's 6912 bytes, whatever
// its type. Taking every screen of a container, and finding what to warn
// about, go by this.
//
// Two deliberate exceptions: the browser's screens-only filter goes by the
// length alone (ListedAsScreen), deleted entries included, and it walks
// every slot of a TRD image's track 0 (ListScope::AllSlots), not only the
// catalogue's 128 files. kelmarin-cli's `list --screens` lists as the browser
// does, so the two show the same rows.
bool IsScreenEntry(const TrdCatalogueEntry& entry);
constexpr bool ListedAsScreen(const TrdCatalogueEntry& entry) { return entry.length == kScreenLength; }

}  // namespace kelmarin
