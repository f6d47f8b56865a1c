// The command line's conventions, tried on the built program as a user
// would: --version, "-" for standard input and output, operands and names
// checked rather than guessed, a warning for an entry that is not a screen,
// the missing operation list named, and names shown safely by info.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_runner.h"
#include "display/picture.h"
#include "ops/bitmap.h"
#include "ops/byte_ops.h"
#include "png_decode.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

const char* const kOperationNames[] = {"optimize-old", "optimize-vortak", "invert",        "contour", "mask",
                                       "mirror-h",     "mirror-v",        "replace:B1:B2", "xor:B2",  "both:B1:B2"};

TEST(CliConventions, VersionPrintsTheProjectVersion) {
  const CliResult r = RunCli({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("kelmarin-cli ") + KELMARIN_VERSION + "\n");
  EXPECT_NE(RunCli({"--help"}).out.find("--version"), std::string::npos);
}

TEST(CliConventions, DashIsStandardInputAndStandardOutput) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(41);
  WriteBytes(dir.file("x.scr"), ToBytes(screen));
  ASSERT_EQ(RunCli({"convert", dir.file("x.scr"), "-o", dir.file("x.$c")}).status, 0);

  // render x.scr -o - | ...: the PNG on stdout is the renderer's picture.
  const CliResult png = RunCli({"render", dir.file("x.scr"), "-o", "-", "--scale", "1"});
  ASSERT_EQ(png.status, 0) << png.err;
  const DecodedPng decoded = DecodePngBytes(Bytes(png.out.begin(), png.out.end()));
  ASSERT_TRUE(decoded.ok);
  PictureWork work;
  Canvas expected;
  RenderPicture(screen, PictureOptions{PictureView::Normal, 1, false, 0}, work, expected);
  EXPECT_EQ(decoded.pixels, expected.pixels);
  EXPECT_FALSE(std::filesystem::exists(dir.file("-")));

  // convert - -o out.$c < x.scr, and a Hobeta file read from stdin.
  const CliResult in = RunCli({"convert", "-", "-o", dir.file("out.$c")}, dir.file("x.scr"));
  ASSERT_EQ(in.status, 0) << in.err;
  const Bytes out = ReadBytes(dir.file("out.$c"));
  ASSERT_EQ(out.size(), kScreenSize + 17);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "out     C");
  EXPECT_EQ(ToScreen(out, 17), screen);
  const CliResult back = RunCli({"convert", "-", "-o", "-"}, dir.file("x.$c"));
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(Bytes(back.out.begin(), back.out.end()), ToBytes(screen));
  // Plain to stdout becomes Hobeta, named after standard input, as into a folder.
  const CliResult toHobeta = RunCli({"convert", "-", "-o", "-"}, dir.file("x.scr"));
  ASSERT_EQ(toHobeta.status, 0) << toHobeta.err;
  ASSERT_EQ(toHobeta.out.size(), kScreenSize + 17);
  EXPECT_EQ(toHobeta.out.substr(0, 9), "stdin   C");

  // apply keeps the format; info and trd add read stdin too.
  const CliResult applied = RunCli({"apply", "invert", "-", "-o", "-"}, dir.file("x.scr"));
  ASSERT_EQ(applied.status, 0) << applied.err;
  ScreenImage inverted = screen;
  InvertScreen(inverted);
  EXPECT_EQ(Bytes(applied.out.begin(), applied.out.end()), ToBytes(inverted));
  EXPECT_NE(RunCli({"info", "-"}, dir.file("x.$c")).out.find("-: Hobeta file, 6929 bytes"), std::string::npos);
  WriteBytes(dir.file("d.trd"), BlankTrdImage());
  ASSERT_EQ(RunCli({"trd", "add", dir.file("d.trd"), "-", "--name", "PIPED"}, dir.file("x.scr")).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("d.trd")).at(0), 'P');

  // Several results cannot share stdout; stdin is not changed in place.
  const CliResult several = RunCli({"convert", dir.file("x.scr"), dir.file("x.$c"), "-o", "-"});
  EXPECT_EQ(several.status, 2);
  EXPECT_NE(several.err.find("-o - writes one result"), std::string::npos) << several.err;
  EXPECT_TRUE(several.out.empty());
  const CliResult inPlace = RunCli({"apply", "invert", "--in-place", "-"}, dir.file("x.scr"));
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_NE(inPlace.err.find("standard input cannot be changed in place"), std::string::npos) << inPlace.err;
  // Standard input that is not a screen is named as such.
  WriteBytes(dir.file("short"), Bytes(100, 0));
  const CliResult shortInput = RunCli({"render", "-", "-o", dir.file("s.png")}, dir.file("short"));
  EXPECT_EQ(shortInput.status, 1);
  EXPECT_NE(shortInput.err.find("standard input is not a screen: 100 bytes"), std::string::npos) << shortInput.err;
}

