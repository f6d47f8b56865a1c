// Work on many inputs in one call: entries chosen by pattern, several
// containers at once, input lists, the names results take in a folder,
// outputs kept by --no-clobber, several threads giving what one gives, and
// info's report made one input at a time.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "cli_runner.h"
#include "support/fault_injection.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

ScreenImage Numbered(int k) { return PatternScreen(static_cast<std::uint8_t>(40 + k)); }

// game.trd: LOADING, LOADER (screens), boot (BASIC) and a deleted screen;
// other.trd: LOADING and TITLE; pics.scl: SCREEN1 and SCREEN2.
struct Fixture {
  TempDir dir;
  Fixture() {
    Bytes game = BlankTrdImage();
    AppendTrdFile(game, "LOADING", 'C', 16384, 6912, 27, ToBytes(Numbered(1)));
    AppendTrdFile(game, "LOADER", 'C', 16384, 6912, 27, ToBytes(Numbered(2)));
    AppendTrdFile(game, "boot", 'B', 10, 200, 1, FilledBytes(200, 1));
    AppendTrdFile(game, "gone", 'C', 16384, 6912, 27, ToBytes(Numbered(3)));
    game[3 * 16] = 1;  // the last entry deleted
    WriteBytes(file("game.trd"), game);
    Bytes other = BlankTrdImage();
    AppendTrdFile(other, "LOADING", 'C', 16384, 6912, 27, ToBytes(Numbered(4)));
    AppendTrdFile(other, "TITLE", 'C', 16384, 6912, 27, ToBytes(Numbered(5)));
    WriteBytes(file("other.trd"), other);
    WriteBytes(file("pics.scl"), SclArchiveBytes({{"SCREEN1", 'C', 16384, 6912, ToBytes(Numbered(6))},
                                                  {"SCREEN2", 'C', 16384, 6912, ToBytes(Numbered(7))}}));
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  std::vector<std::string> Listing(const std::string& folder) const {
    if (!std::filesystem::is_directory(file(folder))) return {};
    return FolderListing(file(folder));
  }
};

using Names = std::vector<std::string>;

TEST(CliBatch, PatternsMatchAsTheShellMatchesNames) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"LOAD*", "LOADING", true}, {"*ING", "LOADING", true}, {"L*D*G", "LOADING", true},
      {"L*X*", "LOADING", false}, {"?", "", false},          {"*", "", true},
      {"[a-c]x", "bx", true},     {"[!a-c]x", "bx", false},  {"[^a-c]x", "dx", true},
      {"[]]", "]", true},         {"[!]]", "a", true},       {"[a-]", "-", true},
      {"[", "[", true},           {"[ab", "[ab", true},      {"\\*", "*", true},
      {"\\*", "a", false},        {"a\\", "a\\", true},      {"\xff*", "\xff\x01", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cli::MatchesPattern(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
  // Against the C library's matcher on random patterns of a small alphabet,
  // many stars included (a matcher that backtracks badly shows here too).
  std::mt19937 random(7);
  const std::string patternBytes = "ab*?[]!-", textBytes = "ab]!-";
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, text;
    for (std::size_t n = random() % 9; n > 0; --n) pattern += patternBytes[random() % patternBytes.size()];
    for (std::size_t n = random() % 9; n > 0; --n) text += textBytes[random() % textBytes.size()];
    ASSERT_EQ(cli::MatchesPattern(pattern, text), ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0)
        << "\"" << pattern << "\" on \"" << text << "\"";
  }
  EXPECT_FALSE(cli::MatchesPattern(std::string(60, '*') + "b", std::string(4000, 'a')));
}

