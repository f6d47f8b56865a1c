// kelmarin-cli apply: the editor's screen operations, in order, on screens.
#include <memory>

#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "files/load.h"
#include "ops/operation_list.h"
#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

struct ApplyOptions {
  std::string operations;
  std::vector<std::string> inputs;
  std::string output;
  bool inPlace = false;
  std::string to;
};

// Puts the changed screen back where it came from, as Save does: a plain
// file whole, a Hobeta file behind its own header, a TRD entry in place
// inside its image. Each file is rewritten whole through a temporary file.
bool WriteBack(const ScreenInput& input, std::string& error) {
  const std::span<const std::uint8_t> screen(input.screen);
  switch (input.kind) {
    case InputKind::PlainFile:
      return WriteWholeFile(input.path, {screen}, error);
    case InputKind::HobetaFile: {
      std::vector<std::uint8_t> file;
      if (!ReadWholeFile(input.path, file, error)) return false;
      if (file.size() < kHobetaScreenFileSize) {
        error = "has changed since it was read";
        return false;
      }
      std::copy(screen.begin(), screen.end(), file.begin() + kHobetaHeaderSize);
      return WriteWholeFile(input.path, {file}, error);
    }
    case InputKind::TrdEntry: {
      ArchiveFile image;
      if (!LoadArchive(input.path, ArchiveKind::Trd, image, error)) return false;
      return PutScreenIntoTrd(image.bytes, input.entryIndex, input.screen, error) &&
             WriteWholeFile(input.path, {image.bytes}, error);
    }
    case InputKind::SclEntry:
      error = "an entry of an SCL archive is not changed in place";
      return false;
  }
  return false;
}

int RunApply(const ApplyOptions& options, Run& run) {
  std::vector<OperationStep> steps;
  std::string error;
  if (!ParseOperationList(options.operations, steps, error))
    throw UsageError(error + "; the operations are " + std::string(OperationListHelp()));
  if (options.inPlace == !options.output.empty()) throw UsageError("apply needs either -o OUT or --in-place");
  const std::optional<ScreenFormat> to = FormatNamed(options.to);
  OutputPlan plan;
  if (!options.inPlace) {
    if (!PlanOutput(options.output, options.inputs.size(), plan, error)) {
      run.Fail(options.output, error);
      return run.Status();
    }
    RequireKnownFormat(plan, to);
  }
  ScreenTables tables;
  BuildScreenTables(tables);
  ScreenImage scratch{};
  OutputWriter writer(run);
  for (const std::string& argument : options.inputs) writer.AddInput(InputFileOf(argument));
  ForEachScreenInput(run, options.inputs, [&](const std::string& argument, ScreenInput& input) {
    ApplyOperationSteps(steps, input.screen, scratch, tables);
    if (options.inPlace) {
      if (!WriteBack(input, error)) run.Fail(argument, error);
    } else {
      const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Same);
      const std::vector<std::uint8_t> bytes = ScreenFileBytes(target.format, input.screen, target.path);
      writer.Write(argument, target.path, {bytes});
    }
  });
  return run.Status();
}

}  // namespace

void AddApplyCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* command = app.add_subcommand("apply", "Run the editor's screen operations on screens");
  command->add_option("OPERATIONS", options->operations,
                      "Operations separated by commas, run in order, e.g. optimize-old,xor:$80,mirror-h")
      ->required();
  command->add_option("SCREEN", options->inputs, "Screens to change")->required();
  CLI::Option* output = command->add_option(
      "-o,--output", options->output, "A .scr or .$c file, or a folder where each screen keeps its name and format");
  CLI::Option* inPlace = command->add_flag("--in-place", options->inPlace,
                                           "Write each screen back where it came from, as Save does (a Hobeta file "
                                           "keeps its header, a TRD entry is written inside its image)");
  CLI::Option* toOption =
      command->add_option("--to", options->to, "The output format: scr or hobeta")->check(CLI::IsMember({"scr", "hobeta"}));
  inPlace->excludes(output);
  inPlace->excludes(toOption);
  command->footer(std::string("The operations: ") + std::string(OperationListHelp()) +
                  ". B1 and B2 are read as the editor's b1 and b2 fields read them: decimal, $hex or %binary, "
                  "an optional sign, anything after the digits ignored; and, or and xor use B2 only.\n" +
                  kScreenInputHelp + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunApply(*options, run); }; });
}

}  // namespace kelmarin::cli