TEST(CliConventions, OperandsAreTakenInTheEditorsFormsAndNothingElse) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(42);
  WriteBytes(dir.file("p.scr"), ToBytes(screen));
  struct Accepted {
    const char* operation;
    std::uint8_t b2;
  };
  for (const Accepted c : {Accepted{"xor:$47", 0x47}, Accepted{"xor:%111000", 0x38}, Accepted{"xor:+64", 64},
                           Accepted{"xor:-1", 255}, Accepted{"xor:200", 200}, Accepted{"xor:$fF", 255}}) {
    const CliResult r = RunCli({"apply", c.operation, dir.file("p.scr"), "-o", dir.file("o.scr")});
    ASSERT_EQ(r.status, 0) << c.operation << ": " << r.err;
    ScreenImage expected = screen;
    ApplyByteOperation(expected, static_cast<int>(ByteOperation::Xor), 0, c.b2);
    EXPECT_EQ(ReadBytes(dir.file("o.scr")), ToBytes(expected)) << c.operation;
  }
  std::filesystem::remove(dir.file("o.scr"));
  struct Refused {
    const char* operation;
    const char* named;  // what the message quotes
  };
  for (const Refused c : {Refused{"xor:zz", "\"zz\""}, Refused{"xor:12abc", "\"12abc\""}, Refused{"xor:300", "\"300\""},
                          Refused{"replace:1:", "\"\""}, Refused{"ink:$:1", "\"$\""}, Refused{"12abc", "\"12abc\""}}) {
    const CliResult r = RunCli({"apply", c.operation, dir.file("p.scr"), "-o", dir.file("o.scr")});
    EXPECT_EQ(r.status, 2) << c.operation;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.operation << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.scr"))) << c.operation;
  }
}

TEST(CliConventions, ACatalogueNameIsEightOneByteCharactersAtMost) {
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(43)));
  WriteBytes(dir.file("d.trd"), BlankTrdImage());
  const Bytes image = ReadBytes(dir.file("d.trd"));
  for (const char* name : {"verylongname", "ninechars", "caf\xC3\xA9", "tab\there"}) {
    const CliResult r = RunCli({"trd", "add", dir.file("d.trd"), dir.file("p.scr"), "--name", name});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_NE(r.err.find("--name"), std::string::npos) << name << ": " << r.err;
    EXPECT_EQ(ReadBytes(dir.file("d.trd")), image) << name;
  }
  EXPECT_NE(RunCli({"trd", "add", dir.file("d.trd"), dir.file("p.scr"), "--name", "verylongname"})
                .err.find("has 12 characters; a catalogue name holds 8 at most"),
            std::string::npos);
  const CliResult eight = RunCli({"trd", "add", dir.file("d.trd"), dir.file("p.scr"), "--name", "EIGHT-8!"});
  ASSERT_EQ(eight.status, 0) << eight.err;
  const Bytes added = ReadBytes(dir.file("d.trd"));
  EXPECT_EQ(std::string(added.begin(), added.begin() + 8), "EIGHT-8!");
}

