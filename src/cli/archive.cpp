// kelmarin-cli trd and scl: listing the catalogue of a TRD image or an SCL
// archive, taking screens out of it, putting screens over its entries and
// adding screens as new files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/outputs.h"
#include "cli/trd_addition.h"
#include "files/file_io.h"
#include "files/file_update.h"
#include "files/names.h"
#include "model/bytes.h"
#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

struct ListOptions {
  BatchOptions batch;  // the images, and --inputs
  bool screens = false;
  bool json = false;
};

struct GetOptions {
  std::vector<std::string> arguments;  // images, then entries
  BatchOptions batch;                  // --inputs (more images), --name, -n
  std::string output;
  std::string to;
  bool screens = false;
};

struct PutOptions {
  std::string image;
  ArchiveKind kind = ArchiveKind::Trd;
  std::vector<std::string> pairs;  // ENTRY SCREEN, ENTRY SCREEN, ...
};

struct AddOptions {
  std::string image;
  ArchiveKind kind = ArchiveKind::Trd;
  BatchOptions batch;  // the screens, and --inputs
  std::string name;
};

// One image's listing: its table, or in JSON its object.
void ListOne(const std::string& image, const ListOptions& options, ArchiveKind kind, bool several,
             JsonArrayPrinter& printer, Run& run) {
  ArchiveFile archive;
  std::string error;
  if (!LoadArchive(image, kind, archive, error)) {
    run.Fail(image, error);
    if (options.json && several) {
      Json failed = Json::object();
      SetNameField(failed, "file", image);
      failed["error"] = JsonMessageText(error);
      printer.Add(failed);
    }
    return;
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
    SetNameField(o, "file", image);
    o["catalogue"] = CatalogueJson(entries, catalogue, options.screens);
    if (several) printer.Add(o);
    else PrintJson(o);
  } else {
    // Several tables each follow their image's name, a blank line between.
    if (several) std::cout << TerminalText(image) << ":\n";
    PrintCatalogue(std::cout, entries, catalogue, options.screens, "");
    if (several) std::cout << std::flush;
  }
}

// One image lists as before; several list one after another, in JSON as
// one array of the single image's objects.
int RunList(ListOptions& options, ArchiveKind kind, Run& run) {
  GatherInputs(options.batch, "images");
  const std::vector<std::string>& images = options.batch.inputs;
  const bool several = images.size() > 1;
  JsonArrayPrinter printer;
  run.progress().Start(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (several && !options.json && i > 0) std::cout << '\n';
    ListOne(images[i], options, kind, several, printer, run);
    run.progress().Step();
  }
  run.progress().Erase();
  if (several && options.json) printer.End();
  return run.Status();
}

// What get takes from one image: the entries named after it on the command
// line (for an image given alone, the entries given alone; for IMAGE:ENTRY,
// that entry), and with --screens every screen.
struct GetRequest {
  std::string image;
  std::vector<std::string> selectors;
  bool alone = true;  // given by itself: --screens takes its screens too
};

// Whether a file after the first argument is an image rather than an entry
// that happens to share a file's name: a firmly recognised container, or a
// file named as one of the command's kind (a damaged image is still named).
bool IsImageArgument(const std::string& argument, ArchiveKind kind) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(argument, code)) return false;
  const std::optional<std::string> extension = ExtensionPart(std::filesystem::path(argument).filename().string());
  if (extension) {
    if (kind == ArchiveKind::Tape &&
        (EqualsIgnoringAsciiCase(*extension, "tap") || EqualsIgnoringAsciiCase(*extension, "tzx")))
      return true;
    if (kind != ArchiveKind::Tape && EqualsIgnoringAsciiCase(*extension, kind == ArchiveKind::Scl ? "scl" : "trd"))
      return true;
  }
  std::vector<std::uint8_t> start(kContainerProbeBytes);
  std::ifstream in(argument, std::ios::binary);
  in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  return RecogniseContainerOf(start, std::filesystem::file_size(argument, code)) != nullptr;
}

// Arguments that are images (IsImageArgument) stand alone; IMAGE:ENTRY names
// an entry of one image; any other is an entry taken from every image given
// alone. The first argument is always an image.
std::vector<GetRequest> GetRequests(const std::vector<std::string>& arguments, ArchiveKind kind,
                                    std::size_t& imagesAlone) {
  std::vector<GetRequest> requests;
  std::vector<std::string> shared;
  std::vector<std::size_t> alone;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string image, entry;
    if (i == 0 || IsImageArgument(argument, kind)) {
      alone.push_back(requests.size());
      requests.push_back({argument, {}, true});
    } else if (SplitEntryArgument(argument, image, entry)) {
      requests.push_back({image, {entry}, false});
    } else {
      shared.push_back(argument);
    }
  }
  for (const std::size_t at : alone) requests[at].selectors = shared;
  imagesAlone = alone.size();
  return requests;
}

