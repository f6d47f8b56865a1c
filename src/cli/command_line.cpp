#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/commands.h"
#include "cli/run.h"

namespace kelmarin::cli {

int RunCommandLine(int argc, char** argv) {
  CLI::App app("Kelmarin's screen tools: inspect, draw, convert and change ZX Spectrum screens, and move them in "
               "and out of TRD images and SCL archives.",
               std::string(kProgramName));
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(kProgramName) + " " + KELMARIN_VERSION,
                       "Print the program's version and exit");
  app.footer(std::string(kScreenInputHelp) + "\n" + kExitStatusHelp + "\nRun kelmarin-cli COMMAND --help for a command's options.");
  CommandAction action;
  AddInfoCommand(app, action);
  AddRenderCommand(app, action);
  AddConvertCommand(app, action);
  AddApplyCommand(app, action);
  AddTrdCommand(app, action);
  AddSclCommand(app, action);
  AddImportCommand(app, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
  }
  Run run;
  try {
    return action ? action(run) : kExitUsage;
  } catch (const UsageError& e) {
    run.progress().Erase();
    std::cerr << kProgramName << ": " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
}

}  // namespace kelmarin::cli