TEST(CliBatch, PatternsChooseEntriesInEveryCommandThatTakesOne) {
  Fixture f;
  const std::string game = f.file("game.trd");
  struct Case {
    std::string selector;
    Names files;  // what convert writes into the folder
    int warnings;
  };
  const std::vector<Case> cases = {
      {"*", {"LOADER.scr", "LOADING.scr", "boot.scr"}, 1},
      {"#*", {"LOADER.scr", "LOADING.scr", "_one.scr", "boot.scr"}, 2},  // a deleted entry by index, as #N
      {"LOAD*", {"LOADER.scr", "LOADING.scr"}, 0},
      {"LOAD?NG", {"LOADING.scr"}, 0},
      {"[!L]*", {"boot.scr"}, 1},
      {"*.B", {"boot.scr"}, 1},
      {"LOADE[a-z]", {}, 0},  // ranges are of bytes: R is not in a-z
      {"LOADE[A-Z]", {"LOADER.scr"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const std::string out = "out" + std::to_string(&c - cases.data());
    const CliResult r = RunCli({"convert", game + ":" + c.selector, "-o", f.file(out), "--to", "scr"});
    EXPECT_EQ(f.Listing(out), c.files) << r.err;
    int warnings = 0;
    for (std::size_t at = r.err.find("warning:"); at != std::string::npos; at = r.err.find("warning:", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.warnings) << r.err;
    EXPECT_EQ(r.status, c.files.empty() ? 1 : 0) << r.err;
    if (c.files.empty()) {
      EXPECT_NE(r.err.find("matches \"" + c.selector + "\""), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(ReadBytes(f.file("out2/LOADER.scr")), ToBytes(Numbered(2)));

  // The same selection in render, apply, info and get; an SCL archive too.
  EXPECT_EQ(RunCli({"render", game + ":LOAD*", f.file("pics.scl") + ":*", "-o", f.file("png")}).status, 0);
  EXPECT_EQ(f.Listing("png"), (Names{"game_LOADER.png", "game_LOADING.png", "pics_SCREEN1.png", "pics_SCREEN2.png"}));
  EXPECT_EQ(RunCli({"apply", "invert", game + ":LOAD*", "-o", f.file("inv")}).status, 0);
  EXPECT_EQ(f.Listing("inv"), (Names{"LOADER.scr", "LOADING.scr"}));
  const CliResult info = RunCli({"info", game + ":LOAD*"});
  EXPECT_NE(info.out.find(game + ":#0: entry #0 \"LOADING.C\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(game + ":#1: entry #1 \"LOADER.C\""), std::string::npos) << info.out;
  EXPECT_EQ(RunCli({"trd", "get", game, "LOAD*", "-o", f.file("get")}).status, 0);
  EXPECT_EQ(f.Listing("get"), (Names{"LOADER.scr", "LOADING.scr"}));
  // In place: the image is rewritten once with every entry matched changed.
  const Bytes before = ReadBytes(game);
  const CliResult inPlace = RunCli({"apply", "invert", "--in-place", game + ":LOAD*", game + ":X*"});
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_NE(inPlace.err.find(game + ":X*: no entry of " + game + " matches \"X*\""), std::string::npos) << inPlace.err;
  const Bytes after = ReadBytes(game);
  const auto changedSectors = [&](std::size_t from, std::size_t sectors) {
    return !std::equal(before.begin() + from, before.begin() + from + sectors * 256, after.begin() + from);
  };
  EXPECT_TRUE(changedSectors(16 * 256, 27));       // LOADING, at track 1 sector 0
  EXPECT_TRUE(changedSectors(43 * 256, 27));       // LOADER
  EXPECT_FALSE(changedSectors(70 * 256, 1 + 27));  // boot and the deleted entry
  EXPECT_FALSE(changedSectors(0, 16));             // the catalogue and the disk info
}

TEST(CliBatch, SeveralContainersInOneCallNameResultsAfterTheContainerAndTheEntry) {
  Fixture f;
  const std::string game = f.file("game.trd"), other = f.file("other.trd");
  CliResult r = RunCli({"trd", "get", game, other, "LOADING", "-o", f.file("both")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(f.Listing("both"), (Names{"game_LOADING.scr", "other_LOADING.scr"}));
  EXPECT_EQ(ReadBytes(f.file("both/game_LOADING.scr")), ToBytes(Numbered(1)));
  EXPECT_EQ(ReadBytes(f.file("both/other_LOADING.scr")), ToBytes(Numbered(4)));

  // An entry missing from one image fails there; the other is still taken.
  r = RunCli({"trd", "get", game, other, "TITLE", "-o", f.file("title")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(game + ":TITLE: "), std::string::npos) << r.err;
  EXPECT_EQ(f.Listing("title"), (Names{"other_TITLE.scr"}));
  // IMAGE:ENTRY takes one image's entry beside the other image's screens.
  r = RunCli({"trd", "get", other, game + ":boot", "--screens", "-o", f.file("mixed")});
  EXPECT_EQ(f.Listing("mixed"), (Names{"game_boot.scr", "other_LOADING.scr", "other_TITLE.scr"})) << r.err;

  // list: each table after its file's name; in JSON an array of the one-image objects.
  r = RunCli({"trd", "list", game, other});
  EXPECT_EQ(r.status, 0);
  const std::size_t second = r.out.find("\n\n" + other + ":\n");
  EXPECT_EQ(r.out.rfind(game + ":\n", 0), 0u) << r.out;
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TITLE", second), std::string::npos);
  r = RunCli({"trd", "list", "--json", game, f.file("missing.trd"), other});
  EXPECT_EQ(r.status, 1);
  const QJsonArray lists = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
  ASSERT_EQ(lists.size(), 3) << r.out;
  EXPECT_EQ(lists[0]["catalogue"].toArray().size(), 4);
  EXPECT_TRUE(lists[1]["error"].isString());
  EXPECT_EQ(lists[2]["catalogue"][1]["name"].toString(), "TITLE   ");
  // One image keeps its single object.
  r = RunCli({"trd", "list", "--json", other});
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).isObject()) << r.out;
}

TEST(CliBatch, InputListsComeOneALineOrNulSeparatedFromAFileOrStandardInput) {
  Fixture f;
  for (int k = 0; k < 3; ++k) WriteBytes(f.file("s" + std::to_string(k) + ".scr"), ToBytes(Numbered(k)));
  const std::string lines = f.file("list.txt");
  WriteBytes(lines, [&] {
    const std::string text = f.file("s0.scr") + "\r\n\n" + f.file("game.trd") + ":LOAD*\n" + f.file("s1.scr");
    return Bytes(text.begin(), text.end());
  }());
  const std::string nul = f.file("list.nul");
  {
    std::ofstream out(nul, std::ios::binary);
    // A name with a line break in it is one input of a NUL-separated list.
    out << f.file("s2.scr") << '\0' << f.file("odd\nname.scr") << '\0';
  }
  WriteBytes(f.file("odd\nname.scr"), ToBytes(Numbered(9)));

  CliResult r = RunCli({"convert", f.file("s2.scr"), "--inputs", lines, "-o", f.file("a"), "--to", "scr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(f.Listing("a"), (Names{"LOADER.scr", "LOADING.scr", "s0.scr", "s1.scr", "s2.scr"}));
  r = RunCli({"render", "--inputs", "-", "-0", "-o", f.file("b")}, nul);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(f.Listing("b"), (Names{"odd_name.png", "s2.png"}));
  std::ofstream(f.file("images")) << f.file("game.trd") << '\n' << f.file("other.trd") << '\n';
  r = RunCli({"trd", "list", "--inputs", "-"}, f.file("images"));
  EXPECT_NE(r.out.find(f.file("other.trd") + ":\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("TITLE"), std::string::npos) << r.err;

  // trd add takes its screens from a list as well.
  std::ofstream(f.file("adds")) << f.file("s0.scr") << '\n' << f.file("s1.scr") << '\n';
  EXPECT_EQ(RunCli({"trd", "add", f.file("other.trd"), "--inputs", f.file("adds")}).status, 0);
  r = RunCli({"trd", "list", f.file("other.trd")});
  EXPECT_NE(r.out.find("  2  s0 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  3  s1 "), std::string::npos) << r.out;

  // Usage errors: nothing to read, a list that cannot be read, - twice, -0 alone.
  WriteBytes(f.file("empty"), Bytes{});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "--inputs", f.file("empty")},
                                               std::vector<std::string>{"info", "--inputs", f.file("absent")},
                                               std::vector<std::string>{"info", "-", "--inputs", "-"},
                                               std::vector<std::string>{"info", "-0", f.file("s0.scr")}}) {
    const CliResult bad = RunCli(args);
    EXPECT_EQ(bad.status, 2) << args[1] << " " << bad.err;
  }
}

// More bytes of names than one command line may carry: the list has no limit.
TEST(CliBatch, FortyThousandAbsolutePathsGoThroughAList) {
  TempDir dir;
  std::string folder = dir.path().string();
  for (int level = 0; level < 4; ++level) folder += "/" + std::string(40, static_cast<char>('a' + level));
  std::filesystem::create_directories(folder);
  const std::string screen = folder + "/s.scr";
  WriteBytes(screen, ToBytes(Numbered(0)));
  constexpr int kCount = 40000;
  {
    std::ofstream list(dir.file("list"), std::ios::binary);
    for (int i = 0; i < kCount; ++i) list << screen << '\0';
  }
  ASSERT_GT(std::filesystem::file_size(dir.file("list")), std::size_t{2} << 20);  // beyond ARG_MAX's usual 2 MiB
  const CliResult r = RunCli({"info", "--inputs", "-", "-0"}, dir.file("list"));
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  int reports = 0;
  for (std::size_t at = r.out.find("problems: none"); at != std::string::npos;
       at = r.out.find("problems: none", at + 1))
    ++reports;
  EXPECT_EQ(reports, kCount);
}

TEST(CliBatch, NameTemplatesFillTheirFieldsAndRefuseUnknownOnes) {
  Fixture f;
  WriteBytes(f.file("t.scr"), ToBytes(Numbered(0)));
  struct Case {
    std::string nameTemplate;
    Names files;  // for t.scr, then other.trd:TITLE
  };
  const std::vector<Case> cases = {
      {"{name}", {"TITLE.scr", "t.scr"}},
      {"{base}-{n}", {"other-2.scr", "t-1.scr"}},
      {"{container}{entry}{index}", {"_.scr", "otherTITLE1.scr"}},  // all empty for a file: the safe name "_"
      {"{{x}}-{name}", {"{x}-TITLE.scr", "{x}-t.scr"}},
      {"a/b-{name}", {"a_b-TITLE.scr", "a_b-t.scr"}},  // a slash stays in the folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameTemplate);
    const std::string out = "n" + std::to_string(&c - cases.data());
    const CliResult r = RunCli({"convert", f.file("t.scr"), f.file("other.trd") + ":TITLE", "-o", f.file(out), "--to",
                                "scr", "--name", c.nameTemplate});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(f.Listing(out), c.files);
  }
  for (const std::string bad : {"{nmae}", "{name", "name}"}) {
    const CliResult r = RunCli({"render", f.file("t.scr"), "-o", f.file("bad/"), "--name", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--name " + bad + ": "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f.file("bad")));
  }
  // --name is for a folder.
  EXPECT_EQ(RunCli({"render", f.file("t.scr"), "-o", f.file("one.png"), "--name", "x"}).status, 2);
}

TEST(CliBatch, ACollisionNamesBothSourcesAndNoClobberKeepsWhatExists) {
  Fixture f;
  const std::string game = f.file("game.trd");
  CliResult r = RunCli({"trd", "get", game, "LOAD*", "-o", f.file("c"), "--name", "same"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(game + ":#1: " + f.file("c") +
                       "/same.scr was written already by an earlier input of this run (" + game + ":#0)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadBytes(f.file("c/same.scr")), ToBytes(Numbered(1)));

  // -n: what exists stays, the rest is written, exit 0 and one line for each kept.
  std::filesystem::create_directory(f.file("k"));
  WriteBytes(f.file("k/LOADING.png"), Bytes{1, 2, 3});
  std::filesystem::create_symlink(f.file("nowhere"), f.file("k/LOADER.png"));
  r = RunCli({"render", game + ":LOAD*", f.file("other.trd") + ":TITLE", "-o", f.file("k"), "-n", "--name", "{entry}"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.errLines(), 2) << r.err;
  EXPECT_NE(r.err.find(f.file("k") + "/LOADING.png exists; kept as it is (--no-clobber)"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(f.file("k/LOADING.png")), (Bytes{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::is_symlink(f.file("k/LOADER.png")));
  EXPECT_FALSE(std::filesystem::exists(f.file("nowhere")));
  EXPECT_GT(std::filesystem::file_size(f.file("k/TITLE.png")), 0u);
  // A single output file is kept the same way.
  r = RunCli({"render", game + ":LOADING", "-o", f.file("k/LOADING.png"), "-n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errLines(), 1) << r.err;
  EXPECT_EQ(ReadBytes(f.file("k/LOADING.png")), (Bytes{1, 2, 3}));

  // A quiet run notes nothing; its failures are still told.
  r = RunCli({"render", game + ":LOADING", f.file("missing.scr"), "-o", f.file("k"), "-n", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("kept as it is"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.scr"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(f.file("k/LOADING.png")), (Bytes{1, 2, 3}));
}

// Any number of threads: the same files, the same messages in the same order,
// the same exit status, and the same system calls of the batch writer.
TEST(CliBatch, SeveralThreadsGiveWhatOneGivesInInputOrder) {
  Fixture f;
  std::vector<std::string> inputs;
  for (int k = 0; k < 40; ++k) {
    const std::string name = f.file("s" + std::to_string(k) + ".scr");
    if (k % 7 != 3) WriteBytes(name, ToBytes(RandomScreen(static_cast<unsigned>(k))));  // every 7th missing
    inputs.push_back(name);
    if (k == 20) inputs.push_back(f.file("game.trd") + ":*");  // a warning among them
  }
  const auto run = [&](const std::string& command, const std::string& jobs, const std::string& out) {
    std::vector<std::string> args{command};
    if (command == "apply") args.push_back("invert");
    args.insert(args.end(), inputs.begin(), inputs.end());
    for (const char* a : {"-o", "", "-j", ""}) args.emplace_back(a);
    args[args.size() - 3] = f.file(out);
    args.back() = jobs;
    return RunCli(args);
  };
  for (const std::string command : {"render", "apply", "convert"}) {
    SCOPED_TRACE(command);
    const CliResult one = run(command, "1", command + "1");
    ASSERT_EQ(one.status, 1);
    ASSERT_EQ(one.errLines(), 6 + 1) << one.err;
    for (const std::string jobs : {"4", "0"}) {
      const CliResult many = run(command, jobs, command + jobs);
      EXPECT_EQ(many.status, one.status);
      std::string expected = one.err;
      for (std::size_t at; (at = expected.find(command + "1/")) != std::string::npos;)
        expected.replace(at, command.size() + 2, command + jobs + "/");
      EXPECT_EQ(many.err, expected);
      const Names files = f.Listing(command + "1");
      ASSERT_EQ(f.Listing(command + jobs), files);
      for (const std::string& name : files)
        EXPECT_EQ(ReadBytes(f.file(command + jobs + "/" + name)), ReadBytes(f.file(command + "1/" + name))) << name;
    }
  }

  // import reads pictures: those render made, with a missing one among them.
  std::vector<std::string> pictures;
  for (const std::string& name : f.Listing("render1")) pictures.push_back(f.file("render1/" + name));
  pictures.insert(pictures.begin() + 3, f.file("absent.png"));
  const auto import = [&](const std::string& jobs) {
    std::vector<std::string> args{"import"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    for (const std::string& a : {std::string("-o"), f.file("import"), std::string("-j"), jobs}) args.push_back(a);
    std::filesystem::remove_all(f.file("import"));
    const CliResult r = RunCli(args);
    std::vector<Bytes> made;
    for (const std::string& name : f.Listing("import")) made.push_back(ReadBytes(f.file("import/" + name)));
    return std::make_pair(r.status, std::make_pair(r.err, made));
  };
  const auto importedOnce = import("1");
  EXPECT_EQ(importedOnce.first, 1);
  EXPECT_EQ(importedOnce.second.second.size(), pictures.size() - 1);
  EXPECT_EQ(import("4"), importedOnce);

  // The batch writer's calls, in process: the same order of create, write,
  // one sync, rename and folder sync with four threads as with one.
  const auto calls = [&](const std::string& jobs) {
    std::filesystem::remove_all(f.file("calls"));
    std::vector<std::string> args{"kelmarin-cli",
                                  "render",
                                  f.file("s0.scr"),
                                  f.file("s1.scr"),
                                  f.file("s2.scr"),
                                  f.file("game.trd") + ":LOAD*",
                                  "-o",
                                  f.file("calls"),
                                  "-j",
                                  jobs};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return CallsText(CallsOf([&] { return cli::RunCommandLine(static_cast<int>(args.size()), argv.data()); }));
  };
  const std::string single = calls("1");
  EXPECT_EQ(calls("4"), single);
  EXPECT_NE(single.find("rename"), std::string::npos) << single;
}

TEST(CliBatch, InfoStreamsOneValidDocumentWithFailuresInTheirPlaces) {
  Fixture f;
  WriteBytes(f.file("t.scr"), ToBytes(Numbered(0)));
  const CliResult r = RunCli({"info", "--json", f.file("t.scr"), f.file("absent.scr"), f.file("game.trd") + ":LOAD*",
                              f.file("game.trd") + ":X*", f.file("pics.scl")});
  EXPECT_EQ(r.status, 1);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  const QJsonArray reports = doc.array();
  ASSERT_EQ(reports.size(), 6);
  const std::vector<std::pair<std::string, bool>> expected = {{"t.scr", true},        {"absent.scr", false},
                                                              {"game.trd:#0", true},  {"game.trd:#1", true},
                                                              {"game.trd:X*", false}, {"pics.scl", true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QJsonObject report = reports[static_cast<qsizetype>(i)].toObject();
    EXPECT_EQ(report["file"].toString().toStdString(), f.file(expected[i].first));
    EXPECT_EQ(report.contains("error"), !expected[i].second) << i;
  }
  // Laid out as a document printed whole is.
  EXPECT_EQ(r.out.substr(0, 6), "[\n  {\n");
  EXPECT_EQ(r.out.substr(r.out.size() - 6), "  }\n]\n");
}

}  // namespace
}  // namespace kelmarin::testing
