// Valid inputs the seed corpora are built from, made with the test
// fixtures' own builders (tests/support/trd_fixture.h), not with the code
// under test.
#pragma once

#include <string_view>

#include "model/screen.h"
#include "support/fuzz.h"

namespace kelmarin::fuzz {

// A screen whose bytes differ from their neighbours, with varied attributes.
ScreenImage SeedScreen(std::uint8_t seed = 0);
Bytes ScreenBytes(const ScreenImage& screen);
// A 17-byte Hobeta header for a screen named name, with its checksum, then the screen.
Bytes HobetaFile(std::string_view name, const ScreenImage& screen);
// A sound single-sided 40-track image (type 0x19, 163840 bytes) with a
// one-sector BASIC file, a 27-sector screen "pic" and a two-sector code file.
Bytes SmallTrdImage(const ScreenImage& screen);
// An SCL archive of a BASIC file and the screen, with its checksum.
Bytes SmallSclArchive(const ScreenImage& screen);

// Appends block as Input's text() and take(u8()) read one: its length in one
// byte (at most 255), then its bytes.
void AppendBlock(Bytes& seed, std::span<const std::uint8_t> block);
void AppendBlock(Bytes& seed, std::string_view block);

// The bytes before the end that are not FillerByte at their offset: a TRD
// image cut to that length and extended with filler is the same image.
std::size_t TrimFiller(std::span<const std::uint8_t> bytes);

}  // namespace kelmarin::fuzz

namespace kelmarin::fuzz {

// The disk images of the TRD targets, kept small in the corpus: a layout
// byte, then the image's first bytes. Layouts: 0 the bytes as they are;
// 1 extended with FillerByte to the size the disk type in the info sector
// gives (163840 for none); 2 that size cut short by the next byte's count of
// sectors (at least one); 3 that size with the next byte's count of bytes
// more.
Bytes DecodeTrdImage(Input& input);
// The input that decodes to image (layout 1, filler at the end trimmed).
Bytes EncodeTrdImage(std::span<const std::uint8_t> image);

}  // namespace kelmarin::fuzz
