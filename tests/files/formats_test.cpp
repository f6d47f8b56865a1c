#include "files/formats.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kelmarin {
namespace {

using Bytes = std::vector<std::uint8_t>;

ScreenImage CountingScreen() {
  ScreenImage screen;
  std::iota(screen.begin(), screen.end(), std::uint8_t{0});
  return screen;
}

// The dialogs' filter lists and the texts made from the table are the ones
// the program has always shown, byte for byte.
TEST(ScreenFormats, FilterListsAndTextsAreTheProgramsOwn) {
  EXPECT_EQ(OpenFilters(),
            "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobetf (*.$C)|*.$C"
            "|TRD images and SCL archives (*.trd *.scl)|*.trd *.scl"
            "|Tapes and snapshots (*.tap *.tzx *.sna *.z80 *.szx, also .gz or .bz2)"
            "|*.tap *.tzx *.sna *.z80 *.szx *.gz *.bz2");
  EXPECT_EQ(SaveAsFilters(), "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobeta (*.$C)|*.$C");
  EXPECT_EQ(FormatSizesText(), "a screen file has 6912, a Hobeta screen file 6929");
  EXPECT_EQ(JoinedFormats([](const ScreenFormat& f) { return std::string(f.toName); }), "scr or hobeta");
  EXPECT_EQ(JoinedFormats([](const ScreenFormat& f) { return std::string(f.toName); }, "|", "|"), "scr|hobeta");
  EXPECT_EQ(FormatToNames(), (std::vector<std::string>{"scr", "hobeta"}));
}

TEST(ScreenFormats, EachWayOfFindingAFormat) {
  const ScreenFormat* plain = FormatOfKind(SourceKind::PlainFile);
  const ScreenFormat* hobeta = FormatOfKind(SourceKind::HobetaFile);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(hobeta, nullptr);
  EXPECT_EQ(FormatOfKind(SourceKind::TrdEntry), nullptr);

  EXPECT_EQ(FormatOfSize(6912), plain);
  EXPECT_EQ(FormatOfSize(6929), hobeta);
  for (std::uintmax_t size : {0u, 17u, 6911u, 6913u, 6928u, 6930u, 655360u}) EXPECT_EQ(FormatOfSize(size), nullptr);

  EXPECT_EQ(FormatNamed("scr"), plain);
  EXPECT_EQ(FormatNamed("hobeta"), hobeta);
  EXPECT_EQ(FormatNamed(""), nullptr);
  EXPECT_EQ(FormatNamed("$c"), nullptr);

  // Filter 0 is "All files"; 1 and 2 the rows, in the dialogs' order.
  EXPECT_EQ(FormatOfFilter(0), nullptr);
  EXPECT_EQ(FormatOfFilter(-1), nullptr);
  EXPECT_EQ(FormatOfFilter(1), plain);
  EXPECT_EQ(FormatOfFilter(2), hobeta);
  EXPECT_EQ(FormatOfFilter(3), nullptr);
  EXPECT_EQ(FilterOf(*hobeta), 2);
}

// The ending that chooses a written format is the extension Save As adds,
// in any case; the family that names a file to read is wider for Hobeta.
TEST(ScreenFormats, EndingsAndFamilies) {
  const ScreenFormat* plain = FormatOfKind(SourceKind::PlainFile);
  const ScreenFormat* hobeta = FormatOfKind(SourceKind::HobetaFile);
  const struct {
    const char* name;
    const ScreenFormat* ending;
    const ScreenFormat* family;
  } cases[] = {
      {"pic.scr", plain, plain},         {"/a/pic.SCR", plain, plain}, {"x.$C", hobeta, hobeta},
      {"x.$c", hobeta, hobeta},          {"x.$b", nullptr, hobeta},    {"x.!c", nullptr, hobeta},
      {"pic.scr.bak", nullptr, nullptr}, {"pic", nullptr, nullptr},    {"x.$", nullptr, nullptr},
      {"x.$cc", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOfEnding(c.name), c.ending) << c.name;
    EXPECT_EQ(FormatOfFamily(c.name), c.family) << c.name;
  }
}

TEST(ScreenFormats, FileBytesCarryTheHeaderThenTheScreen) {
  const ScreenImage screen = CountingScreen();
  const Bytes plain = ScreenFileBytes(*FormatOfKind(SourceKind::PlainFile), screen, "pic.scr");
  EXPECT_EQ(plain, Bytes(screen.begin(), screen.end()));

  const Bytes hobeta = ScreenFileBytes(*FormatOfKind(SourceKind::HobetaFile), screen, "/tmp/pic.$c");
  const Bytes header{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};
  ASSERT_EQ(hobeta.size(), 6929u);
  EXPECT_EQ(Bytes(hobeta.begin(), hobeta.begin() + 17), header);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), hobeta.begin() + 17));

  // Read back: the bytes after the header, the rest of the screen kept
  // where the file ends early.
  ScreenImage back{};
  back.fill(0xAA);
  ScreenFromFileBytes(*FormatOfKind(SourceKind::HobetaFile), std::span(hobeta).first(17 + 100), back);
  EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + 100, back.begin()));
  EXPECT_EQ(back[100], 0xAA);
}

// Save behind a header keeps the header and any tail, and grows a short
// file with zeros; a whole-file format is written anew.
TEST(ScreenFormats, SavedBytesFollowTheSaveBackRule) {
  const ScreenImage screen = CountingScreen();
  const ScreenFormat& hobeta = *FormatOfKind(SourceKind::HobetaFile);
  Bytes longer(7000, 0x55);
  const Bytes saved = SavedFileBytes(hobeta, longer, screen, "x.$c");
  ASSERT_EQ(saved.size(), 7000u);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 17), Bytes(17, 0x55));
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), saved.begin() + 17));
  EXPECT_EQ(Bytes(saved.begin() + 6929, saved.end()), Bytes(71, 0x55));

  const Bytes gone = SavedFileBytes(hobeta, {}, screen, "x.$c");
  ASSERT_EQ(gone.size(), 6929u);
  EXPECT_EQ(Bytes(gone.begin(), gone.begin() + 17), Bytes(17, 0));

  const Bytes plain = SavedFileBytes(*FormatOfKind(SourceKind::PlainFile), longer, screen, "x.scr");
  EXPECT_EQ(plain, Bytes(screen.begin(), screen.end()));
}

}  // namespace
}  // namespace kelmarin
