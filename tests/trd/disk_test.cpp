#include "trd/disk.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::PatternScreen;

using testing::AppendTrdFile;
using testing::BlankTrdImage;
using testing::Bytes;
using testing::FilledBytes;
using testing::ThreeFileTrdImage;

// The three fallible calls as one record each, for the tables below: the
// index found or added (-1 when refused) and the reason (empty on success).
// Each also holds the call's answer to its reason: true exactly when empty.
struct Outcome {
  int index = -1;
  std::string error;
};

Outcome Find(std::span<const TrdCatalogueEntry> entries, std::string_view selector) {
  Outcome o;
  const bool ok = FindTrdEntry(entries, selector, o.index, o.error);
  EXPECT_EQ(ok, o.error.empty()) << selector;
  return o;
}

Outcome Add(std::span<std::uint8_t> image, std::string_view name, const ScreenImage& screen) {
  Outcome o;
  const bool ok = AddScreenToTrd(image, name, screen, o.index, o.error);
  EXPECT_EQ(ok, o.error.empty()) << name;
  return o;
}

std::string Put(std::span<std::uint8_t> image, int index, const ScreenImage& screen) {
  std::string error;
  const bool ok = PutScreenIntoTrd(image, index, screen, error);
  EXPECT_EQ(ok, error.empty()) << index;
  return error;
}

Bytes ScreenBytes(const ScreenImage& screen) { return Bytes(screen.begin(), screen.end()); }

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

TEST(TrdDiskInfo, ReadsTheFieldsOfTheInfoSector) {
  Bytes image = BlankTrdImage("MYDISK");
  image[2048 + 0xF4] = 3;
  TrdDiskInfo info;
  ASSERT_TRUE(ReadTrdDiskInfo(image, info));
  EXPECT_EQ(info.firstFreeTrack, 1);
  EXPECT_EQ(info.firstFreeSector, 0);
  EXPECT_EQ(info.firstFreeIndex(), 16);
  EXPECT_EQ(info.diskType, 0x16);
  EXPECT_EQ(info.fileCount, 0);
  EXPECT_EQ(info.freeSectors, 2544);
  EXPECT_EQ(info.idByte, 0x10);
  EXPECT_EQ(info.deletedCount, 3);
  EXPECT_EQ(std::string(info.label.begin(), info.label.end()), "MYDISK  ");

  TrdDiskInfo untouched;
  untouched.fileCount = 77;
  EXPECT_FALSE(ReadTrdDiskInfo(std::span(image).first(2303), untouched));
  EXPECT_EQ(untouched.fileCount, 77);
  EXPECT_TRUE(ReadTrdDiskInfo(std::span(image).first(2304), untouched));
}

TEST(TrdDiskInfo, GeometryOfTheFourDiskTypes) {
  struct Case {
    std::uint8_t type;
    int cylinders, sides, sectors;
  };
  for (const Case& c : {Case{0x16, 80, 2, 2560}, Case{0x17, 40, 2, 1280}, Case{0x18, 80, 1, 1280},
                        Case{0x19, 40, 1, 640}, Case{0x15, 0, 0, 0}}) {
    const TrdDiskGeometry g = TrdGeometryForType(c.type);
    EXPECT_EQ(g.cylinders, c.cylinders) << int(c.type);
    EXPECT_EQ(g.sides, c.sides) << int(c.type);
    EXPECT_EQ(g.totalSectors(), c.sectors) << int(c.type);
  }
}

