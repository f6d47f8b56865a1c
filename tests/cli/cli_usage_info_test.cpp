// The command line itself (help, usage errors, exit statuses) and info.
#include <algorithm>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/command_line.h"
#include "cli_runner.h"
#include "model/screen_stats.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

QJsonArray InfoJson(const std::vector<std::string>& files, CliResult* result = nullptr) {
  std::vector<std::string> args{"info", "--json"};
  args.insert(args.end(), files.begin(), files.end());
  const CliResult r = RunCli(args);
  if (result) *result = r;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out));
  EXPECT_TRUE(doc.isArray()) << r.out << r.err;
  return doc.array();
}

TEST(CliUsage, EveryCommandHasHelp) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                                    {"info", "--help"},
                                                                                    {"render", "--help"},
                                                                                    {"convert", "--help"},
                                                                                    {"apply", "--help"},
                                                                                    {"trd", "--help"},
                                                                                    {"trd", "list", "--help"},
                                                                                    {"trd", "get", "--help"},
                                                                                    {"trd", "put", "--help"},
                                                                                    {"trd", "add", "--help"},
                                                                                    {"scl", "--help"},
                                                                                    {"scl", "list", "--help"},
                                                                                    {"scl", "get", "--help"},
                                                                                    {"scl", "put", "--help"},
                                                                                    {"scl", "add", "--help"}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
  EXPECT_NE(RunCli({"apply", "--help"}).out.find("optimize-vortak"), std::string::npos);
  EXPECT_NE(RunCli({"render", "--help"}).out.find("IMAGE:#N"), std::string::npos);
}

// The commands a call's first argument selects: the named one alone, or all
// of them, so that help and errors still list every command.
TEST(CliUsage, ACallNamingACommandBuildsOnlyThatOne) {
  const std::vector<std::string> all{"info", "render", "convert", "apply", "trd",
                                     "scl",  "import", "export",  "tape",  "snap"};
  auto built = [](std::vector<std::string> args) {
    args.insert(args.begin(), "kelmarin-cli");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    CLI::App app;
    cli::CommandAction action;
    cli::AddCommands(app, action, int(argv.size()), argv.data());
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
  };
  for (const std::string& name : all) EXPECT_EQ(built({name, "x.scr"}), std::vector<std::string>{name});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--help"}, {"--help", "info"}, {"--version"}, {"inf"}, {"-"}})
    EXPECT_EQ(built(args), all) << (args.empty() ? "(none)" : args[0]);
  const CliResult help = RunCli({"--help"});
  for (const std::string& name : all) EXPECT_NE(help.out.find("  " + name), std::string::npos) << name;
}

TEST(CliUsage, MistakesExitTwoAndWriteNothing) {
  TempDir dir;
  const std::string screen = dir.file("pic.scr");
  WriteBytes(screen, ToBytes(PatternScreen(1)));
  const std::string image = dir.file("disk.trd");
  WriteBytes(image, BlankTrdImage());
  const std::string out = dir.file("out");
  const std::vector<std::string> before = FolderListing(dir.path());
  const Bytes imageBefore = ReadBytes(image);

  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw"},
      {"info"},
      {"info", screen, "--colour"},
      {"render", screen},
      {"render", screen, "-o", out + ".png", "--scale", "9"},
      {"render", screen, "-o", out + ".png", "--view", "sepia"},
      {"render", screen, "-o", out + ".png", "--flash-phase", "2"},
      {"render", screen, "-o", ""},
      {"convert", screen},
      {"convert", screen, "-o", out + ".bin"},
      {"convert", screen, "-o", out + ".scr", "--to", "png"},
      {"convert", screen, "--split", "--to", "scr"},
      {"convert", screen, screen, "-o", screen},
      {"apply", "invert", screen},
      {"apply", "invert", screen, "-o", out + ".scr", "--in-place"},
      {"apply", "invert", screen, "--in-place", "--to", "scr"},
      {"apply", "invert,flip", screen, "-o", out + ".scr"},
      {"apply", "xor", screen, "-o", out + ".scr"},
      {"apply", "replace:1:2:3", screen, "-o", out + ".scr"},
      {"apply", "invert"},
      {"trd"},
      {"trd", "list"},
      {"trd", "get", image, "-o", out + ".scr"},
      {"trd", "get", image, "#0"},
      {"trd", "get", image, "#0", "-o", ""},
      {"trd", "put", image, "#0"},
      {"trd", "add", image, screen, screen, "--name", "x"},
      {"trd", "add", image},
      {"scl", "put", image},
      {"rendr", screen, "-o", out + ".png"},
      {"scl", "pt", image},
      {"render", screen, screen, "-o", out + ".png"},
      {"convert", screen, screen, "-o", out + ".$c"},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliResult r = RunCli(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << "\n" << r.err;
    EXPECT_FALSE(r.err.empty()) << shown;
    EXPECT_TRUE(r.out.empty()) << shown;
    EXPECT_EQ(FolderListing(dir.path()), before) << shown;
  }
  EXPECT_EQ(ReadBytes(image), imageBefore);
}

