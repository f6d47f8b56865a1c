// The whole of kelmarin-cli's command line: parsing it and running the
// command, as the program's main does and as tests do in-process.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace kelmarin::cli {

// Adds the commands to app. A call whose first argument names one gets only
// that one: most of a short call's time went on building the options of all
// the others. Otherwise (no arguments, --help, --version, a mistyped name)
// every command is added, so help and errors list them all.
void AddCommands(CLI::App& app, CommandAction& action, int argc, char** argv);

// The exit status for the arguments (argv[0] is the program's name).
int RunCommandLine(int argc, char** argv);

}  // namespace kelmarin::cli