TEST(CliConventions, AnEntryThatIsNotAScreenIsTakenWithOneWarningLine) {
  TempDir dir;
  const Bytes image = ThreeFileTrdImage(ToBytes(PatternScreen(44)));
  WriteBytes(dir.file("d.trd"), image);
  const std::string boot = dir.file("d.trd") + ":boot";
  const std::vector<std::vector<std::string>> commands = {
      {"render", boot, "-o", dir.file("b.png")},
      {"trd", "get", dir.file("d.trd"), "boot", "-o", dir.file("b.scr")},
      {"apply", "invert", boot, "-o", dir.file("a.scr")},
  };
  for (const std::vector<std::string>& args : commands) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.errLines(), 1) << args[0] << ": " << r.err;
    for (const char* part : {"warning: ", "\"boot.B\"", "is type B", "200 bytes long", "not a screen"})
      EXPECT_NE(r.err.find(part), std::string::npos) << args[0] << " lacks " << part << ": " << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("b.png")));
  EXPECT_EQ(ReadBytes(dir.file("b.scr")).size(), kScreenSize);
  // A screen entry takes no warning.
  const CliResult pic = RunCli({"render", dir.file("d.trd") + ":pic", "-o", dir.file("p.png")});
  EXPECT_EQ(pic.status, 0);
  EXPECT_TRUE(pic.err.empty()) << pic.err;
}

TEST(CliConventions, AFileWhereTheOperationsBelongSaysTheListIsMissing) {
  TempDir dir;
  WriteBytes(dir.file("evo_river.scr"), ToBytes(PatternScreen(45)));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"apply", dir.file("evo_river.scr"), "-o", dir.file("out/")},
        std::vector<std::string>{"apply", dir.file("evo_river.scr"), dir.file("evo_river.scr"), "-o",
                                 dir.file("out/")}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the operation list is missing"), std::string::npos) << r.err;
    for (const char* name : kOperationNames) EXPECT_NE(r.err.find(name), std::string::npos) << name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
  // With the list and no screen, the screens are what is missing.
  const CliResult noScreen = RunCli({"apply", "invert", "-o", dir.file("out/")});
  EXPECT_EQ(noScreen.status, 2);
  EXPECT_NE(noScreen.err.find("the screens to change"), std::string::npos) << noScreen.err;
}

TEST(CliConventions, InfoNamesItsVerdictAndShowsNamesSafely) {
  TempDir dir;
  const std::string odd = dir.file("a\x1B[31m\nb.scr");
  WriteBytes(odd, ToBytes(PatternScreen(46)));
  const CliResult text = RunCli({"info", odd});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("a\\x1B[31m\\x0Ab.scr: screen file, 6912 bytes\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
  EXPECT_NE(text.out.find("  problems: none\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("sound"), std::string::npos) << text.out;

  // A name that is not UTF-8 comes back exact from the hex form; a UTF-8 one as it is.
  const std::string latin1 = dir.file("caf\xE9.scr");
  const std::string utf8 = dir.file("caf\xC3\xA9.scr");
  WriteBytes(latin1, ToBytes(PatternScreen(47)));
  WriteBytes(utf8, ToBytes(PatternScreen(47)));
  const CliResult json = RunCli({"info", "--json", latin1, utf8});
  ASSERT_EQ(json.status, 0) << json.err;
  QJsonParseError error;
  const QJsonArray reports = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  ASSERT_EQ(reports.size(), 2);
  const QByteArray hex = reports[0].toObject()["file_bytes"].toString().toLatin1();
  EXPECT_EQ(QByteArray::fromHex(hex).toStdString(), latin1);
  EXPECT_EQ(reports[0].toObject()["file"].toString().toStdString(), dir.file("caf\xEF\xBF\xBD.scr"));
  EXPECT_EQ(reports[1].toObject()["file"].toString().toStdString(), utf8);
  EXPECT_FALSE(reports[1].toObject().contains("file_bytes"));
  EXPECT_TRUE(reports[0].toObject()["valid"].toBool());
  EXPECT_NE(RunCli({"info", "--help"}).out.find("file_bytes"), std::string::npos);
}

// Whether a terminal could act on something in the text: a C0 control
// (line feeds aside), DEL, or a C1 control as one byte or as UTF-8.
bool HoldsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if ((u < 32 && u != '\n') || u == 127 || (u >= 0x80 && u <= 0x9F && (i == 0 || text[i - 1] != '\xC2'))) return true;
    if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// info --json on selectors and catalogue names of any bytes: one JSON array
// of valid UTF-8 (the parser below refuses anything else), a failure as an
// object with its reason, exit 1; never an abort.
TEST(CliConventions, InfoJsonHoldsEveryNameAndReasonAsValidText) {
  TempDir dir;
  // A cut image whose only entry has a hostile name and runs past the end.
  Bytes cut = BlankTrdImage();
  AppendTrdFile(cut,
                "\xFF\x9B\x01\xC2\x9B\x80"
                "ab",
                'C', 16384, 6912, 27, ToBytes(PatternScreen(5)));
  cut.resize(8192);
  WriteBytes(dir.file("t.trd"), cut);
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(5)));
  struct Case {
    std::string argument;
    std::string error;  // the reason, as the JSON holds it
  };
  const Case cases[] = {
      {dir.file("t.trd") + ":\xFF", "no entry is named \"\\xFF\""},
      {dir.file("t.trd") + ":\xC2\x9B", "no entry is named \"\\xC2\\x9B\""},
      {dir.file("t.trd") + ":#0",
       "entry #0 \"\\xFF\\x9B\\x01\\xC2\\x9B\\x80ab.C\" runs past the end of the image (8192 bytes); its screen is "
       "not there to read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const CliResult r = RunCli({"info", "--json", dir.file("p.scr"), c.argument});
    EXPECT_EQ(r.status, 1) << r.err;
    QJsonParseError error;
    const QJsonArray reports = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0].toObject()["valid"].toBool());
    const QJsonObject failed = reports[1].toObject();
    EXPECT_EQ(failed["error"].toString().toStdString(), c.error);
    EXPECT_EQ(QByteArray::fromHex(failed["file_bytes"].toString().toLatin1()).toStdString(),
              failed.contains("file_bytes") ? c.argument : std::string());
    // The same reason on standard error, its controls escaped there too.
    EXPECT_FALSE(HoldsControl(r.err)) << r.err;
    EXPECT_FALSE(HoldsControl(RunCli({"info", c.argument}).err));
  }
}

