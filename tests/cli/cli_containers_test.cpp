// A disk whose first file is named "SINCLAIR" begins as an SCL archive does:
// the command line tells them apart as the editor does.
#include "cli_runner.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

TEST(CliContainers, ADiskWhoseFirstFileIsNamedSinclairIsReadAsADisk) {
  TempDir dir;
  Bytes image = BlankTrdImage();
  AppendTrdFile(image, "SINCLAIR", 'C', 16384, 6912, 27, ToBytes(PatternScreen(5)));
  WriteBytes(dir.file("d.trd"), image);

  const CliResult list = RunCli({"trd", "list", dir.file("d.trd")});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("  0  SINCLAIR  C  16384    6912       27      1       0"), std::string::npos) << list.out;
  const CliResult info = RunCli({"info", dir.file("d.trd")});
  EXPECT_NE(info.out.find("TRD image"), std::string::npos) << info.out;
  ASSERT_EQ(RunCli({"trd", "get", dir.file("d.trd"), "SINCLAIR", "-o", dir.file("s.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("s.scr")), ToBytes(PatternScreen(5)));

  // The same bytes cut short have no disk geometry to go by: an archive, refused as one.
  Bytes cut(image.begin(), image.begin() + 8192);
  WriteBytes(dir.file("cut.trd"), cut);
  const CliResult cutList = RunCli({"trd", "list", dir.file("cut.trd")});
  EXPECT_EQ(cutList.status, 1);
  EXPECT_NE(cutList.err.find("is an SCL archive, not a TRD image"), std::string::npos) << cutList.err;
}

}  // namespace
}  // namespace kelmarin::testing
