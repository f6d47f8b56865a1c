// kelmarin-cli convert: screens between plain and Hobeta files, and the
// editor's split export into a pixel file and an attribute file.
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "files/file_io.h"
#include "files/names.h"

namespace kelmarin::cli {
namespace {

struct ConvertOptions {
  std::vector<std::string> inputs;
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

int RunConvert(const ConvertOptions& options, Run& run) {
  const ScreenFormat* to = FormatNamed(options.to);
  if (options.split && to) throw UsageError("--split writes .screen and .attr files; it takes no --to");
  if (!options.split && options.output.empty())
    throw UsageError("convert needs -o OUT: a .scr or .$c file, a folder for several screens, or -");
  if (options.split && IsStandardStream(options.output))
    throw UsageError("--split writes two files; -o - cannot take them");
  if (options.split && options.output.empty())
    for (const std::string& input : options.inputs)
      if (IsStandardStream(input)) throw UsageError("--split of standard input needs -o to name its files");
  OutputPlan plan;
  if (!options.output.empty()) {
    PlanOutput(options.output, options.inputs.size(), plan);
    if (!options.split) RequireKnownFormat(plan, to);
  }
  const bool several = plan.folder || options.split || options.inputs.size() > 1;
  OutputWriter writer(run, several ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  for (const std::string& argument : options.inputs) writer.AddInput(argument);
  ForEachScreenInput(run, options.inputs, [&](const std::string& argument, ScreenInput& input) {
    WarnIfNotAScreen(run, input);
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
  });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddConvertCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand("convert", "Write screens as plain or Hobeta files, or split them");
  command->add_option("SCREEN", options->inputs, "Screens to convert; - reads standard input")->required();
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
      ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunConvert(*options, run); }; });
}

}  // namespace kelmarin::cli
