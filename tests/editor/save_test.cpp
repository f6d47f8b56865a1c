/*
 * Runs the save commands against real temporary folders with a fake toolkit, and checks the bytes,
 * file names, error messages and document record they leave. The shared fixture queues dialog
 * answers or sets the document record directly, calls a command, then reads the folder back, so a
 * forgotten temporary file shows as an extra name. A second fixture adds a disk image whose first
 * catalogue entry points at the place being written. Failures are provoked with real means:
 * folders in the way, permission bits, a file size limit, link loops and a lock held by a child
 * process. The last tests run over the corpus.
 */
#include "editor/save.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "editor/editor.h"
#include "editor/open.h"
#include "files/file_update.h"
#include "files/hobeta.h"
#include "files/load.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeToolkit;
using testing::Message;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The two failure texts are not interchangeable. Save on a plain or Hobeta document shows this one
// without a path, while Save As, split export and Save into a disk image add a newline and the
// path that failed.
const Message kSaveFailed{"Error", "error saving file!"};
Message SaveFailedFor(const std::string& path) { return {"Error", "error saving file!\n" + path}; }

Bytes ToBytes(const ScreenImage& screen) { return Bytes(screen.begin(), screen.end()); }
// The range must lie inside the bytes, because nothing here checks it; that is why tests assert a
// file's size before slicing what they read back.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lists one level only. Subfolders and symbolic links count as names but are not entered, and
// hidden files are included, so comparing the whole set also proves that no temporary file was
// left.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Follows symbolic links and keeps the permission bits plus setuid, setgid and sticky. When stat
// fails the result is ~0u, which no real mode can equal after the 07777 mask, so a missing file
// fails the comparison.
unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ~0u;
  return st.st_mode & 07777;
}

// Every write of this process beyond `bytes` into any file fails (EFBIG),
// for the life of the object; root is held to it as well.
class FileSizeLimit {
 public:
  // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write returns an error instead, which is the failure the tests want to see.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Copying the old limits keeps the hard limit as it was. Only the soft one is lowered, so the
    // destructor may raise it again without any privilege.
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  bool active() const { return active_; }

 private:
  // The limit and the signal handler belong to the whole process, so both earlier values are kept
  // and put back; otherwise later tests would run under the small limit.
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool active_ = false;
};

// Holds what each test starts from: an empty folder, a fresh editor with known screens, and a
// toolkit that records messages, dialogs and repaints. Messages and dialogs add up over a test, so
// tests that check several commands either clear them or count on from the earlier ones.
struct SaveFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  ScreenImage screen{};
  ScreenImage snapshot{};

  // The current screen gets a pattern and the snapshot one constant byte, so a command that mixed
  // up the two buffers would write visibly different bytes.
  void SetUp() override {
    const Bytes pattern = PatternBytes(kScreenSize, 9);
    std::copy(pattern.begin(), pattern.end(), screen.begin());
    snapshot.fill(0x3C);
    editor->screens.current() = screen;
    editor->screens.snapshot() = snapshot;
  }
  // Queues one dialog answer and runs the command, which uses it up. Filter 0 is "All files", 1 is
  // .scr, 2 is Hobeta and -1 means the dialog reported none; an empty name stands for a cancelled
  // dialog.
  void SaveAs(const std::string& typed, int filter) {
    toolkit.dialogAnswers.push_back({typed, filter});
    SaveAsCommand(*editor, toolkit);
  }
  // Sets the record by hand, without opening anything, so a test can name a file that is missing,
  // is a folder or has unexpected contents. The disk image entry in the record is left as it was.
  void SetDocument(SourceKind kind, const std::string& name) {
    editor->document.sourceKind = kind;
    editor->document.CurrentFileName = name;
  }
  // No save command touches the screens or redraws.
  void ExpectScreensUntouched() {
    // Compares with the fixture's own copies, so a test that edits the editor's screen on purpose
    // cannot use this check afterwards.
    EXPECT_EQ(editor->screens.current(), screen);
    EXPECT_EQ(editor->screens.snapshot(), snapshot);
    EXPECT_TRUE(toolkit.repaints.empty());
  }
};

