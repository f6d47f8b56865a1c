// A tape file (TAP or TZX) as a container of screens: its entries are the
// files a standard header announces, the headerless data blocks and the
// screens of TZX custom information blocks, in tape order. Also what makes
// new tape blocks: a screen as a CODE file, and the one-line BASIC loader
// that shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"
#include "trd/container.h"
#include "trd/tape_blocks.h"

namespace kelmarin {

// A standard header's data bytes: flag 0, type, 10-byte name, length, two
// parameters, check byte.
inline constexpr std::size_t kTapeHeaderLength = 19;
inline constexpr std::size_t kTapeNameSize = 10;
inline constexpr std::uint8_t kTapeHeaderFlag = 0x00;
inline constexpr std::uint8_t kTapeDataFlag = 0xFF;
// The letters the type of a header's file is listed with: B a program, N a
// number array, S a character (string) array, C bytes (CODE), as a TR-DOS
// catalogue shows a CODE file.
inline constexpr std::string_view kTapeTypeLetters = "BNSC";
// The id of a TZX custom information block that holds a screen.
inline constexpr std::string_view kTzxScreenId = "Spectrum Screen";

// Whether a block holds a standard header: 19 bytes, flag 0, a type 0-3.
bool IsTapeHeader(std::span<const std::uint8_t> bytes, const TapeBlock& block);

// The entries of a walked tape, in tape order.
std::vector<ContainerEntry> TapeEntries(std::span<const std::uint8_t> bytes, const TapeWalk& walk);

// What is wrong with a walked tape, one sentence each: where a cut-short
// file ends, standard blocks whose check byte is wrong, turbo blocks whose
// check is not the XOR of their bytes (a screen put there leaves it as it
// is), headers that no data block follows.
std::vector<std::string> TapeProblems(std::span<const std::uint8_t> bytes, const TapeWalk& walk);

// The two blocks of a screen as a CODE file at 16384 named name (at most 10
// bytes, blank-padded): a header and a data block, each as the bytes a TAP
// file holds (length word, flag, payload, check byte).
std::vector<std::uint8_t> TapScreenFile(std::string_view name, const ScreenImage& screen);

// The blocks of the program `10 LOAD ""SCREEN$: PAUSE 0`, started at line
// 10, named name: it loads the CODE file that follows and keeps it showing
// until a key is pressed (the report at the end would overwrite its bottom
// rows).
std::vector<std::uint8_t> TapScreenLoader(std::string_view name);

// TAP blocks (as TapScreenFile makes them) as TZX standard-speed blocks,
// each followed by a pause of a second.
std::vector<std::uint8_t> TzxBlocksOfTap(std::span<const std::uint8_t> tap);

// The header of a new TZX file, version 1.20.
std::vector<std::uint8_t> TzxHeader();

}  // namespace kelmarin
