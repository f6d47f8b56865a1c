// Every write path of the editor walked through every system call it makes,
// with a full disk, a quota, a file-size limit, an I/O error or a kill at
// each one: the file is then all old or all new, a disk image stays sound,
// a reported failure leaves no temporary file and shows the failure's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "editor/editor.h"
#include "editor/save.h"
#include "files/hobeta.h"
#include "files/load.h"
#include "model/bytes.h"
#include "support/fake_toolkit.h"
#include "support/fault_injection.h"
#include "support/snapshot_fixture.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/disk.h"
#include "trd/scl.h"

namespace kelmarin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeToolkit;
using testing::Fault;
using testing::Injection;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using writecalls::WriteCall;

// A file the path writes: what it holds before (nothing when absent) and
// what the write makes of it.
struct Target {
  std::string path;
  std::optional<Bytes> before;
  Bytes after;
  bool image = false;    // a disk image, held to the image check
  bool archive = false;  // an SCL archive, held to the archive check
};

struct EditorPath {
  const char* name;
  // Makes the files as they are before the write, sets up the editor and
  // the toolkit, and returns the targets in the order they are written.
  std::function<std::vector<Target>(const TempDir&, Editor&, FakeToolkit&)> prepare;
  std::function<void(Editor&, FakeToolkit&)> command;
  // The message of a failure of the target with this index.
  std::function<std::string(const Target&)> message;
};

const Bytes kScreenBytes = PatternBytes(kScreenSize, 41);

ScreenImage TheScreen() {
  ScreenImage screen{};
  std::copy(kScreenBytes.begin(), kScreenBytes.end(), screen.begin());
  return screen;
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
}

std::string PlainMessage(const Target&) { return "Error|error saving file!"; }
std::string MessageWithPath(const Target& target) { return "Error|error saving file!\\n" + target.path; }

void Place(const Target& target) {
  if (target.before) WriteBytes(target.path, *target.before);
}

// A 48K .sna, packed or not, its screen taken into the editor: Save writes
// the screen's 6912 bytes over its memory and packs the file again.
std::vector<Target> SnapshotTarget(const TempDir& dir, Editor& editor, Compression compression) {
  const Bytes plain = testing::Sna48(testing::PatternScreen(6));
  Bytes fresh = plain;
  std::copy(kScreenBytes.begin(), kScreenBytes.end(), fresh.begin() + 27);
  Bytes old;
  Bytes after;
  std::string error;
  EXPECT_TRUE(Pack(plain, compression, old, error) && Pack(fresh, compression, after, error)) << error;
  Target t{dir.file(compression == Compression::None ? "game.sna" : "game.sna.gz"), old, after};
  TrdEntryLocation location{t.path, 0};
  location.containerIndex = 0;
  location.containerSize = static_cast<std::int64_t>(old.size());
  location.containerKind = SourceKind::SnapshotEntry;
  editor.document = {dir.file("game"), SourceKind::SnapshotEntry, t.path, location};
  ContainerListing listing;
  EXPECT_TRUE(RecogniseContainerOf(old, old.size())->List(old, ListScope::Catalogue, listing, error)) << error;
  editor.trdSourceCatalogueEntry = listing.entries.at(0).fields;
  return {t};
}