TEST_F(SaveFixture, SaveAsHobetaWritesHeaderAndScreenAndEveryLoadGivesItBack) {
  SaveAs(dir.file("pic"), 2);
  ASSERT_EQ(toolkit.dialogs.size(), 1u);
  EXPECT_EQ(toolkit.dialogs[0].title, "Please choose file to load");
  EXPECT_EQ(toolkit.dialogs[0].filters, "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobeta (*.$C)|*.$C");
  EXPECT_EQ(toolkit.dialogs[0].preselected, 1);
  EXPECT_TRUE(toolkit.messages.empty());
  ExpectScreensUntouched();

  const std::string written = dir.file("pic.$c");
  EXPECT_EQ(editor->document.CurrentFileName, written);
  EXPECT_EQ(editor->document.sourceKind, SourceKind::HobetaFile);
  const Bytes file = ReadBytes(written);
  ASSERT_EQ(file.size(), 6929u);
  // The 17 header bytes are the name padded to 8, type 67 ('C'), start 0,64 = 16384, length 0,27 =
  // 27 * 256 = 6912, then 0,27 for 27 sectors and the checksum. The first 15 bytes add up to 661;
  // 661 * 257 plus 105 (the sum of the positions 0 to 14) is 169982, which modulo 65536 is 38910,
  // stored low byte first as 254,151.
  EXPECT_EQ(Slice(file, 0, 17), (Bytes{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151}));
  EXPECT_EQ(Slice(file, 17, kScreenSize), ToBytes(screen));

  // Both "All files" and the Hobeta filter must recognise the file, with a new editor each time so
  // that the screen cannot be left over from the previous round.
  for (int filter : {0, 2}) {
    Editor other;
    FakeToolkit t;
    t.dialogAnswers.push_back({written, filter});
    OpenScreenCommand(other, t);
    EXPECT_EQ(other.screens.current(), screen) << "filter " << filter;
    EXPECT_EQ(other.document.sourceKind, SourceKind::HobetaFile);
  }
  Editor dropped;
  FakeToolkit t;
  // Dropped names arrive separated by newlines. The second one does not exist, so the expected
  // screen can only come from the first.
  DropScreenFile(dropped, t, written + "\n" + dir.file("other"));
  EXPECT_EQ(dropped.screens.current(), screen);
  EXPECT_EQ(dropped.document.sourceKind, SourceKind::HobetaFile);
}

TEST_F(SaveFixture, SaveAsNamesTheFileByFilterAndKeepsAGivenExtension) {
  fs::create_directories(dir.path() / "my pics.v2");
  struct Case {
    std::string typed;
    int filter;
    std::string written;
    SourceKind kind;
    std::string headerName;  // Hobeta only
  };
  // A filter adds its ending unless the name already has it in either case, so "pic.scr" under
  // Hobeta becomes "pic.scr.$c" while "x.$C" stays. The header takes the name without folder and
  // Hobeta ending, cut or padded to 8 bytes: "longername" gives "longerna". The dot in "my
  // pics.v2" belongs to the folder and is no ending. In the last row each two-byte UTF-8 letter
  // becomes the single byte E9, so three characters need five spaces.
  const Case cases[] = {
      {"pic", 1, "pic.scr", SourceKind::PlainFile, ""},
      {"pic.SCR", 1, "pic.SCR", SourceKind::PlainFile, ""},
      {"pic.scr", 2, "pic.scr.$c", SourceKind::HobetaFile, "pic.scr "},
      {"longername", 2, "longername.$c", SourceKind::HobetaFile, "longerna"},
      {"x.$C", 2, "x.$C", SourceKind::HobetaFile, "x       "},
      {"my pics.v2/a b", 2, "my pics.v2/a b.$c", SourceKind::HobetaFile, "a b     "},
      {"my pics.v2/a b", 1, "my pics.v2/a b.scr", SourceKind::PlainFile, ""},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t\xC3\xA9.$c", SourceKind::HobetaFile, "\xE9t\xE9     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " filter " + std::to_string(c.filter));
    SaveAs(dir.file(c.typed), c.filter);
    const std::string written = dir.file(c.written);
    EXPECT_EQ(editor->document.CurrentFileName, written);
    EXPECT_EQ(editor->document.sourceKind, c.kind);
    const Bytes file = ReadBytes(written);
    if (c.kind == SourceKind::PlainFile) {
      EXPECT_EQ(file, ToBytes(screen));
    } else {
      ASSERT_EQ(file.size(), 6929u);
      EXPECT_EQ(Slice(file, 0, 8), Bytes(c.headerName.begin(), c.headerName.end()));
      // Comparing with the builder covers the rest of the header for this name, but would not
      // notice a wrong name in the builder itself; the literal headerName above does that.
      const HobetaHeader header = BuildHobetaHeader(written);
      EXPECT_EQ(Slice(file, 0, 17), Bytes(header.begin(), header.end()));
      EXPECT_EQ(Slice(file, 17, kScreenSize), ToBytes(screen));
    }
  }
  EXPECT_TRUE(toolkit.messages.empty());
  ExpectScreensUntouched();
  // Exactly the named files exist: no temporary file is left behind.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr", "pic.SCR", "pic.scr.$c", "longername.$c", "x.$C",
                                                      "my pics.v2", "\xC3\xA9t\xC3\xA9.$c"}));
  EXPECT_EQ(Names(dir.path() / "my pics.v2"), (std::set<std::string>{"a b.$c", "a b.scr"}));
}

// The document starts as a disk image entry with a name of its own, so a cancelled dialog that
// still touched the record would show in either field.
TEST_F(SaveFixture, SaveAsWritesNothingWhenCancelled) {
  SetDocument(SourceKind::TrdEntry, dir.file("old.scr"));
  SaveAs("", 1);
  SaveAs("", 0);
  EXPECT_TRUE(Names(dir.path()).empty());
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor->document.CurrentFileName, dir.file("old.scr"));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::TrdEntry);
  ExpectScreensUntouched();
}