// A word that is no command is named, with the command it comes nearest to
// or the list of commands; so is a missing command, at every level.
TEST(CliUsage, AWordThatIsNoCommandIsNamedWithTheNearestCommand) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"rendr", "x.scr"}, "\"rendr\" is no command; did you mean \"render\"?"},
      {{"cnovert"}, "\"cnovert\" is no command; did you mean \"convert\"?"},
      {{"imp"}, "\"imp\" is no command; did you mean \"import\"?"},
      {{"scl", "pt", "a.scl"}, "\"scl pt\" is no command; did you mean \"scl put\"?"},
      {{"trd", "lsit"}, "\"trd lsit\" is no command; did you mean \"trd list\"?"},
      {{"frobnicate"},
       "\"frobnicate\" is no command; the commands are info, render, convert, apply, trd, scl, import, export, tape or "
       "snap"},
      {{"trd", "zzz"}, "\"trd zzz\" is no command; the commands of trd are list, get, put or add"},
      {{"scl"}, "scl needs a command: list, get, put or add"},
      {{}, "a command is needed: info, render"},
      {{"x\x1b]0;t\x07"}, "\"x\\x1B]0;t\\x07\" is no command"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(std::string("kelmarin-cli: ") + c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.message;
  }
  // Help and options before a command are still the parser's.
  EXPECT_EQ(RunCli({"--help", "rendr"}).status, 0);
  EXPECT_EQ(RunCli({"trd", "--help"}).status, 0);
}

// Several results and an -o that ends as a file does: refused, nothing made;
// a trailing slash makes it a folder of that name.
TEST(CliUsage, SeveralInputsAndAFileNameForOutputAreRefused) {
  TempDir dir;
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(1)));
  WriteBytes(dir.file("b.scr"), ToBytes(PatternScreen(2)));
  const CliResult r = RunCli({"render", dir.file("a.scr"), dir.file("b.scr"), "-o", dir.file("two.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("several inputs need a folder; -o " + dir.file("two.png") + " names a file"), std::string::npos)
      << r.err;
  const CliResult gif = RunCli({"render", dir.file("a.scr"), dir.file("b.scr"), "-o", dir.file("two.gif")});
  EXPECT_EQ(gif.status, 2);
  EXPECT_NE(gif.err.find("several inputs need a folder"), std::string::npos) << gif.err;
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(3))));
  const CliResult screens = RunCli({"trd", "get", dir.file("d.trd"), "--screens", "-o", dir.file("all.scr")});
  EXPECT_EQ(screens.status, 2);
  EXPECT_NE(screens.err.find("several inputs need a folder"), std::string::npos) << screens.err;
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"a.scr", "b.scr", "d.trd"}));
  const CliResult folder = RunCli({"render", dir.file("a.scr"), dir.file("b.scr"), "-o", dir.file("two.png/")});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(FolderListing(dir.path() / "two.png"), (std::vector<std::string>{"a.png", "b.png"}));
  // A name without such an ending is still a folder to make.
  ASSERT_EQ(RunCli({"convert", dir.file("a.scr"), dir.file("b.scr"), "-o", dir.file("converted")}).status, 0);
  EXPECT_EQ(FolderListing(dir.path() / "converted"), (std::vector<std::string>{"a.$c", "b.$c"}));
}