TEST(TrdCheck, TheBuiltDiskIsSoundAndEachFaultIsNamed) {
  const Bytes sound = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  EXPECT_TRUE(CheckTrdImage(sound).empty());
  EXPECT_TRUE(CheckTrdImage(BlankTrdImage()).empty());

  struct Case {
    const char* fault;
    void (*spoil)(Bytes&);
    const char* named;
  };
  const Case cases[] = {
      {"id byte", [](Bytes& b) { b[2048 + 0xE7] = 0x11; }, "id byte is 0x11"},
      {"disk type", [](Bytes& b) { b[2048 + 0xE3] = 0x20; }, "disk type 0x20"},
      {"file count", [](Bytes& b) { b[2048 + 0xE4] = 5; }, "counts 5 files, the catalogue holds 3"},
      {"deleted count", [](Bytes& b) { b[2048 + 0xF4] = 1; }, "counts 1 deleted files, 0 entries"},
      {"deleted mark", [](Bytes& b) { b[16] = 1; }, "counts 0 deleted files, 1 entries"},
      {"free sectors", [](Bytes& b) { b[2048 + 0xE5] = 0; }, "free sectors"},
      {"first free sector", [](Bytes& b) { b[2048 + 0xE1] = 16; }, "first free sector 16"},
      {"first free on track 0", [](Bytes& b) { b[2048 + 0xE2] = 0; }, "lies on track 0, which holds the catalogue"},
      {"first free past the disk",
       [](Bytes& b) {
         b[2048 + 0xE2] = 170;
         b[2048 + 0xE5] = b[2048 + 0xE6] = 0;
       },
       "the first free sector (track 170, sector 14) lies past the end of a disk of type 0x16 (2560 sectors)"},
      {"entry on track 0", [](Bytes& b) { b[16 + 15] = 0; }, "entry #1 \"pic.C\" starts on track 0"},
      {"entry past the first free", [](Bytes& b) { b[32 + 13] = 200; }, "entry #2 \"small.C\" reaches past"},
      {"entry past the end", [](Bytes& b) { b[32 + 15] = 200; }, "entry #2 \"small.C\" runs past the end"},
      {"length over sectors",
       [](Bytes& b) {
         b[11] = 0x01;
         b[12] = 0x02;
       },
       "entry #0 \"boot.B\" is 513 bytes"},
      {"truncated", [](Bytes& b) { b.resize(20000); }, "the image is 20000 bytes; a disk of type 0x16 holds 655360"},
  };
  for (const Case& c : cases) {
    Bytes image = sound;
    c.spoil(image);
    const std::vector<std::string> problems = CheckTrdImage(image);
    EXPECT_TRUE(Mentions(problems, c.named)) << c.fault << ": " << (problems.empty() ? "none" : problems.front());
  }
  const std::vector<std::string> tooShort = CheckTrdImage(std::span(sound).first(2000));
  ASSERT_EQ(tooShort.size(), 1u);
  EXPECT_TRUE(Mentions(tooShort, "too short"));
}

TEST(TrdCheck, CorpusImagesAreJudgedByTheirKnownFaults) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);
  struct Expectation {
    const char* file;
    const char* problem;  // nullptr: sound
  };
  const Expectation expectations[] = {
      {"cc999gfx.trd", nullptr},
      {"vsjo-kubikami-en.trd", nullptr},
      {"evo_256c-5.trd", nullptr},
      {"sp18.trd", "entry #9 \"c.blood+.C\" runs past the end of the image"},
      {"e96info2.trd", "the image is 16896 bytes"},
      {"rush.trd", "the image is 667648 bytes"},
      {"rush.trd", "the first free sector (track 163, sector 0) lies past the end of a disk of type 0x16"},
      {"rush.trd", "entry #0 \"NEWINFO1.B\" is 65535 bytes long but has only 43 sectors"},
  };
  for (const Expectation& e : expectations) {
    const Bytes image = testing::ReadBytes((testing::CorpusDir() / "trd" / e.file).string());
    ASSERT_FALSE(image.empty()) << e.file;
    const std::vector<std::string> problems = CheckTrdImage(image);
    if (e.problem == nullptr) {
      EXPECT_TRUE(problems.empty()) << e.file << ": " << problems.front();
    } else {
      EXPECT_TRUE(Mentions(problems, e.problem)) << e.file;
    }
  }
}

