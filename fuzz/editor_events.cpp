// A script of editor events on an Editor with the recording fake Toolkit:
// the fuzz bytes decode to menu commands, control reports with the pointer
// anywhere (far outside the canvases too), changed control states and drops
// of small files, handled one by one as the window hands them over. After
// each event the invariants hold: the canvases keep their sizes, a press
// flips exactly the cells it names, an operation snapshots the screen it
// changes and Undo brings the snapshot back, nothing else touches the
// snapshot, and every file written holds the screen it should, in full.
#include <climits>
#include <filesystem>
#include <optional>

#include "editor/dispatch.h"
#include "editor/editing.h"
#include "files/names.h"
#include "support/fresh_editor.h"
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/tape_fixture.h"
#include "support/temp_dir.h"
#include "trd/container.h"
#include "trd/disk.h"
#include "trd/scl.h"

namespace kelmarin::fuzz {
namespace {

using kelmarin::testing::FakeToolkit;

constexpr int kMaxEvents = 32;

// The files a script works on, in a folder emptied before each run.
struct Files {
  std::string dir;
  std::string plain, hobeta, image, folder, missing, archive;
  explicit Files(const std::string& base)
      : dir(base), plain(base + "/a.scr"), hobeta(base + "/b.$c"), image(base + "/c.trd"), folder(base + "/d"),
        missing(base + "/gone/e.scr"), archive(base + "/f.scl") {}
  const std::string& Pick(int n) const {
    switch (n % 6) {
      case 0: return plain;
      case 1: return hobeta;
      case 2: return image;
      case 3: return folder;
      case 4: return archive;
      default: return missing;
    }
  }
};

int Coordinate(Input& input, int extent) {
  switch (input.pick(4)) {
    case 0: return int(input.u16() % unsigned(extent));
    case 1: return int(input.u8() % unsigned(extent + 4)) - 2;  // around the edges
    case 2: return int(static_cast<std::int16_t>(input.u16()));
    default: {
      const int extremes[] = {INT_MIN, INT_MAX, -1, extent, INT_MIN + 1, INT_MAX - 1};
      return extremes[input.pick(6)];
    }
  }
}

// The file a drop brings: a plain screen, a Hobeta file, a small disk image,
// SCL archive or tape (their bytes patched by the script), a file of another
// size, or nothing.
std::string MakeDroppedFile(Input& input, const Files& files) {
  const int kind = input.pick(7);
  const ScreenImage screen = SeedScreen(input.u8());
  switch (kind) {
    case 0: PutFile(files.plain, ScreenBytes(screen)); return files.plain;
    case 1: PutFile(files.hobeta, HobetaFile("drop", screen)); return files.hobeta;
    case 2: {
      Bytes image = SmallTrdImage(screen);
      for (int n = input.pick(4); n > 0; --n) {
        const std::size_t at = input.u16() % 12288u;  // track 0 and the files after it
        image[at] = input.u8();
      }
      PutFile(files.image, image);
      return files.image;
    }
    case 3: {
      Bytes bytes(input.u16() % 8000u);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = FillerByte(i);
      PutFile(files.plain, bytes);
      return files.plain;
    }
    case 4: {
      Bytes archive = SmallSclArchive(screen);
      for (int n = input.pick(4); n > 0; --n) {
        const std::size_t at = input.u16() % archive.size();  // headers, data and checksum
        archive[at] = input.u8();
      }
      if (input.flag()) archive.resize(input.u16() % (archive.size() + 1));
      PutFile(files.archive, archive);
      return files.archive;
    }
    case 5: {
      Bytes tape;
      test::AppendTapBlock(tape, test::BlockData(0, test::HeaderPayload(3, "drop", kScreenSize, 16384)));
      test::AppendTapBlock(tape, test::BlockData(0xFF, screen));
      for (int n = input.pick(4); n > 0; --n) tape[input.u16() % tape.size()] = input.u8();
      if (input.flag()) tape.resize(input.u16() % (tape.size() + 1));
      PutFile(files.archive, tape);
      return files.archive;
    }
    default: return files.missing;
  }
}

// Whether the file's first bytes make a TRD image or an SCL archive.
bool IsContainer(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  Bytes bytes = FileContents(path);
  const std::size_t size = bytes.size();
  if (size == 6912 || size == 6929) return false;  // screens go by size first
  if (bytes.size() > kContainerProbeBytes) bytes.resize(kContainerProbeBytes);
  return RecogniseContainer(bytes, size) != ContainerKind::None;
}

// The screen with the cells (col..last, row) flipped as the model defines a
// flip: the eight pixel bytes complemented, ink and paper exchanged.
ScreenImage Flipped(ScreenImage screen, int col, int last, int row) {
  for (int c = col; c <= last; ++c) {
    for (int k = 0; k < 8; ++k) {
      const int y = row * 8 + k;
      const std::size_t at = std::size_t(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)) + std::size_t(c);
      screen[at] = static_cast<std::uint8_t>(~screen[at]);
    }
    std::uint8_t& a = screen[6144 + std::size_t(row) * 32 + std::size_t(c)];
    a = static_cast<std::uint8_t>((a & 0xC0) | ((a & 7) << 3) | ((a >> 3) & 7));
  }
  return screen;
}

std::optional<Bytes> Contents(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return FileContents(path);
}

bool Holds(const std::optional<Bytes>& file, std::size_t offset, std::span<const std::uint8_t> bytes) {
  return file && file->size() >= offset + bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), file->begin() + std::ptrdiff_t(offset));
}

