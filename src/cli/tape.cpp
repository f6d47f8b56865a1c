// kelmarin-cli tape: the entries of a TAP or TZX file, screens taken out and
// put back (get and put are the TRD commands', on the tape container), a
// new tape made of a screen, and screens added to the end of a tape.
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/outputs.h"
#include "files/file_io.h"
#include "files/file_update.h"
#include "files/names.h"
#include "model/bytes.h"
#include "trd/tape_container.h"

namespace kelmarin::cli {

void AddTapeGetPutCommands(CLI::App& tape, CommandAction& action);

namespace {

struct ListOptions {
  BatchOptions batch;  // the tapes, and --inputs
  bool screens = false;
  bool json = false;
};

struct MakeOptions {
  std::string output;
  std::string screen;
  std::string name;
  bool loader = false;
};

struct AddOptions {
  std::string tape;
  std::vector<std::string> screens;
  std::string name;
};

std::string TypeText(const ContainerEntry& entry) {
  return entry.fields.type == 0 ? std::string() : std::string(1, static_cast<char>(entry.fields.type));
}

// One tape's entries: a table, or in JSON its object (an element of the
// array when several are listed).
void ListOneTape(const std::string& path, const ListOptions& options, bool several, JsonArrayPrinter& printer,
                 Run& run) {
  ArchiveFile tape;
  std::string error;
  if (!LoadArchive(path, ArchiveKind::Tape, tape, error)) {
    run.Fail(path, error);
    return;
  }
  const std::vector<ContainerEntry>& entries = tape.listing.entries;
  if (options.json) {
    Json o = Json::object();
    SetNameField(o, "file", path);
    Json array = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ContainerEntry& e = entries[i];
      if (options.screens && !ListedAsScreen(e.fields)) continue;
      Json row;
      row["index"] = static_cast<int>(i);
      row["name"] = JsonText(e.name);
      row["type"] = TypeText(e);
      row["start"] = e.fields.start;
      row["length"] = e.fields.length;
      row["block"] = e.blockNumber;
      array.push_back(row);
    }
    o["entries"] = array;
    if (several) printer.Add(o);
    else PrintJson(o);
    return;
  }
  if (several) std::cout << TerminalText(path) << ":\n";
  std::cout << "  #  name        T  start  length  block\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContainerEntry& e = entries[i];
    if (options.screens && !ListedAsScreen(e.fields)) continue;
    std::cout << std::setw(3) << i << "  " << std::left << std::setw(10) << PrintableText(e.name) << "  "
              << std::setw(1) << TypeText(e) << std::right << "  " << std::setw(5) << e.fields.start << "  "
              << std::setw(6) << e.fields.length << "  " << std::setw(5) << e.blockNumber << '\n';
  }
}

// One tape lists as before; several one after another, a blank line
// between, in JSON as one array of the single tape's objects.
int RunList(ListOptions& options, Run& run) {
  GatherInputs(options.batch, "tapes");
  const std::vector<std::string>& tapes = options.batch.inputs;
  const bool several = tapes.size() > 1;
  JsonArrayPrinter printer;
  for (std::size_t i = 0; i < tapes.size(); ++i) {
    if (several && !options.json && i > 0) std::cout << '\n';
    ListOneTape(tapes[i], options, several, printer, run);
  }
  if (several && options.json) printer.End();
  std::cout << std::flush;
  return run.Status();
}

// A tape name as --name gives it: 10 characters at most, printable ASCII;
// throws UsageError otherwise.
void CheckTapeName(const std::string& name) {
  const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c >= 32 && c <= 126; });
  if (!printable)
    throw UsageError("--name \"" + TerminalText(name) +
                     "\" holds a character that is not one byte on tape; use printable ASCII");
  if (name.size() > kTapeNameSize)
    throw UsageError("--name \"" + name + "\" has " + std::to_string(name.size()) +
                     " characters; a tape header holds 10 at most");
}

// The name a screen goes on tape under: --name, the entry's own name, or the
// file's name without its extension, its first 10 bytes with anything but
// printable ASCII as "_".
std::string TapeNameFor(const ScreenInput& input, const std::string& given) {
  if (!given.empty()) return given;
  std::string name;
  if (input.kind == SourceKind::TapeEntry) name = input.entryName;
  else if (input.kind == SourceKind::TrdEntry || input.kind == SourceKind::SclEntry)
    name = TrimTrailingBlanks(TrdEntryNameBytes(input.entry));
  else if (input.fromStandardInput) name = input.ownName;
  else name = WithoutExtension(std::filesystem::path(input.path).filename().string());
  name = name.substr(0, kTapeNameSize);
  for (char& c : name)
    if (c < 32 || c > 126) c = '_';
  return name;
}

bool IsTzxName(const std::string& path) {
  const std::optional<std::string> ext = ExtensionPart(path);
  return ext && EqualsIgnoringAsciiCase(*ext, "tzx");
}

bool IsTapName(const std::string& path) {
  const std::optional<std::string> ext = ExtensionPart(path);
  return ext && EqualsIgnoringAsciiCase(*ext, "tap");
}

int RunMake(const MakeOptions& options, Run& run) {
  CheckTapeName(options.name);
  if (!IsTapName(options.output) && !IsTzxName(options.output))
    throw UsageError("the new tape " + TerminalText(options.output) + " needs a name ending in .tap or .tzx");
  ScreenInput input;
  std::string error;
  if (!LoadScreenInput(options.screen, input, error)) {
    run.Fail(options.screen, error);
    return run.Status();
  }
  const std::string name = TapeNameFor(input, options.name);
  std::vector<std::uint8_t> tap = options.loader ? TapScreenLoader(name) : std::vector<std::uint8_t>();
  const std::vector<std::uint8_t> file = TapScreenFile(name, input.screen);
  tap.insert(tap.end(), file.begin(), file.end());
  std::vector<std::uint8_t> bytes = tap;
  if (IsTzxName(options.output)) {
    bytes = TzxHeader();
    const std::vector<std::uint8_t> blocks = TzxBlocksOfTap(tap);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  }
  OutputWriter writer(run);
  writer.AddInput(options.screen);
  writer.Write(options.output, options.output, {bytes});
  writer.Finish();
  return run.Status();
}

