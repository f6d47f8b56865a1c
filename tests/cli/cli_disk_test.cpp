// trd and scl: catalogues listed, screens taken out, put back and added,
// with the image checked byte for byte afterwards.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_runner.h"
#include "editor/browser.h"
#include "editor/editor.h"
#include "support/fake_toolkit.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

QJsonObject ListJson(const std::string& kind, const std::string& image, bool screens = false) {
  std::vector<std::string> args{kind, "list", image, "--json"};
  if (screens) args.push_back("--screens");
  const CliResult r = RunCli(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// Bytes of a that differ from b, as (first, last + 1) ranges.
std::vector<std::pair<std::size_t, std::size_t>> ChangedRanges(const Bytes& a, const Bytes& b) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!ranges.empty() && ranges.back().second == i) ranges.back().second = i + 1;
    else ranges.push_back({i, i + 1});
  }
  return ranges;
}

bool Inside(const std::vector<std::pair<std::size_t, std::size_t>>& changed,
            const std::vector<std::pair<std::size_t, std::size_t>>& allowed) {
  for (auto [from, to] : changed) {
    bool ok = false;
    for (auto [a, b] : allowed) ok = ok || (from >= a && to <= b);
    if (!ok) return false;
  }
  return true;
}

TEST(CliTrd, ListShowsTheCatalogueAsTextAndJson) {
  TempDir dir;
  Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(1)));
  AppendTrdFile(image, "gone", 'C', 0, 6912, 27, {});
  image[3 * 16] = 1;
  image[2048 + 0xF4] = 1;
  WriteBytes(dir.file("d.trd"), image);
  const CliResult text = RunCli({"trd", "list", dir.file("d.trd")});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "  #  name      T  start  length  sectors  track  sector\n"
            "  0  boot      B     10     200        1      1       0\n"
            "  1  pic       C  16384    6912       27      1       1\n"
            "  2  small     C  32768     300        2      2      12\n"
            "  3  \\x01one      C      0    6912       27      2      14  deleted\n");
  const QJsonObject screens = ListJson("trd", dir.file("d.trd"), true);
  const QJsonArray rows = screens["catalogue"].toArray();
  ASSERT_EQ(rows.size(), 2);  // the editor's filter: length 6912, deleted or not
  EXPECT_EQ(rows[0]["name"].toString(), "pic     ");
  EXPECT_EQ(rows[1]["deleted"].toBool(), true);
}

