// kelmarin-cli trd and scl: listing the catalogue of a TRD image or an SCL
// archive and taking screens out of it; for a TRD image also putting a
// screen over an entry and adding screens as new files.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/outputs.h"
#include "cli/trd_addition.h"
#include "files/file_io.h"
#include "files/file_update.h"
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
  std::vector<std::string> pairs;  // ENTRY SCREEN, ENTRY SCREEN, ...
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
  const CatalogueKind catalogue = archive.isScl() ? CatalogueKind::Scl : CatalogueKind::Trd;
  // The screens are listed as the browser lists them: every slot it walks.
  std::vector<TrdCatalogueEntry> entries = archive.entries;
  if (options.screens) {
    ContainerListing slots;
    archive.container->List(archive.bytes, ListScope::AllSlots, slots, error);
    entries.clear();
    for (const ContainerEntry& entry : slots.entries) entries.push_back(entry.fields);
  }
  if (options.json) {
    Json o = Json::object();
    SetNameField(o, "file", options.image);
    o["catalogue"] = CatalogueJson(entries, catalogue, options.screens);
    PrintJson(o);
  } else {
    PrintCatalogue(std::cout, entries, catalogue, options.screens, "");
  }
  return run.Status();
}

int RunGet(const GetOptions& options, ArchiveKind kind, Run& run) {
  if (options.entries.empty() && !options.screens)
    throw UsageError("name the entries to get, or give --screens for every entry of 6912 bytes");
  if (options.output.empty()) throw UsageError("-o needs the name of a file or a folder");
  const ScreenFormat* to = FormatNamed(options.to);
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
      if (IsScreenEntry(archive.entries[i])) chosen.push_back(int(i));
    if (chosen.size() == named) run.Fail(options.image, "holds no entry of 6912 bytes");
  }
  if (chosen.empty()) return run.Status();

  OutputPlan plan;
  PlanOutput(options.output, chosen.size(), plan, options.screens);
  RequireKnownFormat(plan, to);
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.AddInput(options.image);
  run.progress().Start(chosen.size());
  for (const int index : chosen) {
    if (!EntryDataPresent(archive, index, error)) {
      run.Fail(options.image + ":#" + std::to_string(index), error);
      run.progress().Step();
      continue;
    }
    const ScreenInput input = EntryInput(archive, index);
    WarnIfNotAScreen(run, input);
    const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Same);
    const std::vector<std::uint8_t> bytes = ScreenFileBytes(*target.format, input.screen, target.headerPath);
    writer.Write(input.argument, target.path, {bytes});
    run.progress().Step();
  }
  run.progress().Erase();
  writer.Finish();
  return run.Status();
}

// Locks the image for a change and reads it; false after reporting why not.
// Another writer's change is waited for and then read, never written over.
bool BeginImageUpdate(const std::string& path, FileUpdate& update, ArchiveFile& image, Run& run,
                      ArchiveKind kind = ArchiveKind::Trd) {
  std::string error;
  if (update.Begin(path) == FileUpdate::Start::Busy) {
    run.Fail(path, kFileBusy);
    return false;
  }
  if (!LoadArchive(path, kind, image, error)) {
    run.Fail(path, error);
    return false;
  }
  update.Depend(image.bytes);
  return true;
}

}  // namespace

int RunContainerPut(const std::string& file, const std::vector<std::string>& pairs, ArchiveKind kind, Run& run) {
  const PutOptions options{file, pairs};
  const std::string command = kind == ArchiveKind::Snapshot ? "snap put" : "trd put";
  if (options.pairs.size() % 2 != 0)
    throw UsageError(command + " takes pairs of ENTRY and SCREEN; " + options.pairs.back() + " has no screen");
  FileUpdate update;
  ArchiveFile image;
  std::string error;
  if (!BeginImageUpdate(options.image, update, image, run, kind)) return run.Status();
  // Every pair goes into the copy in memory; the image is written once. An
  // entry named again, by its name or its index, is refused as a file
  // written twice is: the later screen would silently replace the earlier.
  int put = 0;
  std::set<int> changed;
  for (std::size_t i = 0; i + 1 < options.pairs.size(); i += 2) {
    const std::string& entry = options.pairs[i];
    const std::string& screenArgument = options.pairs[i + 1];
    int index = -1;
    if (!FindTrdEntry(image.entries, entry, index, error)) {
      run.Fail(options.image + ":" + entry, error);
      continue;
    }
    if (changed.count(index) != 0) {
      run.Fail(options.image + ":" + entry,
               options.image + ":#" + std::to_string(index) + " was written already by an earlier pair of this run");
      continue;
    }
    ScreenInput screen;
    if (!LoadScreenInput(screenArgument, screen, error)) {
      run.Fail(screenArgument, error);
      continue;
    }
    // The container may change the file's size (a packed page packs anew).
    std::vector<std::uint8_t> bytes;
    if (!image.container->PutScreenResizing(image.bytes, static_cast<std::size_t>(index), screen.screen, bytes,
                                            error)) {
      run.Fail(options.image + ":" + entry, error);
      continue;
    }
    image.bytes = std::move(bytes);
    changed.insert(index);
    ++put;
  }
  if (put == 0) return run.Status();
  const WriteResult written = update.Replace({image.bytes});
  if (!written) run.Fail(options.image, DescribeWriteFailure(options.image, written) + "; no screen was put into it");
  return run.Status();
}