// A picture or a screen for a terminal is refused before anything is read,
// with the way round it; --force-terminal writes it there.
TEST(CliUsage, BinaryOutputToATerminalIsRefusedUnlessForced) {
  TempDir dir;
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(1)));
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(3))));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"render", "a.scr", "-o", "-"},
                                             {"convert", "a.scr", "-o", "-"},
                                             {"apply", "invert", "a.scr", "-o", "-"},
                                             {"trd", "get", "d.trd", "pic", "-o", "-"}}) {
    SCOPED_TRACE(args[0]);
    const std::string shown = RunCliOnTerminal(args, dir.path());
    EXPECT_NE(shown.find("standard output is a terminal; send it to a file or a pipe, or give --force-terminal"),
              std::string::npos)
        << shown;
    std::vector<std::string> forced = args;
    forced.push_back("--force-terminal");
    const std::string written = RunCliOnTerminal(forced, dir.path());
    EXPECT_EQ(written.find("terminal"), std::string::npos) << written.substr(0, 200);
    EXPECT_GT(written.size(), 100u);
  }
  const std::string png = RunCliOnTerminal({"render", "a.scr", "-o", "-", "--force-terminal"}, dir.path());
  EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0);
  // Into a pipe or a file it goes without asking.
  EXPECT_EQ(RunCli({"render", dir.file("a.scr"), "-o", "-"}).status, 0);
}

// --quiet drops warnings, never failures.
TEST(CliUsage, QuietDropsWarningsAndKeepsFailures) {
  TempDir dir;
  Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(3)));
  WriteBytes(dir.file("d.trd"), image);
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(1)));
  const std::string notScreen = dir.file("d.trd") + ":small";
  const CliResult loud = RunCli({"render", notScreen, "-o", dir.file("loud.png")});
  EXPECT_EQ(loud.status, 0);
  EXPECT_NE(loud.err.find("warning:"), std::string::npos) << loud.err;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"render", "--quiet", notScreen, dir.file("gone.scr"), "-o", dir.file("out/")},
           {"apply", "invert", notScreen, dir.file("gone.scr"), "-q", "-o", dir.file("out2/")},
           {"trd", "get", dir.file("d.trd"), "small", "nothing", "-o", dir.file("out3/"), "--quiet"}}) {
    SCOPED_TRACE(args[0]);
    const CliResult quiet = RunCli(args);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err.find("warning"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.errLines(), 1) << quiet.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/small.png")));
  // Every command takes it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"info", "--quiet", dir.file("a.scr")},
                                             {"convert", "-q", dir.file("a.scr"), "-o", dir.file("c.$c")},
                                             {"import", "--quiet", dir.file("loud.png"), "-o", dir.file("i.scr")},
                                             {"trd", "list", "-q", dir.file("d.trd")},
                                             {"trd", "add", "-q", dir.file("d.trd"), dir.file("a.scr")}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
  }
}

