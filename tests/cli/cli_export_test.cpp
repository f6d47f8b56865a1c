// export: every form read back by the program that would take it in a
// build (assembled by pasmo and by z80asm, compiled by the C compiler,
// parsed as BASIC DATA lines) and compared with the bytes the screen holds
// in the order asked for.
#include <sstream>

#include "cli_runner.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

// Runs a program found on PATH with stdout to outPath; its exit status, or -1.
int RunTool(const std::vector<std::string>& args, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int result = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

bool ToolPresent(const std::string& name) {
  TempDir dir;
  return RunTool({"sh", "-c", "command -v " + name}, dir.file("out")) == 0;
}

#define KELMARIN_REQUIRE_TOOLS()                                                                      \
  do {                                                                                                \
    for (const char* tool : {"pasmo", "z80asm", "cc"})                                                \
      if (!ToolPresent(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh adds it)"; \
  } while (0)

// A screen whose pixel line y holds the values Pixel(y, c) from the left,
// put in place through the model's line offsets, so that the expected
// bytes of any order follow from y and c alone.
std::uint8_t Pixel(int y, int c) { return static_cast<std::uint8_t>(y * 7 + c * 31 + (y >> 3)); }
std::uint8_t Attribute(int row, int c) { return static_cast<std::uint8_t>(row * 13 + c * 5 + 0x80); }

ScreenImage KnownScreen() {
  ScreenImage screen{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int c = 0; c < kScreenColumns; ++c) screen[PixelLineOffset(y) + c] = Pixel(y, c);
  for (int row = 0; row < kScreenRows; ++row)
    for (int c = 0; c < kScreenColumns; ++c) screen[AttributeOffset(c, row)] = Attribute(row, c);
  return screen;
}

struct Rect {
  int col, row, width, height;
};

Bytes Expected(const ScreenImage& screen, const Rect& r, const std::string& data, bool display) {
  Bytes bytes;
  if (data != "attributes") {
    if (display) bytes.insert(bytes.end(), screen.begin(), screen.begin() + kBitmapSize);
    else
      for (int y = r.row * 8; y < (r.row + r.height) * 8; ++y)
        for (int c = r.col; c < r.col + r.width; ++c) bytes.push_back(Pixel(y, c));
  }
  if (data != "pixels")
    for (int row = r.row; row < r.row + r.height; ++row)
      for (int c = r.col; c < r.col + r.width; ++c) bytes.push_back(Attribute(row, c));
  return bytes;
}

// The values of BASIC DATA lines, checked to be numbered from start by step
// and to hold only bytes; a line that is not "N DATA v,v,..." fails the test.
Bytes ParseBasicData(const std::string& text, int start, int step) {
  Bytes values;
  std::istringstream lines(text);
  int expectedLine = start;
  for (std::string line; std::getline(lines, line); expectedLine += step) {
    std::istringstream words(line);
    int number = -1;
    std::string keyword;
    words >> number >> keyword;
    EXPECT_EQ(number, expectedLine) << line;
    EXPECT_LE(number, 9999) << line;
    EXPECT_EQ(keyword, "DATA") << line;
    for (;;) {
      int value = -1;
      words >> value;
      EXPECT_TRUE(words || words.eof()) << "not a number list: " << line;
      EXPECT_TRUE(value >= 0 && value <= 255) << line;
      values.push_back(static_cast<std::uint8_t>(value));
      char comma = 0;
      if (!(words >> comma)) break;
      EXPECT_EQ(comma, ',') << line;
    }
  }
  return values;
}

TEST(CliExport, EveryFormReadsBackAsTheScreensBytesInTheOrderAsked) {
  KELMARIN_REQUIRE_TOOLS();
  TempDir dir;
  const ScreenImage screen = KnownScreen();
  const std::string pic = dir.file("pic.scr");
  WriteBytes(pic, ToBytes(screen));
  struct Case {
    const char* cells;  // "" for the whole screen
    const char* order;  // "" for the default
    const char* data;
    Rect rect;
    bool display;
  };
  const Case cases[] = {
      {"", "", "both", {0, 0, 32, 24}, true},
      {"", "linear", "both", {0, 0, 32, 24}, false},
      {"", "display", "pixels", {0, 0, 32, 24}, true},
      {"", "linear", "attributes", {0, 0, 32, 24}, false},
      {"28,20,4,4", "", "both", {28, 20, 4, 4}, false},        // the bottom right corner
      {"0,7,32,2", "linear", "pixels", {0, 7, 32, 2}, false},  // full width, across two thirds
      {"31,23,1,1", "", "both", {31, 23, 1, 1}, false},
      {"0,0,1,1", "", "attributes", {0, 0, 1, 1}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("cells '") + c.cells + "' order '" + c.order + "' data " + c.data);
    const Bytes expected = Expected(screen, c.rect, c.data, c.display);
    const std::string base = dir.file("out" + std::to_string(++n));
    auto exportTo = [&](const std::string& path, std::vector<std::string> more) {
      std::vector<std::string> args{"export", pic, "-o", path, "--data", c.data};
      if (*c.cells) args.insert(args.end(), {"--cells", c.cells});
      if (*c.order) args.insert(args.end(), {"--order", c.order});
      args.insert(args.end(), more.begin(), more.end());
      const CliResult r = RunCli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
    };

    exportTo(base + ".bin", {});
    EXPECT_EQ(ReadBytes(base + ".bin"), expected) << "binary";

    const std::string symbol = "pic_" + std::to_string(n);
    exportTo(base + ".asm", {"--symbol", symbol, "--directive", n % 2 ? "defb" : "db"});
    ASSERT_EQ(RunTool({"pasmo", base + ".asm", base + ".pasmo"}, base + ".log"), 0) << ReadText(base + ".asm");
    EXPECT_EQ(ReadBytes(base + ".pasmo"), expected) << "pasmo";
    ASSERT_EQ(RunTool({"z80asm", "-o", base + ".z80asm", base + ".asm"}, base + ".log"), 0);
    EXPECT_EQ(ReadBytes(base + ".z80asm"), expected) << "z80asm";

    // The array compiled as C, strictly, and its bytes printed by the program.
    exportTo(base + ".c", {"--symbol", symbol, "--per-line", std::to_string(n * 3)});
    WriteBytes(base + "_main.c",
               BytesOf("#include <stdio.h>\n#include \"" + base + ".c\"\nint main(void) {\n  return fwrite(" + symbol +
                       ", 1, sizeof " + symbol + ", stdout) != sizeof " + symbol + ";\n}\n"));
    ASSERT_EQ(RunTool({"cc", "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Werror", "-o", base + "_print",
                       base + "_main.c"},
                      base + ".log"),
              0)
        << ReadText(base + ".c");
    ASSERT_EQ(RunTool({base + "_print"}, base + ".printed"), 0);
    EXPECT_EQ(ReadBytes(base + ".printed"), expected) << "C";

    exportTo(base + ".bas", {"--start", std::to_string(n), "--step", "2"});
    EXPECT_EQ(ParseBasicData(ReadText(base + ".bas"), n, 2), expected) << "BASIC";
  }
}

TEST(CliExport, StandardOutputAndDiskEntriesWork) {
  TempDir dir;
  const ScreenImage screen = KnownScreen();
  WriteBytes(dir.file("disk.trd"), ThreeFileTrdImage(ToBytes(screen)));
  const Bytes corner = Expected(screen, {2, 3, 4, 5}, "both", false);
  const CliResult binary =
      RunCli({"export", dir.file("disk.trd") + ":pic", "--cells", "2,3,4,5", "-o", "-", "--form", "binary"});
  ASSERT_EQ(binary.status, 0) << binary.err;
  EXPECT_EQ(BytesOf(binary.out), corner);
  // Standard input to standard output, the numbering and line length as asked.
  WriteBytes(dir.file("pic.scr"), ToBytes(screen));
  const CliResult basic =
      RunCli({"export", "-", "-o", "-", "--form", "basic", "--per-line", "64", "--start", "1", "--step", "9"},
             dir.file("pic.scr"));
  ASSERT_EQ(basic.status, 0) << basic.err;
  EXPECT_EQ(ParseBasicData(basic.out, 1, 9), ToBytes(screen));
  EXPECT_EQ(std::count(basic.out.begin(), basic.out.end(), '\n'), 6912 / 64);
  // The whole screen with the default layout: 432 lines of 16, the last at 4320.
  const CliResult defaults = RunCli({"export", dir.file("pic.scr"), "-o", "-", "--form", "basic"});
  EXPECT_EQ(ParseBasicData(defaults.out, 10, 10), ToBytes(screen));
  EXPECT_NE(defaults.out.find("\n4320 DATA "), std::string::npos);
}

TEST(CliExport, BadRequestsExitTwoSayWhyAndWriteNothing) {
  TempDir dir;
  const std::string pic = dir.file("pic.scr");
  WriteBytes(pic, ToBytes(PatternScreen(3)));
  const std::string out = dir.file("out.asm");
  struct Case {
    std::vector<std::string> more;
    const char* says;
  };
  const Case cases[] = {
      {{"--cells", "1,2,3"}, "COL,ROW,WIDTH,HEIGHT"},
      {{"--cells", "a,b,c,d"}, "COL,ROW,WIDTH,HEIGHT"},
      {{"--cells", "30,0,3,1"}, "right edge"},
      {{"--cells", "0,22,1,3"}, "bottom edge"},
      {{"--cells", "0,0,0,5"}, "at least one"},
      {{"--cells", "0,0,4,4", "--order", "display"}, "linear order"},
      {{"--symbol", "ld"}, "reserved word of Z80 assembler"},
      {{"--symbol", "2pic"}, "not an identifier"},
      {{"--form", "c", "--symbol", "int"}, "reserved word of C"},
      {{"--form", "c", "--symbol", "my pic"}, "not an identifier"},
      {{"--form", "pascal"}, "pascal"},
      {{"--form", "basic", "--per-line", "4"}, "past the last line number 9999"},
      {{"--form", "basic", "--start", "0"}, "1 to 9999"},
      {{"--per-line", "0"}, "--per-line takes 1 to 64"},
      {{"--form", "binary", "--symbol", "pic"}, "--symbol is for"},
      {{"--form", "c", "--directive", "defb"}, "--directive is for"},
      {{"--start", "5"}, "--start and --step are for"},
      {{"--directive", "dw"}, "dw"},
      {{"--data", "ink"}, "ink"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"export", pic, "-o", out};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
  }
  // No form to be told from the output's name.
  for (const std::string& target : {dir.file("out.txt"), std::string("-")}) {
    const CliResult r = RunCli({"export", pic, "-o", target});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("give --form asm|c|basic|binary"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The screen itself is never written over, and a folder takes no export.
  const CliResult over = RunCli({"export", pic, "-o", pic, "--form", "binary"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("is an input"), std::string::npos) << over.err;
  EXPECT_EQ(ReadBytes(pic), ToBytes(PatternScreen(3)));
  const CliResult folder = RunCli({"export", pic, "-o", dir.path().string() + "/", "--form", "binary"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("export writes one file"), std::string::npos) << folder.err;
  const CliResult missing = RunCli({"export", dir.file("none.scr"), "-o", out});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliExport, HelpNamesEveryOptionAndShowsEachForm) {
  const CliResult help = RunCli({"export", "--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* option :
       {"--output", "--form", "--data", "--order", "--cells", "--symbol", "--directive", "--per-line", "--start",
        "--step", "db $00,$1F", "const unsigned char pic[2]", "10 DATA 0,31"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kelmarin::testing