int RunGet(GetOptions& options, ArchiveKind kind, Run& run) {
  if (options.output.empty()) throw UsageError("-o needs the name of a file or a folder");
  options.batch.inputs = options.arguments;
  GatherInputs(options.batch, "images");
  std::size_t imagesAlone = 0;
  const std::vector<GetRequest> requests = GetRequests(options.batch.inputs, kind, imagesAlone);
  if (imagesAlone > 0 && requests.front().selectors.empty() && !options.screens)
    throw UsageError("name the entries to get, or give --screens for every entry of 6912 bytes");
  const ScreenFormat* to = FormatNamed(options.to);
  std::set<std::string> containers;
  bool several = options.screens || requests.size() > 1;
  for (const GetRequest& request : requests) {
    containers.insert(request.image);
    several = several || request.selectors.size() > 1;
    for (const std::string& selector : request.selectors)
      several = several || selector == "#*" || selector.find_first_of("*?[") != std::string::npos;
  }
  OutputPlan plan;
  PlanOutput(options.output, several ? 2 : 1, plan);
  RequireKnownFormat(plan, to);
  RequireFolderForNames(options.batch, plan);
  const ResultNames names(options.batch.nameTemplate, containers.size() > 1);
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.KeepExisting(options.batch.noClobber);
  for (const std::string& image : containers) writer.AddInput(image);
  std::size_t place = 0;
  run.progress().Start(requests.size());
  for (const GetRequest& request : requests) {
    ArchiveFile archive;
    std::string error;
    if (!LoadArchive(request.image, kind, archive, error)) {
      run.Fail(request.image, error);
      run.progress().Step();
      continue;
    }
    std::vector<int> chosen;
    for (const std::string& selector : request.selectors) {
      std::string why;
      if (!SelectEntries(archive, selector, chosen, why)) run.Fail(request.image + ":" + selector, why);
    }
    if (options.screens && request.alone) {
      const std::size_t named = chosen.size();
      for (std::size_t i = 0; i < archive.entries.size(); ++i)
        if (IsScreenEntry(archive.entries[i]) || (archive.isTape() && ListedAsScreen(archive.entries[i])))
          chosen.push_back(int(i));
      if (chosen.size() == named) run.Fail(request.image, "holds no entry of 6912 bytes");
    }
    for (const int index : chosen) {
      if (!EntryDataPresent(archive, index, error)) {
        run.Fail(request.image + ":#" + std::to_string(index), error);
        continue;
      }
      ScreenInput input = EntryInput(archive, index);
      WarnIfNotAScreen(run, input);
      input.ownName = names.For(input, place++);
      const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Same);
      const std::vector<std::uint8_t> bytes = ScreenFileBytes(*target.format, input.screen, target.headerPath);
      writer.Write(input.argument, target.path, {bytes});
    }
    run.progress().Step();
  }
  run.progress().Erase();
  writer.Finish();
  return run.Status();
}