TEST(CliInfo, FiguresOfBuiltFilesOfEveryKind) {
  TempDir dir;
  ScreenImage screen{};
  std::fill(screen.begin() + kAttributeStart, screen.end(), std::uint8_t{0x38});
  screen[AttributeOffset(0, 0)] = 0xC7;
  screen[AttributeOffset(1, 0)] = 0x49;
  screen[AttributeOffset(2, 0)] = 0x89;
  WriteBytes(dir.file("pic.scr"), ToBytes(screen));
  Bytes hobeta{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};
  hobeta.insert(hobeta.end(), screen.begin(), screen.end());
  WriteBytes(dir.file("pic.$c"), hobeta);
  Bytes badHobeta = hobeta;
  badHobeta[16] = 0;
  WriteBytes(dir.file("bad.$c"), badHobeta);
  Bytes image = ThreeFileTrdImage(ToBytes(screen));
  WriteBytes(dir.file("disk.trd"), image);
  image[2048 + 0xE4] = 9;
  WriteBytes(dir.file("odd.trd"), image);
  WriteBytes(dir.file("arc.scl"), SclArchiveBytes({{"splash", 'C', 16384, 6912, ToBytes(screen)}}));

  const QJsonArray reports =
      InfoJson({dir.file("pic.scr"), dir.file("pic.$c"), dir.file("bad.$c"), dir.file("disk.trd"), dir.file("odd.trd"),
                dir.file("arc.scl"), dir.file("disk.trd") + ":pic", dir.file("arc.scl") + ":#0"});
  ASSERT_EQ(reports.size(), 8);
  // Every key of every kind of report is in one style, snake_case.
  const std::function<void(const QJsonValue&, const QString&)> keysOf = [&](const QJsonValue& v, const QString& at) {
    if (v.isArray())
      for (const QJsonValue& element : v.toArray()) keysOf(element, at + "[]");
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      const QString key = it.key();  // one string: begin and end of two temporaries would not pair
      const bool snake = !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
      });
      EXPECT_TRUE(snake) << (at + "." + it.key()).toStdString();
      keysOf(it.value(), at + "." + it.key());
    }
  };
  keysOf(reports, "");
  const QJsonObject plain = reports[0].toObject();
  EXPECT_EQ(plain["format"].toString(), "screen");
  EXPECT_EQ(plain["attributes"]["distinct"].toInt(), 4);
  EXPECT_EQ(plain["attributes"]["ink_equals_paper"].toInt(), 2);
  EXPECT_EQ(plain["attributes"]["bright"].toInt(), 2);
  EXPECT_EQ(plain["attributes"]["flash"].toInt(), 2);
  EXPECT_TRUE(plain["valid"].toBool());

  const QJsonObject hob = reports[1].toObject();
  EXPECT_EQ(hob["format"].toString(), "hobeta");
  EXPECT_EQ(hob["header"]["name"].toString(), "pic     ");
  EXPECT_EQ(hob["header"]["type"].toString(), "C");
  EXPECT_EQ(hob["header"]["start"].toInt(), 16384);
  EXPECT_EQ(hob["header"]["length"].toInt(), 6912);
  EXPECT_EQ(hob["header"]["sectors"].toInt(), 27);
  EXPECT_EQ(hob["checksum"]["stored"].toInt(), 151 * 256 + 254);
  EXPECT_EQ(hob["checksum"]["computed"].toInt(), 151 * 256 + 254);
  EXPECT_EQ(hob["attributes"]["distinct"].toInt(), 4);
  EXPECT_TRUE(hob["valid"].toBool());
  EXPECT_FALSE(reports[2]["valid"].toBool());
  EXPECT_EQ(reports[2]["checksum"]["stored"].toInt(), 254);

  const QJsonObject trd = reports[3].toObject();
  EXPECT_EQ(trd["format"].toString(), "trd");
  EXPECT_EQ(trd["disk"]["type"].toInt(), 0x16);
  EXPECT_EQ(trd["disk"]["file_count"].toInt(), 3);
  EXPECT_EQ(trd["disk"]["free_sectors"].toInt(), 2544 - 30);
  EXPECT_EQ(trd["disk"]["first_free_track"].toInt(), 2);
  EXPECT_EQ(trd["disk"]["first_free_sector"].toInt(), 14);
  EXPECT_EQ(trd["disk"]["id"].toInt(), 0x10);
  EXPECT_EQ(trd["disk"]["label"].toString(), "FIXTURE ");
  ASSERT_EQ(trd["catalogue"].toArray().size(), 3);
  EXPECT_EQ(trd["catalogue"][1]["name"].toString(), "pic     ");
  EXPECT_EQ(trd["catalogue"][1]["track"].toInt(), 1);
  EXPECT_EQ(trd["catalogue"][1]["sector"].toInt(), 1);
  EXPECT_TRUE(trd["valid"].toBool());
  EXPECT_FALSE(reports[4]["valid"].toBool());
  EXPECT_EQ(reports[4]["problems"][0].toString(), "the disk info counts 9 files, the catalogue holds 3");

  const QJsonObject scl = reports[5].toObject();
  EXPECT_EQ(scl["format"].toString(), "scl");
  EXPECT_EQ(scl["checksum"]["stored"].toInteger(), scl["checksum"]["computed"].toInteger());
  EXPECT_EQ(scl["catalogue"][0]["length"].toInt(), 6912);
  EXPECT_TRUE(scl["valid"].toBool());

  EXPECT_EQ(reports[6]["format"].toString(), "trd-entry");
  EXPECT_EQ(reports[6]["entry"]["index"].toInt(), 1);
  EXPECT_EQ(reports[6]["attributes"]["distinct"].toInt(), 4);
  EXPECT_EQ(reports[7]["format"].toString(), "scl-entry");
  EXPECT_EQ(reports[7]["attributes"]["flash"].toInt(), 2);
}