// With "All files" (or no filter) the typed name's ending picks the format,
// and the file is the one the matching filter writes for that name.
TEST_F(SaveFixture, SaveAsWithAllFilesTakesTheFormatFromTheNamesEnding) {
  struct Case {
    std::string typed;
    int filter;
    SourceKind kind;
  };
  const Case cases[] = {
      {"a.scr", 0, SourceKind::PlainFile},  {"B.SCR", 0, SourceKind::PlainFile},
      {"c.Scr", -1, SourceKind::PlainFile}, {"d.$c", 0, SourceKind::HobetaFile},
      {"E.$C", 0, SourceKind::HobetaFile},  {"f.scr.$c", -1, SourceKind::HobetaFile},
  };
  // The reference files go into a folder of their own, because they have the same names and would
  // otherwise overwrite the files under test.
  TempDir byFilter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SaveAs(dir.file(c.typed), c.filter);
    EXPECT_EQ(editor->document.CurrentFileName, dir.file(c.typed));
    EXPECT_EQ(editor->document.sourceKind, c.kind);
    // This second save replaces the document's name and kind, so it has to come after the two
    // checks on the record above.
    SaveAs(byFilter.file(c.typed), c.kind == SourceKind::PlainFile ? 1 : 2);
    const Bytes written = ReadBytes(dir.file(c.typed));
    EXPECT_EQ(written.size(), c.kind == SourceKind::PlainFile ? 6912u : 6929u);
    EXPECT_EQ(written, ReadBytes(byFilter.file(c.typed)));
  }
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(Names(dir.path()).size(), std::size(cases));
  ExpectScreensUntouched();
}

// A name with neither ending writes nothing and says so; the dialog opens
// again with that name and the filter the user had, until a name with an
// ending is confirmed or the dialog is cancelled.
TEST_F(SaveFixture, SaveAsWithAllFilesRefusesANameWithoutAScreenEndingAndAsksAgain) {
  const Message refused{"Error",
                        "nothing was written!\nWith \"All files\" the name must end in .scr (screen) or .$c (Hobeta)."};
  SetDocument(SourceKind::TrdEntry, dir.file("old.scr"));
  // One command uses all three answers: two refused names and then a cancel, which ends the
  // asking. The second answer reports filter -1, yet the dialog that follows must open with filter
  // 0, since no filter counts as "All files".
  toolkit.dialogAnswers = {{dir.file("pic"), 0}, {dir.file("pic.txt"), -1}, {"", 0}};
  SaveAsCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{refused, refused}));
  ASSERT_EQ(toolkit.dialogs.size(), 3u);
  EXPECT_EQ(toolkit.dialogs[0].startPath, "");
  EXPECT_EQ(toolkit.dialogs[0].preselected, 1);
  EXPECT_EQ(toolkit.dialogs[1].startPath, dir.file("pic"));
  EXPECT_EQ(toolkit.dialogs[1].preselected, 0);
  EXPECT_EQ(toolkit.dialogs[2].startPath, dir.file("pic.txt"));
  EXPECT_EQ(toolkit.dialogs[2].preselected, 0);
  EXPECT_TRUE(Names(dir.path()).empty());
  EXPECT_EQ(editor->document.CurrentFileName, dir.file("old.scr"));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::TrdEntry);

  toolkit.dialogAnswers = {{dir.file("pic"), 0}, {dir.file("pic.scr"), 0}};
  SaveAsCommand(*editor, toolkit);
  // Two refusals from the first command and one from this one; the list was not cleared in
  // between.
  EXPECT_EQ(toolkit.messages.size(), 3u);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr"}));
  EXPECT_EQ(ReadBytes(dir.file("pic.scr")), ToBytes(screen));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  ExpectScreensUntouched();
}

TEST_F(SaveFixture, ReplacingAFileKeepsItsModeAndANewFileFollowsTheUmask) {
  const std::string path = dir.file("pic.scr");
  // The old file is shorter than a screen and has mode 0604, which a newly made file would not get
  // under the usual umask, so keeping it shows that the mode was carried over on purpose.
  WriteBytes(path, Bytes(100, 0xEE));
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  SaveAs(path, 1);
  EXPECT_EQ(ReadBytes(path), ToBytes(screen));
  EXPECT_EQ(Mode(path), 0604u);

  editor->screens.current()[0] ^= 0xFF;
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(path)[0], screen[0] ^ 0xFF);
  EXPECT_EQ(Mode(path), 0604u);

  // The umask belongs to the whole process, so it is put back before the check, which might
  // otherwise be followed by tests that inherit it. A new file gets 0666 without the bits of 027,
  // which is 0640.
  const mode_t mask = ::umask(027);
  SaveAs(dir.file("fresh"), 2);
  ::umask(mask);
  EXPECT_EQ(Mode(dir.file("fresh.$c")), 0640u);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr", "fresh.$c"}));
}