TEST(CliTrd, AddThenListAndGetGiveTheScreenBackWithTheDiskInfoUpdated) {
  TempDir dir;
  const Bytes before = ThreeFileTrdImage(ToBytes(PatternScreen(1)));
  WriteBytes(dir.file("d.trd"), before);
  WriteBytes(dir.file("title.scr"), ToBytes(PatternScreen(20)));
  Bytes hobeta{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};
  const ScreenImage second = PatternScreen(21);
  hobeta.insert(hobeta.end(), second.begin(), second.end());
  WriteBytes(dir.file("second.$c"), hobeta);

  const CliResult add = RunCli({"trd", "add", dir.file("d.trd"), dir.file("title.scr"), dir.file("second.$c")});
  ASSERT_EQ(add.status, 0) << add.err;
  const Bytes after = ReadBytes(dir.file("d.trd"));
  ASSERT_EQ(after.size(), before.size());
  // Two entries, the four disk info fields, and 54 sectors from track 2, sector 14.
  EXPECT_TRUE(Inside(ChangedRanges(after, before),
                     {{48, 80}, {2048 + 0xE1, 2048 + 0xE7}, {(2 * 16 + 14) * 256, (2 * 16 + 14 + 54) * 256}}));

  const QJsonArray rows = ListJson("trd", dir.file("d.trd"))["catalogue"].toArray();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[3]["name"].toString(), "title   ");
  EXPECT_EQ(rows[4]["name"].toString(), "second  ");
  for (int i : {3, 4}) {
    EXPECT_EQ(rows[i]["type"].toString(), "C");
    EXPECT_EQ(rows[i]["start"].toInt(), 16384);
    EXPECT_EQ(rows[i]["length"].toInt(), 6912);
    EXPECT_EQ(rows[i]["sectors"].toInt(), 27);
  }
  EXPECT_EQ(rows[3]["track"].toInt(), 2);
  EXPECT_EQ(rows[3]["sector"].toInt(), 14);
  EXPECT_EQ(rows[4]["track"].toInt(), 4);
  EXPECT_EQ(rows[4]["sector"].toInt(), 9);

  const CliResult info = RunCli({"info", "--json", dir.file("d.trd")});
  const QJsonObject disk = QJsonDocument::fromJson(QByteArray::fromStdString(info.out)).array()[0].toObject();
  EXPECT_EQ(disk["disk"]["file_count"].toInt(), 5);
  EXPECT_EQ(disk["disk"]["free_sectors"].toInt(), 2544 - 30 - 54);
  EXPECT_EQ(disk["disk"]["first_free_track"].toInt(), (46 + 54) / 16);
  EXPECT_EQ(disk["disk"]["first_free_sector"].toInt(), (46 + 54) % 16);
  EXPECT_TRUE(disk["valid"].toBool()) << info.out;

  ASSERT_EQ(RunCli({"trd", "get", dir.file("d.trd"), "title", "second.C", "-o", dir.file("got")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("got/title.scr")), ToBytes(PatternScreen(20)));
  EXPECT_EQ(ReadBytes(dir.file("got/second.scr")), ToBytes(second));
  ASSERT_EQ(RunCli({"trd", "get", dir.file("d.trd"), "#4", "-o", dir.file("one.$c")}).status, 0);
  const Bytes one = ReadBytes(dir.file("one.$c"));
  EXPECT_EQ(std::string(one.begin(), one.begin() + 9), "one     C");
  EXPECT_EQ(ToScreen(one, 17), second);
}

TEST(CliTrd, AddAndPutRefuseWithTheReasonAndLeaveTheImageAsItWas) {
  TempDir dir;
  WriteBytes(dir.file("s.scr"), ToBytes(PatternScreen(2)));
  Bytes full = BlankTrdImage();
  for (int i = 0; i < 94; ++i) AppendTrdFile(full, "f" + std::to_string(i), 'C', 16384, 6912, 27, {});
  WriteBytes(dir.file("full.trd"), full);
  Bytes many = BlankTrdImage();
  for (int i = 0; i < 128; ++i) AppendTrdFile(many, "f" + std::to_string(i), 'B', 0, 10, 1, {});
  WriteBytes(dir.file("many.trd"), many);
  Bytes cut = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  cut.resize(8000);  // ends inside "pic"
  WriteBytes(dir.file("cut.trd"), cut);
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(3))));

  struct Case {
    std::vector<std::string> args;
    std::string image;
    std::string reason;
  };
  const Case cases[] = {
      {{"trd", "add", dir.file("full.trd"), dir.file("s.scr")}, "full.trd", "the disk is full: 6 free sectors"},
      {{"trd", "add", dir.file("many.trd"), dir.file("s.scr")}, "many.trd", "the catalogue is full (128 files)"},
      {{"trd", "add", dir.file("cut.trd"), dir.file("s.scr")}, "cut.trd", "runs past the end of the image"},
      {{"trd", "add", dir.file("d.trd"), dir.file("s.scr"), "--name", "pic"},
       "d.trd",
       "a file \"pic.C\" exists already"},
      {{"trd", "add", dir.file("d.trd"), dir.file("missing.scr")}, "d.trd", "missing.scr: no such file"},
      {{"trd", "put", dir.file("d.trd"), "small", dir.file("s.scr")}, "d.trd", "has 2 sectors; a screen needs 27"},
      {{"trd", "put", dir.file("d.trd"), "nothing", dir.file("s.scr")}, "d.trd", ":nothing: no entry is named"},
      {{"trd", "put", dir.file("d.trd"), "#7", dir.file("s.scr")}, "d.trd", "no entry #7; the catalogue holds 3"},
      {{"trd", "put", dir.file("d.trd"), "pic", dir.file("d.trd")},
       "d.trd",
       "is a disk image; name one of its entries"},
      {{"trd", "put", dir.file("cut.trd"), "pic", dir.file("s.scr")}, "cut.trd", "runs past the end of the image"},
      {{"trd", "list", dir.file("s.scr")}, "s.scr", "is a screen file, not a disk image"},
      {{"trd", "get", dir.file("d.trd"), "boot.C", "-o", dir.file("x.scr")}, "d.trd", "no entry is named \"boot.C\""},
  };
  for (const Case& c : cases) {
    const Bytes before = ReadBytes(dir.file(c.image));
    const std::vector<std::string> listing = FolderListing(dir.path());
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1] << " " << c.image;
    EXPECT_EQ(r.errLines(), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.file(c.image)), before) << c.args[1] << " " << c.image;
    EXPECT_EQ(FolderListing(dir.path()), listing) << c.args[1] << " " << c.image;
  }
}