TEST(CliInfo, TextReportNamesKindFiguresAndProblems) {
  TempDir dir;
  Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(2)));
  image[2048 + 0xE7] = 0x11;
  WriteBytes(dir.file("disk.trd"), image);
  const CliResult r = RunCli({"info", dir.file("disk.trd")});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : {": TRD image, 655360 bytes", "disk: type 0x16 (80 tracks, double-sided)",
                           "files: 3, deleted 0; free sectors 2514, first free track 2, sector 14",
                           "  1  pic       C  16384    6912       27      1       1", "problems: 1",
                           "- the TR-DOS id byte is 0x11, not 0x10"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(CliInfo, AFailingFileIsNamedAndTheOthersStillReported) {
  TempDir dir;
  WriteBytes(dir.file("short.scr"), Bytes(100, 0));
  WriteBytes(dir.file("good.scr"), ToBytes(PatternScreen(3)));
  WriteBytes(dir.file("tiny.$c"), Bytes(10, 0));
  std::filesystem::create_directory(dir.file("folder"));
  CliResult r;
  const QJsonArray reports = InfoJson({dir.file("short.scr"), dir.file("missing.scr"), dir.file("good.scr"),
                                       dir.file("folder"), dir.file("tiny.$c"), dir.file("good.scr") + ":#0"},
                                      &r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), 5) << r.err;
  for (const std::string& line : {dir.file("short.scr") + ": is not a screen, Hobeta, TRD or SCL file (100 bytes)",
                                  dir.file("missing.scr") + ": no such file", dir.file("folder") + ": is a folder",
                                  dir.file("tiny.$c") + ": is 10 bytes, too short for a Hobeta header",
                                  dir.file("good.scr") + ":#0: is a screen file, not a disk image"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  ASSERT_EQ(reports.size(), 6);
  EXPECT_EQ(reports[2]["format"].toString(), "screen");
  EXPECT_EQ(reports[0]["error"].toString().toStdString(), "is not a screen, Hobeta, TRD or SCL file (100 bytes)");
}

// The TR-DOS id byte alone does not make a disk image; a .trd name still
// has the file reported as one, with what is wrong with it.
TEST(CliInfo, TheIdByteAloneIsNoDiskImage) {
  TempDir dir;
  Bytes bytes(10000, 0);
  bytes[2048 + 0xE7] = 0x10;
  WriteBytes(dir.file("id.bin"), bytes);
  WriteBytes(dir.file("id.trd"), bytes);
  const CliResult bin = RunCli({"info", dir.file("id.bin")});
  EXPECT_EQ(bin.status, 1);
  EXPECT_NE(bin.err.find("id.bin: is not a screen, Hobeta, TRD or SCL file (10000 bytes)"), std::string::npos)
      << bin.err;
  const CliResult trd = RunCli({"info", dir.file("id.trd")});
  EXPECT_EQ(trd.status, 0) << trd.err;
  EXPECT_NE(trd.out.find("TRD image, 10000 bytes"), std::string::npos) << trd.out;
  EXPECT_NE(trd.out.find("the disk type 0x00 is none of 0x16-0x19"), std::string::npos) << trd.out;
}

TEST(CliInfo, OnATerminalTheProgressBarIsErasedBeforeEachReport) {
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(4)));
  // Enough inputs that the run outlasts the moment before the bar is shown.
  std::vector<std::string> args{"info"};
  args.insert(args.end(), 20000, "p.scr");
  const std::string shown = RunCliOnTerminal(args, dir.path());
  ASSERT_NE(shown.find("p.scr: screen file"), std::string::npos) << shown.substr(0, 200);
  std::size_t bars = 0;
  for (std::size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1)) {
    ++bars;
    // The bar ends with its count ("] 123/20000"); the next thing on the
    // terminal is its erasing, not a report written on after it.
    std::size_t end = shown.find("] ", at);
    ASSERT_NE(end, std::string::npos);
    end = shown.find_first_not_of("0123456789/", end + 2);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(shown.compare(end, 4, "\r\033[K"), 0) << shown.substr(at, 120);
    if (HasFailure()) break;
  }
  if (bars == 0) GTEST_SKIP() << "the run ended before the progress bar is shown";
}

