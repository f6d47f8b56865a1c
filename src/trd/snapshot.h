// Snapshots of the machine (SNA, Z80 versions 1 to 3, SZX) as holders of
// screens. libspectrum reads them: the machine, its paging and its memory,
// so the screens are the bytes the machine had. Putting a screen back is
// done here, block by block, so that every other byte of the file stays as
// it was: an .sna is raw memory and takes the screen in place, a .z80 page
// and an .szx RAMP chunk are blocks of their own and only that block is
// packed again. Every result is read back through libspectrum and compared
// with the old file before it is handed out: the same machine, registers
// and paging, and every memory byte but the screen's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/screen.h"

namespace kelmarin {

enum class SnapshotFormat { None, Sna, Z80, Szx };

// The format the first bytes (start, as many as the file has up to the
// probe) and the size tell firmly: "ZXST" for SZX; the three sizes of an
// .sna with a sound interrupt mode and border; a .z80 of version 2 or 3 by
// its zero program counter and the length of its extra header; a version 1
// .z80 only when its memory is all there (uncompressed: the exact size;
// compressed: its end marker right after the 48K it unpacks to).
SnapshotFormat RecogniseSnapshot(std::span<const std::uint8_t> start, std::uintmax_t fileSize);

struct SnapshotScreen {
  int bank = 5;        // the 16K bank the screen is the start of
  bool shown = false;  // the screen the machine was showing
  ScreenImage screen{};
};

struct Snapshot {
  SnapshotFormat format = SnapshotFormat::None;
  int z80Version = 0;         // 1, 2 or 3 for a .z80
  std::string machine;        // libspectrum's name for it: "Spectrum 48K", "Spectrum 128K"...
  bool pagesScreens = false;  // a machine with 128K paging: banks 5 and 7 hold screens
  int pagingPort = -1;        // the last byte written to 0x7FFD, -1 without 128K paging
  // The screen the machine showed first, then the other of a 128K machine.
  std::vector<SnapshotScreen> screens;
};

// The snapshot in the bytes; false, saying why, when libspectrum refuses it
// or the machine has no screen that can be found.
bool ReadSnapshot(std::span<const std::uint8_t> bytes, Snapshot& snapshot, std::string& error);

// The bytes of the file with the screen put over the screen of bank (5 or 7)
// in out, the same format and version; false, saying why, with out
// unchanged, when it cannot be done without changing anything else: an .sna
// of a 48K machine whose saved program counter is on the stack inside the
// screen, a block that does not unpack to a whole page, a result that
// libspectrum reads back as another machine state.
bool PutSnapshotScreen(std::span<const std::uint8_t> bytes, int bank, const ScreenImage& screen,
                       std::vector<std::uint8_t>& out, std::string& error);

// Whether after is before with bank's screen (only its 6912 bytes) changed
// to screen: the machine, its registers and paging, and every other memory
// byte as libspectrum reads them. False, saying what differs.
bool SameSnapshotBesideScreen(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, int bank,
                              const ScreenImage& screen, std::string& error);

// "SNA", "Z80", "SZX".
const char* SnapshotFormatName(SnapshotFormat format);

// The name of a screen's row: "screen" for a 48K machine; "bank5" or
// "bank7" on a 128K one, with a "*" after the screen the machine showed.
std::string SnapshotScreenName(const Snapshot& snapshot, const SnapshotScreen& screen);

}  // namespace kelmarin