// trd put with one entry in two pairs puts the first screen and refuses the
// second, which would have replaced it unseen.
TEST(CliTrd, PutRefusesAnEntryNamedInTwoPairs) {
  TempDir dir;
  const Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  WriteBytes(dir.file("d.trd"), image);
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(20)));
  WriteBytes(dir.file("b.scr"), ToBytes(PatternScreen(21)));
  const CliResult r = RunCli({"trd", "put", dir.file("d.trd"), "pic", dir.file("a.scr"), "#1", dir.file("b.scr")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), 1) << r.err;
  EXPECT_NE(r.err.find(dir.file("d.trd") + ":#1: " + dir.file("d.trd") +
                       ":#1 was written already by an earlier pair of this run"),
            std::string::npos)
      << r.err;
  Bytes expected = image;
  const Bytes a = ReadBytes(dir.file("a.scr"));
  std::copy(a.begin(), a.end(), expected.begin() + 4096 + 256);
  EXPECT_EQ(ReadBytes(dir.file("d.trd")), expected);
}

// A name taken from a file's name obeys --name's rule for the 8 bytes that
// reach the catalogue: a control byte or a character of several bytes there
// refuses that screen (naming --name); the others are still added.
TEST(CliTrd, AddRefusesAFileNameTheCatalogueCannotHold) {
  TempDir dir;
  WriteBytes(dir.file("d.trd"), BlankTrdImage());
  const std::string control = dir.file("ctl\x01x.scr");
  const std::string c1 = dir.file(
      "c1\xC2\x9B"
      "x.scr");
  const std::string accented = dir.file("caf\xC3\xA9.scr");
  const std::string cutBefore = dir.file("longname\x1B.scr");  // the control is past the 8 kept
  for (const std::string& path : {control, c1, accented, cutBefore}) WriteBytes(path, ToBytes(PatternScreen(4)));
  const CliResult r = RunCli({"trd", "add", dir.file("d.trd"), control, c1, accented, cutBefore});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), 3) << r.err;
  EXPECT_NE(r.err.find("ctl\\x01x.scr: not added to " + dir.file("d.trd") +
                       ": its name \"ctl\\x01x\" holds a "
                       "character that is not one byte in the catalogue; give --name"),
            std::string::npos)
      << r.err;
  const Bytes added = ReadBytes(dir.file("d.trd"));
  EXPECT_EQ(added[2048 + 0xE4], 1) << "one file in the catalogue";
  EXPECT_EQ(std::string(added.begin(), added.begin() + 8), "longname");

  ASSERT_EQ(RunCli({"trd", "add", dir.file("d.trd"), control, "--name", "ctl"}).status, 0);
  const Bytes named = ReadBytes(dir.file("d.trd"));
  EXPECT_EQ(std::string(named.begin() + 16, named.begin() + 24), "ctl     ");
}