TEST(TrdFind, EntriesByNameTypeAndIndex) {
  Bytes image = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  AppendTrdFile(image, "pic", 'B', 0, 10, 1, {});   // same name, other type: #3
  AppendTrdFile(image, "a.b", 'C', 0, 10, 1, {});   // a dot inside the name: #4
  AppendTrdFile(image, "gone", 'C', 0, 10, 1, {});  // deleted below: #5
  image[5 * 16] = 1;
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  ASSERT_EQ(entries.size(), 6u);

  struct Case {
    const char* selector;
    int index;
    const char* error;
  };
  const Case cases[] = {
      {"boot", 0, nullptr},
      {"boot    ", 0, nullptr},
      {"boot.B", 0, nullptr},
      {"small.C", 2, nullptr},
      {"pic.C", 1, nullptr},
      {"pic.B", 3, nullptr},
      {"a.b", 4, nullptr},
      {"a.b.C", 4, nullptr},
      {"#0", 0, nullptr},
      {"#5", 5, nullptr},
      {"pic", -1, "names 2 entries (#1, #3)"},
      {"boot.C", -1, "no entry is named \"boot.C\""},
      {"Boot", -1, "no entry is named"},
      {"gone", -1, "no entry is named"},
      {"#6", -1, "no entry #6; the catalogue holds 6"},
      {"#", -1, "not an entry index"},
      {"#1x", -1, "not an entry index"},
      {"#-1", -1, "not an entry index"},
      {"", -1, "no entry named"},
  };
  for (const Case& c : cases) {
    const Outcome match = Find(entries, c.selector);
    EXPECT_EQ(match.index, c.index) << c.selector << ": " << match.error;
    if (c.error) {
      EXPECT_NE(match.error.find(c.error), std::string::npos) << c.selector << ": " << match.error;
    } else {
      EXPECT_TRUE(match.error.empty()) << c.selector;
    }
  }
}

TEST(TrdFind, NamesWithBlanksAndZerosAsTheCatalogueHoldsThem) {
  Bytes image = BlankTrdImage();
  AppendTrdFile(image, "bc & dp", 'C', 0, 6912, 27, {});
  AppendTrdFile(image, std::string("ab\0cdefg", 8), 'C', 0, 6912, 27, {});
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  EXPECT_EQ(Find(entries, "bc & dp").index, 0);
  EXPECT_EQ(Find(entries, "bc & dp ").index, 0);
  EXPECT_EQ(Find(entries, "ab").index, 1);
  EXPECT_EQ(TrdEntryLabel(entries[0]), "bc & dp.C");
}

TEST(TrdScreenRead, SixThousandBytesFromTheEntryZeroBeyondTheImage) {
  const ScreenImage screen = PatternScreen(9);
  Bytes image = ThreeFileTrdImage(ScreenBytes(screen));
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  EXPECT_EQ(entries[1].offset(), 4096 + 256);
  EXPECT_EQ(ReadTrdEntryScreen(image, entries[1]), screen);

  image.resize(4096 + 256 + 1000);  // cut inside the screen
  const ScreenImage cut = ReadTrdEntryScreen(image, entries[1]);
  EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 1000, screen.begin()));
  EXPECT_TRUE(std::all_of(cut.begin() + 1000, cut.end(), [](std::uint8_t b) { return b == 0; }));
  image.resize(4096);  // the entry begins past the end
  const ScreenImage none = ReadTrdEntryScreen(image, entries[1]);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint8_t b) { return b == 0; }));
}

// Every byte outside [from, to) is the same in both images.
::testing::AssertionResult SameOutside(const Bytes& a, const Bytes& b,
                                       std::vector<std::pair<std::size_t, std::size_t>> ranges) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool inside = false;
    for (auto [from, to] : ranges) inside = inside || (i >= from && i < to);
    if (!inside && a[i] != b[i]) return ::testing::AssertionFailure() << "byte " << i << " changed";
  }
  return ::testing::AssertionSuccess();
}

TEST(TrdAdd, WritesTheScreenTheEntryAndTheDiskInfoAndNothingElse) {
  const Bytes before = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  Bytes image = before;
  const ScreenImage screen = PatternScreen(40);
  const Outcome result = Add(image, "title", screen);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.index, 3);

  // boot 1 + pic 27 + small 2 sectors from track 1: the new file starts at
  // sector 16 + 30 = track 2, sector 14, and the next free one is 73.
  const std::size_t data = (2 * 16 + 14) * 256;
  EXPECT_TRUE(SameOutside(before, image, {{48, 64}, {2048 + 0xE1, 2048 + 0xE7}, {data, data + 6912}}));
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  ASSERT_EQ(entries.size(), 4u);
  const TrdCatalogueEntry& added = entries[3];
  EXPECT_EQ(TrdEntryNameBytes(added), "title   ");
  EXPECT_EQ(added.type, 'C');
  EXPECT_EQ(added.start, 16384);
  EXPECT_EQ(added.length, 6912);
  EXPECT_EQ(added.sectors, 27);
  EXPECT_EQ(added.firstTrack, 2);
  EXPECT_EQ(added.firstSector, 14);
  EXPECT_EQ(ReadTrdEntryScreen(image, added), screen);

  TrdDiskInfo info;
  ASSERT_TRUE(ReadTrdDiskInfo(image, info));
  EXPECT_EQ(info.fileCount, 4);
  EXPECT_EQ(info.freeSectors, 2544 - 30 - 27);
  EXPECT_EQ(info.firstFreeTrack, 73 / 16);
  EXPECT_EQ(info.firstFreeSector, 73 % 16);
  EXPECT_TRUE(CheckTrdImage(image).empty());
  EXPECT_EQ(Find(entries, "title.C").index, 3);
}

