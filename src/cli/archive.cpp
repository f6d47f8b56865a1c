// kelmarin-cli trd and scl: listing the catalogue of a TRD image or an SCL
// archive and taking screens out of it; for a TRD image also putting a
// screen over an entry and adding screens as new files.
#include <QJsonObject>

#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/outputs.h"
#include "cli/trd_addition.h"
#include "files/names.h"
#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

struct ListOptions {
  std::string image;
  bool screens = false;
  bool json = false;
};

struct GetOptions {
  std::string image;
  std::vector<std::string> entries;
  std::string output;
  std::string to;
  bool screens = false;
};

struct PutOptions {
  std::string image;
  std::string entry;
  std::string screen;
};

struct AddOptions {
  std::string image;
  std::vector<std::string> screens;
  std::string name;
};

int RunList(const ListOptions& options, ArchiveKind kind, Run& run) {
  ArchiveFile archive;
  std::string error;
  if (!LoadArchive(options.image, kind, archive, error)) {
    run.Fail(options.image, error);
    return run.Status();
  }
  const CatalogueKind catalogue = archive.isScl ? CatalogueKind::Scl : CatalogueKind::Trd;
  if (options.json) {
    QJsonObject o;
    o["file"] = QString::fromLocal8Bit(options.image.c_str());
    o["catalogue"] = CatalogueJson(archive.entries, catalogue, options.screens);
    PrintJson(o);
  } else {
    PrintCatalogue(std::cout, archive.entries, catalogue, options.screens, "");
  }
  return run.Status();
}

int RunGet(const GetOptions& options, ArchiveKind kind, Run& run) {
  if (options.entries.empty() && !options.screens)
    throw UsageError("name the entries to get, or give --screens for every entry of 6912 bytes");
  if (options.output.empty()) throw UsageError("-o needs the name of a file or a folder");
  const std::optional<ScreenFormat> to = FormatNamed(options.to);
  ArchiveFile archive;
  std::string error;
  if (!LoadArchive(options.image, kind, archive, error)) {
    run.Fail(options.image, error);
    return run.Status();
  }
  std::vector<int> chosen;
  for (const std::string& selector : options.entries) {
    int index = -1;
    std::string why;
    if (FindTrdEntry(archive.entries, selector, index, why)) chosen.push_back(index);
    else run.Fail(options.image + ":" + selector, why);
  }
  if (options.screens) {
    const std::size_t named = chosen.size();
    for (std::size_t i = 0; i < archive.entries.size(); ++i)
      if (archive.entries[i].length == kScreenLength && !IsDeletedTrdEntry(archive.entries[i])) chosen.push_back(int(i));
    if (chosen.size() == named) run.Fail(options.image, "holds no entry of 6912 bytes");
  }
  if (chosen.empty()) return run.Status();

  OutputPlan plan;
  if (!PlanOutput(options.output, chosen.size(), plan, error, options.screens)) {
    run.Fail(options.output, error);
    return run.Status();
  }
  RequireKnownFormat(plan, to);
  OutputWriter writer(run);
  writer.AddInput(options.image);
  run.progress().Start(chosen.size());
  for (const int index : chosen) {
    if (!EntryDataPresent(archive, index, error)) {
      run.Fail(options.image + ":#" + std::to_string(index), error);
      run.progress().Step();
      continue;
    }
    const ScreenInput input = EntryInput(archive, index);
    const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Same);
    const std::vector<std::uint8_t> bytes = ScreenFileBytes(target.format, input.screen, target.path);
    writer.Write(input.argument, target.path, {bytes});
    run.progress().Step();
  }
  run.progress().Erase();
  return run.Status();
}

int RunPut(const PutOptions& options, Run& run) {
  ArchiveFile image;
  std::string error;
  if (!LoadArchive(options.image, ArchiveKind::Trd, image, error)) {
    run.Fail(options.image, error);
    return run.Status();
  }
  int index = -1;
  if (!FindTrdEntry(image.entries, options.entry, index, error)) {
    run.Fail(options.image + ":" + options.entry, error);
    return run.Status();
  }
  ScreenInput screen;
  if (!LoadScreenInput(options.screen, screen, error)) {
    run.Fail(options.screen, error);
    return run.Status();
  }
  if (!PutScreenIntoTrd(image.bytes, index, screen.screen, error)) {
    run.Fail(options.image, error);
    return run.Status();
  }
  if (!WriteWholeFile(options.image, {image.bytes}, error)) run.Fail(options.image, error);
  return run.Status();
}

// The name a screen is added under: the file's name without its extension,
// or the name of the entry it was taken from.
std::string CatalogueNameFor(const ScreenInput& input) {
  if (input.kind == InputKind::TrdEntry || input.kind == InputKind::SclEntry) return TrdEntryNameBytes(input.entry);
  return WithoutExtension(std::filesystem::path(input.path).filename().string());
}

// What a failed write of an addition did: a message never says that nothing
// changed when something did.
std::string AdditionFailure(const std::string& path, const TrdAdditionResult& written) {
  const std::string reason = DescribeWriteFailure(path, written.write);
  switch (written.state) {
    case TrdAdditionState::Old:
      return reason + "; no screen was added";
    case TrdAdditionState::OldWithData:
      return reason + "; its free sectors were written, but no screen was added to the catalogue";
    case TrdAdditionState::New:
      break;
  }
  if (written.write.stage == WriteStage::Folder) return reason;  // says that the image was written
  return reason + "; the screens are in the catalogue, which may not have reached the disk";
}