TEST(CliTrd, NamesFromTheImageReachTheTerminalEscaped) {
  TempDir dir;
  Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  const std::string hostile = "\x1b]0;x\x07\x1b[2J";  // sets the title, clears the screen
  std::copy(hostile.begin(), hostile.begin() + 8, image.begin() + 32);
  image[32 + 12] = 0x10;  // 4140 bytes in 2 sectors: info names the entry
  WriteBytes(dir.file("d.trd"), image);
  WriteBytes(dir.file("s.scr"), ToBytes(PatternScreen(2)));
  const CliResult put = RunCli({"trd", "put", dir.file("d.trd"), "#2", dir.file("s.scr")});
  EXPECT_EQ(put.status, 1);
  EXPECT_NE(put.err.find("\"\\x1B]0;x\\x07\\x1B[.C\" has 2 sectors"), std::string::npos) << put.err;
  const CliResult info = RunCli({"info", dir.file("d.trd")});
  EXPECT_NE(info.out.find("- entry #2 \"\\x1B]0;x\\x07\\x1B[.C\" is 4140 bytes long"), std::string::npos) << info.out;
  for (const std::string& shown : {put.err, info.out})
    EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
}

TEST(CliTrd, OneScreenRefusedTheOthersStillAdded) {
  TempDir dir;
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(3))));
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(4)));
  WriteBytes(dir.file("pic.scr"), ToBytes(PatternScreen(5)));
  WriteBytes(dir.file("b.scr"), ToBytes(PatternScreen(6)));
  const CliResult r =
      RunCli({"trd", "add", dir.file("d.trd"), dir.file("a.scr"), dir.file("pic.scr"), dir.file("b.scr")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.file("pic.scr") + ": not added to " + dir.file("d.trd") +
                       ": a file \"pic.C\" exists already"),
            std::string::npos)
      << r.err;
  const QJsonArray rows = ListJson("trd", dir.file("d.trd"))["catalogue"].toArray();
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[3]["name"].toString(), "a       ");
  EXPECT_EQ(rows[4]["name"].toString(), "b       ");
}

TEST(CliTrd, PutWritesOnlyTheEntrysBytes) {
  TempDir dir;
  const Bytes before = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  WriteBytes(dir.file("d.trd"), before);
  WriteBytes(dir.file("s.scr"), ToBytes(PatternScreen(30)));
  ASSERT_EQ(RunCli({"trd", "put", dir.file("d.trd"), "pic.C", dir.file("s.scr")}).status, 0);
  Bytes expected = before;
  const ScreenImage screen = PatternScreen(30);
  std::copy(screen.begin(), screen.end(), expected.begin() + 4096 + 256);
  EXPECT_EQ(ReadBytes(dir.file("d.trd")), expected);
  // A screen read from another entry of the same image: the 6912 bytes from
  // the 1-sector boot file on run into pic itself.
  ASSERT_EQ(RunCli({"trd", "put", dir.file("d.trd"), "#1", dir.file("d.trd") + ":#0"}).status, 0);
  EXPECT_EQ(ToScreen(ReadBytes(dir.file("d.trd")), 4096 + 256), ToScreen(expected, 4096));
}