TEST(TrdAdd, FillsABlankDiskToTheLastWholeScreen) {
  Bytes image = BlankTrdImage();
  const int fits = 2544 / 27;  // 94 screens, 6 sectors left
  for (int i = 0; i < fits; ++i) {
    const Outcome r = Add(image, "s" + std::to_string(i), PatternScreen(static_cast<std::uint8_t>(i)));
    ASSERT_EQ(r.error, "") << i;
  }
  const Bytes full = image;
  const Outcome refused = Add(image, "more", PatternScreen(0));
  EXPECT_EQ(refused.index, -1);
  EXPECT_NE(refused.error.find("the disk is full: 6 free sectors"), std::string::npos) << refused.error;
  EXPECT_EQ(image, full);
  EXPECT_TRUE(CheckTrdImage(image).empty());
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  ASSERT_EQ(entries.size(), std::size_t(fits));
  for (int i = 0; i < fits; i += 31) EXPECT_EQ(ReadTrdEntryScreen(image, entries[i]), PatternScreen(std::uint8_t(i)));
}

TEST(TrdAdd, RefusesAndLeavesTheImageAsItWas) {
  const Bytes sound = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  Bytes fullCatalogue = BlankTrdImage();
  for (int i = 0; i < 128; ++i) AppendTrdFile(fullCatalogue, "f" + std::to_string(i), 'C', 0, 10, 1, {});

  struct Case {
    const char* fault;
    Bytes image;
    const char* name;
    const char* reason;
  };
  auto spoiled = [&](auto spoil) {
    Bytes b = sound;
    spoil(b);
    return b;
  };
  const Case cases[] = {
      {"128 files", fullCatalogue, "new", "the catalogue is full (128 files)"},
      {"same name", sound, "pic", "a file \"pic.C\" exists already (entry #1"},
      {"no free sectors", spoiled([](Bytes& b) {
         b[2048 + 0xE5] = 26;
         b[2048 + 0xE6] = 0;
       }),
       "new", "the disk is full: 26 free sectors"},
      {"image ends early", spoiled([](Bytes& b) { b.resize(4096 * 3); }), "new",
       "the image is 12288 bytes, cut short: the free space at track 2, sector 14 runs past the end of the image"},
      {"disk ends early", spoiled([](Bytes& b) {
         b[2048 + 0xE3] = 0x19;
         b[2048 + 0xE2] = 39;
         b[2048 + 0xE1] = 0;
       }),
       "new", "runs past the end of the disk"},
      {"file count", spoiled([](Bytes& b) { b[2048 + 0xE4] = 2; }), "new", "counts 2 files, the catalogue holds 3"},
      {"first free inside a file", spoiled([](Bytes& b) { b[2048 + 0xE1] = 5; }), "new",
       "entry #1 \"pic.C\" reaches past the first free sector (track 2, sector 5)"},
      {"id byte", spoiled([](Bytes& b) { b[2048 + 0xE7] = 0; }), "new", "id byte is 0x00"},
      {"disk type", spoiled([](Bytes& b) { b[2048 + 0xE3] = 0; }), "new", "disk type 0x00"},
      {"too short", spoiled([](Bytes& b) { b.resize(2048); }), "new", "too short"},
      {"blank name", sound, "   ", "cannot be a file name"},
      // A hostile disk info pointing into the catalogue's track: writing there
      // would put the screen over the catalogue and the disk info sector.
      {"first free on track 0", spoiled([](Bytes& b) {
         for (std::size_t i = 0; i < 48; ++i) b[i] = 0;
         b[2048 + 0xE4] = 0;
         b[2048 + 0xE1] = 9;
         b[2048 + 0xE2] = 0;
       }),
       "new", "lies on track 0, which holds the catalogue"},
  };
  for (const Case& c : cases) {
    Bytes image = c.image;
    const Outcome r = Add(image, c.name, PatternScreen(5));
    EXPECT_EQ(r.index, -1) << c.fault;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.fault << ": " << r.error;
    EXPECT_EQ(image, c.image) << c.fault;
  }
}