int RunAdd(const AddOptions& options, Run& run) {
  if (!options.name.empty() && options.screens.size() > 1)
    throw UsageError("--name names one screen; each of several takes its own file name");
  ArchiveFile image;
  std::string error;
  if (!LoadArchive(options.image, ArchiveKind::Trd, image, error)) {
    run.Fail(options.image, error);
    return run.Status();
  }
  const std::vector<std::uint8_t> before = image.bytes;
  int added = 0;
  ForEachScreenInput(run, options.screens, [&](const std::string& argument, ScreenInput& input) {
    const std::string name = options.name.empty() ? CatalogueNameFor(input) : options.name;
    int index = -1;
    std::string why;
    if (AddScreenToTrd(image.bytes, name, input.screen, index, why)) ++added;
    else run.Fail(argument, "not added to " + options.image + ": " + why);
  });
  if (added == 0) return run.Status();
  const TrdAdditionResult written = WriteTrdAddition(options.image, before, image.bytes);
  if (!written.write) run.Fail(options.image, AdditionFailure(options.image, written));
  return run.Status();
}

void AddListCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto options = std::make_shared<ListOptions>();
  CLI::App* command = parent.add_subcommand("list", "List the catalogue: index, name, type, start, length, sectors" +
                                                        std::string(kind == ArchiveKind::Trd ? ", first track and sector" : ""));
  command->add_option("IMAGE", options->image, "The file to list")->required();
  command->add_flag("--screens", options->screens, "Only entries of 6912 bytes, as the editor's browser lists them");
  command->add_flag("--json", options->json, "Print a JSON object with the catalogue");
  command->footer(kExitStatusHelp);
  command->callback([&action, options, kind] {
    action = [options, kind](Run& run) { return RunList(*options, kind, run); };
  });
}

void AddGetCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto options = std::make_shared<GetOptions>();
  CLI::App* command = parent.add_subcommand("get", "Take screens out: the 6912 bytes from each entry's first sector");
  command->add_option("IMAGE", options->image, "The file to take them from")->required();
  command->add_option("ENTRY", options->entries, "Entries by NAME, NAME.T or #N");
  command->add_option("-o,--output", options->output, "A .scr or .$c file, or a folder for NAME.scr of each entry")
      ->required();
  command->add_option("--to", options->to, "The format: scr or hobeta")->check(CLI::IsMember({"scr", "hobeta"}));
  command->add_flag("--screens", options->screens, "Every entry of 6912 bytes as well");
  command->footer(kExitStatusHelp);
  command->callback([&action, options, kind] {
    action = [options, kind](Run& run) { return RunGet(*options, kind, run); };
  });
}

}  // namespace

void AddTrdCommand(CLI::App& app, CommandAction& action) {
  CLI::App* trd = app.add_subcommand("trd", "Work with a TR-DOS disk image (TRD)");
  trd->require_subcommand(1);
  trd->footer("The image is rewritten whole through a temporary file, so it is never left half written. When "
              "its folder takes no new file, add writes the new files' data into the free space first and "
              "then the catalogue, so the image is sound at every step; put then refuses.");
  AddListCommand(*trd, action, ArchiveKind::Trd);
  AddGetCommand(*trd, action, ArchiveKind::Trd);

  auto put = std::make_shared<PutOptions>();
  CLI::App* putCommand = trd->add_subcommand("put", "Write a screen over an entry in place, as the editor's Save does");
  putCommand->add_option("IMAGE", put->image, "The TRD image")->required();
  putCommand->add_option("ENTRY", put->entry, "The entry: NAME, NAME.T or #N; it needs 27 sectors or more")
      ->required();
  putCommand->add_option("SCREEN", put->screen, "The screen to write")->required();
  putCommand->footer(std::string(kScreenInputHelp) + "\n" + kExitStatusHelp);
  putCommand->callback([&action, put] { action = [put](Run& run) { return RunPut(*put, run); }; });

  auto add = std::make_shared<AddOptions>();
  CLI::App* addCommand =
      trd->add_subcommand("add", "Add screens as new 27-sector C files (start 16384, length 6912) in the free space");
  addCommand->add_option("IMAGE", add->image, "The TRD image")->required();
  addCommand->add_option("SCREEN", add->screens, "The screens to add")->required();
  addCommand->add_option("--name", add->name, "The catalogue name of a single screen (8 characters at most)");
  addCommand->footer(std::string("Without --name a screen is named after its file without the extension, or after "
                                 "the entry it came from. A screen is refused when the disk is full, the catalogue "
                                 "holds 128 files or a C file of that name exists.\n") +
                     kScreenInputHelp + "\n" + kExitStatusHelp);
  addCommand->callback([&action, add] { action = [add](Run& run) { return RunAdd(*add, run); }; });
}

void AddSclCommand(CLI::App& app, CommandAction& action) {
  CLI::App* scl = app.add_subcommand("scl", "Read an SCL archive of TR-DOS files");
  scl->require_subcommand(1);
  AddListCommand(*scl, action, ArchiveKind::Scl);
  AddGetCommand(*scl, action, ArchiveKind::Scl);
}

}  // namespace kelmarin::cli
