#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/run.h"
#include "cli/usage.h"

namespace kelmarin::cli {
namespace {

struct CommandBuilder {
  const char* name;
  void (*add)(CLI::App&, CommandAction&);
};

constexpr CommandBuilder kCommands[] = {
    {"info", AddInfoCommand},     {"render", AddRenderCommand}, {"convert", AddConvertCommand},
    {"apply", AddApplyCommand},   {"trd", AddTrdCommand},       {"scl", AddSclCommand},
    {"import", AddImportCommand}, {"export", AddExportCommand}, {"tape", AddTapeCommand},
    {"snap", AddSnapCommand},
};

}  // namespace

void AddCommands(CLI::App& app, CommandAction& action, int argc, char** argv) {
  // Only a command in the first place counts: "--help info" still lists all.
  const char* named = argc > 1 ? argv[1] : nullptr;
  for (const CommandBuilder& command : kCommands) {
    if (named != nullptr && std::strcmp(named, command.name) == 0) {
      command.add(app, action);
      return;
    }
  }
  for (const CommandBuilder& command : kCommands) command.add(app, action);
}

int RunCommandLine(int argc, char** argv) {
  CLI::App app(
      "Kelmarin's screen tools: inspect, draw, convert and change ZX Spectrum screens, and move them in "
      "and out of TRD images and SCL archives.",
      std::string(kProgramName));
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(kProgramName) + " " + KELMARIN_VERSION,
                       "Print the program's version and exit");
  app.footer(ScreenInputHelp() + "\n" + kExitStatusHelp + "\nRun kelmarin-cli COMMAND --help for a command's options.");
  CommandAction action;
  AddCommands(app, action, argc, argv);
  AddCommonOptions(app);
  try {
    CheckCommandWords(app, argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgramName << ": " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help goes out as it is; a parse error may quote an argument, so its
    // lines reach the terminal with their controls escaped.
    std::ostringstream error;
    const int status = app.exit(e, std::cout, error);
    std::istringstream lines(error.str());
    for (std::string line; std::getline(lines, line);) std::cerr << TerminalText(line) << '\n';
    return status == 0 ? kExitSuccess : kExitUsage;
  }
  Run run;
  try {
    return action ? action(run) : kExitUsage;
  } catch (const UsageError& e) {
    run.progress().Erase();
    std::cerr << kProgramName << ": " << TerminalText(e.what()) << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
}

}  // namespace kelmarin::cli