// A write through a symbolic link follows it, also when the file it names
// does not exist yet: the link stays a link and the file it names is written,
// its temporary file made in that file's folder.
TEST_F(SaveFixture, SaveThroughASymbolicLinkWritesTheFileItNamesEvenWhenThatIsMissing) {
  fs::create_directories(dir.path() / "real");
  const std::string real = dir.file("real/pic.scr");
  WriteBytes(real, Bytes(6912, 1));
  fs::create_symlink(real, dir.path() / "link.scr");
  SetDocument(SourceKind::PlainFile, dir.file("link.scr"));
  SaveCommand(*editor, toolkit);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.scr"));
  EXPECT_EQ(ReadBytes(real), ToBytes(screen));

  // Dangling links, relative (through a second link) and absolute.
  fs::create_symlink("real/fresh.$c", dir.path() / "hop.$c");
  fs::create_symlink("hop.$c", dir.path() / "dangling.$c");
  SaveAs(dir.file("dangling"), 2);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.$c"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "hop.$c"));
  // The header carries the name that was typed, "dangling", and not the name of the file at the
  // end of the links, "fresh".
  const HobetaHeader header = BuildHobetaHeader(dir.file("dangling.$c"));
  EXPECT_EQ(ReadBytes(dir.file("real/fresh.$c")), Concat(Bytes(header.begin(), header.end()), ToBytes(screen)));
  // Split export gets the same treatment as the other two commands: title.screen is a link to a
  // missing file, so the 6144 bitmap bytes must appear in real/split.
  fs::create_symlink(dir.file("real/split"), dir.path() / "title.screen");
  SetDocument(SourceKind::PlainFile, dir.file("title.scr"));
  SplitExportCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(dir.file("real/split")), Slice(ToBytes(screen), 0, 6144));
  EXPECT_TRUE(toolkit.messages.empty());

  // A loop of links names no file: refused, both links kept.
  fs::create_symlink("loop-b.scr", dir.path() / "loop-a.scr");
  fs::create_symlink("loop-a.scr", dir.path() / "loop-b.scr");
  SetDocument(SourceKind::PlainFile, dir.file("loop-a.scr"));
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{kSaveFailed}));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "loop-a.scr"));
  // Checks the folder the links lead to, as that is where the temporary files were made; only the
  // three finished files may remain.
  EXPECT_EQ(Names(dir.path() / "real"), (std::set<std::string>{"pic.scr", "fresh.$c", "split"}));
}

TEST_F(SaveFixture, SaveAsFailureIsShownAndTheDocumentStillNamesTheNewFile) {
  fs::create_directories(dir.path() / "pic.scr");  // a folder where the file would go
  SaveAs(dir.file("pic"), 1);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{SaveFailedFor(dir.file("pic.scr"))}));
  EXPECT_TRUE(fs::is_directory(dir.path() / "pic.scr"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "pic.scr"));
  EXPECT_EQ(editor->document.CurrentFileName, dir.file("pic.scr"));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);

  // The next Save tries the same name again, and fails the same way.
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages.back(), kSaveFailed);

  // A folder that does not exist.
  SaveAs(dir.file("missing/pic"), 2);
  EXPECT_EQ(toolkit.messages.back(), SaveFailedFor(dir.file("missing/pic.$c")));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::HobetaFile);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr"}));
  ExpectScreensUntouched();
}

TEST_F(SaveFixture, PermissionsThatForbidTheWriteAreReportedAndTheOldFileKept) {
  // Root may write whatever the permission bits say, so the saves below would succeed and the
  // expected errors would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop writes";
  const std::string path = dir.file("pic.scr");
  const Bytes old(6912, 0x11);
  WriteBytes(path, old);
  // A folder that takes no new file: the file is not rewritten where it
  // stands, where a failure part way would leave it half written.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  SetDocument(SourceKind::PlainFile, path);
  SaveCommand(*editor, toolkit);
  SetDocument(SourceKind::HobetaFile, path);
  SaveCommand(*editor, toolkit);
  SaveAs(dir.file("other"), 2);
  ::chmod(dir.path().c_str(), 0700);
  // A write-protected file in a writable folder.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Replacing a file by renaming another over it needs write permission on the folder only, so a
  // protected file would be lost unless the save looks at the file's own bits. Both kinds of
  // document must refuse here.
  SetDocument(SourceKind::PlainFile, path);
  SaveCommand(*editor, toolkit);
  SetDocument(SourceKind::HobetaFile, path);
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{kSaveFailed, kSaveFailed, SaveFailedFor(dir.file("other.$c")),
                                                    kSaveFailed, kSaveFailed}));
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Mode(path), 0444u);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr"}));
}