// list --screens shows the rows the editor's browser shows: by length alone,
// deleted entries too, over every slot of track 0 up to the first zero byte,
// past the catalogue's 128 files. get --screens takes the live ones.
TEST(CliTrd, ListScreensListsWhatTheBrowserLists) {
  TempDir dir;
  Bytes image = BlankTrdImage();
  for (std::size_t slot = 0; slot < 256; ++slot) {
    std::uint8_t* entry = image.data() + slot * 16;
    if (slot >= 128 && slot < 144) {  // the info sector: only bytes no field uses
      entry[0] = 'i';
      continue;
    }
    const std::string name = "e" + std::to_string(1000 + slot).substr(1);
    std::copy(name.begin(), name.end(), entry);
    for (std::size_t i = name.size(); i < 8; ++i) entry[i] = ' ';
    entry[8] = slot % 2 == 0 ? 'C' : 'B';
    const std::uint16_t length = slot % 5 == 0 ? 6912 : 100;
    entry[11] = static_cast<std::uint8_t>(length & 0xFF);
    entry[12] = static_cast<std::uint8_t>(length >> 8);
    entry[13] = 27;
    entry[15] = 1;
  }
  image[20 * 16] = 1;  // a deleted screen
  WriteBytes(dir.file("d.trd"), image);

  Editor editor;
  FakeToolkit browser;
  DropTrdImage(editor, browser, dir.file("d.trd"));
  const QJsonArray rows = ListJson("trd", dir.file("d.trd"), true)["catalogue"].toArray();
  ASSERT_EQ(static_cast<std::size_t>(rows.size()), browser.rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i]["name"].toString().toLatin1().toStdString(), browser.rows[static_cast<std::size_t>(i)][0]) << i;
  EXPECT_EQ(rows.size(), 26 + 23);  // slots 0, 5, ... 125 and 145, 150, ... 255
  EXPECT_EQ(rows[rows.size() - 1]["index"].toInt(), 255);

  ASSERT_EQ(RunCli({"trd", "get", dir.file("d.trd"), "--screens", "-o", dir.file("out")}).status, 0);
  EXPECT_EQ(FolderListing(dir.path() / "out").size(), 25u);  // the catalogue's live ones
}

