// The screen loaders: Open (by the dialog's filter), a drop on a canvas and
// the start-up argument, over files of every size near the two that are
// screens. Each load must take exactly the bytes the table of reads names:
//   Open, filter 1 (screens)      offset 0,  plain
//   Open, filter 2 (Hobeta)       offset 17, Hobeta
//   Open, any other filter        offset 17 and Hobeta for 6929 bytes, else 0 and plain
//   drop                          offset 17 and Hobeta for 6929 bytes, else 0 and plain
//   start-up (one argument)       offset 0, 6912 bytes only; the document kind stays
// Any other size is refused with the message and changes nothing, unless the
// file is a TRD disk image or an SCL archive: then Open, a drop and the
// start-up argument list it on the "TRD" tab, still leaving the screen; or a
// picture by its first bytes: then Open and a drop show the import dialog
// (cancelled here) or one message that it cannot be imported.
#include <filesystem>

#include "editor/open.h"
#include "editor/picture_import.h"
#include "import/image_file.h"
#include "support/fresh_editor.h"
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/temp_dir.h"
#include "trd/container.h"

namespace kelmarin::fuzz {
namespace {

using kelmarin::testing::FakeToolkit;
using kelmarin::testing::Message;

enum class Loader { Open, Drop, Startup };

constexpr std::intmax_t kSizes[] = {6912, 6929, 6911, 6913, 6928, 6930, 0};

}  // namespace

std::vector<Bytes> Seeds() {
  const ScreenImage screen = SeedScreen(3);
  std::vector<Bytes> seeds;
  for (std::uint8_t loader = 0; loader < 3; ++loader) {
    // Plain size with the screens filter, Hobeta size with the Hobeta filter,
    // and the Hobeta size under "All files".
    for (const auto& [sizeClass, filter] : {std::pair{0, 3}, std::pair{1, 4}, std::pair{1, 2}}) {
      Bytes seed{loader, static_cast<std::uint8_t>(sizeClass), static_cast<std::uint8_t>(filter), 1, 0, 1};
      const Bytes file = sizeClass == 1 ? HobetaFile("seed", screen) : ScreenBytes(screen);
      seed.insert(seed.end(), file.begin(), file.end());
      seeds.push_back(seed);
    }
  }
  return seeds;
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  const auto loader = static_cast<Loader>(input.pick(3));
  const int sizeClass = input.pick(9);  // kSizes, then the bytes' own length, then a folder
  const int filter = int(input.u8()) - 2;
  const bool cancelled = input.u8() == 0;
  const bool moreDropped = input.flag();  // further paths after a line feed
  const int argumentCount = input.pick(3);
  const std::span<const std::uint8_t> content = input.rest();

  const std::string path = TempPath("load-target");
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::intmax_t fileSize = -1;
  Bytes file;
  if (sizeClass == 8) {
    std::filesystem::create_directory(path);
  } else {
    fileSize = sizeClass == 7 ? static_cast<std::intmax_t>(content.size()) : kSizes[sizeClass];
    file.assign(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min<std::size_t>(content.size(), std::size_t(fileSize))));
    for (std::size_t i = file.size(); i < std::size_t(fileSize); ++i) file.push_back(FillerByte(i));
    PutFile(path, file);
  }

  Editor& editor = FreshEditor();
  FakeToolkit toolkit;
  editor.screens.current() = SeedScreen(0x11);
  editor.screens.snapshot() = SeedScreen(0x22);
  editor.document.CurrentFileName = "earlier.scr";
  editor.document.sourceKind = SourceKind::TrdEntry;
  editor.document.TrdImagePath = "earlier.trd";
  const ScreenImage before = editor.screens.current();
  const ScreenImage snapshotBefore = editor.screens.snapshot();