// The limit of 500 bytes is below even the 768 attribute bytes, so each file written in the block
// fails. The old files have the sizes of real exports, which means that only their contents can
// show whether they were replaced.
TEST_F(SaveFixture, AWriteThatFailsAfterTheOpenIsReportedAndLeavesTheOldFileWhole) {
  const std::string plain = dir.file("pic.scr");
  const std::string title = dir.file("title.scr");
  const Bytes old = PatternBytes(6912, 77);
  WriteBytes(plain, old);
  WriteBytes(dir.file("title.screen"), old);
  WriteBytes(dir.file("title.attr"), Bytes(768, 0x99));
  {
    // Below one stdio buffer, so a small file fails only when it is flushed.
    FileSizeLimit limit(500);
    ASSERT_TRUE(limit.active());
    SetDocument(SourceKind::PlainFile, plain);
    SaveCommand(*editor, toolkit);
    SaveAs(dir.file("pic"), 1);
    SaveAs(dir.file("new"), 2);
    SetDocument(SourceKind::PlainFile, title);
    SplitExportCommand(*editor, toolkit);
  }
  // One message per failed file, in the order of the commands. The last two come from a single
  // split export, which goes on to the attributes after the bitmap has failed.
  EXPECT_EQ(toolkit.messages,
            (std::vector<Message>{kSaveFailed, SaveFailedFor(plain), SaveFailedFor(dir.file("new.$c")),
                                  SaveFailedFor(dir.file("title.screen")), SaveFailedFor(dir.file("title.attr"))}));
  EXPECT_EQ(ReadBytes(plain), old);
  EXPECT_EQ(ReadBytes(dir.file("title.screen")), old);
  EXPECT_EQ(ReadBytes(dir.file("title.attr")), Bytes(768, 0x99));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pic.scr", "title.screen", "title.attr"}));
}

TEST_F(SaveFixture, SavePlainRewritesTheFileAndLeavesTheRecordAlone) {
  const std::string path = dir.file("pic.scr");
  WriteBytes(path, PatternBytes(9000, 4));  // even a longer file becomes exactly the screen
  SetDocument(SourceKind::PlainFile, path);
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(path), ToBytes(screen));
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor->document.CurrentFileName, path);
  EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  EXPECT_TRUE(toolkit.dialogs.empty());
  ExpectScreensUntouched();

  // A folder in the file's place is shown as an error and not replaced.
  fs::remove(path);
  fs::create_directories(path);
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{kSaveFailed}));
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(SaveFixture, SaveHobetaRewritesOnlyTheScreenBytesBehindTheHeader) {
  // The sizes are an exact Hobeta file, one with 571 bytes behind the screen, and one that ends
  // inside its header. For the last, 10 old bytes stay, 7 zero bytes fill the gap up to 17, and
  // the file grows to 6929.
  for (std::size_t size : {std::size_t{6929}, std::size_t{7500}, std::size_t{10}}) {
    SCOPED_TRACE(size);
    const std::string path = dir.file("pic" + std::to_string(size) + ".$c");
    const Bytes old = PatternBytes(size, 5);
    WriteBytes(path, old);
    SetDocument(SourceKind::HobetaFile, path);
    SaveCommand(*editor, toolkit);
    const Bytes file = ReadBytes(path);
    const std::size_t header = std::min<std::size_t>(size, 17);
    ASSERT_EQ(file.size(), std::max<std::size_t>(size, 6929));
    EXPECT_EQ(Slice(file, 0, header), Slice(old, 0, header));
    EXPECT_EQ(Slice(file, header, 17 - header), Bytes(17 - header, 0));  // the gap of a short file
    EXPECT_EQ(Slice(file, 17, kScreenSize), ToBytes(screen));
    if (size > 6929) {
      EXPECT_EQ(Slice(file, 6929, size - 6929), Slice(old, 6929, size - 6929));
    }
  }
  EXPECT_TRUE(toolkit.messages.empty());
  ExpectScreensUntouched();
}

// Save on a Hobeta document does not build a header, it only places the screen at byte 17. With no
// old file there is nothing to keep in front of it, so the 17 bytes are zero.
TEST_F(SaveFixture, SaveHobetaMakesADeletedFileAnewWithAZeroHeader) {
  const std::string path = dir.file("gone.$c");
  SetDocument(SourceKind::HobetaFile, path);
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(path), Concat(Bytes(17, 0), ToBytes(screen)));
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor->document.CurrentFileName, path);
  EXPECT_EQ(editor->document.sourceKind, SourceKind::HobetaFile);
}