TEST(TrdAdd, LongNamesAreCutToEightBytesAndDeletedNamesDoNotClash) {
  Bytes image = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  image[16] = 1;  // "pic" deleted
  image[2048 + 0xF4] = 1;
  ASSERT_EQ(Add(image, "longername", PatternScreen(2)).error, "");
  ASSERT_EQ(Add(image, "\x01ic", PatternScreen(2)).index, -1);
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(TrdEntryNameBytes(entries[3]), "longerna");
}

TEST(TrdPut, OverwritesTheEntryInPlaceOrRefuses) {
  const Bytes before = ThreeFileTrdImage(ScreenBytes(PatternScreen(1)));
  Bytes image = before;
  const ScreenImage screen = PatternScreen(77);
  ASSERT_EQ(Put(image, 1, screen), "");
  EXPECT_TRUE(SameOutside(before, image, {{4096 + 256, 4096 + 256 + 6912}}));
  EXPECT_EQ(ReadTrdEntryScreen(image, ReadTrdFileCatalogue(image)[1]), screen);

  Bytes deleted = before;
  deleted[16] = 1;
  Bytes cut = before;
  cut.resize(4096 + 256 + 6911);
  Bytes onTrackZero = before;
  onTrackZero[16 + 15] = 0;  // "pic" said to start at track 0, sector 1
  struct Case {
    const char* fault;
    Bytes image;
    int index;
    const char* reason;
  };
  const Case cases[] = {
      {"few sectors", before, 2, "entry #2 \"small.C\" has 2 sectors; a screen needs 27"},
      {"no such entry", before, 3, "no entry #3"},
      {"negative", before, -1, "no entry #-1"},
      {"deleted", deleted, 1, "is deleted"},
      {"past the end", cut, 1, "runs past the end of the image"},
      {"on track 0", onTrackZero, 1, "entry #1 \"pic.C\" starts on track 0, which holds the catalogue"},
  };
  for (const Case& c : cases) {
    Bytes copy = c.image;
    EXPECT_NE(Put(copy, c.index, screen).find(c.reason), std::string::npos) << c.fault;
    EXPECT_EQ(copy, c.image) << c.fault;
  }
}

TEST(TrdAdd, CorpusImagesTakeAScreenOrRefuseForTheirKnownReason) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);
  const ScreenImage screen = PatternScreen(3);
  for (const auto& path : files) {
    const Bytes before = testing::ReadBytes(path.string());
    Bytes image = before;
    const Outcome r = Add(image, "kelmarin", screen);
    const std::string name = path.filename().string();
    if (name == "sp18.trd") {
      EXPECT_NE(r.error.find("the disk is full: 0 free sectors"), std::string::npos) << r.error;
    } else if (name == "e96info2.trd") {
      // Cut short after its used tracks; the disk itself still has room.
      EXPECT_EQ(r.error.find("the disk is full"), std::string::npos) << r.error;
      EXPECT_NE(r.error.find("runs past the end of the image"), std::string::npos) << r.error;
    } else if (name == "rush.trd") {
      // 163 tracks used on a disk of 160: its first free sector lies past the end.
      EXPECT_NE(r.error.find("the disk is full: the free space at track 163, sector 0"), std::string::npos) << r.error;
    }
    if (r.index < 0) {
      EXPECT_EQ(image, before) << name;
      continue;
    }
    const std::vector<TrdCatalogueEntry> oldEntries = ReadTrdFileCatalogue(before);
    const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
    ASSERT_EQ(entries.size(), oldEntries.size() + 1) << name;
    EXPECT_EQ(ReadTrdEntryScreen(image, entries.back()), screen) << name;
    for (std::size_t i = 0; i < oldEntries.size(); ++i) {
      const auto from = before.begin() + oldEntries[i].offset();
      const std::size_t size =
          std::min<std::size_t>(oldEntries[i].sectors * 256u, before.size() - oldEntries[i].offset());
      EXPECT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(size), image.begin() + oldEntries[i].offset()))
          << name << " entry " << i;
    }
  }
}

}  // namespace
}  // namespace kelmarin