const std::vector<EditorPath>& EditorPaths() {
  static const std::vector<EditorPath> paths = {
      {"Save of a plain file",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) {
         Target t{dir.file("pic.scr"), PatternBytes(kScreenSize, 3), kScreenBytes};
         editor.document = {t.path, SourceKind::PlainFile, {}, {}};
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, PlainMessage},
      {"Save of a Hobeta file",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) {
         const Bytes old =
             PatternBytes(FormatOfKind(SourceKind::HobetaFile)->fileSize() + 30, 5);  // a tail past the screen is kept
         Bytes fresh = old;
         std::copy(kScreenBytes.begin(), kScreenBytes.end(), fresh.begin() + 17);
         Target t{dir.file("pic.$c"), old, fresh};
         editor.document = {t.path, SourceKind::HobetaFile, {}, {}};
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, PlainMessage},
      {"Save of a disk-image entry",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) {
         const Bytes old = testing::ThreeFileTrdImage(PatternBytes(kScreenSize, 7));
         const std::int32_t offset = 4096 + 256;  // "pic" at track 1, sector 1
         Bytes fresh = old;
         std::copy(kScreenBytes.begin(), kScreenBytes.end(), fresh.begin() + offset);
         Target t{dir.file("disk.trd"), old, fresh, true};
         editor.document = {dir.file("pic.C"), SourceKind::TrdEntry, t.path, {t.path, offset, 27}};
         editor.trdSourceCatalogueEntry = ParseTrdEntry(std::span(old).subspan(kTrdEntrySize, kTrdEntrySize));
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, MessageWithPath},
      {"Save of an SCL archive entry",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) {
         const Bytes old = testing::SclArchiveBytes({{"boot", 'B', 10, 300, PatternBytes(300, 2)},
                                                     {"pic", 'C', 16384, 6912, PatternBytes(kScreenSize, 7)},
                                                     {"code", 'C', 32768, 600, PatternBytes(600, 4)}});
         const std::int32_t offset = 9 + 3 * 14 + 2 * 256;
         Bytes fresh = old;
         std::copy(kScreenBytes.begin(), kScreenBytes.end(), fresh.begin() + offset);
         WriteLittleEndian32(fresh, fresh.size() - 4, SclChecksum(fresh, fresh.size() - 4));
         Target t{dir.file("music.scl"), old, fresh, false, true};
         editor.document = {dir.file("pic.C"),
                            SourceKind::SclEntry,
                            t.path,
                            {t.path, offset, 27, 1, static_cast<std::int64_t>(old.size())}};
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, MessageWithPath},
      {"Save of a snapshot's screen",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) { return SnapshotTarget(dir, editor, Compression::None); },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, MessageWithPath},
      {"Save of a gzip-packed snapshot's screen",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) { return SnapshotTarget(dir, editor, Compression::Gzip); },
       [](Editor& e, FakeToolkit& k) { SaveCommand(e, k); }, MessageWithPath},
      {"Save As a plain file over an existing one",
       [](const TempDir& dir, Editor&, FakeToolkit& toolkit) {
         Target t{dir.file("pic.scr"), Bytes(96, 0xEE), kScreenBytes};
         toolkit.dialogAnswers.push_back({dir.file("pic"), 1});
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveAsCommand(e, k); }, MessageWithPath},
      {"Save As a new Hobeta file",
       [](const TempDir& dir, Editor&, FakeToolkit& toolkit) {
         const std::string path = dir.file("new.$c");
         const HobetaHeader header = BuildHobetaHeader(path);
         Target t{path, std::nullopt, Joined(Bytes(header.begin(), header.end()), kScreenBytes)};
         toolkit.dialogAnswers.push_back({dir.file("new"), 2});
         return std::vector<Target>{t};
       },
       [](Editor& e, FakeToolkit& k) { SaveAsCommand(e, k); }, MessageWithPath},
      {"Split export over one existing file and one new",
       [](const TempDir& dir, Editor& editor, FakeToolkit&) {
         editor.document = {dir.file("title.scr"), SourceKind::PlainFile, {}, {}};
         return std::vector<Target>{{dir.file("title.screen"), PatternBytes(kBitmapSize, 9),
                                     Slice(kScreenBytes, 0, kBitmapSize)},
                                    {dir.file("title.attr"), std::nullopt,
                                     Slice(kScreenBytes, kAttributeStart, kAttributeSize)}};
       },
       [](Editor& e, FakeToolkit& k) { SplitExportCommand(e, k); }, MessageWithPath},
  };
  return paths;
}

std::string Encoded(const std::vector<testing::Message>& messages) {
  std::string text;
  for (const auto& m : messages) {
    std::string line = m.title + "|" + m.text;
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
      line.replace(at, 1, "\\n");
    text += line + "\n";
  }
  return text;
}

struct PathRun {
  TempDir dir;
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  std::vector<Target> targets;