TEST_F(SaveFixture, SaveHobetaFailuresAreShown) {
  fs::create_directories(dir.path() / "folder.$c");
  const std::string cases[] = {
      "/dev/full",               // opens for update, the write fails
      dir.file("folder.$c"),     // a folder is never written into or replaced
      dir.file("nowhere/x.$c"),  // a missing folder
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    toolkit.messages.clear();
    SetDocument(SourceKind::HobetaFile, path);
    SaveCommand(*editor, toolkit);
    EXPECT_EQ(toolkit.messages, (std::vector<Message>{kSaveFailed}));
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder.$c"));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

// Adds an image of 16 tracks of 4096 bytes, filled with a pattern so that a stray write shows. The
// entry lies on track 3, sector 5: 3 * 4096 + 5 * 256 = 13568. The image path can use dir in its
// initialiser because the base fixture is built first.
struct TrdSaveFixture : SaveFixture {
  std::string image = dir.file("disk.trd");
  Bytes original = PatternBytes(16 * 4096, 6);
  static constexpr std::int32_t kOffset = 3 * 4096 + 5 * 256;

  void SetUp() override {
    SaveFixture::SetUp();
    // The catalogue's first entry names the file at the entry's place, as
    // the browser listed it.
    const Bytes entry{'S', 'C', 'R', 'E', 'E', 'N', ' ', ' ', 'C', 0x00, 0x40, 0x00, 0x1B, 27, 5, 3};
    std::copy(entry.begin(), entry.end(), original.begin());
    WriteBytes(image, original);
    SetDocument(SourceKind::TrdEntry, dir.file("earlier.scr"));
    editor->document.TrdSourceEntry = {image, kOffset};
    editor->trdSourceCatalogueEntry = ParseTrdEntry(entry);
    editor->TrdPreviewEntry = {image, 0};  // the previewed entry plays no part
  }
};

TEST_F(TrdSaveFixture, SaveWritesTheScreenAtTheEntryAndNothingElse) {
  SaveCommand(*editor, toolkit);
  Bytes expected = original;
  std::copy(screen.begin(), screen.end(), expected.begin() + kOffset);
  EXPECT_EQ(ReadBytes(image), expected);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor->document.sourceKind, SourceKind::TrdEntry);
  EXPECT_EQ(editor->document.CurrentFileName, dir.file("earlier.scr"));
  EXPECT_FALSE(fs::exists(dir.path() / "earlier.scr"));
  ExpectScreensUntouched();
}

// Another program reorganised the disk after the entry was listed: the
// catalogue no longer holds that file at that place, so whatever sits there
// now is not written over.
TEST_F(TrdSaveFixture, AnEntryTheCatalogueNoLongerListsIsRefusedAndNothingWritten) {
  struct Case {
    const char* name;
    std::size_t at;  // the byte of the first catalogue entry changed
    std::uint8_t value;
  };
  // Each row changes a single byte of the 16, and each must be enough for a refusal. That includes
  // changes that leave room for the screen, such as 30 sectors instead of 27, since the entry is
  // then no longer the one that was taken.
  const Case cases[] = {
      {"deleted", 0, 0x01},         {"renamed", 1, 'X'},       {"another type", 8, 'B'},  {"another start", 9, 0x01},
      {"another length", 11, 0x10}, {"other sectors", 13, 30}, {"another sector", 14, 6}, {"another track", 15, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes changed = original;
    changed[c.at] = c.value;
    WriteBytes(image, changed);
    toolkit.messages.clear();
    SaveCommand(*editor, toolkit);
    EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", std::string(kArchiveChanged) + "\n" + image}}));
    EXPECT_EQ(ReadBytes(image), changed);
  }
  // The same entry in another slot still names the file at its place.
  Bytes moved = original;
  // The position in the catalogue does not matter, only that some entry still equals the stored
  // one. The old slot is filled with 'Z' and not zeros, because a zero first byte ends a TR-DOS
  // catalogue and would hide the entry in the second slot.
  std::copy_n(original.begin(), kTrdEntrySize, moved.begin() + kTrdEntrySize);
  std::fill_n(moved.begin(), kTrdEntrySize, std::uint8_t{'Z'});
  WriteBytes(image, moved);
  toolkit.messages.clear();
  SaveCommand(*editor, toolkit);
  EXPECT_TRUE(toolkit.messages.empty());
  std::copy(screen.begin(), screen.end(), moved.begin() + kOffset);
  EXPECT_EQ(ReadBytes(image), moved);
}

// Another program holds the image's lock for longer than Save waits: Save
// is refused with the save error and writes nothing.
TEST_F(TrdSaveFixture, ASaveWhileAnotherProgramChangesTheImageIsRefusedAfterTheWait) {
  // The child reports over the first pipe once it has tried the lock, so Save cannot run too
  // early, and then blocks on the second pipe until the parent writes to it. The lock is therefore
  // held for the whole of the 50 ms wait, however slow the machine is.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    FileUpdate holder;
    const char locked = holder.Begin(image) == FileUpdate::Start::Locked ? 'y' : 'n';
    char end = 0;
    // The child leaves through _exit, so it neither goes on to run the remaining tests nor flushes
    // output buffers it inherited from the parent.
    if (::write(ready[1], &locked, 1) != 1 || ::read(done[0], &end, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  SetUpdateLockWait(std::chrono::milliseconds(50));
  SaveCommand(*editor, toolkit);
  SetUpdateLockWait({});
  ASSERT_EQ(::write(done[1], "e", 1), 1);
  ::waitpid(pid, nullptr, 0);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{SaveFailedFor(image)}));
  EXPECT_EQ(ReadBytes(image), original);
}

TEST_F(TrdSaveFixture, NoEntryTakenMeansNothingIsWritten) {
  // An offset of -1 means that no entry was taken. The image path is still valid, so the offset
  // alone has to stop the write, and it does so without a message.
  editor->document.TrdSourceEntry.offset = -1;
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(image), original);
  EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(TrdSaveFixture, AnImageThatIsGoneOrTooShortIsReportedAndNeverMadeOrGrown) {
  const std::string shortImage = dir.file("short.trd");
  // The entry ends at 13568 + 6912 = 20480, and this image has 20479 bytes. Writing the screen
  // there would make the file one byte longer, which must not happen.
  const Bytes shortBytes = PatternBytes(kOffset + 6911, 8);  // one byte short of the entry's end
  WriteBytes(shortImage, shortBytes);
  fs::create_directories(dir.path() / "folder.trd");
  const std::string cases[] = {dir.file("gone.trd"), shortImage, dir.file("folder.trd"), "/dev/full"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    toolkit.messages.clear();
    editor->document.TrdSourceEntry.imagePath = path;
    SaveCommand(*editor, toolkit);
    EXPECT_EQ(toolkit.messages, (std::vector<Message>{SaveFailedFor(path)}));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "gone.trd"));
  EXPECT_EQ(ReadBytes(shortImage), shortBytes);
  EXPECT_EQ(ReadBytes(image), original);
}

// Save with nowhere to write runs Save As: nothing is written unless the
// dialog is confirmed, and after the command-line load the dialog starts at
// that file. Once saved, Save goes to the new file without asking.
TEST_F(SaveFixture, SaveWithNowhereToWriteRunsSaveAs) {
  SaveCommand(*editor, toolkit);  // right after start-up; the dialog is cancelled
  ASSERT_EQ(toolkit.dialogs.size(), 1u);
  EXPECT_EQ(toolkit.dialogs[0].title, "Please choose file to load");
  EXPECT_EQ(toolkit.dialogs[0].filters, "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobeta (*.$C)|*.$C");
  EXPECT_EQ(toolkit.dialogs[0].preselected, 1);
  EXPECT_EQ(toolkit.dialogs[0].startPath, "");

  SetDocument(SourceKind::None, dir.file("loaded.scr"));  // after a command-line load
  WriteBytes(dir.file("loaded.scr"), Bytes(6912, 2));
  SaveCommand(*editor, toolkit);
  ASSERT_EQ(toolkit.dialogs.size(), 2u);
  EXPECT_EQ(toolkit.dialogs[1].startPath, dir.file("loaded.scr"));
  EXPECT_EQ(ReadBytes(dir.file("loaded.scr")), Bytes(6912, 2));
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"loaded.scr"}));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::None);

  // Only now is an answer queued; the two saves before had none, which the fake toolkit treats as
  // cancelled.
  toolkit.dialogAnswers.push_back({dir.file("loaded.scr"), 1});
  SaveCommand(*editor, toolkit);
  EXPECT_EQ(ReadBytes(dir.file("loaded.scr")), ToBytes(screen));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  editor->screens.current()[0] ^= 0xFF;
  SaveCommand(*editor, toolkit);
  // Still three dialogs: the save after the edit used the name and kind recorded by the confirmed
  // one.
  EXPECT_EQ(toolkit.dialogs.size(), 3u);
  EXPECT_EQ(ReadBytes(dir.file("loaded.scr")), ToBytes(editor->screens.current()));
  EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(SaveFixture, SplitExportNamesBothFilesAfterTheCurrentFile) {
  struct Case {
    std::string current;
    std::string base;
  };
  // Only a real ending is taken off before .screen and .attr are added. A dot in the folder name
  // does not count, a trailing dot is dropped, and "a.b c" stays whole, as what follows its dot
  // contains a space. The first three rows share one base and so write the same two files.
  const Case cases[] = {
      {"pics/title.scr", "pics/title"},        {"pics/title", "pics/title"},           {"pics/title.", "pics/title"},
      {"my.pics/title", "my.pics/title"},      {"pics/my title.scr", "pics/my title"}, {"pics/a.b c", "pics/a.b c"},
      {"pics/t\xC3\xA9.$c", "pics/t\xC3\xA9"},
  };
  fs::create_directories(dir.path() / "pics");
  fs::create_directories(dir.path() / "my.pics");
  const Bytes bytes = ToBytes(screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    WriteBytes(dir.file(c.base + ".attr"), Bytes(5000, 1));  // an existing file is replaced
    // The document kind plays no part in split export: with a disk image entry as the source, the
    // names still come from CurrentFileName, and the record stays as it is.
    SetDocument(SourceKind::TrdEntry, dir.file(c.current));
    SplitExportCommand(*editor, toolkit);
    EXPECT_EQ(ReadBytes(dir.file(c.base + ".screen")), Slice(bytes, 0, 6144));
    EXPECT_EQ(ReadBytes(dir.file(c.base + ".attr")), Slice(bytes, 6144, 768));
    EXPECT_EQ(editor->document.CurrentFileName, dir.file(c.current));
    EXPECT_EQ(editor->document.sourceKind, SourceKind::TrdEntry);
  }
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(Names(dir.path() / "pics"),
            (std::set<std::string>{"title.screen", "title.attr", "my title.screen", "my title.attr", "a.b c.screen",
                                   "a.b c.attr", "t\xC3\xA9.screen", "t\xC3\xA9.attr"}));
  ExpectScreensUntouched();
}

