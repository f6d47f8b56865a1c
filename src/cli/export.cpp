// kelmarin-cli export: a screen, or a rectangle of its cells, as assembler,
// a C array, BASIC DATA lines or raw bytes, for another program's build.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "files/data_export.h"
#include "files/file_io.h"
#include "files/names.h"

namespace kelmarin::cli {
namespace {

struct ExportOptions {
  std::string input;
  std::string output;
  std::optional<std::string> form;
  std::string data = "both";
  std::optional<std::string> order;
  std::optional<std::string> cells;
  std::optional<std::string> symbol;
  std::optional<std::string> directive;
  std::optional<int> perLine;
  std::optional<int> start;
  std::optional<int> step;
};

const std::map<std::string, ExportForm>& FormNames() {
  static const std::map<std::string, ExportForm> forms{{"asm", ExportForm::Assembler},
                                                       {"c", ExportForm::C},
                                                       {"basic", ExportForm::Basic},
                                                       {"binary", ExportForm::Binary}};
  return forms;
}

// The form an output file's extension names, for -o without --form.
std::optional<ExportForm> FormOfExtension(const std::string& path) {
  std::optional<std::string> extension = ExtensionPart(path);
  if (!extension) return std::nullopt;
  std::transform(extension->begin(), extension->end(), extension->begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  static const std::map<std::string, ExportForm> extensions{
      {"asm", ExportForm::Assembler}, {"s", ExportForm::Assembler}, {"z80", ExportForm::Assembler},
      {"c", ExportForm::C},           {"h", ExportForm::C},         {"bas", ExportForm::Basic},
      {"bin", ExportForm::Binary}};
  const auto found = extensions.find(*extension);
  if (found == extensions.end()) return std::nullopt;
  return found->second;
}

ExportForm ChosenForm(const ExportOptions& options) {
  if (options.form) return FormNames().at(*options.form);
  if (!IsStandardStream(options.output))
    if (const std::optional<ExportForm> form = FormOfExtension(options.output)) return *form;
  throw UsageError("cannot tell the form of " + options.output +
                   ": give --form asm|c|basic|binary, or name the file .asm, .s, .z80, .c, .h, .bas or .bin");
}

// An option that means nothing for the chosen form is refused rather than
// passed over, so a mistyped command line does not go unnoticed.
void RefuseOption(bool given, const std::string& options, const char* forms) {
  if (given) throw UsageError(options + " for " + forms + " only");
}

int RunExport(const ExportOptions& options, Run& run) {
  OutputPlan plan;
  PlanOutput(options.output, 1, plan);
  if (plan.folder) throw UsageError("export writes one file: -o " + options.output + " is a folder");
  const ExportForm form = ChosenForm(options);
  RefuseOption(options.symbol && form != ExportForm::Assembler && form != ExportForm::C, "--symbol is",
               "--form asm and c");
  RefuseOption(options.directive && form != ExportForm::Assembler, "--directive is", "--form asm");
  RefuseOption((options.start || options.step) && form != ExportForm::Basic, "--start and --step are", "--form basic");
  RefuseOption(options.perLine && form == ExportForm::Binary, "--per-line is", "the text forms");

  CellRect rect = kWholeScreen;
  std::string error;
  if (options.cells && !ParseCellRect(*options.cells, rect, error)) throw UsageError(error);
  ExportOrder order = ExportOrder::Display;
  if (options.cells) order = ExportOrder::Linear;
  if (options.order == "linear") order = ExportOrder::Linear;
  if (options.order == "display" && options.cells)
    throw UsageError("--cells goes out in linear order; the display order is the whole screen's");
  const ExportData data = options.data == "pixels"       ? ExportData::Pixels
                          : options.data == "attributes" ? ExportData::Attributes
                                                         : ExportData::Both;

  ExportLayout layout;
  if (options.symbol) layout.symbol = *options.symbol;
  if (options.directive) layout.directive = *options.directive;
  if (options.perLine) layout.perLine = *options.perLine;
  if (options.start) layout.basicStart = *options.start;
  if (options.step) layout.basicStep = *options.step;
  if (form != ExportForm::Basic && form != ExportForm::Binary && !CheckExportSymbol(layout.symbol, form, error))
    throw UsageError("--symbol: " + error);
  const std::size_t count = ExportedSize(rect, data);
  if (!CheckExportLayout(count, form, layout, error)) throw UsageError(error);
  layout.comment = DescribeExport(rect, data, order, count);

  OutputWriter writer(run);
  writer.AddInput(options.input);
  ForEachScreenInput(run, {options.input}, [&](const std::string& argument, ScreenInput& input) {
    WarnIfNotAScreen(run, input);
    const std::vector<std::uint8_t> bytes = ExportedBytes(input.screen, rect, data, order);
    writer.Write(argument, plan.path, {FormatExport(bytes, form, layout)});
  });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddExportCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export", "Write a screen, or a rectangle of its cells, as assembler, a C array, BASIC DATA lines or raw bytes");
  command->add_option("SCREEN", options->input, "The screen; - reads standard input")->required();
  command->add_option("-o,--output", options->output, "The file to write, or - for standard output")->required();
  std::vector<std::string> forms;
  for (const auto& [name, form] : FormNames()) forms.push_back(name);
  command
      ->add_option("--form", options->form,
                   "asm, c, basic or binary; without it, from -o's extension: .asm .s .z80, .c .h, .bas, .bin")
      ->check(CLI::IsMember(forms));
  command->add_option("--data", options->data, "pixels, attributes or both (the pixels first)")
      ->check(CLI::IsMember({"pixels", "attributes", "both"}))
      ->capture_default_str();
  command
      ->add_option("--order", options->order,
                   "display (the screen's own interleaved lines, the default for the whole screen) or linear (pixel "
                   "lines from the top, the only order of --cells)")
      ->check(CLI::IsMember({"display", "linear"}));
  command->add_option("--cells", options->cells,
                      "COL,ROW,WIDTH,HEIGHT: only this rectangle of the 32 x 24 cells, in linear order");
  command->add_option("--symbol", options->symbol,
                      "The assembler label or the C array's name, an identifier (default screen)");
  command->add_option("--directive", options->directive, "The assembler's byte directive: db (the default) or defb")
      ->check(CLI::IsMember({"db", "defb"}));
  command->add_option("--per-line", options->perLine, "Values on a line of text (default 16)");
  command->add_option("--start", options->start, "The first BASIC line number (default 10)");
  command->add_option("--step", options->step, "The step between BASIC line numbers (default 10)");
  command->footer(std::string("The forms, for 2 bytes 0 and 31 under --symbol pic:\n"
                              "  asm     pic:  then lines of  db $00,$1F  (pasmo and z80asm read it)\n"
                              "  c       const unsigned char pic[2] = {  then  0x00, 0x1F,  and  };\n"
                              "  basic   10 DATA 0,31  (line numbers from --start by --step, at most 9999)\n"
                              "  binary  the bytes themselves\n"
                              "The asm and c forms begin with a comment line saying what the bytes are.\n"
                              "The whole screen in display order is the screen file's 6912 bytes; in linear order "
                              "its 192 pixel lines of 32 bytes from the top, then the 768 attributes. A rectangle of "
                              "cells gives its pixel lines from the top, each from its left column, then its "
                              "attribute rows from the top.\n") +
                  ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunExport(*options, run); }; });
}

}  // namespace kelmarin::cli