void CheckAlways(const Editor& editor, const FakeToolkit& toolkit) {
  for (const Canvas* canvas : {&editor.bitmapCanvas, &editor.colourCanvas})
    FUZZ_CHECK(canvas->width == 512 && canvas->height == 384 && canvas->pixels.size() == 512u * 384u,
               "the editor canvases stay 512 x 384");
  FUZZ_CHECK(editor.previewCanvas.width == 256 && editor.previewCanvas.height == 192 &&
                 editor.previewCanvas.pixels.size() == 256u * 192u,
             "the preview canvas stays 256 x 192");
  FUZZ_CHECK(editor.trdListEntryCount >= 0 && std::size_t(editor.trdListEntryCount) == toolkit.rows.size(),
             "the list's entries are its rows");
  FUZZ_CHECK((editor.pointerCol == -1 && editor.pointerRow == -1) ||
                 (editor.pointerCol >= 0 && editor.pointerCol < 32 && editor.pointerRow >= 0 && editor.pointerRow < 24),
             "the pointer's cell is a cell of the screen, or none");
}

bool IsScreenOperation(int menu) { return menu >= 4 && menu <= 11 && menu != 7; }

}  // namespace

std::vector<Bytes> Seeds() {
  // Events as the decoder reads them: a kind byte (0 menu, 1 control report,
  // 2 control change, 3 drop, 4 close), then the kind's own bytes.
  return {
      // Drop a screen on the bitmap canvas, press left and right, Invert,
      // Undo, Save, Save As Hobeta, split export, a motion.
      {3, 1, 0, 1, 0,  1, 1, 4, 0, 40, 0, 0, 0, 0, 1, 2, 5, 0,   40, 0, 0,  100,
       0, 0, 7, 0, 13, 0, 2, 0, 3, 1,  3, 0, 8, 1, 1, 3, 0, 100, 0,  0, 50, 0},
      // Drop the disk image on the list, select row 0, preview it, take it,
      // flip a cell, Save into the image, the three views.
      {3, 10, 2, 7, 0, 0, 2, 4, 2, 1,  10, 0, 0,  0, 0, 0, 0, 0,  1, 10, 1, 0,
       0, 0,  0, 0, 0, 1, 1, 4, 0, 16, 0,  0, 16, 0, 0, 2, 0, 14, 0, 15, 0, 16},
      // The same with an SCL archive: its entry previewed, taken, edited and
      // saved back with its checksum.
      {3,  10, 4, 7, 0, 0, 0, 2, 4, 2, 1, 10, 0,  0, 0, 0,  0, 0, 0, 1,
       10, 1,  0, 0, 0, 0, 0, 0, 1, 1, 4, 0,  16, 0, 0, 16, 0, 0, 2},
      // A byte operation from typed operands and a picked colour, Undo, Open.
      {3, 1, 0, 5, 0, 2, 0, 3, '$', '3', '8', 2, 1, 1, '7', 2, 2, 6, 1,  8, 0, 0, 0,
       0, 0, 0, 0, 2, 3, 1, 4, 1,   16,  2,   0, 0, 0, 0,   0, 0, 0, 13, 0, 1, 1, 0},
      // A Hobeta drop, presses and motion far outside, every operation, Quit.
      {3, 2, 1,    9,    1, 1,    1,    4, 3, 0, 3, 1, 1, 2, 5,  1, 255, 1, 0,  1, 1,
       3, 2, 0xFF, 0xFF, 2, 0x00, 0x80, 0, 5, 0, 6, 0, 9, 0, 10, 0, 11,  0, 12, 0, 4},
  };
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  const Files files(TempPath("script"));
  std::error_code ignored;
  std::filesystem::remove_all(files.dir, ignored);
  std::filesystem::create_directories(files.folder);

  Editor& editor = FreshEditor();
  FakeToolkit toolkit;
  StartEditor(editor, toolkit, {});
  Input input(data, size);
  for (int n = 0; n < kMaxEvents && !input.empty(); ++n) {
    Event event;
    std::string droppedPath;
    std::optional<Bytes> savedBefore;  // the Save target's bytes before a Save
    std::string saveTarget;
    const int kind = input.pick(5);
    if (kind == 0) {
      event.kind = EventKind::Menu;
      event.id = int(input.u8() % 18) - 1;
      if (event.id == int(MenuId::Open) || event.id == int(MenuId::SaveAs)) {
        const int answer = input.u8();
        if (answer != 0) toolkit.dialogAnswers.push_back({files.Pick(answer), input.pick(5) - 1});
      }
    } else if (kind == 1) {
      event.kind = EventKind::Control;
      event.id = int(input.u8() % 19) - 1;
      event.type = static_cast<ControlEventType>(input.pick(7));
      event.x = Coordinate(input, 512);
      event.y = Coordinate(input, 384);
    } else if (kind == 2) {
      // A control changed by the user without a report of its own.
      switch (input.pick(6)) {
        case 0: toolkit.fields[ControlId::B1Field] = input.text(12); break;
        case 1: toolkit.fields[ControlId::B2Field] = input.text(12); break;
        case 2: toolkit.selected[ControlId::ByteOpCombo] = int(input.u8() % 10) - 1; break;
        case 3:
          toolkit.selected[input.flag() ? ControlId::B1ColourCombo : ControlId::B2ColourCombo] =
              int(input.u8() % 10) - 1;
          break;
        case 4: toolkit.selected[ControlId::TrdList] = int(input.u8()) - 2; break;
        default: {
          const ControlId checks[] = {ControlId::GridCheck, ControlId::ScreensOnlyCheck, ControlId::ViewNormalOption,
                                      ControlId::ViewInkOption, ControlId::ViewPaperOption};
          const ControlId c = checks[input.pick(5)];
          toolkit.checked[c] = input.flag();
        }
      }
      CheckAlways(editor, toolkit);
      continue;
    } else if (kind == 3) {
      event.kind = EventKind::FileDrop;
      event.id = int(input.u8() % 19) - 1;
      droppedPath = MakeDroppedFile(input, files);
      event.text = input.flag() ? droppedPath + "\n" + files.hobeta : droppedPath;
    } else {
      event.kind = EventKind::CloseWindow;
    }

    const ScreenImage before = editor.screens.current();
    const ScreenImage snapshotBefore = editor.screens.snapshot();
    const DocumentRecord documentBefore = editor.document;
    const std::size_t messagesBefore = toolkit.messages.size();
    const std::size_t titlesBefore = toolkit.titles.size();
    const std::size_t repaintsBefore = toolkit.repaints.size();
    const bool menu = event.kind == EventKind::Menu;
    const bool inContainer =
        documentBefore.sourceKind == SourceKind::TrdEntry || documentBefore.sourceKind == SourceKind::SclEntry;
    if (menu && event.id == int(MenuId::Save)) {
      saveTarget = inContainer ? documentBefore.TrdSourceEntry.imagePath : documentBefore.CurrentFileName;
      savedBefore = Contents(saveTarget);
    }
    const std::optional<FileDialogResult> answer =
        toolkit.dialogAnswers.empty() ? std::nullopt : std::optional(toolkit.dialogAnswers.front());

    const bool goOn = HandleEvent(editor, toolkit, event);
    const ScreenImage& screen = editor.screens.current();
    const bool quiet = toolkit.messages.size() == messagesBefore;
    CheckAlways(editor, toolkit);
    toolkit.dialogAnswers.clear();

    if (event.kind == EventKind::CloseWindow || (menu && event.id == int(MenuId::Quit))) {
      FUZZ_CHECK(!goOn, "closing the window or Quit ends the loop");
      break;
    }
    FUZZ_CHECK(goOn, "only closing and Quit end the loop");

    const bool canvas = event.id == int(ControlId::BitmapCanvas) || event.id == int(ControlId::ColourCanvas);
    const bool inside = event.x >= 0 && event.x < 512 && event.y >= 0 && event.y < 384;
    const bool loads = (menu && event.id == int(MenuId::Open)) || (event.kind == EventKind::FileDrop && canvas);
    const bool operation = (menu && IsScreenOperation(event.id)) ||
                           (event.kind == EventKind::Control && event.id == int(ControlId::GoButton) &&
                            event.type == ControlEventType::Click);
    if (menu && event.id == int(MenuId::Undo)) {
      FUZZ_CHECK(screen == snapshotBefore, "Undo brings back the snapshot");
    } else if (operation) {
      FUZZ_CHECK(editor.screens.snapshot() == before, "an operation snapshots the screen it changes");
      if (!menu)
        FUZZ_CHECK(std::equal(screen.begin(), screen.begin() + 6144, before.begin()),
                   "a byte operation leaves the bitmap");
    } else if (loads) {
      if (screen != before || documentBefore.CurrentFileName != editor.document.CurrentFileName)
        FUZZ_CHECK(editor.screens.snapshot() == screen && quiet, "a load snapshots the screen it brings");
      else
        FUZZ_CHECK(editor.screens.snapshot() == snapshotBefore || editor.screens.snapshot() == screen,
                   "a refused load leaves the snapshot");
    } else {
      FUZZ_CHECK(editor.screens.snapshot() == snapshotBefore, "only loads and operations touch the snapshot");
    }

    if (event.kind == EventKind::Control && canvas) {
      const bool left = event.type == ControlEventType::LeftButtonDown;
      const bool right = event.type == ControlEventType::RightButtonDown;
      if ((left || right) && inside) {
        const int col = event.x / 16, row = event.y / 16;
        FUZZ_CHECK(screen == Flipped(before, col, right ? 31 : col, row),
                   "a press at " + std::to_string(event.x) + "," + std::to_string(event.y) + " flips its cells");
      } else {
        FUZZ_CHECK(screen == before, "a press outside the canvas, a motion or another report leaves the screen");
      }
      if (event.type == ControlEventType::MouseMove) {
        // A motion writes the title only when it would read differently
        // from the last one written; either way the title then shown is the
        // status of the pointer's cell, and a motion outside writes none.
        const std::size_t written = toolkit.titles.size() - titlesBefore;
        FUZZ_CHECK(written <= (inside ? 1u : 0u), "a motion writes one title at most, none outside the canvas");
        if (inside) {
          const int col = event.x / 16, row = event.y / 16;
          FUZZ_CHECK(editor.pointerCol == col && editor.pointerRow == row, "motion records the pointer's cell");
          FUZZ_CHECK(!toolkit.titles.empty() &&
                         toolkit.titles.back() == FormatStatusTitle(col, row, screen[AttributeOffset(col, row)],
                                                                    editor.document.CurrentFileName),
                     "after a motion on the canvas the title is the status of its cell");
        }
      }
    }
    if (toolkit.repaints.size() > repaintsBefore && toolkit.repaints.back() == ControlId::TrdPreviewCanvas) {
      // A preview shows the image's bytes at the entry, zeros past its end
      // (for an archive, past the end of its data: the checksum follows).
      const std::optional<Bytes> image = Contents(editor.TrdPreviewEntry.imagePath);
      const std::size_t offset = std::size_t(editor.TrdPreviewEntry.offset);
      FUZZ_CHECK(image && editor.TrdPreviewEntry.offset >= 0, "a preview comes from the dropped image");
      const std::size_t end =
          editor.TrdPreviewEntry.inScl() ? std::min(image->size(), editor.trdListScl.dataEnd) : image->size();
      ScreenImage expected{};
      if (offset < end)
        std::copy_n(image->begin() + std::ptrdiff_t(offset), std::min(kScreenSize, end - offset), expected.begin());
      FUZZ_CHECK(editor.TrdBuffer == expected, "the preview is the image's bytes at the entry");
      if (editor.TrdPreviewEntry.inScl()) {
        SclArchive archive;
        ReadSclHeadersPresent(*image, archive);
        const auto index = std::size_t(editor.TrdPreviewEntry.sclIndex);
        FUZZ_CHECK(index < archive.dataOffsets.size() && archive.dataOffsets[index] == offset,
                   "an archive's preview is of the entry's own data");
      }
    }
    if (event.kind == EventKind::Control && event.id == int(ControlId::TrdList) &&
        event.type == ControlEventType::DoubleClick && editor.TrdPreviewEntry.offset >= 0)
      FUZZ_CHECK(screen == editor.TrdBuffer &&
                     editor.document.sourceKind == (editor.TrdPreviewEntry.inContainer()
                                                        ? editor.TrdPreviewEntry.containerKind
                                                    : editor.TrdPreviewEntry.inTape() ? SourceKind::TapeEntry
                                                    : editor.TrdPreviewEntry.inScl()  ? SourceKind::SclEntry
                                                                                      : SourceKind::TrdEntry) &&
                     editor.document.TrdSourceEntry.offset == editor.TrdPreviewEntry.offset,
                 "a double-click takes the previewed entry");
    if (event.kind == EventKind::FileDrop && canvas) {
      // A disk image or an archive is listed; anything else forgets the one listed.
      const std::string first = event.text.substr(0, event.text.find('\n'));
      if (IsContainer(first))
        FUZZ_CHECK(editor.document.TrdImagePath == first && toolkit.shownTabs.back() == 1,
                   "a container dropped on a canvas is listed on the TRD tab");
      else FUZZ_CHECK(editor.document.TrdImagePath.empty(), "a drop on a canvas forgets the disk image");
    }

    if (menu && event.id == int(MenuId::Save) && quiet) {
      const std::optional<Bytes> after = Contents(saveTarget);
      // An entry of a packed file goes back through its container, whose
      // own target (snapshot_write) holds it to what it writes.
      const SourceKind savedKind =
          documentBefore.TrdSourceEntry.inContainer() ? SourceKind::SnapshotEntry : documentBefore.sourceKind;
      switch (savedKind) {
        case SourceKind::PlainFile:
          FUZZ_CHECK(after && after->size() == kScreenSize && Holds(after, 0, screen),
                     "Save writes a plain screen whole");
          break;
        case SourceKind::HobetaFile:
          FUZZ_CHECK(after && after->size() >= 6929 && Holds(after, 17, screen),
                     "Save writes the screen after the Hobeta header");
          if (savedBefore && savedBefore->size() >= 17)
            FUZZ_CHECK(std::equal(savedBefore->begin(), savedBefore->begin() + 17, after->begin()),
                       "Save keeps the Hobeta header");
          break;
        case SourceKind::TrdEntry: {
          if (documentBefore.TrdSourceEntry.offset < 0) break;
          const std::size_t offset = std::size_t(documentBefore.TrdSourceEntry.offset);
          FUZZ_CHECK(savedBefore && after && after->size() == savedBefore->size() && Holds(after, offset, screen),
                     "Save writes the screen into its entry");
          for (std::size_t i = FirstDifference(*after, *savedBefore); i < after->size();
               i = FirstDifference(*after, *savedBefore, i + 1))
            if (i < offset || i >= offset + kScreenSize)
              Fail(__FILE__, __LINE__, "Save changes only the entry", "byte " + std::to_string(i) + " changed");
          if (CheckTrdImage(*savedBefore).empty())
            FUZZ_CHECK(CheckTrdImage(*after).empty(), "Save keeps a sound image sound");
          break;
        }
        case SourceKind::SnapshotEntry: break;
        case SourceKind::SclEntry: {
          const std::size_t offset = std::size_t(documentBefore.TrdSourceEntry.offset);
          FUZZ_CHECK(savedBefore && after && after->size() == savedBefore->size() && Holds(after, offset, screen),
                     "Save writes the screen into its archive entry");
          SclArchive archive;
          std::string why;
          FUZZ_CHECK(ReadSclArchive(*after, archive, why) && archive.checksumPresent &&
                         archive.storedChecksum == archive.computedChecksum,
                     "Save leaves the archive's checksum right");
          for (std::size_t i = FirstDifference(*after, *savedBefore); i < after->size();
               i = FirstDifference(*after, *savedBefore, i + 1))
            if ((i < offset || i >= offset + kScreenSize) && (i < archive.dataEnd || i >= archive.dataEnd + 4))
              Fail(__FILE__, __LINE__, "Save changes only the entry and the checksum",
                   "byte " + std::to_string(i) + " changed");
          break;
        }
        case SourceKind::TapeEntry: {
          // A packed tape goes back through its container, packed anew.
          if (documentBefore.TrdSourceEntry.inContainer()) break;
          const std::size_t offset = std::size_t(documentBefore.TrdSourceEntry.offset);
          FUZZ_CHECK(savedBefore && after && after->size() == savedBefore->size() && Holds(after, offset, screen),
                     "Save writes the screen into its tape entry");
          int outside = 0;
          for (std::size_t i = FirstDifference(*after, *savedBefore); i < after->size();
               i = FirstDifference(*after, *savedBefore, i + 1))
            outside += i < offset || i >= offset + kScreenSize ? 1 : 0;
          FUZZ_CHECK(outside <= 1, "Save changes only the entry and its block's check byte");
          break;
        }
        case SourceKind::None: break;
      }
    }
    if (menu && event.id == int(MenuId::Save) && !quiet && savedBefore && inContainer)
      FUZZ_CHECK(Contents(saveTarget) == savedBefore, "a refused Save leaves the image");
    if (menu && event.id == int(MenuId::SaveAs) && answer && quiet && (answer->filter == 1 || answer->filter == 2)) {
      const bool hobeta = answer->filter == 2;
      const std::string name = EnsureExtension(answer->path, hobeta ? "$c" : "scr");
      const std::optional<Bytes> written = Contents(name);
      FUZZ_CHECK(written && written->size() == (hobeta ? 6929u : 6912u) && Holds(written, hobeta ? 17 : 0, screen),
                 "Save As writes the whole screen to " + name);
      FUZZ_CHECK(editor.document.CurrentFileName == name, "Save As names the new file");
    }
    if (menu && event.id == int(MenuId::SplitExport) && quiet) {
      const std::string base = WithoutExtension(editor.document.CurrentFileName);
      const std::optional<Bytes> bitmap = Contents(base + ".screen");
      const std::optional<Bytes> attributes = Contents(base + ".attr");
      FUZZ_CHECK(bitmap && bitmap->size() == 6144 && Holds(bitmap, 0, std::span(screen).first(6144)),
                 "the split export writes the bitmap");
      FUZZ_CHECK(attributes && attributes->size() == 768 && Holds(attributes, 0, std::span(screen).subspan(6144)),
                 "the split export writes the attributes");
    }
    if (menu && event.id >= int(MenuId::ViewNormal) && event.id <= int(MenuId::ViewPaper)) {
      const int on = toolkit.checked[ControlId::ViewNormalOption] + toolkit.checked[ControlId::ViewInkOption] +
                     toolkit.checked[ControlId::ViewPaperOption];
      FUZZ_CHECK(on == 1, "a view command leaves one view option selected");
    }
  }
  return 0;
}