TEST_F(SaveFixture, SplitExportNeedsAFileNameAndReportsEachFileItCannotWrite) {
  SplitExportCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", "load screen first!"}}));
  EXPECT_TRUE(Names(dir.path()).empty());

  // The two files are written independently. With a folder in the way of title.screen only that
  // file is reported and title.attr is still written; with the whole folder missing, both are
  // reported.
  toolkit.messages.clear();
  fs::create_directories(dir.path() / "title.screen");
  SetDocument(SourceKind::PlainFile, dir.file("title.scr"));
  SplitExportCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{SaveFailedFor(dir.file("title.screen"))}));
  EXPECT_TRUE(fs::is_directory(dir.path() / "title.screen"));
  EXPECT_EQ(ReadBytes(dir.file("title.attr")), Slice(ToBytes(screen), 6144, 768));

  toolkit.messages.clear();
  SetDocument(SourceKind::PlainFile, dir.file("gone/title.scr"));
  SplitExportCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{SaveFailedFor(dir.file("gone/title.screen")),
                                                    SaveFailedFor(dir.file("gone/title.attr"))}));
}

TEST(SaveCorpus, EveryRealScreenSurvivesSaveAsHobetaAndAReload) {
  const auto files = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(files);
  TempDir dir;
  for (const fs::path& source : files) {
    SCOPED_TRACE(source.string());
    const Bytes original = ReadBytes(source.string());
    ASSERT_EQ(original.size(), kScreenSize);
    auto editor = std::make_unique<Editor>();
    FakeToolkit toolkit;
    DropScreenFile(*editor, toolkit, source.string());
    const std::string stem = source.stem().string();
    toolkit.dialogAnswers.push_back({dir.file(stem), 2});
    SaveAsCommand(*editor, toolkit);
    ASSERT_TRUE(toolkit.messages.empty());
    const std::string written = dir.file(stem + ".$c");
    const Bytes file = ReadBytes(written);
    ASSERT_EQ(file.size(), 6929u);
    EXPECT_EQ(Slice(file, 17, kScreenSize), original);
    // Pads the stem to 8 bytes, so "pic" gets five spaces. The min keeps the unsigned subtraction
    // from wrapping round for stems longer than 8. This holds for ASCII stems, since other letters
    // are stored in the header as one byte each.
    const std::string name = stem.substr(0, 8) + std::string(8 - std::min<std::size_t>(8, stem.size()), ' ');
    EXPECT_EQ(Slice(file, 0, 8), Bytes(name.begin(), name.end()));

    auto reloaded = std::make_unique<Editor>();
    DropScreenFile(*reloaded, toolkit, written);
    EXPECT_EQ(ToBytes(reloaded->screens.current()), original);
    EXPECT_EQ(reloaded->document.sourceKind, SourceKind::HobetaFile);
  }
}