// C1 controls are escaped as C0 ones are, in either form, in info's text
// and in every message; other UTF-8 stays as typed.
TEST(CliConventions, C1ControlsInNamesAreEscapedInReportsAndMessages) {
  TempDir dir;
  const std::string utf8 = dir.file(
      "a\xC2\x9B"
      "31m\xC3\xA9.scr");  // U+009B, then e acute
  const std::string latin1 = dir.file(
      "b\x9B"
      "31m.scr");
  WriteBytes(utf8, ToBytes(PatternScreen(6)));
  WriteBytes(latin1, ToBytes(PatternScreen(6)));
  const CliResult info = RunCli({"info", utf8, latin1});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("a\\xC2\\x9B"
                          "31m\xC3\xA9.scr: screen file"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("b\\x9B"
                          "31m.scr: screen file"),
            std::string::npos)
      << info.out;
  EXPECT_FALSE(HoldsControl(info.out)) << info.out;

  // JSON writes C1 characters as \u00XX, as it does C0 ones: the same text,
  // safe on a terminal. A catalogue byte 0x9B is the character U+009B.
  Bytes image = BlankTrdImage();
  AppendTrdFile(image,
                "p\x9B"
                "1",
                'C', 16384, 6912, 27, ToBytes(PatternScreen(6)));
  WriteBytes(dir.file("c.trd"), image);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "--json", utf8, dir.file("c.trd")},
                                               std::vector<std::string>{"trd", "list", "--json", dir.file("c.trd")}}) {
    const CliResult json = RunCli(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_FALSE(HoldsControl(json.out)) << json.out;
    EXPECT_NE(json.out.find("p\\u009B1"), std::string::npos) << json.out;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    if (document.isArray()) {
      EXPECT_EQ(document.array()[0].toObject()["file"].toString().toStdString(), utf8);
    }
  }

  const CliResult missing = RunCli({"render",
                                    dir.file("gone\xC2\x9B"
                                             "2J.scr"),
                                    "-o", dir.file("x.png")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("gone\\xC2\\x9B"
                             "2J.scr"),
            std::string::npos)
      << missing.err;
  const CliResult usage = RunCli({"apply",
                                  "x\x9B"
                                  "2J",
                                  dir.file("p.scr"), "-o", dir.file("y.scr")});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("x\\x9B"
                           "2J"),
            std::string::npos)
      << usage.err;
  const CliResult parse = RunCli({"info",
                                  "--\xC2\x9B"
                                  "2J"});
  EXPECT_EQ(parse.status, 2);
  for (const CliResult& r : {missing, usage, parse}) EXPECT_FALSE(HoldsControl(r.err)) << r.err;
}

}  // namespace
}  // namespace kelmarin::testing