namespace {

// A name for the catalogue as --name gives it: 8 characters at most, each
// one byte there (printable ASCII); throws UsageError otherwise.
void CheckCatalogueName(const std::string& name) {
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126)
      throw UsageError("--name \"" + TerminalText(name) +
                       "\" holds a character that is not one byte in the catalogue; use printable ASCII");
  }
  if (name.size() > 8)
    throw UsageError("--name \"" + name + "\" has " + std::to_string(name.size()) +
                     " characters; a catalogue name holds 8 at most");
}

// The name a screen is added under: the file's name without its extension,
// or the name of the entry it was taken from.
std::string CatalogueNameFor(const ScreenInput& input) {
  if (input.kind == SourceKind::TrdEntry || input.kind == SourceKind::SclEntry) return TrdEntryNameBytes(input.entry);
  if (input.fromStandardInput) return input.ownName;
  return WithoutExtension(std::filesystem::path(input.path).filename().string());
}

// Whether a name taken from a file's name is one the catalogue can hold as
// --name would: its first 8 bytes (the part that goes there) printable
// ASCII. A control byte would reach every listing of the disk, and a
// character of several bytes would show as others on the machine. A name
// taken from another catalogue's entry is copied as it is.
bool NameFitsCatalogue(const ScreenInput& input, std::string_view name) {
  if (input.kind == SourceKind::TrdEntry || input.kind == SourceKind::SclEntry) return true;
  const std::string_view kept = name.substr(0, 8);
  return std::all_of(kept.begin(), kept.end(), [](char c) { return c >= 32 && c <= 126; });
}

// What a failed write of an addition did: a message never says that nothing
// changed when something did.
std::string AdditionFailure(const std::string& path, const TrdAdditionResult& written) {
  std::string reason = DescribeWriteFailure(path, written.write);
  switch (written.state) {
    case TrdAdditionState::Old: return reason + "; no screen was added";
    case TrdAdditionState::OldWithData:
      return reason + "; its free sectors were written, but no screen was added to the catalogue";
    case TrdAdditionState::New: break;
  }
  if (written.write.stage == WriteStage::Folder) return reason;  // says that the image was written
  return reason + "; the screens are in the catalogue, which may not have reached the disk";
}

int RunAdd(const AddOptions& options, Run& run) {
  if (!options.name.empty() && options.screens.size() > 1)
    throw UsageError("--name names one screen; each of several takes its own file name");
  CheckCatalogueName(options.name);
  FileUpdate update;
  ArchiveFile image;
  if (!BeginImageUpdate(options.image, update, image, run)) return run.Status();
  const std::vector<std::uint8_t> before = image.bytes;
  int added = 0;
  ForEachScreenInput(run, options.screens, [&](const std::string& argument, ScreenInput& input) {
    const std::string name = options.name.empty() ? CatalogueNameFor(input) : options.name;
    int index = -1;
    std::string why;
    if (options.name.empty() && !NameFitsCatalogue(input, name)) {
      run.Fail(argument, "not added to " + options.image + ": its name \"" + name +
                             "\" holds a character that is not one byte in the catalogue; give --name");
      return;
    }
    if (AddScreenToTrd(image.bytes, name, input.screen, index, why)) ++added;
    else run.Fail(argument, "not added to " + options.image + ": " + why);
  });
  if (added == 0) return run.Status();
  const TrdAdditionResult written = WriteTrdAddition(options.image, update, before, image.bytes);
  if (!written.write) run.Fail(options.image, AdditionFailure(options.image, written));
  return run.Status();
}

}  // namespace

void AddListCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto options = std::make_shared<ListOptions>();
  CLI::App* command =
      parent.add_subcommand("list", "List the catalogue: index, name, type, start, length, sectors" +
                                        std::string(kind == ArchiveKind::Trd ? ", first track and sector" : ""));
  command->add_option("IMAGE", options->image, "The file to list")->required();
  command->add_flag("--screens", options->screens, "Only entries of 6912 bytes, as the editor's browser lists them");
  command->add_flag("--json", options->json, "Print a JSON object with the catalogue");
  command->footer(kExitStatusHelp);
  command->callback(
      [&action, options, kind] { action = [options, kind](Run& run) { return RunList(*options, kind, run); }; });
}

void AddGetCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto options = std::make_shared<GetOptions>();
  CLI::App* command = parent.add_subcommand("get", "Take screens out: the 6912 bytes from each entry's first sector");
  command->footer(
      std::string("An entry that is not a screen (a live entry of 6912 bytes) is still taken, with a warning. "
                  "Into a folder or standard output without --to, entries go out plain.\n") +
      kExitStatusHelp);
  command->add_option("IMAGE", options->image, "The file to take them from")->required();
  command->add_option("ENTRY", options->entries, "Entries by NAME, NAME.T or #N");
  command
      ->add_option("-o,--output", options->output,
                   "A .scr or .$c file, a folder for NAME.scr of each entry, or - for standard output")
      ->required();
  command->add_option("--to", options->to, "The format: " + ToOptionValues())->check(ToOptionCheck());
  command->add_flag("--screens", options->screens, "Every entry of 6912 bytes as well");
  command->callback(
      [&action, options, kind] { action = [options, kind](Run& run) { return RunGet(*options, kind, run); }; });
}

void AddTrdCommand(CLI::App& app, CommandAction& action) {
  CLI::App* trd = app.add_subcommand("trd", "Work with a TR-DOS disk image (TRD)");
  trd->require_subcommand(1);
  trd->footer(
      "The image is rewritten whole through a temporary file, so it is never left half written. When "
      "its folder takes no new file, add writes the new files' data into the free space first and "
      "then the catalogue, so the image is sound at every step; put then refuses.");
  AddListCommand(*trd, action, ArchiveKind::Trd);
  AddGetCommand(*trd, action, ArchiveKind::Trd);

  auto put = std::make_shared<PutOptions>();
  CLI::App* putCommand = trd->add_subcommand("put", "Write screens over entries in place, as the editor's Save does");
  putCommand->add_option("IMAGE", put->image, "The TRD image")->required();
  putCommand
      ->add_option("ENTRY SCREEN", put->pairs,
                   "One or more pairs: the entry (NAME, NAME.T or #N; it needs 27 sectors or more) and the screen "
                   "to write over it (- reads standard input)")
      ->required();
  putCommand->footer(std::string("The image is written once, after every pair has gone into it; a pair that "
                                 "fails is reported and the others are still put.\n") +
                     ScreenInputHelp() + "\n" + kExitStatusHelp);
  putCommand->callback([&action, put] {
    action = [put](Run& run) { return RunContainerPut(put->image, put->pairs, ArchiveKind::Trd, run); };
  });

  auto add = std::make_shared<AddOptions>();
  CLI::App* addCommand =
      trd->add_subcommand("add", "Add screens as new 27-sector C files (start 16384, length 6912) in the free space");
  addCommand->add_option("IMAGE", add->image, "The TRD image")->required();
  addCommand->add_option("SCREEN", add->screens, "The screens to add; - reads standard input")->required();
  addCommand->add_option("--name", add->name,
                         "The catalogue name of a single screen: 8 characters at most, printable ASCII only");
  addCommand->footer(std::string("Without --name a screen is named after its file without the extension (its first "
                                 "8 bytes printable ASCII, as --name takes them), or after the entry it came from. "
                                 "A screen is refused when the disk is full, the catalogue holds 128 files or a C "
                                 "file of that name exists.\n") +
                     ScreenInputHelp() + "\n" + kExitStatusHelp);
  addCommand->callback([&action, add] { action = [add](Run& run) { return RunAdd(*add, run); }; });
}

void AddSclCommand(CLI::App& app, CommandAction& action) {
  CLI::App* scl = app.add_subcommand("scl", "Read an SCL archive of TR-DOS files");
  scl->require_subcommand(1);
  AddListCommand(*scl, action, ArchiveKind::Scl);
  AddGetCommand(*scl, action, ArchiveKind::Scl);
}

}  // namespace kelmarin::cli