// Locks the image for a change and reads it; false after reporting why not.
// Another writer's change is waited for and then read, never written over.
bool BeginImageUpdate(const std::string& path, ArchiveKind kind, FileUpdate& update, ArchiveFile& image, Run& run) {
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
  PutOptions options;
  options.image = file;
  options.kind = kind;
  options.pairs = pairs;
  const std::string command = kind == ArchiveKind::Snapshot ? "snap put"
                              : kind == ArchiveKind::Tape   ? "tape put"
                              : kind == ArchiveKind::Scl    ? "scl put"
                                                            : "trd put";
  if (options.pairs.size() % 2 != 0)
    throw UsageError(command + " takes pairs of ENTRY and SCREEN; " + options.pairs.back() + " has no screen");
  FileUpdate update;
  ArchiveFile image;
  std::string error;
  if (!BeginImageUpdate(options.image, kind, update, image, run)) return run.Status();
  // Every pair goes into the copy in memory; the image is written once. An
  // entry named again, by its name or its index, is refused as a file
  // written twice is: the later screen would silently replace the earlier.
  int put = 0;
  std::set<int> changed;
  for (std::size_t i = 0; i + 1 < options.pairs.size(); i += 2) {
    const std::string& entry = options.pairs[i];
    const std::string& screenArgument = options.pairs[i + 1];
    int index = -1;
    if (!FindArchiveEntry(image, entry, index, error)) {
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
  // Renamed into place with its folder not synced, the image holds the screens.
  const char* unchanged = written.stage == WriteStage::Folder ? "" : "; no screen was put into it";
  if (!written) run.Fail(options.image, DescribeWriteFailure(options.image, written) + unchanged);
  return run.Status();
}

namespace {

// A name for the catalogue as --name gives it: 8 characters at most, each
// one byte there (printable ASCII); throws UsageError otherwise.
void CheckCatalogueName(const std::string& name) {
  // An empty name passes both checks, which RunAdd relies on when --name is not given. A letter
  // such as é arrives in UTF-8 as the bytes 195 and 169, and the first is already above 126.
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126)
      throw UsageError("--name \"" + TerminalText(name) +
                       "\" holds a character that is not one byte in the catalogue; use printable ASCII");
  }
  // Past the loop each character is one byte, so size() counts characters and the name can go into
  // the message without TerminalText.
  if (name.size() > 8)
    throw UsageError("--name \"" + name + "\" has " + std::to_string(name.size()) +
                     " characters; a catalogue name holds 8 at most");
}

// The name a screen is added under: the file's name without its extension,
// or the name of the entry it was taken from.
std::string CatalogueNameFor(const ScreenInput& input) {
  if (input.kind == SourceKind::TapeEntry) return input.entryName;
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

int RunAdd(AddOptions& options, Run& run) {
  GatherInputs(options.batch, "screens");
  const std::vector<std::string>& screens = options.batch.inputs;
  if (!options.name.empty() && screens.size() > 1)
    throw UsageError("--name names one screen; each of several takes its own file name");
  CheckCatalogueName(options.name);
  FileUpdate update;
  ArchiveFile image;
  if (!BeginImageUpdate(options.image, options.kind, update, image, run)) return run.Status();
  const std::vector<std::uint8_t> before = image.bytes;
  int added = 0;
  ForEachScreenInput(run, screens, [&](const std::string& argument, ScreenInput& input) {
    const std::string name = options.name.empty() ? CatalogueNameFor(input) : options.name;
    std::size_t index = 0;
    std::string why;
    if (options.name.empty() && !NameFitsCatalogue(input, name)) {
      run.Fail(argument, "not added to " + options.image + ": its name \"" + name +
                             "\" holds a character that is not one byte in the catalogue; give --name");
      return;
    }
    if (image.container->AddScreen(image.bytes, name, input.screen, index, why)) ++added;
    else run.Fail(argument, "not added to " + options.image + ": " + why);
  });
  if (added == 0) return run.Status();
  // An archive grows with each file, so it is only ever replaced whole; a
  // disk image keeps its size and may take the addition in place.
  if (image.isScl()) {
    const WriteResult replaced = update.Replace({image.bytes});
    // After the rename only the folder's sync can fail: the new archive stands.
    const TrdAdditionState state = replaced.stage == WriteStage::Folder ? TrdAdditionState::New : TrdAdditionState::Old;
    if (!replaced) run.Fail(options.image, AdditionFailure(options.image, {replaced, state}));
    return run.Status();
  }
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
  command->add_option("IMAGE", options->batch.inputs, "The files to list");
  AddInputListOptions(*command, options->batch);
  command->add_flag("--screens", options->screens, "Only entries of 6912 bytes, as the editor's browser lists them");
  command->add_flag("--json", options->json,
                    "Print a JSON object with the catalogue; for several files an array of them");
  command->footer(std::string("Several files are listed one after another, each table after the file's name.\n") +
                  kExitStatusHelp);
  command->callback(
      [&action, options, kind] { action = [options, kind](Run& run) { return RunList(*options, kind, run); }; });
}

void AddGetCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto options = std::make_shared<GetOptions>();
  CLI::App* command = parent.add_subcommand("get", "Take screens out: the 6912 bytes from each entry's first sector");
  command->footer(
      std::string("An entry that is not a screen (a live entry of 6912 bytes) is still taken, with a warning. "
                  "Into a folder or standard output without --to, entries go out plain. An argument that names a "
                  "file is an image, any other an entry; --inputs lists more images.\n") +
      kResultNamesHelp + "\n" + kExitStatusHelp);
  command
      ->add_option("IMAGE ENTRY", options->arguments,
                   "The files to take them from, then entries by NAME, NAME.T, #N, #* (every entry) or a "
                   "pattern (LOAD*, quoted against the shell) taken from each; IMAGE:ENTRY takes one image's entry")
      ->required();
  AddInputListOptions(*command, options->batch);
  AddOutputNameOptions(*command, options->batch);
  command
      ->add_option("-o,--output", options->output,
                   "A .scr or .$c file, a folder for NAME.scr of each entry, or - for standard output")
      ->required();
  command->add_option("--to", options->to, "The format: " + ToOptionValues())->check(ToOptionCheck());
  command->add_flag("--screens", options->screens, "Every entry of 6912 bytes as well");
  command->callback(
      [&action, options, kind] { action = [options, kind](Run& run) { return RunGet(*options, kind, run); }; });
}

namespace {

void AddPutCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto put = std::make_shared<PutOptions>();
  put->kind = kind;
  const bool scl = kind == ArchiveKind::Scl;
  CLI::App* command = parent.add_subcommand("put", "Write screens over entries in place, as the editor's Save does");
  command->add_option("IMAGE", put->image, scl ? "The SCL archive" : "The TRD image")->required();
  command
      ->add_option("ENTRY SCREEN", put->pairs,
                   "One or more pairs: the entry (NAME, NAME.T or #N; it needs 27 sectors or more) and the screen "
                   "to write over it (- reads standard input)")
      ->required();
  command->footer(std::string(scl ? "The archive" : "The image") +
                  " is written once, after every pair has gone into it; a pair that fails is reported and the "
                  "others are still put.\n" +
                  ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback(
      [&action, put] { action = [put](Run& run) { return RunContainerPut(put->image, put->pairs, put->kind, run); }; });
}

void AddAddCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind) {
  auto add = std::make_shared<AddOptions>();
  add->kind = kind;
  const bool scl = kind == ArchiveKind::Scl;
  CLI::App* command = parent.add_subcommand(
      "add", scl ? "Add screens as new 27-sector C files (start 16384, length 6912) after the archive's last file"
                 : "Add screens as new 27-sector C files (start 16384, length 6912) in the free space");
  command->add_option("IMAGE", add->image, scl ? "The SCL archive" : "The TRD image")->required();
  command->add_option("SCREEN", add->batch.inputs, "The screens to add; - reads standard input");
  AddInputListOptions(*command, add->batch);
  command->add_option("--name", add->name,
                      "The catalogue name of a single screen: 8 characters at most, printable ASCII only");
  command->footer(std::string("Without --name a screen is named after its file without the extension (its first "
                              "8 bytes printable ASCII, as --name takes them), or after the entry it came from. ") +
                  (scl ? "A screen is refused when the archive holds 255 files or a C file of that name exists.\n"
                       : "A screen is refused when the disk is full, the catalogue holds 128 files or a C "
                         "file of that name exists.\n") +
                  ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback([&action, add] { action = [add](Run& run) { return RunAdd(*add, run); }; });
}

}  // namespace

void AddTrdCommand(CLI::App& app, CommandAction& action) {
  CLI::App* trd = app.add_subcommand("trd", "Work with a TR-DOS disk image (TRD)");
  trd->require_subcommand(1);
  trd->footer(
      "The image is rewritten whole through a temporary file, so it is never left half written. When "
      "its folder takes no new file, add writes the new files' data into the free space first and "
      "then the catalogue, so the image is sound at every step; put then refuses.");
  AddListCommand(*trd, action, ArchiveKind::Trd);
  AddGetCommand(*trd, action, ArchiveKind::Trd);
  AddPutCommand(*trd, action, ArchiveKind::Trd);
  AddAddCommand(*trd, action, ArchiveKind::Trd);
}

void AddTapeGetPutCommands(CLI::App& tape, CommandAction& action) {
  AddGetCommand(tape, action, ArchiveKind::Tape);
  auto put = std::make_shared<PutOptions>();
  put->kind = ArchiveKind::Tape;
  CLI::App* command = tape.add_subcommand(
      "put", "Write screens into entries, as the editor's Save does: the first 6912 bytes of each and its check byte");
  command->add_option("TAPE", put->image, "The TAP or TZX file")->required();
  command
      ->add_option("ENTRY SCREEN", put->pairs,
                   "One or more pairs: the entry (its name or #N; it holds 6912 bytes or more) and the screen to "
                   "write into it (- reads standard input)")
      ->required();
  command->footer(std::string("The tape is written once, after every pair has gone into it; every other byte of "
                              "it stays as it was. A pair that fails is reported and the others are still put.\n") +
                  ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback(
      [&action, put] { action = [put](Run& run) { return RunContainerPut(put->image, put->pairs, put->kind, run); }; });
}

void AddSclCommand(CLI::App& app, CommandAction& action) {
  CLI::App* scl = app.add_subcommand("scl", "Work with an SCL archive of TR-DOS files");
  scl->require_subcommand(1);
  scl->footer(
      "The archive is rewritten whole through a temporary file, with its checksum made anew, so it is never left "
      "half written.");
  AddListCommand(*scl, action, ArchiveKind::Scl);
  AddGetCommand(*scl, action, ArchiveKind::Scl);
  AddPutCommand(*scl, action, ArchiveKind::Scl);
  AddAddCommand(*scl, action, ArchiveKind::Scl);
}

}  // namespace kelmarin::cli