  explicit PathRun(const EditorPath& path) {
    editor->screens.current() = TheScreen();
    targets = path.prepare(dir, *editor, toolkit);
    for (const Target& t : targets) Place(t);
  }
};

void ExpectHolds(const Target& target, bool fresh, const std::string& context) {
  std::error_code error;
  if (!fresh && !target.before) {
    EXPECT_FALSE(fs::exists(target.path, error)) << context << ": " << target.path << " was made";
    return;
  }
  const Bytes bytes = ReadBytes(target.path);
  const Bytes& expected = fresh ? target.after : *target.before;
  EXPECT_TRUE(bytes == expected) << context << ": " << target.path
                                 << " holds neither all old nor all new bytes (expected " << (fresh ? "new" : "old")
                                 << ", " << bytes.size() << " bytes)";
  if (target.image) {
    EXPECT_TRUE(CheckTrdImage(bytes).empty()) << context << ": the image is no longer sound";
  }
  if (target.archive) {
    SclArchive read;
    std::string why;
    EXPECT_TRUE(ReadSclArchive(bytes, read, why) && CheckSclArchive(bytes, read).empty())
        << context << ": the archive is no longer sound";
  }
}

TEST(EditorWriteFaults, EveryPointOfEveryPathLeavesOldOrNewFilesAndReportsTheFailure) {
  for (const EditorPath& path : EditorPaths()) {
    SCOPED_TRACE(path.name);
    std::vector<WriteCall> calls;
    {
      PathRun clean(path);
      calls = testing::CallsOf([&] {
        path.command(*clean.editor, clean.toolkit);
        return 0;
      });
      EXPECT_TRUE(clean.toolkit.messages.empty()) << "a write with no fault failed";
      for (const Target& t : clean.targets) ExpectHolds(t, true, "no fault");
    }
    const std::vector<int> creates = testing::PointsOf(calls, WriteCall::Create);
    const std::vector<int> renames = testing::PointsOf(calls, WriteCall::Rename);
    ASSERT_EQ(renames.size(), creates.size()) << testing::CallsText(calls);
    for (int rename : renames) {
      // The data is synced before its rename, the folder after it.
      const auto at = calls.begin() + rename - 1;
      EXPECT_EQ(std::count(calls.begin(), at, WriteCall::Sync),
                std::count(calls.begin(), at, WriteCall::Rename) * 2 + 1)
          << testing::CallsText(calls);
      ASSERT_GE(calls.end() - at, 4) << testing::CallsText(calls);
      EXPECT_EQ(at[1], WriteCall::OpenFolder);
      EXPECT_EQ(at[2], WriteCall::Sync);
    }
    const int points = static_cast<int>(calls.size());
    for (int point = 1; point <= points; ++point) {
      // The target whose write the point belongs to: the last one begun.
      std::size_t failing = 0;
      while (failing + 1 < creates.size() && creates[failing + 1] <= point) ++failing;
      for (const Fault& fault : testing::kFaults) {
        PathRun run(path);
        const Injection injection{point, fault.error};
        const std::string context = testing::Describe(injection, fault, calls);
        const testing::ChildOutcome outcome = testing::RunInjected(injection, [&] {
          path.command(*run.editor, run.toolkit);
          std::fputs(Encoded(run.toolkit.messages).c_str(), stderr);
          return 0;
        });
        for (std::size_t i = 0; i < run.targets.size(); ++i) {
          // A target is new once its rename has been made; a later target
          // is still written after an earlier one failed.
          const bool renamed = renames[i] < point || (i > failing && outcome.status == 0);
          ExpectHolds(run.targets[i], renamed, context);
        }
        if (outcome.stopped) continue;
        EXPECT_EQ(outcome.status, 0) << context;
        EXPECT_EQ(outcome.report, path.message(run.targets[failing]) + "\n") << context;
        EXPECT_TRUE(testing::TemporaryFilesIn(run.dir.path()).empty()) << context << ": a temporary file was left";
      }
    }
    std::printf("[ points   ] %s: %d (%s)\n", path.name, points, testing::CallsText(calls).c_str());
  }
}

}  // namespace
}  // namespace kelmarin