TEST(CliInfo, CorpusFiguresAgreeWithTheCore) {
  KELMARIN_REQUIRE_CORPUS_DIR();
  std::vector<std::string> files;
  for (const char* kind : {"scr", "hobeta", "trd", "scl"})
    for (const auto& path : CorpusFiles(kind)) files.push_back(path.string());
  CliResult r;
  const QJsonArray reports = InfoJson(files, &r);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(reports.size(), static_cast<qsizetype>(files.size()));
  for (qsizetype i = 0; i < reports.size(); ++i) {
    const QJsonObject o = reports[i].toObject();
    const Bytes bytes = ReadBytes(files[i]);
    EXPECT_EQ(o["size"].toInteger(), static_cast<qint64>(bytes.size())) << files[i];
    if (bytes.size() == kScreenSize || bytes.size() == kScreenSize + 17) {
      const ScreenStatistics s = ComputeScreenStatistics(ToScreen(bytes, bytes.size() - kScreenSize));
      EXPECT_EQ(o["attributes"]["distinct"].toInt(), s.distinctAttributes) << files[i];
      EXPECT_EQ(o["attributes"]["flash"].toInt(), s.flashCells) << files[i];
      EXPECT_EQ(o["attributes"]["bright"].toInt(), s.brightCells) << files[i];
      EXPECT_EQ(o["attributes"]["ink_equals_paper"].toInt(), s.inkEqualsPaperCells) << files[i];
    }
  }
  // Figures the corpus notes give.
  auto report = [&](const std::string& name) -> const QJsonObject {
    for (qsizetype i = 0; i < reports.size(); ++i)
      if (std::filesystem::path(files[i]).filename() == name) return reports[i].toObject();
    return QJsonObject();
  };
  EXPECT_EQ(report("zximage_hwflash.scr")["attributes"]["flash"].toInt(), 495);
  EXPECT_EQ(report("cc999gfx.trd")["format"].toString(), "trd");
  EXPECT_EQ(report("cc999gfx.trd")["catalogue"].toArray().size(), 25);
  EXPECT_EQ(report("cc999gfx.trd")["disk"]["free_sectors"].toInt(), 1752);
  EXPECT_EQ(report("e96info2.trd")["disk"]["free_sectors"].toInt(), 2494);
  EXPECT_EQ(report("evo_256c-5.trd")["disk"]["deleted_count"].toInt(), 1);
  EXPECT_TRUE(report("evo_256c-5.trd")["catalogue"][0]["deleted"].toBool());
  EXPECT_FALSE(report("sp18.trd")["valid"].toBool());
  EXPECT_EQ(report("b2bf.scl")["checksum"]["stored"].toInteger(), 0x00324075);
  EXPECT_TRUE(report("b2bf.scl")["valid"].toBool());
  EXPECT_FALSE(report("pac-man.scl")["valid"].toBool());
  EXPECT_EQ(report("ayfx_playtest.scl")["trailing_bytes"].toInt(), 4);
  EXPECT_FALSE(report("lfm-trd.!B")["valid"].toBool());
  EXPECT_EQ(report("killerbean2.$c")["header"]["name"].toString(), "KILLER~1");
  EXPECT_TRUE(report("killerbean2.$c")["valid"].toBool());
  EXPECT_EQ(report("unreal_boot.$b")["header"]["type"].toString(), "B");
}

}  // namespace
}  // namespace kelmarin::testing