TEST(SaveCorpus, RealHobetaFilesAreTakenOrRefusedBySizeAlone) {
  const auto files = testing::CorpusFiles("hobeta");
  KELMARIN_REQUIRE_CORPUS(files);
  for (const fs::path& source : files) {
    SCOPED_TRACE(source.string());
    const Bytes bytes = ReadBytes(source.string());
    // The size is the only thing that decides: 17 + 6912 = 6929 bytes are accepted with whatever
    // header they carry, and the test expects any other size in this folder to be refused, both by
    // a drop and through the dialog.
    const bool hobetaSized = bytes.size() == 6929;
    for (bool drop : {false, true}) {
      auto editor = std::make_unique<Editor>();
      // A known fill makes a refused load visible: byte 100 must still be 0x5A afterwards, whereas
      // an accepted file replaces the whole screen.
      editor->screens.current().fill(0x5A);
      FakeToolkit toolkit;
      if (drop) {
        DropScreenFile(*editor, toolkit, source.string());
      } else {
        toolkit.dialogAnswers.push_back({source.string(), 0});
        OpenScreenCommand(*editor, toolkit);
      }
      if (hobetaSized) {
        EXPECT_TRUE(toolkit.messages.empty());
        EXPECT_EQ(ToBytes(editor->screens.current()), Slice(bytes, 17, kScreenSize));
        EXPECT_EQ(editor->document.sourceKind, SourceKind::HobetaFile);
        EXPECT_EQ(editor->document.CurrentFileName, source.string());
      } else {
        EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", "this is not ZX Spectrum picture!"}}));
        EXPECT_EQ(editor->screens.current()[100], 0x5A);
        EXPECT_EQ(editor->document.sourceKind, SourceKind::None);
      }
    }
  }
}

}  // namespace
}  // namespace kelmarin