TEST(CliTrd, CorpusImagesTakeScreensOutAndIn) {
  KELMARIN_REQUIRE_CORPUS_DIR();
  TempDir dir;
  const CliResult get = RunCli({"trd", "get", CorpusFile("trd", "cc999gfx.trd"), "--screens", "-o", dir.file("cc")});
  ASSERT_EQ(get.status, 0) << get.err;
  const std::vector<std::string> names = FolderListing(dir.path() / "cc");
  EXPECT_EQ(names.size(), 24u);
  EXPECT_EQ(ReadBytes(dir.file("cc/hellroad.scr")), ReadBytes(CorpusFile("scr", "cc999gfx_hellroad.scr")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("cc/bc & dp.scr")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("cc/$funtier.scr")));

  // Every corpus image either takes a screen, keeping its other files, or refuses it unchanged.
  for (const auto& path : CorpusFiles("trd")) {
    const std::string copy = dir.file(path.filename().string());
    std::filesystem::copy_file(path, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const Bytes before = ReadBytes(copy);
    const CliResult r = RunCli({"trd", "add", copy, CorpusFile("scr", "evo_river.scr"), "--name", "river"});
    const Bytes after = ReadBytes(copy);
    const std::string name = path.filename().string();
    if (name == "sp18.trd" || name == "e96info2.trd" || name == "rush.trd") {
      EXPECT_EQ(r.status, 1) << name;
      // e96info2.trd has room on its disk, but the image ends after its used tracks.
      EXPECT_NE(r.err.find(name == "e96info2.trd" ? "the image is 16896 bytes, cut short" : "the disk is full"),
                std::string::npos)
          << name << ": " << r.err;
      EXPECT_EQ(after, before) << name;
      continue;
    }
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const QJsonArray oldRows =
        QJsonDocument::fromJson(QByteArray::fromStdString(RunCli({"trd", "list", "--json", path.string()}).out))
            .object()["catalogue"]
            .toArray();
    const QJsonArray rows = ListJson("trd", copy)["catalogue"].toArray();
    ASSERT_EQ(rows.size(), oldRows.size() + 1) << name;
    for (qsizetype i = 0; i < oldRows.size(); ++i) {
      EXPECT_EQ(rows[i].toObject(), oldRows[i].toObject()) << name << " #" << i;
      const std::size_t from = std::size_t(oldRows[i]["track"].toInt()) * 4096 + oldRows[i]["sector"].toInt() * 256;
      const std::size_t to = std::min(before.size(), from + std::size_t(oldRows[i]["sectors"].toInt()) * 256);
      EXPECT_TRUE(std::equal(before.begin() + from, before.begin() + to, after.begin() + from)) << name << " #" << i;
    }
    const std::string got = dir.file(name + ".scr");
    ASSERT_EQ(RunCli({"trd", "get", copy, "river", "-o", got}).status, 0) << name;
    EXPECT_EQ(ReadBytes(got), ReadBytes(CorpusFile("scr", "evo_river.scr"))) << name;
  }
}

TEST(CliEntries, AnEntryWhoseDataTheFileLacksFailsInsteadOfGivingZeros) {
  TempDir dir;
  Bytes cut = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  cut.resize(8000);  // ends inside "pic"; "boot" (one sector) is whole
  WriteBytes(dir.file("cut.trd"), cut);
  // Three headers, the data of one file and a bit of the second.
  Bytes scl = SclArchiveBytes({{"a", 'C', 16384, 6912, ToBytes(PatternScreen(5))}});
  scl[8] = 3;
  scl.insert(scl.begin() + 9 + 14, 28, 0);
  std::copy_n(scl.begin() + 9, 14, scl.begin() + 9 + 14);
  std::copy_n(scl.begin() + 9, 14, scl.begin() + 9 + 28);
  WriteBytes(dir.file("over.scl"), scl);

  struct Case {
    std::vector<std::string> args;
    std::string failed;
  };
  const Case cases[] = {
      {{"trd", "get", dir.file("cut.trd"), "pic", "-o", dir.file("x.scr")},
       dir.file("cut.trd") + ":#1: entry #1 \"pic.C\" runs past the end of the image (8000 bytes)"},
      {{"render", dir.file("cut.trd") + ":pic", "-o", dir.file("x.png")},
       dir.file("cut.trd") + ":pic: entry #1 \"pic.C\" runs past the end of the image (8000 bytes)"},
      {{"info", dir.file("over.scl") + ":#2"}, "entry #2 \"a.C\" runs past the end of the archive (6967 bytes)"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.failed), std::string::npos) << r.err;
    EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"cut.trd", "over.scl"}));
  }
  // Each entry whose own sectors are there is still taken, zeros after them.
  const CliResult some = RunCli({"scl", "get", dir.file("over.scl"), "#0", "#1", "#2", "-o", dir.file("out")});
  EXPECT_EQ(some.status, 1);
  EXPECT_EQ(some.errLines(), 2) << some.err;
  EXPECT_EQ(ReadBytes(dir.file("out/a.C.scr")), ToBytes(PatternScreen(5)));
  ASSERT_EQ(RunCli({"trd", "get", dir.file("cut.trd"), "boot", "-o", dir.file("boot.scr")}).status, 0);
  const Bytes boot = ReadBytes(dir.file("boot.scr"));
  EXPECT_TRUE(std::equal(cut.begin() + 4096, cut.end(), boot.begin()));
  EXPECT_TRUE(std::all_of(boot.begin() + (8000 - 4096), boot.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(CliScl, ListAndGetFromBuiltAndCorpusArchives) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(40);
  WriteBytes(dir.file("a.scl"), SclArchiveBytes({{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                                                 {"splash", 'C', 16384, 6912, ToBytes(screen)}}));
  const CliResult text = RunCli({"scl", "list", dir.file("a.scl")});
  EXPECT_EQ(text.out,
            "  #  name      T  start  length  sectors\n"
            "  0  boot      B     10     300        2\n"
            "  1  splash    C  16384    6912       27\n");
  ASSERT_EQ(RunCli({"scl", "get", dir.file("a.scl"), "--screens", "-o", dir.file("out")}).status, 0);
  EXPECT_EQ(FolderListing(dir.path() / "out"), (std::vector<std::string>{"splash.scr"}));
  EXPECT_EQ(ReadBytes(dir.file("out/splash.scr")), ToBytes(screen));

  const CliResult notScl = RunCli({"scl", "list", dir.file("out/splash.scr")});
  EXPECT_EQ(notScl.status, 1);
  EXPECT_NE(notScl.err.find("is not an SCL archive"), std::string::npos);
  const CliResult notTrd = RunCli({"trd", "list", dir.file("a.scl")});
  EXPECT_EQ(notTrd.status, 1);
  EXPECT_NE(notTrd.err.find("is an SCL archive, not a TRD image"), std::string::npos);
  const CliResult none = RunCli({"scl", "get", dir.file("a.scl"), "boot", "--screens", "-o", dir.file("out2")});
  EXPECT_EQ(none.status, 0) << none.err;

  if (!CorpusPresent()) GTEST_SKIP() << "corpus absent; the built archive passed";
  const std::string b2bf = CorpusFile("scl", "b2bf.scl");
  ASSERT_EQ(RunCli({"scl", "get", b2bf, "splash.C", "-o", dir.file("splash.scr")}).status, 0);
  const Bytes archive = ReadBytes(b2bf);
  const Bytes expected(archive.end() - 4 - 6912, archive.end() - 4);  // the last file, before the checksum
  EXPECT_EQ(ReadBytes(dir.file("splash.scr")), expected);
  const QJsonArray rows = ListJson("scl", CorpusFile("scl", "evo_xnx.scl"))["catalogue"].toArray();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0]["sectors"].toInt(), 255);
  const CliResult noScreens =
      RunCli({"scl", "get", CorpusFile("scl", "exolon_38.scl"), "--screens", "-o", dir.file("x")});
  EXPECT_EQ(noScreens.status, 1);
  EXPECT_NE(noScreens.err.find("holds no entry of 6912 bytes"), std::string::npos);
}

