// kelmarin-cli snap: the screens of a snapshot (SNA, Z80, SZX, packed with
// gzip or bzip2 or not) listed, taken out, and put back with the rest of
// the machine kept, through the snapshot container (trd/snapshot.h).
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/outputs.h"
#include "cli/snapshot_info.h"

namespace kelmarin::cli {
namespace {

struct ListOptions {
  BatchOptions batch;  // the snapshots, and --inputs
  bool json = false;
};

struct PutOptions {
  std::string file;
  std::vector<std::string> pairs;  // ENTRY SCREEN, ENTRY SCREEN, ...
};

// One snapshot's description, or in JSON its object (an element of the
// array when several are listed).
void ListOneSnapshot(const std::string& path, const ListOptions& options, bool several, JsonArrayPrinter& printer,
                     Run& run) {
  ArchiveFile snapshot;
  std::string error;
  if (!LoadArchive(path, ArchiveKind::Snapshot, snapshot, error)) {
    run.Fail(path, error);
    return;
  }
  Json json = Json::object();
  std::vector<std::string> problems;
  std::ostringstream text;
  DescribeSnapshot(snapshot.bytes, text, json, problems);
  if (options.json) {
    SetNameField(json, "file", path);
    if (several) printer.Add(json);
    else PrintJson(json);
  } else {
    std::cout << TerminalText(path) << ":\n" << text.str() << std::flush;
  }
}

int RunList(ListOptions& options, Run& run) {
  GatherInputs(options.batch, "snapshots");
  const std::vector<std::string>& files = options.batch.inputs;
  const bool several = files.size() > 1;
  JsonArrayPrinter printer;
  for (const std::string& file : files) ListOneSnapshot(file, options, several, printer, run);
  if (several && options.json) printer.End();
  return run.Status();
}

}  // namespace

void AddSnapCommand(CLI::App& app, CommandAction& action) {
  CLI::App* snap = app.add_subcommand("snap", "Work with the screens of a snapshot (SNA, Z80, SZX)");
  snap->require_subcommand(1);
  snap->footer(
      "A snapshot holds one screen, or two on a 128K machine: \"screen\", or \"bank5\" and \"bank7\" with a * after "
      "the one the machine was showing, which comes first. A file packed with gzip or bzip2 is read and written "
      "back in the same compression. put changes only the screen's block (the memory of an .sna, the page of a "
      ".z80, the RAMP chunk of an .szx), reads the result back and refuses unless the machine, its registers, "
      "its paging and every other memory byte are the same; the file is replaced whole through a temporary file.");

  auto list = std::make_shared<ListOptions>();
  CLI::App* listCommand = snap->add_subcommand("list", "Tell the snapshot's format and machine and list its screens");
  listCommand->add_option("SNAPSHOT", list->batch.inputs, "The snapshots");
  AddInputListOptions(*listCommand, list->batch);
  listCommand->add_flag("--json", list->json, "Print a JSON object instead; for several files an array of them");
  listCommand->footer(kExitStatusHelp);
  listCommand->callback([&action, list] { action = [list](Run& run) { return RunList(*list, run); }; });

  AddGetCommand(*snap, action, ArchiveKind::Snapshot);

  auto put = std::make_shared<PutOptions>();
  CLI::App* putCommand =
      snap->add_subcommand("put", "Write screens over the snapshot's screens, as the editor's Save does");
  putCommand->add_option("SNAPSHOT", put->file, "The snapshot")->required();
  putCommand
      ->add_option("ENTRY SCREEN", put->pairs,
                   "One or more pairs: the screen (NAME or #N) and the screen file to write over it (- reads "
                   "standard input)")
      ->required();
  putCommand->footer(std::string("The file is written once, after every pair has gone into it; a pair that "
                                 "fails is reported and the others are still put. A 48K .sna whose saved program "
                                 "counter is on the stack inside the screen is refused.\n") +
                     ScreenInputHelp() + "\n" + kExitStatusHelp);
  putCommand->callback([&action, put] {
    action = [put](Run& run) { return RunContainerPut(put->file, put->pairs, ArchiveKind::Snapshot, run); };
  });
}

}  // namespace kelmarin::cli