  const bool screenSized = fileSize == 6912 || fileSize == 6929;
  const bool container =
      fileSize >= 0 && RecogniseContainer(std::span(file).first(std::min(file.size(), kContainerProbeBytes)),
                                          static_cast<std::uintmax_t>(fileSize)) != ContainerKind::None;
  const bool picture = fileSize >= 0 && !screenSized && !container &&
                       DetectImageFormat(std::span(file).first(std::min<std::size_t>(file.size(), 32)));
  // The fake cancels the dialog: the picture was decoded and shown, or refused in one message.
  const auto imported = [&] {
    const bool shown = toolkit.importDialogs.size() == 1 && toolkit.messages.empty();
    const bool refused = toolkit.importDialogs.empty() && toolkit.messages.size() == 1 &&
                         toolkit.messages[0].text.rfind(std::string(kPictureRefused) + "\n" + path + "\n", 0) == 0;
    FUZZ_CHECK(shown || refused, "a picture goes to the import dialog or is refused in one message");
  };
  const auto listed = [&] {
    FUZZ_CHECK(toolkit.shownTabs == std::vector<int>{kTrdTab}, "a container brings the TRD tab to the front");
    FUZZ_CHECK(editor.document.TrdImagePath == path, "a container is the listed image");
  };
  bool accepted = false;
  std::size_t offset = 0;
  SourceKind kind = SourceKind::PlainFile;
  switch (loader) {
    case Loader::Open:
      if (!cancelled) toolkit.dialogAnswers.push_back({path, filter});
      OpenScreenCommand(editor, toolkit);
      accepted = !cancelled && screenSized;
      if (filter == 1) offset = 0;
      else if (filter == 2) offset = 17;
      else offset = fileSize == 6929 ? 17 : 0;
      kind = offset == 17 ? SourceKind::HobetaFile : SourceKind::PlainFile;
      FUZZ_CHECK(toolkit.dialogs.size() == 1, "Open asks for one file");
      if (cancelled)
        FUZZ_CHECK((toolkit.messages == std::vector<Message>{{"Information", "The requester was canceled."}}),
                   "a cancelled dialog is reported");
      else if (!screenSized && container) listed();
      else if (picture) imported();
      else if (!screenSized)
        FUZZ_CHECK((toolkit.messages == std::vector<Message>{{"Error", "this is not ZX Spectrum picture!"}}),
                   "a file of " + std::to_string(fileSize) + " bytes is refused");
      break;
    case Loader::Drop:
      DropScreenFile(editor, toolkit, moreDropped ? path + "\nsecond.scr\n" : path);
      accepted = screenSized;
      offset = fileSize == 6929 ? 17 : 0;
      kind = offset == 17 ? SourceKind::HobetaFile : SourceKind::PlainFile;
      if (!screenSized && container) listed();
      else FUZZ_CHECK(editor.document.TrdImagePath.empty(), "a drop on a canvas forgets the disk image");
      if (picture) imported();
      else if (!screenSized && !container)
        FUZZ_CHECK((toolkit.messages == std::vector<Message>{{"Error", "this is not ZX Spectrum picture!"}}),
                   "a dropped file of " + std::to_string(fileSize) + " bytes is refused");
      break;
    case Loader::Startup: {
      std::vector<std::string> arguments(std::size_t(argumentCount), path);
      LoadStartupScreen(editor, toolkit, arguments);
      accepted = argumentCount == 1 && fileSize == 6912;
      kind = SourceKind::TrdEntry;  // start-up leaves the kind alone
      if (argumentCount == 1 && fileSize != 6912 && container) {
        listed();
      } else {
        FUZZ_CHECK(toolkit.messages.empty(), "start-up shows no message");
      }
      break;
    }
  }

  const ScreenImage& screen = editor.screens.current();
  if (!accepted) {
    FUZZ_CHECK(screen == before, "a refused load leaves the screen");
    FUZZ_CHECK(editor.screens.snapshot() == snapshotBefore, "a refused load leaves the undo snapshot");
    FUZZ_CHECK(editor.document.CurrentFileName == "earlier.scr", "a refused load leaves the file name");
    FUZZ_CHECK(editor.document.sourceKind == SourceKind::TrdEntry, "a refused load leaves the source kind");
    if (!container) FUZZ_CHECK(toolkit.repaints.empty(), "a refused load draws nothing");
    return 0;
  }
  // A read from offset 17 of a 6912-byte file (the Hobeta filter on a plain
  // screen) is 17 bytes short; those bytes keep what the screen had.
  for (std::size_t i = 0; i < kScreenSize; ++i) {
    const std::uint8_t expected = offset + i < file.size() ? file[offset + i] : before[i];
    if (screen[i] != expected)
      Fail(__FILE__, __LINE__, "screen byte matches the file",
           "screen byte " + std::to_string(i) + " is " + std::to_string(screen[i]) + ", the file's byte " +
               std::to_string(offset + i) + " gives " + std::to_string(expected));
  }
  FUZZ_CHECK(editor.document.CurrentFileName == path, "the loaded file is the current file");
  FUZZ_CHECK(editor.document.sourceKind == kind, "the source kind follows the table");
  FUZZ_CHECK(toolkit.messages.empty(), "a load shows no message");
  FUZZ_CHECK(toolkit.repaints.size() == 2, "a load redraws both canvases");
  if (loader == Loader::Startup)
    FUZZ_CHECK(editor.screens.snapshot() == snapshotBefore, "start-up takes no undo snapshot");
  else FUZZ_CHECK(editor.screens.snapshot() == screen, "a load makes the new screen the undo snapshot");
  return 0;
}
