#include "trd/container.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;

TEST(Container, RecognisedByTheSignatureOrTheTrDosIdByte) {
  const Bytes scl = testing::SclArchiveBytes({{"pic", 'C', 16384, 6912, testing::FilledBytes(6912, 5)}});
  Bytes sclCut = scl;
  sclCut.resize(9 + 5);  // inside the one header: still an archive, listed as far as it goes
  Bytes trd = testing::BlankTrdImage();
  Bytes trdWrongId = trd;
  trdWrongId[2048 + 0xE7] = 0x11;
  Bytes trdInfoCut(trd.begin(), trd.begin() + 2048 + 0xE7);  // ends just before the id byte
  Bytes trdOnlyInfo(trd.begin(), trd.begin() + 2304);
  // A disk whose first file is named "SINCLAIR" begins with the signature;
  // its info sector and size tell it from an archive. Cut short, it no longer can.
  Bytes trdNamedSinclair = trd;
  std::copy_n("SINCLAIR", 8, trdNamedSinclair.begin());
  trdNamedSinclair[8] = 'C';
  Bytes trdNamedSinclairCut(trdNamedSinclair.begin(), trdNamedSinclair.begin() + 65536);
  // An archive whose bytes at the id byte's place happen to be 0x10.
  Bytes sclWithIdByte = testing::SclArchiveBytes({{"pic", 'C', 16384, 6912, Bytes(6912, 0x10)}});

  struct Case {
    const char* what;
    Bytes start;
    ContainerKind kind;
  };
  const Case cases[] = {
      {"SCL archive", scl, ContainerKind::SclArchive},
      {"SCL archive cut inside its header", sclCut, ContainerKind::SclArchive},
      {"signature without an entry count", Bytes(scl.begin(), scl.begin() + 8), ContainerKind::None},
      {"signature misspelt", Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'r', 1}, ContainerKind::None},
      {"blank disk image", trd, ContainerKind::TrdImage},
      {"its first 2304 bytes", trdOnlyInfo, ContainerKind::TrdImage},
      {"id byte 0x11", trdWrongId, ContainerKind::None},
      {"ends inside the info sector", trdInfoCut, ContainerKind::None},
      {"a blank screen", Bytes(6912, 0), ContainerKind::None},
      // The id byte alone makes a disk, whatever its size, as the command line has it.
      {"6912 bytes of 0x10", Bytes(6912, 0x10), ContainerKind::TrdImage},
      {"empty", Bytes{}, ContainerKind::None},
      {"disk whose first file is SINCLAIR", trdNamedSinclair, ContainerKind::TrdImage},
      {"that disk cut short", trdNamedSinclairCut, ContainerKind::SclArchive},
      {"SCL archive holding 0x10 where the id byte would be", sclWithIdByte, ContainerKind::SclArchive},
  };
  for (const Case& c : cases) {
    const std::uintmax_t size = c.start.size();
    Bytes start = c.start;
    if (start.size() > kContainerProbeBytes) start.resize(kContainerProbeBytes);
    EXPECT_EQ(RecogniseContainer(start, size), c.kind) << c.what;
  }
}

TEST(ContainerCorpus, EveryRealArchiveAndImageIsRecognised) {
  for (const auto& [folder, kind] : {std::pair{"scl", ContainerKind::SclArchive}, {"trd", ContainerKind::TrdImage}}) {
    const auto files = testing::CorpusFiles(folder);
    KELMARIN_REQUIRE_CORPUS(files);
    for (const auto& file : files) {
      Bytes bytes = testing::ReadBytes(file.string());
      const std::uintmax_t size = bytes.size();
      if (bytes.size() > kContainerProbeBytes) bytes.resize(kContainerProbeBytes);
      EXPECT_EQ(RecogniseContainer(bytes, size), kind) << file;
    }
  }
  for (const auto& folder : {"scr", "hobeta"}) {
    for (const auto& file : testing::CorpusFiles(folder))
    {
      const Bytes bytes = testing::ReadBytes(file.string());
      EXPECT_EQ(RecogniseContainer(bytes, bytes.size()), ContainerKind::None) << file;
    }
  }
}

}  // namespace
}  // namespace kelmarin
