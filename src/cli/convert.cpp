// kelmarin-cli convert: screens between plain and Hobeta files, and the
// editor's split export into a pixel file and an attribute file.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "files/file_io.h"
#include "files/names.h"

namespace kelmarin::cli {
namespace {

struct ConvertOptions {
  BatchOptions batch;
  std::string output;
  std::string to;
  bool split = false;
};

// The base name the split files take, as the editor's export does: the
// document's name without its extension.
std::string SplitBase(const ScreenInput& input, const OutputPlan* plan) {
  if (plan != nullptr) return plan->folder ? plan->In(input.ownName) : WithoutExtension(plan->path);
  if (FormatOfKind(input.kind) != nullptr) return WithoutExtension(input.path);
  return (std::filesystem::path(input.path).parent_path() / input.ownName).string();
}

// Nothing is made ahead of the write: reading the screens is the part of a
// conversion the workers share.
struct NothingMade {};

int RunConvert(ConvertOptions& options, Run& run) {
  GatherInputs(options.batch, "screens");
  const std::vector<std::string>& inputs = options.batch.inputs;
  const ScreenFormat* to = FormatNamed(options.to);
  if (options.split && to) throw UsageError("--split writes .screen and .attr files; it takes no --to");
  if (!options.split && options.output.empty())
    throw UsageError("convert needs -o OUT: a .scr or .$c file, a folder for several screens, or -");
  if (options.split && IsStandardStream(options.output))
    throw UsageError("--split writes two files; -o - cannot take them");
  if (options.split && options.output.empty())
    for (const std::string& input : inputs)
      if (IsStandardStream(input)) throw UsageError("--split of standard input needs -o to name its files");
  OutputPlan plan;
  if (!options.output.empty()) {
    PlanOutput(options.output, inputs.size(), plan, std::any_of(inputs.begin(), inputs.end(), IsEntryPattern));
    if (!options.split) RequireKnownFormat(plan, to);
  }
  if (!options.batch.nameTemplate.empty() && options.output.empty())
    throw UsageError("--name names results in a folder; give it as -o");
  if (!options.output.empty()) RequireFolderForNames(options.batch, plan);
  const ResultNames names(options.batch.nameTemplate, ContainersNamed(inputs).size() > 1);
  const bool several = plan.folder || options.split || inputs.size() > 1;
  OutputWriter writer(run, several ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.KeepExisting(options.batch.noClobber);
  for (const std::string& argument : inputs) writer.AddInput(argument);
  const auto write = [&](const std::string& argument, ScreenInput& input, NothingMade&) {
    if (options.split) {
      const std::string base = SplitBase(input, options.output.empty() ? nullptr : &plan);
      const std::span<const std::uint8_t> bytes(input.screen);
      writer.Write(argument, base + ".screen", {bytes.first(kBitmapSize)});
      writer.Write(argument, base + ".attr", {bytes.subspan(kAttributeStart, kAttributeSize)});
    } else {
      const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Other);
      const std::vector<std::uint8_t> bytes = ScreenFileBytes(*target.format, input.screen, target.headerPath);
      writer.Write(argument, target.path, {bytes});
    }
  };
  ForEachScreenInputInOrder<NothingMade>(
      run, inputs, options.batch.jobs, plan.folder ? &names : nullptr, [](ScreenInput&, NothingMade&, int) {}, write);
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddConvertCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand("convert", "Write screens as plain or Hobeta files, or split them");
  command->add_option("SCREEN", options->batch.inputs, "Screens to convert; - reads standard input");
  AddInputListOptions(*command, options->batch);
  AddJobsOption(*command, options->batch);
  AddOutputNameOptions(*command, options->batch);
  command->add_option("-o,--output", options->output,
                      "A .scr (plain) or .$c (Hobeta) file, a folder where each screen keeps its name, or - for "
                      "standard output");
  command
      ->add_option("--to", options->to, "The format: " + ToOptionValues() + ", its extension added as Save As adds it")
      ->check(ToOptionCheck());
  command->add_flag("--split", options->split,
                    "Write NAME.screen (the 6144 pixel bytes) and NAME.attr (the 768 attribute bytes), named as "
                    "the editor's split export names them: beside each screen file, or after -o");
  command->footer(
      std::string(
          "Into a folder or standard output without --to, plain screens become Hobeta files "
          "and Hobeta files and entries plain ones. A Hobeta file gets the header Save As writes: type C, start "
          "16384, length 6912, named after the file.\n") +
      ScreenInputHelp() + "\n" + kResultNamesHelp + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunConvert(*options, run); }; });
}

}  // namespace kelmarin::cli