// scl put and add: the archive read back by list, get and info is the one
// built with the screens in place, its checksum right; a refusal names the
// reason and leaves the archive's bytes as they were.
TEST(CliScl, PutAndAddGiveTheArchiveBuiltWithTheScreensAndItsChecksum) {
  TempDir dir;
  const ScreenImage first = PatternScreen(41);
  const ScreenImage second = PatternScreen(42);
  const std::vector<SclFile> files = {{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                                      {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}};
  WriteBytes(dir.file("a.scl"), SclArchiveBytes(files));
  WriteBytes(dir.file("one.scr"), ToBytes(first));
  WriteBytes(dir.file("two.scr"), ToBytes(second));

  const CliResult put = RunCli({"scl", "put", dir.file("a.scl"), "splash", dir.file("one.scr")});
  EXPECT_EQ(put.status, 0) << put.err;
  const CliResult add = RunCli({"scl", "add", dir.file("a.scl"), dir.file("two.scr"), "-"}, dir.file("one.scr"));
  EXPECT_EQ(add.status, 0) << add.err;
  std::vector<SclFile> expected = files;
  expected[1].data = ToBytes(first);
  expected.push_back({"two", 'C', 16384, 6912, ToBytes(second)});
  expected.push_back({"stdin", 'C', 16384, 6912, ToBytes(first)});
  EXPECT_EQ(ReadBytes(dir.file("a.scl")), SclArchiveBytes(expected));
  const CliResult info = RunCli({"info", dir.file("a.scl")});
  EXPECT_NE(info.out.find("problems: none"), std::string::npos) << info.out;
  ASSERT_EQ(RunCli({"scl", "get", dir.file("a.scl"), "two", "-o", dir.file("back.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("back.scr")), ToBytes(second));

  const Bytes before = ReadBytes(dir.file("a.scl"));
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case refused[] = {
      {{"scl", "add", dir.file("a.scl"), dir.file("two.scr")}, "a file \"two.C\" exists already"},
      {{"scl", "put", dir.file("a.scl"), "boot", dir.file("two.scr")}, "has 2 sectors, fewer than the 27"},
      {{"scl", "put", dir.file("a.scl"), "nothing", dir.file("two.scr")}, "no entry is named"},
      {{"scl", "add", dir.file("one.scr"), dir.file("two.scr")}, "is not an SCL archive"},
  };
  for (const Case& c : refused) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.errLines(), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.file("a.scl")), before) << c.reason;
  }
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"a.scl", "back.scr", "one.scr", "two.scr"}));
}

}  // namespace
}  // namespace kelmarin::testing