int RunAdd(const AddOptions& options, Run& run) {
  if (!options.name.empty() && options.screens.size() > 1)
    throw UsageError("--name names one screen; each of several takes its own file name");
  CheckTapeName(options.name);
  FileUpdate update;
  if (update.Begin(options.tape) == FileUpdate::Start::Busy) {
    run.Fail(options.tape, kFileBusy);
    return run.Status();
  }
  ArchiveFile tape;
  std::string error;
  if (!LoadArchive(options.tape, ArchiveKind::Tape, tape, error)) {
    run.Fail(options.tape, error);
    return run.Status();
  }
  update.Depend(tape.bytes);
  // Blocks added after a block cut short would be read as its missing bytes.
  TapeWalk walk;
  if (!WalkTape(tape.bytes, RecogniseTape(tape.bytes, tape.bytes.size()), walk)) {
    run.Fail(options.tape, walk.problem + "; nothing can be added after it");
    return run.Status();
  }
  const bool tzx = walk.format == TapeFormat::Tzx;
  std::vector<std::uint8_t> added;
  ForEachScreenInput(run, options.screens, [&](const std::string& /*argument*/, ScreenInput& input) {
    const std::vector<std::uint8_t> file = TapScreenFile(TapeNameFor(input, options.name), input.screen);
    const std::vector<std::uint8_t> blocks = tzx ? TzxBlocksOfTap(file) : file;
    added.insert(added.end(), blocks.begin(), blocks.end());
  });
  if (added.empty()) return run.Status();
  const WriteResult written = update.Replace({tape.bytes, added});
  // A tape renamed into place whose folder could not be synced holds the
  // screens: the message says that it was written.
  const char* unchanged = written.stage == WriteStage::Folder ? "" : "; no screen was added to it";
  if (!written) run.Fail(options.tape, DescribeWriteFailure(options.tape, written) + unchanged);
  return run.Status();
}

}  // namespace

void AddTapeCommand(CLI::App& app, CommandAction& action) {
  CLI::App* tape = app.add_subcommand("tape", "Work with a tape file (TAP or TZX)");
  tape->require_subcommand(1);
  tape->footer(
      "A tape's entries are its files (a header and the data block after it), its headerless data blocks, named "
      "by their block's number, and the screens of TZX custom \"Spectrum Screen\" blocks, in tape order. Types: B "
      "program, N number array, S character array, C bytes. A tape is rewritten whole through a temporary file, "
      "so it is never left half written.");

  auto list = std::make_shared<ListOptions>();
  CLI::App* listCommand = tape->add_subcommand("list", "List the entries: index, name, type, start, length, block");
  listCommand->add_option("TAPE", list->batch.inputs, "The files to list");
  AddInputListOptions(*listCommand, list->batch);
  listCommand->add_flag("--screens", list->screens, "Only entries of 6912 bytes, as the editor's browser lists them");
  listCommand->add_flag("--json", list->json,
                        "Print a JSON object with the entries; for several files an array of them");
  listCommand->footer(std::string("Several files are listed one after another, each table after the file's name.\n") +
                      kExitStatusHelp);
  listCommand->callback([&action, list] { action = [list](Run& run) { return RunList(*list, run); }; });

  AddTapeGetPutCommands(*tape, action);

  auto make = std::make_shared<MakeOptions>();
  CLI::App* makeCommand =
      tape->add_subcommand("make", "Make a new tape holding a screen as a CODE file at 16384, 6912 bytes long");
  makeCommand->add_option("TAPE", make->output, "The new file: its name ends in .tap or .tzx")->required();
  makeCommand->add_option("SCREEN", make->screen, "The screen; - reads standard input")->required();
  makeCommand->add_option("--name", make->name, "The name in its header: 10 characters at most, printable ASCII");
  makeCommand->add_flag("--loader", make->loader,
                        "Put a BASIC program before it that loads and shows it: 10 LOAD \"\"SCREEN$: PAUSE 0, "
                        "started by LOAD \"\"");
  makeCommand->footer(std::string("Without --name the screen is named after its file without the extension, its "
                                  "first 10 characters.\n") +
                      ScreenInputHelp() + "\n" + kExitStatusHelp);
  makeCommand->callback([&action, make] { action = [make](Run& run) { return RunMake(*make, run); }; });

  auto add = std::make_shared<AddOptions>();
  CLI::App* addCommand = tape->add_subcommand("add", "Add screens at the end of a tape, each as a CODE file at 16384");
  addCommand->add_option("TAPE", add->tape, "The TAP or TZX file")->required();
  addCommand->add_option("SCREEN", add->screens, "The screens to add; - reads standard input")->required();
  addCommand->add_option("--name", add->name, "The name of a single screen: 10 characters at most, printable ASCII");
  addCommand->footer(std::string("Every byte the tape held stays as it was; the new blocks follow its last one. A "
                                 "tape cut short inside a block is refused.\n") +
                     ScreenInputHelp() + "\n" + kExitStatusHelp);
  addCommand->callback([&action, add] { action = [add](Run& run) { return RunAdd(*add, run); }; });
}

}  // namespace kelmarin::cli
